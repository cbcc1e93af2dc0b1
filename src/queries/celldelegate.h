// Paints the query grid's cells: one line of text each, laid out once.
#pragma once

#include <QStyledItemDelegate>

namespace queries {

// The cells of a result hold plain text on one line (a line break shows as
// a blank). The stock delegate lays every text out several times (to size
// it, to place it, to cut it); this one lays it out once and cuts it with
// "…" only when it does not fit. Selection, alternate rows and the focus
// frame are the style's own.
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace queries
