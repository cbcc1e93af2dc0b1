// A small business for the query tests, written straight into the tables.
#pragma once

#include "database.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTest>

namespace querydata {

inline QByteArray jpeg(QColor color)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return bytes;
}

inline void insert(store::Database& db, const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    const store::Status s = db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(table, quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                    values);
    if (!s)
        qFatal("insert into %s: %s", qPrintable(table), qPrintable(s.error()));
}

inline QStringList split(const char* names) { return QString::fromUtf8(names).split(QLatin1Char(' ')); }

inline const QByteArray& vehiclePhoto() { static const QByteArray b = jpeg(Qt::blue); return b; }
inline const QByteArray& ownerPhoto() { static const QByteArray b = jpeg(Qt::green); return b; }
inline const QByteArray& renterPhoto() { static const QByteArray b = jpeg(Qt::red); return b; }

// The clock of the tests stands at 2024-03-05 09:30:00.
//
// Vehicles: 苏A0001 and 苏A0002 waiting (only 苏A0002 with photos), 苏A0003
// rented by R2, 苏A0004 rented by R9 who has no renter row, 苏A0005 stopped.
// Rentals: R2's rental of 苏A0003 was due one second ago, R1's rental of
// 苏A0001 is due in one second, R1's earlier rental of 苏A0002 is closed.
// Consignments: two taken back (苏A0002 today, 苏A0005 in February), one
// running (null) and one with an empty hand-back time.
inline void fill(store::Database& db)
{
    const QStringList v = split("车牌号码 车主姓名 车主手机 车主家庭电话 行驶证号 汽车类型 状态 当前租车人编号 车辆照片 "
                                "车辆照片3 车主照片");
    insert(db, QStringLiteral("cheliangxinxi"), v,
           {"苏A0002", "王二", "13900000002", "0510-2", "XS2", "轿车", "WAITTING", "", vehiclePhoto(), vehiclePhoto(),
            ownerPhoto()});
    insert(db, QStringLiteral("cheliangxinxi"), v,
           {"苏A0001", "张一", "13900000001", "0510-1", "XS1", "轿车", "WAITTING", "", QVariant(), QVariant(), QVariant()});
    insert(db, QStringLiteral("cheliangxinxi"), v,
           {"苏A0003", "李三", "13900000003", "0510-3", "XS3", "货车", "RUNNING", "R2", QVariant(), QVariant(), QVariant()});
    insert(db, QStringLiteral("cheliangxinxi"), v,
           {"苏A0004", "周四", "13900000004", "0510-4", "XS4", "货车", "RUNNING", "R9", QVariant(), QVariant(), QVariant()});
    insert(db, QStringLiteral("cheliangxinxi"), v,
           {"苏A0005", "吴五", "13900000005", "0510-5", "XS5", "轿车", "STOPPING", "", QVariant(), QVariant(), QVariant()});

    const QStringList r = split("租车人编号 姓名 性别 身份证号 联系电话 本人手机 租车人照片");
    insert(db, QStringLiteral("zucherenxinxi"), r,
           {"R2", "钱二", "女", "320000000000000002", "0510-22", "13800000002", renterPhoto()});
    insert(db, QStringLiteral("zucherenxinxi"), r,
           {"R1", "赵一", "男", "320000000000000001", "0510-11", "13800000001", QVariant()});

    const QStringList z = split("合同编号 车牌号码 租车人编号 租车人姓名 开走时间 应回时间 归还时间");
    insert(db, QStringLiteral("zuchejilu"), z,
           {"【租】202403010001", "苏A0003", "R2", "钱二", "2024-03-01 08:00:00", "2024-03-05 09:29:59", QVariant()});
    insert(db, QStringLiteral("zuchejilu"), z,
           {"【租】202403020002", "苏A0001", "R1", "赵一", "2024-03-02 08:00:00", "2024-03-05 09:30:01", QVariant()});
    insert(db, QStringLiteral("zuchejilu"), z,
           {"【租】202402150003", "苏A0001", "R1", "赵一", "2024-02-15 08:00:00", "2024-02-16 08:00:00",
            "2024-02-16 07:00:00"});

    const QStringList c = split("序号 车牌号码 送车时间 取走时间");
    insert(db, QStringLiteral("cunquchejilu"), c, {"【存】202403050001", "苏A0002", "2024-01-01 08:00:00", "2024-03-05 08:00:00"});
    insert(db, QStringLiteral("cunquchejilu"), c, {"【存】202402100002", "苏A0001", "2024-02-10 08:00:00", QVariant()});
    insert(db, QStringLiteral("cunquchejilu"), c, {"【存】202401200003", "苏A0005", "2024-01-20 08:00:00", "2024-02-01 10:00:00"});
    insert(db, QStringLiteral("cunquchejilu"), c, {"【存】202402280004", "苏A0003", "2024-02-28 08:00:00", ""});
}

} // namespace querydata
