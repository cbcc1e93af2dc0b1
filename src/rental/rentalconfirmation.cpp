/*
 * Confirms a rental from a RentalEntry, a snapshot of the desk's values. run goes through the
 * table from checks and stops at the first failed entry. Otherwise it shows the reminders and asks
 * the operator, then runs one store::Transaction: it takes the vehicle, claims a contract number,
 * saves the renter, writes the rental and the vehicle's state and appends an operation record. The
 * contract is printed only after the commit. saveRenter and writeRental both work through the
 * context's shared general query and post through postNumbered, which moves to the next number
 * when the server refuses one as taken.
 */
#include "rentalconfirmation.h"
#include "clock.h"
#include "conventions.h"
#include "oprecord.h"
#include "dialogs.h"
#include "pageprinter.h"
#include "photoslot.h"
#include "query.h"
#include "rentalcontract.h"
#include "rentalwidgets.h"

namespace
{

// takeVehicle writes the vehicle table's name straight into its SQL text rather than using this
// constant.
const QString kRenterTable = QStringLiteral("zucherenxinxi");
const QString kVehicleTable = QStringLiteral("cheliangxinxi");

// Only an empty field or exactly "0" counts as missing; "0.0" or " 0" passes this test.
bool zeroOrEmpty(const QString& t)
{
    return t.isEmpty() || t == QLatin1String("0");
}

} // namespace

// The context is copied, and every later step reaches the database, general query, dialogs, clock,
// printer and settings through it.
RentalConfirmation::RentalConfirmation(const DeskContext& context)
    : c_(context)
{
}

// Every check is evaluated, failed or not, when the list is built. run stops at the first failed
// entry, so the order of this list is the order in which the operator hears of problems.
QList<RentalConfirmation::Check> RentalConfirmation::checks(const RentalEntry& e)
{
    // The trimmed length is used, but the empty check below tests the untrimmed text. An ID of
    // only spaces therefore passes that check and is refused here with a length of 0, and " 12345"
    // is reported as 5.
    const qsizetype idLength = e.idCard.trimmed().size();
    const QString periodMessage = QStringLiteral("租车协议中\"租用时间\"有误，请仔细审核！   ");
    // An empty stored mileage counts as whole, so a vehicle registered without one is not refused
    // by the next check.
    const bool storedMileageWhole = e.owner.mileage.isEmpty() || rental::wholeNumber(e.owner.mileage);
    // mileageRefusal is only asked when the stored mileage is whole. Otherwise the empty string
    // skips the mileage check, and the check before it refuses instead.
    const QString mileage = storedMileageWhole ? rental::mileageRefusal(e.owner.mileage, e.mileage) : QString();
    // This is the same call run makes before remindAll. Because this check is the last in the
    // table, run can dereference the optional there without testing it.
    const bool allowanceFits = rental::checkedTotalAllowance(e.allowance, e.period).has_value();
    using A = After;
    // Each entry is {failed, message, focus objectName, After}, and After defaults to Nothing when
    // left out. Both period checks share one message and one focus.
    return {
        // The vehicle.
        { e.plate.isEmpty() || e.licence.isEmpty(), QStringLiteral("没有选择车辆,不能进行下一步操作！  "),
            QStringLiteral("ComboBox9"), A::DisableVehicle },
        // A stored mileage that is not a whole number would be copied into
        // the rental, and the return would refuse that rental for ever.
        { !storedMileageWhole,
            QStringLiteral("车辆%1登记的“码表数”（%2）不是整数，不能出租，请先在存车登记中改正！   ")
                .arg(e.plate, e.owner.mileage),
            QStringLiteral("ComboBox9") },
        { !mileage.isEmpty(), mileage, QStringLiteral("Edit11"), A::RestoreMileage },
        // The renter.
        { e.name.isEmpty(), QStringLiteral("租车人姓名不能为空，请正确填写！  "), QStringLiteral("Edit30") },
        { e.sex.isEmpty(), QStringLiteral("租车人性别不能为空，请正确选择！  "), QStringLiteral("ComboBox12") },
        { e.idCard.isEmpty(), QStringLiteral("租车人身份证必须出示并需登记，请正确填写！  "), QStringLiteral("Edit32"),
            A::HideRecall },
        { idLength != 18 && idLength != 15,
            QStringLiteral("租车人身份证登记有误(应为18位或15位,现在是%1位),请仔细核对！   ").arg(idLength),
            QStringLiteral("Edit32") },
        { e.licenceNo.isEmpty(), QStringLiteral("租车人驾驶证必须出示并需登记，请正确填写！ "), QStringLiteral("Edit33") },
        { e.address.isEmpty(), QStringLiteral("租车人现在的居住地点需登记，请正确填写！ "), QStringLiteral("Edit34") },
        { e.mobile.isEmpty(), QStringLiteral("租车人随车电话需登记，请正确填写！ "), QStringLiteral("Edit14") },
        { e.mobile.size() != 11,
            QStringLiteral("手机号登记有误(应为11位\n现在是%1位)，请仔细核对！   ").arg(e.mobile.size()),
            QStringLiteral("Edit14") },
        // The terms.
        { !e.byDay && !e.byHour, QStringLiteral("租车协议中租车方式没有选择，请仔细审核！   "),
            e.dayEnabled ? QStringLiteral("CheckBox26") : QStringLiteral("CheckBox27") },
        { zeroOrEmpty(e.price), QStringLiteral("租车协议中\"单位计费\"有误，请仔细审核！   "), QStringLiteral("ComboBox3") },
        { zeroOrEmpty(e.allowance), QStringLiteral("租车协议中\"单位限程\"有误，请仔细审核！   "),
            QStringLiteral("ComboBox6") },
        { zeroOrEmpty(e.excess), QStringLiteral("租车协议中\"超程计费\"有误，请仔细审核！   "), QStringLiteral("ComboBox8") },
        { zeroOrEmpty(e.overtime), QStringLiteral("租车协议中\"超时计费\"有误，请仔细审核！   "),
            QStringLiteral("ComboBox7") },
        { zeroOrEmpty(e.period) || e.pickUp.isEmpty(), periodMessage, QStringLiteral("ComboBox14") },
        { e.dueBack.isEmpty(), periodMessage, QStringLiteral("ComboBox14") },
        { e.prepaid.isEmpty(), QStringLiteral("租车协议中\"预收租金\"有误，请仔细审核！   "), QStringLiteral("ComboBox5") },
        // The distance of the whole period must be a number the desk can tell.
        { !allowanceFits, rental::notANumber(QStringLiteral("规定里程"), e.allowance + QStringLiteral("×") + e.period),
            QStringLiteral("ComboBox6") },
    };
}

// Each call shows one message under the rental title, so the reminders come one after another in
// call order.
void RentalConfirmation::remind(const QString& text)
{
    c_.dialogs->message(rentalui::kTitle, text);
}

// allowed is the total distance for the whole period, from checkedTotalAllowance. All other values
// are shown as the desk holds them, with no unit conversion.
void RentalConfirmation::remindAll(RentalEntry& e, qint64 allowed)
{
    // A document not marked as handed over gets a reminder to mark it. Documents that are marked
    // are named again in run, but only after the operator agrees.
    if (!e.licenceWith)
        remind(QStringLiteral("如果将行驶证交给租车人，请进行标注并提示！  "));
    if (!e.permitWith)
        remind(QStringLiteral("如果将运营证交给租车人，请进行标注并提示！  "));
    if (!e.policyWith)
        remind(QStringLiteral("如果将保单证交给租车人，请进行标注并提示！  "));
    // graceDays holds a number of hours and graceHours a number of minutes. With the desk's values
    // of 6 and 30, renting beyond 6 hours is charged as a day and beyond 30 minutes as an hour.
    if (!e.graceDays.isEmpty())
        remind(QStringLiteral("请提醒租车人超过") + e.graceDays + QStringLiteral("小时")
            + QStringLiteral("以1天计（1天指24小时）！  "));
    if (!e.graceHours.isEmpty())
        remind(QStringLiteral("请提醒租车人超过") + e.graceHours + QStringLiteral("分钟")
            + QStringLiteral("以1小时计（1小时间指60分钟）！  "));
    // Telling the mileage or the fuel sets the matching mark in e. writeRental stores these marks,
    // and the desk ticks them even when the operator then cancels.
    if (!e.mileage.isEmpty()) {
        e.mileageTold = true;
        remind(QStringLiteral("请提醒租车人现在的码表指数:") + e.mileage + QStringLiteral("KM！    "));
    }
    if (!e.fuel.isEmpty()) {
        e.fuelTold = true;
        remind(QStringLiteral("请提醒租车人该车用油标准:") + e.fuel + QStringLiteral("！    "));
    }
    remind(QStringLiteral("请向租车人收取预收租金:") + e.prepaid + QStringLiteral("元。     "));
    remind(QStringLiteral("请提醒租车人:租用车辆车牌号为:") + e.plate + QStringLiteral("。      "));
    remind(QStringLiteral("请提醒租车人:租用时间为:") + e.period + e.periodUnit + QStringLiteral("。      "));
    remind(QStringLiteral("请提醒租车人:租用车辆计费标准:") + e.price + e.priceUnit + QStringLiteral("。      "));
    remind(QStringLiteral("请提醒租车人:租用车辆规定里程:") + QString::number(allowed)
        + QStringLiteral("公里,超程按协议另外收费！   "));
    remind(QStringLiteral("请提醒租车人:租用车辆超程计费标准:") + e.excess + QStringLiteral("元/KM")
        + QStringLiteral("。      "));
    remind(QStringLiteral("请提醒租车人:车辆应归还时间为:") + e.dueBack + QStringLiteral(",超时按协议另外收费！    "));
    remind(QStringLiteral("请提醒租车人:租用车辆超时计费标准:") + e.overtime + QStringLiteral("元/时")
        + QStringLiteral("。      "));
    // This warning has its own title and comes last, after all the terms.
    if (!e.photoTaken)
        c_.dialogs->message(
            QStringLiteral("特别提示"), QStringLiteral("你没有重新采集租车人的照片，强烈建议重新采集！    "));
}

// Only Refused results carry a focus objectName and an After. Cancelled, Failed and Done leave
// both empty.
RentalConfirmation::Result RentalConfirmation::run(RentalEntry& e)
{
    // The first check that fails refuses with its message and its focus.
    for (const Check& check : checks(e))
        if (check.failed) {
            // Only the first failed check is shown; the checks after it are not reported.
            remind(check.message);
            return { Outcome::Refused, check.focus, check.after };
        }

    // The optional cannot be empty here: the last check refused every entry whose total allowance
    // does not fit.
    remindAll(e, *rental::checkedTotalAllowance(e.allowance, e.period));
    // Declining returns before any write. The reminder marks already set in e stay set.
    if (!c_.dialogs->question(rentalui::kTitle, QStringLiteral("确定车辆及租车人有关信息准确无误并签订租借合同吗？   ")))
        return { Outcome::Cancelled, {}, After::Nothing };

    // These hand-over reminders come after the operator agrees and before the transaction, so they
    // appear even if the writes then fail.
    if (e.licenceWith)
        remind(QStringLiteral("请将行驶证交给租车人！    "));
    if (e.permitWith)
        remind(QStringLiteral("请将运营证交给租车人！    "));
    if (e.policyWith)
        remind(QStringLiteral("请将保单证交给租车人！    "));

    // The renter, the rental and the vehicle are written together or not at
    // all; a failure leaves the desk as it was for another try.
    RentalEntry stored = e;
    // The writes work on a copy. stored receives the claimed contract and renter numbers, and e
    // takes them only after a commit, so a failed attempt leaves the desk's proposed numbers
    // unchanged.
    store::Status s;
    // Set only by takeVehicle when another desk changed the vehicle first. It turns the outcome
    // into a refusal rather than a failure.
    QString raced;
    {
        // The inner block ends the transaction before the general query is closed. Each step runs
        // only while s is good, so the first failure skips every later step, including the commit.
        store::Transaction tx(*c_.db);
        s = tx.begun();
        // The vehicle is taken first: only one still waiting moves, so of
        // two desks renting it at once the second finds it gone here.
        if (s)
            s = takeVehicle(stored.plate, &raced);
        // A contract number taken since it was proposed moves on to a free
        // one; the printed contract shows the number stored.
        if (s)
            s = store::claimRecordNumber(
                *c_.db, store::RecordKind::Contract, c_.clock->now().date(), &stored.contractNumber);
        // The renter is saved after the contract number is claimed, so a renter row and a rental
        // row are only written when a contract number is held.
        if (s)
            s = saveRenter(stored);
        if (s)
            s = writeRental(stored);
        // The operation record holds the contract and renter numbers, the plate, the price and
        // prepaid amounts and the current time, all inside the same transaction.
        if (s)
            s = store::appendRecord(*c_.db, {QStringLiteral("租车"), {stored.contractNumber, stored.renterNumber},
                                             stored.plate,
                                             {store::recordAmount(QStringLiteral("单位计费"), stored.price),
                                              store::recordAmount(QStringLiteral("预收租金"), stored.prepaid)},
                                             c_.clock->now()});
        if (s)
            s = tx.commit();
    }
    // The shared general query is closed on every outcome, since saveRenter and writeRental leave
    // rows from this attempt in it.
    c_.general->close();
    // This is tested before s because a lost race also makes s fail. In that case the desk should
    // refresh its vehicle lists and put the focus back on the plate instead of reporting a
    // failure.
    if (!raced.isEmpty()) {
        remind(raced);
        return { Outcome::Refused, QStringLiteral("ComboBox9"), After::RefreshVehicles };
    }
    if (!s) {
        remind(s.error());
        return { Outcome::Failed, {}, After::Nothing };
    }
    // The desk's entry takes the stored numbers only now, and print puts them on the contract.
    e = stored;
    // Printing follows the commit, so declining or failing to print does not undo the rental.
    print(e);
    c_.dialogs->message(
        rentalui::kTitle, QStringLiteral("租车协议处理成功，可以办理车辆交接手续！  "), Dialogs::Icon::Information);
    return { Outcome::Done, {}, After::Nothing };
}

// This is a conditional update: only a row still waiting moves to running, and changes() == 1
// means this desk got the vehicle. For example, if two desks run it on one plate, the first
// changes one row and the second changes none and goes on to find out why.
store::Status RentalConfirmation::takeVehicle(const QString& plate, QString* raced)
{
    store::Database& db = *c_.db;
    store::Status s = db.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = ? WHERE 车牌号码 = ? AND 状态 = ?"),
                              {store::stateRunning(), plate, store::stateWaiting()});
    // A failed update is returned as it is, without setting *raced.
    if (!s || db.changes() == 1)
        return s;
    // Another desk got there first: say what became of the vehicle.
    QVariant state;
    // The state is read again to pick the sentence. A null value is taken to mean the row is gone,
    // running means another desk rented the vehicle, and any other state means it was settled.
    s = db.scalar(QStringLiteral("SELECT 状态 FROM cheliangxinxi WHERE 车牌号码 = ?"), {plate}, &state);
    if (!s)
        return s;
    if (state.isNull())
        *raced = QStringLiteral("车辆%1的登记信息已被其他柜台删除，本次租车没有保存。请重新选择车辆！   ").arg(plate);
    else if (state.toString() == store::stateRunning())
        *raced = QStringLiteral("车辆%1刚被其他柜台租出，本次租车没有保存。请重新选择车辆！   ").arg(plate);
    else
        *raced = QStringLiteral("车辆%1刚被其他柜台办理了车主结算，已不在待租状态，本次租车没有保存。请重新选择车辆！   ")
                     .arg(plate);
    // The failure stops the remaining writes. run shows *raced rather than this status.
    return store::Status::failure(*raced);
}

// *number holds the value already set in column. On each unique violation a fresh number for today
// is claimed, written into both *number and the row, and the post is tried again.
store::Status RentalConfirmation::postNumbered(store::RecordKind kind, const QString& column, QString* number)
{
    store::Query& q = *c_.general;
    // A number another desk stored a moment earlier (the server's unique
    // index refuses it) moves on to the next free one.
    for (int attempt = 0;; ++attempt) {
        store::Status s = q.post();
        // The loop ends on success, on any other error, or when the 51st post (attempts 0 to 50)
        // still finds the number taken; that last failure is returned.
        if (s || !s.uniqueViolation() || attempt == 50)
            return s;
        if (s = store::claimRecordNumber(*c_.db, kind, c_.clock->now().date(), number); !s)
            return s;
        q.setText(column, *number);
    }
}

// The renter is looked up by ID card number. Exactly one row counts as known and is edited in
// place; zero rows or several rows lead to a new row being appended.
store::Status RentalConfirmation::saveRenter(RentalEntry& e)
{
    store::Query& q = *c_.general;
    store::Select sel;
    sel.table = kRenterTable;
    sel.columns = { QStringLiteral("租车人编号") };
    sel.eq(QStringLiteral("身份证号"), e.idCard);
    q.setSelect(sel);
    store::Status s = q.open();
    if (!s)
        return s;
    // One timestamp serves as the last registration date, and also as the first registration date
    // of a new renter.
    const QString now = store::dateTimeText(c_.clock->now());
    const bool known = q.rowCount() == 1;
    if (known) {
        // A known renter keeps the number stored with them, which replaces whatever number the
        // desk proposed.
        e.renterNumber = q.text(QStringLiteral("租车人编号"));
        s = q.edit();
        if (!s)
            return s;
    } else {
        // The query is closed before the claim because it is reused for the append below.
        q.close();
        // A new renter's number is proposed afresh from today's date here,
        // inside the write's transaction: the desk may hold a recalled
        // renter's number or yesterday's proposal.
        QString number;
        s = store::claimRecordNumber(*c_.db, store::RecordKind::Renter, c_.clock->now().date(), &number);
        if (!s)
            return s;
        e.renterNumber = number;
        q.append(kRenterTable);
        q.setText(QStringLiteral("租车人编号"), e.renterNumber);
        q.setText(QStringLiteral("身份证号"), e.idCard);
        // Number, ID card and first registration date are set only on a new row. The fields below
        // are overwritten for known renters too.
        q.setText(QStringLiteral("初次登记日期"), now);
    }
    q.setText(QStringLiteral("姓名"), e.name);
    q.setText(QStringLiteral("性别"), e.sex);
    // Without a photo slot, the stored photo field is left as it was.
    if (e.photo)
        photos::WritePhotoField(q, QStringLiteral("租车人照片"), e.photo);
    q.setText(QStringLiteral("驾驶证号"), e.licenceNo);
    q.setText(QStringLiteral("现居地点"), e.address);
    q.setText(QStringLiteral("联系电话_区号"), e.areaCode);
    q.setText(QStringLiteral("联系电话_电话"), e.phone);
    // The combined phone is always area code, hyphen, number, so two empty parts store "-".
    q.setText(QStringLiteral("联系电话"), e.areaCode + QLatin1Char('-') + e.phone);
    q.setText(QStringLiteral("本人手机"), e.mobile);
    q.setText(QStringLiteral("最后登记日期"), now);
    // An edited row keeps its own number, so a plain post is enough. A new row's number may
    // already have been taken by another desk.
    if (known)
        return q.post();
    return postNumbered(store::RecordKind::Renter, QStringLiteral("租车人编号"), &e.renterNumber);
}

// Appends the rental row and posts it under a contract number, then reopens the same query on the
// vehicle's row to record who holds the vehicle. e.contractNumber may change inside postNumbered.
store::Status RentalConfirmation::writeRental(RentalEntry& e)
{
    store::Query& q = *c_.general;
    q.append(QStringLiteral("zuchejilu"));
    q.setText(QStringLiteral("开走时间"), e.pickUp);
    q.setText(QStringLiteral("应回时间"), e.dueBack);
    q.setText(QStringLiteral("合同编号"), e.contractNumber);
    q.setText(QStringLiteral("车牌号码"), e.plate);
    q.setText(QStringLiteral("租车人编号"), e.renterNumber);
    q.setText(QStringLiteral("租车人姓名"), e.name);
    q.setText(QStringLiteral("开始码表数"), e.mileage);
    q.setText(QStringLiteral("行驶证_随车"), store::yesNo(e.licenceWith));
    q.setText(QStringLiteral("运营证_随车"), store::yesNo(e.permitWith));
    q.setText(QStringLiteral("保单证_随车"), store::yesNo(e.policyWith));
    q.setText(QStringLiteral("码表指数_提醒"), store::yesNo(e.mileageTold));
    q.setText(QStringLiteral("燃油类型_提醒"), store::yesNo(e.fuelTold));
    // The unit is hours only when byHour is set. In every other case it is days, including when
    // both boxes are ticked.
    q.setText(QStringLiteral("计费单位"), e.byHour ? QStringLiteral("时") : QStringLiteral("天"));
    q.setText(QStringLiteral("租用时间"), e.period);
    q.setText(QStringLiteral("单位计费"), e.price);
    q.setText(QStringLiteral("规定里程"), e.allowance);
    q.setText(QStringLiteral("超程单价"), e.excess);
    q.setText(QStringLiteral("超时单价"), e.overtime);
    q.setText(QStringLiteral("预收租金"), e.prepaid);
    // An empty grace value is stored as "0" rather than as empty text.
    q.setText(QStringLiteral("规则_时"), e.graceDays.isEmpty() ? QStringLiteral("0") : e.graceDays);
    q.setText(QStringLiteral("规则_分"), e.graceHours.isEmpty() ? QStringLiteral("0") : e.graceHours);
    // The number finally claimed is in e by the time the vehicle row is written below, so both
    // rows carry the same contract number.
    store::Status s = postNumbered(store::RecordKind::Contract, QStringLiteral("合同编号"), &e.contractNumber);
    if (!s)
        return s;

    store::Select sel;
    sel.table = kVehicleTable;
    sel.columns = { QStringLiteral("车牌号码") };
    sel.eq(QStringLiteral("车牌号码"), e.plate);
    q.setSelect(sel);
    s = q.open();
    if (!s)
        return s;
    // A missing vehicle row fails the status, so run skips the commit.
    if (q.rowCount() < 1)
        return store::Status::failure(QStringLiteral("找不到车牌号为%1的车辆记录").arg(e.plate));
    s = q.edit();
    if (!s)
        return s;
    // takeVehicle already set the running state. It is written again here together with the
    // current renter and contract numbers.
    q.setText(QStringLiteral("状态"), store::stateRunning());
    q.setText(QStringLiteral("当前租车人编号"), e.renterNumber);
    q.setText(QStringLiteral("当前合同编号"), e.contractNumber);
    return q.post();
}

// The entry is copied into the page blanks. Only the date is computed, from the clock's current
// date rather than from the pick-up time.
pages::RentalContract RentalConfirmation::contract(const RentalEntry& e) const
{
    pages::RentalContract page;
    page.number = e.contractNumber;
    page.renterName = e.name;
    page.idCard = e.idCard;
    page.phone = e.areaCode + QLatin1Char('-') + e.phone;
    page.mobile = e.mobile;
    page.plate = e.plate;
    page.type = e.type;
    page.brand = e.brand;
    page.model = e.model;
    page.colour = e.colour;
    page.band = e.band;
    page.period = e.period;
    page.periodUnit = e.periodUnit;
    page.periodNote = e.periodNote;
    page.price = e.price;
    page.priceUnit = e.priceUnit;
    page.allowance = e.allowance;
    page.allowanceUnit = e.allowanceUnit;
    page.excessPrice = e.excess;
    page.overtimePrice = e.overtime;
    page.prepaid = e.prepaid;
    page.licence = e.licence;
    page.permit = e.permit;
    page.policy = e.policy;
    page.mileage = e.mileage;
    page.fuel = e.fuel;
    page.licenceWith = e.licenceWith;
    page.permitWith = e.permitWith;
    page.policyWith = e.policyWith;
    page.mileageTold = e.mileageTold;
    page.fuelTold = e.fuelTold;
    // graceDays holds hours and graceHours holds minutes (see remindAll), which is why they fill
    // the page's graceHours and graceMinutes.
    page.graceHours = e.graceDays;
    page.graceMinutes = e.graceHours;
    page.pickUp = e.pickUp;
    page.dueBack = e.dueBack;
    // The printed date is taken when the page is built, so a reprint shows the reprint's day.
    page.date = store::dateText(c_.clock->now().date());
    return page;
}

// page and photo are captured by reference in the drawing callback, so the decoded photo is cached
// in page across pages. The contract number appears in both the job name and the last name passed.
void RentalConfirmation::print(const RentalEntry& e)
{
    pages::RentalContract page = contract(e);
    // The company texts are read from settings once and used for every drawn page.
    const pages::CompanyTexts company = pages::CompanyTexts::from(*c_.settings);
    const PhotoSlot* photo = e.photo;
    printing::printSequence(c_.dialogs, c_.printer,
        QStringLiteral("打印租车合同吗？（请确定打印机安装正确并有A4纸张！）    "),
        QStringLiteral("汽车租赁合同_") + page.number, [&](QPainter& painter, double dotsPerMm) {
            // The photo is decoded only when a page is really drawn.
            if (page.photo.isNull() && photo)
                page.photo = photo->fullImage();
            // If fullImage returns a null image, the next drawn page tries to decode it again.
            pages::drawRentalContract(painter, dotsPerMm, company, page);
        }, page.number + QStringLiteral("_汽车租赁合同"));
}
