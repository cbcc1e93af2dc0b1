// A work panel of the main window. Desks override the routines that the
// navigation, the save-or-confirm button and the print button run.
#pragma once

#include <QWidget>

class DeskPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The desk's own opening routines, run by the navigation after the reset.
    virtual void prepare() {}
    // The toolbar's save-or-confirm while this panel is shown.
    virtual void confirm() {}
    // The toolbar's print while this panel is shown; false when the desk
    // prints nothing.
    virtual bool print() { return false; }
    // Empties the desk's hidden fields (markers, record numbers, positions);
    // part of the panel reset.
    virtual void clearHiddenFields() {}
    // Puts the placeholder pictures into the desk's photo slots.
    virtual void showPlaceholders() {}
};
