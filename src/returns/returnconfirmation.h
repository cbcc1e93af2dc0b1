// The return confirmation ("确定" of the return desk) and its analysis report
// ("分析报告"), without the window: the desk hands over what it shows as
// ReturnFacts; the confirmation runs its checks in order, asks consent,
// writes the vehicle, the rental and the alarms in one transaction and
// offers the printed report.
#pragma once

#include "database.h"
#include "deskpanel.h"
#include "rentedgroups.h"

#include <optional>

namespace pages { struct AnalysisReport; }

// What the desk shows when the operator confirms, as the confirmation reads
// it: texts as shown, ticks as ticked.
struct ReturnFacts {
    QString plate, licenceNumber, startOdometer, start, due, renterName;
    QString odometer, returned, record;
    bool odometerConfirmed = false;
    int method = -1; // charges::Method, -1 when none is chosen
    bool went[3] = {};  // driving licence, operating permit, insurance policy went with the vehicle
    bool back[3] = {};  // ... and were ticked "交回"
    QString agreedRent, excess, excessFee, overtime, overtimeFee, discount, violations, damage;
    QString rentDue, total, toAdd, refund;
    bool discountConfirmed = false;
    RentedGroups::LoadedTerms terms;
};

// The field a refusal sends the focus to.
enum class ReturnField { None, Plate, Odometer, LicenceBack, PermitBack, PolicyBack };

class ReturnConfirmation {
public:
    enum class Outcome { Refused, Cancelled, Failed, Done };
    struct Result {
        Outcome outcome = Outcome::Refused;
        ReturnField focus = ReturnField::None;
        // The vehicle is no longer out (another desk returned it): the
        // desk's plate list is read again.
        bool vehicleGone = false;
    };

    explicit ReturnConfirmation(const DeskContext& context) : c_(context) {}

    // The checks, the consent, the reminders, the one transaction and the
    // report. Nothing is written unless the outcome is Done.
    Result confirm(const ReturnFacts& facts);
    // The blanks of the analysis report; nullopt (and a message) when a time
    // or term cannot be read.
    std::optional<pages::AnalysisReport> analysisReport(const ReturnFacts& facts);
    // Offers the report for printing.
    void printReport(const ReturnFacts& facts);

private:
    // The contract of the vehicle out on rent and its one open rental;
    // empty after a message when there is none.
    QString openContract(const QString& plate);
    store::Status write(const ReturnFacts& facts, const QString& contract);

    DeskContext c_;
    bool vehicleGone_ = false; // set by the last confirmation's reads and write
};
