#include "settlementsave.h"
#include "conventions.h"
#include "oprecord.h"
#include "query.h"

namespace settlement {

store::Status writeSettlement(store::Database& db, const Settlement& account, const QDateTime& now)
{
    const QString moment = store::dateTimeText(now);
    store::Transaction tx(db);
    store::Status s = tx.begun();
    store::Query q(&db);
    // The vehicle is withdrawn.
    if (s) {
        store::Select vehicle;
        vehicle.table = QStringLiteral("cheliangxinxi");
        vehicle.columns = {QStringLiteral("车牌号码")};
        vehicle.eq(QStringLiteral("车牌号码"), account.plate);
        q.setSelect(vehicle);
        s = q.open();
    }
    if (s && q.rowCount() < 1)
        s = store::Status::failure(QStringLiteral("没有找到该车辆的登记信息，结算未完成！   "));
    for (q.first(); s && !q.eof(); q.next()) {
        s = q.edit();
        if (s) {
            q.setText(QStringLiteral("状态"), store::stateStopping());
            q.setText(QStringLiteral("当前租车人编号"), QString());
            q.setText(QStringLiteral("当前合同编号"), QString());
            q.setText(QStringLiteral("最后取走时间"), moment);
            s = q.post();
        }
    }
    // The latest consignment is closed with the account.
    if (s) {
        store::Select latest;
        latest.table = QStringLiteral("cunquchejilu");
        latest.columns = {QStringLiteral("序号")};
        latest.eq(QStringLiteral("车牌号码"), account.plate);
        latest.orderBy = {QStringLiteral("序号")};
        q.setSelect(latest);
        s = q.open();
    }
    if (s && q.rowCount() < 1)
        s = store::Status::failure(QStringLiteral("没有找到该车辆的存车记录，结算未完成！   "));
    QString number;
    if (s) {
        q.last();
        number = q.text(QStringLiteral("序号"));
        s = q.edit();
    }
    if (s) {
        q.setText(QStringLiteral("取走时间"), moment);
        q.setText(QStringLiteral("终点码表数"), account.endOdometer);
        q.setText(QStringLiteral("租赁里程"), account.distance);
        q.setText(QStringLiteral("租赁金额"), account.rent);
        q.setText(QStringLiteral("提取比例"), QString::number(account.percentage));
        q.setText(QStringLiteral("结算费用"), account.ownerAmount);
        q.setText(QStringLiteral("备注1"), account.inspection1);
        q.setText(QStringLiteral("备注2"), account.inspection2);
        s = q.post();
    }
    if (s)
        s = store::appendRecord(db, {QStringLiteral("车主结算"), {number}, account.plate,
                                     {store::recordAmount(QStringLiteral("租赁金额"), account.rent),
                                      store::recordAmount(QStringLiteral("结算费用"), account.ownerAmount)},
                                     now});
    if (s)
        s = tx.commit();
    return s;
}

} // namespace settlement
