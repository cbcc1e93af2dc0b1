// A drop-down list read again while the operator works: the entries change,
// what the operator chose or typed stays.
#pragma once

#include <QStringList>

class QComboBox;

namespace panels {

// Puts items in place of the picker's entries, keeping its current text
// (a chosen entry no longer listed stays shown), what is typed in an
// editable picker with its cursor, and without signalling a choice. A
// picker whose list is open, or whose entries are already items, is left
// as it is. True when the entries were replaced.
bool refreshItems(QComboBox* picker, const QStringList& items);

} // namespace panels
