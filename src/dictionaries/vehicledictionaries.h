// The seven vehicle attribute pickers of the registration panel: loading,
// the type -> brand -> model cascade, the input filter, and adding and
// deleting entries from the captions and context menus.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

#include "oprecord.h"

class Clock;
class Dialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;
namespace store { class ChangeFeed; struct Change; class Query; }

// The widgets the dictionaries work on; all owned by the registration panel.
struct DictionaryFields {
    QComboBox* region = nullptr;   // ComboBox2
    QLineEdit* tail = nullptr;     // Edit18
    QCheckBox* regionAdd = nullptr; // CheckBox28
    QLineEdit* licence = nullptr;  // Edit83
    QComboBox* type = nullptr;     // ComboBox19
    QComboBox* brand = nullptr;    // ComboBox20
    QComboBox* model = nullptr;    // ComboBox21
    QComboBox* colour = nullptr;   // ComboBox24
    QComboBox* fuel = nullptr;     // ComboBox25
    QComboBox* band = nullptr;     // ComboBox26
    QLabel* typeLabel = nullptr;   // Label102
    QLabel* brandLabel = nullptr;  // Label103
    QLabel* modelLabel = nullptr;  // Label104
    QLabel* colourLabel = nullptr; // Label107
    QLabel* fuelLabel = nullptr;   // Label108
    QLabel* bandLabel = nullptr;   // Label105
    QLineEdit* odometer = nullptr; // Edit82
    QComboBox* recall = nullptr;   // ComboBox27
};

class VehicleDictionaries : public QObject {
    Q_OBJECT
public:
    // menuParent holds the pickers' context menus (PopupMenu3 ... 11).
    VehicleDictionaries(const DictionaryFields& fields, store::Query* query, Dialogs* dialogs, Clock* clock,
                        QWidget* menuParent);

    // Fills every picker and the recall list; returns the proposed
    // consignment number (empty on a database error, which is shown).
    QString LoadDictionaries();
    void LoadChildList(QComboBox* parent, QComboBox* child, const QString& entryColumn, const QString& parentColumn,
                       const QString& table);
    // Follows what other desks of a shared server commit (none: nothing).
    void follow(store::ChangeFeed* changes);

public slots:
    // Another desk committed: the lists it touched are read again, each
    // keeping what the operator chose or typed.
    void FollowOtherDesks(const store::Change& change);
    void ComboBox2Select();
    void ComboBox19Select();
    void ComboBox20Select();
    void ComboBox21Select();
    void ComboBox24Select();
    void ComboBox25Select();
    void ComboBox26Select();
    // Adds, by caption or menu.
    void addRegion();
    void addType();
    void addBrand();
    void addModel();
    void addColour();
    void addFuel();
    void addBand();
    // Deletes, by menu.
    void deleteRegion();
    void deleteType();
    void deleteBrand();
    void deleteModel();
    void deleteColour();
    void deleteFuel();
    void deleteBand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Plain {
        QString table, column, caption, prompt, duplicate, empty;
        QComboBox* picker;
    };
    enum class Added { Cancelled, Empty, Duplicate, Added, Failed };
    Added addPlain(const Plain& d);
    void addChild(QComboBox* parent, QComboBox* child, const QString& prompt, const QString& caption,
                  const QString& entryColumn, const QString& parentColumn, const QString& table);
    void deletePlain(const Plain& d);
    bool fill(QComboBox* picker, const QString& table, const QString& column, const QString& whereColumn = {},
              const QString& whereValue = {});
    // Whether the value is in the table; nothing after a database error,
    // which is shown.
    std::optional<bool> exists(const QString& table, const QString& column, const QString& value);
    // Writes, each with its row of the record of operations, all or nothing.
    // AlreadyDone: the last statement changed no row (another desk added or
    // removed the entry first); nothing is stored. A failure is shown.
    enum class Wrote { Done, AlreadyDone, Failed };
    Wrote run(const QString& sql, const QVariantList& params, const store::RecordEntry& entry);
    Wrote runAll(const QList<QPair<QString, QVariantList>>& statements, const store::RecordEntry& entry);
    void chooseFirst(QComboBox* next);
    void typeChosen(bool selectFirst);
    void brandChosen(bool selectFirst);
    void enter(QComboBox* picker);
    QMenu* makeMenu(const char* name, const char* deleteItem, const char* addItem, QWidget* parent);
    Plain regionDict() const;
    Plain typeDict() const;
    Plain colourDict() const;
    Plain fuelDict() const;
    Plain bandDict() const;
    void warn(const QString& text);

    DictionaryFields f_;
    store::Query* q_;
    Dialogs* dialogs_;
    Clock* clock_;
};
