// The pickers read again when other desks of a shared server change the
// lists or the vehicles, keeping the operator's choices and typing.
#include "vehicledictionaries.h"

#include "changefeed.h"
#include "conventions.h"
#include "listrefresh.h"
#include "query.h"

#include <QComboBox>

void VehicleDictionaries::follow(store::ChangeFeed* changes)
{
    if (changes)
        connect(changes, &store::ChangeFeed::changed, this, &VehicleDictionaries::FollowOtherDesks,
                Qt::UniqueConnection);
}

void VehicleDictionaries::FollowOtherDesks(const store::Change& change)
{
    // A query of its own: the shared one may hold what a routine of the
    // desk is working through. A list that cannot be read now stays as it
    // was; the status bar tells of a broken connection.
    store::Query q(q_->database());
    auto refresh = [&q](QComboBox* picker, const QString& table, const QString& column, const QString& whereColumn = {},
                        const QString& whereValue = {}) {
        store::Select sel;
        sel.table = table;
        sel.columns = {column};
        if (!whereColumn.isEmpty())
            sel.eq(whereColumn, whereValue);
        q.setSelect(sel);
        if (q.open())
            panels::refreshItems(picker, q.firstColumn());
    };
    if (change.concerns(store::Change::Dictionaries)) {
        refresh(f_.region, QStringLiteral("qc_yb"), QStringLiteral("车牌域标"));
        refresh(f_.type, QStringLiteral("qc_lx"), QStringLiteral("类型"));
        // A brand list is shown for the chosen type, a model list for the
        // chosen brand.
        if (const QString type = f_.type->currentText().trimmed(); !type.isEmpty())
            refresh(f_.brand, QStringLiteral("qc_pp"), QStringLiteral("品牌"), QStringLiteral("所属类型"), type);
        if (const QString brand = f_.brand->currentText().trimmed(); !brand.isEmpty())
            refresh(f_.model, QStringLiteral("qc_xh"), QStringLiteral("型号"), QStringLiteral("所属品牌"), brand);
        refresh(f_.colour, QStringLiteral("qc_zs"), QStringLiteral("车身主色"));
        refresh(f_.fuel, QStringLiteral("qc_rylx"), QStringLiteral("燃油类型"));
        refresh(f_.band, QStringLiteral("qc_nx"), QStringLiteral("汽车年限"));
    }
    if (change.concerns(store::Change::Vehicles)) {
        // The recall list: plates handed back to their owners.
        store::Select stopped;
        stopped.table = QStringLiteral("cheliangxinxi");
        stopped.columns = {QStringLiteral("车牌号码")};
        stopped.eq(QStringLiteral("状态"), store::stateStopping());
        stopped.groupBy = {QStringLiteral("车牌号码")};
        q.setSelect(stopped);
        if (q.open())
            panels::refreshItems(f_.recall, q.firstColumn());
    }
}
