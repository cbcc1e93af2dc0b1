#include "returndesk.h"
#include "analysisreport.h"
#include "bigamount.h"
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "pageprinter.h"
#include "panelreset.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "shell.h"
#include "textrule.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>

namespace {

const QString kTitle = QStringLiteral("提示信息");
const QString kZoomHint = QStringLiteral("左击或右击:放大显示此处图片");
const QString kVehicles = QStringLiteral("cheliangxinxi");
const QString kRentals = QStringLiteral("zuchejilu");
const QString kRenters = QStringLiteral("zucherenxinxi");
const QString kCatalogue = QStringLiteral("weizhang");
const QString kHour = QStringLiteral("时");

const char* const kVehiclePhotoColumns[] = {"车辆照片", "车辆照片2", "车辆照片3", "车辆照片4", "车辆照片5", "车辆照片6"};

QGridLayout* gridOf(QWidget* group)
{
    auto* g = new QGridLayout(group);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);
    return g;
}

QGroupBox* group(const QString& title, const char* name, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QString number(qint64 n) { return QString::number(n); }

// The column's photo or the placeholder; a slot that already shows the same
// picture is not decoded again.
void showPhoto(PhotoSlot* slot, const store::Query& q, const QString& column, const QByteArray& placeholder)
{
    const bool same = q.isNull(column) ? slot->bytes() == placeholder : slot->bytes() == q.blob(column);
    if (same && !slot->bytes().isEmpty())
        return;
    if (!photos::ShowPhotoOrPlaceholder(q, column, slot, placeholder))
        slot->setBytes(placeholder);
}

void showPlaceholder(PhotoSlot* slot, const QByteArray& placeholder)
{
    if (slot->bytes().isEmpty() || slot->bytes() != placeholder)
        slot->setBytes(placeholder);
}

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

} // namespace

ReturnDesk::ReturnDesk(const DeskContext& context, QWidget* parent) : DeskPanel(parent), c_(context)
{
    setObjectName(QStringLiteral("Panel23"));
    catalogue_ = new store::Query(c_.db, this);
    catalogue_->setObjectName(QStringLiteral("ADOQuery6"));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox_returns"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildContent());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    confirmButton_ = new QPushButton(QStringLiteral("确定"), this);
    confirmButton_->setObjectName(QStringLiteral("Button26"));
    confirmButton_->hide();
    connect(confirmButton_, &QPushButton::clicked, this, &ReturnDesk::Button26Click);
    reportButton_ = new QPushButton(QStringLiteral("分析报告"), this);
    reportButton_->setObjectName(QStringLiteral("Button27"));
    reportButton_->hide();
    connect(reportButton_, &QPushButton::clicked, this, &ReturnDesk::Button27Click);

    basicGroup_->setEnabled(false);
    for (QGroupBox* g : {returnedGroup_, methodGroup_, deductionGroup_, finalGroup_})
        g->setEnabled(false);
    bindMenus();
}

// ---- building ------------------------------------------------------------------------------

QLineEdit* ReturnDesk::display(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setMinimumWidth(60);
    return e;
}

QLineEdit* ReturnDesk::digits(const char* name, QWidget* parent, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    e->installEventFilter(this);
    // Keys are filtered one by one; every other edit (paste, Shift+Insert, a
    // drop) keeps only the digits, at most maxLength of them.
    textrule::Rule rule;
    rule.accepts = textrule::asciiDigit;
    rule.maxLength = maxLength;
    textrule::enforce(e, rule, [this] { c_.dialogs->beep(); });
    return e;
}

QCheckBox* ReturnDesk::tick(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* ReturnDesk::bigCaption(const char* name, const QString& text, QLineEdit* field, bool hint, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setCursor(Qt::PointingHandCursor);
    if (hint)
        l->setToolTip(QStringLiteral("数字放大显示"));
    l->installEventFilter(this);
    bigCaptions_.insert(l, field);
    return l;
}

QWidget* ReturnDesk::buildContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("Panel23_content"));
    auto* grid = new QGridLayout(content);
    contentGrid_ = grid;
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    // 车辆检验
    inspectGroup_ = group(QStringLiteral("车辆检验"), "GroupBox_inspect", content);
    {
        QGridLayout* g = gridOf(inspectGroup_);
        plate_ = new QComboBox(inspectGroup_);
        plate_->setObjectName(QStringLiteral("ComboBox23"));
        plate_->setToolTip(QStringLiteral("点击选择即可，不可直接输入"));
        plate_->setMinimumWidth(110);
        plate_->setMaxVisibleItems(15);
        plate_->installEventFilter(this);
        connect(plate_, &QComboBox::activated, this, &ReturnDesk::ComboBox23Select);
        type_ = display("Edit43", inspectGroup_);
        brand_ = display("Edit44", inspectGroup_);
        model_ = display("Edit45", inspectGroup_);
        colour_ = display("Edit46", inspectGroup_);
        engine_ = display("Edit47", inspectGroup_);
        const std::pair<const char*, QWidget*> rows[] = {{"汽车牌号", plate_}, {"牌照类型", type_},  {"汽车品牌", brand_},
                                                         {"汽车型号", model_}, {"车身主色", colour_}, {"发动机号", engine_}};
        int r = 0;
        for (const auto& [caption, w] : rows) {
            g->addWidget(new QLabel(QString::fromUtf8(caption), inspectGroup_), r, 0);
            g->addWidget(w, r, 1);
            ++r;
        }
    }

    // 车辆信息（租借时）
    rentedGroup_ = group(QStringLiteral("车辆信息（租借时）"), "GroupBox_rented", content);
    {
        QGridLayout* g = gridOf(rentedGroup_);
        licenceOut_ = display("Edit40", rentedGroup_);
        licenceWent_ = tick("CheckBox7", QStringLiteral("随车"), rentedGroup_);
        permitOut_ = display("Edit41", rentedGroup_);
        permitWent_ = tick("CheckBox8", QStringLiteral("随车"), rentedGroup_);
        policyOut_ = display("Edit39", rentedGroup_);
        policyWent_ = tick("CheckBox10", QStringLiteral("随车"), rentedGroup_);
        // Displays of the rental row: the operator cannot change them, and
        // they look so.
        for (QCheckBox* b : {licenceWent_, permitWent_, policyWent_})
            b->setEnabled(false);
        startOdometer_ = display("Edit42", rentedGroup_);
        start_ = display("Edit58", rentedGroup_);
        due_ = display("Edit115", rentedGroup_);
        const std::tuple<const char*, QLineEdit*, QCheckBox*> rows[] = {
            {"行 驶 证", licenceOut_, licenceWent_}, {"运 营 证", permitOut_, permitWent_},
            {"保 单 证", policyOut_, policyWent_},   {"码 表 数", startOdometer_, nullptr},
            {"开走时间", start_, nullptr},           {"应回时间", due_, nullptr}};
        int r = 0;
        for (const auto& [caption, field, box] : rows) {
            g->addWidget(new QLabel(QString::fromUtf8(caption), rentedGroup_), r, 0);
            g->addWidget(field, r, 1, 1, box ? 1 : 2);
            if (box)
                g->addWidget(box, r, 2);
            ++r;
        }
    }

    // 租车人信息
    renterGroup_ = group(QStringLiteral("租车人信息"), "GroupBox_renter", content);
    {
        QGridLayout* g = gridOf(renterGroup_);
        renterName_ = display("Edit52", renterGroup_);
        renterSex_ = display("Edit57", renterGroup_);
        renterId_ = display("Edit53", renterGroup_);
        renterLicence_ = display("Edit54", renterGroup_);
        renterPhone_ = display("Edit55", renterGroup_);
        renterMobile_ = display("Edit56", renterGroup_);
        const std::pair<const char*, QLineEdit*> rows[] = {{"姓    名", renterName_},    {"性    别", renterSex_},
                                                           {"身份证号", renterId_},      {"驾驶证号", renterLicence_},
                                                           {"固定电话", renterPhone_},   {"随车电话", renterMobile_}};
        int r = 0;
        for (const auto& [caption, field] : rows) {
            g->addWidget(new QLabel(QString::fromUtf8(caption), renterGroup_), r, 0);
            g->addWidget(field, r, 1);
            ++r;
        }
        renterPhoto_ = new PhotoSlot(QStringLiteral("Image6"), kZoomHint, renterGroup_);
        renterPhoto_->setFixedSize(96, 120);
        g->addWidget(renterPhoto_, 0, 2, 6, 1, Qt::AlignTop);
        g->setColumnStretch(1, 1);
    }

    // 车辆信息（归还时）
    returnedGroup_ = group(QStringLiteral("车辆信息（归还时）"), "GroupBox_returned", content);
    {
        QGridLayout* g = gridOf(returnedGroup_);
        licenceBack_ = display("Edit49", returnedGroup_);
        licenceReturned_ = tick("CheckBox9", QStringLiteral("交回"), returnedGroup_);
        permitBack_ = display("Edit50", returnedGroup_);
        permitReturned_ = tick("CheckBox11", QStringLiteral("交回"), returnedGroup_);
        policyBack_ = display("Edit48", returnedGroup_);
        policyReturned_ = tick("CheckBox12", QStringLiteral("交回"), returnedGroup_);
        const std::tuple<const char*, QLineEdit*, QCheckBox*> docs[] = {{"行 驶 证", licenceBack_, licenceReturned_},
                                                                        {"运 营 证", permitBack_, permitReturned_},
                                                                        {"保 单 证", policyBack_, policyReturned_}};
        int r = 0;
        for (const auto& [caption, field, box] : docs) {
            g->addWidget(new QLabel(QString::fromUtf8(caption), returnedGroup_), r, 0);
            g->addWidget(field, r, 1);
            g->addWidget(box, r, 2, 1, 2);
            box->installEventFilter(this);
            ++r;
        }
        odometer_ = digits("Edit51", returnedGroup_, 12);
        odometer_->setToolTip(QStringLiteral("只能输入整位数字"));
        odometer_->setEnabled(false);
        odometerMarker_ = new RequiredMarker(QStringLiteral("此项属必填项，此处数字要大于原码表数"), returnedGroup_);
        odometerMarker_->setObjectName(QStringLiteral("Shape8"));
        odometerMarker_->installEventFilter(this);
        odometerConfirmed_ = tick("CheckBox23", QStringLiteral("确认"), returnedGroup_);
        odometerConfirmed_->installEventFilter(this);
        g->addWidget(new QLabel(QStringLiteral("码表数"), returnedGroup_), r, 0);
        g->addWidget(odometer_, r, 1);
        g->addWidget(odometerMarker_, r, 2, Qt::AlignCenter);
        g->addWidget(odometerConfirmed_, r, 3);
        ++r;
        returned_ = display("Edit59", returnedGroup_);
        returnState_ = display("Edit148", returnedGroup_);
        g->addWidget(new QLabel(QStringLiteral("还车时间"), returnedGroup_), r, 0);
        g->addWidget(returned_, r, 1, 1, 3);
        ++r;
        g->addWidget(new QLabel(QStringLiteral("还车状态"), returnedGroup_), r, 0);
        g->addWidget(returnState_, r, 1, 1, 3);
        g->setColumnStretch(1, 1);
    }

    // 基本信息
    basicGroup_ = group(QStringLiteral("基本信息"), "GroupBox_basic", content);
    {
        QGridLayout* g = gridOf(basicGroup_);
        agreedRent_ = display("Edit111", basicGroup_);
        excess_ = display("Edit60", basicGroup_);
        excessFee_ = display("Edit61", basicGroup_);
        overtime_ = display("Edit62", basicGroup_);
        overtimeFee_ = display("Edit63", basicGroup_);
        prepaid_ = display("Edit8", basicGroup_);
        const std::tuple<const char*, QLineEdit*, const char*> rows[] = {
            {"规定结算", agreedRent_, "元"}, {"超限公里", excess_, "KM"},    {"超程费用", excessFee_, "元"},
            {"超限时间", overtime_, "时"},   {"超时费用", overtimeFee_, "元"}, {"预收租金", prepaid_, "元"}};
        int i = 0;
        for (const auto& [caption, field, unit] : rows) {
            const int r = i % 3;
            const int col = (i / 3) * 3;
            g->addWidget(new QLabel(QString::fromUtf8(caption), basicGroup_), r, col);
            g->addWidget(field, r, col + 1);
            g->addWidget(new QLabel(QString::fromUtf8(unit), basicGroup_), r, col + 2);
            ++i;
        }
    }

    // 结算方式 (the caption ends with a blank)
    methodGroup_ = group(QStringLiteral("结算方式 "), "GroupBox_method", content);
    {
        auto* h = new QHBoxLayout(methodGroup_);
        h->setContentsMargins(6, 4, 6, 4);
        methods_ = new QButtonGroup(this);
        const char* names[] = {"超程", "超时", "续租", "正常"};
        for (int i = 0; i < 4; ++i) {
            auto* b = new QRadioButton(QString::fromUtf8(names[i]), methodGroup_);
            b->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
            b->installEventFilter(this);
            methods_->addButton(b, i);
            methodButtons_ << b;
            h->addWidget(b);
        }
        connect(methods_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
            if (!on)
                return;
            switch (id) {
            case 0: SettleExcessDistance(); break;
            case 1: SettleOvertime(); break;
            case 2: SettleRenewal(); break;
            case 3: SettleNormal(); break;
            }
        });
    }

    // 最终结算 (its deduction totals first: the rows below refer to them)
    finalGroup_ = group(QStringLiteral("最终结算"), "GroupBox_final", content);
    QGridLayout* fg = gridOf(finalGroup_);
    rows_[0].total = display("Edit171", finalGroup_);
    rows_[1].total = display("Edit172", finalGroup_);
    rentDue_ = display("Edit10", finalGroup_);
    toAdd_ = display("Edit31", finalGroup_);
    refund_ = display("Edit38", finalGroup_);
    total_ = display("Edit23", finalGroup_);
    discount_ = digits("Edit155", finalGroup_, 9);
    discountConfirmed_ = tick("CheckBox24", QStringLiteral("确认"), finalGroup_);
    {
        const std::tuple<const char*, const char*, QLineEdit*, bool> rows[] = {
            {"Label167", "应收违章", rows_[0].total, false}, {"Label175", "应收车损", rows_[1].total, false},
            {"Label11", "应收租金", rentDue_, true},         {"Label9", "应补金额", toAdd_, true},
            {"Label8", "应退金额", refund_, true},           {"Label10", "实收金额", total_, true},
            {"Label12", "优惠金额", discount_, false}};
        int i = 0;
        for (const auto& [name, caption, field, hint] : rows) {
            const int r = i % 4;
            const int col = (i / 4) * 3;
            fg->addWidget(bigCaption(name, QString::fromUtf8(caption), field, hint, finalGroup_), r, col);
            fg->addWidget(field, r, col + 1);
            fg->addWidget(new QLabel(QStringLiteral("元"), finalGroup_), r, col + 2);
            ++i;
        }
        fg->addWidget(discountConfirmed_, 3, 3, 1, 3, Qt::AlignRight);
    }
    connect(discountConfirmed_, &QCheckBox::toggled, this, &ReturnDesk::ApplyDiscount);
    discountConfirmed_->installEventFilter(this);

    // 违章罚款/车损事项
    deductionGroup_ = group(QStringLiteral("违章罚款/车损事项"), "GroupBox_deductions", content);
    {
        QGridLayout* g = gridOf(deductionGroup_);
        rows_[0].type = QStringLiteral("0");
        rows_[0].word = QStringLiteral("违章");
        rows_[0].question = QStringLiteral("请确定该违章事项吗？    ");
        rows_[0].lineHead = QStringLiteral("违章：");
        rows_[0].linePay = QStringLiteral(",扣代交款：");
        rows_[0].missingName = QStringLiteral(" 请添加违章内容！    ");
        rows_[0].missingAmount = QStringLiteral(" 请添加违章处罚金额！    ");
        rows_[1].type = QStringLiteral("1");
        rows_[1].word = QStringLiteral("车损");
        rows_[1].question = QStringLiteral("请确定该车损事项吗？    ");
        rows_[1].lineHead = QStringLiteral("车损：");
        rows_[1].linePay = QStringLiteral(",扣维修款：");
        rows_[1].missingName = QStringLiteral(" 请添加车损内容！    ");
        rows_[1].missingAmount = QStringLiteral(" 请添加车损维修金额！    ");
        buildDeductionRow(0, deductionGroup_, g);
        buildDeductionRow(1, deductionGroup_, g);
        g->setColumnStretch(1, 1);
    }

    // 特别说明, 验车记录
    auto* remarksGroup = group(QStringLiteral("特别说明"), "GroupBox_remarks", content);
    remarks_ = new QPlainTextEdit(remarksGroup);
    remarks_->setObjectName(QStringLiteral("Memo11"));
    remarks_->setReadOnly(true);
    (new QVBoxLayout(remarksGroup))->addWidget(remarks_);
    auto* recordGroup = group(QStringLiteral("验车记录"), "GroupBox_record", content);
    record_ = new QPlainTextEdit(recordGroup);
    record_->setObjectName(QStringLiteral("Memo7"));
    record_->setReadOnly(true);
    (new QVBoxLayout(recordGroup))->addWidget(record_);
    for (QPlainTextEdit* m : {remarks_, record_}) {
        m->setMinimumHeight(60);
        m->parentWidget()->layout()->setContentsMargins(6, 4, 6, 4);
    }

    // 车辆照片
    auto* photoGroup = group(QStringLiteral("车辆照片"), "GroupBox_photos", content);
    {
        QGridLayout* g = gridOf(photoGroup);
        const char* names[] = {"Image24", "Image31", "Image32", "Image33", "Image34", "Image35"};
        for (int i = 0; i < 6; ++i) {
            auto* slot = new PhotoSlot(QString::fromLatin1(names[i]), kZoomHint, photoGroup);
            slot->setMinimumSize(80, 60);
            slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            g->addWidget(slot, i / 3, i % 3);
            vehiclePhotos_ << slot;
        }
    }
    QList<PhotoSlot*> zoomable = vehiclePhotos_;
    zoomable << renterPhoto_;
    for (PhotoSlot* slot : zoomable) {
        const auto zoom = [this, slot] {
            if (c_.zoom)
                c_.zoom->showPicture(slot->fullImage());
        };
        connect(slot, &PhotoSlot::leftClicked, this, zoom);
        connect(slot, &PhotoSlot::rightPressed, this, zoom);
    }

    // The groups stand in columns that arrange() fills by the width shown.
    for (int i = 0; i < 3; ++i) {
        auto* column = new QWidget(content);
        column->setObjectName(QStringLiteral("Column%1").arg(i));
        columns_[i] = new QVBoxLayout(column);
        columns_[i]->setContentsMargins(0, 0, 0, 0);
        columns_[i]->setSpacing(4);
        grid->addWidget(column, 0, i);
        grid->setColumnStretch(i, 1);
    }
    remarksGroup_ = remarksGroup;
    recordGroup_ = recordGroup;
    photoGroup_ = photoGroup;
    for (QGroupBox* g : {inspectGroup_, rentedGroup_, renterGroup_, returnedGroup_, basicGroup_, methodGroup_,
                         deductionGroup_, finalGroup_})
        g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    arrange(false);

    connect(odometerConfirmed_, &QCheckBox::toggled, this, &ReturnDesk::ConfirmReturnOdometer);
    const std::tuple<QCheckBox*, QCheckBox*, QString> docs[] = {
        {licenceReturned_, licenceWent_, QStringLiteral("行驶证没有随车，请仔细核对！   ")},
        {permitReturned_, permitWent_, QStringLiteral("运营证没有随车，请仔细核对！   ")},
        {policyReturned_, policyWent_, QStringLiteral("保单证没有随车，请仔细核对！   ")}};
    for (const auto& [returned, went, text] : docs)
        connect(returned, &QCheckBox::toggled, this, [this, returned, went, text](bool on) {
            if (on)
                documentTicked(returned, went, text);
        });
    return content;
}

void ReturnDesk::buildDeductionRow(int row, QWidget* parent, QGridLayout* g)
{
    Deduction& d = rows_[row];
    d.box = tick(row == 0 ? "CheckBox25" : "CheckBox36", d.word, parent);
    d.picker = new QComboBox(parent);
    d.picker->setObjectName(row == 0 ? QStringLiteral("ComboBox31") : QStringLiteral("ComboBox32"));
    d.picker->setEditable(true);
    d.picker->setInsertPolicy(QComboBox::NoInsert);
    d.picker->setMinimumWidth(120);
    d.picker->installEventFilter(this);
    d.picker->lineEdit()->installEventFilter(this);
    d.amount = digits(row == 0 ? "Edit169" : "Edit170", parent, 9);
    d.amount->setToolTip(QStringLiteral("回车即可增加车损或违章信息"));
    d.amount->setMaximumWidth(80);
    g->addWidget(d.box, row, 0);
    g->addWidget(d.picker, row, 1);
    g->addWidget(d.amount, row, 2);
    g->addWidget(new QLabel(QStringLiteral("元"), parent), row, 3);

    d.menu = new QMenu(this);
    d.menu->setObjectName(row == 0 ? QStringLiteral("PopupMenu4") : QStringLiteral("PopupMenu5"));
    QAction* remove = d.menu->addAction(QStringLiteral("删除"));
    remove->setObjectName(row == 0 ? QStringLiteral("N29") : QStringLiteral("N30"));
    QAction* add = d.menu->addAction(QStringLiteral("添加"));
    add->setObjectName(row == 0 ? QStringLiteral("N44") : QStringLiteral("N45"));
    connect(remove, &QAction::triggered, this, [this, row] { deleteEntry(row); });
    connect(add, &QAction::triggered, this, [this, row] { addEntry(row, false); });
    connect(d.box, &QCheckBox::toggled, this, [this, row](bool on) { deductionTicked(row, on); });
    connect(d.picker, &QComboBox::activated, this, [this, row] { itemPicked(row); });
}

void ReturnDesk::bindMenus()
{
    for (const Deduction& d : rows_) {
        panels::setMenu(d.picker, d.menu);
        panels::setMenu(d.amount, d.menu);
    }
}

// Two columns and the record and photos below them on a narrow screen;
// where there is room, the photos take a third column of their own.
void ReturnDesk::arrange(bool wide)
{
    if (arranged_ && wide_ == wide)
        return;
    arranged_ = true;
    wide_ = wide;
    for (QVBoxLayout* column : columns_)
        while (QLayoutItem* item = column->takeAt(0))
            delete item;
    const QList<QList<QWidget*>> plan =
        wide ? QList<QList<QWidget*>>{{inspectGroup_, rentedGroup_, renterGroup_, remarksGroup_},
                                      {returnedGroup_, basicGroup_, methodGroup_, deductionGroup_, finalGroup_,
                                       recordGroup_},
                                      {photoGroup_}}
             : QList<QList<QWidget*>>{{inspectGroup_, rentedGroup_, renterGroup_, remarksGroup_, recordGroup_},
                                      {returnedGroup_, basicGroup_, methodGroup_, deductionGroup_, finalGroup_,
                                       photoGroup_},
                                      {}};
    // The photos stand three abreast under the other groups, two abreast
    // in a column of their own.
    auto* photoGrid = static_cast<QGridLayout*>(photoGroup_->layout());
    const int across = wide ? 2 : 3;
    for (int i = 0; i < vehiclePhotos_.size(); ++i) {
        photoGrid->removeWidget(vehiclePhotos_[i]);
        photoGrid->addWidget(vehiclePhotos_[i], i / across, i % across);
    }
    // The record, remarks and photos take the height left; a column
    // without them keeps its groups at the top.
    const QList<QWidget*> growing = {remarksGroup_, recordGroup_, photoGroup_};
    for (int i = 0; i < 3; ++i) {
        bool grows = false;
        for (QWidget* w : plan[i]) {
            columns_[i]->addWidget(w, growing.contains(w) ? 1 : 0);
            grows = grows || growing.contains(w);
        }
        if (!grows)
            columns_[i]->addStretch(1);
        columns_[i]->parentWidget()->setVisible(!plan[i].isEmpty());
        contentGrid_->setColumnStretch(i, plan[i].isEmpty() ? 0 : 1);
    }
}

void ReturnDesk::resizeEvent(QResizeEvent* event)
{
    arrange(width() >= 1250);
    DeskPanel::resizeEvent(event);
}

// ---- opening, reset ---------------------------------------------------------------------------

void ReturnDesk::prepare()
{
    for (QGroupBox* g : {returnedGroup_, methodGroup_, deductionGroup_, finalGroup_})
        g->setEnabled(false);
    odometer_->setEnabled(false);
    LoadRentedPlates();
}

void ReturnDesk::clearHiddenFields()
{
    loaded_ = {};
    saved_ = {};
    clearMethods();
    discount_->setReadOnly(false);
    odometer_->setReadOnly(false);
}

void ReturnDesk::showPlaceholders()
{
    if (!c_.placeholders)
        return;
    for (PhotoSlot* slot : vehiclePhotos_)
        showPlaceholder(slot, c_.placeholders->vehicle());
    showPlaceholder(renterPhoto_, c_.placeholders->person());
}

// The panel reset as far as this desk goes: every field emptied, the boxes
// unticked with their rules, the hidden values cleared, the placeholders and
// the two catalogue menus back.
void ReturnDesk::resetDesk()
{
    panels::resetFields(this);
    clearHiddenFields();
    showPlaceholders();
    bindMenus();
}

// ---- messages and keys ------------------------------------------------------------------------

// Refusals and errors carry the warning icon; instructions, reminders,
// success and farewells the information icon.
void ReturnDesk::warn(const QString& text, QWidget* focus)
{
    c_.dialogs->message(kTitle, text, Dialogs::Icon::Warning);
    if (focus)
        focus->setFocus();
}

void ReturnDesk::inform(const QString& text)
{
    c_.dialogs->message(kTitle, text, Dialogs::Icon::Information);
}

// Digits and the editing keys pass; any other key is dropped with a beep.
bool ReturnDesk::filterDigits(QKeyEvent* key)
{
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Backspace || text.at(0).category() == QChar::Other_Control)
        return false;
    const QChar ch = text.at(0);
    if (ch.unicode() < 128 && ch.isDigit())
        return false;
    c_.dialogs->beep();
    return true;
}

bool ReturnDesk::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = isEnter(key);
        if (watched == plate_)
            return key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab; // pick only
        if (watched == odometer_) {
            if (enter) {
                inform(QStringLiteral("请确认数字准确并认可！"));
                odometerConfirmed_->setFocus();
                return true;
            }
            return filterDigits(key);
        }
        if (watched == discount_) {
            if (enter) {
                discountConfirmed_->setFocus();
                return true;
            }
            return filterDigits(key);
        }
        for (int row = 0; row < 2; ++row) {
            const Deduction& d = rows_[row];
            if (watched == d.amount) {
                if (enter) {
                    addEntry(row, true);
                    return true;
                }
                return filterDigits(key);
            }
            if ((watched == d.picker || watched == d.picker->lineEdit()) && enter) {
                d.amount->setFocus();
                return true;
            }
        }
        if (!enter)
            break;
        if (watched == licenceReturned_ || watched == permitReturned_ || watched == policyReturned_) {
            static_cast<QCheckBox*>(watched)->setChecked(true);
            return true;
        }
        if (watched == odometerConfirmed_) {
            odometerConfirmed_->setChecked(true);
            methodButtons_[3]->setFocus();
            return true;
        }
        if (methodButtons_.contains(watched)) {
            Button26Click();
            return true;
        }
        break;
    }
    case QEvent::Wheel:
        if (watched == plate_)
            return true;
        break;
    case QEvent::FocusOut: {
        // Leaving the field for another field; a message box or popup taking
        // the focus is not leaving it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == odometer_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit51Exit();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (QLineEdit* field = bigCaptions_.value(watched)) {
            ShowBigAmount(this, static_cast<QLabel*>(watched)->text(), field->text());
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == odometerMarker_ && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            if (odometer_->isReadOnly())
                return true;
            // The desktop's on-screen keyboard, where one is installed.
            const QString osk = findProgram({QStringLiteral("onboard"), QStringLiteral("florence"),
                                             QStringLiteral("matchbox-keyboard"), QStringLiteral("xvkbd")});
            if (!osk.isEmpty())
                c_.shell->start(osk);
            odometer_->setFocus();
            return true;
        }
        break;
    default: break;
    }
    return DeskPanel::eventFilter(watched, event);
}

// ---- intake -----------------------------------------------------------------------------------

void ReturnDesk::LoadRentedPlates()
{
    plate_->clear();
    store::Query& q = *c_.general;
    store::Select sel;
    sel.table = kVehicles;
    sel.columns = {QStringLiteral("车牌号码")};
    sel.eq(QStringLiteral("状态"), store::stateRunning());
    sel.groupBy = {QStringLiteral("车牌号码")};
    q.setSelect(sel);
    if (store::Status s = q.open(); !s)
        return warn(s.error());
    plate_->addItems(q.firstColumn());
    plate_->setCurrentIndex(-1);
}

void ReturnDesk::ComboBox23Select()
{
    if (plate_->currentText().isEmpty())
        return;
    LoadReturnRental();
    returnedGroup_->setEnabled(true);
    odometer_->setEnabled(true);
    c_.dialogs->message(QStringLiteral("特别提示"), QStringLiteral("请录入码表数！   "), Dialogs::Icon::Information);
    odometer_->setFocus();
}

void ReturnDesk::LoadReturnRental()
{
    const QString plate = plate_->currentText();
    // 1. Nothing of an earlier rental stays.
    odometer_->clear();
    odometerConfirmed_->setChecked(false);
    for (QLineEdit* e : {agreedRent_, excess_, excessFee_, overtime_, overtimeFee_, prepaid_, rentDue_, toAdd_, refund_,
                         total_, discount_, rows_[0].amount, rows_[1].amount, rows_[0].total, rows_[1].total})
        e->setText(QStringLiteral("0"));
    clearMethods();
    saved_ = {};
    loaded_ = {};
    // Documents of another vehicle cannot have come back with this one.
    for (QCheckBox* b : {licenceReturned_, permitReturned_, policyReturned_})
        b->setChecked(false);
    for (QLineEdit* e : {type_, brand_, model_, colour_, engine_, licenceOut_, permitOut_, policyOut_, startOdometer_,
                         start_, due_, renterName_, renterSex_, renterId_, renterLicence_, renterPhone_, renterMobile_,
                         licenceBack_, permitBack_, policyBack_, returned_, returnState_})
        e->clear();
    for (QCheckBox* b : {licenceWent_, permitWent_, policyWent_})
        b->setChecked(false);
    remarks_->clear();

    // 2. The vehicle.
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
    vehicle.eq(QStringLiteral("车牌号码"), plate).eq(QStringLiteral("状态"), store::stateRunning());
    q.setSelect(vehicle);
    if (store::Status s = q.open(); !s)
        return warn(s.error());
    QString renter;
    bool vehicleShown = false;
    bool renterShown = false;
    if (q.rowCount() > 0) {
        type_->setText(q.text(QStringLiteral("汽车类型")));
        brand_->setText(q.text(QStringLiteral("汽车品牌")));
        model_->setText(q.text(QStringLiteral("汽车型号")));
        colour_->setText(q.text(QStringLiteral("车身主色")));
        engine_->setText(q.text(QStringLiteral("发动机号")));
        for (QLineEdit* e : {licenceOut_, licenceBack_})
            e->setText(q.text(QStringLiteral("行驶证号")));
        for (QLineEdit* e : {permitOut_, permitBack_})
            e->setText(q.text(QStringLiteral("运营证号")));
        for (QLineEdit* e : {policyOut_, policyBack_})
            e->setText(q.text(QStringLiteral("保单证号")));
        remarks_->setPlainText(q.text(QStringLiteral("车辆备注")));
        for (int i = 0; i < 6; ++i)
            showPhoto(vehiclePhotos_[i], q, QString::fromUtf8(kVehiclePhotoColumns[i]), c_.placeholders->vehicle());
        vehicleShown = true;
        loaded_.contract = q.text(QStringLiteral("当前合同编号"));
        renter = q.text(QStringLiteral("当前租车人编号"));
    }

    // 3. The open rental.
    if (!loaded_.contract.isEmpty()) {
        store::Select rental;
        rental.table = kRentals;
        rental.columns = {QStringLiteral("开始码表数"), QStringLiteral("开走时间"),   QStringLiteral("应回时间"),
                          QStringLiteral("行驶证_随车"), QStringLiteral("运营证_随车"), QStringLiteral("保单证_随车"),
                          QStringLiteral("计费单位"),   QStringLiteral("租用时间"),   QStringLiteral("单位计费"),
                          QStringLiteral("规定里程"),   QStringLiteral("超程单价"),   QStringLiteral("超时单价"),
                          QStringLiteral("预收租金"),   QStringLiteral("规则_时"),    QStringLiteral("规则_分")};
        rental.eq(QStringLiteral("合同编号"), loaded_.contract).isNull(QStringLiteral("归还时间"));
        q.setSelect(rental);
        if (store::Status s = q.open(); !s)
            return warn(s.error());
        if (q.rowCount() > 0) {
            startOdometer_->setText(q.text(QStringLiteral("开始码表数")));
            start_->setText(q.text(QStringLiteral("开走时间")));
            due_->setText(q.text(QStringLiteral("应回时间")));
            licenceWent_->setChecked(store::isYes(q.text(QStringLiteral("行驶证_随车"))));
            permitWent_->setChecked(store::isYes(q.text(QStringLiteral("运营证_随车"))));
            policyWent_->setChecked(store::isYes(q.text(QStringLiteral("保单证_随车"))));
            loaded_.unit = q.text(QStringLiteral("计费单位"));
            loaded_.length = q.text(QStringLiteral("租用时间"));
            loaded_.unitPrice = q.text(QStringLiteral("单位计费"));
            loaded_.allowed = q.text(QStringLiteral("规定里程"));
            loaded_.excessPrice = q.text(QStringLiteral("超程单价"));
            loaded_.overtimePrice = q.text(QStringLiteral("超时单价"));
            loaded_.prepaid = q.text(QStringLiteral("预收租金"));
            loaded_.graceHours = q.text(QStringLiteral("规则_时"));
            loaded_.graceMinutes = q.text(QStringLiteral("规则_分"));
        }
    }

    // 4. The renter.
    if (!renter.isEmpty()) {
        store::Select who;
        who.table = kRenters;
        who.columns = {QStringLiteral("姓名"),     QStringLiteral("性别"),     QStringLiteral("身份证号"),
                       QStringLiteral("驾驶证号"), QStringLiteral("联系电话"), QStringLiteral("本人手机"),
                       QStringLiteral("租车人照片")};
        who.eq(QStringLiteral("租车人编号"), renter);
        q.setSelect(who);
        if (store::Status s = q.open(); !s)
            return warn(s.error());
        if (q.rowCount() > 0) {
            showPhoto(renterPhoto_, q, QStringLiteral("租车人照片"), c_.placeholders->person());
            renterShown = true;
            renterName_->setText(q.text(QStringLiteral("姓名")));
            renterSex_->setText(q.text(QStringLiteral("性别")));
            renterId_->setText(q.text(QStringLiteral("身份证号")));
            renterLicence_->setText(q.text(QStringLiteral("驾驶证号")));
            renterPhone_->setText(q.text(QStringLiteral("联系电话")));
            renterMobile_->setText(q.text(QStringLiteral("本人手机")));
        }
    }
    q.close();
    if (!vehicleShown)
        for (PhotoSlot* slot : vehiclePhotos_)
            showPlaceholder(slot, c_.placeholders->vehicle());
    if (!renterShown)
        showPlaceholder(renterPhoto_, c_.placeholders->person());
}

void ReturnDesk::documentTicked(QCheckBox* returned, QCheckBox* went, const QString& text)
{
    if (went->isChecked())
        return;
    returned->setChecked(false);
    c_.dialogs->message(QStringLiteral("友情提醒"), text, Dialogs::Icon::Warning);
}

// ---- charges ----------------------------------------------------------------------------------

int ReturnDesk::method() const { return methods_->checkedId(); }

void ReturnDesk::clearMethods()
{
    if (QAbstractButton* b = methods_->checkedButton()) {
        methods_->setExclusive(false);
        b->setChecked(false);
        methods_->setExclusive(true);
    }
}

void ReturnDesk::chooseMethod(int index)
{
    methodButtons_[index]->setChecked(true);
    methodButtons_[index]->setFocus();
}

// Ticks or unticks the discount confirmation as its rule would leave it:
// ticked locks the discount, unticked opens it.
void ReturnDesk::setDiscountLocked(bool locked)
{
    const QSignalBlocker block(discountConfirmed_);
    discountConfirmed_->setChecked(locked);
    discount_->setReadOnly(locked);
}

void ReturnDesk::zeroFinalAccount()
{
    for (QLineEdit* e : {rentDue_, total_, toAdd_, refund_})
        e->setText(QStringLiteral("0"));
}

void ReturnDesk::writeBasic(const charges::Basic& b)
{
    agreedRent_->setText(number(b.agreedRent));
    excess_->setText(number(b.excess));
    excessFee_->setText(number(b.excessFee));
    overtime_->setText(number(b.overtimeHours));
    overtimeFee_->setText(number(b.overtimeFee));
    prepaid_->setText(number(b.prepaid));
}

void ReturnDesk::writeAccount(const charges::Account& a)
{
    rentDue_->setText(number(a.rentDue));
    total_->setText(number(a.total));
    toAdd_->setText(number(a.toAdd));
    refund_->setText(number(a.refund));
}

// The desk's "not a number" message, for a field's text or for a figure
// whose computation cannot be represented.
QString ReturnDesk::notANumber(const QString& name, const QString& value)
{
    return QStringLiteral("“%1”的值“%2”不是整数，无法计算，请核对！   ").arg(name, value);
}

std::optional<qint64> ReturnDesk::readNumber(const QLineEdit* field, const QString& name, bool emptyIsZero)
{
    if (emptyIsZero && field->text().isEmpty())
        return 0;
    const std::optional<qint64> n = charges::wholeNumber(field->text());
    if (!n)
        warn(notANumber(name, field->text()));
    return n;
}

bool ReturnDesk::refuseOverflow(const std::optional<charges::Overflow>& overflow, QWidget* focus)
{
    if (!overflow)
        return false;
    warn(notANumber(overflow->figure, overflow->computation), focus);
    return true;
}

// A start odometer stored as something else than a whole number: the
// operator types the reading of the rental's start, which the return then
// uses and stores with the rental; cancelled, the message says what to
// correct.
std::optional<qint64> ReturnDesk::askStartOdometer(const QString& stored)
{
    const QString refusal =
        QStringLiteral("租车记录的“开始码表数”（%1）不是整数，无法计算，请核对！   ").arg(stored);
    const std::optional<QString> typed = c_.dialogs->input(
        kTitle,
        QStringLiteral("合同%1的开始码表数（%2）不是整数。\n请输入车辆租出时的码表数（整数），还车时一并保存：")
            .arg(loaded_.contract, stored));
    if (!typed) {
        warn(refusal);
        return std::nullopt;
    }
    const std::optional<qint64> n = charges::wholeNumber(*typed);
    if (!n || *n < 0 || typed->trimmed().startsWith(QLatin1Char('+'))) {
        warn(QStringLiteral("输入的开始码表数（%1）不是整数，无法计算，请核对！   ").arg(*typed));
        return std::nullopt;
    }
    startOdometer_->setText(QString::number(*n));
    loaded_.startOdometerTyped = true;
    return n;
}

std::optional<charges::Terms> ReturnDesk::readTerms()
{
    charges::Terms t;
    t.unit = loaded_.unit;
    const std::pair<const QString*, qint64*> whole[] = {
        {&loaded_.length, &t.length},         {&loaded_.unitPrice, &t.unitPrice},
        {&loaded_.allowed, &t.allowed},       {&loaded_.overtimePrice, &t.overtimePrice},
        {&loaded_.prepaid, &t.prepaid},       {nullptr, &t.startOdometer}};
    const QString names[] = {QStringLiteral("租用时间"), QStringLiteral("单位计费"), QStringLiteral("规定里程"),
                             QStringLiteral("超时单价"), QStringLiteral("预收租金"), QStringLiteral("开始码表数")};
    for (int i = 0; i < 6; ++i) {
        const QString text = whole[i].first ? *whole[i].first : startOdometer_->text();
        std::optional<qint64> n = charges::wholeNumber(text);
        if (!n && !whole[i].first && !loaded_.contract.isEmpty()) {
            n = askStartOdometer(text);
            if (!n)
                return std::nullopt;
        }
        if (!n) {
            warn(QStringLiteral("租车记录的“%1”（%2）不是整数，无法计算，请核对！   ").arg(names[i], text));
            return std::nullopt;
        }
        *whole[i].second = *n;
    }
    const std::optional<charges::Price> price = charges::Price::parse(loaded_.excessPrice);
    if (!price) {
        warn(QStringLiteral("租车记录的“超程单价”（%1）不是数字，无法计算，请核对！   ").arg(loaded_.excessPrice));
        return std::nullopt;
    }
    t.excessPrice = *price;
    const std::pair<QLineEdit*, QDateTime*> moments[] = {{start_, &t.start}, {due_, &t.due}};
    const QString momentNames[] = {QStringLiteral("开走时间"), QStringLiteral("应回时间")};
    for (int i = 0; i < 2; ++i) {
        *moments[i].second = store::parseDateTimeText(moments[i].first->text());
        if (!moments[i].second->isValid()) {
            warn(QStringLiteral("租车记录的“%1”（%2）不是有效的时间，无法计算，请核对！   ")
                     .arg(momentNames[i], moments[i].first->text()));
            return std::nullopt;
        }
    }
    return t;
}

void ReturnDesk::Edit51Exit()
{
    if (odometer_->text().isEmpty())
        odometerConfirmed_->setChecked(false);
}

void ReturnDesk::ConfirmReturnOdometer()
{
    // 1. Back to a loaded rental.
    for (QLineEdit* e : {agreedRent_, excess_, excessFee_, overtime_, overtimeFee_, prepaid_, rentDue_, toAdd_, refund_,
                         total_, discount_, rows_[0].total, rows_[1].total})
        e->setText(QStringLiteral("0"));
    returned_->clear();
    returnState_->clear();
    clearMethods();
    {
        const QSignalBlocker block(discountConfirmed_);
        discountConfirmed_->setChecked(false);
    }
    odometer_->setReadOnly(false);
    for (QGroupBox* g : {basicGroup_, finalGroup_, methodGroup_, deductionGroup_})
        g->setEnabled(false);
    if (!odometerConfirmed_->isChecked())
        return;

    // 2. The reading, the return time and the basic charges.
    const auto refuse = [this](const QString& text) {
        const QSignalBlocker block(odometerConfirmed_);
        odometerConfirmed_->setChecked(false);
        if (!text.isEmpty())
            warn(text, odometer_);
        else
            odometer_->setFocus();
    };
    if (odometer_->text().isEmpty())
        return refuse(QStringLiteral("码表指数没有输入，不能结算！   "));
    const std::optional<qint64> reading = charges::wholeNumber(odometer_->text());
    const std::optional<charges::Terms> terms = reading ? readTerms() : std::nullopt;
    if (!reading || !terms)
        return refuse(reading ? QString() : QStringLiteral("码表数字有误，请仔细核对！   "));
    if (*reading <= terms->startOdometer)
        return refuse(QStringLiteral("码表数字有误，请仔细核对！   "));
    const QString now = store::dateTimeText(c_.clock->now());
    const charges::Basic basic = charges::BasicCharges(*terms, *reading, store::parseDateTimeText(now));
    if (basic.overflow)
        return refuse(notANumber(basic.overflow->figure, basic.overflow->computation));
    returned_->setText(now);
    writeBasic(basic);
    returnState_->setText(charges::ReturnState(basic));
    odometer_->setReadOnly(true);
    for (QGroupBox* g : {finalGroup_, methodGroup_, deductionGroup_})
        g->setEnabled(true);
}

bool ReturnDesk::gate()
{
    bool ok = odometerConfirmed_->isChecked();
    for (const QLineEdit* e : {excess_, excessFee_, overtime_, overtimeFee_, prepaid_})
        ok = ok && !e->text().isEmpty();
    if (!ok) {
        warn(QStringLiteral("请检查码表指数是否正确采集并得到确认！   "));
        clearMethods();
    }
    return ok;
}

void ReturnDesk::settle(charges::Method m)
{
    if (!gate())
        return;
    if (m == charges::Method::Renewal && discount_->text().isEmpty())
        discount_->setText(QStringLiteral("0"));
    // Every figure is read before anything is written.
    const std::optional<charges::Terms> terms = readTerms();
    const std::optional<qint64> reading = terms ? readNumber(odometer_, QStringLiteral("码表数")) : std::nullopt;
    const std::optional<qint64> violations = reading ? readNumber(rows_[0].total, QStringLiteral("应收违章"), true)
                                                     : std::nullopt;
    const std::optional<qint64> damage = violations ? readNumber(rows_[1].total, QStringLiteral("应收车损"), true)
                                                    : std::nullopt;
    const QDateTime returned = store::parseDateTimeText(returned_->text());
    if (!damage) {
        clearMethods();
        return;
    }
    if (!returned.isValid()) {
        warn(QStringLiteral("还车时间无效，请重新确认码表数！   "), odometer_);
        clearMethods();
        return;
    }
    const charges::Settlement s = charges::Settle(m, *terms, *reading, returned, *violations, *damage);
    if (refuseOverflow(s.overflow)) {
        clearMethods();
        return;
    }
    if (!s.applies) {
        if (m != charges::Method::Renewal)
            writeBasic(s.basic);
        zeroFinalAccount();
        discount_->setText(QStringLiteral("0"));
        saved_ = {};
        setDiscountLocked(false);
        warn(m == charges::Method::ExcessDistance ? QStringLiteral(" 呵呵，没有超程，请采用其他结算方式！    ")
             : m == charges::Method::Overtime     ? QStringLiteral(" 呵呵，没有超时，请采用其他结算方式！    ")
                                                  : QStringLiteral(" 呵呵，没有超时谈不上续租，请采用其他结算方式！    "));
        chooseMethod(int(charges::Method::Normal));
        return;
    }
    writeBasic(s.basic);
    setDiscountLocked(true);
    discount_->setText(QStringLiteral("0"));
    writeAccount(s.account);
    saved_ = s.account;
}

// The final account from the rent due shown, with the given discount;
// false, with a message, when it cannot be computed.
bool ReturnDesk::finalAccountStep(qint64 discount)
{
    const std::optional<qint64> rentDue = readNumber(rentDue_, QStringLiteral("应收租金"));
    const std::optional<qint64> violations = rentDue ? readNumber(rows_[0].total, QStringLiteral("应收违章"), true)
                                                     : std::nullopt;
    const std::optional<qint64> damage = violations ? readNumber(rows_[1].total, QStringLiteral("应收车损"), true)
                                                    : std::nullopt;
    const std::optional<qint64> prepaid = damage ? readNumber(prepaid_, QStringLiteral("预收租金")) : std::nullopt;
    if (!prepaid)
        return false;
    const charges::Account account = charges::FinalAccount(*rentDue, discount, *violations, *damage, *prepaid);
    if (refuseOverflow(account.overflow))
        return false;
    writeAccount(account);
    return true;
}

void ReturnDesk::ApplyDiscount()
{
    if (method() < 0 || !odometerConfirmed_->isChecked()) {
        const QSignalBlocker block(discountConfirmed_);
        discountConfirmed_->setChecked(false);
        return;
    }
    if (!discountConfirmed_->isChecked()) {
        writeAccount(saved_);
        discount_->setText(QStringLiteral("0"));
        discount_->setReadOnly(false);
        return;
    }
    if (discount_->text().isEmpty())
        discount_->setText(QStringLiteral("0"));
    discount_->setReadOnly(true);
    const std::optional<qint64> d = readNumber(discount_, QStringLiteral("优惠金额"));
    if (!d || !finalAccountStep(*d)) {
        // The discount cannot be applied: the saved account stands and the
        // discount stays open.
        writeAccount(saved_);
        setDiscountLocked(false);
    }
}

// ---- violations and damage --------------------------------------------------------------------

void ReturnDesk::deductionTicked(int row, bool on)
{
    Deduction& d = rows_[row];
    zeroFinalAccount();
    clearMethods();
    d.picker->setCurrentIndex(-1);
    d.picker->clearEditText();
    d.amount->setText(QStringLiteral("0"));
    d.total->setText(QStringLiteral("0"));
    if (on) {
        loadItems(row);
        return;
    }
    d.picker->clear();
    QStringList kept;
    for (const QString& line : record_->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.contains(d.word))
            kept << line;
    record_->setPlainText(kept.join(QLatin1Char('\n')));
}

void ReturnDesk::loadItems(int row)
{
    Deduction& d = rows_[row];
    store::Select sel;
    sel.table = kCatalogue;
    sel.columns = {QStringLiteral("违章名称")};
    sel.eq(QStringLiteral("类型"), d.type);
    catalogue_->setSelect(sel);
    if (store::Status s = catalogue_->open(); !s)
        return warn(s.error());
    d.picker->clear();
    d.picker->clearEditText();
    d.amount->setText(QStringLiteral("0"));
    d.picker->addItems(catalogue_->firstColumn());
    d.picker->setCurrentIndex(-1);
    d.picker->clearEditText();
}

void ReturnDesk::itemPicked(int row)
{
    Deduction& d = rows_[row];
    const QString name = d.picker->currentText();
    if (name.isEmpty() || !d.box->isChecked())
        return;
    store::Select sel;
    sel.table = kCatalogue;
    sel.columns = {QStringLiteral("金额")};
    sel.eq(QStringLiteral("违章名称"), name);
    catalogue_->setSelect(sel);
    if (store::Status s = catalogue_->open(); !s)
        return warn(s.error());
    // A name without its catalogue row, or a row without a whole amount,
    // changes nothing.
    if (catalogue_->rowCount() == 0)
        return warn(QStringLiteral("“%1”不在%2目录中，请重新选择！   ").arg(name, d.word), d.picker);
    const QString amountText = catalogue_->text(QStringLiteral("金额"));
    const std::optional<qint64> amount = charges::wholeNumber(amountText);
    if (!amount)
        return warn(QStringLiteral("“%1”的金额“%2”不是整数，请重新添加该项！   ").arg(name, amountText), d.picker);
    const QString totalName = row == 0 ? QStringLiteral("应收违章") : QStringLiteral("应收车损");
    const std::optional<qint64> total = readNumber(d.total, totalName, true);
    if (!total)
        return;
    std::optional<charges::Overflow> overflow;
    const std::optional<qint64> newTotal = charges::Sum(*total, *amount, totalName, &overflow);
    if (refuseOverflow(overflow, d.picker))
        return;

    zeroFinalAccount();
    clearMethods();
    d.amount->setText(amountText);
    if (d.total->text().isEmpty())
        d.total->setText(QStringLiteral("0"));
    if (!c_.dialogs->question(kTitle, d.question))
        return;
    d.total->setText(number(*newTotal));
    record_->appendPlainText(d.lineHead + name + d.linePay + amountText + QStringLiteral("元"));
}

void ReturnDesk::addEntry(int row, bool byEnter)
{
    Deduction& d = rows_[row];
    const QString name = d.picker->currentText();
    if (name.isEmpty())
        return warn(d.missingName, d.picker);
    if (d.amount->text().isEmpty())
        return warn(d.missingAmount, d.amount);
    const std::optional<qint64> amount = charges::wholeNumber(d.amount->text());
    if (!amount)
        return warn(d.missingAmount, d.amount);

    store::Select sel;
    sel.table = kCatalogue;
    sel.columns = {QStringLiteral("违章名称")};
    sel.eq(QStringLiteral("违章名称"), name);
    catalogue_->setSelect(sel);
    store::Status s = catalogue_->open();
    if (s) {
        // The one row of this name is re-priced and takes this row's type;
        // otherwise (no row, or duplicates stored earlier) a row is appended
        // and the rows that are there stay.
        store::Transaction tx(*c_.db);
        s = tx.begun();
        if (s && catalogue_->rowCount() == 1)
            s = catalogue_->edit();
        else if (s)
            catalogue_->append(kCatalogue);
        if (s) {
            catalogue_->setText(QStringLiteral("类型"), d.type);
            catalogue_->setText(QStringLiteral("违章名称"), name);
            catalogue_->setText(QStringLiteral("金额"), number(*amount));
            s = catalogue_->post();
        }
        if (s)
            s = tx.commit();
    }
    catalogue_->close();
    if (!s)
        return warn(s.error());
    if (d.box->isChecked())
        loadItems(row);
    else
        d.picker->clear();
    inform(QStringLiteral(" 添加成功，请选择使用！    "));
    d.picker->clearEditText();
    d.amount->setText(QStringLiteral("0"));
    if (byEnter)
        c_.dialogs->beep();
}

void ReturnDesk::deleteEntry(int row)
{
    Deduction& d = rows_[row];
    if (store::Status s = c_.db->exec(QStringLiteral("DELETE FROM weizhang WHERE 类型 = ? AND 违章名称 = ?"),
                                      {d.type, d.picker->currentText()});
        !s)
        return warn(s.error());
    loadItems(row);
}

// ---- confirmation -----------------------------------------------------------------------------

void ReturnDesk::Button26Click()
{
    // The six checks.
    if (plate_->currentText().isEmpty() || licenceOut_->text().isEmpty() || startOdometer_->text().isEmpty())
        return warn(QStringLiteral("请确定车辆，并以车牌号作为还车的主要依据！  "), plate_);
    if (!odometerConfirmed_->isChecked())
        return warn(QStringLiteral("请认真填写还车时的码表数并确认！  "), odometer_);
    if (method() < 0)
        return warn(QStringLiteral("没有结算，不能处理，请仔细审核！  "));
    if (licenceWent_->isChecked() && !licenceReturned_->isChecked())
        return warn(QStringLiteral("行驶证没有交回，请核对！    "), licenceReturned_);
    if (permitWent_->isChecked() && !permitReturned_->isChecked())
        return warn(QStringLiteral("运营证没有交回，请核对！    "), permitReturned_);
    if (policyWent_->isChecked() && !policyReturned_->isChecked())
        return warn(QStringLiteral("保单证没有交回，请核对！   "), policyReturned_);

    // The vehicle must still be out under a contract that one open rental
    // holds; otherwise nothing can be closed and nothing is written.
    const QString plate = plate_->currentText();
    store::Query& q = *c_.general;
    store::Select vehicle;
    vehicle.table = kVehicles;
    vehicle.columns = {QStringLiteral("当前合同编号")};
    vehicle.eq(QStringLiteral("车牌号码"), plate).eq(QStringLiteral("状态"), store::stateRunning());
    store::Select rental;
    rental.table = kRentals;
    rental.columns = {QStringLiteral("合同编号")};
    rental.isNull(QStringLiteral("归还时间"));
    const auto findRows = [&](QString* contract) -> bool {
        q.setSelect(vehicle);
        if (store::Status s = q.open(); !s) {
            warn(s.error());
            return false;
        }
        if (q.rowCount() == 0) {
            warn(QStringLiteral("车辆%1不在租赁状态，不能还车，请核对！   ").arg(plate));
            return false;
        }
        *contract = q.text(QStringLiteral("当前合同编号"));
        if (contract->isEmpty()) {
            warn(QStringLiteral("车辆%1没有当前合同编号，不能还车，请核对！   ").arg(plate));
            return false;
        }
        store::Select r = rental;
        r.eq(QStringLiteral("合同编号"), *contract);
        q.setSelect(r);
        if (store::Status s = q.open(); !s) {
            warn(s.error());
            return false;
        }
        if (q.rowCount() != 1) {
            warn(QStringLiteral("找不到合同编号为%1的未结束租车记录，不能还车，请核对！   ").arg(*contract));
            return false;
        }
        return true;
    };
    QString contract;
    if (!findRows(&contract))
        return;

    if (!c_.dialogs->question(kTitle, QStringLiteral("结算数据双方都同意吗？确定终止租赁关系并还车吗？   ")))
        return;
    if (licenceReturned_->isChecked())
        inform(QStringLiteral("请收回行驶证！    "));
    if (permitReturned_->isChecked())
        inform(QStringLiteral("请收回运营证！    "));
    if (policyReturned_->isChecked())
        inform(QStringLiteral("请收回保单证！    "));

    // The vehicle, the rental and its alarms, all or nothing.
    store::Status s;
    {
        store::Transaction tx(*c_.db);
        s = tx.begun();
        if (s) {
            q.setSelect(vehicle);
            s = q.open();
        }
        if (s && (q.rowCount() == 0 || q.text(QStringLiteral("当前合同编号")) != contract))
            s = store::Status::failure(QStringLiteral("车辆%1的租赁状态已改变，请重新选择！").arg(plate));
        if (s)
            s = q.edit();
        if (s) {
            q.setText(QStringLiteral("状态"), store::stateWaiting());
            q.setText(QStringLiteral("最终码表数字"), odometer_->text());
            q.setText(QStringLiteral("当前租车人编号"), QString());
            q.setText(QStringLiteral("当前合同编号"), QString());
            s = q.post();
        }
        if (s) {
            store::Select r = rental;
            r.eq(QStringLiteral("合同编号"), contract);
            q.setSelect(r);
            s = q.open();
        }
        if (s && q.rowCount() != 1)
            s = store::Status::failure(QStringLiteral("找不到合同编号为%1的未结束租车记录").arg(contract));
        if (s)
            s = q.edit();
        if (s) {
            const std::pair<QCheckBox*, const char*> docs[] = {
                {licenceReturned_, "行驶证_交回"}, {permitReturned_, "运营证_交回"}, {policyReturned_, "保单证_交回"}};
            for (const auto& [box, column] : docs)
                if (box->isChecked())
                    q.setText(QString::fromUtf8(column), store::yesText());
            const std::pair<const char*, QLineEdit*> figures[] = {
                {"超限里程", excess_},  {"超程计费", excessFee_}, {"超限时间", overtime_}, {"超时计费", overtimeFee_},
                {"优惠金额", discount_}, {"违章扣款", rows_[0].total}, {"车损扣款", rows_[1].total},
                {"应收租金", rentDue_}, {"实收租金", total_},     {"应补租金", toAdd_},    {"应退押金", refund_},
                {"结束码表数", odometer_}, {"归还时间", returned_}};
            for (const auto& [column, field] : figures)
                q.setText(QString::fromUtf8(column), field->text());
            q.setText(QStringLiteral("说明事项"), record_->toPlainText());
            // A start reading the operator typed for an unreadable one.
            if (loaded_.startOdometerTyped)
                q.setText(QStringLiteral("开始码表数"), startOdometer_->text());
            q.setText(QStringLiteral("结算时间"), store::dateTimeText(c_.clock->now()));
            s = q.post();
        }
        if (s)
            s = c_.db->exec(QStringLiteral("DELETE FROM baojing WHERE 设定报警时间 = ?"), {due_->text()});
        if (s)
            s = tx.commit();
    }
    q.close();
    if (!s)
        return warn(s.error());

    Button27Click();
    returnedGroup_->setEnabled(false);
    inform(QStringLiteral("此次租车业务完成！租借合同终止，欢迎再来！  "));
    emit alarmsChanged();
    resetDesk();
    emit statusTextRequested(3, QString());
    emit headerRequested(QString());
    LoadRentedPlates();
}

// ---- analysis report --------------------------------------------------------------------------

std::optional<pages::AnalysisReport> ReturnDesk::analysisReport()
{
    const bool renewal = method() == int(charges::Method::Renewal);
    const bool hourly = loaded_.unit == kHour;
    const QDateTime start = store::parseDateTimeText(start_->text());
    const QDateTime returned = store::parseDateTimeText(returned_->text());
    if (!start.isValid() || !returned.isValid()) {
        warn(QStringLiteral("开走时间或还车时间无效，不能生成分析报告！   "));
        return std::nullopt;
    }
    charges::Terms terms;
    terms.unit = loaded_.unit;
    terms.start = start;
    const std::optional<qint64> length = charges::wholeNumber(loaded_.length);
    const std::optional<qint64> allowed = charges::wholeNumber(loaded_.allowed);
    const std::optional<qint64> reading = charges::wholeNumber(odometer_->text());
    const std::optional<qint64> startReading = charges::wholeNumber(startOdometer_->text());
    if (!length || !allowed || !reading || !startReading) {
        warn(QStringLiteral("租用时间、规定里程或码表数不是整数，不能生成分析报告！   "));
        return std::nullopt;
    }
    terms.length = *length;
    const qint64 units = charges::BilledUnits(renewal, terms, returned);
    std::optional<charges::Overflow> overflow;
    const std::optional<qint64> allowedDistance =
        charges::Product(units, *allowed, QStringLiteral("规定里程"), &overflow);
    const std::optional<qint64> driven =
        charges::Difference(*reading, *startReading, QStringLiteral("实际里程"), &overflow);
    if (refuseOverflow(overflow))
        return std::nullopt;
    const QString yuan = QStringLiteral("元");
    const QDateTime now = c_.clock->now();

    pages::AnalysisReport r;
    r.contract = loaded_.contract;
    r.analysedAt = store::dateTimeText(now);
    static const char* const methodTexts[] = {"参照超程", "参照超时", "参照续租", "参照正常"};
    r.method = QString::fromUtf8(methodTexts[qBound(0, method(), 3)]);
    r.agreedRent = agreedRent_->text() + yuan;
    r.discount = discountConfirmed_->isChecked() ? discount_->text() + yuan : QStringLiteral("0元");
    r.violations = rows_[0].total->text() + yuan;
    r.damage = rows_[1].total->text() + yuan;
    r.excessFee = excessFee_->text() + yuan;
    r.overtimeFee = overtimeFee_->text() + yuan;
    r.refund = refund_->text() + yuan;
    r.toAdd = toAdd_->text() + yuan;
    r.total = total_->text() + yuan;
    r.mode = hourly ? QStringLiteral("按小时租借") : QStringLiteral("按天租借");
    r.unitPrice = loaded_.unitPrice + (hourly ? QStringLiteral("元/小时") : QStringLiteral("元/天"));
    r.unitDistance = loaded_.allowed + (hourly ? QStringLiteral("公里/小时") : QStringLiteral("公里/天"));
    r.contractLength = number(units) + (hourly ? QStringLiteral("小时") : QStringLiteral("天"));
    r.allowedDistance = number(*allowedDistance) + QStringLiteral("公里");
    r.start = start_->text();
    if (renewal) {
        const QDateTime due = hourly ? start.addSecs(units * 3600) : start.addDays(units);
        const QLocale locale;
        r.due = locale.toString(due.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                + due.time().toString(QStringLiteral("hh:mm:ss"));
    } else {
        r.due = due_->text();
    }
    r.returned = returned_->text();
    r.actualDuration = charges::ActualDuration(loaded_.unit, start, returned);
    r.overtimeHours = overtime_->text() + QStringLiteral("小时");
    r.driven = number(*driven) + QStringLiteral("公里");
    r.excessDistance = excess_->text() + QStringLiteral("公里");
    r.excessPrice = loaded_.excessPrice + QStringLiteral("元/公里");
    r.overtimePrice = loaded_.overtimePrice + QStringLiteral("元/小时");
    r.stubContract = loaded_.contract;
    r.stubLine1 = plate_->currentText() + QStringLiteral("车辆在") + start_->text() + QStringLiteral("至")
                  + returned_->text() + QStringLiteral("期间由") + renterName_->text() + QStringLiteral("租用，");
    r.stubLine2 = QStringLiteral("本公司收到租金") + total_->text() + QStringLiteral("元。");
    r.date = store::dateText(now.date());
    return r;
}

void ReturnDesk::Button27Click()
{
    if (method() < 0)
        return warn(QStringLiteral("请正确选择结算方式！   "));
    const std::optional<pages::AnalysisReport> page = analysisReport();
    if (!page)
        return;
    const pages::CompanyTexts company = pages::CompanyTexts::from(*c_.settings);
    printing::printSequence(c_.dialogs, c_.printer,
                            QStringLiteral("打印分析报告吗？（请确定打印机安装正确并有A4纸张！）    "),
                            QStringLiteral("合同数据分析报告_") + page->contract,
                            [&](QPainter& painter, double dotsPerMm) {
                                pages::drawAnalysisReport(painter, dotsPerMm, company, *page);
                            },
                            page->contract + QStringLiteral("_合同数据分析报告"));
}

bool ReturnDesk::print()
{
    Button27Click();
    return true;
}
