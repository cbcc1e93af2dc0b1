/*
 * Builds the six pick-only lists of the vehicle search box and fills them from the vehicles whose
 * 状态 is the waiting state. The constructor records each combo box in two places: pickers_ fixes
 * the order that every list read follows, and columns_ maps the box to its table column.
 * readLists, loadLists, refreshLists and showVehicle all walk pickers_ and look up columns through
 * columns_. Picking an entry emits searchRequested with that box's column and text, and a caller
 * can pass these to the static search to open a query on the matching plates.
 */
#include "vehiclesearch.h"
#include "conventions.h"
#include "listrefresh.h"
#include "query.h"
#include "rentalwidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSet>

namespace
{
const QString kSearchHint = QStringLiteral("点击选择即可，不可直接输入");
const QString kVehicleTable = QStringLiteral("cheliangxinxi");
} // namespace

VehicleSearch::VehicleSearch(QWidget* parent)
    : QGroupBox(QStringLiteral("空车检索"), parent)
{
    setObjectName(QStringLiteral("GroupBox_search"));
    QGridLayout* g = rentalui::grid(this);
    const struct {
        const char *caption, *name, *column;
        QComboBox** target;
    } defs[] = {
        { "汽车牌号", "ComboBox9", "车牌号码", &plate },
        { "汽车类型", "ComboBox16", "汽车类型", &type },
        { "汽车品牌", "ComboBox10", "汽车品牌", &brand },
        { "汽车型号", "ComboBox11", "汽车型号", &model },
        { "车身主色", "ComboBox13", "车身主色", &colour },
        { "使用年限", "ComboBox15", "使用年限", &band },
    };
    int i = 0;
    for (const auto& d : defs) {
        QComboBox* p = rentalui::picker(d.name, this);
        p->setToolTip(kSearchHint);
        // Input-method composition is turned off for each box, which fits kSearchHint: values are
        // picked from the list, not typed.
        p->setAttribute(Qt::WA_InputMethodEnabled, false);
        p->setMinimumContentsLength(7);
        *d.target = p;
        pickers_ << p;
        // The column is looked up by box, so the activation lambda and showVehicle need no index.
        columns_.insert(p, QString::fromUtf8(d.column));
        g->addWidget(rentalui::caption(QString::fromUtf8(d.caption), this), i, 0);
        g->addWidget(p, i, 1);
        // activated fires only on a user pick, not on setCurrentIndex. loadLists, clearChoice and
        // showVehicle therefore never start a search.
        connect(p, &QComboBox::activated, this, [this, p] { emit searchRequested(columns_.value(p), p->currentText()); });
        ++i;
    }
    g->setColumnStretch(1, 1);
}

store::Status VehicleSearch::loadLists(store::Query& q)
{
    // The boxes are emptied before the read, so if readLists fails they stay empty. refreshLists,
    // by contrast, leaves them as they were.
    for (QComboBox* p : pickers_)
        p->clear();
    QList<QStringList> lists;
    if (store::Status s = readLists(q, &lists); !s)
        return s;
    for (int i = 0; i < pickers_.size(); ++i) {
        pickers_[i]->addItems(lists[i]);
        pickers_[i]->setCurrentIndex(-1);
    }
    return {};
}

store::Status VehicleSearch::refreshLists(store::Query& q)
{
    QList<QStringList> lists;
    if (store::Status s = readLists(q, &lists); !s)
        return s;
    for (int i = 0; i < pickers_.size(); ++i)
        panels::refreshItems(pickers_[i], lists[i]);
    return {};
}

store::Status VehicleSearch::readLists(store::Query& q, QList<QStringList>* lists)
{
    // One pass over the available vehicles gives the distinct values of all
    // six columns: a vehicle row is read once, not once per list.
    store::Select vehicles;
    vehicles.table = kVehicleTable;
    // Columns are selected in the order of pickers_, so values[i] below belongs to pickers_[i].
    for (QComboBox* p : pickers_)
        vehicles.columns << columns_.value(p);
    vehicles.eq(QStringLiteral("状态"), store::stateWaiting());
    q.setSelect(vehicles);
    if (store::Status s = q.open(); !s)
        return s;
    // One set per box removes duplicates: three waiting cars of one brand give that brand once.
    QList<QSet<QString>> values(pickers_.size());
    for (q.first(); !q.eof(); q.next())
        for (int i = 0; i < pickers_.size(); ++i)
            values[i].insert(q.text(columns_.value(pickers_[i])));
    lists->clear();
    for (int i = 0; i < pickers_.size(); ++i) {
        // A QSet has no order, so each list is sorted before it is handed back in pickers_ order.
        QStringList list(values[i].cbegin(), values[i].cend());
        list.sort();
        *lists << list;
    }
    return {};
}

void VehicleSearch::clearChoice()
{
    for (QComboBox* p : pickers_)
        p->setCurrentIndex(-1);
}

store::Status VehicleSearch::search(store::Query& result, const QString& column, const QString& value)
{
    // The result holds the plates of the matches; the whole row of the shown
    // vehicle is read when it is shown. Reading every row whole would walk
    // the photos of every match.
    store::Select sel;
    sel.table = kVehicleTable;
    sel.columns = { QStringLiteral("车牌号码") };
    sel.eq(QStringLiteral("状态"), store::stateWaiting());
    sel.eq(column, value);
    result.setSelect(sel);
    return result.open();
}

void VehicleSearch::showVehicle(const store::Query& row)
{
    for (QComboBox* p : pickers_)
        rentalui::showText(p, row.text(columns_.value(p)));
}
