// The owner's terms on the registration panel: five authorisation boxes
// with their price and kilometre pickers, the four settlement boxes with
// the share pickers, the rules that keep them consistent, and storing and
// restoring them. The lists the pickers offer are the terms library's.
#pragma once

#include <QObject>
#include <QHash>
#include <QList>
#include <QPair>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QWidget;
namespace store { class Query; }

class OwnerTerms : public QObject {
    Q_OBJECT
public:
    // Builds the groups "协议事宜" and "结算方式" inside parent.
    explicit OwnerTerms(QWidget* parent);

    QGroupBox* termsGroup() const { return termsGroup_; }
    QGroupBox* settlementGroup() const { return settlementGroup_; }

    enum Box { Hourly, Daily, Excess, Overtime, Parking };
    QCheckBox* box(Box b) const { return auth_[b].box; }
    QComboBox* price(Box b) const { return auth_[b].price; }
    QComboBox* limit(Box b) const { return auth_[b].limit; }
    QCheckBox* method(int code) const { return methods_[code - 1]; } // codes 1-4
    QComboBox* share(int which) const { return which == 1 ? share1_ : share2_; }
    QString position(const QString& field) const { return positions_.value(field); }

    // Every picker to position 0, every box unticked (their rules run).
    void reset();
    // Empties the hidden position fields.
    void clearPositions();

    // Appends the terms and settlement columns to the row being written.
    void store(QList<QPair<QString, QVariant>>& row);
    // Puts the terms of the current row back onto the panel.
    void restore(const store::Query& q);

    // Rules (public for the panel's Enter path and for tests).
    void SyncTickFromPicker(QCheckBox* box, QComboBox* picker, const QString& field);
    void SyncPickerFromTick(QCheckBox* box, QComboBox* picker, const QString& field);
    void ClearEmptyPicker(QCheckBox* box, QComboBox* picker, const QString& field);

signals:
    // Enter pressed in the share picker: run the save.
    void shareEntered();
    void beep();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Auth {
        QCheckBox* box = nullptr;
        QComboBox* price = nullptr;
        QComboBox* limit = nullptr;
        QString priceField, limitField;
        QString authColumn, priceColumn, priceIndexColumn, limitColumn, limitIndexColumn;
    };
    QComboBox* picker(const char* name, const QStringList& items, QWidget* parent);
    void boxToggled(int index, bool on);
    void limitChosen(int index);
    void methodToggled(int code, bool on);
    void enterFrom(QObject* w);

    QGroupBox* termsGroup_;
    QGroupBox* settlementGroup_;
    Auth auth_[5];
    QCheckBox* methods_[4];
    QComboBox* share1_;
    QComboBox* share2_;
    QHash<QString, QString> positions_;
};
