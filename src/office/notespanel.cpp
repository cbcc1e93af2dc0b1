/*
 * Shows one of two notebooks, chosen by Book, as a text area over the table jishi. prepare reads
 * the book's column into the area and dates the panel. confirm writes the whole text back into the
 * first row, or a new one, together with a record-of-operations row in one transaction. Each time
 * the operator moves into the text area from another field, a dated header is appended and the
 * cursor is placed under it.
 */
#include "notespanel.h"
#include "clock.h"
#include "dialogs.h"
#include "oprecord.h"
#include "query.h"

#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QString weekday(int day)
{
    static const char* const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    // QDate::dayOfWeek counts Monday as 1 and Sunday as 7, so Monday maps to index 0 and Sunday to
    // index 6.
    return QString::fromUtf8(names[(day - 1) % 7]);
}

} // namespace

NotesPanel::NotesPanel(Book book, store::Query* query, Clock* clock, Dialogs* dialogs, QWidget* parent)
    : DeskPanel(parent), book_(book), query_(query), clock_(clock), dialogs_(dialogs)
{
    const bool log = book == WorkLog;
    // The object names tell the two books apart: WorkLog gets Panel4, Memo14 and Button3, and
    // Reminders gets the other names.
    setObjectName(log ? QStringLiteral("Panel4") : QStringLiteral("Panel5"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 12, 16, 12);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(log ? QStringLiteral("工作日志") : QStringLiteral("重要提示"), this);
    title->setObjectName(log ? QStringLiteral("Label_log") : QStringLiteral("Label_tip"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #1d3c63;"));
    head->addWidget(title);
    head->addStretch(1);
    date_ = new QLabel(QStringLiteral("时间"), this);
    date_->setObjectName(log ? QStringLiteral("Label_logdate") : QStringLiteral("Label_tipdate"));
    date_->setStyleSheet(QStringLiteral("font-size: 15px; color: #1d3c63;"));
    head->addWidget(date_);
    lay->addLayout(head);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(log ? QStringLiteral("Memo14") : QStringLiteral("Memo15"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(16);
    memo_->setFont(f);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The filter catches focus entering the text area, which appends an entry header.
    memo_->installEventFilter(this);
    lay->addWidget(memo_, 1);

    // The save button is pressed by the toolbar, not shown.
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(log ? QStringLiteral("Button3") : QStringLiteral("Button6"));
    save->hide();
    connect(save, &QPushButton::clicked, this, &NotesPanel::confirm);
}

QString NotesPanel::column() const
{
    return book_ == WorkLog ? QStringLiteral("工作随笔") : QStringLiteral("重要记事");
}

QString NotesPanel::entryHeader(const QDateTime& moment)
{
    // A rule of 97 equals signs goes above and below the stamp.
    const QString rule(97, QLatin1Char('='));
    const QDate d = moment.date();
    // Month and day are not zero-padded but the time is, and the weekday name sits directly before
    // the time with no space.
    const QString stamp = QStringLiteral("%1-%2-%3(%4)%5")
                              .arg(d.year())
                              .arg(d.month())
                              .arg(d.day())
                              .arg(weekday(d.dayOfWeek()), moment.time().toString(QStringLiteral("hh:mm:ss")));
    // Seven pieces are joined by six line breaks: rule, stamp, rule, then four empty lines for the
    // new entry's text.
    return QStringList{rule, stamp, rule, QString(), QString(), QString(), QString()}.join(QLatin1Char('\n'));
}

void NotesPanel::prepare()
{
    store::Select sel;
    sel.table = QStringLiteral("jishi");
    sel.columns = {column()};
    query_->setSelect(sel);
    QString text;
    // On a database error the message is shown and the text area is emptied; with no row the area
    // is emptied as well.
    if (store::Status s = query_->open(); !s)
        dialogs_->message(QStringLiteral("提示信息"), s.error());
    else if (query_->rowCount() > 0)
        text = query_->text(column());
    memo_->setPlainText(text);
    const QDate today = clock_->now().date();
    date_->setText(QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day()));
}

void NotesPanel::MemoEnter()
{
    // appendPlainText adds the header as new lines after whatever is there.
    memo_->appendPlainText(entryHeader(clock_->now()));
    // The end of the text is the last of the four empty lines, and three lines up from there is
    // the first empty line under the lower rule, where typing begins.
    QTextCursor c = memo_->textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::Up, QTextCursor::MoveAnchor, 3);
    memo_->setTextCursor(c);
}

bool NotesPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the text area from another field; the window or a message
    // box giving the focus back is no new entry.
    if (watched == memo_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            MemoEnter();
    }
    return DeskPanel::eventFilter(watched, event);
}

void NotesPanel::confirm()
{
    store::Select sel;
    sel.table = QStringLiteral("jishi");
    query_->setSelect(sel);
    // Each step runs only while the status so far is good, so the first failure skips the rest and
    // its message is shown at the end.
    store::Transaction tx(*query_->database());
    store::Status s = tx.begun();
    if (s)
        s = query_->open();
    if (s) {
        // The text lives in the first row; when the table is empty, a row is appended to hold it.
        if (query_->rowCount() > 0) {
            query_->first();
            s = query_->edit();
        } else {
            query_->append(QStringLiteral("jishi"));
        }
    }
    if (s) {
        query_->setText(column(), memo_->toPlainText());
        s = query_->post();
    }
    if (s)
        s = store::appendRecord(*query_->database(),
                                {QStringLiteral("保存工作记事"), {}, {}, {}, clock_ ? clock_->now() : QDateTime()});
    if (s)
        s = tx.commit();
    if (!s)
        dialogs_->message(QStringLiteral("提示信息"), s.error());
}
