// Value conventions shared by every desk: moments, flags, plates, vehicle
// states and the three record numbers.
#pragma once

#include "database.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace store {

// "yyyy-mm-dd hh:nn:ss", 24-hour clock, two-digit fields.
QString dateTimeText(const QDateTime& moment);
// Parses date-time text; an invalid QDateTime when the text is not one.
QDateTime parseDateTimeText(const QString& text);
// The date and the time of day a date-time text names, as on the wall
// clock (no time zone is consulted); false when the text is not one.
// Accepts what parseDateTimeText accepts.
bool parseWallClock(const QString& text, QDate* date, QTime* time);
// "yyyy-mm-dd", the printed date.
QString dateText(const QDate& date);

inline QString yesText() { return QStringLiteral("是"); }
inline QString noText() { return QStringLiteral("否"); }
inline QString yesNo(bool flag) { return flag ? yesText() : noText(); }
inline bool isYes(const QString& text) { return text == yesText(); }

// Region followed directly by the tail.
inline QString plateNumber(const QString& region, const QString& tail) { return region + tail; }

// Vehicle states as stored in cheliangxinxi.状态.
inline QString stateRunning() { return QStringLiteral("RUNNING"); }
inline QString stateWaiting() { return QStringLiteral("WAITTING"); }
inline QString stateStopping() { return QStringLiteral("STOPPING"); }

// Moment written into 最后取走时间 when a withdrawn vehicle is consigned again.
inline QString withdrawalSentinel() { return QStringLiteral("1999-01-01 01:01:01"); }

enum class RecordKind { Consignment, Contract, Renter };

// The table whose rows a record number counts.
QString recordTable(RecordKind kind);
// Prefix, date "yyyymmdd" and storedRows + 1 padded to at least four digits.
QString recordNumber(RecordKind kind, qint64 storedRows, const QDate& date);
// Counts the table's rows (one COUNT(*)) and makes the next number.
Status proposeRecordNumber(Database& db, RecordKind kind, const QDate& date, QString* out);
// The column that holds the table's record numbers.
QString recordColumn(RecordKind kind);
// Called inside the transaction that writes the row: a proposed number that
// is already stored (rows were deleted since it was counted) moves on to the
// next free sequence; an empty one is proposed first. Stored keys never repeat.
Status claimRecordNumber(Database& db, RecordKind kind, const QDate& date, QString* number);

} // namespace store
