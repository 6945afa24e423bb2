/*
 * Holds the lines of a purchase document in memory as a Qt table model that a view shows and edits
 * cell by cell. append and remove wrap each list change in the matching begin/end row
 * notifications and then emit totalsChanged, so a footer can recompute totalQuantity and total.
 * setData accepts edits only in the quantity, price and expiry columns, refreshes the line's 小计
 * cell when quantity or price changes, and reports quantity edits through quantityEdited. At save
 * time firstUnpostable finds a line with an empty or zero quantity, and purchaseLines turns the
 * lines into the records savePurchase takes.
 */
#include "purchasing/purchase_lines_model.h"

#include <QLocale>

namespace purchasing {

PurchaseLinesModel::PurchaseLinesModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// A linear scan; when two lines carry the same product number, the lower row wins.
int PurchaseLinesModel::find(const QString& productNo) const
{
    for (int r = 0; r < lines_.size(); ++r)
        if (lines_[r].productNo == productNo)
            return r;
    return -1;
}

int PurchaseLinesModel::append(const Line& line)
{
    // The new row is always the last one, so its index is the count before appending.
    const int row = int(lines_.size());
    beginInsertRows({}, row, row);
    lines_.append(line);
    endInsertRows();
    emit totalsChanged();
    return row;
}

bool PurchaseLinesModel::remove(int row)
{
    // Out-of-range rows, including the -1 that find returns for no match, are refused without any
    // signal.
    if (row < 0 || row >= lines_.size())
        return false;
    beginRemoveRows({}, row, row);
    lines_.removeAt(row);
    endRemoveRows();
    emit totalsChanged();
    return true;
}

int PurchaseLinesModel::firstUnpostable() const
{
    for (int r = 0; r < lines_.size(); ++r)
        if (!postable(lines_[r]))
            return r;
    return -1;
}

QList<PurchaseLine> PurchaseLinesModel::purchaseLines() const
{
    QList<PurchaseLine> out;
    // An empty quantity goes out as 0, which savePurchase refuses with its zero-quantity message.
    for (const Line& l : lines_)
        out << PurchaseLine{l.productNo, l.quantity.value_or(0), l.price, l.expiry};
    return out;
}

qint64 PurchaseLinesModel::totalQuantity() const
{
    qint64 sum = 0;
    for (const Line& l : lines_)
        sum += l.quantity.value_or(0);
    return sum;
}

Money PurchaseLinesModel::lineTotal(const Line& line)
{
    // An empty quantity counts as 0, so such a line adds nothing to the document total.
    return line.price.times(line.quantity.value_or(0));
}

Money PurchaseLinesModel::total() const
{
    Money sum;
    for (const Line& l : lines_)
        sum += lineTotal(l);
    return sum;
}

QString PurchaseLinesModel::amountText(Money amount)
{
    // Only the currency sign is taken out of Money's formatted text; the grouping and decimals
    // stay as format gives them.
    QString s = amount.format();
    s.remove(QStringLiteral("￥"));
    return s;
}

namespace {

// A price as typed back: at least two decimals, up to the four stored.
QString priceText(Money price)
{
    // Worked: "12" becomes "12.00"; "12.5" has one digit after the dot (size minus dot is 2) and
    // becomes "12.50"; "12.345" stays as it is.
    QString s = price.toPlainString();
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return s + QStringLiteral(".00");
    if (s.size() - dot == 2)
        s += QLatin1Char('0');
    return s;
}

} // namespace

int PurchaseLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

int PurchaseLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PurchaseLinesModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end give an empty value instead of indexing outside the list.
    if (!index.isValid() || index.row() >= lines_.size())
        return {};
    const Line& l = lines_[index.row()];
    if (role == Qt::TextAlignmentRole) {
        // Quantity, price and line total are right-aligned like numbers; the text columns and the
        // expiry date stay left-aligned.
        const bool number = index.column() == Quantity || index.column() == Price || index.column() == LineTotal;
        return int(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Name:
        return l.name;
    case Guige:
        return l.guige;
    case Model:
        return l.model;
    case Quantity:
        // An empty quantity shows as an empty cell, not as 0.
        return l.quantity ? QString::number(*l.quantity) : QString();
    case Price:
        return priceText(l.price);
    case LineTotal:
        return amountText(lineTotal(l));
    case Expiry:
        // An unset date shows empty; a set one shows as yyyy-MM-dd, the same form setData parses
        // back.
        return l.expiry.isValid() ? l.expiry.toString(Qt::ISODate) : QString();
    default:
        return {};
    }
}

QVariant PurchaseLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Name:
        return QStringLiteral("商品名称");
    case Guige:
        return QStringLiteral("规格");
    case Model:
        return QStringLiteral("型号");
    case Quantity:
        return QStringLiteral("数量");
    case Price:
        return QStringLiteral("进价");
    case LineTotal:
        return QStringLiteral("小计");
    case Expiry:
        return QStringLiteral("保质期至");
    default:
        return {};
    }
}

Qt::ItemFlags PurchaseLinesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Name, Guige, Model and the computed line total stay read-only.
    if (index.column() == Quantity || index.column() == Price || index.column() == Expiry)
        f |= Qt::ItemIsEditable;
    return f;
}

bool PurchaseLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= lines_.size() || role != Qt::EditRole)
        return false;
    Line& l = lines_[index.row()];
    // Input is trimmed, so a cell holding only spaces counts as empty.
    const QString text = value.toString().trimmed();
    switch (index.column()) {
    case Quantity: {
        if (text.isEmpty()) {
            l.quantity.reset();
            break;
        }
        bool ok = false;
        // toInt takes any whole number here, 0 and negatives included; postable decides later
        // whether the line can be saved.
        const int q = text.toInt(&ok);
        if (!ok)
            return false;
        l.quantity = q;
        break;
    }
    case Price: {
        const auto price = Money::parse(text);
        // A parse failure or a negative amount returns false and keeps the old price.
        if (!price || price->isNegative())
            return false;
        l.price = *price;
        break;
    }
    case Expiry: {
        if (text.isEmpty()) {
            l.expiry = QDate();
            break;
        }
        // Only ISO yyyy-MM-dd text parses; anything else keeps the old date.
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            return false;
        l.expiry = d;
        break;
    }
    default:
        return false;
    }
    // Cell by cell, so that an editor open on the cell shows the new value.
    emit dataChanged(index, index);
    // The expiry does not enter lineTotal, so only quantity and price edits refresh the 小计 cell.
    if (index.column() != Expiry)
        emit dataChanged(this->index(index.row(), LineTotal), this->index(index.row(), LineTotal));
    emit totalsChanged();
    if (index.column() == Quantity)
        emit quantityEdited(index.row());
    return true;
}

} // namespace purchasing
