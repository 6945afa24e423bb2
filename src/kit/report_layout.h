#pragma once

#include "data/outcome.h"
#include "kit/report.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The layout of a printed list. Each report may have its own in
// rm/<name>.json; without one the default applies: title, the named texts
// three to a line, and every shown column at its natural width. A layout
// file reads like this (every key may be left out; the // notes are not
// part of the file):
//
//   {
//     "orientation": "landscape",        // "portrait", "landscape" or "auto"
//     "margin": 12,                      // millimetres
//     "fontSize": 9, "titleSize": 16,    // points
//     "maxLines": 3,                     // lines a cell may wrap to
//     "texts": [                         // where the named texts go
//       {"object": "Memo16", "align": "left", "line": 1},
//       {"object": "Memo14", "align": "center", "line": 1},
//       {"object": "Memo17", "align": "right", "line": 1},
//       {"text": "地址：……", "line": 2}     // a fixed text
//     ],
//     "columns": [                       // which columns, in which order
//       {"field": "bianhao", "width": 12},
//       {"field": "mingcheng", "width": 30, "title": "名称"}
//     ]
//   }
//
// Widths are relative: the printed columns share the page width in their
// proportion. A named text that the layout does not place is printed after
// the placed ones, so nothing a window fills in gets lost.
namespace kit {

struct ReportLayout {
    enum class Orientation { Auto, Portrait, Landscape };
    enum class Align { Left, Center, Right };

    struct Text {
        QString object;  // the named text, or empty for a fixed one
        QString text;    // the fixed text
        QString label;   // printed before the named text
        Align align = Align::Left;
        int line = 1;
    };
    struct Column {
        QString field;
        QString title;     // empty: the list's title
        double width = 0;  // relative; 0: as wide as its content
    };

    QString path; // the file it was read from; empty for the default
    Orientation orientation = Orientation::Auto;
    double marginMm = 12;
    double fontPt = 9;
    double titlePt = 16;
    int maxLines = 3;
    QList<Text> texts;
    QList<Column> columns;
};

QString reportLayoutPath(const QString& rmDir, const QString& name);
// The layout in rm/<name>.json, or without that file the report's own
// (builtIn, when given) or else the default; a layout that cannot be read or
// understood is refused with the reason.
Result<ReportLayout> loadReportLayout(const QString& rmDir, const QString& name, const QByteArray& builtIn = {});
Result<ReportLayout> parseReportLayout(const QByteArray& json, const QString& origin);

// A column as printed: where its values sit in a row, its column (title as
// printed) and its relative width (0: natural).
struct ReportColumn {
    int position = 0;
    ColumnSpec column;
    double width = 0;
};
// The columns the layout asks for, or every shown column without a list in
// the layout. A field the list does not have is refused.
Result<QList<ReportColumn>> reportColumns(const ReportLayout& layout, const QList<ColumnSpec>& columns);

// The texts under the title, each with its line (1 is the first).
struct PlacedText {
    QString text;
    ReportLayout::Align align = ReportLayout::Align::Left;
    int line = 1;
};
QList<PlacedText> placeTexts(const ReportLayout& layout, const QList<ReportText>& texts);

} // namespace kit
