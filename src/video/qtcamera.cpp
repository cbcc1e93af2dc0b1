/*
 * Wraps Qt Multimedia's QCamera. start builds the capture session and video sink once, then
 * creates a fresh QCamera on the default input each time; the sink keeps the newest valid frame in
 * latest_ and emits frameArrived. frame() converts that frame to a QImage only when asked. Errors
 * while starting are caught through starting_ and startFailure_ and returned to the caller; later
 * errors stop the camera and emit errorOccurred.
 */
#include "qtcamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

QtCamera::QtCamera(QObject* parent) : Camera(parent) {}

QtCamera::~QtCamera() { stop(); }

bool QtCamera::start(QString* error)
{
    // Stops a running camera first, so at most one QCamera is held.
    stop();
    // Without a device the capture would simply never deliver a frame.
    if (QMediaDevices::videoInputs().isEmpty()) {
        *error = QStringLiteral("未检测到摄像头");
        return false;
    }
    if (!session_) {
        session_ = new QMediaCaptureSession(this);
        sink_ = new QVideoSink(this);
        session_->setVideoSink(sink_);
        connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            // Frames arriving after stop, when camera_ is null, are ignored.
            if (!camera_ || !frame.isValid())
                return;
            latest_ = frame;
            emit frameArrived();
        });
    }
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    camera_ = new QCamera(device, this);
    // The format nearest to 640x480: enough for the desk's pictures, light
    // on the preview.
    QCameraFormat best;
    for (const QCameraFormat& format : device.videoFormats()) {
        // Sum of the width and height distances from 640x480: 320x240 scores 560 and 1280x720
        // scores 880, so 320x240 wins; on a tie the earlier format stays, since the test is
        // strict.
        const auto distance = [](const QCameraFormat& f) {
            return qAbs(f.resolution().width() - 640) + qAbs(f.resolution().height() - 480);
        };
        if (best.isNull() || distance(format) < distance(best))
            best = format;
    }
    if (!best.isNull())
        camera_->setCameraFormat(best);
    // A failure while starting is the start's answer; a later one is
    // reported as the camera going away.
    startFailure_.clear();
    // Set while camera_->start runs, so an error signalled during the call lands in startFailure_
    // instead of stopping the camera.
    starting_ = true;
    connect(camera_, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& text) {
                if (starting_) {
                    startFailure_ = text.isEmpty() ? QStringLiteral("未知错误") : text;
                    return;
                }
                stop();
                emit errorOccurred(text.isEmpty() ? QStringLiteral("摄像头出错")
                                                  : QStringLiteral("摄像头出错：%1").arg(text));
            });
    session_->setCamera(camera_);
    camera_->start();
    // Also catches an error state that was set without the signal.
    if (startFailure_.isEmpty() && camera_->error() != QCamera::NoError)
        startFailure_ = camera_->errorString();
    starting_ = false;
    if (!startFailure_.isEmpty()) {
        *error = QStringLiteral("摄像头无法打开：%1").arg(startFailure_);
        stop();
        return false;
    }
    return true;
}

void QtCamera::stop()
{
    latest_ = QVideoFrame();
    if (!camera_)
        return;
    // camera_ is nulled first so frames and errors arriving during the stop are ignored.
    // deleteLater is used because stop can run inside this camera's own errorOccurred handler.
    QCamera* camera = camera_;
    camera_ = nullptr;
    camera->disconnect(this);
    camera->stop();
    session_->setCamera(nullptr);
    camera->deleteLater();
}

QImage QtCamera::frame() const
{
    // A stopped camera or one with no frame yet gives a null image.
    if (!camera_ || !latest_.isValid())
        return {};
    return latest_.toImage();
}
