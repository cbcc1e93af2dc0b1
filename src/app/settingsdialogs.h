// The two settings an operator changes from the system menu: the tray
// lock's password ("修改锁定口令") and the company texts of the printed
// pages ("公司信息"). Each writes the installation's settings file through a
// settings object of its own, so a failed write changes nothing in the
// running program; refusals and failures keep the dialog open.
#pragma once

#include <QDialog>
#include <QList>

class Dialogs;
class QLineEdit;

class LockPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // settingsFile: the installation's settings file.
    LockPasswordDialog(const QString& settingsFile, Dialogs* dialogs, QWidget* parent = nullptr);

public slots:
    // Checks the old password and the new one typed twice, then stores the
    // new one as a salted hash; closes only when stored.
    void accept() override;

private:
    QString file_;
    Dialogs* dialogs_;
    QLineEdit* old_;
    QLineEdit* new_;
    QLineEdit* repeat_;
};

class CompanyDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the texts the printed pages now carry (the sample company's
    // while none are set).
    CompanyDialog(const QString& settingsFile, Dialogs* dialogs, QWidget* parent = nullptr);

public slots:
    // Stores the six texts; closes only when stored.
    void accept() override;

private:
    QString file_;
    Dialogs* dialogs_;
    QList<QLineEdit*> fields_;
};
