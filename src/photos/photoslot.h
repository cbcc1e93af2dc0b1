// A photo slot: a fixed picture field that shows its picture whole, at its
// own aspect ratio and centred in the field. It holds
// the JPEG bytes it was given (written back unchanged) and decodes them
// only as large as it is shown, on a worker thread: the picture appears
// when ready, so a desk showing seven answers at once.
//
// A stored photo is shown by its preview; the slot remembers where the
// whole photo lives and reads it only when it is asked for (zoom, print,
// export, a copy into another row).
#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <future>

namespace store { class Database; class Query; }

// Where a stored photo lives: the table, row id and column of a row.
struct PhotoSource {
    store::Database* db = nullptr;
    QString table;
    qint64 rowId = -1;
    QString column;
    bool valid() const { return db && !table.isEmpty() && rowId >= 0; }
    bool operator==(const PhotoSource&) const = default;
};

// A stored photo as a desk shows it: the bytes to show (its preview, or the
// whole photo when there is no usable preview) and where the whole photo
// lives (invalid for a photo that is not of one of the store's rows).
struct StoredPhoto {
    QByteArray shown;
    PhotoSource source;
    bool small = false; // shown is the small preview
};

class PhotoSlot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool decoding READ decoding)
public:
    PhotoSlot(const QString& name, const QString& hint, QWidget* parent = nullptr);

    // Shows JPEG bytes; false (slot unchanged) when their markers already
    // show they cannot be decoded. Bytes that fail only in the decode on the
    // worker are then held as undecodable.
    bool setBytes(const QByteArray& bytes, QString* error = nullptr);
    // Shows a stored photo by its shown bytes and remembers where it lives;
    // false (slot unchanged) as setBytes.
    bool setStored(const StoredPhoto& photo, QString* error = nullptr);
    // Keeps stored bytes that cannot be decoded: the slot shows that it has
    // no picture to show, and the bytes are written back unchanged.
    void holdUndecodable(const QByteArray& bytes);
    void holdUndecodable(const StoredPhoto& photo);
    bool undecodable() const { return undecodable_; }
    // Shows a picture that has no encoded bytes (a camera frame).
    void setPicture(const QImage& image);
    void clear();
    bool isEmpty() const { return bytes_.isEmpty() && frame_.isNull() && !source_.valid(); }
    // The whole photo's bytes: for a stored photo read from the store when
    // first asked for (empty when it cannot be read).
    const QByteArray& bytes() const;
    // The bytes the slot shows (a stored photo's preview); reads nothing.
    const QByteArray& shownBytes() const { return bytes_; }
    // Where the stored photo shown lives; invalid once the slot shows
    // anything else.
    const PhotoSource& source() const { return source_; }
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
    // For a slot that shows one picture large (the snapshot viewer): a
    // stored photo whose preview would be enlarged by more than a tenth is
    // then read whole and decoded at the slot's size, after its preview.
    void setSharpWhenLarge(bool on);

signals:
    // Left button released over the slot.
    void leftClicked();
    // Right button pressed over the slot.
    void rightPressed();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Holds bytes to show and starts their decode; false (slot unchanged)
    // when their markers show they cannot be decoded.
    bool show(const QByteArray& bytes, QSize* full, QString* error);
    // Decodes the held bytes at the given size on the worker thread.
    void decodeLater(const QSize& target);
    void startDecode(const QSize& target);
    // Decodes bytes fitted into box on a worker (kept among the pictures
    // decoded lately when keep) and hands the picture to done on this
    // thread, unless the slot shows another picture by then.
    void decodeOnWorker(const QByteArray& bytes, const QSize& box, bool keep, void (PhotoSlot::*done)(const QImage&));
    void showDecoded(const QImage& image);
    void showSharpened(const QImage& image);
    // A new picture: its generation, also told to decodes still queued.
    void bump();

    // Forgets the stored photo's place and its whole bytes.
    void dropSource();
    // A small preview shown in a box it cannot fill is replaced by the
    // preview (read from the store here).
    void enlargePreview(const QSize& target);
    // Replaces a preview too small for the slot by the whole photo decoded
    // at the slot's size (setSharpWhenLarge).
    void sharpen();

    QByteArray bytes_;      // the bytes shown
    PhotoSource source_;    // where a stored photo lives
    bool small_ = false;    // bytes_ are the stored photo's small preview
    mutable QByteArray whole_; // its whole bytes, once read
    mutable bool wholeRead_ = false;
    QImage frame_;          // a picture without bytes
    mutable QImage shown_;  // decoded for display
    bool undecodable_ = false;
    quint64 generation_ = 0; // bumped whenever the picture changes
    // The generation as the workers see it: a queued decode of an older one
    // is skipped.
    std::shared_ptr<std::atomic<quint64>> latest_ = std::make_shared<std::atomic<quint64>>(0);
    quint64 pending_ = 0;   // generation of the decode under way, 0: none
    QSize asked_;           // the size the held bytes were last decoded for
    // A slot hidden on purpose (a picture held for later) decodes its
    // picture when it is shown or copied, not while other slots are shown.
    bool deferred_ = false;
    bool sharpWhenLarge_ = false;
    quint64 sharpened_ = 0; // generation whose whole photo was asked for
};

// The stored-photo conversions every desk uses.
namespace photos {

// Where a picture of the given size goes inside box: as large as fits at
// the picture's own aspect ratio, centred. An empty size fills the box.
QRectF fitInside(const QSizeF& picture, const QRectF& box);

// Forgets the pictures decoded lately for display (the next show of each
// decodes it again), except the pinned ones.
void forgetDecoded();
// Pictures shown at every reset of a desk (the placeholders): once decoded
// for a box, kept decoded for good rather than dropped for newer pictures,
// so that a reset never waits for a decode.
void pinDecoded(const QByteArray& bytes);

// The photo of a column of the query's current row as a desk shows it: its
// preview and its place. A photo without a usable preview (one that cannot
// be decoded) comes whole, so that it is held as today. Empty when the
// column is null.
StoredPhoto storedPhoto(const store::Query& query, const QString& column);
// The same for the slot that will show it: its small preview when the slot
// has its size (fixed, or laid out and shown) and the small preview fills it.
StoredPhoto storedPhoto(const store::Query& query, const QString& column, const PhotoSlot* slot);

// Puts the slot's JPEG bytes into the column of the row being written. A
// slot that still shows the stored photo of this very row and column (an
// edit of the row it was read from) writes nothing: the photo stays as it
// is. The query must be in edit of its current row or appending with no
// current row of the photo's table (every desk closes or empties the result
// before it appends).
void WritePhotoField(store::Query& query, const QString& column, const PhotoSlot* slot);
// Shows the column's photo in the slot by its preview; a null column leaves
// it empty. Bytes that cannot be decoded stay in the slot (false, error set).
bool ReadPhotoField(const store::Query& query, const QString& column, PhotoSlot* slot, QString* error = nullptr);
// A null column shows the placeholder bytes, otherwise ReadPhotoField.
bool ShowPhotoOrPlaceholder(const store::Query& query, const QString& column, PhotoSlot* slot,
                            const QByteArray& placeholder, QString* error = nullptr);

} // namespace photos
