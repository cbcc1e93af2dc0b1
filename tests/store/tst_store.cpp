/*
 * Tests the store layer on a fresh installation made by TempInstall for each case: the database
 * opened with its key and seeded with lookup rows. The cases cover record numbering, round trips
 * of text and photo bytes through Query and Select, transactions, the per-thread statement clock,
 * and how opening, damage and locking are handled and reported. They also cover atomic creation,
 * large tables, 1 KB page files and rebuilding an older column layout. Several cases drive sqlite3
 * directly on Database::handle() to reach states the Database API cannot make. Cases about the
 * encrypted file itself skip through FILE_ONLY when TempInstall runs against a server.
 */
#include "conventions.h"
#include "database.h"
#include "query.h"
#include "schema.h"
#include "statementlog.h"
#include "tempinstall.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <sqlite3.h>

using namespace store;

namespace {

// A file that cannot be opened hashes as empty content; the cases only call this on files that
// exist.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Cases about the file itself (its encryption, pages, background check,
// the raw library) have no counterpart on a server.
#define FILE_ONLY()                        \
    do {                                   \
        if (TempInstall::onServer())       \
            QSKIP("file only");            \
    } while (false)

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void recordNumber_data();
    void recordNumber();
    void proposedNumberCountsRows_data();
    void proposedNumberCountsRows();
    void textRoundTrip_data();
    void textRoundTrip();
    void photoBytesRoundTrip();
    void resultHoldsOnlyCurrentRowPhotos_data();
    void resultHoldsOnlyCurrentRowPhotos();
    void editAndConditions();
    void transactionIsAllOrNothing();
    void statementTimeGrows_data();
    void statementTimeGrows();
    void refusedFilesStayUntouched_data();
    void refusedFilesStayUntouched();
    void encryptedAtRest();
    void freshDatabaseIsSeeded();
    void damageFoundInBackgroundStopsWrites();
    void writesGoOnDuringTheBackgroundCheck();
    void errorsReadAsSentences();
    void creationIsWholeOrNothing();
    void countAtScale();
    void oneKilobytePagesStillOpen();
    void olderLayoutIsRebuiltWithPhotosLast();
};

void TestStore::recordNumber_data()
{
    // The kind travels as an int and is cast back to RecordKind in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");
    // Each expected number is the date followed by stored+1, padded to four digits. For example, 0
    // on 2024-03-05 becomes 20240305 and 0001, and 9999 becomes 10000, so the number grows to five
    // digits instead of wrapping.
    QTest::newRow("first consignment") << int(RecordKind::Consignment) << qint64(0) << QDate(2024, 3, 5)
                                       << QStringLiteral("【存】202403050001");
    QTest::newRow("five digits") << int(RecordKind::Consignment) << qint64(9999) << QDate(2024, 3, 5)
                                 << QStringLiteral("【存】2024030510000");
    QTest::newRow("contract") << int(RecordKind::Contract) << qint64(12) << QDate(2026, 12, 16)
                              << QStringLiteral("【租】202612160013");
    QTest::newRow("renter has no prefix") << int(RecordKind::Renter) << qint64(41) << QDate(2008, 12, 1)
                                          << QStringLiteral("200812010042");
}

void TestStore::recordNumber()
{
    QFETCH(int, kind);
    QFETCH(qint64, stored);
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(store::recordNumber(RecordKind(kind), stored, date), expected);
}

void TestStore::proposedNumberCountsRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0 << QStringLiteral("200812010001");
    QTest::newRow("12") << 12 << QStringLiteral("200812010013");
    QTest::newRow("41") << 41 << QStringLiteral("200812010042");
    QTest::newRow("9999") << 9999 << QStringLiteral("2008120110000");
}

// Fills zucherenxinxi with `rows` rows; the proposed number is then the row count plus one. For
// example, 41 rows on 2008-12-01 give 200812010042. A single transaction keeps the 9999 inserts
// from committing one by one.
void TestStore::proposedNumberCountsRows()
{
    QFETCH(int, rows);
    QFETCH(QString, expected);
    TempInstall inst;
    Transaction tx(inst.db());
    for (int i = 0; i < rows; ++i)
        QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO zucherenxinxi (姓名) VALUES (?)"), {QString::number(i)}));
    QVERIFY(tx.commit());
    QString number;
    QVERIFY(proposeRecordNumber(inst.db(), RecordKind::Renter, QDate(2008, 12, 1), &number));
    QCOMPARE(number, expected);
}

void TestStore::textRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    // The cases are: surrounding blanks that must not be trimmed, empty text that must stay
    // distinct from null, quotes and wildcards that must travel as data, and control characters
    // that must survive.
    QTest::newRow("blanks kept") << QVariant(QStringLiteral("  苏CA 12345  "));
    QTest::newRow("empty text") << QVariant(QString(""));
    QTest::newRow("null") << QVariant();
    QTest::newRow("quotes and SQL") << QVariant(QStringLiteral("O'Brien\"; DELETE FROM qc_yb; -- %_"));
    QTest::newRow("line breaks") << QVariant(QStringLiteral("第一行\r\n第二行\t"));
}

void TestStore::textRoundTrip()
{
    QFETCH(QVariant, value);
    TempInstall inst;
    Query q(&inst.db());
    q.append(QStringLiteral("cheliangxinxi"));
    q.setValue(QStringLiteral("车牌号码"), QStringLiteral("苏CA00001"));
    q.setValue(QStringLiteral("车辆备注"), value);
    QVERIFY(q.post());

    Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.columns = {QStringLiteral("车辆备注")};
    sel.eq(QStringLiteral("车牌号码"), QStringLiteral("苏CA00001"));
    q.setSelect(sel);
    QVERIFY(q.open());
    QCOMPARE(q.rowCount(), 1);
    // text() reads the same for null and for empty text, so null-ness is checked separately.
    QCOMPARE(q.isNull(QStringLiteral("车辆备注")), value.isNull());
    QCOMPARE(q.text(QStringLiteral("车辆备注")), value.toString());
    // The seeded qc_yb table still has its 15 rows, so the DELETE inside the stored text was never
    // run.
    QCOMPARE(inst.count(QStringLiteral("qc_yb")), 15);

    // The same text as a condition value finds the row and nothing else.
    Select byValue;
    byValue.table = QStringLiteral("cheliangxinxi");
    // SQL's = never matches NULL, so the null case is looked up with isNull.
    if (value.isNull())
        byValue.isNull(QStringLiteral("车辆备注"));
    else
        byValue.eq(QStringLiteral("车辆备注"), value);
    q.setSelect(byValue);
    QVERIFY(q.open());
    QCOMPARE(q.rowCount(), 1);
}

void TestStore::photoBytesRoundTrip()
{
    TempInstall inst;
    QByteArray bytes(200000, '\0');
    QRandomGenerator gen(7);
    for (char& c : bytes)
        c = char(gen.bounded(256));
    // A leading zero byte makes any handling of the bytes as a C string lose the whole photo.
    bytes[0] = '\0';
    Query q(&inst.db());
    q.append(QStringLiteral("cheliangxinxi"));
    q.setValue(QStringLiteral("车牌号码"), QStringLiteral("苏CB1"));
    q.setBlob(QStringLiteral("车辆照片3"), bytes);
    QVERIFY(q.post());

    Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.columns = {QStringLiteral("车辆照片3"), QStringLiteral("车主照片")};
    q.setSelect(sel);
    QVERIFY(q.open());
    QCOMPARE(q.blob(QStringLiteral("车辆照片3")), bytes);
    // An unset photo column of the same row must read as null, not as empty bytes.
    QVERIFY(q.isNull(QStringLiteral("车主照片")));
}

void TestStore::resultHoldsOnlyCurrentRowPhotos_data()
{
    QTest::addColumn<bool>("select");
    QTest::newRow("editable select of every column") << true;
    QTest::newRow("statement text") << false;
}

void TestStore::resultHoldsOnlyCurrentRowPhotos()
{
    QFETCH(bool, select);
    TempInstall inst;
    // Sixty vehicles with two distinct photos each; every fifth has none.
    auto photo = [](int row, int column) {
        // The size depends on row and column, and byte 1 holds the column, so a photo served from
        // the wrong row or column fails the comparison.
        QByteArray b(30000 + row * 7 + column, char(row));
        b[0] = '\0';
        b[1] = char(column);
        return b;
    };
    {
        Transaction tx(inst.db());
        for (int i = 0; i < 60; ++i)
            QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 车辆照片, 车主照片, 车主姓名) VALUES (?, ?, ?, ?)"),
                                   {QStringLiteral("苏CA%1").arg(100 + i), i % 5 ? QVariant(photo(i, 1)) : QVariant(),
                                    i % 5 ? QVariant(photo(i, 2)) : QVariant(), QStringLiteral("车主%1").arg(i)}));
        QVERIFY(tx.commit());
    }
    Query q(&inst.db());
    if (select) {
        Select sel;
        sel.table = QStringLiteral("cheliangxinxi");
        sel.orderBy = {QStringLiteral("车牌号码")};
        q.setSelect(sel);
    } else {
        q.setSql(QStringLiteral("SELECT 车牌号码, 车辆照片, 车主姓名, 车主照片 FROM cheliangxinxi ORDER BY 车牌号码"));
    }
    QVERIFY(q.open());
    // Rows 0, 5, …, 55 (12 of the 60) carry no photos. Opening loads no photo bytes, and on any
    // row at most the two photo columns of that row are held.
    QCOMPARE(q.rowCount(), 60);
    QCOMPARE(q.heldBlobCount(), 0);
    int i = 0;
    // Plates 苏CA100 to 苏CA159 all have three digits, so ordering by plate keeps insertion order
    // and i matches the row.
    for (q.first(); !q.eof(); q.next(), ++i) {
        QCOMPARE(q.text(QStringLiteral("车牌号码")), QStringLiteral("苏CA%1").arg(100 + i));
        QCOMPARE(q.text(QStringLiteral("车主姓名")), QStringLiteral("车主%1").arg(i));
        QCOMPARE(q.isNull(QStringLiteral("车辆照片")), i % 5 == 0);
        QCOMPARE(q.blob(QStringLiteral("车辆照片")), i % 5 ? photo(i, 1) : QByteArray());
        QCOMPARE(q.value(QStringLiteral("车主照片")).toByteArray(), i % 5 ? photo(i, 2) : QByteArray());
        QCOMPARE(q.blob(QStringLiteral("车主照片")), i % 5 ? photo(i, 2) : QByteArray());
        QVERIFY(q.heldBlobCount() <= 2);
    }
    QCOMPARE(i, 60);
    q.moveTo(33);
    QCOMPARE(q.blob(QStringLiteral("车辆照片")), photo(33, 1));
    // Reading one photo after moving holds exactly that photo; the ones read on earlier rows were
    // released.
    QCOMPARE(q.heldBlobCount(), 1);
    // The edits below run only on the editable select.
    if (!select)
        return;

    // A posted photo reads back from the result; the result keeps no copy.
    QVERIFY(q.edit());
    q.setBlob(QStringLiteral("车主照片"), photo(99, 9));
    QVERIFY(q.post());
    QCOMPARE(q.heldBlobCount(), 0);
    QCOMPARE(q.blob(QStringLiteral("车主照片")), photo(99, 9));
    q.append(QStringLiteral("cheliangxinxi"));
    q.setText(QStringLiteral("车牌号码"), QStringLiteral("苏CA999"));
    q.setBlob(QStringLiteral("车辆照片"), photo(98, 8));
    QVERIFY(q.post());
    QCOMPARE(q.rowCount(), 61);
    QCOMPARE(q.heldBlobCount(), 0);
    QCOMPARE(q.blob(QStringLiteral("车辆照片")), photo(98, 8));
    QVERIFY(q.refresh());
    q.moveTo(33);
    // The appended plate 苏CA999 sorts after every 苏CA1xx, so after the refresh row 33 is still the
    // edited vehicle.
    QCOMPARE(q.blob(QStringLiteral("车主照片")), photo(99, 9));
}

void TestStore::editAndConditions()
{
    TempInstall inst;
    Query q(&inst.db());
    const QStringList plates = {QStringLiteral("苏CA1"), QStringLiteral("苏CA2"), QStringLiteral("苏CA3")};
    const QStringList times = {QStringLiteral("2024-01-01 08:00:00"), QStringLiteral("2024-02-01 08:00:00"),
                               QStringLiteral("2024-03-01 08:00:00")};
    for (int i = 0; i < 3; ++i) {
        q.append(QStringLiteral("zuchejilu"));
        q.setText(QStringLiteral("合同编号"), QStringLiteral("C%1").arg(i));
        q.setText(QStringLiteral("车牌号码"), plates[i]);
        q.setText(QStringLiteral("结算时间"), times[i]);
        // C0 stores empty text as the renter number, not null.
        q.setText(QStringLiteral("租车人编号"), i == 0 ? QString("") : QStringLiteral("R%1").arg(i));
        QVERIFY(q.post());
    }

    Select open;
    open.table = QStringLiteral("zuchejilu");
    open.isNull(QStringLiteral("归还时间")).notEmpty(QStringLiteral("租车人编号"));
    open.orderBy = {QStringLiteral("合同编号")};
    q.setSelect(open);
    QVERIFY(q.open());
    // All three return times are null; notEmpty drops C0 with its empty renter number, leaving C1
    // and C2.
    QCOMPARE(q.firstColumn(), QStringList({QStringLiteral("C1"), QStringLiteral("C2")}));

    // Close the second rental by editing it in place.
    q.first();
    QVERIFY(q.edit());
    q.setDateTime(QStringLiteral("归还时间"), QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));
    // After the edit C1 has a return time, so the refresh leaves only C2.
    QVERIFY(q.post());
    QVERIFY(q.refresh());
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(q.text(QStringLiteral("合同编号")), QStringLiteral("C2"));

    Select window;
    window.table = QStringLiteral("zuchejilu");
    window.columns = {QStringLiteral("合同编号")};
    // Only C1's settlement time of 2024-02-01 lies strictly between the two bounds.
    window.later(QStringLiteral("结算时间"), QDateTime(QDate(2024, 1, 15), QTime(0, 0)))
        .earlier(QStringLiteral("结算时间"), QDateTime(QDate(2024, 2, 15), QTime(0, 0)));
    q.setSelect(window);
    QVERIFY(q.open());
    QCOMPARE(q.firstColumn(), QStringList({QStringLiteral("C1")}));

    Select closed;
    closed.table = QStringLiteral("zuchejilu");
    closed.columns = {QStringLiteral("归还时间")};
    closed.eq(QStringLiteral("合同编号"), QStringLiteral("C1"));
    q.setSelect(closed);
    QVERIFY(q.open());
    // The date and time written above reads back as text in yyyy-MM-dd hh:mm:ss form.
    QCOMPARE(q.text(QStringLiteral("归还时间")), QStringLiteral("2024-02-03 09:05:07"));

    // A grouped list cannot be edited.
    Select grouped;
    grouped.table = QStringLiteral("zuchejilu");
    grouped.columns = {QStringLiteral("车牌号码")};
    grouped.groupBy = {QStringLiteral("车牌号码")};
    q.setSelect(grouped);
    QVERIFY(q.open());
    // The three plates are distinct, so grouping keeps three rows, but no row maps to a single
    // stored row.
    QCOMPARE(q.rowCount(), 3);
    QVERIFY(!q.edit());
}

void TestStore::transactionIsAllOrNothing()
{
    TempInstall inst;
    {
        Transaction tx(inst.db());
        QVERIFY(inst.db().exec(QStringLiteral("DELETE FROM qc_yb")));
        // The failing statement does not end the transaction; leaving the scope does.
        QVERIFY(!inst.db().exec(QStringLiteral("DELETE FROM no_such_table")));
        // Leaves without commit: rolled back.
    }
    // 15 is the count of seeded rows.
    QCOMPARE(inst.count(QStringLiteral("qc_yb")), 15);
    {
        Transaction tx(inst.db());
        QVERIFY(inst.db().exec(QStringLiteral("DELETE FROM qc_yb")));
        QVERIFY(tx.commit());
    }
    QCOMPARE(inst.count(QStringLiteral("qc_yb")), 0);
}

void TestStore::statementTimeGrows_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("command") << QStringLiteral("command");
    QTest::newRow("value") << QStringLiteral("value");
    QTest::newRow("rows") << QStringLiteral("rows");
    QTest::newRow("query") << QStringLiteral("query");
    QTest::newRow("transaction") << QStringLiteral("transaction");
}

// Each way a statement runs adds to this thread's statement time; between
// two statements nothing does.
void TestStore::statementTimeGrows()
{
    QFETCH(QString, way);
    TempInstall inst;
    Database& db = inst.db();
    const qint64 before = statementNanos();
    if (way == "command") {
        QVERIFY(db.exec(QStringLiteral("DELETE FROM qc_yb WHERE 1 = 0")));
    } else if (way == "value") {
        QVariant v;
        QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM qc_yb"), {}, &v));
    } else if (way == "rows") {
        Rows r;
        QVERIFY(db.select(QStringLiteral("SELECT * FROM qc_yb"), {}, &r));
    } else if (way == "query") {
        Query q(&db);
        Select all;
        all.table = QStringLiteral("qc_yb");
        q.setSelect(all);
        QVERIFY(q.open());
    } else {
        Transaction tx(db);
        QVERIFY(tx.begun());
        const qint64 begun = statementNanos();
        QVERIFY(begun > before);
        QVERIFY(tx.commit());
        QVERIFY(statementNanos() > begun);
    }
    const qint64 after = statementNanos();
    QVERIFY2(after > before, qPrintable(way));
    QCOMPARE(statementNanos(), after);
}

void TestStore::refusedFilesStayUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("wrong password") << QStringLiteral("wrong password");
    QTest::newRow("not a database") << QStringLiteral("text");
    QTest::newRow("damaged") << QStringLiteral("damaged");
    QTest::newRow("plain sqlite of another program") << QStringLiteral("foreign");
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("last page cut") << QStringLiteral("cut");
}

// Each kind prepares the file, then opening must fail with a message, leave no open connection and
// no rollback journal, and leave the file's bytes and existence unchanged. For "missing" this
// means the open must not create the file.
void TestStore::refusedFilesStayUntouched()
{
    FILE_ONLY();
    QFETCH(QString, kind);
    TempInstall inst;
    inst.db().close();
    const QString file = inst.dbFile();
    QString key = inst.password();
    if (kind == QLatin1String("wrong password")) {
        key = QStringLiteral("not-the-password");
    } else if (kind == QLatin1String("text")) {
        QFile::remove(file);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("这不是数据库。 just some notes\n");
    } else if (kind == QLatin1String("damaged")) {
        QFile f(file);
        f.open(QIODevice::ReadWrite);
        f.seek(0);
        // Overwrites the file's first 4096 bytes.
        f.write(QByteArray(4096, 'x'));
    } else if (kind == QLatin1String("foreign")) {
        QFile::remove(file);
        sqlite3* raw = nullptr;
        sqlite3_open(file.toUtf8().constData(), &raw);
        sqlite3_exec(raw, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('x');", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        // A plain, unencrypted database is opened with no key, so the refusal has to come from the
        // content and not from a key mismatch.
        key.clear();
    } else if (kind == QLatin1String("cut")) {
        // A few pages of rows, then the file loses its last 1,000 bytes.
        Database db;
        QVERIFY(db.open(file, key));
        // 40 rows of 200 identical characters fill several pages past the seeded data.
        for (int i = 0; i < 40; ++i)
            QVERIFY(db.exec(QStringLiteral("INSERT INTO jishi (工作随笔) VALUES (?)"), {QString(200, QChar(0x8BB0))}));
        db.close();
        QFile f(file);
        QVERIFY(f.resize(f.size() - 1000));
    } else if (kind == QLatin1String("empty")) {
        QFile::remove(file);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
    } else {
        QFile::remove(file);
    }
    const bool existed = QFile::exists(file);
    const QByteArray before = existed ? fileHash(file) : QByteArray();

    Database db;
    const Status s = db.open(file, key);
    QVERIFY(!s);
    QVERIFY(!s.error().isEmpty());
    QVERIFY(!db.isOpen());
    QCOMPARE(QFile::exists(file), existed);
    if (existed)
        QCOMPARE(fileHash(file), before);
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
    if (kind == QLatin1String("cut"))
        QVERIFY2(s.error().contains(QStringLiteral("已损坏")), qPrintable(s.error()));
}

void TestStore::damageFoundInBackgroundStopsWrites()
{
    FILE_ONLY();
    TempInstall inst;
    inst.db().close();
    {
        Database healthy;
        QVERIFY(healthy.open(inst.dbFile(), inst.password()));
        // Waits for a first check on an intact file to finish clean, so the damage found later can
        // only come from the overwrite.
        QTRY_VERIFY_WITH_TIMEOUT(healthy.damageCheckDone(), 30000);
        QVERIFY(!healthy.damaged());
        for (int i = 0; i < 40; ++i)
            QVERIFY(healthy.exec(QStringLiteral("INSERT INTO jishi (工作随笔) VALUES (?)"), {QString(200, QChar(0x8BB0))}));
    }
    // A page of the notes just written (the file's last pages) is
    // overwritten; the file keeps its length. A page in the middle may be a
    // free page, which no check reads.
    QFile f(inst.dbFile());
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Lands 100 bytes into the third 4096-byte page from the end, inside the notes just written.
    QVERIFY(f.seek(f.size() - 3 * 4096 + 100));
    f.write(QByteArray(512, 'x'));
    f.close();
    const QByteArray before = fileHash(inst.dbFile());

    Database db;
    QVERIFY(db.open(inst.dbFile(), inst.password())); // the cheap check passes
    QTRY_VERIFY_WITH_TIMEOUT(db.damageCheckDone(), 30000);
    QVERIFY(db.damaged());
    const Status s = db.exec(QStringLiteral("INSERT INTO qc_yb (车牌域标) VALUES ('新')"));
    QVERIFY(!s);
    QVERIFY(s.error().contains(QStringLiteral("已损坏")));
    db.close();
    // The file is byte-for-byte unchanged after the refused insert and the close, so nothing was
    // written.
    QCOMPARE(fileHash(inst.dbFile()), before);
}

void TestStore::writesGoOnDuringTheBackgroundCheck()
{
    FILE_ONLY();
    TempInstall inst;
    {
        // Enough photo pages that the check reads for a while.
        Transaction tx(inst.db());
        // 60 rows with two 400000-byte photos each, about 48 MB of pages for the check to read.
        QByteArray photo(400000, '\0');
        QRandomGenerator gen(5);
        for (char& c : photo)
            c = char(gen.bounded(256));
        for (int i = 0; i < 60; ++i)
            QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 车辆照片, 车主照片) VALUES (?, ?, ?)"),
                                   {QStringLiteral("苏CA%1").arg(i), photo, photo}));
        QVERIFY(tx.commit());
    }
    inst.db().close();
    Database db;
    QVERIFY(db.open(inst.dbFile(), inst.password()));
    // The check starts two seconds after opening; the desk's saves go on
    // meanwhile, each one whole.
    QTest::qWait(1900);
    // The 160 saves are 30 ms apart and start just before the two-second mark, so they run over
    // several seconds of the check. Each commit must succeed and keep both statements.
    for (int i = 0; i < 160; ++i) {
        Transaction tx(db);
        QVERIFY(db.exec(QStringLiteral("INSERT INTO jishi (工作随笔) VALUES (?)"), {QString::number(i)}));
        QVERIFY(db.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = ? WHERE 车牌号码 = '苏CA7'"), {QString::number(i)}));
        const Status s = tx.commit();
        QVERIFY2(s, qPrintable(s.error()));
        QTest::qWait(30);
    }
    QTRY_VERIFY_WITH_TIMEOUT(db.damageCheckDone(), 60000);
    QVERIFY(!db.damaged());
    QVariant n;
    QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM jishi"), {}, &n));
    QCOMPARE(n.toInt(), 160);
}

void TestStore::errorsReadAsSentences()
{
    FILE_ONLY();
    TempInstall inst;
    Database other;
    QVERIFY(other.open(inst.dbFile(), inst.password()));
    // The second connection takes the write lock and holds it, so the insert on the installation's
    // connection fails as locked.
    QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
    const Status s = inst.db().exec(QStringLiteral("INSERT INTO qc_yb (车牌域标) VALUES ('新')"));
    QVERIFY(!s);
    QVERIFY2(s.error().startsWith(QStringLiteral("数据库正被其他程序")), qPrintable(s.error()));
    // The message is a sentence of the program's own, ending with the library's text after a
    // marker.
    QVERIFY(s.error().endsWith(QStringLiteral("详细信息：database is locked")));
    // Releases the lock so the installation's connection can be closed normally.
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    QVERIFY(errorText(SQLITE_READONLY, QStringLiteral("attempt to write a readonly database"))
                .startsWith(QStringLiteral("数据库文件只能读取")));
    QVERIFY(errorText(SQLITE_CANTOPEN, {}).startsWith(QStringLiteral("无法打开数据库文件")));
}

void TestStore::creationIsWholeOrNothing()
{
    // What a killed creation leaves is the temporary file and its journal.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("xuesheng.mdb"));
    // Plants what an interrupted creation leaves. create() has to remove both files, not trip over
    // them.
    for (const QString& left : {file + QStringLiteral(".new"), file + QStringLiteral(".new-journal")}) {
        QFile f(left);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    Database db;
    QVERIFY(db.create(file, QStringLiteral("k")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("xuesheng.mdb")});
    // The User flags describe the current user and are masked out. What remains, covering owner,
    // group and others, must be owner read and write only.
    QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db.close();
    QVERIFY(db.open(file, QStringLiteral("k")));
}

void TestStore::encryptedAtRest()
{
    FILE_ONLY();
    TempInstall inst;
    QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO qc_yb (车牌域标) VALUES ('独一无二的标记')")));
    inst.db().close();
    QFile f(inst.dbFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Raw bytes must show neither the plain SQLite header nor any table name or stored text, yet
    // the key still opens the file.
    QVERIFY(!raw.startsWith("SQLite format 3"));
    QVERIFY(!raw.contains(QStringLiteral("独一无二的标记").toUtf8()));
    QVERIFY(!raw.contains("cheliangxinxi"));

    Database db;
    QVERIFY(db.open(inst.dbFile(), inst.password()));
}

void TestStore::freshDatabaseIsSeeded()
{
    TempInstall inst;
    Query q(&inst.db());
    Select bands;
    bands.table = QStringLiteral("qc_nx");
    q.setSelect(bands);
    QVERIFY(q.open());
    // qc_nx holds 15 age bands, from 0-1 years up to 14-15 years.
    QCOMPARE(q.rowCount(), 15);
    QCOMPARE(q.firstColumn().first(), QStringLiteral("0-1年"));
    QCOMPARE(q.firstColumn().last(), QStringLiteral("14-15年"));
    // Every brand hangs under a stored type and every model under a brand.
    QVariant orphans;
    QVERIFY(inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM qc_pp WHERE 所属类型 NOT IN (SELECT 类型 FROM qc_lx)"),
                             {}, &orphans));
    QCOMPARE(orphans.toInt(), 0);
    QVERIFY(inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM qc_xh WHERE 所属品牌 NOT IN (SELECT 品牌 FROM qc_pp)"),
                             {}, &orphans));
    QCOMPARE(orphans.toInt(), 0);
    QVERIFY(inst.count(QStringLiteral("qc_xh")) > 0);
    // weizhang must hold rows of both types, '0' and '1'.
    QVERIFY(inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM weizhang WHERE 类型='0'"), {}, &orphans));
    QVERIFY(orphans.toInt() > 0);
    QVERIFY(inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM weizhang WHERE 类型='1'"), {}, &orphans));
    QVERIFY(orphans.toInt() > 0);
    QCOMPARE(inst.count(QStringLiteral("cheliangxinxi")), 0);
}

void TestStore::countAtScale()
{
    FILE_ONLY();
    TempInstall inst;
    {
        Transaction tx(inst.db());
        sqlite3_stmt* st = nullptr;
        // Raw prepared inserts keep 100000 rows fast. SQLITE_TRANSIENT makes the library copy each
        // number, because the buffer is rebuilt on the next pass.
        sqlite3_prepare_v2(inst.db().handle(),
                           "INSERT INTO zuchejilu (合同编号, 车牌号码, 开走时间) VALUES (?, '苏CA12345', '2024-01-01 08:00:00')",
                           -1, &st, nullptr);
        for (int i = 0; i < 100000; ++i) {
            const QByteArray n = store::recordNumber(RecordKind::Contract, i, QDate(2024, 1, 1)).toUtf8();
            sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        QVERIFY(tx.commit());
    }
    QString number;
    QVERIFY(proposeRecordNumber(inst.db(), RecordKind::Contract, QDate(2024, 1, 2), &number));
    // The last stored number is recordNumber with i = 99999, which is 100000, so the next date
    // proposes 100001.
    QCOMPARE(number, QStringLiteral("【租】20240102100001"));


    inst.db().close();
    Database db;
    QVERIFY(db.open(inst.dbFile(), inst.password()));
    QVERIFY(proposeRecordNumber(db, RecordKind::Contract, QDate(2024, 1, 2), &number));
    // A fresh connection proposes the same number, so the result rests on the stored rows and not
    // on the state of the first connection.
    QCOMPARE(number, QStringLiteral("【租】20240102100001"));
}

void TestStore::oneKilobytePagesStillOpen()
{
    FILE_ONLY();
    TempInstall inst;
    QVariant pageSize;
    QVERIFY(inst.db().scalar(QStringLiteral("PRAGMA page_size"), {}, &pageSize));
    QCOMPARE(pageSize.toInt(), 4096);

    // A copy of the database in 1 KB pages, as older installations have it.
    QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO qc_yb (车牌域标) VALUES ('旧库')")));
    const QString old = inst.dataPath() + QStringLiteral("/old.mdb");
    // The connection does not create files: the copy starts as an empty file.
    QFile(old).open(QIODevice::WriteOnly);
    const store::Status attached = inst.db().exec(QStringLiteral("ATTACH DATABASE ? AS old KEY ?"), {old, inst.password()});
    QVERIFY2(attached, qPrintable(attached.error()));
    // Sets the attached database's page size to 1024 before the export, so the copy is written in
    // 1 KB pages.
    QVERIFY(inst.db().exec(QStringLiteral("PRAGMA old.cipher_page_size = 1024")));
    QVERIFY(inst.db().exec(QStringLiteral("SELECT sqlcipher_export('old')")));
    QVERIFY(inst.db().exec(QStringLiteral("DETACH DATABASE old")));
    {
        // Read with 1 KB pages it opens; with 4 KB pages it does not.
        for (const int size : {1024, 4096}) {
            sqlite3* raw = nullptr;
            sqlite3_open_v2(old.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
            const QByteArray key = inst.password().toUtf8();
            sqlite3_key(raw, key.constData(), int(key.size()));
            sqlite3_exec(raw, QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(size)).constData(), nullptr,
                         nullptr, nullptr);
            // Reading sqlite_master succeeds only with the matching page size. This proves the
            // copy really uses 1 KB pages.
            const int rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            sqlite3_close_v2(raw);
            QCOMPARE(rc == SQLITE_OK, size == 1024);
        }
    }

    for (int round = 0; round < 2; ++round) {
        Database db;
        QVERIFY(db.open(old, inst.password()));
        QVariant v;
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM qc_yb WHERE 车牌域标 IN ('旧库', '再写')"), {}, &v));
        // Round 0 finds the exported row and adds one; round 1 finds both. The page size stays
        // 1024, so the write did not convert the file.
        QCOMPARE(v.toInt(), round + 1);
        QVERIFY(db.scalar(QStringLiteral("PRAGMA page_size"), {}, &v));
        QCOMPARE(v.toInt(), 1024);
        if (round == 0)
            QVERIFY(db.exec(QStringLiteral("INSERT INTO qc_yb (车牌域标) VALUES ('再写')")));
    }
    Database wrong;
    QVERIFY(!wrong.open(old, QStringLiteral("not-the-password")));
}

namespace {

// Pages a fresh connection reads from the file for one statement.
int pagesRead(const QString& file, const QString& key, const char* sql)
{
    // A fresh connection starts with an empty cache, so every cache miss is one page read from the
    // file. The result is -1 when the file does not open.
    Database db;
    if (!db.open(file, key, false))
        return -1;
    int before = 0, high = 0;
    sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &before, &high, 0);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr);
    // Each column is fetched, because a row's later bytes are read only when a column needs them.
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
    sqlite3_finalize(st);
    int after = 0;
    sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &after, &high, 0);
    return after - before;
}

// Every row of a table with every column, in the listed order, keyed by row id.
QMap<qint64, QVariantList> rowsOf(Database& db, const schema::Table& t)
{
    QStringList cols;
    for (const QString& c : t.columns)
        cols << QLatin1Char('"') + c + QLatin1Char('"');
    QMap<qint64, QVariantList> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle(), QStringLiteral("SELECT _rowid_, %1 FROM %2").arg(cols.join(QLatin1Char(',')), t.name).toUtf8().constData(),
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 1; c < sqlite3_column_count(st); ++c)
            row << (sqlite3_column_type(st, c) == SQLITE_NULL ? QVariant()
                                                              : QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                                                                    sqlite3_column_bytes(st, c))));
        // Keying by the row id makes any change of ids show up, including lost gaps.
        out.insert(sqlite3_column_int64(st, 0), row);
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace

void TestStore::olderLayoutIsRebuiltWithPhotosLast()
{
    FILE_ONLY();
    TempInstall inst;
    Database& db = inst.db();
    const schema::Table* vehicles = nullptr;
    const schema::Table* snapshots = nullptr;
    for (const schema::Table& t : schema::tables()) {
        if (t.name == QLatin1String("cheliangxinxi"))
            vehicles = &t;
        if (t.name == QLatin1String("datatimeimage"))
            snapshots = &t;
    }
    // Earlier versions stored every column in the listed order, photos
    // among the text.
    for (const schema::Table* t : {vehicles, snapshots}) {
        QStringList defs;
        for (const QString& c : t->columns)
            defs << QStringLiteral("\"%1\" %2").arg(c, schema::isPhotoColumn(t->name, c) ? "BLOB" : "TEXT");
        QVERIFY(db.exec(QStringLiteral("DROP TABLE %1").arg(t->name)));
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t->name, defs.join(QLatin1Char(',')))));
    }
    QVERIFY(db.exec(QStringLiteral("CREATE INDEX ix_cheliang_plate ON cheliangxinxi(车牌号码)")));
    QVERIFY(db.exec(QStringLiteral("CREATE INDEX ix_snapshot_kind ON datatimeimage(类型, 编号)")));
    QRandomGenerator gen(11);
    auto photo = [&gen](int size) {
        QByteArray b(size, '\0');
        for (char& c : b)
            c = char(gen.bounded(256));
        return b;
    };
    {
        Transaction tx(db);
        for (int i = 0; i < 30; ++i) {
            QVERIFY(db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 车辆照片, 车辆照片4, 车主照片, 车主姓名, 状态) "
                                           "VALUES (?, ?, ?, ?, ?, ?)"),
                            {QStringLiteral("苏CA%1").arg(100 + i), photo(120000), i % 3 ? QVariant(photo(90000)) : QVariant(),
                             photo(60000), QStringLiteral("车主%1").arg(i), QStringLiteral("WAITTING")}));
            QVERIFY(db.exec(QStringLiteral("INSERT INTO datatimeimage (编号, 内容, 类型) VALUES (?, ?, ?)"),
                            {QString::number(20240101000000LL + i), photo(40000), QStringLiteral("1")}));
        }
        // Gaps in the row ids must survive.
        QVERIFY(db.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE 车牌号码 IN ('苏CA105', '苏CA117')")));
        QVERIFY(tx.commit());
    }
    const QMap<qint64, QVariantList> vehicleRows = rowsOf(db, *vehicles);
    const QMap<qint64, QVariantList> snapshotRows = rowsOf(db, *snapshots);
    QCOMPARE(vehicleRows.size(), 28);
    const qint64 sizeBefore = QFileInfo(inst.dbFile()).size();
    const int pagesBefore = pagesRead(inst.dbFile(), inst.password(), "SELECT 状态 FROM cheliangxinxi");
    // Over 50 pages a row means the status scan walks through the photo bytes stored among the
    // text.
    QVERIFY2(pagesBefore > 28 * 50, qPrintable(QString::number(pagesBefore)));

    QStringList rebuilt;
    const Status s = schema::storePhotosLast(db, &rebuilt);
    QVERIFY2(s, qPrintable(s.error()));
    // Lists the rebuilt tables in this order; a table already in the new layout would not be
    // listed.
    QCOMPARE(rebuilt, (QStringList{QStringLiteral("cheliangxinxi"), QStringLiteral("datatimeimage")}));

    // Every row keeps its id and every value its bytes through the rebuild.
    QCOMPARE(rowsOf(db, *vehicles), vehicleRows);
    QCOMPARE(rowsOf(db, *snapshots), snapshotRows);
    QVariant v;
    QVERIFY(db.scalar(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE type = 'index' AND tbl_name IN "
                                     "('cheliangxinxi', 'datatimeimage') ORDER BY name"), {}, &v));
    // Both indexes added above are recreated under their own names.
    QCOMPARE(v.toString(), QStringLiteral("ix_cheliang_plate,ix_snapshot_kind"));
    QVERIFY(db.scalar(QStringLiteral("PRAGMA integrity_check"), {}, &v));
    QCOMPARE(v.toString(), QStringLiteral("ok"));
    // The moved rows took the pages the old ones left.
    QVERIFY2(QFileInfo(inst.dbFile()).size() < sizeBefore * 11 / 10,
             qPrintable(QStringLiteral("%1 -> %2").arg(sizeBefore).arg(QFileInfo(inst.dbFile()).size())));
    // One page a row, not its photos.
    const int pagesAfter = pagesRead(inst.dbFile(), inst.password(), "SELECT 状态 FROM cheliangxinxi");
    // After the rebuild the same scan reads under two pages a row, so the photos are no longer
    // passed over.
    QVERIFY2(pagesAfter < 28 * 2, qPrintable(QString::number(pagesAfter)));

    // Statements of every column still see the listed order.
    Query q(&db);
    Select sel;
    sel.table = QStringLiteral("datatimeimage");
    q.setSelect(sel);
    QVERIFY(q.open());
    // The query's columns still come out in the schema's listed order, even though the stored
    // order changed.
    QCOMPARE(q.columnNames(), snapshots->columns);

    // Done once: a second run finds nothing to rebuild.
    rebuilt.clear();
    QVERIFY(schema::storePhotosLast(db, &rebuilt));
    QVERIFY(rebuilt.isEmpty());

    // An index added since is made; those there are kept.
    QVERIFY(db.exec(QStringLiteral("DROP INDEX ix_rental_renter")));
    QVERIFY(schema::createIndexes(db));
    // The first call recreates the dropped index, and the second must succeed with nothing to do.
    QVERIFY(schema::createIndexes(db));
    QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                     "('ix_rental_renter', 'ix_cheliang_plate', 'ix_snapshot_kind')"), {}, &v));
    // The recreated index and the two added earlier must all exist.
    QCOMPARE(v.toInt(), 3);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
