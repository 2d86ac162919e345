#pragma once
// The visual-styles library, bound by name at start. There is none on this
// platform: the loader finds no library, nothing is bound, and every caller
// takes its classic road. The bindings stay a table the loader fills from a
// library's exports, so a library given to the loader (tests give fakes)
// binds exactly as the real one would.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Region.h"

#include <QString>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

using TqeThemeHandle = uintptr_t;
using TqeWindowHandle = uintptr_t;
// What a wrapper answers when its entry point is not bound.
constexpr int32_t qeUnboundResult = int32_t(0x80004005); // E_FAIL

// The entry points the wrappers call, with their types.
using TOpenThemeData = std::function<TqeThemeHandle(TqeWindowHandle window, const QString& classList)>;
using TCloseThemeData = std::function<int32_t(TqeThemeHandle theme)>;
using TIsThemeActive = std::function<bool()>;
using TDrawThemeBackground = std::function<int32_t(TqeThemeHandle theme, TCanvas& dc, int32_t part, int32_t state,
                                                   const TRect& rect, const TRect* clipRect)>;
using TDrawThemeEdge = std::function<int32_t(TqeThemeHandle theme, TCanvas& dc, int32_t part, int32_t state,
                                             const TRect& destRect, uint32_t edge, uint32_t flags,
                                             TRect* contentRect)>;
using TDrawThemeText = std::function<int32_t(TqeThemeHandle theme, TCanvas& dc, int32_t part, int32_t state,
                                             const QString& text, int32_t charCount, uint32_t flags,
                                             uint32_t flags2, const TRect& rect)>;
using TGetThemeBackgroundContentRect = std::function<int32_t(TqeThemeHandle theme, TCanvas* dc, int32_t part,
                                                             int32_t state, const TRect& bounding, TRect& content)>;
using TGetThemePartSize = std::function<int32_t(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state,
                                                const TRect* rect, int32_t sizeKind, TSize& size)>;
// Margins as left width, top height, right width, bottom height.
using TGetThemeMargins = std::function<int32_t(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state,
                                               int32_t property, const TRect* rect, TRect& margins)>;
// The region the part covers when drawn over the rectangle.
using TGetThemeBackgroundRegion = std::function<int32_t(TqeThemeHandle theme, TCanvas* dc, int32_t part,
                                                        int32_t state, const TRect& rect, TRegion& region)>;
using TGetThemeColor =
    std::function<int32_t(TqeThemeHandle theme, int32_t part, int32_t state, int32_t property, TColor& color)>;
// The style's file path, colour name and size name.
using TGetCurrentThemeName = std::function<int32_t(QString& fileName, QString& colorName, QString& sizeName)>;
using TDrawThemeParentBackground = std::function<int32_t(TqeWindowHandle window, TCanvas& dc, const TRect* rect)>;

// A library's exports by name; each value holds the std::function type of
// its entry above. Names the library lacks are absent.
using TqeLibraryExports = std::map<QString, std::any>;

// The 52 names bound at start, in their order.
const std::vector<QString>& UxThemeEntryNames();
// Binds the names from the library (null: no library, as here) and answers
// whether a library was loaded.
bool LoadUxTheme(const TqeLibraryExports* library);
void UnloadUxTheme();
bool IsUxThemeLoaded();
// Whether the name was found when the library was loaded.
bool IsUxThemeEntryBound(const QString& name);

TqeThemeHandle OpenThemeData(TqeWindowHandle window, const QString& classList);
int32_t CloseThemeData(TqeThemeHandle theme);
// False without a call when not bound.
bool IsThemeActive();
int32_t DrawThemeBackground(TqeThemeHandle theme, TCanvas& dc, int32_t part, int32_t state, const TRect& rect,
                            const TRect* clipRect = nullptr);
int32_t DrawThemeEdge(TqeThemeHandle theme, TCanvas& dc, int32_t part, int32_t state, const TRect& destRect,
                      uint32_t edge, uint32_t flags, TRect* contentRect = nullptr);
int32_t DrawThemeText(TqeThemeHandle theme, TCanvas& dc, int32_t part, int32_t state, const QString& text,
                      int32_t charCount, uint32_t flags, uint32_t flags2, const TRect& rect);
int32_t GetThemeBackgroundContentRect(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state,
                                      const TRect& bounding, TRect& content);
int32_t GetThemePartSize(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state, const TRect* rect,
                         int32_t sizeKind, TSize& size);
int32_t GetThemeBackgroundRegion(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state, const TRect& rect,
                                 TRegion& region);
int32_t GetThemeColor(TqeThemeHandle theme, int32_t part, int32_t state, int32_t property, TColor& color);
int32_t GetThemeMargins(TqeThemeHandle theme, TCanvas* dc, int32_t part, int32_t state, int32_t property,
                        const TRect* rect, TRect& margins);
// Each name is cut to the 1023 characters a 1024-character buffer holds.
int32_t GetCurrentThemeName(QString& fileName, QString& colorName, QString& sizeName);
// The font selected into dc before the call is selected again afterwards,
// whatever the entry point did.
int32_t DrawThemeParentBackground(TqeWindowHandle window, TCanvas& dc, const TRect* rect);
