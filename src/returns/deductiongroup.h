// The group "违章罚款/车损事项" of the return desk and the inspection record
// "验车记录" it writes: two rows, violations (type "0") and damage (type "1"),
// each picking items of the catalogue, adding their amounts to its total in
// "最终结算", and adding, re-pricing and deleting catalogue entries.
#pragma once

#include "deskpanel.h"

#include <QObject>

class ChargeGroups;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
namespace store { class Query; }

class DeductionGroup : public QObject {
    Q_OBJECT
public:
    // One row of the group.
    struct Row {
        QString type, word, question, lineHead, linePay, missingName, missingAmount, totalName;
        QCheckBox* box = nullptr;
        QComboBox* picker = nullptr;
        QLineEdit* amount = nullptr;
        QLineEdit* total = nullptr; // in "最终结算"
        QMenu* menu = nullptr;
    };

    DeductionGroup(const DeskContext& context, ChargeGroups& charges, QWidget* content, QWidget* menuParent);

    void loadItems(int row);
    // The add-entry operation; byEnter: the Enter key started it.
    void addEntry(int row, bool byEnter);
    void deleteEntry(int row);
    // The two catalogue menus back on their pickers and amount fields.
    void bindMenus();

    QGroupBox* box = nullptr;         // 违章罚款/车损事项
    QGroupBox* recordGroup = nullptr; // 验车记录
    QPlainTextEdit* record = nullptr; // Memo7
    Row rows[2];
    store::Query* catalogue = nullptr; // ADOQuery6

private:
    void buildRow(int row, QWidget* menuParent);
    void ticked(int row, bool on);
    void picked(int row);

    DeskContext c_;
    ChargeGroups& charges_;
};
