// The return desk ("还车登记"): return intake, charges, violations and damage, and the confirmed return.
#pragma once

#include "charges.h"
#include "deskpanel.h"

#include <QHash>
#include <QList>
#include <optional>

class PhotoSlot;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class RequiredMarker;
namespace pages { struct AnalysisReport; }
namespace store { class Query; }

class ReturnDesk : public DeskPanel {
    Q_OBJECT
public:
    explicit ReturnDesk(const DeskContext& context, QWidget* parent = nullptr);

    void prepare() override;
    void confirm() override { Button26Click(); }
    bool print() override;
    void clearHiddenFields() override;
    void showPlaceholders() override;

    // The loaded rental terms, as the rental row holds them.
    struct LoadedTerms {
        QString contract, unit, length, unitPrice, allowed, excessPrice, overtimePrice, prepaid;
        QString graceHours, graceMinutes;
        bool startOdometerTyped = false; // the stored start reading was unreadable and the operator typed one
    };
    const LoadedTerms& loaded() const { return loaded_; }
    // -1 when no settlement method is chosen.
    int method() const;
    // The blanks of the analysis report from the fields as shown; nullopt
    // (and a message) when a time or term cannot be read.
    std::optional<pages::AnalysisReport> analysisReport();

public slots:
    void LoadRentedPlates();
    void LoadReturnRental();
    void ComboBox23Select();
    void Edit51Exit();
    void ConfirmReturnOdometer();
    void SettleExcessDistance() { settle(charges::Method::ExcessDistance); }
    void SettleOvertime() { settle(charges::Method::Overtime); }
    void SettleRenewal() { settle(charges::Method::Renewal); }
    void SettleNormal() { settle(charges::Method::Normal); }
    void ApplyDiscount();
    void LoadViolationItems() { loadItems(0); }
    void LoadDamageItems() { loadItems(1); }
    void N44Click() { addEntry(0, false); }
    void N45Click() { addEntry(1, false); }
    void N29Click() { deleteEntry(0); }
    void N30Click() { deleteEntry(1); }
    void Button26Click();
    void Button27Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One row of "违章罚款/车损事项": violations (type "0") or damage ("1").
    struct Deduction {
        QString type, word, question, lineHead, linePay, missingName, missingAmount;
        QCheckBox* box = nullptr;
        QComboBox* picker = nullptr;
        QLineEdit* amount = nullptr;
        QLineEdit* total = nullptr;
        QMenu* menu = nullptr;
    };

    QWidget* buildContent();
    QLineEdit* display(const char* name, QWidget* parent);
    QLineEdit* digits(const char* name, QWidget* parent, int maxLength);
    QCheckBox* tick(const char* name, const QString& text, QWidget* parent);
    QLabel* bigCaption(const char* name, const QString& text, QLineEdit* field, bool hint, QWidget* parent);
    void buildDeductionRow(int row, QWidget* group, QGridLayout* grid);
    void arrange(bool wide);
    void resetDesk();
    void bindMenus();

    void warn(const QString& text, QWidget* focus = nullptr);
    void inform(const QString& text);
    bool filterDigits(class QKeyEvent* key);
    void documentTicked(QCheckBox* returned, QCheckBox* went, const QString& text);
    void clearMethods();
    void chooseMethod(int index);
    void setDiscountLocked(bool locked);
    void zeroFinalAccount();
    void writeBasic(const charges::Basic& b);
    void writeAccount(const charges::Account& a);
    // The loaded terms and the times of the desk as numbers and moments;
    // nullopt after one message naming the field that cannot be read.
    std::optional<charges::Terms> readTerms();
    std::optional<qint64> readNumber(const QLineEdit* field, const QString& name, bool emptyIsZero = false);
    static QString notANumber(const QString& name, const QString& value);
    // true, after the "not a number" message, when a figure overflowed.
    bool refuseOverflow(const std::optional<charges::Overflow>& overflow, QWidget* focus = nullptr);
    std::optional<qint64> askStartOdometer(const QString& stored);
    bool gate();
    void settle(charges::Method method);
    bool finalAccountStep(qint64 discount);

    void deductionTicked(int row, bool on);
    void itemPicked(int row);
    void loadItems(int row);
    void addEntry(int row, bool byEnter);
    void deleteEntry(int row);

    DeskContext c_;
    store::Query* catalogue_ = nullptr; // ADOQuery6

    QGroupBox* inspectGroup_ = nullptr;   // 车辆检验
    QGroupBox* rentedGroup_ = nullptr;    // 车辆信息（租借时）
    QGroupBox* renterGroup_ = nullptr;    // 租车人信息
    QGroupBox* returnedGroup_ = nullptr;  // 车辆信息（归还时）
    QGroupBox* basicGroup_ = nullptr;     // 基本信息
    QGroupBox* methodGroup_ = nullptr;    // 结算方式
    QGroupBox* deductionGroup_ = nullptr; // 违章罚款/车损事项
    QGroupBox* finalGroup_ = nullptr;     // 最终结算
    QGroupBox* remarksGroup_ = nullptr;   // 特别说明
    QGroupBox* recordGroup_ = nullptr;    // 验车记录
    QGroupBox* photoGroup_ = nullptr;     // 车辆照片
    class QVBoxLayout* columns_[3] = {};
    QGridLayout* contentGrid_ = nullptr;
    bool arranged_ = false;
    bool wide_ = false;

    QComboBox* plate_ = nullptr;        // ComboBox23
    QLineEdit* type_ = nullptr;         // Edit43
    QLineEdit* brand_ = nullptr;        // Edit44
    QLineEdit* model_ = nullptr;        // Edit45
    QLineEdit* colour_ = nullptr;       // Edit46
    QLineEdit* engine_ = nullptr;       // Edit47
    QLineEdit* licenceOut_ = nullptr;   // Edit40
    QCheckBox* licenceWent_ = nullptr;  // CheckBox7
    QLineEdit* permitOut_ = nullptr;    // Edit41
    QCheckBox* permitWent_ = nullptr;   // CheckBox8
    QLineEdit* policyOut_ = nullptr;    // Edit39
    QCheckBox* policyWent_ = nullptr;   // CheckBox10
    QLineEdit* startOdometer_ = nullptr; // Edit42
    QLineEdit* start_ = nullptr;        // Edit58
    QLineEdit* due_ = nullptr;          // Edit115
    QLineEdit* renterName_ = nullptr;   // Edit52
    QLineEdit* renterSex_ = nullptr;    // Edit57
    QLineEdit* renterId_ = nullptr;     // Edit53
    QLineEdit* renterLicence_ = nullptr; // Edit54
    QLineEdit* renterPhone_ = nullptr;  // Edit55
    QLineEdit* renterMobile_ = nullptr; // Edit56
    PhotoSlot* renterPhoto_ = nullptr;  // Image6
    QLineEdit* licenceBack_ = nullptr;  // Edit49
    QCheckBox* licenceReturned_ = nullptr; // CheckBox9
    QLineEdit* permitBack_ = nullptr;   // Edit50
    QCheckBox* permitReturned_ = nullptr;  // CheckBox11
    QLineEdit* policyBack_ = nullptr;   // Edit48
    QCheckBox* policyReturned_ = nullptr;  // CheckBox12
    QLineEdit* odometer_ = nullptr;     // Edit51
    RequiredMarker* odometerMarker_ = nullptr; // Shape8
    QCheckBox* odometerConfirmed_ = nullptr;   // CheckBox23
    QLineEdit* returned_ = nullptr;     // Edit59
    QLineEdit* returnState_ = nullptr;  // Edit148
    QPlainTextEdit* remarks_ = nullptr; // Memo11
    QPlainTextEdit* record_ = nullptr;  // Memo7
    QList<PhotoSlot*> vehiclePhotos_;   // Image24, Image31 ... Image35

    QLineEdit* agreedRent_ = nullptr;   // Edit111
    QLineEdit* excess_ = nullptr;       // Edit60
    QLineEdit* excessFee_ = nullptr;    // Edit61
    QLineEdit* overtime_ = nullptr;     // Edit62
    QLineEdit* overtimeFee_ = nullptr;  // Edit63
    QLineEdit* prepaid_ = nullptr;      // Edit8
    QButtonGroup* methods_ = nullptr;
    QList<QRadioButton*> methodButtons_; // RadioButton1 ... RadioButton4
    QLineEdit* rentDue_ = nullptr;      // Edit10
    QLineEdit* toAdd_ = nullptr;        // Edit31
    QLineEdit* refund_ = nullptr;       // Edit38
    QLineEdit* total_ = nullptr;        // Edit23
    QLineEdit* discount_ = nullptr;     // Edit155
    QCheckBox* discountConfirmed_ = nullptr; // CheckBox24
    Deduction rows_[2];
    QHash<QObject*, QLineEdit*> bigCaptions_;
    QPushButton* confirmButton_ = nullptr; // Button26 (not shown)
    QPushButton* reportButton_ = nullptr;  // Button27 (not shown)

    LoadedTerms loaded_;
    charges::Account saved_; // saved final account
};
