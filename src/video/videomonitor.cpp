#include "videomonitor.h"
#include "archiveviewer.h"
#include "camera.h"
#include "camerapreview.h"
#include "clock.h"
#include "dialogs.h"
#include "jpeg.h"
#include "photoslot.h"
#include "snapshotarchive.h"

#include <QTimer>

namespace {

const QString kTitle = QStringLiteral("提示信息");
const QString kVideoOn = QStringLiteral("视频开启");
const QString kSnapping = QStringLiteral("正在抓拍");
// Frames become JPEG pictures at this quality, at most this large: a
// snapshot every five seconds all day must not fill the disk.
constexpr int kFrameQuality = 90;
const QSize kFrameSize(640, 480);

QByteArray frameJpeg(const QImage& frame)
{
    if (frame.isNull())
        return {};
    const bool large = frame.width() > kFrameSize.width() || frame.height() > kFrameSize.height();
    return photos::encodeJpeg(large ? frame.scaled(kFrameSize, Qt::KeepAspectRatio, Qt::SmoothTransformation) : frame,
                              kFrameQuality);
}

} // namespace

VideoMonitor::VideoMonitor(const DeskContext& context, Camera* camera, QTimer* snapshotTimer,
                           QTimer* slideshowTimer, QObject* parent)
    : QObject(parent), c_(context), camera_(camera), snapshotTimer_(snapshotTimer),
      preview_(new CameraPreview), viewer_(new ArchiveViewer(context, slideshowTimer)),
      caption_(closedCaption())
{
    preview_->hide();
    snapshotTimer_->setInterval(5000);
    connect(snapshotTimer_, &QTimer::timeout, this, &VideoMonitor::TakeSnapshot);
    connect(viewer_, &ArchiveViewer::statusTextRequested, this, &VideoMonitor::statusTextRequested);
    if (camera_)
        connect(camera_, &Camera::errorOccurred, this, [this](const QString& text) {
            // The camera went away: the handle is cleared, the area says why.
            cameraOpen_ = false;
            if (preview_) {
                preview_->follow(nullptr);
                preview_->setMessage(text);
            }
        });
}

VideoMonitor::~VideoMonitor()
{
    if (camera_ && cameraOpen_)
        camera_->stop();
    // Widgets that were never placed have no parent to delete them.
    if (preview_ && !preview_->parent())
        delete preview_;
    if (viewer_ && !viewer_->parent())
        delete viewer_;
}

void VideoMonitor::setDesks(QWidget* registration, QWidget* rental)
{
    registration_ = registration;
    rental_ = rental;
}

bool VideoMonitor::autoSnapshots() const { return snapshotTimer_ && snapshotTimer_->isActive(); }

void VideoMonitor::setCaption(const QString& caption)
{
    caption_ = caption;
    emit captionChanged(caption);
}

// ---- preview -------------------------------------------------------------------

void VideoMonitor::RzGroup7Open()
{
    groupOpen_ = true;
    preview_->show();
    // Snapshots left switched on resume with the camera; the caption and
    // the header tell so.
    const bool snapping = autoSnapshots();
    emit headerBorrowed(snapping ? kSnapping : kVideoOn);
    OpenCamera();
    setCaption(snapping ? snappingCaption() : openCaption());
}

void VideoMonitor::RzGroup7Close()
{
    // Also after an opening that found no camera, so that the caption and
    // the header do not keep saying the video is on.
    if (!groupOpen_ && !cameraOpen_)
        return;
    groupOpen_ = false;
    preview_->hide();
    setCaption(closedCaption());
    CloseCamera();
    emit headerReturned();
}

void VideoMonitor::OpenCamera()
{
    if (cameraOpen_)
        CloseCamera();
    QString error;
    if (!camera_ || !camera_->start(&error)) {
        preview_->follow(nullptr);
        preview_->setMessage(error.isEmpty() ? QStringLiteral("未检测到摄像头") : error);
        return;
    }
    cameraOpen_ = true;
    preview_->setMessage(QString());
    preview_->follow(camera_);
}

void VideoMonitor::CloseCamera()
{
    if (preview_) {
        preview_->follow(nullptr);
        preview_->setMessage(QString());
    }
    if (!cameraOpen_)
        return;
    cameraOpen_ = false;
    camera_->stop();
}

// ---- snapshots --------------------------------------------------------------------

QString VideoMonitor::CaptureThumbnail(const QString& counter)
{
    if (!cameraOpen_)
        return counter;
    static const char* const owner[] = {"Image3", "Image10", "Image16", "Image17"};
    static const char* const renter[] = {"Image18", "Image19", "Image20", "Image21"};
    const char* const* names = shown(registration_) ? owner : shown(rental_) ? renter : nullptr;
    QWidget* desk = shown(registration_) ? registration_.data() : rental_.data();
    if (!names)
        return counter;
    const QByteArray jpeg = frameJpeg(camera_->frame());
    if (jpeg.isEmpty()) {
        // No picture has come from the camera yet.
        if (c_.dialogs)
            c_.dialogs->beep();
        return counter;
    }
    int number = counter.toInt() + 1;
    if (number > 4 || number < 1)
        number = 1;
    if (auto* slot = desk->findChild<PhotoSlot*>(QString::fromLatin1(names[number - 1])))
        slot->setBytes(jpeg);
    return QString::number(number);
}

void VideoMonitor::ToggleAutoSnapshot()
{
    if (!cameraOpen_ || !snapshotTimer_)
        return;
    if (snapshotTimer_->isActive()) {
        snapshotTimer_->stop();
        setCaption(openCaption());
        emit headerBorrowed(kVideoOn);
    } else {
        snapshotTimer_->start();
        setCaption(snappingCaption());
        emit headerBorrowed(kSnapping);
    }
}

QString VideoMonitor::snapshotKind() const
{
    if (shown(registration_))
        return video::ownerKind();
    if (shown(rental_))
        return video::rentalKind();
    return video::officeKind();
}

void VideoMonitor::TakeSnapshot()
{
    if (!cameraOpen_ || reporting_ || !c_.db)
        return;
    const QString stamp = video::timeStamp(c_.clock->now());
    // A camera that has delivered no picture skips the tick.
    const QByteArray jpeg = frameJpeg(camera_->frame());
    if (jpeg.isEmpty())
        return;
    if (store::Status s = video::addSnapshot(*c_.db, stamp, snapshotKind(), jpeg); !s) {
        // One message at a time: the ticks that come while it is shown
        // are skipped.
        reporting_ = true;
        c_.dialogs->message(kTitle, s.error());
        reporting_ = false;
    }
}
