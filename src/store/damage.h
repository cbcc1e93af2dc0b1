// What a damaged database holds that its newest good copy lacks: the
// business records written (or changed) since the copy was made, read from
// the damaged file wherever its pages still open, so that a restore names
// everything it leaves behind.
#pragma once

#include "database.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace store {

struct WrittenRecord {
    QString kind;     // 租车合同, 租车人, 车辆, 存取车记录
    QString number;   // its record number (a vehicle: its plate)
    QString plate;    // the plate it concerns, when it has one
    QString name;     // a renter's name
    bool changed = false; // present in the copy, with other values
};

struct WrittenSince {
    QList<WrittenRecord> records;
    // Stretches of rows of the damaged file that could not be read.
    QStringList unreadable;
};

// The records of fileNow (damaged or not) that the copy lacks or holds
// with other values. Photos are not compared.
WrittenSince writtenSince(const QString& fileNow, const QString& copy, const QString& key);

// The operator's text of it: one line per record (at most maxLines; the
// rest are counted, and listed in full in listFile when that is given and
// they do not fit), headed by the moment of the copy. Empty when nothing
// was written since the copy.
QString writtenSinceText(const WrittenSince& since, const QDateTime& copyMade, const QString& listFile = {},
                         int maxLines = 30);

} // namespace store
