#include "videomonitor.h"

VideoMonitor::VideoMonitor(const DeskContext& context, QObject* parent) : QObject(parent), c_(context) {}
