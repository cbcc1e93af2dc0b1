#include "deskstyle.h"
#include "plainframe.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QRadioButton>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleOption>
#include <qdrawutil.h>

#include <cstring>
#include <memory>

namespace look {

namespace {

// Fusion's space above a group box's frame.
constexpr int kGroupBoxTopMargin = 3;
// Kept parts of group boxes; more than the desks have, and the list starts
// again when full (a window resized many times).
constexpr int kGroupPartsKept = 4096;
// A read-only field's look: ground, text and frame.
const QColor kReadOnlyGround(0xec, 0xef, 0xf3);
const QColor kReadOnlyText(0x3a, 0x42, 0x50);
const QColor kReadOnlyFrame(0xc5, 0xcc, 0xd6);
// The field's own palette, kept while it wears the read-only one.
constexpr const char* kOwnPalette = "deskOwnPalette";

bool isReadOnlyField(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(w))
        return rich->isReadOnly();
    return false;
}

// A read-only text box (its frame is the plain one).
bool isReadOnlyTextBox(const QWidget* w)
{
    return (qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w)) && isReadOnlyField(w);
}

// A read-only line field standing on its own (one in a combo box has no frame).
bool isReadOnlyLine(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) && isReadOnlyField(w)
        && !qobject_cast<const QComboBox*>(w->parentWidget());
}

// Kept pictures of fields' frames and check boxes' boxes, by size, state
// and palette: a few dozen on the desks.
constexpr int kPrimitivesKept = 1024;

// Qt's raster engine hands a blend of 96 rows or more to its worker
// threads and waits until they are done. On a desk's few pixels the
// hand-over costs more than the blend, and the workers share the cores
// with the photos being decoded. Tall pictures are laid down in bands of
// fewer rows.
constexpr int kBandRows = 16;
// Lines kept as they are at each end of a stretch of a scroll bar (see
// Stretch); the lines between are the same all along it.
constexpr int kScrollBarEdge = 6;
// Rows of group frame pictures kept, by width; the list starts again when
// full (a window resized many times).
constexpr int kGroupRowsKept = 512;
// The margins of Fusion's group frame picture: its corners.
constexpr int kGroupFrameMargin = 6;

// A kept picture laid down at its size, in bands when tall.
void layDown(QPainter* painter, const QPoint& at, const QPixmap& picture)
{
    const int rows = picture.height(); // device pixels
    if (rows <= kBandRows * 4) {
        painter->drawPixmap(at, picture);
        return;
    }
    const qreal ratio = picture.devicePixelRatio();
    for (int top = 0; top < rows; top += kBandRows)
        painter->drawPixmap(QPointF(at) + QPointF(0, top / ratio), picture,
                            QRectF(0, top, picture.width(), qMin(kBandRows, rows - top)));
}

// A picture of size (logical pixels) at the ratio, filled, then drawn on.
template <typename Draw> QPixmap drawnPicture(const QSize& size, qreal ratio, const QColor& fill, Draw&& draw)
{
    QPixmap picture((QSizeF(size) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(fill);
    {
        QPainter p(&picture);
        draw(p);
    }
    return picture;
}

// The row between a frame picture's corners when every such row is the
// same and the middle of it one colour (the picture's sides and middle are
// then one colour along their length); none otherwise.
QImage evenMiddleRow(const QPixmap& frame)
{
    constexpr int m = kGroupFrameMargin;
    const QImage image = frame.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.width() <= 2 * m || image.height() <= 2 * m)
        return {};
    for (int y = m; y < image.height() - m; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::memcmp(line, image.constScanLine(m), image.bytesPerLine()) != 0)
            return {};
        for (int x = m + 1; x < image.width() - m; ++x)
            if (line[x] != line[m])
                return {};
    }
    return image.copy(0, m, image.width(), 1);
}

// The cache key of a scroll bar's picture: everything it shows.
QString scrollBarKey(const QStyleOptionSlider& bar, qreal ratio)
{
    return QStringLiteral("desk-scrollbar-%1x%2-%3-%4,%5,%6,%7,%8,%9-%10-%11-%12-%13-%14-%15")
        .arg(bar.rect.width())
        .arg(bar.rect.height())
        .arg(int(bar.orientation))
        .arg(bar.minimum)
        .arg(bar.maximum)
        .arg(bar.sliderPosition)
        .arg(bar.sliderValue)
        .arg(bar.singleStep)
        .arg(bar.pageStep)
        .arg(int(bar.upsideDown))
        .arg(uint(bar.state))
        .arg(uint(bar.subControls) | uint(bar.activeSubControls) << 16)
        .arg(int(bar.direction))
        .arg(bar.palette.cacheKey())
        .arg(ratio);
}

// One stretch of a scroll bar along its length (the groove before the
// handle, the handle, the groove after it): its length on the bar, and on
// a short bar that shows it with its middle cut down to one line.
struct Stretch {
    int length;
    int kept;
    // Where the line at offset `at` of the long stretch is on the short one.
    int from(int at) const
    {
        if (kept == length || at < kScrollBarEdge)
            return at;
        const int tail = kept - kScrollBarEdge - 1;
        return at >= length - tail ? at - (length - kept) : kScrollBarEdge;
    }
};

} // namespace

size_t qHash(const DeskStyle::GroupPart& k, size_t seed)
{
    return qHashMulti(seed, k.sub, k.rect.x(), k.rect.y(), k.rect.width(), k.rect.height(), k.alignment, k.features,
                      k.subControls, k.text, k.font);
}

size_t qHash(const DeskStyle::KeptPrimitive& k, size_t seed)
{
    return qHashMulti(seed, k.element, k.size.width(), k.size.height(), k.state, k.direction, k.palette, k.ratio,
                      k.ground);
}

DeskStyle::DeskStyle(QStyle* base)
    : QProxyStyle(base)
{
}

QColor DeskStyle::groundOf(const QPainter* painter, const QWidget* widget)
{
    // Only the field's own paint (or its picture taken): not an element
    // drawn for another widget, nor a field drawn into a printed page.
    if (!widget || painter->device() != widget || !widget->testAttribute(Qt::WA_OpaquePaintEvent))
        return {};
    const QVariant ground = widget->property(kFieldGround);
    return ground.isValid() ? ground.value<QColor>() : QColor();
}

void DeskStyle::fillGround(QPainter* painter, const QWidget* widget)
{
    if (const QColor ground = groundOf(painter, widget); ground.isValid())
        painter->fillRect(widget->rect(), ground);
}

void DeskStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // One in a combo box keeps the box's look.
    if (!isReadOnlyField(widget) || qobject_cast<const QComboBox*>(widget->parentWidget())
        || widget->property(kOwnPalette).isValid())
        return;
    // Grey ground and darker text in every state, the field's own palette
    // kept to be given back when it can be changed again.
    widget->setProperty(kOwnPalette, QVariant::fromValue(widget->palette()));
    QPalette look = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        look.setColor(group, QPalette::Base, kReadOnlyGround);
        look.setColor(group, QPalette::Text, kReadOnlyText);
    }
    widget->setPalette(look);
}

void DeskStyle::unpolish(QWidget* widget)
{
    if (const QVariant own = widget->property(kOwnPalette); own.isValid()) {
        widget->setProperty(kOwnPalette, QVariant());
        widget->setPalette(own.value<QPalette>());
    }
    QProxyStyle::unpolish(widget);
}

int DeskStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // A read-only field's frame is one pixel wide.
    if (metric == PM_DefaultFrameWidth && (isReadOnlyLine(widget) || isReadOnlyTextBox(widget)))
        return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect DeskStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    // Its text inside the one-pixel frame.
    if (element == SE_LineEditContents && isReadOnlyLine(widget))
        return option->rect.adjusted(1, 1, -1, -1);
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize DeskStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const
{
    // Its text and the one-pixel frame, without Fusion's margins.
    if (type == CT_LineEdit && isReadOnlyLine(widget))
        return size + QSize(2, 2);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void DeskStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    if (element == CE_ShapedFrame && isReadOnlyTextBox(widget)) {
        drawPlainFrame(painter, option->rect, kReadOnlyFrame);
        return;
    }
    if ((element == CE_CheckBox && qobject_cast<const QCheckBox*>(widget))
        || (element == CE_RadioButton && qobject_cast<const QRadioButton*>(widget))
        || (element == CE_ShapedFrame && qobject_cast<const QLabel*>(widget)))
        fillGround(painter, widget);
    QProxyStyle::drawControl(element, option, painter, widget);
}

void DeskStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element == PE_PanelLineEdit && isReadOnlyLine(widget)) {
        // Grey ground in a plain frame, over the whole field (one in a
        // combo box is drawn by the box).
        painter->fillRect(option->rect, kReadOnlyGround);
        drawPlainFrame(painter, option->rect, kReadOnlyFrame);
        return;
    }
    if (element == PE_PanelLineEdit && qobject_cast<const QLineEdit*>(widget))
        fillGround(painter, widget);
    if (element == PE_FrameLineEdit || element == PE_IndicatorCheckBox
        || (element == PE_IndicatorRadioButton && groundOf(painter, widget).isValid())) {
        drawKept(element, option, painter, widget);
        return;
    }
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (groupFrame_.isNull()) {
        groupFrame_.load(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
        groupMiddle_ = evenMiddleRow(groupFrame_);
    }
    // The frame starts below the title; a box without title or check box
    // keeps only the small margin, as Fusion draws it.
    int topMargin = kGroupBoxTopMargin;
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    if (!box || box->isCheckable() || !box->title().isEmpty())
        topMargin += qMax(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height());
    drawGroupFrame(painter, option->rect.adjusted(0, topMargin, 0, 0));
}

QPixmap DeskStyle::groupRow(int width) const
{
    constexpr int m = kGroupFrameMargin;
    if (groupMiddle_.isNull() || width <= 2 * m)
        return {};
    if (const auto found = groupRows_.constFind(width); found != groupRows_.constEnd())
        return *found;
    // Its corners' columns as they are, the middle's one colour between.
    const auto* source = reinterpret_cast<const QRgb*>(groupMiddle_.constScanLine(0));
    const int sw = groupMiddle_.width();
    QImage row(width, 1, QImage::Format_ARGB32_Premultiplied);
    auto* out = reinterpret_cast<QRgb*>(row.scanLine(0));
    for (int x = 0; x < width; ++x)
        out[x] = x < m ? source[x] : x >= width - m ? source[sw - (width - x)] : source[m];
    if (groupRows_.size() >= kGroupRowsKept)
        groupRows_.clear();
    return *groupRows_.insert(width, QPixmap::fromImage(row));
}

void DeskStyle::drawGroupFrame(QPainter* painter, const QRect& frame) const
{
    // Fusion stretches its picture's sides and middle over the whole box:
    // the blends of a box taller than a few bands go to Qt's worker threads
    // (see kBandRows). The corners and the top and bottom edges are drawn
    // as Fusion draws them; the sides and middle, one colour along their
    // length, as one row through them stretched down band by band. The
    // same pixels; drawn as Fusion does when the painter scales (a printed
    // page, a screen with more pixels per point) or the box is small.
    constexpr int m = kGroupFrameMargin;
    const bool plain = paintsPixelForPixel(painter) && groupFrame_.devicePixelRatio() == 1;
    const QPixmap row = plain && frame.height() > 2 * m + kBandRows ? groupRow(frame.width()) : QPixmap();
    if (row.isNull()) {
        qDrawBorderPixmap(painter, frame, QMargins(m, m, m, m), groupFrame_);
        return;
    }
    const int sw = groupFrame_.width(), sh = groupFrame_.height();
    const int x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    for (const auto& [top, sourceTop] : {std::pair{y, 0}, std::pair{y + h - m, sh - m}}) {
        painter->drawPixmap(QRect(x, top, m, m), groupFrame_, QRect(0, sourceTop, m, m));
        painter->drawPixmap(QRect(x + m, top, w - 2 * m, m), groupFrame_, QRect(m, sourceTop, sw - 2 * m, m));
        painter->drawPixmap(QRect(x + w - m, top, m, m), groupFrame_, QRect(sw - m, sourceTop, m, m));
    }
    for (int top = y + m; top < y + h - m; top += kBandRows)
        painter->drawPixmap(QRect(x, top, w, qMin(kBandRows, y + h - m - top)), row, QRect(0, 0, w, 1));
}

void DeskStyle::drawKept(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                         const QWidget* widget) const
{
    // Fusion strokes a field's frame, a check box's box and a choice's
    // circle with smoothed edges at every paint, most of their paint. The
    // picture depends only on the element's size, state, palette, direction
    // and ground; kept, it is laid down at every paint. Drawn over a
    // grounded box's ground it gives Fusion's pixels; drawn over nothing and
    // laid over what is below, a smoothed pixel may differ by a level of a
    // colour, so a choice is kept only on its ground. Painted as it is when
    // the painter scales (a printed page).
    // A group box's own check box is drawn as it is: it is painted rarely,
    // and the box keeps Fusion's pixels exactly.
    if (option->rect.isEmpty() || !painter->device() || painter->transform().type() > QTransform::TxTranslate
        || qobject_cast<const QGroupBox*>(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A grounded check box's box and choice's circle are drawn straight on
    // the ground filled just before: their picture is drawn over it (the
    // pixels Fusion gives there). A field's frame is drawn over its own
    // panel, and any picture without a ground is drawn over nothing and
    // laid over what is below.
    const QColor ground = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton
                              ? groundOf(painter, widget)
                              : QColor();
    const qreal ratio = painter->device()->devicePixelRatioF();
    const KeptPrimitive key{int(element), option->rect.size(), uint(option->state), int(option->direction),
                            option->palette.cacheKey(), ratio, ground.isValid() ? ground.rgba() : 0};
    QPixmap picture = keptPrimitives_.value(key);
    if (picture.isNull()) {
        // The option is copied whole (a check box's or a field's own kind),
        // moved to the picture's corner.
        std::unique_ptr<QStyleOption> at;
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
            at = std::make_unique<QStyleOptionButton>(*button);
        else if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option))
            at = std::make_unique<QStyleOptionFrame>(*frame);
        else
            at = std::make_unique<QStyleOption>(*option);
        at->rect.moveTo(0, 0);
        picture = drawnPicture(option->rect.size(), ratio, ground.isValid() ? ground : QColor(Qt::transparent),
                               [&](QPainter& p) { QProxyStyle::drawPrimitive(element, at.get(), &p, widget); });
        if (keptPrimitives_.size() >= kPrimitivesKept)
            keptPrimitives_.clear();
        keptPrimitives_.insert(key, picture);
    }
    layDown(painter, option->rect.topLeft(), picture);
}

QRect DeskStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                const QWidget* widget) const
{
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !group || !widget)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // Everything the parts are worked out from: the box, its title and
    // font, and what it shows.
    const GroupPart key{int(sub), group->rect, int(group->textAlignment), int(group->features),
                        int(group->subControls), group->lineWidth, group->midLineWidth, int(group->direction),
                        int(group->state & (State_Enabled | State_On | State_Off)), widget->font(), group->text};
    if (const auto found = groupParts_.constFind(key); found != groupParts_.constEnd())
        return *found;
    const QRect part = QProxyStyle::subControlRect(control, option, sub, widget);
    if (groupParts_.size() >= kGroupPartsKept)
        groupParts_.clear();
    groupParts_.insert(key, part);
    return part;
}

void DeskStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if ((control == CC_ComboBox && qobject_cast<const QComboBox*>(widget))
        || (control == CC_SpinBox && qobject_cast<const QAbstractSpinBox*>(widget)))
        fillGround(painter, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // A scroll bar fills its whole box (its groove first), so its picture
    // laid over the ground is the bar painted there. Kept by all it shows;
    // painted as it is when the painter scales (a printed page).
    if (control != CC_ScrollBar || !bar || option->rect.isEmpty() || !painter->device()
        || painter->transform().type() > QTransform::TxTranslate
        || styleHint(SH_ScrollBar_Transient, option, widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    QStyleOptionSlider at = *bar;
    at.rect.moveTo(0, 0);
    const QPixmap picture = scrollBarPicture(at, ratio, widget);
    layDown(painter, option->rect.topLeft(), picture);
}

QPixmap DeskStyle::scrollBarPicture(const QStyleOptionSlider& bar, qreal ratio, const QWidget* widget) const
{
    const QString key = scrollBarKey(bar, ratio);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = composedScrollBar(bar, ratio, widget);
    if (picture.isNull())
        picture = drawnPicture(bar.rect.size(), ratio, Qt::transparent, [&](QPainter& p) {
            QProxyStyle::drawComplexControl(CC_ScrollBar, &bar, &p, widget);
        });
    QPixmapCache::insert(key, picture);
    return picture;
}

QPixmap DeskStyle::composedScrollBar(const QStyleOptionSlider& bar, qreal ratio, const QWidget* widget) const
{
    // Each new result gives a grid's bars another range, and Fusion draws a
    // long bar slowly (its long lines go to Qt's worker threads). Along its
    // length Fusion's bar is its end buttons, the groove, the handle and
    // the groove again, each the same line after line but for a few lines
    // at its ends (the gradients run across the bar). So the bar is made
    // from a short bar that Fusion draws (kept, and the same for most
    // ranges) with each long stretch cut down to its ends and one middle
    // line, that line repeated. Drawn whole by Fusion when the short bar
    // does not show that (a middle that changes), and on a screen with
    // more pixels per point, mirrored or upside down.
    if (ratio != 1 || bar.upsideDown || bar.direction != Qt::LeftToRight)
        return {};
    const bool across = bar.orientation == Qt::Horizontal;
    const auto along = [across](const QRect& r) { return across ? std::pair{r.left(), r.right() + 1} : std::pair{r.top(), r.bottom() + 1}; };
    const auto part = [&](const QStyleOptionSlider& at, SubControl sub) {
        return along(subControlRect(CC_ScrollBar, &at, sub, widget));
    };
    const int length = across ? bar.rect.width() : bar.rect.height();
    const auto [grooveStart, grooveEnd] = part(bar, SC_ScrollBarGroove);
    const auto [handleStart, handleEnd] = part(bar, SC_ScrollBarSlider);
    if (!(0 <= grooveStart && grooveStart <= handleStart && handleStart < handleEnd && handleEnd <= grooveEnd
          && grooveEnd <= length))
        return {};
    const int shortest = 2 * kScrollBarEdge + 1;
    const auto cut = [](int n, int to) { return Stretch{n, n > to ? to : n}; };
    const Stretch before = cut(handleStart - grooveStart, shortest);
    const Stretch handle = cut(handleEnd - handleStart,
                               qMax(shortest, pixelMetric(PM_ScrollBarSliderMin, &bar, widget)));
    const Stretch after = cut(grooveEnd - handleEnd, shortest);
    const int saved = before.length - before.kept + handle.length - handle.kept + after.length - after.kept;
    if (saved == 0)
        return {};
    // The short bar: the same ends, the stretches cut, its range made to
    // put the handle there.
    QStyleOptionSlider shortBar = bar;
    const int thickness = across ? bar.rect.height() : bar.rect.width();
    shortBar.rect = across ? QRect(0, 0, length - saved, thickness) : QRect(0, 0, thickness, length - saved);
    shortBar.minimum = 0;
    shortBar.maximum = before.kept + after.kept;
    shortBar.pageStep = handle.kept;
    shortBar.sliderPosition = shortBar.sliderValue = before.kept;
    if ((shortBar.maximum > 0) != (bar.maximum > bar.minimum)
        || part(shortBar, SC_ScrollBarGroove)
               != std::pair{grooveStart, grooveStart + before.kept + handle.kept + after.kept}
        || part(shortBar, SC_ScrollBarSlider)
               != std::pair{grooveStart + before.kept, grooveStart + before.kept + handle.kept})
        return {};
    const QImage source = scrollBarPicture(shortBar, ratio, widget).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    // Where each line of the bar comes from on the short one.
    QList<int> from(length);
    const Stretch stretches[] = {before, handle, after};
    int at = 0, to = 0;
    for (; at < grooveStart; ++at)
        from[at] = at;
    to = at;
    for (const Stretch& s : stretches) {
        for (int i = 0; i < s.length; ++i)
            from[at + i] = to + s.from(i);
        at += s.length;
        to += s.kept;
    }
    for (; at < length; ++at)
        from[at] = at - saved;
    // The short bar must show each cut stretch's middle the same line after
    // line: its middle line and the lines beside it.
    const auto line = [&](int i) {
        QList<QRgb> pixels(thickness);
        for (int k = 0; k < thickness; ++k)
            pixels[k] = across ? reinterpret_cast<const QRgb*>(source.constScanLine(k))[i]
                               : reinterpret_cast<const QRgb*>(source.constScanLine(i))[k];
        return pixels;
    };
    to = grooveStart;
    for (const Stretch& s : stretches) {
        if (s.kept != s.length) {
            const QList<QRgb> middle = line(to + kScrollBarEdge);
            for (int i = kScrollBarEdge - 1; i <= s.kept - kScrollBarEdge; ++i)
                if (line(to + i) != middle)
                    return {};
        }
        to += s.kept;
    }
    QImage image(bar.rect.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (across) {
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < length; ++x)
                out[x] = in[from[x]];
        } else {
            std::memcpy(out, source.constScanLine(from[y]), size_t(thickness) * sizeof(QRgb));
        }
    }
    return QPixmap::fromImage(std::move(image));
}

} // namespace look
