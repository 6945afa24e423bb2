#pragma once

#include <QStringList>
#include <QTextStream>

// `chengyan-admin labels`: price tags written to a PDF without a screen,
// the same pages as the label window's, recorded as printed.
//
//   chengyan-admin labels --list-layouts [--data-dir DIR]
//   chengyan-admin labels --data-dir DIR (--products CP000001,CP000002 | --category T000002 | --stale)
//                  [--copies N] [--layout NAME] --output FILE.pdf
namespace labels {

// args start after "labels"; defaultDataDir is used when --data-dir is not
// given. Returns 0 done, 1 the data or the file failed, 2 the command line
// was wrong.
int runLabelCommand(const QStringList& args, const QString& defaultDataDir, QTextStream& out, QTextStream& err);

// The whole program for "chengyan-admin labels ...": a GUI application
// object on the offscreen platform, since the pages are laid out with fonts.
int labelsMain(int argc, char* argv[], const QString& defaultDataDir);

} // namespace labels
