/*
 * Checks the term lists from ownerterms as a data-driven QTest pair: lists_data adds one row per
 * list with the list itself, its expected size and two parallel columns of positions and entry
 * texts, and lists compares the size first and then each sampled entry.
 */
#include "ownerterms.h"

#include <QTest>

// Stored rows hold positions in these lists: a list that changes length or
// order moves every stored price. Each list is pinned by its length, its
// ends and the entries where its steps change.
class TestTermLists : public QObject {
    Q_OBJECT
private slots:
    void lists_data();
    void lists();
};

void TestTermLists::lists_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QStringList>("entries");
    // Worked steps: 0 to 100 in steps of 5 fills positions 0 to 20, then steps of 20 give 120 at
    // 21 up to 200 at 24, which makes 25 entries.
    QTest::newRow("hourly prices") << terms::hourlyPrices() << 25 << QList<int>{0, 1, 20, 21, 24}
                                   << QStringList{"0", "5", "100", "120", "200"};
    QTest::newRow("hourly kilometres") << terms::hourlyKilometres() << 20 << QList<int>{0, 10, 11, 19}
                                       << QStringList{"0", "100", "120", "200"};
    // Daily prices hold 450 at both position 45 and position 49, with 480 between them, so the row
    // samples both places.
    QTest::newRow("daily prices: 450 twice") << terms::dailyPrices() << 61 << QList<int>{0, 45, 48, 49, 50, 60}
                                             << QStringList{"0", "450", "480", "450", "500", "1000"};
    QTest::newRow("daily kilometres") << terms::dailyKilometres() << 19 << QList<int>{0, 7, 12, 13, 18}
                                      << QStringList{"0", "200", "300", "320", "500"};
    QTest::newRow("excess prices") << terms::excessPrices() << 25 << QList<int>{0, 3, 9, 10, 19, 24}
                                   << QStringList{"0", "0.3", "0.9", "1", "10", "20"};
    QTest::newRow("overtime prices") << terms::overtimePrices() << 33 << QList<int>{0, 10, 11, 19, 20, 24, 32}
                                     << QStringList{"0", "100", "120", "200", "220", "300", "500"};
    QTest::newRow("parking prices") << terms::parkingPrices() << 6 << QList<int>{0, 5}
                                    << QStringList{"0", "50"};
    // Shares step by 1 from 0 to 50 (positions 0 to 50), then by 10 from 60 to 100 (positions 51
    // to 55), which makes 56 entries.
    QTest::newRow("shares") << terms::shares() << 56 << QList<int>{0, 10, 30, 50, 51, 55}
                            << QStringList{"0", "10", "30", "50", "60", "100"};
}

void TestTermLists::lists()
{
    QFETCH(QStringList, list);
    QFETCH(int, count);
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, entries);
    QCOMPARE(list.size(), count);
    // positions and entries are parallel: entries must be at least as long as positions, or
    // entries[i] asserts.
    for (int i = 0; i < positions.size(); ++i)
        QCOMPARE(list.at(positions[i]), entries[i]);
}

// No QApplication is needed, since only string lists are compared.
QTEST_APPLESS_MAIN(TestTermLists)
#include "tst_termlists.moc"
