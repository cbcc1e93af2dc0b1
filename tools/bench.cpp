// Developer tool: times desk actions on a generated database and sets each
// beside the same SQL statements run alone on the same database.
// Usage: bench <installation folder> [--runs N]
// The folder is an installation (cmake --install) filled by gendata. The
// registration saves write rows of plates 苏CAX0000.. and remove them again.
#include "clock.h"
#include "conventions.h"
#include "dialogs.h"
#include "look.h"
#include "mainwindow.h"
#include "mediaplayer.h"
#include "navbar.h"
#include "ownerterms.h"
#include "pageprinter.h"
#include "pages.h"
#include "photoslot.h"
#include "query.h"
#include "registrationpanel.h"
#include "shell.h"
#include "statementlog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ---- seams: every question answered yes, printing as asked, a PDF printer -------------------

class BenchDialogs : public Dialogs {
public:
    bool print = false;
    QStringList said; // the texts of the current action
    void message(const QString&, const QString& text, Icon) override { said << text; }
    bool question(const QString&, const QString& text) override
    {
        said << text;
        if (text.startsWith(QStringLiteral("打印")))
            return print;
        if (text.startsWith(QStringLiteral("需要打印第二份")))
            return false;
        return true;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}
};

class NullShell : public Shell {
public:
    void open(const QString&) override {}
    bool start(const QString&, const QStringList&) override { return true; }
};

// "Prints" into a PDF file, as the desk's print button would on paper.
class PdfPrinter : public PagePrinter {
public:
    explicit PdfPrinter(QString file) : file_(std::move(file)) {}
    QString printPage(const DrawPage& draw) override { return real_.savePdf(file_, draw); }
    QString savePdf(const QString& file, const DrawPage& draw) override { return real_.savePdf(file, draw); }
    const QString& file() const { return file_; }

private:
    QString file_;
    QtPagePrinter real_;
};

// ---- the statements of an action, replayed alone --------------------------------------------

struct Statement {
    QString sql;
    QVariantList params;
};

class Recorder {
public:
    Recorder()
    {
        store::setStatementObserver([this](const QString& sql, const QVariantList& params) {
            statements_.append({sql, params});
        });
    }
    ~Recorder() { store::setStatementObserver({}); }
    QList<Statement> take() { return std::exchange(statements_, {}); }

private:
    QList<Statement> statements_;
};

// Runs the statements on the connection, reading every column of every row
// as a client of the database would; returns milliseconds.
double replay(store::Database& db, const QList<Statement>& statements)
{
    const double start = nowMs();
    for (const Statement& s : statements) {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = s.sql.toUtf8();
        if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bench: %s\n", sqlite3_errmsg(db.handle()));
            sqlite3_finalize(st);
            continue;
        }
        for (int i = 0; i < s.params.size(); ++i)
            store::bindValue(st, i + 1, s.params[i]);
        qint64 bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_BLOB)
                    bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_blob(st, c) != nullptr);
                else
                    bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) != nullptr);
            }
        sqlite3_finalize(st);
        (void)bytes;
    }
    return nowMs() - start;
}

struct Row {
    QString action;
    double ms = 0;
    double alone = 0;
    QString aloneWhat;
};

void report(const QList<Row>& rows, int runs)
{
    std::printf("\n%-34s %12s %12s %7s   %s\n", "action (median of runs)", "action ms", "alone ms", "ratio",
                "alone means");
    for (const Row& r : rows)
        std::printf("%-34s %12.1f %12.1f %7.2f   %s\n", qPrintable(r.action), r.ms, r.alone,
                    r.alone > 0 ? r.ms / r.alone : 0.0, qPrintable(r.aloneWhat));
    std::printf("(%d runs each)\n", runs);
}

// ---- start-up, in child processes ----------------------------------------------------------

// The program's start-up as its main() does it, up to the shown, idle window.
int childStartup(QApplication& app, const QString& root, double spawnedAt)
{
    // With BENCH_PHASES set, the CPU milliseconds of each phase go to stderr.
    const bool phases = qEnvironmentVariableIsSet("BENCH_PHASES");
    auto phase = [&](const char* name) {
        if (phases)
            std::fprintf(stderr, "%-12s %8.1f ms CPU\n", name, cpuMs());
    };
    phase("application");
    look::apply(app);
    phase("look");
    QtDialogs dialogs;
    SystemClock clock;
    DesktopShell shell;
    QtMediaPlayer player;
    QtPagePrinter printer;
    MainWindow window(root, {&dialogs, &clock, &player, &shell, &printer});
    phase("window");
    dialogs.setParent(&window);
    if (!window.startUp())
        return 1;
    phase("start-up");
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    phase("shown");
    QTimer::singleShot(0, &window, [&] {
        phase("idle");
        std::printf("%.3f %.3f\n", cpuMs(), nowMs() - spawnedAt);
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}

// The floor: a Qt Widgets window with one label, shown and idle.
int childHello(QApplication& app, double spawnedAt)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("你好"), &window);
    label->move(20, 20);
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    QTimer::singleShot(0, &window, [&] {
        std::printf("%.3f %.3f\n", cpuMs(), nowMs() - spawnedAt);
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}

// Runs a child and reads its CPU and wall milliseconds.
bool runChild(const QStringList& args, double* cpu, double* wall)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QStringList full = args;
    full << QString::number(nowMs(), 'f', 3);
    p.start(QCoreApplication::applicationFilePath(), full);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return false;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 2)
        return false;
    *cpu = parts[0].toDouble();
    *wall = parts[1].toDouble();
    return true;
}

// ---- the registration desk -----------------------------------------------------------------

template <typename T> T* find(QWidget* in, const char* name) { return in->findChild<T*>(QString::fromLatin1(name)); }

void choose(QWidget* in, const char* picker, const QString& text)
{
    auto* box = find<QComboBox>(in, picker);
    box->setCurrentIndex(box->findText(text));
    emit box->activated(box->currentIndex());
}

void fillRegistration(RegistrationPanel* panel, const QString& tail, const QList<QByteArray>& photos)
{
    find<QLineEdit>(panel, "Edit18")->setText(tail);
    find<QLineEdit>(panel, "Edit6")->setText(QStringLiteral("ENG-778"));
    choose(panel, "ComboBox19", QStringLiteral("轿车"));
    choose(panel, "ComboBox20", QStringLiteral("大众"));
    choose(panel, "ComboBox21", QStringLiteral("桑塔纳"));
    choose(panel, "ComboBox24", QStringLiteral("白色"));
    choose(panel, "ComboBox25", QStringLiteral("93#汽油"));
    find<QLineEdit>(panel, "Edit82")->setText(QStringLiteral("23456"));
    find<QLineEdit>(panel, "Edit17")->setText(QStringLiteral("王小明"));
    find<QComboBox>(panel, "ComboBox22")->setCurrentIndex(0);
    find<QLineEdit>(panel, "Edit19")->setText(QStringLiteral("32081119800101001X"));
    find<QLineEdit>(panel, "Edit25")->setText(QStringLiteral("13912345678"));
    panel->terms()->box(OwnerTerms::Daily)->setChecked(true);
    panel->terms()->method(2)->setChecked(true);
    const char* slotNames[] = {"Image2", "Image26", "Image27", "Image28", "Image29", "Image30", "Image9"};
    for (int i = 0; i < 7; ++i)
        find<PhotoSlot>(panel, slotNames[i])->setBytes(photos[i % photos.size()]);
}

// Lets queued work (photo decoding results) arrive; returns when idle.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void removeBenchRows(store::Database& db)
{
    db.exec(QStringLiteral("DELETE FROM cunquchejilu WHERE 车牌号码 LIKE '苏CAX%'"));
    db.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE 车牌号码 LIKE '苏CAX%'"));
}

int benchDesks(QApplication& app, const QString& root, int runs, QList<Row>* rows)
{
    look::apply(app);
    BenchDialogs dialogs;
    SystemClock clock;
    NullShell shell;
    QTemporaryDir tmp;
    PdfPrinter printer(tmp.filePath(QStringLiteral("page1.pdf")));
    class : public MediaPlayer {
    public:
        void open(const QString&) override {}
        void play() override {}
        void pause() override {}
        void stop() override {}
        void close() override {}
        Mode mode() const override { return Mode::NotReady; }
        QString file() const override { return {}; }
    } player;
    MainWindow window(root, {&dialogs, &clock, &player, &shell, &printer});
    if (!window.startUp()) {
        std::fprintf(stderr, "bench: the program does not start on %s\n", qPrintable(root));
        return 1;
    }
    window.show();
    store::Database& db = window.database();
    removeBenchRows(db);

    // A generated vehicle with its seven photos, parked for the recall list.
    QString plate;
    QList<QByteArray> photos;
    {
        QVariant v;
        db.scalar(QStringLiteral("SELECT 车牌号码 FROM cheliangxinxi WHERE 状态 = 'WAITTING' AND 车辆照片 IS NOT NULL "
                                 "ORDER BY _rowid_ LIMIT 1"),
                  {}, &v);
        plate = v.toString();
        if (plate.isEmpty()) {
            std::fprintf(stderr, "bench: no generated vehicle with photos; run gendata first\n");
            return 1;
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db.handle(),
                           "SELECT 车辆照片, 车辆照片2, 车辆照片3, 车辆照片4, 车辆照片5, 车辆照片6, 车主照片 FROM "
                           "cheliangxinxi WHERE 车牌号码 = ?",
                           -1, &st, nullptr);
        store::bindValue(st, 1, plate);
        if (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < 7; ++c)
                if (sqlite3_column_type(st, c) == SQLITE_BLOB)
                    photos << QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
        sqlite3_finalize(st);
        qint64 total = 0;
        for (const QByteArray& p : photos)
            total += p.size();
        std::printf("bench: vehicle %s, %lld photos, %.2f MB each on average\n", qPrintable(plate),
                    static_cast<long long>(photos.size()), photos.isEmpty() ? 0.0 : total / 1e6 / photos.size());
        if (photos.isEmpty())
            return 1;
        db.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = 'STOPPING' WHERE 车牌号码 = ?"), {plate});
    }

    window.navigation()->item(MainWindow::BusinessGroup, 0)->click();
    auto* panel = window.findChild<RegistrationPanel*>(QStringLiteral("Panel21"));
    if (!panel || !panel->isVisible()) {
        std::fprintf(stderr, "bench: the registration desk did not open\n");
        return 1;
    }
    settle();

    QList<double> save, saveAlone, count, countAlone, recall, recallShown, recallAlone, page, pageText;
    qint64 pdfBytes = 0, textPdfBytes = 0;
    for (int run = 0; run < runs; ++run) {
        // Registration save of a new vehicle with seven camera photos, on
        // the desk as the navigation opens it.
        window.navigation()->item(MainWindow::BusinessGroup, 0)->click();
        settle();
        const QString tail = QStringLiteral("X%1").arg(run, 4, 10, QLatin1Char('0'));
        fillRegistration(panel, tail, photos);
        settle();
        {
            Recorder rec;
            dialogs.print = false;
            dialogs.said.clear();
            const double t = nowMs();
            panel->confirm();
            save << nowMs() - t;
            const QList<Statement> statements = rec.take();
            if (run == 0)
                std::printf("bench: registration save runs %lld statements\n", static_cast<long long>(statements.size()));
            QVariant n;
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM cheliangxinxi WHERE 车牌号码 = ?"), {QStringLiteral("苏CA") + tail}, &n);
            if (n.toInt() != 1) {
                std::fprintf(stderr, "bench: the save did not write the vehicle: %s\n", qPrintable(dialogs.said.join(QLatin1Char('|'))));
                return 1;
            }
            settle();
            // Alone: the same statements on the same database, after the
            // desk's rows are removed so that both find the same free pages.
            removeBenchRows(db);
            saveAlone << replay(db, statements);
            removeBenchRows(db);
        }

        // The record-number count right after a photo save.
        {
            removeBenchRows(db);
            fillRegistration(panel, tail, photos);
            panel->confirm();
            settle();
            Recorder rec;
            QString number;
            const double t = nowMs();
            store::proposeRecordNumber(db, store::RecordKind::Contract, QDate::currentDate(), &number);
            count << nowMs() - t;
            const QList<Statement> statements = rec.take();
            removeBenchRows(db);
            fillRegistration(panel, tail, photos);
            panel->confirm();
            settle();
            countAlone << replay(db, statements);
            removeBenchRows(db);
        }

        // Recall of the parked vehicle: the panel answers, then its photos show.
        {
            window.navigation()->item(MainWindow::BusinessGroup, 0)->click();
            settle();
            panel->Label101Click();
            settle();
            auto* recallBox = find<QComboBox>(panel, "ComboBox27");
            const int at = recallBox->findText(plate);
            if (at < 0) {
                std::fprintf(stderr, "bench: the parked vehicle is not in the recall list\n");
                return 1;
            }
            recallBox->setCurrentIndex(at);
            Recorder rec;
            const double t = nowMs();
            emit recallBox->activated(at);
            recall << nowMs() - t;
            const char* slotNames[] = {"Image2", "Image26", "Image27", "Image28", "Image29", "Image30", "Image9"};
            for (;;) {
                bool busy = false;
                for (const char* s : slotNames)
                    busy = busy || find<PhotoSlot>(panel, s)->property("decoding").toBool();
                if (!busy)
                    break;
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            }
            QCoreApplication::processEvents();
            recallShown << nowMs() - t;
            const QList<Statement> statements = rec.take();
            recallAlone << replay(db, statements);
        }

        // Page 1 of the recalled vehicle with its camera photo, through the
        // desk's print button, beside the same page without a photo.
        {
            dialogs.print = true;
            const double t = nowMs();
            panel->print();
            page << nowMs() - t;
            dialogs.print = false;
            pdfBytes = QFileInfo(printer.file()).size();
            const pages::CompanyTexts company = pages::CompanyTexts::from(window.settings());
            const pages::ConsignmentContract text = panel->contract();
            QtPagePrinter pdf;
            const QString file = tmp.filePath(QStringLiteral("text.pdf"));
            const double t2 = nowMs();
            pdf.savePdf(file, [&](QPainter& p, double k) { pages::drawConsignmentContract(p, k, company, text); });
            pageText << nowMs() - t2;
            textPdfBytes = QFileInfo(file).size();
            panel->Label101Click(); // leaves the recall
        }
        std::fprintf(stderr, "bench: run %d of %d done\n", run + 1, runs);
    }
    removeBenchRows(db);
    db.exec(QStringLiteral("UPDATE cheliangxinxi SET 状态 = 'WAITTING' WHERE 车牌号码 = ?"), {plate});

    rows->append({QStringLiteral("registration save (7 photos)"), median(save), median(saveAlone),
                  QStringLiteral("its statements")});
    rows->append({QStringLiteral("registration recall: answers"), median(recall), median(recallAlone),
                  QStringLiteral("its statements")});
    rows->append({QStringLiteral("registration recall: photos shown"), median(recallShown), median(recallAlone),
                  QStringLiteral("its statements")});
    rows->append({QStringLiteral("page 1 with camera photo"), median(page), median(pageText),
                  QStringLiteral("the same page without photo")});
    rows->append({QStringLiteral("record-number count after a save"), median(count), median(countAlone),
                  QStringLiteral("its statement")});
    std::printf("bench: page 1 PDF %.2f MB with photo, %.2f MB without\n", pdfBytes / 1e6, textPdfBytes / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && !qstrcmp(argv[1], "--child")) {
        const double spawnedAt = QByteArray(argv[argc - 1]).toDouble();
        QApplication app(argc, argv);
        if (!qstrcmp(argv[2], "hello"))
            return childHello(app, spawnedAt);
        return childStartup(app, QString::fromLocal8Bit(argv[3]), spawnedAt);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 7;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size()) {
        runs = qMax(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    if (args.size() != 1 || !QFileInfo(QDir(args[0]).filePath(QStringLiteral("data/xuesheng.mdb"))).isFile()) {
        std::fprintf(stderr, "usage: bench <installation folder filled by gendata> [--runs N]\n");
        return 2;
    }
    const QString root = QDir(args[0]).absolutePath();

    QList<Row> rows;
    QList<double> startCpu, startWall, helloCpu, helloWall;
    for (int run = 0; run < runs; ++run) {
        double cpu = 0, wall = 0;
        if (!runChild({QStringLiteral("--child"), QStringLiteral("hello")}, &cpu, &wall)) {
            std::fprintf(stderr, "bench: the hello-world window did not start\n");
            return 1;
        }
        helloCpu << cpu;
        helloWall << wall;
        if (!runChild({QStringLiteral("--child"), QStringLiteral("startup"), root}, &cpu, &wall)) {
            std::fprintf(stderr, "bench: the program did not start\n");
            return 1;
        }
        startCpu << cpu;
        startWall << wall;
    }
    rows.append({QStringLiteral("start-up to idle window (CPU)"), median(startCpu), median(helloCpu),
                 QStringLiteral("Qt Widgets hello-world")});
    rows.append({QStringLiteral("start-up to idle window (wall)"), median(startWall), median(helloWall),
                 QStringLiteral("Qt Widgets hello-world")});
    if (int rc = benchDesks(app, root, runs, &rows); rc != 0)
        return rc;
    report(rows, runs);
    return 0;
}
