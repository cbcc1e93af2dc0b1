// Developer tool: pictures of the desks at the screen sizes people have.
// Usage: deskshots <installation folder> <output folder> [WxH ...]
// Writes main-<W>x<H>.png (the window as it opens) and <desk>-<W>x<H>.png for
// each desk of "租车业务" and each notebook of "日常记事", then the dialogs,
// "操作记录" with an operator signed in, a long message box and the help
// page's sign-in part. Without sizes it takes 1024x768, 1366x768 and
// 1920x1080. Beside each picture it tells the largest photo box shown (the
// size the stored previews are made for).
#include "clock.h"
#include "dialogs.h"
#include "look.h"
#include "mainwindow.h"
#include "mediaplayer.h"
#include "navbar.h"
#include "pageprinter.h"
#include "panelreset.h"
#include "photoslot.h"
#include "settingsdialogs.h"
#include "operators.h"
#include "operatorsdialog.h"
#include "oprecord.h"
#include "signindialog.h"
#include "shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    look::ChineseSystemLocale chinese;
    QApplication app(argc, argv);
    chinese.settle();
    if (argc < 3) {
        std::fprintf(stderr, "usage: deskshots <installation folder> <output folder> [WxH ...]\n");
        return 2;
    }
    look::apply(app);
    QtDialogs dialogs;
    SystemClock clock;
    DesktopShell shell;
    QtMediaPlayer player;
    QtPagePrinter printer;
    MainWindow window(QString::fromLocal8Bit(argv[1]), {&dialogs, &clock, &player, &shell, &printer});
    if (!window.startUp())
        return 1;
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QList<QSize> screens;
    for (int i = 3; i < argc; ++i) {
        const QStringList wh = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('x'));
        if (wh.size() == 2)
            screens << QSize(wh[0].toInt(), wh[1].toInt());
    }
    if (screens.isEmpty())
        screens = {{1024, 768}, {1366, 768}, {1920, 1080}};
    struct Shot {
        const char* name;
        int group;
        int item;            // -1: the window as it opens
        const char* picker;  // the plate list whose first vehicle is loaded, or none
    };
    const Shot shots[] = {
        {"main", -1, -1, nullptr},
        {"registration", MainWindow::BusinessGroup, 0, nullptr},
        {"rental", MainWindow::BusinessGroup, 1, "ComboBox9"},
        {"rental-browse", MainWindow::BusinessGroup, 1, "ComboBox16"}, // a type found several times: the arrows
        {"return", MainWindow::BusinessGroup, 2, "ComboBox23"},
        {"settlement", MainWindow::BusinessGroup, 3, "ComboBox18"},
        {"query", MainWindow::BusinessGroup, 4, nullptr},
        {"snapshots", MainWindow::BusinessGroup, 4, nullptr}, // the query desk's snapshot viewer
        {"worklog", MainWindow::NotesGroup, 0, nullptr},
        {"reminders", MainWindow::NotesGroup, 1, nullptr},
    };
    // A message a desk shows on the way is answered at once.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    answer.start(200);
    window.show();
    for (const Shot& shot : shots) {
        if (shot.item >= 0) {
            QAbstractButton* item = window.navigation()->item(shot.group, shot.item);
            if (!item)
                continue;
            item->click();
        }
        if (std::strcmp(shot.name, "snapshots") == 0)
            if (auto* kinds = window.findChild<RadioGroup*>(QStringLiteral("RadioGroup1")))
                kinds->setCurrentIndex(0); // the owners' snapshots, in the viewer
        // Load the first vehicle of the desk's list, as an operator would.
        if (shot.picker) {
            auto* picker = window.findChild<QComboBox*>(QString::fromLatin1(shot.picker));
            for (int i = 0; picker && i < picker->count(); ++i) {
                if (picker->itemText(i).trimmed().isEmpty())
                    continue;
                picker->setCurrentIndex(i);
                emit picker->activated(i);
                break;
            }
        }
        for (const QSize& s : screens) {
            window.resize(s);
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            if (window.size() != s)
                std::fprintf(stderr, "%s: window is %dx%d at %dx%d\n", shot.name, window.width(), window.height(), s.width(), s.height());
            const QString file = out.filePath(QStringLiteral("%1-%2x%3.png").arg(QString::fromLatin1(shot.name)).arg(s.width()).arg(s.height()));
            // Photos are decoded on worker threads and appear when ready;
            // painting may start a larger decode. Take the picture once none
            // is under way.
            auto decoding = [&window] {
                for (const QWidget* w : window.findChildren<QWidget*>())
                    if (w->property("decoding").toBool())
                        return true;
                return false;
            };
            QPixmap picture = window.grab();
            QElapsedTimer waited;
            waited.start();
            while (decoding()) {
                if (waited.elapsed() > 10000) {
                    std::fprintf(stderr, "%s: photos still decoding at %dx%d\n", shot.name, s.width(), s.height());
                    break;
                }
                QThread::msleep(20);
                QApplication::processEvents();
                picture = window.grab();
            }
            if (!picture.save(file))
                return 1;
            const PhotoSlot* largest = nullptr;
            for (const PhotoSlot* slot : window.findChildren<PhotoSlot*>())
                if (slot->isVisible() && (!largest || qMax(slot->width(), slot->height()) > qMax(largest->width(), largest->height())))
                    largest = slot;
            if (largest)
                std::printf("%s (largest photo box %dx%d, %s)\n", qPrintable(file), largest->width(), largest->height(),
                            qPrintable(largest->objectName()));
            else
                std::printf("%s\n", qPrintable(file));
        }
    }
    // The system menu's two settings dialogs, as they open.
    LockPasswordDialog lockPassword(window.settings().file(), &dialogs, &window);
    CompanyDialog company(window.settings().file(), &dialogs, &window);
    for (const auto& [name, dialog] : {std::pair<const char*, QDialog*>{"lockpassword", &lockPassword},
                                       std::pair<const char*, QDialog*>{"company", &company}}) {
        dialog->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString file = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!dialog->grab().save(file))
            return 1;
        dialog->hide();
        std::printf("%s\n", qPrintable(file));
    }
    // The sign-in dialog and "操作员管理" over the window, at each screen
    // size, as the screen shows them. The sample operators are rolled back.
    store::Transaction sample(window.database());
    store::addOperator(window.database(), QStringLiteral("王经理"), store::Role::Manager, QStringLiteral("sample-1"));
    store::addOperator(window.database(), QStringLiteral("李晓明"), store::Role::Clerk, QStringLiteral("sample-2"));
    store::addOperator(window.database(), QStringLiteral("赵敏"), store::Role::Clerk, QStringLiteral("sample-3"));
    store::deactivateOperator(window.database(), QStringLiteral("赵敏"));
    SignInDialog signIn(&window.database(), &clock, &dialogs, &window);
    OperatorsDialog operators(&window.database(), &window.settings(), &dialogs, &window);
    for (const QSize& s : screens) {
        window.setGeometry(0, 0, s.width(), s.height());
        window.show();
        for (const auto& [name, dialog] : {std::pair<const char*, QDialog*>{"signin", &signIn},
                                           std::pair<const char*, QDialog*>{"operators", &operators}}) {
            dialog->adjustSize();
            dialog->move(window.geometry().center() - dialog->rect().center());
            dialog->show();
            for (int i = 0; i < 10; ++i) {
                QApplication::processEvents();
                QThread::msleep(20);
            }
            const QString file = out.filePath(QStringLiteral("%1-%2x%3.png").arg(QString::fromLatin1(name)).arg(s.width()).arg(s.height()));
            if (!window.screen()->grabWindow(0, 0, 0, s.width(), s.height()).save(file))
                return 1;
            dialog->hide();
            std::printf("%s\n", qPrintable(file));
        }
    }
    // The query desk's "操作记录" with a day's sample rows (rolled back with
    // the operators), a manager signed in as the status bar shows.
    const QDate today = clock.now().date();
    const struct {
        const char* who;
        const char* command;
        QStringList numbers;
        const char* plate;
        QStringList amounts;
        int hour;
    } samples[] = {
        {"李晓明", "租车", {QStringLiteral("【租】%1001").arg(today.toString(QStringLiteral("yyyyMMdd0"))), QStringLiteral("R000231")},
         "苏CA12345", {store::recordAmount(QStringLiteral("单位计费"), QStringLiteral("180")),
                       store::recordAmount(QStringLiteral("预收租金"), QStringLiteral("3600.00"))}, 9},
        {"王经理", "还车", {QStringLiteral("【租】%1001").arg(today.toString(QStringLiteral("yyyyMMdd0")))}, "苏CA12345",
         {store::recordAmount(QStringLiteral("实收租金"), QStringLiteral("3780.00")),
          store::recordAmount(QStringLiteral("应补租金"), QStringLiteral("180.00")),
          store::recordAmount(QStringLiteral("应退押金"), QStringLiteral("3000.00")),
          store::recordAmount(QStringLiteral("违章扣款"), QStringLiteral("200.00")),
          store::recordAmount(QStringLiteral("车损扣款"), QStringLiteral("0"))}, 17},
    };
    for (const auto& r : samples) {
        store::setSignedIn({QString::fromUtf8(r.who), store::Role::Clerk, true});
        store::appendRecord(window.database(), {QString::fromUtf8(r.command), r.numbers, QString::fromUtf8(r.plate), r.amounts,
                                                QDateTime(today, QTime(r.hour, 5, 12))});
    }
    store::setSignedIn({QStringLiteral("王经理"), store::Role::Manager, true});
    window.showOperator();
    if (QAbstractButton* item = window.navigation()->item(MainWindow::BusinessGroup, 4))
        item->click();
    if (auto* business = window.findChild<QWidget*>(QStringLiteral("RadioGroup5"))) {
        const QList<QRadioButton*> choices = business->findChildren<QRadioButton*>();
        if (choices.size() > 2)
            choices[2]->click();
    }
    for (const QSize& s : screens) {
        window.resize(s);
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(20);
        }
        const QString file = out.filePath(QStringLiteral("oprecord-%1x%2.png").arg(s.width()).arg(s.height()));
        if (!window.grab().save(file))
            return 1;
        std::printf("%s\n", qPrintable(file));
    }
    store::setSignedIn({});
    // A long message of a race between desks, as its box shows it.
    answer.stop();
    bool taken = false;
    QTimer::singleShot(500, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            const QString file = out.filePath(QStringLiteral("message.png"));
            taken = box->grab().save(file);
            std::printf("%s\n", qPrintable(file));
            box->close();
        }
    });
    dialogs.message(QStringLiteral("提示信息"),
                    QStringLiteral("车辆苏CA12345刚被其他柜台办理了车主结算，已不在待租状态，本次租车没有保存。请重新选择车辆！   "));
    if (!taken)
        return 1;
    // The help page as a plain HTML view draws it (the desk opens it in
    // the browser).
    QTextBrowser help;
    help.setSource(QUrl::fromLocalFile(QDir(window.root()).absoluteFilePath(QStringLiteral("help.htm"))));
    for (const QSize& s : screens) {
        help.resize(s);
        help.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString file = out.filePath(QStringLiteral("help-%1x%2.png").arg(s.width()).arg(s.height()));
        // From the sign-in section on.
        help.moveCursor(QTextCursor::Start);
        if (help.find(QStringLiteral("操作员登录"))) {
            help.verticalScrollBar()->setValue(help.verticalScrollBar()->value() + help.cursorRect().top() - 20);
            QTextCursor plain = help.textCursor();
            plain.clearSelection();
            help.setTextCursor(plain);
        }
        QApplication::processEvents();
        if (!help.grab().save(file))
            return 1;
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
