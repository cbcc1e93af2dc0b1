// Moving an installation's database (and its backup copies) from the key
// that the first versions shared to a random key of its own.
//
// The order makes every interruption recoverable: the new key is first
// saved in the settings as pending beside the current one; the database is
// copied, checked and re-keyed under a temporary name and renamed into
// place; then the settings make the new key the current one. Until that
// last step the settings name both keys, and the key that opens the file
// is the one used (Settings::databasePassword, settleKey). The backup
// copies follow one by one, each re-keyed on a staged copy and renamed;
// the old key stays in the settings (database/previousPassword) until
// every copy that opened with it has been re-keyed.
#pragma once

#include "database.h"
#include "settings.h"

#include <QStringList>
#include <functional>

namespace store {

// The points after which a re-key can be interrupted, in order.
enum class RekeyStep { PendingSaved, CopyRekeyed, Renamed, SettingsSaved, BackupRekeyed };

// Finishes what an interrupted re-key left: the pending key becomes the
// current one when the file opens with it, else it is dropped together
// with the staged copy; backup copies still under the previous key are
// re-keyed. *said receives a line per thing done.
Status settleKey(Settings& settings, const QString& dbFile, const QString& backupFolder, QStringList* said);

// Re-keys the database at dbFile and the copies in backupFolder under a
// new random key, when the settings hold no key of their own. A database
// that does not open, or fails its integrity check, is left as it was
// (the failure says why). proceed is asked after every step and stops the
// run when it answers false (an interruption, for tests).
Status rekeyInstallation(Settings& settings, const QString& dbFile, const QString& backupFolder, QStringList* said,
                         const std::function<bool(RekeyStep)>& proceed = {});

} // namespace store
