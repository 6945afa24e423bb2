#pragma once

#include <QStringList>
#include <QTextStream>

// `chengyan-admin report`: any report of the shop written to a file without
// a screen, from the same definitions as the windows.
//
//   chengyan-admin report --list
//   chengyan-admin report NAME --data-dir DIR [--from DATE --to DATE] [--year YEAR]
//                  [--top N] [--category 类别] [--key 编号] [--format csv|xlsx|pdf] --output FILE
namespace reports {

// args start after "report". Returns the exit code: 0 done, 1 the data or
// the file failed, 2 the command line was wrong.
int runReportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// The whole program for "chengyan-admin report ...": makes the application
// object (a GUI one on the offscreen platform when a PDF is asked for) and
// runs the command.
int reportMain(int argc, char* argv[]);

} // namespace reports
