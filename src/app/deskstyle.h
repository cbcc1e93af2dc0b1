// The desks' style: Fusion, with what Fusion works out again at every paint
// of a group box kept once, and scroll bars (gradients filled pixel by
// pixel), fields' frames, check boxes' boxes and choices' circles (smoothed
// strokes) kept as pictures for what they show; group frames and tall
// pictures drawn in bands, so that no paint waits for Qt's worker threads.
// It also fills the ground of the fields that stand in group boxes, as the
// first part of their paint, and gives a field the operator cannot change
// its look: a grey ground and text in a plain one-pixel frame. It paints
// Fusion's pixels (a kept frame's smoothed corners, or a check box's box
// without a ground of its own, within one level of a colour).
#pragma once

#include <QFont>
#include <QImage>
#include <QHash>
#include <QPixmap>
#include <QProxyStyle>
#include <QRect>
#include <QSize>

class QStyleOptionSlider;

namespace look {

// The property holding the ground (a QColor) that a field inside a group
// box paints under itself; such a field is opaque.
inline constexpr const char* kFieldGround = "deskGround";

class DeskStyle : public QProxyStyle {
public:
    // Takes the base style (Fusion).
    explicit DeskStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

private:
    // A grounded field's ground, filled with the field's own painter by the
    // first thing its paint asks of the style (its panel, frame or box).
    static void fillGround(QPainter* painter, const QWidget* widget);
    // That ground's colour for this paint; none when it has none.
    static QColor groundOf(const QPainter* painter, const QWidget* widget);
    // A primitive drawn once into a picture kept by what it shows.
    void drawKept(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    // Fusion loads its group box frame picture by name at every paint, and
    // a load by name asks the file's time each time to find it cached.
    mutable QPixmap groupFrame_;
    // A group box's frame, drawn from Fusion's picture in pieces (see there).
    void drawGroupFrame(QPainter* painter, const QRect& frame) const;
    // One row through a group frame's sides and middle, by the frame's
    // width; none when the picture's sides and middle are not one colour
    // along their length.
    QPixmap groupRow(int width) const;
    // The picture's row between its corners, when it is the same all down
    // the picture; none otherwise. Taken with the picture.
    mutable QImage groupMiddle_;
    mutable QHash<int, QPixmap> groupRows_;
    // A group box's parts (frame, title, contents), measured from its title
    // at every paint; kept by everything they are worked out from.
    struct GroupPart {
        int sub;
        QRect rect;
        int alignment, features, subControls, lineWidth, midLineWidth, direction, state;
        QFont font;
        QString text;
        bool operator==(const GroupPart&) const = default;
    };
    friend size_t qHash(const GroupPart& k, size_t seed);
    mutable QHash<GroupPart, QRect> groupParts_;
    // Kept primitives, by everything their picture depends on.
    struct KeptPrimitive {
        int element;
        QSize size;
        uint state;
        int direction;
        qint64 palette;
        qreal ratio;
        QRgb ground; // the picture's ground; 0: transparent
        bool operator==(const KeptPrimitive&) const = default;
    };
    friend size_t qHash(const KeptPrimitive& k, size_t seed);
    mutable QHash<KeptPrimitive, QPixmap> keptPrimitives_;
    // A scroll bar's picture (the bar's option at the picture's corner),
    // kept by all it shows.
    QPixmap scrollBarPicture(const QStyleOptionSlider& bar, qreal ratio, const QWidget* widget) const;
    // That picture made from a short bar's (see there); none when it cannot be.
    QPixmap composedScrollBar(const QStyleOptionSlider& bar, qreal ratio, const QWidget* widget) const;
};

} // namespace look
