#pragma once
// Text is drawn through Qt's font machinery, which needs the application:
// fuzz targets that draw make one, on the offscreen platform, before the
// first input.

#include "platform/graphics/FontMap.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#if defined(__SANITIZE_ADDRESS__)
#define VELMIRA_FUZZ_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMIRA_FUZZ_LEAK_CHECK 1
#endif
#endif
#ifdef VELMIRA_FUZZ_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

// fontconfig reads its configuration once for the process and keeps part of
// it where the leak checker cannot see it. Both configurations, ours and
// Qt's, are read here out of the checker's sight, so that once-only cost is
// not taken for a leak of whichever input first asks for a font.
inline void LoadFontConfigurations()
{
#ifdef VELMIRA_FUZZ_LEAK_CHECK
    const __lsan::ScopedDisabler unchecked;
#endif
    InstalledFontFamilies();
    QFontMetrics(QFont(QStringLiteral("Liberation Sans"))).height();
}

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
