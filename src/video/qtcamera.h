// The first camera of the system through Qt Multimedia; frames arrive in a
// video sink and are turned into pictures only when asked for.
#pragma once

#include "camera.h"

#include <QMediaCaptureSession>
#include <QVideoFrame>

class QCamera;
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
    QMediaCaptureSession session_;
    QVideoSink* sink_;
    QCamera* camera_ = nullptr;
    QVideoFrame latest_;
};
