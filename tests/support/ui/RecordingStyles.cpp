/*
 * Fills a table of theme entry points with lambdas that answer from the recorder's own state.
 * Opening gives out a handle for a class, drawing looks that class up and adds to Calls, and
 * closing forgets the handle. The lambdas hold the recorder's address, so it must stay in place
 * while the table is in use. The scopes below swap the style services or an environment value and
 * undo that in their destructors.
 */
#include "tests/support/ui/RecordingStyles.h"

namespace UiTest {

TRecordingStyles::TRecordingStyles()
{
    FExports[QStringLiteral("OpenThemeData")] = TOpenThemeData([this](uintptr_t, const QString& classList) {
        ++OpenThemes;
        FThemes[FNext] = classList;
        // Handles count up from 700 and are not reused, so a closed one cannot pass for a later
        // theme.
        return FNext++;
    });
    FExports[QStringLiteral("CloseThemeData")] = TCloseThemeData([this](uintptr_t theme) {
        // Counted before the handle is checked: one open and two closes leave -1.
        --OpenThemes;
        return FThemes.erase(theme) ? VS_S_OK : VS_E_HANDLE;
    });
    FExports[QStringLiteral("IsThemeActive")] = TIsThemeActive([this] { return Active; });
    FExports[QStringLiteral("IsAppThemed")] = TIsThemeActive([] { return true; });
    FExports[QStringLiteral("DrawThemeBackground")] = TDrawThemeBackground(
        [this](uintptr_t theme, TCanvas& dc, int32_t part, int32_t state, const TRect& rect, const TRect* clip) {
            Calls.push_back({QStringLiteral("DrawThemeBackground"), FThemes[theme], part, state, rect, {}, 0, 0});
            // The clip limits this fill alone; the call list keeps the whole rectangle.
            const int32_t saved = dc.SaveDC();
            if (clip)
                dc.IntersectClipRect(*clip);
            dc.FillSolidRect(rect, PartColor(part, state));
            dc.RestoreDC(saved);
            return VS_S_OK;
        });
    FExports[QStringLiteral("DrawThemeText")] =
        TDrawThemeText([this](uintptr_t theme, TCanvas&, int32_t part, int32_t state, const QString& text, int32_t,
                              uint32_t flags, uint32_t, const TRect& rect) {
            Calls.push_back({QStringLiteral("DrawThemeText"), FThemes[theme], part, state, rect, text, flags, 0});
            return VS_S_OK;
        });
    FExports[QStringLiteral("DrawThemeParentBackground")] =
        TDrawThemeParentBackground([this](uintptr_t window, TCanvas& dc, const TRect* rect) {
            const TRect r = rect ? *rect : TRect();
            Calls.push_back({QStringLiteral("DrawThemeParentBackground"), {}, -1, 0, r, {}, 0, window});
            dc.FillSolidRect(r, PartColor(-1, 0));
            return VS_S_OK;
        });
}

TColor TRecordingStyles::PartColor(int32_t part, int32_t state)
{
    // One is added because the parent background is part -1: it gets red 0x20, while part 1 in
    // state 2 gets red 0x80 and green 0x50.
    return RGB(0x20 + 0x30 * (part + 1), 0x10 + 0x20 * state, 0x90);
}

std::vector<TStyleCall> TRecordingStyles::CallsOf(const QString& entry) const
{
    std::vector<TStyleCall> calls;
    for (const TStyleCall& call : Calls)
        if (call.Entry == entry)
            calls.push_back(call);
    return calls;
}

TStyleServicesScope::TStyleServicesScope(const TLibraryExports* library)
{
    SetStyleServices(std::make_unique<TCustomStyleServices>(library));
}

TStyleServicesScope::~TStyleServicesScope()
{
    SetStyleServices(nullptr);
}

TVisualStylesSwitch::TVisualStylesSwitch(const char* value) : FOld(qgetenv("VELMIRA_VISUAL_STYLES"))
{
    qputenv("VELMIRA_VISUAL_STYLES", value);
}

TVisualStylesSwitch::~TVisualStylesSwitch()
{
    // Null means it was unset; a variable set to nothing is put back as empty.
    if (FOld.isNull())
        qunsetenv("VELMIRA_VISUAL_STYLES");
    else
        qputenv("VELMIRA_VISUAL_STYLES", FOld);
}

} // namespace UiTest
