/*
 * Forwards theme and buffered-paint calls to functions looked up by name in a table that
 * LoadUxTheme fills from a supplied set of exports. Each wrapper asks Entry for its function with
 * the expected type and calls it, or returns a fixed fallback when there is none: 0 for handles,
 * false for the active state, qeUnboundResult for the rest. The table is shared by the whole
 * process, so loading or unloading changes the outcome of every later call.
 */
#include "lookandfeel/qeUxTheme.h"

#include "platform/ui/BufferedPaint.h"

namespace {

struct TBindings {
    bool Loaded = false;
    // Holds the exports by name, each wrapped in a std::any whose contained type must match
    // exactly what the wrapper asks for.
    std::map<QString, std::any> Entries;
};

TBindings& Bindings()
{
    static TBindings bindings;
    return bindings;
}

// The bound entry of that type, or null.
template <class F> const F* Entry(const char* name)
{
    const auto& entries = Bindings().Entries;
    const auto found = entries.find(QString::fromLatin1(name));
    // The pointer form of any_cast gives null instead of throwing when the stored type differs, so
    // an export with another signature is treated by the wrappers as unbound. The result points
    // into the map and is good only until the next load or unload.
    return found == entries.end() ? nullptr : std::any_cast<F>(&found->second);
}

} // namespace

const std::vector<QString>& UxThemeEntryNames()
{
    // Built once, on the first call. Only names in this list are ever bound, so a new wrapper
    // needs its name added here too.
    static const std::vector<QString> names = [] {
        std::vector<QString> list;
        for (const char* name :
             {"CloseThemeData", "DrawThemeBackground", "DrawThemeEdge", "DrawThemeIcon", "DrawThemeParentBackground",
              "DrawThemeText", "DrawThemeTextEx", "EnableThemeDialogTexture", "GetCurrentThemeName",
              "GetThemeAppProperties", "GetThemeBackgroundContentRect", "GetThemeBackgroundRegion",
              "GetThemeBackgroundExtent", "GetThemeBool", "GetThemeColor", "GetThemeDocumentationProperty",
              "GetThemeEnumValue", "GetThemeFilename", "GetThemeFont", "GetThemeInt", "GetThemeIntList",
              "GetThemeMargins", "GetThemeMetric", "GetThemePartSize", "GetThemePosition", "GetThemePropertyOrigin",
              "GetThemeRect", "GetThemeString", "GetThemeSysBool", "GetThemeSysColor", "GetThemeSysColorBrush",
              "GetThemeSysFont", "GetThemeSysInt", "GetThemeSysSize", "GetThemeSysString", "GetThemeTextExtent",
              "GetThemeTextMetrics", "GetWindowTheme", "HitTestThemeBackground", "IsAppThemed", "IsThemeActive",
              "IsThemePartDefined", "IsThemeBackgroundPartiallyTransparent", "IsThemeDialogTextureEnabled",
              "OpenThemeData", "SetThemeAppProperties", "SetWindowTheme", "BufferedPaintInit",
              "BufferedPaintUnInit", "BeginBufferedPaint", "EndBufferedPaint", "BufferedPaintSetAlpha"})
            list.push_back(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

bool LoadUxTheme(const TqeLibraryExports* library)
{
    // The old bindings go first, so a null library leaves everything unloaded and two libraries
    // never mix.
    UnloadUxTheme();
    if (!library)
        return false;
    TBindings& bindings = Bindings();
    // Loaded means that a library was given, not that it had any particular entry. With an empty
    // one IsUxThemeLoaded is true while IsThemeActive is still false.
    bindings.Loaded = true;
    // Names the library lacks are skipped, and exports outside the list are ignored. The table
    // keeps its own copy of each std::any.
    for (const QString& name : UxThemeEntryNames())
        if (const auto found = library->find(name); found != library->end())
            bindings.Entries[name] = found->second;
    return true;
}

void UnloadUxTheme()
{
    // Closes no theme handles; once the table is empty CloseThemeData can only return
    // qeUnboundResult, so open handles must be closed before this.
    Bindings() = TBindings{};
}

bool IsUxThemeLoaded()
{
    return Bindings().Loaded;
}

bool IsUxThemeEntryBound(const QString& name)
{
    // Looks at the name alone. An entry stored with another type counts as bound here, though its
    // wrapper will not call it.
    return Bindings().Entries.count(name) > 0;
}

TqeThemeHandle OpenThemeData(TqeWindowHandle window, const QString& classList)
{
    const auto* entry = Entry<TOpenThemeData>("OpenThemeData");
    // The fallback 0 is the value AcquireThemeHandle takes for a failed open, so it caches no
    // handle.
    return entry ? (*entry)(window, classList) : 0;
}

int32_t CloseThemeData(TqeThemeHandle theme)
{
    const auto* entry = Entry<TCloseThemeData>("CloseThemeData");
    return entry ? (*entry)(theme) : qeUnboundResult;
}

bool IsThemeActive()
{
    const auto* entry = Entry<TIsThemeActive>("IsThemeActive");
    return entry && (*entry)();
}

int32_t DrawThemeBackground(TqeThemeHandle theme, TCanvas& dc, int32_t part, int32_t state, const TRect& rect,
                            const TRect* clipRect)
{
    const auto* entry = Entry<TDrawThemeBackground>("DrawThemeBackground");
    // Nothing is drawn on the fallback path, so a caller that needs a background has to check the
    // result and paint its own.
    return entry ? (*entry)(theme, dc, part, state, rect, clipRect) : qeUnboundResult;
}

int32_t DrawThemeEdge(TqeThemeHandle theme, TCanvas& dc, int32_t part, int32_t state, const TRect& destRect,
                      uint32_t edge, uint32_t flags, TRect* contentRect)
{
    const auto* entry = Entry<TDrawThemeEdge>("DrawThemeEdge");
    return entry ? (*entry)(theme, dc, part, state, destRect, edge, flags, contentRect) : qeUnboundResult;
}

int32_t DrawThemeText(TqeThemeHandle theme, TCanvas& dc, int32_t part, int32_t state, const QString& text,
                      int32_t charCount, uint32_t flags, uint32_t flags2, const TRect& rect)
{
    const auto* entry = Entry<TDrawThemeText>("DrawThemeText");
    return entry ? (*entry)(theme, dc, part, state, text, charCount, flags, flags2, rect) : qeUnboundResult;
}

int32_t GetThemeBackgroundContentRect(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state,
                                      const TRect& bounding, TRect& content)
{
    const auto* entry = Entry<TGetThemeBackgroundContentRect>("GetThemeBackgroundContentRect");
    // Without an entry the content rectangle keeps whatever the caller put in it; the same holds
    // for the output arguments of the other getters below.
    return entry ? (*entry)(theme, dc, part, state, bounding, content) : qeUnboundResult;
}

int32_t GetThemePartSize(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state, const TRect* rect,
                         int32_t sizeKind, TSize& size)
{
    const auto* entry = Entry<TGetThemePartSize>("GetThemePartSize");
    return entry ? (*entry)(theme, dc, part, state, rect, sizeKind, size) : qeUnboundResult;
}

int32_t GetThemeBackgroundRegion(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state, const TRect& rect,
                                 TRegion& region)
{
    const auto* entry = Entry<TGetThemeBackgroundRegion>("GetThemeBackgroundRegion");
    return entry ? (*entry)(theme, dc, part, state, rect, region) : qeUnboundResult;
}

int32_t GetThemeColor(TqeThemeHandle theme, int32_t part, int32_t state, int32_t property, TColor& color)
{
    const auto* entry = Entry<TGetThemeColor>("GetThemeColor");
    // A caller can preset the colour and use it as the default, provided the entry is unbound.
    return entry ? (*entry)(theme, part, state, property, color) : qeUnboundResult;
}

int32_t GetThemeMargins(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state, int32_t property,
                        const TRect* rect, TRect& margins)
{
    const auto* entry = Entry<TGetThemeMargins>("GetThemeMargins");
    return entry ? (*entry)(theme, dc, part, state, property, rect, margins) : qeUnboundResult;
}

int32_t GetCurrentThemeName(QString& fileName, QString& colorName, QString& sizeName)
{
    const auto* entry = Entry<TGetCurrentThemeName>("GetCurrentThemeName");
    if (!entry)
        return qeUnboundResult;
    const int32_t result = (*entry)(fileName, colorName, sizeName);
    constexpr int32_t bufferChars = 1023;
    // Cuts the names whatever the result was: a file name of 1500 characters comes back with 1023,
    // while shorter ones are unchanged.
    for (QString* name : {&fileName, &colorName, &sizeName})
        name->truncate(bufferChars);
    return result;
}

int32_t DrawThemeParentBackground(TqeWindowHandle window, TCanvas& dc, const TRect* rect)
{
    const auto* entry = Entry<TDrawThemeParentBackground>("DrawThemeParentBackground");
    if (!entry)
        return qeUnboundResult;
    TFont font;
    // The entry draws on the caller's canvas and may change its font, so a copy is taken before
    // the call and assigned back afterwards. Only the font is restored, not other canvas state.
    font.Assign(dc.GetFont());
    const int32_t result = (*entry)(window, dc, rect);
    dc.GetFont()->Assign(&font);
    return result;
}

uintptr_t BeginBufferedPaint(TCanvas& target, const TRect& targetRect, TCanvas*& canvas)
{
    // Cleared before the lookup, so the caller gets a null canvas rather than a stale pointer when
    // nothing is bound.
    canvas = nullptr;
    const auto* entry = Entry<TBeginBufferedPaint>("BeginBufferedPaint");
    return entry ? (*entry)(target, targetRect, canvas) : 0;
}

int32_t EndBufferedPaint(uintptr_t buffer, bool updateTarget)
{
    const auto* entry = Entry<TEndBufferedPaint>("EndBufferedPaint");
    // The buffer is the value BeginBufferedPaint returned, and updateTarget is handed on
    // unchanged.
    return entry ? (*entry)(buffer, updateTarget) : qeUnboundResult;
}

int32_t BufferedPaintSetAlpha(uintptr_t buffer, const TRect* rect, uint8_t alpha)
{
    const auto* entry = Entry<TBufferedPaintSetAlpha>("BufferedPaintSetAlpha");
    // The rectangle is passed as a pointer, null included, so what null covers is up to the bound
    // entry.
    return entry ? (*entry)(buffer, rect, alpha) : qeUnboundResult;
}
