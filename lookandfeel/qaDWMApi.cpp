/*
 * Keeps one table of library entry points for the whole process, filled by name on load and
 * emptied on unload, and answers composition queries from it. The queries read that table, so they
 * answer false until a load succeeds and again after an unload.
 */
#include "lookandfeel/qaDWMApi.h"

#include "lookandfeel/qeCore.h"

namespace {

struct TDwm {
    bool Available = false;
    std::map<QString, std::any> Entries;
};

TDwm& Dwm()
{
    static TDwm dwm;
    return dwm;
}

} // namespace

const std::vector<QString>& DwmEntryNames()
{
    static const std::vector<QString> names = [] {
        std::vector<QString> list;
        for (const char* name : {"DwmDefWindowProc", "DwmEnableBlurBehindWindow", "DwmEnableComposition",
                                 "DwmEnableMMCSS", "DwmExtendFrameIntoClientArea", "DwmGetColorizationColor",
                                 "DwmGetWindowAttribute", "DwmIsCompositionEnabled", "DwmSetWindowAttribute",
                                 "DwmSetIconicThumbnail", "DwmSetIconicLivePreviewBitmap",
                                 "DwmInvalidateIconicBitmaps"})
            list.push_back(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

bool LoadDwmApi(const TqeLibraryExports* library)
{
    // Clearing first means a failed load leaves nothing bound from an earlier library.
    UnloadDwmApi();
    if (!OsWindowsVistaUp || !library)
        return false;
    TDwm& dwm = Dwm();
    // Names the library lacks are skipped, so being available does not promise that a given entry
    // exists.
    for (const QString& name : DwmEntryNames())
        if (const auto found = library->find(name); found != library->end())
            dwm.Entries[name] = found->second;
    dwm.Available = true;
    return true;
}

void UnloadDwmApi()
{
    Dwm() = TDwm{};
}

bool IsDwmAvailable()
{
    return Dwm().Available;
}

bool IsDwmCompositionEnabled()
{
    if (!Dwm().Available)
        return false;
    const auto found = Dwm().Entries.find(QStringLiteral("DwmIsCompositionEnabled"));
    if (found == Dwm().Entries.end())
        return false;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing; a result of
    // 0 means success.
    const auto* entry = std::any_cast<TDwmIsCompositionEnabled>(&found->second);
    bool enabled = false;
    return entry && (*entry)(enabled) == 0 && enabled;
}
