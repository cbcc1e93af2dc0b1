#include "statuspane.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

// Its width is set from outside (or is what the bar leaves over): the size
// hints ask for no more than the minimum, so a long text never widens it.
StatusPane::StatusPane(QWidget* parent) : QLabel(parent) {}

bool StatusPane::elided() const { return shownText() != text(); }

QString StatusPane::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, contentsRect().width()));
}

QSize StatusPane::sizeHint() const { return QSize(minimumWidth(), QLabel::sizeHint().height()); }
QSize StatusPane::minimumSizeHint() const { return QSize(minimumWidth(), QLabel::minimumSizeHint().height()); }

bool StatusPane::event(QEvent* e)
{
    // The whole text on hover, only where it is cut and no hint of its own is set.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (elided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(e);
}

void StatusPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(&p);
    const QRect r = contentsRect();
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

PaneStrip::PaneStrip(QWidget* parent) : QWidget(parent) {}

QSize PaneStrip::sizeHint() const
{
    int height = 0;
    for (const QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        height = qMax(height, w->sizeHint().height());
    return QSize(minimumWidth(), height);
}

bool PaneStrip::event(QEvent* e)
{
    // A pane's new width arrives as a layout request to this strip only
    // (while it is shown; a hidden strip places its panes when shown).
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
        place();
    return QWidget::event(e);
}

void PaneStrip::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    place();
}

void PaneStrip::place()
{
    int x = 0;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->setGeometry(x, 0, w->minimumWidth(), height());
        x += w->minimumWidth();
    }
}
