// The desk camera: started and stopped with the preview, it keeps the
// newest frame for the preview and the snapshot functions.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class Camera : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the camera. False, with a text for the preview area, when no
    // camera is present or it cannot be opened.
    virtual bool start(QString* error) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The newest frame; null while none has arrived.
    virtual QImage frame() const = 0;

signals:
    // A new frame is available through frame().
    void frameArrived();
    // The running camera failed (unplugged, taken by another program).
    void errorOccurred(const QString& text);
};
