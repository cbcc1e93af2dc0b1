// Runs every seed and every kept regression input of the fuzz targets
// through the same entry functions, in the normal build.
#include "fuzzentries.h"

#include <QDir>
#include <QTest>

class TestFuzzReplay : public QObject {
    Q_OBJECT
private slots:
    void replay_data();
    void replay();
    void hostileDatabasesRefused();
};

namespace {

QString fuzzFolder() { return qEnvironmentVariable("RENTALMGR_SOURCE") + QStringLiteral("/tests/fuzz"); }

QByteArray read(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    return f.readAll();
}

int call(const QString& target, const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (target == QLatin1String("jpeg"))
        return fuzz_jpeg(data, size_t(bytes.size()));
    if (target == QLatin1String("mp3"))
        return fuzz_mp3(data, size_t(bytes.size()));
    return fuzz_database(data, size_t(bytes.size()));
}

} // namespace

void TestFuzzReplay::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("file");
    int rows = 0;
    for (const char* kind : {"corpus", "regressions"})
        for (const char* target : {"jpeg", "mp3", "database"}) {
            const QDir dir(fuzzFolder() + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + QLatin1String(target));
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                QTest::newRow(qPrintable(QStringLiteral("%1/%2/%3").arg(QLatin1String(kind), QLatin1String(target), name)))
                    << QString::fromLatin1(target) << dir.filePath(name);
                ++rows;
            }
        }
    QVERIFY(rows > 0);
}

void TestFuzzReplay::replay()
{
    QFETCH(QString, target);
    QFETCH(QString, file);
    // Surviving the input under the sanitizers is the test; a seed named
    // good-* must also be accepted.
    const int accepted = call(target, read(file));
    if (QFileInfo(file).fileName().startsWith(QLatin1String("good-")))
        QCOMPARE(accepted, 1);
}

// Apart from the genuine file, no database seed is a database of ours under
// our key: every one is refused, and so is a cut or overwritten genuine file.
// Damage past the first page may open; the background integrity check finds
// it and stops every write (see the store's tests).
void TestFuzzReplay::hostileDatabasesRefused()
{
    const QDir dir(fuzzFolder() + QStringLiteral("/corpus/database"));
    for (const QString& name : dir.entryList(QDir::Files))
        if (!name.startsWith(QLatin1String("good-")) && !name.startsWith(QLatin1String("overwrite-page2")))
            QVERIFY2(call(QStringLiteral("database"), read(dir.filePath(name))) == 0, qPrintable(name));
    QCOMPARE(call(QStringLiteral("database"), QByteArray("\x01\x00\x00\x10\x00", 5)), 0);   // cut at 4096
    QCOMPARE(call(QStringLiteral("database"), QByteArray("\x02\x00\x00\x00\x40garbage!", 13)), 0); // header hit
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzzreplay.moc"
