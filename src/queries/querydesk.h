// The combined query panel ("综合查询"): four choice groups of standing
// questions, the period and data-exchange groups, the result grid with its
// lazily read rows, the photos of the current row and the spreadsheet
// export of the result.
#pragma once

#include "deskpanel.h"
#include "periodtext.h"

#include <QList>

class PhotoSlot;
class QLabel;
class QTableView;
class RadioGroup;
namespace store { struct Change; class Query; }

namespace queries { class ResultModel; struct ExportOutcome; }

class QueryDesk : public DeskPanel {
    Q_OBJECT
public:
    explicit QueryDesk(const DeskContext& context, QWidget* parent = nullptr);

    void prepare() override;
    void clearHiddenFields() override;
    void showPlaceholders() override;

    QTableView* grid() const { return grid_; }
    // "其他终端修改了数据…" above the grid, shown while a result may be out of date.
    QLabel* staleHint() const { return staleHint_; }
    queries::ResultModel* result() const { return model_; }
    // Hidden fields.
    const QString& queryCode() const { return code_; }        // Edit101
    const QString& renterNumber() const { return renterNo_; } // Edit102
    const QString& plate() const { return plate_; }           // Edit103
    QStringList vehicleExportParts() const { return {vehiclePlate_, vehicleOwner_}; } // Edit173, Edit174
    QStringList ownerExportParts() const { return {ownerName_, ownerPlate_}; }        // Edit175, Edit176
    QStringList renterExportParts() const { return {renterName_, renterCard_}; }      // Edit16, Edit86
    const queries::DateParts& dateParts() const { return dateParts_; }               // Edit128 .. Edit132
    // The row of the result under the cursor, -1 when none.
    int currentRow() const;
    // A query result is shown (one of the four query groups has a choice).
    bool resultShown() const;
    // The contract or consignment number of the current row, empty when none.
    QString recordNumber() const;
    class QAction* archiveAction() const { return archiveAction_; }

    // The host of the snapshot viewer; hidden by every query choice.
    QWidget* snapshotHost() const { return snapshotHost_; }
    // What the snapshot choice does to this panel: no query choice, the
    // period group off, export name parts emptied, placeholders, an empty
    // grid, and the viewer's host shown.
    void showSnapshotViewer();
    // Places the snapshot choice after the query choices and the viewer in
    // the host, in the place of the result grid.
    void placeSnapshotViewer(QWidget* choice, QWidget* viewer);

public slots:
    void RadioGroup2Click();
    void RadioGroup3Click();
    void RadioGroup4Click();
    void RadioGroup5Click();
    void RadioGroup6Click();
    void RadioGroup7Click();
    void ADOQuery_lcAfterScroll();
    void Edit102Change();
    void Edit103Change();
    void ExportQueryResult();
    // Opens the newest archived printed page of the current row's record.
    void OpenContractArchive();
    // Another desk committed: a result shown may be out of date. A hint
    // above the grid offers to run the query again; nothing is re-run by
    // itself.
    void FollowOtherDesks(const store::Change& change);
    // The hint's link: the shown query runs again.
    void RefreshResult();

signals:
    // A query choice hid the snapshot viewer: it empties its own hidden
    // fields and choice.
    void snapshotViewerHidden();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseQuery(int group);
    // Runs the query in place of the shown result, with its first row's photos.
    void showResult(const QString& code, const QString& period = {});
    void runQuery(const QString& code, const QString& period = {});
    // Widens the grid's columns to the result's width samples, if any.
    void sizeColumns();
    void closeResult();
    void clearExportParts();
    void setRenterNumber(const QString& number);
    void setPlate(const QString& plate);
    void showPlaceholder(PhotoSlot* slot, const QByteArray& bytes);
    // The vehicle's six slots and its owner's.
    void showVehiclePlaceholders();
    void loadPhoto(const store::Query& q, const QString& column, PhotoSlot* slot, const QByteArray& placeholder);
    void repaintNow();
    // The line that names the cells an export cut; empty when none was.
    QString cutCellsNote(const queries::ExportOutcome& outcome) const;

    DeskContext c_;
    QList<RadioGroup*> choices_;  // RadioGroup2 .. RadioGroup5
    class QHBoxLayout* choiceRow_;
    RadioGroup* period_;          // RadioGroup6
    RadioGroup* exchange_;        // RadioGroup7
    QTableView* grid_;            // DBGrid_lc
    queries::ResultModel* model_;
    store::Query* lookup_;        // photo reads of the current row
    QWidget* snapshotHost_;
    QLabel* staleHint_;
    QAction* archiveAction_;
    PhotoSlot* ownerPhoto_;       // Image13
    PhotoSlot* renterPhoto_;      // Image14
    QList<PhotoSlot*> vehiclePhotos_; // Image15, Image36 .. Image40

    QString code_;
    QString renterNo_;
    QString plate_;
    QString vehiclePlate_, vehicleOwner_;
    QString ownerName_, ownerPlate_;
    QString renterName_, renterCard_;
    queries::DateParts dateParts_;
};
