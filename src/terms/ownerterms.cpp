/*
 * Builds the fixed owner-term lists by joining generated numeric ranges with literal extras, in a
 * fixed order.
 */
#include "ownerterms.h"

#include <QtGlobal>

namespace terms {

namespace {

QStringList range(double from, double to, double step)
{
    QStringList out;
    // Adding step/1000 to the end absorbs floating error. For 0 to 0.9 by 0.1, nine additions give
    // just under 0.9, which is still included. Rounding to one decimal then prints it as "0.9",
    // and 5.0 prints as "5".
    for (double v = from; v <= to + step / 1000; v += step)
        out << QString::number(qRound(v * 10) / 10.0);
    return out;
}

QStringList join(std::initializer_list<QStringList> parts)
{
    QStringList out;
    for (const QStringList& p : parts)
        out << p;
    return out;
}

} // namespace

QStringList hourlyPrices() { return join({range(0, 100, 5), {"120", "150", "180", "200"}}); }
QStringList hourlyKilometres() { return join({range(0, 100, 10), range(120, 200, 10)}); }
QStringList dailyPrices() { return join({range(0, 480, 10), {"450"}, range(500, 1000, 50)}); }
QStringList dailyKilometres()
{
    return join({{"0", "50", "80", "100", "120", "150", "180"}, range(200, 300, 20),
                 {"320", "350", "380", "400", "450", "500"}});
}
// Tenths from 0 to 0.9, then whole numbers from 1 to 10, then the listed larger prices.
QStringList excessPrices() { return join({range(0, 0.9, 0.1), range(1, 10, 1), {"12", "15", "16", "18", "20"}}); }
QStringList overtimePrices()
{
    return join({range(0, 100, 10), range(120, 200, 10), range(220, 300, 20),
                 {"320", "350", "380", "400", "420", "450", "480", "500"}});
}
QStringList parkingPrices() { return range(0, 50, 10); }
QStringList shares() { return join({range(0, 50, 1), {"60", "70", "80", "90", "100"}}); }

} // namespace terms
