#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

struct AppContext;
class QWidget;

// The named commands of the main window: each checks its right, makes its
// preparations and opens its window modally.
struct Command {
    QString name;     // jib_zyzl ...
    QString caption;  // what the home panel shows and sends
    QString group;    // 基本数据, 销售管理, ...
    QString guard;    // right checked first; empty for none
    std::function<void(AppContext&, QWidget* parent)> open;
};

inline const QString NotYetMessage = QStringLiteral("此功能尚未完成");

// In the order of the home panel; built once.
const QList<Command>& commandTable();
QStringList commandGroups();
// The first command whose caption equals the text, letter case ignored.
const Command* findCommand(const QString& caption);

// Guard, then the window. Returns false when the guard refused.
bool runCommand(AppContext& ctx, const Command& command, QWidget* parent);
// Runs the command of a caption; unknown captions are ignored.
bool runCaption(AppContext& ctx, const QString& caption, QWidget* parent);

// What the shell hands to every window as AppContext::openCommand: the command
// of that name (guard, then the window), or one of the windows that another
// window opens with what it needs ("kh_zjqk" a customer's statement, "kh_xsmx"
// a customer's sales details; args "customer", "name"). Unknown names open
// nothing and return false.
bool openCommandByName(AppContext& ctx, const QString& name, QWidget* parent, const QVariantMap& args);

// F2: a counter sale, for staff logins holding the right "pos销售".
void startPosSale(AppContext& ctx, QWidget* parent);

// Shift change; returns false when the third failed attempt ends the program.
bool changeShift(AppContext& ctx, QWidget* parent);
