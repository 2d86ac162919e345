#pragma once
// The operating system the system's code believes it runs on. Its code picks
// roads by Windows version; here one fixed profile answers every such question,
// Windows 7 (NT 6.1), the newest version those roads know without falling into
// the branches of later versions. Keeping it fixed makes every version test of
// every library answer alike on every machine.

#include <QString>

#include <cstdint>

struct TOSVersionInfo {
    bool NtPlatform = true;
    uint32_t Major = 6;
    uint32_t Minor = 1;
    uint32_t Build = 7601;
    QString Name;
};

// The fixed profile: NT platform, 6.1, build 7601, "Windows 7".
const TOSVersionInfo& OSVersion();
// True when the profile's version is major.minor or later.
bool CheckWin32Version(uint32_t major, uint32_t minor = 0);
