// Background music: the play list of the Music folder and random tracks on
// the shared player.
#pragma once

#include <QObject>
#include <QRandomGenerator>
#include <QStringList>

class MediaPlayer;

class BackgroundMusic : public QObject {
    Q_OBJECT
public:
    BackgroundMusic(MediaPlayer* player, const QString& musicFolder, QObject* parent = nullptr);

    // Every file of the folder whose lower-case name contains ".mp3".
    void loadPlayList();
    const QStringList& playList() const { return playList_; }
    void setPlayList(const QStringList& list) { playList_ = list; }
    QString current() const { return current_; }
    void seed(quint32 value) { random_.seed(value); }

    // Picks a random entry, opens it on the player and plays it.
    void playRandom();
    // The track timer: a new random track once the player has stopped.
    void Timer1Timer();

signals:
    void trackChanged(const QString& name);

private:
    MediaPlayer* player_;
    QString folder_;
    QStringList playList_;
    QString current_;
    QRandomGenerator random_;
};
