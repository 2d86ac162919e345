#pragma once
// The geometry of dragging a toolbar: where the dragged window's rectangle
// goes under the cursor, which docks catch it, and which row of a dock a
// rectangle asks for; and the outline a drag shows when it does not move
// the toolbar live.

#include "platform/graphics/Region.h"

#include <memory>

class TWinControl;

#include <cstdint>
#include <vector>

// Where the toolbar was grabbed: the point in its outer window and that
// window's width - 1 and height - 1.
struct TppWKGrab {
    TPoint Point;
    int32_t RefWidth = 1;
    int32_t RefHeight = 1;
};

// The rectangle of the given size placed so that the grab point keeps its
// relative place under the cursor.
TRect DragRectFor(const TPoint& cursor, const TPoint& size, const TppWKGrab& grab);

// Whether a dock catches the cursor: its screen rectangle enlarged by 3
// pixels, extended by 25 pixels split between its two sides by the grab
// point (also above and below for a horizontal dock), and meeting the drag
// rectangle.
bool DockCatches(const TRect& dockRect, bool verticalDock, const TppWKGrab& grab, const TPoint& cursor,
                 const TRect& dragRect);

struct TppWKDragRow {
    int32_t Thickness = 0;
    bool FullSize = false;
};

// The row a rectangle's middle (across the rows, relative to the dock)
// asks for: a row whose outer quarters (halves for full-size rows or
// windows) open a new row before or after it. insertBefore tells that a
// new row opens before the answered one.
int32_t RowAtMiddle(const std::vector<TppWKDragRow>& rows, int32_t middle, bool windowFullSize, bool& insertBefore);

// The outline of where a dragged or sized toolbar would go: a halftone
// frame in a frameless top-level window of its own above everything (no
// drawing on the desktop here), shown only through the frame's pixels.
class TppWKDragOutline {
public:
    TppWKDragOutline();
    ~TppWKDragOutline();
    TppWKDragOutline(const TppWKDragOutline&) = delete;
    TppWKDragOutline& operator=(const TppWKDragOutline&) = delete;

    // The frame around the rectangle (screen coordinates), thickness pixels
    // wide; an empty rectangle hides it.
    void MoveTo(const TRect& rect, int32_t thickness);
    const TRect& GetRect() const { return FRect; }
    int32_t GetThickness() const { return FThickness; }
    // The window that shows it (for looking at it).
    TWinControl* Window() const;

private:
    class TOutlineWindow;
    std::unique_ptr<TOutlineWindow> FWindow;
    TRect FRect;
    int32_t FThickness = 0;
};
