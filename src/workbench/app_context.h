#pragma once

#include "shop/branding.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class DataModule;
class QWidget;

// What every window of a run may need besides the data module.
struct AppContext {
    // Opens the window of another command by the command's name ("xiaos_khthdj"
    // ...), its right checked first, with what that window needs to know
    // ({"customer", number} ...). The shell hands it in, so that no window has
    // to know the command table. Returns false when nothing was opened.
    using CommandOpener = std::function<bool(AppContext&, const QString& name, QWidget* parent, const QVariantMap& args)>;

    DataModule& dm;
    QString dataDir;
    const branding::Resources& brand;
    // Ends the program without the exit question (third failed login).
    std::function<void()> quitProgram;
    CommandOpener openCommand;

    bool open(const QString& name, QWidget* parent, const QVariantMap& args = {})
    {
        return openCommand && openCommand(*this, name, parent, args);
    }
};

// The permission check of a guarded command: the administrator passes;
// anyone else needs the right, or is told "您没有权限执行 …" and the command
// stops there.
bool checkRightWarn(AppContext& ctx, const QString& name, QWidget* parent);
