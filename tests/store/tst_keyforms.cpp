// The database key forms: new installations get a raw 256-bit key, older
// ones keep the text password their database was made with.
#include "backup.h"
#include "database.h"
#include "settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace store;

namespace {

// The same 64 hex digits as a text password and as a raw key.
const QString kHex = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString kRaw = QStringLiteral("x'") + kHex + QLatin1Char('\'');

} // namespace

class TestKeyForms : public QObject {
    Q_OBJECT
private slots:
    void newKeyIsRaw();
    void keyForms_data();
    void keyForms();
};

void TestKeyForms::newKeyIsRaw()
{
    const QString key = Settings::newDatabaseKey();
    QVERIFY2(QRegularExpression(QStringLiteral("^x'[0-9a-f]{64}'$")).match(key).hasMatch(), qPrintable(key));
    QVERIFY(Settings::newDatabaseKey() != key);

    // The settings file gives the key back exactly as written.
    QTemporaryDir dir;
    Settings written(Settings::fileIn(dir.path()));
    written.setDatabasePassword(key);
    QVERIFY(written.save());
    const Settings read(Settings::fileIn(dir.path()));
    QCOMPARE(read.databasePassword(), key);
    QVERIFY(read.hasOwnDatabaseKey());
}

void TestKeyForms::keyForms_data()
{
    QTest::addColumn<QString>("madeWith");
    QTest::addColumn<QString>("openedWith");
    QTest::addColumn<bool>("opens");
    const QString shared = QStringLiteral("kmwpdhu57xqlvbgoz");
    const QString otherRaw = Settings::newDatabaseKey();
    QTest::newRow("raw key") << kRaw << kRaw << true;
    QTest::newRow("new raw key") << otherRaw << otherRaw << true;
    QTest::newRow("old shared text key") << shared << shared << true;
    QTest::newRow("64-hex text key of earlier installs") << kHex << kHex << true;
    QTest::newRow("raw db, its digits as text") << kRaw << kHex << false;
    QTest::newRow("text db, its digits as raw key") << kHex << kRaw << false;
    QTest::newRow("raw db, another raw key") << kRaw << otherRaw << false;
    QTest::newRow("text db, wrong text") << shared << QStringLiteral("kmwpdhu57xqlvbgoy") << false;
}

// A database made with one key opens with the same string, also its backup
// copy and through ATTACH ... KEY, and refuses any other.
void TestKeyForms::keyForms()
{
    QFETCH(QString, madeWith);
    QFETCH(QString, openedWith);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("xuesheng.mdb"));
    {
        Database db;
        QVERIFY(db.create(file, madeWith));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO qc_yb(车牌域标) VALUES ('测')")));
    }
    Database db;
    const Status status = db.open(file, openedWith);
    QCOMPARE(bool(status), opens);
    if (!opens) {
        QVERIFY(!db.isOpen());
        QVERIFY(!verifyDatabase(file, openedWith));
        return;
    }
    QVariant n;
    QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM qc_yb WHERE 车牌域标 = '测'"), {}, &n));
    QCOMPARE(n.toInt(), 1);

    // The backup copy takes the same key string.
    QString copy;
    QVERIFY(backupDatabase(db, openedWith, dir.filePath(QStringLiteral("backup")),
                           QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), &copy));
    QVERIFY(verifyDatabase(copy, openedWith));
    QVERIFY(!verifyDatabase(copy, QStringLiteral("not-the-key")));

    // So does a database attached with its key and filled by export.
    const QString exported = dir.filePath(QStringLiteral("exported.mdb"));
    QFile(exported).open(QIODevice::WriteOnly); // the connection creates no files
    const Status attached = db.exec(QStringLiteral("ATTACH DATABASE ? AS other KEY ?"), {exported, openedWith});
    QVERIFY2(attached, qPrintable(attached.error()));
    QVERIFY(db.exec(QStringLiteral("PRAGMA other.cipher_page_size = 4096")));
    QVERIFY(db.exec(QStringLiteral("SELECT sqlcipher_export('other')")));
    QVERIFY(db.exec(QStringLiteral("DETACH DATABASE other")));
    QVERIFY(verifyDatabase(exported, openedWith));
    QVERIFY(!verifyDatabase(exported, QStringLiteral("not-the-key")));
}

QTEST_GUILESS_MAIN(TestKeyForms)
#include "tst_keyforms.moc"
