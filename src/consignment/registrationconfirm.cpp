// The save of the registration desk ("保存", or "确定" for a recalled
// vehicle): its checks in order, the questions, then the one transaction
// of RegistrationSave and the contract.
#include "registrationpanel.h"
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "ownertermsgroups.h"
#include "photoslot.h"
#include "query.h"
#include "registrationsave.h"
#include "vehicledictionaries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Builds the column and value pairs of the vehicle row in a fixed order: the vehicle and its
// papers first, then the owner and the four memos, then the owner's terms. Each papers box is
// turned into its stored form by store::yesNo. The home telephone is kept three ways: area code,
// number, and both joined by a hyphen, so "010" and "12345678" give "010-12345678".
consignment::Columns RegistrationPanel::vehicleColumns()
{
    consignment::Columns row = {
        {QStringLiteral("行驶证号"), licence_->text()},
        {QStringLiteral("行驶证_随车"), store::yesNo(licenceBox_->isChecked())},
        {QStringLiteral("发动机号"), engine_->text()},
        {QStringLiteral("汽车类型"), type_->currentText()},
        {QStringLiteral("汽车品牌"), brand_->currentText()},
        {QStringLiteral("汽车型号"), model_->currentText()},
        {QStringLiteral("车身主色"), colour_->currentText()},
        {QStringLiteral("燃油类型"), fuel_->currentText()},
        {QStringLiteral("使用年限"), band_->currentText()},
        {QStringLiteral("保单证号"), policy_->text()},
        {QStringLiteral("保单证_随车"), store::yesNo(policyBox_->isChecked())},
        {QStringLiteral("运营证号"), permit_->text()},
        {QStringLiteral("运营证_随车"), store::yesNo(permitBox_->isChecked())},
    };
    // The memos map as follows: remarks_ to 车辆备注, restrictions_ to 租借备注, inspection_ to 说明1 and
    // notes_ to 说明2.
    row.append({
        {QStringLiteral("车主姓名"), ownerName_->text()},
        {QStringLiteral("车主性别"), sex_->currentText()},
        {QStringLiteral("车主身份证号"), idCard_->text()},
        {QStringLiteral("车主驾驶证号"), licenceNo_->text()},
        {QStringLiteral("车主家庭电话_区号"), areaCode_->text()},
        {QStringLiteral("车主家庭电话_电话"), phone_->text()},
        {QStringLiteral("车主家庭电话"), areaCode_->text() + QLatin1Char('-') + phone_->text()},
        {QStringLiteral("车主手机"), mobile_->text()},
        {QStringLiteral("车辆备注"), remarks_->toPlainText()},
        {QStringLiteral("租借备注"), restrictions_->toPlainText()},
        {QStringLiteral("说明1"), inspection_->toPlainText()},
        {QStringLiteral("说明2"), notes_->toPlainText()},
    });
    // The terms object appends to this same row by reference, so its terms and settlement columns
    // come after all the owner columns.
    terms_->store(row);
    return row;
}

// Returns true when the save must stop. In recall mode only the recall list counts, and any
// non-empty choice passes without looking at region or tail. A new plate is checked for its region
// first and its tail second, and only then against the stored plates.
bool RegistrationPanel::plateRefused(bool recall)
{
    if (recall) {
        if (!recall_->currentText().isEmpty())
            return false;
        warn(QStringLiteral("请正确选择汽车牌号！   "));
        // On an empty choice the list moves to its first entry when it has one, so the next try
        // has a plate; an empty list keeps its index.
        if (recall_->count() > 0)
            recall_->setCurrentIndex(0);
        recall_->setFocus();
        return true;
    }
    if (region_->currentText().isEmpty()) {
        warn(QStringLiteral("汽车牌号地域标志不能为空，请正确选择！    "));
        if (region_->count() > 0)
            region_->setCurrentIndex(0);
        region_->setFocus();
        return true;
    }
    if (tail_->text().isEmpty()) {
        // The tail field is handed to warn so it gets the focus, as the fields do in fieldRefused.
        warn(QStringLiteral("汽车牌号尾数不能为空（数字或字母）！   "), tail_);
        return true;
    }
    // A plate already stored is refused here too, also when the focus
    // never left the tail field.
    return plateStateMessage(region_->currentText() + tail_->text().toUpper());
}

bool RegistrationPanel::fieldRefused()
{
    // One row a check: the field is refused when the condition holds; the
    // message is shown and the field gets the focus. Walked top to bottom,
    // the first refusal stops the save.
    const int idLength = int(idCard_->text().trimmed().size());
    const int mobileLength = int(mobile_->text().size());
    // Every condition and every message is computed when the array is built, even those after the
    // first refusal; only the warning waits for the loop.
    const struct {
        bool refused;
        QString message;
        QWidget* focus;
    } checks[] = {
        {licence_->text().isEmpty(), QStringLiteral("汽车行驶证号不能为空！   "), licence_},
        {engine_->text().isEmpty(), QStringLiteral("汽车发动机号不能为空！   "), engine_},
        {type_->currentText().isEmpty(), QStringLiteral("汽车类型必须说明！   "), type_},
        {brand_->currentText().isEmpty(), QStringLiteral("汽车品牌必须说明！   "), brand_},
        {model_->currentText().isEmpty(), QStringLiteral("汽车型号必须说明！   "), model_},
        {colour_->currentText().isEmpty(), QStringLiteral("汽车主色必须说明！   "), colour_},
        {fuel_->currentText().isEmpty(), QStringLiteral("汽车燃油类型必须说明！   "), fuel_},
        {odometer_->text().isEmpty(), QStringLiteral("汽车码表指示数必须记载并不能为空！   "), odometer_},
        {policyBox_->isChecked() && policy_->text().isEmpty(), QStringLiteral("保单随车需登记！   "), policy_},
        {permitBox_->isChecked() && permit_->text().isEmpty(), QStringLiteral("运营证随车需登记！   "), permit_},
        {ownerName_->text().isEmpty(), QStringLiteral("车主姓名需登记！   "), ownerName_},
        {sex_->currentText().isEmpty(), QStringLiteral("车主性别需登记！   "), sex_},
        {idCard_->text().isEmpty(), QStringLiteral("车主身份证号需登记（18或15位）！  "), idCard_},
        {idLength != 18 && idLength != 15,
         QStringLiteral("身份证号登记有误(应为18位或15位,现在是%1位)，请仔细核对！  ").arg(idLength), idCard_},
        {mobileLength == 0, QStringLiteral("车主必要的联系方式不能为空！   "), mobile_},
        {mobileLength != 11, QStringLiteral("手机号登记有误(应为11位,现在是%1位)，请仔细核对！   ").arg(mobileLength),
         mobile_},
    };
    for (const auto& check : checks)
        if (check.refused) {
            warn(check.message, check.focus);
            return true;
        }
    return false;
}

bool RegistrationPanel::termsRefused()
{
    // A refusal ticks the proposal, so the next save can go through.
    if (!terms_->box(OwnerTerms::Hourly)->isChecked() && !terms_->box(OwnerTerms::Daily)->isChecked()) {
        warn(QStringLiteral("租借方式至少选择一项！   "));
        terms_->box(OwnerTerms::Hourly)->setChecked(true);
        terms_->box(OwnerTerms::Daily)->setChecked(true);
        return true;
    }
    // The settlement passes when any of codes 1 to 4 is ticked.
    bool method = false;
    for (int code = 1; code <= 4; ++code)
        method = method || terms_->method(code)->isChecked();
    if (!method) {
        warn(QStringLiteral("结算方式必须选择一项！   "));
        // With none ticked, code 2 is the one ticked for the next save.
        terms_->method(2)->setChecked(true);
        return true;
    }
    return false;
}

void RegistrationPanel::Button19Click()
{
    // The mode is read once and the same value drives the checks, the question texts and the save.
    const bool recall = recallMode();
    // The plate, the fields and the terms, in this order.
    if (plateRefused(recall) || fieldRefused() || termsRefused())
        return;
    // The papers questions: a number typed may mean the paper goes along.
    const struct { QLineEdit* number; QCheckBox* box; QString question; } papers[] = {
        {licence_, licenceBox_, QStringLiteral("确定行驶证随车携带吗？   ")},
        {policy_, policyBox_, QStringLiteral("确定保单证件随车携带吗？  ")},
        {permit_, permitBox_, QStringLiteral("确定运营证件随车携带吗？  ")},
    };
    // A question is asked only when a number is typed and its box is unticked. A yes ticks the
    // box, which also runs papersBoxTicked through the toggled connection made in
    // buildVehicleGroup.
    for (const auto& p : papers)
        if (!p.number->text().isEmpty() && !p.box->isChecked() && ask(p.question))
            p.box->setChecked(true);

    // The photo questions and the final question.
    if (vehicleMarker_ != QLatin1String("JPG000")
        && !ask(recall ? QStringLiteral("没有重新采集汽车照片，还使用以前登记的！  ") : QStringLiteral("没有采集汽车照片！   ")))
        return;
    // A no to either photo question returns with the panel as it is. Any successful import into a
    // slot sets the marker, so one photo is enough.
    if (ownerMarker_ != QLatin1String("JPG111")
        && !ask(recall ? QStringLiteral("没有重新采集车主照片，还使用以前登记的！  ") : QStringLiteral("没有采集车主照片！   ")))
        return;
    const bool confirmed = ask(recall ? QStringLiteral("确定车辆及车主有关信息准确无误并保存吗？  ")
                                      : QStringLiteral("确定车辆及车主有关信息准确无误并保存吗？   "));
    // Declining the final question skips the save but still goes on to reset the panel. Only a
    // refused or failed save returns and keeps the entries.
    if (confirmed && !saveConfirmed(recall))
        return;
    ResetRegistrationPanel();
    recall_->hide();
    // The dictionaries are loaded again and their return value becomes the consignment number for
    // the next registration.
    consignmentNumber_ = dictionaries_->LoadDictionaries();
}

// Fills a Registration and hands it to one save.write. Any failure shows its error and returns
// false, so Button19Click keeps the panel. On success the photo markers are cleared and the result
// is announced.
bool RegistrationPanel::saveConfirmed(bool recall)
{
    const consignment::RegistrationSave save(*c_.db, *c_.clock);
    consignment::Registration r;
    r.recall = recall;
    r.plate = plate();
    // The vehicle row of a recalled plate is found before anything is
    // written; no match writes nothing.
    if (recall) {
        bool found = false;
        // A failing lookup shows the store's error, and nothing is written.
        if (store::Status s = save.vehicleFound(r.plate, &found); !s) {
            warn(s.error());
            return false;
        }
        if (!found) {
            warn(QStringLiteral("请正确选择汽车牌号！   "));
            // A recalled plate with no vehicle row leaves recall mode before returning.
            leaveRecall();
            return false;
        }
    }
    // In recall mode four spaces are appended to each reminder.
    const QString tail = recall ? QStringLiteral("    ") : QString();
    // These reminders appear before the write, one for each ticked papers box, also when the write
    // later fails.
    if (licenceBox_->isChecked())
        warn(QStringLiteral("请向车主索要行驶证并妥善保存！") + tail);
    if (policyBox_->isChecked())
        warn(QStringLiteral("请向车主索要保单证并妥善保存！") + tail);
    if (permitBox_->isChecked())
        warn(QStringLiteral("请向车主索要运营证并妥善保存！") + tail);

    r.region = region_->currentText();
    r.tail = tail_->text().toUpper();
    r.odometer = odometer_->text();
    r.vehicle = vehicleColumns();
    // The photos: a recalled vehicle's photo left as it was is not written
    // again (WritePhotoField), the rest go whole.
    r.photos = [this](store::Query& q) {
        const QStringList columns = {"车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6"};
        for (int i = 0; i < 6; ++i)
            photos::WritePhotoField(q, columns[i], vehiclePhotos_[i]);
        photos::WritePhotoField(q, QStringLiteral("车主照片"), ownerPhoto_);
    };
    // On success the write leaves the new consignment number in consignmentNumber_.
    if (store::Status s = save.write(r, &consignmentNumber_); !s) {
        warn(s.error());
        return false;
    }
    // Clearing the markers makes the next registration ask the photo questions again.
    vehicleMarker_.clear();
    ownerMarker_.clear();
    c_.dialogs->message(QStringLiteral("特别提示"), QStringLiteral("该车辆及车主有关信息保存成功，该车进入待租状态！  "),
                        Dialogs::Icon::Information);
    Button5Click();
    inform(QStringLiteral("欢迎加盟本公司，愿合作愉快！    "));
    return true;
}
