#include "look.h"
#include "deskstyle.h"

#include <QApplication>
#include <QVariant>
#include <QImage>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QEvent>
#include <QLocale>
#include <QStyle>
#include <QWidget>
#include <clocale>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyleFactory>

#include <algorithm>

namespace look {

namespace {

// Words of the file dialogs that Qt's own Chinese catalogue leaves out.
class CatalogueGaps : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0)
            return {};
        static const std::pair<const char*, const char*> words[] = {
            {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"Shortcut", "快捷方式"}, {"Unknown", "未知"},
        };
        for (const auto& [english, chinese] : words)
            if (qstrcmp(source, english) == 0)
                return QString::fromUtf8(chinese);
        return {};
    }
};

// The desk style picks a field's look (its palette and frame) by its
// read-only property when the field is polished; a field that changes
// later is polished again. A text box is told, so that its frame is
// measured again; a line field keeps the size it was laid out with.
class ReadOnlyRestyler : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ReadOnlyChange && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            w->style()->unpolish(w);
            w->style()->polish(w);
            if (qobject_cast<QAbstractScrollArea*>(w)) {
                QEvent changed(QEvent::StyleChange);
                QCoreApplication::sendEvent(w, &changed);
            }
            w->update();
        }
        return false;
    }
};

// A field inside a group box paints the group's ground under itself (the
// desks' style fills it as the first part of the field's paint) and is
// then opaque: a field whose text changes repaints itself only, not the
// group box (whose whole inside is a stretched, translucent picture) and
// the desk behind it. The ground is the colour the group box paints inside
// its frame, taken from the box painted alone when it is first shown.
class FieldGrounds : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (auto* box = qobject_cast<QGroupBox*>(w); box && !box->property(kGrounded).toBool())
                groundFields(box);
            break;
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
            if (qobject_cast<QGroupBox*>(w))
                w->setProperty(kGrounded, false); // taken again when next shown
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr const char* kGrounded = "deskGrounded";
    static constexpr const char* kInside = "deskInside"; // a grounded box's inside

    // The group box that a field stands in directly, or through plain
    // containers that paint nothing.
    static QGroupBox* groupOf(QWidget* field)
    {
        for (QWidget* p = field->parentWidget(); p; p = p->parentWidget()) {
            if (auto* box = qobject_cast<QGroupBox*>(p))
                return box;
            if (p->metaObject() != &QWidget::staticMetaObject || p->autoFillBackground())
                return nullptr;
        }
        return nullptr;
    }

    // The nearest group box around a widget, whatever lies between.
    static QGroupBox* enclosingGroup(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* box = qobject_cast<QGroupBox*>(p))
                return box;
        return nullptr;
    }

    static bool isField(const QWidget* w)
    {
        // A widget filling its own ground keeps it.
        return !w->autoFillBackground() && !w->testAttribute(Qt::WA_OpaquePaintEvent)
            && (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
                || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)
                || qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractSpinBox*>(w));
    }

    static void groundFields(QGroupBox* box)
    {
        if (box->contentsRect().isEmpty())
            return;
        // What lies under the box: the inside of the nearest group around
        // it, the ground of the nearest widget filling its own, or the
        // window's colour.
        QColor under = box->palette().color(QPalette::Window);
        for (QWidget* p = box->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<QGroupBox*>(p)) {
                if (!p->property(kGrounded).toBool())
                    return; // grounded once the group around it is
                under = p->property(kInside).value<QColor>();
                break;
            }
            if (p->autoFillBackground()) {
                under = p->palette().color(p->backgroundRole());
                break;
            }
        }
        QImage ground(box->size(), QImage::Format_ARGB32_Premultiplied);
        ground.fill(under);
        // Painted over what lies under it (not over a ground of its own).
        box->render(&ground, QPoint(), QRegion(), QWidget::RenderFlags());
        const QColor inside = ground.pixelColor(box->contentsRect().center());
        box->setProperty(kGrounded, true);
        box->setProperty(kInside, inside);
        for (QWidget* w : box->findChildren<QWidget*>()) {
            if (auto* inner = qobject_cast<QGroupBox*>(w); inner && inner->isVisible() && enclosingGroup(inner) == box)
                groundFields(inner); // the groups inside this one, now that it is grounded
            else if ((w->property(kFieldGround).isValid() || isField(w)) && groupOf(w) == box) {
                w->setProperty(kFieldGround, inside);
                w->setAttribute(Qt::WA_OpaquePaintEvent);
            }
        }
    }
};

// The variables through which the system's locale reaches Qt.
const char* const kLocaleVariables[] = {"LC_ALL", "LANGUAGE"};

} // namespace

ChineseSystemLocale::ChineseSystemLocale()
{
    // The C library keeps the locale the user has (its character set for
    // file names and programs started from here); only Qt's view of the
    // system's locale, read once from these variables, becomes Chinese.
    std::setlocale(LC_ALL, "");
    for (const char* name : kLocaleVariables) {
        saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, name == kLocaleVariables[0] ? "zh_CN.UTF-8" : "zh_CN");
    }
}

ChineseSystemLocale::~ChineseSystemLocale() { settle(); }

void ChineseSystemLocale::settle()
{
    if (saved_.isEmpty())
        return;
    // Read now, while the variables say Chinese; then given back, so that
    // programs started from here see the user's own locale.
    (void)QLocale::system().name();
    for (const Saved& s : saved_) {
        if (s.set)
            qputenv(s.name, s.value);
        else
            qunsetenv(s.name);
    }
    saved_.clear();
}

void apply(QApplication& app)
{
    // Dates, numbers and the standard dialogs in Chinese whatever the
    // system's locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    QFont::insertSubstitution(QStringLiteral("隶书"), QStringLiteral("AR PL UKai CN"));
    app.setStyle(new DeskStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(13);
    // Han text needs no shaping: the desks take their texts' glyphs and
    // advances from the font itself instead of a shaping pass at every
    // paint of a label, list, check box or grid cell (Latin pairs lose the
    // font's kerning, by a pixel at most). Printed pages ask for shaping.
    font.setStyleStrategy(QFont::PreferNoShaping);
    app.setFont(font);

    QPalette pal;
    pal.setColor(QPalette::Window, QColor(236, 240, 245));
    pal.setColor(QPalette::WindowText, QColor(30, 36, 48));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(244, 247, 250));
    pal.setColor(QPalette::Button, QColor(226, 232, 240));
    pal.setColor(QPalette::ButtonText, QColor(30, 36, 48));
    pal.setColor(QPalette::Highlight, QColor(40, 104, 170));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    pal.setColor(QPalette::ToolTipText, Qt::black);
    // A disabled control must look disabled: grey text on a flat ground.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 156, 166));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 156, 166));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 156, 166));
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(236, 238, 241));
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(232, 235, 239));
    pal.setColor(QPalette::Disabled, QPalette::Highlight, QColor(190, 196, 206));
    app.setPalette(pal);

    // Standard dialogs and buttons in Chinese: Qt's own translations.
    for (const char* catalogue : {"qtbase_zh_CN", "qtmultimedia_zh_CN"}) {
        auto* t = new QTranslator(&app);
        if (t->load(QString::fromLatin1(catalogue), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app.installTranslator(t);
        else
            delete t;
    }
    app.installTranslator(new CatalogueGaps(&app));

    // Fields made read-only after they were shown take the look at once.
    app.installEventFilter(new ReadOnlyRestyler(&app));
    app.installEventFilter(new FieldGrounds(&app));
}

QString navigationSheet()
{
    return QStringLiteral(
        "QToolButton[navHeader=\"true\"] { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #3a78b8, stop:1 #2a5e96);"
        "  color: white; font-weight: bold; border: none; border-radius: 4px; padding: 6px 8px; text-align: left; }"
        "QToolButton[navHeader=\"true\"]:hover { background: #4486c8; }"
        "QWidget[navBody=\"true\"] { background: #f7f9fc; border: 1px solid #c9d4e2; border-top: none; }"
        "QPushButton[navItem=\"true\"] { border: none; padding: 5px 14px; text-align: left; color: #1d3c63; }"
        "QPushButton[navItem=\"true\"]:hover { background: #dde8f5; text-decoration: underline; }"
        "#navInner { background: #e4eaf2; }");
}

QString statusBarSheet()
{
    return QStringLiteral("QLabel { border: 1px solid #b8c2cf; padding: 0 4px; }");
}

QString toolBarSheet()
{
    return QStringLiteral("QToolBar { spacing: 4px; }");
}

QIcon glyphIcon(const QString& glyph, const QColor& color, int size)
{
    // Drawn at the size it is shown (in device pixels), not larger and
    // scaled down: the same tile, laid out on 64 units, with less to draw.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const qreal k = size / 64.0;
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64 * k);
    g.setColorAt(0, color.lighter(125));
    g.setColorAt(1, color.darker(115));
    p.setBrush(g);
    p.setPen(QPen(color.darker(150), 2 * k));
    p.drawRoundedRect(QRectF(3 * k, 3 * k, 58 * k, 58 * k), 12 * k, 12 * k);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(qRound(36 * k));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 64 * k, 62 * k), Qt::AlignCenter, glyph);
    p.end();
    return QIcon(pm);
}

QIcon trayIcon(int index)
{
    // Each drawn once: the tray animation asks for them every second. They
    // go with the application (a pixmap must not outlive it).
    static QIcon drawn[3];
    QIcon& icon = drawn[index % 3];
    if (!icon.isNull())
        return icon;
    if (std::all_of(std::begin(drawn), std::end(drawn), [](const QIcon& i) { return i.isNull(); }))
        qAddPostRoutine([] {
            for (QIcon& i : drawn)
                i = QIcon();
        });
    static const QColor colors[3] = {QColor(40, 104, 170), QColor(32, 140, 110), QColor(200, 120, 30)};
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colors[index % 3]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 31), Qt::AlignCenter, QStringLiteral("羚"));
    p.end();
    icon = QIcon(pm);
    return icon;
}

QPixmap logo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(size * 0.4, size * 0.35, size * 0.7);
    g.setColorAt(0, QColor(90, 160, 220));
    g.setColorAt(1, QColor(24, 70, 130));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    QFont f(QStringLiteral("隶书"));
    f.setPixelSize(size / 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("翠羚"));
    return pm;
}

QPixmap linkPicture()
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(250, 160, 40));
    p.drawEllipse(QRectF(2, 2, 18, 18));
    p.drawLine(QPointF(7, 11), QPointF(15, 11));
    p.drawLine(QPointF(12, 8), QPointF(15, 11));
    p.drawLine(QPointF(12, 14), QPointF(15, 11));
    return pm;
}

} // namespace look
