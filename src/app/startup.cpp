// The main window's start-up: the installation and database checks, the
// backups and the watch for damage found in the background.
#include "mainwindow.h"
#include "backup.h"
#include "damage.h"
#include "backupcommands.h"
#include "pageprinter.h"
#include "jpeg.h"
#include "aboutdialog.h"
#include "background.h"
#include "backgroundmusic.h"
#include "links.h"
#include "notespanel.h"
#include "clock.h"
#include "deskpanel.h"
#include "dialogs.h"
#include "installation.h"
#include "look.h"
#include "settingsdialogs.h"
#include "pages.h"
#include "mediawiring.h"
#include "navbar.h"
#include "panelreset.h"
#include "photocommands.h"
#include "registrationpanel.h"
#include "rentaldesk.h"
#include "returndesk.h"
#include "settlementdesk.h"
#include "querydesk.h"
#include "duealarms.h"
#include "videomonitor.h"
#include "archiveviewer.h"
#include "camerapreview.h"
#include "query.h"
#include "shell.h"
#include "traylock.h"
#include "operators.h"
#include "signindialog.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("提示信息");

} // namespace

bool MainWindow::startUp()
{
    setWindowTitle(caption());

    // Every field starts empty; drop-downs show nothing (fixed lists keep
    // their entries).
    panels::resetFields(this);

    trayLock_->start();

    // database/server names a PostgreSQL server (a libpq connection
    // string); empty: the database file of the data folder.
    const QString server = settings_.text(QStringLiteral("database/server")).trimmed();
    const QStringList broken = installation::checkInstallation(root_, server.isEmpty());
    for (const QString& text : broken)
        s_.dialogs->message(kTitle, text);
    if (!broken.isEmpty())
        return false;

    // A siren copy left by a run that did not end normally stays out of the
    // music rotation.
    alarms_->removeSirenCopy();
    if (!media_->loadLists()) {
        s_.dialogs->message(kTitle, QStringLiteral("系统被破坏(错误代码：\\Music\\*.MP3)，请与供应商联系！"));
        return false;
    }

    HideAllPanels();

    const QString data = installation::findFile(root_, QStringLiteral("data"));
    const QString live = installation::findFile(data, QStringLiteral("xuesheng.mdb"));
    if (!server.isEmpty()) {
        // A server that cannot be used is told with its name and the
        // reason; the operator tries again or quits.
        for (;;) {
            const store::Status st = db_.openServer(server);
            if (st)
                break;
            if (!s_.dialogs->question(kTitle, st.error() + QStringLiteral("\n\n是否重试？选“否”退出系统。")))
                return false;
        }
    } else if (store::Status st = db_.open(live, settings_.databasePassword()); !st) {
        s_.dialogs->message(kTitle, st.error());
        // A file that cannot be used is replaced, on request, by the newest
        // copy that passes its check; the unusable file is kept aside.
        const QString backups = QDir(data).filePath(QStringLiteral("backup"));
        const store::BackupFile copy = store::newestVerified(backups, settings_.databasePassword());
        if (copy.path.isEmpty()
            || !s_.dialogs->question(kTitle, QStringLiteral("是否用 %1 的备份（已通过完整性检查）恢复数据库？\n"
                                                            "当前的数据库文件将另存到备份文件夹。    %2")
                                                 .arg(copy.made.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                                      QStringLiteral("\n\n")
                                                          + store::writtenSinceText(
                                                              store::writtenSince(live, copy.path, settings_.databasePassword()),
                                                              copy.made,
                                                              QDir(backups).filePath(QStringLiteral("records-since-%1.txt")
                                                                                         .arg(copy.made.toString(QStringLiteral("yyyyMMdd-hhmmss"))))))))
            return false;
        if (store::Status r = store::restoreDatabase(copy.path, live, settings_.databasePassword(), backups,
                                                     s_.clock->now());
            !r) {
            s_.dialogs->message(kTitle, QStringLiteral("数据库恢复失败。\n%1").arg(r.error()));
            return false;
        }
        if (store::Status again = db_.open(live, settings_.databasePassword()); !again) {
            s_.dialogs->message(kTitle, again.error());
            return false;
        }
    }

    if (!signIn())
        return false;

    for (DeskPanel* p : panels_)
        if (p)
            p->clearHiddenFields();
    fieldsCleared_ = true;
    setUpBackups(data);
    followOtherDesks();
    // The background check of the file's pages has no counterpart on a
    // server.
    if (!db_.onServer())
        watchForDamage();

    media_->showLastPicture();
    setStatusText(2, QString());

    alarms_->RebuildAlarms();

    media_->startDivider();
    markers_ = findChildren<RequiredMarker*>();
    timerCe_->start();

    setHeader(QStringLiteral("租车业务"));
    showFirstDayHints();

    media_->startMusic(s_.clock->now().toMSecsSinceEpoch());
    return true;
}

bool MainWindow::signIn()
{
    store::setSignedIn({});
    showOperator();
    if (!store::signInRequired(db_, settings_))
        return true;
    // The first start on a server (or a file's operators emptied by hand):
    // the first manager is set up and signed in.
    int managers = 0;
    if (store::Status s = store::activeManagerCount(db_, &managers); !s) {
        s_.dialogs->message(kTitle, QStringLiteral("无法读取操作员：%1").arg(s.error()));
        return false;
    }
    store::Operator op;
    if (managers == 0) {
        OperatorForm first(OperatorForm::Kind::FirstManager, &db_, s_.dialogs, {}, this);
        if (first.exec() != QDialog::Accepted)
            return false;
        op = {first.name(), store::Role::Manager, true};
    } else {
        SignInDialog dialog(&db_, s_.clock, s_.dialogs, this, &settings_);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        op = dialog.signedIn();
    }
    store::setSignedIn(op);
    showOperator();
    // The tray lock opens with the signed-in operator's password.
    trayLock_->setCheck([this, name = op.name](const QString& typed) {
        store::Operator again;
        return store::checkOperator(db_, name, typed, &again) && again.name == name;
    });
    return true;
}

void MainWindow::setUpBackups(const QString& data)
{
    if (const QString archive = printing::openArchive(&db_, data); !archive.isEmpty())
        s_.dialogs->message(kTitle, archive);
    if (backups_)
        return;
    // On a database server the copies are the server's dumps, and a
    // restore reaches every desk on it (BackupCommands tells which).
    backups_ = new BackupCommands(
        &db_, &settings_, s_.dialogs, s_.clock, data,
        [this] {
            HideAllPanels();
            ResetPanels();
            db_.close();
        },
        [this, live = db_.path()] {
            const QString server = settings_.text(QStringLiteral("database/server")).trimmed();
            if (!(server.isEmpty() ? db_.open(live, settings_.databasePassword()) : db_.openServer(server)))
                return false;
            if (server.isEmpty())
                watchForDamage();
            followOtherDesks();
            alarms_->RebuildAlarms();
            setHeader(QStringLiteral("租车业务"));
            return true;
        },
        this);
    connect(action("backupNow"), &QAction::triggered, backups_, &BackupCommands::backupNow);
    connect(action("restore"), &QAction::triggered, backups_, &BackupCommands::restore);
    // The day's copy is made once the window is up.
    QTimer::singleShot(0, backups_, &BackupCommands::dailyBackup);
}

void MainWindow::watchForDamage()
{
    if (!damageWatch_) {
        damageWatch_ = new QTimer(this);
        damageWatch_->setObjectName(QStringLiteral("damageWatch"));
        damageWatch_->setInterval(500);
        connect(damageWatch_, &QTimer::timeout, this, &MainWindow::damageWatchTick);
    }
    damageWatch_->start();
}

void MainWindow::damageWatchTick()
{
    if (shutDown_ || !db_.isOpen()) {
        damageWatch_->stop();
        return;
    }
    // Told when the window is in use, not behind the lock.
    if (!db_.damageCheckDone() || !trayLock_->unlocked())
        return;
    damageWatch_->stop();
    if (db_.damaged()) {
        // The records a restore of the newest copy would drop follow the
        // message, so nothing is lost without being named.
        QString text = QStringLiteral("后台检查发现数据库文件已损坏！\n为保护已有数据，系统从现在起不再保存任何修改。\n"
                                      "请立即与管理员联系，用备份恢复数据库文件。    ");
        if (const QString since = backups_ ? backups_->writtenSinceNewestCopy() : QString(); !since.isEmpty())
            text += QStringLiteral("\n\n") + since;
        s_.dialogs->message(kTitle, text);
    }
}
