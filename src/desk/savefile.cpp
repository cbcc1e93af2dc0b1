#include "savefile.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace files {

QString writeWhole(const QString& path, const QByteArray& bytes)
{
    // Unbuffered, so a short write shows at once: a buffered write that
    // fails on a full disk can leave a short file that still commits.
    QSaveFile f(path);
    QString why;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        why = f.errorString();
    } else {
        errno = 0;
        if (f.write(bytes) != bytes.size()) {
            why = errno ? QString::fromLocal8Bit(std::strerror(errno)) : f.errorString();
            f.cancelWriting();
        }
        if (why.isEmpty() && !f.commit())
            why = f.errorString();
    }
    if (why.isEmpty())
        return {};
    return QStringLiteral("无法写入文件：%1（%2），文件没有保存。").arg(QDir::toNativeSeparators(path), why);
}

} // namespace files
