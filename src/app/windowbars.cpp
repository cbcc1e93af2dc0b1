// The window's bars: the menus, the two toolbars, the navigation bar, the
// status bar and the tray menu, built once and connected to the handlers
// of the main window.
#include "mainwindow.h"
#include "changefeed.h"
#include "links.h"
#include "look.h"
#include "navbar.h"
#include "operators.h"
#include "shell.h"
#include "statuspane.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

// Every action gets an object name, and actions_ stores it under that name. That lets code outside
// these builders find any action by name, whether or not it is connected here. Only four actions
// are connected in this method: operator management, exit, show help and about.
void MainWindow::buildMenus()
{
    // Returns the new action so that a caller can connect it or disable it in the same expression.
    // Both checkable and checked default to false, which gives a plain command item.
    auto add = [this](QMenu* menu, const char* name, const QString& text, bool checkable = false,
                      bool checked = false) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        a->setChecked(checked);
        actions_.insert(a->objectName(), a);
        return a;
    };
    QMenu* system = menuBar()->addMenu(QStringLiteral("系统"));
    system->setObjectName(QStringLiteral("N1"));
    QMenu* music = system->addMenu(QStringLiteral("背景音乐"));
    // The music items start with On checked and Off unchecked, and the picture items below start
    // the other way round. The two items in each pair are separate checkable actions: nothing in
    // this method joins them into an exclusive group.
    add(music, "musicOn", QStringLiteral("开"), true, true);
    add(music, "musicOff", QStringLiteral("关"), true);
    add(music, "musicUpload", QStringLiteral("上传背景音乐"));
    add(music, "musicDelete", QStringLiteral("删除当前音乐"));
    add(music, "musicLoop", QStringLiteral("循环当前音乐"), true);
    add(music, "musicChange", QStringLiteral("更换当前音乐"));
    QMenu* pictures = system->addMenu(QStringLiteral("背景图片"));
    add(pictures, "pictureOn", QStringLiteral("开"), true);
    add(pictures, "pictureOff", QStringLiteral("关"), true, true);
    add(pictures, "pictureUpload", QStringLiteral("上传背景图片"));
    add(pictures, "pictureDelete", QStringLiteral("删除当前图片"));
    system->addSeparator();
    add(system, "snapshots", QStringLiteral("开/关抓拍"));
    system->addSeparator();
    add(system, "backupNow", QStringLiteral("备份数据库"));
    add(system, "restore", QStringLiteral("恢复数据库"));
    add(system, "checkRecord", QStringLiteral("核对操作记录"));
    system->addSeparator();
    add(system, "lockPassword", QStringLiteral("修改锁定口令"));
    add(system, "companyInfo", QStringLiteral("公司信息"));
    connect(add(system, "operators", QStringLiteral("操作员管理")), &QAction::triggered, this, &MainWindow::manageOperators);
    system->addSeparator();
    // System initialisation is added disabled, so it shows in the menu but cannot be triggered.
    add(system, "reset", QStringLiteral("系统初始化"))->setEnabled(false);
    system->addSeparator();
    connect(add(system, "N20", QStringLiteral("退出")), &QAction::triggered, this, &MainWindow::N20Click);

    // The query and print menus are added with no items.
    menuBar()->addMenu(QStringLiteral("查询"));
    menuBar()->addMenu(QStringLiteral("打印"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    connect(add(help, "helpShow", QStringLiteral("显示帮助")), &QAction::triggered, this, &MainWindow::showHelp);
    help->addSeparator();
    connect(add(help, "helpAbout", QStringLiteral("关于...")), &QAction::triggered, this, &MainWindow::showAbout);
}

// The first toolbar is built row by row from the table below. The second toolbar, placed under it,
// holds the current-operation combo box and two buttons. The connections after the loop find each
// button by the object name given in the table, so a renamed entry would leave findChild returning
// null.
void MainWindow::buildToolbars()
{
    QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setStyleSheet(look::toolBarSheet());
    bar->setMovable(false);
    // Each glyph icon is drawn at this width: 30 px, passed to look::glyphIcon through
    // iconSize().width().
    bar->setIconSize(QSize(30, 30));
    struct Button { const char* name; const char* glyph; QColor color; const char* hint; };
    const Button buttons[] = {
        {"SpeedButton4", "存", QColor(40, 120, 200), "信息保存或确认"},
        {"SpeedButton6", "拍", QColor(60, 140, 90), "开/关：开启视频后自动抓拍"},
        {"SpeedButton17", "摄", QColor(60, 140, 90), "打开视频后采集图片"},
        {"SpeedButton5", "印", QColor(90, 100, 120), "打印当前业务信息"},
        {"SpeedButton9", "表", QColor(30, 130, 70), "导出业务信息到电子表格文件"},
        {"SpeedButton1", "警", QColor(200, 60, 50), "检索报警信息"},
        {"SpeedButton14", "算", QColor(120, 90, 160), "计算器"},
        {"SpeedButton2", "页", QColor(230, 140, 30), "打开“我的主页”"},
        {"SpeedButton3", "机", QColor(70, 110, 160), "打开“我的电脑”"},
        {"SpeedButton15", "文", QColor(180, 140, 40), "打开“我的文档”"},
        {"SpeedButton12", "乐", QColor(190, 70, 140), "开/关：背景音乐"},
        {"SpeedButton13", "图", QColor(40, 150, 160), "开/关：初始介面图片浏览器"},
        {"SpeedButton10", "退", QColor(150, 50, 50), "退出本系统"},
    };
    for (const Button& b : buttons) {
        auto* tb = new QToolButton(bar);
        tb->setObjectName(QString::fromLatin1(b.name));
        tb->setIcon(look::glyphIcon(QString::fromUtf8(b.glyph), b.color, bar->iconSize().width()));
        tb->setToolTip(QString::fromUtf8(b.hint));
        tb->setAutoRaise(true);
        bar->addWidget(tb);
    }
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton4")), &QToolButton::clicked, this,
            &MainWindow::SpeedButton4Click);
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton5")), &QToolButton::clicked, this,
            &MainWindow::SpeedButton5Click);
    // The exit button and the menu's exit item both run N20Click.
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton10")), &QToolButton::clicked, this,
            &MainWindow::N20Click);
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton9")), &QToolButton::clicked, this,
            &MainWindow::SpeedButton9Click);

    // The break puts the second toolbar on its own row, below the first.
    addToolBarBreak();
    QToolBar* second = addToolBar(QStringLiteral("当前操作"));
    second->setObjectName(QStringLiteral("ToolBar2"));
    second->setStyleSheet(look::toolBarSheet());
    second->setMovable(false);
    auto* label = new QLabel(QStringLiteral("当前操作"), second);
    label->setObjectName(QStringLiteral("Label183"));
    label->setContentsMargins(10, 0, 6, 0);
    second->addWidget(label);
    // The combo box is editable only so that its text shows in a line edit. That line edit is
    // read-only, and NoFocus keeps the keyboard from ever landing on the box.
    header_ = new QComboBox(second);
    header_->setObjectName(QStringLiteral("ComboBox1"));
    header_->setEditable(true);
    header_->lineEdit()->setReadOnly(true);
    header_->setFocusPolicy(Qt::NoFocus);
    header_->setMinimumWidth(220);
    // The rest of the row: an alarm's instruction (renter, plate, phone
    // number) is long.
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    second->addWidget(header_);
    // Neither this button nor the stop button is connected in this method.
    auto* go = new QPushButton(QStringLiteral("转到"), second);
    go->setObjectName(QStringLiteral("Button1"));
    second->addWidget(go);
    auto* stop = new QPushButton(QStringLiteral("停止"), second);
    stop->setObjectName(QStringLiteral("SpeedButton8"));
    stop->setToolTip(QStringLiteral("停止当前报警/更换背景音乐"));
    second->addWidget(stop);
}

// The bar is inserted at position 0 of the central widget's layout. The layout is cast to
// QHBoxLayout without a check, so the central widget must already have a horizontal layout when
// this runs. Only the business group is added with true as its fourth argument, and only the last
// group gets the aqua colour.
void MainWindow::buildNavigation()
{
    nav_ = new NavigationBar(centralWidget());
    static_cast<QHBoxLayout*>(centralWidget()->layout())->insertWidget(0, nav_);
    const QColor aqua(0, 170, 190);
    nav_->addGroup(QStringLiteral("RzGroup7"), QStringLiteral("开启视频"), {}, false);
    nav_->addGroup(QStringLiteral("RzGroup2"), QStringLiteral("租车业务"),
                   {QStringLiteral("存车登记"), QStringLiteral("租车登记"), QStringLiteral("还车登记"),
                    QStringLiteral("车辆结算"), QStringLiteral("综合查询")},
                   true);
    nav_->addGroup(QStringLiteral("RzGroup6"), QStringLiteral("工作文档"),
                   {QStringLiteral("文本文档"), QStringLiteral("表格文档")}, false);
    nav_->addGroup(QStringLiteral("RzGroup1"), QStringLiteral("日常记事"),
                   {QStringLiteral("工作日志"), QStringLiteral("重要提示")}, false);
    nav_->addGroup(QStringLiteral("RzGroup3"), QStringLiteral("网络邮箱"),
                   {QStringLiteral("163邮箱（163.com）"), QStringLiteral("126邮箱（126.com）"),
                    QStringLiteral("新浪邮箱（sina.com）")},
                   false);
    nav_->addGroup(QStringLiteral("RzGroup4"), QStringLiteral("工作参考"),
                   {QStringLiteral("版本更新在线查询"), QStringLiteral("身份证件在线查询"), QStringLiteral("神州租车"),
                    QStringLiteral("汽车中国"), QStringLiteral("太平洋汽车"), QStringLiteral("中国汽车租赁网"),
                    QStringLiteral("全国汽车租赁网"), QStringLiteral("中国出租汽车与汽车租赁网"),
                    QStringLiteral("网上车市"), QStringLiteral("中国交通"), QStringLiteral("中国交通新闻网")},
                   false);
    nav_->addGroup(QStringLiteral("RzGroup5"), QStringLiteral("出行参考"),
                   {QStringLiteral("火车出行指南"), QStringLiteral("GOOGLE地图")}, false, aqua);

    // The label is created without a parent and handed to the navigation bar as the hover widget
    // of the business group. Its events go through MainWindow's eventFilter, and link_ keeps it
    // for that filter to compare against.
    auto* link = new QLabel;
    link->setObjectName(QStringLiteral("Image25"));
    link->setPixmap(look::linkPicture());
    link->setToolTip(QStringLiteral("打开链接"));
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
    nav_->setHoverWidget(BusinessGroup, link);
    link_ = link;

    connect(nav_, &NavigationBar::opened, this, &MainWindow::groupOpened);
    connect(nav_, &NavigationBar::closed, this, &MainWindow::groupClosed);
    // A click is routed by group: business items and notes items have their own handlers, and
    // every other group opens a link chosen by group and item.
    connect(nav_, &NavigationBar::itemClicked, this, [this](int group, int item) {
        if (group == BusinessGroup)
            openBusinessItem(item);
        else if (group == NotesGroup)
            openNotesItem(item);
        else
            openLink(group, item);
    });
}

// The status bar holds five panes. Panes 0 and 1 sit in one strip and panes 2 and 3 in another,
// while pane 4 takes the stretch. The operator pane and the server pane sit at the right as
// permanent widgets and start hidden.
void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setStyleSheet(look::statusBarSheet());
    bar->setSizeGripEnabled(false);
    // The first two panes share one strip: the sliding divider moves them
    // inside it, and the rest of the bar is neither laid out nor repainted.
    auto* strip = new PaneStrip(bar);
    strip->setObjectName(QStringLiteral("musicStrip"));
    // So do the alarm's countdown, set every second, and the result's row
    // count, set at every query: a new text repaints its pane alone.
    auto* counts = new PaneStrip(bar);
    counts->setObjectName(QStringLiteral("countStrip"));
    for (int i = 0; i < 5; ++i) {
        // i = 0 or 1 goes to strip, i = 2 or 3 goes to counts, and i = 4 goes straight onto the
        // bar.
        panes_[i] = new StatusPane(i < 2 ? static_cast<QWidget*>(strip) : i < 4 ? static_cast<QWidget*>(counts) : bar);
        panes_[i]->setObjectName(QStringLiteral("StatusPane%1").arg(i));
    }
    panes_[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panes_[2]->setAlignment(Qt::AlignCenter);
    panes_[3]->setAlignment(Qt::AlignCenter);
    panes_[2]->setFixedWidth(230);
    panes_[3]->setFixedWidth(100);
    panes_[4]->setText(QStringLiteral("翠羚汽车租赁管理系统 · 车辆代存代租业务"));
    // The two starting widths, 109 + 109, add up to the strip's fixed width of 218.
    setStatusWidths(109, 109);
    strip->setFixedWidth(218);
    bar->addWidget(strip);
    // setFixedWidth also set each pane's minimum width, so this sums 230 + 100 = 330.
    counts->setFixedWidth(panes_[2]->minimumWidth() + panes_[3]->minimumWidth());
    bar->addWidget(counts);
    bar->addWidget(panes_[4], 1);
    // Shown only while an operator is signed in: who, and in which role.
    operatorPane_ = new StatusPane(bar);
    operatorPane_->setObjectName(QStringLiteral("operatorState"));
    operatorPane_->setAlignment(Qt::AlignCenter);
    operatorPane_->hide();
    bar->addPermanentWidget(operatorPane_);
    // Shown only on a server: which one, and whether the connection is up.
    serverPane_ = new StatusPane(bar);
    serverPane_->setObjectName(QStringLiteral("serverState"));
    serverPane_->hide();
    bar->addPermanentWidget(serverPane_);
    // feed_ must already exist when the status bar is built. From then on, each change of
    // connection redraws the server pane.
    connect(feed_, &store::ChangeFeed::connectionChanged, this, &MainWindow::showServerState);
}

// The pane is hidden when the feed is not active. Otherwise it reads prefix, server name and
// state, and its width is capped at 300 px. For example, if prefix plus state measure 140 px, the
// name gets 300 − 16 − 140 = 144 px before middle elision. A whole text of 200 px gives a pane of
// 216 px, and one of 400 px gives 300 px.
void MainWindow::showServerState()
{
    if (!feed_->active()) {
        serverPane_->hide();
        return;
    }
    const QString state = feed_->connected() ? QStringLiteral(" 已连接") : QStringLiteral(" 连接中断，正在重连…");
    const QString prefix = QStringLiteral("服务器：");
    const QString whole = prefix + feed_->serverName() + state;
    // At most 300 px: a long server name is shortened in its middle, the
    // state stays whole; the whole text shows on hover.
    constexpr int kMaxWidth = 300, kMargin = 16;
    const QFontMetrics fm = serverPane_->fontMetrics();
    const int room = kMaxWidth - kMargin - fm.horizontalAdvance(prefix + state);
    serverPane_->setText(prefix + fm.elidedText(feed_->serverName(), Qt::ElideMiddle, room) + state);
    serverPane_->setToolTip(whole);
    serverPane_->setFixedWidth(qMin(fm.horizontalAdvance(whole) + kMargin, kMaxWidth));
    serverPane_->show();
}

// An empty name means no operator is signed in: the pane is cleared and hidden. Otherwise its
// width is the text's advance plus 16, capped at 260: text measuring 180 px gives 196, and text
// measuring 300 px gives 260.
void MainWindow::showOperator()
{
    const store::Operator& op = store::signedIn();
    if (op.name.isEmpty()) {
        operatorPane_->clear();
        operatorPane_->hide();
        return;
    }
    const QString text = QStringLiteral("操作员：%1（%2）").arg(op.name, store::roleText(op.role));
    // Wide enough for the whole text up to 260 px; a longer name is cut
    // with "…" and shown whole on hover.
    constexpr int kMaxWidth = 260, kMargin = 16;
    operatorPane_->setText(text);
    operatorPane_->setFixedWidth(qMin(operatorPane_->fontMetrics().horizontalAdvance(text) + kMargin, kMaxWidth));
    operatorPane_->show();
}

// The tray actions are registered in actions_ just like the menu's, and tray music On starts
// checked to match the menu. This method also connects four toolbar buttons through findChild, so
// it has to run after buildToolbars.
void MainWindow::buildTray()
{
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("PopupMenu2"));
    auto add = [this](const char* name, const QString& text, bool checkable, bool checked) {
        QAction* a = trayMenu_->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        a->setChecked(checked);
        actions_.insert(a->objectName(), a);
        return a;
    };
    add("trayMusicOff", QStringLiteral("关闭背景音乐"), true, false);
    add("trayMusicOn", QStringLiteral("打开背景音乐"), true, true);
    add("trayMusicLoop", QStringLiteral("循环当前音乐"), true, false);
    trayMenu_->addSeparator();
    connect(add("trayExit", QStringLiteral("退出"), false, false), &QAction::triggered, this, &MainWindow::N20Click);

    // The home-page address is looked up from settings_. The computer button opens the filesystem
    // root, and the documents button opens the user's writable documents folder. Failures are
    // handed to the dialogs through openOrTell.
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton2")), &QToolButton::clicked, this,
            [this] { openOrTell(*s_.shell, *s_.dialogs, links::address(settings_, links::homePage())); });
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton3")), &QToolButton::clicked, this,
            [this] { openOrTell(*s_.shell, *s_.dialogs, QDir::rootPath()); });
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton15")), &QToolButton::clicked, this, [this] {
        openOrTell(*s_.shell, *s_.dialogs, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    });
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton14")), &QToolButton::clicked, this,
            &MainWindow::startCalculator);
}
