/*
 * Builds the read-only groups of a rented vehicle: its inspection data with the plate picker, its
 * state when it was rented out, the renter, the remarks and six vehicle photos. loadPlates lists
 * the plates of running vehicles. load reads the vehicle, then the renter, then the open rental;
 * each step is keyed by numbers taken from the vehicle row, and the results fill the fields and
 * the loaded texts. readTerms turns those texts and the start and due fields into charges::Terms,
 * asking for the start odometer when its stored value cannot be used. All reads share c_.general,
 * which load closes at the end, and every photo slot opens the zoom view on either mouse button.
 */
#include "rentedgroups.h"
#include "conventions.h"
#include "dialogs.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "returnkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace returns;

namespace {

// These are the tables read here: vehicles, rentals and renters.
const QString kZoomHint = QStringLiteral("左击或右击:放大显示此处图片");
const QString kVehicles = QStringLiteral("cheliangxinxi");
const QString kRentals = QStringLiteral("zuchejilu");
const QString kRenters = QStringLiteral("zucherenxinxi");

// The six vehicle photo columns, in the same order as the slots in vehiclePhotos.
const char* const kVehiclePhotoColumns[] = {"车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6"};

// A slot that shows the placeholder (not a stored photo).
bool showsPlaceholder(const PhotoSlot* slot, const QByteArray& placeholder)
{
    // A slot counts as showing the placeholder only when it has no stored source and its shown
    // bytes match the placeholder's.
    return !slot->source().valid() && !slot->shownBytes().isEmpty() && slot->shownBytes() == placeholder;
}

// The column's photo (its preview) or the placeholder; a slot that already
// shows the same picture is not decoded again.
void showPhoto(PhotoSlot* slot, const store::Query& q, const QString& column, const QByteArray& placeholder)
{
    // A null column shows the placeholder, which is not set again when it is already shown.
    if (q.isNull(column)) {
        if (!showsPlaceholder(slot, placeholder))
            slot->setBytes(placeholder);
        return;
    }
    const StoredPhoto photo = photos::storedPhoto(q, column, slot);
    // A slot already showing this stored photo with the same preview bytes is left alone; a photo
    // that cannot be set falls back to the placeholder.
    if (slot->source() == photo.source && !slot->shownBytes().isEmpty() && slot->shownBytes() == photo.shown)
        return;
    if (!slot->setStored(photo))
        slot->setBytes(placeholder);
}

void showPlaceholder(PhotoSlot* slot, const QByteArray& placeholder)
{
    if (!showsPlaceholder(slot, placeholder))
        slot->setBytes(placeholder);
}

} // namespace

RentedGroups::RentedGroups(const DeskContext& context, QWidget* content) : QObject(content), c_(context)
{
    buildInspect(content);
    buildRented(content);
    buildRenter(content);
    buildRemarksAndPhotos(content);
    // The renter's photo is added to the six vehicle slots, so all seven zoom the same way.
    QList<PhotoSlot*> zoomable = vehiclePhotos;
    zoomable << renterPhoto;
    for (PhotoSlot* slot : zoomable) {
        const auto zoom = [this, slot] {
            // c_.zoom is checked at click time; without it a click does nothing.
            if (c_.zoom)
                c_.zoom->showPicture(slot->fullImage());
        };
        connect(slot, &PhotoSlot::leftClicked, this, zoom);
        connect(slot, &PhotoSlot::rightPressed, this, zoom);
    }
}

// ---- building ------------------------------------------------------------------------------

void RentedGroups::buildInspect(QWidget* content)
{
    inspectGroup = group(QStringLiteral("车辆检验"), "GroupBox_inspect", content);
    QGridLayout* g = gridOf(inspectGroup);
    // The plate combo keeps QComboBox's default non-editable state, so only a listed plate can be
    // chosen.
    plate = new QComboBox(inspectGroup);
    plate->setObjectName(QStringLiteral("ComboBox23"));
    plate->setToolTip(QStringLiteral("点击选择即可，不可直接输入"));
    plate->setMinimumWidth(110);
    plate->setMaxVisibleItems(15);
    type = display("Edit43", inspectGroup);
    brand = display("Edit44", inspectGroup);
    model = display("Edit45", inspectGroup);
    colour = display("Edit46", inspectGroup);
    engine = display("Edit47", inspectGroup);
    // Each caption goes into column 0 and its field into column 1, one per row, rows 0 to 5.
    const std::pair<const char*, QWidget*> rows[] = {{"汽车牌号", plate}, {"牌照类型", type},  {"汽车品牌", brand},
                                                     {"汽车型号", model}, {"车身主色", colour}, {"发动机号", engine}};
    int r = 0;
    for (const auto& [caption, w] : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), inspectGroup), r, 0);
        g->addWidget(w, r, 1);
        ++r;
    }
}

void RentedGroups::buildRented(QWidget* content)
{
    rentedGroup = group(QStringLiteral("车辆信息（租借时）"), "GroupBox_rented", content);
    QGridLayout* g = gridOf(rentedGroup);
    licenceOut = display("Edit40", rentedGroup);
    licenceWent = tick("CheckBox7", QStringLiteral("随车"), rentedGroup);
    permitOut = display("Edit41", rentedGroup);
    permitWent = tick("CheckBox8", QStringLiteral("随车"), rentedGroup);
    policyOut = display("Edit39", rentedGroup);
    policyWent = tick("CheckBox10", QStringLiteral("随车"), rentedGroup);
    // Displays of the rental row: the operator cannot change them, and they
    // look so.
    for (QCheckBox* b : {licenceWent, permitWent, policyWent})
        b->setEnabled(false);
    startOdometer = display("Edit42", rentedGroup);
    start = display("Edit58", rentedGroup);
    due = display("Edit115", rentedGroup);
    const std::tuple<const char*, QLineEdit*, QCheckBox*> rows[] = {
        {"行 驶 证", licenceOut, licenceWent}, {"运 营 证", permitOut, permitWent},
        {"保 单 证", policyOut, policyWent},   {"码 表 数", startOdometer, nullptr},
        {"开走时间", start, nullptr},          {"应回时间", due, nullptr}};
    int r = 0;
    for (const auto& [caption, field, box] : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), rentedGroup), r, 0);
        // A field without a checkbox spans two columns, taking the place the box would occupy.
        g->addWidget(field, r, 1, 1, box ? 1 : 2);
        if (box)
            g->addWidget(box, r, 2);
        ++r;
    }
}

void RentedGroups::buildRenter(QWidget* content)
{
    renterGroup = group(QStringLiteral("租车人信息"), "GroupBox_renter", content);
    QGridLayout* g = gridOf(renterGroup);
    renterName = display("Edit52", renterGroup);
    renterSex = display("Edit57", renterGroup);
    renterId = display("Edit53", renterGroup);
    renterLicence = display("Edit54", renterGroup);
    renterPhone = display("Edit55", renterGroup);
    renterMobile = display("Edit56", renterGroup);
    const std::pair<const char*, QLineEdit*> rows[] = {{"姓    名", renterName},  {"性    别", renterSex},
                                                       {"身份证号", renterId},    {"驾驶证号", renterLicence},
                                                       {"固定电话", renterPhone}, {"随车电话", renterMobile}};
    int r = 0;
    for (const auto& [caption, field] : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), renterGroup), r, 0);
        g->addWidget(field, r, 1);
        ++r;
    }
    renterPhoto = new PhotoSlot(QStringLiteral("Image6"), kZoomHint, renterGroup);
    renterPhoto->setFixedSize(96, 120);
    // The renter's photo spans all six rows of column 2, aligned to the top, while column 1 takes
    // the spare width.
    g->addWidget(renterPhoto, 0, 2, 6, 1, Qt::AlignTop);
    g->setColumnStretch(1, 1);
}

void RentedGroups::buildRemarksAndPhotos(QWidget* content)
{
    remarksGroup = group(QStringLiteral("特别说明"), "GroupBox_remarks", content);
    remarks = new QPlainTextEdit(remarksGroup);
    remarks->setObjectName(QStringLiteral("Memo11"));
    remarks->setReadOnly(true);
    remarks->setMinimumHeight(60);
    auto* v = new QVBoxLayout(remarksGroup);
    v->setContentsMargins(6, 4, 6, 4);
    v->addWidget(remarks);

    photoGroup = group(QStringLiteral("车辆照片"), "GroupBox_photos", content);
    QGridLayout* g = gridOf(photoGroup);
    const char* names[] = {"Image24", "Image31", "Image32", "Image33", "Image34", "Image35"};
    for (int i = 0; i < 6; ++i) {
        auto* slot = new PhotoSlot(QString::fromLatin1(names[i]), kZoomHint, photoGroup);
        slot->setMinimumSize(80, 60);
        slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The six slots form two rows of three; for example, i = 4 goes to row 1, column 1.
        g->addWidget(slot, i / 3, i % 3);
        vehiclePhotos << slot;
    }
}

// ---- loading ---------------------------------------------------------------------------------

void RentedGroups::loadPlates()
{
    // The list is rebuilt from scratch.
    plate->clear();
    store::Query& q = *c_.general;
    store::Select sel;
    sel.table = kVehicles;
    sel.columns = {QStringLiteral("车牌号码")};
    // Only vehicles in the running state are listed, and grouping by plate lists each plate once.
    sel.eq(QStringLiteral("状态"), store::stateRunning());
    sel.groupBy = {QStringLiteral("车牌号码")};
    q.setSelect(sel);
    if (store::Status s = q.open(); !s)
        return warn(c_.dialogs, s.error());
    plate->addItems(q.firstColumn());
    // No plate is selected after loading.
    plate->setCurrentIndex(-1);
}

void RentedGroups::showPlaceholders()
{
    // Without placeholders the slots are left as they are.
    if (!c_.placeholders)
        return;
    for (PhotoSlot* slot : vehiclePhotos)
        showPlaceholder(slot, c_.placeholders->vehicle());
    showPlaceholder(renterPhoto, c_.placeholders->person());
}

void RentedGroups::clear()
{
    // Resetting loaded drops the terms and contract of the previous vehicle; the photos are not
    // touched here.
    loaded = {};
    for (QLineEdit* e : {type, brand, model, colour, engine, licenceOut, permitOut, policyOut, startOdometer, start, due,
                         renterName, renterSex, renterId, renterLicence, renterPhone, renterMobile})
        e->clear();
    for (QCheckBox* b : {licenceWent, permitWent, policyWent})
        b->setChecked(false);
    remarks->clear();
}

void RentedGroups::load(const QString& plateText)
{
    // The vehicle.
    store::Query& q = *c_.general;
    store::Select vehicle;
    vehicle.table = kVehicles;
    // The shown columns only: the owner's photo stays in the file.
    vehicle.columns = {QStringLiteral("汽车类型"), QStringLiteral("汽车品牌"),   QStringLiteral("汽车型号"),
                       QStringLiteral("车身主色"), QStringLiteral("发动机号"),   QStringLiteral("行驶证号"),
                       QStringLiteral("运营证号"), QStringLiteral("保单证号"),   QStringLiteral("车辆备注"),
                       QStringLiteral("当前合同编号"), QStringLiteral("当前租车人编号")};
    for (const char* column : kVehiclePhotoColumns)
        vehicle.columns << QString::fromUtf8(column);
    // Found by its plate alone and the rented row picked here: with both
    // conditions the file's planner may take the state's index and read
    // every rented vehicle's row.
    vehicle.columns << QStringLiteral("状态");
    vehicle.eq(QStringLiteral("车牌号码"), plateText);
    q.setSelect(vehicle);
    if (store::Status s = q.open(); !s)
        return warn(c_.dialogs, s.error());
    bool rented = false;
    // The first row with the plate that is in the running state is used; with none, no vehicle
    // field is written.
    for (q.first(); !q.eof(); q.next())
        if (q.text(QStringLiteral("状态")) == store::stateRunning()) {
            rented = true;
            break;
        }
    QString renter;
    bool vehicleShown = false;
    bool renterShown = false;
    if (rented) {
        // The photos first: they decode while the fields are filled in.
        for (int i = 0; i < 6; ++i)
            showPhoto(vehiclePhotos[i], q, QString::fromUtf8(kVehiclePhotoColumns[i]), c_.placeholders->vehicle());
        type->setText(q.text(QStringLiteral("汽车类型")));
        brand->setText(q.text(QStringLiteral("汽车品牌")));
        model->setText(q.text(QStringLiteral("汽车型号")));
        colour->setText(q.text(QStringLiteral("车身主色")));
        engine->setText(q.text(QStringLiteral("发动机号")));
        licenceOut->setText(q.text(QStringLiteral("行驶证号")));
        permitOut->setText(q.text(QStringLiteral("运营证号")));
        policyOut->setText(q.text(QStringLiteral("保单证号")));
        remarks->setPlainText(q.text(QStringLiteral("车辆备注")));
        vehicleShown = true;
        // The contract and renter numbers key the two reads that follow.
        loaded.contract = q.text(QStringLiteral("当前合同编号"));
        renter = q.text(QStringLiteral("当前租车人编号"));
    }

    // The renter, before the rental's terms: the photo decodes meanwhile.
    if (!renter.isEmpty()) {
        store::Select who;
        who.table = kRenters;
        who.columns = {QStringLiteral("姓名"),     QStringLiteral("性别"),     QStringLiteral("身份证号"),
                       QStringLiteral("驾驶证号"), QStringLiteral("联系电话"), QStringLiteral("本人手机"),
                       QStringLiteral("租车人照片")};
        who.eq(QStringLiteral("租车人编号"), renter);
        q.setSelect(who);
        if (store::Status s = q.open(); !s)
            return warn(c_.dialogs, s.error());
        // A renter number without a row leaves the renter fields unwritten, and the renter's photo
        // gets the placeholder.
        if (q.rowCount() > 0) {
            showPhoto(renterPhoto, q, QStringLiteral("租车人照片"), c_.placeholders->person());
            renterShown = true;
            renterName->setText(q.text(QStringLiteral("姓名")));
            renterSex->setText(q.text(QStringLiteral("性别")));
            renterId->setText(q.text(QStringLiteral("身份证号")));
            renterLicence->setText(q.text(QStringLiteral("驾驶证号")));
            renterPhone->setText(q.text(QStringLiteral("联系电话")));
            renterMobile->setText(q.text(QStringLiteral("本人手机")));
        }
    }
    // The open rental.
    if (!loaded.contract.isEmpty()) {
        store::Select rental;
        rental.table = kRentals;
        rental.columns = {QStringLiteral("开始码表数"), QStringLiteral("开走时间"),   QStringLiteral("应回时间"),
                          QStringLiteral("行驶证_随车"), QStringLiteral("运营证_随车"), QStringLiteral("保单证_随车"),
                          QStringLiteral("计费单位"),   QStringLiteral("租用时间"),   QStringLiteral("单位计费"),
                          QStringLiteral("规定里程"),   QStringLiteral("超程单价"),   QStringLiteral("超时单价"),
                          QStringLiteral("预收租金"),   QStringLiteral("规则_时"),    QStringLiteral("规则_分")};
        // A rental of this contract with no return time is the open one.
        rental.eq(QStringLiteral("合同编号"), loaded.contract).isNull(QStringLiteral("归还时间"));
        q.setSelect(rental);
        if (store::Status s = q.open(); !s)
            return warn(c_.dialogs, s.error());
        if (q.rowCount() > 0) {
            startOdometer->setText(q.text(QStringLiteral("开始码表数")));
            start->setText(q.text(QStringLiteral("开走时间")));
            due->setText(q.text(QStringLiteral("应回时间")));
            // The stored yes or no texts become the three disabled checkboxes.
            licenceWent->setChecked(store::isYes(q.text(QStringLiteral("行驶证_随车"))));
            permitWent->setChecked(store::isYes(q.text(QStringLiteral("运营证_随车"))));
            policyWent->setChecked(store::isYes(q.text(QStringLiteral("保单证_随车"))));
            // The terms are kept as text; readTerms checks them when a charge is computed.
            loaded.unit = q.text(QStringLiteral("计费单位"));
            loaded.length = q.text(QStringLiteral("租用时间"));
            loaded.unitPrice = q.text(QStringLiteral("单位计费"));
            loaded.allowed = q.text(QStringLiteral("规定里程"));
            loaded.excessPrice = q.text(QStringLiteral("超程单价"));
            loaded.overtimePrice = q.text(QStringLiteral("超时单价"));
            loaded.prepaid = q.text(QStringLiteral("预收租金"));
            loaded.graceHours = q.text(QStringLiteral("规则_时"));
            loaded.graceMinutes = q.text(QStringLiteral("规则_分"));
        }
    }

    // The shared query is closed on this path; an earlier failure returns after its warning
    // without reaching this line.
    q.close();
    // A vehicle or renter that was not found gets placeholders, so photos of an earlier load do
    // not stay on screen.
    if (!vehicleShown)
        for (PhotoSlot* slot : vehiclePhotos)
            showPlaceholder(slot, c_.placeholders->vehicle());
    if (!renterShown)
        showPlaceholder(renterPhoto, c_.placeholders->person());
}

// ---- the terms as numbers ------------------------------------------------------------------

std::optional<charges::Terms> RentedGroups::readTerms()
{
    charges::Terms t;
    // The unit is copied unchecked; the charges compare it with "天" and "时".
    t.unit = loaded.unit;
    // whole and names line up by index. The sixth entry has no loaded text and is read from the
    // startOdometer field, which askStartOdometer may have rewritten.
    const std::pair<const QString*, qint64*> whole[] = {
        {&loaded.length, &t.length},         {&loaded.unitPrice, &t.unitPrice},
        {&loaded.allowed, &t.allowed},       {&loaded.overtimePrice, &t.overtimePrice},
        {&loaded.prepaid, &t.prepaid},       {nullptr, &t.startOdometer}};
    const QString names[] = {QStringLiteral("租用时间"), QStringLiteral("单位计费"), QStringLiteral("规定里程"),
                             QStringLiteral("超时单价"), QStringLiteral("预收租金"), QStringLiteral("开始码表数")};
    for (int i = 0; i < 6; ++i) {
        const QString text = whole[i].first ? *whole[i].first : startOdometer->text();
        std::optional<qint64> n = charges::wholeNumber(text);
        // Only the start odometer is asked for again, and only while a contract is loaded; any
        // other bad term stops with a warning that names it.
        if (!n && !whole[i].first && !loaded.contract.isEmpty()) {
            n = askStartOdometer(text);
            if (!n)
                return std::nullopt;
        }
        if (!n) {
            warn(c_.dialogs, QStringLiteral("租车记录的“%1”（%2）不是整数，无法计算，请核对！   ").arg(names[i], text));
            return std::nullopt;
        }
        *whole[i].second = *n;
    }
    // The excess price is an exact decimal, not a whole number, so it is parsed separately.
    const std::optional<charges::Price> price = charges::Price::parse(loaded.excessPrice);
    if (!price) {
        warn(c_.dialogs,
             QStringLiteral("租车记录的“超程单价”（%1）不是数字，无法计算，请核对！   ").arg(loaded.excessPrice));
        return std::nullopt;
    }
    t.excessPrice = *price;
    const std::pair<QLineEdit*, QDateTime*> moments[] = {{start, &t.start}, {due, &t.due}};
    const QString momentNames[] = {QStringLiteral("开走时间"), QStringLiteral("应回时间")};
    for (int i = 0; i < 2; ++i) {
        *moments[i].second = store::parseDateTimeText(moments[i].first->text());
        if (!moments[i].second->isValid()) {
            warn(c_.dialogs, QStringLiteral("租车记录的“%1”（%2）不是有效的时间，无法计算，请核对！   ")
                                 .arg(momentNames[i], moments[i].first->text()));
            return std::nullopt;
        }
    }
    return t;
}

// A start odometer stored as something else than a whole number: the
// operator types the reading at the rental's start, which the return then
// uses and stores with the rental; cancelled, the message says what to
// correct.
std::optional<qint64> RentedGroups::askStartOdometer(const QString& stored)
{
    const std::optional<QString> typed = c_.dialogs->input(
        kTitle, QStringLiteral("合同%1的开始码表数（%2）不是整数。\n请输入车辆租出时的码表数（整数），还车时一并保存：")
                    .arg(loaded.contract, stored));
    // Cancelling the input warns about the stored value and stops the computation.
    if (!typed) {
        warn(c_.dialogs,
             QStringLiteral("租车记录的“开始码表数”（%1）不是整数，无法计算，请核对！   ").arg(stored));
        return std::nullopt;
    }
    const std::optional<qint64> n = charges::wholeNumber(*typed);
    // The typed value must be a whole number that is not negative and does not start with "+".
    if (!n || *n < 0 || typed->trimmed().startsWith(QLatin1Char('+'))) {
        warn(c_.dialogs, QStringLiteral("输入的开始码表数（%1）不是整数，无法计算，请核对！   ").arg(*typed));
        return std::nullopt;
    }
    // The field gets the normalised number, so later reads of the terms take it directly without
    // asking again.
    startOdometer->setText(QString::number(*n));
    // startOdometerTyped marks the value as typed for the code that stores the rental.
    loaded.startOdometerTyped = true;
    return n;
}
