#pragma once
// Text is drawn through Qt's font machinery, which needs the application:
// fuzz targets that draw make one, on the offscreen platform, before the
// first input.

#include "FuzzFonts.h"

#include <QGuiApplication>

inline void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    static const bool fonts = (LoadFontConfigurations(), true);
    (void)platform;
    (void)fonts;
}

// libFuzzer calls this once before the first input; the replay driver of
// the tests has no such step, and its first input makes the application.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureGuiApplication();
    return 0;
}
