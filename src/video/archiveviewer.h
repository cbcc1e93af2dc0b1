// The snapshot viewer of the query panel: the choice "监控照片", one
// archive picture at a time with its caption, a record navigator, and a
// timed slideshow in either direction. Export on left click, zoom on right.
#pragma once

#include "deskpanel.h"
#include "snapshotarchive.h"

#include <QPointer>
#include <QWidget>

class PhotoSlot;
class QLabel;
class QTimer;
class QToolButton;
class RadioGroup;

class ArchiveViewer : public QWidget {
    Q_OBJECT
public:
    // slideshowTimer is the main window's Timer6.
    ArchiveViewer(const DeskContext& context, QTimer* slideshowTimer, QWidget* parent = nullptr);

    // The choice "监控照片" (RadioGroup1), placed among the query choices.
    RadioGroup* choice() const { return choice_; }
    // Places the choice and the viewer on the query panel (when the panel
    // has not placed them itself) and follows the panel: its query choices
    // and hiding the panel hide the viewer.
    void attach(QWidget* queryPanel);

    // The two hidden fields: the current picture's kind and time stamp.
    QString kind() const { return kind_; }
    QString stamp() const { return stamp_; }
    QString caption() const;
    PhotoSlot* picture() const { return picture_; }
    const video::ArchiveCursor& cursor() const { return cursor_; }
    RadioGroup* speed() const { return speed_; }
    RadioGroup* direction() const { return direction_; }
    QToolButton* navigatorButton(int index) const;

    // The slideshow steps of the six speeds, in milliseconds.
    static int slideshowStep(int speed);

    enum NavigatorButton { First, Prior, Next, Last, Delete };

public slots:
    void RadioGroup1Click(int kind);
    void ADOQuery_seeimageAfterScroll();
    void DBNavigator1Click(int button);
    void RadioGroup8Click(int speed);
    void Timer6Timer();
    void Image22Click();
    void Image22MouseDown();
    // Hides the viewer: a query choice was made or the panel was left.
    void hideViewer();

signals:
    // The snapshot choice was made: the query panel closes its result and
    // empties its export name parts.
    void archiveChosen();
    void statusTextRequested(int pane, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopSlideshow();
    void showEmpty();
    void showCount();
    void updateNavigator();
    bool report(const store::Status& s);

    DeskContext c_;
    QPointer<QTimer> timer_;
    video::ArchiveCursor cursor_;
    QPointer<QWidget> host_;
    RadioGroup* choice_;
    QLabel* caption_;
    PhotoSlot* picture_;       // Image22
    QList<QToolButton*> navigator_;
    RadioGroup* speed_;        // RadioGroup8
    RadioGroup* direction_;    // RadioGroup9
    QString kind_;
    QString stamp_;
};
