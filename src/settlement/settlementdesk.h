// The owner settlement desk ("车辆结算"): a vehicle in stock is handed back
// to its owner with the account of its consignment, the consignment is
// closed and the settlement report printed.
//
// Design notes of the settlement folder, one room a file:
//   settlementdesk.cpp    the desk: its groups, the load of a vehicle and its
//                         account, the deduction, the confirmation's
//                         messages and the report
//   settlementrules.h     the money rules free of widgets, every product
//                         and sum in 128 bits
//   collectedrent.h       the rent a vehicle brought in, one aggregate
//   settlementsave.h      the write alone (both rows, one transaction)
#pragma once

#include "deskpanel.h"
#include "photoslot.h"

#include <QDateTime>
#include <QList>

namespace store { struct Change; class Status; }

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class RequiredMarker;
namespace pages { struct SettlementReport; }

class SettlementDesk : public DeskPanel {
    Q_OBJECT
public:
    explicit SettlementDesk(const DeskContext& context, QWidget* parent = nullptr);

    void prepare() override;
    void confirm() override { Button28Click(); }
    bool print() override;
    void clearHiddenFields() override;
    void showPlaceholders() override;

    // Working values of the loaded vehicle (empty when none is loaded).
    QString ownerAmount() const { return ownerAmount_; }
    QString consignmentNumber() const { return consignmentNumber_; }
    int photoIndex() const { return photoIndex_; }

    // The blanks of the settlement report from the desk as shown.
    pages::SettlementReport report() const;

public slots:
    void ComboBox18Select();
    void CheckBox34Click();
    void Label152Click();
    void Image7Click();
    void Button28Click();
    void Button29Click();
    void FillPlateList();
    // Another desk committed: the plate list is read again, keeping the
    // operator's choice.
    void FollowOtherDesks(const store::Change& change);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The plates of the vehicles waiting to be rented, in order.
    store::Status waitingPlates(QStringList* plates);
    // The plates in the picker, none chosen.
    void listPlates(const QStringList& plates);
    QLineEdit* shownField(const char* name, QWidget* parent);
    QWidget* buildVehicleGroup();
    QWidget* buildOwnerGroup();
    QWidget* buildAccountGroup();
    QWidget* buildAmountGroup();
    void warn(const QString& text);
    void inform(const QString& text);
    void showAmount(const QString& text);
    // Empties the desk after a load that could not be completed.
    void abandonLoad(const QString& message);
    void zoom(const PhotoSlot* slot);
    // Places the remarks and restrictions under the vehicle where the
    // desk is tall enough, in the memo column otherwise.
    void arrange(bool tall);

    DeskContext c_;

    QComboBox* plate_;        // ComboBox18
    QLineEdit* type_;         // Edit66
    QLineEdit* brand_;        // Edit67
    QLineEdit* model_;        // Edit68
    QLineEdit* colour_;       // Edit69
    QLineEdit* engine_;       // Edit70
    QLineEdit* fuel_;         // Edit72
    QLineEdit* startShown_;   // Edit4
    QLineEdit* endShown_;     // Edit5
    QLineEdit* licence_;      // Edit73
    QCheckBox* licenceBox_;   // CheckBox16
    QLineEdit* policy_;       // Edit77
    QCheckBox* policyBox_;    // CheckBox17
    QLineEdit* permit_;       // Edit71
    QCheckBox* permitBox_;    // CheckBox18
    QWidget* vehicleGroup_;
    QVBoxLayout* leftColumn_;
    QVBoxLayout* memoColumn_;
    QList<QWidget*> memoGroups_;  // remarks, restrictions, inspection 1, 2
    int tall_ = -1;               // the arrangement shown; -1 before the first
    PhotoSlot* vehiclePhoto_; // Image7
    QLineEdit* ownerName_;    // Edit74
    QLineEdit* sex_;          // Edit75
    QLineEdit* idCard_;       // Edit76
    QLineEdit* licenceNo_;    // Edit78
    QLineEdit* phone_;        // Edit79
    QLineEdit* mobile_;       // Edit80
    PhotoSlot* ownerPhoto_;   // Image8
    QPlainTextEdit* remarks_;       // Memo4
    QPlainTextEdit* restrictions_;  // Memo6
    QPlainTextEdit* inspection1_;   // Memo8
    QPlainTextEdit* inspection2_;   // Memo12
    QLineEdit* startOdometer_; // Edit24
    QLineEdit* endOdometer_;   // Edit99
    QLineEdit* distance_;      // Edit107
    QLineEdit* rent_;          // Edit119
    QLineEdit* deduction_;     // Edit137
    QCheckBox* deductionBox_;  // CheckBox34
    RequiredMarker* deductionMarker_; // Shape10
    QLabel* rmb_;              // Label151
    QLabel* amount_;           // Label152
    QPushButton* confirmButton_; // Button28 (not shown)
    QPushButton* printButton_;   // Button29 (not shown)

    // Working values.
    int percentage_ = 0;
    QString registered_;        // 最后登记时间 as stored
    QDateTime periodEnd_;
    QString ownerAmount_;       // before the deduction
    QString consignmentNumber_;
    QList<StoredPhoto> photos_; // the six vehicle photos
    int photoIndex_ = 0;        // 1..6; 0 with no vehicle loaded
};
