#pragma once

#include "accounts/customer_funds.h"
#include "data/db_error.h"
#include "kit/messages.h"
#include "kit/report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
namespace kit {
class ListWindow;
}

// What the customer money windows share.
namespace accounts {

inline const QString LongDateFormat = QStringLiteral("yyyy年M月d日");

// Puts a tree left of the list window's grid.
QTreeWidget* addTree(kit::ListWindow& w, const QString& rootText, const QStringList& children);
bool isRoot(QTreeWidgetItem* item);
// The row the buttons act on: the current one, or the first one.
int actingRow(kit::ListWindow& w);
void showFailure(QWidget* parent, const QString& message);
// What the ledger and the refund list print beside their rows: the company,
// the range shown (or all data) and the day of printing.
QList<kit::ReportText> datedListTexts(const QString& companyName, const std::optional<DateRange>& range,
                                      const QDate& today);

template <typename F>
auto guarded(QWidget* parent, F fn) -> bool
{
    try {
        fn();
        return true;
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        return false;
    }
}

} // namespace accounts
