#include "photoslot.h"
#include "jpeg.h"
#include "query.h"

#include <QMouseEvent>
#include <QPainter>

PhotoSlot::PhotoSlot(const QString& name, const QString& hint, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    setToolTip(hint);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(40, 30);
}

bool PhotoSlot::setBytes(const QByteArray& bytes, QString* error)
{
    const QSize target = size().isValid() && width() > 40 ? size() : QSize(160, 120);
    const QImage decoded = photos::decodeJpeg(bytes, target, error);
    if (decoded.isNull())
        return false;
    bytes_ = bytes;
    frame_ = QImage();
    shown_ = decoded;
    undecodable_ = false;
    update();
    return true;
}

void PhotoSlot::holdUndecodable(const QByteArray& bytes)
{
    bytes_ = bytes;
    frame_ = QImage();
    shown_ = QImage();
    undecodable_ = true;
    update();
}

void PhotoSlot::setPicture(const QImage& image)
{
    bytes_.clear();
    frame_ = image;
    shown_ = image;
    undecodable_ = false;
    update();
}

void PhotoSlot::clear()
{
    bytes_.clear();
    frame_ = QImage();
    shown_ = QImage();
    undecodable_ = false;
    update();
}

QByteArray PhotoSlot::jpegBytes() const
{
    if (!bytes_.isEmpty())
        return bytes_;
    return photos::encodeJpeg(frame_, 30);
}

QImage PhotoSlot::fullImage() const
{
    if (!frame_.isNull())
        return frame_;
    return bytes_.isEmpty() || undecodable_ ? QImage() : photos::decodeJpeg(bytes_);
}

void PhotoSlot::copyFrom(const PhotoSlot* other)
{
    bytes_ = other->bytes_;
    frame_ = other->frame_;
    shown_ = other->shown_;
    undecodable_ = other->undecodable_;
    update();
}

void PhotoSlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 250, 250));
    if (!bytes_.isEmpty() && !undecodable_ && (shown_.width() < width() / 2 || shown_.height() < height() / 2))
        shown_ = photos::decodeJpeg(bytes_, size()); // grown since it was decoded
    if (!shown_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), shown_);
    }
    if (undecodable_) {
        // Stored bytes that cannot be shown: a cross, not a placeholder.
        p.setPen(QPen(QColor(190, 60, 60), 2));
        p.drawLine(rect().topLeft(), rect().bottomRight());
        p.drawLine(rect().topRight(), rect().bottomLeft());
    }
    p.setPen(QColor(150, 160, 175));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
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

void WritePhotoField(store::Query& query, const QString& column, const PhotoSlot* slot)
{
    const QByteArray bytes = slot->jpegBytes();
    query.setValue(column, bytes.isEmpty() ? QVariant() : QVariant(bytes));
}

bool ReadPhotoField(const store::Query& query, const QString& column, PhotoSlot* slot, QString* error)
{
    slot->clear();
    if (query.isNull(column))
        return true;
    const QByteArray bytes = query.blob(column);
    if (slot->setBytes(bytes, error))
        return true;
    slot->holdUndecodable(bytes);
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
