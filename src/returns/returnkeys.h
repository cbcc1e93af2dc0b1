// The keyboard path of the return desk: which keys each field takes, where
// Enter leads, and the few mouse gestures of its fields (the enlarged
// amounts, the marker's on-screen keyboard). One event filter on the fields.
#pragma once

#include "deskpanel.h"

#include <QObject>
#include <functional>

class ChargeGroups;
class DeductionGroup;
class QKeyEvent;
class RentedGroups;
class ReturnedGroup;

class ReturnKeys : public QObject {
    Q_OBJECT
public:
    // confirm: the return confirmation (Enter on a settlement method);
    // odometerLeft: the reading field was left for another field.
    ReturnKeys(const DeskContext& context, RentedGroups& rental, ReturnedGroup& returned, ChargeGroups& charges,
               DeductionGroup& deductions, QWidget* desk, std::function<void()> confirm,
               std::function<void()> odometerLeft);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPressed(QObject* watched, QKeyEvent* key);
    // Digits and the editing keys pass; any other key is dropped with a beep.
    bool filterDigits(QKeyEvent* key);

    DeskContext c_;
    RentedGroups& rental_;
    ReturnedGroup& returned_;
    ChargeGroups& charges_;
    DeductionGroup& deductions_;
    QWidget* desk_;
    std::function<void()> confirm_;
    std::function<void()> odometerLeft_;
};
