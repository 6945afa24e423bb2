#pragma once

#include "funds/funds.h"
#include "kit/list_window.h"
#include "kit/report.h"

#include <optional>

struct AppContext;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The windows over the funds ledger: the account balances
// (zhanghao_now_frm, "本公司帐号管理"), the totals per item
// (gongshi_zijin_frm, "本公司资金状况") and the single bookings
// (gongshi_sz_m_frm) of an account, an item, or all income or expenses.
namespace funds {

inline const QString DetailsCaption = QStringLiteral("本公司收入支出明细");
inline const QString IncomeDetailsCaption = QStringLiteral("本公司收入明细");
inline const QString ExpenseDetailsCaption = QStringLiteral("本公司支出明细");
inline const QString NoRightMessage = QStringLiteral("您的权限不够，不能操作此项！");

class BalancesWindow : public kit::ListWindow {
    Q_OBJECT
public:
    explicit BalancesWindow(AppContext& ctx, QWidget* parent = nullptr);

    void reload();
    // "公司帐号之间划转".
    void openTransfer();
    // Double click: the bookings of the row's account.
    void openDetails(int row);

private:
    AppContext& ctx_;
};

class FundsByItemWindow : public kit::ListWindow {
    Q_OBJECT
public:
    explicit FundsByItemWindow(AppContext& ctx, QWidget* parent = nullptr);

    QTreeWidget& tree() { return *tree_; }
    // Reads the list again as it stands (direction and range).
    void reload();
    // A node of the tree: empty for the root.
    void selectDirection(const QString& direction);
    // "查询": the range of the date panel under the selected node.
    void queryRange();
    // "查看明细" and the double click.
    void openDetails();

    const std::optional<QString>& direction() const { return direction_; }
    const std::optional<DateRange>& range() const { return range_; }

private:
    void rebuildTree();
    void nodeChosen(QTreeWidgetItem* node);

    AppContext& ctx_;
    QTreeWidget* tree_;
    std::optional<QString> direction_;
    std::optional<DateRange> range_;
};

class DetailsWindow : public kit::ListWindow {
    Q_OBJECT
public:
    // key: the account or item number of those modes.
    DetailsWindow(AppContext& ctx, DetailsMode mode, const QString& key = {}, QWidget* parent = nullptr);

    DetailsMode mode() const { return mode_; }
    const std::optional<DateRange>& range() const { return range_; }
    QPushButton* addButton() const { return add_; }

    // The mode's list without dates (on showing, after a save or delete).
    void reload();
    void queryRange();
    void addBooking();
    void deleteBooking();
    void print();
    kit::Report report();

signals:
    // A booking was deleted: the opener's sums changed.
    void changed();

private:
    AppContext& ctx_;
    DetailsMode mode_;
    QString key_;
    std::optional<DateRange> range_;
    QPushButton* add_ = nullptr;
};

// The commands.
void openBalances(AppContext& ctx, QWidget* parent);
void openFundsByItem(AppContext& ctx, QWidget* parent);
void openDetails(AppContext& ctx, QWidget* parent, DetailsMode mode);

} // namespace funds
