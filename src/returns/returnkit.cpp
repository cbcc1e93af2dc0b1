/*
 * Small builders shared by the return groups: each sets a Latin-1 object name; display fields are
 * read-only; digit fields take only digits up to a length and beep on anything else; tick makes a
 * named check box. warn and inform show a message under one shared title, and warn can return the
 * focus to a field.
 */
#include "returnkit.h"
#include "dialogs.h"
#include "textrule.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace returns {

QGridLayout* gridOf(QWidget* group) { return form::grid(group, 3); }

QLineEdit* display(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    // The minimum width keeps an empty read-only field from collapsing in the grid.
    e->setMinimumWidth(60);
    return e;
}

QLineEdit* digits(const char* name, QWidget* parent, int maxLength, Dialogs* dialogs)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // With the input method off, text composed by an IME cannot bypass the digit key filter.
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Keys are filtered one by one (the keyboard path); every other edit
    // (paste, Shift+Insert, a drop) keeps only the digits.
    textrule::Rule rule;
    rule.accepts = textrule::asciiDigit;
    rule.maxLength = maxLength;
    // Any edit the rule rejects beeps through the desk's dialogs.
    textrule::enforce(e, rule, [dialogs] { dialogs->beep(); });
    return e;
}

QCheckBox* tick(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void warn(Dialogs* dialogs, const QString& text, QWidget* focus)
{
    dialogs->message(kTitle, text, Dialogs::Icon::Warning);
    // A null focus leaves the focus where the message box returns it.
    if (focus)
        focus->setFocus();
}

void inform(Dialogs* dialogs, const QString& text)
{
    dialogs->message(kTitle, text, Dialogs::Icon::Information);
}


} // namespace returns
