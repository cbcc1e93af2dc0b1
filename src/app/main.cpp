// rentalmgr: the desk program. Every path hangs off the program's folder.
#include "clock.h"
#include "look.h"
#include "mainwindow.h"
#include "mediaplayer.h"
#include "pageprinter.h"
#include "qtcamera.h"
#include "shell.h"
#include "singleinstance.h"
#include "userfolder.h"
#include "traylock.h"
#include "windowdialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    look::ChineseSystemLocale chinese;
    QApplication app(argc, argv);
    chinese.settle();
    QApplication::setApplicationName(QStringLiteral("rentalmgr"));
    look::apply(app);

    WindowDialogs dialogs;
    // One copy per user and installation: desks of two installation
    // folders (two desks of one shared server) may run side by side.
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString root = userfolder::programRoot(appDir);
    SingleInstance single(QStringLiteral("rentalmgr:") + QDir(root).absolutePath());
    if (single.otherIsRunning()) {
        // The running copy comes forward first; the message then stands
        // above it (and above its lock dialog) until it is read.
        single.raiseOther();
        dialogs.setOnTop(true);
        dialogs.message(QStringLiteral("提示信息"), QStringLiteral("  系统正在运行...      "));
        return 0;
    }
    single.listen();

    // A packaged program keeps the business's files in the user's own
    // folder, laid out on first start.
    if (userfolder::isPackaged(appDir)) {
        if (const QString error = userfolder::layOut(appDir, root); !error.isEmpty()) {
            dialogs.message(QStringLiteral("提示信息"), QStringLiteral("无法建立本用户的数据文件夹 %1：%2").arg(root, error));
            return 1;
        }
    }

    SystemClock clock;
    DesktopShell shell;
    QtMediaPlayer player;
    QtPagePrinter printer;
    QtCamera camera;
    MainWindow window(root, {&dialogs, &clock, &player, &shell, &printer, &camera});
    dialogs.setMainWindow(&window);
    QObject::connect(&single, &SingleInstance::raiseRequested, window.trayLock(), &TrayLock::bringToFront);
    if (!window.startUp())
        return 1;
    // Fill the screen also where no window manager maximises windows.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    if (qEnvironmentVariableIsSet("RENTALMGR_TIMING"))
        QTimer::singleShot(0, &window, [&started] {
            std::fprintf(stderr, "rentalmgr: main window shown and idle after %lld ms\n",
                         static_cast<long long>(started.elapsed()));
        });
    return app.exec();
}
