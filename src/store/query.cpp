#include "query.h"
#include "conventions.h"
#include "statementlog.h"

#include <sqlite3.h>

namespace store {

namespace {

QString quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

const QString rowIdColumn = QStringLiteral("__rowid");

} // namespace

QString Select::sql(bool editable, QVariantList* params) const
{
    QStringList cols;
    for (const QString& c : columns)
        cols << quoted(c);
    QString text = QStringLiteral("SELECT ") + (cols.isEmpty() ? QStringLiteral("*") : cols.join(QStringLiteral(", ")));
    if (editable)
        text += QStringLiteral(", _rowid_ AS ") + rowIdColumn;
    text += QStringLiteral(" FROM ") + quoted(table);
    QStringList conds;
    for (const Condition& c : where) {
        const QString col = quoted(c.column);
        switch (c.kind) {
        case Condition::Equals:
            conds << col + QStringLiteral(" = ?");
            params->append(c.value);
            break;
        case Condition::IsNull: conds << col + QStringLiteral(" IS NULL"); break;
        case Condition::NotEmpty: conds << col + QStringLiteral(" <> ''"); break;
        case Condition::Like:
            conds << col + QStringLiteral(" LIKE ?");
            params->append(c.value);
            break;
        case Condition::Earlier:
            conds << col + QStringLiteral(" < ?");
            params->append(c.value.typeId() == QMetaType::QDateTime ? dateTimeText(c.value.toDateTime()) : c.value);
            break;
        case Condition::Later:
            conds << col + QStringLiteral(" > ?");
            params->append(c.value.typeId() == QMetaType::QDateTime ? dateTimeText(c.value.toDateTime()) : c.value);
            break;
        }
    }
    if (!conds.isEmpty())
        text += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    auto list = [](const QStringList& names) {
        QStringList q;
        for (const QString& n : names)
            q << quoted(n);
        return q.join(QStringLiteral(", "));
    };
    if (!groupBy.isEmpty())
        text += QStringLiteral(" GROUP BY ") + list(groupBy);
    if (!orderBy.isEmpty())
        text += QStringLiteral(" ORDER BY ") + list(orderBy);
    else if (editable)
        text += QStringLiteral(" ORDER BY _rowid_");
    return text;
}

Query::Query(Database* db, QObject* parent) : QObject(parent), db_(db) {}

void Query::setSql(const QString& sql, const QVariantList& params)
{
    close();
    sql_ = sql;
    params_ = params;
    table_.clear();
    editable_ = false;
}

void Query::setSelect(const Select& select)
{
    close();
    params_.clear();
    editable_ = select.groupBy.isEmpty();
    sql_ = select.sql(editable_, &params_);
    table_ = select.table;
}

void Query::clear()
{
    setSql(QString());
}

void Query::close()
{
    const bool wasOpen = open_;
    open_ = false;
    columns_.clear();
    index_.clear();
    rows_.clear();
    rowIds_.clear();
    pos_ = 0;
    mode_ = Browse;
    assigned_.clear();
    if (wasOpen)
        emit reset();
}

Status Query::open()
{
    close();
    Status s = fetch();
    if (s) {
        open_ = true;
        emit reset();
        emit rowChanged();
    }
    return s;
}

Status Query::refresh()
{
    const int keep = pos_;
    Status s = fetch();
    if (!s)
        return s;
    open_ = true;
    pos_ = qBound(0, keep, qMax(0, rowCount() - 1));
    emit reset();
    emit rowChanged();
    return s;
}

Status Query::fetch()
{
    columns_.clear();
    index_.clear();
    rows_.clear();
    rowIds_.clear();
    pos_ = 0;
    if (!db_ || !db_->isOpen())
        return Status::failure(QStringLiteral("数据库未打开"));
    observeStatement(sql_, params_);
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql_.toUtf8();
    int rc = sqlite3_prepare_v2(db_->handle(), text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return Status::failure(db_->lastError());
    }
    for (int i = 0; i < params_.size(); ++i)
        bindValue(st, i + 1, params_[i]);

    const int n = sqlite3_column_count(st);
    int rowIdAt = -1;
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        if (editable_ && name == rowIdColumn) {
            rowIdAt = i;
            continue;
        }
        index_.insert(name, int(columns_.size()));
        columns_ << name;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(columns_.size());
        for (int i = 0; i < n; ++i) {
            if (i == rowIdAt) {
                rowIds_ << sqlite3_column_int64(st, i);
                continue;
            }
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL: row << QVariant(); break;
            case SQLITE_BLOB:
                row << QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
                break;
            default:
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                         sqlite3_column_bytes(st, i));
            }
        }
        rows_ << row;
    }
    Status s;
    if (rc != SQLITE_DONE)
        s = Status::failure(db_->lastError());
    sqlite3_finalize(st);
    if (!s) {
        columns_.clear();
        index_.clear();
        rows_.clear();
        rowIds_.clear();
    }
    return s;
}

void Query::setPos(int pos)
{
    if (pos == pos_)
        return;
    pos_ = pos;
    emit rowChanged();
}

void Query::first() { setPos(0); }
void Query::next() { if (pos_ < rowCount()) setPos(pos_ + 1); }
void Query::last() { setPos(qMax(0, rowCount() - 1)); }
void Query::moveTo(int row) { setPos(qBound(0, row, qMax(0, rowCount() - 1))); }

QStringList Query::columnNames() const { return columns_; }

QVariant Query::value(const QString& column) const
{
    const auto it = index_.constFind(column);
    if (it == index_.constEnd() || eof())
        return {};
    return rows_[pos_][*it];
}

QString Query::text(const QString& column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

bool Query::isNull(const QString& column) const { return value(column).isNull(); }

QByteArray Query::blob(const QString& column) const
{
    const QVariant v = value(column);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

QStringList Query::firstColumn() const
{
    QStringList out;
    out.reserve(rows_.size());
    for (const QVariantList& row : rows_)
        out << (row.isEmpty() ? QString() : row.first().toString());
    return out;
}

void Query::append(const QString& table)
{
    mode_ = Inserting;
    writeTable_ = table;
    assigned_.clear();
}

Status Query::edit()
{
    if (!open_ || eof())
        return Status::failure(QStringLiteral("没有可编辑的记录"));
    if (!editable_ || pos_ >= rowIds_.size())
        return Status::failure(QStringLiteral("该查询不能编辑"));
    mode_ = Editing;
    writeTable_ = table_;
    assigned_.clear();
    return {};
}

void Query::setValue(const QString& column, const QVariant& value)
{
    for (auto& a : assigned_)
        if (a.first == column) {
            a.second = value;
            return;
        }
    assigned_.append({column, value});
}

void Query::setDateTime(const QString& column, const QDateTime& moment)
{
    setValue(column, dateTimeText(moment));
}

void Query::cancel()
{
    mode_ = Browse;
    assigned_.clear();
}

Status Query::post()
{
    if (mode_ == Browse)
        return Status::failure(QStringLiteral("没有待保存的记录"));
    if (!db_)
        return Status::failure(QStringLiteral("数据库未打开"));
    QStringList cols;
    QVariantList values;
    for (const auto& a : assigned_) {
        cols << quoted(a.first);
        values << a.second;
    }
    Status s;
    if (mode_ == Inserting) {
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(writeTable_));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(writeTable_), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        s = db_->exec(sql, values);
        if (s && open_ && editable_ && writeTable_ == table_) {
            // The new row joins the open result as its last row, as a
            // cursor-based recordset would show it.
            QVariantList row(columns_.size());
            for (const auto& a : assigned_)
                if (index_.contains(a.first))
                    row[index_[a.first]] = a.second;
            rows_ << row;
            rowIds_ << sqlite3_last_insert_rowid(db_->handle());
            pos_ = rowCount() - 1;
        }
    } else {
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString& c : cols)
                sets << c + QStringLiteral(" = ?");
            values << rowIds_[pos_];
            s = db_->exec(QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?")
                              .arg(quoted(writeTable_), sets.join(QStringLiteral(", "))),
                          values);
            if (s)
                for (const auto& a : assigned_)
                    if (index_.contains(a.first))
                        rows_[pos_][index_[a.first]] = a.second;
        }
    }
    if (s) {
        mode_ = Browse;
        assigned_.clear();
    }
    return s;
}

Status Query::exec()
{
    if (!db_)
        return Status::failure(QStringLiteral("数据库未打开"));
    close();
    return db_->exec(sql_, params_);
}

} // namespace store
