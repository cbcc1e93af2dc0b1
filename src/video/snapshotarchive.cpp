/*
 * Stores and reads the snapshot table datatimeimage, whose rows are keyed by the time stamp in 编号,
 * with the kind in 类型 and the JPEG in 内容. addSnapshot inserts one row inside a transaction unless
 * its stamp is stored already. ArchiveCursor never holds a result set: open records the newest
 * stamp of a kind as upper_, and each move runs a one-row query relative to the current stamp_, so
 * only the stamp and two flags are kept between calls. Pictures are read separately for the
 * current row.
 */
#include "snapshotarchive.h"
#include "oprecord.h"
#include "query.h"

namespace video {

QString ownerKind() { return QStringLiteral("车主"); }
QString rentalKind() { return QStringLiteral("租车"); }
QString officeKind() { return QStringLiteral("办公"); }

// Fixed-width digits from year down to second, so ordering 编号 as text orders rows by time.
QString timeStamp(const QDateTime& moment) { return moment.toString(QStringLiteral("yyyyMMddHHmmss")); }

// Cuts the stamp at 4, 2, 2, 2, 2 and 2 characters into year-month-day and hour:minute:second; a
// shorter stamp gives empty parts, since mid past the end returns an empty string.
QString captionText(const QString& kind, const QString& stamp)
{
    return QStringLiteral("类型 ") + kind + QStringLiteral(" 摄于:") + stamp.mid(0, 4) + QLatin1Char('-')
           + stamp.mid(4, 2) + QLatin1Char('-') + stamp.mid(6, 2) + QLatin1Char(' ') + stamp.mid(8, 2)
           + QLatin1Char(':') + stamp.mid(10, 2) + QLatin1Char(':') + stamp.mid(12, 2);
}

store::Status addSnapshot(store::Database& db, const QString& stamp, const QString& kind, const QByteArray& jpeg,
                          bool* added)
{
    // Stays false unless the commit below succeeds.
    if (added)
        *added = false;
    store::Transaction tx(db);
    if (!tx.begun())
        return tx.begun();
    QVariant stored;
    if (store::Status s = db.scalar(QStringLiteral("SELECT COUNT(*) FROM datatimeimage WHERE \"编号\" = ?"), {stamp},
                                    &stored);
        !s)
        return s;
    // An existing stamp returns success with *added still false, and the transaction is never
    // committed.
    if (stored.toLongLong() > 0)
        return {};
    store::Query row(&db);
    row.append(QStringLiteral("datatimeimage"));
    row.setText(QStringLiteral("编号"), stamp);
    row.setText(QStringLiteral("类型"), kind);
    // An empty jpeg leaves 内容 unset, giving a row without a picture, which picture and
    // shownPicture report as empty bytes.
    if (!jpeg.isEmpty())
        row.setBlob(QStringLiteral("内容"), jpeg);
    if (store::Status s = row.post(); !s)
        return s;
    if (store::Status s = tx.commit(); !s)
        return s;
    if (added)
        *added = true;
    return {};
}

// ---- cursor ------------------------------------------------------------------

namespace {

// Each query bounds the view by upper_, except kPrior: it moves down from a stamp that is already
// inside the view, so it needs no upper bound.
const char* const kFirst =
    "SELECT \"编号\" FROM datatimeimage WHERE \"类型\" = ? AND \"编号\" <= ? ORDER BY \"编号\" LIMIT 1";
const char* const kLast =
    "SELECT \"编号\" FROM datatimeimage WHERE \"类型\" = ? AND \"编号\" <= ? ORDER BY \"编号\" DESC LIMIT 1";
const char* const kNext = "SELECT \"编号\" FROM datatimeimage WHERE \"类型\" = ? AND \"编号\" > ? AND \"编号\" <= ? "
                          "ORDER BY \"编号\" LIMIT 1";
const char* const kPrior =
    "SELECT \"编号\" FROM datatimeimage WHERE \"类型\" = ? AND \"编号\" < ? ORDER BY \"编号\" DESC LIMIT 1";

} // namespace

store::Status ArchiveCursor::step(const char* sql, const QVariantList& params, QString* found) const
{
    QVariant v;
    store::Status s = db_->scalar(QString::fromUtf8(sql), params, &v);
    *found = s ? v.toString() : QString();
    return s;
}

store::Status ArchiveCursor::open(const QString& kind)
{
    // Each open starts from the closed state, so the flags and stamp of an earlier kind never
    // carry over.
    close();
    kind_ = kind;
    QVariant newest;
    if (store::Status s = db_->scalar(
            QStringLiteral("SELECT \"编号\" FROM datatimeimage WHERE \"类型\" = ? ORDER BY \"编号\" DESC LIMIT 1"), {kind},
            &newest);
        !s)
        return s;
    // With no rows of this kind, newest is null and upper_ is empty.
    upper_ = newest.toString();
    // Set before first(), which does nothing on a closed cursor.
    open_ = true;
    return first();
}

void ArchiveCursor::close()
{
    open_ = false;
    kind_.clear();
    upper_.clear();
    stamp_.clear();
    bof_ = eof_ = true;
}

store::Status ArchiveCursor::count(int* rows) const
{
    *rows = 0;
    // 0 rows for a closed cursor or an empty upper_, without a query.
    if (!open_ || upper_.isEmpty())
        return {};
    QVariant v;
    store::Status s = db_->scalar(
        QStringLiteral("SELECT COUNT(*) FROM datatimeimage WHERE \"类型\" = ? AND \"编号\" <= ?"), {kind_, upper_}, &v);
    *rows = int(v.toLongLong());
    return s;
}

store::Status ArchiveCursor::first()
{
    if (!open_)
        return {};
    QString found;
    store::Status s = step(kFirst, {kind_, upper_}, &found);
    // On failure the stamp and flags keep their earlier values.
    if (!s)
        return s;
    stamp_ = found;
    // eof is true only when nothing was found, so a view with one row shows bof true and eof false
    // until next is tried.
    bof_ = true;
    eof_ = found.isEmpty();
    return s;
}

store::Status ArchiveCursor::last()
{
    if (!open_)
        return {};
    QString found;
    store::Status s = step(kLast, {kind_, upper_}, &found);
    if (!s)
        return s;
    stamp_ = found;
    eof_ = true;
    bof_ = found.isEmpty();
    return s;
}

store::Status ArchiveCursor::next()
{
    if (!open_ || stamp_.isEmpty())
        return {};
    QString found;
    store::Status s = step(kNext, {kind_, stamp_, upper_}, &found);
    if (!s)
        return s;
    // With rows A and B and B current, next finds nothing: stamp_ stays B and eof becomes true.
    bof_ = false;
    eof_ = found.isEmpty();
    if (!found.isEmpty())
        stamp_ = found;
    return s;
}

store::Status ArchiveCursor::prior()
{
    if (!open_ || stamp_.isEmpty())
        return {};
    QString found;
    store::Status s = step(kPrior, {kind_, stamp_}, &found);
    if (!s)
        return s;
    // The mirror of next: at the oldest row stamp_ stays and bof becomes true.
    eof_ = false;
    bof_ = found.isEmpty();
    if (!found.isEmpty())
        stamp_ = found;
    return s;
}

store::Status ArchiveCursor::remove()
{
    if (!open_ || stamp_.isEmpty())
        return {};
    {
        // The delete and its operation record share one transaction; if any step fails, the commit
        // is skipped.
        store::Transaction tx(*db_);
        store::Status s = tx.begun();
        if (s)
            s = db_->exec(QStringLiteral("DELETE FROM datatimeimage WHERE \"编号\" = ? AND \"类型\" = ?"),
                          {stamp_, kind_});
        if (s)
            s = store::appendRecord(*db_, {QStringLiteral("删除抓拍图片（%1）").arg(kind_), {stamp_}, {}, {}, {}});
        if (s)
            s = tx.commit();
        if (!s)
            return s;
    }
    QString found;
    // stamp_ still holds the deleted key, so kNext finds the row after it, or kPrior the one
    // before; finding neither leaves the view empty with both flags true.
    store::Status s = step(kNext, {kind_, stamp_, upper_}, &found);
    if (s && found.isEmpty())
        s = step(kPrior, {kind_, stamp_}, &found);
    if (!s) {
        // The row is gone; the view starts again at its first row.
        first();
        return s;
    }
    stamp_ = found;
    bof_ = eof_ = found.isEmpty();
    return s;
}

store::Status ArchiveCursor::picture(QByteArray* jpeg) const
{
    jpeg->clear();
    if (!open_ || stamp_.isEmpty())
        return {};
    store::Query q(db_);
    q.setSelect(store::Select{QStringLiteral("datatimeimage"), {QStringLiteral("内容")}}
                    .eq(QStringLiteral("编号"), stamp_)
                    .eq(QStringLiteral("类型"), kind_));
    if (store::Status s = q.open(); !s)
        return s;
    // A missing row or a null 内容 leaves jpeg empty with success.
    if (!q.eof() && !q.isNull(QStringLiteral("内容")))
        *jpeg = q.blob(QStringLiteral("内容"));
    return {};
}

store::Status ArchiveCursor::shownPicture(StoredPhoto* photo) const
{
    *photo = {};
    // Like picture, a closed or empty cursor leaves the photo empty and returns success.
    if (!open_ || stamp_.isEmpty())
        return {};
    store::Select row;
    row.table = QStringLiteral("datatimeimage");
    row.columns = {QStringLiteral("内容")};
    store::Query q(db_);
    q.setSelect(row.eq(QStringLiteral("编号"), stamp_).eq(QStringLiteral("类型"), kind_));
    if (store::Status s = q.open(); !s)
        return s;
    if (!q.eof())
        *photo = photos::storedPhoto(q, QStringLiteral("内容"));
    return {};
}

} // namespace video
