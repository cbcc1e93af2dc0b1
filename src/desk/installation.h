// The installation folder: start-up checks and the picture and music lists.
#pragma once

#include <QStringList>

namespace installation {

// Messages of the failed checks, in check order; empty when all pass.
QStringList checkInstallation(const QString& root, bool databaseFile = true);

// Names in folder whose lower-case form contains marker (".mp3", ".jpg").
QStringList listFiles(const QString& folder, const QString& marker);

// The path of name inside folder, found without regard to letter case;
// folder/name when there is none.
QString findFile(const QString& folder, const QString& name);

} // namespace installation
