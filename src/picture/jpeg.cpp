#include "jpeg.h"

#include <turbojpeg.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace photos {

namespace {

std::atomic<qint64> limit{qint64(50) * 1000 * 1000};

// A progressive stream may hold any number of scans, and each scan costs a
// pass over every coefficient of the picture: a few kilobytes of tiny scans
// can keep a decoder busy for minutes. The decoder stops after this many
// scans (what TJFLAG_LIMITSCANS enforces), and a picture whose scans times
// pixels exceed kWorkPerPixel times the pixel limit is refused before any
// decoding: at most the work of sixteen full passes of the largest picture.
constexpr int kScanLimit = 500;
constexpr qint64 kWorkPerPixel = 16;

struct Handle {
    tjhandle h;
    explicit Handle(tjhandle handle) : h(handle) {}
    ~Handle() { if (h) tjDestroy(h); }
};

// The thread's JPEG reader, kept while it reads well: a new one costs more
// than a small picture's header. One that failed is dropped (dropReader)
// and not used again.
Handle& threadReader()
{
    thread_local Handle reader(nullptr);
    if (!reader.h)
        reader.h = tjInitDecompress();
    return reader;
}

// The reader's error text; the reader is dropped.
QString dropReader(Handle& reader)
{
    const QString text = QString::fromUtf8(tjGetErrorStr2(reader.h));
    if (reader.h)
        tjDestroy(std::exchange(reader.h, nullptr));
    return text;
}

} // namespace

void setPixelLimit(qint64 pixels) { limit = pixels > 0 ? pixels : qint64(50) * 1000 * 1000; }
qint64 pixelLimit() { return limit; }

namespace {

int countScans(const QByteArray& bytes)
{
    // Walks the markers; inside entropy-coded data a 0xFF byte is followed
    // by 0x00 (stuffing) or a restart marker, so the next other marker ends
    // the scan. Only the start-of-scan markers (FF DA) are counted.
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    int scans = 0;
    qsizetype i = 2;
    bool inScan = false;
    while (i + 1 < n) {
        if (b[i] != 0xFF) {
            // Entropy-coded data, or stray bytes between segments, which
            // the decoder skips the same way: on to the next 0xFF byte.
            const void* next = std::memchr(b + i, 0xFF, size_t(n - i));
            if (!next)
                break;
            i = static_cast<const uchar*>(next) - b;
            continue;
        }
        const uchar m = b[i + 1];
        if (m == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (inScan && (m == 0x00 || (m >= 0xD0 && m <= 0xD7))) {
            i += 2;
            continue;
        }
        if (m == 0xD9)
            break;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) { // segments without a length
            i += 2;
            continue;
        }
        if (i + 3 >= n)
            break;
        const int length = (b[i + 2] << 8) | b[i + 3];
        i += 2 + length;
        inScan = m == 0xDA;
        if (inScan)
            ++scans;
    }
    return scans;
}

QString checkWork(const QByteArray& bytes, int width, int height)
{
    const int scans = countScans(bytes);
    if (scans > kScanLimit || qint64(scans) * width * height > kWorkPerPixel * limit)
        return QStringLiteral("图片的扫描次数过多（%1次）").arg(scans);
    return {};
}

} // namespace

bool isJpeg(const QByteArray& bytes)
{
    return bytes.size() > 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

namespace {

// Decodes at the smallest scale whose size covers need(width, height), the
// picture's own size when none is given; with halvesOnly, among the whole,
// half, quarter and eighth sizes only.
template <typename Need>
QImage decodeCovering(const QByteArray& bytes, QString* error, Need&& need, bool halvesOnly = false)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QImage();
    };
    if (!isJpeg(bytes))
        return fail(QStringLiteral("不是JPG图片"));
    Handle& d = threadReader();
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    if (tjDecompressHeader3(d.h, data, size, &width, &height, &subsamp, &colorspace) != 0 || width <= 0 || height <= 0)
        return fail(dropReader(d));
    // A header may claim any size: sizes are reckoned in 64 bits, and a
    // picture above the limit is refused before anything is allocated.
    if (qint64(width) * height > limit)
        return fail(QStringLiteral("图片过大（%1×%2像素）").arg(width).arg(height));
    if (const QString tooMuch = checkWork(bytes, width, height); !tooMuch.isEmpty())
        return fail(tooMuch);

    int outW = width, outH = height;
    if (const QSize atLeast = need(width, height); atLeast.isValid() && atLeast.width() > 0 && atLeast.height() > 0) {
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; i < count; ++i) {
            if (halvesOnly && factors[i].num != 1)
                continue;
            const int w = TJSCALED(width, factors[i]);
            const int h = TJSCALED(height, factors[i]);
            // The smallest scaled size that still covers the target.
            if (w >= atLeast.width() && h >= atLeast.height() && qint64(w) * h < qint64(outW) * outH) {
                outW = w;
                outH = h;
            }
        }
    }
    QImage image(outW, outH, QImage::Format_RGB32);
    if (image.isNull())
        return fail(QStringLiteral("内存不足"));
    if (tjDecompress2(d.h, data, size, image.bits(), outW, int(image.bytesPerLine()), outH, TJPF_BGRX, TJFLAG_LIMITSCANS)
        != 0) {
        // Warnings about stray bytes are common in camera files and harmless;
        // a stream that ends before the picture does is not a usable photo.
        const bool fatal = tjGetErrorCode(d.h) == TJERR_FATAL;
        const QString text = dropReader(d);
        if (fatal || text.contains(QLatin1String("Premature end"), Qt::CaseInsensitive))
            return fail(text);
    }
    return image;
}

} // namespace

QImage decodeJpeg(const QByteArray& bytes, const QSize& atLeast, QString* error)
{
    return decodeCovering(bytes, error, [&](int, int) { return atLeast; });
}

namespace {

// The picture fitted into the box, rounded up: a box wider than the
// picture's shape needs its height only, and the other way round. A box
// larger than the picture asks more than any scale below the whole covers:
// the whole picture, not enlarged.
QSize fittedInto(int width, int height, const QSize& box)
{
    if (!box.isValid() || box.isEmpty())
        return QSize();
    const QSizeF fitted = QSizeF(width, height).scaled(QSizeF(box), Qt::KeepAspectRatio);
    return QSize(int(std::ceil(fitted.width() - 1e-6)), int(std::ceil(fitted.height() - 1e-6)));
}

} // namespace

QImage decodeForBox(const QByteArray& bytes, const QSize& box, QString* error)
{
    return decodeCovering(bytes, error, [&](int width, int height) { return fittedInto(width, height, box); });
}

QImage decodeHalvedForBox(const QByteArray& bytes, const QSize& box, QString* error)
{
    return decodeCovering(
        bytes, error, [&](int width, int height) { return fittedInto(width, height, box); }, true);
}

QImage decodeAway(const QByteArray& bytes, const QSize& atLeast, QString* error)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return decodeJpeg(bytes, atLeast, error);
    // On the interface thread: the decode runs on a thread of its own while
    // this one keeps painting and running its timers; the operator's input
    // waits until the picture is there.
    struct Result {
        QImage image;
        QString error;
    };
    auto result = std::make_shared<Result>();
    QEventLoop loop;
    std::thread worker([result, bytes, atLeast, &loop] {
        result->image = decodeJpeg(bytes, atLeast, &result->error);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (error && result->image.isNull())
        *error = result->error;
    return result->image;
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Handle c(tjInitCompress());
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (tjCompress2(c.h, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(), TJPF_BGRX, &out,
                    &outSize, TJSAMP_420, quality, 0)
        != 0) {
        tjFree(out);
        return {};
    }
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    tjFree(out);
    return bytes;
}

bool jpegSize(const QByteArray& bytes, QSize* size, QString* error)
{
    if (!isJpeg(bytes)) {
        if (error)
            *error = QStringLiteral("不是JPG图片");
        return false;
    }
    Handle& d = threadReader();
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(d.h, reinterpret_cast<const unsigned char*>(bytes.constData()),
                            static_cast<unsigned long>(bytes.size()), &width, &height, &subsamp, &colorspace)
            != 0
        || width <= 0 || height <= 0) {
        const QString text = dropReader(d);
        if (error)
            *error = text;
        return false;
    }
    if (qint64(width) * height > limit) {
        if (error)
            *error = QStringLiteral("图片过大（%1×%2像素）").arg(width).arg(height);
        return false;
    }
    if (const QString tooMuch = checkWork(bytes, width, height); !tooMuch.isEmpty()) {
        if (error)
            *error = tooMuch;
        return false;
    }
    // A stream cut short lacks its end marker. Entropy-coded data never holds
    // FF D9, so looking at the tail (past any padding) is enough.
    const QByteArray tail = bytes.right(4096);
    if (!tail.contains(QByteArray("\xFF\xD9", 2))) {
        if (error)
            *error = QStringLiteral("Premature end of JPEG file");
        return false;
    }
    *size = QSize(width, height);
    return true;
}

} // namespace photos
