/*
 * Tests the query result layer: period texts, standing query definitions, the ResultModel that
 * reads rows on demand and walks them for export, the grid's cell delegate and ResultHeader, and
 * the workbook export's progress, cancellation, failure and file-mode handling. Most data tests
 * build a TempInstall, fill its database with querydata::fill, open a ResultModel on
 * standingQuery(code, …), and compare texts looked up by column title. The widget tests paint a
 * QTableView and compare it with a plain one or with its own background colour. The umask test
 * changes a process-wide setting and restores it before checking the result.
 */
#include "periodtext.h"
#include "querydata.h"
#include "resultheader.h"
#include "resultmodel.h"
#include "celldelegate.h"
#include "eventcount.h"
#include "conventions.h"
#include "standingqueries.h"
#include "tempinstall.h"
#include "workbookexport.h"

#include <QDir>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTest>

#include <sys/stat.h>

using namespace queries;

namespace {

// Fixed clock handed to standingQuery so that time-based results do not depend on when the test
// runs; the overdue row due at 09:29:59 is one second before this instant.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 30, 0));

// Returns the column's texts in row order, looked up by title. An empty result gives an empty
// list, which joins to "", as in the last standingQueries row.
QStringList column(const ResultModel& m, const QString& title)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.text(r, title);
    return out;
}

} // namespace

class TestQueryResults : public QObject {
    Q_OBJECT
private slots:
    void periodTexts_data();
    void periodTexts();
    void standingQueries_data();
    void standingQueries();
    void dueTimesReadAsTheParserReadsThem();
    void cellsStayInsideTheirBoxes();
    void headerMeasuresFollowTheTitles();
    void rowChangeLeavesTheHeaderAlone_data();
    void rowChangeLeavesTheHeaderAlone();
    void currentRowColumns_data();
    void currentRowColumns();
    void photoColumnsShowMarker();
    void rowsAreReadOnDemand();
    void cancelledExportLeavesNoFile();
    void unreadableRowsReportedOnce();
    void workbookFollowsUmask_data();
    void workbookFollowsUmask();
    void cellsCutAtTheLimit_data();
    void cellsCutAtTheLimit();
};

// Choices 0 and 1 give yyyyMM and choices 2 and 3 give yyyyMMdd; -1 gives an empty text. The cases
// cover year rollback (January 2024 gives 202312), a previous month with no 31st (31 March gives
// 202402) and a leap day (1 March 2024 gives 20240229).
void TestQueryResults::periodTexts_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    QTest::newRow("当月") << 0 << QDate(2024, 3, 5) << "202403";
    QTest::newRow("上月 in January") << 1 << QDate(2024, 1, 15) << "202312";
    QTest::newRow("上月 in October") << 1 << QDate(2024, 10, 31) << "202409";
    QTest::newRow("上月 on the 31st of March") << 1 << QDate(2024, 3, 31) << "202402";
    QTest::newRow("今天") << 2 << QDate(2024, 3, 5) << "20240305";
    QTest::newRow("昨天 over a leap day") << 3 << QDate(2024, 3, 1) << "20240229";
    QTest::newRow("昨天 on New Year's day") << 3 << QDate(2024, 1, 1) << "20231231";
    QTest::newRow("no choice") << -1 << QDate(2024, 1, 1) << "";
}

void TestQueryResults::periodTexts()
{
    QFETCH(int, choice);
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QCOMPARE(periodText(choice, today), text);
}

// Each row holds a query code, an optional period text, the expected titles joined by spaces, a
// key column, and that column's expected texts joined by "|". This checks both which rows appear
// and the order they appear in.
void TestQueryResults::standingQueries_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("titles");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("values");

    // Shared title lists. The 4_1 and 4_2 codes append operator columns to them.
    const QString consignments = "序号 车牌号码 送车时间 起点码表数 取走时间 终点码表数 租赁里程 租赁金额 提取比例 结算费用 备注1 备注2";
    const QString rentals = "合同编号 车牌号码 租车人编号 租车人姓名 开走时间 应回时间 开始码表数 行驶证_随车 运营证_随车 "
                            "保单证_随车 码表指数_提醒 燃油类型_提醒 计费单位 租用时间 单位计费 规定里程 超程单价 超时单价 "
                            "预收租金 规则_时 规则_分 行驶证_交回 运营证_交回 保单证_交回 超限里程 超程计费 超限时间 超时计费 "
                            "优惠金额 违章扣款 车损扣款 应收租金 实收租金 应补租金 应退押金 结束码表数 归还时间 说明事项 结算时间";

    QTest::newRow("当前待租: waiting only, by plate")
        << "T10_1_1" << "" << "车牌号码 车主姓名 车主手机 车主家庭电话 车辆照片 车主照片" << "车牌号码" << "苏A0001|苏A0002";
    QTest::newRow("当前正租: a renter that is missing leaves the vehicle out")
        << "T10_1_2" << ""
        << "车牌号码 当前租车人编号 姓名 本人手机 联系电话 车主姓名 车主手机 车主家庭电话 车辆照片 车主照片" << "姓名" << "钱二";
    QTest::newRow("当前应归: one second past is listed, one second ahead is not")
        << "T10_1_3" << "" << "车牌号码 租车人姓名 本人手机 联系电话 应回时间 开走时间 归还时间 租车人编号 合同编号"
        << "应回时间" << "2024-03-05 09:29:59";
    QTest::newRow("自然情况: every vehicle")
        << "T10_2_1" << ""
        << "车牌号码 车主姓名 行驶证号 汽车类型 汽车品牌 汽车型号 车身主色 燃油类型 使用年限 保单证号 车辆照片 车主照片"
        << "行驶证号" << "XS1|XS2|XS3|XS4|XS5";
    QTest::newRow("存车记录: by plate") << "T10_2_2" << "" << consignments << "车牌号码" << "苏A0001|苏A0002|苏A0003|苏A0005";
    QTest::newRow("存车历史: by serial")
        << "T10_2_3" << "" << consignments << "序号"
        << "【存】202401200003|【存】202402100002|【存】202402280004|【存】202403050001";
    QTest::newRow("人员信息: by renter number")
        << "T10_3_1" << ""
        << "租车人编号 姓名 性别 身份证号 驾驶证号 现居地点 联系电话 本人手机 租车人照片 初次登记日期 最后登记日期"
        << "租车人编号" << "R1|R2";
    QTest::newRow("租车记录: by renter number")
        << "T10_3_2" << ""
        << "租车人编号 租车人姓名 车牌号码 开走时间 归还时间 行驶证_随车 行驶证_交回 运营证_随车 运营证_交回 保单证_随车 "
           "保单证_交回 合同编号"
        << "合同编号" << "【租】202403020002|【租】202402150003|【租】202403010001";
    QTest::newRow("租赁信息: by plate, then the start")
        << "T10_3_3" << ""
        << "车牌号码 租车人姓名 开走时间 归还时间 合同编号 租车人编号 行驶证_随车 行驶证_交回 运营证_随车 运营证_交回 "
           "保单证_随车 保单证_交回"
        << "合同编号" << "【租】202402150003|【租】202403020002|【租】202403010001";
    QTest::newRow("合同信息: by contract number")
        << "T10_4_1" << "" << rentals + " 经办人 还车经办人" << "合同编号" << "【租】202402150003|【租】202403010001|【租】202403020002";
    QTest::newRow("结算信息: taken back only, not null, not empty")
        << "T10_4_2" << "" << consignments + " 结算经办人" << "车牌号码" << "苏A0002|苏A0005";
    QTest::newRow("合同信息 of a month, by plate")
        << "T10_4_1_1" << "202403" << rentals + " 经办人 还车经办人" << "合同编号" << "【租】202403020002|【租】202403010001";
    QTest::newRow("结算信息 of today: the serial holds the date")
        << "T10_4_2_1" << "20240305" << consignments + " 结算经办人" << "序号" << "【存】202403050001";
    // Expects zero rows, not a failure to open: open is verified, and an empty column joins to "".
    QTest::newRow("结算信息 of a month without hand-backs")
        << "T10_4_2_1" << "202402" << consignments + " 结算经办人" << "序号" << "";
}

void TestQueryResults::dueTimesReadAsTheParserReadsThem()
{
    // The overdue list reads due times digit by digit; it must take and
    // refuse exactly what the general parser does, to the second.
    const char* texts[] = {"2024-03-05 09:29:59", " 2024-03-05 09:29:59 ", "2024-02-29 23:59:59", "2023-02-29 10:00:00",
                           "2024-13-01 10:00:00", "2024-03-05 24:00:00", "2024-03-05 09:60:00", "2024-3-5 9:29:59",
                           "2024-03-05", "2024-03-05T09:29:59", "２０２４-03-05 09:29:59", "", "abc"};
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        // For every text, parseWallClock must succeed exactly when parseDateTimeText gives a valid
        // QDateTime, and both must then agree on date and time. The inputs cover padding spaces,
        // 29 February in leap and non-leap years, out-of-range month, hour and minute, unpadded
        // fields, a bare date, the ISO 'T' separator, full-width digits, empty text and non-date
        // text.
        const QDateTime parsed = store::parseDateTimeText(text);
        QDate date;
        QTime time;
        const bool read = store::parseWallClock(text, &date, &time);
        QCOMPARE(read, parsed.isValid());
        if (read) {
            QCOMPARE(date, parsed.date());
            QCOMPARE(time, parsed.time());
        }
    }
}

void TestQueryResults::cellsStayInsideTheirBoxes()
{
    // A text wider than its cell is cut inside it, and a text with line
    // breaks stays on its row: nothing is painted into the neighbours.
    QStandardItemModel model(3, 2);
    // Column 0 is 80 px wide, so this text overflows it. The empty column 1 to its right must stay
    // blank.
    model.setItem(0, 0, new QStandardItem(QStringLiteral("苏A12345 一段很长很长很长很长的说明事项")));
    // Three lines in one cell, while rows are one font line plus 6 px tall, so the second and
    // third lines would reach row 2 unless they are clipped.
    model.setItem(1, 0, new QStandardItem(QStringLiteral("第一行\n第二行\n第三行")));
    QTableView grid;
    grid.setModel(&model);
    grid.setItemDelegate(new queries::CellDelegate(&grid));
    // Wrapping, grid lines, selection and focus are off so that cell text is the only thing that
    // can differ from the ground colour.
    grid.setWordWrap(false);
    grid.setShowGrid(false);
    grid.setSelectionMode(QAbstractItemView::NoSelection);
    grid.setFocusPolicy(Qt::NoFocus);
    // Without stretching, the columns keep exactly the 80 and 120 px set below.
    grid.horizontalHeader()->setStretchLastSection(false);
    grid.setColumnWidth(0, 80);
    grid.setColumnWidth(1, 120);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
    grid.resize(320, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QImage shot = grid.viewport()->grab().toImage();
    // Cells that hold no text are all one colour (their row's ground).
    auto blank = [&shot](const QRect& cell) {
        // The ground colour is taken at the cell's centre, so a cell passes only if every pixel in
        // its rectangle matches that one colour.
        const QColor ground = shot.pixelColor(cell.center());
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (shot.pixelColor(x, y) != ground)
                    return false;
        return true;
    };
    auto cell = [&grid](int row, int column) {
        // Inset by one pixel at the top and left and two at the right and bottom, so edge pixels
        // shared with neighbouring cells are not tested.
        return grid.visualRect(grid.model()->index(row, column)).adjusted(1, 1, -2, -2);
    };
    QVERIFY(!blank(cell(0, 0)));
    QVERIFY(!blank(cell(1, 0)));
    // (0,1) sits right of the overflowing text, (1,1) beside the multi-line text and (2,0) below
    // it; all three must be untouched.
    QVERIFY(blank(cell(0, 1)));
    QVERIFY(blank(cell(1, 1)));
    QVERIFY(blank(cell(2, 0)));
}

void TestQueryResults::standingQueries()
{
    QFETCH(QString, code);
    QFETCH(QString, period);
    QFETCH(QString, titles);
    QFETCH(QString, key);
    QFETCH(QString, values);

    TempInstall install;
    querydata::fill(install.db());
    QVERIFY(prepareRecord(install.db()));
    ResultModel m;
    // Opened with kNow so that the overdue row is judged against a fixed instant.
    QVERIFY(m.open(&install.db(), standingQuery(code, period, kNow)));
    QCOMPARE(m.code(), code);
    QCOMPARE(m.titles().join(QLatin1Char(' ')), titles);
    QCOMPARE(column(m, key).join(QLatin1Char('|')), values);

    // The export's single pass gives the same rows and texts as the grid.
    int rows = 0;
    // walk hands each row's raw UTF-8 texts to the callback. Comparing them column by column with
    // text(row, c) checks that export and grid show the same content.
    QVERIFY(m.walk([&](int row, const QList<QByteArray>& texts) {
        QStringList grid, walked;
        for (int c = 0; c < m.columnCount(); ++c) {
            grid << m.text(row, c);
            walked << QString::fromUtf8(texts.value(c));
        }
        // QCOMPARE returns from its enclosing function when it fails. Wrapping it in an
        // immediately invoked void lambda lets it sit inside this bool-returning callback.
        [&] { QCOMPARE(walked, grid); }();
        // Returns true only while rows arrive as 0, 1, 2…, and counts them for the rowCount check
        // below.
        return row == rows++;
    }));
    QCOMPARE(rows, m.rowCount());
}

void TestQueryResults::cancelledExportLeavesNoFile()
{
    TempInstall install;
    querydata::fill(install.db());
    QVERIFY(prepareRecord(install.db()));
    ResultModel m;
    QVERIFY(m.open(&install.db(), standingQuery(QStringLiteral("T10_4_1"))));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.xlsx"));
    // The callback returns true only when done is 0, so the export stops at its first report after
    // any progress. The directory must then hold no file at all.
    ExportOutcome o = exportWorkbook(m, QStringLiteral("DBGrid_lc"), file, [](int done, int) { return done == 0; });
    QVERIFY(o.cancelled);
    QVERIFY(!o.ok);
    // QDir::Hidden also lists dot-prefixed files, so a leftover temporary file would fail this
    // check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Finished, the workbook replaces an earlier file of that name.
    QFile old(file);
    // An existing file with the target name checks that a finished export replaces it.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QList<int> steps;
    o = exportWorkbook(m, QStringLiteral("DBGrid_lc"), file, [&steps](int done, int total) {
        steps << done << total;
        return true;
    });
    QVERIFY(o.ok);
    // The last report has done equal to total. The fixture gives T10_4_1 three contracts, as
    // standingQueries expects, hence {3, 3}.
    QCOMPARE(steps.mid(steps.size() - 2), QList<int>({3, 3}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"x.xlsx"}));
    // Far more than the 3 bytes of "old", so the file now holds the workbook.
    QVERIFY(QFileInfo(file).size() > 1000);
}

// Each code maps to the title of the column holding the renter number and the one holding the
// plate. An empty title means the result has no such column; an empty code gives both empty.
void TestQueryResults::currentRowColumns_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("renter");
    QTest::addColumn<QString>("plate");
    QTest::newRow("当前待租") << "T10_1_1" << "" << "车牌号码";
    QTest::newRow("当前正租") << "T10_1_2" << "当前租车人编号" << "车牌号码";
    QTest::newRow("当前应归") << "T10_1_3" << "租车人编号" << "车牌号码";
    QTest::newRow("存车历史") << "T10_2_3" << "" << "车牌号码";
    QTest::newRow("人员信息") << "T10_3_1" << "租车人编号" << "";
    QTest::newRow("合同信息 of a period") << "T10_4_1_1" << "租车人编号" << "车牌号码";
    QTest::newRow("结算信息 of a period") << "T10_4_2_1" << "" << "车牌号码";
    QTest::newRow("no code") << "" << "" << "";
}

void TestQueryResults::currentRowColumns()
{
    QFETCH(QString, code);
    QFETCH(QString, renter);
    QFETCH(QString, plate);
    QCOMPARE(renterColumnOf(code), renter);
    QCOMPARE(plateColumnOf(code), plate);
}

void TestQueryResults::photoColumnsShowMarker()
{
    TempInstall install;
    querydata::fill(install.db());
    ResultModel m;
    QVERIFY(m.open(&install.db(), standingQuery(QStringLiteral("T10_2_1"))));
    // The fixture's five vehicles show photoMarker() only in the second row for both photo
    // columns; the other cells are empty.
    QCOMPARE(column(m, QStringLiteral("车辆照片")), QStringList({"", ResultModel::photoMarker(), "", "", ""}));
    QCOMPARE(column(m, QStringLiteral("车主照片")), QStringList({"", ResultModel::photoMarker(), "", "", ""}));
    QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(), true);
    // Header titles are bold, and result cells cannot be edited.
    QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
}

void TestQueryResults::rowsAreReadOnDemand()
{
    TempInstall install;
    store::Database& db = install.db();
    {
        // All 3000 inserts go in one transaction, which must commit before the model opens the
        // table.
        store::Transaction t(db);
        // Row i gets contract 【租】 plus i padded to five digits and renter N plus (2999 - i) padded
        // to four digits. Sorting by renter therefore reverses insertion order, so result row r
        // holds contract 2999 - r: row 2999 holds 00000 and row 0 holds 02999.
        for (int i = 0; i < 3000; ++i)
            querydata::insert(db, QStringLiteral("zuchejilu"), querydata::split("合同编号 租车人编号 车牌号码"),
                              {QStringLiteral("【租】%1").arg(i, 5, 10, QLatin1Char('0')),
                               QStringLiteral("N%1").arg(2999 - i, 4, 10, QLatin1Char('0')), QStringLiteral("苏B1")});
        QVERIFY(t.commit());
    }
    ResultModel m;
    QVERIFY(m.open(&db, standingQuery(QStringLiteral("T10_3_2"))));
    QCOMPARE(m.rowCount(), 3000);
    // The row count is known before any page is read.
    QCOMPARE(m.pagesRead(), 0);
    // The last row by renter number is the first contract written.
    QCOMPARE(m.text(2999, QStringLiteral("合同编号")), QStringLiteral("【租】00000"));
    // Row 2998 lies on the same page as row 2999, so no new page is read.
    QCOMPARE(m.text(2998, QStringLiteral("租车人编号")), QStringLiteral("N2998"));
    QCOMPARE(m.pagesRead(), 1);
    // Row 0 is on a different page, which raises the count to 2.
    QCOMPARE(m.text(0, QStringLiteral("合同编号")), QStringLiteral("【租】02999"));
    QCOMPARE(m.pagesRead(), 2);

    // A walk sees every row in order and leaves the grid's pages alone.
    int rows = 0;
    bool ordered = true;
    QByteArray previous;
    QVERIFY(m.walk([&](int row, const QList<QByteArray>& texts) {
        // Column 0 of T10_3_2 is the renter number, N0000 through N2999. Its bytes must rise
        // strictly from row to row, and the row indices must arrive in sequence.
        ordered = ordered && row == rows && texts.value(0) > previous;
        previous = texts.value(0);
        ++rows;
        return true;
    }));
    QCOMPARE(rows, 3000);
    QVERIFY(ordered);
    // The walk does not go through the grid's pages, so the count stays at 2.
    QCOMPARE(m.pagesRead(), 2);
}

void TestQueryResults::unreadableRowsReportedOnce()
{
    TempInstall install;
    querydata::fill(install.db());
    ResultModel m;
    QVERIFY(m.open(&install.db(), standingQuery(QStringLiteral("T10_2_3"))));
    // The spy is attached before the failure is set up so that no emission is missed.
    QSignalSpy failed(&m, &ResultModel::readFailed);
    // Dropping the table after open makes every later page read fail.
    QVERIFY(install.db().exec(QStringLiteral("DROP TABLE cunquchejilu")));
    // A failed read gives an empty text. Two failed reads still count as one report below.
    QCOMPARE(m.text(0, 0), QString());
    QCOMPARE(m.text(3, 1), QString());
    QVERIFY(failed.wait(2000));
    // Delivers anything still queued after the first emission, so a second report would be
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("cunquchejilu")));
    // The export reports the failure as well.
    QTemporaryDir dir;
    // With no progress callback, the export still meets the failure, names the table in its error
    // and leaves no file behind.
    const ExportOutcome o = exportWorkbook(m, QStringLiteral("DBGrid_lc"), dir.filePath(QStringLiteral("x.xlsx")));
    QVERIFY(!o.ok);
    QVERIFY(o.error.contains(QStringLiteral("cunquchejilu")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestQueryResults::workbookFollowsUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<int>("mode");
    // The expected mode is 0666 with the mask's bits cleared: 077 gives 0600, 027 gives 0640 and
    // 022 gives 0644. Replacing an existing 0644 file under 077 still gives 0600, so the earlier
    // file's mode is not kept.
    QTest::newRow("077, new file") << 077 << false << 0600;
    QTest::newRow("077, replacing a 0644 file") << 077 << true << 0600;
    QTest::newRow("027") << 027 << false << 0640;
    QTest::newRow("022") << 022 << false << 0644;
}

void TestQueryResults::workbookFollowsUmask()
{
    QFETCH(int, mask);
    QFETCH(bool, replacing);
    QFETCH(int, mode);
    TempInstall install;
    querydata::fill(install.db());
    ResultModel m;
    QVERIFY(m.open(&install.db(), standingQuery(QStringLiteral("T10_3_1")))); // renters, with identity numbers
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("租车人.xlsx"));
    if (replacing) {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // umask is process-wide. It is restored right after the export and before any check, so a
    // failing check cannot leave it changed.
    const mode_t before = ::umask(mode_t(mask));
    const ExportOutcome o = exportWorkbook(m, QStringLiteral("DBGrid_lc"), file);
    ::umask(before);
    QVERIFY2(o.ok, qPrintable(o.error));
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    QCOMPARE(int(st.st_mode & 07777), mode);
}

void TestQueryResults::cellsCutAtTheLimit_data()
{
    // fitCell keeps at most kCellLimit UTF-16 units and never splits a surrogate pair. 汉 is three
    // UTF-8 bytes but one UTF-16 unit, so the limit counts units, not bytes. "pair ends at the
    // limit" fills exactly kCellLimit units and cuts only the trailing a. "pair across the limit"
    // would need one unit too many, so the whole pair is dropped.
    const QString a(1, QLatin1Char('a'));
    const QString han = QStringLiteral("汉");
    const QString face = QStringLiteral("\U0001F600"); // two UTF-16 units
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << "张三" << "张三" << false;
    QTest::newRow("ASCII at the limit") << a.repeated(kCellLimit) << a.repeated(kCellLimit) << false;
    QTest::newRow("ASCII over the limit") << a.repeated(40000) << a.repeated(kCellLimit) << true;
    QTest::newRow("Chinese at the limit") << han.repeated(kCellLimit) << han.repeated(kCellLimit) << false;
    QTest::newRow("Chinese over the limit") << han.repeated(kCellLimit + 1) << han.repeated(kCellLimit) << true;
    QTest::newRow("pair ends at the limit") << a.repeated(kCellLimit - 2) + face + a
                                            << a.repeated(kCellLimit - 2) + face << true;
    QTest::newRow("pair across the limit") << a.repeated(kCellLimit - 1) + face
                                           << a.repeated(kCellLimit - 1) << true;
    // 16383 pairs is 32766 UTF-16 units, which must still fit within kCellLimit, as checked below.
    QTest::newRow("pairs only") << face.repeated(20000) << face.repeated(16383) << true;
}

void TestQueryResults::cellsCutAtTheLimit()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QFETCH(bool, cut);
    // Starts as the opposite of the expected value, so the check fails unless fitCell sets the
    // flag itself.
    bool wasCut = !cut;
    const QByteArray fitted = fitCell(text.toUtf8(), &wasCut);
    QCOMPARE(wasCut, cut);
    QCOMPARE(QString::fromUtf8(fitted), cell);
    QVERIFY(QString::fromUtf8(fitted).size() <= kCellLimit);
}

void TestQueryResults::headerMeasuresFollowTheTitles()
{
    // The grid's header keeps its sections' measures by title and font:
    // they must be Qt's own, for a result's titles and for the next
    // result's, asked again.
    QStandardItemModel model(0, 3);
    QTableView kept, plain;
    kept.setHorizontalHeader(new queries::ResultHeader(&kept));
    kept.setModel(&model);
    plain.setModel(&model);
    QFont bold;
    bold.setBold(true);
    const QList<QStringList> results = {{QStringLiteral("车牌号码"), QStringLiteral("合同编号"), QStringLiteral("备注")},
                                        {QStringLiteral("备注"), QStringLiteral("租车人姓名及身份证号"), QStringLiteral("车牌号码")}};
    for (int pass = 0; pass < 2; ++pass)
        for (const QStringList& titles : results) {
            for (int c = 0; c < titles.size(); ++c) {
                model.setHeaderData(c, Qt::Horizontal, titles[c]);
                // 车牌号码 plain in the first result, bold in the second.
                const int boldColumn = titles == results[0] ? 1 : 2;
                model.setHeaderData(c, Qt::Horizontal, c == boldColumn ? QVariant(bold) : QVariant(), Qt::FontRole);
            }
            for (int c = 0; c < titles.size(); ++c)
                QCOMPARE(kept.horizontalHeader()->sectionSizeHint(c), plain.horizontalHeader()->sectionSizeHint(c));
            QCOMPARE(kept.horizontalHeader()->sizeHint(), plain.horizontalHeader()->sizeHint());
        }
}

void TestQueryResults::rowChangeLeavesTheHeaderAlone_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("many rows") << 5;
    // The only row chosen: its columns are wholly selected.
    QTest::newRow("one row") << 1;
}

void TestQueryResults::rowChangeLeavesTheHeaderAlone()
{
    // A new current row (the whole row selected) repaints nothing of the
    // grid's header, which shows the same pixels as Qt's own header then.
    QFETCH(int, rows);
    QStandardItemModel model(rows, 3);
    for (int c = 0; c < 3; ++c)
        model.setHeaderData(c, Qt::Horizontal, QStringLiteral("标题%1").arg(c));
    QTableView kept, plain;
    kept.setHorizontalHeader(new queries::ResultHeader(&kept));
    for (QTableView* grid : {&kept, &plain}) {
        grid->setModel(&model);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // Highlighting is off on both grids, so a current-row change has no reason to repaint
        // header sections.
        grid->horizontalHeader()->setHighlightSections(false);
        grid->resize(320, 200);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid));
        grid->setCurrentIndex(model.index(0, 1));
    }
    // Lets the first paints and the initial selection settle before any paint is counted.
    QCoreApplication::processEvents();
    // Moves to the last row and then to the first. With one row, both targets are row 0, the
    // whole-row selection that the data row describes.
    for (int row : {rows - 1, 0}) {
        {
            // Scoped so that counting ends before the header is grabbed below.
            EventCount paints(kept.horizontalHeader()->viewport(), QEvent::Paint);
            for (QTableView* grid : {&kept, &plain})
                grid->setCurrentIndex(model.index(row, 1));
            QCoreApplication::processEvents();
            QCOMPARE(paints.count(), 0);
        }
        // After the row change, the grid's header must show the same pixels as Qt's own header.
        QCOMPARE(kept.horizontalHeader()->grab().toImage(), plain.horizontalHeader()->grab().toImage());
    }
    // One that highlights its sections repaints them.
    EventCount paints(kept.horizontalHeader()->viewport(), QEvent::Paint);
    kept.horizontalHeader()->setHighlightSections(true);
    kept.setCurrentIndex(model.index(rows - 1, 2));
    // QTRY_VERIFY keeps polling, because the repaint arrives through the event loop.
    QTRY_VERIFY(paints.count() > 0);
}

QTEST_MAIN(TestQueryResults)
#include "tst_queryresults.moc"
