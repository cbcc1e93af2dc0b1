/*
 * Builds the three charge boxes of the return desk and drives the reading, settlement and discount
 * steps over them. The constructor lays out the basic figures, the four method radio buttons and
 * the final account, and records each big caption against the field it labels. confirmReading
 * turns the odometer reading and the rental terms from RentedGroups into basic charges, and fills
 * ReturnedGroup's return time and state. settle refuses unless that reading is confirmed; it then
 * computes the account for the chosen method and keeps it in saved. applyDiscount recomputes the
 * account from the rent due and the discount, or falls back to saved.
 */
#include "chargegroups.h"
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "rentedgroups.h"
#include "returnedgroup.h"
#include "returnkit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

using namespace returns;

namespace {

QString number(qint64 n) { return QString::number(n); }

} // namespace

ChargeGroups::ChargeGroups(const DeskContext& context, RentedGroups& rental, ReturnedGroup& returned,
                           QWidget* content)
    : QObject(content), c_(context), rental_(rental), returned_(returned)
{
    // 基本信息
    basicGroup = group(QStringLiteral("基本信息"), "GroupBox_basic", content);
    {
        QGridLayout* g = gridOf(basicGroup);
        agreedRent = display("Edit111", basicGroup);
        excess = display("Edit60", basicGroup);
        excessFee = display("Edit61", basicGroup);
        overtime = display("Edit62", basicGroup);
        overtimeFee = display("Edit63", basicGroup);
        prepaid = display("Edit8", basicGroup);
        const std::tuple<const char*, QLineEdit*, const char*> rows[] = {
            {"规定结算", agreedRent, "元"}, {"超限公里", excess, "KM"},    {"超程费用", excessFee, "元"},
            {"超限时间", overtime, "时"},   {"超时费用", overtimeFee, "元"}, {"预收租金", prepaid, "元"}};
        int i = 0;
        for (const auto& [caption, field, unit] : rows) {
            // Six rows fill a three-row grid in two blocks of three columns. For example, i=4
            // gives row 1, columns 3 to 5.
            const int r = i % 3;
            const int col = (i / 3) * 3;
            g->addWidget(new QLabel(QString::fromUtf8(caption), basicGroup), r, col);
            g->addWidget(field, r, col + 1);
            g->addWidget(new QLabel(QString::fromUtf8(unit), basicGroup), r, col + 2);
            ++i;
        }
    }

    // 结算方式 (the caption ends with a blank)
    methodGroup = group(QStringLiteral("结算方式 "), "GroupBox_method", content);
    {
        auto* h = new QHBoxLayout(methodGroup);
        h->setContentsMargins(6, 4, 6, 4);
        // Button ids are 0 to 3 in radio order, and method() returns the checked id, or -1 when
        // none is checked. settle calls chooseMethod(int(charges::Method::Normal)), which depends
        // on each Method value equalling its button's index.
        methods = new QButtonGroup(this);
        const char* names[] = {"超程", "超时", "续租", "正常"};
        for (int i = 0; i < 4; ++i) {
            auto* b = new QRadioButton(QString::fromUtf8(names[i]), methodGroup);
            b->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
            methods->addButton(b, i);
            methodButtons << b;
            h->addWidget(b);
        }
    }

    // 最终结算
    finalGroup = group(QStringLiteral("最终结算"), "GroupBox_final", content);
    QGridLayout* fg = gridOf(finalGroup);
    violationsTotal = display("Edit171", finalGroup);
    damageTotal = display("Edit172", finalGroup);
    rentDue = display("Edit10", finalGroup);
    toAdd = display("Edit31", finalGroup);
    refund = display("Edit38", finalGroup);
    total = display("Edit23", finalGroup);
    discount = digits("Edit155", finalGroup, 9, c_.dialogs);
    discountConfirmed = tick("CheckBox24", QStringLiteral("确认"), finalGroup);
    const std::tuple<const char*, const char*, QLineEdit*, bool> rows[] = {
        {"Label167", "应收违章", violationsTotal, false}, {"Label175", "应收车损", damageTotal, false},
        {"Label11", "应收租金", rentDue, true},           {"Label9", "应补金额", toAdd, true},
        {"Label8", "应退金额", refund, true},             {"Label10", "实收金额", total, true},
        {"Label12", "优惠金额", discount, false}};
    int i = 0;
    for (const auto& [name, caption, field, hint] : rows) {
        // Seven rows go in blocks of four. i=4 to 6 land in rows 0 to 2 of columns 3 to 5, leaving
        // row 3 of that block for the confirmation box placed below.
        const int r = i % 4;
        const int col = (i / 4) * 3;
        fg->addWidget(bigCaption(name, QString::fromUtf8(caption), field, hint, finalGroup), r, col);
        fg->addWidget(field, r, col + 1);
        fg->addWidget(new QLabel(QStringLiteral("元"), finalGroup), r, col + 2);
        ++i;
    }
    fg->addWidget(discountConfirmed, 3, 3, 1, 3, Qt::AlignRight);
}

QLabel* ChargeGroups::bigCaption(const char* name, const QString& text, QLineEdit* field, bool hint, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setCursor(Qt::PointingHandCursor);
    if (hint)
        l->setToolTip(QStringLiteral("数字放大显示"));
    // Every caption is recorded against its field, whether or not it carries the hint.
    bigCaptions.insert(l, field);
    return l;
}

// ---- the fields ------------------------------------------------------------------------------

int ChargeGroups::method() const { return methods->checkedId(); }

void ChargeGroups::clearMethods()
{
    // An exclusive group will not let its checked button be unticked, so exclusivity is dropped
    // for this one untick and then restored.
    if (QAbstractButton* b = methods->checkedButton()) {
        methods->setExclusive(false);
        b->setChecked(false);
        methods->setExclusive(true);
    }
}

void ChargeGroups::chooseMethod(int index)
{
    methodButtons[index]->setChecked(true);
    methodButtons[index]->setFocus();
}

// Ticks or unticks the discount confirmation as its rule would leave it:
// ticked locks the discount, unticked opens it.
void ChargeGroups::setDiscountLocked(bool locked)
{
    // The blocker keeps this tick change from emitting the box's signals.
    const QSignalBlocker block(discountConfirmed);
    discountConfirmed->setChecked(locked);
    discount->setReadOnly(locked);
}

void ChargeGroups::zeroAll()
{
    for (QLineEdit* e : {agreedRent, excess, excessFee, overtime, overtimeFee, prepaid, rentDue, toAdd, refund, total,
                         discount, violationsTotal, damageTotal})
        e->setText(QStringLiteral("0"));
    clearMethods();
    // Clearing saved drops the account that a later discount untick would otherwise write back.
    saved = {};
}

void ChargeGroups::zeroFinalAccount()
{
    for (QLineEdit* e : {rentDue, total, toAdd, refund})
        e->setText(QStringLiteral("0"));
}

void ChargeGroups::writeBasic(const charges::Basic& b)
{
    agreedRent->setText(number(b.agreedRent));
    excess->setText(number(b.excess));
    excessFee->setText(number(b.excessFee));
    overtime->setText(number(b.overtimeHours));
    overtimeFee->setText(number(b.overtimeFee));
    prepaid->setText(number(b.prepaid));
}

void ChargeGroups::writeAccount(const charges::Account& a)
{
    rentDue->setText(number(a.rentDue));
    total->setText(number(a.total));
    toAdd->setText(number(a.toAdd));
    refund->setText(number(a.refund));
}

std::optional<qint64> ChargeGroups::readNumber(const QLineEdit* field, const QString& name, bool emptyIsZero)
{
    // emptyIsZero lets the violation and damage totals stay blank. Any other field must hold a
    // whole number, or a warning names the field and shows its text.
    if (emptyIsZero && field->text().isEmpty())
        return 0;
    const std::optional<qint64> n = charges::wholeNumber(field->text());
    if (!n)
        warn(c_.dialogs, notANumber(name, field->text()));
    return n;
}

bool ChargeGroups::refuseOverflow(const std::optional<charges::Overflow>& overflow, QWidget* focus)
{
    if (!overflow)
        return false;
    warn(c_.dialogs, notANumber(overflow->figure, overflow->computation), focus);
    return true;
}

// ---- the reading -----------------------------------------------------------------------------

void ChargeGroups::withdrawReading()
{
    // Unlike zeroAll, this leaves saved as it was. It also clears the return time and state and
    // unticks the discount confirmation without a signal.
    for (QLineEdit* e : {agreedRent, excess, excessFee, overtime, overtimeFee, prepaid, rentDue, toAdd, refund, total,
                         discount, violationsTotal, damageTotal})
        e->setText(QStringLiteral("0"));
    returned_.returned->clear();
    returned_.returnState->clear();
    clearMethods();
    {
        const QSignalBlocker block(discountConfirmed);
        discountConfirmed->setChecked(false);
    }
    // Reopening the odometer lets a new reading be typed; confirmReading locks it again.
    returned_.odometer->setReadOnly(false);
}

bool ChargeGroups::confirmReading()
{
    QLineEdit* odometer = returned_.odometer;
    // Every refusal unticks the odometer confirmation without a signal. It then either warns or,
    // when the text is empty, only moves focus to the odometer.
    const auto refuse = [this, odometer](const QString& text) {
        const QSignalBlocker block(returned_.odometerConfirmed);
        returned_.odometerConfirmed->setChecked(false);
        if (!text.isEmpty())
            warn(c_.dialogs, text, odometer);
        else
            odometer->setFocus();
        return false;
    };
    if (odometer->text().isEmpty())
        return refuse(QStringLiteral("码表指数没有输入，不能结算！   "));
    const std::optional<qint64> reading = charges::wholeNumber(odometer->text());
    // Terms are read only when the reading parsed. A failed readTerms is refused with an empty
    // text, so no message is added here.
    const std::optional<charges::Terms> terms = reading ? rental_.readTerms() : std::nullopt;
    if (!reading || !terms)
        return refuse(reading ? QString() : QStringLiteral("码表数字有误，请仔细核对！   "));
    // A reading that is not above the start is refused: 12000 against a start of 12000 fails,
    // while 12001 passes.
    if (*reading <= terms->startOdometer)
        return refuse(QStringLiteral("码表数字有误，请仔细核对！   "));
    // The time is formatted to text and parsed back, so the charges use the same value that
    // returned will show.
    const QString now = store::dateTimeText(c_.clock->now());
    const charges::Basic basic = charges::BasicCharges(*terms, *reading, store::parseDateTimeText(now));
    if (basic.overflow)
        return refuse(notANumber(basic.overflow->figure, basic.overflow->computation));
    returned_.returned->setText(now);
    writeBasic(basic);
    returned_.returnState->setText(charges::ReturnState(basic));
    odometer->setReadOnly(true);
    return true;
}

// ---- settlement and discount -----------------------------------------------------------------

bool ChargeGroups::gate()
{
    // Settlement needs a confirmed odometer and non-empty basic figures. If either is missing, the
    // chosen method is unticked.
    bool ok = returned_.odometerConfirmed->isChecked();
    for (const QLineEdit* e : {excess, excessFee, overtime, overtimeFee, prepaid})
        ok = ok && !e->text().isEmpty();
    if (!ok) {
        warn(c_.dialogs, QStringLiteral("请检查码表指数是否正确采集并得到确认！   "));
        clearMethods();
    }
    return ok;
}

void ChargeGroups::settle(charges::Method m)
{
    if (!gate())
        return;
    // For a renewal, an empty discount becomes 0 before any figure is read.
    if (m == charges::Method::Renewal && discount->text().isEmpty())
        discount->setText(QStringLiteral("0"));
    // Every figure is read before anything is written.
    const std::optional<charges::Terms> terms = rental_.readTerms();
    // Each read runs only if the one before it succeeded, so at most one number warning appears.
    const std::optional<qint64> reading =
        terms ? readNumber(returned_.odometer, QStringLiteral("码表数")) : std::nullopt;
    const std::optional<qint64> violations =
        reading ? readNumber(violationsTotal, QStringLiteral("应收违章"), true) : std::nullopt;
    const std::optional<qint64> damage =
        violations ? readNumber(damageTotal, QStringLiteral("应收车损"), true) : std::nullopt;
    const QDateTime returned = store::parseDateTimeText(returned_.returned->text());
    if (!damage) {
        clearMethods();
        return;
    }
    // A return time that does not parse sends the operator back to confirming the odometer.
    if (!returned.isValid()) {
        warn(c_.dialogs, QStringLiteral("还车时间无效，请重新确认码表数！   "), returned_.odometer);
        clearMethods();
        return;
    }
    const charges::Settlement s = charges::Settle(m, *terms, *reading, returned, *violations, *damage);
    if (refuseOverflow(s.overflow)) {
        clearMethods();
        return;
    }
    // When the chosen method does not apply, the basic figures are refreshed, except for a
    // renewal. The account and discount are zeroed, the discount is opened, and Normal is chosen.
    if (!s.applies) {
        if (m != charges::Method::Renewal)
            writeBasic(s.basic);
        zeroFinalAccount();
        discount->setText(QStringLiteral("0"));
        saved = {};
        setDiscountLocked(false);
        warn(c_.dialogs, m == charges::Method::ExcessDistance ? QStringLiteral(" 呵呵，没有超程，请采用其他结算方式！    ")
                         : m == charges::Method::Overtime
                             ? QStringLiteral(" 呵呵，没有超时，请采用其他结算方式！    ")
                             : QStringLiteral(" 呵呵，没有超时谈不上续租，请采用其他结算方式！    "));
        chooseMethod(int(charges::Method::Normal));
        return;
    }
    writeBasic(s.basic);
    // A settled account locks the discount at 0 and is kept in saved. applyDiscount writes saved
    // back when the discount is unticked or cannot be applied.
    setDiscountLocked(true);
    discount->setText(QStringLiteral("0"));
    writeAccount(s.account);
    saved = s.account;
}

// The final account from the rent due shown, with the given discount;
// false, with a message, when it cannot be computed.
bool ChargeGroups::finalAccountStep(qint64 discountAmount)
{
    const std::optional<qint64> due = readNumber(rentDue, QStringLiteral("应收租金"));
    const std::optional<qint64> violations =
        due ? readNumber(violationsTotal, QStringLiteral("应收违章"), true) : std::nullopt;
    const std::optional<qint64> damage =
        violations ? readNumber(damageTotal, QStringLiteral("应收车损"), true) : std::nullopt;
    const std::optional<qint64> paid = damage ? readNumber(prepaid, QStringLiteral("预收租金")) : std::nullopt;
    if (!paid)
        return false;
    // Only the discount is passed in. The rent due, the violation and damage totals and the
    // prepaid rent are all read from their fields.
    const charges::Account account = charges::FinalAccount(*due, discountAmount, *violations, *damage, *paid);
    if (refuseOverflow(account.overflow))
        return false;
    writeAccount(account);
    return true;
}

void ChargeGroups::applyDiscount()
{
    // Without a chosen method or a confirmed reading, the tick is undone without a signal.
    if (method() < 0 || !returned_.odometerConfirmed->isChecked()) {
        const QSignalBlocker block(discountConfirmed);
        discountConfirmed->setChecked(false);
        return;
    }
    // Unticking restores the settled account and reopens the discount at 0.
    if (!discountConfirmed->isChecked()) {
        writeAccount(saved);
        discount->setText(QStringLiteral("0"));
        discount->setReadOnly(false);
        return;
    }
    if (discount->text().isEmpty())
        discount->setText(QStringLiteral("0"));
    // The discount is locked before it is read. A failed read or computation unlocks it again
    // below.
    discount->setReadOnly(true);
    const std::optional<qint64> d = readNumber(discount, QStringLiteral("优惠金额"));
    if (!d || !finalAccountStep(*d)) {
        // The discount cannot be applied: the saved account stands and the
        // discount stays open.
        writeAccount(saved);
        setDiscountLocked(false);
    }
}
