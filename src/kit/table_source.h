#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// What a list shows, as the printing and export code needs it: the columns
// as titled on screen and every row in the order and filter of the moment.
// The list window's grid provides it; reports and exports only read it.
namespace kit {

struct ColumnSpec {
    enum class Kind { Text, Integer, Number, Money, Date };

    QString field;    // the result column behind it
    QString title;    // the caption; "上级|下级" gives a two-level title
    Kind kind = Kind::Text;
    int decimals = 2; // for Number
    bool visible = true;
};

// One footer cell taken apart: the caption ("合计:", "行数:") and the number
// after it (Money for money columns), so that an export can write the number
// as a number. A cell with only a caption is a label; sum marks a column sum.
struct FooterCell {
    QString caption;
    QVariant value;
    bool sum = false;
};

class TableSource {
public:
    virtual ~TableSource() = default;

    virtual QList<ColumnSpec> columns() const = 0;
    // Streams every row (all of them, not only those fetched for the screen)
    // as values per column; Money columns carry their amount as Money. The
    // callback returns false to stop early.
    virtual void forEachRow(const std::function<bool(const QVariantList& row)>& fn) const = 0;
    // The footer line as shown (counts, sums, averages); empty for none.
    virtual QVariantList footer() const { return {}; }
    // The same footer taken apart; by default each value stands alone
    // (a text is a caption, anything else a number without one).
    virtual QList<FooterCell> footerCells() const
    {
        QList<FooterCell> out;
        for (const QVariant& v : footer()) {
            if (v.typeId() == QMetaType::QString)
                out << FooterCell{v.toString(), {}};
            else
                out << FooterCell{{}, v};
        }
        return out;
    }
};

} // namespace kit
