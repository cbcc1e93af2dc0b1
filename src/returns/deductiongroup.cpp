/*
 * Builds the deductions group, with a violations row and a damage row, and the read-only
 * inspection record beside it. Both rows share the catalogue table through one query and are told
 * apart by its 类型 column. Ticking a row loads the item names of its type into an editable picker.
 * Picking a name looks up the item's amount, asks for confirmation, then adds the amount to the
 * row's total field, which belongs to ChargeGroups, and appends a line to the record. The row's
 * context menu adds or re-prices a catalogue entry, or deletes one, inside a transaction that also
 * appends an operation record.
 */
#include "deductiongroup.h"
#include "chargegroups.h"
#include "clock.h"
#include "dialogs.h"
#include "roles.h"
#include "oprecord.h"
#include "panelreset.h"
#include "query.h"
#include "returnkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace returns;

namespace {

const QString kCatalogue = QStringLiteral("weizhang");

} // namespace

DeductionGroup::DeductionGroup(const DeskContext& context, ChargeGroups& charges, QWidget* content,
                               QWidget* menuParent)
    : QObject(content), c_(context), charges_(charges)
{
    // One query serves the listing, the lookup, the add and the delete; each method sets its own
    // select before opening it.
    catalogue = new store::Query(c_.db, this);
    catalogue->setObjectName(QStringLiteral("ADOQuery6"));

    // type is the 类型 value that filters and stores the row's entries; the texts feed its messages
    // and record lines. total points into ChargeGroups, so a pick adds straight into 最终结算.
    rows[0].type = QStringLiteral("0");
    rows[0].word = QStringLiteral("违章");
    rows[0].question = QStringLiteral("请确定该违章事项吗？    ");
    rows[0].lineHead = QStringLiteral("违章：");
    rows[0].linePay = QStringLiteral(",扣代交款：");
    rows[0].missingName = QStringLiteral(" 请添加违章内容！    ");
    rows[0].missingAmount = QStringLiteral(" 请添加违章处罚金额！    ");
    rows[0].totalName = QStringLiteral("应收违章");
    rows[0].total = charges.violationsTotal;
    rows[1].type = QStringLiteral("1");
    rows[1].word = QStringLiteral("车损");
    rows[1].question = QStringLiteral("请确定该车损事项吗？    ");
    rows[1].lineHead = QStringLiteral("车损：");
    rows[1].linePay = QStringLiteral(",扣维修款：");
    rows[1].missingName = QStringLiteral(" 请添加车损内容！    ");
    rows[1].missingAmount = QStringLiteral(" 请添加车损维修金额！    ");
    rows[1].totalName = QStringLiteral("应收车损");
    rows[1].total = charges.damageTotal;

    // buildRow takes the grid back from box->layout(), so the group and its grid must exist before
    // the rows are built.
    box = group(QStringLiteral("违章罚款/车损事项"), "GroupBox_deductions", content);
    QGridLayout* g = gridOf(box);
    buildRow(0, menuParent);
    buildRow(1, menuParent);
    // The picker column takes the spare width.
    g->setColumnStretch(1, 1);

    recordGroup = group(QStringLiteral("验车记录"), "GroupBox_record", content);
    record = new QPlainTextEdit(recordGroup);
    record->setObjectName(QStringLiteral("Memo7"));
    record->setReadOnly(true);
    record->setMinimumHeight(60);
    auto* v = new QVBoxLayout(recordGroup);
    v->setContentsMargins(6, 4, 6, 4);
    v->addWidget(record);
}

void DeductionGroup::buildRow(int row, QWidget* menuParent)
{
    Row& d = rows[row];
    auto* g = static_cast<QGridLayout*>(box->layout());
    d.box = tick(row == 0 ? "CheckBox25" : "CheckBox36", d.word, box);
    d.picker = new QComboBox(box);
    d.picker->setObjectName(row == 0 ? QStringLiteral("ComboBox31") : QStringLiteral("ComboBox32"));
    d.picker->setEditable(true);
    d.picker->setInsertPolicy(QComboBox::NoInsert);
    d.picker->setMinimumWidth(120);
    d.amount = digits(row == 0 ? "Edit169" : "Edit170", box, 9, c_.dialogs);
    d.amount->setToolTip(QStringLiteral("回车即可增加车损或违章信息"));
    d.amount->setMaximumWidth(80);
    g->addWidget(d.box, row, 0);
    g->addWidget(d.picker, row, 1);
    g->addWidget(d.amount, row, 2);
    g->addWidget(new QLabel(QStringLiteral("元"), box), row, 3);

    // The menu is parented to menuParent rather than to the group; bindMenus attaches it to the
    // fields later.
    d.menu = new QMenu(menuParent);
    d.menu->setObjectName(row == 0 ? QStringLiteral("PopupMenu4") : QStringLiteral("PopupMenu5"));
    QAction* remove = d.menu->addAction(QStringLiteral("删除"));
    remove->setObjectName(row == 0 ? QStringLiteral("N29") : QStringLiteral("N30"));
    QAction* add = d.menu->addAction(QStringLiteral("添加"));
    add->setObjectName(row == 0 ? QStringLiteral("N44") : QStringLiteral("N45"));
    // Each lambda captures the row index, so one set of methods serves both rows.
    connect(remove, &QAction::triggered, this, [this, row] { deleteEntry(row); });
    connect(add, &QAction::triggered, this, [this, row] { addEntry(row, false); });
    connect(d.box, &QCheckBox::toggled, this, [this, row](bool on) { ticked(row, on); });
    connect(d.picker, &QComboBox::activated, this, [this, row] { picked(row); });
}

void DeductionGroup::bindMenus()
{
    for (const Row& d : rows) {
        panels::setMenu(d.picker, d.menu);
        panels::setMenu(d.amount, d.menu);
    }
}

void DeductionGroup::ticked(int row, bool on)
{
    Row& d = rows[row];
    // Any toggle changes the row's total, so the final account and the chosen settlement method
    // are cleared and must be settled again.
    charges_.zeroFinalAccount();
    charges_.clearMethods();
    d.picker->setCurrentIndex(-1);
    d.picker->clearEditText();
    d.amount->setText(QStringLiteral("0"));
    d.total->setText(QStringLiteral("0"));
    if (on) {
        loadItems(row);
        return;
    }
    // Unticking drops the name list and removes every record line that contains the row's word,
    // such as "违章"; blank lines are dropped too.
    d.picker->clear();
    QStringList kept;
    for (const QString& line : record->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.contains(d.word))
            kept << line;
    record->setPlainText(kept.join(QLatin1Char('\n')));
}

void DeductionGroup::loadItems(int row)
{
    Row& d = rows[row];
    store::Select sel;
    sel.table = kCatalogue;
    sel.columns = {QStringLiteral("违章名称")};
    sel.eq(QStringLiteral("类型"), d.type);
    catalogue->setSelect(sel);
    // If the query fails, a warning is shown and the picker keeps its previous list.
    if (store::Status s = catalogue->open(); !s)
        return warn(c_.dialogs, s.error());
    d.picker->clear();
    d.picker->clearEditText();
    d.amount->setText(QStringLiteral("0"));
    d.picker->addItems(catalogue->firstColumn());
    // After loading, nothing is selected and the edit text is empty, so a name has to be picked
    // before anything is added.
    d.picker->setCurrentIndex(-1);
    d.picker->clearEditText();
}

void DeductionGroup::picked(int row)
{
    Row& d = rows[row];
    const QString name = d.picker->currentText();
    if (name.isEmpty() || !d.box->isChecked())
        return;
    store::Select sel;
    sel.table = kCatalogue;
    sel.columns = {QStringLiteral("金额")};
    // The amount is looked up by name alone, without the row's type.
    sel.eq(QStringLiteral("违章名称"), name);
    catalogue->setSelect(sel);
    if (store::Status s = catalogue->open(); !s)
        return warn(c_.dialogs, s.error());
    // A name without its catalogue row, or a row without a whole amount,
    // changes nothing.
    if (catalogue->rowCount() == 0)
        return warn(c_.dialogs, QStringLiteral("“%1”不在%2目录中，请重新选择！   ").arg(name, d.word), d.picker);
    const QString amountText = catalogue->text(QStringLiteral("金额"));
    const std::optional<qint64> amount = charges::wholeNumber(amountText);
    if (!amount)
        return warn(c_.dialogs, QStringLiteral("“%1”的金额“%2”不是整数，请重新添加该项！   ").arg(name, amountText),
                    d.picker);
    // An empty total counts as 0. The sum is checked for overflow before any field changes.
    const std::optional<qint64> total = charges_.readNumber(d.total, d.totalName, true);
    if (!total)
        return;
    std::optional<charges::Overflow> overflow;
    const std::optional<qint64> newTotal = charges::Sum(*total, *amount, d.totalName, &overflow);
    if (charges_.refuseOverflow(overflow, d.picker))
        return;

    // The account and method are cleared, and the amount is shown, even when the operator then
    // declines the question.
    charges_.zeroFinalAccount();
    charges_.clearMethods();
    d.amount->setText(amountText);
    if (d.total->text().isEmpty())
        d.total->setText(QStringLiteral("0"));
    if (!c_.dialogs->question(kTitle, d.question))
        return;
    // Example: total "150" plus an amount of "200" writes "350", and the record gets
    // "违章：<name>,扣代交款：200元".
    d.total->setText(QString::number(*newTotal));
    record->appendPlainText(d.lineHead + name + d.linePay + amountText + QStringLiteral("元"));
}

void DeductionGroup::addEntry(int row, bool byEnter)
{
    Row& d = rows[row];
    const QString name = d.picker->currentText();
    if (name.isEmpty())
        return warn(c_.dialogs, d.missingName, d.picker);
    if (d.amount->text().isEmpty())
        return warn(c_.dialogs, d.missingAmount, d.amount);
    // The amount must be a whole number of at most 18 digits, so a non-numeric entry gets the same
    // message as an empty one.
    const std::optional<qint64> amount = charges::wholeNumber(d.amount->text());
    if (!amount)
        return warn(c_.dialogs, d.missingAmount, d.amount);

    store::Status s;
    {
        // The record's row goes first: on a server it makes desks editing
        // the catalogue wait for each other, so the name is looked up after
        // another desk's add of it and is not stored twice.
        store::Transaction tx(*c_.db);
        s = tx.begun();
        if (s)
            s = store::appendRecord(*c_.db, {QStringLiteral("添加%1项目").arg(d.word), {name}, {},
                                             {store::recordAmount(QStringLiteral("金额"), QString::number(*amount))},
                                             c_.clock->now()});
        store::Select sel;
        sel.table = kCatalogue;
        sel.columns = {QStringLiteral("违章名称")};
        sel.eq(QStringLiteral("违章名称"), name);
        catalogue->setSelect(sel);
        // The select is set even after a failed step, but the query is opened only while every
        // earlier step has succeeded.
        if (s)
            s = catalogue->open();
        // The one row of this name is re-priced and takes this row's type;
        // otherwise (no row, or duplicates stored earlier) a row is appended
        // and the rows that are there stay.
        if (s && catalogue->rowCount() == 1)
            s = catalogue->edit();
        else if (s)
            catalogue->append(kCatalogue);
        if (s) {
            catalogue->setText(QStringLiteral("类型"), d.type);
            catalogue->setText(QStringLiteral("违章名称"), name);
            catalogue->setText(QStringLiteral("金额"), QString::number(*amount));
            s = catalogue->post();
        }
        // The commit is reached only when the record, the open, the edit or append, and the post
        // have all succeeded.
        if (s)
            s = tx.commit();
    }
    // The query is closed on both outcomes before the list is reloaded.
    catalogue->close();
    if (!s)
        return warn(c_.dialogs, s.error());
    // A ticked row sees the new or re-priced entry at once; an unticked row just drops its list.
    if (d.box->isChecked())
        loadItems(row);
    else
        d.picker->clear();
    inform(c_.dialogs, QStringLiteral(" 添加成功，请选择使用！    "));
    d.picker->clearEditText();
    // The amount goes back to "0" for the next entry; a beep marks an add started from the Enter
    // key.
    d.amount->setText(QStringLiteral("0"));
    if (byEnter)
        c_.dialogs->beep();
}

void DeductionGroup::deleteEntry(int row)
{
    // Deleting needs the manager check; if it is refused, nothing is touched.
    if (!desk::requireManager(c_.dialogs, QStringLiteral("删除违章和车损项目")))
        return;
    Row& d = rows[row];
    const QString name = d.picker->currentText();
    store::Status s;
    {
        store::Transaction tx(*c_.db);
        s = tx.begun();
        // The record's row first, as with an add; a name another desk has
        // just removed is no error: nothing is stored and the list is read
        // again.
        if (s)
            s = store::appendRecord(*c_.db, {QStringLiteral("删除%1项目").arg(d.word), {name}, {}, {}, c_.clock->now()});
        if (s)
            s = c_.db->exec(QStringLiteral("DELETE FROM weizhang WHERE 类型 = ? AND 违章名称 = ?"), {d.type, name});
        if (s && c_.db->changes() > 0)
            s = tx.commit();
    }
    if (!s)
        return warn(c_.dialogs, s.error());
    // The list is read again after a delete, or after finding no row to delete, so it shows what
    // the table now holds.
    loadItems(row);
}
