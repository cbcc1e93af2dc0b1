/*
 * Paints one picture behind the work panels, either stretched over the whole widget or drawn at
 * its own size from the top-left corner, and turns left and right mouse presses into signals.
 * ClientArea keeps each child widget that is not a window covering its whole area, both when it is
 * resized and when a child is added.
 */
#include "background.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>

BackgroundPicture::BackgroundPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackgroundPicture::setPicture(const QImage& image)
{
    image_ = image;
    update();
}

void BackgroundPicture::setStretched(bool on)
{
    stretched_ = on;
    update();
}

void BackgroundPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Filled before the null check, so an empty picture, or the margins beside an unstretched one,
    // show the window colour; the opaque-paint attribute relies on this fill covering the whole
    // rect.
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (image_.isNull())
        return;
    if (stretched_) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), image_);
    } else {
        p.drawImage(QPoint(0, 0), image_);
    }
}

void BackgroundPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit leftClicked();
    else if (event->button() == Qt::RightButton)
        emit rightClicked();
}

void ClientArea::resizeEvent(QResizeEvent*)
{
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            w->setGeometry(rect());
}

void ClientArea::childEvent(QChildEvent* event)
{
    if (event->added())
        if (auto* w = qobject_cast<QWidget*>(event->child()); w && !w->isWindow())
            w->setGeometry(rect());
    QWidget::childEvent(event);
}
