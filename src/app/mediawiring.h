// The background music and pictures of the main window: the music and
// picture commands of the menus, the tray menu and the toolbar, the first
// two status-bar panes with their sliding divider, the track timer and the
// background picture's clicks. The main window owns it and connects it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class BackgroundMusic;
class BackgroundPicture;
class BackgroundPictures;
class Dialogs;
class MediaPlayer;
class QAbstractButton;
class QAction;
class QLabel;
class QTimer;

class MediaWiring : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MediaPlayer* player = nullptr;
        Dialogs* dialogs = nullptr;
        QString root;                        // the installation folder
        QTimer* trackTimer = nullptr;        // Timer1
        QTimer* shrinkTimer = nullptr;       // Timer2
        QTimer* growTimer = nullptr;         // Timer3
        QLabel* trackPane = nullptr;         // status pane 0
        QLabel* picturePane = nullptr;       // status pane 1
        BackgroundPicture* background = nullptr;
    };

    MediaWiring(const Parts& parts, QObject* parent = nullptr);
    ~MediaWiring() override;

    // Connects the commands; action finds a menu or tray-menu item by name.
    void connectCommands(const std::function<QAction*(const char*)>& action, QAbstractButton* musicButton,
                         QAbstractButton* pictureButton);

    BackgroundMusic* music() const { return music_; }
    BackgroundPictures* pictures() const { return pictures_.get(); }

    // Start-up: fills both lists; false when the music list is empty.
    bool loadLists();
    // Start-up: the last picture shown ("Temp.jpg") as the background.
    void showLastPicture();
    // Start-up: the divider starts shrinking.
    void startDivider();
    // Start-up: seeds the random choices, plays a random track and starts
    // the track timer.
    void startMusic(qint64 seed);
    // Shutdown: a player error no longer restarts the track timer.
    void stop() { stopped_ = true; }

public slots:
    void Timer2Timer();
    void Timer3Timer();
    // The divider from its shrinking phase.
    void restartDivider();
    // The divider at rest (216 and 1); with clearName the first pane empty.
    void restDivider(bool clearName);
    // "开" and "打开背景音乐" checked (on) or "关" and "关闭背景音乐" (off).
    void setMusicChecks(bool on);
    void setLoopChecks(bool on);
    void musicUpload();
    void musicDelete();
    void setPicturesOn(bool on);
    void nextPicture();
    // F8: the next picture while the picture browser is on.
    void nextPictureIfOn();
    void pictureUpload();
    void pictureDelete();

private:
    void setWidths(int first, int second);
    // True while the music plays and the panes are on screen: the divider's
    // steps are skipped otherwise.
    bool dividerMoves() const;
    void showPlayerError(const QString& text);

    Parts p_;
    BackgroundMusic* music_;
    std::unique_ptr<BackgroundPictures> pictures_;
    std::function<QAction*(const char*)> action_;
    bool musicOnChecked_ = true;
    bool playerErrorShown_ = false;
    bool stopped_ = false;
};
