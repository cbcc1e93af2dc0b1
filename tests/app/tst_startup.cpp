/*
 * Tests the main window's start-up and shutdown. It covers the installation checks that stop
 * start-up with numbered messages, the database checks, and the state a successful start leaves:
 * timers, music, panes and the last picture. It also covers the single-instance handshake, the
 * application's look, and a server that cannot be used. AppFixture(false) builds a window without
 * starting it, so a test can damage the installation or settings first and then call startUp().
 * FakeDialogs records each message and feeds queued answers to questions. OldServer is a minimal
 * PostgreSQL protocol stub on a Unix socket, served from its own thread, that lets a client read
 * an old version number.
 */
#include "appfixture.h"
#include "background.h"
#include "installation.h"
#include "look.h"
#include "singleinstance.h"
#include "traylock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A server that greets a client as PostgreSQL 9.6 does and answers nothing
// more: enough for a client to read the server's version.
class OldServer {
public:
    // Listens on DIR/.s.PGSQL.5432, as a server of port 5432 in DIR does.
    explicit OldServer(const QString& dir)
    {
        // A failure to create, bind or listen aborts the whole test run through qFatal rather than
        // failing one test.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(dir + QStringLiteral("/.s.PGSQL.5432"));
        // qstrncpy copies at most sizeof sun_path bytes and always ends the copy with a
        // terminator.
        qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0)
            qFatal("cannot listen on %s", path.constData());
        // Serving from a separate thread lets the test's own thread block inside the client's
        // connect while the greeting is sent.
        thread_ = std::thread([this] { serve(); });
    }
    // shutdown() wakes the thread blocked in accept() with an error, so serve() returns and join()
    // can finish; the socket is closed only after the thread is gone.
    ~OldServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }

private:
    // Frames one protocol message: a type byte, then a big-endian 32-bit length counting itself
    // plus the body, then the body; a 4-byte body gives length 8.
    static void put(QByteArray* out, char type, const QByteArray& body)
    {
        const quint32 n = quint32(body.size() + 4);
        *out += type;
        *out += char(n >> 24);
        *out += char(n >> 16);
        *out += char(n >> 8);
        *out += char(n);
        *out += body;
    }
    // Big-endian, most significant byte first, as the protocol's integers are.
    static QByteArray int32(quint32 v)
    {
        return QByteArray{} + char(v >> 24) + char(v >> 16) + char(v >> 8) + char(v);
    }
    // Handles one client at a time until accept() fails, which happens only once the destructor
    // shuts the socket down.
    void serve()
    {
        for (;;) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            // The start-up message, then the greeting of a server that
            // trusts the client.
            char buf[4096];
            // The client's start-up message is read once and its contents ignored.
            [[maybe_unused]] const ssize_t got = ::read(c, buf, sizeof buf);
            QByteArray out;
            // In order: AuthenticationOk (R with 0), three ParameterStatus pairs, BackendKeyData
            // with a process id and key, then ReadyForQuery in the idle state.
            put(&out, 'R', int32(0));
            // The length is explicit so the embedded NULs are kept: 14 name bytes plus NUL plus 6
            // value bytes plus NUL is 22.
            put(&out, 'S', QByteArray("server_version\0" "9.6.24\0", 22));
            put(&out, 'S', QByteArray("server_encoding\0" "UTF8\0", 21));
            put(&out, 'S', QByteArray("client_encoding\0" "UTF8\0", 21));
            put(&out, 'K', int32(4242) + int32(1));
            put(&out, 'Z', QByteArray("I"));
            [[maybe_unused]] const ssize_t sent = ::write(c, out.constData(), size_t(out.size()));
            // Reads and discards everything until the client hangs up; no query is ever answered.
            while (::read(c, buf, sizeof buf) > 0) {}
            ::close(c);
        }
    }

    // The listening socket; each accepted connection uses its own descriptor.
    int fd_ = -1;
    std::thread thread_;
};

// The exact text start-up shows for each failed check, with the check's code inserted as given.
QString broken(const char* code)
{
    return QStringLiteral("系统被破坏(错误代码：%1)，请与供应商联系！").arg(QString::fromUtf8(code));
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void installationChecks_data();
    void installationChecks();
    void musicFolderWithoutTracks();
    void playListRule();
    void wrongDatabasePasswordEndsStartUp();
    void cutDatabaseEndsStartUpUntouched();
    void startUpState();
    void lastPictureShown_data();
    void lastPictureShown();
    void secondCopy();
    void shutdownRemovesSirenCopy();
    void lookSpeaksChineseAndGreysDisabled();
    void serverRefusalsOfferRetryOrQuit_data();
    void serverRefusalsOfferRetryOrQuit();
};

// Rows removing the data folder or sys000/sys001 show each missing file reported under its check's
// code, with Temp standing for all three pictures. The last row removes sys000 before Word.doc yet
// expects Word first, so messages follow the program's check order, not the removal order.
void TestStartup::installationChecks_data()
{
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("data folder") << QStringList{"data"}
                                 << QStringList{broken("\\data\\"), broken("mdb"), broken("police"), broken("Word"),
                                                broken("Excel"), broken("JPSKB"), broken("Temp"), broken("Temp"),
                                                broken("Temp")};
    QTest::newRow("picture folder") << QStringList{"picture"} << QStringList{broken("\\picture\\")};
    QTest::newRow("Music folder") << QStringList{"Music"} << QStringList{broken("\\Music\\")};
    QTest::newRow("database") << QStringList{"data/xuesheng.mdb"} << QStringList{broken("mdb")};
    QTest::newRow("siren") << QStringList{"data/police.mp3"} << QStringList{broken("police")};
    QTest::newRow("Word") << QStringList{"data/Word.doc"} << QStringList{broken("Word")};
    QTest::newRow("Excel") << QStringList{"data/Excel.xls"} << QStringList{broken("Excel")};
    QTest::newRow("JPSKB") << QStringList{"data/JPSKB.exe"} << QStringList{broken("JPSKB")};
    QTest::newRow("Temp.jpg") << QStringList{"data/Temp.jpg"} << QStringList{broken("Temp")};
    QTest::newRow("sys001 names Temp") << QStringList{"data/sys001.jpg"} << QStringList{broken("Temp")};
    QTest::newRow("two in table order") << QStringList{"data/sys000.jpg", "data/Word.doc"}
                                        << QStringList{broken("Word"), broken("Temp")};
}

void TestStartup::installationChecks()
{
    QFETCH(QStringList, remove);
    QFETCH(QStringList, messages);
    // A server installation has no database file to remove.
    if (TempInstall::onServer() && remove.contains(QStringLiteral("data/xuesheng.mdb")))
        QSKIP("file only: the database file");
    AppFixture f(false);
    for (const QString& r : remove) {
        const QString p = QDir(f.install.path()).filePath(r);
        // Folders are removed recursively and files singly; either removal must succeed for the
        // row to mean anything.
        QVERIFY(QFileInfo(p).isDir() ? QDir(p).removeRecursively() : QFile::remove(p));
    }
    // Each failing check adds its message and start-up still fails; the database is never opened
    // and nothing is played.
    QVERIFY(!f.window->startUp());
    QCOMPARE(f.dialogs.texts(), messages);
    for (const FakeDialogs::Call& c : f.dialogs.calls)
        QCOMPARE(c.title, QStringLiteral("提示信息"));
    QVERIFY(!f.window->database().isOpen());
    QVERIFY(f.player.log.isEmpty());
}

void TestStartup::musicFolderWithoutTracks()
{
    AppFixture f(false);
    QDir music(f.install.path() + QStringLiteral("/Music"));
    for (const QString& name : music.entryList(QDir::Files))
        music.remove(name);
    // Creates an empty non-MP3 file, so the folder exists and is not empty yet holds no track.
    QFile(music.filePath(QStringLiteral("readme.txt"))).open(QIODevice::WriteOnly);
    QVERIFY(!f.window->startUp());
    QCOMPARE(f.dialogs.texts(), QStringList{broken("\\Music\\*.MP3")});
    QVERIFY(!f.window->database().isOpen());
}

void TestStartup::playListRule()
{
    QTemporaryDir dir;
    for (const char* name : {"a.mp3", "B.MP3", "c.Mp3.bak", "d.mp4", "e.txt", "mp3", "f.wav"})
        QFile(dir.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly);
    QDir().mkdir(dir.filePath(QStringLiteral("sub.mp3")));
    // The expected list keeps c.Mp3.bak and drops the file named mp3, d.mp4 and the folder
    // sub.mp3. That means a case-blind match on .mp3 within file names only, sorted with B.MP3
    // before a.mp3 in code-point order.
    QCOMPARE(installation::listFiles(dir.path(), QStringLiteral(".mp3")),
             (QStringList{"B.MP3", "a.mp3", "c.Mp3.bak"}));
}

void TestStartup::wrongDatabasePasswordEndsStartUp()
{
    if (TempInstall::onServer())
        QSKIP("file only: the database file's key");
    AppFixture f(false);
    // Saved to the settings file, so startUp() reads the wrong key when opening the database file.
    f.window->settings().setDatabasePassword(QStringLiteral("wrong"));
    QVERIFY(f.window->settings().save());
    QVERIFY(!f.window->startUp());
    QCOMPARE(f.dialogs.texts().size(), 1);
    QVERIFY(f.dialogs.texts().first().contains(QStringLiteral("口令不对")));
}

void TestStartup::cutDatabaseEndsStartUpUntouched()
{
    if (TempInstall::onServer())
        QSKIP("file only: a cut database file");
    AppFixture f(false);
    // Forty rows of 200 characters make the file larger than the 1000 bytes cut off below.
    for (int i = 0; i < 40; ++i)
        QVERIFY(f.install.db().exec(QStringLiteral("INSERT INTO jishi (工作随笔) VALUES (?)"), {QString(200, QChar(0x8BB0))}));
    f.install.db().close();
    QFile file(f.install.dbFile());
    QVERIFY(file.resize(file.size() - 1000));
    // Compared after startUp(): a damaged file must be left exactly as it was, neither repaired
    // nor rewritten.
    const qint64 size = file.size();
    QVERIFY(!f.window->startUp());
    QCOMPARE(f.dialogs.texts().size(), 1);
    QVERIFY(f.dialogs.texts().first().contains(QStringLiteral("数据库文件已损坏")));
    QCOMPARE(QFileInfo(f.install.dbFile()).size(), size);
}

void TestStartup::startUpState()
{
    AppFixture f;
    QCOMPARE(f.window->windowTitle(), QStringLiteral("翠羚汽车租赁管理系统（2008DE版）"));
    QVERIFY(f.dialogs.calls.isEmpty());
    QVERIFY(f.window->database().isOpen());
    QCOMPARE(f.window->header(), QStringLiteral("租车业务"));
    QCOMPARE(f.window->headerCopy(), QStringLiteral("租车业务"));
    // Pane 1 names the background picture loaded at start-up.
    QCOMPARE(f.window->statusText(1), QStringLiteral("Temp.jpg"));
    QVERIFY(f.window->trayLock()->unlocked());
    // The desks are built when first opened: none exists yet.
    for (const char* panel : {"Panel21", "Panel22", "Panel23", "Panel24", "Panel25", "Panel4", "Panel5"})
        QVERIFY2(!f.find<QWidget>(QString::fromLatin1(panel)), panel);
    // A random track of the Music folder plays, named in the first pane.
    QCOMPARE(f.player.state, MediaPlayer::Mode::Playing);
    const QString track = QFileInfo(f.player.current).fileName();
    QVERIFY(f.window->music()->playList().contains(track));
    QCOMPARE(f.window->statusText(0), track);
    // Three timers run after start-up and three stay stopped until something starts them.
    for (const char* t : {"Timer1", "Timer2", "Timer_ce"})
        QVERIFY2(f.window->timer(QString::fromLatin1(t))->isActive(), t);
    for (const char* t : {"Timer3", "Timer_ico", "Timer4"})
        QVERIFY2(!f.window->timer(QString::fromLatin1(t))->isActive(), t);

    // The track timer starts another track once one has ended.
    f.player.finish();
    f.player.log.clear();
    f.window->music()->Timer1Timer();
    QCOMPARE(f.player.state, MediaPlayer::Mode::Playing);
    QCOMPARE(f.player.log.size(), 2);
}

void TestStartup::lastPictureShown_data()
{
    QTest::addColumn<QByteArray>("format"); // how Temp.jpg is written; empty: not a picture
    QTest::newRow("JPEG") << QByteArray("JPG");
    QTest::newRow("PNG under the JPEG name") << QByteArray("PNG");
    QTest::newRow("not a picture") << QByteArray();
}

// The picture of the last run comes back at start-up whatever reads it; a
// file that is no picture is told, and the program starts all the same.
void TestStartup::lastPictureShown()
{
    QFETCH(QByteArray, format);
    AppFixture f(false);
    const QString temp = f.install.dataPath() + QStringLiteral("/Temp.jpg");
    QFile::remove(temp);
    if (format.isEmpty()) {
        QFile file(temp);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    } else {
        // A solid red 40×30 image; the PNG row stores PNG bytes under the .jpg name, so loading
        // must go by content.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QVERIFY(image.save(temp, format.constData()));
    }
    if (TempInstall::onServer())
        f.signInAsManager();
    QVERIFY(f.window->startUp());
    const QImage shown = f.window->background()->picture();
    QCOMPARE(f.window->statusText(1), QStringLiteral("Temp.jpg"));
    if (format.isEmpty()) {
        QVERIFY(shown.isNull());
        QCOMPARE(f.dialogs.texts().size(), 1);
        QVERIFY(f.dialogs.texts().first().contains(QStringLiteral("Temp.jpg")));
        return;
    }
    QVERIFY(f.dialogs.calls.isEmpty());
    QCOMPARE(shown.size(), QSize(40, 30));
    // JPEG is lossy, so the centre pixel is checked with slack: red within 12 of 200, green and
    // blue under 45 against the saved 30.
    const QColor centre = shown.pixelColor(20, 15);
    QVERIFY2(qAbs(centre.red() - 200) < 12 && centre.green() < 45 && centre.blue() < 45,
             qPrintable(centre.name()));
}

void TestStartup::secondCopy()
{
    // Keyed by process id so concurrent test runs never find each other's listener.
    const QString key = QStringLiteral("test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(key);
    QVERIFY(!first.otherIsRunning());
    QVERIFY(first.listen());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(key);
    QVERIFY(second.otherIsRunning());
    // The running copy comes forward only once the second has said so.
    QTest::qWait(100);
    QCOMPARE(raised.count(), 0);
    second.raiseOther();
    QTRY_COMPARE(raised.count(), 1);
}

void TestStartup::shutdownRemovesSirenCopy()
{
    AppFixture f;
    // A copy named Police.mp3 in the Music folder; N20Click must delete it while data/police.mp3
    // stays.
    const QString copy = f.install.path() + QStringLiteral("/Music/Police.mp3");
    QVERIFY(QFile::copy(f.install.dataPath() + QStringLiteral("/police.mp3"), copy));
    f.window->N20Click();
    QVERIFY(!QFile::exists(copy));
    QVERIFY(!f.window->database().isOpen());
    QVERIFY(!f.window->timer(QStringLiteral("Timer_ce"))->isActive());
    QVERIFY(!f.window->timer(QStringLiteral("Timer1"))->isActive());
    QVERIFY(QFile::exists(f.install.dataPath() + QStringLiteral("/police.mp3")));
}

void TestStartup::lookSpeaksChineseAndGreysDisabled()
{
    // Installs the translations and palette on the running application, which the checks below
    // read back.
    look::apply(*qApp);
    // Standard buttons and dialogs through Qt's own translations.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("保存"));
    const QPalette pal = QApplication::palette();
    // Each text role must change colour when disabled, so greyed widgets are visible as such.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        QVERIFY(pal.color(QPalette::Disabled, role) != pal.color(QPalette::Active, role));
}

void TestStartup::serverRefusalsOfferRetryOrQuit_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    // Each row's reason must appear in the question, along with the host it concerns.
    QTest::newRow("unreachable") << "unreachable" << "无法连到服务器";
    QTest::newRow("password refused") << "password" << "服务器拒绝了口令";
    QTest::newRow("another program's tables") << "foreign" << "上的这个数据库存有其他程序的表（orders）";
    QTest::newRow("unsupported version") << "version" << "运行的 PostgreSQL 版本是 9.6，本程序需要 13 或更新的版本";
}

// A server that cannot be used is named with the reason; the operator
// tries again (and is asked again) or quits, and nothing is opened.
void TestStartup::serverRefusalsOfferRetryOrQuit()
{
    if (!TempInstall::onServer())
        QSKIP("server only: the refusals of a database server");
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    AppFixture f(false);
    QString conninfo = f.install.server();
    // Later settings of a connection string win over earlier ones.
    QString host = conninfo.section(QStringLiteral("host="), 1).section(QLatin1Char(' '), 0, 0);
    QTemporaryDir sockets;
    std::unique_ptr<OldServer> old;
    if (fault == QLatin1String("unreachable")) {
        // A socket folder that does not exist, appended so it overrides the original host.
        host = sockets.filePath(QStringLiteral("none"));
        conninfo += QStringLiteral(" host=") + host;
    } else if (fault == QLatin1String("password")) {
        // A role that must give its password (the rest of the test server
        // trusts its socket).
        QVariant exists;
        // The role is created only when missing, so repeated runs reuse it.
        QVERIFY(f.install.db().scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'pwdesk'"), {}, &exists));
        if (exists.toInt() == 0)
            f.install.db().exec(QStringLiteral("CREATE ROLE pwdesk LOGIN PASSWORD 'right-secret'"));
        QFile hba(host + QStringLiteral("/data/pg_hba.conf"));
        if (!hba.open(QIODevice::ReadOnly))
            QSKIP("the test server's pg_hba.conf is out of reach: a password cannot be required here");
        const QByteArray rules = hba.readAll();
        hba.close();
        // The rule is prepended once; pg_hba.conf applies the first matching line, so pwdesk alone
        // must give a scram password over the socket. The configuration is reloaded only after a
        // change.
        if (!rules.startsWith("local all pwdesk scram-sha-256\n")) {
            QVERIFY(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
            hba.write("local all pwdesk scram-sha-256\n" + rules);
            hba.close();
            QVERIFY(f.install.db().exec(QStringLiteral("SELECT pg_reload_conf()")));
        }
        conninfo += QStringLiteral(" user=pwdesk password=wrong-secret");
        // Points libpq at a password file that does not exist, so only the wrong password in the
        // string is tried; it is unset right after startUp().
        qputenv("PGPASSFILE", "/nonexistent");
    } else if (fault == QLatin1String("foreign")) {
        // A table the program does not own, named in the expected reason.
        QVERIFY(f.install.db().exec(QStringLiteral("CREATE TABLE orders (id int)")));
    } else {
        old = std::make_unique<OldServer>(sockets.path());
        host = sockets.path();
        // port=5432 makes the client look for .s.PGSQL.5432 in the folder, where OldServer
        // listens.
        conninfo += QStringLiteral(" host=%1 port=5432").arg(host);
    }
    f.window->settings().setText(QStringLiteral("database/server"), conninfo);
    QVERIFY(f.window->settings().save());

    // First answer retries and second quits, so the same question must appear exactly twice.
    f.dialogs.answers << true << false;
    const bool started = f.window->startUp();
    qunsetenv("PGPASSFILE");
    QVERIFY(!started);
    const QStringList asked = f.dialogs.texts(QStringLiteral("question"));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1], asked[0]);
    QVERIFY2(asked[0].contains(reason), qPrintable(asked[0]));
    QVERIFY2(asked[0].contains(host), qPrintable(asked[0]));
    QVERIFY2(asked[0].endsWith(QStringLiteral("\n\n是否重试？选“否”退出系统。")), qPrintable(asked[0]));
    // The connection's password, which contains "secret", must not be shown to the operator.
    QVERIFY(!asked[0].contains(QStringLiteral("secret")));
    // Apart from the two questions, no other message is shown.
    QVERIFY(f.dialogs.texts().isEmpty());
    QVERIFY(!f.window->database().isOpen());
    QVERIFY(f.player.log.isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
