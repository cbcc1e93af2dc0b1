// The keyboard path of the rental desk: which characters each field takes
// (keys and every other edit: paste, drops), the lists that are picked with
// the mouse only, Enter moving from field to field down to the
// confirmation, the mileage check when the focus leaves the mileage, and
// proposals selected when a field is entered by the mouse.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

class Dialogs;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class RenterGroup;
class TermsGroup;
class VehicleInfoGroup;
class VehicleSearch;

class RentalKeys : public QObject
{
    Q_OBJECT
public:
    enum class Keys { Digits, IdCard, Free };

    struct Actions {
        std::function<void()> mileageLeft; // Edit11Exit
        std::function<void()> confirm; // Enter on the prepaid rent
    };

    // Takes over the keys of the groups' fields and lists.
    RentalKeys(Dialogs* dialogs, VehicleSearch* search, VehicleInfoGroup* vehicle, RenterGroup* renter,
        TermsGroup* terms, Actions actions, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void field(QLineEdit* edit, Keys keys);
    bool filterKey(QLineEdit* edit, Keys keys, QKeyEvent* event);
    bool pickOnly(QComboBox* combo) const;
    void focusNext(QObject* from);

    Dialogs* dialogs_;
    VehicleSearch* search_;
    VehicleInfoGroup* vehicle_;
    RenterGroup* renter_;
    TermsGroup* terms_;
    Actions actions_;
    QHash<QObject*, Keys> keys_;
    QList<QObject*> proposals_;
    QLineEdit* selectOnRelease_ = nullptr;
};
