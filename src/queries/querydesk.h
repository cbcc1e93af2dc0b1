// The combined query panel ("综合查询") and its spreadsheet export.
#pragma once

#include "deskpanel.h"

class QueryDesk : public DeskPanel {
    Q_OBJECT
public:
    explicit QueryDesk(const DeskContext& context, QWidget* parent = nullptr);

private:
    DeskContext c_;
};
