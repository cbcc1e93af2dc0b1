#include "backgroundmusic.h"
#include "installation.h"
#include "mediaplayer.h"

#include <QDir>

BackgroundMusic::BackgroundMusic(MediaPlayer* player, const QString& musicFolder, QObject* parent)
    : QObject(parent), player_(player), folder_(musicFolder)
{
}

void BackgroundMusic::loadPlayList()
{
    playList_ = installation::listFiles(folder_, QStringLiteral(".mp3"));
}

void BackgroundMusic::playRandom()
{
    if (playList_.isEmpty())
        return;
    current_ = playList_.at(int(random_.bounded(quint32(playList_.size()))));
    emit trackChanged(current_);
    player_->open(QDir(folder_).filePath(current_));
    player_->play();
}

void BackgroundMusic::Timer1Timer()
{
    if (!playList_.isEmpty() && player_->mode() == MediaPlayer::Mode::Stopped)
        playRandom();
}
