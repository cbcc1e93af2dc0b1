// The settlement desk's groups and how they share the screen.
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

QLabel* caption(const QString& text, QWidget* parent)
{
    // Captions are right-aligned so that they line up against the fields they name.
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
    // The minimum height keeps a memo a few lines tall when its column is squeezed.
    m->setMinimumHeight(48);
    return m;
}

// A papers box that only shows whether the paper went with the vehicle; it
// looks as unchangeable as it is.
QCheckBox* displayBox(const char* name, QWidget* parent)
{
    auto* b = new QCheckBox(QStringLiteral("随车"), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Disabled so the operator cannot toggle it; only a load sets its state.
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
    // A resizable scroll widget makes the body follow the viewport and scroll only when it is
    // larger than the viewport allows.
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
    // Kept as a member so that arrange can take the vehicle group and memos out and put them back.
    leftColumn_ = new QVBoxLayout(left);
    leftColumn_->setContentsMargins(0, 0, 0, 0);
    leftColumn_->setSpacing(4);
    // Built here but added to a column only by arrange.
    vehicleGroup_ = buildVehicleGroup();
    // The left column spans rows 0 and 1, beside both the photo and the owner group.
    grid->addWidget(left, 0, 0, 2, 1);

    auto* photoGroup = group(QStringLiteral("车辆照片"), "GroupBox_settlementPhoto", body);
    auto* photoLay = new QVBoxLayout(photoGroup);
    photoLay->setContentsMargins(6, 4, 6, 6);
    vehiclePhoto_ = new PhotoSlot(QStringLiteral("Image7"),
                                  QStringLiteral("左击:循环显示车辆照片/右击:放在显示本张照片"), photoGroup);
    // Between 224x168 and 600x450 the photo keeps a 4:3 frame at both bounds.
    vehiclePhoto_->setMinimumSize(224, 168);
    vehiclePhoto_->setMaximumSize(600, 450);
    photoLay->addWidget(vehiclePhoto_);
    grid->addWidget(photoGroup, 0, 1);
    // Must follow the creation of vehiclePhoto_: buildOwnerGroup connects that slot's signals.
    grid->addWidget(buildOwnerGroup(), 1, 1);

    auto* notes = new QWidget(body);
    auto* notesLay = new QVBoxLayout(notes);
    notesLay->setContentsMargins(0, 0, 0, 0);
    notesLay->setSpacing(4);
    // Remarks and restrictions are read-only; the two inspection memos are typed by the operator
    // and go into the saved settlement.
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
        // The order of memoGroups_ matters: arrange moves only the first two (remarks,
        // restrictions) under the vehicle.
        memoGroups_ << g;
    }
    memoColumn_ = notesLay;
    // tall_ is still -1, so this call always places the widgets: the vehicle group alone in the
    // left column, all four memos in the memo column.
    arrange(false);
    grid->addWidget(notes, 0, 2, 2, 1);

    // The account spans the left and middle columns of row 2; the amount takes the right column.
    grid->addWidget(buildAccountGroup(), 2, 0, 1, 2);
    grid->addWidget(buildAmountGroup(), 2, 2);
    // The vehicle photo takes the height a large screen offers.
    grid->setColumnStretch(0, 3);
    // Column stretches 3:4:3 give the middle, photo column the largest share of extra width.
    grid->setColumnStretch(1, 4);
    grid->setColumnStretch(2, 3);
    grid->setRowStretch(0, 1);

    confirmButton_ = new QPushButton(QStringLiteral("确定"), this);
    confirmButton_->setObjectName(QStringLiteral("Button28"));
    // The buttons stay hidden; their clicked signals still lead to the confirmation and print
    // slots.
    confirmButton_->hide();
    connect(confirmButton_, &QPushButton::clicked, this, &SettlementDesk::Button28Click);
    printButton_ = new QPushButton(QStringLiteral("打印"), this);
    printButton_->setObjectName(QStringLiteral("Button29"));
    printButton_->hide();
    connect(printButton_, &QPushButton::clicked, this, &SettlementDesk::Button29Click);

    // Shows "0" in the amount's format before any vehicle is loaded.
    showAmount(settlement::amountText(0));
}

void SettlementDesk::arrange(bool tall)
{
    // Repeated resizes with the same answer do nothing; the first call always proceeds, since -1
    // matches neither 0 nor 1.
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
    // At 850 pixels of desk height or more, remarks and restrictions move under the vehicle.
    arrange(height() >= 850);
    DeskPanel::resizeEvent(event);
}

QLineEdit* SettlementDesk::shownField(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Read-only fields show stored values; only a load fills them.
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
    // activated fires on the operator's choice, even a repeat of the same plate, and not when code
    // sets the index.
    connect(plate_, &QComboBox::activated, this, &SettlementDesk::ComboBox18Select);
    lay->addWidget(caption(QStringLiteral("汽车牌号"), g), 0, 0);
    lay->addWidget(plate_, 0, 1, 1, 2);

    const struct { const char *caption, *name; QLineEdit** target; } fields[] = {
        {"汽车类型", "Edit66", &type_},  {"汽车品牌", "Edit67", &brand_},     {"汽车型号", "Edit68", &model_},
        {"车身主色", "Edit69", &colour_}, {"发动机号", "Edit70", &engine_},   {"燃油类型", "Edit72", &fuel_},
        {"原码表数", "Edit4", &startShown_}, {"现码表数", "Edit5", &endShown_},
    };
    // Row 0 holds the picker; the eight fields take rows 1..8.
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
        // The papers' boxes sit in column 2, where the plain fields span columns 1 and 2.
        lay->addWidget(*p.boxTarget, row, 2);
        ++row;
    }
    // The stretch row below the last row keeps the fields packed at the top of the group.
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
    // The owner photo spans the six field rows in column 2, kept to the top.
    lay->addWidget(ownerPhoto_, 0, 2, 6, 1, Qt::AlignTop);
    lay->setRowStretch(row, 1);
    lay->setColumnStretch(1, 1);

    // Left click on the vehicle photo cycles it and a right press enlarges it; on the owner photo,
    // both enlarge.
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
        // Three fields to a row, each taking caption, field and unit columns: i = 2 lands in row
        // 0, column 6; i = 3 in row 1, column 0.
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
    // With the input method off, typing arrives as key presses that the event filter sees.
    deduction_->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Keys are filtered below; every other edit (paste, drop) keeps only
    // the digits, at most nine.
    textrule::enforce(deduction_, {textrule::asciiDigit, false, 9}, [this] { c_.dialogs->beep(); });
    // Read-only until the box is unticked.
    deduction_->setReadOnly(true);
    deduction_->installEventFilter(this);
    deductionBox_ = new QCheckBox(QStringLiteral("确认"), g);
    deductionBox_->setObjectName(QStringLiteral("CheckBox34"));
    // toggled also fires when code changes the box, which is why prepare and CheckBox34Click block
    // it where the slot must not run.
    connect(deductionBox_, &QCheckBox::toggled, this, &SettlementDesk::CheckBox34Click);
    deductionMarker_ = new RequiredMarker(QStringLiteral("此项属必填项，特此提醒！"), g);
    deductionMarker_->setObjectName(QStringLiteral("Shape10"));
    // The marker's events go through eventFilter, where a right press starts the on-screen
    // keyboard.
    deductionMarker_->installEventFilter(this);
    auto* deductionRow = new QWidget(g);
    auto* dl = new QHBoxLayout(deductionRow);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(4);
    dl->addWidget(deduction_, 1);
    dl->addWidget(new QLabel(QStringLiteral("元"), deductionRow));
    dl->addWidget(deductionBox_);
    dl->addWidget(deductionMarker_);
    // The deduction takes row 1 after the fourth field: caption in column 3, its row spanning
    // columns 4..8.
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
        // The filter opens the enlarged amount when either label is clicked.
        l->installEventFilter(this);
    }
    // The amount keeps the room of the widest amount shown so far: a
    // narrower one does not lay the whole desk out again (see showAmount).
    amount_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The starting width fits "0.00元" in the large font; showAmount widens it only when a wider
    // amount is shown.
    amount_->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("0.00元")));
    lay->addWidget(rmb_);
    lay->addWidget(amount_, 1);
    return g;
}
