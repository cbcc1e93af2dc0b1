// Helpers every desk shares: the panel marker, the field reset walk, the
// shared empty context menu and per-field context menus.
#pragma once

#include <QColor>
#include <QWidget>

class QMenu;

namespace panels {

// Marks a widget as a panel that HideAllPanels hides.
void markPanel(QWidget* panel);
bool isPanel(const QWidget* widget);

// Every descendant of root in creation order (parents before children),
// skipping separate windows and menus.
QList<QObject*> walk(QObject* root);

// Empties every field below root in creation order: text fields, drop-downs
// (selection and text), memos, query objects (closed, statement cleared),
// tick boxes (unticked; their toggled rules run) and radio groups.
// Fields get the shared empty context menu.
void resetFields(QObject* root);

// Suppresses the default edit menu of a field.
void setEmptyMenu(QWidget* field);
// Gives a field its own context menu (replacing any earlier one).
void setMenu(QWidget* field, QMenu* menu);
QMenu* menuOf(const QWidget* field);

} // namespace panels

// A small blinking required-field marker.
class RequiredMarker : public QWidget {
    Q_OBJECT
public:
    explicit RequiredMarker(const QString& hint, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_ = Qt::red;
};

// Radio buttons of which at most one is chosen; -1 when none.
class RadioGroup : public QWidget {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);
    int currentIndex() const;
    void setCurrentIndex(int index);

signals:
    // Runs for the operator's choice and for one made by program.
    void chosen(int index);

private:
    class QButtonGroup* group_;
};
