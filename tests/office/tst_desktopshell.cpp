// The desktop seam against stand-in desktop tools on a PATH of its own:
// what it reports when the opener, a handler or a program is missing.
#include "shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each row writes its own fake desktop tools as shell scripts into a fresh folder that becomes the
// whole PATH, so the DesktopShell under test can run only what that row installed.
class TestDesktopShell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void open_data();
    void open();
    void start_data();
    void start();

private:
    // A script on the test PATH.
    void tool(const QString& name, const QString& body);

    // Both folders are created anew in init() for every row, so no script or file from one row is
    // there for the next.
    std::unique_ptr<QTemporaryDir> bin_;
    std::unique_ptr<QTemporaryDir> files_;
    QByteArray path_;
};

void TestDesktopShell::init()
{
    bin_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    // The caller's PATH is kept here and put back in cleanup(), which runs after each row.
    path_ = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin_->path()));
    // BROWSER is cleared so the rows do not depend on a browser named in the environment of
    // whoever runs the tests.
    qunsetenv("BROWSER");
}

void TestDesktopShell::cleanup() { qputenv("PATH", path_); }

void TestDesktopShell::tool(const QString& name, const QString& body)
{
    QFile f(QDir(bin_->path()).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each script runs under /bin/sh, and the owner-only execute bit set below is enough for it to
    // be started from PATH.
    f.write(QByteArrayLiteral("#!/bin/sh\n") + body.toUtf8() + '\n');
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestDesktopShell::open_data()
{
    QTest::addColumn<QString>("target"); // a name in the files folder, or an address
    QTest::addColumn<bool>("opener");
    QTest::addColumn<QString>("handler"); // what xdg-mime answers
    QTest::addColumn<bool>("browser");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("type");
    using F = Shell::Failure;
    const QString sheet = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    QTest::newRow("workbook opened") << "x.xlsx" << true << "calc.desktop" << false << int(F::None) << sheet;
    // With no handler, an x-www-browser on PATH does not rescue a workbook, unlike the help page
    // rows below.
    QTest::newRow("no spreadsheet program") << "x.xlsx" << true << "" << true << int(F::NoHandler) << sheet;
    QTest::newRow("no xdg-open") << "x.xlsx" << false << "calc.desktop" << false << int(F::NoOpener) << sheet;
    QTest::newRow("no such file") << "missing.pdf" << true << "evince.desktop" << false << int(F::NoFile) << "";
    QTest::newRow("no PDF viewer") << "page.pdf" << true << "" << false << int(F::NoHandler) << "application/pdf";
    // An HTML file with no default handler still opens when x-www-browser exists; the next row,
    // the same without it, is NoHandler.
    QTest::newRow("help page, browser only") << "help.htm" << true << "" << true << int(F::None) << "text/html";
    QTest::newRow("help page, no browser") << "help.htm" << true << "" << false << int(F::NoHandler) << "text/html";
    QTest::newRow("web page") << "https://mail.163.com/" << true << "firefox-esr.desktop" << false << int(F::None)
                              << "x-scheme-handler/https";
    QTest::newRow("web page, no browser") << "https://mail.163.com/" << true << "" << false << int(F::NoHandler)
                                          << "x-scheme-handler/https";
}

void TestDesktopShell::open()
{
    QFETCH(QString, target);
    QFETCH(bool, opener);
    QFETCH(QString, handler);
    QFETCH(bool, browser);
    QFETCH(int, failure);
    QFETCH(QString, type);
    const QString log = files_->filePath(QStringLiteral("opened.log"));
    // The fake opener writes its first argument to the log, so the log exists only if the opener
    // was run, which the else branch below relies on.
    if (opener)
        tool(QStringLiteral("xdg-open"), QStringLiteral("printf '%s' \"$1\" > '%1'").arg(log));
    // The fake xdg-mime answers only "query default", printing the row's handler; an empty handler
    // prints just a newline.
    tool(QStringLiteral("xdg-mime"), QStringLiteral("[ \"$1 $2\" = 'query default' ] && printf '%s\\n' '%1'").arg(handler));
    if (browser)
        tool(QStringLiteral("x-www-browser"), QStringLiteral("exit 0"));
    const bool address = target.contains(QLatin1String("://"));
    // Names beginning with "missing" are never created, giving the NoFile row; every other file
    // gets a few leading bytes of its kind.
    if (!address && !target.startsWith(QLatin1String("missing"))) {
        QFile f(files_->filePath(target));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(target.endsWith(QLatin1String(".htm"))   ? QByteArray("<html><body>help</body></html>")
                : target.endsWith(QLatin1String(".pdf")) ? QByteArray("%PDF-1.4\n")
                                                         : QByteArray("PK\x03\x04", 4));
    }
    const QString full = address ? target : files_->filePath(target);

    DesktopShell shell;
    const Shell::Outcome out = shell.open(full);
    QCOMPARE(int(out.failure), failure);
    QCOMPARE(out.type, type);
    if (out.ok()) {
        // The opener got the target itself.
        const auto logged = [&log] {
            QFile got(log);
            return got.open(QIODevice::ReadOnly) ? got.readAll() : QByteArray();
        };
        // QTRY_COMPARE polls until the log matches or times out, so the check still holds when the
        // script finishes after open() has returned.
        QTRY_COMPARE(logged(), full.toUtf8());
    } else {
        QVERIFY(!QFile::exists(log));
    }
}

void TestDesktopShell::start_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("failure");
    using F = Shell::Failure;
    QTest::newRow("on PATH") << QStringList{"galculator"} << "galculator" << int(F::None);
    QTest::newRow("not installed") << QStringList{} << "galculator" << int(F::NotFound);
    // An absolute launcher path that does not exist is expected as NoFile, not NotFound.
    QTest::newRow("missing launcher file") << QStringList{} << "/nonexistent/data/JPSKB.exe" << int(F::NoFile);
}

void TestDesktopShell::start()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, program);
    QFETCH(int, failure);
    const QString log = files_->filePath(QStringLiteral("started.log"));
    for (const QString& p : installed)
        tool(p, QStringLiteral("printf '%s' \"$0\" > '%1'").arg(log));
    DesktopShell shell;
    QCOMPARE(int(shell.start(program).failure), failure);
    // Rows expecting a failure check only the reported failure, not the log.
    if (failure == int(Shell::Failure::None))
        QTRY_VERIFY(QFile::exists(log));
}

QTEST_GUILESS_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
