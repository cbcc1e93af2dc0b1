#include "photostore.h"

#include "jpeg.h"
#include "query.h"
#include "schema.h"
#include "sqltext.h"

#include <QImage>
#include <QMutex>
#include <QThreadPool>

#include <future>

namespace store::photostore {

namespace {

// Rows (of the business's tables) or photos handled per transaction by the
// slices: a few seconds of work, a few tens of MB of journal at most.
constexpr int kMoveSlice = 4;
constexpr int kPreviewSlice = 16;
constexpr int kSmallSlice = 64;

// The business's tables that have photo columns, with those columns; made
// once (every photo read asks).
const QList<QPair<QString, QStringList>>& photoColumns()
{
    static const QList<QPair<QString, QStringList>> columns = [] {
        QList<QPair<QString, QStringList>> out;
        for (const schema::Table& t : schema::tables()) {
            QStringList cols;
            for (const QString& c : t.columns)
                if (schema::isPhotoColumn(t.name, c))
                    cols << c;
            if (!cols.isEmpty())
                out.append({t.name, cols});
        }
        return out;
    }();
    return columns;
}

bool isPhotoOf(const QString& table, const QString& column)
{
    for (const auto& t : photoColumns())
        if (t.first == table)
            return t.second.contains(column);
    return false;
}

// The first row's columns of a statement, read straight from it (no
// query object: a photo's or preview's read is one statement); *found is
// false when it has no row. A blob comes as bytes, an empty one as an
// empty array that is not null.
Status firstRow(Database& db, const QString& sql, const QVariantList& params, QVariantList* row, bool* found)
{
    *found = false;
    return db.each(sql, params, [&](const QVariantList& values) {
        *row = values;
        *found = true;
        return false;
    });
}

QByteArray bytesOf(const QVariant& v)
{
    QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    return bytes.isNull() ? QByteArray("") : bytes;
}

// The row's own copy (written by an earlier version, or by a statement that
// sets the column directly); null when the row holds none.
Status inRowPhoto(Database& db, const QString& table, qint64 rowId, const QString& column, QByteArray* bytes)
{
    *bytes = QByteArray();
    if (!isPhotoOf(table, column))
        return {};
    QVariantList row;
    bool found = false;
    if (Status s = firstRow(db, QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_ = ? AND %1 IS NOT NULL").arg(quotedName(column), quotedName(table)),
                            {rowId}, &row, &found);
        !s)
        return s;
    if (found)
        *bytes = bytesOf(row.value(0));
    return {};
}

// The photo and its number in the photo table (0: the row's own copy, or
// none). A copy in the row is the newer one: only a write that bypasses
// the store puts one there.
Status findPhoto(Database& db, const QString& table, qint64 rowId, const QString& column, qint64* number,
                 QByteArray* bytes)
{
    *number = 0;
    if (Status s = inRowPhoto(db, table, rowId, column, bytes); !s || !bytes->isNull())
        return s;
    QVariantList row;
    bool found = false;
    if (Status s = firstRow(db, QStringLiteral("SELECT hao, tu FROM zhaopian WHERE biao = ? AND hang = ? AND lie = ?"),
                            {table, rowId, column}, &row, &found);
        !s)
        return s;
    if (found) {
        *number = row.value(0).toLongLong();
        *bytes = bytesOf(row.value(1));
    }
    return {};
}

// Stores a preview made outside a transaction, only if the photo it was
// made from is still the one stored (another write may have replaced it).
Status keepPreview(Database& db, const QString& table, qint64 rowId, const QString& column, qint64 number,
                   const QByteArray& preview)
{
    const QString still = number > 0
        ? QStringLiteral("EXISTS (SELECT 1 FROM zhaopian WHERE hao = %1)").arg(number)
        : QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE _rowid_ = %2 AND %3 IS NOT NULL) "
                         "AND NOT EXISTS (SELECT 1 FROM zhaopian WHERE biao = %4 AND hang = %2 AND lie = %5)")
              .arg(quotedName(table)).arg(rowId).arg(quotedName(column), textLiteral(table), textLiteral(column));
    return db.exec(QStringLiteral("INSERT OR IGNORE INTO yulan (biao, hang, lie, tu) SELECT ?, CAST(? AS INTEGER), ?, ? WHERE %1")
                       .arg(still),
                   {table, rowId, column, preview.isNull() ? QByteArray("") : preview});
}

// Stores a small preview made outside a transaction, only if the preview it
// was made from is still the one stored.
Status keepSmall(Database& db, const QString& table, qint64 rowId, const QString& column, const QByteArray& preview,
                 const QByteArray& small)
{
    return db.exec(QStringLiteral("INSERT OR IGNORE INTO xiaotu (biao, hang, lie, tu) SELECT ?, CAST(? AS INTEGER), ?, ? "
                                  "WHERE EXISTS (SELECT 1 FROM yulan WHERE biao = ? AND hang = ? AND lie = ? AND tu = ?)"),
                   {table, rowId, column, small.isNull() ? QByteArray("") : small, table, rowId, column,
                    preview.isNull() ? QByteArray("") : preview});
}

} // namespace

const QString& photoTable()
{
    static const QString name = QStringLiteral("zhaopian");
    return name;
}

const QString& previewTable()
{
    static const QString name = QStringLiteral("yulan");
    return name;
}

const QString& smallPreviewTable()
{
    static const QString name = QStringLiteral("xiaotu");
    return name;
}

Status createTables(Database& db)
{
    // A server database gets both tables and their triggers with its schema.
    if (db.onServer())
        return {};
    QStringList sql = {
        // AUTOINCREMENT: a replaced photo never gets the number of the one it
        // replaced, so a preview made meanwhile can tell it is stale.
        QStringLiteral("CREATE TABLE IF NOT EXISTS zhaopian (hao INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "biao TEXT NOT NULL, hang INTEGER NOT NULL, lie TEXT NOT NULL, tu BLOB NOT NULL)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ix_zhaopian ON zhaopian(biao, hang, lie)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS yulan (biao TEXT NOT NULL, hang INTEGER NOT NULL, lie TEXT NOT NULL, "
                       "tu BLOB NOT NULL, PRIMARY KEY (biao, hang, lie))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS xiaotu (biao TEXT NOT NULL, hang INTEGER NOT NULL, lie TEXT NOT NULL, "
                       "tu BLOB NOT NULL, PRIMARY KEY (biao, hang, lie))"),
    };
    for (const auto& t : photoColumns()) {
        sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS zhaopian_%1 AFTER DELETE ON %2 BEGIN "
                              "DELETE FROM zhaopian WHERE biao = %3 AND hang = OLD.rowid; "
                              "DELETE FROM yulan WHERE biao = %3 AND hang = OLD.rowid; END")
                   .arg(t.first, quotedName(t.first), textLiteral(t.first));
        // A trigger of its own: databases that have the one above get this
        // one beside it.
        sql << QStringLiteral("CREATE TRIGGER IF NOT EXISTS xiaotu_%1 AFTER DELETE ON %2 BEGIN "
                              "DELETE FROM xiaotu WHERE biao = %3 AND hang = OLD.rowid; END")
                   .arg(t.first, quotedName(t.first), textLiteral(t.first));
    }
    Transaction tx(db);
    if (Status s = tx.begun(); !s)
        return s;
    for (const QString& s : sql)
        if (Status st = db.exec(s); !st)
            return st;
    return tx.commit();
}

bool hasTables(Database& db)
{
    if (db.onServer())
        return true;
    QVariant n;
    return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                    "AND name IN ('zhaopian', 'yulan', 'xiaotu')"),
                     {}, &n)
           && n.toInt() == 3;
}

QString lengthSql(const QString& table, const QString& rowIdExpr, const QString& column, const QString& inRow)
{
    return QStringLiteral("coalesce(length(%4), (SELECT length(tu) FROM zhaopian WHERE biao = %1 AND hang = %2 AND lie = %3))")
        .arg(textLiteral(table), rowIdExpr, textLiteral(column), inRow);
}

Status readPhoto(Database& db, const QString& table, qint64 rowId, const QString& column, QByteArray* out)
{
    qint64 number = 0;
    return findPhoto(db, table, rowId, column, &number, out);
}

namespace {

// The preview kept in previews (yulan or xiaotu) for the photo: *found is
// false when there is none, or when the row holds its own copy (put in
// inRow), whose previews are made afresh.
Status keptPreview(Database& db, const char* previews, const QString& table, qint64 rowId, const QString& column,
                   QByteArray* inRow, QByteArray* out, bool* found)
{
    *out = QByteArray();
    *found = false;
    if (Status s = inRowPhoto(db, table, rowId, column, inRow); !s || !inRow->isNull())
        return s;
    QVariantList row;
    if (Status s = firstRow(db, QStringLiteral("SELECT tu FROM %1 WHERE biao = ? AND hang = ? AND lie = ?").arg(QLatin1String(previews)),
                            {table, rowId, column}, &row, found);
        !s)
        return s;
    if (*found)
        *out = bytesOf(row.value(0));
    return {};
}

} // namespace

Status readPreview(Database& db, const QString& table, qint64 rowId, const QString& column, QByteArray* out)
{
    QByteArray inRow;
    bool found = false;
    if (Status s = keptPreview(db, "yulan", table, rowId, column, &inRow, out, &found); !s || found)
        return s;
    qint64 number = 0;
    QByteArray photo = inRow;
    if (photo.isNull()) {
        if (Status s = findPhoto(db, table, rowId, column, &number, &photo); !s)
            return s;
    }
    if (photo.isNull())
        return {};
    *out = makePreview(photo);
    if (out->isNull())
        *out = QByteArray("");
    // Kept for the next view; a database that refuses the write still shows.
    keepPreview(db, table, rowId, column, number, *out);
    return {};
}

Status readSmallPreview(Database& db, const QString& table, qint64 rowId, const QString& column, QByteArray* out)
{
    QByteArray inRow;
    bool found = false;
    if (Status s = keptPreview(db, "xiaotu", table, rowId, column, &inRow, out, &found); !s || found)
        return s;
    // None yet: made from the preview (itself made now if missing, from
    // the row's own copy of an earlier version, read once, or from the
    // photo) and kept beside it.
    QByteArray preview;
    if (!inRow.isNull()) {
        preview = makePreview(inRow);
        keepPreview(db, table, rowId, column, 0, preview);
    } else if (Status s = readPreview(db, table, rowId, column, &preview); !s) {
        return s;
    }
    if (preview.isNull())
        return {};
    *out = makeSmallPreview(preview);
    keepSmall(db, table, rowId, column, preview, *out);
    return {};
}

Status writePhoto(Database& db, const QString& table, qint64 rowId, const QString& column, const QByteArray& bytes,
                  const QByteArray* preview, const QByteArray* small)
{
    const QVariantList key = {table, rowId, column};
    for (const char* from : {"zhaopian", "yulan", "xiaotu"})
        if (Status s = db.exec(QStringLiteral("DELETE FROM %1 WHERE biao = ? AND hang = ? AND lie = ?").arg(QLatin1String(from)),
                               key);
            !s)
            return s;
    if (isPhotoOf(table, column)) {
        // The row's own copy of an earlier version goes; a row of today's
        // layout holds none and is not rewritten.
        if (Status s = db.exec(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE _rowid_ = ? AND %2 IS NOT NULL")
                                   .arg(quotedName(table), quotedName(column)),
                               {rowId});
            !s)
            return s;
    }
    if (bytes.isEmpty())
        return {};
    const QByteArray made = preview ? *preview : makePreview(bytes);
    const QByteArray little = small ? *small : makeSmallPreview(made);
    if (Status s = db.exec(QStringLiteral("INSERT INTO zhaopian (biao, hang, lie, tu) VALUES (?, ?, ?, ?)"),
                           key + QVariantList{bytes});
        !s)
        return s;
    if (Status s = db.exec(QStringLiteral("INSERT INTO yulan (biao, hang, lie, tu) VALUES (?, ?, ?, ?)"),
                           key + QVariantList{made.isNull() ? QByteArray("") : made});
        !s)
        return s;
    return db.exec(QStringLiteral("INSERT INTO xiaotu (biao, hang, lie, tu) VALUES (?, ?, ?, ?)"),
                   key + QVariantList{little.isNull() ? QByteArray("") : little});
}

namespace {

// JPEG bytes scaled to side on the longest side (never enlarged), JPEG;
// empty when they cannot be decoded.
QByteArray scaledTo(const QByteArray& jpeg, int side)
{
    const QSize box(side, side);
    QImage image = photos::decodeJpeg(jpeg, box);
    if (image.isNull())
        return QByteArray("");
    if (image.width() > side || image.height() > side)
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QByteArray out = photos::encodeJpeg(image, 85);
    return out.isNull() ? QByteArray("") : out;
}

QByteArray previewOf(const QByteArray& jpeg)
{
    return scaledTo(jpeg, kPreviewSide);
}

// Previews being made or made for bytes about to be stored, newest last.
// An entry holds the bytes themselves (shared, not copied): a lookup
// compares them whole, so a preview never goes with other bytes.
struct Prepared {
    QByteArray jpeg;
    std::shared_future<QByteArray> preview;
};
constexpr int kPreparedKept = 4;
QMutex preparedLock;
QList<Prepared>& prepared()
{
    static QList<Prepared> list;
    return list;
}

} // namespace

void preparePreview(const QByteArray& jpeg)
{
    if (jpeg.isEmpty())
        return;
    auto promise = std::make_shared<std::promise<QByteArray>>();
    {
        QMutexLocker lock(&preparedLock);
        for (const Prepared& p : prepared())
            if (p.jpeg.size() == jpeg.size() && p.jpeg == jpeg)
                return;
        prepared().append({jpeg, promise->get_future().share()});
        while (prepared().size() > kPreparedKept)
            prepared().removeFirst();
    }
    pictureWorkers()->start([promise, jpeg] { promise->set_value(previewOf(jpeg)); });
}

QThreadPool* pictureWorkers()
{
    // As many workers as Qt's own pool has; made on first use and ended
    // (its work finished) with the program.
    static QThreadPool workers;
    return &workers;
}

QByteArray makePreview(const QByteArray& jpeg)
{
    std::shared_future<QByteArray> ready;
    {
        QMutexLocker lock(&preparedLock);
        for (const Prepared& p : prepared())
            if (p.jpeg.size() == jpeg.size() && p.jpeg == jpeg) {
                ready = p.preview;
                break;
            }
    }
    return ready.valid() ? ready.get() : previewOf(jpeg);
}

QByteArray makeSmallPreview(const QByteArray& preview)
{
    return scaledTo(preview, kSmallSide);
}

Status movePhotosOutOfRows(Database& db, const Progress& progress, qint64* moved)
{
    if (moved)
        *moved = 0;
    for (const auto& t : photoColumns()) {
        const QString table = quotedName(t.first);
        QStringList any, clear;
        for (const QString& c : t.second) {
            any << quotedName(c) + QStringLiteral(" IS NOT NULL");
            clear << quotedName(c) + QStringLiteral(" = NULL");
        }
        QVariant top;
        if (Status s = db.scalar(QStringLiteral("SELECT max(_rowid_) FROM %1").arg(table), {}, &top); !s)
            return s;
        const qint64 total = top.toLongLong();
        qint64 after = 0;
        for (;;) {
            Query q(&db);
            q.setSql(QStringLiteral("SELECT _rowid_ AS id FROM %1 WHERE _rowid_ > ? AND (%2) ORDER BY _rowid_ LIMIT %3")
                         .arg(table, any.join(QStringLiteral(" OR ")))
                         .arg(kMoveSlice),
                     {after});
            if (Status s = q.open(); !s)
                return s;
            if (q.rowCount() == 0)
                break;
            Transaction tx(db);
            if (Status s = tx.begun(); !s)
                return s;
            for (q.first(); !q.eof(); q.next()) {
                const qint64 id = q.text(QStringLiteral("id")).toLongLong();
                for (const QString& c : t.second) {
                    // The row's copy is the newer one: it replaces what the
                    // photo table holds, and the preview made of that goes.
                    const QString held = QStringLiteral("EXISTS (SELECT 1 FROM %2 WHERE _rowid_ = ? AND %1 IS NOT NULL)")
                                             .arg(quotedName(c), table);
                    if (Status s = db.exec(QStringLiteral("DELETE FROM zhaopian WHERE biao = ? AND hang = ? AND lie = ? AND ")
                                               + held,
                                           {t.first, id, c, id});
                        !s)
                        return s;
                    const QString copy = QStringLiteral(
                        "INSERT INTO zhaopian (biao, hang, lie, tu) SELECT ?, _rowid_, ?, %1 FROM %2 "
                        "WHERE _rowid_ = ? AND %1 IS NOT NULL")
                                             .arg(quotedName(c), table);
                    if (Status s = db.exec(copy, {t.first, c, id}); !s)
                        return s;
                    if (db.changes() > 0) {
                        for (const char* made : {"yulan", "xiaotu"})
                            if (Status s = db.exec(QStringLiteral("DELETE FROM %1 WHERE biao = ? AND hang = ? AND lie = ?")
                                                       .arg(QLatin1String(made)),
                                                   {t.first, id, c});
                                !s)
                                return s;
                        if (moved)
                            *moved += 1;
                    }
                }
                if (Status s = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?").arg(table, clear.join(QStringLiteral(", "))),
                                       {id});
                    !s)
                    return s;
                after = id;
            }
            if (Status s = tx.commit(); !s)
                return s;
            if (progress)
                progress(after, total);
        }
    }
    return {};
}

namespace {

// A slice of made previews kept in one transaction; *made counts the rows
// written.
template <typename Item, typename Keep>
Status keepSlice(Database& db, const QList<Item>& slice, qint64* made, Keep&& keep)
{
    Transaction tx(db);
    if (Status s = tx.begun(); !s)
        return s;
    for (const Item& item : slice) {
        if (Status s = keep(item); !s)
            return s;
        if (made)
            *made += db.changes();
    }
    return tx.commit();
}

} // namespace

Status buildPreviews(Database& db, const Progress& progress, qint64* made)
{
    if (made)
        *made = 0;
    QVariant top;
    if (Status s = db.scalar(QStringLiteral("SELECT max(hao) FROM zhaopian"), {}, &top); !s)
        return s;
    const qint64 total = top.toLongLong();
    qint64 after = 0;
    for (;;) {
        struct Pending { qint64 number; QString table; qint64 row; QString column; QByteArray preview; };
        QList<Pending> slice;
        {
            Query q(&db);
            q.setSql(QStringLiteral("SELECT z.hao AS hao, z.biao AS biao, z.hang AS hang, z.lie AS lie FROM zhaopian z "
                                    "WHERE z.hao > ? AND NOT EXISTS (SELECT 1 FROM yulan y WHERE y.biao = z.biao "
                                    "AND y.hang = z.hang AND y.lie = z.lie) ORDER BY z.hao LIMIT %1")
                         .arg(kPreviewSlice),
                     {after});
            if (Status s = q.open(); !s)
                return s;
            for (q.first(); !q.eof(); q.next())
                slice.append({q.text(QStringLiteral("hao")).toLongLong(), q.text(QStringLiteral("biao")),
                              q.text(QStringLiteral("hang")).toLongLong(), q.text(QStringLiteral("lie")), {}});
        }
        if (slice.isEmpty())
            break;
        // Decoded outside the transaction: the desks are not kept waiting.
        for (Pending& p : slice) {
            QVariant bytes;
            if (Status s = db.scalar(QStringLiteral("SELECT tu FROM zhaopian WHERE hao = ?"), {p.number}, &bytes); !s)
                return s;
            p.preview = makePreview(bytes.toByteArray());
            after = p.number;
        }
        if (Status s = keepSlice(db, slice, made,
                                 [&db](const Pending& p) {
                                     return keepPreview(db, p.table, p.row, p.column, p.number, p.preview);
                                 });
            !s)
            return s;
        if (progress)
            progress(after, total);
    }
    return {};
}

Status buildSmallPreviews(Database& db, const Progress& progress, qint64* made)
{
    if (made)
        *made = 0;
    // Walked in the previews' key order; a slice goes on after the last key
    // of the one before.
    QVariant total;
    if (Status s = db.scalar(QStringLiteral("SELECT count(*) FROM yulan y WHERE NOT EXISTS (SELECT 1 FROM xiaotu x "
                                            "WHERE x.biao = y.biao AND x.hang = y.hang AND x.lie = y.lie)"),
                             {}, &total);
        !s)
        return s;
    qint64 done = 0;
    QString afterTable;
    qint64 afterRow = -1;
    QString afterColumn;
    for (;;) {
        struct Pending { QString table; qint64 row; QString column; QByteArray preview, small; };
        QList<Pending> slice;
        {
            Query q(&db);
            q.setSql(QStringLiteral("SELECT y.biao AS biao, y.hang AS hang, y.lie AS lie, y.tu AS tu FROM yulan y "
                                    "WHERE (y.biao > ? OR (y.biao = ? AND (y.hang > ? OR (y.hang = ? AND y.lie > ?)))) "
                                    "AND NOT EXISTS (SELECT 1 FROM xiaotu x WHERE x.biao = y.biao AND x.hang = y.hang "
                                    "AND x.lie = y.lie) ORDER BY y.biao, y.hang, y.lie LIMIT %1")
                         .arg(kSmallSlice),
                     {afterTable, afterTable, afterRow, afterRow, afterColumn});
            if (Status s = q.open(); !s)
                return s;
            for (q.first(); !q.eof(); q.next())
                slice.append({q.text(QStringLiteral("biao")), q.text(QStringLiteral("hang")).toLongLong(),
                              q.text(QStringLiteral("lie")), q.blob(QStringLiteral("tu")), {}});
        }
        if (slice.isEmpty())
            break;
        // Made outside the transaction, as the previews are.
        for (Pending& p : slice)
            p.small = makeSmallPreview(p.preview);
        if (Status s = keepSlice(db, slice, made,
                                 [&db](const Pending& p) {
                                     return keepSmall(db, p.table, p.row, p.column, p.preview, p.small);
                                 });
            !s)
            return s;
        afterTable = slice.last().table;
        afterRow = slice.last().row;
        afterColumn = slice.last().column;
        done += slice.size();
        if (progress)
            progress(done, total.toLongLong());
    }
    return {};
}

} // namespace store::photostore
