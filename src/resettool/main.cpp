// dbinit: empties chosen groups of tables of xuesheng.mdb in the working
// directory (run it from the installation's data folder); packaged, of the
// user's own data folder.
#include "dialogs.h"
#include "resetdialog.h"
#include "settings.h"
#include "userfolder.h"

#include <QApplication>
#include <QDir>
#include <QFont>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    QtDialogs dialogs;
    // A packaged dbinit works on the user's own data folder unless started
    // in a folder that holds a database.
    QDir here = QDir::current();
    if (userfolder::isPackaged(QCoreApplication::applicationDirPath()) && !here.exists(QStringLiteral("xuesheng.mdb")))
        here = QDir(QDir(userfolder::userRoot()).filePath(QStringLiteral("data")));
    resettool::ResetDialog dialog(&dialogs, here.filePath(QStringLiteral("xuesheng.mdb")),
                                  store::Settings::fileIn(here.path()));
    dialogs.setParent(&dialog);
    dialog.exec();
    return 0;
}
