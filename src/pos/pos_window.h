/*
 * Declares the counter-sale dialog. It owns the current draft sale, the till group, a receipt
 * printer and a cached receipt column layout. An event filter sends key presses from the barcode
 * box, the fuzzy search box and the line grid to a handler for each widget. Keys that arrive less
 * than ScanGapMs apart count as scanner input, so a lone letter is held back briefly before it
 * runs as a command.
 */
#pragma once

#include "pos/pos_checkout.h"
#include "pos/pos_query.h"
#include "pos/pos_sale.h"
#include "pos/receipt_printing.h"
#include "pos/window_texts.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

struct AppContext;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace pos {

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
    // Starts true so the first columns() call reads the layout. Setting it again makes the next
    // call reread the database; otherwise the cached copy is returned.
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
    // Holds a letter that is waiting on pendingTimer_. If no key follows within ScanGapMs, the
    // letter runs as a command. If a key does follow, the letter is inserted as barcode text.
    QString pending_;
    QTimer pendingTimer_;
};

// The "pos" command and F2: staff only.
void openPosWindow(AppContext& ctx, QWidget* parent);

} // namespace pos
