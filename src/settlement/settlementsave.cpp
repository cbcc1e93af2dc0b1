/*
 * Settles a vehicle with its owner in one transaction. The vehicle is first claimed by a
 * conditional state change, then its row is withdrawn, its newest consignment row is closed with
 * the account's figures, an operation record is appended, and the transaction commits. Every step
 * runs only while s still holds success, so the first failure's message is returned and nothing
 * after it runs or commits.
 */
#include "settlementsave.h"
#include "conventions.h"
#include "oprecord.h"
#include "query.h"

namespace settlement {

store::Status writeSettlement(store::Database& db, const Settlement& account, const QDateTime& now)
{
    // One text for both rows, so the vehicle's withdrawal time and the consignment's close time
    // always match.
    const QString moment = store::dateTimeText(now);
    store::Transaction tx(db);
    store::Status s = tx.begun();
    store::Query q(&db);
    // Only a vehicle still waiting is settled; the update takes its row, so
    // of two desks (or a settlement and a rental) at once the second finds
    // it gone and writes nothing.
    if (s) {
        s = db.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = ? WHERE 车牌号码 = ? AND 状态 = ?"),
                    {store::stateStopping(), account.plate, store::stateWaiting()});
        // No row changed means the plate is not in the waiting state; its current state is read
        // back only to choose the message: no row, rented out (the running state), or any other
        // state, taken as already settled.
        if (s && db.changes() < 1) {
            QVariant state;
            s = db.scalar(QStringLiteral("SELECT 状态 FROM cheliangxinxi WHERE 车牌号码 = ?"), {account.plate}, &state);
            if (s && state.isNull())
                s = store::Status::failure(QStringLiteral("没有找到该车辆的登记信息，结算未完成！   "));
            else if (s && state.toString() == store::stateRunning())
                s = store::Status::failure(
                    QStringLiteral("车辆%1刚被其他柜台租出，本次结算没有保存。请重新选择车辆！   ").arg(account.plate));
            else if (s)
                s = store::Status::failure(
                    QStringLiteral("车辆%1刚被其他柜台办理了车主结算，本次结算没有保存。请重新选择车辆！   ").arg(account.plate));
        }
    }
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
    // Each row with the plate is edited; the renter and contract numbers are cleared as the
    // vehicle leaves.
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
        latest.columns = {QStringLiteral("序号"), QStringLiteral("取走时间")};
        latest.eq(QStringLiteral("车牌号码"), account.plate);
        // Rows come in 序号 order, so last() below takes the final one as the latest consignment.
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
        // The latest consignment must still be open.
        if (!q.text(QStringLiteral("取走时间")).isEmpty())
            s = store::Status::failure(
                QStringLiteral("车辆%1的存车记录%2刚被其他柜台结算，本次结算没有保存。请重新选择车辆！   ").arg(account.plate, number));
    }
    // The edit comes only after the open-check, so a consignment already closed by another desk is
    // never rewritten.
    if (s)
        s = q.edit();
    if (s) {
        q.setText(QStringLiteral("取走时间"), moment);
        q.setText(QStringLiteral("终点码表数"), account.endOdometer);
        q.setText(QStringLiteral("租赁里程"), account.distance);
        q.setText(QStringLiteral("租赁金额"), account.rent);
        // The percentage is stored as decimal text, like the other figures, which are already
        // text.
        q.setText(QStringLiteral("提取比例"), QString::number(account.percentage));
        q.setText(QStringLiteral("结算费用"), account.ownerAmount);
        q.setText(QStringLiteral("备注1"), account.inspection1);
        q.setText(QStringLiteral("备注2"), account.inspection2);
        s = q.post();
    }
    // The record names the consignment number and carries both the rent and the owner's amount.
    if (s)
        s = store::appendRecord(db, {QStringLiteral("车主结算"), {number}, account.plate,
                                     {store::recordAmount(QStringLiteral("租赁金额"), account.rent),
                                      store::recordAmount(QStringLiteral("结算费用"), account.ownerAmount)},
                                     now});
    // Commit is reached only when every earlier step succeeded.
    if (s)
        s = tx.commit();
    return s;
}

} // namespace settlement
