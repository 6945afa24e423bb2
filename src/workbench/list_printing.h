#pragma once

#include "kit/report.h"

struct AppContext;
class QWidget;

// "打印" of a list: refused for "普通职员", else the preview of the report
// with the layouts of the data folder's rm/; a failure is shown.
void printList(AppContext& ctx, QWidget* parent, const kit::Report& report);
