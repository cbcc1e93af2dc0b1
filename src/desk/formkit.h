// Builders the desks' windows share: captions, titled groups and the compact
// grids inside them, each named as the tests and the panel reset find them.
#pragma once

#include <QString>

class QGridLayout;
class QGroupBox;
class QLabel;
class QWidget;

namespace form {

// A caption; named only when a rule or a test looks for it.
QLabel* caption(const QString& text, QWidget* parent, const char* name = nullptr);
// A titled group with its component name.
QGroupBox* group(const QString& title, const char* name, QWidget* parent);
// The compact grid of a group.
QGridLayout* grid(QWidget* w, int verticalSpacing = 4);

} // namespace form
