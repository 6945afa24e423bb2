#include "kit/bar_chart.h"

#include "kit/cell_text.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QValueAxis>
#include <QVBoxLayout>

namespace kit {

BarChart::BarChart(QWidget* parent) : QWidget(parent), view_(new QChartView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->chart()->setAnimationOptions(QChart::NoAnimation);
    rebuild();
}

QChart* BarChart::chart() const
{
    return view_->chart();
}

void BarChart::setTitle(const QString& title)
{
    chart()->setTitle(title);
}

void BarChart::setColours(Colours colours, const QColor& single)
{
    colours_ = colours;
    single_ = single;
    rebuild();
}

void BarChart::setBars(const QStringList& labels, const QList<double>& values)
{
    labels_ = labels;
    values_ = values;
    // A label without value, or the reverse, has nothing to pair with.
    const qsizetype n = qMin(labels_.size(), values_.size());
    labels_.resize(n);
    values_.resize(n);
    rebuild();
}

Outcome BarChart::setBars(const TableSource& source, const QString& labelField, const QString& valueField)
{
    const QList<ColumnSpec> columns = source.columns();
    int labelAt = -1;
    int valueAt = -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (labelAt < 0 && columns[i].field.compare(labelField, Qt::CaseInsensitive) == 0)
            labelAt = i;
        if (valueAt < 0 && columns[i].field.compare(valueField, Qt::CaseInsensitive) == 0)
            valueAt = i;
    }
    if (labelAt < 0 || valueAt < 0) {
        clear();
        return Outcome::failure(
            QStringLiteral("列表中没有列 \"%1\"，无法画图。").arg(labelAt < 0 ? labelField : valueField));
    }
    const ColumnSpec& labelColumn = columns[labelAt];
    const bool money = columns[valueAt].kind == ColumnSpec::Kind::Money;
    QStringList labels;
    QList<double> values;
    source.forEachRow([&](const QVariantList& row) {
        labels << cellText(labelColumn, labelAt < row.size() ? row[labelAt] : QVariant());
        const QVariant v = valueAt < row.size() ? row[valueAt] : QVariant();
        values << (money || holdsMoney(v) ? moneyOf(v).toDouble() : v.toDouble());
        return true;
    });
    setBars(labels, values);
    return Outcome::success();
}

void BarChart::clear()
{
    setBars({}, {});
}

void BarChart::rebuild()
{
    QChart* c = chart();
    c->removeAllSeries();
    // removeAllSeries deletes the series, but removeAxis only hands the axis
    // back: delete it, or every redraw leaks two axes.
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    if (labels_.isEmpty()) {
        c->legend()->hide();
        return;
    }

    auto* series = new QBarSeries;
    double high = 0;
    double low = 0;
    for (double v : values_) {
        high = qMax(high, v);
        low = qMin(low, v);
    }
    auto* categories = new QBarCategoryAxis;
    if (colours_ == Colours::Single) {
        auto* set = new QBarSet(QString());
        set->setColor(single_);
        set->setBorderColor(single_.darker(130));
        for (double v : values_)
            *set << v;
        series->append(set);
        // Equal names (one customer twice in a ranking) must stay separate
        // bars; the axis merges equal category texts, so they differ by
        // trailing blanks.
        QStringList unique;
        for (const QString& label : labels_) {
            QString u = label;
            while (unique.contains(u))
                u += QLatin1Char(' ');
            unique << u;
        }
        categories->append(unique);
        c->legend()->hide();
    } else {
        // One set per bar in a single category: each gets its own colour
        // and its name in the legend.
        const int n = int(labels_.size());
        for (int i = 0; i < n; ++i) {
            auto* set = new QBarSet(labels_[i]);
            *set << values_[i];
            // Spread round the colour wheel: the theme repeats after a few.
            set->setColor(QColor::fromHsv(i * 360 / n, 190, 225));
            series->append(set);
        }
        series->setBarWidth(0.9);
        categories->append(QString());
        categories->setVisible(false);
        c->legend()->setVisible(true);
        c->legend()->setAlignment(Qt::AlignRight);
    }
    c->addSeries(series);

    auto* valueAxis = new QValueAxis;
    // Room above the tallest bar for its value.
    valueAxis->setRange(low < 0 ? low * 1.15 : 0, high > 0 ? high * 1.15 : 1);
    valueAxis->setVisible(false);
    c->addAxis(categories, Qt::AlignBottom);
    c->addAxis(valueAxis, Qt::AlignLeft);
    series->attachAxis(categories);
    series->attachAxis(valueAxis);
    // Set once the series is in the chart; the theme paints them white,
    // unreadable above the bars.
    for (QBarSet* set : series->barSets())
        set->setLabelColor(Qt::black);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsVisible(true);
}

} // namespace kit
