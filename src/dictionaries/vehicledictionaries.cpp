/*
 * Fills the vehicle pickers from the list tables and lets the operator grow or prune those lists.
 * Pickers take no typing, and Enter or a chosen item moves along region to the plate tail, and
 * type, brand, model, colour, fuel, band to the odometer. Brands are read for the chosen type and
 * models for the chosen brand. Caption labels and menu add items ask for a new entry, while delete
 * items need a manager. Every write goes through runAll, which stamps a record row and commits
 * only when the last statement changed something.
 */
#include "vehicledictionaries.h"
#include "roles.h"
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "oprecord.h"
#include "query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

const QString kTitle = QStringLiteral("提示信息");
const QString kAdded = QStringLiteral("添加成功，请选择！   ");
// Shown when the guarded insert changed no row because the same entry was stored by another desk
// between the check and the write.
const QString kAddedElsewhere = QStringLiteral("该信息刚被其他柜台添加，不再重复保存，请选择！   ");
const QString kPickerHint = QStringLiteral("此处不可直接输入，只能选择，右键点击操作即可");

// The record's name of an edit of a list: "添加" or "删除" and the list.
store::RecordEntry listEdit(const QString& verb, const QString& table, const QString& entry)
{
    // Readable list names for the record; a table not in the map is recorded under its own name,
    // e.g. "删除" with qc_pp gives "删除汽车品牌".
    static const QHash<QString, QString> lists = {
        {QStringLiteral("qc_yb"), QStringLiteral("地域标志")}, {QStringLiteral("qc_zs"), QStringLiteral("车身主色")},
        {QStringLiteral("qc_rylx"), QStringLiteral("燃油类型")}, {QStringLiteral("qc_nx"), QStringLiteral("使用年限")},
        {QStringLiteral("qc_lx"), QStringLiteral("汽车类型")}, {QStringLiteral("qc_pp"), QStringLiteral("汽车品牌")},
        {QStringLiteral("qc_xh"), QStringLiteral("汽车型号")}};
    return {verb + lists.value(table, table), {entry}, {}, {}, {}};
}

} // namespace

// Owned by menuParent, which also owns every menu built here; every field used below is
// dereferenced, so none may be null.
VehicleDictionaries::VehicleDictionaries(const DictionaryFields& fields, store::Query* query, Dialogs* dialogs,
                                         Clock* clock, QWidget* menuParent)
    : QObject(menuParent), f_(fields), q_(query), dialogs_(dialogs), clock_(clock)
{
    // Each picker gets its own slot for activated, which Qt emits only for a user's choice, not
    // for setCurrentIndex calls made here.
    const std::pair<QComboBox*, void (VehicleDictionaries::*)()> selects[] = {
        {f_.region, &VehicleDictionaries::ComboBox2Select}, {f_.type, &VehicleDictionaries::ComboBox19Select},
        {f_.brand, &VehicleDictionaries::ComboBox20Select}, {f_.model, &VehicleDictionaries::ComboBox21Select},
        {f_.colour, &VehicleDictionaries::ComboBox24Select}, {f_.fuel, &VehicleDictionaries::ComboBox25Select},
        {f_.band, &VehicleDictionaries::ComboBox26Select},
    };
    for (const auto& [picker, slot] : selects) {
        picker->setToolTip(kPickerHint);
        picker->installEventFilter(this);
        connect(picker, &QComboBox::activated, this, slot);
    }

    // Region has no caption label; its additions go through the regionAdd check box, while these
    // six labels become clickable through eventFilter.
    const std::pair<QLabel*, const char*> captions[] = {
        {f_.typeLabel, "点击可以自定义汽车类型"},   {f_.brandLabel, "点击可以自定义汽车品牌"},
        {f_.modelLabel, "点击可以自定义汽车型号"},  {f_.colourLabel, "点击可以自定义车身主色"},
        {f_.fuelLabel, "点击可以自定义汽车燃油类型"}, {f_.bandLabel, "点击可以自定义汽车使用年限"},
    };
    for (const auto& [label, hint] : captions) {
        label->setToolTip(QString::fromUtf8(hint));
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    f_.regionAdd->setToolTip(QStringLiteral("点击可以自定义汽车牌号的地域标志"));
    connect(f_.regionAdd, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            addRegion();
    });

    // Context menus; the panel reset binds them to their pickers.
    QMenu* m = makeMenu("PopupMenu3", "N28", "N43", menuParent);
    // makeMenu adds delete first and add second, which these indexes and the loop below rely on.
    connect(m->actions()[0], &QAction::triggered, this, &VehicleDictionaries::deleteRegion);
    // Ticks the box rather than calling addRegion, so the toggled handler above does the work.
    connect(m->actions()[1], &QAction::triggered, this, [this] { f_.regionAdd->setChecked(true); });
    const struct {
        const char *menu, *del, *add;
        void (VehicleDictionaries::*onDelete)();
        void (VehicleDictionaries::*onAdd)();
    } menus[] = {
        {"PopupMenu9", "N34", "N37", &VehicleDictionaries::deleteType, &VehicleDictionaries::addType},
        {"PopupMenu10", "N35", "N38", &VehicleDictionaries::deleteBrand, &VehicleDictionaries::addBrand},
        {"PopupMenu11", "N36", "N39", &VehicleDictionaries::deleteModel, &VehicleDictionaries::addModel},
        {"PopupMenu6", "N31", "N40", &VehicleDictionaries::deleteColour, &VehicleDictionaries::addColour},
        {"PopupMenu7", "N32", "N41", &VehicleDictionaries::deleteFuel, &VehicleDictionaries::addFuel},
        {"PopupMenu8", "N33", "N42", &VehicleDictionaries::deleteBand, &VehicleDictionaries::addBand},
    };
    for (const auto& d : menus) {
        QMenu* menu = makeMenu(d.menu, d.del, d.add, menuParent);
        connect(menu->actions()[0], &QAction::triggered, this, d.onDelete);
        connect(menu->actions()[1], &QAction::triggered, this, d.onAdd);
    }
}

QMenu* VehicleDictionaries::makeMenu(const char* name, const char* deleteItem, const char* addItem, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->addAction(QStringLiteral("删除"))->setObjectName(QString::fromLatin1(deleteItem));
    menu->addAction(QStringLiteral("添加"))->setObjectName(QString::fromLatin1(addItem));
    return menu;
}

void VehicleDictionaries::warn(const QString& text) { dialogs_->message(kTitle, text); }

VehicleDictionaries::Plain VehicleDictionaries::regionDict() const
{
    return {QStringLiteral("qc_yb"), QStringLiteral("车牌域标"), QStringLiteral("添加车牌地域标志"),
            QStringLiteral("请添加车牌地域标志      "), QStringLiteral("该域标已存在，请查看！   "),
            QStringLiteral("没有输入内容，无法保存此次新增信息！   "), f_.region};
}

VehicleDictionaries::Plain VehicleDictionaries::typeDict() const
{
    return {QStringLiteral("qc_lx"), QStringLiteral("类型"), QStringLiteral("添加汽车类型信息"),
            QStringLiteral("请添加汽车类型        "), QStringLiteral("该汽车类型已存在，请选择！   "),
            QStringLiteral("没有输入内容，无法保存！   "), f_.type};
}

VehicleDictionaries::Plain VehicleDictionaries::colourDict() const
{
    return {QStringLiteral("qc_zs"), QStringLiteral("车身主色"), QStringLiteral("添加车身主色调"),
            QStringLiteral("请添加车身主色调     "), QStringLiteral("该主色已存在，请查看！   "),
            QStringLiteral("没有输入内容，无法保存！"), f_.colour};
}

VehicleDictionaries::Plain VehicleDictionaries::fuelDict() const
{
    return {QStringLiteral("qc_rylx"), QStringLiteral("燃油类型"), QStringLiteral("添加燃油类型"),
            QStringLiteral("请添加燃油类型      "), QStringLiteral("该类型已存在，请查看！    "),
            QStringLiteral("没有输入内容，无法保存！   "), f_.fuel};
}

VehicleDictionaries::Plain VehicleDictionaries::bandDict() const
{
    return {QStringLiteral("qc_nx"), QStringLiteral("汽车年限"), QStringLiteral("添加汽车使用时间"),
            QStringLiteral("请添加使用时间      "), QStringLiteral("该时间已存在，请查看！   "),
            QStringLiteral("没有输入内容，无法保存！   "), f_.band};
}

// ---- reading ---------------------------------------------------------------------

bool VehicleDictionaries::fill(QComboBox* picker, const QString& table, const QString& column,
                               const QString& whereColumn, const QString& whereValue)
{
    // Cleared first, so a failed read leaves the picker empty rather than stale.
    picker->clear();
    store::Select sel;
    sel.table = table;
    sel.columns = {column};
    if (!whereColumn.isEmpty())
        sel.eq(whereColumn, whereValue);
    q_->setSelect(sel);
    if (store::Status s = q_->open(); !s) {
        warn(s.error());
        return false;
    }
    picker->addItems(q_->firstColumn());
    // No entry is chosen after a fill; callers wanting the first entry set it themselves.
    picker->setCurrentIndex(-1);
    return true;
}

// Three answers: nullopt when the read failed (already warned), else whether any row holds exactly
// value in column.
std::optional<bool> VehicleDictionaries::exists(const QString& table, const QString& column, const QString& value)
{
    store::Select sel;
    sel.table = table;
    sel.columns = {column};
    sel.eq(column, value);
    q_->setSelect(sel);
    if (store::Status s = q_->open(); !s) {
        warn(s.error());
        return std::nullopt; // told already; nothing gets written
    }
    return q_->rowCount() > 0;
}

VehicleDictionaries::Wrote VehicleDictionaries::run(const QString& sql, const QVariantList& params,
                                                    const store::RecordEntry& entry)
{
    return runAll({{sql, params}}, entry);
}

VehicleDictionaries::Wrote VehicleDictionaries::runAll(const QList<QPair<QString, QVariantList>>& statements,
                                                       const store::RecordEntry& entry)
{
    // All or nothing: a failing statement rolls back the ones before it.
    // The record's row goes first: on a server it makes desks editing the
    // lists wait for each other, so the last statement (the add or the
    // delete itself) sees what another desk has just stored or removed.
    store::Status s;
    bool already = false;
    {
        // The transaction lives only in this block, so it has ended before any message box below
        // waits on the operator.
        store::Transaction tx(*q_->database());
        s = tx.begun();
        if (s) {
            // A copy is stamped with the clock's time at writing; the caller's entry stays as
            // passed.
            store::RecordEntry stamped = entry;
            stamped.moment = clock_->now();
            s = store::appendRecord(*q_->database(), stamped);
        }
        // Statements run in order and stop at the first failure; only the last one's change count
        // decides whether anything is stored.
        for (const auto& [sql, params] : statements) {
            if (!s)
                break;
            q_->setSql(sql, params);
            s = q_->exec();
        }
        // The last statement changed nothing: another desk did it first.
        // Nothing is stored, not even the record's row.
        already = s && q_->database()->changes() == 0;
        if (s && !already)
            s = tx.commit();
    }
    if (!s)
        warn(s.error());
    // Failure wins: a commit failing after a real change reports Failed, and a guarded insert
    // meeting an existing row reports AlreadyDone.
    return !s ? Wrote::Failed : already ? Wrote::AlreadyDone : Wrote::Done;
}

QString VehicleDictionaries::LoadDictionaries()
{
    // Recall list: plates handed back to their owners.
    f_.recall->clear();
    store::Select stopped;
    stopped.table = QStringLiteral("cheliangxinxi");
    stopped.columns = {QStringLiteral("车牌号码")};
    stopped.eq(QStringLiteral("状态"), store::stateStopping());
    stopped.groupBy = {QStringLiteral("车牌号码")};
    q_->setSelect(stopped);
    // When the recall list cannot be read, no other picker is filled and no number is proposed.
    if (store::Status s = q_->open(); !s) {
        warn(s.error());
        return {};
    }
    f_.recall->addItems(q_->firstColumn());
    f_.recall->setCurrentIndex(-1);

    fill(f_.region, QStringLiteral("qc_yb"), QStringLiteral("车牌域标"));
    // Only the region starts on its first entry; every other picker starts with nothing chosen.
    if (f_.region->count() > 0)
        f_.region->setCurrentIndex(0);
    fill(f_.type, QStringLiteral("qc_lx"), QStringLiteral("类型"));
    // Brand and model depend on a chosen type, and none is chosen yet, so they stay empty until
    // the cascade fills them.
    f_.brand->clear();
    f_.model->clear();
    fill(f_.colour, QStringLiteral("qc_zs"), QStringLiteral("车身主色"));
    fill(f_.fuel, QStringLiteral("qc_rylx"), QStringLiteral("燃油类型"));
    fill(f_.band, QStringLiteral("qc_nx"), QStringLiteral("汽车年限"));
    f_.region->setFocus();

    QString number;
    // A consignment number for the clock's date goes back to the form; on failure the warning is
    // shown and number is returned as the call left it.
    if (store::Status s = store::proposeRecordNumber(*q_->database(), store::RecordKind::Consignment,
                                                     clock_->now().date(), &number);
        !s)
        warn(s.error());
    return number;
}

void VehicleDictionaries::LoadChildList(QComboBox* parent, QComboBox* child, const QString& entryColumn,
                                        const QString& parentColumn, const QString& table)
{
    // Reads the child entries whose parentColumn equals the parent's trimmed current text; the
    // child ends with nothing chosen.
    fill(child, table, entryColumn, parentColumn, parent->currentText().trimmed());
}

// ---- cascade and input filter -------------------------------------------------------------

void VehicleDictionaries::chooseFirst(QComboBox* next)
{
    // An empty picker only gets focus; otherwise its first entry becomes a default the operator
    // can keep with Enter.
    if (next->count() > 0)
        next->setCurrentIndex(0);
    next->setFocus();
}

// selectFirst is true for Enter and false for a mouse choice: Enter proposes the first brand, a
// clicked type leaves none chosen.
void VehicleDictionaries::typeChosen(bool selectFirst)
{
    f_.brand->clear();
    f_.model->clear();
    LoadChildList(f_.type, f_.brand, QStringLiteral("品牌"), QStringLiteral("所属类型"), QStringLiteral("qc_pp"));
    if (selectFirst && f_.brand->count() > 0)
        f_.brand->setCurrentIndex(0);
    f_.brand->setFocus();
}

void VehicleDictionaries::brandChosen(bool selectFirst)
{
    f_.model->clear();
    LoadChildList(f_.brand, f_.model, QStringLiteral("型号"), QStringLiteral("所属品牌"), QStringLiteral("qc_xh"));
    if (selectFirst && f_.model->count() > 0)
        f_.model->setCurrentIndex(0);
    f_.model->setFocus();
}

void VehicleDictionaries::ComboBox2Select()
{
    // Rebuilt on each region choice; e.g. region "X" and tail "123" give "X123".
    f_.licence->setText(f_.region->currentText() + f_.tail->text());
    f_.tail->setFocus();
}

void VehicleDictionaries::ComboBox19Select() { typeChosen(false); }
void VehicleDictionaries::ComboBox20Select() { brandChosen(false); }
void VehicleDictionaries::ComboBox21Select() { chooseFirst(f_.colour); }
void VehicleDictionaries::ComboBox24Select() { chooseFirst(f_.fuel); }
void VehicleDictionaries::ComboBox25Select() { chooseFirst(f_.band); }
void VehicleDictionaries::ComboBox26Select() { f_.odometer->setFocus(); }

// Enter does what choosing does, except that type and brand also preselect the first child, and
// region only moves to the tail without rebuilding the licence.
void VehicleDictionaries::enter(QComboBox* picker)
{
    if (picker == f_.region)
        f_.tail->setFocus();
    else if (picker == f_.type)
        typeChosen(true);
    else if (picker == f_.brand)
        brandChosen(true);
    else if (picker == f_.model)
        ComboBox21Select();
    else if (picker == f_.colour)
        ComboBox24Select();
    else if (picker == f_.fuel)
        ComboBox25Select();
    else if (picker == f_.band)
        ComboBox26Select();
}

bool VehicleDictionaries::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* picker = qobject_cast<QComboBox*>(watched)) {
        // No typing and no keys: a value is only chosen from the list.
        if (event->type() == QEvent::KeyPress) {
            // Every other key is swallowed, so typing, arrows and Home/End never change the
            // choice; Enter is acted on, then swallowed too.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return false; // the keyboard may leave the picker
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                enter(picker);
            return true;
        }
        // Wheel turns are swallowed so scrolling over a picker keeps its entry.
        if (event->type() == QEvent::Wheel)
            return true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // A release over a caption label asks for a new entry of that list; the event still goes
        // on to the base filter.
        if (watched == f_.typeLabel)
            addType();
        else if (watched == f_.brandLabel)
            addBrand();
        else if (watched == f_.modelLabel)
            addModel();
        else if (watched == f_.colourLabel)
            addColour();
        else if (watched == f_.fuelLabel)
            addFuel();
        else if (watched == f_.bandLabel)
            addBand();
    }
    return QObject::eventFilter(watched, event);
}

// ---- adding ------------------------------------------------------------------------

VehicleDictionaries::Added VehicleDictionaries::addPlain(const Plain& d)
{
    // Only an empty answer counts as empty; the text is stored as typed, spaces included.
    const std::optional<QString> value = dialogs_->input(d.caption, d.prompt, QString());
    if (!value)
        return Added::Cancelled;
    if (value->isEmpty()) {
        warn(d.empty);
        return Added::Empty;
    }
    // This check gives the duplicate message; the insert repeats it in SQL, so an entry another
    // desk stores meanwhile ends as AlreadyDone, not a second row.
    const std::optional<bool> present = exists(d.table, d.column, *value);
    if (!present)
        return Added::Failed;
    if (*present) {
        warn(d.duplicate);
        return Added::Duplicate;
    }
    // Table and column come from the Plain constants, not from input; the value is bound twice,
    // for the row and for the NOT EXISTS test.
    const Wrote wrote = run(QStringLiteral("INSERT INTO %1 (\"%2\") SELECT ? WHERE NOT EXISTS "
                                           "(SELECT 1 FROM %1 WHERE \"%2\" = ?)").arg(d.table, d.column),
                            {*value, *value}, listEdit(QStringLiteral("添加"), d.table, *value));
    if (wrote == Wrote::Failed)
        return Added::Failed;
    // Read again after either outcome, so the picker also shows what another desk added, with
    // nothing chosen.
    fill(d.picker, d.table, d.column);
    if (wrote == Wrote::AlreadyDone) {
        warn(kAddedElsewhere);
        return Added::Duplicate;
    }
    dialogs_->message(kTitle, kAdded, Dialogs::Icon::Information);
    return Added::Added;
}

void VehicleDictionaries::addRegion()
{
    const Added result = addPlain(regionDict());
    // The box acts as a button: unticked in every outcome.
    const QSignalBlocker block(f_.regionAdd);
    f_.regionAdd->setChecked(false);
    if (result != Added::Cancelled)
        f_.region->setFocus();
}

void VehicleDictionaries::addType()
{
    f_.brand->clear();
    f_.model->clear();
    const Added result = addPlain(typeDict());
    // Brands are read again only after a cancel or an empty answer; after any other outcome brand
    // and model stay empty until a type is chosen again.
    if (result == Added::Cancelled || result == Added::Empty) {
        if (!f_.type->currentText().isEmpty())
            LoadChildList(f_.type, f_.brand, QStringLiteral("品牌"), QStringLiteral("所属类型"), QStringLiteral("qc_pp"));
        f_.type->setFocus();
    }
}

void VehicleDictionaries::addColour()
{
    if (addPlain(colourDict()) != Added::Cancelled)
        f_.colour->setFocus();
}

void VehicleDictionaries::addFuel()
{
    if (addPlain(fuelDict()) != Added::Cancelled)
        f_.fuel->setFocus();
}

void VehicleDictionaries::addBand()
{
    if (addPlain(bandDict()) != Added::Cancelled)
        f_.band->setFocus();
}

void VehicleDictionaries::addChild(QComboBox* parent, QComboBox* child, const QString& prompt, const QString& caption,
                                   const QString& entryColumn, const QString& parentColumn, const QString& table)
{
    // A child needs a chosen parent, whose trimmed text fills parentColumn.
    const QString parentText = parent->currentText().trimmed();
    if (parentText.isEmpty()) {
        warn(QStringLiteral("上级信息不能为空！    "));
        parent->setFocus();
        return;
    }
    const std::optional<QString> value = dialogs_->input(caption, prompt, QString());
    if (!value)
        return;
    if (value->isEmpty()) {
        warn(QStringLiteral("没有输入内容，无法保存！   "));
        return;
    }
    // Uniqueness is by entry alone across the table, not per parent: a name already under another
    // parent is refused here and by NOT EXISTS.
    const std::optional<bool> present = exists(table, entryColumn, *value);
    if (!present)
        return;
    if (*present) {
        warn(QStringLiteral("该汽车已存在，请选择！   "));
        return;
    }
    // Bound in order: parent text, entry, then entry again for the NOT EXISTS test.
    const Wrote wrote = run(QStringLiteral("INSERT INTO %1 (\"%2\", \"%3\") SELECT ?, ? WHERE NOT EXISTS "
                                           "(SELECT 1 FROM %1 WHERE \"%3\" = ?)").arg(table, parentColumn, entryColumn),
                            {parentText, *value, *value}, listEdit(QStringLiteral("添加"), table, *value));
    if (wrote == Wrote::Failed)
        return;
    fill(child, table, entryColumn, parentColumn, parentText);
    if (wrote == Wrote::AlreadyDone)
        return warn(kAddedElsewhere);
    dialogs_->message(kTitle, kAdded, Dialogs::Icon::Information);
}

void VehicleDictionaries::addBrand()
{
    addChild(f_.type, f_.brand, QStringLiteral("请添加品牌名称        "), QStringLiteral("添加汽车品牌信息"),
             QStringLiteral("品牌"), QStringLiteral("所属类型"), QStringLiteral("qc_pp"));
}

void VehicleDictionaries::addModel()
{
    addChild(f_.brand, f_.model, QStringLiteral("请添加型号名称        "), QStringLiteral("添加汽车型号信息"),
             QStringLiteral("型号"), QStringLiteral("所属品牌"), QStringLiteral("qc_xh"));
}

// ---- deleting ------------------------------------------------------------------------

void VehicleDictionaries::deletePlain(const Plain& d)
{
    // A refused manager check leaves the list and the database untouched.
    if (!desk::requireManager(dialogs_, QStringLiteral("删除列表中的项目")))
        return;
    // The shown text, untrimmed; with nothing chosen it is empty, and a delete that changes no row
    // ends as AlreadyDone, so the list is simply read again.
    const QString key = d.picker->currentText();
    // An entry another desk removed first is no error: the list is read again.
    if (run(QStringLiteral("DELETE FROM %1 WHERE \"%2\" = ?").arg(d.table, d.column), {key},
            listEdit(QStringLiteral("删除"), d.table, key)) != Wrote::Failed)
        fill(d.picker, d.table, d.column);
}

void VehicleDictionaries::deleteRegion() { deletePlain(regionDict()); }
void VehicleDictionaries::deleteColour() { deletePlain(colourDict()); }
void VehicleDictionaries::deleteFuel() { deletePlain(fuelDict()); }
void VehicleDictionaries::deleteBand() { deletePlain(bandDict()); }

void VehicleDictionaries::deleteType()
{
    if (!desk::requireManager(dialogs_, QStringLiteral("删除列表中的项目")))
        return;
    const QString key = f_.type->currentText();
    // Brands first and the type row last, so the type delete's change count decides the commit; if
    // another desk removed the type, the brand deletes are dropped too.
    if (runAll({{QStringLiteral("DELETE FROM qc_pp WHERE 所属类型 = ?"), {key}},
                 {QStringLiteral("DELETE FROM qc_lx WHERE 类型 = ?"), {key}}},
                listEdit(QStringLiteral("删除"), QStringLiteral("qc_lx"), key)) == Wrote::Failed)
        return;
    // The refilled type list has nothing chosen, so brand and model are emptied to match.
    fill(f_.type, QStringLiteral("qc_lx"), QStringLiteral("类型"));
    f_.brand->clear();
    f_.model->clear();
}

void VehicleDictionaries::deleteBrand()
{
    if (!desk::requireManager(dialogs_, QStringLiteral("删除列表中的项目")))
        return;
    const QString key = f_.brand->currentText();
    // Same order as deleteType: the brand's models, then the brand row, which decides the commit.
    if (runAll({{QStringLiteral("DELETE FROM qc_xh WHERE 所属品牌 = ?"), {key}},
                 {QStringLiteral("DELETE FROM qc_pp WHERE 品牌 = ?"), {key}}},
                listEdit(QStringLiteral("删除"), QStringLiteral("qc_pp"), key)) == Wrote::Failed)
        return;
    f_.brand->clear();
    f_.model->clear();
    LoadChildList(f_.type, f_.brand, QStringLiteral("品牌"), QStringLiteral("所属类型"), QStringLiteral("qc_pp"));
    f_.brand->setFocus();
}

void VehicleDictionaries::deleteModel()
{
    if (!desk::requireManager(dialogs_, QStringLiteral("删除列表中的项目")))
        return;
    const QString key = f_.model->currentText();
    if (run(QStringLiteral("DELETE FROM qc_xh WHERE 型号 = ?"), {key},
             listEdit(QStringLiteral("删除"), QStringLiteral("qc_xh"), key)) == Wrote::Failed)
        return;
    f_.model->clear();
    LoadChildList(f_.brand, f_.model, QStringLiteral("型号"), QStringLiteral("所属品牌"), QStringLiteral("qc_xh"));
    f_.model->setFocus();
}
