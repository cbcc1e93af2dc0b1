// A main window over a complete temporary installation, with fakes for
// every seam.
#pragma once

#include "fakedialogs.h"
#include "fakes.h"
#include "backgroundmusic.h"
#include "mainwindow.h"
#include "navbar.h"
#include "pageprinter.h"
#include "query.h"
#include "registrationpanel.h"
#include "tempinstall.h"
#include "modal.h"
#include "operators.h"

#include <QMenu>
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <memory>

// The test's manager: added to db when it has no active manager, and the
// next sign-in dialog answered with it (a server always asks for sign-in).
inline const QString kTestManager = QStringLiteral("测试经理");
inline const QString kTestManagerPassword = QStringLiteral("jingli-123");

inline void answerSignInAsTestManager()
{
    whenModal([](QWidget* w) {
        if (auto* n = w->findChild<QLineEdit*>(QStringLiteral("operatorName")))
            n->setText(kTestManager);
        if (auto* p = w->findChild<QLineEdit*>(QStringLiteral("operatorPassword")))
            p->setText(kTestManagerPassword);
        if (auto* ok = w->findChild<QAbstractButton*>(QStringLiteral("signInButton")))
            ok->click();
    });
}

inline void signInAsTestManager(store::Database& db)
{
    int managers = 0;
    if (!store::activeManagerCount(db, &managers)
        || (managers == 0 && !store::addOperator(db, kTestManager, store::Role::Manager, kTestManagerPassword)))
        qFatal("no manager for the sign-in");
    answerSignInAsTestManager();
}

struct AppFixture {
    TempInstall install{true};
    FakeDialogs dialogs;
    FakeClock clock;
    FakeMediaPlayer player;
    FakeShell shell;
    FakePagePrinter printer;
    std::unique_ptr<MainWindow> window;

    // Makes the window; with start, runs the start-up and shows it.
    explicit AppFixture(bool start = true)
    {
        window = std::make_unique<MainWindow>(install.path(), Services{&dialogs, &clock, &player, &shell, &printer});
        // A server always asks for sign-in: a manager of the test signs in.
        if (start && TempInstall::onServer())
            signInAsManager();
        if (start) {
            if (!window->startUp())
                qFatal("start-up failed: %s", qPrintable(dialogs.texts().join(QLatin1Char('|'))));
            window->show();
        }
    }

    // The archive of printed pages names the window's database: it goes
    // with the window.
    ~AppFixture() { printing::openArchive(nullptr, {}); }

    // Adds a manager and answers the start-up's sign-in dialog with it.
    void signInAsManager() { signInAsTestManager(install.db()); }

    template <typename T> T* find(const QString& name) const { return window->findChild<T*>(name); }

    // Opens a desk of "租车业务" by its navigation item, as the operator does.
    void openBusiness(int item)
    {
        QTest::mouseClick(window->navigation()->item(MainWindow::BusinessGroup, item), Qt::LeftButton);
    }

    // Opens "存车登记" and returns its desk.
    RegistrationPanel* openRegistration()
    {
        openBusiness(0);
        return find<RegistrationPanel>(QStringLiteral("Panel21"));
    }
};
