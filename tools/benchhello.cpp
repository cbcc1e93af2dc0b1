// The bench's baseline for start-up: a Qt Widgets window with one label,
// maximised, and nothing else loaded. Prints its CPU and wall milliseconds
// from the moment given (the parent's monotonic clock, in ms) to the
// first turn of its event loop.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    const double spawnedAt = argc > 1 ? std::atof(argv[argc - 1]) : 0;
    QApplication app(argc, argv);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("你好"), &window);
    label->move(20, 20);
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    QTimer::singleShot(0, &window, [&] {
        // The same clocks as the bench's own measure of the program.
        rusage u {};
        getrusage(RUSAGE_SELF, &u);
        timespec t {};
        clock_gettime(CLOCK_MONOTONIC, &t);
        const double cpu = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
        std::printf("%.3f %.3f\n", cpu, t.tv_sec * 1e3 + t.tv_nsec / 1e6 - spawnedAt);
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
