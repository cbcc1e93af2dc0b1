#include "appfixture.h"
#include "jpeg.h"
#include "modal.h"
#include "photocommands.h"
#include "photoslot.h"
#include "photostore.h"
#include "registrationpanel.h"
#include "statementlog.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <turbojpeg.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray bigJpeg(int w, int h, QColor color = QColor(30, 120, 200))
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 80);
    return bytes;
}

// Files of this process cannot grow past a few bytes while it lives: writes
// then fail as on a full disk.
struct FullDisk {
    rlimit saved{};
    explicit FullDisk(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &saved); }
};

// A JPEG whose frame header claims another size than its data has.
QByteArray claimedSize(const QByteArray& jpeg, int w, int h)
{
    QByteArray bytes = jpeg;
    for (int i = 2; i + 9 < bytes.size(); ++i)
        if (uchar(bytes[i]) == 0xFF && (uchar(bytes[i + 1]) == 0xC0 || uchar(bytes[i + 1]) == 0xC2)) {
            bytes[i + 5] = char(h >> 8);
            bytes[i + 6] = char(h & 0xFF);
            bytes[i + 7] = char(w >> 8);
            bytes[i + 8] = char(w & 0xFF);
            break;
        }
    return bytes;
}

// A "scan bomb": a valid progressive JPEG of a plain grey picture whose last
// scan (a refinement of few bytes) is repeated scans times. Decoders pass
// over every coefficient of the picture for each scan, so the work grows
// with scans times pixels while the file stays small.
QByteArray scanBomb(int w, int h, int scans)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(128, 128, 128));
    tjhandle c = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(c, img.constBits(), w, int(img.bytesPerLine()), h, TJPF_BGRX, &out, &size,
                                   TJSAMP_420, 80, TJFLAG_PROGRESSIVE);
    tjDestroy(c);
    if (failed)
        return {};
    const QByteArray progressive(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    const qsizetype last = progressive.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const QByteArray scan = progressive.mid(last, progressive.size() - 2 - last);
    return progressive.left(progressive.size() - 2) + scan.repeated(scans) + QByteArray("\xFF\xD9", 2);
}

} // namespace

class TestPhotos : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f = std::make_unique<AppFixture>();
        panel = f->openRegistration();
    }
    void cleanup() { f.reset(); }

    void scaledDecodeAndEncode();
    void cameraPhotoDecodesInTheBackground();
    void heldSlotDecodesWhenShownOrCopied();
    void pictureShownAgainIsTheOneGiven();
    void importKeepsBytesAndSetsMarker_data();
    void importKeepsBytesAndSetsMarker();
    void nonJpegIsRefused();
    void nullColumnShowsPlaceholder();
    void takeOverSetsOwnerMarker();
    void exportNames_data();
    void exportNames();
    void zoomWindow();
    void damagedPlaceholderIsReported();
    void exportToFullDiskReportsFailure();
    void placeholderFoundInAnyCase();
    void unusableJpegIsRefused_data();
    void unusableJpegIsRefused();
    void scanBombIsRefused_data();
    void scanBombIsRefused();
    void storedScanBombShowsBadPicture();
    void portraitKeepsItsRatio_data();
    void portraitKeepsItsRatio();
    void desksShowPreviewsOnly_data();
    void desksShowPreviewsOnly();
    void printReadsTheWholePhoto();
    void smallSlotGrownShowsThePreview();

private:
    // A vehicle in the given state with seven stored photos, its renter
    // with a photo and an open rental; returns the vehicle photo's bytes.
    QByteArray addVehicleWithPhotos(const QString& state);
    // Counts the statements that read a whole photo (not its length).
    void countWholeReads(QStringList* reads)
    {
        store::setStatementObserver([reads](const QString& sql, const QVariantList& params) {
            if (sql.contains(QStringLiteral("FROM zhaopian")) && !sql.contains(QStringLiteral("length(tu)")))
                *reads << params.value(2).toString();
        });
    }
    PhotoSlot* slot(const char* name) { return f->find<PhotoSlot>(QString::fromLatin1(name)); }
    std::unique_ptr<AppFixture> f;
    RegistrationPanel* panel = nullptr;
    QTemporaryDir dir;
};

void TestPhotos::scaledDecodeAndEncode()
{
    const QByteArray bytes = bigJpeg(1600, 1200);
    const QImage small = photos::decodeJpeg(bytes, QSize(132, 99));
    QVERIFY(small.width() >= 132 && small.height() >= 99);
    QVERIFY(small.width() <= 400);
    QCOMPARE(photos::decodeJpeg(bytes).size(), QSize(1600, 1200));

    // For a box, the decode covers the picture as the box shows it (shape
    // kept), not the whole box: a landscape preview in a portrait slot
    // decodes at a quarter, not at half.
    const QByteArray preview = bigJpeg(400, 300);
    const struct {
        QSize box, decoded;
    } boxes[] = {
        {{64, 89}, {100, 75}},   // portrait box: its width binds
        {{300, 60}, {100, 75}},  // wide box: its height binds
        {{240, 180}, {250, 188}}, // five eighths
        {{400, 300}, {400, 300}},
        {{800, 800}, {400, 300}}, // never above the picture
    };
    for (const auto& b : boxes)
        QCOMPARE(photos::decodeForBox(preview, b.box).size(), b.decoded);
    QString error;
    QVERIFY(photos::decodeJpeg("not a picture", {}, &error).isNull());
    QVERIFY(!error.isEmpty());
    const QByteArray encoded = photos::encodeJpeg(small, 30);
    QVERIFY(photos::isJpeg(encoded));
    QCOMPARE(photos::decodeJpeg(encoded).size(), small.size());

    // A camera frame without bytes is stored encoded; bytes stay as given.
    PhotoSlot s(QStringLiteral("x"), QString());
    s.setPicture(small);
    QVERIFY(photos::isJpeg(s.jpegBytes()));
    QVERIFY(s.setBytes(bytes));
    QCOMPARE(s.jpegBytes(), bytes);
}

void TestPhotos::heldSlotDecodesWhenShownOrCopied()
{
    // A slot hidden on purpose holds a picture for later: it queues no
    // decode beside the slots shown, and shows its picture once copied into
    // a shown slot or shown itself.
    QWidget host;
    host.resize(400, 200);
    auto* held = new PhotoSlot(QStringLiteral("held"), QString(), &host);
    auto* shown = new PhotoSlot(QStringLiteral("shown"), QString(), &host);
    held->setGeometry(0, 0, 160, 120);
    shown->setGeometry(200, 0, 160, 120);
    held->hide();
    host.show();
    const auto centre = [](PhotoSlot* s) { return s->grab().toImage().pixelColor(80, 60); };

    QVERIFY(held->setBytes(bigJpeg(640, 480, Qt::green)));
    QVERIFY(!held->decoding());
    shown->copyFrom(held);
    QTRY_VERIFY(!shown->decoding());
    QVERIFY(centre(shown).green() > 200 && centre(shown).red() < 50);

    QVERIFY(held->setBytes(bigJpeg(640, 480, Qt::blue)));
    QVERIFY(!held->decoding());
    held->setVisible(true);
    QVERIFY(held->decoding());
    QTRY_VERIFY(!held->decoding());
    QVERIFY(centre(held).blue() > 200 && centre(held).red() < 50);
}

void TestPhotos::cameraPhotoDecodesInTheBackground()
{
    PhotoSlot s(QStringLiteral("x"), QString());
    s.resize(160, 120);
    auto centre = [&s] { return s.grab().toImage().pixelColor(80, 60); };
    const QByteArray red = bigJpeg(2592, 1944, Qt::red);
    QVERIFY(s.setBytes(red));
    QCOMPARE(s.jpegBytes(), red);
    QTRY_VERIFY(!s.decoding());
    QVERIFY(centre().red() > 200 && centre().blue() < 50);

    // A picture set while an older decode is under way is not overwritten
    // when that decode comes back; broken bytes leave the slot as it was.
    QVERIFY(s.setBytes(bigJpeg(2592, 1944, Qt::green)));
    QVERIFY(s.setBytes(bigJpeg(320, 240, Qt::blue)));
    QVERIFY(!s.setBytes(QByteArray("\xFF\xD8\xFF broken")));
    QTest::qWait(300);
    QVERIFY(!s.decoding());
    QVERIFY(centre().blue() > 200 && centre().green() < 50);
    QCOMPARE(s.jpegBytes(), bigJpeg(320, 240, Qt::blue));
}

void TestPhotos::pictureShownAgainIsTheOneGiven()
{
    // Pictures decoded lately are shown again without a decode; two photos
    // of the same length and shape but other pictures are never mixed up.
    QByteArray red = bigJpeg(800, 600, Qt::red), blue = bigJpeg(800, 600, Qt::blue);
    const qsizetype length = qMax(red.size(), blue.size());
    red.append(QByteArray(length - red.size(), '\0')); // past the end marker: ignored by decoders
    blue.append(QByteArray(length - blue.size(), '\0'));
    PhotoSlot s(QStringLiteral("x"), QString());
    s.resize(160, 120);
    auto centre = [&s] { return s.grab().toImage().pixelColor(80, 60); };
    for (int round = 0; round < 2; ++round)
        for (const QByteArray* bytes : {&red, &blue}) {
            QVERIFY(s.setBytes(*bytes));
            QTRY_VERIFY(!s.decoding());
            const bool isRed = bytes == &red;
            QVERIFY2(isRed ? centre().red() > 200 && centre().blue() < 50 : centre().blue() > 200 && centre().red() < 50,
                     qPrintable(QStringLiteral("round %1").arg(round)));
        }

    // A pinned picture (a placeholder) stays decoded after many newer
    // pictures and a forget: shown again, it needs no decode at all; the
    // unpinned one is decoded again.
    photos::pinDecoded(red);
    QVERIFY(s.setBytes(red));
    QTRY_VERIFY(!s.decoding());
    for (int i = 0; i < 40; ++i) {
        QVERIFY(s.setBytes(bigJpeg(320 + i, 240, QColor(i, 200, 40))));
        QTRY_VERIFY(!s.decoding());
    }
    photos::forgetDecoded();
    QVERIFY(s.setBytes(red));
    QVERIFY(!s.decoding());
    QVERIFY(centre().red() > 200 && centre().blue() < 50);
    QVERIFY(s.setBytes(blue));
    QVERIFY(s.decoding());
}

void TestPhotos::importKeepsBytesAndSetsMarker_data()
{
    QTest::addColumn<QString>("slotName");
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<QString>("owner");
    QTest::newRow("first vehicle slot") << "Image2" << "JPG000" << "";
    QTest::newRow("fourth vehicle slot") << "Image28" << "JPG000" << "";
    QTest::newRow("owner slot") << "Image9" << "" << "JPG111";
}

void TestPhotos::importKeepsBytesAndSetsMarker()
{
    QFETCH(QString, slotName);
    QFETCH(QString, vehicle);
    QFETCH(QString, owner);
    const QByteArray bytes = bigJpeg(800, 600);
    QFile file(dir.filePath("car.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    f->dialogs.files << file.fileName();
    QTest::mouseClick(slot(qPrintable(slotName)), Qt::LeftButton);
    QCOMPARE(f->dialogs.calls.last().kind, QStringLiteral("open"));
    QCOMPARE(f->dialogs.calls.last().text, QStringLiteral("JPG图片 (*.jpg)"));
    QCOMPARE(slot(qPrintable(slotName))->jpegBytes(), bytes);
    QCOMPARE(panel->vehicleMarker(), vehicle);
    QCOMPARE(panel->ownerMarker(), owner);
}

void TestPhotos::nonJpegIsRefused()
{
    QFile file(dir.filePath("notes.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text pretending to be a picture");
    file.close();
    const QByteArray before = slot("Image2")->jpegBytes();
    f->dialogs.files << file.fileName();
    QTest::mouseClick(slot("Image2"), Qt::LeftButton);
    QCOMPARE(slot("Image2")->jpegBytes(), before);
    QCOMPARE(panel->vehicleMarker(), QString());
    QVERIFY(f->dialogs.texts().last().contains(QStringLiteral("不是可用的JPG图片")));
    // Cancelling changes nothing and says nothing.
    const int calls = int(f->dialogs.texts().size());
    QTest::mouseClick(slot("Image2"), Qt::LeftButton);
    QCOMPARE(f->dialogs.texts().size(), calls);
}

void TestPhotos::nullColumnShowsPlaceholder()
{
    store::Database& db = f->window->database();
    QVERIFY(db.exec("INSERT INTO cheliangxinxi (车牌号码, 车辆照片) VALUES ('苏CA1', ?)", {bigJpeg(64, 48)}));
    store::Query q(&db);
    q.setSql("SELECT 车辆照片, 车辆照片2 FROM cheliangxinxi");
    QVERIFY(q.open());
    PhotoSlot s(QStringLiteral("s"), QString());
    const QByteArray placeholder = photos::Placeholders(f->install.dataPath()).vehicle();
    QVERIFY(photos::ShowPhotoOrPlaceholder(q, "车辆照片2", &s, placeholder));
    QCOMPARE(s.bytes(), placeholder);
    QVERIFY(photos::ShowPhotoOrPlaceholder(q, "车辆照片", &s, placeholder));
    QCOMPARE(s.bytes(), q.blob("车辆照片"));
    QVERIFY(photos::ReadPhotoField(q, "车辆照片2", &s));
    QVERIFY(s.isEmpty());
}

void TestPhotos::takeOverSetsOwnerMarker()
{
    const QByteArray frame = bigJpeg(320, 240);
    QVERIFY(slot("Image16")->setBytes(frame));
    QTest::mouseClick(slot("Image16"), Qt::LeftButton);
    QCOMPARE(slot("Image9")->jpegBytes(), frame);
    QCOMPARE(panel->ownerMarker(), QStringLiteral("JPG111"));
    QCOMPARE(panel->vehicleMarker(), QString());
    QCOMPARE(slot("Image2")->jpegBytes(), photos::Placeholders(f->install.dataPath()).vehicle());
}

void TestPhotos::exportNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("as proposed") << "" << "车主_张三_320811197001010011_3.jpg";
    QTest::newRow("typed with extension") << "mine.jpg" << "mine.jpg.jpg";
}

void TestPhotos::exportNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    // Without a name nothing is asked.
    QTest::mouseClick(slot("Image16"), Qt::RightButton);
    QVERIFY(f->dialogs.calls.isEmpty());

    f->find<QLineEdit>("Edit17")->setText("张三");
    f->find<QLineEdit>("Edit19")->setText("320811197001010011");
    f->dialogs.files << dir.filePath(typed.isEmpty() ? "车主_张三_320811197001010011_3" : typed);
    QTest::mouseClick(slot("Image16"), Qt::RightButton);
    QCOMPARE(f->dialogs.calls.first().kind, QStringLiteral("save"));
    QCOMPARE(f->dialogs.calls.first().text, QStringLiteral("车主_张三_320811197001010011_3"));
    QVERIFY(QFile::exists(dir.filePath(written)));
    QCOMPARE(f->dialogs.texts(), QStringList{QStringLiteral("该车主照片成功导出！    ")});
    QCOMPARE(f->dialogs.calls.last().title, QStringLiteral("提示信息"));
}

void TestPhotos::zoomWindow()
{
    QVERIFY(slot("Image26")->setBytes(bigJpeg(640, 480)));
    bool seen = false;
    whenModal([&](QWidget* w) {
        seen = true;
        auto* zoom = qobject_cast<ZoomWindow*>(w);
        QVERIFY(zoom);
        QCOMPARE(zoom->windowTitle(), QStringLiteral("图像放大"));
        QCOMPARE(zoom->size(), QSize(352, 236));
        QCOMPARE(zoom->picture().size(), QSize(640, 480));
        QTest::mouseClick(zoom, Qt::RightButton);
        QVERIFY(!zoom->stretched());
        QTest::mouseClick(zoom, Qt::LeftButton);
    });
    QTest::mouseClick(slot("Image26"), Qt::RightButton);
    QVERIFY(seen);
    QVERIFY(!f->window->zoomWindow()->isVisible());
    QVERIFY(!f->window->zoomWindow()->stretched()); // the mode is kept
}

void TestPhotos::damagedPlaceholderIsReported()
{
    f.reset();
    AppFixture broken(false);
    QFile person(broken.install.dataPath() + "/sys001.jpg");
    QVERIFY(person.open(QIODevice::WriteOnly | QIODevice::Truncate));
    person.write("damaged");
    person.close();
    if (TempInstall::onServer())
        broken.signInAsManager();
    QVERIFY(broken.window->startUp());
    broken.openBusiness(0);
    QCOMPARE(broken.dialogs.texts().size(), 1);
    QVERIFY(broken.dialogs.texts().first().startsWith("无法显示图片 data/sys001.jpg"));
    // The vehicle slots still show their placeholder.
    QCOMPARE(broken.window->findChild<PhotoSlot*>("Image2")->jpegBytes(),
             photos::Placeholders(broken.install.dataPath()).vehicle());
}


void TestPhotos::exportToFullDiskReportsFailure()
{
    f->find<QLineEdit>("Edit17")->setText("张三");
    f->find<QLineEdit>("Edit19")->setText("320811197001010011");
    QVERIFY(slot("Image16")->setBytes(bigJpeg(320, 240)));
    QTemporaryDir here;
    const QString target = here.filePath("old.jpg");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the earlier export");
    old.close();
    f->dialogs.files << here.filePath("old");
    {
        FullDisk full(64);
        QTest::mouseClick(slot("Image16"), Qt::RightButton);
    }
    QCOMPARE(f->dialogs.texts().size(), 1);
    QVERIFY2(f->dialogs.texts().first().startsWith(QStringLiteral("无法写入文件")), qPrintable(f->dialogs.texts().first()));
    // The file of that name is whole, as it was; no staged file remains.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the earlier export"));
    QCOMPARE(QDir(here.path()).entryList(QDir::Files), QStringList{"old.jpg"});
}

void TestPhotos::placeholderFoundInAnyCase()
{
    f.reset();
    AppFixture upper(false);
    const QString data = upper.install.dataPath();
    QVERIFY(QFile::rename(data + "/sys000.jpg", data + "/SYS000.JPG"));
    if (TempInstall::onServer())
        upper.signInAsManager();
    QVERIFY(upper.window->startUp());
    upper.openBusiness(0);
    QVERIFY(upper.dialogs.texts().isEmpty());
    QFile file(data + "/SYS000.JPG");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(upper.window->findChild<PhotoSlot*>("Image2")->jpegBytes(), file.readAll());
}

void TestPhotos::unusableJpegIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("target"); // empty: full size, as the zoom and the page decode
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error");
    const QByteArray small = bigJpeg(64, 48);
    const qint64 fifty = qint64(50) * 1000 * 1000;
    QTest::newRow("30000x30000 for a slot") << claimedSize(small, 30000, 30000) << QSize(160, 120) << fifty
                                            << QStringLiteral("图片过大");
    QTest::newRow("20000x20000 full size") << claimedSize(small, 20000, 20000) << QSize() << fifty
                                           << QStringLiteral("图片过大");
    QTest::newRow("65500x65500 header") << claimedSize(small, 65500, 65500) << QSize(160, 120) << fifty
                                        << QStringLiteral("图片过大");
    QTest::newRow("limit from the settings") << small << QSize() << qint64(1000) << QStringLiteral("图片过大");
    QTest::newRow("7000x7000 claimed, data ends") << claimedSize(small, 7000, 7000) << QSize(160, 120) << fifty
                                                  << QStringLiteral("Premature end");
    const QByteArray photo = bigJpeg(640, 480);
    QTest::newRow("truncated") << photo.left(photo.size() / 2) << QSize(160, 120) << fifty
                               << QStringLiteral("Premature end");
}

void TestPhotos::unusableJpegIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, target);
    QFETCH(qint64, limit);
    QFETCH(QString, error);
    photos::setPixelLimit(limit);
    QString why;
    const QImage image = photos::decodeJpeg(bytes, target, &why);
    QVERIFY(image.isNull());
    QVERIFY2(why.contains(error, Qt::CaseInsensitive), qPrintable(why));
    // Import refuses it with the usual message; the slot keeps its picture.
    QFile file(dir.filePath("bomb.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QByteArray before = slot("Image2")->jpegBytes();
    f->dialogs.files << file.fileName();
    QTest::mouseClick(slot("Image2"), Qt::LeftButton);
    photos::setPixelLimit(qint64(50) * 1000 * 1000);
    QCOMPARE(slot("Image2")->jpegBytes(), before);
    QVERIFY(f->dialogs.texts().last().contains(QStringLiteral("不是可用的JPG图片")));
}

void TestPhotos::scanBombIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Beyond the scan limit at any size; within it, too many scans for the
    // size of the picture.
    QTest::newRow("20000 scans of 640x480") << scanBomb(640, 480, 20000);
    QTest::newRow("600 scans of 64x48") << scanBomb(64, 48, 600);
    QTest::newRow("300 scans of 4000x3000") << scanBomb(4000, 3000, 300);
}

void TestPhotos::scanBombIsRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    QVERIFY2(bytes.size() < 1024 * 1024, qPrintable(QString::number(bytes.size())));
    QString why;
    QSize size;
    QVERIFY(!photos::jpegSize(bytes, &size, &why));
    QVERIFY2(why.contains(QStringLiteral("扫描次数过多")), qPrintable(why));
    why.clear();
    QVERIFY(photos::decodeJpeg(bytes, QSize(160, 120), &why).isNull());
    QVERIFY2(why.contains(QStringLiteral("扫描次数过多")), qPrintable(why));

    // Import refuses it with the bad-picture message; the slot keeps its picture.
    QFile file(dir.filePath("bomb.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QByteArray before = slot("Image2")->jpegBytes();
    f->dialogs.files << file.fileName();
    QTest::mouseClick(slot("Image2"), Qt::LeftButton);
    QCOMPARE(slot("Image2")->jpegBytes(), before);
    QCOMPARE(panel->vehicleMarker(), QString());
    QVERIFY(f->dialogs.texts().last().contains(QStringLiteral("不是可用的JPG图片")));

    // The same picture with its ordinary few scans is a photo like any other.
    const QByteArray honest = scanBomb(640, 480, 0);
    QVERIFY(photos::jpegSize(honest, &size));
    QCOMPARE(photos::decodeJpeg(honest, QSize(160, 120)).isNull(), false);
    // A header that cannot be read leaves the next picture's read unharmed.
    QVERIFY(!photos::jpegSize(honest.left(40), &size));
    size = QSize();
    QVERIFY(photos::jpegSize(honest, &size));
    QCOMPARE(size, QSize(640, 480));
}

void TestPhotos::storedScanBombShowsBadPicture()
{
    // A scan bomb already stored in a row: the slot holds it as a picture
    // that cannot be shown, and the bytes are written back unchanged.
    const QByteArray bomb = scanBomb(640, 480, 20000);
    store::Database& db = f->window->database();
    QVERIFY(db.exec("INSERT INTO cheliangxinxi (车牌号码, 车辆照片) VALUES ('苏CA1', ?)", {bomb}));
    store::Query q(&db);
    q.setSql("SELECT 车辆照片 FROM cheliangxinxi");
    QVERIFY(q.open());
    PhotoSlot s(QStringLiteral("s"), QString());
    s.resize(160, 120);
    QString why;
    QVERIFY(!photos::ReadPhotoField(q, "车辆照片", &s, &why));
    QVERIFY(s.undecodable());
    QVERIFY(!s.decoding());
    QCOMPARE(s.jpegBytes(), bomb);
    QVERIFY(s.fullImage().isNull());
    // A cross is drawn over the slot.
    const QImage shown = s.grab().toImage();
    QCOMPARE(shown.pixelColor(80, 60).red() > 150 && shown.pixelColor(80, 60).green() < 100, true);
}

void TestPhotos::portraitKeepsItsRatio_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QRect>("drawn");
    QTest::newRow("portrait in a landscape slot") << QSize(300, 400) << QSize(160, 120) << QRect(35, 0, 90, 120);
    QTest::newRow("landscape in a portrait slot") << QSize(400, 300) << QSize(120, 160) << QRect(0, 35, 120, 90);
    QTest::newRow("camera picture, same ratio") << QSize(640, 480) << QSize(160, 120) << QRect(0, 0, 160, 120);
}

void TestPhotos::portraitKeepsItsRatio()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    QFETCH(QRect, drawn);
    PhotoSlot s(QStringLiteral("s"), QString());
    s.resize(box);
    QVERIFY(s.setBytes(bigJpeg(picture.width(), picture.height(), Qt::red)));
    QTRY_VERIFY(!s.decoding());
    const QImage shown = s.grab().toImage();
    // The red of the picture, the frame's one-pixel border left aside.
    QRect red;
    for (int y = 1; y < shown.height() - 1; ++y)
        for (int x = 1; x < shown.width() - 1; ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80)
                red = red.united(QRect(x, y, 1, 1));
        }
    const QRect inner = drawn.intersected(QRect(1, 1, box.width() - 2, box.height() - 2));
    QVERIFY2(qAbs(red.left() - inner.left()) <= 1 && qAbs(red.right() - inner.right()) <= 1
                 && qAbs(red.top() - inner.top()) <= 1 && qAbs(red.bottom() - inner.bottom()) <= 1,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(red.x()).arg(red.y()).arg(red.width()).arg(red.height())));

    // The zoom window fits it the same way (a row near the top, clear of
    // the watermark).
    QVERIFY(slot("Image26")->setBytes(bigJpeg(picture.width(), picture.height(), Qt::red)));
    QImage zoomed;
    whenModal([&](QWidget* w) {
        zoomed = w->grab().toImage();
        QTest::mouseClick(w, Qt::LeftButton);
    });
    QTest::mouseClick(slot("Image26"), Qt::RightButton);
    QVERIFY(!zoomed.isNull());
    const QRectF fitted = photos::fitInside(picture, QRectF(QPointF(0, 0), QSizeF(zoomed.size())));
    const int row = int(fitted.top()) + 10;
    int left = -1, right = -1;
    for (int x = 0; x < zoomed.width(); ++x)
        if (zoomed.pixelColor(x, row).red() > 200 && zoomed.pixelColor(x, row).green() < 80) {
            if (left < 0)
                left = x;
            right = x;
        }
    QVERIFY2(qAbs(left - fitted.left()) <= 1.5 && qAbs(right + 1 - fitted.right()) <= 1.5,
             qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
}

QByteArray TestPhotos::addVehicleWithPhotos(const QString& state)
{
    store::Database& db = f->window->database();
    const QString plate = QStringLiteral("苏CA12345");
    const QString renter = QStringLiteral("202403020001");
    const QString contract = QStringLiteral("【租】202403020001");
    const bool out = state == QStringLiteral("RUNNING");
    auto must = [](const store::Status& s) {
        if (!s)
            qFatal("%s", qPrintable(s.error()));
    };
    must(db.exec("INSERT INTO cheliangxinxi (车牌号码, 汽车类型, 汽车品牌, 汽车型号, 车身主色, 燃油类型, 使用年限, 行驶证号, "
                 "发动机号, 授权_日租, 日租价, 日_km, 超程价, 超时价, 最终码表数字, 最后登记时码表数字, 车主姓名, 车主手机, "
                 "状态, 当前合同编号, 当前租车人编号) VALUES (?, '轿车', '大众', '桑塔纳', '白色', '93#汽油', '0-1年', 'XS-1', "
                 "'ENG-1', '是', '300', '200', '0.5', '30', '10000', '10000', '王车主', '13900000001', ?, ?, ?)",
                 {plate, state, out ? contract : QString(), out ? renter : QString()}));
    must(db.exec("INSERT INTO zucherenxinxi (租车人编号, 姓名, 性别, 身份证号, 驾驶证号, 联系电话, 本人手机) "
                 "VALUES (?, '李四', '男', '320811198001010011', 'JZ-9', '0517-1234567', '13900001111')",
                 {renter}));
    if (out) {
        must(db.exec("INSERT INTO zuchejilu (合同编号, 车牌号码, 租车人编号, 租车人姓名, 开走时间, 应回时间, 开始码表数, "
                     "行驶证_随车, 运营证_随车, 保单证_随车, 计费单位, 租用时间, 单位计费, 规定里程, 超程单价, 超时单价, "
                     "预收租金, 规则_时, 规则_分) VALUES (?, ?, ?, '李四', '2024-03-02 09:30:00', '2024-03-04 09:30:00', "
                     "'10000', '是', '否', '否', '天', '2', '200', '300', '1', '20', '500', '6', '30')",
                     {contract, plate, renter}));
    }
    // The photos go in as the desks store them: beside the rows, with
    // their previews.
    const QByteArray car = bigJpeg(800, 600, QColor(200, 60, 40));
    store::Query q(&db);
    q.setSelect(store::Select{QStringLiteral("cheliangxinxi"), {}}.eq(QStringLiteral("车牌号码"), plate));
    must(q.open());
    must(q.edit());
    for (const char* column : {"车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6", "车主照片"})
        q.setBlob(QString::fromUtf8(column), car);
    must(q.post());
    q.setSelect(store::Select{QStringLiteral("zucherenxinxi"), {}}.eq(QStringLiteral("租车人编号"), renter));
    must(q.open());
    must(q.edit());
    q.setBlob(QStringLiteral("租车人照片"), bigJpeg(600, 800, QColor(40, 60, 200)));
    must(q.post());
    return car;
}

void TestPhotos::desksShowPreviewsOnly_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("desk");
    QTest::addColumn<QString>("zoomed"); // the slot whose click enlarges the first vehicle photo
    QTest::addColumn<QSize>("preview");  // what that slot shows: the preview, or the small one in a small slot
    const QSize small(store::photostore::kSmallSide, store::photostore::kSmallSide * 3 / 4);
    QTest::newRow("registration recall") << "STOPPING" << 0 << "Image2" << small;
    QTest::newRow("rental load") << "WAITTING" << 1 << "Image4" << QSize(400, 300);
    QTest::newRow("return load") << "RUNNING" << 2 << "Image24" << small;
    QTest::newRow("query row change") << "WAITTING" << 4 << "Image15" << small;
}

void TestPhotos::desksShowPreviewsOnly()
{
    QFETCH(QString, state);
    QFETCH(int, desk);
    QFETCH(QString, zoomed);
    QFETCH(QSize, preview);
    const QByteArray car = addVehicleWithPhotos(state);
    f->openBusiness(desk);
    QStringList reads;
    countWholeReads(&reads);
    const QString plate = QStringLiteral("苏CA12345");
    auto choose = [this](const char* picker, const QString& text) {
        auto* box = f->find<QComboBox>(QString::fromLatin1(picker));
        box->setCurrentIndex(box->findText(text));
        emit box->activated(box->currentIndex());
    };
    switch (desk) {
    case 0:
        panel->prepare();
        QTest::mouseClick(f->find<QLabel>(QStringLiteral("Label101")), Qt::LeftButton);
        choose("ComboBox27", plate);
        break;
    case 1: choose("ComboBox9", plate); break;
    case 2: choose("ComboBox23", plate); break;
    default: {
        // 当前待租: the row of the vehicle becomes current.
        auto* group = f->find<QWidget>(QStringLiteral("RadioGroup2"));
        QTest::mouseClick(group->findChildren<QRadioButton*>().value(0), Qt::LeftButton);
    }
    }
    QCoreApplication::processEvents();
    store::setStatementObserver({});
    // The vehicle's photos are shown by their previews; no whole photo
    // was read.
    PhotoSlot* shown = slot(qPrintable(zoomed));
    QVERIFY(shown->source().valid());
    QCOMPARE(shown->source().column, QStringLiteral("车辆照片"));
    QCOMPARE(photos::decodeJpeg(shown->shownBytes()).size(), preview);
    QCOMPARE(reads, QStringList());

    // The zoom window gets the whole photo.
    countWholeReads(&reads);
    QSize enlarged;
    whenModal([&enlarged](QWidget* w) {
        if (auto* zoom = qobject_cast<ZoomWindow*>(w))
            enlarged = zoom->picture().size();
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->accept();
    });
    QTest::mousePress(shown, Qt::RightButton);
    store::setStatementObserver({});
    QCOMPARE(enlarged, QSize(800, 600));
    QVERIFY(reads.contains(QStringLiteral("车辆照片")));
    QCOMPARE(shown->bytes(), car);
}

void TestPhotos::smallSlotGrownShowsThePreview()
{
    addVehicleWithPhotos(QStringLiteral("WAITTING"));
    store::Query q(&f->window->database());
    q.setSelect(store::Select{QStringLiteral("cheliangxinxi"), {}}.eq(QStringLiteral("车牌号码"), QStringLiteral("苏CA12345")));
    QVERIFY(q.open());
    QStringList reads;
    countWholeReads(&reads);
    // A small slot shows the small preview; grown, it shows the preview,
    // still without reading the whole photo.
    PhotoSlot slot(QStringLiteral("grown"), QString());
    slot.setFixedSize(88, 66);
    QVERIFY(photos::ReadPhotoField(q, QStringLiteral("车辆照片"), &slot));
    QCOMPARE(photos::decodeJpeg(slot.shownBytes()).size(), QSize(128, 96));
    QTRY_VERIFY(!slot.decoding());
    slot.setFixedSize(400, 300);
    slot.grab();
    QCOMPARE(photos::decodeJpeg(slot.shownBytes()).size(), QSize(400, 300));
    QTRY_VERIFY(!slot.decoding());
    QCOMPARE(slot.grab().toImage().pixelColor(200, 150), photos::decodeJpeg(slot.shownBytes()).pixelColor(200, 150));
    store::setStatementObserver({});
    QCOMPARE(reads, QStringList());
    QCOMPARE(slot.source().column, QStringLiteral("车辆照片"));
}

void TestPhotos::printReadsTheWholePhoto()
{
    // The consignment contract of a recalled vehicle: the page gets the
    // whole photo, not the preview the desk shows.
    addVehicleWithPhotos(QStringLiteral("STOPPING"));
    panel->prepare();
    QTest::mouseClick(f->find<QLabel>(QStringLiteral("Label101")), Qt::LeftButton);
    auto* recall = f->find<QComboBox>(QStringLiteral("ComboBox27"));
    recall->setCurrentIndex(recall->findText(QStringLiteral("苏CA12345")));
    emit recall->activated(recall->currentIndex());
    QStringList reads;
    countWholeReads(&reads);
    f->dialogs.answers << true << false; // print, no second copy
    panel->print();
    store::setStatementObserver({});
    QCOMPARE(f->printer.printed, 1);
    reads.removeDuplicates(); // a whole photo is read by two statements (row, then its bytes)
    QCOMPARE(reads, QStringList{"车辆照片"});
}

QTEST_MAIN(TestPhotos)
#include "tst_photos.moc"
