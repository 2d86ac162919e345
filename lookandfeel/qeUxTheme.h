#pragma once
// The visual-styles library, bound by name at start: the platform's
// stand-in over the desktop's style, unless it is switched off, when the
// loader finds no library, nothing is bound, and every caller takes its
// classic road. A library given to the loader (tests give fakes) binds
// exactly as the platform's does.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Region.h"
#include "platform/ui/VisualStyles.h"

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

// A library's exports by name (the platform's stand-in, or a fake in tests).
using TqeLibraryExports = TLibraryExports;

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
// Buffered painting (0 and no canvas when not bound).
uintptr_t BeginBufferedPaint(TCanvas& target, const TRect& targetRect, TCanvas*& canvas);
int32_t EndBufferedPaint(uintptr_t buffer, bool updateTarget);
int32_t BufferedPaintSetAlpha(uintptr_t buffer, const TRect* rect, uint8_t alpha);
