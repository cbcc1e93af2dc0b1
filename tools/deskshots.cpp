// Developer tool: pictures of the desks at the screen sizes people have.
// Usage: deskshots <installation folder> <output folder>
// Writes <desk>-<width>x<height>.png for each desk of "租车业务" that is built.
#include "clock.h"
#include "dialogs.h"
#include "look.h"
#include "mainwindow.h"
#include "mediaplayer.h"
#include "navbar.h"
#include "pageprinter.h"
#include "shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: deskshots <installation folder> <output folder>\n");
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
    const QList<QSize> screens = {{1024, 768}, {1366, 768}, {1920, 1080}};
    const char* desks[] = {"registration"};
    window.show();
    for (int d = 0; d < 1; ++d) {
        window.navigation()->item(MainWindow::BusinessGroup, d)->click();
        for (const QSize& s : screens) {
            window.resize(s);
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            const QString file = out.filePath(QStringLiteral("%1-%2x%3.png").arg(QString::fromLatin1(desks[d])).arg(s.width()).arg(s.height()));
            if (!window.grab().save(file))
                return 1;
            std::printf("%s\n", qPrintable(file));
        }
    }
    return 0;
}
