/*
 * Keeps the settings in one INI file, while changes wait in pending_ until save. read prefers
 * pending_, where an invalid QVariant marks a removal and reads as unset. save copies the current
 * file into an owner-only staged file, applies pending_, and checks every expected key by reading
 * the staged file back. It then fsyncs that file and renames it over the original. Passwords are
 * kept as a random hex salt and an iterated SHA-256 hash.
 */
#include "settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

const QString kDatabasePassword = QStringLiteral("database/password");
const QString kPendingPassword = QStringLiteral("database/pendingPassword");
const QString kLockSalt = QStringLiteral("lock/salt");
const QString kLockHash = QStringLiteral("lock/hash");
const QString kPictureLimit = QStringLiteral("photos/maxMegapixels");

// Defaults of the system, used until the settings file holds its own.
QString defaultDatabasePassword() { return QStringLiteral("kmwpdhu57xqlvbgoz"); }

} // namespace

// The hex salt's text is used as bytes. The first round hashes salt + salt + password, and each of
// the next 19999 rounds hashes the salt + the previous digest. The result is 64 hex digits.
QByteArray passwordHash(const QByteArray& salt, const QString& password)
{
    QByteArray h = salt + password.toUtf8();
    for (int i = 0; i < 20000; ++i)
        h = QCryptographicHash::hash(salt + h, QCryptographicHash::Sha256);
    return h.toHex();
}

// 16 random bytes from the system generator, written as 32 hex digits.
QByteArray newPasswordSalt()
{
    QByteArray salt(16, '\0');
    for (char& c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    return salt.toHex();
}

namespace {

QByteArray lockHash(const QByteArray& salt, const QString& password) { return passwordHash(salt, password); }
QByteArray newSalt() { return newPasswordSalt(); }

// Creates the file owner-only when absent and takes the other users' access
// away when present, so that no secret is ever readable by them.
bool makeOwnerOnly(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString Settings::defaultLockPassword() { return QStringLiteral("kvm907382"); }

QString Settings::fileIn(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/rentalmgr.ini");
}

Settings::Settings(const QString& file) : file_(file) {}

QVariant Settings::read(const QString& key) const
{
    // A pending removal returns an invalid QVariant, so callers see the key as unset before the
    // save.
    if (pending_.contains(key))
        return pending_.value(key);
    QSettings s(file_, QSettings::IniFormat);
    return s.value(key);
}

QString Settings::storedDatabasePassword() const
{
    const QVariant v = read(kDatabasePassword);
    // Only an absent key falls back to the default; a stored empty text is returned as it is.
    return v.isValid() ? v.toString() : defaultDatabasePassword();
}

QString Settings::databasePassword() const
{
    const QString stored = storedDatabasePassword();
    const QString pending = read(kPendingPassword).toString();
    if (pending.isEmpty())
        return stored;
    // A change of key was interrupted: the file is under one of the two.
    Database db;
    // While a new key is pending, the database file beside the settings file is opened with it; if
    // that open fails, the stored key is returned.
    const QString file = QFileInfo(file_).absoluteDir().filePath(QStringLiteral("xuesheng.mdb"));
    return db.open(file, pending, false) ? pending : stored;
}

void Settings::setDatabasePassword(const QString& password) { pending_[kDatabasePassword] = password; }

bool Settings::hasOwnDatabaseKey() const
{
    const QVariant v = read(kDatabasePassword);
    // An empty key or the default one does not count as the file's own.
    return v.isValid() && !v.toString().isEmpty() && v.toString() != defaultDatabasePassword();
}

QString Settings::newDatabaseKey()
{
    // 32 random bytes from the system's generator, written as a raw key
    // x'<64 hex digits>': the cipher uses it as it is, without the costly
    // key stretching that a text password gets on every open.
    QByteArray key(32, '\0');
    for (char& c : key)
        c = char(QRandomGenerator::system()->bounded(256));
    // 32 bytes give 64 hex digits inside x'…'.
    return QStringLiteral("x'%1'").arg(QString::fromLatin1(key.toHex()));
}

qint64 Settings::pictureLimit() const
{
    bool ok = false;
    const qint64 megapixels = read(kPictureLimit).toLongLong(&ok);
    // Missing, non-numeric or non-positive values fall back to 50, which gives 50,000,000 pixels;
    // a setting of 12 gives 12,000,000.
    return (ok && megapixels > 0 ? megapixels : 50) * 1000 * 1000;
}

bool Settings::checkLockPassword(const QString& candidate) const
{
    const QVariant salt = read(kLockSalt);
    const QVariant hash = read(kLockHash);
    // Without a stored salt and hash, only the default password opens the lock.
    if (!salt.isValid() || !hash.isValid())
        return candidate == defaultLockPassword();
    return lockHash(salt.toByteArray(), candidate) == hash.toByteArray();
}

void Settings::setLockPassword(const QString& password)
{
    // A fresh salt each time, so the same password stored twice gives different hashes.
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

void Settings::remove(const QString& key) { pending_[key] = QVariant(); }

Status Settings::save()
{
    // The settings are written to an owner-only copy, read back, and renamed
    // over the file: a full disk or a crash never leaves a short settings
    // file (it holds the database key).
    const auto failed = [this] { return Status::failure(QStringLiteral("无法写入设置文件：%1").arg(file_)); };
    const QString staged = file_ + QStringLiteral(".new");
    // A staged file left over from an earlier save is removed first, so the new one is created
    // owner-only.
    QFile::remove(staged);
    if (!makeOwnerOnly(staged))
        return failed();
    // The staged file starts as a byte copy of the current one, so keys with no pending change
    // survive.
    if (QFileInfo::exists(file_)) {
        QFile old(file_);
        QFile copy(staged);
        if (!old.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failed();
        const QByteArray bytes = old.readAll();
        if (copy.write(bytes) != bytes.size()) {
            copy.close();
            QFile::remove(staged);
            return failed();
        }
    }
    // Every key the finished file must hold: the current values, with the pending changes applied
    // below.
    QHash<QString, QVariant> expected;
    {
        QSettings current(file_, QSettings::IniFormat);
        for (const QString& key : current.allKeys())
            expected[key] = current.value(key);
    }
    {
        QSettings s(staged, QSettings::IniFormat);
        // With no lock hash on file or pending, the default lock password's hash is written, so a
        // saved file always holds one.
        if (!s.contains(kLockHash) && !pending_.contains(kLockHash)) {
            const QByteArray salt = newSalt();
            pending_[kLockSalt] = salt;
            pending_[kLockHash] = lockHash(salt, defaultLockPassword());
        }
        for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
            if (!it.value().isValid()) {
                s.remove(it.key());
                expected.remove(it.key());
                continue;
            }
            s.setValue(it.key(), it.value());
            expected[it.key()] = it.value();
        }
        // The staged file is removed when the write reports an error.
        s.sync();
        if (s.status() != QSettings::NoError) {
            QFile::remove(staged);
            return failed();
        }
    }
    bool whole = true;
    {
        // Compared by text form, with every expected key read back from the staged file.
        QSettings check(staged, QSettings::IniFormat);
        for (auto it = expected.cbegin(); it != expected.cend() && whole; ++it)
            whole = check.value(it.key()).toString() == it.value().toString();
    }
    const QByteArray from = QFile::encodeName(staged);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    // The data reaches the disk before the rename makes the new file the settings file.
    whole = whole && fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!whole || ::rename(from.constData(), QFile::encodeName(file_).constData()) != 0) {
        QFile::remove(staged);
        return failed();
    }
    // Cleared only after success; on failure the pending changes stay for another save.
    pending_.clear();
    return {};
}

} // namespace store
