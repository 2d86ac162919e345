/*
 * Answers theme queries with fixed values or values from shared tables, and paints in flat
 * colours. Painting calls and most queries append a line of text to one list first, so the log
 * keeps the order in which controls asked; the two metric lookups leave no line. The tables,
 * counters and log are function-local statics handed out by reference, so all themes of this class
 * share them and a change made by one test lasts into the next. Item states and rectangles pass
 * through two formatting helpers, which keeps their text the same in every log line.
 */
#include "RecordingTheme.h"

#include "report/toolbar/ppWKVUtils.h"
#include "platform/graphics/TextDraw.h"
#include "platform/ui/ImgList.h"

#include <QStringList>

#include <map>

namespace {

// Distinct colours per part, so screenshots show which call painted where.
constexpr TColor ButtonFace = 0xE0C8A0, ButtonPushed = 0x9060C0, ButtonHot = 0x60C0F0, ViewColor = 0xF0F0E8,
                 DockColor = 0xC0D8C0, FrameColor = 0x806040, StatusColor = 0xD8D0F0;

} // namespace

// Logs the name it was given, so a test can tell which theme was made even when several share the
// list.
TRecordingTheme::TRecordingTheme(const QString& aName) : TppWKVTheme(aName)
{
    ++Created();
    Record("Create " + aName);
}

// The base part is still intact while this body runs, so GetName() can still be read here.
// Created() less Freed() gives the themes still alive: 3 made and 1 freed leaves 2.
TRecordingTheme::~TRecordingTheme()
{
    ++Freed();
    Record("Destroy " + GetName());
}

// Built on the first call, so a theme can log however early it is made. Lines stay after their
// theme is freed, until a caller clears the list through the reference.
QStringList& TRecordingTheme::Log()
{
    static QStringList log;
    return log;
}

// The defaults are copied in once, on the first call. A test that changes an entry has to assign
// DefaultIntegerMetrics() back, or later tests see its value.
std::map<int32_t, int32_t>& TRecordingTheme::IntegerMetrics()
{
    static std::map<int32_t, int32_t> metrics = DefaultIntegerMetrics();
    return metrics;
}

// Returns a fresh map on each call, so edits made through IntegerMetrics() never reach the
// defaults.
std::map<int32_t, int32_t> TRecordingTheme::DefaultIntegerMetrics()
{
    return {{TMI_SPLITBTN_ARROWWIDTH, 12}, {TMI_DROPDOWN_ARROWWIDTH, 8}, {TMI_DROPDOWN_ARROWMARGIN, 2},
            {TMI_MENU_IMGTEXTSPACE, 4},   {TMI_MENU_LCAPTIONMARGIN, 4}, {TMI_MENU_RCAPTIONMARGIN, 4},
            {TMI_MENU_SEPARATORSIZE, 7},  {TMI_TLBR_SEPARATORSIZE, 6},  {TMI_EDIT_FRAMEWIDTH, 1},
            {TMI_EDIT_TEXTMARGINHORZ, 2}, {TMI_EDIT_TEXTMARGINVERT, 1},  {TMI_EDIT_BTNWIDTH, 12},
            {TMI_EDIT_MENURIGHTINDENT, 0}};
}

// Starts empty, which makes every boolean metric false until a test enters one.
std::map<int32_t, bool>& TRecordingTheme::BooleanMetrics()
{
    static std::map<int32_t, bool> metrics;
    return metrics;
}

int32_t& TRecordingTheme::ShadowType()
{
    static int32_t type = SHADOW_NONE;
    return type;
}

TColor& TRecordingTheme::ViewColorAnswer()
{
    static TColor color = ViewColor;
    return color;
}

// Only views of the floating kind get this border; GetViewBorder answers constants for the others.
TPoint& TRecordingTheme::FloatingBorder()
{
    static TPoint border{3, 3};
    return border;
}

int32_t& TRecordingTheme::Created()
{
    static int32_t count = 0;
    return count;
}

int32_t& TRecordingTheme::Freed()
{
    static int32_t count = 0;
    return count;
}

// Lines of several themes interleave in call order. Only the Create, Destroy and Message lines
// carry the theme's name.
void TRecordingTheme::Record(const QString& call) { Log().append(call); }

// Gives the four edges, not a size: a rectangle at 10,20 that is 30 wide and 40 high reads
// "(10,20,40,60)".
QString DescribeRect(const TRect& r)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// The view type and options are present in each description; the rest appears only when set, in
// this fixed order. ViewType 4097 with options 33, enabled and selected, gives "ViewType=0x1001
// Options=0x21 Enabled Selected". Tests that compare whole lines depend on the order and the
// spacing.
QString DescribeItemInfo(const TppWKVItemInfo& info)
{
    QString s = QStringLiteral("ViewType=0x%1 Options=0x%2").arg(info.ViewType, 0, 16).arg(info.ItemOptions, 0, 16);
    if (info.Enabled)
        s += " Enabled";
    if (info.Pushed)
        s += " Pushed";
    if (info.HoverKind != hkNone)
        s += QStringLiteral(" Hover=%1").arg(static_cast<int>(info.HoverKind));
    if (info.Selected)
        s += " Selected";
    if (info.ImageShown)
        s += QStringLiteral(" Image=%1x%2").arg(info.ImageWidth).arg(info.ImageHeight);
    if (info.IsVertical)
        s += " Vertical";
    if (info.ComboPart != cpNone)
        s += QStringLiteral(" Combo=%1").arg(static_cast<int>(info.ComboPart));
    if (info.IsPopupParent)
        s += " PopupParent";
    // A margin of zero leaves no trace in the text, like a flag that is off.
    if (info.PopupMargin)
        s += QStringLiteral(" PopupMargin=%1").arg(info.PopupMargin);
    return s;
}

TPoint TRecordingTheme::GetImageOffset(TCanvas&, const TppWKVItemInfo& itemInfo, TCustomImageList*)
{
    Record("GetImageOffset " + DescribeItemInfo(itemInfo));
    return {0, 0};
}

TColor TRecordingTheme::GetItemColor(const TppWKVItemInfo& itemInfo)
{
    Record("GetItemColor " + DescribeItemInfo(itemInfo));
    return ButtonFace;
}

TColor TRecordingTheme::GetItemTextColor(const TppWKVItemInfo& itemInfo)
{
    Record("GetItemTextColor " + DescribeItemInfo(itemInfo));
    return itemInfo.Enabled ? clBlack : clGray;
}

TColor TRecordingTheme::GetItemImageBackground(const TppWKVItemInfo& itemInfo)
{
    Record("GetItemImageBackground " + DescribeItemInfo(itemInfo));
    return clNone;
}

// Overwrites whatever the caller had in margins with zeros, whichever ID is asked for.
void TRecordingTheme::GetMargins(int32_t marginID, TppWKVMargins& margins)
{
    Record(QStringLiteral("GetMargins %1").arg(marginID));
    margins = {};
}

int32_t TRecordingTheme::GetPopupShadowType()
{
    Record("GetPopupShadowType");
    return ShadowType();
}

void TRecordingTheme::GetViewBorder(int32_t viewType, TPoint& border)
{
    Record(QStringLiteral("GetViewBorder 0x%1").arg(viewType, 0, 16));
    // Floating is tested first, so a view type that matches both kinds gets the floating border.
    // With the default table the answers are 3, 2 and 1 pixels.
    border = IsViewOfKind(viewType, VIEW_FLOATING) ? FloatingBorder() : IsViewOfKind(viewType, VIEW_POPUP) ? TPoint{2, 2}
                                                                                                       : TPoint{1, 1};
}

// The view type reaches the log only; every kind of view gets the same colour.
TColor TRecordingTheme::GetViewColor(int32_t viewType)
{
    Record(QStringLiteral("GetViewColor 0x%1").arg(viewType, 0, 16));
    return ViewColorAnswer();
}

void TRecordingTheme::GetViewMargins(int32_t viewType, TppWKVMargins& margins)
{
    Record(QStringLiteral("GetViewMargins 0x%1").arg(viewType, 0, 16));
    margins = {1, 1, 1, 1};
}

void TRecordingTheme::PaintBackgnd(TCanvas& canvas, const TRect& aDockRect, const TRect& aRect, const TRect&,
                                   TColor aColor, bool transparent, int32_t aViewType)
{
    Record(QStringLiteral("PaintBackgnd dock=%1 rect=%2 color=%3 transparent=%4 view=0x%5")
               .arg(DescribeRect(aDockRect), DescribeRect(aRect))
               .arg(aColor, 0, 16)
               .arg(transparent)
               .arg(aViewType, 0, 16));
    // A transparent background is logged with its colour but not filled, so what lies beneath
    // stays visible. The clip rectangle is neither logged nor applied.
    if (!transparent)
        FillRectColor(canvas, aRect, aColor);
}

void TRecordingTheme::PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    Record("PaintButton " + DescribeRect(aRect) + " " + DescribeItemInfo(itemInfo));
    // Pushed wins over hover, so a button that is both shows the pushed colour. Only hkMouseHover
    // counts as hot here; other hover kinds get clNone and therefore no frame.
    const TColor face = itemInfo.Pushed ? ButtonPushed : itemInfo.HoverKind == hkMouseHover ? ButtonHot : clNone;
    FillRectColor(canvas, aRect, face);
    if (face != clNone) {
        TRect frame = aRect;
        FrameRectColor(canvas, frame, FrameColor, false);
    }
}

void TRecordingTheme::PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo,
                                   const QString& aCaption, uint32_t aFormat, bool rotated)
{
    Record(QStringLiteral("PaintCaption %1 \"%2\" flags=0x%3 rotated=%4 %5")
               .arg(DescribeRect(aRect), aCaption)
               .arg(aFormat, 0, 16)
               .arg(rotated)
               .arg(DescribeItemInfo(itemInfo)));
    // DrawText works on a copy, so nothing it does to the rectangle can reach the caller. The
    // rotated flag goes to the log only and does not change the drawing.
    TRect r = aRect;
    // With a clear brush the text leaves the background painted before it in place.
    canvas.GetBrush()->SetStyle(bsClear);
    DrawText(canvas, aCaption, r, aFormat);
}

void TRecordingTheme::PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    Record("PaintCheckMark " + DescribeRect(aRect) + " " + DescribeItemInfo(itemInfo));
    // A single stroke stands for the mark: in a rectangle (0,0,16,16) it runs from (3,8) to
    // (13,3).
    DrawLineColor(canvas, aRect.Left + 3, aRect.Top + aRect.Height() / 2, aRect.Right - 3, aRect.Top + 3, clBlack);
}

void TRecordingTheme::PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    Record("PaintChevron " + DescribeRect(aRect) + " " + DescribeItemInfo(itemInfo));
    FillRectColor(canvas, aRect, FrameColor);
}

void TRecordingTheme::PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                     const TppWKVEditInfo& editInfo)
{
    Record(QStringLiteral("PaintEditFrame %1 left=%2 right=%3 %4")
               .arg(DescribeRect(aRect))
               .arg(editInfo.LeftBtnWidth)
               .arg(editInfo.RightBtnWidth)
               .arg(DescribeItemInfo(itemInfo)));
    TRect frame = aRect;
    FrameRectColor(canvas, frame, FrameColor, false);
}

void TRecordingTheme::PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                      TppWKVEditBtnInfo& buttonInfo)
{
    Record(QStringLiteral("PaintEditButton %1 type=%2 state=%3 %4")
               .arg(DescribeRect(aRect))
               .arg(buttonInfo.ButtonType)
               .arg(buttonInfo.ButtonState)
               .arg(DescribeItemInfo(itemInfo)));
    FillRectColor(canvas, aRect, ButtonFace);
}

void TRecordingTheme::PaintDock(TCanvas& canvas, const TRect& clientRect, const TRect& dockRect, int32_t dockPosition)
{
    Record(QStringLiteral("PaintDock %1 %2 position=%3")
               .arg(DescribeRect(clientRect), DescribeRect(dockRect))
               .arg(dockPosition));
    FillGradientRect(canvas, clientRect, DockColor, 0, ViewColor);
}

// Logged without painting, so a screenshot shows what was there before the call.
void TRecordingTheme::PaintDockPanelNCArea(TCanvas&, TRect& r, const TppWKVDockPanelInfo&)
{
    Record("PaintDockPanelNCArea " + DescribeRect(r));
}

void TRecordingTheme::PaintDropDownArrow(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    Record("PaintDropDownArrow " + DescribeRect(aRect) + " " + DescribeItemInfo(itemInfo));
    const int32_t x = (aRect.Left + aRect.Right) / 2;
    const int32_t y = (aRect.Top + aRect.Bottom) / 2;
    // A small triangle pointing down around the centre: for (0,0,10,20) the centre is (5,10) and
    // the corners are (3,9), (7,9) and (5,11).
    PolygonColor(canvas, {{x - 2, y - 1}, {x + 2, y - 1}, {x, y + 1}}, clBlack, clBlack);
}

void TRecordingTheme::PaintFloatingBorder(TCanvas& canvas, const TRect& aRect, const TppWKVWindowInfo& windowInfo)
{
    Record(QStringLiteral("PaintFloatingBorder %1 part=%2 close=%3 active=%4 \"%5\"")
               .arg(DescribeRect(aRect))
               .arg(windowInfo.RedrawPart)
               .arg(windowInfo.CloseButtonState)
               .arg(windowInfo.Active)
               .arg(windowInfo.Caption));
    TRect frame = aRect;
    FrameRectColor(canvas, frame, FrameColor, false);
}

void TRecordingTheme::PaintFrame(TCanvas&, const TRect& aRect, const TppWKVItemInfo&)
{
    Record("PaintFrame " + DescribeRect(aRect));
}

void TRecordingTheme::PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                 TCustomImageList* imageList, int32_t imageIndex)
{
    Record(QStringLiteral("PaintImage %1 index=%2 %3").arg(DescribeRect(aRect)).arg(imageIndex).arg(DescribeItemInfo(itemInfo)));
    // The call is logged even without an image list; only the drawing is skipped.
    if (imageList)
        imageList->Draw(canvas, aRect.Left, aRect.Top, imageIndex, itemInfo.Enabled);
}

void TRecordingTheme::PaintMDIButton(TCanvas&, TRect& aRect, const TppWKVItemInfo&, uint32_t buttonKind)
{
    Record(QStringLiteral("PaintMDIButton %1 %2").arg(DescribeRect(aRect)).arg(buttonKind));
}

void TRecordingTheme::PaintMenuItem(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo)
{
    Record("PaintMenuItem " + DescribeRect(aRect) + " " + DescribeItemInfo(itemInfo));
    // Any hover kind turns the item hot, unlike PaintButton, which accepts mouse hover alone.
    FillRectColor(canvas, aRect, itemInfo.HoverKind != hkNone ? ButtonHot : ViewColor);
}

void TRecordingTheme::PaintMenuItemFrame(TCanvas&, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    Record("PaintMenuItemFrame " + DescribeRect(aRect) + " " + DescribeItemInfo(itemInfo));
}

void TRecordingTheme::PaintPageScrollButton(TCanvas& canvas, const TRect& aRect, int32_t buttonType, bool hot)
{
    Record(QStringLiteral("PaintPageScrollButton %1 %2 hot=%3").arg(DescribeRect(aRect)).arg(buttonType).arg(hot));
    FillRectColor(canvas, aRect, hot ? ButtonHot : ButtonFace);
}

void TRecordingTheme::PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo)
{
    Record(QStringLiteral("PaintPopupNCArea %1 parent=%2 view=0x%3")
               .arg(DescribeRect(r), DescribeRect(popupInfo.ParentRect))
               .arg(popupInfo.ViewType, 0, 16));
    TRect frame = r;
    FrameRectColor(canvas, frame, FrameColor, false);
}

void TRecordingTheme::PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo, bool horizontal,
                                     bool lineSeparator)
{
    Record(QStringLiteral("PaintSeparator %1 horizontal=%2 line=%3 %4")
               .arg(DescribeRect(aRect))
               .arg(horizontal)
               .arg(lineSeparator)
               .arg(DescribeItemInfo(itemInfo)));
    // Only the horizontal flag picks the direction; lineSeparator is just logged. A horizontal
    // separator in (0,0,100,7) is drawn at height 3, from 0 to 100.
    if (horizontal)
        DrawLineColor(canvas, aRect.Left, (aRect.Top + aRect.Bottom) / 2, aRect.Right, (aRect.Top + aRect.Bottom) / 2,
                      FrameColor);
    else
        DrawLineColor(canvas, (aRect.Left + aRect.Right) / 2, aRect.Top, (aRect.Left + aRect.Right) / 2, aRect.Bottom,
                      FrameColor);
}

void TRecordingTheme::PaintToolbarNCArea(TCanvas& canvas, TRect& r, const TppWKVToolbarInfo& windowInfo)
{
    Record(QStringLiteral("PaintToolbarNCArea %1 close=%2 drag=%3 vertical=%4")
               .arg(DescribeRect(r))
               .arg(windowInfo.CloseButtonState)
               .arg(windowInfo.AllowDrag)
               .arg(windowInfo.IsVertical));
    // The rectangle came by non-const reference, so the frame is drawn from a copy and the
    // caller's stays as it was.
    TRect frame = r;
    FrameRectColor(canvas, frame, FrameColor, false);
}

void TRecordingTheme::PaintFrameControl(TCanvas&, TRect& r, int32_t kind, int32_t state, void*)
{
    Record(QStringLiteral("PaintFrameControl %1 %2 %3").arg(DescribeRect(r)).arg(kind).arg(state));
}

void TRecordingTheme::PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part)
{
    Record(QStringLiteral("PaintStatusBar %1 part=%2").arg(DescribeRect(r)).arg(part));
    // Part 0 fills its rectangle, while any other part gets just an outline and keeps the fill
    // beneath it.
    if (part == 0) {
        FillRectColor(canvas, r, StatusColor);
    } else {
        TRect frame = r;
        FrameRectColor(canvas, frame, FrameColor, false);
    }
}

// An index missing from the table answers -1, which stays distinct from a metric set to 0. The
// lookup is not logged.
int32_t TRecordingTheme::GetIntegerMetrics(int32_t index)
{
    const auto it = IntegerMetrics().find(index);
    return it == IntegerMetrics().end() ? -1 : it->second;
}

bool TRecordingTheme::GetBooleanMetrics(int32_t index)
{
    // find() leaves the table as it is, where operator[] would add an entry for each index asked.
    const auto it = BooleanMetrics().find(index);
    return it != BooleanMetrics().end() && it->second;
}

// Logs the message number, its WParam as the phase and the theme's name. The message itself is not
// changed or passed to the base class.
void TRecordingTheme::WKVMessage(TMessage& message)
{
    Record(QStringLiteral("Message %1 phase=%2 of %3").arg(message.Msg).arg(message.WParam).arg(GetName()));
}
