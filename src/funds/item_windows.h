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

// What the item and the account list share: the tools, the acting row, the
// right a chooser's user needs to change the list, handing a row back, and
// deleting a row as far as the service allows it.
class RegisterListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    // Double click: hands the row to the chooser's caller.
    void chooseRow(int row);
    std::optional<Choice> chosen() const { return chosen_; }

protected:
    struct Register {
        QString objectName;
        QString title;
        QString chooserTitle;
        QString right;     // needed to change the list from a chooser
        QString nameField; // 收支项目名称 / 收支帐号名称
        Outcome (*mayRemove)(Database&, const QString&);
        Outcome (*remove)(Database&, const QString&);
    };

    RegisterListWindow(AppContext& ctx, ChooserSetup chooser, Register what, const QList<kit::ColumnSpec>& columns,
                       QWidget* parent);
    virtual void addRecord() = 0;
    virtual void editRecord() = 0;
    virtual void reload() = 0;
    void deleteRecord();
    // The row 修改 acts on; -1, after saying so, when the list is empty.
    int rowToEdit();
    bool mayChange();
    QString cell(int row, const QString& field);

    AppContext& ctx_;
    ChooserSetup chooser_;

private:
    int actingRow();

    Register what_;
    std::optional<Choice> chosen_;
};

class ItemListWindow : public RegisterListWindow {
    Q_OBJECT
public:
    ItemListWindow(AppContext& ctx, ChooserSetup chooser = {}, QWidget* parent = nullptr);

    QTreeWidget& tree() { return *tree_; }
    // Rebuilds the tree from the categories and lists every item.
    void reload() override;
    void selectCategory(const QString& category); // empty: the root

    void addItem() { addRecord(); }
    void editItem() { editRecord(); }
    void deleteItem() { deleteRecord(); }

protected:
    void addRecord() override;
    void editRecord() override;

private:
    void listCategory(const QTreeWidgetItem* node);

    QTreeWidget* tree_;
};

class AccountListWindow : public RegisterListWindow {
    Q_OBJECT
public:
    AccountListWindow(AppContext& ctx, ChooserSetup chooser = {}, QWidget* parent = nullptr);

    void reload() override;
    void addAccount() { addRecord(); }
    void editAccount() { editRecord(); }
    void deleteAccount() { deleteRecord(); }

protected:
    void addRecord() override;
    void editRecord() override;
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
