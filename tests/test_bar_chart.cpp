// The ranking chart drawn from a top-10 list.
#include "data/money.h"
#include "kit/bar_chart.h"
#include "kit/memory_table.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QtTest>

namespace {

using kit::ColumnSpec;

// A top-10 result of twelve rows: three tie at the tenth place, and one
// customer appears twice (once per distinct received amount).
kit::MemoryTable topTen()
{
    // Each column pairs a field name with a caption; the quantity column is a Number and the
    // amount a Money column, the two kinds setBars is asked to plot below.
    kit::MemoryTable t({{QStringLiteral("bianhao"), QStringLiteral("编号")},
                        {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
                        {QStringLiteral("销售数量"), QStringLiteral("销售数量"), ColumnSpec::Kind::Number},
                        {QStringLiteral("金额"), QStringLiteral("金额"), ColumnSpec::Kind::Money}});
    // Sorted high to low, as a top-10 list comes; the last three share 10, which makes the
    // three-way tie at tenth place.
    const double quantities[] = {90, 80, 70, 60, 50, 40, 30, 20, 15, 10, 10, 10};
    for (int i = 0; i < 12; ++i) {
        // Row 4 takes the name of row 1, so the same customer appears twice with different
        // quantities.
        const QString name = i == 4 ? QStringLiteral("客户1") : QStringLiteral("客户%1").arg(i);
        // The amount is quantity × 12500 money units; moneyValuesAreYuan expects 90 to chart as
        // 112.5, so the chart divides units by 10000 to get yuan.
        t.addRow({QStringLiteral("KH%1").arg(i), name, quantities[i],
                  QVariant::fromValue(Money::fromUnits(qint64(quantities[i]) * 12500))});
    }
    return t;
}

// Returns the chart's only series as a bar series, or nullptr when there is none or more than one,
// so a QVERIFY on the result also checks that exactly one series exists.
QBarSeries* seriesOf(const kit::BarChart& chart)
{
    const auto series = chart.chart()->series();
    return series.size() == 1 ? qobject_cast<QBarSeries*>(series[0]) : nullptr;
}

} // namespace

class TestBarChart : public QObject {
    Q_OBJECT

private slots:
    void everyRowBecomesABar();
    void moneyValuesAreYuan();
    void eachBarColourNamesBarsInLegend();
    void missingFieldLeavesChartEmpty();
};

void TestBarChart::everyRowBecomesABar()
{
    kit::BarChart chart;
    const auto list = topTen();
    QVERIFY(chart.setBars(list, QStringLiteral("客户名称"), QStringLiteral("销售数量")).ok());
    // Every row is charted in table order: the tie at tenth place is not cut and the duplicate
    // customer is not merged.
    QCOMPARE(chart.values(), (QList<double>{90, 80, 70, 60, 50, 40, 30, 20, 15, 10, 10, 10}));
    QCOMPARE(chart.labels().size(), 12);
    QCOMPARE(chart.labels()[4], QStringLiteral("客户1"));

    QBarSeries* series = seriesOf(chart);
    QVERIFY(series);
    // In the default colour mode all bars sit in one bar set, twelve values long.
    QCOMPARE(series->count(), 1);
    QBarSet* set = series->barSets()[0];
    QCOMPARE(set->count(), 12);
    QCOMPARE(set->at(11), 10.0);
    QCOMPARE(set->color(), QColor(Qt::red));
    // Values sit above the bars on the white background: not in white.
    QVERIFY(series->isLabelsVisible());
    // Labels are drawn in black because they sit above the bars on a white background.
    QCOMPARE(set->labelColor(), QColor(Qt::black));
    // The customer named twice keeps two bars of its own under its name.
    const auto axes = chart.chart()->axes(Qt::Horizontal);
    QCOMPARE(axes.size(), 1);
    // The categories are compared after trimming, so the two entries for the repeated name may
    // differ only in surrounding spaces while the axis still keeps twelve separate categories.
    const QStringList categories = qobject_cast<QBarCategoryAxis*>(axes[0])->categories();
    QCOMPARE(categories.size(), 12);
    QCOMPARE(categories[1].trimmed(), QStringLiteral("客户1"));
    QCOMPARE(categories[4].trimmed(), QStringLiteral("客户1"));
}

void TestBarChart::moneyValuesAreYuan()
{
    kit::BarChart chart;
    const auto list = topTen();
    QVERIFY(chart.setBars(list, QStringLiteral("客户名称"), QStringLiteral("金额")).ok());
    // The first amount is 90 × 12500 = 1,125,000 units, which is 112.5 yuan.
    QCOMPARE(chart.values()[0], 112.5); // 90 × 1.25
    QCOMPARE(seriesOf(chart)->barSets()[0]->at(0), 112.5);
}

void TestBarChart::eachBarColourNamesBarsInLegend()
{
    kit::BarChart chart;
    // EachBar gives every bar its own bar set, so each bar gets its own colour and its label
    // appears in the legend.
    chart.setColours(kit::BarChart::Colours::EachBar);
    // This overload takes the labels and values directly instead of a table and field names.
    chart.setBars({QStringLiteral("铅笔"), QStringLiteral("橡皮"), QStringLiteral("本子")}, {5, 3, 1});
    QBarSeries* series = seriesOf(chart);
    QVERIFY(series);
    QCOMPARE(series->count(), 3);
    QStringList names;
    QSet<QRgb> colours;
    for (QBarSet* set : series->barSets()) {
        names << set->label();
        colours.insert(set->color().rgb());
        QCOMPARE(set->count(), 1);
    }
    QCOMPARE(names, (QStringList{QStringLiteral("铅笔"), QStringLiteral("橡皮"), QStringLiteral("本子")}));
    // Three sets giving three distinct RGB values means no colour was reused.
    QCOMPARE(colours.size(), 3);
    QCOMPARE(series->barSets()[1]->at(0), 3.0);
    QVERIFY(chart.chart()->legend()->isVisible());
}

void TestBarChart::missingFieldLeavesChartEmpty()
{
    kit::BarChart chart;
    const auto list = topTen();
    QVERIFY(chart.setBars(list, QStringLiteral("客户名称"), QStringLiteral("销售数量")).ok());
    // A field the table lacks is refused, and the chart does not keep the bars from the earlier
    // successful call.
    const Outcome refused = chart.setBars(list, QStringLiteral("客户名称"), QStringLiteral("实际销售数量"));
    QVERIFY(!refused.ok());
    QVERIFY(refused.message().contains(QStringLiteral("实际销售数量")));
    QVERIFY(chart.chart()->series().isEmpty());
    QVERIFY(chart.labels().isEmpty());
}

QTEST_MAIN(TestBarChart)
#include "test_bar_chart.moc"
