/*
 * Closes a rental at the return desk and produces its analysis report. confirm runs the desk's
 * checks in order, then openContract confirms that the vehicle is still running under a contract
 * with exactly one open rental. It then asks the operator's consent, shows the document reminders,
 * and calls write, which updates the vehicle row, the rental row, the alarms and the operation
 * record in one transaction. printReport follows, and it builds its page through analysisReport.
 * openContract and write share the general query c_.general and the vehicleGone_ flag, which
 * confirm passes back so the desk can reload its plates.
 */
#include "returnconfirmation.h"
#include "analysisreport.h"
#include "charges.h"
#include "clock.h"
#include "conventions.h"
#include "oprecord.h"
#include "dialogs.h"
#include "pageprinter.h"
#include "query.h"
#include "returnkit.h"

#include <QLocale>

using namespace returns;

namespace {

// The UPDATE in write names the vehicle table by its literal text, so renaming this table means
// changing both places.
const QString kVehicles = QStringLiteral("cheliangxinxi");
const QString kRentals = QStringLiteral("zuchejilu");
// Any unit text other than this one is treated as daily throughout the report.
const QString kHour = QStringLiteral("时");

// Matches the plate only while its state is running, so a vehicle that is already back yields zero
// rows.
store::Select vehicleOf(const QString& plate)
{
    store::Select vehicle;
    vehicle.table = kVehicles;
    vehicle.columns = {QStringLiteral("当前合同编号")};
    vehicle.eq(QStringLiteral("车牌号码"), plate).eq(QStringLiteral("状态"), store::stateRunning());
    return vehicle;
}

// A rental is open while its return time is null; both openContract and write require exactly one
// such row.
store::Select openRental(const QString& contract)
{
    store::Select rental;
    rental.table = kRentals;
    rental.columns = {QStringLiteral("合同编号")};
    rental.isNull(QStringLiteral("归还时间"));
    rental.eq(QStringLiteral("合同编号"), contract);
    return rental;
}

} // namespace

ReturnConfirmation::Result ReturnConfirmation::confirm(const ReturnFacts& f)
{
    // The checks, in order: a field, its condition, its message, the field
    // that gets the focus.
    struct Check {
        bool fails;
        const char* message;
        ReturnField focus;
    };
    // Every condition is evaluated when the array is built, but only the first failing entry is
    // reported. For example, with an empty plate and an unconfirmed odometer, only the plate
    // message appears and the focus goes to Plate. A document that did not go out needs no back
    // tick.
    const Check checks[] = {
        {f.plate.isEmpty() || f.licenceNumber.isEmpty() || f.startOdometer.isEmpty(),
         "请确定车辆，并以车牌号作为还车的主要依据！  ", ReturnField::Plate},
        {!f.odometerConfirmed, "请认真填写还车时的码表数并确认！  ", ReturnField::Odometer},
        {f.method < 0, "没有结算，不能处理，请仔细审核！  ", ReturnField::None},
        {f.went[0] && !f.back[0], "行驶证没有交回，请核对！    ", ReturnField::LicenceBack},
        {f.went[1] && !f.back[1], "运营证没有交回，请核对！    ", ReturnField::PermitBack},
        {f.went[2] && !f.back[2], "保单证没有交回，请核对！   ", ReturnField::PolicyBack}};
    for (const Check& check : checks)
        if (check.fails) {
            warn(c_.dialogs, QString::fromUtf8(check.message));
            return {Outcome::Refused, check.focus};
        }

    // The vehicle must still be out under a contract that one open rental
    // holds; otherwise nothing can be closed and nothing is written.
    vehicleGone_ = false;
    const QString contract = openContract(f.plate);
    if (contract.isEmpty())
        return {Outcome::Refused, ReturnField::None, vehicleGone_};

    // Consent is asked only after the checks and the contract lookup pass; declining returns
    // Cancelled with nothing written.
    if (!c_.dialogs->question(kTitle, QStringLiteral("结算数据双方都同意吗？确定终止租赁关系并还车吗？   ")))
        return {Outcome::Cancelled, ReturnField::None};
    // Indexes match went and back: 0 licence, 1 permit, 2 policy; a reminder appears for each
    // ticked one.
    const char* const reminders[] = {"请收回行驶证！    ", "请收回运营证！    ", "请收回保单证！    "};
    for (int i = 0; i < 3; ++i)
        if (f.back[i])
            warn(c_.dialogs, QString::fromUtf8(reminders[i]));

    // vehicleGone_ may have been set inside write when the conditional update found the vehicle
    // already back.
    if (store::Status s = write(f, contract); !s) {
        warn(c_.dialogs, s.error());
        return {Outcome::Failed, ReturnField::None, vehicleGone_};
    }
    // Runs after the commit; if the report cannot be built or printed, the outcome is still Done.
    printReport(f);
    return {Outcome::Done, ReturnField::None};
}

// Leaves c_.general open on whichever select ran last; write sets its own selects before reading.
QString ReturnConfirmation::openContract(const QString& plate)
{
    store::Query& q = *c_.general;
    q.setSelect(vehicleOf(plate));
    if (store::Status s = q.open(); !s) {
        warn(c_.dialogs, s.error());
        return {};
    }
    // Zero rows means the plate is not running, so the desk is told to reload its plates. The
    // other empty returns leave vehicleGone_ false.
    if (q.rowCount() == 0) {
        vehicleGone_ = true;
        warn(c_.dialogs, QStringLiteral("车辆%1不在租赁状态，不能还车，请核对！   ").arg(plate));
        return {};
    }
    const QString contract = q.text(QStringLiteral("当前合同编号"));
    if (contract.isEmpty()) {
        warn(c_.dialogs, QStringLiteral("车辆%1没有当前合同编号，不能还车，请核对！   ").arg(plate));
        return {};
    }
    q.setSelect(openRental(contract));
    if (store::Status s = q.open(); !s) {
        warn(c_.dialogs, s.error());
        return {};
    }
    // Both no open rental and more than one are refused.
    if (q.rowCount() != 1) {
        warn(c_.dialogs, QStringLiteral("找不到合同编号为%1的未结束租车记录，不能还车，请核对！   ").arg(contract));
        return {};
    }
    return contract;
}

// The vehicle, the rental and its alarms, all or nothing.
store::Status ReturnConfirmation::write(const ReturnFacts& f, const QString& contract)
{
    store::Query& q = *c_.general;
    store::Status s;
    {
        store::Transaction tx(*c_.db);
        s = tx.begun();
        // The vehicle comes back only while it is still out under this
        // contract; the update takes its row, so of two desks returning it
        // at once the second finds it back already and writes nothing.
        if (s)
            s = c_.db->exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = ? WHERE 车牌号码 = ? AND 状态 = ? "
                                           "AND 当前合同编号 = ?"),
                            {store::stateWaiting(), f.plate, store::stateRunning(), contract});
        // No changed row means the state or the contract changed after openContract. The status
        // becomes a failure, so every later step is skipped and commit is never reached.
        if (s && c_.db->changes() != 1) {
            vehicleGone_ = true;
            s = store::Status::failure(
                QStringLiteral("车辆%1刚被其他柜台办理了还车，本次还车没有保存。请重新选择车辆！   ").arg(f.plate));
        }
        // The row is read back inside the same transaction so that the remaining columns can be
        // set through the query.
        if (s) {
            store::Select vehicle;
            vehicle.table = kVehicles;
            vehicle.columns = {QStringLiteral("车牌号码")};
            vehicle.eq(QStringLiteral("车牌号码"), f.plate);
            q.setSelect(vehicle);
            s = q.open();
        }
        if (s && q.rowCount() != 1)
            s = store::Status::failure(QStringLiteral("找不到车牌号为%1的车辆记录").arg(f.plate));
        if (s)
            s = q.edit();
        if (s) {
            q.setText(QStringLiteral("状态"), store::stateWaiting());
            q.setText(QStringLiteral("最终码表数字"), f.odometer);
            // Clearing the renter and contract leaves the vehicle with no link to the closed
            // rental.
            q.setText(QStringLiteral("当前租车人编号"), QString());
            q.setText(QStringLiteral("当前合同编号"), QString());
            s = q.post();
        }
        if (s) {
            q.setSelect(openRental(contract));
            s = q.open();
        }
        // Zero rows here means another desk ended this rental after openContract ran.
        if (s && q.rowCount() != 1)
            s = store::Status::failure(
                QStringLiteral("合同%1的租车记录刚被其他柜台结束，本次还车没有保存。请重新选择车辆！   ").arg(contract));
        if (s)
            s = q.edit();
        if (s) {
            // Only ticked columns are written; unticked ones keep their stored value.
            const char* const backColumns[] = {"行驶证_交回", "运营证_交回", "保单证_交回"};
            for (int i = 0; i < 3; ++i)
                if (f.back[i])
                    q.setText(QString::fromUtf8(backColumns[i]), store::yesText());
            // Each pair names a column and the fact text stored as shown. The end odometer repeats
            // the reading written to the vehicle's final odometer.
            const std::pair<const char*, const QString*> figures[] = {
                {"超限里程", &f.excess},     {"超程计费", &f.excessFee}, {"超限时间", &f.overtime},
                {"超时计费", &f.overtimeFee}, {"优惠金额", &f.discount},  {"违章扣款", &f.violations},
                {"车损扣款", &f.damage},     {"应收租金", &f.rentDue},   {"实收租金", &f.total},
                {"应补租金", &f.toAdd},      {"应退押金", &f.refund},    {"结束码表数", &f.odometer},
                {"归还时间", &f.returned}};
            for (const auto& [column, text] : figures)
                q.setText(QString::fromUtf8(column), *text);
            q.setText(QStringLiteral("说明事项"), f.record);
            // The settlement time comes from the clock; the return time is the desk's text.
            q.setText(QStringLiteral("结算时间"), store::dateTimeText(c_.clock->now()));
            // A start reading the operator typed for an unreadable one.
            if (f.terms.startOdometerTyped)
                q.setText(QStringLiteral("开始码表数"), f.startOdometer);
            s = q.post();
        }
        // Alarms are matched by exact equality between the stored set time and the due text.
        if (s)
            s = c_.db->exec(QStringLiteral("DELETE FROM baojing WHERE 设定报警时间 = ?"), {f.due});
        // The operation record carries the contract, the plate, five amounts and the current time.
        if (s)
            s = store::appendRecord(*c_.db, {QStringLiteral("还车"), {contract}, f.plate,
                                             {store::recordAmount(QStringLiteral("实收租金"), f.total),
                                              store::recordAmount(QStringLiteral("应补租金"), f.toAdd),
                                              store::recordAmount(QStringLiteral("应退押金"), f.refund),
                                              store::recordAmount(QStringLiteral("违章扣款"), f.violations),
                                              store::recordAmount(QStringLiteral("车损扣款"), f.damage)},
                                             c_.clock->now()});
        if (s)
            s = tx.commit();
    }
    // Runs after the transaction scope ends, whether or not the commit happened.
    q.close();
    return s;
}

// ---- analysis report --------------------------------------------------------------------------

std::optional<pages::AnalysisReport> ReturnConfirmation::analysisReport(const ReturnFacts& f)
{
    const RentedGroups::LoadedTerms& loaded = f.terms;
    // Renewal changes both the billed units and how the due time is shown.
    const bool renewal = f.method == int(charges::Method::Renewal);
    const bool hourly = loaded.unit == kHour;
    const QDateTime start = store::parseDateTimeText(f.start);
    const QDateTime returned = store::parseDateTimeText(f.returned);
    if (!start.isValid() || !returned.isValid()) {
        warn(c_.dialogs, QStringLiteral("开走时间或还车时间无效，不能生成分析报告！   "));
        return std::nullopt;
    }
    charges::Terms terms;
    terms.unit = loaded.unit;
    terms.start = start;
    // Any unreadable number produces one shared message and no report.
    const std::optional<qint64> length = charges::wholeNumber(loaded.length);
    const std::optional<qint64> allowed = charges::wholeNumber(loaded.allowed);
    const std::optional<qint64> reading = charges::wholeNumber(f.odometer);
    const std::optional<qint64> startReading = charges::wholeNumber(f.startOdometer);
    if (!length || !allowed || !reading || !startReading) {
        warn(c_.dialogs, QStringLiteral("租用时间、规定里程或码表数不是整数，不能生成分析报告！   "));
        return std::nullopt;
    }
    terms.length = *length;
    // Example: with units 3 and allowed 200, the allowed distance is 600 公里; with a reading of
    // 12500 and a start of 12000, the driven distance is 500 公里.
    const qint64 units = charges::BilledUnits(renewal, terms, returned);
    // Both computations report into the same overflow, which is checked once after both.
    std::optional<charges::Overflow> overflow;
    const std::optional<qint64> allowedDistance =
        charges::Product(units, *allowed, QStringLiteral("规定里程"), &overflow);
    const std::optional<qint64> driven =
        charges::Difference(*reading, *startReading, QStringLiteral("实际里程"), &overflow);
    if (overflow) {
        warn(c_.dialogs, notANumber(overflow->figure, overflow->computation));
        return std::nullopt;
    }
    const QString yuan = QStringLiteral("元");
    const QDateTime now = c_.clock->now();

    pages::AnalysisReport r;
    r.contract = loaded.contract;
    r.analysedAt = store::dateTimeText(now);
    static const char* const methodTexts[] = {"参照超程", "参照超时", "参照续租", "参照正常"};
    // The index is clamped, so a value below 0 shows the first text and one above 3 shows the
    // last.
    r.method = QString::fromUtf8(methodTexts[qBound(0, f.method, 3)]);
    r.agreedRent = f.agreedRent + yuan;
    // An unconfirmed discount prints as zero whatever text the desk holds.
    r.discount = f.discountConfirmed ? f.discount + yuan : QStringLiteral("0元");
    r.violations = f.violations + yuan;
    r.damage = f.damage + yuan;
    r.excessFee = f.excessFee + yuan;
    r.overtimeFee = f.overtimeFee + yuan;
    r.refund = f.refund + yuan;
    r.toAdd = f.toAdd + yuan;
    r.total = f.total + yuan;
    r.mode = hourly ? QStringLiteral("按小时租借") : QStringLiteral("按天租借");
    r.unitPrice = loaded.unitPrice + (hourly ? QStringLiteral("元/小时") : QStringLiteral("元/天"));
    r.unitDistance = loaded.allowed + (hourly ? QStringLiteral("公里/小时") : QStringLiteral("公里/天"));
    r.contractLength = QString::number(units) + (hourly ? QStringLiteral("小时") : QStringLiteral("天"));
    r.allowedDistance = QString::number(*allowedDistance) + QStringLiteral("公里");
    r.start = f.start;
    if (renewal) {
        // The due time is recomputed from the start. Example: 5 hourly units add 18000 seconds;
        // daily units add whole days. It is printed as the locale's short date plus hh:mm:ss.
        const QDateTime due = hourly ? start.addSecs(units * 3600) : start.addDays(units);
        const QLocale locale;
        r.due = locale.toString(due.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                + due.time().toString(QStringLiteral("hh:mm:ss"));
    } else {
        // For every other method, the due text is printed as the desk shows it.
        r.due = f.due;
    }
    r.returned = f.returned;
    r.actualDuration = charges::ActualDuration(loaded.unit, start, returned);
    r.overtimeHours = f.overtime + QStringLiteral("小时");
    r.driven = QString::number(*driven) + QStringLiteral("公里");
    r.excessDistance = f.excess + QStringLiteral("公里");
    r.excessPrice = loaded.excessPrice + QStringLiteral("元/公里");
    r.overtimePrice = loaded.overtimePrice + QStringLiteral("元/小时");
    r.stubContract = loaded.contract;
    // The stub joins the plate, the period and the renter into one sentence.
    r.stubLine1 = f.plate + QStringLiteral("车辆在") + f.start + QStringLiteral("至") + f.returned
                  + QStringLiteral("期间由") + f.renterName + QStringLiteral("租用，");
    r.stubLine2 = QStringLiteral("本公司收到租金") + f.total + QStringLiteral("元。");
    r.date = store::dateText(now.date());
    return r;
}

void ReturnConfirmation::printReport(const ReturnFacts& f)
{
    // Returns without building a page when no method is chosen; confirm's checks already refuse
    // such facts before anything is written.
    if (f.method < 0)
        return warn(c_.dialogs, QStringLiteral("请正确选择结算方式！   "));
    const std::optional<pages::AnalysisReport> page = analysisReport(f);
    // analysisReport has already shown its message.
    if (!page)
        return;
    // The company texts come from settings. The printing question, the document title, the drawing
    // callback and the file name are passed to printSequence.
    const pages::CompanyTexts company = pages::CompanyTexts::from(*c_.settings);
    printing::printSequence(c_.dialogs, c_.printer,
                            QStringLiteral("打印分析报告吗？（请确定打印机安装正确并有A4纸张！）    "),
                            QStringLiteral("合同数据分析报告_") + page->contract,
                            [&](QPainter& painter, double dotsPerMm) {
                                pages::drawAnalysisReport(painter, dotsPerMm, company, *page);
                            },
                            page->contract + QStringLiteral("_合同数据分析报告"));
}
