// The program's look: fonts, palette, style sheet and the pictures it draws
// itself (toolbar icons, tray icons, logo).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QApplication;

namespace look {

// Fusion with one palette (disabled controls greyed) and style sheet; CJK
// fonts; 宋体 and 隶书 mapped to installed faces; Qt's Chinese translations.
void apply(QApplication& app);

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
