// Shortcuts out of the program: web links (settings with defaults), the
// office templates, the train-timetable launcher, calculator and file views.
#pragma once

#include "shell.h"

#include <QString>
#include <QStringList>

namespace store { class Settings; }

namespace links {

struct Link {
    QString key;      // settings key
    QString fallback; // default address
};

// Web links of a navigation group, in item order.
QList<Link> mailLinks();
QList<Link> referenceLinks();
Link mapLink();
Link homePage();
Link pictureLink();

// The address of a link: its setting, or the default.
QString address(const store::Settings& settings, const Link& link);

// The desktop calculators looked for, in order of preference.
DesktopProgram calculator();

} // namespace links
