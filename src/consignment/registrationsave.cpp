#include "registrationsave.h"
#include "clock.h"
#include "conventions.h"
#include "oprecord.h"
#include "query.h"

namespace consignment {

namespace {

// Tries of the next free number before a save gives up.
constexpr int kNumberAttempts = 50;

store::Select vehicleRow(const QString& plate)
{
    store::Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.columns = {QStringLiteral("车牌号码")};
    sel.eq(QStringLiteral("车牌号码"), plate);
    return sel;
}

} // namespace

store::Status RegistrationSave::vehicleFound(const QString& plate, bool* found) const
{
    *found = false;
    store::Query q(&db_);
    q.setSelect(vehicleRow(plate));
    if (store::Status s = q.open(); !s)
        return s;
    *found = q.rowCount() == 1;
    return {};
}

store::Status RegistrationSave::write(const Registration& r, QString* number) const
{
    const QDateTime now = clock_.now();
    const QString moment = store::dateTimeText(now);
    store::Transaction tx(db_);
    store::Status s = tx.begun();
    // What the desk saw must still hold, checked first inside the
    // transaction: a new plate is not stored yet, a recalled vehicle is
    // still handed back (the update takes its row, so a second desk
    // recalling it waits here and then finds it in stock).
    if (s && r.recall) {
        s = db_.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = ? WHERE 车牌号码 = ? AND 状态 = ?"),
                     {store::stateWaiting(), r.plate, store::stateStopping()});
        if (s && db_.changes() != 1)
            s = store::Status::failure(
                QStringLiteral("车辆%1刚被其他柜台重新登记，本次登记没有保存。请重新选择汽车牌号！   ").arg(r.plate));
    } else if (s) {
        QVariant stored;
        s = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM cheliangxinxi WHERE 车牌号码 = ?"), {r.plate}, &stored);
        if (s && stored.toLongLong() > 0)
            s = plateTaken(r.plate);
    }
    if (s)
        s = store::claimRecordNumber(db_, store::RecordKind::Consignment, now.date(), number);
    store::Query q(&db_);
    if (s) {
        q.append(QStringLiteral("cunquchejilu"));
        q.setText(QStringLiteral("序号"), *number);
        q.setText(QStringLiteral("车牌号码"), r.plate);
        q.setText(QStringLiteral("送车时间"), moment);
        q.setText(QStringLiteral("起点码表数"), r.odometer);
        // A number another desk stored a moment earlier (the server's
        // unique index refuses it) moves on to the next free one.
        for (int attempt = 0; s; ++attempt) {
            s = q.post();
            if (s || !s.uniqueViolation() || attempt == kNumberAttempts)
                break;
            s = store::claimRecordNumber(db_, store::RecordKind::Consignment, now.date(), number);
            q.setText(QStringLiteral("序号"), *number);
        }
    }
    if (s && r.recall) {
        q.setSelect(vehicleRow(r.plate));
        s = q.open();
        if (s && q.rowCount() != 1)
            s = store::Status::failure(QStringLiteral("请正确选择汽车牌号！   "));
        if (s)
            s = q.edit();
    } else if (s) {
        q.append(QStringLiteral("cheliangxinxi"));
        q.setText(QStringLiteral("车牌号码"), r.plate);
        q.setText(QStringLiteral("车牌号_前"), r.region);
        q.setText(QStringLiteral("车牌号_后"), r.tail);
    }
    if (s) {
        for (const auto& [column, value] : r.vehicle)
            q.setValue(column, value);
        if (r.photos)
            r.photos(q);
        q.setText(QStringLiteral("状态"), store::stateWaiting());
        q.setText(QStringLiteral("最后登记时码表数字"), r.odometer);
        q.setText(QStringLiteral("最终码表数字"), r.odometer);
        q.setText(QStringLiteral("最后登记时间"), moment);
        if (r.recall)
            q.setText(QStringLiteral("最后取走时间"), store::withdrawalSentinel());
        else
            q.setText(QStringLiteral("初始登记时间"), moment);
        s = q.post();
        // The plate's unique index on the server: another desk stored the
        // same plate between the check above and this insert.
        if (!s && s.uniqueViolation() && !r.recall)
            s = plateTaken(r.plate);
    }
    if (s)
        s = store::appendRecord(db_, {QStringLiteral("存车登记"), {*number}, r.plate, {}, now});
    if (s)
        s = tx.commit();
    return s;
}

store::Status RegistrationSave::plateTaken(const QString& plate)
{
    return store::Status::failure(
        QStringLiteral("车辆%1刚被其他柜台登记，本次登记没有保存。请核对汽车牌号！   ").arg(plate));
}

} // namespace consignment
