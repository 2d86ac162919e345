/*
 * Opens libcurl with dlopen, fills a table of its function pointers and hands out transfer handles
 * made from that table. CurlLibrary keeps the one load result in a static, so a failed load is
 * remembered too: later calls report the same error without trying again. NewCurlTransfer asks it
 * for the table first and passes its error on in the transfer.
 */
#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

namespace {

struct TLoaded {
    TCurlLibrary Library{};
    QString Error;
};

// T comes from the pointer passed in, so the untyped symbol gets the signature curl's header
// declares.
template <class T> bool Resolve(void* handle, const char* name, T& function)
{
    function = reinterpret_cast<T>(dlsym(handle, name));
    return function != nullptr;
}

TLoaded Load()
{
    TLoaded loaded;
    // The library stays for the process's life, as a linked one would.
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.Error = QStringLiteral("cannot load libcurl: %1").arg(QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    TCurlLibrary& l = loaded.Library;
    decltype(&::curl_global_init) globalInit = nullptr;
    // The chain stops at the first missing symbol, so dlerror still describes that one.
    if (!Resolve(handle, "curl_global_init", globalInit) || !Resolve(handle, "curl_easy_init", l.EasyInit) ||
        !Resolve(handle, "curl_easy_cleanup", l.EasyCleanup) || !Resolve(handle, "curl_easy_setopt", l.EasySetopt) ||
        !Resolve(handle, "curl_easy_perform", l.EasyPerform) || !Resolve(handle, "curl_easy_getinfo", l.EasyGetinfo) ||
        !Resolve(handle, "curl_easy_strerror", l.EasyStrerror) ||
        !Resolve(handle, "curl_slist_append", l.SlistAppend) ||
        !Resolve(handle, "curl_slist_free_all", l.SlistFreeAll)) {
        loaded.Error = QStringLiteral("libcurl lacks a function: %1").arg(QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    // The table is already full here; CurlLibrary withholds it because Error is set.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        loaded.Error = QStringLiteral("libcurl did not start");
    return loaded;
}

} // namespace

const TCurlLibrary* CurlLibrary(QString& error)
{
    // Initialising a local static is thread-safe in C++: threads arriving together wait for one
    // Load.
    static const TLoaded loaded = Load();
    error = loaded.Error;
    return loaded.Error.isEmpty() ? &loaded.Library : nullptr;
}

TCurlTransfer NewCurlTransfer()
{
    TCurlTransfer transfer;
    transfer.Library = CurlLibrary(transfer.Error);
    if (!transfer.Library)
        return transfer;
    transfer.Handle = {transfer.Library->EasyInit(), transfer.Library->EasyCleanup};
    if (!transfer.Handle)
        transfer.Error = QStringLiteral("no transfer handle");
    return transfer;
}
