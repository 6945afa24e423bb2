#pragma once

#include "funds/funds.h"
#include "kit/list_window.h"
#include "masterdata/entry_form.h"

#include <optional>

struct AppContext;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The two master lists of the funds: income/expense items
// (gongshi_inout_set_frm, "本公司收支项目设置") and money accounts
// (zhanghao_list_frm, "本公司收支帐号管理"), each with its add and edit
// dialog. A booking dialog opens them as choosers: a double click hands the
// row's number and name back and closes the list.
namespace funds {

inline const QString ItemRight = QStringLiteral("公司收支项目设置");
inline const QString AccountRight = QStringLiteral("公司收支帐号设置");
inline const QString ChooserStatus = QStringLiteral("双击鼠标左键进行选择");
inline const QString AddedMessage = QStringLiteral("新增成功！");
inline const QString EditedMessage = QStringLiteral("修改成功！");
inline const QString DeletedMessage = QStringLiteral("删除成功！");
inline const QString NothingToDelete = QStringLiteral("没有记录可供删除！");

struct Choice {
    QString number;
    QString name;
};

// What a booking dialog asks of a list it opens as chooser.
struct ChooserSetup {
    bool active = false;
    // Items: only this direction, and new items get it fixed.
    std::optional<QString> direction;
};

class ItemListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    ItemListWindow(AppContext& ctx, ChooserSetup chooser = {}, QWidget* parent = nullptr);

    QTreeWidget& tree() { return *tree_; }
    // Rebuilds the tree from the categories and lists every item.
    void reload();
    void selectCategory(const QString& category); // empty: the root

    void addItem();
    void editItem();
    void deleteItem();
    // Double click: hands the row to the chooser's caller.
    void chooseRow(int row);
    std::optional<Choice> chosen() const { return chosen_; }

private:
    void listCategory(const QTreeWidgetItem* node);
    int actingRow();
    bool mayChange();

    AppContext& ctx_;
    ChooserSetup chooser_;
    QTreeWidget* tree_;
    std::optional<Choice> chosen_;
};

class AccountListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    AccountListWindow(AppContext& ctx, ChooserSetup chooser = {}, QWidget* parent = nullptr);

    void reload();
    void addAccount();
    void editAccount();
    void deleteAccount();
    void chooseRow(int row);
    std::optional<Choice> chosen() const { return chosen_; }

private:
    int actingRow();
    bool mayChange();

    AppContext& ctx_;
    ChooserSetup chooser_;
    std::optional<Choice> chosen_;
};

// "新增收入支出项目" / "修改收入支出项目".
class ItemDialog : public masterdata::EntryWindow {
    Q_OBJECT
public:
    // Without an item: a new one (its number a proposal); fixedCategory
    // presets the category and locks it.
    ItemDialog(AppContext& ctx, const std::optional<Item>& item, const std::optional<QString>& fixedCategory,
               QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* pinyinEdit() const { return pinyin_; }
    QComboBox* categoryBox() const { return category_; }
    void save() override;

signals:
    void saved();

private:
    AppContext& ctx_;
    bool editing_;
    QLineEdit* number_;
    QLineEdit* name_;
    QLineEdit* pinyin_;
    QComboBox* category_;
};

// "新增本公司收入支出帐号" / "修改本公司收入支出帐号".
class AccountDialog : public masterdata::EntryWindow {
    Q_OBJECT
public:
    AccountDialog(AppContext& ctx, const std::optional<Choice>& account, QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return name_; }
    void save() override;

signals:
    void saved();

private:
    AppContext& ctx_;
    bool editing_;
    QLineEdit* number_;
    QLineEdit* name_;
};

// The commands "公司收支项目设置" and "公司收支帐号设置".
void openItemList(AppContext& ctx, QWidget* parent);
void openAccountList(AppContext& ctx, QWidget* parent);
// The choosers of the booking dialogs; empty when nothing was chosen.
std::optional<Choice> chooseItem(AppContext& ctx, QWidget* parent, const QString& direction);
std::optional<Choice> chooseAccount(AppContext& ctx, QWidget* parent);

} // namespace funds
