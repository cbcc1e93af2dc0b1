// The vehicle half of the rental desk as the operator sees it: "车辆信息"
// (papers, mileage, fuel, owner), "车辆照片" (the six photos of the shown
// vehicle, cycled in one slot, and the arrows through the matches) and the
// two memos "特别说明" and "租借限制".
#pragma once

#include "rentalterms.h"

#include <QGroupBox>
#include <QList>

class Dialogs;
class PhotoSlot;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class ZoomWindow;
namespace store
{
class Query;
}

class VehicleInfoGroup : public QGroupBox
{
    Q_OBJECT
public:
    // owner: the desk's copy of the shown vehicle's terms, read by the
    // document boxes.
    VehicleInfoGroup(Dialogs* dialogs, const rental::OwnerTermsCopy* owner, QWidget* parent);

    QLineEdit* licence; // Edit28
    QLineEdit* permit; // Edit29
    QLineEdit* policy; // Edit26
    QLineEdit* mileage; // Edit11
    QLineEdit* fuel; // Edit27
    QCheckBox* licenceWith; // CheckBox1
    QCheckBox* permitWith; // CheckBox2
    QCheckBox* policyWith; // CheckBox4
    QCheckBox* mileageTold; // CheckBox5
    QCheckBox* fuelTold; // CheckBox3
    QLineEdit* ownerName; // Edit64
    QLineEdit* ownerPhone; // Edit65

    QList<QLineEdit*> fields() const;
    // Empties the fields, unticks the boxes; without a vehicle the mileage
    // takes no input.
    void clear();
    void untickBoxes();
    // Shows a vehicle row and copies its owner terms.
    void showVehicle(const store::Query& row, rental::OwnerTermsCopy* owner);

private:
    void documentToggled(QCheckBox* box, const QString& flag, QLineEdit* number, const QString& message);

    Dialogs* dialogs_;
    const rental::OwnerTermsCopy* owner_;
};

class VehiclePhotos : public QGroupBox
{
    Q_OBJECT
public:
    VehiclePhotos(ZoomWindow* zoom, QWidget* parent);

    PhotoSlot* big; // Image4
    QList<PhotoSlot*> buffers; // Image41 .. Image46
    QToolButton* next; // Image11
    QToolButton* previous; // Image12

    // The photo shown in the big slot, 1..6; 0 when no vehicle is shown.
    int index = 0;

    void showPlaceholder(const QByteArray& placeholder);
    // Decodes the six photos of a vehicle row once, shows the first.
    void showVehicle(const store::Query& row, const QByteArray& placeholder);
    // The next of the six photos in the big slot.
    void cycle();
    void setLarge(bool large);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row of the two arrows: of fixed size, and shown while either is.
    QWidget* arrows_;
};

// The two read-only memos under the vehicle group.
class VehicleNotes : public QWidget
{
    Q_OBJECT
public:
    explicit VehicleNotes(QWidget* parent);

    QPlainTextEdit* remarks; // Memo2
    QPlainTextEdit* restrictions; // Memo5

    void clear();
    void showVehicle(const store::Query& row);
};
