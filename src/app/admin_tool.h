#pragma once

#include <QStringList>
#include <QTextStream>

// The headless administration commands; returns the process exit code.
// "passwd" reads the new password as one line of in.
int runAdminTool(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);

// The data folder used when none is given.
QString defaultDataDir();
