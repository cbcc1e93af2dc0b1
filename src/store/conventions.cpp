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

} // namespace store
