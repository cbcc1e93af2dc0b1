#include "duealarms.h"
#include "changefeed.h"
#include "musiccontrol.h"
#include "clock.h"
#include "conventions.h"
#include "oprecord.h"
#include "dialogs.h"
#include "installation.h"
#include "mediaplayer.h"
#include "query.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kTitle = QStringLiteral("提示信息");
const QString kWaiting = QStringLiteral("等待");
// The alarm fires this close before its time.
constexpr qint64 kEarlyMs = 30;

} // namespace

QString CountdownText(const QDateTime& alarmTime, const QDateTime& now)
{
    const qint64 left = now.msecsTo(alarmTime);
    if (left <= 0)
        return {};
    const qint64 seconds = left / 1000;
    return QStringLiteral("%1天%2时%3分%4秒")
        .arg(seconds / 86400)
        .arg(seconds % 86400 / 3600)
        .arg(seconds % 3600 / 60)
        .arg(seconds % 60);
}

QString AlarmText(const QString& mobile, const QString& renter, const QString& plate)
{
    return QStringLiteral("请拔打电话") + mobile + QStringLiteral("，通知租车人") + renter
           + QStringLiteral("，尽快还车(") + plate + QStringLiteral(")。");
}

DueAlarms::DueAlarms(const DeskContext& context, QObject* parent) : QObject(parent), c_(context) {}

void DueAlarms::attach(QTimer* watch, MusicControl* music, MediaPlayer* player, const QString& dataFolder)
{
    timer_ = watch;
    music_ = music;
    player_ = player;
    dataFolder_ = dataFolder;
    connect(timer_, &QTimer::timeout, this, &DueAlarms::Timer4Timer);
}

void DueAlarms::showError(const QString& text) { c_.dialogs->message(kTitle, text); }

// ---- rebuild -------------------------------------------------------------------

void DueAlarms::RebuildAlarms()
{
    if (store::Status s = rebuild(); !s)
        showError(s.error());
}

store::Status DueAlarms::rebuild()
{
    // The open rentals with their renter's mobile number.
    store::Query open(c_.db);
    open.setSql(QStringLiteral(
        "SELECT z.车牌号码 AS plate, z.租车人姓名 AS renter, r.本人手机 AS mobile, z.应回时间 AS due "
        "FROM zuchejilu z INNER JOIN zucherenxinxi r ON r.租车人编号 = z.租车人编号 "
        "WHERE z.归还时间 IS NULL ORDER BY z.合同编号"));
    if (store::Status s = open.open(); !s)
        return s;

    // The alarm times already stored, read once.
    store::Query stored(c_.db);
    stored.setSql(QStringLiteral("SELECT 设定报警时间 FROM baojing"));
    if (store::Status s = stored.open(); !s)
        return s;
    QSet<QString> times;
    for (stored.first(); !stored.eof(); stored.next())
        times.insert(stored.text(QStringLiteral("设定报警时间")));

    // One row per due time: the first rental processed writes its text.
    // A rental without a due time has nothing to watch.
    QList<QStringList> missing;
    for (open.first(); !open.eof(); open.next()) {
        const QString due = open.text(QStringLiteral("due"));
        if (due.trimmed().isEmpty() || times.contains(due))
            continue;
        times.insert(due);
        missing.append({due, AlarmText(open.text(QStringLiteral("mobile")), open.text(QStringLiteral("renter")),
                                       open.text(QStringLiteral("plate")))});
    }
    if (!missing.isEmpty()) {
        store::Transaction tx(*c_.db);
        if (!tx.begun())
            return tx.begun();
        for (const QStringList& row : missing)
            if (store::Status s = c_.db->exec(
                    QStringLiteral("INSERT INTO baojing (设定报警时间, 设定报警提示, 标志) VALUES (?, ?, ?)"),
                    {row[0], row[1], kWaiting});
                !s)
                return s;
        if (store::Status s = tx.commit(); !s)
            return s;
    }

    if (store::Status s = loadCurrent(); !s)
        return s;
    if (alarmTime_.isEmpty())
        emit statusTextRequested(2, QString());
    else
        timer_->start();
    return {};
}

store::Status DueAlarms::loadCurrent()
{
    store::Query q(c_.db);
    q.setSql(QStringLiteral("SELECT 设定报警时间, 设定报警提示 FROM baojing WHERE 标志 = ? ORDER BY 设定报警时间"),
             {kWaiting});
    alarmTime_.clear();
    alarmText_.clear();
    if (store::Status s = q.open(); !s)
        return s;
    for (q.first(); !q.eof(); q.next()) {
        const QString time = q.text(QStringLiteral("设定报警时间"));
        if (time.trimmed().isEmpty() || dropped_.contains(time))
            continue;
        alarmTime_ = time;
        alarmText_ = q.text(QStringLiteral("设定报警提示"));
        break;
    }
    return {};
}

// ---- watch and firing ------------------------------------------------------------

void DueAlarms::Timer4Timer()
{
    if (alarmTime_.isEmpty())
        return;
    const QDateTime at = store::parseDateTimeText(alarmTime_);
    if (!at.isValid()) {
        dropCurrent();
        return;
    }
    const QDateTime now = c_.clock->now();
    if (now.msecsTo(at) <= kEarlyMs) {
        fire();
        return;
    }
    emit statusTextRequested(2, CountdownText(at, now) + QStringLiteral("之后有车应回来"));
}

void DueAlarms::dropCurrent()
{
    // Stopped first: the message runs an event loop.
    timer_->stop();
    dropped_.insert(alarmTime_);
    const QString time = alarmTime_;
    const QString text = alarmText_;
    showError(QStringLiteral("报警时间“%1”不是有效的日期时间，此条报警不再监视：\n%2").arg(time, text));
    if (store::Status s = loadCurrent(); !s) {
        showError(s.error());
        return;
    }
    if (alarmTime_.isEmpty())
        emit statusTextRequested(2, QString());
    else
        timer_->start();
}

QString DueAlarms::stageSiren(QString* error)
{
    const QString folder = music_->folder();
    const QString present = installation::findFile(folder, sirenName());
    if (QFileInfo(present).isFile())
        return QFileInfo(present).fileName();
    // Copied under a name outside the play list, then renamed into place;
    // the rename never replaces a file that appeared meanwhile.
    const QString source = installation::findFile(dataFolder_, QStringLiteral("police.mp3"));
    const QString staged = QDir(folder).filePath(QStringLiteral(".police-copy.tmp"));
    const QString target = QDir(folder).filePath(sirenName());
    QFile::remove(staged);
    QFile in(source);
    if (!in.copy(staged)) {
        *error = QStringLiteral("报警声音无法复制到：%1\n%2").arg(QDir::toNativeSeparators(target), in.errorString());
        QFile::remove(staged);
        return {};
    }
    QFile out(staged);
    if (!out.rename(target)) {
        QFile::remove(staged);
        if (QFileInfo(target).isFile())
            return sirenName();
        *error = QStringLiteral("报警声音无法复制到：%1\n%2").arg(QDir::toNativeSeparators(target), out.errorString());
        return {};
    }
    return sirenName();
}

void DueAlarms::fire()
{
    // Stopped first: the messages below run an event loop.
    timer_->stop();
    sounding_ = true;
    QString error;
    const QString siren = stageSiren(&error);
    emit musicSwitchedOn();
    if (!siren.isEmpty())
        music_->playOnly(siren); // the track timer repeats it until the box is closed
    emit headerBorrowed(alarmText_);
    emit statusTextRequested(2, QStringLiteral("当前有事项需处理，请查看！"));
    if (!error.isEmpty())
        showError(error);
    c_.dialogs->message(kTitle, QStringLiteral(" 当前有事项需处理，请查看！ "));
    AcknowledgeAlarm();
    AcknowledgeAlarm();
    // The last alarm acknowledged: the header names the open work again.
    if (alarmTime_.isEmpty())
        emit headerRestored();
}

store::Status DueAlarms::acknowledgeStored()
{
    store::Transaction tx(*c_.db);
    store::Status s = tx.begun();
    if (s)
        s = c_.db->exec(QStringLiteral("DELETE FROM baojing WHERE 设定报警时间 = ?"), {alarmTime_});
    if (s)
        s = store::appendRecord(*c_.db, {QStringLiteral("确认到期报警"), {alarmTime_}, {}, {}, c_.clock->now()});
    if (s)
        s = tx.commit();
    return s;
}

void DueAlarms::AcknowledgeAlarm()
{
    if (sounding_) {
        sounding_ = false;
        emit dividerRestart();
        if (store::Status s = acknowledgeStored(); !s) {
            // The alarm stays stored; the next rebuild watches it again.
            timer_->stop();
            showError(s.error());
        } else if (store::Status l = loadCurrent(); !l) {
            timer_->stop();
            showError(l.error());
        } else if (alarmTime_.isEmpty()) {
            timer_->stop();
            emit statusTextRequested(2, QString());
            emit headerRestored();
        } else {
            timer_->start();
        }
    }
    StopAlarmSound();
}

void DueAlarms::FollowOtherDesks(const store::Change& change)
{
    if (!change.concerns(store::Change::Alarms | store::Change::Rentals) || !timer_ || !c_.db->isOpen())
        return;
    if (sounding_) {
        // Still stored: the alarm sounds until it is acknowledged here or
        // at another desk.
        QVariant left;
        if (c_.db->scalar(QStringLiteral("SELECT count(*) FROM baojing WHERE 设定报警时间 = ?"), {alarmTime_}, &left)
            && left.toLongLong() == 0)
            acknowledgedElsewhere();
        return;
    }
    // The alarm rows of rentals made at other desks are added, and the
    // watch takes the earliest waiting one; one acknowledged elsewhere is
    // gone. A failure leaves the watch as it was until the next change.
    rebuild();
}

void DueAlarms::acknowledgedElsewhere()
{
    sounding_ = false;
    emit dividerRestart();
    StopAlarmSound();
    if (!loadCurrent() || alarmTime_.isEmpty()) {
        timer_->stop();
        emit statusTextRequested(2, QString());
        emit headerRestored();
    } else {
        timer_->start();
    }
    // The firing's message box, when it is still open, has nothing left
    // to ask.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        if (box->text().contains(QStringLiteral("当前有事项需处理")))
            box->done(QMessageBox::Ok);
}

void DueAlarms::StopAlarmSound()
{
    sounding_ = false;
    emit headerBorrowed(QString());
    music_->setLooping(false); // unticks "循环当前音乐" and reloads the list
    emit musicSwitchedOn();
    removeSirenCopy();
    player_->close();
    music_->loadPlayList();
    if (music_->playList().isEmpty()) {
        emit dividerRest(true);
        return;
    }
    music_->playRandom();
}

void DueAlarms::removeSirenCopy()
{
    const QString siren = installation::findFile(music_->folder(), sirenName());
    if (QFileInfo(siren).isFile())
        QFile::remove(siren);
}
