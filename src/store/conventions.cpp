/*
 * Turns moments and dates into their stored text forms and back, and makes record numbers from a
 * prefix, the date and a sequence counted from the table's rows. proposeRecordNumber counts
 * recordTable's rows and formats the result with recordNumber. claimRecordNumber then looks the
 * number up in recordColumn of the same table and moves the sequence on until the number is not
 * stored.
 */
#include "conventions.h"

namespace store {

QString dateTimeText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QDateTime parseDateTimeText(const QString& text)
{
    return QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool parseWallClock(const QString& text, QDate* date, QTime* time)
{
    const QString t = text.trimmed();
    // The stored form read digit by digit; any other form goes through the
    // general parser.
    static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd";
    // Checked character by character: each 'd' slot must hold an ASCII digit, and every other slot
    // must equal the form's separator.
    bool stored = t.size() == 19;
    for (int i = 0; stored && i < 19; ++i)
        stored = kForm[i] == 'd' ? t[i].unicode() >= '0' && t[i].unicode() <= '9' : t[i].unicode() == uchar(kForm[i]);
    if (!stored) {
        const QDateTime parsed = parseDateTimeText(t);
        if (!parsed.isValid())
            return false;
        *date = parsed.date();
        *time = parsed.time();
        return true;
    }
    // Reads the given count of already checked digits at a fixed offset; for example, number(5, 2)
    // is the month.
    auto number = [&t](int at, int digits) {
        int n = 0;
        for (int i = at; i < at + digits; ++i)
            n = n * 10 + (t[i].unicode() - '0');
        return n;
    };
    const QDate d(number(0, 4), number(5, 2), number(8, 2));
    const QTime tm(number(11, 2), number(14, 2), number(17, 2));
    // The fields are built directly, with no QDateTime in between, so a month of 13 or an hour of
    // 24 fails here instead of rolling over.
    if (!d.isValid() || !tm.isValid())
        return false;
    *date = d;
    *time = tm;
    return true;
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString recordTable(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Consignment: return QStringLiteral("cunquchejilu");
    case RecordKind::Contract: return QStringLiteral("zuchejilu");
    case RecordKind::Renter: return QStringLiteral("zucherenxinxi");
    }
    return {};
}

QString recordNumber(RecordKind kind, qint64 storedRows, const QDate& date)
{
    QString prefix;
    if (kind == RecordKind::Consignment)
        prefix = QStringLiteral("【存】");
    else if (kind == RecordKind::Contract)
        prefix = QStringLiteral("【租】");
    // The sequence is padded to at least four digits but never cut: 41 stored rows give 0042, and
    // 12345 give 12346.
    return prefix + date.toString(QStringLiteral("yyyyMMdd"))
           + QStringLiteral("%1").arg(storedRows + 1, 4, 10, QLatin1Char('0'));
}

Status proposeRecordNumber(Database& db, RecordKind kind, const QDate& date, QString* out)
{
    QVariant n;
    Status s = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + recordTable(kind), {}, &n);
    if (s)
        *out = recordNumber(kind, n.toLongLong(), date);
    return s;
}

QString recordColumn(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Consignment: return QStringLiteral("序号");
    case RecordKind::Contract: return QStringLiteral("合同编号");
    case RecordKind::Renter: return QStringLiteral("租车人编号");
    }
    return {};
}

Status claimRecordNumber(Database& db, RecordKind kind, const QDate& date, QString* number)
{
    if (number->isEmpty())
        if (Status s = proposeRecordNumber(db, kind, date, number); !s)
            return s;
    // Prefix and date stay; the sequence is the digits after the date.
    const int prefix = kind == RecordKind::Renter ? 0 : 3;
    const QString head = number->left(prefix + 8);
    bool ok = false;
    // The head keeps the three-character prefix (none for renters) and the eight date digits; the
    // rest must parse as a number, so a shorter or lettered text is refused.
    qint64 sequence = number->mid(prefix + 8).toLongLong(&ok);
    if (!ok)
        return Status::failure(QStringLiteral("记录编号有误：%1").arg(*number));
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"%2\" = ?").arg(recordTable(kind), recordColumn(kind));
    // Each pass counts the stored rows that carry the number; a taken number moves to the next
    // sequence, so a stored …0042 becomes …0043, until a free one is found.
    for (;;) {
        QVariant n;
        if (Status s = db.scalar(sql, {*number}, &n); !s)
            return s;
        if (n.toLongLong() == 0)
            return {};
        ++sequence;
        *number = head + QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
    }
}

} // namespace store
