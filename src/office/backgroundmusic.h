// Background music: the play list of the Music folder, random tracks on the
// shared player, on/off, looping, change, upload and delete.
#pragma once

#include "musiccontrol.h"

#include <QObject>
#include <QRandomGenerator>
#include <QStringList>

class MediaPlayer;

class BackgroundMusic : public QObject, public MusicControl {
    Q_OBJECT
public:
    BackgroundMusic(MediaPlayer* player, const QString& musicFolder, QObject* parent = nullptr);

    // Every file of the folder whose lower-case name contains ".mp3".
    void loadPlayList() override;
    const QStringList& playList() const override { return playList_; }
    QString current() const { return current_; }
    const QString& folder() const override { return folder_; }
    bool looping() const { return looping_; }
    void seed(quint32 value) { random_.seed(value); }

    // Picks a random entry, opens it on the player and plays it.
    void playRandom() override;
    // Replaces the play list by the one entry name of the folder and plays
    // it; the track timer then repeats it until the list is reloaded.
    void playOnly(const QString& name) override;
    // The track timer: a new random track once the player has stopped.
    void Timer1Timer();

    // "开": resumes paused music.
    void musicOn();
    // "关": pauses playing music.
    void musicOff();
    // The toolbar's toggle.
    void toggle();
    // F12: pause or resume, only in those two player states.
    void pauseOrResume();
    // "循环当前音乐" ticked or unticked.
    void setLooping(bool on) override;
    // "更换当前音乐".
    void change();
    // F9: leave looping, reload the list, change the track.
    void reloadAndChange();
    // "上传背景音乐": copies file into the folder unless a file of that name
    // is there. Empty text on success, else the reason.
    QString upload(const QString& file);
    // "删除当前音乐".
    void deleteCurrent();

signals:
    void trackChanged(const QString& name);
    // The music was switched on (true) or off (false): the menu checks follow.
    void switched(bool on);
    void loopingChanged(bool on);
    // Start the status-bar divider from its shrinking phase.
    void dividerRestart();
    // Stop the divider at rest (216 and 1); with clearName, empty pane 0.
    void dividerRest(bool clearName);

private:
    MediaPlayer* player_;
    QString folder_;
    QStringList playList_;
    QString current_;
    bool looping_ = false;
    QRandomGenerator random_;
};

// True when the file's first bytes are those of an MP3 stream.
bool looksLikeMp3(const QString& file);
