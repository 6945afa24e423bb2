#pragma once

#include <QByteArray>
#include <QString>

// Pinyin initials: the short search code stored beside names of products,
// customers, staff and fund items ("普通客户" gives "ptkh").
namespace pinyin {

// The code of GBK bytes: one letter per Chinese character (lower case), the
// first character of the number or letter name for numbered signs and Greek,
// plain ASCII letters, digits and most signs as they are. Bytes that are not
// a complete, known character give nothing.
QString headOfGbk(const QByteArray& gbk);

// The code of a text; characters that GBK cannot write give nothing.
QString head(const QString& text);

} // namespace pinyin
