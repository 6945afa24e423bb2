/*
 * Provides two modal dialogs for POS printing setup. PosSettingsWindow loads PrintSettings from
 * the data folder when it is built and copies them into its widgets. On OK it copies the widgets
 * back and writes the file, and it stays open if that fails. ReceiptDesigner shows one grid row
 * per receipt column loaded for a layout name: a position spin box, a title cell, a field combo, a
 * width spin box and an alignment combo. Saving reads those widgets back, orders the rows by
 * position and stores them in the database.
 */
#include "pos/pos_settings_window.h"

#include "data/database.h"
#include "pos/pos_checkout.h"
#include "pos/pos_query.h"
#include "pos/receipt_printing.h"
#include "pos/receipt_sink.h"
#include "pos/window_parts.h"
#include "pos/window_texts.h"
#include "kit/messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QPrinter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pos {

PosSettingsWindow::PosSettingsWindow(const QString& dataDir, QWidget* parent)
    : QDialog(parent), dataDir_(dataDir), settings_(loadPrintSettings(dataDir))
{
    setObjectName(QStringLiteral("pos_set_frm"));
    setWindowTitle(QStringLiteral("POS打印设置"));
    auto* lay = new QVBoxLayout(this);
    printPos_ = new QCheckBox(QStringLiteral("打印小票"), this);
    lay->addWidget(printPos_);

    auto* printerBox = new QGroupBox(QStringLiteral("选择小票打印机："), this);
    auto* pl = new QVBoxLayout(printerBox);
    printer_ = new QComboBox(printerBox);
    printer_->setObjectName(QStringLiteral("printerCombo"));
    printer_->setEditable(true);
    printer_->setToolTip(QStringLiteral("打印机名称，或 tcp://地址:端口（网络小票机），或 /dev/设备"));
    // The combo is editable, so a name that is not in the list can be typed in.
    printer_->addItems(installedPrinters());
    // A saved printer that is not installed (or a network address) stays.
    if (!settings_.printer.isEmpty() && printer_->findText(settings_.printer) < 0)
        printer_->insertItem(0, settings_.printer);
    // On an editable combo this sets the edit text, even when the saved name is empty.
    printer_->setCurrentText(settings_.printer);
    pl->addWidget(printer_);
    lay->addWidget(printerBox);

    // Builds a titled group with two labelled edits and hands them back through the reference
    // parameters; this is how t1_, t2_, zj1_ and zj2_ come to exist before their texts are set.
    auto pair = [&](const QString& title, const QString& a, const QString& b, QLineEdit*& ea, QLineEdit*& eb) {
        auto* g = new QGroupBox(title, this);
        auto* f = new QFormLayout(g);
        ea = new QLineEdit(g);
        eb = new QLineEdit(g);
        f->addRow(a, ea);
        f->addRow(b, eb);
        lay->addWidget(g);
    };
    pair(QStringLiteral("小票标题："), QStringLiteral("标题1："), QStringLiteral("标题2："), t1_, t2_);
    pair(QStringLiteral("小票底部："), QStringLiteral("注脚1："), QStringLiteral("注脚2："), zj1_, zj2_);
    t1_->setText(settings_.title1);
    t2_->setText(settings_.title2);
    zj1_->setText(settings_.footer1);
    zj2_->setText(settings_.footer2);

    auto* codes = new QGroupBox(QStringLiteral("小票机控制码："), this);
    auto* cl = new QVBoxLayout(codes);
    init_ = new QCheckBox(QStringLiteral("打印前初始化打印机 (ESC @)"), codes);
    cut_ = new QCheckBox(QStringLiteral("打印后切纸 (GS V)"), codes);
    drawer_ = new QCheckBox(QStringLiteral("销售时打开钱箱 (ESC p)"), codes);
    cl->addWidget(init_);
    cl->addWidget(cut_);
    cl->addWidget(drawer_);
    init_->setChecked(settings_.initialize);
    cut_->setChecked(settings_.cutPaper);
    drawer_->setChecked(settings_.openDrawer);
    lay->addWidget(codes);

    asInvoice_ = new QCheckBox(QStringLiteral("打印成单据样式"), this);
    lay->addWidget(asInvoice_);
    printPos_->setChecked(settings_.printPos);
    asInvoice_->setChecked(settings_.printAsInvoice);

    auto* row = new QHBoxLayout;
    auto* ok = button(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto* cancel = button(QStringLiteral("取消"), this);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    lay->addLayout(row);
    // OK runs save(), which closes the dialog only after the file is written; Cancel rejects and
    // writes nothing.
    connect(ok, &QPushButton::clicked, this, &PosSettingsWindow::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(440);
}

void PosSettingsWindow::save()
{
    // Trimmed, so blanks typed around the name are not stored.
    settings_.printer = printer_->currentText().trimmed();
    // dyChecked and printPos are both taken from the one checkbox, so after a save the two keys
    // always agree.
    settings_.dyChecked = printPos_->isChecked();
    settings_.printPos = printPos_->isChecked();
    settings_.title1 = t1_->text();
    settings_.title2 = t2_->text();
    settings_.footer1 = zj1_->text();
    settings_.footer2 = zj2_->text();
    settings_.printAsInvoice = asInvoice_->isChecked();
    settings_.initialize = init_->isChecked();
    settings_.cutPaper = cut_->isChecked();
    settings_.openDrawer = drawer_->isChecked();
    // settings_ still carries historyFormat as loaded, and savePrintSettings rereads the file, so
    // keys this dialog does not show keep their values.
    const Outcome o = savePrintSettings(dataDir_, settings_);
    // On failure the message is shown and the dialog stays open with the edits intact.
    if (!o) {
        msg::error(this, o.message());
        return;
    }
    msg::information(this, SettingsSavedMessage);
    accept();
}

// ---------------------------------------------------------------- designer

ReceiptDesigner::ReceiptDesigner(Database& db, const QString& layout, QWidget* parent)
    : QDialog(parent), db_(db), layout_(layout)
{
    setObjectName(QStringLiteral("frmPosPrinterDesign"));
    setWindowTitle(QStringLiteral("小票设计器"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading(QStringLiteral("小票设计"), this));
    grid_ = new QTableWidget(0, 5, this);
    grid_->setObjectName(QStringLiteral("designGrid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("列位置"), QStringLiteral("标题"), QStringLiteral("字段"),
                                      QStringLiteral("宽度"), QStringLiteral("对齐方式")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(1, 140);
    grid_->setColumnWidth(2, 140);
    lay->addWidget(grid_);
    // The order loadReceiptColumns returns becomes the grid's row order.
    for (const ReceiptColumn& c : loadReceiptColumns(db_, layout_))
        addRow(c);
    auto* row = new QHBoxLayout;
    auto* add = button(QStringLiteral("添加列"), this);
    auto* del = button(QStringLiteral("删除列"), this);
    auto* save = button(QStringLiteral("保存(&Y)"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    auto* cancel = button(QStringLiteral("取消(&C)"), this);
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch();
    row->addWidget(save);
    row->addWidget(cancel);
    lay->addLayout(row);
    connect(add, &QPushButton::clicked, this, &ReceiptDesigner::addColumn);
    connect(del, &QPushButton::clicked, this, &ReceiptDesigner::removeColumn);
    connect(save, &QPushButton::clicked, this, &ReceiptDesigner::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 400);
}

void ReceiptDesigner::addRow(const ReceiptColumn& c)
{
    // Appends one row. Every cell except the title is a widget, and save reads each one back by
    // its column with static_cast.
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    auto* index = new QSpinBox(grid_);
    index->setRange(0, 999);
    index->setValue(c.colIndex);
    grid_->setCellWidget(r, 0, index);
    grid_->setItem(r, 1, new QTableWidgetItem(c.title));
    auto* field = new QComboBox(grid_);
    // Each item shows a label and carries the field name as its data, which is what save stores.
    for (const QString& f : saleFieldNames())
        field->addItem(saleFieldLabel(f), f);
    // MatchFixedString compares the stored name without regard to case. A non-empty name that is
    // not in the list is added as its own item, so saving writes it back unchanged; an empty name
    // leaves the first item current.
    const int at = field->findData(c.field, Qt::UserRole, Qt::MatchFixedString);
    if (at >= 0)
        field->setCurrentIndex(at);
    else if (!c.field.isEmpty()) {
        field->addItem(c.field, c.field);
        field->setCurrentIndex(field->count() - 1);
    }
    grid_->setCellWidget(r, 2, field);
    auto* width = new QSpinBox(grid_);
    // QSpinBox clamps its value, so a stored width outside MinColumnWidth..MaxColumnWidth shows
    // and saves as the nearest bound.
    width->setRange(MinColumnWidth, MaxColumnWidth);
    width->setValue(c.width);
    grid_->setCellWidget(r, 3, width);
    auto* align = new QComboBox(grid_);
    align->addItem(QStringLiteral("左对齐"), 0);
    align->addItem(QStringLiteral("右对齐"), 1);
    // Any stored alignment other than 1 shows and saves as left (0).
    align->setCurrentIndex(c.align == 1 ? 1 : 0);
    grid_->setCellWidget(r, 4, align);
}

void ReceiptDesigner::addColumn()
{
    ReceiptColumn c;
    // The new column's position is the current row count, for example 3 when three rows exist. It
    // starts 8 wide, left-aligned, with an empty title.
    c.colIndex = grid_->rowCount();
    c.width = 8;
    c.align = 0;
    addRow(c);
    // Selects the new row's title cell so it can be filled in next.
    grid_->setCurrentCell(grid_->rowCount() - 1, 1);
}

void ReceiptDesigner::removeColumn()
{
    const int r = grid_->currentRow();
    // With no current row (-1), nothing is removed.
    if (r >= 0)
        grid_->removeRow(r);
}

void ReceiptDesigner::save()
{
    QList<ReceiptColumn> cols;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        ReceiptColumn c;
        c.colIndex = static_cast<QSpinBox*>(grid_->cellWidget(r, 0))->value();
        // A missing title cell saves as an empty title.
        c.title = grid_->item(r, 1) ? grid_->item(r, 1)->text() : QString();
        c.field = static_cast<QComboBox*>(grid_->cellWidget(r, 2))->currentData().toString();
        c.width = static_cast<QSpinBox*>(grid_->cellWidget(r, 3))->value();
        c.align = static_cast<QComboBox*>(grid_->cellWidget(r, 4))->currentData().toInt();
        cols.append(c);
    }
    // Rows are saved in ascending column position; the stable sort keeps grid order among rows
    // that share a position.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const ReceiptColumn& a, const ReceiptColumn& b) { return a.colIndex < b.colIndex; });
    // If saving throws DbError, the message is shown and the dialog stays open, so the rows are
    // not lost.
    try {
        saveReceiptColumns(db_, layout_, cols);
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    accept();
}

} // namespace pos
