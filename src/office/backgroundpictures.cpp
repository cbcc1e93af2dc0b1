#include "backgroundpictures.h"
#include "installation.h"
#include "jpeg.h"
#include "savefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

BackgroundPictures::BackgroundPictures(const QString& pictureFolder, const QString& tempFile)
    : folder_(pictureFolder), temp_(tempFile)
{
}

void BackgroundPictures::loadList() { list_ = installation::listFiles(folder_, QStringLiteral(".jpg")); }

bool BackgroundPictures::showRandom(QImage* image, QString* error)
{
    error->clear();
    if (list_.isEmpty())
        return false;
    const QString name = list_.at(int(random_.bounded(quint32(list_.size()))));
    const QString file = QDir(folder_).filePath(name);
    QFile in(file);
    const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    // A JPEG goes through our codec, which bounds its pixels and its scans
    // and keeps the window painting while it decodes; anything else through
    // the image plugins, which also word the error.
    QImage loaded;
    QString why;
    if (photos::isJpeg(bytes)) {
        loaded = photos::decodeAway(bytes, {}, &why);
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        loaded = reader.read();
        why = bytes.isEmpty() ? in.errorString() : reader.errorString();
    }
    if (loaded.isNull()) {
        *error = QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(file), why);
        return false;
    }
    // The shown picture survives a restart as data/Temp.jpg, replaced in one
    // rename: there is always a whole Temp.jpg, the old or the new one.
    if (const QString failed = files::writeWhole(temp_, bytes); !failed.isEmpty()) {
        *error = failed;
        return false;
    }
    *image = loaded;
    current_ = name;
    return true;
}

QString BackgroundPictures::upload(const QString& file)
{
    QImageReader reader(file);
    if (reader.format() != "jpeg")
        return QStringLiteral("所选文件不是JPG图片：%1").arg(QDir::toNativeSeparators(file));
    const QString target = QDir(folder_).filePath(QFileInfo(file).fileName());
    if (!QFileInfo::exists(target)) {
        // Copied whole or not at all: a short copy would be a broken file.
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("无法读取文件：%1").arg(QDir::toNativeSeparators(file));
        if (const QString failed = files::writeWhole(target, in.readAll()); !failed.isEmpty())
            return failed;
    }
    loadList();
    return {};
}

void BackgroundPictures::deleteCurrent()
{
    if (!current_.isEmpty())
        QFile::remove(QDir(folder_).filePath(current_));
    loadList();
}
