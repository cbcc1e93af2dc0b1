/*
 * Works out which records of the business tables were written to the current database file since a
 * backup copy was made, reading both files around pages that no longer decode. writtenSince opens
 * each file read-only with the key and reads every kKinds table into rows keyed by record number,
 * each with a hash of its columns. It lists the current rows that are absent from the copy or
 * hashed differently; rows found only in the copy are not listed. writtenSinceText turns the
 * result into the operator's message and, when the list is too long, writes it whole to a file of
 * its own.
 */
#include "damage.h"
#include "schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <sqlite3.h>

#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// The business tables and the columns that name their records.
struct Kind {
    const char* table;
    const char* caption;
    const char* number;
    const char* plate; // may be null
    const char* name;  // may be null
};

// For cheliangxinxi the plate is also the record number, which is why the message leaves out a
// plate equal to the number.
const Kind kKinds[] = {
    {"zuchejilu", "租车合同", "合同编号", "车牌号码", "租车人姓名"},
    {"cunquchejilu", "存取车记录", "序号", "车牌号码", nullptr},
    {"zucherenxinxi", "租车人", "租车人编号", nullptr, "姓名"},
    {"cheliangxinxi", "车辆", "车牌号码", "车牌号码", "车主姓名"},
};

// A read-only connection to a file whose pages may be partly damaged.
sqlite3* openForReading(const QString& file, const QString& key)
{
    const QByteArray name = QFile::encodeName(QFileInfo(file).absoluteFilePath());
    const QByteArray k = key.toUtf8();
    // Tried with a page size of 4096, then 1024. The count from sqlite_master is the first real
    // read of the file, so a wrong key or page size fails there and the next size is tried on a
    // fresh handle.
    for (int pageSize : {4096, 1024}) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_key(db, k.constData(), int(k.size())) == SQLITE_OK
            && sqlite3_exec(db, QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(pageSize)).constData(), nullptr,
                            nullptr, nullptr)
                   == SQLITE_OK
            && sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
            return db;
        sqlite3_close_v2(db);
    }
    return nullptr;
}

QString columnText(sqlite3_stmt* st, int i)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    // The length comes from sqlite3_column_bytes, so the text is not cut at a zero byte; SQL NULL
    // gives a null QString.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, i)) : QString();
}

struct Row {
    QString key; // the record number, or the row id where it has none
    QString number, plate, name;
    QByteArray fingerprint;
};

// The rows of a table by record number, read around pages that do not
// open: a read that fails goes on at the next row id that can be reached.
QHash<QString, Row> readRows(sqlite3* db, const Kind& kind, QStringList* unreadable)
{
    QHash<QString, Row> rows;
    QStringList columns;
    // The columns come from the schema with the photo columns left out, each wrapped in double
    // quotes for the SQL.
    for (const schema::Table& t : schema::tables())
        if (t.name == QLatin1String(kind.table))
            for (const QString& c : t.columns)
                if (!schema::isPhotoColumn(t.name, c))
                    columns << QLatin1Char('"') + c + QLatin1Char('"');
    int numberAt = -1, plateAt = -1, nameAt = -1;
    // The quotes are stripped again to find where the number, plate and name columns sit in the
    // select list.
    for (int i = 0; i < columns.size(); ++i) {
        const QString c = columns[i].mid(1, columns[i].size() - 2);
        numberAt = c == QString::fromUtf8(kind.number) ? i : numberAt;
        plateAt = kind.plate && c == QString::fromUtf8(kind.plate) ? i : plateAt;
        nameAt = kind.name && c == QString::fromUtf8(kind.name) ? i : nameAt;
    }
    // The row id is selected last, at index columns.size(); the scan goes on past the last row id
    // it has read.
    const QByteArray scan = QStringLiteral("SELECT %1, _rowid_ FROM %2 WHERE _rowid_ > ? ORDER BY _rowid_")
                                .arg(columns.join(QLatin1Char(',')), QString::fromLatin1(kind.table))
                                .toUtf8();
    // The probe reads the whole row it finds, as the scan does.
    const QByteArray probe = QStringLiteral("SELECT _rowid_, %1 FROM %2 WHERE _rowid_ >= ? ORDER BY _rowid_ LIMIT 1")
                                 .arg(columns.join(QLatin1Char(',')), QString::fromLatin1(kind.table))
                                 .toUtf8();
    qint64 resumedAt = std::numeric_limits<qint64>::min(); // where the last skip went on
    qint64 after = std::numeric_limits<qint64>::min();
    // Each round prepares the scan afresh from after. A round ends at the table's end, at an error
    // other than damage, or once a damaged span has been skipped.
    for (;;) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, scan.constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, after);
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                Row r;
                QCryptographicHash h(QCryptographicHash::Sha256);
                // The hash covers each column's text followed by a separator byte, so moving
                // characters between neighbouring columns changes it.
                for (int i = 0; i < columns.size(); ++i) {
                    const QString v = columnText(st, i);
                    h.addData(v.toUtf8());
                    h.addData(QByteArrayView("\x1f", 1));
                }
                r.fingerprint = h.result();
                r.number = columnText(st, numberAt);
                r.plate = plateAt >= 0 ? columnText(st, plateAt) : QString();
                r.name = nameAt >= 0 ? columnText(st, nameAt) : QString();
                // after follows every row that is read, so a scan that breaks resumes just past
                // the last good row.
                after = sqlite3_column_int64(st, int(columns.size()));
                r.key = r.number.isEmpty() ? QStringLiteral("#%1").arg(after) : r.number;
                // A key met twice keeps the later row in row-id order.
                rows.insert(r.key, r);
            }
        }
        sqlite3_finalize(st);
        if (rc == SQLITE_DONE)
            break;
        // Only damage is read around: SQLITE_CORRUPT in the full or primary code, or
        // SQLITE_NOTADB. Any other error ends this table with a message.
        if (rc != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_CORRUPT && rc != SQLITE_NOTADB) {
            *unreadable << QStringLiteral("%1：无法读取（%2）").arg(QString::fromUtf8(kind.caption), QString::fromUtf8(sqlite3_errstr(rc)));
            break;
        }
        // A damaged page: the next row id that can be reached past it.
        // A scan that fails again where the last skip went on, before any
        // row, skips that row too: the reading always moves on.
        qint64 from = after == std::numeric_limits<qint64>::min() ? 0 : after + 1;
        if (resumedAt != std::numeric_limits<qint64>::min() && after == resumedAt - 1)
            from = resumedAt + 1;
        qint64 found = -1;
        // Probes row ids from, from+1, from+3, from+7 and so on, with the step doubling up to 64,
        // within ten million ids of from. Each probe finds the first row at or past k.
        for (qint64 k = from, stepSize = 1; k - from < 10000000; k += stepSize, stepSize = qMin<qint64>(stepSize * 2, 64)) {
            sqlite3_stmt* p = nullptr;
            if (sqlite3_prepare_v2(db, probe.constData(), -1, &p, nullptr) == SQLITE_OK) {
                sqlite3_bind_int64(p, 1, k);
                int prc = sqlite3_step(p);
                if (prc == SQLITE_ROW)
                    for (int i = 1; i <= int(columns.size()); ++i)
                        sqlite3_column_text(p, i);
                // A row that steps but fails while its columns are being read counts as damaged,
                // judged by the connection's error code.
                if (prc == SQLITE_ROW && sqlite3_errcode(db) != SQLITE_ROW && sqlite3_errcode(db) != SQLITE_OK)
                    prc = sqlite3_errcode(db);
                if (prc == SQLITE_ROW)
                    found = sqlite3_column_int64(p, 0);
                else if (prc == SQLITE_DONE)
                    found = std::numeric_limits<qint64>::max();
            }
            sqlite3_finalize(p);
            if (found >= 0)
                break;
        }
        // When nothing is found, or the probe reached the table's end, the rest is reported
        // unreadable and this table ends.
        if (found < 0 || found == std::numeric_limits<qint64>::max()) {
            *unreadable << QStringLiteral("%1：第 %2 行以后的记录读不出").arg(QString::fromUtf8(kind.caption)).arg(from);
            break;
        }
        *unreadable << QStringLiteral("%1：第 %2 至 %3 行的记录读不出").arg(QString::fromUtf8(kind.caption)).arg(from).arg(found - 1);
        // The next scan starts at found. resumedAt lets a second failure right there skip that
        // row.
        after = found - 1;
        resumedAt = found;
    }
    return rows;
}

} // namespace

WrittenSince writtenSince(const QString& fileNow, const QString& copy, const QString& key)
{
    WrittenSince since;
    sqlite3* now = openForReading(fileNow, key);
    sqlite3* old = openForReading(copy, key);
    if (!now) {
        since.unreadable << QStringLiteral("当前数据库文件已无法读取");
    } else {
        for (const Kind& kind : kKinds) {
            QStringList ignored;
            // The copy's own damage is not reported. A copy that does not open leaves before
            // empty, so every readable current row counts as new.
            const QHash<QString, Row> before = old ? readRows(old, kind, &ignored) : QHash<QString, Row>();
            const QHash<QString, Row> after = readRows(now, kind, &since.unreadable);
            QList<Row> rows = after.values();
            // Sorted by record number so the list reads in order.
            std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
            for (const Row& r : rows) {
                const auto was = before.constFind(r.key);
                if (was != before.cend() && was->fingerprint == r.fingerprint)
                    continue;
                WrittenRecord w;
                w.kind = QString::fromUtf8(kind.caption);
                w.number = r.number;
                w.plate = r.plate;
                w.name = r.name;
                // changed means the key was in the copy with other contents; otherwise the record
                // is new.
                w.changed = was != before.cend();
                since.records << w;
            }
        }
    }
    sqlite3_close_v2(now);
    sqlite3_close_v2(old);
    return since;
}

QString writtenSinceText(const WrittenSince& since, const QDateTime& copyMade, const QString& listFile, int maxLines)
{
    // With nothing written and nothing damaged, the result is an empty text.
    if (since.records.isEmpty() && since.unreadable.isEmpty())
        return {};
    QStringList lines;
    for (const WrittenRecord& r : since.records) {
        QString line = QStringLiteral("%1%2 %3").arg(r.changed ? QStringLiteral("（修改）") : QStringLiteral("（新增）"), r.kind,
                                                     r.number.isEmpty() ? QStringLiteral("（无编号）") : r.number);
        if (!r.plate.isEmpty() && r.plate != r.number)
            line += QStringLiteral(" 车牌号码 ") + r.plate;
        if (!r.name.isEmpty())
            line += QLatin1Char(' ') + r.name;
        lines << line;
    }
    QString text = QStringLiteral("%1 的备份以后写入的记录（恢复该备份后须重新录入）：\n")
                       .arg(copyMade.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // This line appears when only damaged parts were found.
    if (lines.isEmpty())
        text += QStringLiteral("（能读出的部分没有新记录）\n");
    // At most maxLines lines are shown and the rest only counted: 250 lines with maxLines 100 show
    // 100 and a count of 150.
    text += lines.mid(0, maxLines).join(QLatin1Char('\n'));
    if (lines.size() > maxLines) {
        text += QStringLiteral("\n……另有 %1 条").arg(lines.size() - maxLines);
        if (!listFile.isEmpty()) {
            // The whole list, owner-only: it names renters and vehicles.
            const QString staged = listFile + QStringLiteral(".part");
            // A leftover staged file is removed first, because O_EXCL refuses to open an existing
            // one.
            QFile::remove(staged);
            // The file holds the message's first line, the heading, followed by every line.
            const QByteArray bytes =
                (text.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
            // Created readable and writable by the owner only, written in one call and fsynced
            // before the rename puts it at listFile, so listFile is never a partial list.
            const int fd = ::open(QFile::encodeName(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
            bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            written = written && ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(listFile).constData()) == 0;
            // On any failure the staged file is removed and the message leaves out the file's
            // path.
            if (!written)
                QFile::remove(staged);
            if (written)
                text += QStringLiteral("，全部记录见 %1").arg(listFile);
        }
    }
    if (!since.unreadable.isEmpty())
        text += QStringLiteral("\n损坏的部分：") + since.unreadable.join(QStringLiteral("；"));
    return text;
}

} // namespace store
