// Small pieces every group of the return desk shares: the builders of its
// fields and its two kinds of message.
#pragma once

#include "formkit.h"
#include "wholenumber.h"

#include <QString>

class Dialogs;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace returns {

inline const QString kTitle = QStringLiteral("提示信息");

using form::group;
QGridLayout* gridOf(QWidget* group);
// A display: read-only, the operator cannot change it.
QLineEdit* display(const char* name, QWidget* parent);
// A digits-only field: every edit, paste and drop included, keeps only the
// digits, at most maxLength of them; a refused character beeps.
QLineEdit* digits(const char* name, QWidget* parent, int maxLength, Dialogs* dialogs);
QCheckBox* tick(const char* name, const QString& text, QWidget* parent);

// Refusals and errors carry the warning icon; the focus then goes to focus.
void warn(Dialogs* dialogs, const QString& text, QWidget* focus = nullptr);
// Success and farewells carry the information icon.
void inform(Dialogs* dialogs, const QString& text);
// The desk's "not a number" message, for a field's text or for a figure whose
// computation cannot be represented.
using store::notANumber;

} // namespace returns
