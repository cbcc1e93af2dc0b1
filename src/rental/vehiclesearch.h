// "空车检索": six pick-only lists of the available vehicles; picking a value
// asks for a search on that one column.
#pragma once

#include "database.h"

#include <QGroupBox>
#include <QHash>
#include <QList>

class QComboBox;
namespace store
{
class Query;
}

class VehicleSearch : public QGroupBox
{
    Q_OBJECT
public:
    explicit VehicleSearch(QWidget* parent);

    QComboBox* plate; // ComboBox9
    QComboBox* type; // ComboBox16
    QComboBox* brand; // ComboBox10
    QComboBox* model; // ComboBox11
    QComboBox* colour; // ComboBox13
    QComboBox* band; // ComboBox15

    const QList<QComboBox*>& pickers() const { return pickers_; }
    // Fills the six lists with the distinct values of the available
    // vehicles, read in one pass; nothing chosen.
    store::Status loadLists(store::Query& q);
    // Reads the six lists again, keeping what each shows: another desk
    // registered, rented or took back vehicles.
    store::Status refreshLists(store::Query& q);
    void clearChoice();
    // Opens result on the plates of the available vehicles whose column has value.
    static store::Status search(store::Query& result, const QString& column, const QString& value);
    // Shows the attributes of a vehicle row in the six lists.
    void showVehicle(const store::Query& row);

signals:
    void searchRequested(const QString& column, const QString& value);

private:
    // The sorted distinct values of each list, in the order of pickers().
    store::Status readLists(store::Query& q, QList<QStringList>* lists);

    QList<QComboBox*> pickers_;
    QHash<QComboBox*, QString> columns_;
};
