// A work panel of the main window. Desks override the routines that the
// navigation, the save-or-confirm button and the print button run.
#pragma once

#include <QWidget>

class Clock;
class Dialogs;
class PagePrinter;
class Shell;
class ZoomWindow;
namespace photos { class Placeholders; }
namespace store { class Database; class Query; class Settings; }

// What a desk needs from the main window.
struct DeskContext {
    Dialogs* dialogs = nullptr;
    Clock* clock = nullptr;
    Shell* shell = nullptr;
    store::Database* db = nullptr;
    store::Settings* settings = nullptr;
    store::Query* general = nullptr;     // ADOQuery_lc
    store::Query* dictionary = nullptr;  // ADOQuery
    photos::Placeholders* placeholders = nullptr;
    ZoomWindow* zoom = nullptr;
    PagePrinter* printer = nullptr;
};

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

signals:
    // The desk's command asks the main window to set the thumbnail counter
    // back to "0".
    void thumbnailCounterReset();
    // The desk wrote or closed rentals: the main window rebuilds the
    // due-return alarms.
    void alarmsChanged();
    // The desk asks the main window to show a text in a status-bar pane
    // (0..4), e.g. the row count of a query in pane 3.
    void statusTextRequested(int pane, const QString& text);
    // The desk borrows the header field of the second toolbar.
    void headerRequested(const QString& text);
};
