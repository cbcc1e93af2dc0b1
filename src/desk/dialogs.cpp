#include "dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextDocument>

namespace {

QMessageBox::Icon toIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information: return QMessageBox::Information;
    case Dialogs::Icon::Error: return QMessageBox::Critical;
    case Dialogs::Icon::Question: return QMessageBox::Question;
    case Dialogs::Icon::Warning: break;
    }
    return QMessageBox::Warning;
}

// A line wider than room broken after full-width punctuation, each part
// as long as fits; a part with no such mark is left for the label to wrap.
QStringList breakAtPunctuation(const QString& line, const QFontMetrics& fm, int room)
{
    static const QString marks = QStringLiteral("，。；！？、：");
    QStringList out;
    QString rest = line;
    while (fm.horizontalAdvance(rest) > room) {
        int cut = -1;
        int width = 0;
        for (int i = 0; i < rest.size(); ++i) {
            width += fm.horizontalAdvance(rest.at(i));
            if (width > room)
                break;
            if (marks.contains(rest.at(i)))
                cut = i + 1;
        }
        if (cut <= 0 || rest.mid(cut).trimmed().isEmpty())
            break;
        out << rest.left(cut);
        rest = rest.mid(cut);
    }
    out << rest;
    return out;
}

// A message box wraps any text wider than about 500 pixels at that width,
// anywhere, a plate or a number included. Its text gets the room of its
// longest line instead, up to what the box allows on the screen before it
// breaks words apart; a longer line is broken after its punctuation. The
// words stay the message's own.
void fitText(QMessageBox& box, const QString& text)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!label || !screen || Qt::mightBeRichText(text))
        return;
    // The box's own widest (screens up to 1024 wide: the screen's width),
    // less its icon and margins; at most three quarters of the screen.
    const int screenWidth = screen->availableGeometry().width();
    const int boxLimit = screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
    const int room = qMin(boxLimit - 160, screenWidth * 3 / 4);
    const QFontMetrics fm = label->fontMetrics();
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines += breakAtPunctuation(line, fm, room);
    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, fm.horizontalAdvance(line));
    label->setText(lines.join(QLatin1Char('\n')));
    // The label's own margins and indent come on top of the text.
    const bool wrap = label->wordWrap();
    label->setWordWrap(false);
    const int whole = label->sizeHint().width();
    label->setWordWrap(wrap);
    label->setMinimumWidth(qMin(whole, room + (whole - widest)) + 2);
}

} // namespace

void QtDialogs::message(const QString& title, const QString& text, Icon icon)
{
    QMessageBox box(toIcon(icon), title, text, QMessageBox::Ok, parent_);
    fitText(box, text);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (onTop_)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

bool QtDialogs::question(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent_);
    fitText(box, text);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtDialogs::input(const QString& title, const QString& prompt, const QString& initial)
{
    QInputDialog dlg(parent_);
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setTextValue(initial);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

QString QtDialogs::openFile(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent_, title, folder, filter);
}

QString QtDialogs::saveFile(const QString& title, const QString& filter, const QString& proposed)
{
    return QFileDialog::getSaveFileName(parent_, title, proposed, filter);
}

void QtDialogs::beep() { QApplication::beep(); }
