/*
 * Wraps a Qt Multimedia player whose player and audio output are made late: the first open starts
 * a short timer. Until create runs, play, pause and stop only record the wanted mode in asked_,
 * which create then applies. A player error and an invalid-media status both set failed_ and emit
 * errorOccurred, and mode reads failed or finished media as Stopped.
 */
#include "mediaplayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

QtMediaPlayer::QtMediaPlayer(QObject* parent) : MediaPlayer(parent) {}

namespace {
// Delay from the first file to the sound machinery: the window shows first.
constexpr int kCreateDelayMs = 100;
} // namespace

void QtMediaPlayer::create()
{
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        failed_ = true;
        // The player's own text is preferred; an empty one is replaced by a message that names the
        // file.
        emit errorOccurred(text.isEmpty() ? QStringLiteral("无法播放：%1").arg(file_) : text);
    });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // A damaged file leaves the playback state at Playing; the status tells.
        if (status == QMediaPlayer::InvalidMedia && !failed_) {
            failed_ = true;
            emit errorOccurred(QStringLiteral("无法播放：%1").arg(file_));
        }
    });
    // If close ran before the timer fired, there is no file and nothing is loaded.
    if (file_.isEmpty())
        return;
    player_->setSource(QUrl::fromLocalFile(file_));
    if (asked_ == Mode::Playing)
        player_->play();
    else if (asked_ == Mode::Paused)
        player_->pause();
}

void QtMediaPlayer::open(const QString& file)
{
    file_ = file;
    failed_ = false;
    if (player_) {
        player_->setSource(QUrl::fromLocalFile(file));
        return;
    }
    // Each open made before the machinery exists resets the wanted mode to Stopped, so a play
    // asked for an earlier file is not carried over.
    asked_ = Mode::Stopped;
    // creating_ keeps repeated opens from starting a second timer; it is never reset, because
    // player_ takes over afterwards.
    if (!creating_) {
        creating_ = true;
        QTimer::singleShot(kCreateDelayMs, this, &QtMediaPlayer::create);
    }
}

void QtMediaPlayer::play()
{
    if (player_)
        player_->play();
    else if (!file_.isEmpty())
        asked_ = Mode::Playing;
}

void QtMediaPlayer::pause()
{
    if (player_)
        player_->pause();
    else if (asked_ == Mode::Playing)
        asked_ = Mode::Paused;
}

void QtMediaPlayer::stop()
{
    if (player_)
        player_->stop();
    else if (!file_.isEmpty())
        asked_ = Mode::Stopped;
}

void QtMediaPlayer::close()
{
    if (player_) {
        player_->stop();
        player_->setSource(QUrl());
    }
    asked_ = Mode::NotReady;
    file_.clear();
    failed_ = false;
}

MediaPlayer::Mode QtMediaPlayer::mode() const
{
    if (file_.isEmpty())
        return Mode::NotReady;
    if (!player_)
        return asked_;
    if (failed_ || player_->mediaStatus() == QMediaPlayer::EndOfMedia)
        return Mode::Stopped;
    switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState: return Mode::Playing;
    case QMediaPlayer::PausedState: return Mode::Paused;
    case QMediaPlayer::StoppedState: break;
    }
    return Mode::Stopped;
}
