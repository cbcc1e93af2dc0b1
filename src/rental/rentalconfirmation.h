// The confirmation of a rental: its checks in order (one table), the
// reminders, the operator's question, the one transaction that writes the
// renter, the rental and the vehicle's new state, and the printed contract.
// It works on the values of the desk (RentalEntry), not on its widgets, so a
// test can drive it without the window.
#pragma once

#include "conventions.h"
#include "database.h"
#include "deskpanel.h"
#include "rentalterms.h"

#include <QDate>
#include <QList>

class PhotoSlot;
namespace pages
{
struct RentalContract;
}

// What the desk shows when the operator confirms.
struct RentalEntry {
    // The vehicle.
    QString plate, type, brand, model, colour, band;
    QString licence, permit, policy, mileage, fuel;
    bool licenceWith = false, permitWith = false, policyWith = false, mileageTold = false, fuelTold = false;
    rental::OwnerTermsCopy owner;
    // The renter; photo is the slot whose picture is stored and printed.
    QString name, sex, idCard, licenceNo, address, areaCode, phone, mobile;
    const PhotoSlot* photo = nullptr;
    bool photoTaken = false; // the photo was taken or imported for this rental
    // The terms.
    bool byDay = false, byHour = false, dayEnabled = true;
    QString price, priceUnit, allowance, allowanceUnit, excess, overtime;
    QString period, periodUnit, periodNote, prepaid, pickUp, dueBack;
    QString graceDays, graceHours;
    // The proposed numbers; the confirmation stores the ones it claims.
    QString contractNumber, renterNumber;
};

class RentalConfirmation
{
public:
    // What the desk does with the outcome.
    enum class Outcome { Refused, Cancelled, Failed, Done };
    // What a refusal does besides its message and the focus.
    enum class After { Nothing, DisableVehicle, RestoreMileage, HideRecall, RefreshVehicles };
    struct Result {
        Outcome outcome = Outcome::Refused;
        QString focus; // objectName of the field that gets the focus
        After after = After::Nothing;
    };
    // One check of the table: the entry fails it when failed is set.
    struct Check {
        bool failed;
        QString message;
        QString focus;
        After after = After::Nothing;
    };

    explicit RentalConfirmation(const DeskContext& context);

    // The checks of an entry, in the order they are made.
    static QList<Check> checks(const RentalEntry& e);
    // The whole confirmation: checks, reminders (the two reminder marks are
    // ticked in e), question, writes, printing. On success e holds the
    // numbers stored.
    Result run(RentalEntry& e);
    // Updates or creates the renter's row; inside the transaction. A new
    // renter's number is proposed from today's date here.
    store::Status saveRenter(RentalEntry& e);
    // The rental row and the vehicle's new state; inside the transaction.
    // e's contract number comes back as the one stored.
    store::Status writeRental(RentalEntry& e);
    // Moves the vehicle out of stock when it is still waiting; inside the
    // transaction. When another desk rented or settled it first, *raced
    // gets the sentence for the operator and the status fails.
    store::Status takeVehicle(const QString& plate, QString* raced);
    // The blanks of the contract page.
    pages::RentalContract contract(const RentalEntry& e) const;
    // Asks, prints and archives the contract.
    void print(const RentalEntry& e);

private:
    // Posts the general query's new row under a record number, moving on
    // to the next free number while the server refuses it as taken.
    store::Status postNumbered(store::RecordKind kind, const QString& column, QString* number);
    void remind(const QString& text);
    void remindAll(RentalEntry& e, qint64 allowed);

    DeskContext c_;
};
