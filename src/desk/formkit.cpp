/*
 * Builders that create a caption label, a group box and a grid layout owned by the given widget,
 * so every desk form gets the same object names and tight spacing.
 */
#include "formkit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace form {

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

QGridLayout* grid(QWidget* w, int verticalSpacing)
{
    auto* g = new QGridLayout(w);
    // Margins of 6 at the sides and 4 above and below keep nested groups compact.
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(verticalSpacing);
    return g;
}

} // namespace form
