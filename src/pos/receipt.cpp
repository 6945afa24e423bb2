/*
 * Turns a sale into the bytes a receipt printer receives. Each receipt column names a field, and a
 * fixed field table maps that name to a value from the sale line or the sale as a whole. The
 * column layout for each layout key is stored in PosSetting and written back there. All text is
 * converted to GBK and padded by byte count. `buildReceipt` checks every column's field before it
 * writes anything, and `HistoryFormat` parses a summary format into literal and field pieces that
 * `apply` fills in order.
 */
#include "pos/receipt.h"

#include "data/database.h"

#include <QStringEncoder>
#include <algorithm>

namespace pos {

namespace {

// `name` is the key stored in a column's Field; `label` is the caption shown for it, and most
// entries use the same text for both.
struct FieldDef {
    QString name;
    QString label;
};

const QList<FieldDef>& fieldDefs()
{
    static const QList<FieldDef> defs{
        {QStringLiteral("编号"), QStringLiteral("编号")},
        {QStringLiteral("条形码"), QStringLiteral("条形码")},
        {QStringLiteral("商品名称"), QStringLiteral("商品名称")},
        {QStringLiteral("型号"), QStringLiteral("型号")},
        {QStringLiteral("规格"), QStringLiteral("规格")},
        {QStringLiteral("计量单位"), QStringLiteral("计量单位")},
        {QStringLiteral("单价"), QStringLiteral("单价")},
        {QStringLiteral("数量"), QStringLiteral("数量")},
        {QStringLiteral("小计金额"), QStringLiteral("小计金额")},
        {QStringLiteral("AvgPrice"), QStringLiteral("平均成本")},
        {QStringLiteral("luishuihao"), QStringLiteral("流水号")},
        {QStringLiteral("kehubianhao"), QStringLiteral("客户编号")},
        {QStringLiteral("posGroupID"), QStringLiteral("客户组")},
        {QStringLiteral("zhiyuanbianhao"), QStringLiteral("职员编号")},
        {QStringLiteral("Discount"), QStringLiteral("折扣")},
        {QStringLiteral("beizhu"), QStringLiteral("备注")},
        {QStringLiteral("PosDiscount"), QStringLiteral("提成比例")},
        {QStringLiteral("riqi"), QStringLiteral("日期")},
        {QStringLiteral("折后单价"), QStringLiteral("折后单价")},
        {QStringLiteral("PinYin"), QStringLiteral("拼音")},
    };
    return defs;
}

// Matches are made after trimming and ignoring case. Any name outside the table returns nullopt,
// and `buildReceipt` relies on that by probing each column with an empty line. 备注 always gives a
// fixed text.
std::optional<QString> fieldValue(const ReceiptInput& in, const PosLine& l, const QString& field)
{
    const QString f = field.trimmed().toLower();
    auto is = [&](const char16_t* name) { return f == QString::fromUtf16(name).toLower(); };
    if (is(u"编号")) return l.productNo;
    if (is(u"条形码")) return l.barcode;
    if (is(u"商品名称")) return l.name;
    if (is(u"型号")) return l.model;
    if (is(u"规格")) return l.guige;
    if (is(u"计量单位")) return l.unit;
    if (is(u"单价")) return l.price.toPlainString();
    if (is(u"数量")) return QString::number(l.quantity);
    if (is(u"小计金额")) return l.amount.toPlainString();
    if (is(u"AvgPrice")) return l.avgPrice.toPlainString();
    if (is(u"luishuihao")) return in.number;
    if (is(u"kehubianhao")) return in.customerNo;
    if (is(u"posGroupID")) return QString::number(in.groupId);
    if (is(u"zhiyuanbianhao")) return in.staffNo;
    if (is(u"Discount")) return discountPlain(l.discount);
    if (is(u"beizhu")) return QStringLiteral("pos结算");
    if (is(u"PosDiscount")) return discountPlain(l.commission);
    if (is(u"riqi")) return in.at.date().toString(Qt::ISODate);
    if (is(u"折后单价")) return l.discountedPrice.toPlainString();
    if (is(u"PinYin")) return l.pinyin;
    return std::nullopt;
}

// Every width that is stored, loaded or padded passes through this clamp, so no column is narrower
// than MinColumnWidth or wider than MaxColumnWidth.
int clampWidth(int w)
{
    return std::clamp(w, MinColumnWidth, MaxColumnWidth);
}

} // namespace

// Built once on first call, in the same order as the field table.
const QStringList& saleFieldNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const FieldDef& d : fieldDefs())
            n << d.name;
        return n;
    }();
    return names;
}

// An unknown field name returns the name itself as its label.
QString saleFieldLabel(const QString& field)
{
    for (const FieldDef& d : fieldDefs())
        if (d.name.compare(field, Qt::CaseInsensitive) == 0)
            return d.label;
    return field;
}

// Ordering by ID after ColIndex keeps rows with equal ColIndex in insertion order. Any Align value
// other than 1 reads as 0.
QList<ReceiptColumn> loadReceiptColumns(Database& db, const QString& layout)
{
    QList<ReceiptColumn> cols;
    QSqlQuery q = db.query(QStringLiteral("SELECT ColIndex, Title, Field, Width, Align FROM PosSetting "
                                          "WHERE CataType = :t ORDER BY ColIndex, ID"),
                           {{"t", layout}});
    while (q.next()) {
        ReceiptColumn c;
        c.colIndex = q.value(0).toInt();
        c.title = q.value(1).toString();
        c.field = q.value(2).toString();
        c.width = clampWidth(q.value(3).toInt());
        c.align = q.value(4).toInt() == 1 ? 1 : 0;
        cols.append(c);
    }
    return cols;
}

// The layout's rows are replaced as a whole inside one transaction. Titles are cut to 20
// characters and fields to 30 before insertion.
void saveReceiptColumns(Database& db, const QString& layout, const QList<ReceiptColumn>& columns)
{
    Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM PosSetting WHERE CataType = :t"), {{"t", layout}});
    for (const ReceiptColumn& c : columns)
        db.exec(QStringLiteral("INSERT INTO PosSetting (CataType, ColIndex, Title, Field, Width, Align) "
                               "VALUES (:t, :i, :title, :field, :w, :a)"),
                {{"t", layout},
                 {"i", c.colIndex},
                 {"title", c.title.left(20)},
                 {"field", c.field.left(30)},
                 {"w", clampWidth(c.width)},
                 {"a", c.align == 1 ? 1 : 0}});
    tx.commit();
}

QByteArray toGbk(const QString& text)
{
    // The printer takes control bytes as commands (ESC p opens the drawer,
    // GS V cuts): a product name or a settings text must never send one.
    QString plain = text;
    for (QChar& c : plain)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    // If no GBK encoder is available, the locale's 8-bit encoding is used instead.
    QStringEncoder enc("GBK");
    if (!enc.isValid())
        return plain.toLocal8Bit();
    return enc.encode(plain);
}

// Padding counts bytes, not characters. A GBK Chinese character takes two bytes, so 可乐 at width 8
// is 4 bytes and gets 4 blanks. Text longer than the width is returned whole, not cut.
QByteArray padGbk(const QString& text, int width, bool leftAlign)
{
    QByteArray b = toGbk(text);
    const int fill = clampWidth(width) - int(b.size());
    if (fill <= 0)
        return b;
    const QByteArray blanks(fill, ' ');
    return leftAlign ? b + blanks : blanks + b;
}

Result<QByteArray> buildReceipt(const ReceiptInput& in)
{
    // Checking every field first means one bad column fails the whole receipt, and it makes the
    // later dereference of `fieldValue` safe.
    for (const ReceiptColumn& c : in.columns)
        if (!fieldValue(in, PosLine(), c.field))
            return Result<QByteArray>::failure(QStringLiteral("小票设计中的字段“%1”不存在").arg(c.field));

    QList<QByteArray> lines;
    auto text = [&](const QString& s) { lines.append(toGbk(s)); };
    text(in.title1);
    text(in.title2);
    text(QStringLiteral("流水：") + in.number);
    text(QStringLiteral("收银:") + in.staffNo + QLatin1Char(' ') + in.at.toString(QStringLiteral("yy-MM-dd hh:mm:ss")));
    text(QString(24, QLatin1Char('=')));
    QByteArray header;
    for (const ReceiptColumn& c : in.columns)
        header += padGbk(c.title, c.width, c.align == 0);
    lines.append(header);
    // Quantity and amount are summed over all lines, regardless of which columns are shown.
    int quantity = 0;
    Money total;
    for (const PosLine& l : in.lines) {
        QByteArray row;
        for (const ReceiptColumn& c : in.columns)
            row += padGbk(*fieldValue(in, l, c.field), c.width, c.align == 0);
        lines.append(row);
        quantity += l.quantity;
        total += l.amount;
    }
    QString totalText = total.format();
    // The currency sign is removed so the total line prints only digits.
    totalText.remove(QStringLiteral("￥"));
    text(QStringLiteral("[合计] 数量:") + QString::number(quantity) + QStringLiteral("  金额:") + totalText);
    text(QString(24, QLatin1Char('-')));
    QString dueLine = QStringLiteral("应收:") + in.dueText;
    bool whole = false;
    // 实收 is added only when the received text is a whole, nonzero integer. For example, "50"
    // prints, while "50.5", "0" or an empty field do not.
    const qlonglong received = in.receivedText.trimmed().toLongLong(&whole);
    if (whole && received != 0)
        dueLine += QStringLiteral("  实收:") + in.receivedText.trimmed();
    text(dueLine);
    text(QString());
    text(in.footer1);
    text(in.footer2);
    // Three blank lines feed the paper past the cutter before the optional cut.
    for (int i = 0; i < 3; ++i)
        text(QStringLiteral(" "));

    // The control sequences come in this order: initialize, then open the drawer, then the text
    // lines, then the cut. Only these literals carry control bytes, because every text line passed
    // through `toGbk`.
    QByteArray out;
    if (in.initialize)
        out += QByteArray("\x1b\x40", 2);
    if (in.openDrawer)
        out += QByteArray("\x1b\x70\x00\x19\xfa", 5);
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    out += '\n';
    if (in.cutPaper)
        out += QByteArray("\x1d\x56\x42\x00", 4);
    return out;
}

// A valid format has exactly four %[-]width s fields, plus %% for a literal percent sign. For
// example, "%-10s%5s|%6s%s" gives fields of width 10 (left-aligned), 5, 6 and 0. Adjacent literal
// text is merged into one piece.
Result<HistoryFormat> HistoryFormat::parse(const QString& format)
{
    using R = Result<HistoryFormat>;
    auto refuse = [&](const QString& why) {
        return R::failure(QStringLiteral("销售汇总的打印格式“%1”不正确: %2。格式只能含普通文字、%% 和四个 %[-]宽度s。")
                              .arg(format, why));
    };
    HistoryFormat f;
    QString literal;
    int fields = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            literal += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            literal += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool left = false;
        if (j < format.size() && format[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        const qsizetype digits = j;
        // Only ASCII digits count toward the width, so full-width digits make the format fail.
        while (j < format.size() && format[j].isDigit() && format[j].unicode() < 128)
            ++j;
        // More than three digits is refused here, before conversion, so a very long number never
        // reaches `toInt`.
        if (j - digits > 3)
            return refuse(QStringLiteral("宽度太大"));
        if (j >= format.size() || format[j] != QLatin1Char('s'))
            return refuse(QStringLiteral("第 %1 个字符处的 % 后只能是 [-]宽度s").arg(i + 1));
        // A missing width becomes 0, which `padGbk` later raises to MinColumnWidth.
        const int width = j > digits ? format.mid(digits, j - digits).toInt() : 0;
        if (width > MaxColumnWidth)
            return refuse(QStringLiteral("宽度不能超过 %1").arg(MaxColumnWidth));
        if (++fields > 4)
            return refuse(QStringLiteral("多于四个 %s"));
        if (!literal.isEmpty())
            f.pieces_.append({literal});
        literal.clear();
        f.pieces_.append({QString(), true, left, width});
        // Setting `i` to `j` puts it on the 's', and the loop's ++i then moves past it.
        i = j;
    }
    if (fields != 4)
        return refuse(QStringLiteral("只有 %1 个 %s").arg(fields));
    if (!literal.isEmpty())
        f.pieces_.append({literal});
    return f;
}

// Values fill the field pieces in order. A field with no matching value prints as blanks of its
// width, and extra values are ignored.
QByteArray HistoryFormat::apply(const QStringList& values) const
{
    QByteArray out;
    int n = 0;
    for (const Piece& p : pieces_) {
        if (!p.isField) {
            out += toGbk(p.literal);
            continue;
        }
        out += padGbk(n < values.size() ? values[n] : QString(), p.width, p.left);
        ++n;
    }
    return out;
}

} // namespace pos
