/*
 * Shows one customer's charges and payments by date, with a combo box to switch customer. The
 * constructor fills the combo and numbers_ from the same statementCustomers list, so combo index i
 * and numbers_[i] always name the same customer. build(index) runs the statement query for that
 * number, or closes the model when the index is out of range. openStatement shows the window
 * modally and returns when it closes.
 */
#include "accounts/statement_window.h"

#include "accounts/window_parts.h"
#include "workbench/app_context.h"
#include "workbench/list_printing.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace accounts {

using Kind = kit::ColumnSpec::Kind;

// ---- the customer statement ----------------------------------------------------

namespace {

QList<kit::ColumnSpec> statementColumns()
{
    return {
        {QStringLiteral("OpDate"), QStringLiteral("日期"), Kind::Date},
        {QStringLiteral("YiFu"), QStringLiteral("应付"), Kind::Money},
        {QStringLiteral("ShiShou"), QStringLiteral("实付"), Kind::Money},
    };
}

} // namespace

StatementWindow::StatementWindow(AppContext& ctx, const QString& customerNo, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), statementColumns(), parent)
    , ctx_(ctx)
    , combo_(new QComboBox(this))
{
    setObjectName(QStringLiteral("Form1"));
    setTitle(QStringLiteral("客户收支情况"));
    combo_->setObjectName(QStringLiteral("customerCombo"));
    combo_->setEditable(false);
    combo_->setMaxVisibleItems(20);
    combo_->setMinimumWidth(240);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("客户名称："), this);
    label->setBuddy(combo_);
    row->addWidget(label);
    row->addWidget(combo_);
    row->addStretch(1);
    // Assumes the list window's layout is a QVBoxLayout holding the grid; the customer row goes
    // directly above the grid.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertLayout(box->indexOf(&grid()), row);
    model().setHideSortDuplicates(true);
    grid().setEmptyText(QStringLiteral("没有数据..."));

    QList<CustomerRef> all;
    // On a database error the list stays empty, the combo has no items and build(-1) below closes
    // the model.
    guarded(this, [&] { all = statementCustomers(ctx.dm.db()); });
    QStringList names;
    for (const CustomerRef& c : all) {
        names << c.name;
        numbers_ << c.number;
    }
    combo_->addItems(names);
    // A given number picks its position, or -1 when it is not in the list; without one the first
    // customer is chosen only when there are two or more, so a single customer ["001"] starts with
    // nothing shown.
    int index = -1;
    if (!customerNo.isEmpty())
        index = int(numbers_.indexOf(customerNo));
    else if (numbers_.size() > 1)
        index = 0;
    combo_->setCurrentIndex(index);
    // Called by hand because the signal is connected only afterwards, so filling the combo never
    // triggers a query.
    build(index);
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int i) { build(i); });
    resize(640, 520);
}

QString StatementWindow::customerNo() const
{
    const int i = combo_->currentIndex();
    // The bounds check covers -1 and an empty combo, both giving an empty number.
    return i >= 0 && i < numbers_.size() ? numbers_[i] : QString();
}

void StatementWindow::build(int index)
{
    if (index < 0 || index >= numbers_.size()) {
        model().close();
        return;
    }
    const ListQuery q = statement(numbers_[index]);
    model().setQuery(q.sql, q.params);
    // By date, each date shown once.
    model().sort(0, Qt::AscendingOrder);
}


void openStatement(AppContext& ctx, QWidget* parent, const QString& customerNo)
{
    StatementWindow w(ctx, customerNo, parent);
    w.exec();
}


} // namespace accounts
