#pragma once
// The layout of one view: which item viewers show and where. It works on
// sizes measured beforehand, so that trial layouts (another orientation or
// wrap length) and the real one share one routine that changes nothing but
// its result.
//
// Viewers flow along the main axis (vertical for a vertical view, horizontal
// otherwise), wrap at the wrap offset preferring separators, hide the least
// important ones behind a chevron when the view is too short, stack menu
// entries in a column, and a popup taller than its limit scrolls between two
// 19-pixel arrow bands.

#include "platform/core/TypInfo.h"
#include "platform/graphics/Region.h"

#include <cstdint>
#include <vector>

VELMIRA_ENUM(TppWKViewOrientation, uint8_t, wkvoHorizontal, wkvoVertical, wkvoFloating)

// What kind of item a viewer shows, as far as the layout cares.
VELMIRA_ENUM(TppWKLayoutKind, uint8_t, lkItem, lkSeparator, lkControl, lkEmbeddedGroup, lkChevron)

// Height of a popup's scroll-arrow band, and the thickness of a separator
// that breaks a line.
constexpr int32_t ppWKScrollArrowBand = 19;
constexpr int32_t ppWKLineBreakSize = 6;
// The size a view reports when it shows nothing.
constexpr int32_t ppWKMinViewWidth = 23;
constexpr int32_t ppWKMinViewHeight = 22;

struct TppWKLayoutInput {
    TppWKLayoutKind Kind = lkItem;
    // Whether the item may show at all (its Visible; for a control its
    // control sits visible in the view's window; in a chevron popup only
    // what the toolbar hides).
    bool Visible = true;
    int32_t Width = 0;
    int32_t Height = 0;
    // Laid out at toolbar size (the view is a toolbar, or wkoToolbarSize).
    bool ToolbarSize = true;
    bool SharesWidth = false;
    bool NoLineBreak = false;
    bool RightAlign = false;
    bool Stretch = false;
};

struct TppWKLayoutRecord {
    TRect R;
    bool Show = false;
    bool OffEdge = false;
    bool LineBreak = false;
    bool Clipped = false;
    bool SameWidth = false;

    friend bool operator==(const TppWKLayoutRecord&, const TppWKLayoutRecord&) = default;
};

struct TppWKLayoutParams {
    TppWKViewOrientation Orientation = wkvoHorizontal;
    bool IsToolbar = true;
    bool ChevronPopup = false;
    bool Customizing = false;
    int32_t WrapOffset = 0;
    int32_t ChevronOffset = 0;
    int32_t ChevronSize = 0;
    int32_t MaxHeight = 0;
    int32_t ScrollOffset = 0;
    // Left, top, right and bottom margins.
    TRect Margins;
    // The hide order for the chevron as viewer indexes, the most important
    // first; empty: the display order.
    std::vector<int32_t> Priority;
    // The size the content is at least (a docked toolbar's row thickness).
    TPoint MinTotalSize;
};

struct TppWKLayoutResult {
    std::vector<TppWKLayoutRecord> Records;
    TPoint BaseSize;
    TPoint TotalSize;
    int32_t WrappedLines = 1;
    // The length along the main axis the placed viewers reach, margins
    // included, before a wrapped layout widens to its wrap offset: every
    // wrap offset from this length up to the one given breaks the same lines.
    int32_t FlowLength = 0;
    int32_t ScrollOffset = 0;
    bool ShowUpArrow = false;
    bool ShowDownArrow = false;
    bool ChevronActive = false;
    // Something other than a control sits behind the chevron.
    bool ChevronHasItems = false;
};

TppWKLayoutResult ComputeLayout(const std::vector<TppWKLayoutInput>& items, const TppWKLayoutParams& params);
