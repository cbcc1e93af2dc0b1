// The system's settings: database password, tray lock password (salted
// hash), company texts of the printed pages and link addresses. One INI
// file in the installation's data folder, readable by its owner only.
#pragma once

#include "database.h"

#include <QString>
#include <QVariant>

namespace store {

// The salted, stretched hash of a password (hex), as the tray lock and the
// operators' passwords keep it, and a new random salt (hex) for it.
QByteArray passwordHash(const QByteArray& salt, const QString& password);
QByteArray newPasswordSalt();

class Settings {
public:
    // The settings file of an installation's data folder.
    static QString fileIn(const QString& dataFolder);

    explicit Settings(const QString& file);

    const QString& file() const { return file_; }

    // The database key: the setting, or the key of the first installations
    // for a settings file that holds none. While a change of key is under
    // way (a pending key is recorded), the one of the two that opens the
    // database beside the settings file.
    QString databasePassword() const;
    // The key the setting names, without looking at the database.
    QString storedDatabasePassword() const;
    void setDatabasePassword(const QString& password);
    // True when the file holds a key of its own (not the old shared one).
    bool hasOwnDatabaseKey() const;
    // A new random 256-bit key for a fresh database, in the raw-key form
    // x'<64 hex digits>' that the cipher takes without key stretching.
    // Databases made with a text password keep opening with it.
    static QString newDatabaseKey();

    // Largest picture accepted, in pixels (width times height).
    qint64 pictureLimit() const;

    bool checkLockPassword(const QString& candidate) const;
    // True while the tray lock still opens with the installation's initial password.
    bool lockPasswordIsInitial() const { return checkLockPassword(defaultLockPassword()); }
    static QString defaultLockPassword();
    void setLockPassword(const QString& password);

    // Any other text setting, with its default when unset.
    QString text(const QString& key, const QString& fallback = {}) const;
    void setText(const QString& key, const QString& value);
    // Removes a setting at the next save.
    void remove(const QString& key);

    // Writes the file with every default that is not yet set. The file is
    // owner-only before the first byte is written.
    Status save();

private:
    QVariant read(const QString& key) const;
    QString file_;
    QHash<QString, QVariant> pending_;
};

} // namespace store
