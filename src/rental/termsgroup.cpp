/*
 * Builds the terms group and keeps its pickers in step with the billing unit. Ticking a unit box
 * through unitToggled unticks the other box, sets the unit captions and refills the four pickers
 * from rental::deriveLists. periodPicked then fills the pick-up and due-back times. The period and
 * prepaid pickers hold fixed lists, so clearing the terms only drops their choice.
 */
#include "termsgroup.h"
#include "conventions.h"
#include "rentalwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TermsGroup::TermsGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("租车协议"), parent)
{
    using rentalui::caption;
    setObjectName(QStringLiteral("GroupBox_rentalTerms"));
    QGridLayout* g = rentalui::grid(this);
    dayBox = new QCheckBox(QStringLiteral("按天计(一天24小时计)"), this);
    dayBox->setObjectName(QStringLiteral("CheckBox26"));
    hourBox = new QCheckBox(QStringLiteral("按时计(一小时60分钟)"), this);
    hourBox->setObjectName(QStringLiteral("CheckBox27"));
    g->addWidget(caption(QStringLiteral("租用方式"), this), 0, 0);
    g->addWidget(dayBox, 0, 1, 1, 2);
    g->addWidget(hourBox, 1, 1, 1, 2);

    price = rentalui::picker("ComboBox3", this);
    priceUnit = caption(QStringLiteral("元/天"), this, "Label121");
    allowance = rentalui::picker("ComboBox6", this);
    allowanceUnit = caption(QStringLiteral("KM/天"), this, "Label122");
    excess = rentalui::picker("ComboBox8", this);
    overtime = rentalui::picker("ComboBox7", this);
    period = rentalui::picker("ComboBox14", this);
    // "0" .. "30". "0" is chosen after a unit is ticked and means no times are shown.
    period->addItems(rental::periodList());
    period->setCurrentIndex(-1);
    periodUnit = caption(QStringLiteral("天"), this, "Label124");
    periodNote = caption(QStringLiteral("(24H)"), this, "Label125");
    prepaid = rentalui::picker("ComboBox5", this);
    prepaid->addItems(rental::prepaidList());
    prepaid->setCurrentIndex(-1);

    const struct {
        const char* caption;
        QComboBox* field;
        QWidget* unit;
        QWidget* note;
    } rows[] = {
        { "单位计费", price, priceUnit, nullptr },
        { "单位限程", allowance, allowanceUnit, nullptr },
        { "超程计费", excess, caption(QStringLiteral("元/KM"), this, "Label5"), nullptr },
        { "超时计费", overtime, caption(QStringLiteral("元/时"), this, "Label6"), nullptr },
        { "租用时间", period, periodUnit, periodNote },
        { "预收租金", prepaid, caption(QStringLiteral("元"), this), caption(QStringLiteral("(RMB)"), this) },
    };
    // Rows 0 and 1 hold the unit boxes, so the table's six rows take rows 2 to 7. The times and
    // notes follow at 8 to 11, and the stretch goes at 12.
    int row = 2;
    for (const auto& r : rows) {
        g->addWidget(caption(QString::fromUtf8(r.caption), this), row, 0);
        g->addWidget(r.field, row, 1);
        auto* units = new QHBoxLayout;
        units->setSpacing(2);
        units->addWidget(r.unit);
        // Only the period and prepaid rows have a note after the unit.
        if (r.note)
            units->addWidget(r.note);
        units->addStretch(1);
        g->addLayout(units, row, 2);
        ++row;
    }
    pickUp = rentalui::field("Edit149", this);
    // The two times are written only by periodPicked.
    pickUp->setReadOnly(true);
    pickUp->setToolTip(QStringLiteral("此处不可直接输入，系统自动记录当前时间"));
    dueBack = rentalui::field("Edit150", this);
    dueBack->setReadOnly(true);
    dueBack->setToolTip(QStringLiteral("此处不可直接输入，系统自动计算应回时间"));
    g->addWidget(caption(QStringLiteral("开走时间"), this), row, 0);
    g->addWidget(pickUp, row, 1, 1, 2);
    ++row;
    g->addWidget(caption(QStringLiteral("应回时间"), this), row, 0);
    g->addWidget(dueBack, row, 1, 1, 2);
    ++row;
    g->addWidget(caption(QStringLiteral("超过6 小时以整天计"), this), row, 0, 1, 3);
    ++row;
    g->addWidget(caption(QStringLiteral("超过30分钟以整时计"), this), row, 0, 1, 3);
    g->setColumnStretch(1, 1);
    g->setRowStretch(row + 1, 1);
}

rental::Unit TermsGroup::unit() const
{
    // Day is also returned when neither box is ticked.
    return hourBox->isChecked() ? rental::Unit::Hour : rental::Unit::Day;
}

void TermsGroup::clearTerms()
{
    // These four lists are refilled from the owner's terms on each tick, so they are emptied
    // outright.
    for (QComboBox* p : { price, allowance, excess, overtime })
        p->clear();
    period->setCurrentIndex(-1);
    prepaid->setCurrentIndex(-1);
}

void TermsGroup::clearUnit()
{
    // Only the price caption is reset; the other unit captions keep the last unit's text.
    priceUnit->setText(QStringLiteral("元/天"));
    dayBox->setChecked(false);
    hourBox->setChecked(false);
}

void TermsGroup::alignUnitBoxes(const rental::OwnerTermsCopy& owner)
{
    for (QCheckBox* b : { dayBox, hourBox }) {
        b->setEnabled(true);
        b->setChecked(false);
    }
    // A box is disabled only when the owner's authorisation equals store::noText(). Both boxes are
    // unticked first, so a newly shown vehicle starts with no unit.
    if (owner.hourlyAuthorised == store::noText())
        hourBox->setEnabled(false);
    if (owner.dailyAuthorised == store::noText())
        dayBox->setEnabled(false);
}

void TermsGroup::unitToggled(QCheckBox* box, bool on, bool ready, const rental::OwnerTermsCopy& owner)
{
    // The times are cleared on every call, whether the box was ticked or unticked and whether or
    // not the desk is ready.
    pickUp->clear();
    dueBack->clear();
    if (!ready) {
        // Without a vehicle and an identity-card number, a tick is taken back at once.
        if (on)
            box->setChecked(false);
        return;
    }
    // Unticking empties the four lists and the choices but leaves the captions.
    if (!on) {
        clearTerms();
        return;
    }
    // The two boxes exclude each other as radio buttons would.
    QCheckBox* other = box == dayBox ? hourBox : dayBox;
    other->setChecked(false);
    const rental::Unit u = box == dayBox ? rental::Unit::Day : rental::Unit::Hour;
    const rental::UnitCaptions cap = rental::captions(u);
    periodUnit->setText(cap.period);
    periodNote->setText(cap.periodNote);
    priceUnit->setText(cap.price);
    allowanceUnit->setText(cap.allowance);
    const rental::DerivedLists lists = rental::deriveLists(owner, u);
    // A list whose owner term is empty keeps its earlier entries.
    if (!lists.keepPrices)
        rentalui::setList(price, lists.prices);
    if (!lists.keepAllowances)
        rentalui::setList(allowance, lists.allowances);
    if (!lists.keepExcess)
        rentalui::setList(excess, lists.excessPrices);
    if (!lists.keepOvertime)
        rentalui::setList(overtime, lists.overtimePrices);
    // Each picker takes its first entry, or none when empty. Period becomes "0" and prepaid
    // "5000", the heads of their fixed lists, so no times show until a period is picked.
    for (QComboBox* p : { price, allowance, excess, overtime, period, prepaid })
        p->setCurrentIndex(p->count() > 0 ? 0 : -1);
}

void TermsGroup::periodPicked(const QDateTime& now)
{
    // A period picked before any unit is ticked is set back to "0", with no times.
    if (!dayBox->isChecked() && !hourBox->isChecked()) {
        period->setCurrentIndex(0);
        pickUp->clear();
        dueBack->clear();
        return;
    }
    if (period->currentText() == QLatin1String("0")) {
        pickUp->clear();
        dueBack->clear();
        return;
    }
    pickUp->setText(store::dateTimeText(now));
    // The text is one of "0" .. "30". With the day box and "3", the due-back time is now plus
    // three days.
    dueBack->setText(store::dateTimeText(rental::dueBack(now, period->currentText().toInt(), unit())));
}

void TermsGroup::focusUnitBox()
{
    // The day box is preferred when both boxes are enabled.
    if (dayBox->isEnabled())
        dayBox->setFocus();
    else if (hourBox->isEnabled())
        hourBox->setFocus();
}
