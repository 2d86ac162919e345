/*
 * Forwards the toolbar framework's visual-style calls to functions looked up by name in the
 * platform's library table. Each method fetches its entry through Entry, calls it and, where the
 * function returns a status, turns that into a bool through Succeeds. The object holds a reference
 * to the table and no theme state, so handles from OpenThemeData are the caller's to pass back to
 * CloseThemeData.
 */
#include "report/toolbar/ppWKVPlatformStyles.h"

#include "platform/ui/VisualStyles.h"

namespace {

class TppWKVPlatformStyles : public IppWKVVisualStyles {
public:
    explicit TppWKVPlatformStyles(const TLibraryExports& library) : FLibrary(library) {}

    // Looked up with the type of IsThemeActive, so the table must store both functions under that
    // one type.
    bool IsAppThemed() override { return Entry<TIsThemeActive>("IsAppThemed")(); }
    bool IsThemeActive() override { return Entry<TIsThemeActive>("IsThemeActive")(); }
    TppWKVThemeHandle OpenThemeData(uintptr_t window, const QString& classList) override
    {
        return Entry<TOpenThemeData>("OpenThemeData")(window, classList);
    }
    void CloseThemeData(TppWKVThemeHandle theme) override { Entry<TCloseThemeData>("CloseThemeData")(theme); }
    void DrawThemeBackground(TppWKVThemeHandle theme, TCanvas& canvas, int32_t part, int32_t state,
                             const TRect& rect) override
    {
        // The last argument is the clip rectangle; null draws the whole of the given one.
        Entry<TDrawThemeBackground>("DrawThemeBackground")(theme, canvas, part, state, rect, nullptr);
    }
    bool GetThemeColor(TppWKVThemeHandle theme, int32_t part, int32_t state, int32_t property,
                       TColor& color) override
    {
        // The color is meaningful only when the answer is true, and the same goes for the other
        // methods that fill a reference and return a bool.
        return Succeeds(Entry<TGetThemeColor>("GetThemeColor")(theme, part, state, property, color));
    }
    bool GetThemePartSize(TppWKVThemeHandle theme, int32_t part, int32_t state, int32_t sizeKind,
                          TSize& size) override
    {
        return Succeeds(
            Entry<TGetThemePartSize>("GetThemePartSize")(theme, nullptr, part, state, nullptr, sizeKind, size));
    }
    bool GetThemeMargins(TppWKVThemeHandle theme, int32_t part, int32_t state, int32_t property,
                         TRect& margins) override
    {
        return Succeeds(
            Entry<TGetThemeMargins>("GetThemeMargins")(theme, nullptr, part, state, property, nullptr, margins));
    }
    bool GetThemeBackgroundContentRect(TppWKVThemeHandle theme, int32_t part, int32_t state, const TRect& bounding,
                                       TRect& content) override
    {
        return Succeeds(Entry<TGetThemeBackgroundContentRect>("GetThemeBackgroundContentRect")(
            theme, nullptr, part, state, bounding, content));
    }
    bool GetThemeBackgroundRegion(TppWKVThemeHandle theme, int32_t part, int32_t state, const TRect& rect,
                                  TRegion& region) override
    {
        return Succeeds(
            Entry<TGetThemeBackgroundRegion>("GetThemeBackgroundRegion")(theme, nullptr, part, state, rect, region));
    }
    bool GetCurrentThemeName(QString& fileName, QString& colorName, QString& sizeName) override
    {
        return Succeeds(Entry<TGetCurrentThemeName>("GetCurrentThemeName")(fileName, colorName, sizeName));
    }

private:
    template <class F> const F& Entry(const char* name) const
    {
        // The type must match the stored one exactly: any_cast converts nothing and raises
        // std::bad_any_cast for a different function type.
        return std::any_cast<const F&>(FLibrary.at(QString::fromLatin1(name)));
    }
    static bool Succeeds(int32_t result) { return result == VS_S_OK; }

    // Not owned: the table has to outlive this object and each shared pointer to it.
    const TLibraryExports& FLibrary;
};

} // namespace

std::shared_ptr<IppWKVVisualStyles> LoadPlatformVisualStyles()
{
    const TLibraryExports* library = VisualStylesLibrary();
    // A null result lets the caller see that no library is there, instead of failing at the first
    // lookup.
    return library ? std::make_shared<TppWKVPlatformStyles>(*library) : nullptr;
}
