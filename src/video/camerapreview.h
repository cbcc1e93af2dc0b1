// The preview area of the navigation group "开启视频": the camera's picture
// scaled to the area, or a line of text when there is no picture.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

class Camera;

class CameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreview(QWidget* parent = nullptr);

    // Follows a running camera; nullptr stops following.
    void follow(Camera* camera);
    // Shows a text in place of the picture (empty: blank area).
    void setMessage(const QString& text);
    QString message() const { return message_; }
    const QImage& shownFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void frameArrived();

    QPointer<Camera> camera_;
    QImage frame_;
    QString message_;
    QElapsedTimer shown_;
};
