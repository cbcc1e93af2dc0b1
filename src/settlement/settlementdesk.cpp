/*
 * Loads a waiting vehicle chosen in the plate picker, checks its registered figures, sums the rent
 * it brought in since registration and shows the owner's account; ticking or unticking the
 * deduction box locks a typed deduction into the shown amount or returns to the computed one;
 * confirming writes the settlement, prints the report and empties the desk. The working values of
 * the loaded vehicle (percentage_, registered_, periodEnd_, ownerAmount_, consignmentNumber_,
 * photos_, photoIndex_) are shared by these methods: ComboBox18Select fills them,
 * clearHiddenFields empties them, and Button28Click and Image7Click refuse to act while
 * ownerAmount_ is empty or photoIndex_ is 0. FollowOtherDesks keeps the plate list in step with
 * commits made at other desks.
 */
#include "settlementdesk.h"
#include "formkit.h"
#include "changefeed.h"
#include "listrefresh.h"
#include "bigamount.h"
#include "clock.h"
#include "collectedrent.h"
#include "conventions.h"
#include "dialogs.h"
#include "pageprinter.h"
#include "panelreset.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "settings.h"
#include "settlementreport.h"
#include "settlementrules.h"
#include "settlementsave.h"
#include "shell.h"
#include "textrule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Title of every message and question this desk shows.
const QString kTitle = QStringLiteral("提示信息");
// The six photo columns in the order the vehicle photo cycles through them; photoIndex_ n shows
// entry n - 1.
const QStringList kPhotoColumns = {QStringLiteral("车辆照片"),  QStringLiteral("车辆照片2"), QStringLiteral("车辆照片3"),
                                   QStringLiteral("车辆照片4"), QStringLiteral("车辆照片5"), QStringLiteral("车辆照片6")};

} // namespace

// ---- hidden fields, placeholders, list ---------------------------------------------------

void SettlementDesk::clearHiddenFields()
{
    percentage_ = 0;
    registered_.clear();
    periodEnd_ = QDateTime();
    ownerAmount_.clear();
    consignmentNumber_.clear();
    photos_.clear();
    // 0 marks "no vehicle loaded": Image7Click ignores clicks until a load sets it to 1.
    photoIndex_ = 0;
    showAmount(settlement::amountText(0));
}

void SettlementDesk::showPlaceholders()
{
    vehiclePhoto_->setBytes(c_.placeholders->vehicle());
    ownerPhoto_->setBytes(c_.placeholders->person());
}

void SettlementDesk::FillPlateList()
{
    // Emptied first, so a failed read leaves an empty picker instead of a stale one.
    plate_->clear();
    QStringList plates;
    if (store::Status s = waitingPlates(&plates); !s)
        return warn(s.error());
    listPlates(plates);
    showAmount(settlement::amountText(0));
}

void SettlementDesk::listPlates(const QStringList& plates)
{
    plate_->clear();
    plate_->addItems(plates);
    // No plate is chosen afterwards; the picker's activated signal fires only on the operator's
    // choice, so setting the index here starts no load.
    plate_->setCurrentIndex(-1);
}

store::Status SettlementDesk::waitingPlates(QStringList* plates)
{
    store::Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.columns = {QStringLiteral("车牌号码")};
    sel.eq(QStringLiteral("状态"), store::stateWaiting());
    // Grouping lists each waiting plate once, however many vehicle rows share it.
    sel.groupBy = {QStringLiteral("车牌号码")};
    sel.orderBy = {QStringLiteral("车牌号码")};
    store::Query q(c_.db);
    q.setSelect(sel);
    store::Status s = q.open();
    *plates = q.firstColumn();
    return s;
}

void SettlementDesk::FollowOtherDesks(const store::Change& change)
{
    // A list that cannot be read now stays; the status bar tells of a
    // broken connection.
    if (QStringList plates; change.concerns(store::Change::Vehicles) && waitingPlates(&plates))
        panels::refreshItems(plate_, plates);
}

// warn leaves the icon to the default of Dialogs::message; inform asks for the information icon.
void SettlementDesk::warn(const QString& text) { c_.dialogs->message(kTitle, text); }

void SettlementDesk::inform(const QString& text) { c_.dialogs->message(kTitle, text, Dialogs::Icon::Information); }

void SettlementDesk::prepare()
{
    // Opening the desk: the deduction is confirmed by nobody yet and cannot
    // be typed until its box is unticked.
    {
        // Without the blocker, unticking would emit toggled and run CheckBox34Click, which would
        // reset the deduction text and make it editable.
        const QSignalBlocker block(deductionBox_);
        deductionBox_->setChecked(false);
    }
    deduction_->setReadOnly(true);
    FillPlateList();
}

void SettlementDesk::showAmount(const QString& text)
{
    amount_->setText(text);
    // The label's minimum width only grows: after "12345.00元" has been shown, a later "0.00元"
    // keeps that width, so the desk is not laid out again.
    const int wide = amount_->fontMetrics().horizontalAdvance(text);
    if (wide > amount_->minimumWidth())
        amount_->setMinimumWidth(wide);
}

// ---- loading a vehicle --------------------------------------------------------------------

void SettlementDesk::abandonLoad(const QString& message)
{
    // The desk is emptied before the message appears; clearing ownerAmount_ and photoIndex_ also
    // stops confirmation and photo cycling for the half-loaded vehicle.
    panels::resetFields(this);
    clearHiddenFields();
    showPlaceholders();
    warn(message);
    plate_->setFocus();
}

void SettlementDesk::ComboBox18Select()
{
    // Nothing to pay until the account is made.
    deduction_->setText(QStringLiteral("0"));
    // ownerAmount_ must be non-empty here, or CheckBox34Click would untick the box and return.
    // With both texts "0", it locks the deduction at 0 and shows the amount with it.
    ownerAmount_ = QStringLiteral("0");
    // setChecked(true) on a box that is already ticked emits no toggled signal, so the slot is
    // called directly in that case.
    if (deductionBox_->isChecked())
        CheckBox34Click();
    else
        deductionBox_->setChecked(true);
    const QString plate = plate_->currentText();
    // An empty choice leaves the other fields as they were.
    if (plate.isEmpty())
        return;

    // The vehicle row.
    store::Query& q = *c_.general;
    store::Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.eq(QStringLiteral("车牌号码"), plate);
    q.setSelect(sel);
    if (store::Status s = q.open(); !s)
        return abandonLoad(s.error());
    if (q.rowCount() < 1)
        return abandonLoad(QStringLiteral("没有找到该车辆的登记信息，请重新选择！   "));

    // The account is checked before anything is shown: a value that is not a
    // whole number stops the load with the desk empty.
    const auto badValue = [](const QString& what, const QString& value) {
        return QStringLiteral("该车辆的%1“%2”不是整数，无法结算，请核对登记信息！   ").arg(what, value);
    };
    const QString startText = q.text(QStringLiteral("最后登记时码表数字"));
    const QString endText = q.text(QStringLiteral("最终码表数字"));
    const QString shareText = q.text(QStringLiteral("提取比例"));
    const auto start = settlement::wholeNumber(startText);
    if (!start)
        return abandonLoad(badValue(QStringLiteral("原码表数"), startText));
    const auto end = settlement::wholeNumber(endText);
    if (!end)
        return abandonLoad(badValue(QStringLiteral("现码表数"), endText));
    const auto share = settlement::wholeNumber(shareText);
    // The share must lie in 0..100 inclusive; 100 passes, 101 and -1 are refused.
    if (!share || *share < 0 || *share > 100)
        return abandonLoad(QStringLiteral("该车辆的提取比例“%1”有误，无法结算，请核对登记信息！   ").arg(shareText));
    // A difference that does not fit is refused as a value that is not a
    // number would be.
    const auto distance = settlement::difference(*end, *start);
    if (!distance)
        return abandonLoad(badValue(QStringLiteral("租赁里程"), settlement::figureText(__int128(*end) - *start)));
    const QString registered = q.text(QStringLiteral("最后登记时间"));
    const QDateTime from = store::parseDateTimeText(registered);
    if (!from.isValid())
        return abandonLoad(QStringLiteral("该车辆的登记时间“%1”有误，无法结算，请核对登记信息！   ").arg(registered));

    // The rent of the rentals closed since registration, both bounds
    // exclusive.
    const QDateTime periodEnd = c_.clock->now();
    settlement::CollectedRent rent;
    if (store::Status s = settlement::sumCollectedRent(*c_.db, plate, from, periodEnd, &rent); !s)
        return abandonLoad(s.error());
    if (!rent.whole())
        return abandonLoad(QStringLiteral("租车合同%1的实收租金“%2”不是整数，无法计算租赁金额，请核对该合同！   ")
                               .arg(rent.badContract, rent.badValue));
    if (!rent.tooLarge.isEmpty())
        return abandonLoad(badValue(QStringLiteral("租赁金额"), rent.tooLarge));
    const qint64 collected = rent.total;

    // The latest consignment of the plate: its number goes on the report.
    store::Select latest;
    latest.table = QStringLiteral("cunquchejilu");
    latest.columns = {QStringLiteral("序号")};
    latest.eq(QStringLiteral("车牌号码"), plate);
    // Ascending by 序号, so last() below lands on the highest number, the latest consignment.
    latest.orderBy = {QStringLiteral("序号")};
    store::Query consignment(c_.db);
    consignment.setSelect(latest);
    if (store::Status s = consignment.open(); !s)
        return abandonLoad(s.error());
    if (consignment.rowCount() == 0)
        return abandonLoad(QStringLiteral("没有找到该车辆的存车记录，无法结算！   "));
    consignment.last();

    // The vehicle and its owner.
    // The six photos are held by their previews; the whole photo is read
    // only when one is enlarged.
    photos_.clear();
    for (const QString& column : kPhotoColumns)
        photos_ << (q.isNull(column) ? StoredPhoto{c_.placeholders->vehicle(), {}} : photos::storedPhoto(q, column));
    photoIndex_ = 1;
    if (!vehiclePhoto_->setStored(photos_.first()))
        vehiclePhoto_->setBytes(c_.placeholders->vehicle());
    type_->setText(q.text(QStringLiteral("汽车类型")));
    brand_->setText(q.text(QStringLiteral("汽车品牌")));
    model_->setText(q.text(QStringLiteral("汽车型号")));
    colour_->setText(q.text(QStringLiteral("车身主色")));
    engine_->setText(q.text(QStringLiteral("发动机号")));
    fuel_->setText(q.text(QStringLiteral("燃油类型")));
    // The vehicle group shows the stored text; the account fields below show the parsed number
    // printed again.
    startShown_->setText(startText);
    endShown_->setText(endText);
    licence_->setText(q.text(QStringLiteral("行驶证号")));
    licenceBox_->setChecked(store::isYes(q.text(QStringLiteral("行驶证_随车"))));
    policy_->setText(q.text(QStringLiteral("保单证号")));
    policyBox_->setChecked(store::isYes(q.text(QStringLiteral("保单证_随车"))));
    permit_->setText(q.text(QStringLiteral("运营证号")));
    permitBox_->setChecked(store::isYes(q.text(QStringLiteral("运营证_随车"))));
    ownerName_->setText(q.text(QStringLiteral("车主姓名")));
    sex_->setText(q.text(QStringLiteral("车主性别")));
    idCard_->setText(q.text(QStringLiteral("车主身份证号")));
    licenceNo_->setText(q.text(QStringLiteral("车主驾驶证号")));
    phone_->setText(q.text(QStringLiteral("车主家庭电话")));
    mobile_->setText(q.text(QStringLiteral("车主手机")));
    if (!photos::ShowPhotoOrPlaceholder(q, QStringLiteral("车主照片"), ownerPhoto_, c_.placeholders->person()))
        ownerPhoto_->setBytes(c_.placeholders->person());
    remarks_->setPlainText(q.text(QStringLiteral("车辆备注")));
    restrictions_->setPlainText(q.text(QStringLiteral("租借备注")));

    // The account.
    startOdometer_->setText(QString::number(*start));
    endOdometer_->setText(QString::number(*end));
    distance_->setText(QString::number(*distance));
    // The share was checked to lie in 0..100, so it fits an int.
    percentage_ = int(*share);
    registered_ = registered;
    periodEnd_ = periodEnd;
    rent_->setText(QString::number(collected));
    // The owner's amount before any deduction.
    ownerAmount_ = QString::number(settlement::ownerAmount(collected, percentage_));
    // The box is ticked with a deduction of 0 at this point, so the plain amount is shown.
    showAmount(settlement::amountText(ownerAmount_.toLongLong()));
    consignmentNumber_ = consignment.text(QStringLiteral("序号"));
}

// ---- deduction --------------------------------------------------------------------------

void SettlementDesk::CheckBox34Click()
{
    // Nothing to deduct from, or nothing typed.
    if (ownerAmount_.isEmpty() || deduction_->text().isEmpty()) {
        const QSignalBlocker block(deductionBox_);
        deductionBox_->setChecked(false);
        return;
    }
    // The deduction field holds at most nine digits, so its value fits in a qint64.
    const qint64 owner = ownerAmount_.toLongLong();
    if (deductionBox_->isChecked()) {
        // Apply the typed deduction and lock it.
        deduction_->setReadOnly(true);
        showAmount(settlement::deductedAmountText(owner, deduction_->text().toLongLong()));
        return;
    }
    // Back to the computed amount; the deduction may be typed.
    deduction_->setText(QStringLiteral("0"));
    deduction_->setReadOnly(false);
    // Selecting the "0" lets the first typed digit replace it.
    deduction_->selectAll();
    showAmount(settlement::amountText(owner));
}

void SettlementDesk::Label152Click()
{
    // The enlarged figure is taken from the label's text, so it matches the shown amount,
    // deduction included.
    ShowBigAmount(this, QStringLiteral("返还金额"), settlement::bigAmountFigure(amount_->text()));
}

// ---- photos -----------------------------------------------------------------------------

void SettlementDesk::Image7Click()
{
    // Ignored with no vehicle loaded or when the list does not hold six photos.
    if (photoIndex_ == 0 || photos_.size() != 6)
        return;
    // Cycles 1..6: from 3 it goes to 4, and from 6 it goes to 6 % 6 + 1 = 1.
    photoIndex_ = photoIndex_ % 6 + 1;
    if (!vehiclePhoto_->setStored(photos_.at(photoIndex_ - 1)))
        vehiclePhoto_->setBytes(c_.placeholders->vehicle());
}

void SettlementDesk::zoom(const PhotoSlot* slot)
{
    // The whole photo is read only when a zoom viewer exists.
    if (c_.zoom)
        c_.zoom->showPicture(slot->fullImage());
}

// ---- keys and clicks ----------------------------------------------------------------------

bool SettlementDesk::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == deduction_) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter moves on to the confirm box and is consumed, so the field never sees it.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                deductionBox_->setFocus();
                return true;
            }
            const QString text = key->text();
            // Navigation, Backspace and control keys fall through to the field.
            if (text.isEmpty() || key->key() == Qt::Key_Backspace || text.at(0).category() == QChar::Other_Control)
                return false; // navigation and editing keys
            // Only ASCII 0-9 pass; letters and non-ASCII digits such as full-width ones beep and
            // are consumed.
            if (!(text.at(0).isDigit() && text.at(0).unicode() < 128)) {
                c_.dialogs->beep();
                return true;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        // A left-button release on either "RMB" or the amount opens the enlarged amount.
        if ((watched == rmb_ || watched == amount_) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Label152Click();
        break;
    case QEvent::MouseButtonPress:
        if (watched == deductionMarker_ && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // The desktop's on-screen keyboard; none installed: the operator is told which to install.
            startOrTell(*c_.shell, *c_.dialogs, onScreenKeyboard());
            deduction_->setFocus();
        }
        break;
    default: break;
    }
    // Events not consumed above reach the base filter as well.
    return DeskPanel::eventFilter(watched, event);
}

// ---- confirmation -----------------------------------------------------------------------

void SettlementDesk::Button28Click()
{
    // A vehicle must be loaded.
    if (plate_->currentText().isEmpty() || ownerAmount_.isEmpty()) {
        warn(QStringLiteral("请选择有关车辆的车牌号！   "));
        plate_->setFocus();
        return;
    }
    // The operator confirms the hand-back.
    if (!c_.dialogs->question(kTitle, QStringLiteral("确定将该车辆交给它的主人吗？  ")))
        return;
    // Payment and the papers to hand back.
    warn(QStringLiteral("请向车主支付") + amount_->text() + QStringLiteral("！      "));
    if (licenceBox_->isChecked())
        warn(QStringLiteral("请将行驶证交给车主！     "));
    if (policyBox_->isChecked())
        warn(QStringLiteral("请将保单证交给车主！     "));
    if (permitBox_->isChecked())
        warn(QStringLiteral("请将运营证交给车主！     "));
    // Both rows or neither; a failure leaves the desk as it is.
    settlement::Settlement account;
    account.plate = plate_->currentText();
    account.endOdometer = endOdometer_->text();
    account.distance = distance_->text();
    account.rent = rent_->text();
    account.percentage = percentage_;
    account.ownerAmount = ownerAmount_;
    account.inspection1 = inspection1_->toPlainText();
    account.inspection2 = inspection2_->toPlainText();
    if (store::Status s = settlement::writeSettlement(*c_.db, account, c_.clock->now()); !s) {
        warn(s.error());
        // A vehicle another desk rented or settled meanwhile leaves the
        // list and the desk's choice; the rest of the desk stays.
        if (QStringList plates; waitingPlates(&plates) && !plates.contains(account.plate))
            listPlates(plates);
        return;
    }
    // The report, then the farewell.
    Button29Click();
    inform(QStringLiteral("欢迎再次合作，愿合作愉快！    "));
    // The panel reset: the other panels are hidden and are emptied by
    // the navigation before they are shown, so emptying this one is enough.
    panels::resetFields(this);
    clearHiddenFields();
    showPlaceholders();
    emit statusTextRequested(3, QString());
    emit headerRequested(QString());
    // The plate list is read again from the store, with no plate chosen.
    FillPlateList();
}

// ---- report -------------------------------------------------------------------------------

pages::SettlementReport SettlementDesk::report() const
{
    pages::SettlementReport page;
    page.number = consignmentNumber_;
    page.plate = plate_->currentText();
    page.ownerName = ownerName_->text();
    page.registered = registered_;
    // The settlement time is the clock's time at printing, not periodEnd_.
    page.settled = store::dateTimeText(c_.clock->now());
    page.startOdometer = startOdometer_->text();
    page.endOdometer = endOdometer_->text();
    page.distance = distance_->text();
    page.rent = rent_->text();
    page.licence = licence_->text();
    page.policy = policy_->text();
    page.permit = permit_->text();
    page.licenceReturned = licenceBox_->isChecked();
    page.policyReturned = policyBox_->isChecked();
    page.permitReturned = permitBox_->isChecked();
    page.amount = amount_->text();
    return page;
}

void SettlementDesk::Button29Click()
{
    const pages::SettlementReport page = report();
    // Company texts come from the settings and are read again for every print.
    const pages::CompanyTexts company = pages::CompanyTexts::from(*c_.settings);
    printing::printSequence(c_.dialogs, c_.printer,
                            QStringLiteral("打印结算凭证吗？（请确定打印机安装正确并有A4纸张！）    "),
                            QStringLiteral("车辆代存代租合同数据结算报告_") + page.plate,
                            [&](QPainter& painter, double dotsPerMm) {
                                pages::drawSettlementReport(painter, dotsPerMm, company, page);
                            },
                            page.number + QStringLiteral("_车辆代存代租合同数据结算报告"));
}

bool SettlementDesk::print()
{
    Button29Click();
    // Returns true whether or not a page was printed.
    return true;
}
