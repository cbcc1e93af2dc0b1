/*
 * Tests how vehicle photos are stored. A photo written through Query lands in its own rows of
 * zhaopian, yulan and xiaotu, keyed by table name and row id, and the row's own photo columns stay
 * null. Helpers make noisy JPEGs, store vehicles either through Query or by a raw INSERT that
 * keeps the photos in the row, and open a vehicle by plate. Migration tests call
 * movePhotosOutOfRows and then buildPreviews or buildSmallPreviews, and check that a second run
 * does nothing. The resume tests start this same executable with a flag that main handles; the
 * child kills itself from the progress callback. Three tests skip on a server and one runs only
 * there.
 */
#include "database.h"
#include "jpeg.h"
#include "pgconnection.h"
#include "photostore.h"
#include "query.h"
#include "schema.h"
#include "statementlog.h"
#include "tempinstall.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <sqlite3.h>
#include <signal.h>
#include <unistd.h>

using namespace store;

namespace {

const QString kVehicles = QStringLiteral("cheliangxinxi");
// Photo columns in the order addVehicle fills them, so photos[i] goes to kVehiclePhotos[i] and
// callers pass at most seven photos. addOlderVehicle fills only the first and the last, so each
// older row carries two photos.
const QStringList kVehiclePhotos = {QStringLiteral("车辆照片"),  QStringLiteral("车辆照片2"), QStringLiteral("车辆照片3"),
                                    QStringLiteral("车辆照片4"), QStringLiteral("车辆照片5"), QStringLiteral("车辆照片6"),
                                    QStringLiteral("车主照片")};

// A camera-like picture: noise does not compress, so the JPEG is large.
QByteArray cameraPhoto(int width, int height, quint32 seed)
{
    // Format_RGB32 expects an opaque top byte, so the OR below sets it and leaves random colour in
    // the rest. The same seed always gives the same bytes, and different seeds give different
    // photos.
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return photos::encodeJpeg(image, 90);
}

// Returns -1 when the query fails, so a failed query never compares equal to a real count of 0.
// With a one-row SELECT such as "SELECT hang" it returns that single value.
qint64 count(Database& db, const QString& sql, const QVariantList& params = {})
{
    QVariant n;
    if (!db.scalar(sql, params, &n))
        return -1;
    return n.toLongLong();
}

// Pages the connection has written to the file so far.
qint64 pagesWritten(Database& db)
{
    int now = 0, high = 0;
    // SQLite reports through now the pages this connection has written since it opened; the final
    // 0 leaves the counter unreset. This only means something for a file database, which is why
    // the tests using it skip on a server.
    sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &now, &high, 0);
    return now;
}

// Stores a vehicle with its seven photos the way the desks do; returns its row id.
qint64 addVehicle(Database& db, const QString& plate, const QList<QByteArray>& photos)
{
    // The query is opened on a plate filter before append; if open fails, -1 is returned and
    // nothing is written.
    Query q(&db);
    q.setSelect(Select{kVehicles, {QStringLiteral("车牌号码")}}.eq(QStringLiteral("车牌号码"), plate));
    if (!q.open())
        return -1;
    q.append(kVehicles);
    q.setText(QStringLiteral("车牌号码"), plate);
    q.setText(QStringLiteral("状态"), QStringLiteral("WAITTING"));
    for (int i = 0; i < photos.size(); ++i)
        q.setBlob(kVehiclePhotos[i], photos[i]);
    if (!q.post())
        return -1;
    return q.rowId();
}

// A vehicle row as earlier versions wrote it: photos inside the row.
qint64 addOlderVehicle(Database& db, const QString& plate, const QByteArray& photo)
{
    // A raw INSERT that bypasses Query, so the photo bytes stay inside the row and no photo or
    // preview rows are written. Both photo columns get the same bytes.
    if (!db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 状态, 车辆照片, 车主照片) VALUES (?, 'WAITTING', ?, ?)"),
                 {plate, photo, photo}))
        return -1;
    return db.lastInsertId();
}

Query* openVehicle(Database& db, const QString& plate, QObject* parent)
{
    // q belongs to parent whether or not open succeeds, so a nullptr return leaks nothing. Callers
    // reuse one owner for several queries, which stay alive until the owner goes.
    auto* q = new Query(&db, parent);
    q->setSelect(Select{kVehicles, {}}.eq(QStringLiteral("车牌号码"), plate));
    return q->open() ? q : nullptr;
}

} // namespace

class TestPhotoStore : public QObject {
    Q_OBJECT
private slots:
    void photosLiveBesideTheRowWithPreviews();
    void statusChangeWritesNoPhotoPage();
    void replacingOrDeletingTakesThePreview();
    void olderRowsAreReadThenMovedOnce();
    void undecodablePhotoGetsAnEmptyPreview();
    void previewBuildResumesAfterAKill();
    void preparedPreviewIsTheStoredPhotosOwn();
    void smallPreviewsFollowThePhoto();
    void smallPreviewBuildResumesAfterAKill();
    void olderServerDatabaseGetsSmallPreviews();
};

void TestPhotoStore::photosLiveBesideTheRowWithPreviews()
{
    TempInstall inst;
    Database& db = inst.db();
    QList<QByteArray> photos;
    // Widths 1200, 1240, … 1440 and seeds 1..7, so no two photos are alike and each column can be
    // told apart.
    for (int i = 0; i < 7; ++i)
        photos << cameraPhoto(1200 + 40 * i, 900, quint32(i + 1));
    const qint64 id = addVehicle(db, QStringLiteral("苏CA00001"), photos);
    QVERIFY(id > 0);
    // Seven photos give one row each in zhaopian and in yulan for this table and row id.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM zhaopian WHERE biao = 'cheliangxinxi' AND hang = ?"), {id}), 7);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM yulan WHERE biao = 'cheliangxinxi' AND hang = ?"), {id}), 7);
    // The row itself holds no photo.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM cheliangxinxi WHERE 车辆照片 IS NOT NULL OR 车主照片 IS NOT NULL")), 0);

    QObject owner;
    Query* q = openVehicle(db, QStringLiteral("苏CA00001"), &owner);
    QVERIFY(q);
    QStringList readFull;
    // Any statement on zhaopian that does not take length(tu) counts as reading a whole photo.
    setStatementObserver([&readFull](const QString& sql, const QVariantList&) {
        if (sql.contains(QStringLiteral("FROM zhaopian")) && !sql.contains(QStringLiteral("length(tu)")))
            readFull << sql;
    });
    for (int i = 0; i < 7; ++i) {
        // isNull and preview must be answered without a whole-photo read, which the empty readFull
        // below checks.
        QVERIFY(!q->isNull(kVehiclePhotos[i]));
        const QImage preview = photos::decodeJpeg(q->preview(kVehiclePhotos[i]));
        QVERIFY(!preview.isNull());
        QCOMPARE(qMax(preview.width(), preview.height()), photostore::kPreviewSide);
    }
    // Showing previews read no whole photo.
    QCOMPARE(readFull, QStringList());
    // blob() does fetch whole photos, so the observer must now have recorded at least one
    // statement.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(q->blob(kVehiclePhotos[i]), photos[i]);
    QVERIFY(!readFull.isEmpty());
    // The observer captures readFull by reference, so it must be cleared before this function
    // returns.
    setStatementObserver({});
}

void TestPhotoStore::statusChangeWritesNoPhotoPage()
{
    if (TempInstall::onServer())
        QSKIP("file only");
    // The same status change on a row of today and on a row of an earlier
    // version (photos inside the row): only the latter rewrites its photos.
    TempInstall inst;
    Database& db = inst.db();
    QList<QByteArray> photos;
    for (int i = 0; i < 7; ++i)
        photos << cameraPhoto(1000, 750, quint32(10 + i));
    QVERIFY(addVehicle(db, QStringLiteral("苏CA00001"), photos) > 0);
    QVERIFY(addOlderVehicle(db, QStringLiteral("苏CA00002"), photos.first()) > 0);
    // Whole 4096-byte units in the first photo; an older row rewrites its photo, so it must write
    // more pages than this.
    const qint64 photoPages = photos.first().size() / 4096;

    // Opens the row, reads the page counter, changes two text columns, posts, and returns the
    // pages written in between; it returns -1 on any failure.
    auto change = [&db](const QString& plate) {
        QObject owner;
        Query* q = openVehicle(db, plate, &owner);
        const qint64 before = pagesWritten(db);
        if (!q || !q->edit())
            return qint64(-1);
        q->setText(QStringLiteral("状态"), QStringLiteral("RUNNING"));
        q->setText(QStringLiteral("当前合同编号"), QStringLiteral("【租】202612170001"));
        if (!q->post())
            return qint64(-1);
        return pagesWritten(db) - before;
    };
    const qint64 today = change(QStringLiteral("苏CA00001"));
    const qint64 older = change(QStringLiteral("苏CA00002"));
    // A row of today must write only a few pages, well under the photo's own size.
    QVERIFY2(today >= 0 && today < 8, qPrintable(QString::number(today)));
    QVERIFY2(older > photoPages, qPrintable(QStringLiteral("%1 of %2").arg(older).arg(photoPages)));
}

void TestPhotoStore::replacingOrDeletingTakesThePreview()
{
    TempInstall inst;
    Database& db = inst.db();
    // first is landscape at 800x600 and second is portrait at 600x800, so the preview's shape
    // shows which photo it came from.
    const QByteArray first = cameraPhoto(800, 600, 1), second = cameraPhoto(600, 800, 2);
    QVERIFY(addVehicle(db, QStringLiteral("苏CA00001"), {first, first}) > 0);
    const qint64 other = addVehicle(db, QStringLiteral("苏CA00002"), {first});
    QVERIFY(other > 0);

    QObject owner;
    Query* q = openVehicle(db, QStringLiteral("苏CA00001"), &owner);
    QVERIFY(q && q->edit());
    q->setBlob(kVehiclePhotos[0], second);
    // A null value removes the photo in the second column, unlike replacing it with new bytes.
    q->setValue(kVehiclePhotos[1], QVariant());
    QVERIFY(q->post());
    // Reopens to read what post stored; the earlier query stays owned by owner.
    q = openVehicle(db, QStringLiteral("苏CA00001"), &owner);
    QCOMPARE(q->blob(kVehiclePhotos[0]), second);
    const QImage preview = photos::decodeJpeg(q->preview(kVehiclePhotos[0]));
    // The 600x800 photo's preview keeps its 3:4 portrait shape at 300x400.
    QCOMPARE(preview.size(), QSize(300, 400)); // the new photo's shape
    QVERIFY(q->isNull(kVehiclePhotos[1]));
    QVERIFY(q->preview(kVehiclePhotos[1]).isNull());
    // The new photo's preview plus the other vehicle's one; the removed photo's preview is gone.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM yulan WHERE biao = 'cheliangxinxi'")), 2);

    // Deleting the row takes its photos and previews in the same statement;
    // the other vehicle keeps its own.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE 车牌号码 = ?"), {QStringLiteral("苏CA00001")}));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM zhaopian")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM yulan")), 1);
    // The only photo row left must belong to the other vehicle.
    QCOMPARE(count(db, QStringLiteral("SELECT hang FROM zhaopian")), other);
}

void TestPhotoStore::olderRowsAreReadThenMovedOnce()
{
    TempInstall inst;
    Database& db = inst.db();
    const QByteArray photo = cameraPhoto(900, 600, 7);
    // Plates 苏CA00000 to 苏CA00008 (five digits, zero-padded), giving 9 rows × 2 photos = 18 to
    // move.
    for (int i = 0; i < 9; ++i)
        QVERIFY(addOlderVehicle(db, QStringLiteral("苏CA%1").arg(i, 5, 10, QLatin1Char('0')), photo) > 0);

    // Before the move the desks read the row's own copy, and a preview
    // shown is made and kept.
    QObject owner;
    Query* q = openVehicle(db, QStringLiteral("苏CA00003"), &owner);
    QVERIFY(q);
    QCOMPARE(q->blob(QStringLiteral("车主照片")), photo);
    QVERIFY(!photos::decodeJpeg(q->preview(QStringLiteral("车主照片"))).isNull());
    // Showing that one preview stored exactly one yulan row while the photo was still in its row.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM yulan")), 1);

    const bool file = !TempInstall::onServer();
    const qint64 size = file ? QFileInfo(inst.dbFile()).size() : 0;
    qint64 moved = 0, made = 0;
    // {} passes no progress callback; the number of photos moved comes back through moved.
    QVERIFY(photostore::movePhotosOutOfRows(db, {}, &moved));
    QCOMPARE(moved, 18);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM cheliangxinxi WHERE 车辆照片 IS NOT NULL OR 车主照片 IS NOT NULL")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM zhaopian WHERE tu = ?"), {photo}), 18);
    // The pages the photos leave take the next ones: the file does not double.
    if (file)
        QVERIFY2(QFileInfo(inst.dbFile()).size() < size + size / 3, qPrintable(QString::number(QFileInfo(inst.dbFile()).size())));
    QVERIFY(photostore::buildPreviews(db, {}, &made));
    QCOMPARE(made, 18); // the preview made from the row's copy goes with the move
    q = openVehicle(db, QStringLiteral("苏CA00003"), &owner);
    QCOMPARE(q->blob(QStringLiteral("车主照片")), photo);
    // A second run has nothing left to do.
    QVERIFY(photostore::movePhotosOutOfRows(db, {}, &moved));
    QVERIFY(photostore::buildPreviews(db, {}, &made));
    QCOMPARE(moved + made, 0);
    if (!file)
        return;
    QVariant check;
    QVERIFY(db.scalar(QStringLiteral("PRAGMA integrity_check"), {}, &check));
    QCOMPARE(check.toString(), QStringLiteral("ok"));
}

void TestPhotoStore::undecodablePhotoGetsAnEmptyPreview()
{
    TempInstall inst;
    Database& db = inst.db();
    QByteArray broken = cameraPhoto(640, 480, 3);
    // Cut to a third of its bytes: still stored as a photo, but unusable as a picture.
    broken.truncate(broken.size() / 3);
    QVERIFY(addVehicle(db, QStringLiteral("苏CA00001"), {broken}) > 0);
    QObject owner;
    Query* q = openVehicle(db, QStringLiteral("苏CA00001"), &owner);
    const QByteArray preview = q->preview(kVehiclePhotos[0]);
    // A non-null empty preview is different from the null one returned for a column with no photo.
    QVERIFY(!preview.isNull());
    QVERIFY(preview.isEmpty());
    // The stored bytes stay as they were given.
    QCOMPARE(q->blob(kVehiclePhotos[0]), broken);
}

void TestPhotoStore::previewBuildResumesAfterAKill()
{
    if (TempInstall::onServer())
        QSKIP("file only");
    TempInstall inst;
    Database& db = inst.db();
    const QByteArray photo = cameraPhoto(700, 500, 5);
    // 20 older rows × 2 photos give the 40 previews counted below.
    for (int i = 0; i < 20; ++i)
        QVERIFY(addOlderVehicle(db, QStringLiteral("苏CB%1").arg(i, 5, 10, QLatin1Char('0')), photo) > 0);
    { Status ms = photostore::movePhotosOutOfRows(db); QVERIFY2(ms, qPrintable(ms.error())); }
    const QString file = inst.dbFile(), key = inst.password();
    // The database is closed so the child process can open the same file.
    db.close();

    // Another process builds previews and is killed after two slices.
    QProcess child;
    // Runs this same test binary; main sees the flag and goes into the child branch instead of
    // running the tests.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--build-previews-then-die"), file, key});
    QVERIFY(child.waitForFinished(60000));
    // SIGKILL ends the child as a crash, while the child's return codes 3 and 4 would be normal
    // exits and fail this check.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    Database again;
    QVERIFY(again.open(file, key, false));
    const qint64 kept = count(again, QStringLiteral("SELECT count(*) FROM yulan"));
    // Some but not all previews survived the kill: the slices before it were committed.
    QVERIFY2(kept > 0 && kept < 40, qPrintable(QString::number(kept)));
    qint64 made = 0;
    QVERIFY(photostore::buildPreviews(again, {}, &made));
    // Together the kept and the newly made previews come to exactly 40, so none was lost or made
    // twice.
    QCOMPARE(kept + made, 40);
    QVERIFY(photostore::buildPreviews(again, {}, &made));
    QCOMPARE(made, 0);
    QVariant check;
    QVERIFY(again.scalar(QStringLiteral("PRAGMA integrity_check"), {}, &check));
    QCOMPARE(check.toString(), QStringLiteral("ok"));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Child mode, whose arguments are the database file and its key. It returns 3 if the open
    // fails and 4 if the build finishes without the kill.
    if (argc == 4 && !qstrcmp(argv[1], "--build-previews-then-die")) {
        Database own;
        if (!own.open(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), false))
            return 3;
        int slices = 0;
        // SIGKILL cannot be caught, so no cleanup or commit runs after the second progress call.
        photostore::buildPreviews(own, [&slices](qint64, qint64) {
            if (++slices == 2)
                ::kill(::getpid(), SIGKILL);
        });
        return 4;
    }
    if (argc == 4 && !qstrcmp(argv[1], "--build-small-previews-then-die")) {
        Database own;
        if (!own.open(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), false))
            return 3;
        // Kills on the first progress call, so only the work done before it can remain.
        photostore::buildSmallPreviews(own, [](qint64, qint64) { ::kill(::getpid(), SIGKILL); });
        return 4;
    }
    TestPhotoStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_photostore.moc"

void TestPhotoStore::preparedPreviewIsTheStoredPhotosOwn()
{
    // Two photos of the same length and shape but other pictures: a preview
    // made ahead for one never goes with the other.
    auto plain = [](QColor colour) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(colour);
        return photos::encodeJpeg(image, 90);
    };
    // Two single-colour 1600x1200 pictures, padded to the same length below.
    QByteArray red = plain(Qt::red), blue = plain(Qt::blue);
    const qsizetype length = qMax(red.size(), blue.size());
    red.append(QByteArray(length - red.size(), '\0')); // past the end marker: ignored by decoders
    blue.append(QByteArray(length - blue.size(), '\0'));
    QCOMPARE(red.size(), blue.size());

    TempInstall inst;
    Database& db = inst.db();
    // Prepares a preview for red before any vehicle exists; blue, which has the same length and
    // shape, is stored first.
    photostore::preparePreview(red);
    QVERIFY(addVehicle(db, QStringLiteral("苏CA00001"), {blue}) > 0);
    QVERIFY(addVehicle(db, QStringLiteral("苏CA00002"), {red}) > 0);
    QObject owner;
    for (const auto& [plate, wantRed] : {std::pair{QStringLiteral("苏CA00001"), false}, std::pair{QStringLiteral("苏CA00002"), true}}) {
        Query* q = openVehicle(db, plate, &owner);
        QVERIFY(q);
        const QByteArray stored = q->preview(kVehiclePhotos[0]);
        // The stored preview is the one the stored photo gives.
        QCOMPARE(stored, photostore::makePreview(q->blob(kVehiclePhotos[0])));
        const QColor centre = photos::decodeJpeg(stored).pixelColor(200, 150);
        // The sampled pixel must be plainly red or plainly blue, so a preview swapped between the
        // two photos fails.
        QVERIFY2(wantRed ? centre.red() > 200 && centre.blue() < 50 : centre.blue() > 200 && centre.red() < 50,
                 qPrintable(plate));
    }
}

void TestPhotoStore::smallPreviewsFollowThePhoto()
{
    TempInstall inst;
    Database& db = inst.db();
    const QByteArray wide = cameraPhoto(800, 600, 11), tall = cameraPhoto(600, 800, 12);
    const qint64 id = addVehicle(db, QStringLiteral("苏CA00001"), {wide, wide, wide});
    const qint64 other = addVehicle(db, QStringLiteral("苏CA00002"), {wide});
    QVERIFY(id > 0 && other > 0);
    // One small preview per photo written: three for this row.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM xiaotu WHERE biao = 'cheliangxinxi' AND hang = ?"), {id}), 3);

    QObject owner;
    Query* q = openVehicle(db, QStringLiteral("苏CA00001"), &owner);
    QVERIFY(q);
    // With true, preview() returns the small preview: 800x600 gives 128x96.
    QCOMPARE(photos::decodeJpeg(q->preview(kVehiclePhotos[0], true)).size(), QSize(128, 96));

    // Replaced and removed photos take their small previews along.
    QVERIFY(q->edit());
    q->setBlob(kVehiclePhotos[0], tall);
    q->setValue(kVehiclePhotos[1], QVariant());
    QVERIFY(q->post());
    q = openVehicle(db, QStringLiteral("苏CA00001"), &owner);
    // The replacing portrait photo's small preview is 96x128.
    QCOMPARE(photos::decodeJpeg(q->preview(kVehiclePhotos[0], true)).size(), QSize(96, 128));
    QVERIFY(q->preview(kVehiclePhotos[1], true).isNull());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM xiaotu WHERE hang = ?"), {id}), 2);

    // One missing (a row written by an earlier version) is made from the
    // preview when shown, and kept.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM xiaotu WHERE hang = ? AND lie = ?"), {id, kVehiclePhotos[2]}));
    QStringList readFull;
    setStatementObserver([&readFull](const QString& sql, const QVariantList&) {
        if (sql.contains(QStringLiteral("FROM zhaopian")) && !sql.contains(QStringLiteral("length(tu)")))
            readFull << sql;
    });
    const QByteArray made = q->preview(kVehiclePhotos[2], true);
    setStatementObserver({});
    // readFull being empty shows the small preview was made without reading the photo itself.
    QCOMPARE(readFull, QStringList()); // made from the preview, not the photo
    QCOMPARE(photos::decodeJpeg(made).size(), QSize(128, 96));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM xiaotu WHERE hang = ? AND lie = ?"), {id, kVehiclePhotos[2]}), 1);
    // A second call returns the same bytes that were kept.
    QCOMPARE(q->preview(kVehiclePhotos[2], true), made);

    // Deleting the row deletes them; the other vehicle keeps its own.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE 车牌号码 = ?"), {QStringLiteral("苏CA00001")}));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM xiaotu")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT hang FROM xiaotu")), other);
}

void TestPhotoStore::smallPreviewBuildResumesAfterAKill()
{
    if (TempInstall::onServer())
        QSKIP("file only");
    TempInstall inst;
    Database& db = inst.db();
    // More previews than one slice of small ones.
    const QByteArray photo = cameraPhoto(320, 240, 6);
    for (int i = 0; i < 40; ++i)
        QVERIFY(addOlderVehicle(db, QStringLiteral("苏CB%1").arg(i, 5, 10, QLatin1Char('0')), photo) > 0);
    QVERIFY(photostore::movePhotosOutOfRows(db));
    QVERIFY(photostore::buildPreviews(db));
    // buildPreviews makes no small previews here; those are left to buildSmallPreviews.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM xiaotu")), 0);
    const QString file = inst.dbFile(), key = inst.password();
    db.close();

    // Another process is killed after its first slice: that slice stays.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--build-small-previews-then-die"), file, key});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    Database again;
    QVERIFY(again.open(file, key, false));
    const qint64 kept = count(again, QStringLiteral("SELECT count(*) FROM xiaotu"));
    // Between 1 and 79 small previews survived the kill.
    QVERIFY2(kept > 0 && kept < 80, qPrintable(QString::number(kept)));
    qint64 made = 0;
    QVERIFY(photostore::buildSmallPreviews(again, {}, &made));
    QCOMPARE(kept + made, 80);
    QVERIFY(photostore::buildSmallPreviews(again, {}, &made));
    QCOMPARE(made, 0);
    // Every small preview row pairs with a yulan row on (biao, hang, lie).
    QCOMPARE(count(again, QStringLiteral("SELECT count(*) FROM xiaotu x JOIN yulan y USING (biao, hang, lie)")), 80);
    QVariant check;
    QVERIFY(again.scalar(QStringLiteral("PRAGMA integrity_check"), {}, &check));
    QCOMPARE(check.toString(), QStringLiteral("ok"));
}

void TestPhotoStore::olderServerDatabaseGetsSmallPreviews()
{
    if (!TempInstall::onServer())
        QSKIP("server only");
    TempInstall inst;
    Database& db = inst.db();
    // The server database as the version before laid it out: no small
    // previews' table, and a trigger function that knows nothing of it.
    db.close();
    {
        // A direct PostgreSQL connection, bypassing Database, used to set the tables back the way
        // the comment above describes.
        pg::Connection c;
        QVERIFY(c.connect(inst.server()));
        QVERIFY(c.exec(QStringLiteral("DROP TABLE xiaotu")));
        // The trigger function is replaced with one that deletes only from zhaopian and yulan;
        // $body$ is PostgreSQL dollar quoting.
        QVERIFY(c.exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION zhaopian_delete() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
            "DELETE FROM zhaopian WHERE biao = TG_TABLE_NAME AND hang = OLD.\"__rowid\"; "
            "DELETE FROM yulan WHERE biao = TG_TABLE_NAME AND hang = OLD.\"__rowid\"; RETURN NULL; END $body$")));
    }

    // A desk opening it brings it up to date, and works with it.
    Database desk;
    // Opening through openServer must recreate xiaotu and the trigger function, or the counts
    // below fail.
    const Status opened = desk.openServer(inst.server());
    QVERIFY2(opened, qPrintable(opened.error()));
    const qint64 id = addVehicle(desk, QStringLiteral("苏CA00001"), {cameraPhoto(640, 480, 9)});
    QVERIFY(id > 0);
    QCOMPARE(count(desk, QStringLiteral("SELECT count(*) FROM xiaotu WHERE hang = ?"), {id}), 1);
    QVERIFY(desk.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE 车牌号码 = ?"), {QStringLiteral("苏CA00001")}));
    // The row delete now also clears xiaotu, so the updated trigger function covers it.
    QCOMPARE(count(desk, QStringLiteral("SELECT count(*) FROM xiaotu")), 0);
    // A second desk finds it as it is.
    Database second;
    // Opening a database that is already up to date must succeed too.
    QVERIFY(second.openServer(inst.server()));
}
