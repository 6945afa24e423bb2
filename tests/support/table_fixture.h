#pragma once

#include "data/db_error.h"
#include "data/money.h"
#include "kit/memory_table.h"

#include <QDate>

namespace fixture {

using kit::ColumnSpec;

// Three rows that trip up writers: Chinese text, a comma, a quote, a line
// break, a money value, a negative amount, empty cells, and a hidden column
// that must never come out.
inline kit::MemoryTable awkwardList()
{
    kit::MemoryTable t({
        {QStringLiteral("bianhao"), QStringLiteral("编号"), ColumnSpec::Kind::Text},
        {QStringLiteral("mingcheng"), QStringLiteral("产品名称"), ColumnSpec::Kind::Text},
        {QStringLiteral("shuliang"), QStringLiteral("数量"), ColumnSpec::Kind::Number, 2},
        {QStringLiteral("jine"), QStringLiteral("金额"), ColumnSpec::Kind::Money},
        {QStringLiteral("riqi"), QStringLiteral("日期"), ColumnSpec::Kind::Date},
        {QStringLiteral("beizhu"), QStringLiteral("备注"), ColumnSpec::Kind::Text, 2, false},
    });
    t.addRow({QStringLiteral("CP000001"), QStringLiteral("铅笔,HB"), 12.5,
              QVariant::fromValue(Money::fromUnits(12345000)), QDate(2006, 4, 5), QStringLiteral("secret-1")});
    t.addRow({QStringLiteral("CP000002"), QStringLiteral("说\"好\"的本子"), -3.0,
              QVariant::fromValue(Money::fromUnits(-567800)), QDate(2006, 4, 6), QStringLiteral("secret-2")});
    t.addRow({QStringLiteral("CP000003"), QStringLiteral("两行\n文字"), 0.0, QVariant(), QVariant(),
              QStringLiteral("secret-3")});
    t.setFooter({QVariant(), QStringLiteral("合计："), 9.5, QVariant::fromValue(Money::fromUnits(11777200)),
                 QVariant(), QVariant()});
    return t;
}

// Many rows made on the fly: "P00001", "产品1", i, i yuan.
class LongList : public kit::TableSource {
public:
    explicit LongList(int rows, int failAfter = -1) : rows_(rows), failAfter_(failAfter) {}

    QList<ColumnSpec> columns() const override
    {
        return {{QStringLiteral("bianhao"), QStringLiteral("编号"), ColumnSpec::Kind::Text},
                {QStringLiteral("mingcheng"), QStringLiteral("产品名称"), ColumnSpec::Kind::Text},
                {QStringLiteral("shuliang"), QStringLiteral("数量"), ColumnSpec::Kind::Integer},
                {QStringLiteral("jine"), QStringLiteral("金额"), ColumnSpec::Kind::Money}};
    }
    void forEachRow(const std::function<bool(const QVariantList&)>& fn) const override
    {
        for (int i = 1; i <= rows_; ++i) {
            // Stands for a connection lost while the list is read.
            if (i == failAfter_ + 1)
                throw DbError(QStringLiteral("连接中断"));
            if (!fn({QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("产品%1").arg(i), i,
                     QVariant::fromValue(Money::fromYuan(i))}))
                return;
        }
    }
    QVariantList footer() const override
    {
        return {QStringLiteral("行数:%1").arg(rows_), QVariant(), QVariant(), QVariant()};
    }

private:
    int rows_;
    int failAfter_;
};

} // namespace fixture
