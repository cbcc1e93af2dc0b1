// Video monitoring: the camera preview in the navigation group "开启视频",
// the snapshot thumbnails of the registration and rental desks, automatic
// snapshots into the archive, and the archive viewer. Owned by the main
// window, which places its widgets and forwards the commands.
#pragma once

#include "deskpanel.h"

#include <QObject>
#include <QPointer>

class ArchiveViewer;
class Camera;
class CameraPreview;
class QTimer;

class VideoMonitor : public QObject {
    Q_OBJECT
public:
    // camera may be nullptr: the desk then has no camera. snapshotTimer
    // (Timer5) and slideshowTimer (Timer6) belong to the main window.
    VideoMonitor(const DeskContext& context, Camera* camera, QTimer* snapshotTimer, QTimer* slideshowTimer,
                 QObject* parent = nullptr);
    ~VideoMonitor() override;

    static QString closedCaption() { return QStringLiteral("开启视频"); }
    static QString openCaption() { return QStringLiteral("关闭视频◇"); }
    static QString snappingCaption() { return QStringLiteral("关闭视频◆"); }

    // The preview area that fills the navigation group "开启视频".
    CameraPreview* preview() const { return preview_; }
    // The snapshot viewer of the query panel.
    ArchiveViewer* viewer() const { return viewer_; }
    // The desks whose thumbnails the capture fills and whose visibility
    // tags the snapshots.
    void setDesks(QWidget* registration, QWidget* rental);

    // True while a camera is open (the capture handle is set).
    bool cameraOpen() const { return cameraOpen_; }
    bool autoSnapshots() const;
    QString caption() const { return caption_; }

public slots:
    // The group "开启视频" was opened or closed by the operator.
    void RzGroup7Open();
    void RzGroup7Close();
    // Starts the preview; with no camera the area says so.
    void OpenCamera();
    // Disconnects the camera (group closed, shutdown).
    void CloseCamera();
    // Puts the current frame into the next thumbnail of the shown desk and
    // returns the new thumbnail counter ("1" to "4"); unchanged when no
    // camera is open, no frame has come or neither desk is shown.
    QString CaptureThumbnail(const QString& counter);
    // Switches the automatic snapshots on or off (only with a camera open).
    void ToggleAutoSnapshot();
    // One automatic snapshot into the archive (the snapshot timer's tick).
    void TakeSnapshot();

signals:
    // The caption of the group "开启视频".
    void captionChanged(const QString& caption);
    // The camera borrows the header field; headerReturned gives it back to
    // the open panel's name.
    void headerBorrowed(const QString& text);
    void headerReturned();
    // A text for a status-bar pane (the viewer's row count in pane 3).
    void statusTextRequested(int pane, const QString& text);

private:
    void setCaption(const QString& caption);
    QString snapshotKind() const;
    static bool shown(const QWidget* w) { return w && !w->isHidden(); }

    DeskContext c_;
    Camera* camera_;
    QPointer<QTimer> snapshotTimer_;
    QPointer<CameraPreview> preview_;
    QPointer<ArchiveViewer> viewer_;
    QPointer<QWidget> registration_;
    QPointer<QWidget> rental_;
    bool cameraOpen_ = false;
    bool groupOpen_ = false;
    bool reporting_ = false;
    QString caption_;
};
