// Multi-desk harness driver: one headless desk (the program's main window,
// every seam faked) working on a shared database server through the desks
// the operator clicks, doing random registrations, recalls, rentals,
// returns, settlements and dictionary edits over a small fleet, so that
// several of them at once collide often. Every action is logged before it
// starts and with its outcome, one line each, synced to disk, so a desk
// killed at any moment leaves a log that tells what it reported.
//
//   deskdriver layout  <conninfo>                       the schema and seed rows
//   deskdriver install <dir> <conninfo>                  a desk's installation folder
//   deskdriver run     <dir> <desk> <actions> <seed> <log> [fleet]
//   deskdriver check   <conninfo> <log>...               exit 0 sound, 1 violations
//
// Each action runs under its own operator name (desk, run, action), so the
// record of operations tells which action stored what: an action reported
// done has exactly one row there, one refused none.
//
// A log line: action, kind, outcome ("start" before it runs), then the
// plate or entry, the whole confirmation and the part of it its statements
// took (milliseconds), and what the desk said.

#include "deskdrive.h"
#include "conventions.h"
#include "oprecord.h"
#include "pgconnection.h"
#include "pgsql.h"
#include "settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "deskdriver: %s\n", qPrintable(text));
    std::fflush(stderr);
    std::_Exit(2);
}

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(fi.fileName());
        if (fi.isDir())
            copyTree(fi.filePath(), target);
        else if (!QFile::copy(fi.filePath(), target))
            fail("cannot copy " + fi.filePath());
    }
}

// One line a call, appended and synced before the call returns.
class Log {
public:
    explicit Log(const QString& path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd_ < 0)
            fail("cannot open the log " + path);
    }
    ~Log() { ::close(fd_); }
    void line(const QStringList& fields)
    {
        QString text = fields.join(QLatin1Char('\t'));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QByteArray bytes = text.toUtf8() + '\n';
        if (::write(fd_, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd_) != 0)
            fail("cannot write the log");
    }

private:
    int fd_ = -1;
};

// What the desk told the operator, as the log's outcome.
QString outcome(const QString& action, const QStringList& texts)
{
    const QString all = texts.join(QLatin1Char('|'));
    static const QHash<QString, QString> success = {
        {"register", QStringLiteral("该车辆及车主有关信息保存成功")},
        {"recall", QStringLiteral("该车辆及车主有关信息保存成功")},
        {"rent", QStringLiteral("租车协议处理成功")},
        {"return", QStringLiteral("此次租车业务完成")},
        {"settle", QStringLiteral("欢迎再次合作")},
        {"add", QStringLiteral("添加成功")},
    };
    if (action == "delete")
        return all.isEmpty() ? "issued" : "failed";
    if (all.contains(success.value(action)))
        return "done";
    if (all.contains(QStringLiteral("连接断开")) || all.contains(QStringLiteral("数据库")))
        return "failed";
    // Beaten by another desk: in the write's transaction, or at the desk's
    // own look at the vehicle when the confirm is clicked.
    if (all.contains(QStringLiteral("刚被其他柜台")) || all.contains(QStringLiteral("不在租赁状态")))
        return "lost";
    return "refused";
}

void run(const QString& root, const QString& desk, int actions, const QString& seedText, const QString& logPath, int fleet)
{
    Log log(logPath);
    // The seed names the run and may not fit 32 bits: the generator takes
    // its low bits, the name all of it.
    bool ok = false;
    const quint64 seed = seedText.toULongLong(&ok);
    if (!ok)
        fail("the seed is not a whole number: " + seedText);
    Desk d(root, quint32(seed ^ (seed >> 32)));
    d.fleet = fleet;
    // The run's name: a desk killed and started again logs under a new one.
    const QString runName = desk + QLatin1Char('r') + seedText;
    for (int n = 0; n < actions; ++n) {
        const QString id = runName + QLatin1Char('a') + QString::number(n);
        const quint32 roll = d.random.bounded(100u);
        const QString action = roll < 20 ? "register" : roll < 30 ? "recall" : roll < 55 ? "rent"
                               : roll < 75 ? "return" : roll < 85 ? "settle" : roll < 93 ? "add" : "delete";
        store::setRecordOperator(id);
        d.clock.moment = QDateTime::currentDateTime();
        d.dialogs.calls.clear();
        log.line({id, action, "start"});
        d.confirmNs = d.statementNs = 0;
        QString subject;
        if (action == "register")
            subject = d.registerNew();
        else if (action == "recall")
            subject = d.recall();
        else if (action == "rent")
            subject = d.rent(id);
        else if (action == "return")
            subject = d.giveBack();
        else if (action == "settle")
            subject = d.settle();
        else
            subject = d.dictionary(action == "add");
        if (subject.isEmpty()) {
            log.line({id, action, "idle"});
            continue;
        }
        auto ms = [](qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 3); };
        log.line({id, action, outcome(action, d.dialogs.texts()), subject, ms(d.confirmNs), ms(d.statementNs),
                  d.dialogs.texts().join(QLatin1Char('|'))});
    }
}

// ---- the server's layout and a desk's folder -----------------------------------

void layout(const QString& conninfo)
{
    store::pg::Connection c;
    store::Status s = c.connect(conninfo);
    if (s)
        s = c.begin();
    if (s)
        s = store::pg::layOutFresh(c);
    if (s)
        s = c.commit();
    // The manager every desk signs in as.
    store::Database db;
    if (s)
        s = db.openServer(conninfo);
    if (s)
        s = store::addOperator(db, kTestManager, store::Role::Manager, kTestManagerPassword);
    if (!s)
        fail("cannot lay out the database: " + s.error());
}

void install(const QString& root, const QString& conninfo)
{
    copyTree(qEnvironmentVariable("RENTALMGR_ASSETS"), root);
    const QString inst = qEnvironmentVariable("RENTALMGR_SOURCE") + "/installation";
    copyTree(inst + "/data", root + "/data");
    copyTree(inst + "/Music", root + "/Music");
    store::Settings settings(store::Settings::fileIn(root + "/data"));
    settings.setDatabasePassword(store::Settings::newDatabaseKey());
    settings.setText(QStringLiteral("database/server"), conninfo);
    settings.setText(QStringLiteral("backup/keepFreePercent"), QStringLiteral("0"));
    settings.save();
}

} // namespace

int checkRun(const QString& conninfo, const QStringList& logs);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == "layout")
        layout(args[1]);
    else if (args.size() >= 3 && args[0] == "install")
        install(QDir(args[1]).absolutePath(), args[2]);
    else if (args.size() >= 6 && args[0] == "run")
        run(QDir(args[1]).absolutePath(), args[2], args[3].toInt(), args[4], args[5],
            args.size() > 6 ? args[6].toInt() : 6);
    else if (args.size() >= 2 && args[0] == "check")
        return checkRun(args[1], args.mid(2));
    else
        fail("usage: deskdriver layout|install|run|check ...");
    return 0;
}
