/*
 * Entry functions that feed arbitrary bytes to the program's JPEG decoder, its MP3 check and its
 * database opener. All scratch files go in one temporary directory made once per process. The
 * database entry builds its file from the input in one of three ways, then requires that any file
 * which opens can also be queried. Each entry returns 1 when the input is accepted and 0 when it
 * is refused.
 */
#include "fuzzentries.h"

#include "backgroundmusic.h"
#include "database.h"
#include "jpeg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A raw key, as installations have: opening skips the key stretching, so
// the fuzzer tries thousands of files a second rather than one.
const QString kKey = QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");

// A function-local static, so the directory is made on first use and removed with its contents
// when the process exits.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// A fixed name is truncated and rewritten on each call, so successive inputs reuse one file. A
// file that cannot be written aborts the run.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = scratch().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

// A genuine database of ours, made once.
const QByteArray& genuine()
{
    // The lambda runs only once, on the first call. The database is closed before its file is read
    // back, so the bytes are those of the finished file.
    static const QByteArray bytes = [] {
        const QString path = scratch().filePath(QStringLiteral("genuine.db"));
        store::Database db;
        if (store::Status s = db.create(path, kKey); !s)
            qFatal("cannot create a database: %s", qPrintable(s.error()));
        db.close();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    return bytes;
}

// Reads up to four leading bytes as a big-endian number. For example, 00 00 10 00 gives 4096, and
// just the two bytes AB CD give 0xABCD.
quint32 number(const uint8_t* data, size_t size)
{
    quint32 n = 0;
    for (size_t i = 0; i < 4 && i < size; ++i)
        n = (n << 8) | data[i];
    return n;
}

} // namespace

int fuzz_jpeg(const uint8_t* data, size_t size)
{
    // fromRawData wraps the caller's bytes without copying them, which holds only for the length
    // of this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    photos::isJpeg(bytes);
    QString error;
    const QImage full = photos::decodeJpeg(bytes, {}, &error);
    const QImage small = photos::decodeJpeg(bytes, QSize(160, 120), &error);
    // The re-encode round trip is tried only when the scaled decode succeeded and has at most
    // 1024×1024 pixels. A result that then fails to decode aborts the run.
    if (!small.isNull() && small.width() * small.height() <= 1024 * 1024) {
        const QByteArray again = photos::encodeJpeg(small, 75);
        if (photos::decodeJpeg(again).isNull())
            qFatal("a re-encoded picture does not decode");
    }
    return full.isNull() ? 0 : 1;
}

int fuzz_mp3(const uint8_t* data, size_t size)
{
    // The MP3 check takes a path, so the bytes go to a scratch file first.
    const QString file = writeFile(QStringLiteral("music.mp3"),
                                   QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return looksLikeMp3(file) ? 1 : 0;
}

int fuzz_database(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte only picks the mode, and the bytes after it describe the file.
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    QByteArray file;
    if (mode == 0) {
        file = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    } else if (mode == 1) {
        // The length is taken modulo the file size plus one, so it runs from 0 to the whole file.
        // Input 01 00 00 10 00 cuts the file at 4096.
        file = genuine().left(qsizetype(number(data, size) % quint32(genuine().size() + 1)));
    } else {
        file = genuine();
        // The offset lands inside the file. The bytes after the first four are written there, cut
        // so they never run past the end. Input 02 00 00 00 40 followed by "garbage!" writes those
        // eight bytes at offset 64.
        const qsizetype at = qsizetype(number(data, size) % quint32(file.size()));
        const qsizetype n = qMin(qsizetype(size > 4 ? size - 4 : 0), file.size() - at);
        if (n > 0)
            file.replace(at, n, QByteArray(reinterpret_cast<const char*>(data) + 4, n));
    }
    const QString path = writeFile(QStringLiteral("hostile.db"), file);
    // Any -journal or -wal file left beside the path by an earlier input is removed, so only this
    // input's file is opened.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    store::Database db;
    const store::Status s = db.open(path, kKey);
    if (s) {
        // A file that opens must answer a read of every main table.
        QVariant n;
        for (const char* t : {"cheliangxinxi", "zuchejilu", "cunquchejilu", "baojing"})
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t), {}, &n);
        store::checkFileSize(db);
    }
    db.close();
    return s ? 1 : 0;
}
