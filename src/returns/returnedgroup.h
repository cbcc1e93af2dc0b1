// The group "车辆信息（归还时）" of the return desk: the documents handed back,
// the odometer reading with its marker and confirmation, the return time and
// the return state.
#pragma once

#include "deskpanel.h"

#include <QObject>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class RequiredMarker;
class RentedGroups;

class ReturnedGroup : public QObject {
    Q_OBJECT
public:
    // rental: the "随车" boxes that say which documents can come back.
    ReturnedGroup(const DeskContext& context, const RentedGroups& rental, QWidget* content);

    // Unticks the three "交回" boxes and empties the document numbers, the
    // return time and the state.
    void clear();
    // Shows the document numbers of the loaded vehicle.
    void showDocuments(const RentedGroups& rental);
    // The right-click on the marker: the desktop's on-screen keyboard, while
    // the reading can still be changed.
    void openKeyboard();

    QGroupBox* box = nullptr;               // 车辆信息（归还时）
    QLineEdit* licenceBack = nullptr;       // Edit49
    QCheckBox* licenceReturned = nullptr;   // CheckBox9
    QLineEdit* permitBack = nullptr;        // Edit50
    QCheckBox* permitReturned = nullptr;    // CheckBox11
    QLineEdit* policyBack = nullptr;        // Edit48
    QCheckBox* policyReturned = nullptr;    // CheckBox12
    QLineEdit* odometer = nullptr;          // Edit51
    RequiredMarker* odometerMarker = nullptr; // Shape8
    QCheckBox* odometerConfirmed = nullptr; // CheckBox23
    QLineEdit* returned = nullptr;          // Edit59
    QLineEdit* returnState = nullptr;       // Edit148

private:
    DeskContext c_;
};
