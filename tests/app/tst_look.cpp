// The look of the program, made as main() makes it: under a locale that is
// not Chinese (set before the application), and with the program's style.
#include "dialogs.h"
#include "eventcount.h"
#include "look.h"
#include "modal.h"
#include "panelreset.h"
#include "statuspane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Two pictures of the same size, each pixel within one level of a colour.
bool withinALevel(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 1 || qAbs(qGreen(p) - qGreen(q)) > 1 || qAbs(qBlue(p) - qBlue(q)) > 1)
                return false;
        }
    return true;
}

// A widget painted by itself over a ground of the given colour.
QImage paintedOnGround(QWidget* widget, const QSize& size, const QColor& ground)
{
    widget->resize(size);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(ground);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

} // namespace

class TestLook : public QObject {
    Q_OBJECT
private slots:
    void chineseWhateverTheLocale();
    void fileDialogWordsAndDates();
    void readOnlyAndDisabledLook_data();
    void readOnlyAndDisabledLook();
    void messageIcons_data();
    void messageIcons();
    void messageAboveOtherWindows();
    void messageLinesStayWhole_data();
    void messageLinesStayWhole();
    void statusPaneKeepsItsWidth();
    void choicesFillTheGroundOfTheirGroup();
    void groupBoxesPaintAsFusionDoes_data();
    void groupBoxesPaintAsFusionDoes();
    void scrollBarsPaintAsFusionDoes_data();
    void fieldsFillTheGroundOfTheirGroup();
    void scrollBarsPaintAsFusionDoes();
    void fieldFramesAndBoxesPaintAsFusionDoes_data();
    void fieldFramesAndBoxesPaintAsFusionDoes();
    void groundedChoicesAndBoxesPaintAsFusionDoes();
    void readOnlyFieldsKeepTheirLook_data();
    void readOnlyFieldsKeepTheirLook();
};

void TestLook::chineseWhateverTheLocale()
{
    QCOMPARE(QLocale::system().language(), QLocale::Chinese);
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QVERIFY(QLocale().toString(QDate(2026, 3, 5), QLocale::LongFormat).contains(QStringLiteral("年")));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    // The environment is the user's again for programs started from here.
    QCOMPARE(qgetenv("LC_ALL"), QByteArray("C.UTF-8"));
    QVERIFY(!qEnvironmentVariableIsSet("LANGUAGE"));
}

void TestLook::fileDialogWordsAndDates()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("合同")));
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    QTRY_COMPARE(model.rowCount(root), 1);
    const QModelIndex folder = model.index(0, 0, root);
    QTRY_COMPARE(model.data(folder.siblingAtColumn(2)).toString(), QStringLiteral("文件夹"));
    // Dates as a Chinese system writes them: year first.
    const QString date = model.data(folder.siblingAtColumn(3)).toString();
    QVERIFY2(date.startsWith(QString::number(QDate::currentDate().year())), qPrintable(date));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
}

void TestLook::readOnlyAndDisabledLook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("line") << "line";
    QTest::newRow("text") << "text";
}

void TestLook::readOnlyAndDisabledLook()
{
    QFETCH(QString, kind);
    QWidget window;
    window.resize(300, 200);
    QWidget* field = kind == QLatin1String("line") ? static_cast<QWidget*>(new QLineEdit(&window))
                                                   : static_cast<QWidget*>(new QPlainTextEdit(&window));
    field->setGeometry(10, 10, 200, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto ground = [field] { return field->grab().toImage().pixelColor(100, 30); };
    const QColor editable = ground();
    // Made read-only while shown, as the desks do after a confirmation.
    field->setProperty("readOnly", true);
    const QColor readOnly = ground();
    QVERIFY2(readOnly != editable, qPrintable(readOnly.name()));
    field->setProperty("readOnly", false);
    QCOMPARE(ground(), editable);
    field->setEnabled(false);
    QVERIFY(ground() != editable);
}

void TestLook::messageIcons_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::newRow("information") << int(Dialogs::Icon::Information) << int(QMessageBox::Information);
    QTest::newRow("warning") << int(Dialogs::Icon::Warning) << int(QMessageBox::Warning);
    QTest::newRow("error") << int(Dialogs::Icon::Error) << int(QMessageBox::Critical);
    QTest::newRow("question") << int(Dialogs::Icon::Question) << int(QMessageBox::Question);
}

void TestLook::messageIcons()
{
    QFETCH(int, kind);
    QFETCH(int, icon);
    QtDialogs dialogs;
    int shown = -1;
    whenModal([&shown](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        shown = box ? int(box->icon()) : -2;
        w->close();
    });
    dialogs.message(QStringLiteral("提示信息"), QStringLiteral(" 上传成功！ "), Dialogs::Icon(kind));
    QCOMPARE(shown, icon);
}

void TestLook::messageAboveOtherWindows()
{
    // A second start's "系统正在运行..." stands above the running copy's
    // maximised window, which comes forward first.
    QtDialogs dialogs;
    dialogs.setOnTop(true);
    bool onTop = false;
    whenModal([&onTop](QWidget* w) {
        onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        w->close();
    });
    dialogs.message(QStringLiteral("提示信息"), QStringLiteral("  系统正在运行...      "));
    QVERIFY(onTop);
}

void TestLook::messageLinesStayWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word"); // never split over two lines
    QTest::newRow("race") << QStringLiteral("车辆苏CA12345刚被其他柜台租出，本次租车没有保存。请重新选择车辆！   ")
                          << QStringLiteral("苏CA12345");
    QTest::newRow("longer than the box")
        << QStringLiteral("车辆苏CA12345刚被其他柜台办理了车主结算，已不在待租状态，本次租车没有保存。"
                          "请重新选择车辆，或者稍后再试；如果仍然不行，请与经理联系，并说明车辆苏CA12345的情况！   ")
        << QStringLiteral("苏CA12345");
    QTest::newRow("lines of its own") << QStringLiteral("数据库恢复失败。\n存车记录202403050001刚被其他柜台结算，本次结算没有保存。")
                                      << QStringLiteral("202403050001");
}

void TestLook::messageLinesStayWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QtDialogs dialogs;
    QString shown;
    int height = -1, lineSpacing = 0, boxWidth = 0;
    whenModal([&](QWidget* w) {
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            height = label->height();
            lineSpacing = label->fontMetrics().lineSpacing();
        }
        boxWidth = w->width();
        w->close();
    });
    dialogs.message(QStringLiteral("提示信息"), text);
    QVERIFY(height > 0);
    // The words are the message's own; lines break only where a line of
    // the shown text ends, and never inside the word.
    QCOMPARE(QString(shown).remove(QLatin1Char('\n')), QString(text).remove(QLatin1Char('\n')));
    const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
    QVERIFY2(height < (lines + 1) * lineSpacing, qPrintable(QStringLiteral("%1 lines, %2 px").arg(lines).arg(height)));
    int whole = 0;
    for (const QString& line : shown.split(QLatin1Char('\n')))
        whole += int(line.count(word));
    QCOMPARE(whole, int(text.count(word)));
    QVERIFY(boxWidth <= QGuiApplication::primaryScreen()->availableGeometry().width());
}

void TestLook::statusPaneKeepsItsWidth()
{
    StatusPane pane;
    pane.setFixedWidth(109);
    pane.setText(QStringLiteral("Temp.jpg"));
    pane.show();
    QVERIFY(!pane.elided());
    const QString title = QStringLiteral("一首名字很长很长很长的背景音乐（现场版）.mp3");
    pane.setText(title);
    QCOMPARE(pane.width(), 109);
    QCOMPARE(pane.sizeHint().width(), 109);
    QCOMPARE(pane.text(), title);
    QVERIFY(pane.elided());
    QVERIFY(pane.shownText().endsWith(QChar(0x2026)));
    QVERIFY(pane.fontMetrics().horizontalAdvance(pane.shownText()) <= pane.contentsRect().width());
}

void TestLook::choicesFillTheGroundOfTheirGroup()
{
    // A choice that paints its own ground must not show as a patch on the
    // inside of its group's frame, checked or not.
    QWidget host;
    host.resize(320, 200);
    auto* v = new QVBoxLayout(&host);
    auto* group = new RadioGroup(QStringLiteral("状态查询"), {QStringLiteral("当前待租"), QStringLiteral("当前正租")}, &host);
    v->addWidget(group);
    v->addStretch(1);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    group->setCurrentIndex(1);
    const QImage shot = host.grab().toImage();
    auto* box = group->findChild<QGroupBox*>();
    QVERIFY(box);
    const QList<QRadioButton*> choices = box->findChildren<QRadioButton*>();
    QCOMPARE(choices.size(), 2);
    for (QRadioButton* choice : choices) {
        QVERIFY(choice->testAttribute(Qt::WA_OpaquePaintEvent));
        // The blank right end of the choice against the frame's inside just
        // left of the choice.
        const QPoint own = choice->mapTo(&host, QPoint(choice->width() - 2, choice->height() / 2));
        const QPoint inside = box->mapTo(&host, QPoint(box->contentsRect().left() + 1, choice->geometry().center().y()));
        QVERIFY(!choice->geometry().contains(box->mapFrom(&host, inside)));
        QCOMPARE(shot.pixelColor(own), shot.pixelColor(inside));
    }
}

void TestLook::groupBoxesPaintAsFusionDoes_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("flat");
    QTest::newRow("titled") << QStringLiteral("车辆信息") << false << true << false;
    QTest::newRow("untitled") << QString() << false << true << false;
    QTest::newRow("checkable") << QStringLiteral("按天") << true << true << false;
    QTest::newRow("checkable untitled") << QString() << true << true << false;
    QTest::newRow("disabled") << QStringLiteral("车主信息") << false << false << false;
    QTest::newRow("flat") << QStringLiteral("结算") << false << true << true;
}

void TestLook::groupBoxesPaintAsFusionDoes()
{
    // The desks' style keeps what Fusion works out at every paint of a group
    // box: its pictures must stay Fusion's, painted again, retitled and
    // resized (the kept parts must not outlive what they were made from).
    QFETCH(QString, title);
    QFETCH(bool, checkable);
    QFETCH(bool, enabled);
    QFETCH(bool, flat);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(fusion);
    QVERIFY(qApp->style()->inherits("QStyleSheetStyle") || qApp->style()->inherits("QProxyStyle"));
    auto paint = [&](QStyle* style, const QString& shownTitle, const QSize& size) {
        QGroupBox box(shownTitle);
        if (style)
            box.setStyle(style);
        box.setCheckable(checkable);
        box.setChecked(true);
        box.setEnabled(enabled);
        box.setFlat(flat);
        box.resize(size);
        return box.grab().toImage();
    };
    // The tall one is drawn in bands, the last one short.
    const QSize small(180, 90), large(260, 140), tall(300, 263);
    const QString other = title.isEmpty() ? QStringLiteral("租车人") : title + QStringLiteral("（二）");
    for (int pass = 0; pass < 2; ++pass) {
        QCOMPARE(paint(nullptr, title, small), paint(fusion.get(), title, small));
        QCOMPARE(paint(nullptr, other, small), paint(fusion.get(), other, small));
        QCOMPARE(paint(nullptr, title, large), paint(fusion.get(), title, large));
        QCOMPARE(paint(nullptr, title, tall), paint(fusion.get(), title, tall));
    }
    // The check is not vacuous: another title paints another picture.
    QVERIFY(paint(nullptr, title, small) != paint(nullptr, other, small));
}

void TestLook::scrollBarsPaintAsFusionDoes_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<bool>("enabled");
    QList<int> nearTheEnds; // the handle's place near either end, line by line
    for (int v = 0; v <= 60; ++v)
        nearTheEnds << v << 1000 - v;
    QTest::newRow("vertical, top and middle") << true << 1000 << 100 << QList<int>{0, 500} << true;
    QTest::newRow("vertical, end") << true << 40 << 100 << QList<int>{40} << true;
    QTest::newRow("horizontal") << false << 300 << 100 << QList<int>{120} << true;
    QTest::newRow("disabled") << true << 1000 << 100 << QList<int>{200} << false;
    QTest::newRow("vertical, near the ends") << true << 1000 << 100 << nearTheEnds << true;
    QTest::newRow("horizontal, near the ends") << false << 1000 << 100 << nearTheEnds << true;
    QTest::newRow("long handle") << false << 30 << 100 << QList<int>{0, 1, 7, 15} << true;
    QTest::newRow("shortest handle") << true << 1000000 << 10 << QList<int>{0, 4000, 500000} << true;
    QTest::newRow("no range") << false << 0 << 100 << QList<int>{0} << true;
}

void TestLook::scrollBarsPaintAsFusionDoes()
{
    // The desks' style keeps a scroll bar's picture, and makes a long bar's
    // from a short one: it must be Fusion's for every value, range, length
    // and state, and another value must not find the picture of the last
    // one.
    QFETCH(bool, vertical);
    QFETCH(int, maximum);
    QFETCH(int, pageStep);
    QFETCH(QList<int>, values);
    QFETCH(bool, enabled);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    // One bar of each style, painted again and again as a grid's bar is.
    QScrollBar desk(vertical ? Qt::Vertical : Qt::Horizontal), plain(vertical ? Qt::Vertical : Qt::Horizontal);
    plain.setStyle(fusion.get());
    for (QScrollBar* bar : {&desk, &plain}) {
        bar->setRange(0, maximum);
        bar->setPageStep(pageStep);
        bar->setEnabled(enabled);
    }
    auto paint = [&](QScrollBar& bar, int at, const QSize& size) {
        bar.setValue(at);
        bar.resize(vertical ? size.transposed() : size);
        return bar.grab().toImage();
    };
    const QSize small(160, 14), large(420, 16), wide(1100, 16);
    for (int pass = 0; pass < 2; ++pass)
        for (const QSize& size : {small, large, wide})
            for (int value : values) {
                QCOMPARE(paint(desk, value, size), paint(plain, value, size));
                QCOMPARE(paint(desk, maximum - value, size), paint(plain, maximum - value, size));
            }
    const int value = values.constFirst();
    if (maximum != 2 * value)
        QVERIFY(paint(desk, value, small) != paint(desk, maximum - value, small));
}

void TestLook::fieldFramesAndBoxesPaintAsFusionDoes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("field") << QStringLiteral("field") << false << true;
    QTest::newRow("disabled field") << QStringLiteral("field") << false << false;
    QTest::newRow("ticked box") << QStringLiteral("check") << true << true;
    QTest::newRow("empty box") << QStringLiteral("check") << false << true;
    QTest::newRow("disabled ticked box") << QStringLiteral("check") << true << false;
}

void TestLook::fieldFramesAndBoxesPaintAsFusionDoes()
{
    // The desks' style keeps a field's frame and a check box's box as a
    // picture: it must look as Fusion's (a smoothed corner within one level
    // of a colour), resized and in every state, and a box ticked or
    // unticked, or a field made unusable, must not show the picture of the
    // state before.
    QFETCH(QString, kind);
    QFETCH(bool, on);
    QFETCH(bool, enabled);
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    auto make = [&]() -> std::unique_ptr<QWidget> {
        if (kind == QLatin1String("field"))
            return std::make_unique<QLineEdit>(QStringLiteral("苏A12345"));
        return std::make_unique<QCheckBox>(QStringLiteral("随车"));
    };
    const std::unique_ptr<QWidget> desk = make(), plain = make();
    plain->setStyle(fusion.get());
    auto paint = [&](QWidget* w, bool state, const QSize& size) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setChecked(state);
        else
            w->setEnabled(state ? !enabled : enabled);
        w->resize(size);
        return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    if (kind != QLatin1String("field"))
        for (QWidget* w : {desk.get(), plain.get()})
            w->setEnabled(enabled);
    const QSize small(120, 26), large(200, 30);
    for (int pass = 0; pass < 2; ++pass)
        for (const QSize& size : {small, large}) {
            QVERIFY(withinALevel(paint(desk.get(), on, size), paint(plain.get(), on, size)));
            QVERIFY(withinALevel(paint(desk.get(), !on, size), paint(plain.get(), !on, size)));
        }
    // The check is not vacuous: the other state paints another picture.
    QVERIFY(paint(desk.get(), on, small) != paint(desk.get(), !on, small));
}

void TestLook::groundedChoicesAndBoxesPaintAsFusionDoes()
{
    // In a group box a choice and a check box stand on the group's ground,
    // and the desk style keeps their circle and box drawn over it: the same
    // pixels as Fusion draws on that ground, ticked or not, usable or not,
    // painted again; a changed state never shows the picture of the last.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget window;
    auto* box = new QGroupBox(QStringLiteral("租车方式"), &window);
    auto* layout = new QVBoxLayout(box);
    auto* hourly = new QRadioButton(QStringLiteral("按时计费"), box);
    auto* daily = new QRadioButton(QStringLiteral("按天计费"), box);
    auto* papers = new QCheckBox(QStringLiteral("随车"), box);
    auto* plate = new QLineEdit(QStringLiteral("苏A12345"), box);
    plate->setFocusPolicy(Qt::NoFocus); // compared unfocused
    for (QWidget* w : {static_cast<QWidget*>(hourly), static_cast<QWidget*>(daily), static_cast<QWidget*>(papers),
                       static_cast<QWidget*>(plate)})
        layout->addWidget(w);
    box->resize(220, 140);
    window.resize(240, 160);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QAbstractButton*> buttons{hourly, daily, papers};
    for (QAbstractButton* b : buttons)
        QVERIFY(b->property("deskGround").isValid());
    // The button as the desk paints it, and the same button drawn by
    // Fusion over the ground.
    auto desk = [](QAbstractButton* b) { return b->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    auto plain = [&](QAbstractButton* b) {
        std::unique_ptr<QAbstractButton> same;
        if (qobject_cast<QRadioButton*>(b))
            same = std::make_unique<QRadioButton>(b->text());
        else
            same = std::make_unique<QCheckBox>(b->text());
        same->setStyle(fusion.get());
        same->setChecked(b->isChecked());
        same->setEnabled(b->isEnabled());
        return paintedOnGround(same.get(), b->size(), b->property("deskGround").value<QColor>());
    };
    for (const bool enabled : {true, false})
        for (int pass = 0; pass < 2; ++pass) {
            for (QAbstractButton* b : buttons)
                b->setEnabled(enabled);
            hourly->setChecked(true);
            papers->setChecked(pass == 0);
            for (QAbstractButton* b : buttons)
                QCOMPARE(desk(b), plain(b));
            daily->setChecked(true);
            papers->setChecked(pass != 0);
            for (QAbstractButton* b : buttons)
                QCOMPARE(desk(b), plain(b));
        }
    // A field beside them keeps its own white panel inside its frame (the
    // frame's picture, drawn over nothing, within a level of a colour).
    QVERIFY(plate->property("deskGround").isValid());
    QLineEdit same(plate->text());
    same.setStyle(fusion.get());
    QVERIFY(withinALevel(plate->grab().toImage().convertToFormat(QImage::Format_RGB32),
                         paintedOnGround(&same, plate->size(), plate->property("deskGround").value<QColor>())));
    // The check is not vacuous: the other state paints another picture.
    const QImage ticked = desk(daily);
    hourly->setChecked(true);
    QVERIFY(desk(daily) != ticked);
}

void TestLook::readOnlyFieldsKeepTheirLook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("line") << QStringLiteral("line") << true;
    QTest::newRow("disabled line") << QStringLiteral("line") << false;
    QTest::newRow("line in a combo box") << QStringLiteral("combo") << true;
    QTest::newRow("text box") << QStringLiteral("text") << true;
}

void TestLook::readOnlyFieldsKeepTheirLook()
{
    // A field the operator cannot change is drawn by the desk style as the
    // rule below drew it when it was the application's style sheet: the
    // same pixels, made read-only while shown and given back when it can be
    // changed again.
    QFETCH(QString, kind);
    QFETCH(bool, enabled);
    const QString rule = QStringLiteral(
        "QLineEdit[readOnly=\"true\"], QPlainTextEdit[readOnly=\"true\"]"
        " { background: #eceff3; color: #3a4250; border: 1px solid #c5ccd6; }"
        "QComboBox QLineEdit[readOnly=\"true\"] { border: none; }");
    auto make = [&](QWidget* host) -> QWidget* {
        host->resize(240, 90);
        QWidget* field = nullptr;
        if (kind == QLatin1String("text")) {
            auto* text = new QPlainTextEdit(QStringLiteral("特别说明：车况良好\n第二行"), host);
            field = text;
        } else if (kind == QLatin1String("combo")) {
            auto* combo = new QComboBox(host);
            combo->setEditable(true);
            combo->addItem(QStringLiteral("违章罚款"));
            // As on the toolbar: it takes no focus (the two windows' focus
            // would differ).
            combo->setFocusPolicy(Qt::NoFocus);
            combo->lineEdit()->setFocusPolicy(Qt::NoFocus);
            field = combo;
        } else {
            field = new QLineEdit(QStringLiteral("苏A12345"), host);
        }
        field->setGeometry(10, 10, 200, kind == QLatin1String("text") ? 70 : 27);
        field->setEnabled(enabled);
        return field;
    };
    auto setReadOnly = [&](QWidget* field, bool on) {
        if (auto* combo = qobject_cast<QComboBox*>(field))
            combo->lineEdit()->setReadOnly(on);
        else
            field->setProperty("readOnly", on);
    };
    QWidget desk, ruled;
    ruled.setStyleSheet(rule);
    QWidget* field = make(&desk);
    QWidget* reference = make(&ruled);
    desk.show();
    ruled.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    const QImage editable = desk.grab().toImage();
    setReadOnly(field, true);
    setReadOnly(reference, true);
    const QImage readOnly = desk.grab().toImage();
    QCOMPARE(readOnly, ruled.grab().toImage());
    // In a combo box the box draws the field: read-only, it looks as it did
    // (and as the rule drew it).
    if (kind != QLatin1String("combo"))
        QVERIFY(readOnly != editable);
    setReadOnly(field, false);
    QCOMPARE(desk.grab().toImage(), editable);
}

void TestLook::fieldsFillTheGroundOfTheirGroup()
{
    // A field in a group box (directly, through a plain container, or in a
    // group inside the group) paints the group's ground under itself: its
    // corners show the colour the group shows beside it, and a new text
    // repaints the field, not the group box.
    QWidget host;
    host.resize(360, 260);
    auto* outer = new QGroupBox(QStringLiteral("车辆信息"), &host);
    outer->setGeometry(10, 10, 340, 240);
    auto* edit = new QLineEdit(QStringLiteral("苏A12345"), outer);
    edit->setGeometry(20, 40, 150, 24);
    auto* holder = new QWidget(outer);
    holder->setGeometry(20, 80, 200, 30);
    auto* check = new QCheckBox(QStringLiteral("随车"), holder);
    check->setGeometry(0, 0, 80, 24);
    auto* inner = new QGroupBox(QStringLiteral("车主"), outer);
    inner->setGeometry(20, 120, 300, 100);
    auto* label = new QLabel(QStringLiteral("车主姓名"), inner);
    label->setGeometry(20, 40, 100, 24);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QImage shot = host.grab().toImage();
    const auto at = [&](QWidget* w, QPoint p) { return shot.pixelColor(w->mapTo(&host, p)); };
    for (QWidget* field : {static_cast<QWidget*>(edit), static_cast<QWidget*>(check), static_cast<QWidget*>(label)})
        QVERIFY(field->testAttribute(Qt::WA_OpaquePaintEvent));
    // The edit's corner, the check box's blank end and the label's blank
    // end show their group's inside.
    QCOMPARE(at(edit, QPoint(0, 0)), at(outer, QPoint(12, 45)));
    QCOMPARE(at(check, QPoint(check->width() - 1, 1)), at(outer, QPoint(12, 45)));
    QCOMPARE(at(label, QPoint(label->width() - 1, 1)), at(inner, QPoint(10, 45)));
    QVERIFY(at(outer, QPoint(12, 45)) != at(inner, QPoint(10, 45)));

    const EventCount boxPaints(outer, QEvent::Paint);
    edit->setText(QStringLiteral("苏B67890"));
    label->setText(QStringLiteral("联系电话"));
    QTest::qWait(50);
    QCOMPARE(boxPaints.count(), 0);
}

int main(int argc, char** argv)
{
    // A server's or fresh system's locale.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LANGUAGE");
    look::ChineseSystemLocale chinese;
    QApplication app(argc, argv);
    chinese.settle();
    look::apply(app);
    TestLook test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_look.moc"
