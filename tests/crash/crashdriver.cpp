// Crash harness driver: lays an installation, prepares it for one command,
// runs that command again and again through its desk as the operator does
// (so a SIGKILL from the harness script lands in the middle of its writes),
// and checks a killed installation for a damaged file or half-written
// business.
//
//   crashdriver setup   <dir>                 a fresh installation
//   crashdriver prepare <dir> <command> <n>   what n runs of the command need
//   crashdriver run     <dir> <command> <n>   n runs of the command
//   crashdriver check   <dir> <command>       exit 0 sound, 1 torn, 2 error
//
// Commands: register rent return settle reset dictionary catalogue snapshot
// layout (the one-time rebuild that stores photos after text).

#include "appfixture.h"
#include "reset.h"
#include "rentaldesk.h"
#include "returndesk.h"
#include "settings.h"
#include "settlementdesk.h"
#include "schema.h"
#include "snapshotarchive.h"
#include "photoslot.h"
#include "ownerterms.h"

#include <QHash>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// Every step except setup must name one of these as its command, or main stops with exit 2;
// prepare, run and check then branch on the same strings.
const QStringList kCommands = {"register", "rent", "return", "settle", "reset", "dictionary", "catalogue", "snapshot",
                               "layout"};

// The tables whose row counts the reset check compares with the prepared state.
const QStringList kResetTables = {"cheliangxinxi", "cunquchejilu", "zuchejilu", "zucherenxinxi", "baojing",
                                  "datatimeimage", "qc_yb", "qc_zs", "qc_rylx", "qc_nx", "qc_lx", "qc_pp",
                                  "qc_xh", "jishi", "weizhang"};

// Exit code 2 is check's "error" outcome. std::_Exit runs no destructors or atexit handlers and
// need not flush stdio, so stderr is flushed by hand first.
[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "crashdriver: %s\n", qPrintable(text));
    std::fflush(stderr);
    std::_Exit(2);
}

// Each line is flushed at once, so a progress line such as "started" or "done 3" is already out
// when a SIGKILL lands right after it.
void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// QFile::copy will not overwrite an existing file, so copying onto a tree that already holds a
// file of the same name ends the driver with exit 2.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(fi.fileName());
        if (fi.isDir())
            copyTree(fi.filePath(), target);
        else if (!QFile::copy(fi.filePath(), target))
            fail("cannot copy " + fi.filePath());
    }
}

QString dbFile(const QString& root) { return root + "/data/xuesheng.mdb"; }
// setup writes a fresh key into the settings file under data, and every later step reads it back
// here to open the encrypted file.
QString keyOf(const QString& root) { return store::Settings(store::Settings::fileIn(root + "/data")).databasePassword(); }

// The solid fill gets a grid of coloured pixels: every 7th column of every 3rd row. For 800x600
// that is 115 columns times 200 rows, 23000 pixels, so the JPEG has real size.
QByteArray photoBytes(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    // Some detail so the picture does not compress to nothing.
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 7)
            img.setPixel(x, y, qRgb((x * 13) & 255, (y * 7) & 255, ((x + y) * 3) & 255));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return bytes;
}

// For i = 5 this gives "10005", and plate(5) gives "苏CA10005". check's photo rule matches '苏CA1%',
// which covers the driver's plates while i stays below 10000.
QString tail(int i) { return QString::number(10000 + i); }
QString plate(int i) { return QStringLiteral("苏CA") + tail(i); }

// The program's main window over an installation, every seam faked.
struct Desk {
    // Before each save, calls is cleared and answers are queued. texts() gives the dialogs shown
    // since then and goes into every failure message.
    FakeDialogs dialogs;
    // The clock is set before the window is built, and tick moves it on a minute after each save,
    // so successive saves carry distinct times.
    FakeClock clock;
    FakeMediaPlayer player;
    FakeShell shell;
    FakePagePrinter printer;
    // The Desk owns the window, and the window is destroyed with it.
    std::unique_ptr<MainWindow> window;

    // A start-up refusal ends the driver with exit 2 and the dialog texts, before any business is
    // run.
    explicit Desk(const QString& root)
    {
        clock.moment = QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0));
        window = std::make_unique<MainWindow>(root, Services{&dialogs, &clock, &player, &shell, &printer});
        if (!window->startUp())
            fail("start-up failed: " + dialogs.texts().join('|'));
        window->show();
    }
    // Looks a widget up by its object name. A missing widget stops the driver with exit 2 rather
    // than handing back null.
    template <typename T> T* w(const char* name)
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            fail(QStringLiteral("no widget ") + QString::fromLatin1(name));
        return found;
    }
    QLineEdit* e(const char* name) { return w<QLineEdit>(name); }
    // activated is emitted by hand because setCurrentIndex only emits currentIndexChanged. The
    // desks' reactions to a user's pick would otherwise not run.
    void choose(const char* picker, const QString& text)
    {
        QComboBox* box = w<QComboBox>(picker);
        const int i = box->findText(text);
        if (i < 0)
            fail(QStringLiteral("%1 lacks %2").arg(QString::fromLatin1(picker), text));
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    // The methods below use item 0 for registration, 1 for renting, 2 for returning and 3 for
    // settling.
    void open(int item) { QTest::mouseClick(window->navigation()->item(MainWindow::BusinessGroup, item), Qt::LeftButton); }
    // Every business method saves through this one tool button.
    void confirm() { QTest::mouseClick(w<QToolButton>("SpeedButton4"), Qt::LeftButton); }
    // A failing query stops the driver with exit 2. A NULL result converts to 0.
    int count(const QString& sql, const QVariantList& params = {})
    {
        QVariant v;
        if (store::Status s = window->database().scalar(sql, params, &v); !s)
            fail(s.error());
        return v.toInt();
    }
    void tick() { clock.moment = clock.moment.addSecs(60); }

    // Registration save of vehicle i with a photo.
    void registerVehicle(int i)
    {
        open(0);
        e("Edit18")->setText(tail(i));
        e("Edit6")->setText("ENG-778");
        choose("ComboBox19", "轿车");
        choose("ComboBox20", "大众");
        choose("ComboBox21", "桑塔纳");
        choose("ComboBox24", "白色");
        choose("ComboBox25", "93#汽油");
        e("Edit82")->setText("23456");
        e("Edit17")->setText("王小明");
        // The picker is set by index, not by text, so no activated signal follows.
        w<QComboBox>("ComboBox22")->setCurrentIndex(0);
        e("Edit19")->setText("32081119800101001X");
        e("Edit25")->setText("13912345678");
        auto* panel = w<RegistrationPanel>("Panel21");
        panel->terms()->box(OwnerTerms::Daily)->setChecked(true);
        panel->terms()->method(2)->setChecked(true);
        // Being static, the photo is encoded once per process and reused by every registration.
        static const QByteArray car = photoBytes(800, 600, Qt::red);
        w<PhotoSlot>("Image27")->setBytes(car);
        dialogs.calls.clear();
        confirm();
        tick();
        // Exactly one row must carry the plate, so a second registration of the same i fails as
        // surely as a save that did not happen. This is why prepare registers nothing for the
        // register command.
        if (count("SELECT COUNT(*) FROM cheliangxinxi WHERE 车牌号码 = ?", {plate(i)}) != 1)
            fail("registration not saved: " + dialogs.texts().join('|'));
    }

    void rentVehicle(int i)
    {
        open(1);
        choose("ComboBox9", plate(i));
        e("Edit30")->setText(QStringLiteral("李四"));
        w<QComboBox>("ComboBox12")->setCurrentIndex(0);
        // The last four digits are i, zero-padded: i = 7 gives "...0007". Each renter's number is
        // distinct while i stays below 10000.
        e("Edit32")->setText(QStringLiteral("32081119800101%1").arg(i, 4, 10, QLatin1Char('0')));
        e("Edit34")->setText(QStringLiteral("淮安市人民路8号"));
        e("Edit7")->setText("0517");
        e("Edit35")->setText("83661111");
        e("Edit14")->setText("13912345678");
        w<QCheckBox>("CheckBox26")->setChecked(true);
        QComboBox* km = w<QComboBox>("ComboBox6");
        // findText returns -1 when "200" is absent, so std::max falls back to the first entry.
        km->setCurrentIndex(std::max(0, km->findText("200")));
        choose("ComboBox14", "3");
        dialogs.calls.clear();
        dialogs.answers = {};
        // The fake answers the desk's questions in this order: the first yes, the next two no.
        dialogs.answers << true << false << false;
        confirm();
        tick();
        // Success is judged only by the vehicle's 状态 becoming 'RUNNING'.
        if (count("SELECT COUNT(*) FROM cheliangxinxi WHERE 车牌号码 = ? AND 状态 = 'RUNNING'", {plate(i)}) != 1)
            fail("rental not confirmed: " + dialogs.texts().join('|'));
    }

    void returnVehicle(int i)
    {
        open(2);
        choose("ComboBox23", plate(i));
        e("Edit51")->setText("23600");
        w<QCheckBox>("CheckBox23")->setChecked(true);
        w<QRadioButton>("RadioButton4")->setChecked(true);
        // Only enabled boxes are ticked, so the same steps work whichever of them the desk offers
        // for this vehicle.
        for (const char* name : {"CheckBox9", "CheckBox11", "CheckBox12"})
            if (w<QCheckBox>(name)->isEnabled())
                w<QCheckBox>(name)->setChecked(true);
        dialogs.calls.clear();
        dialogs.answers = {};
        dialogs.answers << true << false << false;
        confirm();
        tick();
        // A finished return leaves the vehicle in 'WAITTING'.
        if (count("SELECT COUNT(*) FROM cheliangxinxi WHERE 车牌号码 = ? AND 状态 = 'WAITTING'", {plate(i)}) != 1)
            fail("return not confirmed: " + dialogs.texts().join('|'));
    }

    void settleVehicle(int i)
    {
        open(3);
        choose("ComboBox18", plate(i));
        dialogs.calls.clear();
        dialogs.answers = {};
        dialogs.answers << true << false << false;
        confirm();
        tick();
        // A finished settlement leaves the vehicle in 'STOPPING'.
        if (count("SELECT COUNT(*) FROM cheliangxinxi WHERE 车牌号码 = ? AND 状态 = 'STOPPING'", {plate(i)}) != 1)
            fail("settlement not made: " + dialogs.texts().join('|'));
    }

    // Adds a type, a brand under it and three models under the brand, then
    // deletes the brand (it takes its models) and the type (it takes its
    // brands): each delete is two statements.
    void dictionaryRound(int i)
    {
        open(0);
        const QString type = QStringLiteral("测试类型%1").arg(i);
        const QString brand = QStringLiteral("测试品牌%1").arg(i);
        // Each queued input answers the next prompt, which opens when the action fires.
        dialogs.inputs.enqueue(type);
        window->findChild<QAction*>("N37")->trigger();
        choose("ComboBox19", type);
        // The second brand survives the brand delete below, so the type delete still has a brand
        // to take with it.
        for (const QString& b : {brand, brand + QStringLiteral("乙")}) {
            dialogs.inputs.enqueue(b);
            window->findChild<QAction*>("N38")->trigger();
        }
        choose("ComboBox20", brand);
        for (int m = 0; m < 3; ++m) {
            dialogs.inputs.enqueue(QStringLiteral("测试型号%1-%2").arg(i).arg(m));
            window->findChild<QAction*>("N39")->trigger();
        }
        choose("ComboBox20", brand);
        window->findChild<QAction*>("N35")->trigger();
        choose("ComboBox19", type);
        window->findChild<QAction*>("N34")->trigger();
        // Only the type's own row is checked here. The checker's rules on qc_pp and qc_xh find
        // brands or models left behind.
        if (count("SELECT COUNT(*) FROM qc_lx WHERE 类型 = ?", {type}) != 0)
            fail("dictionary round incomplete: " + dialogs.texts().join('|'));
    }
};

// The violation catalogue's add on the return desk: a name stored twice
// (prepared) keeps both rows and gets a third, appended in one transaction.
QString catalogueName(int i) { return QStringLiteral("测试违章%1").arg(i); }

void catalogueRound(Desk& d, int i)
{
    // Only round 0 fills in the return desk for vehicle 0, which prepare rented. Later rounds
    // reuse the same open panel.
    if (i == 0) {
        d.open(2);
        d.choose("ComboBox23", plate(0));
        d.e("Edit51")->setText("23600");
        d.w<QCheckBox>("CheckBox23")->setChecked(true);
        d.w<QCheckBox>("CheckBox25")->setChecked(true);
    }
    d.w<QComboBox>("ComboBox31")->setEditText(catalogueName(i));
    d.e("Edit169")->setText("150");
    d.w<ReturnDesk>("Panel23")->N44Click();
    // Three rows means the two prepared at '99' plus the one just added.
    if (d.count("SELECT COUNT(*) FROM weizhang WHERE 违章名称 = ?", {catalogueName(i)}) != 3)
        fail("catalogue add not made: " + d.dialogs.texts().join('|'));
}

void prepare(const QString& root, const QString& command, int n)
{
    Desk d(root);
    for (int i = 0; i < n; ++i) {
        // These commands need nothing per vehicle. Catalogue does its own setup below.
        if (command == "register" || command == "dictionary" || command == "snapshot" || command == "catalogue")
            break;
        d.registerVehicle(i);
        if (command == "rent")
            continue;
        // Every vehicle is registered, and only even ones are rented. For n = 4 that registers 0
        // to 3 and rents 0 and 2, so the reset and the rebuild meet both states.
        if (command == "reset" || command == "layout") {
            if (i % 2 == 0)
                d.rentVehicle(i);
            continue;
        }
        // For return, vehicle i is left rented. For settle it is also returned, so run's i finds
        // the vehicle in the state its command expects.
        d.rentVehicle(i);
        if (command == "return")
            continue;
        d.returnVehicle(i);
    }
    // Vehicle 0 is registered and rented so the return desk has a plate to pick. Each name 0..n-1
    // gets two rows at '99'.
    if (command == "catalogue") {
        d.registerVehicle(0);
        d.rentVehicle(0);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 2; ++k)
                d.window->database().exec("INSERT INTO weizhang (类型, 违章名称, 金额) VALUES ('0', ?, '99')",
                                          {catalogueName(i)});
    }
    // Adds n jishi rows and n office-kind snapshots, so the reset has more tables with rows to
    // clear.
    if (command == "reset" || command == "layout")
        for (int i = 0; i < n; ++i) {
            d.window->database().exec("INSERT INTO jishi DEFAULT VALUES");
            video::addSnapshot(d.window->database(), QString::number(20240101000000LL + i), video::officeKind(),
                               photoBytes(320, 240, Qt::blue));
        }
    if (command == "layout") {
        // The layout of earlier versions: every table in its listed order,
        // photos among the text.
        store::Database& db = d.window->database();
        auto must = [](const store::Status& s) { if (!s) fail(s.error()); };
        // The whole revert is one transaction, so a failure part way through commits none of it.
        store::Transaction tx(db);
        for (const store::schema::Table& t : store::schema::tables()) {
            QStringList defs, cols;
            for (const QString& c : t.columns) {
                // Columns are declared in the listed order, with photo columns as BLOB and the
                // rest as TEXT.
                defs << QStringLiteral("\"%1\" %2").arg(c, store::schema::isPhotoColumn(t.name, c) ? "BLOB" : "TEXT");
                cols << QLatin1Char('"') + c + QLatin1Char('"');
            }
            // A table whose stored order equals its listed order looks the same in both layouts
            // and is left alone.
            if (store::schema::storedColumns(t) == t.columns)
                continue;
            QStringList indexes;
            {
                store::Query q(&db);
                q.setSql("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL", {t.name});
                must(q.open());
                for (q.first(); !q.eof(); q.next())
                    indexes << q.text("sql");
            }
            must(db.exec(QStringLiteral("CREATE TABLE old_%1 (%2)").arg(t.name, defs.join(','))));
            // Copying _rowid_ keeps each row's id, so rows elsewhere that point at a row id still
            // find their row.
            must(db.exec(QStringLiteral("INSERT INTO old_%1 (_rowid_, %2) SELECT _rowid_, %2 FROM %1").arg(t.name, cols.join(','))));
            must(db.exec(QStringLiteral("DROP TABLE %1").arg(t.name)));
            must(db.exec(QStringLiteral("ALTER TABLE old_%1 RENAME TO %1").arg(t.name)));
            for (const QString& sql : indexes)
                must(db.exec(sql));
        }
        must(tx.commit());
    }
    // Row counts after preparation, for the reset's all-or-none check.
    QFile counts(root + "/data/crash-base.txt");
    if (!counts.open(QIODevice::WriteOnly))
        fail("cannot write the base counts");
    QTextStream out(&counts);
    for (const QString& t : kResetTables)
        out << t << ' ' << d.count("SELECT COUNT(*) FROM " + t) << '\n';
    // For catalogue this equals n, the number of distinct prepared names.
    out << "catalogue-names " << d.count("SELECT COUNT(DISTINCT 违章名称) FROM weizhang WHERE 违章名称 LIKE '测试违章%'")
        << '\n';
}

void run(const QString& root, const QString& command, int n)
{
    if (command == "reset") {
        // The reset tool's run with every group ticked, again and again: a
        // copy of the prepared rows, kept in memory, is put back between
        // runs in one transaction of its own.
        store::Database db;
        if (store::Status s = db.open(dbFile(root), keyOf(root)); !s)
            fail(s.error());
        auto must = [](const store::Status& s) { if (!s) fail(s.error()); };
        // The copies live in an attached in-memory database, so a killed process leaves only what
        // the main file holds.
        must(db.exec("ATTACH DATABASE ':memory:' AS keep KEY ''"));
        // Rows keep their row ids, so the photos kept beside them fit again.
        const QStringList kept = kResetTables + QStringList{"zhaopian", "yulan"};
        QHash<QString, QString> columns;
        for (const QString& t : kept) {
            store::Query info(&db);
            // main.table_info lists the columns in table order. Each name is quoted so it can go
            // straight into the copy statements.
            info.setSql(QStringLiteral("PRAGMA main.table_info(%1)").arg(t));
            must(info.open());
            QStringList names;
            for (info.first(); !info.eof(); info.next())
                names << '"' + info.text("name") + '"';
            columns.insert(t, names.join(", "));
            // Each copy keeps the original rowid as keep_rowid, for the restore below.
            must(db.exec(QStringLiteral("CREATE TABLE keep.%1 AS SELECT rowid AS keep_rowid, %2 FROM main.%1")
                             .arg(t, columns[t])));
        }
        // Printed only after the copies are made, just before the first reset writes anything.
        say("started");
        for (int i = 0; i < n; ++i) {
            // The list holds one true per reset group, so every group is ticked.
            must(resettool::runReset(db, QList<bool>(resettool::groups().size(), true)));
            store::Transaction tx(db);
            must(tx.begun());
            for (const QString& t : kept)
                must(db.exec(QStringLiteral("INSERT OR REPLACE INTO main.%1 (rowid, %2) SELECT keep_rowid, %2 FROM keep.%1")
                                 .arg(t, columns[t])));
            must(tx.commit());
            say(QStringLiteral("done %1").arg(i));
        }
        return;
    }
    if (command == "layout") {
        // The rebuild of mkinstall; a second run finds nothing to do.
        store::Database db;
        if (store::Status s = db.open(dbFile(root), keyOf(root), false); !s)
            fail(s.error());
        say("started");
        for (int i = 0; i < n; ++i) {
            // Calling the rebuild n times puts the kill either inside the first rebuild or inside
            // a later one that has nothing to do.
            if (store::Status s = store::schema::storePhotosLast(db); !s)
                fail(s.error());
            say(QStringLiteral("done %1").arg(i));
        }
        return;
    }
    if (command == "snapshot") {
        store::Database db;
        if (store::Status s = db.open(dbFile(root), keyOf(root)); !s)
            fail(s.error());
        // Every snapshot stores these same bytes, so check can flag any shorter picture as cut.
        const QByteArray jpeg = photoBytes(640, 480, Qt::green);
        say("started");
        for (int i = 0; i < n; ++i) {
            if (store::Status s = video::addSnapshot(db, QString::number(20240305090000LL + i), video::rentalKind(), jpeg); !s)
                fail(s.error());
            say(QStringLiteral("done %1").arg(i));
        }
        return;
    }
    // Any other command goes through the desk. Run index i meets the vehicle or name that prepare
    // set up under the same i.
    Desk d(root);
    say("started");
    for (int i = 0; i < n; ++i) {
        if (command == "register")
            d.registerVehicle(i);
        else if (command == "rent")
            d.rentVehicle(i);
        else if (command == "return")
            d.returnVehicle(i);
        else if (command == "settle")
            d.settleVehicle(i);
        else if (command == "dictionary")
            d.dictionaryRound(i);
        else if (command == "catalogue")
            catalogueRound(d, i);
        say(QStringLiteral("done %1").arg(i));
    }
}

// ---- checking ----------------------------------------------------------------

struct Checker {
    store::Database db;
    // One entry for each broken rule; empty means the installation is sound.
    QStringList torn;

    int count(const QString& sql)
    {
        QVariant v;
        if (store::Status s = db.scalar(sql, {}, &v); !s)
            fail(s.error() + " in " + sql);
        return v.toInt();
    }
    // A query counting the rows that break a rule: none expected.
    void none(const QString& rule, const QString& sql)
    {
        // Any nonzero count records the rule's text with that count.
        if (const int n = count(sql))
            torn << QStringLiteral("%1 (%2 rows)").arg(rule).arg(n);
    }
};

int check(const QString& root, const QString& command)
{
    Checker c;
    // Opening runs the store's own checks; a refusal is a damaged file.
    if (store::Status s = c.db.open(dbFile(root), keyOf(root)); !s) {
        say("TORN open refused: " + s.error());
        return 1;
    }
    QVariant integrity;
    // integrity_check yields "ok" when the file is sound, and otherwise the text of what it found.
    c.db.scalar("PRAGMA integrity_check", {}, &integrity);
    if (integrity.toString() != "ok")
        c.torn << "integrity_check: " + integrity.toString();

    // A rental counts as open when 归还时间 is NULL or empty.
    const QString open = "IFNULL(r.归还时间, '') = ''";
    // SQL's AND binds tighter than OR, so this flags a RUNNING vehicle that either lacks exactly
    // one open rental or has none under 当前合同编号.
    c.none("RUNNING vehicle without exactly one open rental under its contract number",
           "SELECT COUNT(*) FROM cheliangxinxi v WHERE v.状态 = 'RUNNING' AND "
           "(SELECT COUNT(*) FROM zuchejilu r WHERE r.车牌号码 = v.车牌号码 AND " + open + ") != 1 OR "
           "v.状态 = 'RUNNING' AND NOT EXISTS (SELECT 1 FROM zuchejilu r WHERE r.车牌号码 = v.车牌号码 AND " + open +
           " AND r.合同编号 = v.当前合同编号)");
    c.none("WAITTING or STOPPING vehicle with an open rental",
           "SELECT COUNT(*) FROM cheliangxinxi v WHERE v.状态 IN ('WAITTING', 'STOPPING') AND EXISTS "
           "(SELECT 1 FROM zuchejilu r WHERE r.车牌号码 = v.车牌号码 AND " + open + ")");
    c.none("vehicle without a consignment row",
           "SELECT COUNT(*) FROM cheliangxinxi v WHERE NOT EXISTS (SELECT 1 FROM cunquchejilu k WHERE k.车牌号码 = v.车牌号码)");
    c.none("consignment row without its vehicle",
           "SELECT COUNT(*) FROM cunquchejilu k WHERE NOT EXISTS (SELECT 1 FROM cheliangxinxi v WHERE v.车牌号码 = k.车牌号码)");
    c.none("rental without its renter",
           "SELECT COUNT(*) FROM zuchejilu r WHERE NOT EXISTS (SELECT 1 FROM zucherenxinxi p WHERE p.租车人编号 = r.租车人编号)");
    c.none("returned rental still held by a RUNNING vehicle",
           "SELECT COUNT(*) FROM zuchejilu r JOIN cheliangxinxi v ON v.当前合同编号 = r.合同编号 "
           "WHERE IFNULL(r.归还时间, '') != '' AND v.状态 = 'RUNNING'");
    c.none("returned rental without its account",
           "SELECT COUNT(*) FROM zuchejilu r WHERE IFNULL(r.归还时间, '') != '' AND (IFNULL(r.结算时间, '') = '' "
           "OR IFNULL(r.结束码表数, '') = '')");
    c.none("STOPPING vehicle whose consignment is not closed",
           "SELECT COUNT(*) FROM cheliangxinxi v WHERE v.状态 = 'STOPPING' AND EXISTS (SELECT 1 FROM cunquchejilu k "
           "WHERE k.车牌号码 = v.车牌号码 AND IFNULL(k.取走时间, '') = '')");
    c.none("closed consignment of a vehicle still in stock",
           "SELECT COUNT(*) FROM cunquchejilu k JOIN cheliangxinxi v ON v.车牌号码 = k.车牌号码 "
           "WHERE IFNULL(k.取走时间, '') != '' AND v.状态 != 'STOPPING'");
    // A photo may be stored in 车辆照片 itself or as a zhaopian row keyed by biao, hang and lie. Only
    // the driver's plates are checked.
    c.none("vehicle saved without its photo",
           "SELECT COUNT(*) FROM cheliangxinxi v WHERE 车牌号码 LIKE '苏CA1%' AND 车辆照片 IS NULL AND NOT EXISTS "
           "(SELECT 1 FROM zhaopian z WHERE z.biao = 'cheliangxinxi' AND z.hang = v.rowid AND z.lie = '车辆照片')");
    c.none("photo without its preview",
           "SELECT COUNT(*) FROM zhaopian z WHERE NOT EXISTS (SELECT 1 FROM yulan y WHERE y.biao = z.biao "
           "AND y.hang = z.hang AND y.lie = z.lie)");
    // Sums the orphans in zhaopian, yulan and xiaotu.
    c.none("photo or preview of a row that is gone",
           "SELECT (SELECT COUNT(*) FROM zhaopian z WHERE z.biao = 'cheliangxinxi' AND NOT EXISTS "
           "(SELECT 1 FROM cheliangxinxi v WHERE v.rowid = z.hang)) + (SELECT COUNT(*) FROM yulan y WHERE "
           "y.biao = 'cheliangxinxi' AND NOT EXISTS (SELECT 1 FROM cheliangxinxi v WHERE v.rowid = y.hang)) + "
           "(SELECT COUNT(*) FROM xiaotu x WHERE x.biao = 'cheliangxinxi' AND NOT EXISTS "
           "(SELECT 1 FROM cheliangxinxi v WHERE v.rowid = x.hang))");
    c.none("brand whose type is gone",
           "SELECT COUNT(*) FROM qc_pp b WHERE NOT EXISTS (SELECT 1 FROM qc_lx t WHERE t.类型 = b.所属类型)");
    c.none("model of a test brand that is gone",
           "SELECT COUNT(*) FROM qc_xh m WHERE m.所属品牌 LIKE '测试品牌%' AND NOT EXISTS "
           "(SELECT 1 FROM qc_pp b WHERE b.品牌 = m.所属品牌)");
    // Per test name, expects either two rows at '99', or those two plus one at '150'. Anything
    // else is a partial or damaged add.
    c.none("catalogue name neither as prepared (two rows at 99) nor added (those and one row at 150)",
           "SELECT COUNT(*) FROM (SELECT 违章名称, COUNT(*) AS n, SUM(金额 = '99') AS old, SUM(金额 = '150') AS new "
           "FROM weizhang WHERE 违章名称 LIKE '测试违章%' GROUP BY 违章名称) WHERE NOT ((n = 2 AND old = 2) OR "
           "(n = 3 AND old = 2 AND new = 1))");
    if (command == "catalogue") {
        QFile base(root + "/data/crash-base.txt");
        if (!base.open(QIODevice::ReadOnly))
            fail("no base counts");
        const QByteArray all = base.readAll();
        const int at = all.indexOf("catalogue-names ");
        // Skips the 16 characters of "catalogue-names " and reads the number up to the line's end.
        const int names = all.mid(at + 16, all.indexOf('\n', at) - at - 16).toInt();
        const int now = c.count("SELECT COUNT(DISTINCT 违章名称) FROM weizhang WHERE 违章名称 LIKE '测试违章%'");
        // Fewer distinct names than prepared means an add lost a name's existing rows.
        if (now != names)
            c.torn << QStringLiteral("catalogue names lost: %1 of %2 left").arg(now).arg(names);
    }
    // Every '租车' snapshot must be as long as the longest one.
    c.none("snapshot with a cut picture",
           "SELECT COUNT(*) FROM datatimeimage WHERE 类型 = '租车' AND length(内容) != "
           "(SELECT MAX(length(内容)) FROM datatimeimage WHERE 类型 = '租车')");

    if (command == "layout") {
        // Every row as prepared, and the tables all in the old layout or all
        // in the new one.
        QFile base(root + "/data/crash-base.txt");
        if (!base.open(QIODevice::ReadOnly))
            fail("no base counts");
        // Each reset table must still have its prepared row count. The rebuild moves rows and
        // never drops them.
        for (const QByteArray& line : base.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2 && kResetTables.contains(QString::fromUtf8(parts[0])))
                if (const int now = c.count("SELECT COUNT(*) FROM " + QString::fromUtf8(parts[0])); now != parts[1].toInt())
                    c.torn << QStringLiteral("%1 has %2 rows of %3").arg(QString::fromUtf8(parts[0])).arg(now).arg(parts[1].toInt());
        }
        int rebuilt = 0, old = 0;
        for (const store::schema::Table& t : store::schema::tables()) {
            if (store::schema::storedColumns(t) == t.columns)
                continue;
            store::Query q(&c.db);
            q.setSql(QStringLiteral("PRAGMA table_info(%1)").arg(t.name));
            if (!q.open())
                fail("no table info");
            QStringList inFile;
            for (q.first(); !q.eof(); q.next())
                inFile << q.text("name");
            // A table counts as new when its columns come in stored order, and as old when they
            // come in listed order.
            rebuilt += inFile == store::schema::storedColumns(t);
            old += inFile == t.columns;
        }
        // A mix of both layouts, or a table in neither, means the rebuild stopped midway.
        if (rebuilt && old)
            c.torn << QStringLiteral("layout half rebuilt: %1 tables new, %2 old").arg(rebuilt).arg(old);
        else if (!rebuilt && !old)
            c.torn << "layout neither old nor new";
    }
    if (command == "reset") {
        // Every table as prepared, or every table empty.
        QFile base(root + "/data/crash-base.txt");
        if (!base.open(QIODevice::ReadOnly))
            fail("no base counts");
        // For example, with 15 tables a sound file has all 15 as prepared or all 15 empty. A table
        // prepared with 0 rows counts as both.
        int same = 0, empty = 0, tables = 0;
        QStringList seen;
        for (const QByteArray& line : base.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2 || !kResetTables.contains(QString::fromUtf8(parts[0])))
                continue;
            const int now = c.count("SELECT COUNT(*) FROM " + QString::fromUtf8(parts[0]));
            const int was = parts[1].toInt();
            ++tables;
            same += now == was;
            empty += now == 0;
            seen << QStringLiteral("%1 %2/%3").arg(QString::fromUtf8(parts[0])).arg(now).arg(was);
        }
        if (same != tables && empty != tables)
            c.torn << "reset half done: " + seen.join(", ");
    }
    // The checker's connection is closed before the program's window opens the same file below.
    c.db.close();

    // The alarms: the program's start-up rebuilds them; then every open
    // rental has an alarm row for its due time.
    if (c.torn.isEmpty()) {
        Desk d(root);
        const int missing = d.count("SELECT COUNT(*) FROM zuchejilu r WHERE IFNULL(r.归还时间, '') = '' AND "
                                    "IFNULL(r.应回时间, '') != '' AND NOT EXISTS (SELECT 1 FROM baojing a WHERE "
                                    "a.设定报警时间 = r.应回时间)");
        if (missing)
            c.torn << QStringLiteral("open rental without an alarm after start-up (%1 rows)").arg(missing);
    }
    if (!c.torn.isEmpty()) {
        say("TORN " + c.torn.join("; "));
        return 1;
    }
    say("sound");
    return 0;
}

void setup(const QString& root)
{
    // setup refuses to lay an installation over an existing one.
    if (QFileInfo::exists(root + "/data"))
        fail(root + " holds an installation already");
    // The assets come from RENTALMGR_ASSETS, then the source's installation data and Music trees
    // are copied on top.
    copyTree(qEnvironmentVariable("RENTALMGR_ASSETS"), root);
    const QString inst = qEnvironmentVariable("RENTALMGR_SOURCE") + "/installation";
    copyTree(inst + "/data", root + "/data");
    copyTree(inst + "/Music", root + "/Music");
    store::Settings settings(store::Settings::fileIn(root + "/data"));
    // A new key is saved before the database is created with it, so keyOf finds the same key
    // later.
    settings.setDatabasePassword(store::Settings::newDatabaseKey());
    settings.save();
    store::Database db;
    if (store::Status s = db.create(dbFile(root), settings.databasePassword()); !s)
        fail(s.error());
}

} // namespace

int main(int argc, char** argv)
{
    // The platform has to be chosen before QApplication is built, so the driver runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QStringList args = app.arguments().mid(1);
    // setup needs only a directory. The other steps also need a listed command.
    if (args.size() < 2 || (args[0] != "setup" && (args.size() < 3 || !kCommands.contains(args[2]))))
        fail("usage: crashdriver setup|prepare|run|check <dir> [" + kCommands.join('|') + "] [n]");
    const QString root = QDir(args[1]).absolutePath();
    // n defaults to 1. A count that does not parse gives 0, so run does nothing.
    const int n = args.size() > 3 ? args[3].toInt() : 1;
    if (args[0] == "setup")
        setup(root);
    else if (args[0] == "prepare")
        prepare(root, args[2], n);
    else if (args[0] == "run")
        run(root, args[2], n);
    else if (args[0] == "check")
        return check(root, args[2]);
    else
        fail("unknown step " + args[0]);
    return 0;
}
