#pragma once

#include "kit/table_export.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The "导出" command of the lists: asks for a file name and format, then
// writes every row of the list there.
namespace kit {

struct SaveChoice {
    QString fileName;    // as chosen, before the extension rule
    ExportFormat format; // the chosen filter
};

// Asks for the file; nullopt when the user cancels. proposedName is
// "新文件" or the list's own name.
using SaveChooser = std::function<std::optional<SaveChoice>(QWidget* parent, const QString& proposedName)>;

// Replaces the save dialog (tests); an empty chooser puts it back.
void installSaveChooser(SaveChooser chooser);

// Asked before an existing file is replaced under the added extension.
inline const QString ReplaceQuestion = QStringLiteral("询问：文件已经存在，要替换吗？");

// Nothing happens for a list without rows or when the dialog is cancelled.
// Otherwise the extension rule is applied and the list written; a failure
// is shown through msg::error. Returns the file written, empty when none.
QString exportToFile(QWidget* parent, const TableSource& source, const QString& defaultName = {});

} // namespace kit
