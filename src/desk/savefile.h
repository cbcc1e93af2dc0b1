// Writing a whole file safely: every file the program writes goes through
// here.
#pragma once

#include <QByteArray>
#include <QString>

namespace files {

// Writes bytes to a staged file beside path and renames it over path when
// every byte is on disk: the old file stays whole until the new one is
// complete, and a full disk is a failure, never a short file. The
// operator's message on failure, empty on success.
QString writeWhole(const QString& path, const QByteArray& bytes);

} // namespace files
