#include "photoslot.h"
#include "jpeg.h"
#include "photostore.h"
#include "plainframe.h"
#include "query.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

namespace {

// Pictures decoded for display lately, by the bytes they were decoded from
// and the box they were fitted into: showing the same picture again (a
// placeholder at every reset, a vehicle shown again) needs no decode. The
// entry holds the bytes themselves and a lookup compares them whole, so a
// picture is only ever shown for the very bytes it was made of.
struct Decoded {
    QByteArray bytes;
    QSize box;
    QImage image;
    bool pinned = false;
};
// At most this many pictures and this many bytes of them (a desk's photos
// and its placeholders).
constexpr int kDecodedKept = 24;
constexpr qsizetype kDecodedBytes = 8 * 1024 * 1024;
QMutex decodedLock;
QList<Decoded>& decoded()
{
    static QList<Decoded> list;
    return list;
}
// The pinned pictures with their size, read from their markers the first
// time one is shown: showing it again reads nothing of its 1 MB.
struct Pinned {
    QByteArray bytes;
    QSize size;
};
QList<Pinned>& pinnedBytes()
{
    static QList<Pinned> list;
    return list;
}

// The same bytes: shared data is compared by its address, other data whole.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// With decodedLock held.
Pinned* pinnedLocked(const QByteArray& bytes)
{
    for (Pinned& p : pinnedBytes())
        if (sameBytes(p.bytes, bytes))
            return &p;
    return nullptr;
}

bool isPinned(const QByteArray& bytes)
{
    QMutexLocker lock(&decodedLock);
    return pinnedLocked(bytes);
}

// The picture's size from its markers; a pinned picture's is kept once read.
bool pictureSize(const QByteArray& bytes, QSize* size, QString* error)
{
    {
        QMutexLocker lock(&decodedLock);
        if (const Pinned* p = pinnedLocked(bytes); p && p->size.isValid()) {
            *size = p->size;
            return true;
        }
    }
    if (!photos::jpegSize(bytes, size, error))
        return false;
    QMutexLocker lock(&decodedLock);
    if (Pinned* p = pinnedLocked(bytes))
        p->size = *size;
    return true;
}

QImage findDecoded(const QByteArray& bytes, const QSize& box)
{
    QMutexLocker lock(&decodedLock);
    QList<Decoded>& list = decoded();
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list[i].box == box && sameBytes(list[i].bytes, bytes)) {
            const Decoded hit = list.takeAt(i);
            list.append(hit); // most recently used last
            return hit.image;
        }
    return {};
}

void keepDecoded(const QByteArray& bytes, const QSize& box, const QImage& image)
{
    QMutexLocker lock(&decodedLock);
    QList<Decoded>& list = decoded();
    list.append({bytes, box, image, pinnedLocked(bytes) != nullptr});
    // The oldest unpinned pictures go first; pinned ones neither count nor go.
    int count = 0;
    qsizetype held = 0;
    for (const Decoded& d : list)
        if (!d.pinned) {
            ++count;
            held += d.image.sizeInBytes();
        }
    for (qsizetype i = 0; i < list.size() && (count > kDecodedKept || (count > 1 && held > kDecodedBytes));) {
        if (list[i].pinned) {
            ++i;
            continue;
        }
        held -= list[i].image.sizeInBytes();
        --count;
        list.removeAt(i);
    }
}

// Decodes at the smallest halving of the decoder that covers the picture as
// the box shows it, then fits the picture into the box, so that painting
// copies it unscaled.
QImage decodeFitted(const QByteArray& bytes, const QSize& box)
{
    QImage image = photos::decodeHalvedForBox(bytes, box);
    if (image.isNull())
        return image;
    const QSize fitted = photos::fitInside(image.size(), QRectF(QPointF(0, 0), QSizeF(box))).size().toSize();
    if (fitted.isValid() && !fitted.isEmpty() && fitted.width() < image.width())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The box a slot of this size decodes for (a slot not laid out yet: a
// small one; painting asks again when it has grown).
QSize decodeBox(const QWidget* slot)
{
    return slot->size().isValid() && slot->width() > 40 ? slot->size() : QSize(160, 120);
}

} // namespace

namespace photos {

void forgetDecoded()
{
    QMutexLocker lock(&decodedLock);
    decoded().removeIf([](const Decoded& d) { return !d.pinned; });
}

void pinDecoded(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    QMutexLocker lock(&decodedLock);
    if (!pinnedLocked(bytes))
        pinnedBytes().append({bytes, {}});
    for (Decoded& d : decoded())
        if (sameBytes(d.bytes, bytes))
            d.pinned = true;
}

} // namespace photos

PhotoSlot::PhotoSlot(const QString& name, const QString& hint, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    setToolTip(hint);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(40, 30);
    // paintEvent fills the whole slot: a picture arriving repaints the slot
    // alone, not the desk behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PhotoSlot::setBytes(const QByteArray& bytes, QString* error)
{
    QSize full;
    if (!show(bytes, &full, error))
        return false;
    // Bytes not read from the store (an imported photo) are stored when the
    // desk saves: their preview is made now, on a worker, so that the save
    // finds it ready. A picture no larger than a preview costs little; a
    // placeholder, shown at every reset, is not a photo to be saved.
    if ((full.width() > store::photostore::kPreviewSide || full.height() > store::photostore::kPreviewSide)
        && !isPinned(bytes))
        store::photostore::preparePreview(bytes);
    return true;
}

bool PhotoSlot::show(const QByteArray& bytes, QSize* full, QString* error)
{
    // Only the markers are read here; the picture itself is decoded on a
    // worker, so no picture, however made, holds the interface thread.
    const QSize target = decodeBox(this);
    if (!pictureSize(bytes, full, error))
        return false;
    dropSource();
    bytes_ = bytes;
    frame_ = QImage();
    shown_ = QImage();
    undecodable_ = false;
    bump();
    decodeLater(target);
    update();
    return true;
}

bool PhotoSlot::setStored(const StoredPhoto& photo, QString* error)
{
    QSize full;
    if (!show(photo.shown, &full, error))
        return false;
    source_ = photo.source;
    small_ = photo.small && source_.valid();
    sharpen(); // a preview found decoded already
    return true;
}

void PhotoSlot::holdUndecodable(const StoredPhoto& photo)
{
    holdUndecodable(photo.shown);
    source_ = photo.source;
}

void PhotoSlot::dropSource()
{
    source_ = {};
    small_ = false;
    whole_.clear();
    wholeRead_ = false;
}

void PhotoSlot::enlargePreview(const QSize& target)
{
    if (!small_ || (target.width() <= store::photostore::kSmallSide && target.height() <= store::photostore::kSmallSide))
        return;
    small_ = false;
    QByteArray preview;
    if (!store::photostore::readPreview(*source_.db, source_.table, source_.rowId, source_.column, &preview)
        || preview.isEmpty())
        return; // the small preview stays, enlarged
    QSize full;
    if (!photos::jpegSize(preview, &full))
        return;
    // The small picture stays shown, enlarged, until the preview's decode.
    bytes_ = preview;
    bump();
}

const QByteArray& PhotoSlot::bytes() const
{
    if (!source_.valid())
        return bytes_;
    if (!wholeRead_) {
        // The whole photo is read once, when first asked for; a row whose
        // photo cannot be read gives empty bytes.
        QByteArray whole;
        if (!store::photostore::readPhoto(*source_.db, source_.table, source_.rowId, source_.column, &whole))
            whole.clear();
        whole_ = whole;
        wholeRead_ = true;
    }
    return whole_;
}

void PhotoSlot::holdUndecodable(const QByteArray& bytes)
{
    dropSource();
    bytes_ = bytes;
    frame_ = QImage();
    shown_ = QImage();
    undecodable_ = true;
    bump();
    pending_ = 0;
    deferred_ = false;
    update();
}

void PhotoSlot::decodeLater(const QSize& target)
{
    enlargePreview(target);
    asked_ = target;
    deferred_ = false;
    // A picture decoded for this box lately is shown at once.
    if (const QImage ready = findDecoded(bytes_, target); !ready.isNull()) {
        pending_ = 0;
        shown_ = ready;
        return;
    }
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        // Hidden on purpose: decoded when shown or copied, so the workers
        // go to the slots shown.
        pending_ = 0;
        deferred_ = true;
        return;
    }
    pending_ = generation_;
    // The decode starts at once on a worker, while the desk goes on filling
    // in its fields and reading its other photos on this thread. The result
    // comes back through the event loop; a slot that is gone or shows
    // another picture by then drops it.
    startDecode(target);
}

void PhotoSlot::bump()
{
    ++generation_;
    latest_->store(generation_, std::memory_order_relaxed);
}

void PhotoSlot::startDecode(const QSize& target)
{
    decodeOnWorker(bytes_, target, true, &PhotoSlot::showDecoded);
}

void PhotoSlot::decodeOnWorker(const QByteArray& bytes, const QSize& box, bool keep,
                               void (PhotoSlot::*done)(const QImage&))
{
    store::photostore::pictureWorkers()->start(
        [slot = QPointer<PhotoSlot>(this), latest = latest_, generation = generation_, bytes, box, keep, done] {
            // A picture replaced before its turn came (a placeholder set
            // at a reset, a row walked past) is not decoded at all.
            if (latest->load(std::memory_order_relaxed) != generation)
                return;
            QImage image = decodeFitted(bytes, box);
            if (keep && !image.isNull())
                keepDecoded(bytes, box, image);
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return; // the program is ending
            QMetaObject::invokeMethod(
                app,
                [slot, generation, done, image = std::move(image)] {
                    if (!slot || slot->generation_ != generation)
                        return;
                    slot->pending_ = 0;
                    (slot.data()->*done)(image);
                },
                Qt::QueuedConnection);
        });
}

void PhotoSlot::showDecoded(const QImage& image)
{
    shown_ = image;
    // Bytes whose header looked right but whose picture does not decode:
    // shown as a picture that cannot be shown.
    undecodable_ = image.isNull();
    update();
    sharpen();
}

void PhotoSlot::showSharpened(const QImage& image)
{
    if (!image.isNull())
        shown_ = image;
    update();
}

void PhotoSlot::setSharpWhenLarge(bool on)
{
    sharpWhenLarge_ = on;
}

void PhotoSlot::sharpen()
{
    if (!sharpWhenLarge_ || !source_.valid() || shown_.isNull() || undecodable_ || decoding()
        || sharpened_ == generation_)
        return;
    // The preview fills the box without being enlarged by more than a
    // tenth: it is enough.
    const QSizeF fitted = photos::fitInside(shown_.size(), rect()).size();
    if (fitted.width() <= shown_.width() * 1.1 && fitted.height() <= shown_.height() * 1.1)
        return;
    sharpened_ = generation_;
    // The whole photo is read here (the store's connection stays on this
    // thread) and decoded at the box's size on a worker; the preview stays
    // shown until it is there.
    const QByteArray whole = bytes();
    if (whole.isEmpty())
        return;
    pending_ = generation_;
    decodeOnWorker(whole, size(), false, &PhotoSlot::showSharpened);
}

void PhotoSlot::setPicture(const QImage& image)
{
    dropSource();
    bytes_.clear();
    frame_ = image;
    shown_ = image;
    undecodable_ = false;
    bump();
    pending_ = 0;
    deferred_ = false;
    update();
}

void PhotoSlot::clear()
{
    dropSource();
    bytes_.clear();
    frame_ = QImage();
    shown_ = QImage();
    undecodable_ = false;
    bump();
    pending_ = 0;
    deferred_ = false;
    update();
}

QByteArray PhotoSlot::jpegBytes() const
{
    if (!bytes().isEmpty())
        return bytes();
    return photos::encodeJpeg(frame_, 30);
}

QImage PhotoSlot::fullImage(const QSize& atLeast) const
{
    if (!frame_.isNull())
        return frame_;
    return bytes_.isEmpty() || undecodable_ || bytes().isEmpty() ? QImage() : photos::decodeAway(bytes(), atLeast);
}

std::shared_future<QImage> PhotoSlot::fullImageAsync(const QSize& atLeast,
                                                     std::function<QImage(const QImage&)> then) const
{
    // The whole photo is read here, on the caller's thread (the store's
    // connection stays on it); only the decode goes to a thread of its own.
    if (!frame_.isNull() || bytes_.isEmpty() || undecodable_ || bytes().isEmpty()) {
        std::promise<QImage> ready;
        const QImage image = fullImage(atLeast);
        ready.set_value(then && !image.isNull() ? then(image) : image);
        return ready.get_future().share();
    }
    return std::async(std::launch::async,
                      [whole = bytes(), atLeast, then = std::move(then)] {
                          const QImage image = photos::decodeJpeg(whole, atLeast);
                          return then && !image.isNull() ? then(image) : image;
                      })
        .share();
}

void PhotoSlot::copyFrom(const PhotoSlot* other)
{
    bytes_ = other->bytes_;
    source_ = other->source_;
    small_ = other->small_;
    whole_ = other->whole_;
    wholeRead_ = other->wholeRead_;
    frame_ = other->frame_;
    shown_ = other->shown_;
    undecodable_ = other->undecodable_;
    bump();
    pending_ = 0;
    deferred_ = false;
    asked_ = other->asked_;
    if (other->decoding() || other->deferred_)
        decodeLater(size());
    update();
}

void PhotoSlot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (deferred_)
        decodeLater(asked_);
}

void PhotoSlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 250, 250));
    if (!bytes_.isEmpty() && !undecodable_ && !decoding() && (asked_.width() < width() / 2 || asked_.height() < height() / 2)) {
        // Grown since it was decoded: the larger picture comes from the worker.
        bump();
        decodeLater(size());
    }
    if (!shown_.isNull()) {
        const QRect at = photos::fitInside(shown_.size(), rect()).toRect();
        if (at.size() == shown_.size()) {
            // Fitted on the worker: copied as it is.
            p.drawImage(at.topLeft(), shown_);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(photos::fitInside(shown_.size(), rect()), shown_);
        }
    }
    if (undecodable_) {
        // Stored bytes that cannot be shown: a cross, not a placeholder.
        p.setPen(QPen(QColor(190, 60, 60), 2));
        p.drawLine(rect().topLeft(), rect().bottomRight());
        p.drawLine(rect().topRight(), rect().bottomLeft());
    }
    // The one-pixel border, filled: the same pixels as a drawn rectangle,
    // without the pen's stroking at every paint.
    drawPlainFrame(&p, rect(), QColor(150, 160, 175));
}

void PhotoSlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        emit rightPressed();
}

void PhotoSlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit leftClicked();
}

namespace photos {

QRectF fitInside(const QSizeF& picture, const QRectF& box)
{
    if (picture.isEmpty())
        return box;
    const QSizeF fitted = picture.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2,
                  fitted.width(), fitted.height());
}

namespace {

// Where the column's photo of the query's current row lives; invalid for a
// result that is not of one of the store's rows.
PhotoSource sourceOf(const store::Query& query, const QString& column)
{
    if (query.database() && !query.table().isEmpty() && query.rowId() >= 0)
        return {query.database(), query.table(), query.rowId(), column};
    return {};
}

} // namespace

StoredPhoto storedPhoto(const store::Query& query, const QString& column)
{
    StoredPhoto photo;
    if (query.isNull(column))
        return photo;
    photo.source = sourceOf(query, column);
    photo.shown = query.preview(column);
    // No preview to show (the photo cannot be decoded, or the preview could
    // not be read): the whole photo, held as it is.
    if (photo.shown.isEmpty())
        photo.shown = query.blob(column);
    return photo;
}

StoredPhoto storedPhoto(const store::Query& query, const QString& column, const PhotoSlot* slot)
{
    const bool settled = slot->minimumSize() == slot->maximumSize() || slot->isVisible();
    const int side = store::photostore::kSmallSide;
    const PhotoSource source = sourceOf(query, column);
    if (settled && slot->width() <= side && slot->height() <= side && source.valid() && !query.isNull(column))
        if (const QByteArray small = query.preview(column, true); !small.isEmpty())
            return {small, source, true};
    // No small preview to show: as a slot of any size.
    return storedPhoto(query, column);
}

void WritePhotoField(store::Query& query, const QString& column, const PhotoSlot* slot)
{
    const PhotoSource& from = slot->source();
    if (from.valid() && query.editing() && !query.appending() && from.db == query.database() && from.table == query.table()
        && from.rowId == query.rowId() && from.column == column)
        return; // the row already holds this photo
    const QByteArray bytes = slot->jpegBytes();
    if (bytes.isEmpty() && from.valid())
        return; // the stored photo could not be read: the column is left as it is, never cleared
    query.setValue(column, bytes.isEmpty() ? QVariant() : QVariant(bytes));
}

bool ReadPhotoField(const store::Query& query, const QString& column, PhotoSlot* slot, QString* error)
{
    slot->clear();
    if (query.isNull(column))
        return true;
    const StoredPhoto photo = storedPhoto(query, column, slot);
    if (slot->setStored(photo, error))
        return true;
    slot->holdUndecodable(photo);
    return false;
}

bool ShowPhotoOrPlaceholder(const store::Query& query, const QString& column, PhotoSlot* slot,
                            const QByteArray& placeholder, QString* error)
{
    if (query.isNull(column))
        return slot->setBytes(placeholder, error);
    return ReadPhotoField(query, column, slot, error);
}

} // namespace photos
