#include "rentalwidgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace rentalui
{

QLabel* caption(const QString& text, QWidget* parent, const char* name)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

QGroupBox* group(const QString& title, const char* name, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QGridLayout* grid(QWidget* w)
{
    auto* g = new QGridLayout(w);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(4);
    return g;
}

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
    if (at < 0 && !text.isEmpty()) {
        picker->addItem(text);
        at = picker->count() - 1;
    }
    picker->setCurrentIndex(at);
}

} // namespace rentalui
