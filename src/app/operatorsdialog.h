// "操作员管理" of the system menu: the operators with their roles, adding
// one, deactivating one, resetting a password; on the file also whether the
// desk asks for sign-in. Only a manager opens it while sign-in is on.
#pragma once

#include "operators.h"

#include <QDialog>

class Dialogs;
class QCheckBox;
class QPushButton;
class QTableWidget;

namespace store { class Settings; }

class OperatorsDialog : public QDialog {
    Q_OBJECT
public:
    // settings: the installation's, for the file's sign-in setting (the
    // choice is not shown on a server, where sign-in is always on).
    OperatorsDialog(store::Database* db, store::Settings* settings, Dialogs* dialogs, QWidget* parent = nullptr);

    QTableWidget* list() const { return list_; }

public slots:
    void reload();
    void addOperator();
    void deactivateSelected();
    void resetSelected();
    // Turns the file's sign-in on (asking for the first manager when there
    // is none) or off.
    void setSignInOn(bool on);

private:
    // "停用" on an operator in use, "启用" on a deactivated one.
    void showToggle();
    bool selectedIsDeactivated() const;
    QString selectedName() const;

    store::Database* db_;
    store::Settings* settings_;
    Dialogs* dialogs_;
    QTableWidget* list_;
    QPushButton* toggle_ = nullptr;
    QCheckBox* signIn_ = nullptr;
};
