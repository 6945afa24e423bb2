#pragma once

#include <QStringList>
#include <QTextStream>

// The headless administration commands; returns the process exit code.
int runAdminTool(const QStringList& args, QTextStream& out, QTextStream& err);

// The data folder used when none is given.
QString defaultDataDir();
