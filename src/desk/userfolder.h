// Where a packaged program keeps a business's files. A package installs the
// programs and the installation files read-only under one folder; a file
// named "packaged" beside the programs says so. Each user then gets a data
// folder of their own, laid out from those files on first start and never
// touched by an upgrade of the package.
#pragma once

#include <QString>

namespace userfolder {

// True when the programs in appDir come from the package.
bool isPackaged(const QString& appDir);

// The user's folder: $RENTALMGR_DATA, else $XDG_DATA_HOME/rentalmgr, else
// ~/.local/share/rentalmgr.
QString userRoot();

// The folder every path of the program hangs off: appDir itself for an
// installation folder, the user's folder for a packaged program.
QString programRoot(const QString& appDir);

// Lays out the user's folder from the package's files: copies what is
// absent (placeholders, pictures, music, templates, help page), then has
// appDir/mkinstall write the settings and a fresh database where none
// exists. Existing files are kept. Empty text on success, else why not.
QString layOut(const QString& appDir, const QString& root);

} // namespace userfolder
