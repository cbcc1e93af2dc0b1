/*
 * Builds the registration desk: a scrollable grid of the vehicle, owner and photo groups plus the
 * owner's terms groups, two hidden buttons that run the save and the print, and a
 * VehicleDictionaries given the pickers and their captions. Recall mode lives in the save button's
 * text: "保存" means a new plate, and "确定" is set when the recall list opens or a stored vehicle is
 * loaded; recallMode and plate read that text. A recall runs Label101Click, then ComboBox27Select,
 * then LoadRecalledVehicle, which reads the row left open on the context's general query. contract
 * gathers the shown fields for the page that Button5Click prints.
 */
#include "registrationpanel.h"
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "ownertermsgroups.h"
#include "pageprinter.h"
#include "pages.h"
#include "settings.h"
#include "panelreset.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "vehicledictionaries.h"

#include <QCheckBox>
#include <QScopedValueRollback>
#include <QTimer>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Title of every message and question box this desk opens through warn, inform and ask.
const QString kTitle = QStringLiteral("提示信息");

} // namespace

RegistrationPanel::RegistrationPanel(const DeskContext& context, QWidget* parent) : DeskPanel(parent), c_(context)
{
    setObjectName(QStringLiteral("Panel21"));
    // The desk fits 1024x768; on a smaller window it scrolls instead of
    // letting its groups overlap.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox21"));
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget the content grows with the viewport, and scroll bars appear only
    // when the viewport is smaller than the grid needs.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("Panel21_content"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    frame->addWidget(scroll);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // These builds come before every later line of the constructor, which reads the field pointers
    // and looks up the caption labels by object name.
    buildVehicleGroup(grid);
    buildOwnerGroup(grid);
    buildPhotoGroups(grid);

    terms_ = new OwnerTerms(this);
    // The terms groups take column 1, rows 1 and 2.
    grid->addWidget(terms_->termsGroup(), 1, 1);
    grid->addWidget(terms_->settlementGroup(), 2, 1);
    // A share entered in the terms saves as the save button would, then asks the main window to
    // set the thumbnail counter back to "0".
    connect(terms_, &OwnerTerms::shareEntered, this, [this] {
        Button19Click();
        emit thumbnailCounterReset();
    });
    connect(terms_, &OwnerTerms::beep, this, [this] { c_.dialogs->beep(); });
    // Columns split spare width 3:3:4, so column 2 gets 40%; the three rows share height equally.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 4);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);

    // Never shown, but still needed: its text is the recall flag that recallMode reads.
    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("Button19"));
    save_->hide();
    connect(save_, &QPushButton::clicked, this, &RegistrationPanel::Button19Click);
    printButton_ = new QPushButton(QStringLiteral("打印"), this);
    printButton_->setObjectName(QStringLiteral("Button5"));
    printButton_->hide();
    connect(printButton_, &QPushButton::clicked, this, &RegistrationPanel::Button5Click);

    // The pickers and captions VehicleDictionaries works on; findChild gives null for a caption
    // whose object name is not found.
    DictionaryFields f;
    f.region = region_;
    f.tail = tail_;
    f.regionAdd = regionAdd_;
    f.licence = licence_;
    f.type = type_;
    f.brand = brand_;
    f.model = model_;
    f.colour = colour_;
    f.fuel = fuel_;
    f.band = band_;
    f.typeLabel = findChild<QLabel*>(QStringLiteral("Label102"));
    f.brandLabel = findChild<QLabel*>(QStringLiteral("Label103"));
    f.modelLabel = findChild<QLabel*>(QStringLiteral("Label104"));
    f.colourLabel = findChild<QLabel*>(QStringLiteral("Label107"));
    f.fuelLabel = findChild<QLabel*>(QStringLiteral("Label108"));
    f.bandLabel = findChild<QLabel*>(QStringLiteral("Label105"));
    f.odometer = odometer_;
    f.recall = recall_;
    dictionaries_ = new VehicleDictionaries(f, c_.dictionary, c_.dialogs, c_.clock, this);
}


// ---- hidden fields, placeholders, reset ---------------------------------------------------

void RegistrationPanel::clearHiddenFields()
{
    // Only the hidden values are emptied here; the shown fields are cleared by
    // ResetRegistrationPanel.
    consignmentNumber_.clear();
    vehicleMarker_.clear();
    ownerMarker_.clear();
    storedState_.clear();
    terms_->clearPositions();
}

void RegistrationPanel::showPlaceholders()
{
    // A placeholder file that cannot be decoded is reported once per
    // command (the panel reset and the desk's reset both load them); the
    // slots keep what they showed.
    QString error;
    QStringList broken;
    bool ok = true;
    // setBytes is called before "&& ok", so every slot is tried even after a failure; a single
    // message covers all vehicle slots and carries the last error text.
    for (PhotoSlot* s : vehiclePhotos_ + thumbnails_)
        ok = s->setBytes(c_.placeholders->vehicle(), &error) && ok;
    if (!ok)
        broken << QStringLiteral("无法显示图片 data/sys000.jpg：%1").arg(error);
    if (!ownerPhoto_->setBytes(c_.placeholders->person(), &error))
        broken << QStringLiteral("无法显示图片 data/sys001.jpg：%1").arg(error);
    // Nothing is told when every picture decoded, or when this turn of the event loop has already
    // told it.
    if (broken.isEmpty() || placeholderReported_)
        return;
    placeholderReported_ = true;
    // The flag clears once control returns to the event loop, so the second load in one command
    // stays silent while the next command reports again.
    QTimer::singleShot(0, this, [this] { placeholderReported_ = false; });
    for (const QString& text : broken)
        warn(text);
}

// Any text but "保存" counts as recall.
bool RegistrationPanel::recallMode() const { return save_->text() != QStringLiteral("保存"); }

QString RegistrationPanel::plate() const
{
    // In recall mode the plate is the recall list's text; otherwise store::plateNumber builds it
    // from the region and the tail in capitals.
    return recallMode() ? recall_->currentText()
                        : store::plateNumber(region_->currentText(), tail_->text().toUpper());
}

void RegistrationPanel::prepare()
{
    // The reset leaves consignmentNumber_ alone, so the number loaded with the dictionaries
    // survives it.
    tail_->setFocus();
    ResetRegistrationPanel();
    consignmentNumber_ = dictionaries_->LoadDictionaries();
}

// Puts the desk back to new-plate mode: pickers with no selection, region on its first entry when
// the list has any, papers boxes unticked, terms reset, placeholders shown. consignmentNumber_ and
// storedState_ are kept, and the recall list stays as it was.
void RegistrationPanel::ResetRegistrationPanel()
{
    save_->setText(QStringLiteral("保存"));
    for (QLineEdit* e : {tail_, licence_, idCard_, licenceNo_, areaCode_, phone_, mobile_, engine_, odometer_, policy_,
                         permit_, ownerName_})
        e->clear();
    vehicleMarker_.clear();
    ownerMarker_.clear();
    for (QPlainTextEdit* m : {restrictions_, remarks_, inspection_, notes_})
        m->clear();
    for (QComboBox* p : {type_, brand_, model_, colour_, fuel_, band_})
        p->setCurrentIndex(-1);
    if (region_->count() > 0)
        region_->setCurrentIndex(0);
    sex_->setCurrentIndex(-1);
    for (QCheckBox* b : {licenceBox_, policyBox_, permitBox_})
        b->setChecked(false);
    terms_->reset();
    showPlaceholders();
}


// ---- plate entry and recall ----------------------------------------------------------------

bool RegistrationPanel::plateStateMessage(const QString& plate)
{
    // A nested call while a check is under way returns true without querying; the rollback below
    // puts the flag back to false on every return.
    if (checkingPlate_)
        return true;
    const QScopedValueRollback<bool> busy(checkingPlate_, true);
    store::Query& q = *c_.general;
    store::Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.columns = {QStringLiteral("状态")};
    sel.eq(QStringLiteral("车牌号码"), plate);
    q.setSelect(sel);
    // A failed query is told and counts as a refusal.
    if (store::Status s = q.open(); !s) {
        warn(s.error());
        return true;
    }
    // No row, or more than one, means the plate is not refused.
    if (q.rowCount() != 1)
        return false;
    const QString state = q.text(QStringLiteral("状态"));
    QString text;
    if (state == store::stateRunning())
        text = QStringLiteral("此车辆正处在租赁过程中，请查看记录！   ");
    else if (state == store::stateWaiting())
        text = QStringLiteral("此车辆正处在待租过程中，请查看记录！   ");
    else if (state == store::stateStopping())
        text = QStringLiteral("此车辆以前登记过，选择车牌号即可显示信息！   ");
    else
        return false;
    // For example a stopped vehicle: the message is told, region and tail are emptied, focus goes
    // to region, and the result is true.
    warn(text);
    region_->setCurrentIndex(-1);
    tail_->clear();
    region_->setFocus();
    return true;
}

void RegistrationPanel::Edit18Exit()
{
    // Runs only for a typed tail in new-plate mode; the result is unused, since the check's
    // message and clearing do the work.
    if (!tail_->text().isEmpty() && !recallMode())
        plateStateMessage(region_->currentText() + tail_->text().toUpper());
}

void RegistrationPanel::leaveRecall()
{
    ResetRegistrationPanel();
    recall_->hide();
    region_->setFocus();
}

void RegistrationPanel::Label101Click()
{
    // Toggles: an open recall list is closed back to plate entry, and the reset has already put
    // the save text back to "保存".
    const bool wasRecall = !recall_->isHidden();
    ResetRegistrationPanel();
    if (wasRecall) {
        recall_->hide();
        region_->setFocus();
        return;
    }
    save_->setText(QStringLiteral("确定"));
    // The list is laid over the whole rectangle of region_'s parent widget, with no selection,
    // raised above its siblings.
    recall_->setGeometry(region_->parentWidget()->rect());
    recall_->setCurrentIndex(-1);
    recall_->show();
    recall_->raise();
    recall_->setFocus();
}

void RegistrationPanel::ComboBox27Select()
{
    store::Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.eq(QStringLiteral("车牌号码"), recall_->currentText());
    c_.general->setSelect(sel);
    // A query error is told and the desk stays in recall mode; only a wrong row count leaves it.
    if (store::Status s = c_.general->open(); !s) {
        warn(s.error());
        return;
    }
    if (c_.general->rowCount() != 1) {
        warn(QStringLiteral("请正确选择汽车牌号！   "));
        leaveRecall();
        return;
    }
    // LoadRecalledVehicle reads the row open on c_.general, so nothing may reuse that query in
    // between.
    LoadRecalledVehicle();
    odometer_->setFocus();
}

void RegistrationPanel::LoadRecalledVehicle()
{
    const store::Query& q = *c_.general;
    const QString plate = q.text(QStringLiteral("车牌号码"));
    ResetRegistrationPanel();
    const QStringList photoColumns = {"车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6"};
    // A stored photo that cannot be shown is told and stays in its slot
    // as stored, so a save writes it back unchanged.
    QString error;
    QStringList unreadable;
    // Column i goes to vehiclePhotos_[i], so six vehicle slots are needed; each unreadable column
    // is named with its error.
    for (int i = 0; i < 6; ++i)
        if (!photos::ShowPhotoOrPlaceholder(q, photoColumns[i], vehiclePhotos_[i], c_.placeholders->vehicle(), &error))
            unreadable << QStringLiteral("%1：%2").arg(photoColumns[i], error);
    // The owner's photo with them: the pictures decode while the fields
    // are filled in.
    if (!photos::ShowPhotoOrPlaceholder(q, QStringLiteral("车主照片"), ownerPhoto_, c_.placeholders->person(), &error))
        unreadable << QStringLiteral("车主照片：%1").arg(error);
    // In recall mode the plate comes from recall_, so region and tail are emptied, and recall_ is
    // set to the stored plate when its list holds it.
    region_->setCurrentIndex(-1);
    tail_->clear();
    const int at = recall_->findText(plate);
    if (at >= 0)
        recall_->setCurrentIndex(at);

    licence_->setText(q.text(QStringLiteral("行驶证号")));
    engine_->setText(q.text(QStringLiteral("发动机号")));
    const std::pair<QComboBox*, const char*> shown[] = {
        {type_, "汽车类型"}, {brand_, "汽车品牌"}, {model_, "汽车型号"},
        {colour_, "车身主色"}, {fuel_, "燃油类型"}, {band_, "使用年限"},
    };
    for (const auto& [picker, column] : shown) {
        // The stored text is shown even if the list no longer holds it.
        const QString text = q.text(QString::fromUtf8(column));
        // A stored brand missing from the list is appended and selected at count-1; an empty
        // stored text leaves index -1, no selection.
        int index = picker->findText(text);
        if (index < 0 && !text.isEmpty()) {
            picker->addItem(text);
            index = picker->count() - 1;
        }
        picker->setCurrentIndex(index);
    }
    policy_->setText(q.text(QStringLiteral("保单证号")));
    permit_->setText(q.text(QStringLiteral("运营证号")));
    remarks_->setPlainText(q.text(QStringLiteral("车辆备注")));
    restrictions_->setPlainText(q.text(QStringLiteral("租借备注")));
    inspection_->setPlainText(q.text(QStringLiteral("说明1")));
    notes_->setPlainText(q.text(QStringLiteral("说明2")));
    if (!unreadable.isEmpty())
        warn(QStringLiteral("以前登记的照片无法显示，保存时保留原有照片数据：\n") + unreadable.join(QLatin1Char('\n')));
    ownerName_->setText(q.text(QStringLiteral("车主姓名")));
    const QString sex = q.text(QStringLiteral("车主性别"));
    // "男" selects 0, "女" selects 1, anything else leaves no selection.
    sex_->setCurrentIndex(sex == QStringLiteral("男") ? 0 : sex == QStringLiteral("女") ? 1 : -1);
    terms_->restore(q);
    idCard_->setText(q.text(QStringLiteral("车主身份证号")));
    licenceNo_->setText(q.text(QStringLiteral("车主驾驶证号")));
    areaCode_->setText(q.text(QStringLiteral("车主家庭电话_区号")));
    phone_->setText(q.text(QStringLiteral("车主家庭电话_电话")));
    mobile_->setText(q.text(QStringLiteral("车主手机")));
    storedState_ = q.text(QStringLiteral("状态"));
    // Told on every recall, after the photo warning if there is one.
    warn(QStringLiteral("下面显示的信息是以前登记的，请重新抄录码表数    \n并逐项核对相关信息！"));
    // The reset above set "保存"; this restores recall mode.
    save_->setText(QStringLiteral("确定"));
}

// ---- papers boxes ------------------------------------------------------------------------

void RegistrationPanel::papersBoxTicked(QCheckBox* box, QLineEdit* number)
{
    // The tick stands only when its number is filled; otherwise it is taken back and focus goes to
    // the number.
    if (!number->text().isEmpty())
        return;
    warn(QStringLiteral("随车证件，请详细登记！   "));
    box->setChecked(false);
    number->setFocus();
}

// ---- save ------------------------------------------------------------------------------

void RegistrationPanel::warn(const QString& text, QWidget* focus)
{
    c_.dialogs->message(kTitle, text);
    // Focus moves only after the message returns.
    if (focus)
        focus->setFocus();
}

void RegistrationPanel::inform(const QString& text)
{
    c_.dialogs->message(kTitle, text, Dialogs::Icon::Information);
}

bool RegistrationPanel::ask(const QString& text) { return c_.dialogs->question(kTitle, text); }

pages::ConsignmentContract RegistrationPanel::contract() const
{
    pages::ConsignmentContract page;
    page.number = consignmentNumber_;
    page.ownerName = ownerName_->text();
    page.idCard = idCard_->text();
    // For example "010" and "1234567" give "010-1234567"; both empty give "-".
    page.phone = areaCode_->text() + QLatin1Char('-') + phone_->text();
    page.mobile = mobile_->text();
    page.plate = plate();
    const auto allowed = [](bool on) { return on ? QStringLiteral("允许") : QStringLiteral("不允许"); };
    page.hourly = allowed(terms_->box(OwnerTerms::Hourly)->isChecked());
    page.hourlyPrice = terms_->price(OwnerTerms::Hourly)->currentText();
    page.hourlyKm = terms_->limit(OwnerTerms::Hourly)->currentText();
    page.daily = allowed(terms_->box(OwnerTerms::Daily)->isChecked());
    page.dailyPrice = terms_->price(OwnerTerms::Daily)->currentText();
    page.dailyKm = terms_->limit(OwnerTerms::Daily)->currentText();
    page.excessPrice = terms_->price(OwnerTerms::Excess)->currentText();
    page.overtimePrice = terms_->price(OwnerTerms::Overtime)->currentText();
    page.storageFee = terms_->price(OwnerTerms::Parking)->currentText();
    // The last ticked code wins: with 2 and 4 ticked the page shows "(4)"; with none ticked method
    // keeps its default.
    for (int code = 1; code <= 4; ++code)
        if (terms_->method(code)->isChecked())
            page.method = QStringLiteral("(%1)").arg(code);
    page.share2 = terms_->share(1)->currentText();
    page.share3 = terms_->share(2)->currentText();
    page.date = store::dateText(c_.clock->now().date());
    return page;
}

void RegistrationPanel::Button5Click()
{
    pages::ConsignmentContract page = contract();
    const pages::CompanyTexts company = pages::CompanyTexts::from(*c_.settings);
    // The photo is decoded only as large as the page's box needs, on a
    // thread of its own while the operator answers the print question.
    // Brought to the box's size there too, once rather than at each drawing.
    std::shared_future<QImage> photo =
        vehiclePhotos_.first()->fullImageAsync(pages::photoBoxPixels(), pages::atPhotoBoxSize);
    printing::printSequence(c_.dialogs, c_.printer,
                            QStringLiteral("打印存车合同吗？（请确定打印机安装正确并有A4纸张！）    "),
                            QStringLiteral("车辆代存代租合同书_") + page.plate,
                            [&](QPainter& painter, double dotsPerMm) {
                                // The drawing may run more than once; get() is waited on at the
                                // first drawing, and later ones reuse page.photo. The lambda
                                // captures locals by reference, so it is valid only while
                                // printSequence runs.
                                if (page.photo.isNull())
                                    page.photo = photo.get();
                                pages::drawConsignmentContract(painter, dotsPerMm, company, page);
                            },
                            page.number + QStringLiteral("_车辆代存代租合同书"));
}

bool RegistrationPanel::print()
{
    // Always true: the desk has a page to print even when the operator declines.
    Button5Click();
    return true;
}

