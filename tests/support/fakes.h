// Scripted stand-ins for the clock, the media player and the desktop shell.
#pragma once

#include "clock.h"
#include "mediaplayer.h"
#include "pageprinter.h"
#include "shell.h"

#include <QStringList>

class FakeClock : public Clock {
public:
    QDateTime moment = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0));
    QDateTime now() const override { return moment; }
};

class FakeMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    using MediaPlayer::MediaPlayer;
    Mode state = Mode::NotReady;
    QString current;
    QStringList log; // "open <file>", "play", "pause", "stop", "close"

    void open(const QString& file) override { current = file; state = Mode::Stopped; log << QStringLiteral("open ") + file; }
    void play() override { if (!current.isEmpty()) state = Mode::Playing; log << QStringLiteral("play"); }
    void pause() override { if (state == Mode::Playing) state = Mode::Paused; log << QStringLiteral("pause"); }
    void stop() override { if (!current.isEmpty()) state = Mode::Stopped; log << QStringLiteral("stop"); }
    void close() override { current.clear(); state = Mode::NotReady; log << QStringLiteral("close"); }
    Mode mode() const override { return state; }
    QString file() const override { return current; }
    // The track came to its end.
    void finish() { state = Mode::Stopped; }
};

class FakeShell : public Shell {
public:
    QStringList opened;
    QStringList started;
    // What every hand-over answers; by default each one works.
    Outcome answer;
    Outcome open(const QString& target) override
    {
        opened << target;
        return answer;
    }
    Outcome start(const QString& program, const QStringList& arguments) override
    {
        started << (arguments.isEmpty() ? program : program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        return answer;
    }
};

// Records printed pages; with failWith set, the printer does not work.
class FakePagePrinter : public PagePrinter {
public:
    int printed = 0;
    QString failWith;
    QStringList pdfs;
    QString printPage(const DrawPage& draw) override;
    QString savePdf(const QString& file, const DrawPage& draw) override { pdfs << file; return real.savePdf(file, draw); }
    QtPagePrinter real;
};
