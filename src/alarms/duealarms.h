// The due-return alarms: one alarm per due time of the open rentals, with
// countdown and siren. Owned by the main window.
#pragma once

#include "deskpanel.h"

#include <QObject>

class DueAlarms : public QObject {
    Q_OBJECT
public:
    explicit DueAlarms(const DeskContext& context, QObject* parent = nullptr);

    // Rebuilds the alarm rows from the open rentals.
    void RebuildAlarms();

private:
    DeskContext c_;
};
