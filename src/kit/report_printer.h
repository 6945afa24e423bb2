#pragma once

#include "data/outcome.h"
#include "kit/report.h"
#include "kit/report_layout.h"

#include <QString>

class QPainter;
class QPrinter;
class QWidget;

// The one printer of every list: the title, the named texts, the column
// titles repeated on every page, the rows, the footer line and
// "第 n 页 / 共 m 页", laid out after the report's layout (rm/<name>.json
// or the default one).
namespace kit {

// Turns the page as the layout wants (orientation, margins). Done once
// before printing or previewing; the user may change it in page set-up.
void setUpPrinter(QPrinter& printer, const Report& report, const ReportLayout& layout);

// Paints every page on a printer whose painter is active; returns the
// number of pages, or the refusal when the layout does not fit the list.
Result<int> paintReport(QPainter& painter, QPrinter& printer, const Report& report, const ReportLayout& layout);

// Reads the layout from rmDir and writes the report as a PDF file, which
// appears complete or not at all.
Outcome writeReportPdf(const Report& report, const QString& rmDir, const QString& pdfPath);
// Prints on a printer chosen by the caller.
Outcome printReport(const Report& report, const QString& rmDir, QPrinter& printer);
// Opens the print preview (print, page set-up and close); returns when it
// closes. A layout that cannot be used is refused before the preview opens.
Outcome previewReport(QWidget* parent, const Report& report, const QString& rmDir);

} // namespace kit
