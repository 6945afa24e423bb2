/*
 * Asks the data module for a command's right; when it is missing, shows the refusal message and
 * returns false.
 */
#include "workbench/app_context.h"

#include "data/data_module.h"
#include "data/permissions.h"
#include "kit/messages.h"

bool checkRightWarn(AppContext& ctx, const QString& name, QWidget* parent)
{
    if (ctx.dm.CheckRight(name))
        return true;
    msg::information(parent, permissions::refusalText(name), permissions::RefusalTitle);
    return false;
}
