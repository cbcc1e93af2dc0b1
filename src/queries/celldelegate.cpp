/*
 * Paints each item-view cell on a single line. The style draws the background, then the text is
 * drawn with every line break turned into a space. A text that fits is drawn through a QTextLayout
 * at the column's alignment; one that is too wide is drawn elided in the option's elide mode. The
 * focus frame comes last. The painter is clipped to the cell and saved and restored around all of
 * it, so nothing leaks into other cells.
 */
#include "celldelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace queries {

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();

    painter->save();
    // The clip keeps text and frames inside the cell.
    painter->setClipRect(opt.rect);
    // The ground: selection or the cell's own brush.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    if (!opt.text.isEmpty()) {
        // A disabled view uses Disabled colours, an active window Normal and an inactive one
        // Inactive. Selected cells take HighlightedText, all others Text.
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)  ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                       : QPalette::Text));
        // The style's text margin inside the cell.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // The style's focus-frame margin plus one pixel is left free on each side.
        const QRect room = opt.rect.adjusted(margin, 0, -margin, 0);
        QString text = opt.text;
        // Newlines, carriage returns and Unicode line and paragraph separators all become spaces,
        // so a value holding line breaks still shows as one line.
        for (QChar& c : text)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        // One layout places the text as the column aligns it; only a text
        // wider than the cell is laid out again, cut.
        QTextLayout layout(text, opt.font, painter->device());
        QTextOption textOption(opt.displayAlignment);
        textOption.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // The line is as wide as the room, so the layout places a right-aligned or centred text
        // within it.
        line.setLineWidth(room.width());
        layout.endLayout();
        const QFontMetrics metrics(opt.font, painter->device());
        // Only the vertical position is taken from alignedRect, for a box one font line high
        // inside the room.
        const int top =
            QStyle::alignedRect(opt.direction, opt.displayAlignment, QSize(room.width(), metrics.height()), room).top();
        // Measured against the room's width: a text that fits is drawn as laid out, and a wider
        // one goes to the elided branch.
        if (line.naturalTextWidth() <= room.width()) {
            layout.draw(painter, QPointF(room.left(), top));
        } else {
            painter->setFont(opt.font);
            // The elided text keeps only the horizontal alignment and is centred vertically in the
            // one-line box at top.
            painter->drawText(QRect(room.left(), top, room.width(), metrics.height()),
                              int(opt.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter
                                  | Qt::TextSingleLine,
                              metrics.elidedText(text, opt.textElideMode, room.width()));
        }
    }

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies the base option's state, rect, palette and direction into the focus option.
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        // The frame is drawn against Highlight on a selected cell and against Window otherwise.
        focus.backgroundColor = opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight
                                                                                               : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    // Undoes the clip, pen and font set above.
    painter->restore();
}

} // namespace queries
