// Real printing: a print server of this test's own (its configuration,
// spool and socket in a temporary folder) with a PDF queue as the default
// printer. The four pages go through the print sequence of the desks and
// the files the queue writes are read back: one A4 page each, with the
// text of the page. Where the server cannot be started the test says why
// and is skipped.
#include "analysisreport.h"
#include "fakedialogs.h"
#include "pageprinter.h"
#include "pages.h"
#include "pdftext.h"
#include "rentalcontract.h"
#include "settlementreport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(DrawPage)

namespace {

const char* const kServer = "/usr/sbin/cupsd";
const char* const kAdmin = "/usr/sbin/lpadmin";
const char* const kBackend = "/usr/lib/cups/backend/cups-pdf";
const char* const kDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
// The PDF backend reads its settings for a queue named N from here; the
// test's own file points the output into the test's folder.
const char* const kBackendSettings = "/etc/cups";

bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// Runs a program to its end within a bound; its output on failure.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return program + QStringLiteral(": no answer within 20 s");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed();
    return {};
}

QString pdfInfo(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The characters of a page's text that another text lacks, blanks left
// out: the queue's converter may read lines in another order, but every
// character of the page must come through as text.
QString missing(const QString& page, const QString& printed)
{
    QString lacking;
    for (const QChar ch : page)
        if (!ch.isSpace() && !printed.contains(ch) && !lacking.contains(ch))
            lacking += ch;
    return lacking;
}

pages::CompanyTexts company()
{
    pages::CompanyTexts c;
    c.fullName = QStringLiteral("青岚汽车租赁有限公司");
    c.shortName = QStringLiteral("青岚汽车租赁公司");
    c.address = QStringLiteral("淮安市清河区淮海东路88号");
    c.phones = QStringLiteral("0517-83661234");
    c.mobile = QStringLiteral("13905171234");
    c.credit = QStringLiteral("诚信经营");
    return c;
}

} // namespace

class TestRealPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void printsThroughTheQueue_data();
    void printsThroughTheQueue();

private:
    QString startServer();
    QStringList outputs() const;

    QTemporaryDir dir_;
    QProcess server_;
    QString queue_;
    QString settings_; // the backend's settings file of the queue
};

QString TestRealPrint::startServer()
{
    for (const char* file : {kServer, kAdmin, kBackend, kDriver})
        if (!QFileInfo::exists(QString::fromLatin1(file)))
            return QStringLiteral("%1 is missing (scripts/deps.sh installs cups and printer-driver-cups-pdf)")
                .arg(QString::fromLatin1(file));
    if (!dir_.isValid())
        return QStringLiteral("no temporary folder");
    if (!QFileInfo(QString::fromLatin1(kBackendSettings)).isWritable())
        return QStringLiteral("%1 is not writable: the PDF queue's output folder cannot be set")
            .arg(QString::fromLatin1(kBackendSettings));
    const QDir d(dir_.path());
    for (const char* sub : {"etc", "spool", "cache", "state", "log", "out"})
        if (!d.mkpath(QString::fromLatin1(sub)))
            return QStringLiteral("cannot make %1").arg(d.filePath(QString::fromLatin1(sub)));
    // The backend runs as root and writes as the job's user: its output
    // folder must be reachable.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const QString socket = d.filePath(QStringLiteral("cups.sock"));
    const QString conf = QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                        "DefaultAuthType None\n"
                                        "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                        "  </Limit>\n</Policy>\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                             .arg(socket);
    const QString files = QStringLiteral("ServerRoot %1\nRequestRoot %2\nCacheDir %3\nStateDir %4\n"
                                         "AccessLog %5/access_log\nErrorLog %5/error_log\nPageLog %5/page_log\n")
                              .arg(d.filePath("etc"), d.filePath("spool"), d.filePath("cache"), d.filePath("state"),
                                   d.filePath("log"));
    if (!writeText(d.filePath("etc/cupsd.conf"), conf) || !writeText(d.filePath("etc/cups-files.conf"), files))
        return QStringLiteral("cannot write the server's configuration");

    queue_ = QStringLiteral("rentalmgr-test-%1").arg(QCoreApplication::applicationPid());
    settings_ = QDir(QString::fromLatin1(kBackendSettings)).filePath(QStringLiteral("cups-pdf-%1.conf").arg(queue_));
    if (!writeText(settings_, QStringLiteral("Out %1\nAnonDirName %1\nLabel 2\n").arg(d.filePath("out"))))
        return QStringLiteral("cannot write %1").arg(settings_);

    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(QString::fromLatin1(kServer), {QStringLiteral("-f"), QStringLiteral("-c"), d.filePath("etc/cupsd.conf"),
                                                 QStringLiteral("-s"), d.filePath("etc/cups-files.conf")});
    if (!server_.waitForStarted(10000))
        return QStringLiteral("cupsd does not start: %1").arg(server_.errorString());
    const QDeadlineTimer listening(15000);
    while (!QFileInfo::exists(socket)) {
        if (server_.state() != QProcess::Running || listening.hasExpired())
            return QStringLiteral("cupsd does not listen: %1").arg(QString::fromLocal8Bit(server_.readAll()).trimmed());
        QTest::qWait(50);
    }
    const QString server = QStringLiteral("-h");
    if (QString e = run(QString::fromLatin1(kAdmin), {server, socket, QStringLiteral("-p"), queue_, QStringLiteral("-E"),
                                                       QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + queue_,
                                                       QStringLiteral("-P"), QString::fromLatin1(kDriver)});
        !e.isEmpty())
        return e;
    // The queue turns the program's PDF into PostScript for its backend;
    // the cairo converter keeps the text of the page readable in the file
    // it writes (the default one loses the text of CJK fonts).
    if (QString e = run(QString::fromLatin1(kAdmin), {server, socket, QStringLiteral("-p"), queue_, QStringLiteral("-o"),
                                                       QStringLiteral("pdftops-renderer-default=pdftocairo")});
        !e.isEmpty())
        return e;
    if (QString e = run(QString::fromLatin1(kAdmin), {server, socket, QStringLiteral("-d"), queue_}); !e.isEmpty())
        return e;
    return {};
}

void TestRealPrint::initTestCase()
{
    const QString why = startServer();
    if (!why.isEmpty()) {
        std::fprintf(stderr, "real printing not tested: %s\n", qPrintable(why));
        QSKIP(qPrintable(QStringLiteral("no print server: ") + why));
    }
}

void TestRealPrint::cleanupTestCase()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
    if (!settings_.isEmpty())
        QFile::remove(settings_);
}

QStringList TestRealPrint::outputs() const
{
    QDir out(QDir(dir_.path()).filePath(QStringLiteral("out")));
    QStringList files;
    for (const QString& name : out.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        files << out.filePath(name);
    return files;
}

void TestRealPrint::printsThroughTheQueue_data()
{
    using Draw = DrawPage;
    QTest::addColumn<QString>("question");
    QTest::addColumn<Draw>("draw");
    QTest::addColumn<QStringList>("expected");

    pages::ConsignmentContract p1;
    p1.number = QStringLiteral("【存】202403050001");
    p1.ownerName = QStringLiteral("王小明");
    p1.idCard = QStringLiteral("32081119800101001X");
    p1.plate = QStringLiteral("苏CA12345");
    p1.hourly = QStringLiteral("允许");
    p1.daily = QStringLiteral("不允许");
    p1.date = QStringLiteral("2024-03-05");
    QTest::newRow("page 1, consignment contract")
        << QStringLiteral("打印存车合同吗？（请确定打印机安装正确并有A4纸张！）    ")
        << Draw([p1](QPainter& p, double k) { pages::drawConsignmentContract(p, k, company(), p1); })
        << QStringList{QStringLiteral("车辆代存代租合同书"), QStringLiteral("王小明"), QStringLiteral("苏CA12345")};

    pages::RentalContract p2;
    p2.number = QStringLiteral("【租】202403050002");
    p2.renterName = QStringLiteral("赵六");
    p2.idCard = QStringLiteral("320800198001010099");
    p2.plate = QStringLiteral("苏CB67890");
    p2.date = QStringLiteral("2024-03-05");
    QTest::newRow("page 2, rental contract")
        << QStringLiteral("打印租车合同吗？（请确定打印机安装正确并有A4纸张！）    ")
        << Draw([p2](QPainter& p, double k) { pages::drawRentalContract(p, k, company(), p2); })
        << QStringList{QStringLiteral("赵六"), QStringLiteral("320800198001010099"), QStringLiteral("苏CB67890")};

    pages::SettlementReport p3;
    p3.number = QStringLiteral("【存】202403050001");
    p3.plate = QStringLiteral("苏CA12345");
    p3.ownerName = QStringLiteral("王小明");
    p3.amount = QStringLiteral("1234.50元");
    QTest::newRow("page 3, settlement report")
        << QStringLiteral("打印结算凭证吗？（请确定打印机安装正确并有A4纸张！）    ")
        << Draw([p3](QPainter& p, double k) { pages::drawSettlementReport(p, k, company(), p3); })
        << QStringList{QStringLiteral("车辆代存代租合同数据结算报告"), QStringLiteral("1234.50元")};

    pages::AnalysisReport p4;
    p4.contract = QStringLiteral("【租】202403050002");
    p4.method = QStringLiteral("参照正常");
    p4.total = QStringLiteral("900");
    p4.date = QStringLiteral("2024-03-08");
    QTest::newRow("page 4, analysis report")
        << QStringLiteral("打印分析报告吗？（请确定打印机安装正确并有A4纸张！）    ")
        << Draw([p4](QPainter& p, double k) { pages::drawAnalysisReport(p, k, company(), p4); })
        << QStringList{QStringLiteral("合同数据分析报告"), QStringLiteral("参照正常")};
}

void TestRealPrint::printsThroughTheQueue()
{
    using Draw = DrawPage;
    QFETCH(QString, question);
    QFETCH(Draw, draw);
    QFETCH(QStringList, expected);

    const QStringList before = outputs();
    FakeDialogs dialogs;
    dialogs.answers << true << false; // print; no second copy
    QtPagePrinter printer;
    printing::printSequence(&dialogs, &printer, question, QStringLiteral("page"), draw);
    QCOMPARE(dialogs.texts(), QStringList()); // no failure was told
    QCOMPARE(dialogs.texts("question"), (QStringList{question, QStringLiteral("需要打印第二份吗？    ")}));

    // The queue's file: complete once the backend has ended (its size stops
    // growing and pdfinfo reads it).
    QString printed;
    const QDeadlineTimer deadline(60000);
    while (printed.isEmpty() && !deadline.hasExpired()) {
        for (const QString& file : outputs())
            if (!before.contains(file) && pdfInfo(file).contains(QStringLiteral("Pages:")))
                printed = file;
        if (printed.isEmpty())
            QTest::qWait(200);
    }
    QVERIFY2(!printed.isEmpty(),
             qPrintable(QStringLiteral("the queue wrote no file within 60 s; see %1/log/error_log").arg(dir_.path())));

    const QString info = pdfInfo(printed);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));

    // The text of the printed page is the text of the page as drawn: the
    // filled blanks where they belong, and every character of the page.
    const QString direct = QDir(dir_.path()).filePath(QStringLiteral("direct.pdf"));
    QVERIFY(QtPagePrinter().savePdf(direct, draw).isEmpty());
    const QString text = pdfText(printed);
    for (const QString& e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral("\n---\n") + text));
    const QString page = pdfText(direct);
    QVERIFY(page.contains(expected.first()));
    QCOMPARE(missing(page, text), QString());
}

QTEST_MAIN(TestRealPrint)
#include "tst_realprint.moc"
