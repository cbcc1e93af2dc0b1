// The two notebooks (work diary, important reminders): a text area whose
// entry appends a dated header, stored in the single row of jishi.
#pragma once

#include "deskpanel.h"

class Clock;
class Dialogs;
class QLabel;
class QPlainTextEdit;
namespace store { class Query; }

class NotesPanel : public DeskPanel {
    Q_OBJECT
public:
    enum Book { WorkLog, Reminders };
    NotesPanel(Book book, store::Query* query, Clock* clock, Dialogs* dialogs, QWidget* parent = nullptr);

    // Loads the stored text and dates the panel.
    void prepare() override;
    // Saves the text (the toolbar's save-or-confirm).
    void confirm() override;

    QString column() const;
    QPlainTextEdit* memo() const { return memo_; }

    // The header appended on every entry into the text area.
    static QString entryHeader(const QDateTime& moment);

public slots:
    void MemoEnter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Book book_;
    store::Query* query_;
    Clock* clock_;
    Dialogs* dialogs_;
    QLabel* date_;
    QPlainTextEdit* memo_;
};
