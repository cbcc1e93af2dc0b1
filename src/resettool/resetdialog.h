// The reset tool's one dialog: nine group boxes, select-all, confirm.
#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class Dialogs;
namespace store { class Database; }

namespace resettool {

class ResetDialog : public QDialog {
    Q_OBJECT
public:
    // databaseFile and settingsFile are looked up when 确定 is pressed.
    ResetDialog(Dialogs* dialogs, const QString& databaseFile, const QString& settingsFile,
                QWidget* parent = nullptr);

    QList<bool> ticked() const;

public slots:
    void CheckBox10Click(bool checked);
    void Button1Click();

    // Where sign-in applies (always on a server), the reset runs only after
    // a manager's name and password: asks for them in a small dialog
    // (objectNames managerName, managerPassword) and checks them. False
    // when cancelled or refused (the operator has been told).
    static bool managerConfirms(store::Database& db, Dialogs* dialogs, QWidget* parent);

private:
    Dialogs* dialogs_;
    QString databaseFile_;
    QString settingsFile_;
    QList<QCheckBox*> boxes_;   // in the order of groups()
};

} // namespace resettool
