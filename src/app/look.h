// The program's look: fonts, palette, style sheet and the pictures it draws
// itself (toolbar icons, tray icons, logo).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

class QApplication;

namespace look {

// Made before the application: Qt reads the system's locale once, and this
// makes it read Chinese whatever the user's locale is (dates and sizes of
// the file dialogs follow the system's locale, not the default one).
// settle(), after the application is made, gives the environment back.
class ChineseSystemLocale {
public:
    ChineseSystemLocale();
    ~ChineseSystemLocale();
    ChineseSystemLocale(const ChineseSystemLocale&) = delete;
    ChineseSystemLocale& operator=(const ChineseSystemLocale&) = delete;
    void settle();

private:
    struct Saved { const char* name; bool set; QByteArray value; };
    QList<Saved> saved_;
};

// Fusion (through the desk style, which keeps what Fusion works out at every
// paint and greys read-only fields) with one palette (disabled controls
// greyed); fields in group boxes painting their group's ground; CJK fonts
// (unshaped on screen); 宋体 and 隶书 mapped to installed faces; Chinese
// number and date formats and Qt's Chinese translations.
void apply(QApplication& app);

// The style sheets of the few places drawn by rules of their own: set on
// the navigation bar, the status bar and each toolbar only, so that the
// desks' fields paint through the desk style alone.
QString navigationSheet();
QString statusBarSheet();
QString toolBarSheet();

// A rounded tile with one character, for toolbar buttons; drawn for a
// size x size icon on the screens' pixel ratio.
QIcon glyphIcon(const QString& glyph, const QColor& color, int size);
// The three tray pictures "icon0" to "icon2".
QIcon trayIcon(int index);
// The product picture of the About window.
QPixmap logo(int size);
// The small link picture of the navigation bar.
QPixmap linkPicture();

} // namespace look
