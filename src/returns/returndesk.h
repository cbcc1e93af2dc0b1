// The return desk ("还车登记"): a rented vehicle comes back, its charges are
// settled, violations and damage recorded, and the rental is closed.
//
// Design notes. The desk is built from rooms of one purpose each:
//   charges.h            the arithmetic of a return, without widgets (checked, never wrapped)
//   rentedgroups.h       the rental as it went out: plate picker, vehicle, renter, remarks, photos
//   returnedgroup.h      "车辆信息（归还时）": documents back, odometer reading, return time and state
//   chargegroups.h       "基本信息", "结算方式 ", "最终结算": basic charges, methods, account, discount
//   deductiongroup.h     "违章罚款/车损事项" and "验车记录": catalogue items and their totals
//   returnkeys.h         the keyboard path (and the mouse gestures of the fields)
//   returnconfirmation.h "确定" and "分析报告" without the window: checks, one transaction, printing
//   returnkit.h          field builders and the two kinds of message
// ReturnDesk only builds the window from the groups, wires them, and keeps
// the handler names the navigation, the toolbar and the tests use.
#pragma once

#include "charges.h"
#include "deskpanel.h"
#include "rentedgroups.h"
#include "returnconfirmation.h"

#include <optional>

class ChargeGroups;
class DeductionGroup;
class QGridLayout;
class QPushButton;
class QVBoxLayout;
class ReturnKeys;
class ReturnedGroup;
namespace pages { struct AnalysisReport; }
namespace store { struct Change; }

class ReturnDesk : public DeskPanel {
    Q_OBJECT
public:
    explicit ReturnDesk(const DeskContext& context, QWidget* parent = nullptr);

    void prepare() override;
    void confirm() override { Button26Click(); }
    bool print() override;
    void clearHiddenFields() override;
    void showPlaceholders() override;

    using LoadedTerms = RentedGroups::LoadedTerms;
    const LoadedTerms& loaded() const;
    // -1 when no settlement method is chosen.
    int method() const;
    // The blanks of the analysis report from the fields as shown; nullopt
    // (and a message) when a time or term cannot be read.
    std::optional<pages::AnalysisReport> analysisReport();
    // What the desk shows, as the confirmation reads it.
    ReturnFacts facts() const;

public slots:
    void LoadRentedPlates();
    void LoadReturnRental();
    void ComboBox23Select();
    void Edit51Exit();
    void ConfirmReturnOdometer();
    void SettleExcessDistance() { settle(charges::Method::ExcessDistance); }
    void SettleOvertime() { settle(charges::Method::Overtime); }
    void SettleRenewal() { settle(charges::Method::Renewal); }
    void SettleNormal() { settle(charges::Method::Normal); }
    void ApplyDiscount();
    void LoadViolationItems();
    void LoadDamageItems();
    void N44Click();
    void N45Click();
    void N29Click();
    void N30Click();
    void Button26Click();
    void Button27Click();
    // Another desk committed: the plate list and the catalogue pickers in
    // use are read again; the operator's choices and typing stay.
    void FollowOtherDesks(const store::Change& change);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildContent();
    void arrange(bool wide);
    void setWorkGroupsEnabled(bool enabled);
    void settle(charges::Method method);
    void resetDesk();

    DeskContext c_;
    RentedGroups* rental_ = nullptr;
    ReturnedGroup* returned_ = nullptr;
    ChargeGroups* charges_ = nullptr;
    DeductionGroup* deductions_ = nullptr;
    ReturnKeys* keys_ = nullptr;
    ReturnConfirmation confirmation_;

    QVBoxLayout* columns_[3] = {};
    QGridLayout* contentGrid_ = nullptr;
    bool arranged_ = false;
    bool wide_ = false;
    QPushButton* confirmButton_ = nullptr; // Button26 (not shown)
    QPushButton* reportButton_ = nullptr;  // Button27 (not shown)
};
