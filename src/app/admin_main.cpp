/*
 * Entry point of the administration program. The report and labels commands are handed to their
 * own mains before any application object exists. Every other command gets a console application
 * and the three standard streams, and goes to runAdminTool.
 */
#include "app/admin_tool.h"
#include "labels/label_command.h"
#include "reports/report_command.h"

#include <QCoreApplication>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // Reports may write PDF files, which needs a GUI application object.
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return reports::reportMain(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "labels") == 0)
        return labels::labelsMain(argc, argv, defaultDataDir());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("chengyan"));
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // Echo is turned off only when passwd reads from a terminal; a piped password leaves the
    // terminal settings alone.
    if (args.value(0) == QLatin1String("passwd") && isatty(fileno(stdin))) {
        // Typed at a terminal: ask, without echoing the password.
        err << QStringLiteral("新密码：") << Qt::flush;
        termios saved{};
        tcgetattr(fileno(stdin), &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fileno(stdin), TCSANOW, &quiet);
        const int rc = runAdminTool(args, in, out, err);
        // The saved settings are put back once runAdminTool returns, so the shell does not stay
        // silent after the command.
        tcsetattr(fileno(stdin), TCSANOW, &saved);
        return rc;
    }
    return runAdminTool(args, in, out, err);
}
