/*
 * Builds the return desk from four groups (the rental as it went out, what came back, the charges,
 * the deductions) plus a keyboard filter, and routes the desk's named handlers to them. Picking a
 * plate clears the previous rental, loads the chosen one and opens the returned group for an
 * odometer reading. Ticking the reading's confirmation opens the settlement, deduction and final
 * groups only when the charges accept the reading. Confirmation gathers facts() into
 * ReturnConfirmation; on Done the desk is reset and the plate list reread. The groups are laid out
 * in two or three columns depending on the panel width, and FollowOtherDesks rereads shared lists
 * after other desks commit.
 */
#include "returndesk.h"
#include "changefeed.h"
#include "conventions.h"
#include "listrefresh.h"
#include "query.h"
#include "analysisreport.h"
#include "chargegroups.h"
#include "deductiongroup.h"
#include "dialogs.h"
#include "panelreset.h"
#include "photoslot.h"
#include "returnedgroup.h"
#include "returnkeys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

ReturnDesk::ReturnDesk(const DeskContext& context, QWidget* parent)
    : DeskPanel(parent), c_(context), confirmation_(context)
{
    setObjectName(QStringLiteral("Panel23"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox_returns"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // buildContent creates every group and sets columns_ and contentGrid_, so it must run before
    // the lines below that dereference charges_, returned_ and deductions_.
    scroll->setWidget(buildContent());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Both buttons are created hidden. Their clicks still reach Button26Click and Button27Click,
    // which confirm() and print() also call.
    confirmButton_ = new QPushButton(QStringLiteral("确定"), this);
    confirmButton_->setObjectName(QStringLiteral("Button26"));
    confirmButton_->hide();
    connect(confirmButton_, &QPushButton::clicked, this, &ReturnDesk::Button26Click);
    reportButton_ = new QPushButton(QStringLiteral("分析报告"), this);
    reportButton_->setObjectName(QStringLiteral("Button27"));
    reportButton_->hide();
    connect(reportButton_, &QPushButton::clicked, this, &ReturnDesk::Button27Click);

    // Until a plate is picked, the basic charges and the returned group stay disabled. The work
    // groups wait for a confirmed reading.
    charges_->basicGroup->setEnabled(false);
    returned_->box->setEnabled(false);
    setWorkGroupsEnabled(false);
    deductions_->bindMenus();
}

// ---- building ------------------------------------------------------------------------------

QWidget* ReturnDesk::buildContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("Panel23_content"));
    contentGrid_ = new QGridLayout(content);
    contentGrid_->setContentsMargins(6, 4, 6, 4);
    contentGrid_->setHorizontalSpacing(6);
    contentGrid_->setVerticalSpacing(4);

    // The order of creation matters because each group takes references to those made before it:
    // ReturnedGroup needs rental_, ChargeGroups needs both, DeductionGroup needs charges_, and
    // ReturnKeys needs all four.
    rental_ = new RentedGroups(c_, content);
    returned_ = new ReturnedGroup(c_, *rental_, content);
    charges_ = new ChargeGroups(c_, *rental_, *returned_, content);
    deductions_ = new DeductionGroup(c_, *charges_, content, this);
    // Enter on a settlement method runs the confirmation, and leaving the odometer field for
    // another field runs Edit51Exit.
    keys_ = new ReturnKeys(c_, *rental_, *returned_, *charges_, *deductions_, this, [this] { Button26Click(); },
                           [this] { Edit51Exit(); });

    // The groups stand in columns that arrange() fills by the width shown.
    for (int i = 0; i < 3; ++i) {
        auto* column = new QWidget(content);
        column->setObjectName(QStringLiteral("Column%1").arg(i));
        columns_[i] = new QVBoxLayout(column);
        columns_[i]->setContentsMargins(0, 0, 0, 0);
        columns_[i]->setSpacing(4);
        contentGrid_->addWidget(column, 0, i);
        contentGrid_->setColumnStretch(i, 1);
    }
    for (QGroupBox* g : {rental_->inspectGroup, rental_->rentedGroup, rental_->renterGroup, returned_->box,
                         charges_->basicGroup, charges_->methodGroup, deductions_->box, charges_->finalGroup})
        g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // arranged_ is still false here, so this call always lays out the narrow plan. resizeEvent
    // switches to the wide plan when there is room.
    arrange(false);

    // The wiring between the groups.
    connect(rental_->plate, &QComboBox::activated, this, &ReturnDesk::ComboBox23Select);
    connect(returned_->odometerConfirmed, &QCheckBox::toggled, this, &ReturnDesk::ConfirmReturnOdometer);
    // idToggled fires for the button switched off and for the one switched on. Only the newly
    // checked id settles, so a switch settles once. The button ids must equal charges::Method
    // values.
    connect(charges_->methods, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            settle(charges::Method(id));
    });
    connect(charges_->discountConfirmed, &QCheckBox::toggled, this, &ReturnDesk::ApplyDiscount);
    return content;
}

// Two columns and the record and photos below them on a narrow screen;
// where there is room, the photos take a third column of their own.
void ReturnDesk::arrange(bool wide)
{
    // resizeEvent calls this on every resize, so the layout is rebuilt only when the mode actually
    // changes.
    if (arranged_ && wide_ == wide)
        return;
    arranged_ = true;
    wide_ = wide;
    // Deleting a taken item frees only its layout wrapper (or a stretch spacer). The widgets
    // survive and are added again below.
    for (QVBoxLayout* column : columns_)
        while (QLayoutItem* item = column->takeAt(0))
            delete item;
    QWidget* inspect = rental_->inspectGroup;
    QWidget* rented = rental_->rentedGroup;
    QWidget* renter = rental_->renterGroup;
    QWidget* remarks = rental_->remarksGroup;
    QWidget* photos = rental_->photoGroup;
    QWidget* record = deductions_->recordGroup;
    // Wide: record joins the charges column and the photos get column 2 alone. Narrow: record sits
    // under the rental groups, the photos under the charges, and column 2 stays empty.
    const QList<QList<QWidget*>> plan =
        wide ? QList<QList<QWidget*>>{{inspect, rented, renter, remarks},
                                      {returned_->box, charges_->basicGroup, charges_->methodGroup, deductions_->box,
                                       charges_->finalGroup, record},
                                      {photos}}
             : QList<QList<QWidget*>>{{inspect, rented, renter, remarks, record},
                                      {returned_->box, charges_->basicGroup, charges_->methodGroup, deductions_->box,
                                       charges_->finalGroup, photos},
                                      {}};
    // The photos stand three abreast under the other groups, two abreast
    // in a column of their own.
    auto* photoGrid = static_cast<QGridLayout*>(photos->layout());
    // For example, with six photos: narrow gives two rows of three, so photo 4 lands at (1,1);
    // wide gives three rows of two, so photo 4 lands at (2,0).
    const int across = wide ? 2 : 3;
    for (int i = 0; i < rental_->vehiclePhotos.size(); ++i) {
        // The photo is removed before being re-added so that it never holds two cells of the grid.
        photoGrid->removeWidget(rental_->vehiclePhotos[i]);
        photoGrid->addWidget(rental_->vehiclePhotos[i], i / across, i % across);
    }
    // The record, remarks and photos take the height left; a column
    // without them keeps its groups at the top.
    const QList<QWidget*> growing = {remarks, record, photos};
    for (int i = 0; i < 3; ++i) {
        bool grows = false;
        for (QWidget* w : plan[i]) {
            // Growing groups take stretch 1 and the others 0, so only remarks, record and photos
            // absorb the spare height.
            columns_[i]->addWidget(w, growing.contains(w) ? 1 : 0);
            grows = grows || growing.contains(w);
        }
        // A column with no growing group gets a trailing stretch, which keeps its groups packed at
        // the top.
        if (!grows)
            columns_[i]->addStretch(1);
        // The narrow plan leaves column 2 empty. It is hidden and its stretch set to zero, so the
        // two filled columns share the whole width.
        columns_[i]->parentWidget()->setVisible(!plan[i].isEmpty());
        contentGrid_->setColumnStretch(i, plan[i].isEmpty() ? 0 : 1);
    }
}

void ReturnDesk::resizeEvent(QResizeEvent* event)
{
    // The mode depends on the desk's own width: 1249 pixels gives the narrow plan, 1250 the wide
    // one.
    arrange(width() >= 1250);
    DeskPanel::resizeEvent(event);
}

// The settlement, deduction and final-account groups wait for a confirmed
// reading.
void ReturnDesk::setWorkGroupsEnabled(bool enabled)
{
    // The basic-charges group is not in this list; the constructor disables it separately.
    for (QGroupBox* g : {charges_->methodGroup, deductions_->box, charges_->finalGroup})
        g->setEnabled(enabled);
}

// ---- opening, reset ---------------------------------------------------------------------------

void ReturnDesk::prepare()
{
    // Every opening starts with the returned group and the reading closed until a plate is picked,
    // then rereads the plates.
    returned_->box->setEnabled(false);
    setWorkGroupsEnabled(false);
    returned_->odometer->setEnabled(false);
    LoadRentedPlates();
}

void ReturnDesk::clearHiddenFields()
{
    // Loaded terms and saved charges go back to their default values. Discount and reading are
    // made editable again, whatever state the last return left them in.
    rental_->loaded = {};
    charges_->saved = {};
    charges_->clearMethods();
    charges_->discount->setReadOnly(false);
    returned_->odometer->setReadOnly(false);
}

void ReturnDesk::showPlaceholders() { rental_->showPlaceholders(); }

// The panel reset as far as this desk goes: every field emptied, the boxes
// unticked with their rules, the hidden values cleared, the placeholders and
// the two catalogue menus back.
void ReturnDesk::resetDesk()
{
    // The placeholders are shown after the fields are emptied, so the emptying does not wipe them
    // again.
    panels::resetFields(this);
    clearHiddenFields();
    showPlaceholders();
    deductions_->bindMenus();
}

// ---- intake -----------------------------------------------------------------------------------

const ReturnDesk::LoadedTerms& ReturnDesk::loaded() const { return rental_->loaded; }

int ReturnDesk::method() const { return charges_->method(); }

void ReturnDesk::LoadRentedPlates() { rental_->loadPlates(); }

void ReturnDesk::ComboBox23Select()
{
    // An empty choice loads nothing and leaves the returned group closed.
    if (rental_->plate->currentText().isEmpty())
        return;
    // The rental is loaded first so that the reading opens on this vehicle's data. The message
    // then asks for the odometer reading before focus goes to it.
    LoadReturnRental();
    returned_->box->setEnabled(true);
    returned_->odometer->setEnabled(true);
    c_.dialogs->message(QStringLiteral("特别提示"), QStringLiteral("请录入码表数！   "));
    returned_->odometer->setFocus();
}

void ReturnDesk::LoadReturnRental()
{
    // Nothing of an earlier rental stays.
    returned_->odometer->clear();
    // If the box was ticked, unticking it emits toggled. That runs ConfirmReturnOdometer, which
    // withdraws the old reading and closes the work groups.
    returned_->odometerConfirmed->setChecked(false);
    charges_->zeroAll();
    // Each deduction amount is reset to "0", not emptied.
    for (const DeductionGroup::Row& d : deductions_->rows)
        d.amount->setText(QStringLiteral("0"));
    // Documents of another vehicle cannot have come back with this one.
    returned_->clear();
    // The rental is cleared and then loaded by the plate shown. showDocuments must come after the
    // load, because it copies the loaded out-document numbers.
    rental_->clear();
    rental_->load(rental_->plate->currentText());
    returned_->showDocuments(*rental_);
}

// ---- charges ----------------------------------------------------------------------------------

void ReturnDesk::Edit51Exit()
{
    // Only an empty reading unticks the confirmation, and that untick withdraws it through
    // toggled. A reading that has text keeps whatever tick it has.
    if (returned_->odometer->text().isEmpty())
        returned_->odometerConfirmed->setChecked(false);
}

void ReturnDesk::ConfirmReturnOdometer()
{
    // The reading is always withdrawn and the groups closed first, so an untick or a rejected
    // reading leaves them closed. confirmReading() runs only when the box is ticked.
    charges_->withdrawReading();
    setWorkGroupsEnabled(false);
    if (returned_->odometerConfirmed->isChecked() && charges_->confirmReading())
        setWorkGroupsEnabled(true);
}

void ReturnDesk::settle(charges::Method method) { charges_->settle(method); }

void ReturnDesk::ApplyDiscount() { charges_->applyDiscount(); }

// ---- violations and damage --------------------------------------------------------------------

void ReturnDesk::LoadViolationItems() { deductions_->loadItems(0); }
// Row 0 holds violations and row 1 holds damage, in every handler here and in ReturnKeys.
void ReturnDesk::LoadDamageItems() { deductions_->loadItems(1); }
// Enter in an amount field calls addEntry with true; these menu handlers pass false.
void ReturnDesk::N44Click() { deductions_->addEntry(0, false); }
void ReturnDesk::N45Click() { deductions_->addEntry(1, false); }
void ReturnDesk::N29Click() { deductions_->deleteEntry(0); }
void ReturnDesk::N30Click() { deductions_->deleteEntry(1); }

// ---- confirmation and report ------------------------------------------------------------------

ReturnFacts ReturnDesk::facts() const
{
    // A snapshot of the text as shown; nothing is parsed here.
    ReturnFacts f;
    f.plate = rental_->plate->currentText();
    f.licenceNumber = rental_->licenceOut->text();
    f.startOdometer = rental_->startOdometer->text();
    f.start = rental_->start->text();
    f.due = rental_->due->text();
    f.renterName = rental_->renterName->text();
    f.odometer = returned_->odometer->text();
    f.returned = returned_->returned->text();
    f.record = deductions_->record->toPlainText();
    f.odometerConfirmed = returned_->odometerConfirmed->isChecked();
    f.method = charges_->method();
    // Both arrays list licence, permit and policy in the same order, so went[i] and back[i] always
    // refer to the same document.
    const QCheckBox* went[] = {rental_->licenceWent, rental_->permitWent, rental_->policyWent};
    const QCheckBox* back[] = {returned_->licenceReturned, returned_->permitReturned, returned_->policyReturned};
    for (int i = 0; i < 3; ++i) {
        f.went[i] = went[i]->isChecked();
        f.back[i] = back[i]->isChecked();
    }
    f.agreedRent = charges_->agreedRent->text();
    f.excess = charges_->excess->text();
    f.excessFee = charges_->excessFee->text();
    f.overtime = charges_->overtime->text();
    f.overtimeFee = charges_->overtimeFee->text();
    f.discount = charges_->discount->text();
    f.violations = charges_->violationsTotal->text();
    f.damage = charges_->damageTotal->text();
    f.rentDue = charges_->rentDue->text();
    f.total = charges_->total->text();
    f.toAdd = charges_->toAdd->text();
    f.refund = charges_->refund->text();
    f.discountConfirmed = charges_->discountConfirmed->isChecked();
    f.terms = rental_->loaded;
    return f;
}

void ReturnDesk::Button26Click()
{
    const ReturnConfirmation::Result result = confirmation_.confirm(facts());
    // result.focus indexes this array in the order of ReturnConfirmation's focus values. 0 leaves
    // focus alone, and 2, for example, returns it to the odometer.
    QWidget* const focus[] = {nullptr,
                              rental_->plate,
                              returned_->odometer,
                              returned_->licenceReturned,
                              returned_->permitReturned,
                              returned_->policyReturned};
    if (QWidget* w = focus[int(result.focus)])
        w->setFocus();
    // A vehicle that another desk already returned is handled before the outcome check, so it
    // drops out of the list even when the confirmation fails.
    if (result.vehicleGone) {
        // Another desk returned it: it leaves the list and the desk's
        // choice; what the operator typed stays.
        LoadRentedPlates();
        rental_->plate->setFocus();
    }
    if (result.outcome != ReturnConfirmation::Outcome::Done)
        return;
    // The returned group is closed before the message, so nothing can be changed while the message
    // shows.
    returned_->box->setEnabled(false);
    c_.dialogs->message(QStringLiteral("提示信息"), QStringLiteral("此次租车业务完成！租借合同终止，欢迎再来！  "),
                        Dialogs::Icon::Information);
    emit alarmsChanged();
    // The plate list is reread after the reset, so the vehicle just returned leaves the list.
    resetDesk();
    // The reset of the work panels empties the header field and pane 3.
    emit statusTextRequested(3, QString());
    emit headerRequested(QString());
    LoadRentedPlates();
}

std::optional<pages::AnalysisReport> ReturnDesk::analysisReport() { return confirmation_.analysisReport(facts()); }

void ReturnDesk::Button27Click() { confirmation_.printReport(facts()); }

void ReturnDesk::FollowOtherDesks(const store::Change& change)
{
    // Read with a query of its own: the shared ones may hold what a
    // routine of the desk is working through. A list that cannot be read
    // now stays as it was; the status bar tells of a broken connection.
    store::Query q(c_.db);
    // Each plate in the running state is listed once, by grouping on the plate column.
    if (change.concerns(store::Change::Rentals)) {
        store::Select sel;
        sel.table = QStringLiteral("cheliangxinxi");
        sel.columns = {QStringLiteral("车牌号码")};
        sel.eq(QStringLiteral("状态"), store::stateRunning());
        sel.groupBy = {QStringLiteral("车牌号码")};
        q.setSelect(sel);
        // A query that cannot be opened leaves the current list as it is.
        if (q.open())
            panels::refreshItems(rental_->plate, q.firstColumn());
    }
    if (change.concerns(store::Change::Catalogue))
        for (const DeductionGroup::Row& d : deductions_->rows) {
            if (!d.box->isChecked())
                continue; // its list is read when it is ticked
            store::Select sel;
            sel.table = QStringLiteral("weizhang");
            sel.columns = {QStringLiteral("违章名称")};
            // Each ticked row rereads only the catalogue items of its own type.
            sel.eq(QStringLiteral("类型"), d.type);
            q.setSelect(sel);
            if (q.open())
                panels::refreshItems(d.picker, q.firstColumn());
        }
}

// Always reports success, whatever the printing did.
bool ReturnDesk::print()
{
    Button27Click();
    return true;
}
