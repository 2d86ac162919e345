/*
 * Defines rename for the program itself, passing each call through the installed callback before
 * the next definition of rename, found through RTLD_NEXT.
 */
#include "tests/support/RenameHook.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include <dlfcn.h>

namespace {

std::mutex HookMutex;
std::function<bool(const QString&, const QString&)> Hook;
// Per thread, so that a rename made inside the callback skips it while other threads' renames
// still reach it.
thread_local bool InHook = false;

}  // namespace

TRenameHook::TRenameHook(std::function<bool(const QString& aFrom, const QString& aTo)> aBefore)
{
    const std::lock_guard lock(HookMutex);
    Hook = std::move(aBefore);
}

TRenameHook::~TRenameHook()
{
    const std::lock_guard lock(HookMutex);
    Hook = nullptr;
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto next = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    std::function<bool(const QString&, const QString&)> hook;
    if (!InHook) {
        const std::lock_guard lock(HookMutex);
        // Copied under the lock and called outside it, so other threads need not wait for the
        // callback.
        hook = Hook;
    }
    if (hook) {
        InHook = true;
        const bool goOn = hook(QFile::decodeName(from), QFile::decodeName(to));
        InHook = false;
        if (!goOn) {
            errno = EIO;
            return -1;
        }
    }
    return next(from, to);
}
