// The whole-text rule of a filtered field: every edit, not only a key press
// (paste, Shift+Insert, a drop, an input method), leaves only the characters
// the field accepts, at most its length counted in characters.
#pragma once

#include <QString>
#include <functional>

class QLineEdit;

namespace textrule {

struct Rule {
    std::function<bool(QChar)> accepts; // empty: every character
    bool upper = false;                 // shown in capitals
    int maxLength = 0;                  // 0: no limit
};

// Characters that every filtered field of the desks knows.
bool asciiDigit(QChar ch);
bool asciiLetterOrDigit(QChar ch);

// The first max characters of text, counted as characters, not UTF-16 units.
QString firstCharacters(const QString& text, int max);

// text after the rule (refused characters dropped, capitals, length).
QString apply(const Rule& rule, const QString& text);

// Holds field to rule from now on; refused() runs (a beep) whenever an edit
// carried characters the rule refuses. The cursor stays after what was kept.
void enforce(QLineEdit* field, Rule rule, std::function<void()> refused);

} // namespace textrule
