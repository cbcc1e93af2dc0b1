/*
 * Checks that an installation folder holds the expected subfolders and data files, and lists files
 * in a folder by a marker in their names. checkInstallation first resolves every path with
 * findFile, which ignores letter case, then tests each one as a folder or as a file and collects
 * one message per failed check.
 */
#include "installation.h"

#include <QDir>
#include <QFileInfo>

namespace installation {

QString findFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // An exact match wins without reading the folder; otherwise the first listed entry that equals
    // name ignoring case is used, for example DATA for data.
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    // With no match, the plain joined path comes back, so the later check reports it missing.
    return dir.filePath(name);
}

QStringList checkInstallation(const QString& root, bool databaseFile)
{
    const auto broken = [](const QString& code) {
        return QStringLiteral("系统被破坏(错误代码：%1)，请与供应商联系！").arg(code);
    };
    // data is resolved once and then serves as the folder of the data files, so a folder spelled
    // Data still finds them.
    const QString data = findFile(root, QStringLiteral("data"));
    struct Check { QString path; bool folder; QString code; };
    const Check checks[] = {
        {data, true, QStringLiteral("\\data\\")},
        {findFile(root, QStringLiteral("picture")), true, QStringLiteral("\\picture\\")},
        {findFile(root, QStringLiteral("Music")), true, QStringLiteral("\\Music\\")},
        {findFile(data, QStringLiteral("xuesheng.mdb")), false, QStringLiteral("mdb")},
        {findFile(data, QStringLiteral("police.mp3")), false, QStringLiteral("police")},
        {findFile(data, QStringLiteral("Word.doc")), false, QStringLiteral("Word")},
        {findFile(data, QStringLiteral("Excel.xls")), false, QStringLiteral("Excel")},
        {findFile(data, QStringLiteral("JPSKB.exe")), false, QStringLiteral("JPSKB")},
        {findFile(data, QStringLiteral("Temp.jpg")), false, QStringLiteral("Temp")},
        {findFile(data, QStringLiteral("sys000.jpg")), false, QStringLiteral("Temp")},
        {findFile(data, QStringLiteral("sys001.jpg")), false, QStringLiteral("Temp")},
    };
    QStringList failed;
    for (const Check& c : checks) {
        // An installation on a database server has no database file.
        if (!databaseFile && c.code == QLatin1String("mdb"))
            continue;
        const QFileInfo fi(c.path);
        // A folder entry must be a directory and a file entry a regular file. The three image
        // checks share the code Temp, so they can yield up to three identical messages.
        if (c.folder ? !fi.isDir() : !fi.isFile())
            failed << broken(c.code);
    }
    return failed;
}

QStringList listFiles(const QString& folder, const QString& marker)
{
    QStringList out;
    // Results are sorted by name. Only the name is lower-cased, so marker must itself be lower
    // case to match.
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (name.toLower().contains(marker))
            out << name;
    return out;
}

} // namespace installation
