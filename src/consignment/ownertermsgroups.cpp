/*
 * Builds two group boxes. The terms box has five rate rows, each with a tick box, a price picker
 * and, on the hourly and daily rows, a kilometre-limit picker. The settlement box has four
 * mutually exclusive method boxes and two share pickers. The boxes and pickers are kept in step
 * through positions_, which maps a field name to a picked index stored as text, with "0" meaning
 * nothing chosen. The event filter blocks wheel and typing on pickers and turns Enter into a
 * forward walk through the form. store writes the state out as column/text pairs, and restore
 * reads it back from a query.
 */
#include "ownertermsgroups.h"
#include "ownerterms.h"
#include "conventions.h"
#include "query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>


namespace {

const QString kHint = QStringLiteral("此处不可直接输入，只能选择，右键点击操作即可");

} // namespace

// Index 0 is the "not chosen" position: the sync rules untick the matching box whenever a picker
// lands on it. Installing this object as the filter puts the picker under the wheel and key rules
// in eventFilter.
QComboBox* OwnerTerms::picker(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(0);
    c->setMaxVisibleItems(15);
    c->installEventFilter(this);
    return c;
}

OwnerTerms::OwnerTerms(QWidget* parent) : QObject(parent)
{
    termsGroup_ = new QGroupBox(QStringLiteral("协议事宜"), parent);
    termsGroup_->setObjectName(QStringLiteral("GroupBox_terms"));
    auto* grid = new QGridLayout(termsGroup_);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    grid->setHorizontalSpacing(4);

    // Rows without a limit leave the limit names null. The loop then skips the limit picker, and
    // later code tests a.limit before using it.
    struct Def {
        const char *box, *caption, *price, *unit, *limit, *limitHint, *priceField, *limitField;
        QStringList prices, limits;
        const char *auth, *priceCol, *priceIdx, *limitCol, *limitIdx;
    };
    // boxToggled uses a.limit for Hourly and Daily, so those constants must name the two rows that
    // have a limit picker.
    const Def defs[5] = {
        {"CheckBox14", "时租", "ComboBox28", "元/时,限", "ComboBox35", "以小时(60分钟)为单位选择公里数.", "Edit120",
         "Edit142", terms::hourlyPrices(), terms::hourlyKilometres(), "授权_时租", "时租价", "时_ItemIndex", "时_km",
         "时_km_ItemIndex"},
        {"CheckBox15", "日租", "ComboBox29", "元/日,限", "ComboBox36", "以1天(24小时)为单位选择公里数.", "Edit121",
         "Edit143", terms::dailyPrices(), terms::dailyKilometres(), "授权_日租", "日租价", "日_ItemIndex", "日_km",
         "日_km_ItemIndex"},
        {"CheckBox29", "超程", "ComboBox4", "元/公里", nullptr, nullptr, "Edit138", nullptr, terms::excessPrices(), {},
         "授权_超程", "超程价", "超程_ItemIndex", nullptr, nullptr},
        {"CheckBox30", "超时", "ComboBox17", "元/小时", nullptr, nullptr, "Edit139", nullptr, terms::overtimePrices(),
         {}, "授权_超时", "超时价", "超时_ItemIndex", nullptr, nullptr},
        {"CheckBox22", "存车", "ComboBox30", "元/24H", nullptr, nullptr, "Edit147", nullptr, terms::parkingPrices(), {},
         "存车", "存车价", "存车_ItemIndex", nullptr, nullptr},
    };
    for (int i = 0; i < 5; ++i) {
        const Def& d = defs[i];
        Auth& a = auth_[i];
        a.box = new QCheckBox(QString::fromUtf8(d.caption), termsGroup_);
        a.box->setObjectName(QString::fromLatin1(d.box));
        a.box->installEventFilter(this);
        a.price = picker(d.price, d.prices, termsGroup_);
        a.price->setToolTip(kHint);
        a.priceField = QString::fromLatin1(d.priceField);
        a.authColumn = QString::fromUtf8(d.auth);
        a.priceColumn = QString::fromUtf8(d.priceCol);
        a.priceIndexColumn = QString::fromUtf8(d.priceIdx);
        grid->addWidget(a.box, i, 0);
        grid->addWidget(a.price, i, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(d.unit), termsGroup_), i, 2);
        if (d.limit) {
            a.limit = picker(d.limit, d.limits, termsGroup_);
            a.limit->setToolTip(QString::fromUtf8(d.limitHint));
            a.limitField = QString::fromLatin1(d.limitField);
            a.limitColumn = QString::fromUtf8(d.limitCol);
            a.limitIndexColumn = QString::fromUtf8(d.limitIdx);
            grid->addWidget(a.limit, i, 3);
            grid->addWidget(new QLabel(QStringLiteral("KM"), termsGroup_), i, 4);
            // activated fires only on a user's choice. Index changes made in code, as in reset and
            // restore, never reach these handlers.
            connect(a.limit, &QComboBox::activated, this, [this, i] { limitChosen(i); });
        }
        // toggled also fires on setChecked, so reset, restore and enterFrom all run boxToggled
        // when they change a box.
        connect(a.box, &QCheckBox::toggled, this, [this, i](bool on) { boxToggled(i, on); });
        connect(a.price, &QComboBox::activated, this,
                [this, i] { SyncTickFromPicker(auth_[i].box, auth_[i].price, auth_[i].priceField); });
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    settlementGroup_ = new QGroupBox(QStringLiteral("结算方式"), parent);
    settlementGroup_->setObjectName(QStringLiteral("GroupBox_settlement"));
    auto* sgrid = new QGridLayout(settlementGroup_);
    sgrid->setContentsMargins(6, 4, 6, 4);
    sgrid->setVerticalSpacing(3);
    const struct { const char *name, *caption, *hint; } m[4] = {
        {"CheckBox31", "仅差价方式", "以高于协议价出租,严格按协议价结算,公司仅赚取差价."},
        {"CheckBox32", "仅提取方式,提取比例", "以不低于协意价出租,结算时,仅以所得租金为基数,按协议比例提取."},
        {"CheckBox33", "差价和提取,提取比例", "以不低于协议价出租,结算时,高于协议价的采用差价方式,所得协议租金按提取方式."},
        {"CheckBox35", "自有车,另行结算", "本项为自有车设置，如非自有，需另外签定书面协议,本系统不结算."},
    };
    for (int i = 0; i < 4; ++i) {
        methods_[i] = new QCheckBox(QString::fromUtf8(m[i].caption), settlementGroup_);
        methods_[i]->setObjectName(QString::fromLatin1(m[i].name));
        methods_[i]->setToolTip(QString::fromUtf8(m[i].hint));
        methods_[i]->installEventFilter(this);
        // Method boxes pass codes 1 to 4, one above their array index.
        connect(methods_[i], &QCheckBox::toggled, this, [this, i](bool on) { methodToggled(i + 1, on); });
    }
    share1_ = picker("ComboBox37", terms::shares(), settlementGroup_);
    share2_ = picker("ComboBox38", terms::shares(), settlementGroup_);
    // Only the extraction method and the self-owned method can be ticked by hand. methodToggled
    // still moves the disabled second share picker.
    methods_[0]->setEnabled(false);
    methods_[2]->setEnabled(false);
    share2_->setEnabled(false);
    sgrid->addWidget(methods_[0], 0, 0);
    sgrid->addWidget(methods_[3], 0, 1, 1, 2);
    sgrid->addWidget(methods_[1], 1, 0);
    sgrid->addWidget(share1_, 1, 1);
    sgrid->addWidget(new QLabel(QStringLiteral("%"), settlementGroup_), 1, 2);
    sgrid->addWidget(methods_[2], 2, 0);
    sgrid->addWidget(share2_, 2, 1);
    sgrid->addWidget(new QLabel(QStringLiteral("%"), settlementGroup_), 2, 2);
    sgrid->setColumnStretch(1, 1);
    connect(share1_, &QComboBox::activated, this,
            [this] { SyncTickFromPicker(methods_[1], share1_, QStringLiteral("Edit140")); });
    connect(share2_, &QComboBox::activated, this,
            [this] { SyncTickFromPicker(methods_[2], share2_, QStringLiteral("Edit141")); });
}

// ---- rules ---------------------------------------------------------------------

void OwnerTerms::SyncTickFromPicker(QCheckBox* box, QComboBox* picker, const QString& field)
{
    // Picking index 3 stores "3" and ticks the box. Picking index 0 unticks it, and the resulting
    // toggled handler then zeros the row.
    positions_[field] = QString::number(picker->currentIndex());
    box->setChecked(positions_[field] != QLatin1String("0"));
}

// A remembered position that is empty or "0" becomes 1. Ticking a fresh hourly row therefore
// selects price index 1, while unticking selects index 0 and stores "0".
void OwnerTerms::SyncPickerFromTick(QCheckBox* box, QComboBox* picker, const QString& field)
{
    QString& pos = positions_[field];
    if (pos.isEmpty() || pos == QLatin1String("0"))
        pos = QStringLiteral("1");
    if (box->isChecked()) {
        picker->setCurrentIndex(pos.toInt());
        picker->setFocus();
    } else {
        picker->setCurrentIndex(0);
        pos = QStringLiteral("0");
    }
}

// Acts only when the picker has no current item (index −1). The row is then unticked and returned
// to position 0.
void OwnerTerms::ClearEmptyPicker(QCheckBox* box, QComboBox* picker, const QString& field)
{
    if (picker->currentIndex() >= 0)
        return;
    box->setChecked(false);
    picker->setCurrentIndex(0);
    positions_[field] = QStringLiteral("0");
}

// Ticking hourly or daily also moves the limit picker to index 10, and unticking moves it to 0.
void OwnerTerms::boxToggled(int index, bool on)
{
    Auth& a = auth_[index];
    SyncPickerFromTick(a.box, a.price, a.priceField);
    if (index == Hourly || index == Daily)
        a.limit->setCurrentIndex(on ? 10 : 0);
}

// A limit can only be chosen on a ticked row; otherwise the picker snaps back to 0. Choosing 0
// unticks the row, and boxToggled then zeros its price and limit.
void OwnerTerms::limitChosen(int index)
{
    Auth& a = auth_[index];
    if (a.box->isChecked()) {
        positions_[a.limitField] = QString::number(a.limit->currentIndex());
        if (positions_[a.limitField] == QLatin1String("0"))
            a.box->setChecked(false);
    } else {
        a.limit->setCurrentIndex(0);
    }
}

// Ticking one method unticks the other three. Each of those fires methodToggled with on false,
// which puts shares 2 and 3 back to index 0 without recursing further. Code 2 moves the first
// share picker to index 30 and code 3 moves the second to index 10.
void OwnerTerms::methodToggled(int code, bool on)
{
    if (on)
        for (int c = 1; c <= 4; ++c)
            if (c != code)
                methods_[c - 1]->setChecked(false);
    switch (code) {
    case 1:
    case 4:
        if (on) {
            share1_->setCurrentIndex(0);
            share2_->setCurrentIndex(0);
        }
        break;
    case 2: share1_->setCurrentIndex(on ? 30 : 0); break;
    case 3: share2_->setCurrentIndex(on ? 10 : 0); break;
    }
}

// The pickers are zeroed before the boxes are unticked. A box that was already unticked emits
// nothing, so its remembered position in positions_ stays as it was.
void OwnerTerms::reset()
{
    for (Auth& a : auth_) {
        a.price->setCurrentIndex(0);
        if (a.limit)
            a.limit->setCurrentIndex(0);
    }
    share1_->setCurrentIndex(0);
    share2_->setCurrentIndex(0);
    for (Auth& a : auth_)
        a.box->setChecked(false);
    for (QCheckBox* m : methods_)
        m->setChecked(false);
}

// After this, the next tick of any row falls back to position 1.
void OwnerTerms::clearPositions() { positions_.clear(); }

// ---- keys ------------------------------------------------------------------------

bool OwnerTerms::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a picker that has no current item clears its row.
    if (event->type() == QEvent::FocusOut) {
        for (Auth& a : auth_)
            if (watched == a.price)
                ClearEmptyPicker(a.box, a.price, a.priceField);
        if (watched == share1_)
            ClearEmptyPicker(methods_[1], share1_, QStringLiteral("Edit140"));
        else if (watched == share2_)
            ClearEmptyPicker(methods_[2], share2_, QStringLiteral("Edit141"));
    }
    // Wheel events over a picker are swallowed, so scrolling the form never changes a price.
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched))
        return true;
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (qobject_cast<QComboBox*>(watched)) {
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false; // the keyboard may leave the picker
        // Pickers take no typing; the share picker beeps on other keys.
        if (enter)
            enterFrom(watched);
        else if (watched == share1_)
            emit beep();
        // Every other key is swallowed, so a picker can only be changed with the mouse.
        return true;
    }
    // Enter on a tick box also moves forward instead of toggling it.
    if (enter) {
        enterFrom(watched);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Enter walks forward through the form. A box moves focus to its price, a price moves to its limit
// when there is one, and the row's last picker ticks and focuses the next row's box. After the
// fifth row it ticks the extraction method, then goes on to the first share picker, which emits
// shareEntered. Ticking fires the toggled handlers.
void OwnerTerms::enterFrom(QObject* w)
{
    auto tickAndFocus = [](QCheckBox* b) {
        b->setChecked(true);
        b->setFocus();
    };
    for (int i = 0; i < 5; ++i) {
        Auth& a = auth_[i];
        if (w == a.box) {
            a.price->setFocus();
            return;
        }
        if (w == a.price && a.limit) {
            a.limit->setFocus();
            return;
        }
        // The limit picker ends rows that have one, and the price picker ends the others.
        const bool last = (w == a.limit) || (w == a.price && !a.limit);
        if (last) {
            if (i < 4)
                tickAndFocus(auth_[i + 1].box);
            else
                tickAndFocus(methods_[1]);
            return;
        }
    }
    // Enter anywhere else does nothing.
    if (w == methods_[1])
        share1_->setFocus();
    else if (w == share1_)
        emit shareEntered();
}

// ---- storing and restoring --------------------------------------------------------------

void OwnerTerms::store(QList<QPair<QString, QVariant>>& row)
{
    // Each row appends its flag, and a ticked row also appends its price and limit text and
    // indices, refreshing positions_ from the pickers. An unticked row appends "0" for each of
    // these columns.
    const auto set = [&row](const QString& column, const QString& text) { row.append({column, text}); };
    for (Auth& a : auth_) {
        const bool on = a.box->isChecked();
        set(a.authColumn, store::yesNo(on));
        if (on) {
            positions_[a.priceField] = QString::number(a.price->currentIndex());
            set(a.priceColumn, a.price->currentText());
            set(a.priceIndexColumn, positions_[a.priceField]);
            if (a.limit) {
                positions_[a.limitField] = QString::number(a.limit->currentIndex());
                set(a.limitColumn, a.limit->currentText());
                set(a.limitIndexColumn, positions_[a.limitField]);
            }
        } else {
            set(a.priceColumn, QStringLiteral("0"));
            set(a.priceIndexColumn, QStringLiteral("0"));
            if (a.limit) {
                set(a.limitColumn, QStringLiteral("0"));
                set(a.limitIndexColumn, QStringLiteral("0"));
            }
        }
    }
    set(QStringLiteral("结算方式"), QStringLiteral("0"));
    set(QStringLiteral("提取比例"), QStringLiteral("0"));
    set(QStringLiteral("提取_ItemIndex"), QStringLiteral("0"));
    // The three settlement columns were appended as "0" above, and a ticked method appends them
    // again later in the row. At most one method is ticked, since methodToggled unticks the rest.
    // For example, method 2 with the first share at index 30 appends "2", that item's text and
    // "30", while methods 1 and 4 append "0" as the ratio.
    for (int code = 1; code <= 4; ++code) {
        if (!methods_[code - 1]->isChecked())
            continue;
        set(QStringLiteral("结算方式"), QString::number(code));
        QComboBox* s = code == 2 ? share1_ : code == 3 ? share2_ : nullptr;
        set(QStringLiteral("提取比例"), s ? s->currentText() : QStringLiteral("0"));
        set(QStringLiteral("提取_ItemIndex"), s ? QString::number(s->currentIndex()) : QStringLiteral("0"));
    }
}

// For each yes row, positions_ is written before the box is ticked, so boxToggled picks the stored
// price index. The explicit index sets that follow cover a box that was already ticked and replace
// the limit's default of 10.
void OwnerTerms::restore(const store::Query& q)
{
    for (Auth& a : auth_) {
        if (!store::isYes(q.text(a.authColumn))) {
            a.box->setChecked(false);
            continue;
        }
        positions_[a.priceField] = q.text(a.priceIndexColumn);
        if (a.limit)
            positions_[a.limitField] = q.text(a.limitIndexColumn);
        a.box->setChecked(true);
        a.price->setCurrentIndex(q.text(a.priceIndexColumn).toInt());
        if (a.limit)
            a.limit->setCurrentIndex(q.text(a.limitIndexColumn).toInt());
    }
    const QString method = q.text(QStringLiteral("结算方式"));
    const QString share = q.text(QStringLiteral("提取_ItemIndex"));
    // Ticking a method runs methodToggled first, for example setting the first share to 30. The
    // stored share index then overrides that. Any other method value leaves the method boxes as
    // they are.
    if (method == QLatin1String("1")) {
        methods_[0]->setChecked(true);
    } else if (method == QLatin1String("2")) {
        positions_[QStringLiteral("Edit140")] = share;
        methods_[1]->setChecked(true);
        share1_->setCurrentIndex(share.toInt());
    } else if (method == QLatin1String("3")) {
        positions_[QStringLiteral("Edit141")] = share;
        methods_[2]->setChecked(true);
        share2_->setCurrentIndex(share.toInt());
    } else if (method == QLatin1String("4")) {
        methods_[3]->setChecked(true);
    }
}
