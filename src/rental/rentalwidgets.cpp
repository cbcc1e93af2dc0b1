/*
 * Builds the desk's named line edits and pick-only lists. setList refills a list and leaves
 * nothing chosen; showText chooses a given text, first appending it when the list lacks it.
 */
#include "rentalwidgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace rentalui
{

QLineEdit* field(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QComboBox* picker(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMaxVisibleItems(15);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(5);
    c->view()->setMinimumWidth(140);
    return c;
}

void setList(QComboBox* picker, const QStringList& items)
{
    picker->clear();
    picker->addItems(items);
    picker->setCurrentIndex(-1);
}

void showText(QComboBox* picker, const QString& text)
{
    int at = picker->findText(text);
    // An empty text that is not in the list is not appended, so it leaves nothing chosen (index
    // -1).
    if (at < 0 && !text.isEmpty()) {
        picker->addItem(text);
        at = picker->count() - 1;
    }
    picker->setCurrentIndex(at);
}

} // namespace rentalui
