#pragma once

#include <QFont>
#include <QHash>
#include <QHeaderView>

namespace queries {

// The result grid's column header. Qt measures a section from its title at
// every new result (for the header's height and each column's least
// width), shaping the title's text each time; the measure is kept by title
// and font, and forgotten when the header's style or font changes. A new
// current row repaints the header only when it highlights its sections.
class ResultHeader : public QHeaderView {
public:
    explicit ResultHeader(QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent* event) override;
    // A header that does not highlight the sections of what is selected
    // looks the same whatever is selected: a row change repaints none of it.
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    struct Title {
        QString text;
        QFont font; // the model's font for the title; the header's own when none
        bool operator==(const Title&) const = default;
    };
    friend size_t qHash(const Title& t, size_t seed) { return qHashMulti(seed, t.text, t.font); }
    mutable QHash<Title, QSize> measured_;
};

} // namespace queries
