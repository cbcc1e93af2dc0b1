// The one invisible player of the background music and the siren.
#pragma once

#include <QObject>
#include <QString>

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum class Mode { NotReady, Stopped, Playing, Paused };
    using QObject::QObject;

    // Sets the file and opens it (not yet playing).
    virtual void open(const QString& file) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Releases the file.
    virtual void close() = 0;
    virtual Mode mode() const = 0;
    virtual QString file() const = 0;

signals:
    // A file that cannot be opened or played, with the player's text.
    void errorOccurred(const QString& text);
};

class QMediaPlayer;
class QAudioOutput;

// Qt Multimedia player. A track that ends or fails reads as Stopped. The
// sound machinery is made shortly after the first file is opened, once the
// window is up, rather than during the start-up; until then the player
// keeps what it was asked to do.
class QtMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit QtMediaPlayer(QObject* parent = nullptr);
    void open(const QString& file) override;
    void play() override;
    void pause() override;
    void stop() override;
    void close() override;
    Mode mode() const override;
    QString file() const override { return file_; }

private:
    void create();

    Mode asked_ = Mode::NotReady; // before the machinery exists
    bool creating_ = false;
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    QString file_;
    bool failed_ = false;
};
