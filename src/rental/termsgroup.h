// "租车协议": the billing unit, the four lists derived from the owner's
// terms, the period and its due-back time, the prepaid rent.
#pragma once

#include "rentalterms.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TermsGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TermsGroup(QWidget* parent);

    QCheckBox* dayBox; // CheckBox26
    QCheckBox* hourBox; // CheckBox27
    QComboBox* price; // ComboBox3
    QLabel* priceUnit; // Label121
    QComboBox* allowance; // ComboBox6
    QLabel* allowanceUnit; // Label122
    QComboBox* excess; // ComboBox8
    QComboBox* overtime; // ComboBox7
    QComboBox* period; // ComboBox14
    QLabel* periodUnit; // Label124
    QLabel* periodNote; // Label125
    QComboBox* prepaid; // ComboBox5
    QLineEdit* pickUp; // Edit149
    QLineEdit* dueBack; // Edit150

    rental::Unit unit() const;
    // Empties the four derived lists, nothing chosen in period and prepaid.
    void clearTerms();
    // Both unit boxes unticked, "元/天" shown.
    void clearUnit();
    // The unit boxes of a shown vehicle: enabled where the owner allows it.
    void alignUnitBoxes(const rental::OwnerTermsCopy& owner);
    // A unit box ticked or unticked; ready: a vehicle and an identity-card
    // number are there, else the box does not stay ticked.
    void unitToggled(QCheckBox* box, bool on, bool ready, const rental::OwnerTermsCopy& owner);
    // A period picked at the moment now.
    void periodPicked(const QDateTime& now);
    void focusUnitBox();
};
