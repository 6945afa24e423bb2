#pragma once

#include "kit/table_source.h"

// Rows held in memory: for lists the program builds itself (statements,
// rankings drawn in code) and for tests of what reads a TableSource.
namespace kit {

class MemoryTable : public TableSource {
public:
    MemoryTable() = default;
    explicit MemoryTable(QList<ColumnSpec> columns) : columns_(std::move(columns)) {}

    void setColumns(QList<ColumnSpec> columns) { columns_ = std::move(columns); }
    void addRow(QVariantList row) { rows_ << std::move(row); }
    void setRows(QList<QVariantList> rows) { rows_ = std::move(rows); }
    void setFooter(QVariantList footer) { footer_ = std::move(footer); }
    // A footer taken apart as a list model gives it (captions, sums).
    void setFooterCells(QList<FooterCell> cells) { cells_ = std::move(cells); }
    qsizetype rowCount() const { return rows_.size(); }

    QList<ColumnSpec> columns() const override { return columns_; }
    void forEachRow(const std::function<bool(const QVariantList& row)>& fn) const override
    {
        for (const QVariantList& row : rows_)
            if (!fn(row))
                return;
    }
    QVariantList footer() const override { return footer_; }
    QList<FooterCell> footerCells() const override { return cells_.isEmpty() ? TableSource::footerCells() : cells_; }

private:
    QList<FooterCell> cells_;
    QList<ColumnSpec> columns_;
    QList<QVariantList> rows_;
    QVariantList footer_;
};

} // namespace kit
