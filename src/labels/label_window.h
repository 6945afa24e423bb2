#pragma once

#include "labels/label_renderer.h"

#include <QDialog>

#include <memory>

class DataModule;
class QCheckBox;
class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QTableWidget;

namespace labels {

struct Request {
    QString number;
    int copies = 1;
};

inline const QString WindowTitle = QStringLiteral("打印标签");

// Whether the user may print labels: clerks need the right, like printing
// lists; the refusal to show otherwise.
Outcome mayPrintLabels(DataModule& dm);

// "打印标签" (biaoqian_frm): the products with the number of labels each,
// the layout, the real page in the preview, printing to any printer or to
// PDF. Every label printed is recorded for the stale-tag list.
class LabelWindow : public QDialog {
    Q_OBJECT
public:
    LabelWindow(DataModule& dm, const QList<Request>& requests, QWidget* parent = nullptr);
    ~LabelWindow() override;

    QTableWidget* table() const { return table_; }
    QComboBox* layoutBox() const { return layouts_; }
    QLabel* problem() const { return problem_; }
    QPrintPreviewWidget* preview() const { return preview_; }

    // The job as the window shows it.
    LabelJob job() const;
    // 存为 PDF: writes and records; returns the refusal.
    Outcome saveAsPdf(const QString& file);
    void print();
    // Prints on a printer already chosen (what the print dialog set up)
    // and records the labels; returns the refusal.
    Outcome printOn(QPrinter& printer);
    void editLayout(bool asNew);
    void generateShopCodes();

private:
    void loadLayouts(int selectId);
    void fillTable(const QList<Request>& requests);
    void refresh();
    void paint(QPrinter* printer);
    void recordPrinted(const LabelJob& job);

    DataModule& dm_;
    QList<LabelProduct> products_;
    QList<LabelLayout> layoutList_;
    QComboBox* layouts_;
    QTableWidget* table_;
    QLabel* problem_;
    QPrinter* previewPrinter_;
    QPrintPreviewWidget* preview_;
};

// Opens the window for the products (refusing a clerk without the right).
void openLabelWindow(DataModule& dm, QWidget* parent, const QList<Request>& requests);

// "标签版式": the size of a label, how labels sit on the page, which fields
// it shows in which font size. A layout whose fields do not fit is refused.
class LayoutDialog : public QDialog {
    Q_OBJECT
public:
    LayoutDialog(Database& db, const LabelLayout& layout, QWidget* parent = nullptr);
    ~LayoutDialog() override;
    LabelLayout layout() const;
    int savedId() const { return savedId_; }
    void accept() override;

private:
    Database& db_;
    LabelLayout original_;
    int savedId_ = 0;
    class Fields;
    std::unique_ptr<Fields> f_;
};

// "价签待更新": products whose reference price differs from their last
// printed tag (and, on request, those never tagged); 打印标签 prints them.
class StaleTagsWindow : public QDialog {
    Q_OBJECT
public:
    StaleTagsWindow(DataModule& dm, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }
    QCheckBox* neverTagged() const { return never_; }
    void reload();
    void printTags();

private:
    DataModule& dm_;
    QCheckBox* never_;
    QTableWidget* table_;
    QList<StaleProduct> rows_;
};

} // namespace labels
