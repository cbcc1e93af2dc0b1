#include "userfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace userfolder {

namespace {

// Copies the files of the package's folder sub into the user's folder,
// keeping every file that is already there. A folder the user already has
// (pictures, music) is left as it is.
QString copyAbsent(const QString& from, const QString& to, bool wholeFolderOnly)
{
    if (wholeFolderOnly && QFileInfo::exists(to))
        return {};
    if (!QDir().mkpath(to))
        return QStringLiteral("无法建立文件夹 %1").arg(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                return QStringLiteral("无法建立文件夹 %1").arg(target);
            continue;
        }
        if (QFileInfo::exists(target))
            continue;
        const QString staged = target + QStringLiteral(".part");
        QFile::remove(staged);
        if (!QFile::copy(path, staged) || !QFile::rename(staged, target)) {
            QFile::remove(staged);
            return QStringLiteral("无法复制 %1").arg(target);
        }
        // Package files are read-only; the user's copies are theirs.
        QFile::setPermissions(target, info.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
    return {};
}

} // namespace

bool isPackaged(const QString& appDir) { return QFileInfo::exists(QDir(appDir).filePath(QStringLiteral("packaged"))); }

QString userRoot()
{
    const QString env = qEnvironmentVariable("RENTALMGR_DATA");
    if (!env.isEmpty())
        return env;
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(base).filePath(QStringLiteral("rentalmgr"));
}

QString programRoot(const QString& appDir) { return isPackaged(appDir) ? userRoot() : appDir; }

QString layOut(const QString& appDir, const QString& root)
{
    const QDir app(appDir);
    if (!QDir().mkpath(root))
        return QStringLiteral("无法建立文件夹 %1").arg(root);
    // The business's files are the user's alone.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QString e = copyAbsent(app.filePath(QStringLiteral("data")), QDir(root).filePath(QStringLiteral("data")), false);
        !e.isEmpty())
        return e;
    for (const char* folder : {"picture", "Music"})
        if (QString e = copyAbsent(app.filePath(QString::fromLatin1(folder)), QDir(root).filePath(QString::fromLatin1(folder)),
                                   true);
            !e.isEmpty())
            return e;
    const QString help = QDir(root).filePath(QStringLiteral("help.htm"));
    if (!QFileInfo::exists(help))
        QFile::copy(app.filePath(QStringLiteral("help.htm")), help);
    QDir(root).mkpath(QStringLiteral("data/Record_avi"));
    // Settings and the fresh database come from the same tool the
    // installation folder uses.
    QProcess mk;
    // Quick: an existing database is kept closed, so a start never waits
    // for the one-time rebuild of an older database (the install step's
    // work, which an administrator can run with mkinstall <folder>).
    mk.start(app.filePath(QStringLiteral("mkinstall")), {QStringLiteral("--quick"), root});
    if (!mk.waitForFinished(120000) || mk.exitStatus() != QProcess::NormalExit || mk.exitCode() != 0)
        return QStringLiteral("无法建立数据库：%1").arg(QString::fromLocal8Bit(mk.readAllStandardError()).trimmed());
    // The photos of an older database move out of their rows and get their
    // previews in the background, in slices; the desks show every photo
    // meanwhile (from the row, previews made as they are shown).
    QProcess::startDetached(app.filePath(QStringLiteral("mkinstall")), {QStringLiteral("--photos"), root});
    return {};
}

} // namespace userfolder
