#include "settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>

namespace store {

namespace {

const QString kDatabasePassword = QStringLiteral("database/password");
const QString kLockSalt = QStringLiteral("lock/salt");
const QString kLockHash = QStringLiteral("lock/hash");

// Defaults of the system, used until the settings file holds its own.
QString defaultDatabasePassword() { return QStringLiteral("kmwpdhu57xqlvbgoz"); }
QString defaultLockPassword() { return QStringLiteral("kvm907382"); }

QByteArray lockHash(const QByteArray& salt, const QString& password)
{
    QByteArray h = salt + password.toUtf8();
    for (int i = 0; i < 20000; ++i)
        h = QCryptographicHash::hash(salt + h, QCryptographicHash::Sha256);
    return h.toHex();
}

QByteArray newSalt()
{
    QByteArray salt(16, '\0');
    for (char& c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    return salt.toHex();
}

} // namespace

QString Settings::fileIn(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/rentalmgr.ini");
}

Settings::Settings(const QString& file) : file_(file) {}

QVariant Settings::read(const QString& key) const
{
    if (pending_.contains(key))
        return pending_.value(key);
    QSettings s(file_, QSettings::IniFormat);
    return s.value(key);
}

QString Settings::databasePassword() const
{
    const QVariant v = read(kDatabasePassword);
    return v.isValid() ? v.toString() : defaultDatabasePassword();
}

void Settings::setDatabasePassword(const QString& password) { pending_[kDatabasePassword] = password; }

bool Settings::checkLockPassword(const QString& candidate) const
{
    const QVariant salt = read(kLockSalt);
    const QVariant hash = read(kLockHash);
    if (!salt.isValid() || !hash.isValid())
        return candidate == defaultLockPassword();
    return lockHash(salt.toByteArray(), candidate) == hash.toByteArray();
}

void Settings::setLockPassword(const QString& password)
{
    const QByteArray salt = newSalt();
    pending_[kLockSalt] = salt;
    pending_[kLockHash] = lockHash(salt, password);
}

QString Settings::text(const QString& key, const QString& fallback) const
{
    const QVariant v = read(key);
    return v.isValid() ? v.toString() : fallback;
}

void Settings::setText(const QString& key, const QString& value) { pending_[key] = value; }

Status Settings::save()
{
    {
        QSettings s(file_, QSettings::IniFormat);
        if (!s.contains(kDatabasePassword) && !pending_.contains(kDatabasePassword))
            pending_[kDatabasePassword] = defaultDatabasePassword();
        if (!s.contains(kLockHash) && !pending_.contains(kLockHash)) {
            const QByteArray salt = newSalt();
            pending_[kLockSalt] = salt;
            pending_[kLockHash] = lockHash(salt, defaultLockPassword());
        }
        for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
            s.setValue(it.key(), it.value());
        s.sync();
        if (s.status() != QSettings::NoError)
            return Status::failure(QStringLiteral("无法写入设置文件：%1").arg(file_));
    }
    pending_.clear();
    QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {};
}

} // namespace store
