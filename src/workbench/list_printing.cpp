/*
 * Prints a list report once the login is allowed to, previewing it with layouts from the data
 * folder's rm directory.
 */
#include "workbench/list_printing.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "kit/report_printer.h"

#include <QDir>

void printList(AppContext& ctx, QWidget* parent, const kit::Report& report)
{
    if (const Outcome may = kit::mayPrint(ctx.dm.login()); !may) {
        msg::information(parent, may.message());
        return;
    }
    // A database error raised during the preview is shown as an error message, not passed to the
    // caller.
    try {
        if (const Outcome shown = kit::previewReport(parent, report, QDir(ctx.dataDir).filePath(QStringLiteral("rm"))); !shown)
            msg::error(parent, shown.message());
    } catch (const DbError& e) {
        msg::error(parent, e.message());
    }
}
