#include "changefeed.h"

#include "oprecord.h"
#include "pgconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

namespace store {

namespace {

// How soon a feed cut off tries the server again.
constexpr int kRetryMs = 1000;
// Announcements arriving together are delivered as one change.
constexpr int kDeliveryMs = 20;

QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        out << e.toString();
    return out;
}

} // namespace

Change Change::everything()
{
    Change c;
    c.topics = Everything;
    return c;
}

int changeTopics(const QString& command)
{
    if (command == QStringLiteral("存车登记") || command == QStringLiteral("车主结算"))
        return Change::Vehicles;
    if (command == QStringLiteral("租车"))
        return Change::Vehicles | Change::Rentals | Change::Alarms | Change::Renters;
    if (command == QStringLiteral("还车"))
        return Change::Vehicles | Change::Rentals | Change::Alarms;
    if (command == QStringLiteral("确认到期报警"))
        return Change::Alarms;
    if (command == QStringLiteral("系统初始化") || command == QStringLiteral("恢复数据库"))
        return Change::Everything;
    if (command.startsWith(QStringLiteral("添加")) || command.startsWith(QStringLiteral("删除"))) {
        if (command.endsWith(QStringLiteral("项目")))
            return Change::Catalogue;
        static const QStringList lists = {QStringLiteral("地域标志"), QStringLiteral("车身主色"), QStringLiteral("燃油类型"),
                                          QStringLiteral("使用年限"), QStringLiteral("汽车类型"), QStringLiteral("汽车品牌"),
                                          QStringLiteral("汽车型号")};
        if (lists.contains(command.mid(2)))
            return Change::Dictionaries;
    }
    return 0;
}

QString changeChannel() { return QStringLiteral("rentalmgr_changes"); }

QString changePayload(const RecordEntry& entry)
{
    QJsonObject o;
    o.insert(QStringLiteral("command"), entry.command);
    o.insert(QStringLiteral("numbers"), QJsonArray::fromStringList(entry.numbers));
    o.insert(QStringLiteral("plate"), entry.plate);
    QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    // The server takes announcements below 8000 bytes; a long list of
    // numbers is dropped, the command still says what changed.
    if (text.size() > 7000) {
        o.insert(QStringLiteral("numbers"), QJsonArray());
        text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    return QLatin1Char('\n') + QString::fromUtf8(text);
}

bool readChange(const QString& payload, qint64* sender, Change* change)
{
    const qsizetype cut = payload.indexOf(QLatin1Char('\n'));
    if (cut < 0)
        return false;
    bool number = false;
    *sender = payload.left(cut).toLongLong(&number);
    const QJsonDocument doc = QJsonDocument::fromJson(payload.mid(cut + 1).toUtf8());
    if (!number || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    *change = {};
    const QString command = o.value(QStringLiteral("command")).toString();
    change->commands << command;
    change->topics = changeTopics(command);
    change->numbers = strings(o.value(QStringLiteral("numbers")));
    if (const QString plate = o.value(QStringLiteral("plate")).toString(); !plate.isEmpty())
        change->plates << plate;
    return true;
}

ChangeFeed::ChangeFeed(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<store::Change>();
    retry_ = new QTimer(this);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, &ChangeFeed::reconnect);
    delivery_ = new QTimer(this);
    delivery_->setSingleShot(true);
    delivery_->setInterval(kDeliveryMs);
    connect(delivery_, &QTimer::timeout, this, &ChangeFeed::deliver);
}

ChangeFeed::~ChangeFeed()
{
    // Its receivers may be going too: nothing is told any more.
    blockSignals(true);
    stop();
}

Status ChangeFeed::start(const QString& conninfo, Database* desk)
{
    stop();
    if (conninfo.isEmpty())
        return {};
    db_ = desk;
    conn_ = std::make_unique<pg::Connection>();
    Status s = conn_->connect(conninfo);
    if (s)
        s = conn_->listen(changeChannel());
    serverName_ = conn_->serverName();
    active_ = true;
    if (!s) {
        // Tried again until the server answers; then everything is read.
        conn_->close();
        emit connectionChanged(false);
        retry_->start();
        return s;
    }
    up_ = true;
    watchSocket();
    emit connectionChanged(true);
    return {};
}

void ChangeFeed::stop()
{
    retry_->stop();
    delivery_->stop();
    delete notifier_;
    notifier_ = nullptr;
    conn_.reset();
    db_ = nullptr;
    own_ = 0;
    hasPending_ = false;
    pending_ = {};
    const bool wasUp = up_;
    active_ = up_ = false;
    if (wasUp)
        emit connectionChanged(false);
}

void ChangeFeed::watchSocket()
{
    delete notifier_;
    notifier_ = nullptr;
    const int fd = conn_ ? conn_->socket() : -1;
    if (fd < 0)
        return;
    // The socket becomes readable when an announcement arrives and when
    // the server ends the connection; no polling of tables.
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ChangeFeed::readable);
}

void ChangeFeed::readable()
{
    if (!conn_)
        return;
    const QList<QPair<QString, QString>> got = conn_->consumeNotifications();
    for (const auto& [channel, payload] : got) {
        qint64 sender = 0;
        Change change;
        if (channel != changeChannel() || !readChange(payload, &sender, &change))
            continue;
        if (const qint64 own = ownProcess(); own != 0 && sender == own)
            continue;
        queue(change);
    }
    if (conn_->socket() < 0)
        lost();
}

void ChangeFeed::lost()
{
    delete notifier_;
    notifier_ = nullptr;
    if (up_) {
        up_ = false;
        emit connectionChanged(false);
    }
    if (!retry_->isActive())
        retry_->start();
}

void ChangeFeed::reconnect()
{
    if (!conn_) {
        retry_->stop();
        return;
    }
    // Made again, the connection listens to the channel again.
    if (!conn_->reconnectIfLost() || !conn_->listen(changeChannel()) || conn_->socket() < 0)
        return;
    retry_->stop();
    up_ = true;
    own_ = 0; // the desk's connection is made again too, by another process
    watchSocket();
    emit connectionChanged(true);
    // Announcements made while the feed was cut off are lost: everything
    // is read again.
    queue(Change::everything());
}

void ChangeFeed::queue(const Change& change)
{
    pending_.topics |= change.topics;
    pending_.commands += change.commands;
    pending_.numbers += change.numbers;
    pending_.plates += change.plates;
    hasPending_ = true;
    if (!delivery_->isActive())
        delivery_->start();
}

void ChangeFeed::deliver()
{
    if (!hasPending_)
        return;
    const Change change = pending_;
    pending_ = {};
    hasPending_ = false;
    emit changed(change);
}

qint64 ChangeFeed::ownProcess()
{
    // Asked once, and again after the server was lost; a desk connection
    // made again in between makes its own announcements look foreign,
    // which costs a needless refresh only.
    if (own_ == 0 && db_ && db_->onServer()) {
        QVariant pid;
        if (db_->scalar(QStringLiteral("SELECT pg_backend_pid()"), {}, &pid))
            own_ = pid.toLongLong();
    }
    return own_;
}

} // namespace store
