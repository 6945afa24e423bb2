#pragma once

#include "data/outcome.h"
#include "kit/table_source.h"

#include <QString>
#include <QStringList>
#include <optional>

// Writing a list to a file in one of the five formats of the save dialog.
// No dialogs here: the window asks for the name (kit/export_dialog.h).
namespace kit {

// Numbered as the choices of the save dialog, in its order.
enum class ExportFormat { Text = 1, Html = 2, Rtf = 3, Excel = 4, Csv = 5 };

// "txt", "htm", "rtf", "xlsx", "csv".
QString exportExtension(ExportFormat format);
// The dialog's five choices in order, e.g. "EXCEL 文件(*.XLSX)".
QStringList exportFilters();
QString exportFilter(ExportFormat format);
std::optional<ExportFormat> exportFormatOfFilter(const QString& filter);
inline constexpr ExportFormat DefaultExportFormat = ExportFormat::Excel;

// "新文件", or the given name when it is not blank.
QString proposedExportName(const QString& defaultName);
// Appends "." + extension unless the name already ends with the extension
// (compared upper-cased over the extension's length).
QString withExportExtension(const QString& fileName, ExportFormat format);

// Whether the source has at least one row.
bool hasRows(const TableSource& source);

// Writes the shown columns, every row and the footer. Text formats carry
// the values as the grid shows them; the workbook carries numbers, money
// and dates as such, formatted like the grid. The file appears complete or
// not at all: it is written under a temporary name and renamed at the end.
Outcome exportTable(const TableSource& source, ExportFormat format, const QString& path);

} // namespace kit
