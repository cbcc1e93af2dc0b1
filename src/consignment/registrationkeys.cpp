// The keyboard path of the registration desk: what each filtered field
// takes, where Enter moves the focus, and the clicks on captions and
// markers.
#include "registrationpanel.h"
#include "dialogs.h"
#include "ownertermsgroups.h"
#include "panelreset.h"
#include "shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

// What a filtered field keeps of any text, typed, pasted, dropped or
// composed: the characters its keys allow, in capitals where it shows them.
QString RegistrationPanel::allowedText(Keys keys, const QString& text)
{
    QString out;
    for (const QChar ch : text) {
        const bool ascii = ch.unicode() < 128;
        const QChar lower = ch.toLower();
        bool ok = true;
        switch (keys) {
        case Keys::Digits: ok = ascii && ch.isDigit(); break;
        case Keys::IdCard: ok = ascii && ch.isLetterOrNumber(); break;
        case Keys::PlateTail:
            ok = ch == QLatin1Char('.') || (ascii && ch.isDigit())
                 || (lower >= QLatin1Char('a') && lower <= QLatin1Char('z') && lower != QLatin1Char('i')
                     && lower != QLatin1Char('o'));
            break;
        case Keys::Capitals:
        case Keys::Free: break;
        }
        if (ok)
            out += ch;
    }
    return keys == Keys::Free || keys == Keys::Digits ? out : out.toUpper();
}

bool RegistrationPanel::filterKey(QLineEdit* field, Keys keys, QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || event->key() == Qt::Key_Backspace || text.at(0).category() == QChar::Other_Control)
        return false; // navigation and editing keys
    const QChar ch = text.at(0);
    bool ok = true;
    bool upper = false;
    switch (keys) {
    case Keys::Digits: ok = ch.isDigit() && ch.unicode() < 128; break;
    case Keys::IdCard:
        ok = ch.unicode() < 128 && (ch.isDigit() || ch.isLetter());
        upper = true;
        break;
    case Keys::Capitals: upper = true; break;
    case Keys::PlateTail:
        ok = ch == QLatin1Char('.') || (ch.unicode() < 128 && ch.isDigit())
             || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z') && ch != QLatin1Char('i') && ch != QLatin1Char('o'));
        upper = true;
        break;
    case Keys::Free: return false;
    }
    if (!ok) {
        c_.dialogs->beep();
        return true;
    }
    if (upper && text != text.toUpper()) {
        field->insert(text.toUpper());
        return true;
    }
    return false;
}

void RegistrationPanel::focusNext(QObject* from)
{
    if (from == tail_ || from == recall_)
        licence_->setFocus();
    else if (from == licence_)
        engine_->setFocus();
    else if (from == engine_) {
        if (type_->count() > 0)
            type_->setCurrentIndex(0);
        type_->setFocus();
    } else if (from == odometer_)
        policy_->setFocus();
    else if (from == policy_)
        permit_->setFocus();
    else if (from == permit_)
        ownerName_->setFocus();
    else if (from == ownerName_) {
        sex_->setCurrentIndex(0);
        sex_->setFocus();
    } else if (from == sex_)
        idCard_->setFocus();
    else if (from == idCard_)
        licenceNo_->setFocus();
    else if (from == licenceNo_)
        areaCode_->setFocus();
    else if (from == areaCode_)
        phone_->setFocus();
    else if (from == phone_)
        mobile_->setFocus();
    else if (from == mobile_) {
        terms_->box(OwnerTerms::Hourly)->setChecked(true);
        terms_->box(OwnerTerms::Hourly)->setFocus();
    }
}

bool RegistrationPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == sex_ || watched == recall_) {
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                break; // the keyboard may leave the list
            if (enter)
                focusNext(watched);
            return true; // list only
        }
        if (auto* field = qobject_cast<QLineEdit*>(watched); field && keys_.contains(field)) {
            if (enter) {
                focusNext(field);
                return true;
            }
            return filterKey(field, keys_.value(field), key);
        }
        break;
    }
    case QEvent::Wheel:
        if (watched == sex_ || watched == recall_)
            return true;
        break;
    case QEvent::FocusIn:
        // A field holding a proposal (the licence number from the plate,
        // the driving-licence number from the identity number) entered by
        // the mouse selects the proposal, as Tab does, so typing replaces
        // it rather than inserting where the click landed.
        if ((watched == licence_ || watched == licenceNo_)
            && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason
            && !static_cast<QLineEdit*>(watched)->text().isEmpty())
            selectOnRelease_ = static_cast<QLineEdit*>(watched);
        break;
    case QEvent::FocusOut: {
        // Leaving the field for another field of the window; a message box
        // or a popup taking the focus is not leaving it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == tail_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit18Exit();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched == selectOnRelease_) {
            selectOnRelease_->selectAll();
            selectOnRelease_ = nullptr;
        }
        if (watched == plateLabel_)
            Label101Click();
        else if (watched == licenceLabel_)
            licence_->setText(recallMode() ? recall_->currentText() : region_->currentText() + tail_->text());
        else if (watched == licenceNoLabel_)
            licenceNo_->setText(idCard_->text());
        break;
    case QEvent::MouseButtonPress:
        if ((watched == engineMarker_ || watched == odometerMarker_)
            && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // The desktop's on-screen keyboard; none installed: the operator is told which to install.
            startOrTell(*c_.shell, *c_.dialogs, onScreenKeyboard());
            odometer_->setFocus();
        }
        break;
    default: break;
    }
    return DeskPanel::eventFilter(watched, event);
}

