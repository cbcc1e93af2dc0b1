// The rental desk ("租车登记"): available-vehicle search, renter registry,
// rental terms and the confirmed rental with its printed contract.
#pragma once

#include "deskpanel.h"
#include "rentalterms.h"

#include <QHash>
#include <QList>

class PhotoSlot;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace pages
{
struct RentalContract;
}
namespace store
{
class Query;
class Status;
}

class RentalDesk : public DeskPanel
{
    Q_OBJECT
public:
    explicit RentalDesk(const DeskContext& context, QWidget* parent = nullptr);

    void prepare() override;
    void confirm() override { Button25Click(); }
    bool print() override;
    void clearHiddenFields() override;
    void showPlaceholders() override;

    // Hidden fields.
    QString contractNumber() const { return contractNumber_; } // Edit1
    QString renterNumber() const { return renterNumber_; } // Edit100
    QString renterMarker() const { return renterMarker_; } // Edit95
    int photoIndex() const { return photoIndex_; } // Edit182
    QString graceDays() const { return graceDays_; } // Edit113
    QString graceHours() const { return graceHours_; } // Edit114
    const rental::OwnerTermsCopy& ownerTerms() const { return owner_; }
    // The search result.
    store::Query* searchResult() const { return search_; }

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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Keys { Digits, IdCard, Free };
    QLineEdit* edit(const char* name, Keys keys, QWidget* parent);
    QComboBox* picker(const char* name, QWidget* parent);
    QWidget* buildSearchGroup();
    QWidget* buildVehicleGroup();
    QWidget* buildPhotoGroup();
    QWidget* buildRenterGroup();
    QWidget* buildTermsGroup();
    QWidget* buildThumbnails();
    void warn(const QString& text, QWidget* focus = nullptr);
    bool filterKey(Keys keys, class QKeyEvent* event);
    void focusNext(QObject* from);
    void focusUnitBox();
    void browse(int step);
    void alignUnitBoxes();
    void clearTerms();
    void unitToggled(QCheckBox* box, bool on);
    void documentToggled(QCheckBox* box, const QString& flag, QLineEdit* number, const QString& message);
    bool mileageCheck();
    rental::Unit unit() const;
    store::Status writeRental();
    void showPersonPlaceholder(PhotoSlot* slot);

    DeskContext c_;
    store::Query* search_ = nullptr;

    // "空车检索"
    QComboBox* plate_; // ComboBox9
    QComboBox* type_; // ComboBox16
    QComboBox* brand_; // ComboBox10
    QComboBox* model_; // ComboBox11
    QComboBox* colour_; // ComboBox13
    QComboBox* band_; // ComboBox15
    QList<QComboBox*> searchPickers_;
    QHash<QComboBox*, QString> searchColumns_;

    // "车辆信息"
    QGroupBox* vehicleGroup_;
    QLineEdit* licence_; // Edit28
    QLineEdit* permit_; // Edit29
    QLineEdit* policy_; // Edit26
    QLineEdit* mileage_; // Edit11
    QLineEdit* fuel_; // Edit27
    QCheckBox* licenceWith_; // CheckBox1
    QCheckBox* permitWith_; // CheckBox2
    QCheckBox* policyWith_; // CheckBox4
    QCheckBox* mileageTold_; // CheckBox5
    QCheckBox* fuelTold_; // CheckBox3
    QLineEdit* ownerName_; // Edit64
    QLineEdit* ownerPhone_; // Edit65
    QPlainTextEdit* remarks_; // Memo2
    QPlainTextEdit* restrictions_; // Memo5

    // "车辆照片"
    PhotoSlot* bigPhoto_; // Image4
    QList<PhotoSlot*> buffers_; // Image41 .. Image46
    QToolButton* next_; // Image11
    QToolButton* previous_; // Image12

    // "租车人信息"
    QLineEdit* name_; // Edit30
    QComboBox* sex_; // ComboBox12
    QLabel* idLabel_; // Label47
    QLineEdit* idCard_; // Edit32
    QComboBox* recall_; // ComboBox34
    QLabel* licenceNoLabel_; // Label48
    QLineEdit* licenceNo_; // Edit33
    QLineEdit* address_; // Edit34
    QLineEdit* areaCode_; // Edit7
    QLineEdit* phone_; // Edit35
    QLineEdit* mobile_; // Edit14
    PhotoSlot* renterPhoto_; // Image5
    QList<PhotoSlot*> thumbnails_; // Image18 .. Image21

    // "租车协议"
    QCheckBox* dayBox_; // CheckBox26
    QCheckBox* hourBox_; // CheckBox27
    QComboBox* price_; // ComboBox3
    QLabel* priceUnit_; // Label121
    QComboBox* allowance_; // ComboBox6
    QLabel* allowanceUnit_; // Label122
    QComboBox* excess_; // ComboBox8
    QComboBox* overtime_; // ComboBox7
    QComboBox* period_; // ComboBox14
    QLabel* periodUnit_; // Label124
    QLabel* periodNote_; // Label125
    QComboBox* prepaid_; // ComboBox5
    QLineEdit* pickUp_; // Edit149
    QLineEdit* dueBack_; // Edit150
    QPushButton* confirmButton_; // Button25 (not shown)
    QPushButton* printButton_; // Button24 (not shown)

    QHash<QObject*, Keys> keys_;
    rental::OwnerTermsCopy owner_;
    QString contractNumber_;
    QString renterNumber_;
    QString renterMarker_;
    QString graceDays_;
    QString graceHours_;
    int photoIndex_ = 0;
    bool checkingMileage_ = false;
    QLineEdit* selectOnRelease_ = nullptr;
};
