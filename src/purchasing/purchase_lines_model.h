#pragma once

#include "data/money.h"
#include "purchasing/purchasing.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <optional>

// The lines of a purchase document while it is being written: nothing of
// them reaches the database before the document is saved. A quantity cell
// may be left empty; the document refuses it like 0 when it is saved.
namespace purchasing {

class PurchaseLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Guige, Model, Quantity, Price, LineTotal, Expiry, ColumnCount };

    struct Line {
        QString productNo;
        QString name, guige, model;
        std::optional<int> quantity = 1;
        Money price;
        QDate expiry; // 保质期至, optional
    };

    explicit PurchaseLinesModel(QObject* parent = nullptr);

    const QList<Line>& lines() const { return lines_; }
    int count() const { return int(lines_.size()); }
    // Row of the product's line, -1 for none.
    int find(const QString& productNo) const;
    int append(const Line& line);
    bool remove(int row);

    // First line whose quantity is empty or 0, -1 for none.
    int firstUnpostable() const;
    static bool postable(const Line& line) { return line.quantity && *line.quantity != 0; }
    // The lines as the service takes them; only when all are postable.
    QList<PurchaseLine> purchaseLines() const;

    // The footer: the sum of the quantities and the document total.
    qint64 totalQuantity() const;
    Money total() const;
    static Money lineTotal(const Line& line);

    // "#,##0.00" without the currency sign, as the 小计 cells and footer read.
    static QString amountText(Money amount);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Quantity: a whole number or empty; price: a non-negative amount;
    // expiry: yyyy-MM-dd or empty. Anything else leaves the cell as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void totalsChanged();
    // A quantity cell was written (the document checks it can be posted).
    void quantityEdited(int row);

private:
    QList<Line> lines_;
};

} // namespace purchasing
