// The groups of the return desk that show the rental as it went out:
// "车辆检验" with the plate picker, "车辆信息（租借时）", "租车人信息",
// "特别说明" and "车辆照片". They list the rented plates, load one vehicle with
// its open rental and renter, and read the loaded terms as numbers.
#pragma once

#include "charges.h"
#include "deskpanel.h"

#include <QList>
#include <QObject>
#include <optional>

class PhotoSlot;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

class RentedGroups : public QObject {
    Q_OBJECT
public:
    // The loaded rental terms, as the rental row holds them.
    struct LoadedTerms {
        QString contract, unit, length, unitPrice, allowed, excessPrice, overtimePrice, prepaid;
        QString graceHours, graceMinutes;
        bool startOdometerTyped = false; // the stored start reading was unreadable and the operator typed one
    };

    RentedGroups(const DeskContext& context, QWidget* content);

    // Fills the plate list with the plates of vehicles out on rent; nothing
    // is selected.
    void loadPlates();
    // Empties every field of these groups and the loaded terms.
    void clear();
    // Loads the vehicle of plate, its open rental and its renter.
    void load(const QString& plate);
    void showPlaceholders();
    // The loaded terms and the times as numbers and moments; nullopt after
    // one message naming the field that cannot be read. An unreadable start
    // odometer is asked of the operator.
    std::optional<charges::Terms> readTerms();

    QGroupBox* inspectGroup = nullptr;  // 车辆检验
    QGroupBox* rentedGroup = nullptr;   // 车辆信息（租借时）
    QGroupBox* renterGroup = nullptr;   // 租车人信息
    QGroupBox* remarksGroup = nullptr;  // 特别说明
    QGroupBox* photoGroup = nullptr;    // 车辆照片

    QComboBox* plate = nullptr;         // ComboBox23
    QLineEdit* type = nullptr;          // Edit43
    QLineEdit* brand = nullptr;         // Edit44
    QLineEdit* model = nullptr;         // Edit45
    QLineEdit* colour = nullptr;        // Edit46
    QLineEdit* engine = nullptr;        // Edit47
    QLineEdit* licenceOut = nullptr;    // Edit40
    QCheckBox* licenceWent = nullptr;   // CheckBox7
    QLineEdit* permitOut = nullptr;     // Edit41
    QCheckBox* permitWent = nullptr;    // CheckBox8
    QLineEdit* policyOut = nullptr;     // Edit39
    QCheckBox* policyWent = nullptr;    // CheckBox10
    QLineEdit* startOdometer = nullptr; // Edit42
    QLineEdit* start = nullptr;         // Edit58
    QLineEdit* due = nullptr;           // Edit115
    QLineEdit* renterName = nullptr;    // Edit52
    QLineEdit* renterSex = nullptr;     // Edit57
    QLineEdit* renterId = nullptr;      // Edit53
    QLineEdit* renterLicence = nullptr; // Edit54
    QLineEdit* renterPhone = nullptr;   // Edit55
    QLineEdit* renterMobile = nullptr;  // Edit56
    PhotoSlot* renterPhoto = nullptr;   // Image6
    QPlainTextEdit* remarks = nullptr;  // Memo11
    QList<PhotoSlot*> vehiclePhotos;    // Image24, Image31 ... Image35

    LoadedTerms loaded;

private:
    void buildInspect(QWidget* content);
    void buildRented(QWidget* content);
    void buildRenter(QWidget* content);
    void buildRemarksAndPhotos(QWidget* content);
    std::optional<qint64> askStartOdometer(const QString& stored);

    DeskContext c_;
};
