/*
 * Builds the rental desk panel from its groups and turns their signals into the desk's routines.
 * The desk also keeps state the widgets do not show: the proposed contract and renter numbers, the
 * photo marker, the grace values and owner_, which holds the stored terms of the shown vehicle.
 * Search results live in search_, which browse moves through, while one-off reads use the general
 * query or a local one. On confirm, entry() snapshots the widgets and these fields into a
 * RentalEntry for RentalConfirmation. After a Done outcome the desk reloads its lists, resets both
 * sections and proposes new numbers.
 */
#include "rentaldesk.h"
#include "changefeed.h"
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "listrefresh.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "rentalcontract.h"
#include "rentalkeys.h"
#include "rentalwidgets.h"
#include "rentergroup.h"
#include "termsgroup.h"
#include "vehiclegroups.h"
#include "vehiclesearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QToolButton>

namespace
{
const QString kRenterTable = QStringLiteral("zucherenxinxi");
const QString kVehicleTable = QStringLiteral("cheliangxinxi");
// renterMarker_ is compared with this value in entry(). Any other value, including empty, counts
// as no photo taken for this rental.
const QString kPhotoTaken = QStringLiteral("JPG555");
} // namespace

// confirmation_ gets the same context, so its writes go through the same database and general
// query as the desk's own routines.
RentalDesk::RentalDesk(const DeskContext& context, QWidget* parent)
    : DeskPanel(parent)
    , c_(context)
    , confirmation_(context)
{
    setObjectName(QStringLiteral("Panel22"));
    // Search results are kept in a query owned by the panel, apart from the shared general query
    // that other routines reopen. This lets browsing keep its rows and its position.
    search_ = new store::Query(c_.db, this);
    search_->setObjectName(QStringLiteral("ADOQuery_rental"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The content sits in a resizable scroll area, so a small window can still reach every group.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("rentalScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("rentalContent"));
    scroll->setWidget(content);

    // Built in the order the walk of the panel reset meets them.
    searchGroup_ = new VehicleSearch(content);
    vehicle_ = new VehicleInfoGroup(c_.dialogs, &owner_, content);
    photos_ = new VehiclePhotos(c_.zoom, content);
    renter_ = new RenterGroup(c_.dialogs, c_.zoom, content);
    terms_ = new TermsGroup(content);
    thumbnails_ = new RenterThumbnails(c_.dialogs, renter_, content);
    notes_ = new VehicleNotes(content);

    // Three equally stretched columns. The terms span rows 1 to 2 of the middle column, the renter
    // spans rows 0 to 1 of the right column, and only row 2 takes extra height.
    auto* g = new QGridLayout(content);
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(6);
    g->addWidget(searchGroup_, 0, 0);
    g->addWidget(vehicle_, 1, 0);
    g->addWidget(notes_, 2, 0);
    g->addWidget(photos_, 0, 1);
    g->addWidget(terms_, 1, 1, 2, 1);
    g->addWidget(renter_, 0, 2, 2, 1);
    g->addWidget(thumbnails_, 2, 2, Qt::AlignTop);
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(2, 3);
    g->setRowStretch(2, 1);

    // Both buttons are created hidden; their clicks are wired below.
    confirmButton_ = new QPushButton(QStringLiteral("确定"), content);
    confirmButton_->setObjectName(QStringLiteral("Button25"));
    confirmButton_->hide();
    printButton_ = new QPushButton(QStringLiteral("打印"), content);
    printButton_->setObjectName(QStringLiteral("Button24"));
    printButton_->hide();

    RentalKeys::Actions actions;
    // RentalKeys gets the desk's routines as callbacks rather than the desk itself.
    actions.mileageLeft = [this] { Edit11Exit(); };
    // The thumbnail counter is reset after every confirm, whatever the outcome.
    actions.confirm = [this] {
        ConfirmRental();
        emit thumbnailCounterReset();
    };
    keys_ = new RentalKeys(c_.dialogs, searchGroup_, vehicle_, renter_, terms_, actions, this);

    // The wiring of the groups to the routines of the desk.
    connect(confirmButton_, &QPushButton::clicked, this, &RentalDesk::Button25Click);
    connect(printButton_, &QPushButton::clicked, this, &RentalDesk::Button24Click);
    connect(searchGroup_, &VehicleSearch::searchRequested, this, &RentalDesk::SearchAvailableVehicles);
    connect(photos_->big, &PhotoSlot::leftClicked, this, &RentalDesk::Image4Click);
    connect(photos_->previous, &QToolButton::clicked, this, &RentalDesk::Image12Click);
    connect(photos_->next, &QToolButton::clicked, this, &RentalDesk::Image11Click);
    connect(renter_, &RenterGroup::recallCaptionClicked, this, &RentalDesk::Label47Click);
    connect(renter_->recall, &QComboBox::activated, this, &RentalDesk::ComboBox34Select);
    // Both the renter group and the thumbnails mark the photo as taken. Each reset of the renter
    // photo clears the mark.
    connect(renter_, &RenterGroup::photoTaken, this, [this] { renterMarker_ = kPhotoTaken; });
    connect(thumbnails_, &RenterThumbnails::photoTaken, this, [this] { renterMarker_ = kPhotoTaken; });
    // Toggling either unit box tells the terms group whether a plate and an ID card are both
    // filled in, together with the vehicle's stored terms.
    for (QCheckBox* b : { terms_->dayBox, terms_->hourBox })
        connect(b, &QCheckBox::toggled, this, [this, b](bool on) {
            terms_->unitToggled(b, on, !searchGroup_->plate->currentText().isEmpty() && !renter_->idCard->text().isEmpty(),
                owner_);
        });
    connect(terms_->period, &QComboBox::activated, this, &RentalDesk::ComboBox14Select);
}

RentalDesk::~RentalDesk() = default;

// Both bounds must be met: a 1600×900 desk is large, a 1600×800 one is not.
void RentalDesk::resizeEvent(QResizeEvent* event)
{
    // On a large screen the photos grow with the desk, keeping their shape.
    const bool large = width() >= 1500 && height() >= 850;
    // The photos, the renter group and the thumbnails switch size together, and the base class
    // then handles the resize as usual.
    photos_->setLarge(large);
    renter_->setLarge(large);
    thumbnails_->setLarge(large);
    DeskPanel::resizeEvent(event);
}

int RentalDesk::photoIndex() const
{
    return photos_->index;
}

// ---- hidden fields, placeholders ---------------------------------------------------------

void RentalDesk::clearHiddenFields()
{
    // Clears only the state kept outside the widgets. Unlike prepare it leaves the grace values
    // empty, which writeRental would store as "0".
    contractNumber_.clear();
    renterNumber_.clear();
    renterMarker_.clear();
    graceDays_.clear();
    graceHours_.clear();
    photos_->index = 0;
    owner_ = {};
}

void RentalDesk::showPersonPlaceholder(PhotoSlot* slot)
{
    // If the placeholder cannot be shown the slot is cleared, so a previous person's picture never
    // stays in it.
    if (!slot->setBytes(c_.placeholders->person()))
        slot->clear();
}

void RentalDesk::showPlaceholders()
{
    photos_->showPlaceholder(c_.placeholders->vehicle());
    // The renter photo and every thumbnail get the person placeholder.
    for (PhotoSlot* s : QList<PhotoSlot*> { renter_->photo } + thumbnails_->thumbs)
        showPersonPlaceholder(s);
}

void RentalDesk::warn(const QString& text, QWidget* focus)
{
    c_.dialogs->message(rentalui::kTitle, text);
    // focus is optional; with none, the focus is not moved.
    if (focus)
        focus->setFocus();
}

bool RentalDesk::vehicleShown() const
{
    // A vehicle counts as shown whenever the plate box has any text.
    return !searchGroup_->plate->currentText().isEmpty();
}

// ---- opening, lists, resets -------------------------------------------------------------

void RentalDesk::prepare()
{
    // The reset runs first, then new numbers and lists load. The grace values are set afterwards
    // because the resets do not touch them.
    ResetVehicleSection();
    ProposeContractNumber();
    ProposeRenterNumber();
    LoadSearchLists();
    // The reminders read these as: beyond 6 hours counts as a day, and beyond 30 minutes as an
    // hour.
    graceDays_ = QStringLiteral("6");
    graceHours_ = QStringLiteral("30");
    // The vehicle group stays disabled until a search has run.
    vehicle_->setEnabled(false);
}

void RentalDesk::LoadSearchLists()
{
    store::Query& q = *c_.general;
    // The recall list is cleared first, so a failed load leaves it empty rather than stale.
    renter_->recall->clear();
    // return warn(...) returns the void result of warn; when the vehicle lists fail, the renter
    // list is not loaded.
    if (store::Status s = searchGroup_->loadLists(q); !s)
        return warn(s.error());
    store::Select renters;
    renters.table = kRenterTable;
    renters.columns = { QStringLiteral("身份证号") };
    // Grouping on the ID column yields each ID card number once.
    renters.groupBy = renters.columns;
    q.setSelect(renters);
    if (store::Status s = q.open(); !s)
        return warn(s.error());
    renter_->recall->addItems(q.firstColumn());
    // No entry is preselected. Picking one calls ComboBox34Select.
    renter_->recall->setCurrentIndex(-1);
    // Closing leaves the general query holding nothing once the lists are read.
    q.close();
}

// Only the lists the change concerns are reread. The current choices and fields of the desk are
// left alone.
void RentalDesk::FollowOtherDesks(const store::Change& change)
{
    // Read with a query of its own: the shared ones may hold what a
    // routine of the desk is working through. A list that cannot be read
    // now stays as it was; the status bar tells of a broken connection.
    store::Query q(c_.db);
    if (change.concerns(store::Change::Vehicles))
        searchGroup_->refreshLists(q);
    if (change.concerns(store::Change::Renters)) {
        store::Select renters;
        renters.table = kRenterTable;
        renters.columns = { QStringLiteral("身份证号") };
        renters.groupBy = renters.columns;
        q.setSelect(renters);
        // The status converts to a bool. A failed open skips refreshItems, so the old list stays.
        if (q.open())
            panels::refreshItems(renter_->recall, q.firstColumn());
    }
}

void RentalDesk::ResetVehicleSection()
{
    // The arrows stay hidden until a search finds two or more vehicles.
    photos_->next->hide();
    photos_->previous->hide();
    showPlaceholders();
    // The renter photo is back to the placeholder: a photo taken before is
    // gone, so the confirmation must remind of it again.
    renterMarker_.clear();
    searchGroup_->clearChoice();
    // The price unit is reset to its per-day text, and both unit boxes are unticked below.
    terms_->priceUnit->setText(QStringLiteral("元/天"));
    terms_->pickUp->clear();
    terms_->dueBack->clear();
    vehicle_->clear();
    notes_->clear();
    for (QCheckBox* b : { terms_->dayBox, terms_->hourBox })
        b->setChecked(false);
    terms_->clearTerms();
    // Emptying owner_ keeps the old vehicle's stored terms out of the next checks and mileage
    // refusals.
    photos_->index = 0;
    owner_ = {};
}

// ---- search and browsing --------------------------------------------------------------------

void RentalDesk::SearchAvailableVehicles(const QString& column, const QString& value)
{
    // The group is disabled while the search runs and enabled again on both success and failure.
    vehicle_->setEnabled(false);
    ResetVehicleSection();
    if (store::Status s = VehicleSearch::search(*search_, column, value); !s) {
        warn(s.error());
        vehicle_->setEnabled(true);
        return;
    }
    // Two or more rows show both arrows; browse later hides the arrow at whichever end it reaches.
    const bool several = search_->rowCount() >= 2;
    photos_->next->setVisible(several);
    photos_->previous->setVisible(several);
    // The desk starts on the first row, which ShowCurrentVehicle reads.
    search_->first();
    ShowCurrentVehicle();
    renter_->name->setFocus();
    // The unit boxes follow owner_, which ShowCurrentVehicle has just filled.
    terms_->alignUnitBoxes(owner_);
    vehicle_->setEnabled(true);
}

void RentalDesk::ShowCurrentVehicle()
{
    // Nothing is shown without an open search positioned on a row.
    if (!search_->isOpen() || search_->eof())
        return;
    // The whole row of the vehicle at the current position.
    store::Query q(c_.db);
    // A local query reads the vehicle's full row by plate, leaving the general query and search_
    // as they were.
    store::Select sel;
    sel.table = kVehicleTable;
    sel.eq(QStringLiteral("车牌号码"), search_->text(QStringLiteral("车牌号码")));
    q.setSelect(sel);
    if (store::Status s = q.open(); !s)
        return warn(s.error());
    if (q.rowCount() == 0)
        return; // gone since the search: an empty desk
    // vehicle_ fills owner_ from this row, and the checks and the mileage refusal later rely on
    // it.
    photos_->showVehicle(q, c_.placeholders->vehicle());
    searchGroup_->showVehicle(q);
    vehicle_->showVehicle(q, &owner_);
    notes_->showVehicle(q);
}

void RentalDesk::browse(int step)
{
    if (!search_->isOpen() || search_->rowCount() == 0)
        return;
    // The position is clamped to the rows. With 3 rows at position 2 a step of +1 stays on 2, and
    // at position 0 a step of -1 stays on 0.
    const int target = qBound(0, search_->position() + step, search_->rowCount() - 1);
    search_->moveTo(target);
    ShowCurrentVehicle();
    // Each vehicle browsed to starts with unticked boxes and empty terms, with the unit boxes
    // aligned to its own stored terms.
    vehicle_->untickBoxes();
    terms_->alignUnitBoxes(owner_);
    terms_->clearTerms();
    renter_->name->setFocus();
    // Moving forward shows the way back, and reaching the end hides the arrow that leads on. For
    // example, with 3 rows, moving from 1 to 2 shows previous and hides next, since 2 + 1 >= 3.
    if (step > 0) {
        photos_->previous->show();
        if (target + 1 >= search_->rowCount())
            photos_->next->hide();
    } else {
        photos_->next->show();
        if (target == 0)
            photos_->previous->hide();
    }
}

void RentalDesk::Image11Click()
{
    browse(1);
}

void RentalDesk::Image12Click()
{
    browse(-1);
}

void RentalDesk::Image4Click()
{
    // The big photo only cycles when a vehicle is shown and the photo index is at least 1.
    if (photos_->index < 1 || !vehicleShown())
        return;
    photos_->cycle();
}

// ---- mileage ------------------------------------------------------------------------------

void RentalDesk::Edit11Exit()
{
    // Only a shown vehicle has a mileage to keep.
    if (checkingMileage_ || !vehicleShown())
        return;
    // This guards against re-entry, since the warning and the focus move can make the field lose
    // focus again and call this routine. The rollback restores false on every return.
    const QScopedValueRollback<bool> busy(checkingMileage_, true);
    // An empty refusal means the typed mileage is accepted as it is.
    const QString refusal = rental::mileageRefusal(owner_.mileage, vehicle_->mileage->text());
    if (refusal.isEmpty())
        return;
    warn(refusal);
    // The typed value is replaced by the stored mileage, and the focus goes back to the field so
    // the operator can try again.
    vehicle_->mileage->setText(owner_.mileage);
    vehicle_->mileage->setFocus();
}

// ---- renter ------------------------------------------------------------------------------

void RentalDesk::ProposeRenterNumber()
{
    // On failure the previous proposal is kept and a warning is shown.
    QString number;
    if (store::Status s
        = store::proposeRecordNumber(*c_.db, store::RecordKind::Renter, c_.clock->now().date(), &number);
        !s)
        return warn(s.error());
    // This number is only proposed. The confirmation claims one inside its transaction, and
    // saveRenter claims a fresh one for a new renter.
    renterNumber_ = number;
}

void RentalDesk::ProposeContractNumber()
{
    QString number;
    if (store::Status s
        = store::proposeRecordNumber(*c_.db, store::RecordKind::Contract, c_.clock->now().date(), &number);
        !s)
        return warn(s.error());
    contractNumber_ = number;
}

void RentalDesk::ResetRenterSection()
{
    // Clears the renter's fields and the terms, including the chosen unit, and forgets any photo
    // taken.
    renter_->clear();
    terms_->clearUnit();
    terms_->clearTerms();
    showPersonPlaceholder(renter_->photo);
    renterMarker_.clear();
}

void RentalDesk::Label47Click()
{
    renter_->toggleRecall();
}

void RentalDesk::ComboBox34Select()
{
    // The picked text is read before ResetRenterSection runs.
    renter_->recall->hide();
    const QString picked = renter_->recall->currentText();
    ResetRenterSection();
    if (picked.isEmpty())
        return; // an empty entry: nothing recalled, the focus stays
    // A recalled renter moves the focus on to the unit boxes of the terms.
    LoadRenterById(picked);
    terms_->focusUnitBox();
}

void RentalDesk::LoadRenterById(const QString& idCard)
{
    // Uses the shared general query and closes it on each path after a good open.
    store::Query& q = *c_.general;
    store::Select sel;
    sel.table = kRenterTable;
    sel.eq(QStringLiteral("身份证号"), idCard);
    q.setSelect(sel);
    if (store::Status s = q.open(); !s)
        return warn(s.error());
    // Zero rows or several rows leave the renter section empty.
    if (q.rowCount() != 1) {
        q.close();
        return;
    }
    // The section is cleared again just before filling, so nothing of an earlier renter remains.
    ResetRenterSection();
    // A missing photo falls back to the person placeholder, and a placeholder that cannot be shown
    // falls back to an empty slot.
    if (!photos::ShowPhotoOrPlaceholder(q, QStringLiteral("租车人照片"), renter_->photo, c_.placeholders->person()))
        showPersonPlaceholder(renter_->photo);
    renter_->showRenter(q);
    // The recalled renter's stored number replaces the proposed one.
    renterNumber_ = q.text(QStringLiteral("租车人编号"));
    q.close();
}

store::Status RentalDesk::SaveRenter()
{
    // Works on a snapshot. The desk's number changes only on success, to the number saveRenter
    // kept or claimed.
    RentalEntry e = entry();
    const store::Status s = confirmation_.saveRenter(e);
    if (s)
        renterNumber_ = e.renterNumber;
    return s;
}

// ---- terms -----------------------------------------------------------------------------

void RentalDesk::ComboBox14Select()
{
    // The terms group is given the clock's current time together with the period just picked.
    terms_->periodPicked(c_.clock->now());
}

// ---- confirmation and printing -----------------------------------------------------------

RentalEntry RentalDesk::entry() const
{
    // A snapshot of what the desk shows plus its hidden fields, so the confirmation never touches
    // the widgets.
    RentalEntry e;
    const VehicleSearch& s = *searchGroup_;
    e.plate = s.plate->currentText();
    e.type = s.type->currentText();
    e.brand = s.brand->currentText();
    e.model = s.model->currentText();
    e.colour = s.colour->currentText();
    e.band = s.band->currentText();
    const VehicleInfoGroup& v = *vehicle_;
    e.licence = v.licence->text();
    e.permit = v.permit->text();
    e.policy = v.policy->text();
    e.mileage = v.mileage->text();
    e.fuel = v.fuel->text();
    e.licenceWith = v.licenceWith->isChecked();
    e.permitWith = v.permitWith->isChecked();
    e.policyWith = v.policyWith->isChecked();
    e.mileageTold = v.mileageTold->isChecked();
    e.fuelTold = v.fuelTold->isChecked();
    e.owner = owner_;
    const RenterGroup& r = *renter_;
    e.name = r.name->text();
    e.sex = r.sex->currentText();
    e.idCard = r.idCard->text();
    e.licenceNo = r.licenceNo->text();
    e.address = r.address->text();
    e.areaCode = r.areaCode->text();
    e.phone = r.phone->text();
    e.mobile = r.mobile->text();
    // photo points at the slot rather than copying the picture; print decodes it only when a page
    // is drawn.
    e.photo = r.photo;
    // photoTaken holds only while renterMarker_ carries the taken value, and each reset clears it.
    e.photoTaken = renterMarker_ == kPhotoTaken;
    const TermsGroup& t = *terms_;
    e.byDay = t.dayBox->isChecked();
    e.byHour = t.hourBox->isChecked();
    // dayEnabled decides which unit box gets the focus when neither box is ticked.
    e.dayEnabled = t.dayBox->isEnabled();
    e.price = t.price->currentText();
    e.priceUnit = t.priceUnit->text();
    e.allowance = t.allowance->currentText();
    e.allowanceUnit = t.allowanceUnit->text();
    e.excess = t.excess->currentText();
    e.overtime = t.overtime->currentText();
    e.period = t.period->currentText();
    e.periodUnit = t.periodUnit->text();
    e.periodNote = t.periodNote->text();
    e.prepaid = t.prepaid->currentText();
    e.pickUp = t.pickUp->text();
    e.dueBack = t.dueBack->text();
    e.graceDays = graceDays_;
    e.graceHours = graceHours_;
    e.contractNumber = contractNumber_;
    e.renterNumber = renterNumber_;
    return e;
}

void RentalDesk::applyRefusal(const RentalConfirmation::Result& result)
{
    // Each After value maps to one change on the desk. The focus is then set whatever the case.
    switch (result.after) {
    case RentalConfirmation::After::DisableVehicle:
        vehicle_->setEnabled(false);
        break;
    case RentalConfirmation::After::RestoreMileage:
        vehicle_->mileage->setText(owner_.mileage);
        break;
    case RentalConfirmation::After::HideRecall:
        renter_->recall->hide();
        break;
    case RentalConfirmation::After::RefreshVehicles:
        // Another desk took the vehicle: the lists show the fleet as it is.
        LoadSearchLists();
        break;
    case RentalConfirmation::After::Nothing:
        break;
    }
    // The focus widget is found by objectName among the panel's descendants; a name with no match
    // leaves the focus as it is.
    if (QWidget* focus = findChild<QWidget*>(result.focus))
        focus->setFocus();
}

void RentalDesk::ConfirmRental()
{
    RentalEntry e = entry();
    {
        // The confirmation checks the mileage itself; its messages and
        // focus moves are not the operator leaving the field.
        const QScopedValueRollback<bool> busy(checkingMileage_, true);
        // run is called inside the guard, so Edit11Exit does nothing while the dialogs move the
        // focus.
        const RentalConfirmation::Result result = confirmation_.run(e);
        // The reminder marks ticked by the reminders stay ticked.
        vehicle_->mileageTold->setChecked(e.mileageTold);
        vehicle_->fuelTold->setChecked(e.fuelTold);
        if (result.outcome == RentalConfirmation::Outcome::Refused)
            applyRefusal(result);
        // Refused, Cancelled and Failed all leave the desk filled for another try. The guard ends
        // before the resets below.
        if (result.outcome != RentalConfirmation::Outcome::Done)
            return;
    }
    // After Done the lists are reloaded so they show the vehicle's new state, both sections are
    // cleared and new numbers are proposed for the next rental.
    LoadSearchLists();
    ResetVehicleSection();
    ResetRenterSection();
    ProposeContractNumber();
    ProposeRenterNumber();
    // Emitted only after a stored rental.
    emit alarmsChanged();
}

pages::RentalContract RentalDesk::contract() const
{
    // Built from the current widgets, so the page carries the desk's proposed contract number
    // rather than a stored one.
    return confirmation_.contract(entry());
}

void RentalDesk::Button24Click()
{
    // Prints from the current widgets with the desk's proposed numbers; no checks and no writes
    // are made.
    confirmation_.print(entry());
}

bool RentalDesk::print()
{
    Button24Click();
    // Returns true whatever the printing did.
    return true;
}
