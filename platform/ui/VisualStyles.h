#pragma once
// The visual-styles library of this platform and its desktop composition,
// in the form a program binds them: a table of entry points by name. The
// entry points answer over the running desktop's QStyle (Fusion when the
// desktop sets none) and its palette: a theme class opens to a handle, each
// part and state the callers know is drawn with the matching QStyle
// primitive or control element, and colours, sizes and margins come from the
// style's palette and pixel metrics. A part the class does not have answers
// E_INVALIDARG, a property it does not have E_PROP_ID_UNSUPPORTED, as the
// library documents.
//
// Buffered painting (BufferedPaint.h) is among the entry points.
//
// Composition is on exactly when an X compositing manager runs.
//
// The environment variable VELMIRA_VISUAL_STYLES=off turns both off: the
// library is then not there, and every caller takes its classic road.
//
// A change of the application's style or palette reaches every hidden
// message window as WM_THEMECHANGED, once the event loop runs.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Region.h"

#include <QString>

#include <any>
#include <cstdint>
#include <functional>
#include <map>

// Result codes of the library's calls.
constexpr int32_t VS_S_OK = 0;
constexpr int32_t VS_E_INVALIDARG = int32_t(0x80070057);
constexpr int32_t VS_E_HANDLE = int32_t(0x80070006);
constexpr int32_t VS_E_PROP_ID_UNSUPPORTED = int32_t(0x80070490);

// The entry points, with their types.
using TOpenThemeData = std::function<uintptr_t(uintptr_t window, const QString& classList)>;
using TCloseThemeData = std::function<int32_t(uintptr_t theme)>;
using TIsThemeActive = std::function<bool()>;
using TIsThemePartDefined = std::function<bool(uintptr_t theme, int32_t part, int32_t state)>;
using TDrawThemeBackground = std::function<int32_t(uintptr_t theme, TCanvas& dc, int32_t part, int32_t state,
                                                   const TRect& rect, const TRect* clipRect)>;
using TDrawThemeEdge = std::function<int32_t(uintptr_t theme, TCanvas& dc, int32_t part, int32_t state,
                                             const TRect& destRect, uint32_t edge, uint32_t flags,
                                             TRect* contentRect)>;
using TDrawThemeText = std::function<int32_t(uintptr_t theme, TCanvas& dc, int32_t part, int32_t state,
                                             const QString& text, int32_t charCount, uint32_t flags,
                                             uint32_t flags2, const TRect& rect)>;
using TGetThemeBackgroundContentRect = std::function<int32_t(uintptr_t theme, TCanvas* dc, int32_t part,
                                                             int32_t state, const TRect& bounding, TRect& content)>;
using TGetThemePartSize = std::function<int32_t(uintptr_t theme, TCanvas* dc, int32_t part, int32_t state,
                                                const TRect* rect, int32_t sizeKind, TSize& size)>;
// Margins as left width, top height, right width, bottom height.
using TGetThemeMargins = std::function<int32_t(uintptr_t theme, TCanvas* dc, int32_t part, int32_t state,
                                               int32_t property, const TRect* rect, TRect& margins)>;
// The region the part covers when drawn over the rectangle.
using TGetThemeBackgroundRegion = std::function<int32_t(uintptr_t theme, TCanvas* dc, int32_t part,
                                                        int32_t state, const TRect& rect, TRegion& region)>;
using TGetThemeColor =
    std::function<int32_t(uintptr_t theme, int32_t part, int32_t state, int32_t property, TColor& color)>;
// The style's file path, colour name and size name.
using TGetCurrentThemeName = std::function<int32_t(QString& fileName, QString& colorName, QString& sizeName)>;
using TDrawThemeParentBackground = std::function<int32_t(uintptr_t window, TCanvas& dc, const TRect* rect)>;
// The composition query: its result code and the flag it fills.
using TDwmIsCompositionEnabled = std::function<int32_t(bool& enabled)>;

// A library's exports by name; each value holds the std::function type of
// its entry above.
using TLibraryExports = std::map<QString, std::any>;

// Whether the stand-ins are switched on (VELMIRA_VISUAL_STYLES is not "off").
bool VisualStylesSwitchedOn();
// The visual-styles library, or null when switched off.
const TLibraryExports* VisualStylesLibrary();
// The composition library, or null when switched off.
const TLibraryExports* DesktopCompositionLibrary();
// The library itself, whatever the switch says (tests turn it on this way).
const TLibraryExports& VisualStylesExports();
const TLibraryExports& DesktopCompositionExports();
