/*
 * Drives the main window's video features end to end. Each test builds a VideoFixture into the
 * member f: a full temporary installation, fake services and a fake camera, with the window
 * started and shown. The test then acts through mouse clicks, keys and direct timer timeouts, and
 * checks captions, headers, photo slots and the rows of the datatimeimage table. cleanup destroys
 * the fixture after each test function, so every test starts on a fresh installation. The archive
 * helper writes snapshots straight through video::addSnapshot with stamps a given number of
 * seconds past a fixed moment; the viewer tests then browse, play, delete and export those
 * pictures.
 */
#include "appfixture.h"
#include "archiveviewer.h"
#include "rentaldesk.h"
#include "querydesk.h"
#include "resultmodel.h"
#include "camerapreview.h"
#include "fakecamera.h"
#include "fakedialogs.h"
#include "fakes.h"
#include "jpeg.h"
#include "mainwindow.h"
#include "modal.h"
#include "navbar.h"
#include "panelreset.h"
#include "photocommands.h"
#include "photoslot.h"
#include "qtcamera.h"
#include "query.h"
#include "registrationpanel.h"
#include "snapshotarchive.h"
#include "tempinstall.h"
#include "videomonitor.h"

#include <QTableView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// The viewer's caption when the chosen kind has no pictures; its leading spaces are part of the
// exact comparison.
const QString kNothing = QStringLiteral("            无相关资料");

// A main window over a temporary installation with a fake camera.
struct VideoFixture {
    // Full layout, because startUp checks for every folder and file a started program has.
    TempInstall install{true};
    FakeDialogs dialogs;
    FakeClock clock;
    FakeMediaPlayer player;
    FakeShell shell;
    FakePagePrinter printer;
    FakeCamera camera;
    // Declared last, so it is destroyed first, before the fakes and the installation it points at.
    std::unique_ptr<MainWindow> window;

    explicit VideoFixture(bool cameraPresent = true)
    {
        camera.present = cameraPresent;
        // The camera fake is the sixth service; its presence is set before construction, so the
        // window sees it from the start.
        window = std::make_unique<MainWindow>(install.path(),
                                              Services{&dialogs, &clock, &player, &shell, &printer, &camera});
        // A server always asks for sign-in: a manager of the test signs in.
        if (TempInstall::onServer())
            signInAsTestManager(install.db());
        // A failed start-up aborts the whole run and prints every dialog text joined by '|', since
        // no test can go on without a window.
        if (!window->startUp())
            qFatal("start-up failed: %s", qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        window->show();
    }

    template <typename T> T* find(const QString& name) const { return window->findChild<T*>(name); }
    NavigationBar* nav() const { return window->navigation(); }
    VideoMonitor* video() const { return window->video(); }
    ArchiveViewer* viewer() const { return window->video()->viewer(); }
    void toggleVideoGroup()
    {
        // The group header's tool button opens or closes the video; the group's caption shows
        // which state it is in.
        QTest::mouseClick(nav()->groupWidget(MainWindow::VideoGroup)->findChild<QToolButton*>(), Qt::LeftButton);
    }
    QString caption() const { return nav()->caption(MainWindow::VideoGroup); }
    void openBusiness(int item)
    {
        QTest::mouseClick(nav()->item(MainWindow::BusinessGroup, item), Qt::LeftButton);
    }
    void click(const char* button) { QTest::mouseClick(find<QToolButton>(QString::fromLatin1(button)), Qt::LeftButton); }
    // A key as the operator presses it: to the field that has the focus.
    void key(int k)
    {
        QWidget* target = QApplication::focusWidget();
        // Falls back to the main window when nothing has focus or the focus is in another
        // top-level window, so the key still reaches the window's shortcuts.
        QTest::keyClick(target && target->window() == window.get() ? target : window.get(), Qt::Key(k));
    }
    // Emits the named timer's timeout directly: its slot runs at once without waiting out the
    // interval, and the timer's active state is unchanged.
    void tick(const char* timer) { QMetaObject::invokeMethod(window->timer(QString::fromLatin1(timer)), "timeout"); }
    int rows(const QString& where = QString())
    {
        QVariant v;
        // where is appended as it stands, so it must begin with a space; when scalar fails, v
        // stays invalid and the count reads 0.
        window->database().scalar(QStringLiteral("SELECT COUNT(*) FROM datatimeimage") + where, {}, &v);
        return v.toInt();
    }
};

// The colour in the middle of a stored JPEG picture.
QColor colourOf(const QByteArray& jpeg)
{
    const QImage img = photos::decodeJpeg(jpeg);
    // A picture that does not decode gives an invalid colour, which near then rejects.
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

bool near(const QColor& a, const QColor& b)
{
    // A difference below 12 per channel absorbs JPEG loss on a solid colour; an invalid colour
    // never matches.
    return a.isValid() && qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12
           && qAbs(a.blue() - b.blue()) < 12;
}

} // namespace

class TestVideo : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and data row; it destroys the window before the temporary
    // installation goes.
    void cleanup() { f.reset(); }

    void openAndClose_data();
    void openAndClose();
    void autoSnapshotToggle();
    void withoutCameraNothingHappens();
    void thumbnailsCycle_data();
    void thumbnailsCycle();
    void realCameraAbsent();
    void snapshotKind_data();
    void snapshotKind();
    void snapshotSkipsSameSecondAndMissingFrame();
    void viewerBrowsesOneKind();
    void slideshowStops_data();
    void slideshowStops();
    void deleteLastPicture();
    void exportStaged();

private:
    // Archives pictures of a kind at the given seconds past 09:30:00.
    void archive(const QString& kind, QList<int> seconds, const QColor& colour = Qt::red);
    // Index 0 shows the 车主 pictures, 1 the 租车 ones and 2 the 办公 ones, as the tests below use them.
    void chooseArchive(int kind) { f->find<RadioGroup>(QStringLiteral("RadioGroup1"))->setCurrentIndex(kind); }
    QToolButton* navButton(int b) { return f->viewer()->navigatorButton(b); }
    std::unique_ptr<VideoFixture> f;
};

void TestVideo::archive(const QString& kind, QList<int> seconds, const QColor& colour)
{
    for (int s : seconds) {
        // For example, s = 10 gives a stamp ending in 093010, which is the form viewer->stamp()
        // returns.
        const QString stamp = video::timeStamp(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0)).addSecs(s));
        // A failed QVERIFY here returns only from archive; the failure is still recorded for the
        // calling test. Pictures are encoded at quality 90.
        QVERIFY(video::addSnapshot(f->window->database(), stamp, kind,
                                   photos::encodeJpeg(FakeCamera::solid(colour), 90)));
    }
}

void TestVideo::openAndClose_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("message");
    QTest::newRow("camera") << true << QString();
    // The preview's message is empty when a camera is found.
    QTest::newRow("no camera") << false << QStringLiteral("未检测到摄像头");
}

void TestVideo::openAndClose()
{
    QFETCH(bool, present);
    QFETCH(QString, message);
    // Built per data row, because camera presence is fixed when the window is constructed.
    f = std::make_unique<VideoFixture>(present);
    // The registration desk is opened first, so the header it sets is the one kept as the header
    // copy and shown again when the video closes.
    f->openBusiness(0);
    QCOMPARE(f->caption(), QStringLiteral("开启视频"));
    QVERIFY(f->video()->preview()->isHidden());

    f->toggleVideoGroup();
    // ◇ marks automatic snapshots as off, ◆ as on.
    QCOMPARE(f->caption(), QStringLiteral("关闭视频◇"));
    QCOMPARE(f->window->header(), QStringLiteral("视频开启"));
    QCOMPARE(f->window->headerCopy(), QStringLiteral("存车登记"));
    QVERIFY(f->video()->preview()->isVisible());
    QCOMPARE(f->video()->preview()->message(), message);
    QCOMPARE(f->video()->cameraOpen(), present);
    QCOMPARE(f->camera.active, present);
    if (present) {
        // A delivered frame appears in the preview at once; pixel (1, 1) is enough for a solid
        // frame.
        f->camera.deliver(FakeCamera::solid(Qt::yellow));
        QCOMPARE(f->video()->preview()->shownFrame().pixelColor(1, 1), QColor(Qt::yellow));
    }

    f->toggleVideoGroup();
    QCOMPARE(f->caption(), QStringLiteral("开启视频"));
    QCOMPARE(f->window->header(), QStringLiteral("存车登记"));
    QVERIFY(!f->video()->cameraOpen());
    QVERIFY(!f->camera.active);
    QVERIFY(f->video()->preview()->isHidden());
}

void TestVideo::autoSnapshotToggle()
{
    f = std::make_unique<VideoFixture>();
    // Timer5 takes the automatic snapshots, every 5000 ms.
    QTimer* timer5 = f->window->timer(QStringLiteral("Timer5"));
    f->toggleVideoGroup();

    // F5, the toolbar button and the menu item all switch.
    f->key(Qt::Key_F5);
    QVERIFY(timer5->isActive());
    QCOMPARE(timer5->interval(), 5000);
    QCOMPARE(f->caption(), QStringLiteral("关闭视频◆"));
    QCOMPARE(f->window->header(), QStringLiteral("正在抓拍"));
    f->click("SpeedButton6");
    QVERIFY(!timer5->isActive());
    QCOMPARE(f->caption(), QStringLiteral("关闭视频◇"));
    QCOMPARE(f->window->header(), QStringLiteral("视频开启"));
    // The third path is the menu action named "snapshots".
    f->window->findChild<QAction*>(QStringLiteral("snapshots"))->trigger();
    QVERIFY(timer5->isActive());

    // Closing the camera pauses the snapshots: the timer stays on, its
    // ticks write nothing; opening again resumes them and says so.
    f->toggleVideoGroup();
    // The timer keeps running while the camera is closed; its tick writes no row.
    QVERIFY(timer5->isActive());
    f->tick("Timer5");
    QCOMPARE(f->rows(), 0);
    f->toggleVideoGroup();
    QCOMPARE(f->caption(), QStringLiteral("关闭视频◆"));
    QCOMPARE(f->window->header(), QStringLiteral("正在抓拍"));
    f->tick("Timer5");
    // After reopening, one tick writes exactly one row from the fake camera's frame at the fake
    // clock's moment.
    QCOMPARE(f->rows(), 1);
}

void TestVideo::withoutCameraNothingHappens()
{
    f = std::make_unique<VideoFixture>(false);
    f->openBusiness(0);
    RegistrationPanel* desk = f->find<RegistrationPanel>(QStringLiteral("Panel21"));
    // The placeholder bytes are taken before anything is pressed, so any write into the slot shows
    // as a difference.
    const QByteArray placeholder = desk->findChild<PhotoSlot*>(QStringLiteral("Image3"))->bytes();
    // The first pass runs with the video group closed. The second opens it, but with no camera the
    // camera stays closed, so every snapshot path must do nothing in both states.
    for (bool opened : {false, true}) {
        if (opened)
            f->toggleVideoGroup();
        const QString caption = f->caption();
        f->key(Qt::Key_F5);
        f->click("SpeedButton6");
        f->click("SpeedButton17");
        f->video()->TakeSnapshot();
        QVERIFY(!f->window->timer(QStringLiteral("Timer5"))->isActive());
        QCOMPARE(f->caption(), caption);
        QCOMPARE(f->window->thumbnailCounter(), QStringLiteral("0"));
        QCOMPARE(desk->findChild<PhotoSlot*>(QStringLiteral("Image3"))->bytes(), placeholder);
    }
    QCOMPARE(f->rows(), 0);
    // Not even a beep or a message: without a camera the commands stay silent.
    QVERIFY(f->dialogs.calls.isEmpty());
}

void TestVideo::thumbnailsCycle_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("registration") << 0 << QStringLiteral("Panel21")
                                  << QStringList{QStringLiteral("Image3"), QStringLiteral("Image10"),
                                                 QStringLiteral("Image16"), QStringLiteral("Image17")};
    QTest::newRow("rental") << 1 << QStringLiteral("Panel22")
                            << QStringList{QStringLiteral("Image18"), QStringLiteral("Image19"),
                                           QStringLiteral("Image20"), QStringLiteral("Image21")};
}

void TestVideo::thumbnailsCycle()
{
    QFETCH(int, item);
    QFETCH(QString, panel);
    QFETCH(QStringList, names);
    f = std::make_unique<VideoFixture>();
    f->toggleVideoGroup();
    // Neither desk shown: the button does nothing.
    f->click("SpeedButton17");
    QCOMPARE(f->window->thumbnailCounter(), QStringLiteral("0"));

    f->openBusiness(item);
    auto* desk = f->find<QWidget>(panel);
    for (const QString& name : names)
        QVERIFY2(desk->findChild<PhotoSlot*>(name), qPrintable(name));
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::magenta, Qt::yellow};
    // Five captures into four slots: the counter goes 1, 2, 3, 4, 1, and the fifth (yellow)
    // overwrites the first slot. The second slot therefore stays green.
    for (int i = 0; i < 5; ++i) {
        f->camera.deliver(FakeCamera::solid(colours[i]));
        f->click("SpeedButton17");
        QCOMPARE(f->window->thumbnailCounter(), QString::number(i % 4 + 1));
        QVERIFY2(near(colourOf(desk->findChild<PhotoSlot*>(names[i % 4])->bytes()), colours[i]),
                 qPrintable(names[i % 4]));
    }
    QVERIFY(near(colourOf(desk->findChild<PhotoSlot*>(names[1])->bytes()), Qt::green));

    // A camera that has sent no frame yet fills nothing.
    f->camera.delivers = false;
    f->click("SpeedButton17");
    QCOMPARE(f->window->thumbnailCounter(), QStringLiteral("1"));
    QCOMPARE(f->dialogs.texts(QStringLiteral("beep")).size(), 1);

    // The clicked thumbnail's bytes become the owner's photo in Image9 on the registration desk,
    // or the renter's photo in Image5 on the rental desk. Each desk sets its own marker text.
    if (item == 0) {
        // The operator takes a thumbnail over as the owner's photo.
        auto* registration = static_cast<RegistrationPanel*>(desk);
        PhotoSlot* second = desk->findChild<PhotoSlot*>(names[1]);
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(desk->findChild<PhotoSlot*>(QStringLiteral("Image9"))->bytes(), second->bytes());
        QCOMPARE(registration->ownerMarker(), QStringLiteral("JPG111"));
    } else {
        // ... or as the renter's photo.
        auto* rental = static_cast<RentalDesk*>(desk);
        // The third slot holds the blue capture, since colours[2] is blue.
        PhotoSlot* third = desk->findChild<PhotoSlot*>(names[2]);
        QTest::mouseClick(third, Qt::LeftButton);
        QVERIFY(near(colourOf(desk->findChild<PhotoSlot*>(QStringLiteral("Image5"))->bytes()), Qt::blue));
        QCOMPARE(rental->renterMarker(), QStringLiteral("JPG555"));
    }
}

void TestVideo::realCameraAbsent()
{
    // Only meaningful on a machine without cameras: the real QtCamera must fail to start.
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    QtCamera camera;
    QString error;
    // A failed start reports the same message as the preview, leaves the camera inactive and gives
    // a null frame.
    QVERIFY(!camera.start(&error));
    QCOMPARE(error, QStringLiteral("未检测到摄像头"));
    QVERIFY(!camera.isActive());
    QVERIFY(camera.frame().isNull());
}

void TestVideo::snapshotKind_data()
{
    QTest::addColumn<int>("item"); // business item opened, -1 none
    QTest::addColumn<QString>("kind");
    QTest::newRow("registration") << 0 << QStringLiteral("车主");
    QTest::newRow("rental") << 1 << QStringLiteral("租车");
    // The settlement desk, and no desk at all, both file snapshots as 办公; only the registration
    // and rental desks give a kind of their own.
    QTest::newRow("settlement") << 3 << QStringLiteral("办公");
    QTest::newRow("no panel") << -1 << QStringLiteral("办公");
}

void TestVideo::snapshotKind()
{
    QFETCH(int, item);
    QFETCH(QString, kind);
    f = std::make_unique<VideoFixture>();
    if (item >= 0)
        f->openBusiness(item);
    f->toggleVideoGroup();
    f->key(Qt::Key_F5);
    // A large frame is stored at 640x480.
    f->camera.deliver(FakeCamera::solid(Qt::darkRed, 1280, 960));
    // The stamp comes from the fake clock's moment, which is why the key below ends in 093000.
    f->tick("Timer5");

    store::Query q(&f->window->database());
    q.setSelect(store::Select{QStringLiteral("datatimeimage"), {}});
    QVERIFY(q.open());
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(q.text(QStringLiteral("编号")), QStringLiteral("20240305093000"));
    QCOMPARE(q.text(QStringLiteral("类型")), kind);
    const QByteArray jpeg = q.blob(QStringLiteral("内容"));
    QVERIFY(photos::isJpeg(jpeg));
    QCOMPARE(photos::decodeJpeg(jpeg).size(), QSize(640, 480));
    QVERIFY(near(colourOf(jpeg), Qt::darkRed));
}

void TestVideo::snapshotSkipsSameSecondAndMissingFrame()
{
    f = std::make_unique<VideoFixture>();
    f->toggleVideoGroup();
    f->video()->TakeSnapshot();
    // The key is the second-resolution stamp, so a second call within the same second adds no row
    // and shows no dialog.
    f->video()->TakeSnapshot(); // same second: the key is stored already
    QCOMPARE(f->rows(), 1);
    // The clock moves 5 s on: with no frame nothing is written, and with a frame the row ending in
    // 093005 appears.
    f->clock.moment = f->clock.moment.addSecs(5);
    f->camera.delivers = false;
    f->video()->TakeSnapshot();
    QCOMPARE(f->rows(), 1);
    f->camera.delivers = true;
    f->video()->TakeSnapshot();
    QCOMPARE(f->rows(QStringLiteral(" WHERE \"编号\" = '20240305093005'")), 1);
    QVERIFY(f->dialogs.calls.isEmpty());
}

void TestVideo::viewerBrowsesOneKind()
{
    f = std::make_unique<VideoFixture>();
    // The rows are archived out of order (30, 10, 20); the viewer still starts at 10, so it
    // browses by stamp. The one 办公 row is not counted in the 租车 total of 3.
    archive(QStringLiteral("租车"), {30, 10, 20});
    archive(QStringLiteral("办公"), {15});
    f->openBusiness(4);
    ArchiveViewer* viewer = f->viewer();
    QVERIFY(viewer->isHidden());
    auto* desk = f->find<QueryDesk>(QStringLiteral("Panel25"));
    // A query result is shown first, so that choosing an archive has something to close.
    f->find<RadioGroup>(QStringLiteral("RadioGroup5"))->setCurrentIndex(0);
    QVERIFY(desk->resultShown());

    // The snapshot choice closes the query result in the viewer's favour.
    chooseArchive(1);
    QVERIFY(viewer->isVisible());
    QVERIFY(!desk->resultShown() && !desk->result()->isOpen());
    QVERIFY(desk->grid()->isHidden());
    QCOMPARE(f->find<RadioGroup>(QStringLiteral("RadioGroup5"))->currentIndex(), -1);
    QVERIFY(desk->queryCode().isEmpty());
    // Each export's parts are reset to two empty strings.
    for (const QStringList& parts : {desk->vehicleExportParts(), desk->ownerExportParts(), desk->renterExportParts()})
        QCOMPARE(parts, QStringList({QString(), QString()}));
    QCOMPARE(f->window->statusText(3), QStringLiteral("3"));
    QCOMPARE(viewer->caption(), QStringLiteral("类型 租车 摄于:2024-03-05 09:30:10"));
    QCOMPARE(viewer->kind(), QStringLiteral("租车"));
    QCOMPARE(viewer->stamp(), QStringLiteral("20240305093010"));
    QVERIFY(near(colourOf(viewer->picture()->bytes()), Qt::red));
    // On the first row, Prior is disabled.
    QVERIFY(!navButton(ArchiveViewer::Prior)->isEnabled());

    // The right button enlarges the picture.
    QSize zoomed;
    // whenModal runs the callback once the zoom window shows modally; it reads the picture size
    // and closes the window, so that mousePress returns.
    whenModal([&](QWidget* w) {
        zoomed = f->window->zoomWindow()->picture().size();
        w->close();
    });
    QTest::mousePress(viewer->picture(), Qt::RightButton);
    // The zoom window holds the picture at 64x48.
    QCOMPARE(zoomed, QSize(64, 48));

    // Last reaches the row ending in 30 and disables Next; Prior then steps back to 20.
    QTest::mouseClick(navButton(ArchiveViewer::Last), Qt::LeftButton);
    QCOMPARE(viewer->stamp(), QStringLiteral("20240305093030"));
    QVERIFY(!navButton(ArchiveViewer::Next)->isEnabled());
    QTest::mouseClick(navButton(ArchiveViewer::Prior), Qt::LeftButton);
    QCOMPARE(viewer->stamp(), QStringLiteral("20240305093020"));

    // A snapshot taken while the viewer is open shows after choosing again.
    archive(QStringLiteral("租车"), {40});
    QTest::mouseClick(navButton(ArchiveViewer::Last), Qt::LeftButton);
    QCOMPARE(viewer->stamp(), QStringLiteral("20240305093030"));
    QCOMPARE(f->window->statusText(3), QStringLiteral("3"));

    // A kind without pictures.
    chooseArchive(0);
    QCOMPARE(viewer->caption(), kNothing);
    QCOMPARE(f->window->statusText(3), QStringLiteral("0"));
    QVERIFY(viewer->kind().isEmpty());
    // Choosing again reads the rows afresh, so the count becomes 4.
    chooseArchive(1);
    QCOMPARE(f->window->statusText(3), QStringLiteral("4"));

    // A query choice gives the place back and empties the viewer's fields.
    f->find<RadioGroup>(QStringLiteral("RadioGroup3"))->setCurrentIndex(0);
    QVERIFY(viewer->isHidden() && desk->grid()->isVisible());
    QVERIFY(viewer->kind().isEmpty() && viewer->stamp().isEmpty());
    QCOMPARE(f->find<RadioGroup>(QStringLiteral("RadioGroup1"))->currentIndex(), -1);
    // Choosing again starts over at the first row, which the stamp check after show confirms.
    chooseArchive(1);

    // Hiding the window keeps the viewer; leaving the panel hides it.
    f->window->hide();
    f->window->show();
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->stamp(), QStringLiteral("20240305093010"));
    // Opening another desk hides the viewer.
    f->openBusiness(0);
    QVERIFY(viewer->isHidden());
}

void TestVideo::slideshowStops_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("fromLast");
    QTest::addColumn<QStringList>("shown"); // stamps after each tick until it stops
    // Freshly opened on the first row, backwards: stops at the first tick.
    QTest::newRow("渐远 on the first row") << 1 << false << QStringList{QStringLiteral("01")};
    // Forwards through all rows; on the last row it stops at the second tick.
    QTest::newRow("渐近 to the end") << 0 << false
                                     << QStringList{QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("03"),
                                                    QStringLiteral("03")};
    // Backwards from the last row down to the first, then stops.
    QTest::newRow("渐远 to the start") << 1 << true
                                       << QStringList{QStringLiteral("02"), QStringLiteral("01"),
                                                      QStringLiteral("01"), QStringLiteral("01")};
}

void TestVideo::slideshowStops()
{
    QFETCH(int, direction);
    QFETCH(bool, fromLast);
    QFETCH(QStringList, shown);
    f = std::make_unique<VideoFixture>();
    archive(QStringLiteral("办公"), {1, 2, 3});
    f->openBusiness(4);
    chooseArchive(2);
    ArchiveViewer* viewer = f->viewer();
    QTimer* timer6 = f->window->timer(QStringLiteral("Timer6"));
    // Last, then Prior and Next, returns to the last row with the end flag cleared. A forward
    // slideshow would then need one more tick before it stops.
    if (fromLast) {
        // Last, then one step back and forth leaves the last row without the end flag.
        QTest::mouseClick(navButton(ArchiveViewer::Last), Qt::LeftButton);
        QTest::mouseClick(navButton(ArchiveViewer::Prior), Qt::LeftButton);
        QTest::mouseClick(navButton(ArchiveViewer::Next), Qt::LeftButton);
    }
    // The speed needs a direction; the first speed steps every 100 ms.
    QCOMPARE(viewer->direction()->currentIndex(), -1);
    viewer->speed()->setCurrentIndex(0);
    QCOMPARE(viewer->direction()->currentIndex(), 0);
    QVERIFY(timer6->isActive());
    QCOMPARE(timer6->interval(), 100);
    viewer->speed()->setCurrentIndex(5);
    QCOMPARE(timer6->interval(), 1000);
    // The direction is set after the speed, so the timer is already running when the direction
    // changes.
    viewer->direction()->setCurrentIndex(direction);

    for (int i = 0; i < shown.size(); ++i) {
        QVERIFY2(timer6->isActive(), qPrintable(QStringLiteral("stopped before tick %1").arg(i + 1)));
        f->tick("Timer6");
        QCOMPARE(viewer->stamp(), QStringLiteral("202403050930") + shown[i]);
    }
    // Once stopped, the timer is off and both the speed and the direction are cleared to -1.
    QVERIFY(!timer6->isActive());
    QCOMPARE(viewer->speed()->currentIndex(), -1);
    QCOMPARE(viewer->direction()->currentIndex(), -1);
}

void TestVideo::deleteLastPicture()
{
    f = std::make_unique<VideoFixture>();
    // Two 车主 pictures and one 办公 picture; only the first kind is browsed and deleted.
    archive(QStringLiteral("车主"), {1, 2});
    archive(QStringLiteral("办公"), {3});
    f->openBusiness(4);
    chooseArchive(0);
    ArchiveViewer* viewer = f->viewer();
    // A running slideshow, so the test can see that deleting stops it.
    viewer->speed()->setCurrentIndex(2);

    // Cancelled: nothing is deleted, the slideshow stops all the same.
    f->dialogs.answers.enqueue(false);
    QTest::mouseClick(navButton(ArchiveViewer::Delete), Qt::LeftButton);
    QCOMPARE(f->rows(), 3);
    QVERIFY(!f->window->timer(QStringLiteral("Timer6"))->isActive());
    QCOMPARE(viewer->speed()->currentIndex(), -1);

    // Deleting the row ending in 01 moves the viewer to 02 and drops the count to 1.
    QTest::mouseClick(navButton(ArchiveViewer::Delete), Qt::LeftButton);
    QCOMPARE(viewer->stamp(), QStringLiteral("20240305093002"));
    QCOMPARE(f->window->statusText(3), QStringLiteral("1"));
    QTest::mouseClick(navButton(ArchiveViewer::Delete), Qt::LeftButton);
    // One question per click, including the cancelled one.
    QCOMPARE(f->dialogs.texts(QStringLiteral("question")).size(), 3);
    QCOMPARE(f->rows(), 1); // the other kind stays
    QCOMPARE(f->window->statusText(3), QStringLiteral("0"));
    QCOMPARE(viewer->caption(), kNothing);
    // With no pictures left, the viewer shows the installation's data/sys001.jpg, clears its kind
    // and stamp, and disables Delete.
    QFile person(f->install.dataPath() + QStringLiteral("/sys001.jpg"));
    QVERIFY(person.open(QIODevice::ReadOnly));
    QCOMPARE(viewer->picture()->bytes(), person.readAll());
    QVERIFY(viewer->kind().isEmpty() && viewer->stamp().isEmpty());
    QVERIFY(!navButton(ArchiveViewer::Delete)->isEnabled());
}

void TestVideo::exportStaged()
{
    f = std::make_unique<VideoFixture>();
    archive(QStringLiteral("租车"), {7}, Qt::blue);
    f->openBusiness(4);
    ArchiveViewer* viewer = f->viewer();

    // Nothing chosen: no kind, no time stamp, no dialog.
    QTest::mouseClick(viewer->picture(), Qt::LeftButton);
    QVERIFY(f->dialogs.calls.isEmpty());

    chooseArchive(1);
    QTemporaryDir out;
    // The queued save-file answer has no extension; the export adds .jpg. The dialog suggests the
    // kind and the stamp joined by an underscore.
    f->dialogs.files.enqueue(out.filePath(QStringLiteral("租车_20240305093007")));
    QTest::mouseClick(viewer->picture(), Qt::LeftButton);
    QCOMPARE(f->dialogs.calls.first().kind, QStringLiteral("save"));
    QCOMPARE(f->dialogs.calls.first().text, QStringLiteral("租车_20240305093007"));
    // The trailing spaces are part of the exact comparison, and the message uses the Information
    // icon.
    QCOMPARE(f->dialogs.texts(), QStringList{QStringLiteral("当前照片成功导出！    ")});
    QCOMPARE(f->dialogs.calls.last().icon, Dialogs::Icon::Information);
    QFile written(out.filePath(QStringLiteral("租车_20240305093007.jpg")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), viewer->picture()->bytes());

    // A folder that does not exist: the failure is reported, no success.
    f->dialogs.calls.clear();
    // A path into a folder that does not exist makes the write fail: one message starting with the
    // failure text, and still only the one file from before.
    f->dialogs.files.enqueue(out.filePath(QStringLiteral("missing/租车")));
    QTest::mouseClick(viewer->picture(), Qt::LeftButton);
    QCOMPARE(f->dialogs.texts().size(), 1);
    QVERIFY(f->dialogs.texts().first().startsWith(QStringLiteral("无法写入文件")));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 1);
}

// A full QApplication, since the tests create and show widgets.
QTEST_MAIN(TestVideo)
#include "tst_video.moc"
