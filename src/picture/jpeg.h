// JPEG decoding for display (scaled down quickly) and encoding of pictures
// that have no encoded bytes yet, with libjpeg-turbo.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace photos {

// True when the bytes start like a JPEG stream.
bool isJpeg(const QByteArray& bytes);

// Decodes bytes; with atLeast valid, uses the smallest scaled decode that
// still covers that size. A null image and error set on failure: also for a
// truncated stream, for a picture larger than the pixel limit and for one
// whose scans would take too much work (a progressive stream of hundreds of
// tiny scans).
QImage decodeJpeg(const QByteArray& bytes, const QSize& atLeast = {}, QString* error = nullptr);

// Decodes bytes for a box: at the smallest scaled decode that still covers
// the picture fitted into the box with its shape kept (a landscape picture
// in a portrait box needs the box's width only). Fails as decodeJpeg does.
QImage decodeForBox(const QByteArray& bytes, const QSize& box, QString* error = nullptr);

// Decodes bytes for a box as decodeForBox does, among the whole, half,
// quarter and eighth sizes only: the decoder's other scales cost more than
// the whole picture's decode, so a picture to be scaled down smoothly for
// the box decodes faster this way. Fails as decodeJpeg does.
QImage decodeHalvedForBox(const QByteArray& bytes, const QSize& box, QString* error = nullptr);

// The same decode kept off the interface thread: called there, it runs on
// a thread of its own while the interface keeps painting and running its
// timers (the operator's input waits); elsewhere it is decodeJpeg.
QImage decodeAway(const QByteArray& bytes, const QSize& atLeast = {}, QString* error = nullptr);

// Largest picture decoded, in pixels (width times height); 50 megapixels
// until set from the settings.
void setPixelLimit(qint64 pixels);
qint64 pixelLimit();

// Reads the picture size from the header only; false and error set when
// the bytes are no JPEG, its header is broken, the picture is above the
// pixel limit, its scans would take too much work or the stream lacks its
// end. It reads the markers only, whatever the size of the picture.
bool jpegSize(const QByteArray& bytes, QSize* size, QString* error = nullptr);

// Encodes an image at the given quality (1-100).
QByteArray encodeJpeg(const QImage& image, int quality);

} // namespace photos
