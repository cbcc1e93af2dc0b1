// The guard of the commands only a manager may run: restore, reset on a
// server, deleting list and catalogue entries, managing operators.
#pragma once

#include <QString>

class Dialogs;

namespace desk {

// True when the signed-in operator may run the command (a manager, or
// nobody signed in because sign-in is off). A clerk is told "只有经理可以"
// followed by what, and gets false.
bool requireManager(Dialogs* dialogs, const QString& what);

} // namespace desk
