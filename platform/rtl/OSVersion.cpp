/*
 * Answers version questions from one constant profile; the minor counts only when the majors
 * match, so 5.2 passes and 6.2 fails.
 */
#include "platform/rtl/OSVersion.h"

const TOSVersionInfo& OSVersion()
{
    static const TOSVersionInfo profile{true, 6, 1, 7601, QStringLiteral("Windows 7")};
    return profile;
}

bool CheckWin32Version(uint32_t major, uint32_t minor)
{
    const TOSVersionInfo& v = OSVersion();
    return v.Major > major || (v.Major == major && v.Minor >= minor);
}
