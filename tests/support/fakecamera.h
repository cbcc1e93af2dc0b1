// A camera stand-in: present or absent, handing out a fixed frame that a
// test can change.
#pragma once

#include "camera.h"

#include <QColor>
#include <QStringList>

class FakeCamera : public Camera {
public:
    bool present = true;        // false: no camera on this desk
    bool delivers = true;       // false: started, but no frame has come
    QImage image = solid(Qt::darkCyan);
    bool active = false;
    QStringList log;            // "start", "stop"

    static QImage solid(const QColor& color, int w = 64, int h = 48)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(color);
        return img;
    }

    bool start(QString* error) override
    {
        log << QStringLiteral("start");
        if (!present) {
            *error = QStringLiteral("未检测到摄像头");
            return false;
        }
        active = true;
        return true;
    }
    void stop() override
    {
        log << QStringLiteral("stop");
        active = false;
    }
    bool isActive() const override { return active; }
    QImage frame() const override { return active && delivers ? image : QImage(); }

    // A new frame arrives.
    void deliver(const QImage& frame)
    {
        image = frame;
        emit frameArrived();
    }
};
