/*
 * Keeps the operators table and the operator signed in at this desk. The file gets the table on
 * demand, while a server has it from the start. Every change first checks its input through find
 * or findExisting. It then runs its statement and its record row together in writeWithRecord, so
 * both are stored or neither. A password is stored as a fresh salt and its hash, and checkOperator
 * recomputes the hash with the stored salt.
 */
#include "operators.h"
#include "oprecord.h"
#include "query.h"
#include "settings.h"

namespace store {

namespace {

// A function-local static, built on first use; its empty name means nobody is signed in, which
// mayManage reads as full rights.
Operator& current()
{
    static Operator op;
    return op;
}

// The role text as stored; any other stored text is read back as a clerk.
const QString kManager = QStringLiteral("经理");
const QString kClerk = QStringLiteral("职员");

Status refuse(const QString& text) { return Status::failure(text); }

// Whether an operator of that name exists, and whether active.
Status find(Database& db, const QString& name, bool* exists, bool* active, Role* role = nullptr)
{
    // The name column is UNIQUE, so at most one row comes back; only the exact text "1" counts as
    // active, and *role is left untouched for an unknown name.
    Rows rows;
    if (Status s = db.select(QStringLiteral("SELECT \"角色\", \"在用\" FROM caozuoyuan WHERE \"姓名\" = ?"), {name}, &rows); !s)
        return s;
    *exists = !rows.rows.isEmpty();
    *active = *exists && rows.rows.first().value(1).toString() == QLatin1String("1");
    if (role && *exists)
        *role = rows.rows.first().value(0).toString() == kManager ? Role::Manager : Role::Clerk;
    return {};
}

// The named operator's state, the table made first; an unknown name is
// refused with the operator's sentence.
Status findExisting(Database& db, const QString& name, bool* active, Role* role = nullptr)
{
    // Making the table first turns a file without it into an "unknown operator" refusal rather
    // than a failed select.
    if (Status s = createOperatorsTable(db); !s)
        return s;
    bool exists = false;
    if (Status s = find(db, name, &exists, active, role); !s)
        return s;
    if (!exists)
        return refuse(QStringLiteral("没有名为“%1”的操作员。").arg(name));
    return {};
}

// Runs the write and its record row in one transaction.
Status writeWithRecord(Database& db, const QString& sql, const QVariantList& params, const RecordEntry& entry)
{
    // Each step runs only after the previous one succeeded; if commit is never reached, the
    // Transaction's destructor rolls back, so a failed record row also undoes the write.
    Transaction tx(db);
    Status s = tx.begun();
    if (s)
        s = db.exec(sql, params);
    if (s)
        s = appendRecord(db, entry);
    if (s)
        s = tx.commit();
    return s;
}

} // namespace

QString roleText(Role role) { return role == Role::Manager ? kManager : kClerk; }

QString operatorsTable() { return QStringLiteral("caozuoyuan"); }

Status createOperatorsTable(Database& db)
{
    // The server's database has the table from its creation.
    if (db.onServer())
        return {};
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS caozuoyuan (\"姓名\" TEXT NOT NULL UNIQUE, "
                                  "\"角色\" TEXT NOT NULL, \"盐\" TEXT NOT NULL, \"口令散列\" TEXT NOT NULL, "
                                  "\"在用\" TEXT NOT NULL)"));
}

QString signInSetting() { return QStringLiteral("operators/signIn"); }

bool signInOn(const Settings& settings) { return settings.text(signInSetting()) == QLatin1String("1"); }

// A server always requires sign-in, whatever the setting says.
bool signInRequired(const Database& db, const Settings& settings) { return db.onServer() || signInOn(settings); }

Status listOperators(Database& db, QList<Operator>* out)
{
    out->clear();
    if (Status s = createOperatorsTable(db); !s)
        return s;
    Rows rows;
    if (Status s = db.select(QStringLiteral("SELECT \"姓名\", \"角色\", \"在用\" FROM caozuoyuan ORDER BY \"姓名\""), {}, &rows); !s)
        return s;
    for (const QVariantList& r : rows.rows)
        out->append({r.value(0).toString(), r.value(1).toString() == kManager ? Role::Manager : Role::Clerk,
                     r.value(2).toString() == QLatin1String("1")});
    return {};
}

Status activeManagerCount(Database& db, int* out)
{
    *out = 0;
    if (Status s = createOperatorsTable(db); !s)
        return s;
    QVariant n;
    if (Status s = db.scalar(QStringLiteral("SELECT COUNT(*) FROM caozuoyuan WHERE \"角色\" = ? AND \"在用\" = '1'"), {kManager}, &n); !s)
        return s;
    *out = n.toInt();
    return {};
}

Status addOperator(Database& db, const QString& name, Role role, const QString& password)
{
    // Only the name is trimmed, both for the checks and for the stored row; the password is hashed
    // exactly as typed.
    const QString who = name.trimmed();
    if (who.isEmpty())
        return refuse(QStringLiteral("请填写操作员的姓名。"));
    if (password.isEmpty())
        return refuse(QStringLiteral("请填写操作员的口令。"));
    if (Status s = createOperatorsTable(db); !s)
        return s;
    bool exists = false, active = false;
    if (Status s = find(db, who, &exists, &active); !s)
        return s;
    // The name is refused when any operator holds it, active or not.
    if (exists)
        return refuse(QStringLiteral("已有名为“%1”的操作员，请换一个姓名。").arg(who));
    // Each write gets a new salt; salt and hash are stored as Latin-1 text.
    const QByteArray salt = newPasswordSalt();
    return writeWithRecord(db,
                           QStringLiteral("INSERT INTO caozuoyuan (\"姓名\", \"角色\", \"盐\", \"口令散列\", \"在用\") "
                                          "VALUES (?, ?, ?, ?, '1')"),
                           {who, roleText(role), QString::fromLatin1(salt), QString::fromLatin1(passwordHash(salt, password))},
                           {QStringLiteral("添加操作员"), {who}, {}, {QStringLiteral("角色：") + roleText(role)}, {}});
}

Status deactivateOperator(Database& db, const QString& name)
{
    bool active = false;
    Role role = Role::Clerk;
    if (Status s = findExisting(db, name, &active, &role); !s)
        return s;
    if (!active)
        return refuse(QStringLiteral("操作员“%1”已经停用。").arg(name));
    // The count includes this manager, so 1 means they are the last: with two active managers the
    // count is 2 and deactivation goes ahead, with one it is refused.
    if (role == Role::Manager) {
        int managers = 0;
        if (Status s = activeManagerCount(db, &managers); !s)
            return s;
        // Without an active manager nobody could manage operators again.
        if (managers <= 1)
            return refuse(QStringLiteral("“%1”是唯一在用的经理，不能停用。请先添加另一位经理。").arg(name));
    }
    return writeWithRecord(db, QStringLiteral("UPDATE caozuoyuan SET \"在用\" = '0' WHERE \"姓名\" = ?"), {name},
                           {QStringLiteral("停用操作员"), {name}, {}, {}, {}});
}

Status activateOperator(Database& db, const QString& name)
{
    bool active = false;
    if (Status s = findExisting(db, name, &active); !s)
        return s;
    if (active)
        return refuse(QStringLiteral("操作员“%1”正在使用，不必启用。").arg(name));
    return writeWithRecord(db, QStringLiteral("UPDATE caozuoyuan SET \"在用\" = '1' WHERE \"姓名\" = ?"), {name},
                           {QStringLiteral("启用操作员"), {name}, {}, {}, {}});
}

Status resetOperatorPassword(Database& db, const QString& name, const QString& password)
{
    if (password.isEmpty())
        return refuse(QStringLiteral("请填写新的口令。"));
    // Only the name's existence matters here: a deactivated operator's password can be reset too,
    // and the active flag is left as it was.
    bool active = false;
    if (Status s = findExisting(db, name, &active); !s)
        return s;
    const QByteArray salt = newPasswordSalt();
    return writeWithRecord(db, QStringLiteral("UPDATE caozuoyuan SET \"盐\" = ?, \"口令散列\" = ? WHERE \"姓名\" = ?"),
                           {QString::fromLatin1(salt), QString::fromLatin1(passwordHash(salt, password)), name},
                           {QStringLiteral("重设操作员口令"), {name}, {}, {}, {}});
}

Status checkOperator(Database& db, const QString& name, const QString& password, Operator* out)
{
    *out = {};
    if (Status s = createOperatorsTable(db); !s)
        return s;
    Rows rows;
    if (Status s = db.select(QStringLiteral("SELECT \"角色\", \"盐\", \"口令散列\" FROM caozuoyuan "
                                            "WHERE \"姓名\" = ? AND \"在用\" = '1'"),
                             {name.trimmed()}, &rows);
        !s)
        return s;
    // An unknown or inactive name and a wrong password all return success with an empty *out; only
    // a database error fails.
    if (rows.rows.isEmpty())
        return {};
    const QVariantList& r = rows.rows.first();
    if (passwordHash(r.value(1).toString().toLatin1(), password) != r.value(2).toString().toLatin1())
        return {};
    *out = {name.trimmed(), r.value(0).toString() == kManager ? Role::Manager : Role::Clerk, true};
    return {};
}

// Besides the desk's own state, the name goes to the record of operations for the rows it writes
// from then on.
void setSignedIn(const Operator& op)
{
    current() = op;
    setRecordOperator(op.name);
}

const Operator& signedIn() { return current(); }

bool mayManage() { return current().name.isEmpty() || current().role == Role::Manager; }

} // namespace store
