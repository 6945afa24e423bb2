#pragma once

#include "data/outcome.h"
#include "kit/table_source.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;

// The ranking chart of the top-10 windows: one bar per row with its value
// on it, the labels under the bars (one colour) or in the legend (each bar
// its own colour). Every row given is drawn, ties past the tenth included.
namespace kit {

class BarChart : public QWidget {
    Q_OBJECT
public:
    enum class Colours { Single, EachBar };

    explicit BarChart(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Single: every bar in the given colour (red by default); EachBar: a
    // colour per bar, named in the legend.
    void setColours(Colours colours, const QColor& single = QColor(Qt::red));

    void setBars(const QStringList& labels, const QList<double>& values);
    // Binds to the rows of a list: labels from one column, values from
    // another (money as yuan). A field the list lacks is refused and the
    // chart left empty.
    Outcome setBars(const TableSource& source, const QString& labelField, const QString& valueField);
    void clear();

    QStringList labels() const { return labels_; }
    QList<double> values() const { return values_; }
    QChart* chart() const;

private:
    void rebuild();

    QChartView* view_;
    Colours colours_ = Colours::Single;
    QColor single_ = QColor(Qt::red);
    QStringList labels_;
    QList<double> values_;
};

} // namespace kit
