#include "resultheader.h"

#include <QEvent>

namespace queries {

namespace {

// Kept measures; more titles than all the queries have.
constexpr int kMeasuresKept = 512;

} // namespace

ResultHeader::ResultHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

QRegion ResultHeader::visualRegionForSelection(const QItemSelection& selection) const
{
    return highlightSections() ? QHeaderView::visualRegionForSelection(selection) : QRegion();
}

QSize ResultHeader::sectionSizeFromContents(int logicalIndex) const
{
    // Only a plain title is kept: a section with its own size, a picture or
    // a sort mark is measured as Qt measures it.
    QAbstractItemModel* m = model();
    if (!m || isSortIndicatorShown() || m->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid()
        || m->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QVariant font = m->headerData(logicalIndex, orientation(), Qt::FontRole);
    const Title key{m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(),
                    font.canConvert<QFont>() ? font.value<QFont>() : this->font()};
    if (const auto found = measured_.constFind(key); found != measured_.constEnd())
        return *found;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (measured_.size() >= kMeasuresKept)
        measured_.clear();
    measured_.insert(key, size);
    return size;
}

void ResultHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        measured_.clear();
    QHeaderView::changeEvent(event);
}

} // namespace queries
