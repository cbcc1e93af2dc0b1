/*
 * Backs the query grid with a table model that keeps only row ids in memory and reads cell text
 * when it is needed. open() runs the query's statement once for the rowids of each key alias,
 * optionally filtered in code, and stores keyWidth_ ids per row in ids_; rowCount is derived from
 * them. When a view asks for a cell, text() maps the row to a page of kPageRows rows. page()
 * serves that page from a small recently used cache, or has readRows() fetch the page's rows by id
 * and put them back in ids_ order. walk() skips the ids and the cache and reruns the statement
 * once to stream every row, while open() and close() reset all of this inside a model reset.
 */
#include "resultmodel.h"
#include "database.h"

#include <QFont>
#include <QSet>

namespace queries {

namespace {

// At most 32 pages of 64 rows, so 2048 rows of text, are held at once, and the page used longest
// ago is dropped first.
constexpr int kCachedPages = 32;

QString photoLength(const ResultColumn& c)
{
    // A photo column selects a length instead of its bytes: the column's own lengthExpr when set,
    // otherwise LENGTH() of its expression, so NULL means no photo.
    return c.lengthExpr.isEmpty() ? QStringLiteral("LENGTH(%1)").arg(c.expr) : c.lengthExpr;
}

} // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

store::Status ResultModel::open(store::Database* db, const ResultQuery& query)
{
    // The reset must begin before any state is cleared so that attached views drop their indexes
    // first; the cache, the page count and the one-time failure flag of the previous result are
    // all forgotten.
    beginResetModel();
    open_ = false;
    ids_.clear();
    cache_.clear();
    recent_.clear();
    pagesRead_ = 0;
    failureReported_ = false;
    db_ = db;
    query_ = query;
    // code_ is taken before the query runs, so code() still names the requested code after a
    // failed open.
    code_ = query.code;
    // With no keys the width stays 1, which keeps the division in rowCount defined.
    keyWidth_ = int(qMax<qsizetype>(1, query.keys.size()));

    store::Status status;
    if (!db || !db->isOpen()) {
        status = store::Status::failure(QStringLiteral("数据库未打开"));
    } else {
        // Only the row ids (and the filter column) travel; the statement
        // keeps the query's conditions and order.
        QStringList select;
        for (const QString& k : query.keys)
            select << k + QStringLiteral("._rowid_");
        // The filter applies only when both its column and its test are given.
        const bool filtered = !query.filterExpr.isEmpty() && query.filter;
        if (filtered)
            select << query.filterExpr;
        QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                      + query.from;
        if (!query.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + query.where;
        if (!query.orderBy.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + query.orderBy;

        if (filtered) {
            // The filter column follows the key ids, so with two keys it sits at index 2; a row
            // the test rejects adds no ids, and an accepted row adds one id per key in key order.
            status = db->each(sql, query.params, [this, &query](const QVariantList& row) {
                if (!query.filter(row.value(keyWidth_).toString()))
                    return true;
                for (int k = 0; k < keyWidth_; ++k)
                    ids_.append(row.value(k).toLongLong());
                return true;
            });
        } else {
            // The ids read as the numbers they are, without a text per row.
            status = db->numbers(sql, query.params, &ids_);
        }
        // A failure part way through may have left some ids, and they are dropped so the model
        // shows nothing instead of a partial result.
        if (!status)
            ids_.clear();
        open_ = status.ok();
    }
    // Clearing the query on failure makes columnCount 0 as well as rowCount.
    if (!open_)
        query_ = {};
    endResetModel();
    return status;
}

void ResultModel::close()
{
    beginResetModel();
    open_ = false;
    ids_.clear();
    cache_.clear();
    recent_.clear();
    query_ = {};
    code_.clear();
    pagesRead_ = 0;
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    // Each row takes keyWidth_ ids, e.g. 6 ids with two keys make 3 rows.
    return parent.isValid() ? 0 : int(ids_.size() / keyWidth_);
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(query_.columns.size());
}

QStringList ResultModel::titles() const
{
    QStringList out;
    for (const ResultColumn& c : query_.columns)
        out << c.title;
    return out;
}

int ResultModel::columnOf(const QString& title) const
{
    for (int i = 0; i < query_.columns.size(); ++i)
        if (query_.columns[i].title == title)
            return i;
    return -1;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= query_.columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return query_.columns[section].title;
    // Every title is bold, whatever the view's own header font is.
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return text(index.row(), index.column());
}

QString ResultModel::text(int row, int column) const
{
    // Checking the bounds first keeps page() from reading beyond the result.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // Row 130 is entry 2 of page 2, since 130 / 64 = 2 and 130 % 64 = 2.
    const Page* p = page(row / kPageRows);
    if (!p)
        return {};
    const int at = row % kPageRows;
    // A page shorter than expected gives an empty cell.
    return at < p->size() ? p->at(at).value(column) : QString();
}

QString ResultModel::text(int row, const QString& title) const
{
    const int column = columnOf(title);
    return column < 0 ? QString() : text(row, column);
}

const ResultModel::Page* ResultModel::page(int number) const
{
    // A hit moves the page to the end of recent_, so eviction always takes the page used longest
    // ago.
    auto it = cache_.find(number);
    if (it != cache_.end()) {
        recent_.removeOne(number);
        recent_.append(number);
        return &*it;
    }
    Page rows;
    if (store::Status s = readRows(number * kPageRows, kPageRows, &rows); !s) {
        // Only the first failure after opening is signalled. The emit is queued because page()
        // runs inside data() during a paint, and it needs const_cast because page() is const.
        if (!failureReported_) {
            failureReported_ = true;
            auto* self = const_cast<ResultModel*>(this);
            QMetaObject::invokeMethod(self, [self, s] { emit self->readFailed(s.error()); }, Qt::QueuedConnection);
        }
        return nullptr; // shown empty; the next paint tries again
    }
    ++pagesRead_;
    // Evicting before the insert keeps at most kCachedPages pages. The returned pointer into
    // cache_ holds only until the cache next changes, which is why text() uses it at once.
    while (recent_.size() >= kCachedPages)
        cache_.remove(recent_.takeFirst());
    recent_.append(number);
    return &*cache_.insert(number, rows);
}

store::Status ResultModel::readRows(int first, int count, Page* out) const
{
    out->clear();
    // The last page may be short: with 150 rows, page 2 starts at 128 and reads 22.
    const int rows = qMin(count, rowCount() - first);
    if (rows <= 0 || !db_)
        return {};

    // The row ids first, then one value per column; a photo column tells
    // only whether a photo is there (its length is known without reading
    // the picture).
    QStringList select;
    for (int k = 0; k < keyWidth_; ++k)
        select << query_.keys.value(k) + QStringLiteral("._rowid_");
    for (const ResultColumn& c : query_.columns)
        select << (c.photo ? photoLength(c) : c.expr);
    QStringList conds;
    QVariantList params;
    for (int k = 0; k < keyWidth_; ++k) {
        QStringList marks;
        // Each key gets its own IN list with repeated ids listed once, e.g. one renter who appears
        // in several rentals.
        QSet<qint64> seen;
        for (int r = first; r < first + rows; ++r) {
            const qint64 id = ids_[r * keyWidth_ + k];
            if (seen.contains(id))
                continue;
            seen.insert(id);
            marks << QStringLiteral("?");
            params << id;
        }
        // Separate IN lists per key can match id combinations that are not on this page; such rows
        // are collected but never looked up below.
        conds << query_.keys.value(k) + QStringLiteral("._rowid_ IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    const QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                        + query_.from + QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));

    // Rows come back in the store's order; put them in result order by key.
    const int n = int(query_.columns.size());
    const QString marker = photoMarker();
    QHash<QList<qint64>, QStringList> byKey;
    // Each returned row is filed under its tuple of key ids. Text stored as bytes is decoded as
    // UTF-8, and a photo shows the marker only when its length is not NULL.
    const store::Status s = db_->each(sql, params, [&](const QVariantList& row) {
        QList<qint64> key(keyWidth_);
        for (int k = 0; k < keyWidth_; ++k)
            key[k] = row.value(k).toLongLong();
        QStringList cells;
        cells.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QVariant& v = row.value(keyWidth_ + i);
            if (query_.columns[i].photo)
                cells << (v.isNull() ? QString() : marker);
            else
                cells << (v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString());
        }
        byKey.insert(key, cells);
        return true;
    });
    if (!s)
        return s;
    out->reserve(rows);
    QList<qint64> key(keyWidth_);
    // Looking rows up by their full key puts them in ids_ order, whatever order the store returned
    // them in.
    for (int r = first; r < first + rows; ++r) {
        for (int k = 0; k < keyWidth_; ++k)
            key[k] = ids_[r * keyWidth_ + k];
        // A row deleted since opening shows empty.
        out->append(byKey.value(key));
    }
    return {};
}

store::Status ResultModel::walk(const std::function<bool(int, const QList<QByteArray>&)>& visit) const
{
    if (!open_ || !db_ || !db_->isOpen())
        return {};
    // One pass of the query's own statement in its order: far fewer page
    // reads than looking the rows up by id, and nothing held but one row.
    QStringList select;
    // The conditions and order are the same as in open(), but the cell values are selected; the
    // filter column, when used, comes first, so the cells start at index 1.
    const bool filtered = !query_.filterExpr.isEmpty() && query_.filter;
    if (filtered)
        select << query_.filterExpr;
    for (const ResultColumn& c : query_.columns)
        select << (c.photo ? photoLength(c) : c.expr);
    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + query_.from;
    if (!query_.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + query_.where;
    if (!query_.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + query_.orderBy;

    const int first = filtered ? 1 : 0;
    const int n = int(query_.columns.size());
    const QByteArray marker = photoMarker().toUtf8();
    QList<QByteArray> cells;
    // row counts only visited rows, so filtered-out rows leave no gaps in the numbering.
    int row = 0;
    return db_->each(sql, query_.params, [&](const QVariantList& values) {
        if (filtered && !query_.filter(values.value(0).toString()))
            return true;
        cells.clear();
        // NULL values and absent photos become empty byte arrays; text is encoded as UTF-8 unless
        // the store gave bytes.
        for (int i = 0; i < n; ++i) {
            const QVariant& v = values.value(first + i);
            if (query_.columns[i].photo)
                cells << (v.isNull() ? QByteArray() : marker);
            else
                cells << (v.isNull() ? QByteArray() : v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
        }
        // The visitor's answer is handed back to each(), so false ends the pass.
        return visit(row++, cells);
    });
}

} // namespace queries
