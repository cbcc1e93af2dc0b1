/*
 * Paints the camera preview: follow connects to one Camera's frameArrived, frameArrived copies at
 * most one frame per 66 ms into frame_, and paintEvent draws it scaled to fit and centred, or a
 * centred line of text when a message is set or no frame has come.
 */
#include "camerapreview.h"
#include "camera.h"

#include <QPainter>

namespace {
// The preview repaints at most every 66 ms, whatever the camera's rate.
constexpr int kPreviewRate = 66;
} // namespace

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("videoPreview"));
    setFixedHeight(153);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CameraPreview::follow(Camera* camera)
{
    // Cuts every connection from the previous camera, so its frames no longer reach this widget.
    if (camera_)
        disconnect(camera_, nullptr, this, nullptr);
    camera_ = camera;
    frame_ = QImage();
    shown_.invalidate();
    if (camera_)
        connect(camera_, &Camera::frameArrived, this, &CameraPreview::frameArrived);
    update();
}

void CameraPreview::setMessage(const QString& text)
{
    message_ = text;
    update();
}

void CameraPreview::frameArrived()
{
    // A frame within 66 ms of the last shown one is dropped without fetching its picture.
    if (!camera_ || (shown_.isValid() && shown_.elapsed() < kPreviewRate))
        return;
    shown_.restart();
    frame_ = camera_->frame();
    update();
}

void CameraPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 28, 34));
    if (!frame_.isNull() && message_.isEmpty()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
        // A 640x480 frame in a 300x153 area scales to 204x153 at x = 48, y = 0.
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawImage(target, frame_);
    } else {
        // A camera that has not sent its first picture yet is waited for.
        const QString text = !message_.isEmpty() ? message_ : camera_ ? QStringLiteral("等待摄像头画面…") : QString();
        p.setPen(QColor(235, 235, 235));
        p.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    p.setPen(QColor(90, 100, 115));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
