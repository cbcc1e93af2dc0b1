/*
 * Opens files and addresses through xdg-open and starts programs detached. Each attempt reports a
 * Shell::Outcome holding a failure kind and, for open, the MIME type. open derives the type, then
 * checks that xdg-open exists and that the desktop has a handler, and only then starts it. The
 * text helpers turn an outcome into an operator message, and openOrTell and startOrTell pair an
 * attempt with that message shown through Dialogs.
 */
#include "shell.h"
#include "dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

bool isAddress(const QString& target)
{
    // Anything with a scheme separator counts as an address, and so does a mailto: prefix, which
    // has no separator; everything else is a path.
    return target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"));
}

bool isWebPage(const QString& type)
{
    return type == QLatin1String("x-scheme-handler/http") || type == QLatin1String("x-scheme-handler/https")
        || type == QLatin1String("text/html");
}

// Whether the desktop has a program for the MIME type, as xdg-open decides:
// the default application of the type, and for web pages any browser it
// falls back on. Where this cannot be told, the opener is let try.
bool hasHandler(const QString& type)
{
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true;
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
    // A query still running after five seconds is killed and waited on for up to one more second,
    // then treated as unknown.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return true;
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return true;
    // xdg-mime prints the default application's desktop file, so any output means a default is
    // set.
    if (!p.readAllStandardOutput().trimmed().isEmpty())
        return true;
    // A set BROWSER variable counts as a handler, and so does any listed browser that findProgram
    // finds on the PATH.
    if (isWebPage(type))
        return !qEnvironmentVariableIsEmpty("BROWSER")
            || !findProgram({QStringLiteral("x-www-browser"), QStringLiteral("firefox-esr"), QStringLiteral("firefox"),
                             QStringLiteral("chromium"), QStringLiteral("google-chrome"), QStringLiteral("epiphany"),
                             QStringLiteral("konqueror")})
                    .isEmpty();
    return false;
}

// What the operator installs for a MIME type: the kind of file, the kind of
// program and a Debian package that brings one; empty when not known.
struct Remedy {
    QString file, program, package;
};

Remedy remedyFor(const QString& type)
{
    // Checks run in order and the first match wins; for example, an OpenDocument spreadsheet type
    // contains spreadsheet and gets the spreadsheet remedy.
    if (isWebPage(type))
        return {QStringLiteral("网页"), QStringLiteral("网页浏览器"), QStringLiteral("firefox-esr")};
    if (type == QLatin1String("x-scheme-handler/mailto"))
        return {QStringLiteral("邮件地址"), QStringLiteral("邮件程序"), QStringLiteral("thunderbird")};
    if (type == QLatin1String("application/pdf"))
        return {QStringLiteral("PDF文件"), QStringLiteral("PDF阅读器"), QStringLiteral("evince")};
    if (type == QLatin1String("inode/directory"))
        return {QStringLiteral("文件夹"), QStringLiteral("文件管理器"), QStringLiteral("nautilus")};
    if (type.contains(QLatin1String("spreadsheet")) || type == QLatin1String("application/vnd.ms-excel"))
        return {QStringLiteral("电子表格"), QStringLiteral("电子表格程序"), QStringLiteral("libreoffice-calc")};
    if (type.contains(QLatin1String("wordprocessing")) || type == QLatin1String("application/msword")
        || type.contains(QLatin1String("opendocument.text")))
        return {QStringLiteral("文字文档"), QStringLiteral("文字处理程序"), QStringLiteral("libreoffice-writer")};
    if (type.startsWith(QLatin1String("image/")))
        return {QStringLiteral("图片"), QStringLiteral("图片查看程序"), QStringLiteral("eog")};
    if (type.startsWith(QLatin1String("video/")))
        return {QStringLiteral("录像"), QStringLiteral("视频播放程序"), QStringLiteral("totem")};
    return {};
}

// Addresses are shown as given. Paths get native separators, which leaves them unchanged on
// Unix-like systems.
QString shown(const QString& target) { return isAddress(target) ? target : QDir::toNativeSeparators(target); }

} // namespace

Shell::Outcome DesktopShell::open(const QString& target)
{
    Outcome out;
    if (isAddress(target)) {
        out.type = QStringLiteral("x-scheme-handler/") + QUrl(target).scheme().toLower();
    } else {
        if (!QFileInfo::exists(target))
            return {Failure::NoFile, {}};
        out.type = QMimeDatabase().mimeTypeForFile(target).name();
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // The checks go in order: no xdg-open, then no handler, then a failed start. Only the first
    // that applies is recorded, and the type is kept for the message.
    if (opener.isEmpty())
        out.failure = Failure::NoOpener;
    else if (!hasHandler(out.type))
        out.failure = Failure::NoHandler;
    else if (!QProcess::startDetached(opener, {target}))
        out.failure = Failure::NotStarted;
    return out;
}

Shell::Outcome DesktopShell::start(const QString& program, const QStringList& arguments)
{
    QString path;
    // A name with a slash is taken as a path and must be an executable regular file; a bare name
    // is searched for on the PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        if (!file.isFile() || !file.isExecutable())
            return {Failure::NoFile, {}};
        path = file.absoluteFilePath();
    } else {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return {Failure::NotFound, {}};
    }
    return QProcess::startDetached(path, arguments) ? Outcome{} : Outcome{Failure::NotStarted, {}};
}

QString findProgram(const QStringList& candidates)
{
    for (const QString& c : candidates) {
        const QString found = QStandardPaths::findExecutable(c);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

DesktopProgram onScreenKeyboard()
{
    // startOrTell tries these candidates in this order, and onboard is the package suggested when
    // none is installed.
    return {{QStringLiteral("onboard"), QStringLiteral("florence"), QStringLiteral("matchbox-keyboard"),
             QStringLiteral("xvkbd")},
            QStringLiteral("屏幕键盘"),
            {QStringLiteral("onboard")}};
}

QString openFailureText(const QString& target, const Shell::Outcome& outcome)
{
    const QString what = shown(target);
    switch (outcome.failure) {
    case Shell::Failure::None: return {};
    case Shell::Failure::NoFile:
    // A path that has gone and a program not on the PATH share one not-found message.
    case Shell::Failure::NotFound: return QStringLiteral("找不到“%1”，无法打开。").arg(what);
    case Shell::Failure::NoOpener:
        return QStringLiteral("无法打开“%1”：系统中没有打开文件和网址的桌面工具 xdg-open。\n"
                              "请安装 xdg-utils（sudo apt install xdg-utils）。")
            .arg(what);
    case Shell::Failure::NoHandler: {
        const Remedy r = remedyFor(outcome.type);
        // A type with no known remedy is named by its raw MIME type instead of by a package.
        if (r.package.isEmpty())
            return QStringLiteral("无法打开“%1”：系统中没有能打开此类文件（%2）的程序。\n请安装能打开它的程序。")
                .arg(what, outcome.type);
        return QStringLiteral("无法打开“%1”：系统中没有能打开%2的程序。\n请安装%3，例如 %4（sudo apt install %4）。")
            .arg(what, r.file, r.program, r.package);
    }
    case Shell::Failure::NotStarted: return QStringLiteral("无法打开“%1”：打开它的程序没能启动。").arg(what);
    }
    return {};
}

QString startFailureText(const DesktopProgram& program, const Shell::Outcome& outcome)
{
    // value(0) gives an empty name when programs is empty, where first would fail.
    const QString first = program.programs.value(0);
    switch (outcome.failure) {
    case Shell::Failure::None: return {};
    case Shell::Failure::NotFound:
    case Shell::Failure::NoFile:
    case Shell::Failure::NoOpener:
    case Shell::Failure::NoHandler:
        // Any not-installed kind gets an install hint when packages are known. For packages
        // onboard and florence the hint reads onboard 或 florence, with sudo apt install onboard as
        // the example.
        if (program.packages.isEmpty())
            return QStringLiteral("找不到%1程序“%2”。").arg(program.name, QDir::toNativeSeparators(first));
        return QStringLiteral("系统中没有%1程序。\n请安装 %2（例如 sudo apt install %3）。")
            .arg(program.name, program.packages.join(QStringLiteral(" 或 ")), program.packages.first());
    case Shell::Failure::NotStarted: return QStringLiteral("%1程序没能启动。").arg(program.name);
    }
    return {};
}

bool openOrTell(Shell& shell, Dialogs& dialogs, const QString& target)
{
    const Shell::Outcome out = shell.open(target);
    if (out.ok())
        return true;
    dialogs.message(QStringLiteral("提示信息"), openFailureText(target, out));
    return false;
}

bool startOrTell(Shell& shell, Dialogs& dialogs, const DesktopProgram& program, const QStringList& arguments)
{
    // The first program that is installed is started.
    Shell::Outcome out{Shell::Failure::NotFound, {}};
    for (const QString& p : program.programs) {
        out = shell.start(p, arguments);
        // Only a missing candidate moves on to the next one; a candidate that is found but fails
        // to start ends the search with NotStarted.
        if (out.failure != Shell::Failure::NotFound && out.failure != Shell::Failure::NoFile)
            break;
    }
    if (out.ok())
        return true;
    dialogs.message(QStringLiteral("提示信息"), startFailureText(program, out));
    return false;
}
