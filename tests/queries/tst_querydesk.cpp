/*
 * Tests the query desk, the panel shown as business 4, against the small business that querydata
 * writes into the tables. Each radio-group choice runs a query. The tests then check the query
 * code, the row count in status pane 3, the current row's plate, renter, record number and photos,
 * the exported workbook and the contract archive action. Every test gets a fresh AppFixture from
 * init, and cleanup drops it. Dialogs are answered from queues of booleans and file names, and the
 * fixture's shell records which files were asked to open. Workbooks are checked from outside the
 * program by running python3 with openpyxl.
 */
#include "appfixture.h"
#include "operators.h"
#include "oprecord.h"
#include "pageprinter.h"
#include "panelreset.h"
#include "photoslot.h"
#include "querydata.h"
#include "querydesk.h"
#include "resultmodel.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// What a Python script using openpyxl prints (JSON) about the workbook.
QJsonObject runOpenpyxl(const QString& script, const QString& file)
{
    // The file goes after the script, so the script reads it as sys.argv[1].
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    // A timeout or a failing script is only logged, and stdout is parsed anyway. Missing or broken
    // JSON yields an empty object, so the caller's checks fail instead of the test stopping here.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("openpyxl: %s", p.readAllStandardError().constData());
    // Only the top-level object is kept; a JSON array or scalar printed by a script would come
    // back as an empty object.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The workbook as openpyxl reads it: sheet names and every row's values.
QJsonObject readWorkbook(const QString& file)
{
    // Empty cells become empty strings and every other value goes through str(), so the rows
    // compare directly with QStringLists of texts.
    const QString script = QStringLiteral(
        "import json, sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
        "ws = wb[wb.sheetnames[0]]\n"
        "rows = [['' if v is None else str(v) for v in r] for r in ws.iter_rows(values_only=True)]\n"
        "print(json.dumps({'sheets': wb.sheetnames, 'rows': rows}))\n");
    return runOpenpyxl(script, file);
}

// The first sheet's column widths by column letter, and for each column the
// width its widest text needs (a Chinese character counts two).
QJsonObject readColumnWidths(const QString& file)
{
    // A column with no width set counts as 0. For example, "苏A0001" needs 2 + 5 = 7, because 苏 is
    // at or above U+2E80 and counts two. A column passes when its first number is at least its
    // second.
    const QString script = QStringLiteral(
        "import json, sys, openpyxl\n"
        "from openpyxl.utils import get_column_letter\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "need = {}\n"
        "for row in ws.iter_rows(values_only=True):\n"
        "    for i, v in enumerate(row):\n"
        "        w = sum(2 if ord(ch) >= 0x2e80 else 1 for ch in ('' if v is None else str(v)))\n"
        "        k = get_column_letter(i + 1)\n"
        "        need[k] = max(need.get(k, 0), w)\n"
        "print(json.dumps({k: [ws.column_dimensions[k].width or 0, n] for k, n in need.items()}))\n");
    return runOpenpyxl(script, file);
}

// Non-string elements turn into empty strings; a value that is not an array gives an empty list.
QStringList strings(const QJsonValue& row)
{
    QStringList out;
    for (const QJsonValue& v : row.toArray())
        out << v.toString();
    return out;
}

} // namespace

// Each slot runs against a fresh fixture and desk, so choices, dialog queues and exported files
// never carry over from one test to the next.
class TestQueryDesk : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.reset(); }

    void openingResetsTheChoices();
    void choiceRunsQueryAndShowsCount();
    void rowChangeLoadsPhotosAndExportNames();
    void periodChoice();
    void recordOfOperationsChoice();
    void recordColumnsShowTheirTexts();
    void exchangeNotice();
    void exportWritesWorkbook();
    void exportOfEmptyResultHasTitlesOnly();
    void exportCancelledOrNoResult();
    void failedExportIsReported();
    void overlongCellsAreCut();
    void nothingToOpenTheFileIsTold();
    void snapshotViewerTakesThePlace();
    void contractArchiveOfTheRow();

private:
    // Looks a child up by its object name and type through the fixture; the result is null when
    // nothing matches.
    template <typename T> T* w(const char* name) { return f->find<T>(QString::fromLatin1(name)); }
    // Selects a group's item by its position among the QRadioButtons found under that group
    // widget.
    void choose(const char* group, int item);
    // Status pane 3 holds the row count of the current result as text.
    QString pane() const { return f->window->statusText(3); }
    // SpeedButton9 is the export button, and every export test starts through this click.
    void exportClick() { QTest::mouseClick(w<QToolButton>("SpeedButton9"), Qt::LeftButton); }
    // Replaces whatever answers were left with the given ones, which the fake dialogs take in
    // order, one per question.
    void answer(std::initializer_list<bool> answers)
    {
        f->dialogs.answers.clear();
        for (bool a : answers)
            f->dialogs.answers.enqueue(a);
    }

    // Owns the application, installation, database, clock, dialogs and shell for one test; desk
    // points into its window and is valid only while it lives.
    std::unique_ptr<AppFixture> f;
    QueryDesk* desk = nullptr;
};

// The tables are filled before the business is opened, so the desk's first query already sees the
// rows.
void TestQueryDesk::init()
{
    f = std::make_unique<AppFixture>();
    querydata::fill(f->install.db());
    f->openBusiness(4);
    desk = w<QueryDesk>("Panel25");
    QVERIFY(desk && desk->isVisible());
}

// The item index follows the order in which findChildren returns the group's buttons.
void TestQueryDesk::choose(const char* group, int item)
{
    auto* g = w<QWidget>(group);
    QVERIFY(g);
    QList<QRadioButton*> items = g->findChildren<QRadioButton*>();
    QVERIFY(item < items.size());
    QTest::mouseClick(items[item], Qt::LeftButton);
}

// Showing business 0 and then 4 again must undo the earlier choices made in groups 5 and 6.
void TestQueryDesk::openingResetsTheChoices()
{
    choose("RadioGroup5", 0);
    choose("RadioGroup6", 0);
    QVERIFY(!desk->queryCode().isEmpty());
    f->openBusiness(0);
    f->openBusiness(4);
    for (const char* name : {"RadioGroup2", "RadioGroup3", "RadioGroup4", "RadioGroup5", "RadioGroup6", "RadioGroup7"})
        QCOMPARE(w<RadioGroup>(name)->currentIndex(), -1);
    QVERIFY(!w<QWidget>("RadioGroup6")->isEnabled());
    QVERIFY(!w<QWidget>("RadioGroup7")->isEnabled());
    QVERIFY(desk->queryCode().isEmpty());
    QCOMPARE(desk->result()->rowCount(), 0);
    // The placeholder picture is sys001.jpg in the installation's data folder, and both person
    // slots must show exactly its bytes.
    QFile person(QDir(f->install.dataPath()).filePath(QStringLiteral("sys001.jpg")));
    QVERIFY(person.open(QIODevice::ReadOnly));
    const QByteArray placeholder = person.readAll();
    QCOMPARE(w<PhotoSlot>("Image13")->bytes(), placeholder);
    QCOMPARE(w<PhotoSlot>("Image14")->bytes(), placeholder);
}

// Two vehicles are RUNNING, but the count is 1: only 苏A0003 is listed, because its renter R2 has a
// renter row while R9 has none.
void TestQueryDesk::choiceRunsQueryAndShowsCount()
{
    choose("RadioGroup2", 1); // 当前正租
    QCOMPARE(desk->queryCode(), QStringLiteral("T10_1_2"));
    QCOMPARE(pane(), QStringLiteral("1"));
    QCOMPARE(desk->renterNumber(), QStringLiteral("R2"));
    QCOMPARE(desk->plate(), QStringLiteral("苏A0003"));
    QVERIFY(!w<QWidget>("RadioGroup6")->isEnabled());
    QVERIFY(w<QWidget>("RadioGroup7")->isEnabled());
    QCOMPARE(w<QTableView>("DBGrid_lc")->currentIndex().row(), 0);

    // Another group's choice clears this one.
    choose("RadioGroup3", 0); // 自然情况
    QCOMPARE(w<RadioGroup>("RadioGroup2")->currentIndex(), -1);
    QCOMPARE(desk->queryCode(), QStringLiteral("T10_2_1"));
    // All five vehicles are in cheliangxinxi, so this choice lists five rows, and 苏A0001 comes
    // first.
    QCOMPARE(pane(), QStringLiteral("5"));
    QVERIFY(desk->renterNumber().isEmpty());
    QCOMPARE(desk->plate(), QStringLiteral("苏A0001"));

    // An empty result: count "0", nothing current, placeholders.
    f->clock.moment = QDateTime(QDate(2024, 3, 1), QTime(8, 0, 0));
    choose("RadioGroup2", 2); // 当前应归
    QCOMPARE(pane(), QStringLiteral("0"));
    QVERIFY(desk->plate().isEmpty());
    QVERIFY(desk->renterNumber().isEmpty());
}

void TestQueryDesk::rowChangeLoadsPhotosAndExportNames()
{
    // Both WAITTING vehicles are listed; only 苏A0002 has photo bytes.
    choose("RadioGroup2", 0); // 当前待租: 苏A0001 without photos, then 苏A0002
    QCOMPARE(desk->plate(), QStringLiteral("苏A0001"));
    QCOMPARE(desk->vehicleExportParts(), QStringList({"", ""}));
    QCOMPARE(desk->ownerExportParts(), QStringList({"", ""}));
    // The slot's bytes are taken while the row has no photo, and they serve as the vehicle
    // placeholder for the rest of this test.
    const QByteArray vehiclePlaceholder = w<PhotoSlot>("Image15")->bytes();
    QVERIFY(!vehiclePlaceholder.isEmpty());

    auto* grid = w<QTableView>("DBGrid_lc");
    grid->setFocus();
    // Key_Down moves the current row, and the desk reloads the photos and export name parts for
    // the new row.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(desk->plate(), QStringLiteral("苏A0002"));
    QCOMPARE(w<PhotoSlot>("Image15")->bytes(), querydata::vehiclePhoto());
    QCOMPARE(w<PhotoSlot>("Image37")->bytes(), querydata::vehiclePhoto());
    // This slot's column is null for 苏A0002, so it keeps the placeholder while the two filled
    // columns show the photo.
    QCOMPARE(w<PhotoSlot>("Image36")->bytes(), vehiclePlaceholder);
    QCOMPARE(w<PhotoSlot>("Image13")->bytes(), querydata::ownerPhoto());
    QCOMPARE(desk->vehicleExportParts(), QStringList({"苏A0002", "王二"}));
    QCOMPARE(desk->ownerExportParts(), QStringList({"王二", "苏A0002"}));

    // The vehicle slots export under the plate and owner name.
    QTemporaryDir dir;
    // The save dialog takes the queued name, and the export adds .jpg to it, as the check on the
    // file's existence shows.
    f->dialogs.files.enqueue(dir.filePath(QStringLiteral("汽车")));
    QTest::mouseClick(w<PhotoSlot>("Image38"), Qt::LeftButton);
    QCOMPARE(f->dialogs.calls.last().text, QStringLiteral("该汽车照片成功导出！    "));
    // The call before the success message carries the proposed file name, made from the slot's
    // prefix, the plate and the owner name.
    QCOMPARE(f->dialogs.calls.at(f->dialogs.calls.size() - 2).text, QStringLiteral("汽车_苏A0002_王二"));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("汽车.jpg"))));

    // Back up: the photos follow the row under the cursor.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(w<PhotoSlot>("Image15")->bytes(), vehiclePlaceholder);
    QCOMPARE(desk->vehicleExportParts(), QStringList({"", ""}));

    // 当前正租: the renter's photo and name parts.
    choose("RadioGroup2", 1);
    QCOMPARE(w<PhotoSlot>("Image14")->bytes(), querydata::renterPhoto());
    QCOMPARE(desk->renterExportParts(), QStringList({"钱二", "320000000000000002"}));
    // 人员信息: R1 has no photo, so no name parts.
    choose("RadioGroup4", 0);
    QCOMPARE(desk->renterNumber(), QStringLiteral("R1"));
    QCOMPARE(desk->renterExportParts(), QStringList({"", ""}));
    // Without a photo, clicking the slot must not open any dialog.
    const int calls = f->dialogs.calls.size();
    QTest::mouseClick(w<PhotoSlot>("Image14"), Qt::LeftButton);
    QCOMPARE(f->dialogs.calls.size(), calls); // nothing to export
}

void TestQueryDesk::periodChoice()
{
    choose("RadioGroup5", 1); // 结算信息
    QCOMPARE(desk->queryCode(), QStringLiteral("T10_4_2"));
    QVERIFY(w<QWidget>("RadioGroup6")->isEnabled());
    // The date parts come from the fixture's clock, 2024-03-05 09:30.
    QCOMPARE(desk->dateParts().yearMonth, QStringLiteral("202403"));
    QCOMPARE(desk->dateParts().date, QStringLiteral("20240305"));
    QCOMPARE(desk->dateParts().day, QStringLiteral("05"));
    // Two consignments have a take-back time: 苏A0002 today and 苏A0005 in February. The running one
    // (null) and the one with an empty time are left out.
    QCOMPARE(pane(), QStringLiteral("2"));

    choose("RadioGroup6", 2); // 今天
    // 今天 keeps only 苏A0002, taken back at 08:00 on 2024-03-05.
    QCOMPARE(desk->queryCode(), QStringLiteral("T10_4_2_1"));
    QCOMPARE(pane(), QStringLiteral("1"));
    QCOMPARE(desk->plate(), QStringLiteral("苏A0002"));
    QVERIFY(desk->renterNumber().isEmpty());

    // Changing the query kind clears group 6, so a period has to be chosen again.
    choose("RadioGroup5", 0); // 合同信息: the period is chosen again
    QCOMPARE(w<RadioGroup>("RadioGroup6")->currentIndex(), -1);
    choose("RadioGroup6", 0); // 当月
    QCOMPARE(desk->queryCode(), QStringLiteral("T10_4_1_1"));
    // Two rentals were made this month, 【租】202403010001 and 【租】202403020002, and R1's rental of
    // 苏A0001 is the first row.
    QCOMPARE(pane(), QStringLiteral("2"));
    QCOMPARE(desk->renterNumber(), QStringLiteral("R1"));
    QCOMPARE(desk->plate(), QStringLiteral("苏A0001"));
}

void TestQueryDesk::recordOfOperationsChoice()
{
    store::Database& db = f->window->database();
    // Rows already there (on a server, the signed-in manager's own).
    // The file makes the record's table with its first row.
    QVariant already = 0;
    // Only a server installation counts the rows already there; otherwise already stays 0.
    if (TempInstall::onServer())
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM caozuojilu"), {}, &already));
    // The three moments fall at 02-29 18:00, 03-04 08:00 and 03-05 09:00. With the clock at 03-05,
    // that gives 当月 2, 上月 1, 今天 1 and 昨天 1, as listed in periods.
    for (const QDateTime& moment : {QDateTime(QDate(2024, 2, 29), QTime(18, 0)), QDateTime(QDate(2024, 3, 4), QTime(8, 0)),
                                    QDateTime(QDate(2024, 3, 5), QTime(9, 0))}) {
        // Each record is appended and committed in a transaction of its own.
        store::Transaction tx(db);
        QVERIFY(store::appendRecord(db, {QStringLiteral("租车"), {QStringLiteral("【租】1")}, QStringLiteral("苏A0001"), {},
                                         moment}));
        QVERIFY(tx.commit());
    }
    choose("RadioGroup5", 2); // 操作记录
    QCOMPARE(desk->queryCode(), QStringLiteral("T10_4_3"));
    QCOMPARE(pane(), QString::number(already.toInt() + 3));
    if (already.toInt() == 0) // else the first row is the manager's own
        QCOMPARE(desk->plate(), QStringLiteral("苏A0001"));
    QVERIFY(w<QWidget>("RadioGroup6")->isEnabled());
    // Group 6's items in order are 当月, 上月, 今天 and 昨天, each paired with its expected count.
    const std::pair<int, const char*> periods[] = {{0, "2"}, {1, "1"}, {2, "1"}, {3, "1"}}; // 当月 上月 今天 昨天
    for (const auto& [item, rows] : periods) {
        choose("RadioGroup6", item);
        QCOMPARE(desk->queryCode(), QStringLiteral("T10_4_3_1"));
        QCOMPARE(pane(), QString::fromLatin1(rows));
    }
}

void TestQueryDesk::recordColumnsShowTheirTexts()
{
    // A return's row: a long command, two numbers, a plate and five amounts.
    store::Database& db = f->window->database();
    // The signed-in operator is changed only for the appended row, which takes its long name. The
    // operator saved here is put back before the query runs.
    const store::Operator before = store::signedIn();
    store::setSignedIn({QStringLiteral("欧阳晓明"), store::Role::Clerk, true});
    {
        store::Transaction tx(db);
        QVERIFY(store::appendRecord(
            db, {QStringLiteral("删除抓拍图片（车主）"), {QStringLiteral("【租】202403050001"), QStringLiteral("R000123")},
                 QStringLiteral("苏CA12345"),
                 {store::recordAmount(QStringLiteral("实收租金"), QStringLiteral("12800.00")),
                  store::recordAmount(QStringLiteral("应补租金"), QStringLiteral("800.00")),
                  store::recordAmount(QStringLiteral("应退押金"), QStringLiteral("3000.00")),
                  store::recordAmount(QStringLiteral("违章扣款"), QStringLiteral("200.00")),
                  store::recordAmount(QStringLiteral("车损扣款"), QStringLiteral("500.00"))},
                 QDateTime(QDate(2024, 3, 5), QTime(9, 0))}));
        QVERIFY(tx.commit());
    }
    store::setSignedIn(before);
    choose("RadioGroup5", 2); // 操作记录
    auto* grid = w<QTableView>("DBGrid_lc");
    const auto* model = qobject_cast<const queries::ResultModel*>(grid->model());
    QVERIFY(model && model->rowCount() > 0);
    // The appended row is checked as the last row of the result.
    const int row = model->rowCount() - 1;
    // Each titled column must be at least 7 pixels wider than the text of this row in the grid's
    // font.
    for (const char* title : {"时间", "操作员", "工作站", "操作", "单号", "车牌号码", "金额"}) {
        const int column = model->columnOf(QString::fromUtf8(title));
        const QString text = model->text(row, column);
        QVERIFY2(grid->columnWidth(column) > grid->fontMetrics().horizontalAdvance(text) + 6,
                 qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(title), text)));
    }
    // The hashes stay narrow.
    QVERIFY(grid->columnWidth(model->columnOf(QStringLiteral("前一散列")))
            < grid->fontMetrics().horizontalAdvance(model->text(row, QStringLiteral("本行散列"))));

    // Its export's columns are as wide as what they hold.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("操作记录.xlsx"));
    f->dialogs.files.enqueue(file);
    answer({true, false});
    exportClick();
    // The workbook must have one width entry per result column, and each width must cover its
    // widest cell.
    const QJsonObject widths = readColumnWidths(file);
    QCOMPARE(widths.size(), model->columnCount());
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        const QJsonArray wn = it.value().toArray();
        QVERIFY2(wn[0].toDouble() >= wn[1].toDouble(), qPrintable(it.key()));
    }

    // Another result keeps the grid's default widths.
    choose("RadioGroup5", 0); // 合同信息
    // Every column but the last must be back at the header's default size once a different query
    // is shown.
    for (int c = 0; c + 1 < model->columnCount(); ++c)
        QCOMPARE(grid->columnWidth(c), grid->horizontalHeader()->defaultSectionSize());
}

void TestQueryDesk::exchangeNotice()
{
    // Both items of group 7 give the same notice; this choice enables that group.
    choose("RadioGroup3", 1);
    choose("RadioGroup7", 0);
    choose("RadioGroup7", 1);
    const QString notice = QStringLiteral("如果本系统确实能适合您的需求     \n请联系开发者为您定制打印功能！");
    QCOMPARE(f->dialogs.texts(), QStringList({notice, notice}));
}

void TestQueryDesk::exportWritesWorkbook()
{
    // 当前待租 includes the two photo columns, and their cells export as "(照片)" when bytes are present
    // and as empty when not.
    choose("RadioGroup2", 0); // 当前待租, with photo columns
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("待租"));
    f->dialogs.files.enqueue(file);
    // Yes to the export question and yes to opening the finished file.
    answer({true, true});
    QStringList headers;
    connect(desk, &DeskPanel::headerRequested, this, [&headers](const QString& t) { headers << t; });
    exportClick();

    QCOMPARE(f->dialogs.texts(QStringLiteral("question")),
             QStringList({" 确定导出当前记录吗？ ", "    导出成功，现在打开吗？     "}));
    QCOMPARE(headers, QStringList({"以电子表格的形式导出检索数据", "输入检索数据的保存目录及文件名后稍等片该...",
                                   "正在导出，请稍等...", "导出成功！", "正在打开，请稍等...", ""}));
    QCOMPARE(f->shell.opened, QStringList({file + ".xlsx"}));
    // A name without an extension gets .xlsx. Listing hidden files too shows that no staged file
    // is left next to the workbook.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"待租.xlsx"}));

    const QJsonObject book = readWorkbook(file + ".xlsx");
    // The sheet is named after the grid's object name.
    QCOMPARE(book.value("sheets").toArray().at(0).toString(), QStringLiteral("DBGrid_lc"));
    const QJsonArray rows = book.value("rows").toArray();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(strings(rows[0]), QStringList({"车牌号码", "车主姓名", "车主手机", "车主家庭电话", "车辆照片", "车主照片"}));
    QCOMPARE(strings(rows[1]), QStringList({"苏A0001", "张一", "13900000001", "0510-1", "", ""}));
    QCOMPARE(strings(rows[2]), QStringList({"苏A0002", "王二", "13900000002", "0510-2", "(照片)", "(照片)"}));
    // The walk leaves the last record current, with its photos.
    QCOMPARE(w<QTableView>("DBGrid_lc")->currentIndex().row(), 1);
    QCOMPARE(desk->plate(), QStringLiteral("苏A0002"));
    QCOMPARE(w<PhotoSlot>("Image15")->bytes(), querydata::vehiclePhoto());

    // A name typed with its extension keeps it; an existing file is replaced.
    f->dialogs.files.enqueue(file + ".XLSX");
    answer({true, false});
    // The second export uses 租车记录, whose result has three rentals and a title row, hence four
    // rows.
    choose("RadioGroup4", 1); // 租车记录
    exportClick();
    // The answer "no" to opening leaves the list of opened files at one.
    QVERIFY(f->shell.opened.size() == 1);
    const QJsonArray again = readWorkbook(file + ".XLSX").value("rows").toArray();
    QCOMPARE(again.size(), 4);
    QCOMPARE(strings(again[0]).last(), QStringLiteral("合同编号"));
    QCOMPARE(strings(again[3]).last(), QStringLiteral("【租】202403010001"));
}

void TestQueryDesk::exportOfEmptyResultHasTitlesOnly()
{
    choose("RadioGroup5", 0);
    // No contract was made on 2024-03-04, so the result is empty.
    choose("RadioGroup6", 3); // 昨天: no contract of 2024-03-04
    QCOMPARE(pane(), QStringLiteral("0"));
    QTemporaryDir dir;
    f->dialogs.files.enqueue(dir.filePath(QStringLiteral("empty.xlsx")));
    answer({true, false});
    exportClick();
    const QJsonArray rows = readWorkbook(dir.filePath(QStringLiteral("empty.xlsx"))).value("rows").toArray();
    // An empty result still writes its title row, and afterwards the header is cleared.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(strings(rows[0]).first(), QStringLiteral("合同编号"));
    QCOMPARE(f->window->header(), QString());
}

void TestQueryDesk::exportCancelledOrNoResult()
{
    // No query chosen: the button does nothing.
    exportClick();
    QVERIFY(f->dialogs.calls.isEmpty());

    // Cancel at the question empties the header; cancel at the dialog keeps it.
    choose("RadioGroup3", 0);
    // A "no" to the first question stops the export and empties the header.
    answer({false});
    exportClick();
    QCOMPARE(f->dialogs.texts(QStringLiteral("question")).size(), 1);
    QCOMPARE(f->window->header(), QString());
    // With the queue used up, the question goes on to the save dialog; the queued file list is
    // empty, so the dialog is cancelled.
    exportClick(); // answered OK, then the save dialog is cancelled
    QCOMPARE(f->dialogs.texts(QStringLiteral("save")).size(), 1);
    // A cancelled save dialog leaves the header that asked for the file name and shows no message.
    QCOMPARE(f->window->header(), QStringLiteral("输入检索数据的保存目录及文件名后稍等片该..."));
    QVERIFY(f->dialogs.texts().isEmpty());

    // Another panel shown: nothing.
    f->openBusiness(0);
    const int calls = f->dialogs.calls.size();
    exportClick();
    QCOMPARE(f->dialogs.calls.size(), calls);
}

void TestQueryDesk::failedExportIsReported()
{
    choose("RadioGroup3", 1);
    QVERIFY(desk->result()->rowCount() > 1);
    // Row 0 is made current so the test can check that a failed export leaves it there.
    desk->grid()->setCurrentIndex(desk->result()->index(0, 0));
    QTemporaryDir dir;
    // The folders in this path do not exist, so the workbook cannot be written there.
    const QString file = dir.filePath(QStringLiteral("missing/folder/x.xlsx"));
    f->dialogs.files.enqueue(file);
    answer({true, true});
    exportClick();
    // Only the first question is asked; the warning replaces the question about opening the file.
    QCOMPARE(f->dialogs.texts(QStringLiteral("question")).size(), 1); // no success question
    QCOMPARE(f->dialogs.calls.last().kind, QStringLiteral("message"));
    QCOMPARE(f->dialogs.calls.last().icon, Dialogs::Icon::Warning);
    // The current row stays where it was.
    QCOMPARE(desk->grid()->currentIndex().row(), 0);
    QVERIFY(f->dialogs.calls.last().text.startsWith(QStringLiteral(" 无法写入电子表格文件：")));
    QVERIFY(!QFile::exists(file));
    QVERIFY(f->shell.opened.isEmpty());
    QCOMPARE(f->window->header(), QString());

    // A target that cannot be replaced (a folder of that name): the
    // workbook was written under its staged name, which is removed again.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("taken.xlsx"))));
    f->dialogs.files.enqueue(dir.filePath(QStringLiteral("taken")));
    answer({true});
    exportClick();
    QVERIFY(f->dialogs.calls.last().text.startsWith(QStringLiteral(" 无法写入电子表格文件：")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestQueryDesk::overlongCellsAreCut()
{
    // One renter's address is longer than a spreadsheet cell holds; the
    // other's is exactly as long as one holds.
    const QString overlong = QString(40000, QLatin1Char('x'));
    const QString atLimit = QStringLiteral("汉").repeated(32767);
    QVERIFY(f->install.db().exec(QStringLiteral("UPDATE zucherenxinxi SET 现居地点 = ? WHERE 租车人编号 = ?"),
                                 {overlong, QStringLiteral("R1")}));
    QVERIFY(f->install.db().exec(QStringLiteral("UPDATE zucherenxinxi SET 现居地点 = ? WHERE 租车人编号 = ?"),
                                 {atLimit, QStringLiteral("R2")}));
    choose("RadioGroup4", 0); // 租车人信息
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("租车人.xlsx"));
    f->dialogs.files.enqueue(file);
    answer({true, false});
    exportClick();

    // Only one cell is cut. It is reported as sheet row 2, since row 1 holds the titles and R1
    // comes next.
    QCOMPARE(f->dialogs.texts(QStringLiteral("question")).last(),
             QStringLiteral("第2行“现居地点”共1个单元格超过电子表格每格32767个字符的上限，只导出了前32767个字符。\n"
                            "    导出成功，现在打开吗？     "));
    QVERIFY(f->dialogs.texts().isEmpty());
    const QJsonArray rows = readWorkbook(file).value("rows").toArray();
    QCOMPARE(rows.size(), 3);
    const int address = strings(rows[0]).indexOf(QStringLiteral("现居地点"));
    QVERIFY(address >= 0);
    QCOMPARE(strings(rows[1]).first(), QStringLiteral("R1"));
    QCOMPARE(strings(rows[1]).at(address), overlong.left(32767));
    QCOMPARE(strings(rows[2]).first(), QStringLiteral("R2"));
    QCOMPARE(strings(rows[2]).at(address), atLimit);
    // R2's cell after the address still holds R2's phone, so cutting a cell does not shift the
    // cells after it.
    QCOMPARE(strings(rows[2]).at(address + 1), QStringLiteral("0510-22"));
}

void TestQueryDesk::nothingToOpenTheFileIsTold()
{
    choose("RadioGroup3", 1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.xlsx"));
    f->dialogs.files.enqueue(file);
    answer({true, true});
    // The shell answers as if no program handles the spreadsheet type.
    f->shell.answer = {Shell::Failure::NoHandler,
                       QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")};
    exportClick();
    QCOMPARE(f->shell.opened, QStringList{file});
    // The message shows the file's native path together with an install hint, and the workbook
    // stays on disk.
    QCOMPARE(f->dialogs.texts(),
             QStringList{QStringLiteral("无法打开“%1”：系统中没有能打开电子表格的程序。\n"
                                        "请安装电子表格程序，例如 libreoffice-calc（sudo apt install libreoffice-calc）。")
                             .arg(QDir::toNativeSeparators(file))});
    QCOMPARE(f->dialogs.calls.last().icon, Dialogs::Icon::Warning);
    QCOMPARE(f->window->header(), QString());
    QVERIFY(QFile::exists(file));

    // The archived page of a row: no PDF viewer is told the same way.
    QVERIFY(printing::archivePage(QStringLiteral("【存】202403050001_车辆代存代租合同书"),
                                  [](QPainter& p, double) { p.drawText(10, 10, QStringLiteral("页")); })
                .isEmpty());
    choose("RadioGroup5", 1);
    // The archive action's PDF meets the same missing-handler answer and ends with the PDF viewer
    // hint.
    f->shell.answer = {Shell::Failure::NoHandler, QStringLiteral("application/pdf")};
    desk->archiveAction()->trigger();
    QVERIFY(f->dialogs.texts().last().endsWith(QStringLiteral("请安装PDF阅读器，例如 evince（sudo apt install evince）。")));
}

void TestQueryDesk::snapshotViewerTakesThePlace()
{
    choose("RadioGroup5", 0);
    choose("RadioGroup6", 0);
    // Showing the viewer clears every choice, empties the result and turns off export, which the
    // click below checks.
    desk->showSnapshotViewer();
    QVERIFY(desk->snapshotHost()->isVisible());
    for (const char* name : {"RadioGroup2", "RadioGroup3", "RadioGroup4", "RadioGroup5", "RadioGroup6"})
        QCOMPARE(w<RadioGroup>(name)->currentIndex(), -1);
    QVERIFY(!w<QWidget>("RadioGroup6")->isEnabled());
    QCOMPARE(desk->result()->rowCount(), 0);
    QVERIFY(desk->plate().isEmpty() && desk->renterNumber().isEmpty());
    exportClick();
    QVERIFY(f->dialogs.calls.isEmpty());

    // A query choice hides the viewer again and tells it so.
    int hidden = 0;
    // Counts the viewer's hidden signal, which a query choice must emit exactly once.
    connect(desk, &QueryDesk::snapshotViewerHidden, this, [&hidden] { ++hidden; });
    choose("RadioGroup2", 0);
    QVERIFY(!desk->snapshotHost()->isVisible());
    QCOMPARE(hidden, 1);
    QCOMPARE(pane(), QStringLiteral("2"));
}

void TestQueryDesk::contractArchiveOfTheRow()
{
    // Archives a one-word page under the given name, dated the given number of days ago.
    const auto archive = [](const QString& name, int daysOld) {
        QVERIFY(printing::archivePage(name, [](QPainter& p, double) { p.drawText(10, 10, QStringLiteral("页")); },
                                      QDateTime::currentDateTime().addDays(-daysOld))
                    .isEmpty());
    };
    archive(QStringLiteral("【存】202403050001_车辆代存代租合同书"), 3);
    archive(QStringLiteral("【存】202403050001_车辆代存代租合同数据结算报告"), 1);
    // This number has the first record's number as its prefix, but the "_" after the number keeps
    // it from matching that record.
    archive(QStringLiteral("【存】2024030500012_车辆代存代租合同书"), 0); // another record's number
    QAction* open = desk->archiveAction();
    // With no row current, there is nothing to open.
    QVERIFY(!open->isEnabled());

    // Settled consignments: the first row has two pages, the newest opens
    // through an owner-only copy of the encrypted archive's page.
    choose("RadioGroup5", 1);
    QCOMPARE(desk->recordNumber(), QStringLiteral("【存】202403050001"));
    QVERIFY(open->isEnabled());
    open->trigger();
    // The newer page, the one-day-old settlement report, is copied into the view folder under its
    // archive name.
    const QString copy =
        QDir(printing::viewFolder()).filePath(QStringLiteral("【存】202403050001_车辆代存代租合同数据结算报告.pdf"));
    QCOMPARE(f->shell.opened, QStringList{copy});
    // The copy may not be readable or writable by the group or by others.
    QCOMPARE(int(QFileInfo(copy).permissions()
                 & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)),
             0);
    QFile page(copy);
    QVERIFY(page.open(QIODevice::ReadOnly));
    // The copy's bytes equal the archived PDF of findArchived's first entry, which is therefore
    // that newest page.
    QCOMPARE(page.readAll(), printing::archivedPdf(printing::findArchived(QStringLiteral("【存】202403050001_")).first().id));
    QVERIFY(f->dialogs.calls.isEmpty());

    // A row without printed pages tells the operator.
    desk->grid()->setCurrentIndex(desk->result()->index(1, 0));
    QCOMPARE(desk->recordNumber(), QStringLiteral("【存】202401200003"));
    open->trigger();
    // No new file is opened; the operator is told that the record has no archived pages.
    QCOMPARE(f->shell.opened.size(), 1);
    QCOMPARE(f->dialogs.texts(), QStringList{QStringLiteral("记录【存】202401200003没有已打印的合同存档！    ")});

    // Rows without a record number offer nothing.
    choose("RadioGroup4", 0);
    QVERIFY(desk->recordNumber().isEmpty());
    QVERIFY(!open->isEnabled());
}

// Creates the application object that the fixture's widgets need and runs the slots in order, with
// init and cleanup around each one.
QTEST_MAIN(TestQueryDesk)
#include "tst_querydesk.moc"
