/*
 * Runs a select against the local SQLite file or the server and keeps the whole result in memory,
 * with a current row that first, next, last and moveTo move. A blob cell is kept only as a
 * LazyBlob holding its size, so a result of many photos costs no photo pages; value() reads the
 * bytes of the current row on demand and caches them until the row changes. An editable result
 * comes from a Select with no GROUP BY: it carries each row's row id, so photos are read from the
 * photo store and edits can target the row. Editing goes append() or edit(), then setValue()
 * calls, then post(), which writes in one transaction and patches the in-memory row; cancel() or
 * close() drops pending values.
 */
#include "query.h"
#include "conventions.h"
#include "photostore.h"
#include "schema.h"
#include "sqltext.h"
#include "statementlog.h"

#include <sqlite3.h>

namespace store {

namespace {

// A blob cell of a result: held as its size, read on demand.
struct LazyBlob {
    // The blob's byte count, or for a photo column selected through photostore::lengthSql, the
    // length that expression returned.
    qint64 size = 0;
};

} // namespace
} // namespace store

// Needed so QVariant::fromValue can hold a LazyBlob and isLazy can compare its type id.
Q_DECLARE_METATYPE(store::LazyBlob)

namespace store {

namespace {

// A marker tells a not-yet-read cell apart from text and null; value() turns it into bytes through
// loadBlob.
bool isLazy(const QVariant& v) { return v.userType() == qMetaTypeId<LazyBlob>(); }
QVariant lazy(qint64 size) { return QVariant::fromValue(LazyBlob{size}); }

// The columns of a table of ours, empty for any other table.
QStringList tableColumns(const QString& table)
{
    for (const schema::Table& t : schema::tables())
        if (t.name == table)
            return t.columns;
    return {};
}

// Reads every column of one stepped row into values: text, null or, for a
// blob (or a column selected as a blob's length), a marker.
void readRow(sqlite3_stmt* st, const QList<int>& columns, const QList<bool>& lengthOnly, QVariantList* values)
{
    for (int k = 0; k < columns.size(); ++k) {
        const int i = columns[k];
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL: *values << QVariant(); break;
        case SQLITE_BLOB: *values << lazy(sqlite3_column_bytes(st, i)); break;
        default:
            if (lengthOnly[k])
                *values << lazy(sqlite3_column_int64(st, i));
            else
                *values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                             sqlite3_column_bytes(st, i));
        }
    }
}

QString quoted(const QString& name) { return quotedName(name); }

const QString rowIdColumn = QStringLiteral("__rowid");

} // namespace

// Example: editable, table V, columns a and a photo column p gives SELECT "a", <length of p> AS
// "p", _rowid_ AS __rowid FROM "V" ORDER BY _rowid_. Parameters are appended in the order of their
// ? marks, so params must arrive empty.
QString Select::sql(bool editable, QVariantList* params) const
{
    // Photos of an editable result are read by row id when shown, so the
    // select carries only their length (which reads no photo pages). Every
    // column of a table of ours comes in the listed order, whatever order
    // the file stores them in.
    const QStringList known = tableColumns(table);
    QStringList cols;
    // With no columns given and a table not ours, cols stays empty and the select falls back to *.
    for (const QString& c : columns.isEmpty() ? known : columns) {
        if (editable && known.contains(c) && schema::isPhotoColumn(table, c))
            cols << photostore::lengthSql(table, quoted(table) + QStringLiteral("._rowid_"), c, quoted(c))
                        + QStringLiteral(" AS ") + quoted(c);
        else
            cols << quoted(c);
    }
    QString text = QStringLiteral("SELECT ") + (cols.isEmpty() ? QStringLiteral("*") : cols.join(QStringLiteral(", ")));
    // The row id comes last under a fixed name; fetch finds it by that name and keeps it out of
    // the visible columns.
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
            // A QDateTime is bound in dateTimeText form so it compares against the same text
            // setDateTime stores; other values are bound unchanged.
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

// Raw SQL is never editable and has no table, so no photo column gets length or photo-store
// handling.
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
    // A grouped row has no single row id, so only ungrouped selects are editable.
    editable_ = select.groupBy.isEmpty();
    sql_ = select.sql(editable_, &params_);
    table_ = select.table;
}

void Query::clear()
{
    setSql(QString());
}

// Also leaves edit mode and drops pending values. reset is emitted only when a result was open, so
// closing an already closed query signals nothing.
void Query::close()
{
    const bool wasOpen = open_;
    open_ = false;
    columns_.clear();
    index_.clear();
    rows_.clear();
    rowIds_.clear();
    dropHeldBlobs();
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

// Unlike open, mode and pending values are kept. Example: at row 7, a new result of 5 rows puts
// the cursor on row 4; an empty result puts it on 0.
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
    // Cleared before the database check so any failure leaves an empty result rather than the
    // previous one.
    columns_.clear();
    index_.clear();
    rows_.clear();
    rowIds_.clear();
    dropHeldBlobs();
    pos_ = 0;
    if (!db_ || !db_->isOpen())
        return Status::failure(QStringLiteral("数据库未打开"));
    if (db_->onServer())
        return fetchFromServer();
    observeStatement(sql_, params_);
    StatementClock clock;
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
    QList<int> shown;
    QList<bool> lengthOnly;
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        // The row id's position is remembered; it is read per row into rowIds_ but never shown.
        if (editable_ && name == rowIdColumn) {
            rowIdAt = i;
            continue;
        }
        index_.insert(name, int(columns_.size()));
        columns_ << name;
        shown << i;
        // These three conditions must match those Select::sql used to swap the column for its
        // length, or a length would be shown as text.
        lengthOnly << (editable_ && schema::isPhotoColumn(table_, name) && tableColumns(table_).contains(name));
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(columns_.size());
        readRow(st, shown, lengthOnly, &row);
        if (rowIdAt >= 0)
            rowIds_ << sqlite3_column_int64(st, rowIdAt);
        rows_ << row;
    }
    Status s;
    // Any step result other than SQLITE_DONE is an error, and the rows read so far are dropped
    // below so no partial result stays.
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

// The same result from the server: a photo's length stands for the photo
// (read on demand), other blobs arrive whole.
Status Query::fetchFromServer()
{
    Rows result;
    if (Status s = db_->select(sql_, params_, &result); !s)
        return s;
    int rowIdAt = -1;
    QList<int> shown;
    QList<bool> lengthOnly;
    for (int i = 0; i < result.columns.size(); ++i) {
        const QString& name = result.columns[i];
        if (editable_ && name == rowIdColumn) {
            rowIdAt = i;
            continue;
        }
        index_.insert(name, int(columns_.size()));
        columns_ << name;
        shown << i;
        lengthOnly << (editable_ && schema::isPhotoColumn(table_, name) && tableColumns(table_).contains(name));
    }
    rows_.reserve(result.rows.size());
    for (const QVariantList& got : std::as_const(result.rows)) {
        QVariantList row;
        row.reserve(columns_.size());
        for (int k = 0; k < shown.size(); ++k) {
            // value() of an out-of-range index gives an invalid QVariant, so a short server row
            // reads as nulls.
            const QVariant& v = got.value(shown[k]);
            if (v.isNull())
                row << QVariant();
            else if (lengthOnly[k])
                row << lazy(v.toLongLong());
            else if (v.typeId() == QMetaType::QByteArray)
                row << lazy(v.toByteArray().size());
            else
                row << v.toString();
        }
        if (rowIdAt >= 0)
            rowIds_ << got.value(rowIdAt).toLongLong();
        rows_ << row;
    }
    return {};
}

// Three paths: a stored photo by row id from the photo store, any other column of an editable
// result by row id, or, otherwise, the whole statement run again up to the current row. Whatever
// is read is cached in held_ for this row only.
QVariant Query::loadBlob(int column) const
{
    // The cache belongs to another row, so it is emptied before use.
    if (heldRow_ != pos_) {
        dropHeldBlobs();
        heldRow_ = pos_;
    }
    if (const auto it = held_.constFind(column); it != held_.constEnd())
        return *it;
    if (!db_ || !db_->isOpen())
        return {};
    QVariantList params;
    QString sql;
    int skip = 0;
    // An editable result whose rowIds_ do not cover pos_ falls back to the re-run path.
    const bool byRowId = editable_ && pos_ < rowIds_.size();
    if (byRowId && isStoredPhoto(column)) {
        QByteArray bytes;
        // A missing or null photo yields an invalid QVariant, which callers treat as null.
        if (!photostore::readPhoto(*db_, table_, rowIds_[pos_], columns_[column], &bytes) || bytes.isNull())
            return {};
        held_.insert(column, bytes);
        return bytes;
    }
    if (byRowId) {
        // By row id from the table of the result.
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_ = ?").arg(quoted(columns_[column]), quoted(table_));
        params << rowIds_[pos_];
    } else {
        // Any other statement runs again up to the current row.
        sql = sql_;
        params = params_;
        skip = pos_;
    }
    QVariant out;
    if (db_->onServer()) {
        // The row id's statement or the result's own, up to the current row.
        Rows result;
        if (!db_->select(sql, params, &result) || result.rows.size() <= skip)
            return {};
        // A column name not in the server's result gives index -1, whose value is null, so nothing
        // is returned.
        const int at = byRowId ? 0 : int(result.columns.indexOf(columns_[column]));
        const QVariant v = result.rows[skip].value(at);
        if (v.isNull())
            return {};
        // Text is turned into UTF-8 bytes so the cache holds bytes for every column.
        out = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        held_.insert(column, out.toByteArray());
        return out;
    }
    observeStatement(sql, params);
    StatementClock clock;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_->handle(), text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK) {
        for (int i = 0; i < params.size(); ++i)
            bindValue(st, i + 1, params[i]);
        int rc = SQLITE_ROW;
        // Steps skip+1 times, stopping early at the end; rc stays SQLITE_ROW only when the wanted
        // row was reached.
        for (int i = 0; i <= skip && (rc = sqlite3_step(st)) == SQLITE_ROW; ++i) {}
        if (rc == SQLITE_ROW) {
            // A re-run statement yields the result's columns (and perhaps
            // the row id): find the column by name.
            int at = 0;
            // Without a matching name at stays 0; with duplicate names the last match wins, as it
            // does in index_.
            if (!byRowId)
                for (int i = 0, n = sqlite3_column_count(st); i < n; ++i)
                    if (QString::fromUtf8(sqlite3_column_name(st, i)) == columns_[column])
                        at = i;
            switch (sqlite3_column_type(st, at)) {
            case SQLITE_NULL: break;
            case SQLITE_BLOB:
                out = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, at)), sqlite3_column_bytes(st, at));
                break;
            default:
                out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, at)), sqlite3_column_bytes(st, at));
            }
        }
    }
    sqlite3_finalize(st);
    // Null results are not cached, so they are asked for again at every read.
    if (out.isValid())
        held_.insert(column, out.toByteArray());
    return out;
}

void Query::dropHeldBlobs() const
{
    held_.clear();
    heldRow_ = -1;
}

int Query::heldBlobCount() const
{
    // Cached bytes of the current row plus any byte-array cells left in rows_.
    int n = int(held_.size());
    for (const QVariantList& row : rows_)
        for (const QVariant& v : row)
            n += v.typeId() == QMetaType::QByteArray;
    return n;
}

// No range check here; callers clamp, and next may reach rowCount, which is eof.
void Query::setPos(int pos)
{
    if (pos == pos_)
        return;
    dropHeldBlobs();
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
    const QVariant& v = rows_[pos_][*it];
    // Non-blob cells are already text or null; only markers cost a read.
    return isLazy(v) ? loadBlob(*it) : v;
}

QString Query::text(const QString& column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

bool Query::isNull(const QString& column) const
{
    const auto it = index_.constFind(column);
    // Reads no blob: an unknown column or eof counts as null, and a marker is non-null.
    return it == index_.constEnd() || eof() || rows_[pos_][*it].isNull();
}

QByteArray Query::blob(const QString& column) const
{
    const QVariant v = value(column);
    // Text cells come back as their UTF-8 bytes.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

QStringList Query::firstColumn() const
{
    QStringList out;
    out.reserve(rows_.size());
    for (const QVariantList& row : rows_)
        out << (row.isEmpty() || isLazy(row.first()) ? QString() : row.first().toString());
    return out;
}

void Query::append(const QString& table)
{
    // The target table may differ from the result's; post adds the row to the result only when it
    // is the same open, editable table.
    mode_ = Inserting;
    writeTable_ = table;
    assigned_.clear();
}

Status Query::edit()
{
    if (!open_ || eof())
        return Status::failure(QStringLiteral("没有可编辑的记录"));
    // Editing needs the current row's row id for the UPDATE and the photo writes.
    if (!editable_ || pos_ >= rowIds_.size())
        return Status::failure(QStringLiteral("该查询不能编辑"));
    mode_ = Editing;
    writeTable_ = table_;
    assigned_.clear();
    return {};
}

void Query::setValue(const QString& column, const QVariant& value)
{
    // A repeated column replaces its earlier value but keeps its first position.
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

bool Query::isStoredPhoto(int column) const
{
    // Same conditions as Select::sql's length swap, so only columns selected as a length are read
    // from the photo store.
    return editable_ && column >= 0 && column < columns_.size() && schema::isPhotoColumn(table_, columns_[column])
           && tableColumns(table_).contains(columns_[column]);
}

qint64 Query::rowId() const
{
    return editable_ && !eof() && pos_ < rowIds_.size() ? rowIds_[pos_] : -1;
}

QByteArray Query::preview(const QString& column, bool small) const
{
    const auto it = index_.constFind(column);
    if (it == index_.constEnd() || eof())
        return {};
    // Anything not in the photo store gets its whole bytes as the preview.
    if (!isStoredPhoto(*it) || pos_ >= rowIds_.size() || !db_ || !db_->isOpen())
        return blob(column);
    // A null cell means no photo, answered without a read.
    if (rows_[pos_][*it].isNull())
        return {};
    QByteArray out;
    const auto read = small ? photostore::readSmallPreview : photostore::readPreview;
    if (!read(*db_, table_, rowIds_[pos_], column, &out))
        return {};
    return out;
}

// Splits pending values into row columns and photo columns, makes previews outside the
// transaction, writes the row then each photo in one transaction, and only after commit patches
// the in-memory result.
Status Query::post()
{
    if (mode_ == Browse)
        return Status::failure(QStringLiteral("没有待保存的记录"));
    if (!db_)
        return Status::failure(QStringLiteral("数据库未打开"));
    // Photo columns of a table of ours go to the photo store, the rest to
    // the row itself.
    const bool ours = !tableColumns(writeTable_).isEmpty();
    QStringList cols;
    QVariantList values;
    QList<QPair<QString, QByteArray>> photos;
    for (const auto& a : assigned_) {
        if (ours && schema::isPhotoColumn(writeTable_, a.first) && tableColumns(writeTable_).contains(a.first)) {
            // A null value becomes an empty QByteArray, which writePhoto takes as removing the
            // photo and its previews.
            photos.append({a.first, a.second.isNull() ? QByteArray() : a.second.toByteArray()});
            continue;
        }
        cols << quoted(a.first);
        values << a.second;
    }
    // Previews are made before the transaction: the desks' writes do not
    // wait for the decoding.
    QList<QByteArray> previews, smalls;
    for (const auto& p : photos) {
        // A removed photo gets an empty preview and, from it, an empty small one.
        previews << (p.second.isEmpty() ? QByteArray() : photostore::makePreview(p.second));
        smalls << photostore::makeSmallPreview(previews.last());
    }

    Transaction tx(*db_);
    Status s = tx.begun();
    qint64 rowId = -1;
    if (s && mode_ == Inserting) {
        QString sql;
        // An insert of photos alone still needs a row, whose new row id writePhoto keys them by.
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
        if (s)
            rowId = db_->lastInsertId();
    } else if (s) {
        rowId = rowIds_[pos_];
        // Only photos changed: the row itself is not rewritten.
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString& c : cols)
                sets << c + QStringLiteral(" = ?");
            // The row id is bound last, for the WHERE's ?.
            values << rowId;
            s = db_->exec(QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?")
                              .arg(quoted(writeTable_), sets.join(QStringLiteral(", "))),
                          values);
        }
    }
    // Stops at the first failing photo; the commit is then skipped and the error returned.
    for (int i = 0; s && i < photos.size(); ++i)
        s = photostore::writePhoto(*db_, writeTable_, rowId, photos[i].first, photos[i].second, &previews[i], &smalls[i]);
    if (s)
        s = tx.commit();
    if (!s)
        return s;

    // Bytes become a marker of their size, or null when empty, as a refetch would show a written
    // or removed photo; other values are kept as assigned.
    auto cell = [](const QVariant& v) {
        return v.typeId() == QMetaType::QByteArray ? (v.toByteArray().isEmpty() ? QVariant() : lazy(v.toByteArray().size()))
                                                   : v;
    };
    if (mode_ == Inserting) {
        if (open_ && editable_ && writeTable_ == table_) {
            // The new row joins the open result as its last row, as a
            // cursor-based recordset would show it.
            QVariantList row(columns_.size());
            for (const auto& a : assigned_)
                if (index_.contains(a.first))
                    row[index_[a.first]] = cell(a.second);
            rows_ << row;
            rowIds_ << rowId;
            // The cursor moves to the new row, so the cached blobs of the old row go.
            dropHeldBlobs();
            pos_ = rowCount() - 1;
        }
    } else {
        for (const auto& a : assigned_)
            if (index_.contains(a.first))
                rows_[pos_][index_[a.first]] = cell(a.second);
        // The edited cells may be photos whose cached bytes are now stale.
        dropHeldBlobs();
    }
    mode_ = Browse;
    assigned_.clear();
    return s;
}

Status Query::exec()
{
    if (!db_)
        return Status::failure(QStringLiteral("数据库未打开"));
    // Closing drops the current result; the statement's rows, if any, are not kept.
    close();
    return db_->exec(sql_, params_);
}

} // namespace store
