/*
 * Writes a fixed small shop straight into the tables with raw INSERT statements, so report tests
 * can compare their output with rows whose values are known. product, line and purchase each write
 * one row of spinfo, xf or inout. fill writes the customer, staff and category rows first, then
 * calls those three helpers with numbers that refer to them.
 */
#pragma once

// The small shop every report test reads: two customers with sales and a
// third without, two staff, three categories (笔 below 文具), four products
// (橡皮 not kept in stock, 胶水 never moved); four sales documents over March
// and April 2026, a customer return, a line without average cost,
// purchases and a purchase return. Rows are written as the documents write
// them.
#include "data/database.h"
#include "data/dialect.h"
#include "data/money.h"

#include <QDate>
#include <utility>

namespace reportsfixture {

// Writes one spinfo row. The barcode is "69" followed by the product number (CP000001 gives
// "69CP000001"). Model, spec and description are fixed letters. The kind defaults to the
// stock-kept kind.
inline void product(Database& db, const QString& no, const QString& name, const QString& category, double stock,
                          const QString& kind = QStringLiteral("计库存产品"))
{
    db.exec(QStringLiteral("INSERT INTO spinfo (bianhao, pbianhao, mingcheng, xinghao, guige, miaoshu, tiaoxingma, "
                             "kucun, cptype) VALUES (:no, :cat, :name, 'M', 'G', 'D', :code, :stock, :kind)"),
              {{"no", no}, {"cat", category}, {"name", name}, {"code", QStringLiteral("69") + no}, {"stock", stock},
               {"kind", kind}});
}

// Writes one xf line as a sales document writes it. bdss is the amount received for the whole
// document and is repeated on every line. The remark is always the full-settlement text. AvgPrice
// gets costUnits unchanged, so a null QVariant stores no cost.
inline void line(Database& db, const QString& doc, const QDate& day, const QString& customer, const QString& staff,
                       const QString& product, double qty, qint64 priceYuan, const QVariant& costUnits, qint64 bdssYuan)
{
    // The subtotal is worked out here as price times quantity, never passed in: 10 yuan at
    // quantity 2 stores 20 yuan, and quantity -1 stores -10 yuan.
    const Money price = Money::fromYuan(priceYuan);
    db.exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, chanpinbianhao, "
                             "xiaoshoudanjia, xiaoshoushuliang, xiaojijine, bdss, beizhu, AvgPrice) "
                             "VALUES (:doc, :day, :kh, :zy, :cp, :price, :qty, :sub, :bdss, :note, :cost)"),
              {{"doc", doc}, {"day", Dialect::date(day)}, {"kh", customer}, {"zy", staff}, {"cp", product},
               {"price", price.toVariant()}, {"qty", qty}, {"sub", price.times(qty).toVariant()},
               {"bdss", Money::fromYuan(bdssYuan).toVariant()}, {"note", QStringLiteral("全款结算::")},
               {"cost", costUnits}});
}

// Writes one inout row. Every row gets the same jtjg of 60000, the same unit count as cost6.
// Whether the row is a purchase or a return comes only from the kind text; the quantity is stored
// as given.
inline void purchase(Database& db, const QString& doc, const QDate& day, const QString& product, int qty, const QString& kind)
{
    db.exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                             "VALUES (:doc, :cp, :day, :q, 60000, :kind)"),
              {{"doc", doc}, {"cp", product}, {"day", Dialect::date(day)}, {"q", qty}, {"kind", kind}});
}

inline void fill(Database& db)
{
    // KH000003 gets no xf rows, so it is the customer without sales.
    for (const auto& [no, name] : {std::pair{"KH000001", "张三"}, {"KH000002", "李四"}, {"KH000003", "王五"}})
        db.exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称, 联系电话) VALUES (:no, :name, '123')"),
                  {{"no", QString::fromUtf8(no)}, {"name", QString::fromUtf8(name)}});
    for (const auto& [no, name] : {std::pair{"ZY000001", "赵一"}, {"ZY000002", "钱二"}})
        db.exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, :name)"),
                  {{"no", QString::fromUtf8(no)}, {"name", QString::fromUtf8(name)}});
    // T000002 has T000001 as its parent. Top-level categories have a NULL ParentID.
    db.exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES ('T000001', NULL, '文具'), "
                             "('T000002', 'T000001', '笔'), ('T000003', NULL, '纸张')"));
    product(db, QStringLiteral("CP000001"), QStringLiteral("铅笔"), QStringLiteral("T000002"), 6);
    product(db, QStringLiteral("CP000002"), QStringLiteral("本子"), QStringLiteral("T000003"), 5);
    // CP000003 is given stock 7 even though its kind is the one not kept in stock.
    product(db, QStringLiteral("CP000003"), QStringLiteral("橡皮"), QStringLiteral("T000001"), 7, QStringLiteral("不计库存产品"));
    // CP000004 is never named by any xf or inout row below.
    product(db, QStringLiteral("CP000004"), QStringLiteral("胶水"), QStringLiteral("T000001"), 1);

    const QString kh1 = QStringLiteral("KH000001"), kh2 = QStringLiteral("KH000002");
    const QString zy1 = QStringLiteral("ZY000001"), zy2 = QStringLiteral("ZY000002");
    const QString cp1 = QStringLiteral("CP000001"), cp2 = QStringLiteral("CP000002"), cp3 = QStringLiteral("CP000003");
    // Average costs in Money units. The third line of the first document passes a null QVariant
    // instead.
    const QVariant cost6 = qlonglong(60000), cost3 = qlonglong(30000), cost65 = qlonglong(65000);
    // Three lines, received 100 once.
    line(db, QStringLiteral("SF260305000001"), QDate(2026, 3, 5), kh1, zy1, cp1, 2, 10, cost6, 100);
    // Same document, date, customer and staff as the line above. Only the product, quantity, price
    // and cost differ.
    line(db, QStringLiteral("SF260305000001"), QDate(2026, 3, 5), kh1, zy1, cp2, 1, 5, cost3, 100);
    line(db, QStringLiteral("SF260305000001"), QDate(2026, 3, 5), kh1, zy1, cp3, 3, 1, QVariant(), 100);
    // Two documents of one customer received 50 each.
    line(db, QStringLiteral("SF260320000001"), QDate(2026, 3, 20), kh2, zy2, cp1, 1, 10, cost6, 50);
    line(db, QStringLiteral("SF260410000001"), QDate(2026, 4, 10), kh2, zy2, cp2, 4, 5, cost3, 50);
    // Cost 65000 instead of 60000 for the same product, so a report gets two different average
    // costs for CP000001.
    line(db, QStringLiteral("SF260415000001"), QDate(2026, 4, 15), kh1, zy1, cp1, 5, 9, cost65, 45);
    // The KHTH number marks a customer return. Quantity -1 and received -10 are negative, so the
    // subtotal comes out as -10 yuan.
    line(db, QStringLiteral("KHTH260420000001"), QDate(2026, 4, 20), kh2, zy2, cp1, -1, 10, cost6, -10);

    purchase(db, QStringLiteral("GSJH260301000001"), QDate(2026, 3, 1), cp1, 10, QStringLiteral("进货"));
    purchase(db, QStringLiteral("GSJH260301000001"), QDate(2026, 3, 1), cp2, 10, QStringLiteral("进货"));
    purchase(db, QStringLiteral("GSJH260401000001"), QDate(2026, 4, 1), cp1, 5, QStringLiteral("进货"));
    // The return row has a positive quantity of 2. Only the 退货 kind tells it apart from the
    // purchases above.
    purchase(db, QStringLiteral("GSTH260405000001"), QDate(2026, 4, 5), cp1, 2, QStringLiteral("退货"));
}

} // namespace reportsfixture
