// The operators who sign in at the desks: name, role (clerk or manager),
// password (salted, stretched hash, as the tray lock keeps its own) and
// whether the operator may still sign in. Sign-in is a setting of the file's
// installation and always on for a database server. The signed-in operator
// names the rows of the record of operations and decides what the desk
// allows: managers alone restore, reset, delete list entries and manage
// operators.
#pragma once

#include "database.h"

#include <QList>
#include <QString>

namespace store {

class Settings;

enum class Role { Clerk, Manager };

struct Operator {
    QString name;  // empty: nobody signed in
    Role role = Role::Clerk;
    bool active = true;
};

// "职员" or "经理".
QString roleText(Role role);

QString operatorsTable();
// Makes the table when absent: a file of an earlier version gets it when
// sign-in is first used.
Status createOperatorsTable(Database& db);

// The setting that turns sign-in on for the file.
QString signInSetting();
bool signInOn(const Settings& settings);
// Sign-in applies: the setting is on, or the database is on a server.
bool signInRequired(const Database& db, const Settings& settings);

// Every operator, by name.
Status listOperators(Database& db, QList<Operator>* out);
// Active managers (the first start asks for one while there is none).
Status activeManagerCount(Database& db, int* out);

// Each write is one transaction with its row of the record of operations.
// Bad input (empty name or password, a name taken, an unknown name, the last
// active manager deactivated) is refused with a Chinese sentence and
// changes nothing.
Status addOperator(Database& db, const QString& name, Role role, const QString& password);
Status deactivateOperator(Database& db, const QString& name);
// Lets a deactivated operator sign in again.
Status activateOperator(Database& db, const QString& name);
Status resetOperatorPassword(Database& db, const QString& name, const QString& password);

// *out gets the operator when the name is an active operator's and the
// password is theirs; otherwise out->name stays empty.
Status checkOperator(Database& db, const QString& name, const QString& password, Operator* out);

// The operator signed in at this desk (empty name while sign-in is off).
// Also names the record's rows.
void setSignedIn(const Operator& op);
const Operator& signedIn();
// True unless a clerk is signed in.
bool mayManage();

} // namespace store
