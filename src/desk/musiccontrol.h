// What the due-return alarm needs of the background music: its folder, its
// play list and the player's choice of track. The office's background music
// implements it, so the alarms never link the office.
#pragma once

#include <QString>
#include <QStringList>

class MusicControl {
public:
    virtual ~MusicControl() = default;
    virtual void loadPlayList() = 0;
    virtual const QStringList& playList() const = 0;
    virtual const QString& folder() const = 0;
    virtual void playRandom() = 0;
    virtual void playOnly(const QString& name) = 0;
    virtual void setLooping(bool on) = 0;
};
