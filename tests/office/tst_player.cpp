// The real player on this machine: MP3 decoding works and a broken file is
// reported, not silently "playing".
#include "mediaplayer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Uses `QtMediaPlayer` directly, with no fixture. The sample track is found under the directory
// named by `RENTALMGR_SOURCE`.
class TestPlayer : public QObject {
    Q_OBJECT
private slots:
    void playsAnMp3ToItsEnd()
    {
        QtMediaPlayer player;
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        // Mode is NotReady before `open` and again after `close`.
        QCOMPARE(player.mode(), MediaPlayer::Mode::NotReady);
        player.open(qEnvironmentVariable("RENTALMGR_SOURCE") + QStringLiteral("/installation/data/police.mp3"));
        player.play();
        // Mode changes arrive asynchronously, so each check polls up to its timeout. Playing on
        // from a pause ends in Stopped at the end of the track, with no error.
        QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaPlayer::Mode::Playing, 5000);
        player.pause();
        QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaPlayer::Mode::Paused, 5000);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaPlayer::Mode::Stopped, 15000);
        QCOMPARE(errors.count(), 0);
        player.close();
        QCOMPARE(player.mode(), MediaPlayer::Mode::NotReady);
    }

    void brokenFileIsReported()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("broken.mp3")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4000 'x' bytes are not MP3 data, so the player must emit an error and end Stopped rather
        // than Playing.
        f.write(QByteArray(4000, 'x'));
        f.close();
        QtMediaPlayer player;
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        player.open(f.fileName());
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0, 10000);
        QCOMPARE(player.mode(), MediaPlayer::Mode::Stopped);
    }
};

// Plain event loop without widgets.
QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
