/*
 * Installs one event filter on the desk's input fields and decides for each event what it does
 * there. Key presses go to keyPressed, which checks the plate, the reading, the discount and the
 * deduction rows in turn, then handles Enter on ticks and settlement buttons. Wheel, focus and
 * mouse events are handled directly in eventFilter. Returning true eats the event; false lets the
 * field handle it.
 */
#include "returnkeys.h"
#include "bigamount.h"
#include "chargegroups.h"
#include "deductiongroup.h"
#include "dialogs.h"
#include "panelreset.h"
#include "rentedgroups.h"
#include "returnedgroup.h"
#include "returnkit.h"
#include "textrule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace returns;

namespace {

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

} // namespace

ReturnKeys::ReturnKeys(const DeskContext& context, RentedGroups& rental, ReturnedGroup& returned,
                       ChargeGroups& charges, DeductionGroup& deductions, QWidget* desk, std::function<void()> confirm,
                       std::function<void()> odometerLeft)
    : QObject(desk), c_(context), rental_(rental), returned_(returned), charges_(charges), deductions_(deductions),
      desk_(desk), confirm_(std::move(confirm)), odometerLeft_(std::move(odometerLeft))
{
    // Key events on an editable combo arrive at its line edit, so each picker's line edit is
    // watched as well as the picker itself.
    QList<QObject*> watched = {rental_.plate,
                               returned_.licenceReturned,
                               returned_.permitReturned,
                               returned_.policyReturned,
                               returned_.odometer,
                               returned_.odometerMarker,
                               returned_.odometerConfirmed,
                               charges_.discount,
                               charges_.discountConfirmed};
    for (QRadioButton* b : charges_.methodButtons)
        watched << b;
    for (const DeductionGroup::Row& d : deductions_.rows)
        watched << d.picker << d.picker->lineEdit() << d.amount;
    // bigCaptions maps caption labels to amount fields. Watching the labels makes a click on one
    // show its amount enlarged.
    watched << charges_.bigCaptions.keys();
    for (QObject* o : watched)
        o->installEventFilter(this);
}

bool ReturnKeys::filterDigits(QKeyEvent* key)
{
    const QString text = key->text();
    // Keys without text (arrows, modifiers), Backspace and control characters pass through. For
    // example, "5" passes, while "a" is eaten with a beep.
    if (text.isEmpty() || key->key() == Qt::Key_Backspace || text.at(0).category() == QChar::Other_Control)
        return false;
    if (textrule::asciiDigit(text.at(0)))
        return false;
    c_.dialogs->beep();
    return true;
}

bool ReturnKeys::keyPressed(QObject* watched, QKeyEvent* key)
{
    const bool enter = isEnter(key);
    // On the plate picker only Tab and Backtab pass, and the wheel is blocked below. The plate
    // therefore changes only through the mouse-picked list.
    if (watched == rental_.plate)
        return key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab; // pick only
    if (watched == returned_.odometer) {
        if (enter) {
            // Enter on the reading does not tick the confirmation. It warns and moves focus to the
            // tick, so the operator ticks it deliberately.
            warn(c_.dialogs, QStringLiteral("请确认数字准确并认可！"));
            returned_.odometerConfirmed->setFocus();
            return true;
        }
        return filterDigits(key);
    }
    if (watched == charges_.discount) {
        if (enter) {
            charges_.discountConfirmed->setFocus();
            return true;
        }
        return filterDigits(key);
    }
    for (int row = 0; row < 2; ++row) {
        const DeductionGroup::Row& d = deductions_.rows[row];
        if (watched == d.amount) {
            if (enter) {
                // Enter in a deduction amount adds the entry, passing true.
                deductions_.addEntry(row, true);
                return true;
            }
            return filterDigits(key);
        }
        if ((watched == d.picker || watched == d.picker->lineEdit()) && enter) {
            d.amount->setFocus();
            return true;
        }
    }
    // Any key other than Enter on the remaining fields is left to the field.
    if (!enter)
        return false;
    if (watched == returned_.licenceReturned || watched == returned_.permitReturned
        || watched == returned_.policyReturned) {
        // Enter ticks a document box. This goes through ReturnedGroup's rules, which may untick it
        // again.
        static_cast<QCheckBox*>(watched)->setChecked(true);
        return true;
    }
    if (watched == returned_.odometerConfirmed) {
        // Enter on the confirmation ticks it, which starts the reading check through toggled.
        // Focus then goes to the fourth method button.
        returned_.odometerConfirmed->setChecked(true);
        charges_.methodButtons[3]->setFocus();
        return true;
    }
    if (charges_.methodButtons.contains(watched)) {
        // Enter on any settlement button runs the confirmation.
        confirm_();
        return true;
    }
    return false;
}

bool ReturnKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPressed(watched, static_cast<QKeyEvent*>(event));
    case QEvent::Wheel:
        return watched == rental_.plate;
    case QEvent::FocusOut: {
        // Leaving the field for another field; a message box or popup taking
        // the focus is not leaving it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == returned_.odometer && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            odometerLeft_();
        break;
    }
    case QEvent::MouseButtonRelease:
        // value() gives nullptr for a watched object that is not a caption, so other releases fall
        // through.
        if (QLineEdit* field = charges_.bigCaptions.value(watched)) {
            ShowBigAmount(desk_, static_cast<QLabel*>(watched)->text(), field->text());
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        // Only a right click on the marker opens the keyboard, and only while the reading is still
        // writable.
        if (watched == returned_.odometerMarker && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            returned_.openKeyboard();
            return true;
        }
        break;
    default: break;
    }
    return false;
}
