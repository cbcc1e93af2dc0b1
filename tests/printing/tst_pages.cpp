/*
 * Qt Test suite that drives the registration panel through an AppFixture and checks the
 * consignment contract page, the print question sequence and the PDF archive. init gives each test
 * function a fresh fixture with the registration panel open, and cleanup destroys it, so queued
 * dialog answers and printer counters never carry over. Text checks render the page to a PDF in
 * the shared temporary folder and read it back with pdfText. Print-flow tests queue replies into
 * the fixture's dialogs before triggering a print, then compare the questions asked and the
 * printer's counters. Archive tests use the printing functions to find, read, copy and migrate
 * stored pages.
 */
#include "pdftext.h"
#include "appfixture.h"
#include "ownerterms.h"
#include "pageprinter.h"
#include "pages.h"
#include "registrationpanel.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QToolButton>
#include <QFileInfo>
#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>

class TestPages : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function; the panel pointer belongs to this fixture and is only valid
    // until cleanup resets it.
    void init()
    {
        f = std::make_unique<AppFixture>();
        panel = f->openRegistration();
    }
    void cleanup() { f.reset(); }

    void consignmentContract_data();
    void consignmentContract();
    void printSequence_data();
    void printSequence();
    void noPrinterOffersPdf();
    void toolbarPrintsOnlyForPrintingDesks();
    void rendersCameraPhoto();
    void portraitPhotoKeepsItsRatio();
    void archiveIsInsideTheDatabase();
    void printOnRequestIsArchivedAsUnconfirmed();
    void oldArchiveFilesMoveIntoTheDatabase();

private:
    // Fills the panel's owner and vehicle fields by object name; the tail text appears on the page
    // after 苏CA, so "12345" prints 苏CA12345 and "9" prints 苏CA9.
    void fill(const QString& tail);
    QString renderPage1(const QString& name);
    std::unique_ptr<AppFixture> f;
    RegistrationPanel* panel = nullptr;
    // One TestPages object runs every test, so this folder is shared; renderPage1 names its file
    // after the data row's mode to keep the rows apart.
    QTemporaryDir dir;
};

void TestPages::fill(const QString& tail)
{
    f->find<QLineEdit>("Edit18")->setText(tail);
    f->find<QLineEdit>("Edit17")->setText("王小明");
    f->find<QLineEdit>("Edit19")->setText("32081119800101001X");
    f->find<QLineEdit>("Edit12")->setText("0517");
    f->find<QLineEdit>("Edit21")->setText("83661111");
    f->find<QLineEdit>("Edit25")->setText("13912345678");
}

// Snapshots the panel's contract and the company texts at call time and draws them through the
// real PDF printer; savePdf returns an empty string on success. On error it only warns and still
// returns the extracted text, which is then empty.
QString TestPages::renderPage1(const QString& name)
{
    const QString file = dir.filePath(name + ".pdf");
    const pages::ConsignmentContract page = panel->contract();
    const pages::CompanyTexts company = pages::CompanyTexts::from(f->window->settings());
    QtPagePrinter printer;
    const QString error = printer.savePdf(file, [&](QPainter& p, double k) {
        pages::drawConsignmentContract(p, k, company, page);
    });
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return pdfText(file);
}

// Each row lists substrings that the extracted text must contain; by these expectations, Excess
// price index 5 prints as 0.5 元/公里 and share index 20 as 20 %.
void TestPages::consignmentContract_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("new, hourly allowed, method 2 at 20%")
        << "new"
        << QStringList{"青岚汽车租赁有限公司", "车辆代存代租合同书", "合同编号：【存】202403050001", "甲 方：青岚汽车租赁公司",
                       "乙 方：王小明", "身份证号：32081119800101001X", "固定电话：0517-83661111",
                       "移动电话：13912345678", "乙方自愿将车牌号为 苏CA12345 的汽车存放在甲方并委托甲方对外有偿",
                       "1、乙方 允许 甲方按小时(60分钟)进行对外出租，每小时不低于 5 元，", "每小时限 100 公里；",
                       "2、乙方 不允许 甲方按天(24小时)进行对外出租，每天租金不低于 0 元，", "每天限 0 公里；",
                       "3、超出约定里程按 0.5 元/公里另外计费；超时按 0 元/小时另外计费；",
                       "5、乙方同意按以下第 (2) 种结算方式结取租金；", "(2)提取方式，提取比例为 20 %；",
                       "签约日期：2024-03-05", "本文件为机打合同，除签章或签字外，其他手写无效，特此提醒。"};
    QTest::newRow("recalled, method 4")
        << "recall"
        << QStringList{"乙方自愿将车牌号为 苏CB7 的汽车存放在甲方", "1、乙方 不允许 甲方按小时",
                       "2、乙方 允许 甲方按天(24小时)进行对外出租，每天租金不低于 10 元，", "每天限 260 公里；",
                       "第 (4) 种结算方式", "收取存车保管费 20 元/天；"};
    // With no settlement method ticked, the page prints X in place of the method number.
    QTest::newRow("no method ticked") << "none" << QStringList{"5、乙方同意按以下第 X 种结算方式结取租金；"};
}

void TestPages::consignmentContract()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, expected);
    OwnerTerms* t = panel->terms();
    if (mode == "new") {
        fill("12345");
        t->box(OwnerTerms::Hourly)->setChecked(true);
        t->box(OwnerTerms::Excess)->setChecked(true);
        t->price(OwnerTerms::Excess)->setCurrentIndex(5);
        t->method(2)->setChecked(true);
        t->share(1)->setCurrentIndex(20);
    } else if (mode == "recall") {
        f->window->database().exec("INSERT INTO cheliangxinxi (车牌号码, 状态, 授权_日租, 日_ItemIndex, 日_km_ItemIndex, "
                                   "存车, 存车_ItemIndex, 结算方式) VALUES ('苏CB7', 'STOPPING', '是', '1', '10', '是', '2', '4')");
        panel->prepare();
        QTest::mouseClick(f->find<QLabel>("Label101"), Qt::LeftButton);
        QComboBox* recall = f->find<QComboBox>("ComboBox27");
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the
        // panel load the chosen record.
        recall->setCurrentIndex(0);
        emit recall->activated(0);
        f->find<QComboBox>("ComboBox2")->setCurrentIndex(3); // ignored in recall mode
    }
    const QString text = renderPage1(mode);
    // An empty result means rendering failed or pdftotext produced nothing, and every contains
    // check would fail without saying why.
    QVERIFY2(!text.isEmpty(), "pdftotext gave nothing");
    for (const QString& e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + "\n---\n" + text));
}

void TestPages::printSequence_data()
{
    // Replies are consumed in order: the first answers whether to print at all, the second whether
    // to print a second copy.
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("copies");
    QTest::newRow("cancel prints nothing") << QList<bool>{false} << 0;
    QTest::newRow("one copy") << QList<bool>{true, false} << 1;
    QTest::newRow("two copies") << QList<bool>{true, true} << 2;
}

void TestPages::printSequence()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, copies);
    for (bool a : answers)
        f->dialogs.answers << a;
    QTest::mouseClick(f->find<QToolButton>("SpeedButton5"), Qt::LeftButton);
    QCOMPARE(f->printer.printed, copies);
    QStringList asked = {"打印存车合同吗？（请确定打印机安装正确并有A4纸张！）    "};
    // The second-copy question is only asked once the first one has been accepted.
    if (answers.first())
        asked << "需要打印第二份吗？    ";
    QCOMPARE(f->dialogs.texts("question"), asked);
    // Every dialog shown during the sequence must carry the same title.
    for (const FakeDialogs::Call& c : f->dialogs.calls)
        QCOMPARE(c.title, QStringLiteral("提示信息"));
}

void TestPages::noPrinterOffersPdf()
{
    // Setting failWith makes printing fail with this reason; the first yes starts the print, the
    // second accepts saving as PDF.
    f->printer.failWith = QStringLiteral("本机没有安装打印机");
    fill("9");
    f->dialogs.answers << true << true;
    // The save dialog returns a path without an extension, and the expected list shows .pdf being
    // added.
    f->dialogs.files << dir.filePath("contract");
    panel->Button5Click();
    // Question 0 is the print question; question 1 offers the PDF and quotes the failure reason.
    QCOMPARE(f->dialogs.texts("question").at(1), QStringLiteral("无法打印：本机没有安装打印机。\n是否将本页保存为PDF文件？    "));
    QCOMPARE(f->printer.pdfs, QStringList{dir.filePath("contract.pdf")});
    QVERIFY(pdfText(dir.filePath("contract.pdf")).contains("苏CA9"));
    QVERIFY(f->dialogs.texts().last().startsWith("已保存为PDF文件："));
    // No second copy is offered for a page that was not printed.
    QCOMPARE(f->dialogs.texts("question").size(), 2);
}

void TestPages::toolbarPrintsOnlyForPrintingDesks()
{
    // Item 4 of the business group opens a desk whose toolbar print does nothing: no dialog and no
    // printed page.
    QTest::mouseClick(f->window->navigation()->item(MainWindow::BusinessGroup, 4), Qt::LeftButton);
    QTest::mouseClick(f->find<QToolButton>("SpeedButton5"), Qt::LeftButton);
    QVERIFY(f->dialogs.calls.isEmpty());
    QCOMPARE(f->printer.printed, 0);
}

void TestPages::rendersCameraPhoto()
{
    fill("12345");
    // A full camera-size image only has to draw without error and yield a non-empty file.
    QImage photo(2592, 1944, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    pages::ConsignmentContract page = panel->contract();
    page.photo = photo;
    const pages::CompanyTexts company = pages::CompanyTexts::from(f->window->settings());
    QtPagePrinter printer;
    QVERIFY(printer.savePdf(dir.filePath("photo.pdf"), [&](QPainter& p, double k) {
        pages::drawConsignmentContract(p, k, company, page);
    }).isEmpty());
    QVERIFY(QFileInfo(dir.filePath("photo.pdf")).size() > 0);
}

void TestPages::portraitPhotoKeepsItsRatio()
{
    // A portrait photo (3:4, red on a white page) in the landscape box of
    // 43 x 32 mm: drawn whole and centred, so its printed height is the
    // box's and its width three quarters of that.
    fill("12345");
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(Qt::red);
    pages::ConsignmentContract page = panel->contract();
    page.photo = photo;
    const pages::CompanyTexts company = pages::CompanyTexts::from(f->window->settings());
    // At 10 dots per mm an A4 page of 210 by 297 mm becomes this 2100 by 2970 pixel sheet.
    const double k = 10; // dots per mm
    QImage sheet(2100, 2970, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        pages::drawConsignmentContract(p, k, company, page);
    }
    QRect red;
    // Scans 157 to 200 mm across and 10 to 42 mm down, growing a rectangle around every strongly
    // red pixel; black text and the white page fail the colour test.
    for (int y = 100; y < 420; ++y)
        for (int x = 1570; x < 2000; ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                red = red.united(QRect(x, y, 1, 1));
        }
    QVERIFY(!red.isEmpty());
    // The box is 32 mm high, so 320 pixels; 3:4 gives a width of 240; 4 pixels of tolerance absorb
    // edge smoothing.
    QVERIFY2(qAbs(red.height() - 320) <= 4, qPrintable(QString::number(red.height())));
    QVERIFY2(qAbs(red.width() - 240) <= 4, qPrintable(QString::number(red.width())));
    // Centred across the box (157 to 200 mm).
    QVERIFY2(qAbs((red.left() + red.right()) / 2 - 1785) <= 3, qPrintable(QString::number(red.center().x())));

    // A camera-size portrait is brought to the print size at the same ratio.
    QImage camera(1944, 2592, QImage::Format_RGB32);
    // A 1944 by 2592 portrait must come out smaller with width times 4 within 4 of height times 3,
    // allowing for rounding.
    const QImage scaled = pages::atPhotoBoxSize(camera);
    QVERIFY(scaled.height() < camera.height());
    QVERIFY(qAbs(scaled.width() * 4 - scaled.height() * 3) <= 4);
}

void TestPages::archiveIsInsideTheDatabase()
{
    fill("12345");
    // Yes to printing, no to a second copy; Button5Click prints and archives as the save would.
    f->dialogs.answers << true << false;
    panel->Button5Click(); // as the save prints it
    // Archived pages are looked up by name prefix, the contract number followed by an underscore.
    const QList<printing::ArchivedPage> found = printing::findArchived(panel->contract().number + "_");
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().name, panel->contract().number + QStringLiteral("_车辆代存代租合同书"));
    const QByteArray pdf = printing::archivedPdf(found.first().id);
    QVERIFY(pdf.startsWith("%PDF"));
    // Nothing of it lies in the installation as a plain file, and a
    // database file holds it encrypted (a server keeps it in its own store).
    QDirIterator plain(f->install.path(), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!plain.hasNext(), qPrintable(plain.hasNext() ? plain.next() : QString()));
    // For a local database file the raw bytes must not hold a PDF header; the server case is
    // skipped.
    if (!TempInstall::onServer()) {
        QFile db(f->window->database().path());
        QVERIFY(db.open(QIODevice::ReadOnly));
        QVERIFY(!db.readAll().contains("%PDF-"));
    }

    // The viewer gets an owner-only copy in an owner-only folder; the next
    // start removes it.
    QString error;
    const QString copy = printing::viewCopy(found.first(), &error);
    QVERIFY2(!copy.isEmpty(), qPrintable(error));
    QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(printing::viewFolder()).absoluteFilePath());
    // Group and other permission bits; both the copy and its folder must have none of them.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(int(QFileInfo(copy).permissions() & others), 0);
    QCOMPARE(int(QFileInfo(printing::viewFolder()).permissions() & others), 0);
    QFile opened(copy);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(opened.readAll(), pdf);
    // openArchive returns an empty string on success, and by then the view copy has been removed.
    QVERIFY(printing::openArchive(&f->window->database(), f->install.dataPath()).isEmpty());
    QVERIFY(!QFileInfo::exists(copy));
}

void TestPages::printOnRequestIsArchivedAsUnconfirmed()
{
    // The confirmed page, then a print on request of the same desk (the
    // toolbar's print): that one is archived under a name that says so and
    // the record's archive still opens the confirmed page.
    fill("12345");
    // The number is read before printing so both archived names can be checked against it.
    const QString number = panel->contract().number;
    f->dialogs.answers << true << false;
    panel->Button5Click();
    f->dialogs.answers << true << false;
    QTest::mouseClick(f->find<QToolButton>("SpeedButton5"), Qt::LeftButton);
    const QList<printing::ArchivedPage> found = printing::findArchived(number + "_");
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).name, number + QStringLiteral("_车辆代存代租合同书"));
    // The toolbar print is stored under the same number with the 未确认 suffix, after the confirmed
    // page.
    QCOMPARE(found.at(1).name, number + QStringLiteral("_车辆代存代租合同书_未确认"));
    // With both pages stored, opening the record's archive hands the confirmed page to the shell.
    printing::openArchived(number, &f->shell, &f->dialogs);
    QCOMPARE(f->shell.opened.size(), 1);
    QCOMPARE(QFileInfo(f->shell.opened.first()).fileName(), number + QStringLiteral("_车辆代存代租合同书.pdf"));

    // A record printed only on request opens that page, named as such.
    const QString other = QStringLiteral("【存】209901010001");
    f->dialogs.answers << true << false;
    // Running printSequence inside onRequest makes it archive under the unconfirmed name; this
    // record has no other page.
    printing::onRequest([&] {
        printing::printSequence(&f->dialogs, &f->printer, QStringLiteral("打印吗？"), QStringLiteral("页"),
                                [](QPainter& p, double) { p.drawText(10, 10, QStringLiteral("页")); },
                                other + QStringLiteral("_车辆代存代租合同书"));
    });
    printing::openArchived(other, &f->shell, &f->dialogs);
    QCOMPARE(QFileInfo(f->shell.opened.last()).fileName(), other + QStringLiteral("_车辆代存代租合同书_未确认.pdf"));
}

void TestPages::oldArchiveFilesMoveIntoTheDatabase()
{
    // Plain pages of an earlier version: moved into the database once, with
    // the moment of their file, and deleted; a half-written one is dropped.
    const QString old = QDir(f->install.dataPath()).filePath(QStringLiteral("archive/2024/03"));
    QVERIFY(QDir().mkpath(old));
    const QString page = QDir(old).filePath(QStringLiteral("【租】202403050002_汽车租赁合同.pdf"));
    const QByteArray bytes("%PDF-1.4 an old page");
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The file's modification time becomes the archived moment, expected as yyyy-MM-dd HH:mm:ss.
    const QDateTime printed(QDate(2024, 3, 5), QTime(9, 30, 0));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(printed, QFileDevice::FileModificationTime));
    file.close();
    // An empty .part file is a half-written page; it is dropped, and after migration the whole
    // archive folder is gone.
    QFile part(QDir(old).filePath(QStringLiteral("x.pdf.part")));
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.close();

    QVERIFY(printing::openArchive(&f->window->database(), f->install.dataPath()).isEmpty());
    QVERIFY(!QFileInfo::exists(QDir(f->install.dataPath()).filePath(QStringLiteral("archive"))));
    const QList<printing::ArchivedPage> found = printing::findArchived(QStringLiteral("【租】202403050002_"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().name, QStringLiteral("【租】202403050002_汽车租赁合同"));
    QCOMPARE(found.first().moment, QStringLiteral("2024-03-05 09:30:00"));
    QCOMPARE(printing::archivedPdf(found.first().id), bytes);
    // Once only.
    QVERIFY(printing::openArchive(&f->window->database(), f->install.dataPath()).isEmpty());
    QCOMPARE(printing::findArchived(QStringLiteral("【租】202403050002_")).size(), 1);
}

// QTEST_MAIN builds one TestPages and runs its slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
