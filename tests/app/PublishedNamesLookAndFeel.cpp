// The names the classes of the look-and-feel library answer to (PublishedNamesTest.cpp).

#include "tests/app/PublishedNames.h"

#include "lookandfeel/qaClasses.h"
#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qaGraphics.h"
#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qaScrollBar.h"

namespace {

// Names that the look-and-feel classes must keep published, held as constant data that the shared
// tests walk row by row. The function at the end hands the rows over, and they are joined with the
// other libraries' rows into one list. Each row is then checked alone: the name must be found on
// its class, a plain value must survive being written and read back, and an event must bind to a
// handler by name. The same name under several classes, such as Kind or OnChange, is a separate
// check for each. Failures are grouped by class name, so the class headings and the row order only
// help the reader.
const TNameRow LookAndFeelRows[] = {
    // TqaComponent
    {&TqaComponent::ClassInfo, "FakeComponentLink1", Published},
    {&TqaComponent::ClassInfo, "FakeComponentLink2", Published},
    {&TqaComponent::ClassInfo, "FakeComponentLink3", Published},
    // TqaImageInfoItem
    {&TqaImageInfoItem::ClassInfo, "Image", Published},
    {&TqaImageInfoItem::ClassInfo, "Mask", Published},
    {&TqaImageInfoItem::ClassInfo, "MaskColor", Published},
    // TqaImageList
    {&TqaImageList::ClassInfo, "BkColor", Published},
    {&TqaImageList::ClassInfo, "BlendColor", Published},
    {&TqaImageList::ClassInfo, "ColorDepth", Published},
    {&TqaImageList::ClassInfo, "CompressData", Published},
    {&TqaImageList::ClassInfo, "DrawingStyle", Published},
    {&TqaImageList::ClassInfo, "Height", Published},
    {&TqaImageList::ClassInfo, "ImageType", Published},
    {&TqaImageList::ClassInfo, "OnChange", Published},
    {&TqaImageList::ClassInfo, "ShareImages", Published},
    {&TqaImageList::ClassInfo, "Width", Published},
    // TqaLookAndFeel
    {&TqaLookAndFeel::ClassInfo, "AssignedValues", Published},
    {&TqaLookAndFeel::ClassInfo, "Kind", Published},
    {&TqaLookAndFeel::ClassInfo, "NativeStyle", Published},
    {&TqaLookAndFeel::ClassInfo, "SkinName", Published},
    // TqaLookAndFeelController
    {&TqaLookAndFeelController::ClassInfo, "Kind", Published},
    {&TqaLookAndFeelController::ClassInfo, "NativeStyle", Published},
    {&TqaLookAndFeelController::ClassInfo, "SkinName", Published},
    // TqaRect
    {&TqaRect::ClassInfo, "Bottom", Published},
    {&TqaRect::ClassInfo, "Left", Published},
    {&TqaRect::ClassInfo, "OnChange", Published},
    {&TqaRect::ClassInfo, "Right", Published},
    {&TqaRect::ClassInfo, "Top", Published},
    // TqaScrollBar
    {&TqaScrollBar::ClassInfo, "Align", Published},
    {&TqaScrollBar::ClassInfo, "Anchors", Published},
    {&TqaScrollBar::ClassInfo, "Constraints", Published},
    {&TqaScrollBar::ClassInfo, "Ctl3D", Published},
    {&TqaScrollBar::ClassInfo, "DragCursor", Published},
    {&TqaScrollBar::ClassInfo, "DragKind", Published},
    {&TqaScrollBar::ClassInfo, "DragMode", Published},
    {&TqaScrollBar::ClassInfo, "Enabled", Published},
    {&TqaScrollBar::ClassInfo, "Kind", Published},
    {&TqaScrollBar::ClassInfo, "LargeChange", Published},
    {&TqaScrollBar::ClassInfo, "LookAndFeel", Published},
    {&TqaScrollBar::ClassInfo, "Max", Published},
    {&TqaScrollBar::ClassInfo, "Min", Published},
    {&TqaScrollBar::ClassInfo, "OnChange", Published},
    {&TqaScrollBar::ClassInfo, "OnContextPopup", Published},
    {&TqaScrollBar::ClassInfo, "OnDragDrop", Published},
    {&TqaScrollBar::ClassInfo, "OnDragOver", Published},
    {&TqaScrollBar::ClassInfo, "OnEndDock", Published},
    {&TqaScrollBar::ClassInfo, "OnEndDrag", Published},
    {&TqaScrollBar::ClassInfo, "OnEnter", Published},
    {&TqaScrollBar::ClassInfo, "OnExit", Published},
    {&TqaScrollBar::ClassInfo, "OnKeyDown", Published},
    {&TqaScrollBar::ClassInfo, "OnKeyPress", Published},
    {&TqaScrollBar::ClassInfo, "OnKeyUp", Published},
    {&TqaScrollBar::ClassInfo, "OnMouseEnter", Published},
    {&TqaScrollBar::ClassInfo, "OnMouseLeave", Published},
    {&TqaScrollBar::ClassInfo, "OnMouseWheel", Published},
    {&TqaScrollBar::ClassInfo, "OnMouseWheelDown", Published},
    {&TqaScrollBar::ClassInfo, "OnMouseWheelUp", Published},
    {&TqaScrollBar::ClassInfo, "OnScroll", Published},
    {&TqaScrollBar::ClassInfo, "OnStartDock", Published},
    {&TqaScrollBar::ClassInfo, "OnStartDrag", Published},
    {&TqaScrollBar::ClassInfo, "PageSize", Published},
    {&TqaScrollBar::ClassInfo, "ParentCtl3D", Published},
    {&TqaScrollBar::ClassInfo, "ParentShowHint", Published},
    {&TqaScrollBar::ClassInfo, "PopupMenu", Published},
    {&TqaScrollBar::ClassInfo, "Position", Published},
    {&TqaScrollBar::ClassInfo, "ShowHint", Published},
    {&TqaScrollBar::ClassInfo, "SmallChange", Published},
    {&TqaScrollBar::ClassInfo, "UnlimitedTracking", Published},
    {&TqaScrollBar::ClassInfo, "Visible", Published},
    // TqaTimer
    {&TqaTimer::ClassInfo, "Enabled", Published},
    {&TqaTimer::ClassInfo, "Interval", Published},
    {&TqaTimer::ClassInfo, "OnTimer", Published},
};

} // namespace

// What a row goes through depends on the property's kind, not on the table. For an integer
// property that starts at 0, the store test tries 1, -1 and 7, and keeps the first value that the
// class accepts, stores and does not declare as its default. A property that holds an object gets
// only the lookup, as a definition cannot give it a plain value here.
std::span<const TNameRow> LookAndFeelNameRows()
{
    // The span points into the array and copies nothing, which holds because the array lives as
    // long as the program. The test's joined list copies the rows but still shares their Name
    // pointers, so names must stay string literals or other text that lasts as long.
    return LookAndFeelRows;
}
