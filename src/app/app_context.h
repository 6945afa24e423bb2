#pragma once

#include "app/branding.h"

#include <QString>

#include <functional>

class DataModule;
class QWidget;

// What every window of a run may need besides the data module.
struct AppContext {
    DataModule& dm;
    QString dataDir;
    const branding::Resources& brand;
    // "销售" or "维修": which documents the sales document window and the
    // sales list handle; set by the command that opens them.
    QString salesMode = QStringLiteral("销售");
    // Ends the program without the exit question (third failed login).
    std::function<void()> quitProgram;
};

// The permission check of a guarded command: the administrator passes;
// anyone else needs the right, or is told "您没有权限执行 …" and the command
// stops there.
bool checkRightWarn(AppContext& ctx, const QString& name, QWidget* parent);
