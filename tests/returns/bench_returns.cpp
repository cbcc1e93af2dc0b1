// Measures the return desk on a database of 100,000 rentals: loading a
// rented vehicle and confirming its return, each against its statements run
// alone. Prints the ratios; asserts only that the work was done.
#include "appfixture.h"
#include "conventions.h"
#include "returndesk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <sqlite3.h>

namespace {

// 10000 vehicles, of which the first 1000 are out on rental, and 100000 rental records, so each
// vehicle carries ten. Each timing is averaged over 40 runs.
const int kVehicles = 10000;
const int kOpen = 1000;
const int kRentals = 100000;
const int kRuns = 40;

// Zero-padded keys keep generated values distinct: plateOf(7) ends in 00007. renterOf wraps at
// 20000, so rental 20007 shares a renter with rental 7.
QString plateOf(int i) { return QStringLiteral("苏CA%1").arg(i, 5, 10, QLatin1Char('0')); }
QString contractOf(int i) { return QStringLiteral("【租】20240301%1").arg(i, 6, 10, QLatin1Char('0')); }
QString renterOf(int i) { return QStringLiteral("20240301%1").arg(i % 20000, 5, 10, QLatin1Char('0')); }
const QDateTime kStart(QDate(2024, 3, 1), QTime(9, 0, 0));

// One prepared insert, bound row by row: the generation stays quick.
class Inserter {
public:
    // The statement is prepared once and reused. After each step, sqlite3_reset rewinds it, and
    // the next row's values bind parameters 1..n in order. row() is true only when the step
    // reached SQLITE_DONE.
    Inserter(store::Database& db, const char* sql) { sqlite3_prepare_v2(db.handle(), sql, -1, &st_, nullptr); }
    ~Inserter() { sqlite3_finalize(st_); }
    bool row(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            store::bindValue(st_, i + 1, values[i]);
        const int rc = sqlite3_step(st_);
        sqlite3_reset(st_);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

} // namespace

class BenchReturns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void loadRental();
    void confirmReturn();

private:
    template <typename T> T* w(const char* name) { return f->find<T>(QString::fromLatin1(name)); }
    // setCurrentIndex does not emit activated, which only a user's choice raises. The signal is
    // therefore emitted by hand, so the desk reacts as if the plate had been picked.
    void pick(const QString& plate)
    {
        QComboBox* plates = w<QComboBox>("ComboBox23");
        plates->setCurrentIndex(plates->findText(plate));
        emit plates->activated(plates->currentIndex());
    }
    store::Status statements(const QString& plate, bool write);
    std::unique_ptr<AppFixture> f;
    ReturnDesk* desk = nullptr;
    // Index of the next running vehicle not yet returned through the desk. confirmReturn advances
    // it past the vehicles it returns.
    int next = 0;
};

void BenchReturns::initTestCase()
{
    f = std::make_unique<AppFixture>();
    store::Database& db = f->window->database();
    QElapsedTimer t;
    t.start();
    store::Transaction tx(db);
    QVERIFY(tx.begun());
    {
        // All inserts run inside the transaction begun above, so they reach the database in a
        // single commit.
        Inserter renters(db, "INSERT INTO zucherenxinxi (租车人编号, 姓名, 性别, 身份证号) VALUES (?, '张三', '男', ?)");
        for (int i = 0; i < 20000; ++i)
            QVERIFY(renters.row({renterOf(i), QStringLiteral("3208111980%1").arg(i, 8, 10, QLatin1Char('0'))}));
        Inserter vehicles(db, "INSERT INTO cheliangxinxi (车牌号码, 行驶证号, 状态, 当前合同编号, 当前租车人编号) "
                              "VALUES (?, ?, ?, ?, ?)");
        for (int i = 0; i < kVehicles; ++i) {
            // Vehicles 0 to 999 are running with contract i and renter i. The rest are waiting,
            // with no contract or renter.
            const bool out = i < kOpen;
            QVERIFY(vehicles.row({plateOf(i), plateOf(i), out ? store::stateRunning() : store::stateWaiting(),
                                  out ? contractOf(i) : QString(), out ? renterOf(i) : QString()}));
        }
        Inserter rentals(db, "INSERT INTO zuchejilu (合同编号, 车牌号码, 租车人编号, 开走时间, 应回时间, 开始码表数, "
                             "行驶证_随车, 运营证_随车, 保单证_随车, 计费单位, 租用时间, 单位计费, 规定里程, 超程单价, "
                             "超时单价, 预收租金, 归还时间) VALUES (?, ?, ?, ?, ?, '1000', '否', '否', '否', '天', '2', "
                             "'200', '300', '0.5', '20', '500', ?)");
        Inserter alarms(db, "INSERT INTO baojing (设定报警时间, 设定报警提示, 标志) VALUES (?, 'x', '等待')");
        // Rental i starts 600 s before rental i-1 and is due two days after its start. Only
        // rentals 0 to 999, the current contracts, have no 归还时间 and one waiting baojing row at
        // their due time. Rental i uses plate i % 10000, so vehicle 3 also appears in rentals
        // 10003, 20003 and so on, all returned.
        for (int i = 0; i < kRentals; ++i) {
            const bool open = i < kOpen;
            const QDateTime start = kStart.addSecs(-qint64(i) * 600);
            const QString due = store::dateTimeText(start.addDays(2));
            QVERIFY(rentals.row({contractOf(i), plateOf(i % kVehicles), renterOf(i), store::dateTimeText(start), due,
                                 open ? QVariant() : QVariant(due)}));
            if (open)
                QVERIFY(alarms.row({due}));
        }
    }
    QVERIFY(tx.commit());
    qInfo("generated %d rentals in %lld ms", kRentals, t.elapsed());
    f->openBusiness(2);
    desk = f->find<ReturnDesk>("Panel23");
    QVERIFY(desk);
    // The desk must list exactly the 1000 running vehicles.
    QCOMPARE(w<QComboBox>("ComboBox23")->count(), kOpen);
}

// The statements of one load (and, with write, of one return) run alone.
store::Status BenchReturns::statements(const QString& plate, bool write)
{
    store::Database& db = f->window->database();
    store::Query q(&db);
    store::Select v;
    v.table = QStringLiteral("cheliangxinxi");
    v.eq(QStringLiteral("车牌号码"), plate).eq(QStringLiteral("状态"), store::stateRunning());
    q.setSelect(v);
    store::Status s = q.open();
    const QString contract = q.text(QStringLiteral("当前合同编号"));
    const QString renter = q.text(QStringLiteral("当前租车人编号"));
    store::Select r;
    r.table = QStringLiteral("zuchejilu");
    r.eq(QStringLiteral("合同编号"), contract).isNull(QStringLiteral("归还时间"));
    // Each step runs only if every earlier one succeeded, so s ends as the first failure or as
    // success.
    if (s) {
        q.setSelect(r);
        s = q.open();
    }
    const QString due = q.text(QStringLiteral("应回时间"));
    // A load stops after reading the renter; a return goes on to its writes.
    if (s && !write) {
        store::Select who;
        who.table = QStringLiteral("zucherenxinxi");
        who.eq(QStringLiteral("租车人编号"), renter);
        q.setSelect(who);
        return q.open();
    }
    // Only the writes are inside the transaction. The vehicle row is reopened and set to waiting,
    // the open rental gets 归还时间 equal to its due time, and the alarms at that time are deleted;
    // the commit makes all three take effect together.
    store::Transaction tx(db);
    if (s) {
        q.setSelect(v);
        s = q.open();
    }
    if (s)
        s = q.edit();
    if (s) {
        q.setText(QStringLiteral("状态"), store::stateWaiting());
        s = q.post();
    }
    if (s) {
        q.setSelect(r);
        s = q.open();
    }
    if (s)
        s = q.edit();
    if (s) {
        q.setText(QStringLiteral("归还时间"), due);
        s = q.post();
    }
    if (s)
        s = db.exec(QStringLiteral("DELETE FROM baojing WHERE 设定报警时间 = ?"), {due});
    if (s)
        s = tx.commit();
    return s;
}

// Times 40 picks through the desk, then the same plates' read statements alone; the ratio gives
// the desk's cost per load. Edit42 must show the start odometer of 1000 written for every rental.
void BenchReturns::loadRental()
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRuns; ++i)
        pick(plateOf(i));
    const qint64 desk = t.nsecsElapsed();
    QCOMPARE(w<QLineEdit>("Edit42")->text(), QStringLiteral("1000"));
    t.restart();
    for (int i = 0; i < kRuns; ++i)
        QVERIFY(statements(plateOf(i), false));
    const qint64 alone = t.nsecsElapsed();
    qInfo("pick and load: %.2f ms, statements alone %.2f ms, ratio %.2f", desk / 1e6 / kRuns, alone / 1e6 / kRuns,
          double(desk) / double(alone));
}

void BenchReturns::confirmReturn()
{
    // Only Button26Click is timed. Picking the vehicle, typing the odometer reading of 1100 and
    // setting the fake clock happen outside the timer.
    qint64 desk = 0;
    QElapsedTimer t;
    for (int i = 0; i < kRuns; ++i) {
        pick(plateOf(next));
        w<QLineEdit>("Edit51")->setText("1100");
        // One day after kStart is before the due time of plates 0 to 79. Those rentals started at
        // most 79*600 s = 790 minutes before kStart and are due two days after their start.
        f->clock.moment = kStart.addDays(1);
        w<QCheckBox>("CheckBox23")->setChecked(true);
        w<QRadioButton>("RadioButton4")->setChecked(true);
        f->dialogs.answers << true << false; // consent, no report
        t.restart();
        // The local desk holds the elapsed nanoseconds, so the member is reached through
        // this->desk.
        this->desk->Button26Click();
        desk += t.nsecsElapsed();
        ++next;
    }
    // Forty returns through the desk must have deleted forty alarm rows: 1000 - 40 = 960 remain.
    QCOMPARE(f->install.count("baojing"), kOpen - kRuns);
    t.restart();
    // The read-and-write statements run on vehicles 40 to 79, which the desk has not returned, so
    // each one finds a running vehicle and an open rental.
    for (int i = 0; i < kRuns; ++i)
        QVERIFY(statements(plateOf(next + i), true));
    const qint64 alone = t.nsecsElapsed();
    qInfo("confirmed return: %.2f ms, statements alone %.2f ms, ratio %.2f", desk / 1e6 / kRuns, alone / 1e6 / kRuns,
          double(desk) / double(alone));
}

QTEST_MAIN(BenchReturns)
#include "bench_returns.moc"
