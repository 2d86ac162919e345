#pragma once
// fontconfig reads its configuration once for the process and keeps part of
// it where the leak checker cannot see it. Both configurations, ours and
// Qt's, are read out of the checker's sight, so that once-only cost is not
// taken for a leak of whichever input first asks for a font. Needs the
// application.

#include "platform/graphics/FontMap.h"

#include <QFont>
#include <QFontMetrics>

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

inline void LoadFontConfigurations()
{
#ifdef VELMIRA_FUZZ_LEAK_CHECK
    const __lsan::ScopedDisabler unchecked;
#endif
    InstalledFontFamilies();
    QFontMetrics(QFont(QStringLiteral("Liberation Sans"))).height();
}
