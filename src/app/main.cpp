// rentalmgr: the desk program. Every path hangs off the program's folder.
#include "clock.h"
#include "look.h"
#include "mainwindow.h"
#include "mediaplayer.h"
#include "pageprinter.h"
#include "shell.h"
#include "singleinstance.h"
#include "traylock.h"
#include "windowdialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rentalmgr"));
    look::apply(app);

    WindowDialogs dialogs;
    SingleInstance single(QStringLiteral("rentalmgr"));
    if (single.otherIsRunning()) {
        // The message first, so that the running copy's lock dialog cannot
        // cover it; then that copy comes forward.
        dialogs.message(QStringLiteral("提示信息"), QStringLiteral("  系统正在运行...      "));
        single.raiseOther();
        return 0;
    }
    single.listen();

    SystemClock clock;
    DesktopShell shell;
    QtMediaPlayer player;
    QtPagePrinter printer;
    MainWindow window(QCoreApplication::applicationDirPath(), {&dialogs, &clock, &player, &shell, &printer});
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
