#pragma once

#include "labels/label_layouts.h"
#include "labels/labels.h"

#include <QDate>
#include <QRectF>

class QPagedPaintDevice;
class QPainter;

// Lays labels out on pages: the texts with the painter, the barcode as the
// bars of libzint's vector output, each bar a whole number of printer dots.
namespace labels {

struct LabelJob {
    LabelLayout layout;
    QList<LabelLine> lines; // each line printed copies times, in order
    QString shopName;
    QDate date;

    int labelCount() const;
    int pageCount() const;
};

// One encoded barcode: bars and human-readable texts in modules, the quiet
// zones included in the width.
struct BarcodeShape {
    struct Bar {
        double x, y, width, height; // modules; y from the top of the bars
    };
    struct Text {
        QString text;
        double x, width; // modules; x is where halign puts it
        int halign;      // 0 centre, 1 left, 2 right
    };
    int modules = 0;         // total width
    double barHeight = 0;    // modules, the ordinary bars
    QList<Bar> bars;
    QList<Text> texts;
};

// Encodes the product's barcode; a code the library refuses (or an empty
// one) is refused with the product's name and number.
Result<BarcodeShape> encodeBarcode(const LabelProduct& product);

// Refuses a job whose labels cannot all be printed: a barcode that cannot be
// encoded or does not fit the label at whole printer dots.
Outcome checkJob(const LabelJob& job);

// Paints every page of the job on the device (a PDF writer or a printer);
// checks the job first, so a refusal paints nothing.
Outcome paintLabels(QPagedPaintDevice& device, const LabelJob& job);

// The job as a PDF at the layout's page size and resolution. The file is
// replaced only when every page was written.
Outcome writeLabelsPdf(const LabelJob& job, const QString& file);

// The page size of the layout, for a printer or a PDF writer.
void applyPageLayout(QPagedPaintDevice& device, const LabelLayout& layout);

} // namespace labels
