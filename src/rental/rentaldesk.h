// The rental desk ("租车登记"): available-vehicle search, renter registry,
// rental terms and the confirmed rental with its printed contract.
//
// Where each part lives:
//   rentaldesk      the desk: builds the window from its groups, wires them,
//                   keeps the hidden fields, runs the routines of the desk
//   vehiclesearch   "空车检索", the six search lists and the search
//   vehiclegroups   "车辆信息", "车辆照片" and the two memos
//   rentergroup     "租车人信息" with the recall list; the thumbnail strip
//   termsgroup      "租车协议": unit, derived lists, period, due-back time
//   rentalkeys      the keyboard path: characters each field takes, Enter
//                   from field to field, mouse-only lists, proposals
//   rentalconfirmation  the checks (one table), reminders, the transaction
//                   and the contract page; works without the window
//   rentalterms     rules without widgets: lists, numbers, due-back moment
//   rentalwidgets   small builders the groups share
#pragma once

#include "deskpanel.h"
#include "rentalconfirmation.h"
#include "rentalterms.h"

class PhotoSlot;
class RentalKeys;
class RenterGroup;
class RenterThumbnails;
class TermsGroup;
class VehicleInfoGroup;
class VehicleNotes;
class VehiclePhotos;
class VehicleSearch;
class QPushButton;
namespace pages
{
struct RentalContract;
}
namespace store
{
struct Change;
class Query;
class Status;
}

class RentalDesk : public DeskPanel
{
    Q_OBJECT
public:
    explicit RentalDesk(const DeskContext& context, QWidget* parent = nullptr);
    ~RentalDesk() override;

    void prepare() override;
    void confirm() override { Button25Click(); }
    bool print() override;
    void clearHiddenFields() override;
    void showPlaceholders() override;

    // Hidden fields.
    QString contractNumber() const { return contractNumber_; } // Edit1
    QString renterNumber() const { return renterNumber_; } // Edit100
    QString renterMarker() const { return renterMarker_; } // Edit95
    int photoIndex() const; // Edit182
    QString graceDays() const { return graceDays_; } // Edit113
    QString graceHours() const { return graceHours_; } // Edit114
    const rental::OwnerTermsCopy& ownerTerms() const { return owner_; }
    // The search result.
    store::Query* searchResult() const { return search_; }

    // The desk's values as the confirmation reads them.
    RentalEntry entry() const;
    // The blanks of the rental contract from the fields as shown.
    pages::RentalContract contract() const;

    // Routines of the desk.
    void LoadSearchLists();
    void ResetVehicleSection();
    void SearchAvailableVehicles(const QString& column, const QString& value);
    void ShowCurrentVehicle();
    void ResetRenterSection();
    void LoadRenterById(const QString& idCard);
    void ProposeRenterNumber();
    void ProposeContractNumber();
    // Updates or creates the renter's row; inside the confirmation's
    // transaction.
    store::Status SaveRenter();
    void ConfirmRental();
    // Another desk committed: the search lists and the renter recall list
    // are read again, the operator's choices and typing stay.
    void FollowOtherDesks(const store::Change& change);

public slots:
    void Button25Click() { ConfirmRental(); }
    void Button24Click();
    void Image11Click();
    void Image12Click();
    void Image4Click();
    void Edit11Exit();
    void Label47Click();
    void ComboBox34Select();
    void ComboBox14Select();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void warn(const QString& text, QWidget* focus = nullptr);
    void browse(int step);
    void showPersonPlaceholder(PhotoSlot* slot);
    void applyRefusal(const RentalConfirmation::Result& result);
    bool vehicleShown() const;

    DeskContext c_;
    store::Query* search_ = nullptr;
    VehicleSearch* searchGroup_;
    VehicleInfoGroup* vehicle_;
    VehiclePhotos* photos_;
    VehicleNotes* notes_;
    RenterGroup* renter_;
    TermsGroup* terms_;
    RenterThumbnails* thumbnails_;
    RentalKeys* keys_;
    RentalConfirmation confirmation_;
    QPushButton* confirmButton_; // Button25 (not shown)
    QPushButton* printButton_; // Button24 (not shown)

    rental::OwnerTermsCopy owner_;
    QString contractNumber_;
    QString renterNumber_;
    QString renterMarker_;
    QString graceDays_;
    QString graceHours_;
    bool checkingMileage_ = false;
};
