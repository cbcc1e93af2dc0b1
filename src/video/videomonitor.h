// Video monitoring: the camera preview, the snapshot thumbnails, automatic
// snapshots and the snapshot archive. Owned by the main window.
#pragma once

#include "deskpanel.h"

#include <QObject>

class VideoMonitor : public QObject {
    Q_OBJECT
public:
    explicit VideoMonitor(const DeskContext& context, QObject* parent = nullptr);

private:
    DeskContext c_;
};
