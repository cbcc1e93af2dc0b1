/*
 * Draws a one-pixel frame by filling four thin rectangles when the painter maps points straight
 * onto device pixels, and otherwise falls back to qDrawPlainRect.
 */
#include "plainframe.h"

#include <QPaintDevice>
#include <QPainter>
#include <qdrawutil.h>

bool paintsPixelForPixel(const QPainter* painter)
{
    return painter->transform().type() <= QTransform::TxTranslate && painter->device()
           && painter->device()->devicePixelRatioF() == 1;
}

void drawPlainFrame(QPainter* painter, const QRect& rect, const QColor& color)
{
    if (rect.isEmpty())
        return;
    if (!paintsPixelForPixel(painter)) {
        qDrawPlainRect(painter, rect, color);
        return;
    }
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    painter->fillRect(QRect(x, y, w, 1), color);
    // Sides are filled without overlap: a rectangle 1 high gets only its top row, and the side
    // columns leave out the top and bottom rows.
    if (h > 1)
        painter->fillRect(QRect(x, y + h - 1, w, 1), color);
    if (h > 2) {
        painter->fillRect(QRect(x, y + 1, 1, h - 2), color);
        if (w > 1)
            painter->fillRect(QRect(x + w - 1, y + 1, 1, h - 2), color);
    }
}
