/*
 * Keeps a list of the music folder's tracks and drives the shared MediaPlayer from it:
 * loadPlayList fills the list, playRandom picks an entry and starts it, and the track timer starts
 * another once the player reports Stopped. The on, off, toggle and change actions first check the
 * player's mode, then emit switched and the divider signals for the menus and status bar. Looping
 * and playOnly both cut the list down to one name, so the random pick can only repeat it, and
 * loadPlayList restores the full list.
 */
#include "backgroundmusic.h"
#include "installation.h"
#include "savefile.h"
#include "mediaplayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool looksLikeMp3(const QString& file)
{
    // An unreadable file, or one shorter than two bytes, counts as not MP3.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(3);
    if (head.startsWith("ID3"))
        return true;
    // Without an ID3 tag, the first byte must be 0xFF and the top three bits of the second must be
    // set: 0xFF 0xFB passes because 0xFB & 0xE0 is 0xE0, while 0xFF 0x7B fails.
    return head.size() >= 2 && uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0;
}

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
    // bounded(n) yields 0 to n-1, so with three tracks the index is 0, 1 or 2; the empty check
    // above keeps n above zero.
    current_ = playList_.at(int(random_.bounded(quint32(playList_.size()))));
    emit trackChanged(current_);
    player_->open(QDir(folder_).filePath(current_));
    player_->play();
}

void BackgroundMusic::playOnly(const QString& name)
{
    playList_ = QStringList{name};
    current_ = name;
    emit trackChanged(current_);
    player_->open(QDir(folder_).filePath(current_));
    player_->play();
}

void BackgroundMusic::Timer1Timer()
{
    // Polled: a stopped player with a non-empty list means the last track ended, so the next one
    // starts.
    if (!playList_.isEmpty() && player_->mode() == MediaPlayer::Mode::Stopped)
        playRandom();
}

void BackgroundMusic::musicOn()
{
    if (playList_.isEmpty() || player_->mode() != MediaPlayer::Mode::Paused)
        return;
    player_->play();
    emit switched(true);
    emit dividerRestart();
}

void BackgroundMusic::musicOff()
{
    if (playList_.isEmpty() || player_->mode() != MediaPlayer::Mode::Playing)
        return;
    player_->pause();
    emit switched(false);
    emit dividerRest(false);
}

void BackgroundMusic::toggle()
{
    if (playList_.isEmpty())
        return;
    // A paused player resumes through musicOn; in any other mode, Stopped included, the player is
    // paused and the off signals are sent.
    if (player_->mode() == MediaPlayer::Mode::Paused) {
        musicOn();
        return;
    }
    player_->pause();
    emit switched(false);
    emit dividerRest(false);
}

void BackgroundMusic::pauseOrResume()
{
    // Unlike musicOn and musicOff, this sends no divider signal and acts even when the list is
    // empty.
    if (player_->mode() == MediaPlayer::Mode::Playing) {
        player_->pause();
        emit switched(false);
    } else if (player_->mode() == MediaPlayer::Mode::Paused) {
        player_->play();
        emit switched(true);
    }
}

void BackgroundMusic::setLooping(bool on)
{
    looping_ = on;
    emit loopingChanged(on);
    // Unticking reloads the full folder list, which ends the repeat.
    if (!on) {
        loadPlayList();
        return;
    }
    playList_ = QStringList{current_};
    if (!current_.isEmpty() && QFileInfo::exists(QDir(folder_).filePath(current_))) {
        player_->play();
        emit dividerRestart();
    }
}

void BackgroundMusic::change()
{
    if (playList_.isEmpty())
        return;
    playRandom();
    emit switched(true);
    emit dividerRestart();
}

void BackgroundMusic::reloadAndChange()
{
    // loopingChanged is sent only when looping was actually on.
    if (looping_) {
        looping_ = false;
        emit loopingChanged(false);
    }
    loadPlayList();
    change();
}

QString BackgroundMusic::upload(const QString& file)
{
    if (!looksLikeMp3(file))
        return QStringLiteral("所选文件不是MP3音乐文件：%1").arg(QDir::toNativeSeparators(file));
    const QString target = QDir(folder_).filePath(QFileInfo(file).fileName());
    // An existing track of that name is kept.
    if (!QFileInfo::exists(target)) {
        // Copied whole or not at all: a short copy would be a broken file.
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("无法读取文件：%1").arg(QDir::toNativeSeparators(file));
        if (const QString failed = files::writeWhole(target, in.readAll()); !failed.isEmpty())
            return failed;
    }
    loadPlayList();
    return {};
}

void BackgroundMusic::deleteCurrent()
{
    // The player is closed before the current track's file is removed.
    player_->close();
    if (!current_.isEmpty())
        QFile::remove(QDir(folder_).filePath(current_));
    loadPlayList();
    // With no tracks left, the name is cleared and the divider stops with its track pane emptied.
    if (playList_.isEmpty()) {
        current_.clear();
        emit dividerRest(true);
        return;
    }
    playRandom();
}
