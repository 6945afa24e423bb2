/*
 * Declares two print-setup dialogs: one edits the receipt printer's settings file in a data
 * folder, the other edits the columns of a named receipt layout in the database.
 */
#pragma once

#include "pos/pos_settings.h"
#include "pos/receipt.h"

#include <QDialog>

class Database;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace pos {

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
    // grid(), addColumn() and removeColumn() are public, so the table can be read and rows added
    // or removed without the buttons.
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

} // namespace pos
