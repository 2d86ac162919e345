#include "platform/printing/CupsLibrary.h"

#include "platform/rtl/Exceptions.h"

#include <dlfcn.h>
#include <optional>

namespace {

// Every function, or none: a library that lacks one is not the one built for.
std::optional<TCupsLibrary> LoadCups()
{
    void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    TCupsLibrary library;
    bool complete = true;
#define VELMIRA_CUPS_LOAD(name)                                                                              \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                           \
    complete = complete && library.name;
    VELMIRA_CUPS_FUNCTIONS(VELMIRA_CUPS_LOAD)
#undef VELMIRA_CUPS_LOAD
    if (!complete) {
        dlclose(handle);
        return std::nullopt;
    }
    // Kept loaded for the process's life: its destinations and options are
    // freed through it until the end.
    return library;
}

const std::optional<TCupsLibrary>& Library()
{
    static const std::optional<TCupsLibrary> library = LoadCups();
    return library;
}

} // namespace

bool CupsAvailable()
{
    return Library().has_value();
}

const TCupsLibrary& Cups()
{
    if (!Library())
        throw EPrinter(
            QStringLiteral("a biblioteca do spooler de impressão (libcups.so.2) não foi encontrada"));
    return *Library();
}
