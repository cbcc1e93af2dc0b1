// One headless desk for the multi-desk harness and the race tests: the
// program's main window over an installation, every seam faked, driven
// through the desks the operator clicks.
#pragma once

#include "appfixture.h"
#include "ownerterms.h"
#include "statementlog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void deskFailure(const QString& text)
{
    std::fprintf(stderr, "desk: %s\n", qPrintable(text));
    std::fflush(stderr);
    std::_Exit(2);
}

inline QString plate(int i) { return QStringLiteral("苏CA") + QString::number(10000 + i); }

// An odometer reading that only grows, the same for every desk at a moment
// (a kilometre a millisecond): returns and recalls always read more than
// what was stored before.
inline QString odometer() { return QString::number(QDateTime::currentMSecsSinceEpoch() - 1790000000000LL); }

// The program's main window over one desk's installation.
struct Desk {
    FakeDialogs dialogs;
    FakeClock clock;
    FakeMediaPlayer player;
    FakeShell shell;
    FakePagePrinter printer;
    std::unique_ptr<MainWindow> window;
    QRandomGenerator random;
    int fleet = 6;

    Desk(const QString& root, quint32 seed) : random(seed)
    {
        clock.moment = QDateTime::currentDateTime();
        window = std::make_unique<MainWindow>(root, Services{&dialogs, &clock, &player, &shell, &printer});
        // A server asks for sign-in: the manager the layout added signs in.
        answerSignInAsTestManager();
        if (!window->startUp())
            deskFailure("start-up failed: " + dialogs.texts().join('|'));
        window->show();
    }
    template <typename T> T* w(const char* name)
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            deskFailure(QStringLiteral("no widget ") + QString::fromLatin1(name));
        return found;
    }
    QLineEdit* e(const char* name) { return w<QLineEdit>(name); }
    bool choose(const char* picker, const QString& text)
    {
        QComboBox* box = w<QComboBox>(picker);
        const int i = box->findText(text);
        if (i < 0)
            return false;
        box->setCurrentIndex(i);
        emit box->activated(i);
        return true;
    }
    // A random entry of what a picker shows now (which may be stale: the
    // other desks work on meanwhile); empty when it shows nothing.
    QString any(const char* picker, const QString& prefix = {})
    {
        QComboBox* box = w<QComboBox>(picker);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).startsWith(prefix))
                items << box->itemText(i);
        return items.isEmpty() ? QString() : items[int(random.bounded(quint32(items.size())))];
    }
    void open(int item) { QTest::mouseClick(window->navigation()->item(MainWindow::BusinessGroup, item), Qt::LeftButton); }
    // The operator's pause before the click: the other desks go on.
    void pause() { QTest::qWait(int(random.bounded(30u))); }
    // The time of the last confirmation, from the click to the desk's
    // answer (the faked dialogs answer at once), and the part of it the
    // desk's statements took on the server, each from being sent to having
    // its result.
    qint64 confirmNs = 0;
    qint64 statementNs = 0;
    void confirm()
    {
        pause();
        const qint64 statementsBefore = store::statementNanos();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(w<QToolButton>("SpeedButton4"), Qt::LeftButton);
        confirmNs = timer.nsecsElapsed();
        statementNs = store::statementNanos() - statementsBefore;
    }
    void answer(std::initializer_list<bool> answers)
    {
        dialogs.answers = {};
        for (bool a : answers)
            dialogs.answers << a;
    }

    // Each action returns the plate or entry it worked on (empty: nothing
    // to do, no confirmation made).
    // want: the plate (or vehicle number) to work on, else a random one;
    // go: confirm at once, else only fill the desk for confirm() later.
    QString registerNew(int want = -1, bool go = true)
    {
        const int i = want >= 0 ? want : int(random.bounded(quint32(fleet)));
        open(0);
        // A recall refused before leaves the desk in recall mode, as it
        // does for the operator: a new vehicle is registered outside it.
        if (auto* panel = w<RegistrationPanel>("Panel21"); panel->recallMode())
            panel->Label101Click();
        e("Edit18")->setText(QString::number(10000 + i));
        e("Edit6")->setText("ENG-778");
        choose("ComboBox19", "轿车");
        choose("ComboBox20", "大众");
        choose("ComboBox21", "桑塔纳");
        choose("ComboBox24", "白色");
        choose("ComboBox25", "93#汽油");
        e("Edit82")->setText(odometer());
        e("Edit17")->setText("王小明");
        w<QComboBox>("ComboBox22")->setCurrentIndex(0);
        e("Edit19")->setText("32081119800101001X");
        e("Edit25")->setText("13912345678");
        auto* panel = w<RegistrationPanel>("Panel21");
        panel->terms()->box(OwnerTerms::Daily)->setChecked(true);
        panel->terms()->method(2)->setChecked(true);
        answer({});
        if (go)
            confirm();
        return plate(i);
    }
    QString recall(const QString& want = {}, bool go = true)
    {
        open(0);
        auto* panel = w<RegistrationPanel>("Panel21");
        if (!panel->recallMode())
            panel->Label101Click();
        const QString p = want.isEmpty() ? any("ComboBox27") : want;
        if (p.isEmpty() || !choose("ComboBox27", p)) {
            panel->Label101Click();
            return {};
        }
        e("Edit82")->setText(odometer());
        answer({});
        if (go)
            confirm();
        return p;
    }
    QString rent(const QString& tag, const QString& want = {}, bool go = true)
    {
        open(1);
        const QString p = want.isEmpty() ? any("ComboBox9") : want;
        if (p.isEmpty() || !choose("ComboBox9", p))
            return {};
        e("Edit30")->setText(tag);
        w<QComboBox>("ComboBox12")->setCurrentIndex(0);
        // A new renter each time: renter numbers are claimed often.
        e("Edit32")->setText(QStringLiteral("3208111980%1").arg(random.bounded(100000000u), 8, 10, QLatin1Char('0')));
        e("Edit33")->setText("320811198001010011");
        e("Edit34")->setText(QStringLiteral("淮安市人民路8号"));
        e("Edit7")->setText("0517");
        e("Edit35")->setText("83661111");
        e("Edit14")->setText("13912345678");
        w<QCheckBox>("CheckBox26")->setChecked(true);
        QComboBox* km = w<QComboBox>("ComboBox6");
        km->setCurrentIndex(std::max(0, km->findText("200")));
        choose("ComboBox14", "3");
        answer({true, false, false});
        if (go)
            confirm();
        return p;
    }
    QString giveBack(const QString& want = {}, bool go = true)
    {
        open(2);
        const QString p = want.isEmpty() ? any("ComboBox23") : want;
        if (p.isEmpty() || !choose("ComboBox23", p))
            return {};
        e("Edit51")->setText(odometer());
        w<QCheckBox>("CheckBox23")->setChecked(true);
        w<QRadioButton>("RadioButton4")->setChecked(true);
        for (const char* name : {"CheckBox9", "CheckBox11", "CheckBox12"})
            if (w<QCheckBox>(name)->isEnabled())
                w<QCheckBox>(name)->setChecked(true);
        answer({true, false, false});
        if (go)
            confirm();
        return p;
    }
    QString settle(const QString& want = {}, bool go = true)
    {
        open(3);
        const QString p = want.isEmpty() ? any("ComboBox18") : want;
        if (p.isEmpty() || !choose("ComboBox18", p))
            return {};
        answer({true, false, false});
        if (go)
            confirm();
        return p;
    }
    // Adds one of three test types, or deletes one the picker shows.
    QString dictionary(bool add)
    {
        open(0);
        if (add) {
            const QString type = QStringLiteral("测试类型%1").arg(random.bounded(3u));
            dialogs.inputs.enqueue(type);
            pause();
            window->findChild<QAction*>("N37")->trigger();
            return type;
        }
        const QString type = any("ComboBox19", QStringLiteral("测试类型"));
        if (type.isEmpty() || !choose("ComboBox19", type))
            return {};
        pause();
        window->findChild<QAction*>("N34")->trigger();
        return type;
    }
};

