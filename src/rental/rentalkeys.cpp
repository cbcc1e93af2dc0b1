#include "rentalkeys.h"
#include "dialogs.h"
#include "rentergroup.h"
#include "termsgroup.h"
#include "textrule.h"
#include "vehiclegroups.h"
#include "vehiclesearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace
{

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Keys that type a character (not navigation or editing keys).
bool typesCharacter(const QKeyEvent* key)
{
    const QString text = key->text();
    return !text.isEmpty() && key->key() != Qt::Key_Backspace && text.at(0).category() != QChar::Other_Control;
}

} // namespace

RentalKeys::RentalKeys(Dialogs* dialogs, VehicleSearch* search, VehicleInfoGroup* vehicle, RenterGroup* renter,
    TermsGroup* terms, Actions actions, QObject* parent)
    : QObject(parent)
    , dialogs_(dialogs)
    , search_(search)
    , vehicle_(vehicle)
    , renter_(renter)
    , terms_(terms)
    , actions_(std::move(actions))
{
    for (QLineEdit* e : vehicle_->fields())
        field(e, e == vehicle_->mileage ? Keys::Digits : Keys::Free);
    field(renter_->name, Keys::Free);
    field(renter_->idCard, Keys::IdCard);
    for (QLineEdit* e : { renter_->licenceNo, renter_->address })
        field(e, Keys::Free);
    for (QLineEdit* e : { renter_->areaCode, renter_->phone, renter_->mobile })
        field(e, Keys::Digits);
    for (QLineEdit* e : { terms_->pickUp, terms_->dueBack })
        field(e, Keys::Free);
    // Fields that hold a proposal: the stored mileage, the identity-card
    // number copied into the driving licence.
    proposals_ = { vehicle_->mileage, renter_->licenceNo };
    for (QComboBox* c : search_->pickers() + QList<QComboBox*> { renter_->sex, renter_->recall, terms_->price,
             terms_->allowance, terms_->excess, terms_->overtime, terms_->period, terms_->prepaid })
        c->installEventFilter(this);
    for (QCheckBox* b : { terms_->dayBox, terms_->hourBox })
        b->installEventFilter(this);
}

void RentalKeys::field(QLineEdit* edit, Keys keys)
{
    if (keys != Keys::Free) {
        // Filtered fields take keys only, never composed input; every edit,
        // not only a key press (paste, drop), keeps only the characters the
        // field accepts.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        textrule::Rule rule;
        rule.accepts = keys == Keys::Digits ? textrule::asciiDigit : textrule::asciiLetterOrDigit;
        textrule::enforce(edit, rule, [this] { dialogs_->beep(); });
    }
    keys_.insert(edit, keys);
    edit->installEventFilter(this);
}

bool RentalKeys::filterKey(QLineEdit* edit, Keys keys, QKeyEvent* event)
{
    // Shortcuts (Ctrl+V and the like) are the field's own; what they put
    // into the field obeys the whole-text rule.
    if (keys == Keys::Free || edit->isReadOnly() || !typesCharacter(event)
        || event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QChar ch = event->text().at(0);
    if (keys == Keys::Digits ? textrule::asciiDigit(ch) : textrule::asciiLetterOrDigit(ch))
        return false;
    dialogs_->beep();
    return true;
}

// The search lists, the sex and the recall list are picked with the mouse.
bool RentalKeys::pickOnly(QComboBox* combo) const
{
    return search_->pickers().contains(combo) || combo == renter_->sex || combo == renter_->recall;
}

void RentalKeys::focusNext(QObject* from)
{
    RenterGroup& r = *renter_;
    TermsGroup& t = *terms_;
    if (from == vehicle_->mileage)
        r.name->setFocus();
    else if (from == r.name) {
        r.sex->setCurrentIndex(0);
        r.sex->setFocus();
    } else if (from == r.sex) {
        if (!r.recall->isHidden())
            r.recall->setFocus();
        else
            r.idCard->setFocus();
    } else if (from == r.recall || from == r.idCard)
        r.licenceNo->setFocus();
    else if (from == r.licenceNo)
        r.address->setFocus();
    else if (from == r.address)
        r.areaCode->setFocus();
    else if (from == r.areaCode)
        r.phone->setFocus();
    else if (from == r.phone)
        r.mobile->setFocus();
    else if (from == r.mobile)
        t.focusUnitBox();
    else if (from == t.dayBox || from == t.hourBox) {
        static_cast<QCheckBox*>(from)->setChecked(true);
        t.price->setFocus();
    } else if (from == t.price)
        t.allowance->setFocus();
    else if (from == t.allowance)
        t.excess->setFocus();
    else if (from == t.excess)
        t.overtime->setFocus();
    else if (from == t.overtime)
        t.period->setFocus();
    else if (from == t.period)
        t.prepaid->setFocus();
    else if (from == t.prepaid)
        actions_.confirm();
}

bool RentalKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = isEnter(key);
        if (auto* combo = qobject_cast<QComboBox*>(watched)) {
            if (pickOnly(combo)) {
                // Mouse only: every key is swallowed; Enter moves on from the
                // renter's lists.
                if (enter && !search_->pickers().contains(combo))
                    focusNext(combo);
                return true;
            }
            if (enter) {
                focusNext(combo);
                return true;
            }
            if (typesCharacter(key)) {
                if (combo == terms_->prepaid)
                    dialogs_->beep();
                return true; // chosen from the list only
            }
            return false; // arrows move through the list
        }
        if (auto* box = qobject_cast<QCheckBox*>(watched); box && enter) {
            focusNext(box);
            return true;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && keys_.contains(edit)) {
            if (enter) {
                focusNext(edit);
                return true;
            }
            return filterKey(edit, keys_.value(edit), key);
        }
        break;
    }
    case QEvent::Wheel:
        if (auto* combo = qobject_cast<QComboBox*>(watched); combo && pickOnly(combo))
            return true;
        break;
    case QEvent::FocusIn:
        // A field holding a proposal entered by the mouse selects it, as Tab
        // does, so typing replaces it rather than inserting into it.
        if (proposals_.contains(watched) && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            selectOnRelease_ = static_cast<QLineEdit*>(watched);
        break;
    case QEvent::MouseButtonRelease:
        if (watched == selectOnRelease_) {
            selectOnRelease_ = nullptr;
            auto* edit = static_cast<QLineEdit*>(watched);
            if (!edit->hasSelectedText()) // a drag chose a part: keep it
                edit->selectAll();
        }
        break;
    case QEvent::FocusOut: {
        // Leaving the field for another field of the window; a message box
        // or a popup taking the focus is not leaving it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == vehicle_->mileage && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            actions_.mileageLeft();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
