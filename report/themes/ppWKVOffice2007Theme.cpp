/*
 * Chooses a colour scheme for the Office 2007 look and paints toolbars, menus and buttons in it
 * with glossy gradients. One process-wide object keeps the user's choice and the scheme derived
 * from it; when the derived scheme changes, it is saved and handed to the current theme if that
 * belongs to this family. A theme takes the scheme over at construction and loads the matching
 * table row into its colour cache, which its painting methods then read. Two static fills make the
 * gloss, one for backgrounds and one for items. A click in the submenu sets the user's choice on
 * the shared object.
 */
#include "report/themes/ppWKVOffice2007Theme.h"

#include "report/foundation/ppIniStorage.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKV.h"
#include "report/toolbar/ppWKVUtils.h"

#include <algorithm>

namespace {

const QString SchemeSection = QStringLiteral("ThemeInfo");
const QString SchemeIdent = QStringLiteral("Office2007UserScheme");

// Dock, toolbar gradient, toolbar frame, separator, drag handle, embedded,
// popup, texts, hot frame, window frame, button bodies, hot menu item and
// MDI area.
constexpr TOffice2007SchemeTable SchemeTable = {{
    {{0xFFDBBF, 0xFFEFE3, 0xFFD3B1, 0xD99D6F, 0xFFDBBF, 0xC5C5C5, 0xFFFFFF, 0xD99D6F, 0xFFFFFF, 0xFFEFE3,
      0xFFFFFF, 0xDDDDDD, 0xF6F6F6, 0xCF9365, 0x000000, 0x8D8D8D, 0x3FABFF, 0xC9662A, 0x92CFFF, 0x69BDFF,
      0x3D97FC, 0x5EB8FF, 0xCCF5FF, 0x84DFFF, 0xFFEFE3, 0xF0BF99, 0xA2E7FF, 0xAE9990}},
    {{0xDDD4D0, 0xFAF4F3, 0xB59799, 0x947C7C, 0xFFDBBF, 0x8F6D6E, 0xFFFFFF, 0x755454, 0xFFFFFF, 0xFFEFE3,
      0xFFFFFF, 0xDDDDDD, 0xFFFAFD, 0x947C7C, 0x000000, 0x8D8D8D, 0x69BDFF, 0xC9662A, 0x3FABFF, 0x3FABFF,
      0xC2EEFF, 0x3E80FE, 0xCCF5FF, 0x7ADCFF, 0xFFEFE3, 0xC8B3B4, 0xA2E7FF, 0xAE9990}},
    {{0x535353, 0xD5D0CD, 0xA69C94, 0xA49991, 0xFFDBBF, 0xA49991, 0xFFFFFF, 0x433C37, 0xFFFFFF, 0xFFEFE3,
      0xFFFFFF, 0xDDDDDD, 0xF6F6F6, 0xA49991, 0x000000, 0x8D8D8D, 0x69BDFF, 0xC9662A, 0x3FABFF, 0x3FABFF,
      0xA2E7FF, 0x3FABFF, 0xCCF5FF, 0x7ADCFF, 0xFFEFE3, 0x7C7067, 0xA2E7FF, 0xAE9990}},
}};

// Of 40: how far the first half of a toolbar gradient goes, by scheme.
constexpr int32_t GradientFactors[4] = {8, 8, 25, 15};

// Fixed colours used beside the cached row: BlueMargin fills the menu margin in the Blue scheme,
// BlackStatusTop starts the status bar gradient in the Black one.
constexpr TColor GlassOutline = 0xC5C5C5, BlueMargin = 0xEEE7DD, BlackStatusTop = 0x808080;

constexpr int32_t TextPart = 0;

// The function-local static exists from its first use, so a reader can be installed at any point
// of start-up. It begins empty, which DetectColorScheme takes as no value.
TOffice12ThemeReader& Office12ThemeReader()
{
    static TOffice12ThemeReader reader;
    return reader;
}

// Colours are laid out as 0xBBGGRR, so shift 0 gives red, 8 green and 16 blue: 0xFFDBBF yields
// 0xBF, 0xDB and 0xFF.
int32_t Channel(TColor c, int32_t shift)
{
    return (c >> shift) & 0xFF;
}

// A rounded outline on a clear brush, the brush left as it was.
void RoundOutline(TCanvas& canvas, const TRect& r, TColor color)
{
    if (color == clNone || r.IsEmpty())
        return;
    TBrush* brush = canvas.GetBrush();
    const TBrushStyle style = brush->GetStyle();
    // Pen colour, style and width stay as set here; of the drawing tools, just the brush style is
    // put back.
    canvas.GetPen()->SetColor(color);
    canvas.GetPen()->SetStyle(psSolid);
    canvas.GetPen()->SetWidth(1);
    brush->SetStyle(bsClear);
    canvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, 4, 4);
    brush->SetStyle(style);
}

} // namespace

// ---------------------------------------------------------------------------
// The scheme

// Made while the first theme of the Office 2007 family is made: the stored
// choice is only read, never written back, so a settings folder that cannot
// be written cannot stop the theme from being made.
TppOffice2007Scheme::TppOffice2007Scheme()
{
    // The choice has to be read first, because EffectiveColorScheme works from FUserScheme.
    LoadUserScheme();
    FColorScheme = EffectiveColorScheme();
}

void TppOffice2007Scheme::SetUserScheme(TOffice2007UserScheme value)
{
    FUserScheme = value;
    UpdateColorScheme();
}

const TOffice2007SchemeTable& Office2007SchemeTable()
{
    return SchemeTable;
}

void SetOffice12ThemeReader(TOffice12ThemeReader reader)
{
    // Swapping the reader recomputes nothing: the scheme in force keeps its value until
    // UpdateColorScheme next runs.
    Office12ThemeReader() = std::move(reader);
}

TOffice2007Scheme TppOffice2007Scheme::DetectColorScheme()
{
    // The start value ends up as Blue in the return below. The condition tests whether the
    // std::function holds a target, because calling an empty one throws.
    int32_t theme = 1;
    if (const TOffice12ThemeReader& reader = Office12ThemeReader()) {
        // Only an integer value counts; text or bytes under that name are
        // taken as no value at all.
        const QVariant value = reader();
        // The type is checked before converting, since toLongLong would also turn the text "2"
        // into a number and select Silver.
        const int type = value.typeId();
        if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
            type == QMetaType::ULongLong)
            theme = static_cast<int32_t>(value.toLongLong());
    }
    return theme == 2 ? Office2007::osSilver : theme == 3 ? Office2007::osBlack : Office2007::osBlue;
}

void TppOffice2007Scheme::LoadUserScheme()
{
    std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
    // The range test keeps the cast to the enum valid: a stored 1 becomes Silver, a stored 7
    // becomes Adaptive.
    const int32_t stored = storage->ReadInteger(SchemeSection, SchemeIdent, Office2007::usAdaptive);
    ppFreeIniStorage(std::move(storage));
    FUserScheme = stored >= Office2007::usBlue && stored <= Office2007::usAdaptive
                      ? static_cast<TOffice2007UserScheme>(stored)
                      : Office2007::usAdaptive;
}

void TppOffice2007Scheme::SaveUserScheme()
{
    std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
    storage->WriteInteger(SchemeSection, SchemeIdent, FUserScheme);
    ppFreeIniStorageInPassing(std::move(storage));
}

TOffice2007Scheme TppOffice2007Scheme::EffectiveColorScheme() const
{
    // The cast relies on Blue, Silver and Black having the same numbers in both enums. Adaptive
    // must be handled before it, as its number 3 is osUnknown in the other enum.
    return FUserScheme == Office2007::usAdaptive ? DetectColorScheme() : static_cast<TOffice2007Scheme>(FUserScheme);
}

void TppOffice2007Scheme::UpdateColorScheme()
{
    const TOffice2007Scheme effective = EffectiveColorScheme();
    if (effective == FColorScheme)
        return;
    // Set before the theme is told, so that code asking the shared object during the recolouring
    // already gets the new scheme.
    FColorScheme = effective;
    SaveUserScheme();
    // The cast gives null when there is no current theme or it is of another family, and nothing
    // is recoloured then. An Office 2007 theme made later picks the scheme up in its constructor.
    if (auto* theme = dynamic_cast<TppWKVOffice2007ThemeBase*>(CurrentThemePainter()))
        theme->SetColorScheme(effective);
}

TppOffice2007Scheme& Office2007SchemeInstance()
{
    // Built on the first call, which reads the settings. A reader for the "Theme" value has to be
    // installed before that call if the first detection is to use it.
    static TppOffice2007Scheme scheme;
    return scheme;
}

// ---------------------------------------------------------------------------
// TppWKVOffice2007ThemeBase

void TppWKVOffice2007ThemeBase::SetColorScheme(TOffice2007Scheme value)
{
    // The member changes before the notification because LoadSchemeColors picks its row by
    // FColorScheme.
    FColorScheme = value;
    ColorSchemeChanged();
}

void TppWKVOffice2007ThemeBase::LoadSchemeColors(const TOffice2007SchemeTable& table, bool whitePopupParent)
{
    const bool known = FColorScheme < Office2007::osUnknown;
    // The known test keeps the table index within 0 to 2. For osUnknown, which is 3, a null row is
    // passed together with the fourth gradient factor, 15.
    LoadColorCache(known ? table[FColorScheme].data() : nullptr,
                   GradientFactors[std::min<int32_t>(FColorScheme, 3)]);
    // These whites replace entries of the loaded row, so they have to come after LoadColorCache.
    if (known && FColorScheme == Office2007::osBlack && !WKVSharedState().LowColorDisplay) {
        FColors.BtnItemColors[bisNormal][TextPart] = clWhite;
        if (whitePopupParent)
            FColors.BtnItemColors[bisPopupParent][TextPart] = clWhite;
    }
    // Runs last, so a handler sees the finished cache and its own changes are not overwritten
    // here.
    if (OnSetupColorCache)
        OnSetupColorCache(this);
}

void TppWKVOffice2007ThemeBase::PaintCaption(TCanvas& canvas, const TRect& aRect,
                                             const TppWKVItemInfo& itemInfo, const QString& aCaption,
                                             uint32_t aFormat, bool rotated)
{
    canvas.GetFont()->SetColor(ItemPartColor(itemInfo, ipText));
    PaintOfficeCaption(canvas, aRect, aCaption, aFormat, rotated);
}

void TppWKVOffice2007ThemeBase::PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part)
{
    if (part != 0) {
        TppWKVOffice2003Look::PaintStatusBar(canvas, r, part);
        return;
    }
    FillGlassBackground(canvas, r,
                        FColorScheme == Office2007::osBlack ? BlackStatusTop : FColors.ToolbarColor1,
                        FColors.DockColor);
}

void TppWKVOffice2007ThemeBase::FillGlassBackground(TCanvas& canvas, const TRect& r, TColor a, TColor b)
{
    const int32_t h = r.Bottom - r.Top;
    if (h <= 0 || r.Right <= r.Left)
        return;
    // For 24 rows the band is 24 / 4 = 6, for 49 it is 12, and from 50 on it stays 15. Under 4
    // rows it is 0, so the second fill covers the whole height.
    const int32_t band = h < 50 ? h / 4 : 15;
    FillVerticalGradient(canvas, TRect(r.Left, r.Top, r.Right, r.Top + band), a, b);
    FillVerticalGradient(canvas, TRect(r.Left, r.Top + band, r.Right, r.Bottom), b, a);
}

void TppWKVOffice2007ThemeBase::FillGlassGradient(TCanvas& canvas, const TRect& r, TColor c1, TColor c2,
                                                  bool vertical)
{
    if (c1 == clNone || c2 == clNone)
        return;
    const int32_t length = vertical ? r.Bottom - r.Top : r.Right - r.Left;
    const int32_t across = vertical ? r.Right - r.Left : r.Bottom - r.Top;
    // The strip is one pixel shorter than the rectangle: a rectangle of one
    // pixel or less along the gradient would make an empty or negative one.
    const int32_t n = length - 1;
    if (n <= 0 || across <= 0)
        return;
    // System colours are symbolic values, so they are resolved before Channel takes them apart.
    c1 = ColorToRGB(c1);
    c2 = ColorToRGB(c2);
    int32_t x[3];
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t a = Channel(c1, 8 * k), b = Channel(c2, 8 * k);
        // x is the colour beyond c1 that shapes the second half: two thirds further along the way
        // from c2. With c2 at 255 and c1 at 200 it is 255 - 55 * 15 / 9 = 164. If c2 has less red
        // than c1, x stays at c1 and the second half is flat.
        x[k] = Channel(c2, 0) < Channel(c1, 0) ? a : std::clamp(b + (a - b) * 15 / 9, 0, 255);
    }
    // With n = 1 the half m is 0, so the first branch below is not entered and nothing is divided
    // by zero.
    const int32_t m = n / 2;
    std::vector<TColor> strip(n);
    for (int32_t i = 0; i < n; ++i) {
        int32_t v[3];
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t a = Channel(c1, 8 * k), b = Channel(c2, 8 * k);
            // With n = 20, m = 10 and the values 255, 200 and 164, the first half falls from 255
            // to 206. The second then jumps to 182: a vertical fill climbs back to 198, a
            // horizontal one goes on down to 166. That jump is the edge of the gloss.
            v[k] = i < m      ? b + (a - b) * i / m
                   : vertical ? x[k] + (a - x[k]) * i / n
                              : a + (x[k] - a) * i / n;
        }
        strip[i] = RGB(v[0], v[1], v[2]);
    }
    // Stretched over the rectangle: its row (or column) j shows the strip's
    // pixel j * N div length.
    for (int32_t j = 0; j < length; ++j) {
        // For length 21 and n = 20, rows 0 and 1 both show pixel 0 and row 20 shows 400 / 21 = 19,
        // the last one. The index cannot reach n because n is smaller than length.
        const TColor color = strip[j * n / length];
        const TRect band = vertical ? TRect(r.Left, r.Top + j, r.Right, r.Top + j + 1)
                                    : TRect(r.Left + j, r.Top, r.Left + j + 1, r.Bottom);
        FillRectColor(canvas, band, color);
    }
}

// ---------------------------------------------------------------------------
// TppWKVOffice2007Theme

TppWKVOffice2007Theme::TppWKVOffice2007Theme(const QString& aName) : TppWKVOffice2007ThemeBase(aName)
{
    // The scheme must be in place before the cache is set up, otherwise the Blue row of the
    // default value would be loaded.
    FColorScheme = Office2007SchemeInstance().GetColorScheme();
    SetupColorCache();
}

void TppWKVOffice2007Theme::SetupColorCache()
{
    LoadSchemeColors(SchemeTable, true);
}

std::unique_ptr<TppWKCustomItem> TppWKVOffice2007Theme::GetSubMenu()
{
    // Makes a new menu on each call and hands its ownership to the caller.
    return std::unique_ptr<TppWKCustomItem>(ppCreateFilled<TppWKVOffice2007Menu>(nullptr));
}

TPoint TppWKVOffice2007Theme::GetImageOffset(TCanvas&, const TppWKVItemInfo&, TCustomImageList*)
{
    return {};
}

void TppWKVOffice2007Theme::PaintBackgnd(TCanvas& canvas, const TRect&, const TRect& aRect,
                                         const TRect& aClipRect, TColor aColor, bool transparent,
                                         int32_t aViewType)
{
    TRect r;
    if (transparent || !IntersectRect(r, aRect, aClipRect))
        return;
    if (IsViewOfKind(aViewType, VIEW_MENU_BAR)) {
        FillRectColor(canvas, r, aColor);
        return;
    }
    if (IsViewOfKind(aViewType, VIEW_POPUP_MENU) || IsViewOfKind(aViewType, VIEW_POPUP_TOOLBOX)) {
        FillRectColor(canvas, r, FColors.ToolbarColor1);
        return;
    }
    // The glass runs over the whole area and the clip keeps the part asked
    // for, so a partial repaint matches what is around it.
    const int32_t saved = canvas.SaveDC();
    // With 24 rows in aRect and a clip of 4, the band stays 6 rows high; a gradient over the clip
    // alone would start afresh with a band of 1. The saved state is restored so the clip does not
    // outlast this call.
    canvas.IntersectClipRect(r);
    FillGlassBackground(canvas, aRect, FColors.ToolbarColor1, FColors.ToolbarColor2);
    canvas.RestoreDC(saved);
}

// The gradient runs from white at the top towards body. A body of clNone leaves just the outline,
// and so does a rectangle 3 pixels high, whose inner part of 1 pixel is too small for
// FillGlassGradient.
void TppWKVOffice2007Theme::PaintGlass(TCanvas& canvas, const TRect& r, TColor body, TColor outline)
{
    TRect inner = r;
    InflateRect(inner, -1, -1);
    FillGlassGradient(canvas, inner, body, clWhite, true);
    RoundOutline(canvas, r, outline);
}

void TppWKVOffice2007Theme::PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    TRect r = aRect;
    if ((itemInfo.ItemOptions & ITEM_DESIGNING) && !itemInfo.Selected) {
        if (itemInfo.ComboPart == cpSplitRight)
            --r.Left;
        FrameRectColor(canvas, r, 0x800000, false);
        return;
    }
    // The two halves of a split button overlap by one pixel so that they share an edge: the right
    // half reaches left, and the left half reaches right while its popup is open.
    if (itemInfo.ComboPart == cpSplitLeft && itemInfo.IsPopupParent)
        ++r.Right;
    else if (itemInfo.ComboPart == cpSplitRight)
        --r.Left;
    const TColor start = ButtonPartColor(itemInfo, ipBody, 0), end = ButtonPartColor(itemInfo, ipBody, 1);
    // On popups and opaque toolbars the flat colour covers the area first and the gloss appears on
    // hover. Elsewhere clNone in either colour means that nothing is drawn behind the item.
    if ((itemInfo.ViewType & VIEW_POPUP) || IsOpaqueToolbar(itemInfo.ViewType)) {
        FillRectColor(canvas, r, start);
        if (IsHovered(itemInfo))
            PaintGlass(canvas, r, end, GlassOutline);
    } else if (start != clNone && end != clNone)
        PaintGlass(canvas, r, end,
                   IsViewOfKind(itemInfo.ViewType, VIEW_MENU_BAR) ? FColors.ToolbarFrameColor1
                                                                  : GlassOutline);
    if (itemInfo.ComboPart == cpSplitRight)
        PaintDropDownArrow(canvas, aRect, itemInfo);
}

void TppWKVOffice2007Theme::PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    // Idle items get no frame unless they are part of a combined button.
    if (!IsHovered(itemInfo) && itemInfo.ComboPart == cpNone)
        return;
    PaintGlass(canvas, aRect, ButtonPartColor(itemInfo, ipBody, itemInfo.Selected ? 0 : 1),
               ItemPartColor(itemInfo, ipFrame));
}

void TppWKVOffice2007Theme::PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo)
{
    FrameRectColor(canvas, r, FColors.PopupFrameColor, true);
    FillRectColor(canvas, r, FColors.ToolbarColor1);
    PaintPopupJoint(canvas, r, popupInfo.ParentRect, 0, FColors.PopupColor);
}

void TppWKVOffice2007Theme::FillMarginStrip(TCanvas& canvas, const TRect& strip)
{
    // Blue has a margin colour of its own plus a line in the column just right of the strip; the
    // other schemes use the inherited strip.
    if (FColorScheme != Office2007::osBlue) {
        TppWKVOffice2007ThemeBase::FillMarginStrip(canvas, strip);
        return;
    }
    FillRectColor(canvas, strip, BlueMargin);
    DrawLineColor(canvas, strip.Right, strip.Top, strip.Right, strip.Bottom, GlassOutline);
}

void TppWKVOffice2007Theme::PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo,
                                           bool horizontal, bool)
{
    const bool toolbarStyle = (itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE) != 0;
    const bool toolbox = IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_TOOLBOX);
    const int32_t margin = itemInfo.PopupMargin + 2;
    const TRect strip(aRect.Left, aRect.Top, aRect.Left + margin, aRect.Bottom);
    // With a PopupMargin of 20 the strip is 22 wide and the line starts at 29, clear of it.
    const int32_t left = aRect.Left + itemInfo.PopupMargin + 9, y = (aRect.Top + aRect.Bottom) / 2;
    if (!horizontal) {
        if (!itemInfo.Enabled)
            return;
        if (toolbarStyle || toolbox || IsViewOfKind(itemInfo.ViewType, VIEW_STATUS_BAR)) {
            PaintShortSeparator(canvas, aRect, false);
            return;
        }
        if (aRect.Left < margin)
            FillMarginStrip(canvas, strip);
        DrawLineColor(canvas, left, y, aRect.Right, y, FColors.SeparatorColor1);
        return;
    }
    if (toolbarStyle || toolbox) {
        if (itemInfo.Enabled)
            PaintShortSeparator(canvas, aRect, true);
        return;
    }
    // Painted before the Enabled test, so the margin column runs on unbroken past a disabled
    // separator.
    FillMarginStrip(canvas, strip);
    if (!itemInfo.Enabled)
        return;
    DrawLineColor(canvas, left, y, aRect.Right, y, FColors.ToolbarColor2);
    DrawLineColor(canvas, left + 1, y + 1, aRect.Right + 1, y + 1, FColors.ToolbarColor1);
}

void TppWKVOffice2007Theme::FillDragHandleBackground(TCanvas& canvas, const TRect& r, bool)
{
    FillGlassBackground(canvas, r, FColors.ToolbarColor1, FColors.ToolbarColor2);
}

void TppWKVOffice2007Theme::FillCaptionBand(TCanvas& canvas, const TRect& band)
{
    FillGlassBackground(canvas, band, FColors.ToolbarColor1, FColors.ToolbarColor2);
    // The last two rows are painted over with the toolbar colours in reverse order, which closes
    // the band with a horizontal gradient.
    FillToolbarGradient(canvas, TRect(band.Left, band.Bottom - 2, band.Right, band.Bottom),
                        FColors.ToolbarColor2, FColors.ToolbarColor1, false, FColors.GradientFactor);
}

void TppWKVOffice2007Theme::PaintCheckedBox(TCanvas& canvas, const TRect& cell,
                                            const TppWKVItemInfo& itemInfo)
{
    // A cell 22 pixels wide gets an 18 pixel fill and, after growing by one on each side, a 20
    // pixel outline around it.
    TRect box = cell;
    InflateRect(box, -2, -2);
    FillGlassGradient(canvas, box, ButtonPartColor(itemInfo, ipBody, 1), clWhite, true);
    InflateRect(box, 1, 1);
    RoundOutline(canvas, box, GlassOutline);
}

// ---------------------------------------------------------------------------
// TppWKVOffice2007Menu

VELMIRA_CLASS_INFO(TppWKVOffice2007Menu, table)
{
    (void)table;
}

void TppWKVOffice2007Menu::CreateItems()
{
    const int32_t current = Office2007SchemeInstance().GetUserScheme();
    // The handler captures this, so it may be called just while the menu exists.
    auto click = [this](TObject* sender) { SchemeItemClick(sender); };
    FBlue = AddSchemeItem(*this, QStringLiteral("Blue"), Office2007::usBlue, current, click);
    FSilver = AddSchemeItem(*this, QStringLiteral("Silver"), Office2007::usSilver, current, click);
    FBlack = AddSchemeItem(*this, QStringLiteral("Black"), Office2007::usBlack, current, click);
    FAdaptive = AddSchemeItem(*this, QStringLiteral("Adaptive"), Office2007::usAdaptive, current, click);
}

// Nothing to redo here: CreateItems gives the items fixed captions.
void TppWKVOffice2007Menu::LanguageChanged() {}

void TppWKVOffice2007Menu::DoPopup(TppWKCustomItem*, bool)
{
    // The choice is shared and may have been changed elsewhere since CreateItems ran, so the check
    // mark is set again at each popup.
    CheckSchemeItem({FBlue, FSilver, FBlack, FAdaptive}, Office2007SchemeInstance().GetUserScheme());
}

void TppWKVOffice2007Menu::SchemeItemClick(TObject* sender)
{
    // The number is cast without a range test, so the items must carry valid TOffice2007UserScheme
    // values, as those of CreateItems do.
    ChooseSchemeItem(sender, [](int32_t scheme) {
        Office2007SchemeInstance().SetUserScheme(static_cast<TOffice2007UserScheme>(scheme));
    });
}
