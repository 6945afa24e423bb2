/*
 * Runs the list export: picks a file through an installed chooser or a save dialog, applies the
 * format's extension, and asks before replacing a file that only the extension reaches. It then
 * writes the table and shows any failure.
 */
#include "kit/export_dialog.h"

#include "kit/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace kit {

namespace {

SaveChooser& installedChooser()
{
    // A function-local static, so installSaveChooser and exportToFile share one chooser. An empty
    // std::function means the save dialog is used.
    static SaveChooser chooser;
    return chooser;
}

std::optional<SaveChoice> askWithDialog(QWidget* parent, const QString& proposedName)
{
    const QStringList filters = exportFilters();
    QString selected = exportFilter(DefaultExportFormat);
    const QString name = QFileDialog::getSaveFileName(parent, QString(), proposedName,
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (name.isEmpty())
        return std::nullopt;
    // A filter that is not recognised falls back to DefaultExportFormat.
    return SaveChoice{name, exportFormatOfFilter(selected).value_or(DefaultExportFormat)};
}

} // namespace

void installSaveChooser(SaveChooser chooser)
{
    installedChooser() = std::move(chooser);
}

QString exportToFile(QWidget* parent, const TableSource& source, const QString& defaultName)
{
    if (!hasRows(source))
        return {};
    const SaveChooser& chooser = installedChooser();
    const QString proposed = proposedExportName(defaultName);
    const std::optional<SaveChoice> choice = chooser ? chooser(parent, proposed) : askWithDialog(parent, proposed);
    // A choice with an empty file name is treated like a cancel.
    if (!choice || choice->fileName.isEmpty())
        return {};
    const QString path = withExportExtension(choice->fileName, choice->format);
    // The dialog asked about replacing the name as typed; a file that only
    // the added extension hits has not been asked about yet.
    if (path != choice->fileName && QFileInfo::exists(path)
        && !msg::question(parent, QDir::toNativeSeparators(path), ReplaceQuestion))
        return {};
    const Outcome written = exportTable(source, choice->format, path);
    if (!written) {
        msg::error(parent, written.message());
        return {};
    }
    return path;
}

} // namespace kit
