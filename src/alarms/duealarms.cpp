#include "duealarms.h"

DueAlarms::DueAlarms(const DeskContext& context, QObject* parent) : QObject(parent), c_(context) {}

void DueAlarms::RebuildAlarms() {}
