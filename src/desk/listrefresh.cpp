#include "listrefresh.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace panels {

bool refreshItems(QComboBox* picker, const QStringList& items)
{
    if (picker->view() && picker->view()->isVisible())
        return false; // the operator is choosing from the list
    QStringList now;
    now.reserve(picker->count());
    for (int i = 0; i < picker->count(); ++i)
        now << picker->itemText(i);
    if (now == items)
        return false;
    const bool chosen = picker->currentIndex() >= 0;
    const QString current = picker->currentText();
    QLineEdit* line = picker->lineEdit();
    const QString typed = line ? line->text() : QString();
    const int cursor = line ? line->cursorPosition() : 0;
    const QSignalBlocker quiet(picker);
    const QSignalBlocker quietLine(line);
    picker->clear();
    picker->addItems(items);
    int at = chosen ? picker->findText(current) : -1;
    if (chosen && at < 0 && !line) {
        // A vehicle shown at the desk stays shown though another desk took
        // it; its command is refused when it is confirmed.
        picker->addItem(current);
        at = picker->count() - 1;
    }
    picker->setCurrentIndex(at);
    if (line) {
        line->setText(typed);
        line->setCursorPosition(cursor);
    }
    return true;
}

} // namespace panels
