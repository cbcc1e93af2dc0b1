// The background picture of the client area, under the work panels.
#pragma once

#include <QImage>
#include <QWidget>

class BackgroundPicture : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundPicture(QWidget* parent = nullptr);
    void setPicture(const QImage& image);
    const QImage& picture() const { return image_; }
    bool stretched() const { return stretched_; }
    void setStretched(bool on);

signals:
    void leftClicked();
    void rightClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage image_;
    bool stretched_ = true;
};

// Keeps every child the size of the area: the background and the panels.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent*) override;
    void childEvent(QChildEvent* event) override;
};
