#pragma once

#include "data/login_context.h"
#include "data/outcome.h"
#include "kit/table_source.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// What a window hands to the report printer: the layout key, the title,
// the named texts and the rows of the list as shown.
namespace kit {

// A named text object of the layout, e.g. {"Memo16", company name}. The
// label, when given, is printed in front of the text.
struct ReportText {
    QString object;
    QString text;
    QString label = {};
};

struct Report {
    QString name;             // key of the layout: rm/<name>.json
    QString title;            // e.g. "产品资料"
    QList<ReportText> texts;  // in the order the default layout shows them
    const TableSource* source = nullptr;
    // The layout used while rm/<name>.json is absent, written as such a
    // file is (kit/report_layout.h); empty: the plain default.
    QByteArray layout = {};
};

inline const QString NoPrintRightMessage = QStringLiteral("您的权限不够，不能操作此项！");
inline const QString AllDataText = QStringLiteral("(全部数据)");

// Staff of category "普通职员" may not print lists.
Outcome mayPrint(const LoginContext& login);
// "打印日期：2006年4月5日".
QString printDateText(const QDate& today);
// "(从" + from + "到" + to + ")", the dates in the short format of the
// program's locale (the system's unless it sets another).
QString periodText(const QDate& from, const QDate& to);

} // namespace kit
