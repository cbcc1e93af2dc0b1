// The groups of the return desk that charge the return: "基本信息" (the
// basic charges), "结算方式 " (the four settlement methods) and "最终结算"
// (the deduction totals, the final account and the discount). The figures
// come from charges.h; these groups read and show them.
#pragma once

#include "charges.h"
#include "deskpanel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class RentedGroups;
class ReturnedGroup;

class ChargeGroups : public QObject {
    Q_OBJECT
public:
    ChargeGroups(const DeskContext& context, RentedGroups& rental, ReturnedGroup& returned, QWidget* content);

    // -1 when no settlement method is chosen.
    int method() const;
    void clearMethods();
    // Every amount "0", no method, no saved account.
    void zeroAll();
    // The rent due, total, amount to add and refund "0".
    void zeroFinalAccount();
    // Back to a loaded rental before the reading is confirmed: amounts "0",
    // no return time or state, no method, the discount unticked, the
    // reading open.
    void withdrawReading();
    // The confirmed reading: the return time, the basic charges and the
    // state; false, the confirmation unticked after its message, when the
    // reading or a term cannot be used.
    bool confirmReading();
    void settle(charges::Method method);
    void applyDiscount();
    // The field's whole number; nullopt after the "not a number" message.
    std::optional<qint64> readNumber(const QLineEdit* field, const QString& name, bool emptyIsZero = false);
    // true, after the "not a number" message, when a figure overflowed.
    bool refuseOverflow(const std::optional<charges::Overflow>& overflow, QWidget* focus = nullptr);

    QGroupBox* basicGroup = nullptr;  // 基本信息
    QGroupBox* methodGroup = nullptr; // 结算方式
    QGroupBox* finalGroup = nullptr;  // 最终结算
    QLineEdit* agreedRent = nullptr;  // Edit111
    QLineEdit* excess = nullptr;      // Edit60
    QLineEdit* excessFee = nullptr;   // Edit61
    QLineEdit* overtime = nullptr;    // Edit62
    QLineEdit* overtimeFee = nullptr; // Edit63
    QLineEdit* prepaid = nullptr;     // Edit8
    QButtonGroup* methods = nullptr;
    QList<QRadioButton*> methodButtons; // RadioButton1 ... RadioButton4
    QLineEdit* violationsTotal = nullptr; // Edit171
    QLineEdit* damageTotal = nullptr;     // Edit172
    QLineEdit* rentDue = nullptr;     // Edit10
    QLineEdit* toAdd = nullptr;       // Edit31
    QLineEdit* refund = nullptr;      // Edit38
    QLineEdit* total = nullptr;       // Edit23
    QLineEdit* discount = nullptr;    // Edit155
    QCheckBox* discountConfirmed = nullptr; // CheckBox24
    QHash<QObject*, QLineEdit*> bigCaptions; // caption -> the amount it enlarges

    charges::Account saved; // the account of the last settlement, without discount

private:
    QLabel* bigCaption(const char* name, const QString& text, QLineEdit* field, bool hint, QWidget* parent);
    void chooseMethod(int index);
    void setDiscountLocked(bool locked);
    void writeBasic(const charges::Basic& b);
    void writeAccount(const charges::Account& a);
    bool gate();
    bool finalAccountStep(qint64 discount);

    DeskContext c_;
    RentedGroups& rental_;
    ReturnedGroup& returned_;
};
