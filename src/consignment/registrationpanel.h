// The registration desk ("存车登记"): a consigned vehicle with its papers,
// owner, photos, remarks and the owner's terms; its save, and the recall of
// a vehicle that was handed back.
//
// Design notes of the consignment folder, one room a file:
//   registrationpanel.cpp    the desk: builds the window from its groups and
//                            wires them; reset, recall of a handed-back
//                            vehicle, the contract and its printing
//   registrationgroups.cpp   the groups as the operator sees them: vehicle
//                            and papers, owner, photos, memos, thumbnails
//   registrationkeys.cpp     the keyboard path: field filters, Enter order,
//                            caption and marker clicks
//   registrationconfirm.cpp  the save: plate, the table of field checks, the
//                            terms, the questions, then the write
//   registrationsave.h       the write alone (both rows, one transaction),
//                            free of the window, for tests and tools
//   ownertermsgroups.h       the owner's terms groups and their rules; the
//                            lists they offer live in src/terms
#pragma once

#include "deskpanel.h"
#include "ownertermsgroups.h"
#include "registrationsave.h"

#include <QList>

class PhotoSlot;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RequiredMarker;
class VehicleDictionaries;
namespace pages { struct ConsignmentContract; }

class RegistrationPanel : public DeskPanel {
    Q_OBJECT
public:
    explicit RegistrationPanel(const DeskContext& context, QWidget* parent = nullptr);

    void prepare() override;
    void confirm() override { Button19Click(); }
    bool print() override;
    void clearHiddenFields() override;
    void showPlaceholders() override;

    bool recallMode() const;
    QString consignmentNumber() const { return consignmentNumber_; }
    QString vehicleMarker() const { return vehicleMarker_; }
    QString ownerMarker() const { return ownerMarker_; }
    OwnerTerms* terms() const { return terms_; }
    VehicleDictionaries* dictionaries() const { return dictionaries_; }
    // The plate as the printed contract shows it.
    QString plate() const;

    // The blanks of the consignment contract from the fields as shown.
    pages::ConsignmentContract contract() const;

public slots:
    void Button19Click();
    void Button5Click();
    void ResetRegistrationPanel();
    void Label101Click();
    void ComboBox27Select();
    void LoadRecalledVehicle();
    void Edit18Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Keys { Digits, IdCard, Capitals, PlateTail, Free };
    QLineEdit* edit(const char* name, Keys keys, int maxLength = 0);
    void buildVehicleGroup(class QGridLayout* grid);
    void buildOwnerGroup(class QGridLayout* grid);
    void buildPhotoGroups(class QGridLayout* grid);
    void focusNext(QObject* from);
    bool filterKey(QLineEdit* field, Keys keys, class QKeyEvent* event);
    static QString allowedText(Keys keys, const QString& text);
    void warn(const QString& text, QWidget* focus = nullptr);
    void inform(const QString& text);
    bool ask(const QString& text);
    bool plateStateMessage(const QString& plate);
    void papersBoxTicked(QCheckBox* box, QLineEdit* number);
    // The save's steps (registrationconfirm.cpp); each refusal is told.
    bool plateRefused(bool recall);
    bool fieldRefused();
    bool termsRefused();
    bool saveConfirmed(bool recall);
    // The vehicle row's fields as shown, terms included; photos apart.
    consignment::Columns vehicleColumns();
    void importVehicle(PhotoSlot* slot);
    void leaveRecall();

    DeskContext c_;
    OwnerTerms* terms_ = nullptr;
    VehicleDictionaries* dictionaries_ = nullptr;

    QComboBox* region_;      // ComboBox2
    QLineEdit* tail_;        // Edit18
    QComboBox* recall_;      // ComboBox27
    QCheckBox* regionAdd_;   // CheckBox28
    QLabel* plateLabel_;     // Label101
    QLineEdit* licence_;     // Edit83
    QCheckBox* licenceBox_;  // CheckBox19
    QLabel* licenceLabel_;
    QLineEdit* engine_;      // Edit6
    QComboBox* type_;
    QComboBox* brand_;
    QComboBox* model_;
    QComboBox* colour_;
    QComboBox* fuel_;
    QComboBox* band_;
    QLineEdit* odometer_;    // Edit82
    QLineEdit* policy_;      // Edit84
    QCheckBox* policyBox_;   // CheckBox20
    QLineEdit* permit_;      // Edit85
    QCheckBox* permitBox_;   // CheckBox21
    QLineEdit* ownerName_;   // Edit17
    QComboBox* sex_;         // ComboBox22
    QLineEdit* idCard_;      // Edit19
    QLineEdit* licenceNo_;   // Edit20
    QLabel* licenceNoLabel_;
    QLineEdit* areaCode_;    // Edit12
    QLineEdit* phone_;       // Edit21
    QLineEdit* mobile_;      // Edit25
    QPlainTextEdit* restrictions_; // Memo3
    QPlainTextEdit* remarks_;      // Memo1
    QPlainTextEdit* inspection_;   // Memo9
    QPlainTextEdit* notes_;        // Memo10
    PhotoSlot* ownerPhoto_;        // Image9
    QList<PhotoSlot*> vehiclePhotos_;  // Image2, Image26 ... Image30
    QList<PhotoSlot*> thumbnails_;     // Image3, Image10, Image16, Image17
    RequiredMarker* engineMarker_;     // Shape9
    RequiredMarker* odometerMarker_;   // Shape7
    QPushButton* save_;      // Button19 (not shown)
    QPushButton* printButton_; // Button5 (not shown)

    QHash<QObject*, Keys> keys_;
    QString consignmentNumber_;  // Edit127
    QString vehicleMarker_;      // Edit81
    QString ownerMarker_;        // Edit87
    QString storedState_;        // Edit98
    bool checkingPlate_ = false;
    QLineEdit* selectOnRelease_ = nullptr; // entered by the mouse, holding a proposal
    bool placeholderReported_ = false;
};
