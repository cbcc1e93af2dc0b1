// A photo slot: a fixed picture field that shows its picture whole, at its
// own aspect ratio and centred in the field. It holds
// the JPEG bytes it was given (written back unchanged) and decodes them
// only as large as it is shown, on a worker thread: the picture appears
// when ready, so a desk showing seven answers at once.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <future>

namespace store { class Query; }

class PhotoSlot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool decoding READ decoding)
public:
    PhotoSlot(const QString& name, const QString& hint, QWidget* parent = nullptr);

    // Shows JPEG bytes; false (slot unchanged) when their markers already
    // show they cannot be decoded. Bytes that fail only in the decode on the
    // worker are then held as undecodable.
    bool setBytes(const QByteArray& bytes, QString* error = nullptr);
    // Keeps stored bytes that cannot be decoded: the slot shows that it has
    // no picture to show, and the bytes are written back unchanged.
    void holdUndecodable(const QByteArray& bytes);
    bool undecodable() const { return undecodable_; }
    // Shows a picture that has no encoded bytes (a camera frame).
    void setPicture(const QImage& image);
    void clear();
    bool isEmpty() const { return bytes_.isEmpty() && frame_.isNull(); }
    const QByteArray& bytes() const { return bytes_; }
    // The bytes to store: the held bytes, or the picture encoded at 30.
    QByteArray jpegBytes() const;
    // The picture at full size, for the zoom window; with atLeast, the
    // smallest quick decode that covers that size (for printing). Decoded
    // off the interface thread (photos::decodeAway).
    QImage fullImage(const QSize& atLeast = {}) const;
    // The same decode started at once on a thread of its own, for a page
    // that will be printed once the operator has answered; then (if given)
    // runs on the decoded picture on that thread too.
    std::shared_future<QImage> fullImageAsync(const QSize& atLeast = {},
                                              std::function<QImage(const QImage&)> then = {}) const;
    // Copies another slot's picture (bytes and all).
    void copyFrom(const PhotoSlot* other);
    // A decode on the worker thread has not come back yet.
    bool decoding() const { return pending_ != 0; }

signals:
    // Left button released over the slot.
    void leftClicked();
    // Right button pressed over the slot.
    void rightPressed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Decodes the held bytes at the given size on the worker thread.
    void decodeLater(const QSize& target);
    void startDecode(const QSize& target);

    QByteArray bytes_;
    QImage frame_;          // a picture without bytes
    mutable QImage shown_;  // decoded for display
    bool undecodable_ = false;
    quint64 generation_ = 0; // bumped whenever the picture changes
    quint64 pending_ = 0;   // generation of the decode under way, 0: none
    QSize asked_;           // the size the held bytes were last decoded for
};

// The stored-photo conversions every desk uses.
namespace photos {

// Where a picture of the given size goes inside box: as large as fits at
// the picture's own aspect ratio, centred. An empty size fills the box.
QRectF fitInside(const QSizeF& picture, const QRectF& box);

// Puts the slot's JPEG bytes into the column of the row being written.
void WritePhotoField(store::Query& query, const QString& column, const PhotoSlot* slot);
// Shows the column's JPEG in the slot; a null column leaves it empty. Bytes
// that cannot be decoded stay in the slot (false, error set).
bool ReadPhotoField(const store::Query& query, const QString& column, PhotoSlot* slot, QString* error = nullptr);
// A null column shows the placeholder bytes, otherwise ReadPhotoField.
bool ShowPhotoOrPlaceholder(const store::Query& query, const QString& column, PhotoSlot* slot,
                            const QByteArray& placeholder, QString* error = nullptr);

} // namespace photos
