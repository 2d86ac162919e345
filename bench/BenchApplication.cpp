/*
 * Static locals run the setup once, on the first call.
 */
#include "bench/BenchApplication.h"

#include <QGuiApplication>

void EnsureBenchApplication()
{
    // QGuiApplication keeps referring to argc and argv.
    static int argc = 1;
    static char name[] = "velmira_bench";
    static char* argv[] = {name, nullptr};
    // Must precede app, whose constructor reads it.
    static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    (void)platform;
}
