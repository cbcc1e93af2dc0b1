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

const QString kTitle = QStringLiteral("提示信息");
const QStringList kPhotoColumns = {QStringLiteral("车辆照片"),  QStringLiteral("车辆照片2"), QStringLiteral("车辆照片3"),
                                   QStringLiteral("车辆照片4"), QStringLiteral("车辆照片5"), QStringLiteral("车辆照片6")};

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

using form::group;

QPlainTextEdit* memo(const char* name, bool readOnly, QWidget* parent)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(readOnly);
    m->setMinimumHeight(48);
    return m;
}

// A papers box that only shows whether the paper went with the vehicle; it
// looks as unchangeable as it is.
QCheckBox* displayBox(const char* name, QWidget* parent)
{
    auto* b = new QCheckBox(QStringLiteral("随车"), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setEnabled(false);
    return b;
}

} // namespace

SettlementDesk::SettlementDesk(const DeskContext& context, QWidget* parent) : DeskPanel(parent), c_(context)
{
    setObjectName(QStringLiteral("Panel24"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Below 1024x768 the desk scrolls; above it the groups share the room.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox_settlement"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("settlementBody"));
    scroll->setWidget(body);

    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    auto* left = new QWidget(body);
    left->setObjectName(QStringLiteral("settlementLeft"));
    leftColumn_ = new QVBoxLayout(left);
    leftColumn_->setContentsMargins(0, 0, 0, 0);
    leftColumn_->setSpacing(4);
    vehicleGroup_ = buildVehicleGroup();
    grid->addWidget(left, 0, 0, 2, 1);

    auto* photoGroup = group(QStringLiteral("车辆照片"), "GroupBox_settlementPhoto", body);
    auto* photoLay = new QVBoxLayout(photoGroup);
    photoLay->setContentsMargins(6, 4, 6, 6);
    vehiclePhoto_ = new PhotoSlot(QStringLiteral("Image7"),
                                  QStringLiteral("左击:循环显示车辆照片/右击:放在显示本张照片"), photoGroup);
    vehiclePhoto_->setMinimumSize(224, 168);
    vehiclePhoto_->setMaximumSize(600, 450);
    photoLay->addWidget(vehiclePhoto_);
    grid->addWidget(photoGroup, 0, 1);
    grid->addWidget(buildOwnerGroup(), 1, 1);

    auto* notes = new QWidget(body);
    auto* notesLay = new QVBoxLayout(notes);
    notesLay->setContentsMargins(0, 0, 0, 0);
    notesLay->setSpacing(4);
    const struct { const char* title; const char* group; const char* name; bool readOnly; QPlainTextEdit** target; } memos[] = {
        {"特别说明", "GroupBox_remarks", "Memo4", true, &remarks_},
        {"租借限制", "GroupBox_restrictions", "Memo6", true, &restrictions_},
        {"验车记录(1)", "GroupBox_inspection1", "Memo8", false, &inspection1_},
        {"验车记录(2)", "GroupBox_inspection2", "Memo12", false, &inspection2_},
    };
    for (const auto& m : memos) {
        auto* g = group(QString::fromUtf8(m.title), m.group, notes);
        auto* lay = new QVBoxLayout(g);
        lay->setContentsMargins(6, 2, 6, 4);
        *m.target = memo(m.name, m.readOnly, g);
        lay->addWidget(*m.target);
        memoGroups_ << g;
    }
    memoColumn_ = notesLay;
    arrange(false);
    grid->addWidget(notes, 0, 2, 2, 1);

    grid->addWidget(buildAccountGroup(), 2, 0, 1, 2);
    grid->addWidget(buildAmountGroup(), 2, 2);
    // The vehicle photo takes the height a large screen offers.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 4);
    grid->setColumnStretch(2, 3);
    grid->setRowStretch(0, 1);

    confirmButton_ = new QPushButton(QStringLiteral("确定"), this);
    confirmButton_->setObjectName(QStringLiteral("Button28"));
    confirmButton_->hide();
    connect(confirmButton_, &QPushButton::clicked, this, &SettlementDesk::Button28Click);
    printButton_ = new QPushButton(QStringLiteral("打印"), this);
    printButton_->setObjectName(QStringLiteral("Button29"));
    printButton_->hide();
    connect(printButton_, &QPushButton::clicked, this, &SettlementDesk::Button29Click);

    showAmount(settlement::amountText(0));
}

void SettlementDesk::arrange(bool tall)
{
    if (tall_ == int(tall))
        return;
    tall_ = int(tall);
    for (QVBoxLayout* column : {leftColumn_, memoColumn_})
        while (QLayoutItem* item = column->takeAt(0))
            delete item;
    // Alone, the vehicle group takes the column's height; with the memos
    // under it, it keeps the height of its fields.
    leftColumn_->addWidget(vehicleGroup_, tall ? 0 : 1);
    for (int i = 0; i < memoGroups_.size(); ++i)
        (tall && i < 2 ? leftColumn_ : memoColumn_)->addWidget(memoGroups_[i], 1);
}

void SettlementDesk::resizeEvent(QResizeEvent* event)
{
    arrange(height() >= 850);
    DeskPanel::resizeEvent(event);
}

QLineEdit* SettlementDesk::shownField(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

QWidget* SettlementDesk::buildVehicleGroup()
{
    auto* g = group(QStringLiteral("检索汽车"), "GroupBox_settlementVehicle", this);
    auto* lay = new QGridLayout(g);
    lay->setContentsMargins(6, 4, 6, 4);
    lay->setVerticalSpacing(4);
    lay->setHorizontalSpacing(4);

    plate_ = new QComboBox(g);
    plate_->setObjectName(QStringLiteral("ComboBox18"));
    plate_->setToolTip(QStringLiteral("点击选择即可，不可直接输入"));
    plate_->setMaxVisibleItems(15);
    plate_->setMinimumWidth(110);
    connect(plate_, &QComboBox::activated, this, &SettlementDesk::ComboBox18Select);
    lay->addWidget(caption(QStringLiteral("汽车牌号"), g), 0, 0);
    lay->addWidget(plate_, 0, 1, 1, 2);

    const struct { const char *caption, *name; QLineEdit** target; } fields[] = {
        {"汽车类型", "Edit66", &type_},  {"汽车品牌", "Edit67", &brand_},     {"汽车型号", "Edit68", &model_},
        {"车身主色", "Edit69", &colour_}, {"发动机号", "Edit70", &engine_},   {"燃油类型", "Edit72", &fuel_},
        {"原码表数", "Edit4", &startShown_}, {"现码表数", "Edit5", &endShown_},
    };
    int row = 1;
    for (const auto& f : fields) {
        *f.target = shownField(f.name, g);
        lay->addWidget(caption(QString::fromUtf8(f.caption), g), row, 0);
        lay->addWidget(*f.target, row, 1, 1, 2);
        ++row;
    }
    const struct { const char *caption, *name, *box; QLineEdit** target; QCheckBox** boxTarget; } papers[] = {
        {"行驶证号", "Edit73", "CheckBox16", &licence_, &licenceBox_},
        {"保单证号", "Edit77", "CheckBox17", &policy_, &policyBox_},
        {"运营证号", "Edit71", "CheckBox18", &permit_, &permitBox_},
    };
    for (const auto& p : papers) {
        *p.target = shownField(p.name, g);
        *p.boxTarget = displayBox(p.box, g);
        lay->addWidget(caption(QString::fromUtf8(p.caption), g), row, 0);
        lay->addWidget(*p.target, row, 1);
        lay->addWidget(*p.boxTarget, row, 2);
        ++row;
    }
    lay->setRowStretch(row, 1);
    lay->setColumnStretch(1, 1);
    return g;
}

QWidget* SettlementDesk::buildOwnerGroup()
{
    auto* g = group(QStringLiteral("车主信息"), "GroupBox_settlementOwner", this);
    auto* lay = new QGridLayout(g);
    lay->setContentsMargins(6, 4, 6, 4);
    lay->setVerticalSpacing(4);
    lay->setHorizontalSpacing(4);
    const struct { const char *caption, *name; QLineEdit** target; } fields[] = {
        {"姓    名", "Edit74", &ownerName_}, {"性    别", "Edit75", &sex_},    {"身份证号", "Edit76", &idCard_},
        {"驾驶证号", "Edit78", &licenceNo_}, {"家庭电话", "Edit79", &phone_}, {"本人手机", "Edit80", &mobile_},
    };
    int row = 0;
    for (const auto& f : fields) {
        *f.target = shownField(f.name, g);
        lay->addWidget(caption(QString::fromUtf8(f.caption), g), row, 0);
        lay->addWidget(*f.target, row, 1);
        ++row;
    }
    ownerPhoto_ = new PhotoSlot(QStringLiteral("Image8"), QStringLiteral("左击或右击:放大显示车主照片"), g);
    ownerPhoto_->setFixedSize(84, 105);
    lay->addWidget(ownerPhoto_, 0, 2, 6, 1, Qt::AlignTop);
    lay->setRowStretch(row, 1);
    lay->setColumnStretch(1, 1);

    connect(vehiclePhoto_, &PhotoSlot::leftClicked, this, &SettlementDesk::Image7Click);
    connect(vehiclePhoto_, &PhotoSlot::rightPressed, this, [this] { zoom(vehiclePhoto_); });
    connect(ownerPhoto_, &PhotoSlot::leftClicked, this, [this] { zoom(ownerPhoto_); });
    connect(ownerPhoto_, &PhotoSlot::rightPressed, this, [this] { zoom(ownerPhoto_); });
    return g;
}

QWidget* SettlementDesk::buildAccountGroup()
{
    auto* g = group(QStringLiteral("帐务结算"), "GroupBox_account", this);
    auto* lay = new QGridLayout(g);
    lay->setContentsMargins(6, 4, 6, 6);
    lay->setVerticalSpacing(4);
    lay->setHorizontalSpacing(4);
    const struct { const char *caption, *name, *unit; QLineEdit** target; } fields[] = {
        {"起点码表", "Edit24", "KM", &startOdometer_}, {"终点码表", "Edit99", "KM", &endOdometer_},
        {"租赁里程", "Edit107", "KM", &distance_},     {"租赁金额", "Edit119", "元", &rent_},
    };
    int i = 0;
    for (const auto& f : fields) {
        const int row = i / 3, col = (i % 3) * 3;
        *f.target = shownField(f.name, g);
        lay->addWidget(caption(QString::fromUtf8(f.caption), g), row, col);
        lay->addWidget(*f.target, row, col + 1);
        lay->addWidget(new QLabel(QString::fromUtf8(f.unit), g), row, col + 2);
        ++i;
    }
    deduction_ = new QLineEdit(g);
    deduction_->setObjectName(QStringLiteral("Edit137"));
    deduction_->setMaxLength(9);
    deduction_->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Keys are filtered below; every other edit (paste, drop) keeps only
    // the digits, at most nine.
    textrule::enforce(deduction_, {textrule::asciiDigit, false, 9}, [this] { c_.dialogs->beep(); });
    deduction_->setReadOnly(true);
    deduction_->installEventFilter(this);
    deductionBox_ = new QCheckBox(QStringLiteral("确认"), g);
    deductionBox_->setObjectName(QStringLiteral("CheckBox34"));
    connect(deductionBox_, &QCheckBox::toggled, this, &SettlementDesk::CheckBox34Click);
    deductionMarker_ = new RequiredMarker(QStringLiteral("此项属必填项，特此提醒！"), g);
    deductionMarker_->setObjectName(QStringLiteral("Shape10"));
    deductionMarker_->installEventFilter(this);
    auto* deductionRow = new QWidget(g);
    auto* dl = new QHBoxLayout(deductionRow);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(4);
    dl->addWidget(deduction_, 1);
    dl->addWidget(new QLabel(QStringLiteral("元"), deductionRow));
    dl->addWidget(deductionBox_);
    dl->addWidget(deductionMarker_);
    lay->addWidget(caption(QStringLiteral("加扣金额"), g), 1, 3);
    lay->addWidget(deductionRow, 1, 4, 1, 5);
    for (int col : {1, 4, 7})
        lay->setColumnStretch(col, 1);
    return g;
}

QWidget* SettlementDesk::buildAmountGroup()
{
    auto* g = group(QStringLiteral("返还金额"), "GroupBox_amount", this);
    auto* lay = new QHBoxLayout(g);
    lay->setContentsMargins(8, 4, 8, 6);
    QFont big = font();
    big.setPointSize(20);
    big.setBold(true);
    rmb_ = new QLabel(QStringLiteral("RMB"), g);
    rmb_->setObjectName(QStringLiteral("Label151"));
    amount_ = new QLabel(g);
    amount_->setObjectName(QStringLiteral("Label152"));
    for (QLabel* l : {rmb_, amount_}) {
        l->setFont(big);
        l->setStyleSheet(QStringLiteral("color: red;"));
        l->setCursor(Qt::PointingHandCursor);
        l->setToolTip(QStringLiteral("点击放大显示返还金额"));
        l->installEventFilter(this);
    }
    lay->addWidget(rmb_);
    lay->addWidget(amount_, 1);
    return g;
}

// ---- hidden fields, placeholders, list ---------------------------------------------------

void SettlementDesk::clearHiddenFields()
{
    percentage_ = 0;
    registered_.clear();
    periodEnd_ = QDateTime();
    ownerAmount_.clear();
    consignmentNumber_.clear();
    photos_.clear();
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
    plate_->clear();
    QStringList plates;
    if (store::Status s = waitingPlates(&plates); !s)
        return warn(s.error());
    plate_->addItems(plates);
    plate_->setCurrentIndex(-1);
    showAmount(settlement::amountText(0));
}

store::Status SettlementDesk::waitingPlates(QStringList* plates)
{
    store::Select sel;
    sel.table = QStringLiteral("cheliangxinxi");
    sel.columns = {QStringLiteral("车牌号码")};
    sel.eq(QStringLiteral("状态"), store::stateWaiting());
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

void SettlementDesk::warn(const QString& text) { c_.dialogs->message(kTitle, text); }

void SettlementDesk::inform(const QString& text) { c_.dialogs->message(kTitle, text, Dialogs::Icon::Information); }

void SettlementDesk::prepare()
{
    // Opening the desk: the deduction is confirmed by nobody yet and cannot
    // be typed until its box is unticked.
    {
        const QSignalBlocker block(deductionBox_);
        deductionBox_->setChecked(false);
    }
    deduction_->setReadOnly(true);
    FillPlateList();
}

void SettlementDesk::showAmount(const QString& text) { amount_->setText(text); }

// ---- loading a vehicle --------------------------------------------------------------------

void SettlementDesk::abandonLoad(const QString& message)
{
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
    ownerAmount_ = QStringLiteral("0");
    if (deductionBox_->isChecked())
        CheckBox34Click();
    else
        deductionBox_->setChecked(true);
    const QString plate = plate_->currentText();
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
    percentage_ = int(*share);
    registered_ = registered;
    periodEnd_ = periodEnd;
    rent_->setText(QString::number(collected));
    // The owner's amount before any deduction.
    ownerAmount_ = QString::number(settlement::ownerAmount(collected, percentage_));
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
    deduction_->selectAll();
    showAmount(settlement::amountText(owner));
}

void SettlementDesk::Label152Click()
{
    ShowBigAmount(this, QStringLiteral("返还金额"), settlement::bigAmountFigure(amount_->text()));
}

// ---- photos -----------------------------------------------------------------------------

void SettlementDesk::Image7Click()
{
    if (photoIndex_ == 0 || photos_.size() != 6)
        return;
    photoIndex_ = photoIndex_ % 6 + 1;
    if (!vehiclePhoto_->setStored(photos_.at(photoIndex_ - 1)))
        vehiclePhoto_->setBytes(c_.placeholders->vehicle());
}

void SettlementDesk::zoom(const PhotoSlot* slot)
{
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
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                deductionBox_->setFocus();
                return true;
            }
            const QString text = key->text();
            if (text.isEmpty() || key->key() == Qt::Key_Backspace || text.at(0).category() == QChar::Other_Control)
                return false; // navigation and editing keys
            if (!(text.at(0).isDigit() && text.at(0).unicode() < 128)) {
                c_.dialogs->beep();
                return true;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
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
    if (store::Status s = settlement::writeSettlement(*c_.db, account, c_.clock->now()); !s)
        return warn(s.error());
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
    return true;
}
