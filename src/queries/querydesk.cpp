/*
 * Builds and drives the combined query panel. Each of the four query groups picks a standing
 * query, and the period group narrows the business group's queries. A choice clears the other
 * groups, runs the query through showResult and runQuery, and makes the first row current. Each
 * change of current row reads that row's renter number and plate, and a change of either looks the
 * record up through the shared lookup query to fill the photo slots and the name parts used by
 * photo export. A snapshot viewer can take the grid's place, and any query choice hides it again;
 * the spreadsheet export walks the whole result behind a progress window.
 */
#include "querydesk.h"
#include "celldelegate.h"
#include "changefeed.h"
#include "oprecord.h"
#include "clock.h"
#include "dialogs.h"
#include "pageprinter.h"
#include "panelreset.h"
#include "photocommands.h"
#include "photoslot.h"
#include "query.h"
#include "resultheader.h"
#include "resultmodel.h"
#include "shell.h"
#include "standingqueries.h"
#include "workbookexport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("提示信息");
const QString kSlotHint = QStringLiteral("右击:放大显示/左击:导出另存");

// Lays the items of a choice group out in two columns.
void twoColumns(RadioGroup* group)
{
    auto* box = group->findChild<QGroupBox*>();
    if (!box)
        return;
    // Only the box's direct radio buttons are taken, before its layout goes. Deleting a layout
    // leaves its widgets in the box, so the grid can add them again.
    const QList<QRadioButton*> buttons = box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    // A widget holds one layout at a time: the old one must be deleted before the new
    // QGridLayout(box) can install itself.
    delete box->layout();
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    // Item i goes to row i / 2 and column i % 2. The four periods give two rows of two, and the
    // two exchange items one row; item 3 lands at row 1, column 1.
    for (int i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], i / 2, i % 2);
}

// Creates a named RadioGroup and tightens the layout of its inner group box, when it has both a
// box and a layout.
RadioGroup* choiceGroup(const char* name, const QString& title, const QStringList& items, QWidget* parent)
{
    auto* g = new RadioGroup(title, items, parent);
    g->setObjectName(QString::fromLatin1(name));
    if (auto* box = g->findChild<QGroupBox*>())
        if (QLayout* l = box->layout()) {
            l->setContentsMargins(6, 2, 6, 2);
            l->setSpacing(2);
        }
    return g;
}

} // namespace

// Widgets are built in order: the choice row, then the result area with the hidden snapshot host
// and the stale hint, then the photo row. Each connection is made only after the widgets it uses
// exist.
QueryDesk::QueryDesk(const DeskContext& context, QWidget* parent) : DeskPanel(parent), c_(context)
{
    setObjectName(QStringLiteral("Panel25"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(6);

    // The choice groups.
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    // Kept so that placeSnapshotViewer can later insert the snapshot choice into this row.
    choiceRow_ = top;
    choices_ << choiceGroup("RadioGroup2", QStringLiteral("状态查询"),
                            {QStringLiteral("当前待租"), QStringLiteral("当前正租"), QStringLiteral("当前应归")}, this)
             << choiceGroup("RadioGroup3", QStringLiteral("车辆查询"),
                            {QStringLiteral("自然情况"), QStringLiteral("存车记录"), QStringLiteral("存车历史")}, this)
             << choiceGroup("RadioGroup4", QStringLiteral("租车查询"),
                            {QStringLiteral("人员信息"), QStringLiteral("租车记录"), QStringLiteral("租赁信息")}, this)
             << choiceGroup("RadioGroup5", QStringLiteral("业务查询"),
                            {QStringLiteral("合同信息"), QStringLiteral("结算信息"), QStringLiteral("操作记录")}, this);
    for (RadioGroup* g : choices_)
        top->addWidget(g, 0, Qt::AlignTop);
    period_ = choiceGroup("RadioGroup6", QStringLiteral("请选择"),
                          {QStringLiteral("当月"), QStringLiteral("上月"), QStringLiteral("今天"), QStringLiteral("昨天")},
                          this);
    // twoColumns deletes the layout that choiceGroup just tightened, so the grid sets the same
    // margins again.
    twoColumns(period_);
    exchange_ = choiceGroup("RadioGroup7", QStringLiteral("数据交换"), {QStringLiteral("导出"), QStringLiteral("备份")},
                            this);
    twoColumns(exchange_);
    // The period and the data exchange share one column, so the row of
    // choices fits a 1024-wide screen beside the snapshot choice.
    auto* side = new QVBoxLayout;
    side->setSpacing(2);
    side->addWidget(period_);
    side->addWidget(exchange_);
    side->addStretch(1);
    top->addLayout(side);
    // The printed pages of the current row's record, from the grid's menu
    // or the button.
    archiveAction_ = new QAction(QStringLiteral("打开合同存档"), this);
    archiveAction_->setObjectName(QStringLiteral("actionContractArchive"));
    archiveAction_->setToolTip(QStringLiteral("打开当前记录最近打印的合同或报告存档"));
    // Stays off until a current row has a record number; ADOQuery_lcAfterScroll turns it on.
    archiveAction_->setEnabled(false);
    connect(archiveAction_, &QAction::triggered, this, &QueryDesk::OpenContractArchive);
    auto* archiveButton = new QToolButton(this);
    archiveButton->setObjectName(QStringLiteral("ButtonContractArchive"));
    archiveButton->setDefaultAction(archiveAction_);
    archiveButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(archiveButton, 0, Qt::AlignBottom);
    top->addStretch(1);
    v->addLayout(top);

    // Each group's index in choices_ is the group number passed to chooseQuery: 0 for RadioGroup2
    // through 3 for RadioGroup5, the business queries.
    connect(choices_[0], &RadioGroup::chosen, this, &QueryDesk::RadioGroup2Click);
    connect(choices_[1], &RadioGroup::chosen, this, &QueryDesk::RadioGroup3Click);
    connect(choices_[2], &RadioGroup::chosen, this, &QueryDesk::RadioGroup4Click);
    connect(choices_[3], &RadioGroup::chosen, this, &QueryDesk::RadioGroup5Click);
    connect(period_, &RadioGroup::chosen, this, &QueryDesk::RadioGroup6Click);
    connect(exchange_, &RadioGroup::chosen, this, &QueryDesk::RadioGroup7Click);

    // The result grid and, in its place when chosen, the snapshot viewer.
    auto* results = new QGroupBox(QStringLiteral("查询结果"), this);
    results->setObjectName(QStringLiteral("GroupBox_results"));
    auto* rl = new QHBoxLayout(results);
    rl->setContentsMargins(6, 4, 6, 6);
    model_ = new queries::ResultModel(this);
    model_->setObjectName(QStringLiteral("resultModel"));
    grid_ = new QTableView(results);
    grid_->setObjectName(QStringLiteral("DBGrid_lc"));
    grid_->setHorizontalHeader(new queries::ResultHeader(grid_));
    grid_->setModel(model_);
    grid_->setItemDelegate(new queries::CellDelegate(grid_));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setAlternatingRowColors(true);
    grid_->setWordWrap(false);
    grid_->setSortingEnabled(false);
    // Sizes never depend on the rows: measuring them would read them all.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->horizontalHeader()->setDefaultSectionSize(110);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the font's line height plus 6, for example 20 for a 14-pixel line. It is
    // fixed, so no row is measured.
    grid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grid_->verticalHeader()->hide();
    // The scroll bars paint their whole box (a new result changes their
    // range): the frame and the boxes behind them are not painted again.
    grid_->verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    grid_->horizontalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The right-click menu lists the grid's actions, and the archive action is the only one added.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid_->addAction(archiveAction_);
    rl->addWidget(grid_, 1);
    // The host and the grid share the results box with the same stretch; prepare, chooseQuery and
    // showSnapshotViewer keep exactly one of them visible.
    snapshotHost_ = new QWidget(results);
    snapshotHost_->setObjectName(QStringLiteral("snapshotHost"));
    snapshotHost_->hide();
    (new QVBoxLayout(snapshotHost_))->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(snapshotHost_, 1);
    // Any link in the hint runs RefreshResult, whatever its href.
    staleHint_ = new QLabel(QStringLiteral("其他终端修改了数据，查询结果可能不是最新的。<a href=\"refresh\">重新查询</a>"), this);
    staleHint_->setObjectName(QStringLiteral("staleHint"));
    staleHint_->setTextFormat(Qt::RichText);
    staleHint_->hide();
    connect(staleHint_, &QLabel::linkActivated, this, &QueryDesk::RefreshResult);
    v->addWidget(staleHint_);
    v->addWidget(results, 1);
    // The selection model exists only once setModel has run, so this connection must follow it.
    // The row change runQuery makes to row 0 also arrives here.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &QueryDesk::ADOQuery_lcAfterScroll);
    connect(model_, &queries::ResultModel::readFailed, this,
            [this](const QString& error) { c_.dialogs->message(kTitle, error); });

    // The photos of the current row.
    auto* photos = new QHBoxLayout;
    photos->setSpacing(6);
    // Each photo group adds itself to the photo row and returns, so that its slots can be added to
    // its layout.
    auto slotGroup = [this, photos](const QString& title, const char* name) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(QString::fromLatin1(name));
        auto* l = new QHBoxLayout(g);
        l->setContentsMargins(4, 2, 4, 4);
        l->setSpacing(4);
        photos->addWidget(g);
        return g;
    };
    auto* ownerBox = slotGroup(QStringLiteral("车主照片"), "GroupBox_owner");
    ownerPhoto_ = new PhotoSlot(QStringLiteral("Image13"), kSlotHint, ownerBox);
    ownerBox->layout()->addWidget(ownerPhoto_);
    auto* renterBox = slotGroup(QStringLiteral("租车人"), "GroupBox_renter");
    renterPhoto_ = new PhotoSlot(QStringLiteral("Image14"), kSlotHint, renterBox);
    renterBox->layout()->addWidget(renterPhoto_);
    auto* vehicleBox = slotGroup(QStringLiteral("汽车照片"), "GroupBox_vehicle");
    // The order of these six slots matches the order of the photo columns that Edit103Change loads
    // into vehiclePhotos_[i].
    for (const char* name : {"Image15", "Image36", "Image37", "Image38", "Image39", "Image40"}) {
        auto* s = new PhotoSlot(QString::fromLatin1(name), kSlotHint, vehicleBox);
        vehicleBox->layout()->addWidget(s);
        vehiclePhotos_ << s;
    }
    photos->addStretch(1);
    v->addLayout(photos);

    for (PhotoSlot* s : vehiclePhotos_ + QList<PhotoSlot*>{ownerPhoto_, renterPhoto_}) {
        // A 4:3 size that holds until the first resizeEvent.
        s->setFixedSize(88, 66);
        connect(s, &PhotoSlot::rightPressed, this, [this, s] { c_.zoom->showPicture(s->fullImage()); });
    }
    // The name parts are read at the moment of the click, so they come from the last lookup of the
    // current row.
    connect(ownerPhoto_, &PhotoSlot::leftClicked, this, [this] {
        photos::exportSlot(ownerPhoto_, c_.dialogs, QStringLiteral("车主_"), ownerName_, ownerPlate_, {},
                           QStringLiteral("该车主照片成功导出！    "));
    });
    connect(renterPhoto_, &PhotoSlot::leftClicked, this, [this] {
        photos::exportSlot(renterPhoto_, c_.dialogs, QStringLiteral("租车人_"), renterName_, renterCard_, {},
                           QStringLiteral("该租车人照片成功导出！    "));
    });
    for (PhotoSlot* s : vehiclePhotos_)
        connect(s, &PhotoSlot::leftClicked, this, [this, s] {
            photos::exportSlot(s, c_.dialogs, QStringLiteral("汽车_"), vehiclePlate_, vehicleOwner_, {},
                               QStringLiteral("该汽车照片成功导出！    "));
        });

    // Shared by Edit102Change and Edit103Change; each of them closes it before returning from a
    // successful open.
    lookup_ = new store::Query(c_.db, this);
    lookup_->setObjectName(QStringLiteral("queryPhotos"));

    // Both stay off until a query is chosen: chooseQuery turns on exchange_, and period_ only for
    // the business group.
    period_->setEnabled(false);
    exchange_->setEnabled(false);
}

void QueryDesk::resizeEvent(QResizeEvent* event)
{
    DeskPanel::resizeEvent(event);
    // Eight slots share the width; 4:3 pictures from small to large screens.
    const int w = qBound(84, (event->size().width() - 120) / 8, 176);
    for (PhotoSlot* s : vehiclePhotos_ + QList<PhotoSlot*>{ownerPhoto_, renterPhoto_})
        s->setFixedSize(w, w * 3 / 4);
}

// ---- opening, reset ------------------------------------------------------------------

void QueryDesk::prepare()
{
    // Returns the panel to its opening state: no choice anywhere, the period and exchange groups
    // off, the grid in place of the snapshot host, hidden fields empty and placeholders in every
    // slot.
    for (RadioGroup* g : choices_)
        g->setCurrentIndex(-1);
    period_->setCurrentIndex(-1);
    exchange_->setCurrentIndex(-1);
    period_->setEnabled(false);
    exchange_->setEnabled(false);
    snapshotHost_->hide();
    grid_->show();
    clearHiddenFields();
    showPlaceholders();
}

void QueryDesk::clearHiddenFields()
{
    // closeResult also hides the stale hint, turns off the archive action and empties the status
    // text.
    closeResult();
    code_.clear();
    renterNo_.clear();
    plate_.clear();
    clearExportParts();
    dateParts_ = {};
}

void QueryDesk::showPlaceholders()
{
    showVehiclePlaceholders();
    showPlaceholder(renterPhoto_, c_.placeholders->person());
}

void QueryDesk::showVehiclePlaceholders()
{
    for (PhotoSlot* s : vehiclePhotos_)
        showPlaceholder(s, c_.placeholders->vehicle());
    showPlaceholder(ownerPhoto_, c_.placeholders->person());
}

void QueryDesk::showPlaceholder(PhotoSlot* slot, const QByteArray& bytes)
{
    // A placeholder that cannot be shown leaves the slot empty.
    if (!slot->setBytes(bytes))
        slot->clear(); // never the picture of another row
}

void QueryDesk::clearExportParts()
{
    vehiclePlate_.clear();
    vehicleOwner_.clear();
    ownerName_.clear();
    ownerPlate_.clear();
    renterName_.clear();
    renterCard_.clear();
}

void QueryDesk::FollowOtherDesks(const store::Change& change)
{
    // Only a change of the business's records; a big result is not read
    // again unasked.
    if (change.topics != 0 && resultShown() && model_->isOpen())
        staleHint_->show();
}

void QueryDesk::RefreshResult()
{
    // Runs the current item of the first group that has a choice, through the same path as a
    // click; that path hides the hint in showResult.
    for (int g = 0; g < choices_.size(); ++g)
        if (choices_[g]->currentIndex() >= 0) {
            chooseQuery(g);
            return;
        }
    staleHint_->hide();
}

void QueryDesk::closeResult()
{
    staleHint_->hide();
    model_->close();
    archiveAction_->setEnabled(false);
    // Empties the same status field that runQuery fills with the row count.
    emit statusTextRequested(3, QString());
}

int QueryDesk::currentRow() const
{
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

bool QueryDesk::resultShown() const
{
    // chooseQuery leaves at most one group with a choice, so the first one found decides. It
    // reports a result only if the model is open as well.
    for (RadioGroup* g : choices_)
        if (g->currentIndex() >= 0)
            return model_->isOpen();
    return false;
}

// ---- query choices ------------------------------------------------------------------

void QueryDesk::RadioGroup2Click() { chooseQuery(0); }
void QueryDesk::RadioGroup3Click() { chooseQuery(1); }
void QueryDesk::RadioGroup4Click() { chooseQuery(2); }
void QueryDesk::RadioGroup5Click() { chooseQuery(3); }

void QueryDesk::chooseQuery(int group)
{
    // A group without a choice (index -1) runs nothing.
    const int item = choices_[group]->currentIndex();
    if (item < 0)
        return;
    snapshotHost_->hide();
    grid_->show();
    // The snapshot viewer empties its own hidden fields and choice when it receives this signal.
    emit snapshotViewerHidden();
    code_.clear();

    // Only this group keeps its choice; resultShown and RefreshResult rely on that.
    for (int g = 0; g < choices_.size(); ++g)
        if (g != group)
            choices_[g]->setCurrentIndex(-1);
    period_->setCurrentIndex(-1);
    exchange_->setCurrentIndex(-1);
    if (group == 3) {
        // The date parts are taken from the clock at the moment of the choice and stay until the
        // next reset.
        dateParts_ = queries::dateParts(c_.clock->now().date());
        period_->setEnabled(true);
    } else {
        period_->setEnabled(false);
    }
    exchange_->setEnabled(true);

    showResult(queries::queryCode(group, item));
}

void QueryDesk::RadioGroup6Click()
{
    const int choice = period_->currentIndex();
    if (choice < 0)
        return;
    emit snapshotViewerHidden();
    // The query code comes from the business group's current item. An empty code, for example when
    // that group has no choice, empties the grid and the export parts; the hidden renter number
    // and plate are left as they were.
    const QString code = queries::periodCode(choices_[3]->currentIndex());
    if (code.isEmpty()) {
        closeResult();
        clearExportParts();
        return;
    }
    showResult(code, queries::periodText(choice, c_.clock->now().date()));
}

void QueryDesk::showResult(const QString& code, const QString& period)
{
    // The new result replaces the old one in one reset of the grid, and
    // its first row's photos replace the old row's: placeholders first
    // would be shown for nothing. The current row is forgotten, so that
    // the first row reads its photos afresh even for the same vehicle.
    staleHint_->hide();
    archiveAction_->setEnabled(false);
    clearExportParts();
    // These are cleared directly, not through the setters, so no lookup runs yet. The first row's
    // setters then see a change and read the photos even when the value is the same as before.
    renterNo_.clear();
    plate_.clear();
    runQuery(code, period);
    // No row, or a row without a vehicle or renter: the placeholders.
    if (plate_.isEmpty())
        Edit103Change();
    if (renterNo_.isEmpty())
        Edit102Change();
}

void QueryDesk::runQuery(const QString& code, const QString& period)
{
    // Set first, because ADOQuery_lcAfterScroll picks the renter and plate columns by code_.
    code_ = code;
    // The record of operations joins a database at its first write; it is
    // read as empty before.
    store::Status s;
    if (queries::readsRecord(code))
        s = queries::prepareRecord(*c_.db);
    // The model opens only if s tests true, so a failed prepareRecord skips it. Any error is
    // reported after the column widths and row count have been updated.
    if (s)
        s = model_->open(c_.db, queries::standingQuery(code, period, c_.clock->now()));
    sizeColumns();
    emit statusTextRequested(3, QString::number(model_->rowCount()));
    if (!s)
        c_.dialogs->message(kTitle, s.error());
    if (model_->rowCount() > 0) {
        grid_->setCurrentIndex(model_->index(0, 0)); // runs the row change
        grid_->scrollToTop();
    } else {
        // An empty result makes no row change, so the row handler is called directly to empty the
        // renter and plate and turn off the archive action.
        ADOQuery_lcAfterScroll();
    }
}

void QueryDesk::sizeColumns()
{
    // A column without a sample has the header's default width (the last
    // one stretches): a new result keeps no width of the one before.
    const QStringList& samples = model_->widthSamples();
    QHeaderView* header = grid_->horizontalHeader();
    const QFontMetrics cells = grid_->fontMetrics();
    // The cell's text margins and grid line, with room to spare.
    constexpr int kMargin = 14;
    const int columns = model_->columnCount();
    for (int c = 0; c < columns; ++c) {
        // Each width is the larger of the sample's advance plus 14 and the header's size hint. A
        // sample 96 pixels wide gives 110, unless the title needs more; an unsampled last column
        // is left to stretch.
        const QString sample = samples.value(c);
        if (!sample.isEmpty())
            header->resizeSection(c, qMax(cells.horizontalAdvance(sample) + kMargin, header->sectionSizeHint(c)));
        else if (c + 1 < columns)
            header->resizeSection(c, header->defaultSectionSize());
    }
}

// ---- current row and its photos --------------------------------------------------------------

void QueryDesk::ADOQuery_lcAfterScroll()
{
    // Both values are emptied through the setters first, which runs the placeholder path for any
    // field that held a value. They are then set from the row, and a column the query code lacks
    // leaves its value empty.
    setRenterNumber(QString());
    setPlate(QString());
    // recordNumber checks the row itself, so the action goes off when there is no row or the model
    // is closed.
    archiveAction_->setEnabled(!recordNumber().isEmpty());
    const int row = currentRow();
    if (row < 0 || !model_->isOpen())
        return;
    const QString renterColumn = queries::renterColumnOf(code_);
    const QString plateColumn = queries::plateColumnOf(code_);
    if (!renterColumn.isEmpty())
        setRenterNumber(model_->text(row, renterColumn));
    if (!plateColumn.isEmpty())
        setPlate(model_->text(row, plateColumn));
}

void QueryDesk::setRenterNumber(const QString& number)
{
    // An unchanged number runs no lookup.
    if (number == renterNo_)
        return;
    renterNo_ = number;
    Edit102Change();
}

void QueryDesk::setPlate(const QString& plate)
{
    if (plate == plate_)
        return;
    plate_ = plate;
    Edit103Change();
}

void QueryDesk::loadPhoto(const store::Query& q, const QString& column, PhotoSlot* slot, const QByteArray& placeholder)
{
    // A stored picture that cannot be shown gives the placeholder, never
    // the previous row's picture.
    if (!photos::ShowPhotoOrPlaceholder(q, column, slot, placeholder))
        showPlaceholder(slot, placeholder);
}

void QueryDesk::Edit102Change()
{
    // The names are emptied first, so a failed or empty lookup leaves none. They are set again
    // only when a photo is present.
    renterName_.clear();
    renterCard_.clear();
    // The placeholder unless the renter's row is read; a read photo
    // replaces it directly.
    auto placeholder = qScopeGuard([this] { showPlaceholder(renterPhoto_, c_.placeholders->person()); });
    if (renterNo_.isEmpty())
        return;
    store::Select s;
    s.table = QStringLiteral("zucherenxinxi");
    s.columns = QStringList{QStringLiteral("租车人编号"), QStringLiteral("姓名"), QStringLiteral("身份证号"),
                            QStringLiteral("租车人照片")};
    s.eq(QStringLiteral("租车人编号"), renterNo_);
    lookup_->setSelect(s);
    if (store::Status st = lookup_->open(); !st) {
        c_.dialogs->message(kTitle, st.error());
        return;
    }
    // A renter without a photo keeps the placeholder and gets no export name parts.
    if (lookup_->rowCount() == 0 || lookup_->isNull(QStringLiteral("租车人照片"))) {
        lookup_->close();
        return;
    }
    placeholder.dismiss();
    loadPhoto(*lookup_, QStringLiteral("租车人照片"), renterPhoto_, c_.placeholders->person());
    renterName_ = lookup_->text(QStringLiteral("姓名"));
    renterCard_ = lookup_->text(QStringLiteral("身份证号"));
    lookup_->close();
}

void QueryDesk::Edit103Change()
{
    // The export parts are emptied first. Vehicle parts are set only when the first photo column
    // holds a value, and owner parts only when the owner photo does.
    vehiclePlate_.clear();
    vehicleOwner_.clear();
    ownerName_.clear();
    ownerPlate_.clear();
    // The placeholders unless the vehicle's row is read; its photos (or a
    // placeholder for a photo it lacks) replace them directly.
    auto placeholders = qScopeGuard([this] { showVehiclePlaceholders(); });
    if (plate_.isEmpty())
        return;
    static const QStringList photoColumns = {QStringLiteral("车辆照片"),  QStringLiteral("车辆照片2"),
                                             QStringLiteral("车辆照片3"), QStringLiteral("车辆照片4"),
                                             QStringLiteral("车辆照片5"), QStringLiteral("车辆照片6")};
    store::Select s;
    s.table = QStringLiteral("cheliangxinxi");
    s.columns = QStringList{QStringLiteral("车牌号码")} + photoColumns
                + QStringList{QStringLiteral("车主姓名"), QStringLiteral("车主照片")};
    s.eq(QStringLiteral("车牌号码"), plate_);
    lookup_->setSelect(s);
    if (store::Status st = lookup_->open(); !st) {
        c_.dialogs->message(kTitle, st.error());
        return;
    }
    if (lookup_->rowCount() == 0) {
        lookup_->close();
        return;
    }
    placeholders.dismiss();
    // The same i selects the column and the slot: 车辆照片 goes to Image15, and 车辆照片2 through 车辆照片6 go
    // to Image36 through Image40.
    for (int i = 0; i < 6; ++i)
        loadPhoto(*lookup_, photoColumns[i], vehiclePhotos_[i], c_.placeholders->vehicle());
    loadPhoto(*lookup_, QStringLiteral("车主照片"), ownerPhoto_, c_.placeholders->person());
    const QString owner = lookup_->text(QStringLiteral("车主姓名"));
    if (!lookup_->isNull(photoColumns[0])) {
        vehiclePlate_ = plate_;
        vehicleOwner_ = owner;
    }
    if (!lookup_->isNull(QStringLiteral("车主照片"))) {
        ownerName_ = owner;
        ownerPlate_ = plate_;
    }
    lookup_->close();
}

// ---- contract archive ----------------------------------------------------------------

QString QueryDesk::recordNumber() const
{
    const int row = currentRow();
    if (row < 0 || !model_->isOpen())
        return {};
    // Rentals carry the contract number, consignments their own number.
    for (const QString& title : {QStringLiteral("合同编号"), QStringLiteral("序号")})
        if (model_->columnOf(title) >= 0)
            return model_->text(row, title).trimmed();
    return {};
}

void QueryDesk::OpenContractArchive()
{
    const QString number = recordNumber();
    if (number.isEmpty())
        return;
    printing::openArchived(number, c_.shell, c_.dialogs);
}

// ---- snapshot viewer -----------------------------------------------------------------

void QueryDesk::showSnapshotViewer()
{
    clearExportParts();
    for (RadioGroup* g : choices_)
        g->setCurrentIndex(-1);
    period_->setCurrentIndex(-1);
    period_->setEnabled(false);
    code_.clear();
    // The setters run their placeholder paths only for a field that held a value; showPlaceholders
    // then covers every slot.
    setRenterNumber(QString());
    setPlate(QString());
    showPlaceholders();
    model_->close();
    archiveAction_->setEnabled(false);
    grid_->hide();
    snapshotHost_->show();
}

void QueryDesk::placeSnapshotViewer(QWidget* choice, QWidget* viewer)
{
    // The query groups take positions 0 to 3 of the row, so index 4 puts the choice before the
    // period and exchange column.
    choiceRow_->insertWidget(choices_.size(), choice, 0, Qt::AlignTop);
    choice->show();
    snapshotHost_->layout()->addWidget(viewer);
}

// ---- data exchange and export --------------------------------------------------------

void QueryDesk::RadioGroup7Click()
{
    if (exchange_->currentIndex() < 0)
        return;
    // Both exchange items only show this message; nothing is exported or backed up here.
    c_.dialogs->message(kTitle, QStringLiteral("如果本系统确实能适合您的需求     \n请联系开发者为您定制打印功能！"));
}

void QueryDesk::repaintNow()
{
    // Lets the header text paint before a long step, without letting clicks or keys through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QueryDesk::ExportQueryResult()
{
    if (!resultShown())
        return;
    // Declining empties the header and exports nothing.
    if (!c_.dialogs->question(kTitle, QStringLiteral(" 确定导出当前记录吗？ "))) {
        emit headerRequested(QString());
        return;
    }
    emit headerRequested(QStringLiteral("以电子表格的形式导出检索数据"));
    emit headerRequested(QStringLiteral("输入检索数据的保存目录及文件名后稍等片该..."));
    QString file = c_.dialogs->saveFile(QStringLiteral("导出到电子表格文件"), QStringLiteral("*.xlsx (*.xlsx)"),
                                        QStringLiteral("TX.xlsx"));
    if (file.isEmpty())
        return;
    // A name such as report becomes report.xlsx, while A.XLSX is kept as it is.
    if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");

    emit headerRequested(QStringLiteral("正在导出，请稍等..."));
    repaintNow();
    // A progress window with a cancel button appears when the export
    // takes longer than a moment.
    QProgressDialog progress(QStringLiteral("正在导出，请稍等..."), QStringLiteral("取消"), 0, model_->rowCount(), this);
    progress.setWindowTitle(kTitle);
    progress.setWindowModality(Qt::WindowModal);
    // The window appears only after 600 ms. With auto close and auto reset off, it stays up until
    // close(), even once the value reaches the maximum.
    progress.setMinimumDuration(600);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const queries::ExportOutcome outcome =
        queries::exportWorkbook(*model_, grid_->objectName(), file, [&progress](int done, int total) {
            // A total of zero would give a 0..0 range, which QProgressDialog shows as a busy
            // indicator, so the maximum is at least 1. The callback returns false to stop the
            // export.
            progress.setMaximum(qMax(1, total));
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    progress.close();

    if (outcome.cancelled) {
        emit headerRequested(QString());
        return;
    }
    // A failed export leaves the current row where it was.
    if (!outcome.ok) {
        emit headerRequested(QString());
        c_.dialogs->message(kTitle,
                            QStringLiteral(" 无法写入电子表格文件：%1\n%2").arg(QDir::toNativeSeparators(file), outcome.error),
                            Dialogs::Icon::Warning);
        return;
    }
    // The export walked the result: its last record is the current row.
    if (model_->rowCount() > 0) {
        // The current column is kept; with no current index the column is -1, so column 0 is used.
        const QModelIndex last = model_->index(model_->rowCount() - 1, qMax(0, grid_->currentIndex().column()));
        grid_->setCurrentIndex(last);
        grid_->scrollTo(last);
    }
    emit headerRequested(QStringLiteral("导出成功！"));
    // The note on cut cells, if any, comes before the question.
    if (c_.dialogs->question(kTitle, cutCellsNote(outcome) + QStringLiteral("    导出成功，现在打开吗？     "))) {
        emit headerRequested(QStringLiteral("正在打开，请稍等..."));
        repaintNow();
        openOrTell(*c_.shell, *c_.dialogs, file);
    }
    emit headerRequested(QString());
}

QString QueryDesk::cutCellsNote(const queries::ExportOutcome& outcome) const
{
    if (outcome.cut.isEmpty())
        return {};
    // The cells as the spreadsheet numbers them: the titles are its row 1.
    const QStringList titles = model_->titles();
    QStringList cells;
    // At most five cells are named. Model row 0 is spreadsheet row 2, because the titles take row
    // 1.
    for (const queries::CutCell& c : outcome.cut.mid(0, 5))
        cells << QStringLiteral("第%1行“%2”").arg(c.row + 2).arg(titles.value(c.column));
    const QString more = outcome.cut.size() > cells.size() ? QStringLiteral("等") : QString();
    // The first arg fills %1 and %2, the count fills %3, and kCellLimit fills both %4. Seven cut
    // cells give five names followed by 等 and a count of 7.
    return QStringLiteral("%1%2共%3个单元格超过电子表格每格%4个字符的上限，只导出了前%4个字符。\n")
        .arg(cells.join(QStringLiteral("、")), more)
        .arg(outcome.cut.size())
        .arg(queries::kCellLimit);
}
