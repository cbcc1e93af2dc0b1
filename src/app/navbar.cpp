/*
 * Builds a fixed-width, scrolling column of collapsible groups, each a header button above a body
 * of flat item buttons. addGroup records a Group in groups_ and puts its box just above the
 * trailing stretch, so groups stack from the top in the order they are added. A group's index is
 * its position in groups_, and every accessor and signal uses that index. Item buttons are made at
 * most once, by makeItems, when showOpen opens the group or when item() asks for one. Header
 * clicks go through showOpen and then emit opened or closed; setOpen calls showOpen and emits
 * nothing.
 */
#include "navbar.h"
#include "look.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RzGroupBar1"));
    setStyleSheet(look::navigationSheet());
    setFixedWidth(218);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Horizontal scrolling is off, so content wider than the fixed width is clipped rather than
    // scrolled.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("navInner"));
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(6, 6, 6, 6);
    column_->setSpacing(6);
    // The stretch always stays last: addGroup inserts each box at count() - 1, just before it,
    // which keeps the groups packed at the top.
    column_->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
}

int NavigationBar::addGroup(const QString& name, const QString& caption, const QStringList& items, bool open,
                            const QColor& itemColor)
{
    Group g;
    g.box = new QWidget(this);
    g.box->setObjectName(name);
    g.box->setProperty("navGroup", true);
    // The filter sees Enter and Leave on the whole box, header and body together, and uses them
    // for the hover widget in eventFilter.
    g.box->installEventFilter(this);
    auto* lay = new QVBoxLayout(g.box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* headRow = new QWidget(g.box);
    auto* headLay = new QHBoxLayout(headRow);
    headLay->setContentsMargins(0, 0, 0, 0);
    headLay->setSpacing(0);
    g.header = new QToolButton(headRow);
    g.header->setObjectName(name + QStringLiteral("Header"));
    g.header->setProperty("navHeader", true);
    g.header->setText(caption);
    g.header->setCheckable(true);
    g.header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    g.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    g.header->setCursor(Qt::PointingHandCursor);
    headLay->addWidget(g.header);
    lay->addWidget(headRow);

    g.body = new QWidget(g.box);
    g.body->setProperty("navBody", true);
    auto* bodyLay = new QVBoxLayout(g.body);
    bodyLay->setContentsMargins(4, 4, 4, 6);
    bodyLay->setSpacing(2);
    g.name = name;
    g.captions = items;
    g.itemColor = itemColor;
    // With no items the body is pinned at zero height, so opening the group shows only its header.
    if (items.isEmpty())
        g.body->setFixedHeight(0);
    lay->addWidget(g.body);

    // The index is taken before the append, so it equals the group's position in groups_. The
    // class never removes a group, so indexes captured in lambdas stay valid.
    const int index = int(groups_.size());
    groups_ << g;
    column_->insertWidget(column_->count() - 1, g.box);
    // clicked is emitted only for user clicks, not for setChecked, so the showOpen call below and
    // setOpen never emit opened or closed.
    connect(g.header, &QToolButton::clicked, this, [this, index](bool checked) {
        showOpen(index, checked);
        if (checked)
            emit opened(index);
        else
            emit closed(index);
    });
    showOpen(index, open);
    return index;
}

int NavigationBar::groupIndex(const QString& caption) const
{
    // A linear search over the header texts: when two groups share a caption the first one wins;
    // -1 when none matches.
    for (int i = 0; i < groups_.size(); ++i)
        if (groups_[i].header->text() == caption)
            return i;
    return -1;
}

// These accessors index groups_ directly, so group must be an index returned by addGroup.
QString NavigationBar::caption(int group) const { return groups_[group].header->text(); }
bool NavigationBar::isOpen(int group) const { return groups_[group].header->isChecked(); }
void NavigationBar::setOpen(int group, bool open) { showOpen(group, open); }
QWidget* NavigationBar::groupWidget(int group) const { return groups_[group].box; }
QAbstractButton* NavigationBar::item(int group, int item)
{
    // Makes the items even for a closed group, so a caller can reach one without opening it;
    // value() gives null for an item index out of range.
    makeItems(group);
    return groups_[group].items.value(item);
}

// The items of a group, made once: a closed group does without them until
// it is opened.
void NavigationBar::makeItems(int group)
{
    Group& g = groups_[group];
    // Equal counts mean the items already exist. For a group without items both counts are zero,
    // so nothing is ever made.
    if (g.items.size() == g.captions.size())
        return;
    auto* bodyLay = static_cast<QVBoxLayout*>(g.body->layout());
    for (int i = 0; i < g.captions.size(); ++i) {
        auto* b = new QPushButton(g.body);
        b->setObjectName(QStringLiteral("%1Items%2").arg(g.name).arg(i));
        b->setProperty("navItem", true);
        b->setText(g.captions[i]);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // An invalid, default QColor leaves the item's color to the bar's style sheet.
        if (g.itemColor.isValid())
            b->setStyleSheet(QStringLiteral("color: %1;").arg(g.itemColor.name()));
        // group and i are captured by value, so each button reports the indexes it had when made.
        connect(b, &QPushButton::clicked, this, [this, group, i] { emit itemClicked(group, i); });
        bodyLay->addWidget(b);
        g.items << b;
    }
}

void NavigationBar::showOpen(int group, bool open)
{
    if (open)
        makeItems(group);
    Group& g = groups_[group];
    g.header->setChecked(open);
    g.header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    g.body->setVisible(open);
}

void NavigationBar::setHoverWidget(int group, QWidget* widget)
{
    Group& g = groups_[group];
    g.hover = widget;
    // The hover widget joins the header's row, to the right of the header, and starts hidden until
    // the mouse enters the group.
    widget->setParent(g.header->parentWidget());
    static_cast<QHBoxLayout*>(g.header->parentWidget()->layout())->addWidget(widget);
    widget->hide();
}

bool NavigationBar::eventFilter(QObject* watched, QEvent* event)
{
    // Enter shows and Leave hides the hover widget of the group whose box got the event; groups
    // without one are skipped. The event is always passed on, never consumed.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        for (Group& g : groups_)
            if (g.box == watched && g.hover)
                g.hover->setVisible(event->type() == QEvent::Enter);
    return QWidget::eventFilter(watched, event);
}
