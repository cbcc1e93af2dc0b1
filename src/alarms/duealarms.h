// The due-return alarms: one alarm row per due time of the open rentals, a
// one-second watch of the earliest waiting alarm with its countdown, and the
// siren on the background music's player when the time has come. Owned by
// the main window, which shows what the alarms ask for in its header field
// and status bar.
#pragma once

#include "deskpanel.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

class MusicControl;
class MediaPlayer;
class QTimer;
namespace store { struct Change; class Status; }

// The time left until alarmTime as whole days, hours, minutes and seconds
// ("1天3时5分0秒"); empty when now is not earlier than alarmTime.
QString CountdownText(const QDateTime& alarmTime, const QDateTime& now);

// The alarm text of one open rental.
QString AlarmText(const QString& mobile, const QString& renter, const QString& plate);

class DueAlarms : public QObject {
    Q_OBJECT
public:
    explicit DueAlarms(const DeskContext& context, QObject* parent = nullptr);

    // The window's parts the alarms work with, before the first rebuild:
    // watch is Timer4 (1000 ms); music is the background music whose play
    // list and player the siren borrows; dataFolder holds police.mp3.
    void attach(QTimer* watch, MusicControl* music, MediaPlayer* player, const QString& dataFolder);

    // Timer4, the one-second alarm watch.
    QTimer* timer() const { return timer_; }
    // The current alarm: its time text (empty: none watched) and its text.
    const QString& alarmTime() const { return alarmTime_; }
    const QString& alarmText() const { return alarmText_; }
    // True from a firing until its acknowledgement.
    bool sounding() const { return sounding_; }
    // The siren's name in the music folder.
    static QString sirenName() { return QStringLiteral("Police.mp3"); }

public slots:
    // Appends the missing alarm rows of the open rentals and watches the
    // earliest waiting alarm.
    void RebuildAlarms();
    // The alarm tick: countdown, or the firing once the time has come.
    void Timer4Timer();
    // The toolbar's "停止": after a firing, deletes the alarm and watches the
    // next one; in every case stops the siren and changes the track.
    void AcknowledgeAlarm();
    // Removes the siren from the music folder and plays a random track.
    void StopAlarmSound();
    // Deletes the siren's copy in the music folder, if there is one.
    void removeSirenCopy();
    // Another desk committed: a rental made there starts its alarm here,
    // an alarm acknowledged there stops sounding and leaves the watch here.
    void FollowOtherDesks(const store::Change& change);

signals:
    void statusTextRequested(int pane, const QString& text);
    // Shows text in the header field without changing its hidden copy.
    void headerBorrowed(const QString& text);
    // Sets the header field back to the name of the open work.
    void headerRestored();
    // The music menu items "开" and "打开背景音乐" become checked.
    void musicSwitchedOn();
    // Start the status-bar divider from its shrinking phase.
    void dividerRestart();
    // Stop the divider at rest; with clearName, empty the first pane.
    void dividerRest(bool clearName);

private:
    store::Status rebuild();
    // Deletes the current alarm's row, with its row of the record of
    // operations.
    store::Status acknowledgeStored();
    // Makes the earliest waiting alarm the current one (none: empty).
    store::Status loadCurrent();
    void fire();
    // A current alarm whose time does not read as a moment leaves the watch.
    void dropCurrent();
    // Copies the siren into the music folder unless it is there; the name
    // of the siren there, empty with *error set when it cannot be copied.
    QString stageSiren(QString* error);
    void showError(const QString& text);
    // The sounding alarm was acknowledged at another desk: the siren stops,
    // its message closes and the watch moves on.
    void acknowledgedElsewhere();

    DeskContext c_;
    MusicControl* music_ = nullptr;
    MediaPlayer* player_ = nullptr;
    QString dataFolder_;
    QTimer* timer_ = nullptr;
    QString alarmTime_;
    QString alarmText_;
    bool sounding_ = false;
    QSet<QString> dropped_;
};
