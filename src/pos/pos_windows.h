#pragma once

#include "pos/pos_checkout.h"
#include "pos/pos_query.h"
#include "pos/pos_sale.h"
#include "pos/receipt_printing.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <optional>

struct AppContext;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pos {

inline const QString ExitQuestion = QStringLiteral("确认要退出POS销售吗?");
inline const QString ExitQuestionTitle = QStringLiteral("Message Hint:");
inline const QString SettingsSavedMessage = QStringLiteral("小票打印机设置完毕。");
inline const QString PrintErrorPrefix = QStringLiteral("打印错误: ");
inline const QString NoDesignDataMessage = QStringLiteral("没有数据时不能设计报表!");

// The number dialog: a quantity, a percentage or a price. Enter and "确定"
// both close only on a value that passes the mode's check.
class NumberDialog : public QDialog {
    Q_OBJECT
public:
    NumberDialog(NumberMode mode, const QString& value, const QString& prompt, QWidget* parent = nullptr);
    QString text() const;
    QLineEdit* edit() const { return edit_; }

private:
    void tryAccept();
    NumberMode mode_;
    QLineEdit* edit_;
};

std::optional<QString> askNumber(QWidget* parent, NumberMode mode, const QString& value, const QString& prompt);

// 结帐: the amounts of one sale; confirm hands the amount received to the
// POS window, which saves and prints; a false answer keeps the dialog open.
class CheckoutDialog : public QDialog {
    Q_OBJECT
public:
    CheckoutDialog(const QList<PosLine>& lines, bool returnMode, QWidget* parent = nullptr);
    std::function<bool(const QString& received, const QString& due)> confirm;

    QString dueText() const;
    QLineEdit* received() const { return received_; }
    QLineEdit* tendered() const { return tendered_; }
    QLineEdit* changeField() const { return change_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void roundOffNow();
    void computeChange();
    void confirmNow();
    bool returnMode_;
    QLineEdit* due_;
    QLineEdit* received_;
    QLineEdit* tendered_;
    QLineEdit* change_;
    QPushButton* ok_;
};

// POS打印设置, writing dyjsys.ini.
class PosSettingsWindow : public QDialog {
    Q_OBJECT
public:
    PosSettingsWindow(const QString& dataDir, QWidget* parent = nullptr);

private:
    void save();
    QString dataDir_;
    PrintSettings settings_;
    QCheckBox* printPos_;
    QComboBox* printer_;
    QLineEdit *t1_, *t2_, *zj1_, *zj2_;
    QCheckBox* asInvoice_;
    QCheckBox *init_, *cut_, *drawer_;
};

// 小票设计器: the receipt's columns in PosSetting.
class ReceiptDesigner : public QDialog {
    Q_OBJECT
public:
    ReceiptDesigner(Database& db, const QString& layout, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    void addColumn();
    void removeColumn();

private:
    void addRow(const ReceiptColumn& c);
    void save();
    Database& db_;
    QString layout_;
    QTableWidget* grid_;
};

// 销售查询: a day's totals by product or by group, printed as a summary.
class SalesQueryWindow : public QDialog {
    Q_OBJECT
public:
    SalesQueryWindow(Database& db, const QString& dataDir, const QDate& today, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    void run(SalesBy by);
    void print();

private:
    Database& db_;
    QString dataDir_;
    SalesBy by_ = SalesBy::Group;
    QList<SalesTotal> rows_;
    QDateEdit* date_;
    QTableWidget* grid_;
    QLabel* footer_;
};

// The counter-sale terminal.
class PosWindow : public QDialog {
    Q_OBJECT
public:
    PosWindow(AppContext& ctx, QWidget* parent = nullptr);

    const PosDraft& draft() const { return draft_; }
    const PosGroup& group() const { return group_; }
    ReceiptPrinter& printer() { return printer_; }
    int currentRow() const;
    // Milliseconds between keys below which they come from a scanner.
    static constexpr int ScanGapMs = 40;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    bool barcodeKey(QKeyEvent* e);
    bool fuzzyKey(QKeyEvent* e);
    bool commonKey(QKeyEvent* e);
    void letterCommand(QChar c);
    void flushPending();
    void addBarcode(const QString& code);
    void checkoutNow();
    void changeQuantity();
    void changePrice();
    void discountLine();
    void discountAll();
    void setModes(bool returnMode, bool practiceMode);
    void reprint();
    void openQuery();
    void openSettings();
    void openDesigner();
    void refresh(int select = -1);
    void showNumber();
    void toBarcode(bool selectText = false);
    void updateSearch();
    void placeSearch();
    QList<ReceiptColumn> columns();

    AppContext& ctx_;
    PosDraft draft_;
    PosGroup group_;
    ReceiptPrinter printer_;
    QList<ReceiptColumn> columns_;
    bool reloadColumns_ = true;
    QString staffNo_;

    QLineEdit* barcode_;
    QLineEdit* fuzzy_;
    QLineEdit* number_;
    QTableWidget* grid_;
    QLabel* empty_;
    QLabel* totals_;
    QLabel* mode_;
    QLabel* clock_;
    QTableWidget* search_;
    QTimer clockTimer_;

    // A letter typed slowly is a command; letters in a burst are a barcode.
    QElapsedTimer lastKey_;
    QString pending_;
    QTimer pendingTimer_;
};

// The "pos" command and F2: staff only.
void openPosWindow(AppContext& ctx, QWidget* parent);

} // namespace pos
