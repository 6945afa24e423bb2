/*
 * Test data for label printing. Five products cover EAN-13, EAN-8, UPC-A, Code 128 and no barcode,
 * spread over three categories, one of which is the child of another. fill writes the categories,
 * the products and a shop name in one transaction. setPrice changes a product's price afterwards.
 */
#pragma once

#include "data/database.h"
#include "data/money.h"

// A few products for the label tests: one of each barcode kind, one
// without a barcode, filed under a category with a child.
namespace labelsfixture {

// The fields are UTF-8 C strings, converted with QString::fromUtf8 when inserted; the price is
// text that is parsed as Money.
struct Product {
    const char* number;
    const char* name;
    const char* barcode;
    const char* price;
    const char* category;
};

inline const Product products[] = {
    {"CP000001", "中性笔0.5黑", "6901234567892", "2.50", "T000002"},  // EAN-13
    {"CP000002", "软抄本A5", "96385074", "12.00", "T000002"},         // EAN-8
    {"CP000003", "白橡皮", "036000291452", "1.50", "T000003"},        // UPC-A
    {"CP000004", "文件夹蓝", "WJ-2024-A", "8.80", "T000003"},         // Code 128
    {"CP000005", "订书机", "", "35.00", "T000004"},                   // no barcode
};

inline void fill(Database& db)
{
    Transaction tx(db);
    // Categories are inserted first; products refer to them through pbianhao.
    db.exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES ('T000002', '', '书写工具')"));
    db.exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES ('T000003', 'T000002', '文具小件')"));
    db.exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES ('T000004', '', '办公设备')"));
    for (const Product& p : products)
        db.exec(QStringLiteral("INSERT INTO spinfo (bianhao, pbianhao, mingcheng, guige, xinghao, jiliangdanwei, tiaoxingma, "
                               "cankaoshoujia, cptype) VALUES (:no, :cat, :name, 'A型', 'X1', '支', :code, :price, '计库存产品')"),
                {{"no", QString::fromUtf8(p.number)},
                 {"cat", QString::fromUtf8(p.category)},
                 {"name", QString::fromUtf8(p.name)},
                 {"code", QString::fromUtf8(p.barcode)},
                 {"price", Money::parse(QString::fromUtf8(p.price))->toVariant()}});
    db.exec(QStringLiteral("INSERT INTO userunit (UserunitName) VALUES ('澄砚文具店')"));
    tx.commit();
}

inline void setPrice(Database& db, const QString& number, const QString& price)
{
    // Uses the same Money conversion as fill, so a test can change the price that a label shows.
    db.exec(QStringLiteral("UPDATE spinfo SET cankaoshoujia = :p WHERE bianhao = :no"),
            {{"p", Money::parse(price)->toVariant()}, {"no", number}});
}

} // namespace labelsfixture
