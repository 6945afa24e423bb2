/*
 * A maximised shelf-life report with two stacked lists. The upper grid lists purchase lines whose
 * goods expire between two dates. The lower grid lists the selected line's product movements on or
 * after that line's purchase date. run queries the range and selects the first row. Each later
 * change of the current row in the upper grid re-queries the lower list through showMovements. The
 * constructor sets today to seven days on and runs once, so the window opens already filled.
 */
#include "purchasing/shelf_life_window.h"

#include "workbench/app_context.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/list_model.h"
#include "purchasing/purchasing.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace purchasing {

using Kind = kit::ColumnSpec::Kind;

namespace {

// Stacks a caption above a grid with no outer margins. The caption is set as the grid's buddy
// label, and the grid takes all the extra height.
QWidget* titled(const QString& title, kit::Grid* grid, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, box);
    label->setBuddy(grid);
    layout->addWidget(label);
    layout->addWidget(grid, 1);
    return box;
}

} // namespace

ShelfLifeWindow::ShelfLifeWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , ctx_(ctx)
    , from_(new QDateEdit(this))
    , to_(new QDateEdit(this))
    , results_(new kit::ListModel(ctx.dm.db(),
                                  {{QStringLiteral("产品"), QStringLiteral("产品")},
                                   {QStringLiteral("当前库存"), QStringLiteral("当前库存"), Kind::Number},
                                   {QStringLiteral("进货数量"), QStringLiteral("进货数量"), Kind::Integer},
                                   {QStringLiteral("进货日期"), QStringLiteral("进货日期"), Kind::Date},
                                   {QStringLiteral("到期时间"), QStringLiteral("到期时间"), Kind::Date}},
                                  this))
    , movements_(new kit::ListModel(ctx.dm.db(),
                                    {{QStringLiteral("mingcheng"), QStringLiteral("产品")},
                                     // A stock-take's row may be a part of a piece.
                                     {QStringLiteral("Num"), QStringLiteral("进退货数量"), Kind::Number},
                                     {QStringLiteral("riqi"), QStringLiteral("进货日期"), Kind::Date},
                                     {QStringLiteral("OverDueDate"), QStringLiteral("到期日期"), Kind::Date}},
                                    this))
    , resultGrid_(new kit::Grid(this))
    , movementGrid_(new kit::Grid(this))
{
    setObjectName(QStringLiteral("frmGoodsOverDueRpt"));
    setWindowTitle(QStringLiteral("保质期管理"));

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("topPanel"));
    auto* bar = new QHBoxLayout(top);
    auto* heading = new QLabel(QStringLiteral("过期货品查询>>>"), top);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* findIn = new QLabel(QStringLiteral("查找在"), top);
    auto* andLabel = new QLabel(QStringLiteral("和"), top);
    auto* tail = new QLabel(QStringLiteral("时间段内到保质期的进货单"), top);
    findIn->setBuddy(from_);
    andLabel->setBuddy(to_);
    from_->setObjectName(QStringLiteral("fromDate"));
    to_->setObjectName(QStringLiteral("toDate"));
    for (QDateEdit* e : {from_, to_}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    }
    auto* runButton = new QPushButton(QStringLiteral("执行"), top);
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), top);
    runButton->setObjectName(QStringLiteral("runButton"));
    // Neither button can become the dialog's default, so Enter in a date field does not press 执行
    // or 关闭.
    runButton->setAutoDefault(false);
    closeButton->setAutoDefault(false);
    connect(runButton, &QPushButton::clicked, this, [this] { run(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    bar->addWidget(heading);
    bar->addWidget(findIn);
    bar->addWidget(from_);
    bar->addWidget(andLabel);
    bar->addWidget(to_);
    bar->addWidget(tail);
    bar->addWidget(runButton);
    bar->addWidget(closeButton);
    bar->addStretch(1);

    resultGrid_->setObjectName(QStringLiteral("resultGrid"));
    movementGrid_->setObjectName(QStringLiteral("movementGrid"));
    resultGrid_->setAccessibleName(QStringLiteral("过期货品"));
    movementGrid_->setAccessibleName(QStringLiteral("货品进出明细"));
    resultGrid_->setListModel(results_);
    movementGrid_->setListModel(movements_);
    // Without a selected line there is nothing to show, not a closed source.
    movementGrid_->setEmptyText(QStringLiteral("没有数据..."));
    // Movements carry their sign (purchases and stock-take gains positive, returns and losses
    // negative), so the Num sum is the net change since the purchase. The count footer gives the
    // number of movement rows.
    movements_->setFooter(QStringLiteral("mingcheng"), kit::FooterKind::Count);
    movements_->setFooter(QStringLiteral("Num"), kit::FooterKind::Sum);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(titled(QStringLiteral("查询结果:"), resultGrid_, split));
    split->addWidget(titled(QStringLiteral("此后的进货单据"), movementGrid_, split));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(split, 1);
    setTabOrder(from_, to_);
    setTabOrder(to_, runButton);
    setTabOrder(runButton, closeButton);
    setTabOrder(closeButton, resultGrid_);
    setTabOrder(resultGrid_, movementGrid_);
    resize(900, 600);

    // Only a valid current index triggers a re-query, so a current row cleared by a model reset
    // leaves the lower list as it is.
    connect(resultGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    showMovements(current.row());
            });

    // For example, opened on day D, the range is D to D+7, with both ends included by
    // expiringLines.
    const QDate today = ctx.dm.today();
    from_->setDate(today);
    to_->setDate(today.addDays(7));
    run();
}

void ShelfLifeWindow::run()
{
    const ListQuery q = expiringLines({from_->date(), to_->date()});
    results_->setQuery(q.sql, q.params);
    // The lower list is closed so that it does not keep the rows of a product that no longer
    // appears above.
    if (results_->rowCount() == 0) {
        // Nothing expires: no movements either.
        movements_->close();
        return;
    }
    // currentRowChanged fires only when the row actually changes. The direct call makes the
    // movements follow row 0 even when selecting it emits nothing.
    resultGrid_->selectRow(0);
    showMovements(0);
}

void ShelfLifeWindow::showMovements(int row)
{
    // The product number comes from the row's bianhao field, which is not one of the shown
    // columns.
    const QString productNo = results_->value(row, QStringLiteral("bianhao")).toString();
    // The stored purchase date is converted to a QDate, so the movements start on that purchase's
    // own day and include it.
    const QDate bought = Dialect::toDate(results_->value(row, QStringLiteral("进货日期")));
    const ListQuery q = movementsSince(productNo, bought);
    movements_->setQuery(q.sql, q.params);
}

void openShelfLifeWindow(AppContext& ctx, QWidget* parent)
{
    ShelfLifeWindow w(ctx, parent);
    // A list like the others: the whole screen.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}

} // namespace purchasing
