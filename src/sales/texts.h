#pragma once

#include "sales/sales_document.h"

#include <QString>

// Texts of the return, list and details windows and services, as the user
// sees them; those shared with the sales document come from its header.
namespace sales {

inline const QString ReturnNumberPrefix = QStringLiteral("KHTH");
inline const QString ReturnRemark = QStringLiteral("客户退货");
inline const QString& StockProductKind = StockProduct;

inline const QString NoReturnProductMessage = QStringLiteral("请选择要退货的产品！");
inline const QString ReturnPriceMessage = QStringLiteral("请输入退货的单价！");
inline const QString ReturnQuantityMessage = QStringLiteral("请输入退货的数量！");
inline const QString ReturnDoneMessage = QStringLiteral("退货完成！");
inline const QString UnknownCustomerMessage = QStringLiteral("没有找到这个客户，请重新选择。");
inline const QString ReturnQuantityNote = QStringLiteral("(退货数量请不要输入-（负）号)");

inline const QString NoRightMessage = QStringLiteral("您的权限不够，不能操作此项！");
inline const QString NothingToDeleteMessage = QStringLiteral("没有单据可供退货！");
inline const QString NothingToViewMessage = QStringLiteral("没有单据可查看！");
inline const QString DeleteQuestionTitle = QStringLiteral("询问：要删除吗？");
inline const QString DeleteQuestionText = QStringLiteral("真的要将这条张消费单据删除吗？");
inline const QString DeletedMessage = QStringLiteral("删除成功！");
inline const QString DocumentGoneMessage = QStringLiteral("这张单据已经不存在（可能已在别处删除），没有改变任何数据。");

inline const QString& SalesMode = SaleModeText;
inline const QString& RepairMode = RepairModeText;

} // namespace sales
