/*
 * Shows one day's sales totals, grouped by product or by customer group, and prints them as a
 * summary receipt. run fetches rows with salesTotals, fills the four-column grid and the totals
 * footer, and remembers the grouping in by_ so that a date change reruns the same view. print
 * reuses rows_ and the same date, so what is printed is what was last shown. The constructor ends
 * by running the group view, so the window opens filled.
 */
#include "pos/sales_query_window.h"

#include "kit/report_printer.h"
#include "data/data_module.h"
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

SalesQueryWindow::SalesQueryWindow(Database& db, const QString& dataDir, const QDate& today, QWidget* parent)
    : QDialog(parent), db_(db), dataDir_(dataDir)
{
    setObjectName(QStringLiteral("frmRptPosSale"));
    setWindowTitle(QStringLiteral("销售查询"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading(QStringLiteral("历史销售额查询＞＞＞"), this));
    auto* top = new QHBoxLayout;
    auto* dl = new QLabel(QStringLiteral("选择日期："), this);
    date_ = new QDateEdit(today, this);
    date_->setObjectName(QStringLiteral("dateEdit"));
    date_->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    date_->setCalendarPopup(true);
    dl->setBuddy(date_);
    auto* byProduct = button(QStringLiteral("按产品 [F5]"), this);
    auto* byGroup = button(QStringLiteral("按客户组 [F6]"), this);
    top->addWidget(dl);
    top->addWidget(date_);
    top->addWidget(byProduct);
    top->addWidget(byGroup);
    top->addStretch();
    lay->addLayout(top);
    lay->addWidget(new QLabel(QStringLiteral("查询结果："), this));
    // Four read-only columns: name, quantity, amount and commission; the headers are set by run
    // according to the grouping.
    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(QStringLiteral("resultGrid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 220);
    lay->addWidget(grid_);
    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("footerLabel"));
    lay->addWidget(footer_);
    auto* bottom = new QHBoxLayout;
    auto* close = button(QStringLiteral("关闭 [Esc]"), this);
    auto* printButton = button(QStringLiteral("打印 [F7]"), this);
    bottom->addStretch();
    bottom->addWidget(close);
    bottom->addWidget(printButton);
    lay->addLayout(bottom);
    connect(byProduct, &QPushButton::clicked, this, [this] { run(SalesBy::Product); });
    connect(byGroup, &QPushButton::clicked, this, [this] { run(SalesBy::Group); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(printButton, &QPushButton::clicked, this, &SalesQueryWindow::print);
    // A new date reruns the grouping last chosen, not always the default.
    connect(date_, &QDateEdit::dateChanged, this, [this] { run(by_); });
    // Window-wide shortcuts, so F5 to F7 work while focus is in the date edit or the grid.
    auto key = [this](Qt::Key k, auto fn) {
        auto* a = new QAction(this);
        a->setShortcut(k);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, fn);
        addAction(a);
    };
    key(Qt::Key_F5, [this] { run(SalesBy::Product); });
    key(Qt::Key_F6, [this] { run(SalesBy::Group); });
    key(Qt::Key_F7, [this] { print(); });
    resize(640, 480);
    run(SalesBy::Group);
}

void SalesQueryWindow::run(SalesBy by)
{
    by_ = by;
    // rows_ is replaced before the grid is filled; print relies on it matching what is on screen.
    rows_ = salesTotals(db_, by, date_->date());
    grid_->setHorizontalHeaderLabels({by == SalesBy::Product ? QStringLiteral("产品名称") : QStringLiteral("客户组"),
                                      QStringLiteral("销售数量"), QStringLiteral("销售金额"),
                                      QStringLiteral("商品提成")});
    // Setting the row count first drops rows left over from a longer earlier result.
    grid_->setRowCount(int(rows_.size()));
    // Running totals for the footer: the quantity as double, the two amounts as Money.
    double q = 0;
    Money a, c;
    for (int r = 0; r < rows_.size(); ++r) {
        const SalesTotal& t = rows_[r];
        grid_->setItem(r, 0, cell(t.name));
        grid_->setItem(r, 1, cell(QString::number(t.quantity), true));
        // The currency sign is stripped so the amount columns show bare numbers.
        grid_->setItem(r, 2, cell(t.amount.format().remove(QStringLiteral("￥")), true));
        grid_->setItem(r, 3, cell(t.commission.format().remove(QStringLiteral("￥")), true));
        q += t.quantity;
        a += t.amount;
        c += t.commission;
    }
    // The same text is also set as the grid's accessible description.
    const QString text = QStringLiteral("共 %1 项    销售数量：%2    销售金额：%3    商品提成：%4")
                             .arg(rows_.size())
                             .arg(QString::number(q), a.format().remove(QStringLiteral("￥")),
                                  c.format().remove(QStringLiteral("￥")));
    footer_->setText(text);
    grid_->setAccessibleDescription(text);
}

void SalesQueryWindow::print()
{
    // With nothing shown, printing does nothing and says nothing.
    if (rows_.isEmpty())
        return;
    // Settings are read again on each print, so a printer chosen since the window opened is used.
    const PrintSettings s = loadPrintSettings(dataDir_);
    if (s.printer.trimmed().isEmpty()) {
        msg::information(this, noHistoryPrinterMessage(s.printer));
        return;
    }
    // The summary's layout comes from the history format in the settings, stamped with the current
    // time; a bad format comes back as an error.
    const Result<QByteArray> bytes =
        salesSummaryReceipt(s.historyFormat, date_->date(), rows_, QDateTime::currentDateTime());
    if (!bytes) {
        msg::error(this, bytes.message());
        return;
    }
    // The send blocks the UI for up to the printer time-out, hence the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Outcome o = sendToPrinter(s.printer, *bytes);
    QApplication::restoreOverrideCursor();
    if (!o)
        msg::error(this, o.message());
}

} // namespace pos
