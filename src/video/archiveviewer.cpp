/*
 * Builds and drives the snapshot viewer: a caption, a 4:3 picture, a five-button navigator and the
 * slideshow speed and direction choices, all over an ArchiveCursor that keeps only the current
 * row. Choosing a kind clears the query side of the host panel, opens the cursor and shows its
 * first row. Every move, whether from a navigator button or a timer tick, ends in
 * ADOQuery_seeimageAfterScroll or updateNavigator, so the picture, caption, kind_/stamp_ and
 * button states follow the cursor. Store failures go through report, which stops the slideshow
 * before showing the message. choice_ starts hidden, and attach shows it only when it places it in
 * the panel's box layout.
 */
#include "archiveviewer.h"
#include "dialogs.h"
#include "panelreset.h"
#include "photocommands.h"
#include "photoslot.h"

#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSaveFile>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kTitle = QStringLiteral("提示信息");
const QString kNothing = QStringLiteral("            无相关资料");
// Archive kinds indexed by the button index of choice_ (0..2); they must equal the kind strings
// the snapshots are written with (video::ownerKind, rentalKind, officeKind), or the cursor finds
// no rows.
const char* const kKinds[] = {"车主", "租车", "办公"};
// Timer interval for each of the six buttons of speed_, read only through slideshowStep, which
// bounds the index.
const int kSteps[] = {100, 300, 500, 700, 900, 1000};

// Lays the buttons of a choice group out in columns.
void arrangeInColumns(RadioGroup* group, int columns)
{
    // Expects the group to hold a QGroupBox. The buttons are collected first; deleting the old
    // layout leaves them as children of the box, and it is needed because a widget cannot take a
    // second layout. Six buttons in 3 columns land at rows 0,0,0,1,1,1 and columns 0,1,2,0,1,2.
    auto* box = group->findChild<QGroupBox*>();
    const QList<QRadioButton*> buttons = box->findChildren<QRadioButton*>();
    delete box->layout();
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    for (int i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], i / columns, i % columns);
}

// Keeps the viewer's picture at the camera's 4:3 shape, centred in the
// space the panel gives it.
class PictureFrame : public QWidget {
public:
    PictureFrame(QWidget* picture, QWidget* parent) : QWidget(parent), picture_(picture)
    {
        // Reparenting lets this frame, not the panel's layout, set the picture's geometry.
        picture_->setParent(this);
        setMinimumSize(320, 240);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Fits the largest 4:3 rectangle into the frame: a 500x300 frame gives 400x300, placed at
        // x = 50 and y = 0, so the picture is centred across but kept at the top.
        const QSize fitted = QSize(4, 3).scaled(size(), Qt::KeepAspectRatio);
        picture_->setGeometry(QRect(QPoint((width() - fitted.width()) / 2, 0), fitted));
    }

private:
    QWidget* picture_;
};

} // namespace

// timer_ is the shared slideshow timer held in a QPointer, so it reads as null if it is destroyed;
// every use checks it. The viewer starts hidden and is shown only by a kind choice.
ArchiveViewer::ArchiveViewer(const DeskContext& context, QTimer* slideshowTimer, QWidget* parent)
    : QWidget(parent), c_(context), timer_(slideshowTimer), cursor_(context.db)
{
    setObjectName(QStringLiteral("snapshotViewer"));
    hide();

    choice_ = new RadioGroup(QStringLiteral("监控照片"),
                             {QStringLiteral("车 主 照片"), QStringLiteral("租车人照片"), QStringLiteral("办 公 照片")},
                             this);
    // One column, as the query desk's other choice groups: it stands in
    // their row, which has to fit a 1024-wide screen.
    choice_->setObjectName(QStringLiteral("RadioGroup1"));
    choice_->hide();
    // chosen carries the button index, which RadioGroup1Click uses to index kKinds.
    connect(choice_, &RadioGroup::chosen, this, &ArchiveViewer::RadioGroup1Click);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("viewerCaption"));
    caption_->setStyleSheet(QStringLiteral("font-weight: bold; color: #1d3c63;"));
    v->addWidget(caption_);

    picture_ = new PhotoSlot(QStringLiteral("Image22"), QStringLiteral("右击:放大显示/左击:导出另存"), this);
    picture_->setSharpWhenLarge(true); // one picture shown large: whole, not its preview enlarged
    connect(picture_, &PhotoSlot::leftClicked, this, &ArchiveViewer::Image22Click);
    connect(picture_, &PhotoSlot::rightPressed, this, &ArchiveViewer::Image22MouseDown);
    // Stretch 1 gives the picture frame the panel's leftover height above the controls.
    v->addWidget(new PictureFrame(picture_, this), 1);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    auto* nav = new QWidget(this);
    nav->setObjectName(QStringLiteral("DBNavigator1"));
    auto* navLay = new QHBoxLayout(nav);
    navLay->setContentsMargins(0, 0, 0, 0);
    navLay->setSpacing(2);
    // The order must match the NavigatorButton enum, because the loop index i is both the position
    // in navigator_ and the code passed to DBNavigator1Click.
    const struct { const char* name; const char* text; const char* hint; } buttons[] = {
        {"First", "|◀", "第一条"}, {"Prior", "◀", "上一条"}, {"Next", "▶", "下一条"},
        {"Last", "▶|", "最后一条"}, {"Delete", "删除", "删除当前照片"},
    };
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(nav);
        b->setObjectName(QStringLiteral("DBNavigator1") + QString::fromLatin1(buttons[i].name));
        b->setText(QString::fromUtf8(buttons[i].text));
        b->setToolTip(QString::fromUtf8(buttons[i].hint));
        b->setMinimumSize(34, 28);
        // All five start disabled; updateNavigator turns them on once the cursor has a current
        // row.
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, i] { DBNavigator1Click(i); });
        navLay->addWidget(b);
        navigator_ << b;
    }
    controls->addWidget(nav, 0, Qt::AlignVCenter);

    speed_ = new RadioGroup(QString(),
                            {QStringLiteral("自动(1S)"), QStringLiteral("自动(2S)"), QStringLiteral("自动(3S)"),
                             QStringLiteral("自动(4S)"), QStringLiteral("自动(5S)"), QStringLiteral("自动(6S)")},
                            this);
    speed_->setObjectName(QStringLiteral("RadioGroup8"));
    arrangeInColumns(speed_, 3);
    connect(speed_, &RadioGroup::chosen, this, &ArchiveViewer::RadioGroup8Click);
    controls->addWidget(speed_);

    direction_ = new RadioGroup(QString(), {QStringLiteral("渐近"), QStringLiteral("渐远")}, this);
    direction_->setObjectName(QStringLiteral("RadioGroup9"));
    arrangeInColumns(direction_, 2);
    // Index 0 is what Timer6Timer treats as moving forward with next().
    direction_->setCurrentIndex(0);
    controls->addWidget(direction_);
    controls->addStretch(1);
    v->addLayout(controls);

    // The timer is shared, so Timer6Timer runs on every timeout; it stops the slideshow itself
    // when no direction is chosen or the cursor is closed.
    if (timer_)
        connect(timer_, &QTimer::timeout, this, &ArchiveViewer::Timer6Timer);
}

void ArchiveViewer::attach(QWidget* queryPanel)
{
    host_ = queryPanel;
    if (!host_)
        return;
    // Watched for Hide events in eventFilter.
    host_->installEventFilter(this);
    // The query panel may have placed the choice and the viewer itself.
    if (choice_->parentWidget() == this) {
        if (auto* box = qobject_cast<QBoxLayout*>(host_->layout())) {
            // Inserts ahead of a trailing spacer so both widgets stay above the stretch: with 4
            // items ending in a spacer, at = 3, the choice goes to 3 and the viewer to 4 with
            // stretch 10; with no trailing spacer, at = count and both are appended.
            const int at = box->count() > 0 && box->itemAt(box->count() - 1)->spacerItem() ? box->count() - 1
                                                                                          : box->count();
            box->insertWidget(at, choice_);
            box->insertWidget(at + 1, this, 10);
            choice_->show();
        }
    }
    // Every query choice hides the viewer.
    for (const char* name : {"RadioGroup2", "RadioGroup3", "RadioGroup4", "RadioGroup5", "RadioGroup6"})
        if (auto* group = host_->findChild<RadioGroup*>(QString::fromLatin1(name)))
            connect(group, &RadioGroup::chosen, this, &ArchiveViewer::hideViewer);
}

bool ArchiveViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the query panel stops the slideshow and hides the viewer;
    // the main window going to the tray or the task bar does not.
    if (watched == host_ && event->type() == QEvent::Hide && host_->isHidden())
        hideViewer();
    // The event is never consumed; the panel still gets it.
    return QWidget::eventFilter(watched, event);
}

// QList::value returns nullptr for an index outside 0..4.
QToolButton* ArchiveViewer::navigatorButton(int index) const { return navigator_.value(index); }

// -1 (no choice) or an index of 6 or more gives 0, which RadioGroup8Click treats as no slideshow;
// speed 2 gives 500.
int ArchiveViewer::slideshowStep(int speed) { return speed >= 0 && speed < 6 ? kSteps[speed] : 0; }

QString ArchiveViewer::caption() const { return caption_->text(); }

// Returns true on success. On failure it stops the slideshow first, so a failing timer step does
// not keep firing, then shows the store's error text.
bool ArchiveViewer::report(const store::Status& s)
{
    if (s)
        return true;
    stopSlideshow();
    c_.dialogs->message(kTitle, s.error());
    return false;
}

void ArchiveViewer::stopSlideshow()
{
    if (timer_)
        timer_->stop();
    // Clearing direction to -1 makes any further tick stop at once; RadioGroup8Click sets it back
    // to 0 when a speed is chosen again.
    speed_->setCurrentIndex(-1);
    direction_->setCurrentIndex(-1);
}

// Unlike stopSlideshow, leaves the speed and direction choices as they are, but closes the cursor,
// clears the kind choice and, through updateNavigator, disables every navigator button.
void ArchiveViewer::hideViewer()
{
    if (timer_)
        timer_->stop();
    hide();
    kind_.clear();
    stamp_.clear();
    cursor_.close();
    choice_->setCurrentIndex(-1);
    updateNavigator();
}

void ArchiveViewer::showEmpty()
{
    picture_->setBytes(c_.placeholders->person());
    caption_->setText(kNothing);
}

void ArchiveViewer::showCount()
{
    // count sets rows to 0 first, so a failed count publishes 0 after its error is shown.
    int rows = 0;
    report(cursor_.count(&rows));
    emit statusTextRequested(3, QString::number(rows));
}

void ArchiveViewer::updateNavigator()
{
    // A closed or empty cursor disables all five buttons. Otherwise First/Prior follow bof and
    // Next/Last follow eof, so at the oldest row only Next, Last and Delete are on; Delete needs
    // only a current row.
    const bool open = cursor_.isOpen() && !cursor_.isEmpty();
    navigator_[First]->setEnabled(open && !cursor_.bof());
    navigator_[Prior]->setEnabled(open && !cursor_.bof());
    navigator_[Next]->setEnabled(open && !cursor_.eof());
    navigator_[Last]->setEnabled(open && !cursor_.eof());
    navigator_[Delete]->setEnabled(open);
}

// ---- the choice and the row change ---------------------------------------------------

void ArchiveViewer::RadioGroup1Click(int kind)
{
    // Ignores the -1 of a cleared choice and any index outside kKinds.
    if (kind < 0 || kind > 2)
        return;
    kind_.clear();
    stamp_.clear();
    // The query side of the panel gives way: no query choice, no period.
    if (host_) {
        for (const char* name : {"RadioGroup2", "RadioGroup3", "RadioGroup4", "RadioGroup5", "RadioGroup6"})
            if (auto* group = host_->findChild<RadioGroup*>(QString::fromLatin1(name)))
                group->setCurrentIndex(-1);
        if (auto* period = host_->findChild<QWidget*>(QStringLiteral("RadioGroup6")))
            period->setEnabled(false);
    }
    // Stops the slideshow and clears the speed but keeps the direction.
    if (timer_)
        timer_->stop();
    speed_->setCurrentIndex(-1);
    if (host_) {
        // Resets the panel's photo slots to the placeholders: the person placeholder for Image13
        // and Image14, the vehicle placeholder for the others.
        for (const char* name : {"Image13", "Image14"})
            if (auto* slot = host_->findChild<PhotoSlot*>(QString::fromLatin1(name)))
                slot->setBytes(c_.placeholders->person());
        for (const char* name : {"Image15", "Image36", "Image37", "Image38", "Image39", "Image40"})
            if (auto* slot = host_->findChild<PhotoSlot*>(QString::fromLatin1(name)))
                slot->setBytes(c_.placeholders->vehicle());
    }
    // Shown before opening, so a failed or empty archive still shows the placeholder.
    show();

    // open fixes the view's upper end at the newest stamp of the kind at this moment and moves to
    // the oldest row.
    const store::Status s = cursor_.open(QString::fromUtf8(kKinds[kind]));
    // Runs even when open failed; a cursor left closed counts 0 rows.
    showCount();
    if (!report(s) || cursor_.isEmpty()) {
        showEmpty();
        updateNavigator();
    } else {
        ADOQuery_seeimageAfterScroll();
    }
    // Emitted on every path past the index check, including a failed open.
    emit archiveChosen();
}

void ArchiveViewer::ADOQuery_seeimageAfterScroll()
{
    updateNavigator();
    if (cursor_.isEmpty())
        return;
    // These copies are what Image22Click uses for the export name and what DBNavigator1Click
    // clears on an empty view.
    kind_ = cursor_.kind();
    stamp_ = cursor_.stamp();
    // The preview is shown; the whole picture is read for the zoom and the
    // export only.
    StoredPhoto shown;
    // On a read failure the picture stays cleared and the caption still shows the kind and stamp.
    const bool read = report(cursor_.shownPicture(&shown));
    picture_->clear();
    QString text = video::captionText(kind_, stamp_);
    // The damaged note is added only when bytes were read and setStored rejects them; a row
    // without a picture shows a cleared slot with the plain caption.
    if (read && !shown.shown.isEmpty() && !picture_->setStored(shown))
        text += QStringLiteral("（照片已损坏，无法显示）");
    caption_->setText(text);
}

// ---- navigator and slideshow -----------------------------------------------------------

void ArchiveViewer::DBNavigator1Click(int button)
{
    // On a closed cursor no move is made, but the slideshow still stops and the count and buttons
    // are refreshed below.
    if (cursor_.isOpen()) {
        // next and prior at an end leave the stamp unchanged and only set a flag, so the picture
        // is reloaded only when the stamp changed; Delete always reloads because the shown row is
        // gone.
        const QString before = cursor_.stamp();
        store::Status s;
        bool moved = true;
        switch (button) {
        case First: s = cursor_.first(); break;
        case Prior: s = cursor_.prior(); break;
        case Next: s = cursor_.next(); break;
        case Last: s = cursor_.last(); break;
        case Delete:
            // Needs a current row and a yes. A refusal leaves s default-constructed, which report
            // takes as success, and moved false keeps the picture as it is.
            moved = !cursor_.isEmpty() && c_.dialogs->question(kTitle, QStringLiteral("删除当前照片吗？"));
            if (moved)
                s = cursor_.remove();
            break;
        default: moved = false; break;
        }
        if (report(s) && moved && (cursor_.stamp() != before || button == Delete))
            ADOQuery_seeimageAfterScroll();
    }
    // After any button: the slideshow stops and the count is shown again.
    stopSlideshow();
    showCount();
    // After the last snapshot is deleted the cursor is empty: the hidden fields are cleared so
    // Image22Click exports nothing, and the placeholder is shown.
    if (cursor_.isEmpty()) {
        kind_.clear();
        stamp_.clear();
        showEmpty();
    }
    updateNavigator();
}

void ArchiveViewer::RadioGroup8Click(int speed)
{
    // A cleared speed (-1) gives step 0 and leaves the timer untouched; speed 3 runs the timer
    // every 700 ms.
    const int step = slideshowStep(speed);
    if (!timer_ || step <= 0)
        return;
    // stopSlideshow clears the direction, so a new speed falls back to forward.
    if (direction_->currentIndex() < 0)
        direction_->setCurrentIndex(0);
    timer_->setInterval(step);
    timer_->start();
}

void ArchiveViewer::Timer6Timer()
{
    const int direction = direction_->currentIndex();
    const bool forward = direction == 0;
    // Forward stops at eof, backward at bof. The tick after the last row only sets the flag and
    // stamp_ stays, so that picture stays up one more interval before the next tick stops the
    // slideshow.
    if (direction < 0 || !cursor_.isOpen() || (forward ? cursor_.eof() : cursor_.bof())) {
        stopSlideshow();
        return;
    }
    const QString before = cursor_.stamp();
    // report has already stopped the slideshow on failure.
    if (!report(forward ? cursor_.next() : cursor_.prior()))
        return;
    if (cursor_.stamp() != before)
        ADOQuery_seeimageAfterScroll();
    else
        updateNavigator();
}

// ---- the picture -------------------------------------------------------------------------

void ArchiveViewer::Image22MouseDown()
{
    // The zoom window is optional in the context; fullImage gives the whole picture, not the
    // preview.
    if (c_.zoom)
        c_.zoom->showPicture(picture_->fullImage());
}

void ArchiveViewer::Image22Click()
{
    // Needs a displayed row; both fields are empty after hideViewer or on an empty view.
    if (kind_.isEmpty() || stamp_.isEmpty())
        return;
    const QByteArray jpeg = picture_->jpegBytes();
    if (jpeg.isEmpty())
        return; // a row without a picture: nothing to export
    const QString chosen = c_.dialogs->saveFile(QStringLiteral("保存图片"), QStringLiteral("JPG图片 (*.jpg)"),
                                                kind_ + QLatin1Char('_') + stamp_);
    if (chosen.isEmpty())
        return;
    const QString target = chosen + QStringLiteral(".jpg");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or failed commit leaves an existing file with that name as it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        c_.dialogs->message(kTitle, QStringLiteral("无法写入文件：%1\n%2")
                                        .arg(QDir::toNativeSeparators(target), file.errorString()));
        return;
    }
    c_.dialogs->message(kTitle, QStringLiteral("当前照片成功导出！    "), Dialogs::Icon::Information);
}
