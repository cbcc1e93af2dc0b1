/*
 * Filters text by a Rule in two passes: accepted drops refused characters and raises case, then
 * apply cuts to length. enforce reruns apply after each textEdited and puts the cursor where its
 * kept prefix ends.
 */
#include "textrule.h"

#include <QLineEdit>

namespace textrule {

bool asciiDigit(QChar ch)
{
    return ch.unicode() < 128 && ch.isDigit();
}

bool asciiLetterOrDigit(QChar ch)
{
    return ch.unicode() < 128 && ch.isLetterOrNumber();
}

QString firstCharacters(const QString& text, int max)
{
    int at = 0;
    for (int n = 0; n < max && at < text.size(); ++n)
        at += text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return text.left(at);
}

namespace {

QString accepted(const Rule& rule, const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
        if (!rule.accepts || rule.accepts(ch))
            out += ch;
    return rule.upper ? out.toUpper() : out;
}

} // namespace

QString apply(const Rule& rule, const QString& text)
{
    const QString kept = accepted(rule, text);
    return rule.maxLength > 0 ? firstCharacters(kept, rule.maxLength) : kept;
}

void enforce(QLineEdit* field, Rule rule, std::function<void()> refused)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field, rule, refused](const QString& text) {
        const QString kept = apply(rule, text);
        if (kept == text)
            return;
        // The cursor moves to the count of kept characters before it; e.g. digits only, "1x2" with
        // the cursor at 3 gives "12" with the cursor at 2.
        const int cursor = int(accepted(rule, text.left(field->cursorPosition())).size());
        // Only dropped characters call refused; a change made only by capitals or by the length
        // cut stays silent.
        if (accepted(rule, text).size() < text.size() && refused)
            refused(); // characters were refused, as a refused key is
        field->setText(kept);
        field->setCursorPosition(qMin(cursor, int(kept.size())));
    });
}

} // namespace textrule
