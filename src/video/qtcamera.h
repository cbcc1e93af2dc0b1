// The system's default camera through Qt Multimedia. Frames arrive in a
// video sink and are turned into pictures only when asked for. Nothing of
// the multimedia backend is set up before the first start.
#pragma once

#include "camera.h"

#include <QVideoFrame>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

class QtCamera : public Camera {
    Q_OBJECT
public:
    explicit QtCamera(QObject* parent = nullptr);
    ~QtCamera() override;

    bool start(QString* error) override;
    void stop() override;
    bool isActive() const override { return camera_ != nullptr; }
    QImage frame() const override;

private:
    QMediaCaptureSession* session_ = nullptr;
    QVideoSink* sink_ = nullptr;
    QCamera* camera_ = nullptr;
    QVideoFrame latest_;
    bool starting_ = false;
    QString startFailure_;
};
