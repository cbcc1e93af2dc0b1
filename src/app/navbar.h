// The navigation bar: a column of collapsible groups with clickable items.
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QToolButton;
class QVBoxLayout;

class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    // Adds a group; returns its index. Items get objectName name+"Items"+n;
    // a closed group makes them when it is first opened or asked for one.
    int addGroup(const QString& name, const QString& caption, const QStringList& items, bool open,
                 const QColor& itemColor = QColor());
    int groupCount() const { return int(groups_.size()); }
    int groupIndex(const QString& caption) const;
    QString caption(int group) const;
    bool isOpen(int group) const;
    // Opens or closes a group by program; no signal.
    void setOpen(int group, bool open);
    // The widget shown at the right of a group's header while the mouse is
    // over the group.
    void setHoverWidget(int group, QWidget* widget);
    QWidget* groupWidget(int group) const;
    QAbstractButton* item(int group, int item);

signals:
    // The operator opened or closed a group by its header.
    void opened(int group);
    void closed(int group);
    void itemClicked(int group, int item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Group {
        QString name;
        QWidget* box;
        QToolButton* header;
        QWidget* body;
        QStringList captions;   // of the items, made or still to make
        QColor itemColor;
        QList<QAbstractButton*> items;
        QWidget* hover = nullptr;
    };
    void showOpen(int group, bool open);
    void makeItems(int group);
    QList<Group> groups_;
    QVBoxLayout* column_;
};
