/*
 * Builds the printable invoice for a finished sale. It fills the caller's memory table with one
 * row per sale line and a footer of totals, reads the shop's name, address, phone and contact from
 * the first userunit row, and returns a report whose source is that table. The report keeps only
 * the table's address, so the table has to outlive it.
 */
#include "pos/pos_invoice.h"

#include "data/database.h"

namespace pos {

kit::Report invoiceReport(Database& db, const CheckoutResult& sale, const QString& number, const QString& payee,
                          kit::MemoryTable& table)
{
    using K = kit::ColumnSpec::Kind;
    table.setColumns({{QStringLiteral("条形码"), QStringLiteral("条形码"), K::Text},
                      {QStringLiteral("商品名称"), QStringLiteral("商品名称"), K::Text},
                      {QStringLiteral("计量单位"), QStringLiteral("单位"), K::Text},
                      {QStringLiteral("单价"), QStringLiteral("单价"), K::Money},
                      {QStringLiteral("数量"), QStringLiteral("数量"), K::Integer},
                      {QStringLiteral("小计金额"), QStringLiteral("小计"), K::Money}});
    QList<QVariantList> rows;
    int quantity = 0;
    Money total;
    for (const PosLine& l : sale.lines) {
        rows << QVariantList{l.barcode, l.name, l.unit, QVariant::fromValue(l.price), l.quantity,
                             QVariant::fromValue(l.amount)};
        // Quantities are summed as plain ints; a return's lines are negative, so its footer
        // quantity and total come out negative.
        quantity += l.quantity;
        total += l.amount;
    }
    table.setRows(rows);
    table.setFooter({QStringLiteral("合计"), QString(), QString(), QString(), quantity, QVariant::fromValue(total)});

    QString company, address, phone, contact;
    QSqlQuery q = db.query(QStringLiteral("SELECT UserunitName, Address, Phone, Contact FROM userunit ORDER BY ID LIMIT 1"));
    // With no userunit row, the four texts stay empty and the report is still built.
    if (q.next()) {
        company = q.value(0).toString();
        address = q.value(1).toString();
        phone = q.value(2).toString();
        contact = q.value(3).toString();
    }
    kit::Report r;
    r.name = InvoiceReportName;
    r.title = QStringLiteral("销售单");
    r.texts = {{QStringLiteral("CompanyName"), company},
               {QStringLiteral("SeriesNumber"), number, QStringLiteral("流水号：")},
               {QStringLiteral("Payee"), payee, QStringLiteral("收款人：")},
               {QStringLiteral("Address"), address, QStringLiteral("地址：")},
               {QStringLiteral("Phone"), phone, QStringLiteral("电话：")},
               {QStringLiteral("Contact"), contact, QStringLiteral("联系人：")}};
    r.source = &table;
    return r;
}

} // namespace pos
