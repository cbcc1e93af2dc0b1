#include "mediaplayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

QtMediaPlayer::QtMediaPlayer(QObject* parent) : MediaPlayer(parent) {}

QMediaPlayer* QtMediaPlayer::player()
{
    if (player_)
        return player_;
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        failed_ = true;
        emit errorOccurred(text.isEmpty() ? QStringLiteral("无法播放：%1").arg(file_) : text);
    });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // A damaged file leaves the playback state at Playing; the status tells.
        if (status == QMediaPlayer::InvalidMedia && !failed_) {
            failed_ = true;
            emit errorOccurred(QStringLiteral("无法播放：%1").arg(file_));
        }
    });
    return player_;
}

void QtMediaPlayer::open(const QString& file)
{
    file_ = file;
    failed_ = false;
    player()->setSource(QUrl::fromLocalFile(file));
}

void QtMediaPlayer::play() { player()->play(); }
void QtMediaPlayer::pause() { if (player_) player_->pause(); }
void QtMediaPlayer::stop() { if (player_) player_->stop(); }

void QtMediaPlayer::close()
{
    if (player_) {
        player_->stop();
        player_->setSource(QUrl());
    }
    file_.clear();
    failed_ = false;
}

MediaPlayer::Mode QtMediaPlayer::mode() const
{
    if (file_.isEmpty() || !player_)
        return Mode::NotReady;
    if (failed_ || player_->mediaStatus() == QMediaPlayer::EndOfMedia)
        return Mode::Stopped;
    switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState: return Mode::Playing;
    case QMediaPlayer::PausedState: return Mode::Paused;
    case QMediaPlayer::StoppedState: break;
    }
    return Mode::Stopped;
}
