// The desks' style: Fusion, with what Fusion works out again at every paint
// of a group box kept once, and scroll bars (gradients filled pixel by
// pixel) kept as pictures for what they show. It paints the same pixels as
// Fusion.
#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QProxyStyle>
#include <QRect>

namespace look {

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

private:
    // Fusion loads its group box frame picture by name at every paint, and
    // a load by name asks the file's time each time to find it cached.
    mutable QPixmap groupFrame_;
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
};

} // namespace look
