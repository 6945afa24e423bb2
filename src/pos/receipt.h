#pragma once

#include "data/money.h"
#include "data/outcome.h"
#include "pos/pos_sale.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

// The text receipt: built as the bytes the printer receives, GBK text,
// columns padded by GBK bytes and never cut.
namespace pos {

constexpr int MinColumnWidth = 0;
constexpr int MaxColumnWidth = 64;

struct ReceiptColumn {
    int colIndex = 0;
    QString title;
    QString field;
    int width = 8;
    int align = 0; // 0 left, 1 right
};

inline const QString ReceiptLayoutName = QStringLiteral("PosInvoice");

// The layout's columns from PosSetting, in column order, widths clamped.
QList<ReceiptColumn> loadReceiptColumns(Database& db, const QString& layout = ReceiptLayoutName);
// Replaces the layout's rows in one transaction.
void saveReceiptColumns(Database& db, const QString& layout, const QList<ReceiptColumn>& columns);

// The sale's field names a column may name, as the designer offers them.
const QStringList& saleFieldNames();
// The display label of a field for the designer's drop-down.
QString saleFieldLabel(const QString& field);

// GBK bytes of text, filled with blanks to width bytes (left aligned or
// right aligned); a longer text is kept whole.
QByteArray padGbk(const QString& text, int width, bool leftAlign);
// Control characters (below U+0020, and U+007F) become blanks.
QByteArray toGbk(const QString& text);

struct ReceiptInput {
    QString title1, title2, footer1, footer2;
    QString number;
    QString staffNo;
    QString customerNo;
    int groupId = 0;
    QDateTime at;
    QString dueText;
    QString receivedText;
    QList<PosLine> lines; // completed: 单价 is the price sold at
    QList<ReceiptColumn> columns;
    bool initialize = false;
    bool cutPaper = false;
    bool openDrawer = false;
};

// Refuses a column naming a field the sale does not have.
Result<QByteArray> buildReceipt(const ReceiptInput& in);

// POS_HISTORY_RPT_FMT: literal text, "%%", and exactly four "%[-]Ns".
class HistoryFormat {
public:
    static Result<HistoryFormat> parse(const QString& format);
    QByteArray apply(const QStringList& values) const; // four values

private:
    struct Piece {
        QString literal;
        bool isField = false;
        bool left = false;
        int width = 0;
    };
    QList<Piece> pieces_;
};

} // namespace pos
