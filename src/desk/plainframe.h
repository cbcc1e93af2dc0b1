#pragma once

class QColor;
class QPainter;
class QRect;

// Whether the painter lays down the device's pixels one for one: it does
// not scale, and the device has one pixel per point.
bool paintsPixelForPixel(const QPainter* painter);

// A one-pixel frame just inside the rectangle, as a one-pixel pen draws it.
// Its four sides are filled: the pen's rectangle goes through the raster
// engine's stroker, several times slower on the desks' many fields. Drawn
// with the pen when the painter scales or the device has more pixels per
// point.
void drawPlainFrame(QPainter* painter, const QRect& rect, const QColor& color);
