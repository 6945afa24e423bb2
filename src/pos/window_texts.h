/*
 * Fixed message texts of the counter-sale windows, defined inline so every including file shares
 * one definition.
 */
#pragma once

#include <QString>

namespace pos {

inline const QString PosAdminMessage = QStringLiteral("只有职员登陆才能进行POS销售。");
inline const QString ExitQuestion = QStringLiteral("确认要退出POS销售吗?");
inline const QString ExitQuestionTitle = QStringLiteral("Message Hint:");
inline const QString SettingsSavedMessage = QStringLiteral("小票打印机设置完毕。");
inline const QString PrintErrorPrefix = QStringLiteral("打印错误: ");
inline const QString NoDesignDataMessage = QStringLiteral("没有数据时不能设计报表!");

} // namespace pos
