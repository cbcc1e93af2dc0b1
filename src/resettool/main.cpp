// dbinit: empties chosen groups of tables of xuesheng.mdb in the working
// directory (run it from the installation's data folder).
#include "dialogs.h"
#include "resetdialog.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QFont>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    QtDialogs dialogs;
    const QDir here = QDir::current();
    resettool::ResetDialog dialog(&dialogs, here.filePath(QStringLiteral("xuesheng.mdb")),
                                  store::Settings::fileIn(here.path()));
    dialogs.setParent(&dialog);
    dialog.exec();
    return 0;
}
