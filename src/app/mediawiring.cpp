/*
 * Ties the background music and pictures to the window's status panes, timers, named actions and
 * toolbar buttons. The constructor connects the timers and the music's signals; connectCommands
 * then connects the menu and tray actions and keeps the action lookup, without which the
 * tick-setting methods only record state. At start-up the window calls loadLists, showLastPicture,
 * startDivider and startMusic. Two timers take turns moving one pixel of width between the track
 * pane and the picture pane, and only while music plays and the track pane is visible.
 */
#include "mediawiring.h"
#include "background.h"
#include "backgroundmusic.h"
#include "backgroundpictures.h"
#include "dialogs.h"
#include "installation.h"
#include "jpeg.h"
#include "mediaplayer.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QTimer>

namespace {

const QString kTitle = QStringLiteral("提示信息");

// The caller must pass a non-null error; it is written only when the returned image is null, as
// "path：reason".
QImage loadPicture(const QString& file, QString* error)
{
    // A JPEG is decoded by our codec alone, which bounds its pixels and scans
    // (the image plugins would not); anything else goes through the plugins,
    // which also word the error.
    QFile in(file);
    // A file that cannot be opened falls through to QImageReader, whose errorString then says why.
    if (in.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = in.readAll();
        if (photos::isJpeg(bytes)) {
            QString why;
            const QImage image = photos::decodeAway(bytes, {}, &why);
            if (image.isNull())
                *error = QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(file), why);
            return image;
        }
    }
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull())
        *error = QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(file), reader.errorString());
    return image;
}

// Temp.jpg inside the installation's data folder, both found through installation::findFile.
QString tempPicture(const QString& root)
{
    return installation::findFile(installation::findFile(root, QStringLiteral("data")), QStringLiteral("Temp.jpg"));
}

} // namespace

MediaWiring::MediaWiring(const Parts& parts, QObject* parent)
    : QObject(parent), p_(parts),
      music_(new BackgroundMusic(parts.player, installation::findFile(parts.root, QStringLiteral("Music")), this)),
      pictures_(std::make_unique<BackgroundPictures>(installation::findFile(parts.root, QStringLiteral("picture")),
                                                     tempPicture(parts.root)))
{
    connect(p_.shrinkTimer, &QTimer::timeout, this, &MediaWiring::Timer2Timer);
    connect(p_.growTimer, &QTimer::timeout, this, &MediaWiring::Timer3Timer);
    connect(music_, &BackgroundMusic::trackChanged, p_.trackPane, &QLabel::setText);
    // The track timer only drives BackgroundMusic::Timer1Timer; MediaWiring starts and stops it.
    connect(p_.trackTimer, &QTimer::timeout, music_, &BackgroundMusic::Timer1Timer);
    connect(music_, &BackgroundMusic::switched, this, &MediaWiring::setMusicChecks);
    connect(music_, &BackgroundMusic::loopingChanged, this, &MediaWiring::setLoopChecks);
    connect(music_, &BackgroundMusic::dividerRestart, this, &MediaWiring::restartDivider);
    connect(music_, &BackgroundMusic::dividerRest, this, &MediaWiring::restDivider);
    connect(p_.player, &MediaPlayer::errorOccurred, this, &MediaWiring::showPlayerError);
    connect(p_.background, &BackgroundPicture::leftClicked, this, &MediaWiring::nextPicture);
    connect(p_.background, &BackgroundPicture::rightClicked, this,
            [this] { p_.background->setStretched(!p_.background->stretched()); });
}

MediaWiring::~MediaWiring() = default;

void MediaWiring::connectCommands(const std::function<QAction*(const char*)>& action, QAbstractButton* musicButton,
                                  QAbstractButton* pictureButton)
{
    action_ = action;
    // A checkable item flips its own tick when chosen; the command sets
    // every tick from what it did.
    for (const char* name : {"musicOn", "trayMusicOn"})
        connect(action(name), &QAction::triggered, this, [this] {
            // musicOn may emit switched, which updates musicOnChecked_; setMusicChecks then resets
            // every tick from that state, undoing the tick the triggered action flipped on its
            // own.
            music_->musicOn();
            setMusicChecks(musicOnChecked_);
        });
    for (const char* name : {"musicOff", "trayMusicOff"})
        connect(action(name), &QAction::triggered, this, [this] {
            music_->musicOff();
            setMusicChecks(musicOnChecked_);
        });
    for (const char* name : {"musicLoop", "trayMusicLoop"})
        connect(action(name), &QAction::triggered, music_, &BackgroundMusic::setLooping);
    connect(action("musicChange"), &QAction::triggered, music_, &BackgroundMusic::change);
    connect(action("musicUpload"), &QAction::triggered, this, &MediaWiring::musicUpload);
    connect(action("musicDelete"), &QAction::triggered, this, &MediaWiring::musicDelete);
    // The toolbar button toggles the music instead of choosing on or off.
    connect(musicButton, &QAbstractButton::clicked, music_, &BackgroundMusic::toggle);
    connect(action("pictureOn"), &QAction::triggered, this, [this] { setPicturesOn(true); });
    connect(action("pictureOff"), &QAction::triggered, this, [this] { setPicturesOn(false); });
    connect(pictureButton, &QAbstractButton::clicked, this,
            [this] { setPicturesOn(!p_.background->isEnabled()); });
    connect(action("pictureUpload"), &QAction::triggered, this, &MediaWiring::pictureUpload);
    connect(action("pictureDelete"), &QAction::triggered, this, &MediaWiring::pictureDelete);
}

// ---- start-up ----------------------------------------------------------------------

bool MediaWiring::loadLists()
{
    // The picture list is loaded either way; only an empty play list makes this return false.
    pictures_->loadList();
    music_->loadPlayList();
    return !music_->playList().isEmpty();
}

void MediaWiring::showLastPicture()
{
    QString error;
    const QImage picture = loadPicture(tempPicture(p_.root), &error);
    // A failed load still shows the (null) picture and names Temp.jpg as current and in the pane.
    if (picture.isNull())
        p_.dialogs->message(kTitle, error);
    p_.background->setPicture(picture);
    pictures_->setCurrent(QStringLiteral("Temp.jpg"));
    p_.picturePane->setText(QStringLiteral("Temp.jpg"));
}

void MediaWiring::startDivider()
{
    // The divider always begins by shrinking the track pane.
    p_.shrinkTimer->start();
    p_.growTimer->stop();
}

void MediaWiring::startMusic(qint64 seed)
{
    // Both generators get different seeds from one value: with seed 1000 the music gets 1000 and
    // the pictures 125 (seed >> 3).
    music_->seed(quint32(seed));
    pictures_->seed(quint32(seed >> 3));
    music_->playRandom();
    p_.trackTimer->start();
}

// A track that cannot be played is reported once; the track timer waits
// while the message is shown instead of stacking more messages.
void MediaWiring::showPlayerError(const QString& text)
{
    // While the message is shown, any further player error returns here at once.
    if (playerErrorShown_)
        return;
    playerErrorShown_ = true;
    const bool running = p_.trackTimer->isActive();
    p_.trackTimer->stop();
    p_.dialogs->message(kTitle, text);
    // The timer is restarted only if it ran before the message and stopped_ is not set.
    if (running && !stopped_)
        p_.trackTimer->start();
    playerErrorShown_ = false;
}

// ---- divider -----------------------------------------------------------------------

void MediaWiring::setWidths(int first, int second)
{
    // setFixedWidth sets the minimum and maximum, so minimumWidth reads the width back in the
    // timer slots.
    p_.trackPane->setFixedWidth(first);
    p_.picturePane->setFixedWidth(second);
}

bool MediaWiring::dividerMoves() const
{
    // Nothing is repainted for a divider nobody sees or no music to follow.
    return p_.player->mode() == MediaPlayer::Mode::Playing && p_.trackPane->isVisible();
}

void MediaWiring::Timer2Timer()
{
    if (!dividerMoves())
        return;
    // The two widths keep a constant sum: from 216 and 1 each tick gives 215 and 2, 214 and 3, and
    // so on, until the track pane reaches 1 and the picture pane 216.
    const int first = p_.trackPane->minimumWidth();
    setWidths(first - 1, p_.picturePane->minimumWidth() + 1);
    // With first at 2 the track pane is set to 1, so shrinking stops and growing takes over.
    if (first - 1 <= 1) {
        p_.shrinkTimer->stop();
        p_.growTimer->start();
    }
}

void MediaWiring::Timer3Timer()
{
    if (!dividerMoves())
        return;
    const int first = p_.trackPane->minimumWidth();
    setWidths(first + 1, p_.picturePane->minimumWidth() - 1);
    // Growing from 1 and 216, the tick with first at 216 sets 217 and 0; then shrinking resumes
    // from there.
    if (first + 1 >= 217) {
        p_.growTimer->stop();
        p_.shrinkTimer->start();
    }
}

void MediaWiring::restartDivider()
{
    // Continues from the current widths by shrinking, whatever direction was running.
    p_.growTimer->stop();
    p_.shrinkTimer->start();
}

void MediaWiring::restDivider(bool clearName)
{
    p_.shrinkTimer->stop();
    p_.growTimer->stop();
    // The rest widths 216 and 1 are the ones the first shrink starts from.
    setWidths(216, 1);
    if (clearName)
        p_.trackPane->clear();
}

// ---- music -------------------------------------------------------------------------

void MediaWiring::setMusicChecks(bool on)
{
    musicOnChecked_ = on;
    // Before connectCommands there are no actions to tick; only the state is kept for later
    // commands.
    if (!action_)
        return;
    action_("musicOn")->setChecked(on);
    action_("trayMusicOn")->setChecked(on);
    action_("musicOff")->setChecked(!on);
    action_("trayMusicOff")->setChecked(!on);
}

void MediaWiring::setLoopChecks(bool on)
{
    if (!action_)
        return;
    action_("musicLoop")->setChecked(on);
    action_("trayMusicLoop")->setChecked(on);
}

void MediaWiring::musicUpload()
{
    const QString file = p_.dialogs->openFile(QStringLiteral("上传背景音乐"), QStringLiteral("MP3 (*.mp3)"));
    if (file.isEmpty())
        return;
    const QString error = music_->upload(file);
    // An empty error from upload means success, shown with the information icon; otherwise the
    // error is shown with a warning icon.
    p_.dialogs->message(kTitle, error.isEmpty() ? QStringLiteral(" 上传成功！ ") : error,
                        error.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
}

void MediaWiring::musicDelete() { music_->deleteCurrent(); }

// ---- pictures ----------------------------------------------------------------------

void MediaWiring::setPicturesOn(bool on)
{
    p_.background->setEnabled(on);
    if (!action_)
        return;
    action_("pictureOn")->setChecked(on);
    action_("pictureOff")->setChecked(!on);
}

void MediaWiring::nextPicture()
{
    QImage image;
    QString error;
    // A false return with an empty error leaves the current picture without a message.
    if (!pictures_->showRandom(&image, &error)) {
        if (!error.isEmpty())
            p_.dialogs->message(kTitle, error);
        return;
    }
    p_.background->setPicture(image);
    p_.picturePane->setText(pictures_->current());
}

void MediaWiring::nextPictureIfOn()
{
    // The pictureOn tick stands for the pictures-on state; before connectCommands nothing is
    // shown.
    if (action_ && action_("pictureOn")->isChecked())
        nextPicture();
}

void MediaWiring::pictureUpload()
{
    const QString file =
        p_.dialogs->openFile(QStringLiteral("上传背景图片"), QStringLiteral("JPG图片 (*.jpg)"));
    if (file.isEmpty())
        return;
    const QString error = pictures_->upload(file);
    p_.dialogs->message(kTitle, error.isEmpty() ? QStringLiteral(" 上传成功！ ") : error,
                        error.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
}

void MediaWiring::pictureDelete()
{
    pictures_->deleteCurrent();
    // An empty folder leaves the deleted picture on screen.
    if (!pictures_->list().isEmpty())
        nextPicture();
}
