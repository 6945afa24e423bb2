/*
 * Creates the Qt application object once per process, keeping any that already exists.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace fuzz {

void ensureApp(bool gui)
{
    if (QCoreApplication::instance())
        return;
    // Static, because Qt requires argc and argv to stay valid while the application lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
}

} // namespace fuzz
