// A pane of the status bar or another one-line display: it keeps the width
// it is given and shows a text that does not fit cut with "…", the whole
// text on hover. text() stays the whole text.
#pragma once

#include <QLabel>

class StatusPane : public QLabel {
    Q_OBJECT
public:
    explicit StatusPane(QWidget* parent = nullptr);

    // True when the text does not fit the pane's width.
    bool elided() const;
    // The text as painted.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

// Lays its child panes side by side at their own fixed widths. A change of
// those widths is settled inside the strip: the bar around it is neither
// laid out again nor repainted, only the panes that moved.
class PaneStrip : public QWidget {
    Q_OBJECT
public:
    explicit PaneStrip(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void place();
};
