#pragma once

#include "pos/pos_query.h"

#include <QDialog>

class Database;
class QDateEdit;
class QLabel;
class QTableWidget;

namespace pos {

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

} // namespace pos
