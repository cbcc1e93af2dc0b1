// Small builders the groups of the rental desk share: captions, titled
// groups, grids and pick-only lists, each named as the tests and the panel
// reset find them.
#pragma once

#include "formkit.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace rentalui
{

inline const QString kTitle = QStringLiteral("提示信息");

using form::caption;
using form::grid;
using form::group;
QLineEdit* field(const char* name, QWidget* parent);
// A list picked with the mouse; long entries do not widen the desk.
QComboBox* picker(const char* name, QWidget* parent);
// Replaces the entries of a picker, nothing chosen.
void setList(QComboBox* picker, const QStringList& items);
// Shows a text in a pick-only picker, adding it when the list lacks it.
void showText(QComboBox* picker, const QString& text);

} // namespace rentalui
