/*
 * Paints toolbars, docks, menus, popups, dock panels, floating windows and the status bar with
 * soft two-colour gradients, and lets the user pick the colour scheme they are drawn in. A single
 * scheme object holds the stored choice and resolves it, through the desktop style's colour name
 * when the choice is adaptive, to an effective scheme. It passes that to the current theme, which
 * refills one colour record from a fixed table, from blended system colours or from a reduced set
 * for low-colour displays. The paint methods take their theme colours from that record, so it has
 * to be loaded before the first painting and again after a system or scheme change. The submenu at
 * the end changes the choice through the same scheme object, which then saves it and has the theme
 * reload and notify the controls.
 */
#include "report/themes/ppWKVOffice2003Theme.h"

#include "platform/graphics/TextDraw.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/SystemMetrics.h"
#include "report/foundation/ppIniStorage.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKV.h"
#include "report/toolbar/ppWKVUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// LoadUserScheme and SaveUserScheme share this section and the ident below it. If either string
// changes, a choice stored earlier is no longer found.
const QString SchemeSection = QStringLiteral("ThemeInfo");
const QString SchemeIdent = QStringLiteral("Office2003UserScheme");

// One row per table scheme (Blue, Metallic, Green): dock, toolbar gradient,
// toolbar frame, separator, drag handle, embedded, popup, texts, hot frame,
// window frame, button bodies, hot menu item and MDI area.
constexpr TColor SchemeTable[3][28] = {
    {0xF5BE9E, 0xFEECDD, 0xE2A981, 0x9C613B, 0xFAD5BD, 0xCB8C6A, 0xFFF9F1, 0x764127, 0xFFFFFF, 0xF0C7A9,
     0xB99D7F, 0xDEDEDE, 0xF6F6F6, 0x962D00, 0x000000, 0x8D8D8D, 0x800000, 0xC9662A, 0x8CD5FF, 0x55ADFF,
     0x4E91FE, 0x8ED3FF, 0xCCF4FF, 0x91D0FF, 0xFFEFE3, 0xE7B593, 0xC2EEFF, 0xAE9990},
    {0xE5D7D7, 0xFAF4F3, 0xB59799, 0x947C7C, 0xEFE5E5, 0x8F6D6E, 0xFFFFFF, 0x755454, 0xFFFFFF, 0xD3C0C0,
     0xB2ACA5, 0xDEDEDE, 0xFFFAFD, 0x947C7C, 0x000000, 0x8D8D8D, 0x6F4B4B, 0x99797A, 0x8CD5FF, 0x55ADFF,
     0x4E91FE, 0x8ED3FF, 0xCCF4FF, 0x91D0FF, 0xF1E9E8, 0xCDB9BA, 0xC2EEFF, 0xB39A9B},
    {0xA7D9D9, 0xDEF7F4, 0x91C6B7, 0x588060, 0xC0E7E5, 0x588060, 0xDEF7F4, 0x335E51, 0xFFFFFF, 0x9FD4C5,
     0x7FB9A4, 0xDEDEDE, 0xEEF4F4, 0x5E8D75, 0x000000, 0x8D8D8D, 0x385D3F, 0x5E8674, 0x8CD5FF, 0x55ADFF,
     0x4E91FE, 0x8ED3FF, 0xCCF4FF, 0x91D0FF, 0xD5F0EC, 0x9FCEC2, 0xC2EEFF, 0x7BA097},
};

// Of 40: how far the first half of a toolbar gradient goes, by scheme.
constexpr int32_t GradientFactors[4] = {8, 8, 25, 15};

// The grip's offset inside the drag handle by handle style, without and
// with a close button.
constexpr int32_t DragHandleOffset[2][3] = {{2, 0, 1}, {5, 0, 5}};

// Columns of a BtnItemColors row. The row itself is chosen by button state, and clNone in the
// frame column means a state without a frame.
constexpr int32_t TextPart = 0, FramePart = 1;

TColor Blend(TColor a, TColor b, int32_t w) { return BlendColorsPercent(a, b, w); }

// A TColor keeps red in the low byte, so shift 0 gives red, 8 green and 16 blue: Channel(0xF5BE9E,
// 16) is 0xF5. The value must already be RGB, since a system colour constant holds an index
// instead of channels; callers convert with ColorToRGB first.
int32_t Channel(TColor c, int32_t shift) { return (c >> shift) & 0xFF; }

// Per channel of two RGB colours.
template <class F> TColor Mix(TColor c1, TColor c2, F f)
{
    // The clamp lets f overshoot a channel without spilling bits into its neighbour when RGB packs
    // the three together.
    auto channel = [&](int32_t shift) { return std::clamp(f(Channel(c1, shift), Channel(c2, shift)), 0, 255); };
    return RGB(channel(0), channel(8), channel(16));
}

// Paints the i-th one-pixel slice of r, counted from its left edge for columns and from its top
// edge for rows. Both gradient fillers build their areas from these slices.
void Band(TCanvas& canvas, const TRect& r, int32_t i, bool columns, TColor color)
{
    const TRect band = columns ? TRect(r.Left + i, r.Top, r.Left + i + 1, r.Bottom)
                               : TRect(r.Left, r.Top + i, r.Right, r.Top + i + 1);
    FillRectColor(canvas, band, color);
}

void FillSquare(TCanvas& canvas, int32_t x, int32_t y, TColor color)
{
    FillRectColor(canvas, TRect(x, y, x + 2, y + 2), color);
}

// A grip dot: the shadow down and right, the dot over it.
void GripDot(TCanvas& canvas, int32_t x, int32_t y, TColor dot, TColor shadow)
{
    // The two squares are 2 by 2 and share the pixel at x + 1, y + 1, so the order decides that
    // the dot wins it. Together they span 3 by 3 pixels, which callers reckon with when they place
    // a dot near an edge.
    FillSquare(canvas, x + 1, y + 1, shadow);
    FillSquare(canvas, x, y, dot);
}

bool InPopup(int32_t viewType) { return (viewType & VIEW_POPUP) != 0; }

// Pressed wins when both the pressed and the hot bit are set. The result is a row index into the
// button colour tables, which is how the close buttons of toolbars, dock panels and floating
// windows come to look like ordinary buttons.
int32_t CloseStateIndex(int32_t closeButtonState)
{
    return closeButtonState & CDBS_PRESSED ? bisPressed : closeButtonState & CDBS_HOT ? bisHot : bisNormal;
}

} // namespace

// ---------------------------------------------------------------------------
// The scheme

// Made while the first Office 2003 theme is made: the stored choice is only
// read, never written back, so a settings folder that cannot be written
// cannot stop the theme from being made.
TppOffice2003Scheme::TppOffice2003Scheme()
{
    // The stored choice must be loaded first, because EffectiveColorScheme decides from
    // FUserScheme. The result is assigned directly instead of through UpdateColorScheme, which
    // would save it and call the current theme.
    LoadUserScheme();
    FColorScheme = EffectiveColorScheme();
}

// The new choice has to be in FUserScheme before UpdateColorScheme runs, since that method works
// out the effective scheme from the field and takes no argument.
void TppOffice2003Scheme::SetUserScheme(TOffice2003UserScheme value)
{
    FUserScheme = value;
    UpdateColorScheme();
}

TOffice2003Scheme TppOffice2003Scheme::DetectColorScheme() { return DetectOffice2003Scheme(); }

// Finds the scheme by the colour name of the desktop's current style. The answer is osUnknown when
// visual styles are off, when the names cannot be read or when the name is not one of the three
// below; the theme then builds its colours from the system colours.
TOffice2003Scheme DetectOffice2003Scheme()
{
    QString fileName, colorName, sizeName;
    // The order of the tests matters: the styles object is asked for its theme name after
    // UseVisualStyles has confirmed that styles are in use.
    if (!UseVisualStyles() || !BoundVisualStyles()->GetCurrentThemeName(fileName, colorName, sizeName))
        return osUnknown;
    // These names must stay in upper case, because the name from the system is converted with
    // toUpper before it is compared.
    static const struct {
        const char* Name;
        TOffice2003Scheme Scheme;
    } schemes[] = {{"NORMALCOLOR", osBlue}, {"METALLIC", osMetallic}, {"HOMESTEAD", osGreen}};
    const QString name = colorName.toUpper();
    for (const auto& scheme : schemes)
        if (name == QLatin1String(scheme.Name))
            return scheme.Scheme;
    return osUnknown;
}

// Reads the choice, with adaptive as the default passed to the storage. The storage is handed over
// to ppFreeIniStorage, so nothing may use it after that call.
void TppOffice2003Scheme::LoadUserScheme()
{
    std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
    const int32_t stored = storage->ReadInteger(SchemeSection, SchemeIdent, usAdaptive);
    ppFreeIniStorage(std::move(storage));
    // A settings file can hold whatever number someone typed into it, so the range is checked
    // before the cast. A value outside usBlue to usAdaptive becomes adaptive, which keeps a stray
    // number from ending up as an index into the colour table.
    FUserScheme = stored >= usBlue && stored <= usAdaptive ? static_cast<TOffice2003UserScheme>(stored) : usAdaptive;
}

// Writes the choice itself and not the scheme it resolves to. An adaptive choice therefore stays
// adaptive on the next start, even if the desktop's style has changed by then.
void TppOffice2003Scheme::SaveUserScheme()
{
    std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
    storage->WriteInteger(SchemeSection, SchemeIdent, FUserScheme);
    ppFreeIniStorageInPassing(std::move(storage));
}

// The cast relies on both enumerations giving blue, metallic and green the same numbers:
// usMetallic has to become osMetallic. Reordering one enumeration means reordering the other, as
// well as the rows of SchemeTable.
TOffice2003Scheme TppOffice2003Scheme::EffectiveColorScheme() const
{
    return FUserScheme == usAdaptive ? DetectColorScheme() : static_cast<TOffice2003Scheme>(FUserScheme);
}

// Resolves the choice again and stops if the effective scheme is the same, so the theme is not
// reloaded and the controls are not told to repaint for nothing.
void TppOffice2003Scheme::UpdateColorScheme()
{
    const TOffice2003Scheme effective = EffectiveColorScheme();
    if (effective == FColorScheme)
        return;
    // The field is updated before the theme is told, so code reached from the notification that
    // asks this object for the scheme gets the new one.
    FColorScheme = effective;
    SaveUserScheme();
    // The cast gives null when there is no current painter or when another kind of theme is
    // active. Nothing has to be told then: TppWKVOffice2003Theme reads the scheme from this object
    // in its constructor.
    if (auto* theme = dynamic_cast<TppWKVOffice2003ThemeBase*>(CurrentThemePainter()))
        theme->SetColorScheme(effective);
}

// The object is built on the first call, whether that comes from a theme's constructor or from the
// submenu, and it is shared from then on. Its constructor reads the settings, so the first call
// costs a read of the storage.
TppOffice2003Scheme& Office2003SchemeInstance()
{
    static TppOffice2003Scheme scheme;
    return scheme;
}

// ---------------------------------------------------------------------------
// TppWKVOffice2003ThemeBase

void TppWKVOffice2003ThemeBase::SetColorScheme(TOffice2003Scheme value)
{
    // The field must be set before ColorSchemeChanged, whose reload of the colours goes through
    // SetupColorCache and reads it. The value is not compared with the old one, so calling this
    // with the same scheme still reloads and broadcasts.
    FColorScheme = value;
    ColorSchemeChanged();
}

// Builds a new menu on each call and gives it to the caller, who owns it through the returned
// pointer.
std::unique_ptr<TppWKCustomItem> TppWKVOffice2003ThemeBase::GetSubMenu()
{
    return std::unique_ptr<TppWKCustomItem>(ppCreateFilled<TppWKVOffice2003Menu>(nullptr));
}

// ---------------------------------------------------------------------------
// TppWKVOffice2003Theme

TppWKVOffice2003Theme::TppWKVOffice2003Theme(const QString& aName) : TppWKVOffice2003ThemeBase(aName)
{
    // The registry makes a theme while the nexus switches to it, and the
    // nexus tells the controls itself: here the colours are only set up.
    FColorScheme = Office2003SchemeInstance().GetColorScheme();
    // FColorScheme must be set by now, as it selects the table row. A virtual call from a
    // constructor reaches this class's own version, so a descendant that overrides SetupColorCache
    // has to call its own loading from its own constructor.
    SetupColorCache();
}

// Turns the scheme into a table row and a gradient factor. An unknown scheme passes null, which
// makes LoadColorCache take the system colours.
void TppWKVOffice2003Theme::SetupColorCache()
{
    // The table has no row for osUnknown, hence the test before it is indexed. The factor is
    // looked up for osUnknown too, which is why GradientFactors has one entry more than the table
    // has rows.
    LoadColorCache(FColorScheme == osUnknown ? nullptr : SchemeTable[FColorScheme], GradientFactors[FColorScheme]);
}

// ---------------------------------------------------------------------------
// TppWKVOffice2003Look

TppWKVOffice2003Look::TppWKVOffice2003Look(const QString& aName) : TppWKVTheme(aName) { AcquireThemeGlyphs(); }

// Balances the AcquireThemeGlyphs call in the constructor. The glyphs are used for the close
// button of floating windows.
TppWKVOffice2003Look::~TppWKVOffice2003Look() { ReleaseThemeGlyphs(); }

// The record holds blended and snapped values that do not follow the system colours by themselves,
// so they are worked out again in phase 2 of a system change. Other messages and phases are
// ignored here.
void TppWKVOffice2003Look::WKVMessage(TMessage& message)
{
    if (message.Msg == WKVM_SYSTEMCHANGE && message.WParam == 2)
        SetupColorCache();
}

// Colours come first and the broadcast second, so that controls which repaint in answer to it
// already read the new record. Without a current painter the reload still happens but nobody is
// told. The phases go out in ascending order, 1 to 3, each broadcast finishing before the next
// begins.
void TppWKVOffice2003Look::ColorSchemeChanged()
{
    SetupColorCache();
    if (!CurrentThemePainter())
        return;
    for (uintptr_t phase = 1; phase <= 3; ++phase)
        NexusBroadcast(WKVM_THEMECHANGE, phase, 1);
}

// Fills FColors from one of three sources. A low-colour display takes precedence over a scheme
// row, and a null row means system colours. The low-colour way returns early: it needs no
// snapping, and the gradient factor has no effect there because both toolbar colours are the same.
void TppWKVOffice2003Look::LoadColorCache(const TColor* schemeRow, int32_t gradientFactor)
{
    if (WKVSharedState().LowColorDisplay) {
        SetupLowColors();
        return;
    }
    if (schemeRow)
        SetupSchemeColors(schemeRow);
    else
        SetupSystemColors();
    TppWKV2003Colors& c = FColors;
    c.GradientFactor = gradientFactor;
    // clNone is a marker for parts that are not painted and must survive this pass. Turned into a
    // real colour, it would give idle buttons a face and a frame.
    auto snap = [](TColor& color) {
        if (color != clNone)
            color = NearestColor(color);
    };
    // The single colours are listed by hand, whereas the tables below are walked in full. A new
    // single colour in the record has to be added to this list, or it stays unsnapped.
    for (TColor* color : {&c.DockColor, &c.ToolbarColor1, &c.ToolbarColor2, &c.ToolbarFrameColor1,
                          &c.ToolbarFrameColor2, &c.SeparatorColor1, &c.SeparatorColor2, &c.DragHandleColor1,
                          &c.DragHandleColor2, &c.EmbeddedColor, &c.EmbeddedFrameColor, &c.EmbeddedDisabledColor,
                          &c.PopupColor, &c.PopupFrameColor, &c.DockPanelColor, &c.StatusPanelFrameColor,
                          &c.MDIAreaColor})
        snap(*color);
    for (TColor& color : c.WinFrameColors)
        snap(color);
    for (auto& row : c.MenuItemColors)
        for (TColor& color : row)
            snap(color);
    for (auto* table : {&c.BtnItemColors, &c.BtnBodyColors})
        for (auto& row : *table)
            for (TColor& color : row)
                snap(color);
}

// Spreads one row of SchemeTable over the record. The row must hold 28 values, since the indexes
// run from 0 to 27. PopupColor, PopupFrameColor and ToolbarColor2 are set before the lines further
// down that reuse them.
void TppWKVOffice2003Look::SetupSchemeColors(const TColor* t)
{
    TppWKV2003Colors& c = FColors;
    c.DockColor = t[0];
    c.ToolbarColor1 = c.DockPanelColor = t[1];
    c.ToolbarColor2 = t[2];
    c.ToolbarFrameColor1 = t[3];
    c.ToolbarFrameColor2 = t[4];
    c.SeparatorColor1 = t[5];
    c.SeparatorColor2 = t[6];
    c.DragHandleColor1 = t[7];
    c.DragHandleColor2 = t[8];
    c.EmbeddedColor = t[9];
    c.EmbeddedFrameColor = t[10];
    c.EmbeddedDisabledColor = t[11];
    c.PopupColor = t[12];
    c.PopupFrameColor = t[13];
    // One row per button state, as text colour and frame colour. A frame of clNone leaves the item
    // without an outline, as in the first two rows. The last row takes the popup's own frame
    // colour, so such a button and a popup have matching outlines.
    c.BtnItemColors = {{{t[14], clNone},
                        {t[15], clNone},
                        {t[14], t[16]},
                        {t[14], t[16]},
                        {t[14], t[16]},
                        {t[15], t[16]},
                        {t[14], t[16]},
                        {t[14], c.PopupFrameColor}}};
    // One row per menu item state, with columns for body, text and frame. ItemPartColor uses the
    // part as the column index directly, so the columns have to follow the order of TItemPart.
    c.MenuItemColors = {{{clNone, t[14], clNone}, {clNone, t[15], clNone}, {t[26], t[14], t[16]},
                         {c.PopupColor, t[15], t[16]}}};
    c.WinFrameColors = {t[17], t[17], 0xFFFFFF};
    // Each pair is the top and bottom colour of a button's vertical gradient. A pair of clNone
    // means that no face is painted and the toolbar shows through.
    c.BtnBodyColors = {{{clNone, clNone},
                        {clNone, clNone},
                        {t[18], t[19]},
                        {t[20], t[21]},
                        {t[22], t[23]},
                        {t[22], t[23]},
                        {t[20], t[21]},
                        {t[24], t[25]}}};
    // Derived from the second toolbar colour, so it must come after that one is set.
    c.StatusPanelFrameColor = Blend(c.ToolbarColor2, clBlack, 90);
    c.MDIAreaColor = t[27];
}

// Derives the whole record from the system colours for desktops whose style is not one of the
// known schemes. Later entries are built on earlier ones: both item tables reuse the popup
// colours, and the status panel frame is blended from ToolbarColor2, so the order of these
// statements matters.
void TppWKVOffice2003Look::SetupSystemColors()
{
    TppWKV2003Colors& c = FColors;
    c.DockColor = clBtnFace;
    c.ToolbarColor1 = c.DockPanelColor = Blend(clBtnFace, clWindow, 23);
    c.ToolbarColor2 = Blend(clBtnFace, clWindow, 96);
    c.ToolbarFrameColor1 = Blend(clBtnFace, clWindow, 85);
    c.ToolbarFrameColor2 = Blend(clBtnFace, clWindow, 62);
    c.SeparatorColor1 = Blend(clBtnShadow, clWindow, 70);
    c.SeparatorColor2 = 0xFFFFFF;
    c.DragHandleColor1 = Blend(clBtnShadow, clWindow, 75);
    c.DragHandleColor2 = clWindow;
    c.EmbeddedColor = clBtnFace;
    c.EmbeddedFrameColor = clBtnShadow;
    c.EmbeddedDisabledColor = clBtnFace;
    c.PopupColor = Blend(clBtnFace, clWindow, 15);
    c.PopupFrameColor = Blend(clBtnText, clBtnShadow, 20);
    c.WinFrameColors = {Blend(clBtnText, clBtnShadow, 15), clBtnShadow, clBtnHighlight};
    c.BtnItemColors = {{{clBtnText, clNone},
                        {clGrayText, clNone},
                        {clBtnText, clHighlight},
                        {clBtnText, clHighlight},
                        {clBtnText, clHighlight},
                        {clGrayText, clHighlight},
                        {clBtnText, clHighlight},
                        {clBtnText, c.PopupFrameColor}}};
    // The three shades for checked, pressed and hovered items are worked out once and used for
    // both ends of the button gradient. The gradient filler sees equal colours and paints a flat
    // face; of these rows, the last one alone is given two different shades.
    const TColor checked = Blend(clHighlight, Blend(clBtnFace, clWindow, 50), 10);
    const TColor pressed = Blend(clHighlight, clWindow, 50);
    const TColor hot = Blend(clHighlight, clWindow, 30);
    c.BtnBodyColors = {{{clNone, clNone},
                        {clNone, clNone},
                        {checked, checked},
                        {pressed, pressed},
                        {hot, hot},
                        {hot, hot},
                        {pressed, pressed},
                        {Blend(clBtnFace, clWindow, 16), Blend(clBtnFace, clWindow, 42)}}};
    c.MenuItemColors = {{{clNone, clBtnText, clNone},
                         {clNone, clGrayText, clNone},
                         {hot, clBtnText, clHighlight},
                         {c.PopupColor, clGrayText, clHighlight}}};
    c.StatusPanelFrameColor = Blend(c.ToolbarColor2, clBlack, 90);
    c.MDIAreaColor = clBtnShadow;
}

// Uses plain system colours without blending, because a display with few colours could not show
// the mixtures. Both toolbar colours are the same, as are both colours of each button face, so the
// gradient fillers fall back to flat fills.
void TppWKVOffice2003Look::SetupLowColors()
{
    TppWKV2003Colors& c = FColors;
    c.DockColor = c.ToolbarColor1 = c.ToolbarColor2 = clBtnFace;
    c.ToolbarFrameColor1 = c.ToolbarFrameColor2 = c.SeparatorColor1 = clBtnShadow;
    c.SeparatorColor2 = clBtnHighlight;
    c.DragHandleColor1 = clBtnText;
    c.DragHandleColor2 = clBtnHighlight;
    c.EmbeddedColor = clBtnFace;
    c.EmbeddedFrameColor = clBtnShadow;
    c.EmbeddedDisabledColor = clBtnFace;
    c.PopupColor = clWindow;
    c.PopupFrameColor = clBtnText;
    c.DockPanelColor = clWindow;
    c.WinFrameColors = {clBtnShadow, clBtnShadow, clBtnHighlight};
    c.BtnItemColors = {{{clBtnText, clNone},
                        {clBtnShadow, clNone},
                        {clWindowText, clHighlight},
                        {clHighlightText, clHighlight},
                        {clWindowText, clHighlight},
                        {clBtnShadow, clHighlight},
                        {clHighlightText, clHighlight},
                        {clBtnText, c.PopupFrameColor}}};
    c.BtnBodyColors = {{{clNone, clNone},
                        {clNone, clNone},
                        {clWindow, clWindow},
                        {clHighlight, clHighlight},
                        {clWindow, clWindow},
                        {clWindow, clWindow},
                        {clHighlight, clHighlight},
                        {clBtnFace, clBtnFace}}};
    c.MenuItemColors = {{{clNone, clWindowText, clNone},
                         {clNone, clGrayText, clNone},
                         {clWindow, clWindowText, clHighlight},
                         {c.PopupColor, clGrayText, clHighlight}}};
    c.StatusPanelFrameColor = clBtnShadow;
    c.MDIAreaColor = clBtnShadow;
}

// Looks an item up in the button tables even when it is a menu item, unlike ItemPartColor. The
// check mark, the box of a checked menu item and the background behind an image rely on that. The
// argument sub matters for the body alone, where a value other than 0 asks for the bottom colour
// of the gradient.
TColor TppWKVOffice2003Look::ButtonPartColor(const TppWKVItemInfo& itemInfo, TItemPart part, int32_t sub)
{
    const TBtnItemState state = ButtonStateOf(itemInfo);
    TColor color = part == ipBody   ? FColors.BtnBodyColors[state][sub != 0 ? 1 : 0]
                   : part == ipText ? FColors.BtnItemColors[state][TextPart]
                                    : FColors.BtnItemColors[state][FramePart];
    // Items on an opaque toolbar cannot let the background show through, so clNone is replaced by
    // the embedded colours. An idle button in the blue scheme, whose body is clNone, gets 0xF0C7A9
    // from the table. A selected item keeps its missing frame.
    if (color == clNone && IsOpaqueToolbar(itemInfo.ViewType)) {
        if (part == ipBody)
            color = FColors.EmbeddedColor;
        else if (part == ipFrame && !itemInfo.Selected)
            color = FColors.EmbeddedFrameColor;
    }
    return color;
}

// The colours for an item as it is shown: menu items come from the menu table and return at once,
// without the replacement for opaque toolbars, and the rest come from the button tables. The
// result may be clNone, which callers either test for or replace with the view's colour.
TColor TppWKVOffice2003Look::ItemPartColor(const TppWKVItemInfo& itemInfo, TItemPart part)
{
    if (IsMenuItem(itemInfo))
        return FColors.MenuItemColors[MenuStateOf(itemInfo)][part];
    const TBtnItemState state = ButtonStateOf(itemInfo);
    TColor color = part == ipBody   ? FColors.BtnBodyColors[state][0]
                   : part == ipText ? FColors.BtnItemColors[state][TextPart]
                                    : FColors.BtnItemColors[state][FramePart];
    if (color == clNone && IsOpaqueToolbar(itemInfo.ViewType)) {
        if (part == ipBody)
            color = FColors.EmbeddedColor;
        else if (part == ipFrame)
            color = FColors.EmbeddedFrameColor;
    }
    return color;
}

void TppWKVOffice2003Look::FillVerticalGradient(TCanvas& canvas, const TRect& r, TColor c1, TColor c2)
{
    FillLinearGradient(canvas, r, c1, c2, false);
}

// Runs evenly from c1 in the first slice to c2 in the last, across the width when columns is set
// and down the height otherwise. Dividing by n - 1 is what makes the last slice exactly c2: from 0
// to 255 over five slices a channel takes 0, 63, 127, 191 and 255. Equal colours are filled in one
// go, and fewer than two slices return before the division.
void TppWKVOffice2003Look::FillLinearGradient(TCanvas& canvas, const TRect& r, TColor c1, TColor c2, bool columns)
{
    c1 = ColorToRGB(c1);
    c2 = ColorToRGB(c2);
    if (c1 == c2) {
        FillRectColor(canvas, r, c1);
        return;
    }
    const int32_t n = columns ? r.Width() : r.Height();
    if (n < 2 || (columns ? r.Height() : r.Width()) < 1)
        return;
    for (int32_t i = 0; i < n; ++i)
        Band(canvas, r, i, columns, Mix(c1, c2, [&](int32_t a, int32_t b) { return a + (b - a) * i / (n - 1); }));
}

// Fills r in two pieces that meet in the middle: from c1 to an in-between colour, then on to c2. A
// small factor keeps the first half close to c1 and leaves most of the change to the second. With
// horizontal set the colour changes from left to right, otherwise from top to bottom.
void TppWKVOffice2003Look::FillToolbarGradient(TCanvas& canvas, const TRect& r, TColor c1, TColor c2,
                                                bool horizontal, int32_t factor)
{
    if (r.IsEmpty())
        return;
    // Converting before the comparison lets a system colour match an equal RGB value, and the
    // channel arithmetic below needs real channels in either case.
    c1 = ColorToRGB(c1);
    c2 = ColorToRGB(c2);
    if (c1 == c2) {
        FillRectColor(canvas, r, c1);
        return;
    }
    const int32_t l = horizontal ? r.Width() : r.Height();
    // A single band has no length to interpolate over: it takes colour 1.
    if (l == 1) {
        FillRectColor(canvas, r, c1);
        return;
    }
    const int32_t d = l / 2;
    // Per channel on unclamped values: the extrapolated ends of each piece
    // may leave 0..255 although the bands drawn do not.
    auto band = [&](int32_t i) {
        auto channel = [&](int32_t shift) {
            const int32_t a = Channel(c1, shift), b = Channel(c2, shift);
            const int32_t mid = a + (b - a) * factor / 40;
            if (i < d) {
                // The piece is stretched so that it can be measured over the full length. With a =
                // 0, b = 200, factor 8 and l = 21, mid is 40 and d is 10; s becomes 84, and slice
                // 5 gets 84 * 5 / 20 = 21. Slice 10 is mid itself, 40.
                const int32_t s = a + (mid - a) * l / d;
                return std::clamp(a + (s - a) * i / (l - 1), 0, 255);
            }
            if (i == d)
                return std::clamp(mid, 0, 255);
            // x is the start this piece would have had at slice 0 to pass through mid halfway and
            // reach b at the end. With the numbers above it is 2 * 40 - 200 = -120, so slice 15
            // gets -120 + 320 * 15 / 20 = 120 and slice 20 gets 200. Clamping x itself would bend
            // the gradient.
            const int32_t x = 2 * mid - b;
            return std::clamp(x + (b - x) * i / (l - 1), 0, 255);
        };
        return RGB(channel(0), channel(8), channel(16));
    };
    for (int32_t i = 0; i < l; ++i)
        Band(canvas, r, i, horizontal, band(i));
}

TPoint TppWKVOffice2003Look::GetImageOffset(TCanvas&, const TppWKVItemInfo& itemInfo, TCustomImageList*)
{
    return OfficeImageOffset(itemInfo);
}

// A state without a body of its own reports the colour of the view it lies on, so that the caller
// does not get the clNone marker for a normal item.
TColor TppWKVOffice2003Look::GetItemColor(const TppWKVItemInfo& itemInfo)
{
    const TColor color = ItemPartColor(itemInfo, ipBody);
    return color == clNone ? GetViewColor(itemInfo.ViewType) : color;
}

TColor TppWKVOffice2003Look::GetItemTextColor(const TppWKVItemInfo& itemInfo)
{
    return ItemPartColor(itemInfo, ipText);
}

// Asks for the button colour even in a menu. PaintImage uses the answer to decide whether an image
// stands on a dark ground.
TColor TppWKVOffice2003Look::GetItemImageBackground(const TppWKVItemInfo& itemInfo)
{
    const TColor color = ButtonPartColor(itemInfo, ipBody, 0);
    return color == clNone ? GetViewColor(itemInfo.ViewType) : color;
}

void TppWKVOffice2003Look::GetMargins(int32_t marginID, TppWKVMargins& margins)
{
    OfficeMargins(marginID, margins);
}

int32_t TppWKVOffice2003Look::GetPopupShadowType() { return SHADOW_ATTACHED; }

void TppWKVOffice2003Look::GetViewBorder(int32_t viewType, TPoint& border)
{
    border = OfficeViewBorder(viewType, SystemFloatingFrame((viewType & VIEW_RESIZABLE) != 0));
}

// The view kinds are tested in the order toolbar, popup, dock panel, and the first match decides.
// A menu bar takes the dock's colour, so it blends into the dock instead of standing out like a
// toolbar. A popup holding a control gets the plain window colour.
TColor TppWKVOffice2003Look::GetViewColor(int32_t viewType)
{
    if (viewType & VIEW_TOOLBAR)
        return IsViewOfKind(viewType, VIEW_MENU_BAR) ? FColors.DockColor : FColors.ToolbarColor1;
    if (viewType & VIEW_POPUP)
        return IsViewOfKind(viewType, VIEW_POPUP_CONTROL) ? clWindow : FColors.PopupColor;
    if (viewType & VIEW_DOCK_PANEL)
        return FColors.DockPanelColor;
    return FColors.DockColor;
}

void TppWKVOffice2003Look::GetViewMargins(int32_t, TppWKVMargins& margins) { margins = {}; }

// Does nothing when the view is transparent or the clip does not touch the area. The gradient is
// kept for plain toolbars without opaque items; other views get a flat fill in the colour the
// caller passed.
void TppWKVOffice2003Look::PaintBackgnd(TCanvas& canvas, const TRect& aDockRect, const TRect& aRect,
                                         const TRect& aClipRect, TColor aColor, bool transparent, int32_t aViewType)
{
    TRect r;
    if (transparent || !IntersectRect(r, aRect, aClipRect))
        return;
    if (!IsViewOfKind(aViewType, VIEW_PLAIN_TOOLBAR) || (aViewType & VIEW_OPAQUE_ITEMS)) {
        FillRectColor(canvas, r, aColor);
        return;
    }
    // Decides which way the gradient runs: a wide bar is shaded from top to bottom and a tall one
    // from left to right, hence the negated flag in the call below.
    const bool wide = aDockRect.IsEmpty() ? aRect.Right > aRect.Bottom : r.Width() > r.Height();
    // The gradient spans the whole area and the clip keeps the part asked
    // for, so a partial repaint matches what is around it.
    const int32_t saved = canvas.SaveDC();
    canvas.IntersectClipRect(r);
    FillToolbarGradient(canvas, aRect, FColors.ToolbarColor1, FColors.ToolbarColor2, !wide, FColors.GradientFactor);
    // Undoes the narrowed clip region, which would otherwise cut off whatever is painted on this
    // canvas next.
    canvas.RestoreDC(saved);
}

// Draws the frame first and then the face in the rectangle as the frame call leaves it. While
// designing, an item that is not selected gets a bare dark blue outline and no face.
void TppWKVOffice2003Look::PaintButton(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    TRect r = aRect;
    if ((itemInfo.ItemOptions & ITEM_DESIGNING) && !itemInfo.Selected) {
        if (itemInfo.ComboPart == cpSplitRight)
            --r.Left;
        FrameRectColor(canvas, r, 0x800000, false);
        return;
    }
    FrameRectColor(canvas, r, ButtonPartColor(itemInfo, ipFrame), true);
    // The halves of a split button reach one pixel towards each other, so that the face runs on
    // across the line where they meet. The left half does so only while its popup belongs to it.
    if (itemInfo.ComboPart == cpSplitLeft && itemInfo.IsPopupParent)
        ++r.Right;
    else if (itemInfo.ComboPart == cpSplitRight)
        --r.Left;
    const TColor start = ButtonPartColor(itemInfo, ipBody, 0), end = ButtonPartColor(itemInfo, ipBody, 1);
    // Popups and opaque toolbars get a flat face in the top colour. Elsewhere both ends must be
    // real colours before the gradient is drawn, because the filler would take clNone apart as if
    // it had channels.
    if (InPopup(itemInfo.ViewType) || IsOpaqueToolbar(itemInfo.ViewType))
        FillRectColor(canvas, r, start);
    else if (start != clNone && end != clNone)
        FillVerticalGradient(canvas, r, start, end);
    // The arrow is placed in the original rectangle and not in the widened r, so widening the face
    // does not shift it.
    if (itemInfo.ComboPart == cpSplitRight)
        PaintDropDownArrow(canvas, aRect, itemInfo);
}

void TppWKVOffice2003Look::PaintCaption(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo,
                                         const QString& aCaption, uint32_t aFormat, bool rotated)
{
    // A font colour of clNone is the caller's request for the theme's own text colour; another
    // colour set beforehand is respected. The colour chosen here stays in the canvas font
    // afterwards.
    if (canvas.GetFont()->GetColor() == clNone)
        canvas.GetFont()->SetColor(ItemPartColor(itemInfo, ipText));
    PaintOfficeCaption(canvas, aRect, aCaption, aFormat, rotated);
}

void TppWKVOffice2003Look::PaintCheckMark(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    PaintOfficeCheckMark(canvas, aRect, ButtonPartColor(itemInfo, ipText));
}

void TppWKVOffice2003Look::PaintChevron(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    PaintButton(canvas, aRect, itemInfo);
    PaintChevronGlyph(canvas, aRect, itemInfo.IsVertical, ItemPartColor(itemInfo, ipText));
}

// Whether the item has a frame in its present state is read off the colour tables and passed on as
// a flag, so the edit frame follows the same states as the buttons.
void TppWKVOffice2003Look::PaintEditFrame(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                           const TppWKVEditInfo& editInfo)
{
    PaintOfficeEditFrame(*this, canvas, aRect, itemInfo, editInfo, ItemPartColor(itemInfo, ipFrame) != clNone,
                         FColors.BtnItemColors[bisDisabled][TextPart], FColors.ToolbarColor2);
}

// Paints one button of an edit box. When pushed, hovered or on an opaque toolbar it is an ordinary
// button, drawn from a copy of the item whose Pushed flag belongs to this half alone; the caller's
// item stays unchanged. When idle on another toolbar it gets an outline in the window colour and a
// line to its left. Elsewhere an idle button has no face.
void TppWKVOffice2003Look::PaintEditButtonFace(TCanvas& canvas, const TRect& r, const TppWKVItemInfo& itemInfo,
                                                bool pushed, bool hot, const TRect& idleFrame)
{
    if (pushed || hot || IsOpaqueToolbar(itemInfo.ViewType)) {
        TppWKVItemInfo info = itemInfo;
        info.Pushed = pushed;
        PaintButton(canvas, r, info);
    } else if (itemInfo.ViewType & VIEW_TOOLBAR) {
        TRect frame = idleFrame;
        FrameRectColor(canvas, frame, clWindow, false);
        DrawLineColor(canvas, r.Left - 1, r.Top, r.Left - 1, r.Bottom, clWindow);
    }
}

// ButtonType 1 is a drop-down button and 2 a pair of spin buttons; other types draw nothing. In
// ButtonState, bit 1 means disabled, 2 hovered, 4 pushed and 8 the lower spin button pushed. A
// disabled button gets its arrow but no face.
void TppWKVOffice2003Look::PaintEditButton(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo,
                                            TppWKVEditBtnInfo& buttonInfo)
{
    const int32_t state = buttonInfo.ButtonState;
    const bool disabled = state & 1, hot = state & 2;
    // The face reaches one pixel beyond the given rectangle at the top, the bottom and the right,
    // but not at the left.
    const TRect r(aRect.Left, aRect.Top - 1, aRect.Right + 1, aRect.Bottom + 1);
    if (buttonInfo.ButtonType == 1) {
        if (!disabled)
            PaintEditButtonFace(canvas, r, itemInfo, state & 4, hot, r);
        PaintDropDownArrow(canvas, r, itemInfo);
        return;
    }
    if (buttonInfo.ButtonType != 2)
        return;
    const TColor arrow = ItemPartColor(itemInfo, ipText);
    // The rounding gives both halves the same height. If r runs from 0 to 21, the upper half is 0
    // to 11 and the lower 10 to 21, sharing row 10; if it runs from 0 to 20, they meet at 10
    // without overlap.
    const TRect upper(r.Left, r.Top, r.Right, (r.Top + r.Bottom + 1) / 2);
    const TRect lower(r.Left, (r.Top + r.Bottom) / 2, r.Right, r.Bottom);
    if (!disabled)
        PaintEditButtonFace(canvas, upper, itemInfo, state & 4, hot,
                            TRect(aRect.Left, aRect.Top, aRect.Right, upper.Bottom));
    if (!disabled)
        PaintEditButtonFace(canvas, lower, itemInfo, state & 8, hot,
                            TRect(aRect.Left, lower.Top, aRect.Right, lower.Bottom));
    // Both arrows are drawn after both faces, because the lower face may cover the last row of the
    // upper half.
    PaintSpinArrows(canvas, upper, lower, arrow);
}

void TppWKVOffice2003Look::PaintDock(TCanvas& canvas, const TRect&, const TRect& dockRect, int32_t)
{
    FillRectColor(canvas, dockRect, FColors.DockColor);
}

// Draws a button that has no item behind it, such as a close button; state is a row of the button
// tables. The rectangle is taken by value, so the frame call does not change the caller's copy.
void TppWKVOffice2003Look::PaintGlyphButton(TCanvas& canvas, TRect r, int32_t state, const uint8_t* bits)
{
    FrameRectColor(canvas, r, FColors.BtnItemColors[state][FramePart], true);
    FillRectColor(canvas, r, FColors.BtnBodyColors[state][0]);
    DrawMarkCentered(canvas, r, 8, FColors.BtnItemColors[state][TextPart], bits, 7);
}

// Works inwards from the edge: an outer ring, a second ring, then the caption band with its close
// button and text. IsVertical means that the caption lies across the top; otherwise it stands
// along the left side with rotated text. The rings are drawn on copies, so r still gives the full
// area when the inner rectangle is worked out.
void TppWKVOffice2003Look::PaintDockPanelNCArea(TCanvas& canvas, TRect& r, const TppWKVDockPanelInfo& info)
{
    const TColor e = info.EffectiveColor;
    const int32_t y = ColorLuminance(clBtnFace);
    // The coloured outer ring is given up on low-colour displays and when the button face is very
    // dark or almost white. The rings then use the panel's own colour, with a dotted ring between
    // them in a contrasting one.
    const bool plain = WKVSharedState().LowColorDisplay || y < 64 || y > 250;
    const TColor first = plain ? e : FColors.ToolbarColor2;
    TRect ring = r;
    FrameRectColor(canvas, ring, first, true);
    const TRect second = ring;
    if (plain) {
        const TColor other = y < 64 ? clWhite : ColorToRGB(clBtnShadow);
        for (const TRect& edge : {TRect(ring.Left, ring.Top, ring.Right, ring.Top + 1),
                                  TRect(ring.Left, ring.Bottom - 1, ring.Right, ring.Bottom),
                                  TRect(ring.Left, ring.Top, ring.Left + 1, ring.Bottom),
                                  TRect(ring.Right - 1, ring.Top, ring.Right, ring.Bottom)})
            FillHalftone(canvas, edge, ColorToRGB(e), other);
        InflateRect(ring, -1, -1);
        FrameRectColor(canvas, ring, e, true);
    } else
        FrameRectColor(canvas, ring, e, true);
    // Two corner pixels of the second ring take the outer ring's colour, which makes the corners
    // look rounded. They are the corners on the caption's side: both at the top for a caption
    // across the top, both at the left otherwise.
    if (!second.IsEmpty()) {
        canvas.SetPixel(second.Left, second.Top, ColorToRGB(first));
        if (info.IsVertical)
            canvas.SetPixel(second.Right - 1, second.Top, ColorToRGB(first));
        else
            canvas.SetPixel(second.Left, second.Bottom - 1, ColorToRGB(first));
    }
    const TRect inner(r.Left + info.BorderSize.X, r.Top + info.BorderSize.Y, r.Right - info.BorderSize.X,
                      r.Bottom - info.BorderSize.Y);
    if (!info.ShowCaption || inner.IsEmpty())
        return;
    // The band is one pixel shorter than a small caption, and that pixel goes to the dividing
    // line. With a metric of 20 the band takes 19 rows and the line is the twentieth. On a small
    // panel the band is cut to what the inner rectangle offers.
    const int32_t s = GetSystemMetrics(SM_CYSMCAPTION) - 1;
    TRect band = inner;
    if (info.IsVertical) {
        band.Bottom = std::min(inner.Bottom, inner.Top + s);
        DrawLineColor(canvas, band.Left, band.Bottom, band.Right, band.Bottom, e);
    } else {
        band.Right = std::min(inner.Right, inner.Left + s);
        DrawLineColor(canvas, band.Right, band.Top, band.Right, band.Bottom, e);
    }
    FillCaptionBand(canvas, band);
    // The close button is a square at the far end of the band: at the right for a caption across
    // the top, at the bottom for an upright one. The band is then shortened so that the text stops
    // before it: in a band 100 wide and 19 high, the button takes 81 to 100. The comparison with
    // the band's start keeps the button inside a band shorter than the square.
    if (info.CloseButtonState & CDBS_VISIBLE) {
        TRect button = band;
        if (info.IsVertical) {
            button.Left = std::max(band.Left, band.Right - band.Height());
            band.Right = button.Left;
        } else {
            button.Top = std::max(band.Top, band.Bottom - band.Width());
            band.Bottom = button.Top;
        }
        PaintGlyphButton(canvas, button, CloseStateIndex(info.CloseButtonState), CloseCrossBits);
    }
    canvas.SetFont(SmallCaptionFont());
    // The clear brush lets the gradient show behind the letters. It is set back to solid at the
    // end, so that later fills on this canvas are not left empty.
    canvas.GetBrush()->SetStyle(bsClear);
    const uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (info.IsVertical) {
        TRect text(band.Left + 4, band.Top, band.Right - 4, band.Bottom);
        DrawText(canvas, info.Caption, text, format);
    } else
        DrawRotatedText(canvas, info.Caption, TRect(band.Left, band.Top + 4, band.Right, band.Bottom - 4), format);
    canvas.GetBrush()->SetStyle(bsSolid);
}

void TppWKVOffice2003Look::FillCaptionBand(TCanvas& canvas, const TRect& band)
{
    FillVerticalGradient(canvas, band, FColors.ToolbarColor1, FColors.ToolbarColor2);
}

void TppWKVOffice2003Look::PaintDropDownArrow(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    PaintOfficeDropDownArrow(canvas, aRect, itemInfo.IsVertical, ItemPartColor(itemInfo, ipText));
}

// RedrawPart says which of the border, the caption and the close button to paint, so that a change
// of the button alone need not redraw the rest.
void TppWKVOffice2003Look::PaintFloatingBorder(TCanvas& canvas, const TRect& aRect, const TppWKVWindowInfo& info)
{
    // The brush colour is the window's own colour as set by the caller. It is read before the
    // first drawing, since the helpers below share the canvas.
    const TColor w = canvas.GetBrush()->GetColor();
    const TPoint b = info.FloatingBorderSize;
    const TRect inner(aRect.Left + b.X, aRect.Top + b.Y, aRect.Right - b.X, aRect.Bottom - b.Y);
    if (info.RedrawPart & WRP_BORDER)
        PaintFloatingRing(canvas, aRect, inner, FColors.WinFrameColors[0], w, (info.ViewType & VIEW_DOCK_PANEL) != 0);
    if (!info.ShowCaption)
        return;
    const int32_t h = GetSystemMetrics(SM_CYSMCAPTION) - 1;
    const TRect band = Bounds(inner.Left, inner.Top, info.ClientWidth, h);
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) && (info.RedrawPart & WRP_CLOSEBTN);
    if (info.RedrawPart & WRP_CAPTION) {
        DrawLineColor(canvas, band.Left, band.Bottom, band.Right, band.Bottom, w);
        TRect text = band;
        // The caption's fill and text stop short of the button, which paints its own background
        // further down.
        if (closeShown)
            text.Right -= h;
        FillRectColor(canvas, text, FColors.WinFrameColors[1]);
        InflateRect(text, -2, 0);
        canvas.SetFont(SmallCaptionFont());
        canvas.GetFont()->SetColor(FColors.WinFrameColors[2]);
        canvas.GetBrush()->SetStyle(bsClear);
        DrawText(canvas, info.Caption, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        canvas.GetBrush()->SetStyle(bsSolid);
    }
    if (!closeShown)
        return;
    TRect button(band.Right - h, band.Top, band.Right, band.Bottom);
    DrawLineColor(canvas, button.Left, button.Bottom, button.Right, button.Bottom, w);
    FillRectColor(canvas, button, FColors.WinFrameColors[1]);
    // An inactive window shows its button in the disabled colours, whatever the mouse does to it.
    const int32_t state = !info.Active ? bisDisabled : CloseStateIndex(info.CloseButtonState);
    FrameRectColor(canvas, button, FColors.BtnItemColors[state][FramePart], true);
    // The result decides the glyph's colour: over a painted face it takes the state's text colour,
    // otherwise the caption's text colour, which is meant to stand against the caption fill.
    const bool filled = FillRectColor(canvas, button, FColors.BtnBodyColors[state][0]);
    // Without a glyph list the button stays blank. The extra 1 rounds the horizontal centre to the
    // right when the space left over is odd: a glyph 12 wide in a button from 100 to 119 starts at
    // 104 instead of 103.
    if (TCustomImageList* glyphs = ThemeGlyphs())
        DrawGlyphColored(canvas, (button.Left + button.Right - glyphs->GetWidth() + 1) / 2,
                         (button.Top + button.Bottom - glyphs->GetHeight()) / 2,
                         filled ? FColors.BtnItemColors[state][TextPart] : FColors.WinFrameColors[2], 0, glyphs);
}

void TppWKVOffice2003Look::PaintFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    TRect r = aRect;
    FrameRectColor(canvas, r, ItemPartColor(itemInfo, ipFrame), true);
    FillRectColor(canvas, r, ItemPartColor(itemInfo, ipBody));
}

void TppWKVOffice2003Look::PaintImage(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                       TCustomImageList* imageList, int32_t imageIndex)
{
    // A background with a luminance below 80 counts as dark. Enabled images then go to the helper
    // with that flag, while disabled ones are drawn in the single separator colour on dark ground
    // and shaded on light ground.
    const bool dark = ColorLuminance(GetItemImageBackground(itemInfo)) < 80;
    if (itemInfo.Enabled)
        DrawImageForBackground(canvas, aRect, imageList, dark, imageIndex);
    else if (dark)
        DrawImageMonochrome(canvas, aRect, imageList, FColors.SeparatorColor1, imageIndex);
    else
        DrawImageShaded(canvas, aRect, imageList, 0, imageIndex);
}

void TppWKVOffice2003Look::PaintMDIButton(TCanvas& canvas, TRect& aRect, const TppWKVItemInfo& itemInfo,
                                           uint32_t buttonKind)
{
    // The face must come before the glyph, which it would otherwise cover.
    PaintButton(canvas, aRect, itemInfo);
    PaintMDIGlyph(canvas, aRect, buttonKind, ItemPartColor(itemInfo, ipText));
}

// The margin strip behind the images goes in first, so that a highlighted item covers it while an
// idle one, whose body is clNone, leaves it visible. The highlight keeps one pixel free on either
// side. Toolbox popups have no strip and use the full width.
void TppWKVOffice2003Look::PaintMenuItemFrame(TCanvas& canvas, const TRect& aRect, const TppWKVItemInfo& itemInfo)
{
    TRect r = aRect;
    if (!IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_TOOLBOX)) {
        FillMarginStrip(canvas, TRect(aRect.Left, aRect.Top, aRect.Left + itemInfo.PopupMargin + 2, aRect.Bottom));
        InflateRect(r, -1, 0);
    }
    PaintFrame(canvas, r, itemInfo);
}

// Lays the parts over one another: the margin and highlight, the divider of a combined item, the
// arrow of a submenu and, last, the box of a checked item.
void TppWKVOffice2003Look::PaintMenuItem(TCanvas& canvas, const TRect& aRect, TppWKVItemInfo& itemInfo)
{
    const int32_t w = GetSystemMetrics(SM_CXMENUCHECK);
    PaintMenuItemFrame(canvas, aRect, itemInfo);
    const TColor t = ItemPartColor(itemInfo, ipText);
    if (itemInfo.ItemOptions & ITEM_COMBO) {
        // Under the mouse the divider takes the highlight's frame colour. Otherwise it takes the
        // popup's frame colour if the item is enabled, or the disabled text colour if not. A hover
        // of another kind, such as by the keyboard, does not count here.
        const TColor line = itemInfo.HoverKind == hkMouseHover ? ItemPartColor(itemInfo, ipFrame)
                            : itemInfo.Enabled                  ? FColors.PopupFrameColor
                                                                : t;
        const int32_t x = aRect.Right - w - 1;
        DrawLineColor(canvas, x, aRect.Top + 1, x, aRect.Bottom - 1, line);
    }
    if (itemInfo.ItemOptions & ITEM_SUBMENU) {
        // The arrow is centred on half of Bottom, which fits items painted with their top at 0.
        // With a check width of 15, x lies 10 pixels from the right edge and the triangle spans
        // from 11 to 8 pixels before it.
        const int32_t y = aRect.Bottom / 2, x = aRect.Right - 2 * w / 3;
        FillTriangle(canvas, {x - 1, y - 3}, {x - 1, y + 3}, {x + 2, y}, t);
    }
    if (itemInfo.Selected && itemInfo.Enabled)
        PaintCheckedBox(canvas, TRect(aRect.Left + 1, aRect.Top, aRect.Left + 1 + itemInfo.PopupMargin, aRect.Bottom),
                        itemInfo);
}

// Uses the button tables and not the menu table, so that a checked menu item looks like a checked
// toolbar button. The box stays one pixel inside its cell.
void TppWKVOffice2003Look::PaintCheckedBox(TCanvas& canvas, const TRect& cell, const TppWKVItemInfo& itemInfo)
{
    TRect box = cell;
    InflateRect(box, -1, -1);
    FrameRectColor(canvas, box, ButtonPartColor(itemInfo, ipFrame), true);
    FillRectColor(canvas, box, ButtonPartColor(itemInfo, ipBody, 0));
}

// The strip is shaded from left to right with the toolbar's colours and factor, both behind menu
// items and behind separators, so the column looks unbroken down the menu.
void TppWKVOffice2003Look::FillMarginStrip(TCanvas& canvas, const TRect& strip)
{
    FillToolbarGradient(canvas, strip, FColors.ToolbarColor1, FColors.ToolbarColor2, true, FColors.GradientFactor);
}

void TppWKVOffice2003Look::PaintPageScrollButton(TCanvas& canvas, const TRect& aRect, int32_t buttonType, bool hot)
{
    TRect r = aRect;
    // An idle button takes the embedded colours, because the normal row of the button tables has
    // clNone for both frame and face and would leave the button without an outline.
    FrameRectColor(canvas, r, hot ? FColors.BtnItemColors[bisHot][FramePart] : FColors.EmbeddedFrameColor, true);
    FillRectColor(canvas, r, hot ? FColors.BtnBodyColors[bisHot][0] : FColors.EmbeddedColor);
    PaintPageScrollArrow(canvas, r, buttonType,
                         FColors.BtnItemColors[hot ? bisHot : bisNormal][TextPart]);
}

void TppWKVOffice2003Look::PaintPopupNCArea(TCanvas& canvas, TRect& r, const TppWKVPopupInfo& popupInfo)
{
    FrameRectColor(canvas, r, FColors.PopupFrameColor, true);
    FillRectColor(canvas, r, FColors.PopupColor);
    // The joint with the parent goes in last, in the popup's fill colour, because it has to lie
    // over the frame drawn above.
    PaintPopupJoint(canvas, r, popupInfo.ParentRect, 0, FColors.PopupColor);
}

// Draws an upright short line when horizontal is false. A horizontal one is a short line in
// toolbar-style and toolbox menus; in other menus it comes with the margin strip and starts to the
// right of it. A disabled separator draws no line but still gets its strip, so the margin column
// has no gap.
void TppWKVOffice2003Look::PaintSeparator(TCanvas& canvas, TRect& aRect, TppWKVItemInfo& itemInfo,
                                           bool horizontal, bool)
{
    if (!horizontal) {
        if (itemInfo.Enabled)
            PaintShortSeparator(canvas, aRect, false);
        return;
    }
    const int32_t y = (aRect.Top + aRect.Bottom) / 2;
    if (!(itemInfo.ItemOptions & ITEM_TOOLBAR_STYLE) && !IsViewOfKind(itemInfo.ViewType, VIEW_POPUP_TOOLBOX)) {
        FillMarginStrip(canvas, TRect(aRect.Left, aRect.Top, aRect.Left + itemInfo.PopupMargin + 2, aRect.Bottom));
        // The line starts 7 pixels after the strip ends: with a margin of 22 the strip takes 0 to
        // 24 and the line begins at 31, both counted from the left edge.
        if (itemInfo.Enabled)
            DrawLineColor(canvas, aRect.Left + itemInfo.PopupMargin + 9, y, aRect.Right, y, FColors.SeparatorColor1);
        return;
    }
    if (itemInfo.Enabled)
        PaintShortSeparator(canvas, aRect, true);
}

// The line takes 60 percent of the length and is centred, with a second line one pixel down and to
// the right for a carved look. For an upright one with Top 0 and Bottom 21, h is 22, l is 13 and y
// is 4, so the dark line runs from 4 to 17 and the light one from 5 to 18.
void TppWKVOffice2003Look::PaintShortSeparator(TCanvas& canvas, const TRect& aRect, bool horizontal)
{
    if (!horizontal) {
        const int32_t x = (aRect.Left + aRect.Right) / 2;
        const int32_t h = aRect.Bottom + 1 - aRect.Top;
        const int32_t l = static_cast<int32_t>(std::lround(h * 0.6));
        // Measured from 0: the viewer paints each item at the origin.
        const int32_t y = (h - l) / 2;
        DrawLineColor(canvas, x, y, x, y + l, FColors.SeparatorColor1);
        DrawLineColor(canvas, x + 1, y + 1, x + 1, y + l + 1, FColors.SeparatorColor2);
        return;
    }
    const int32_t y = (aRect.Top + aRect.Bottom) / 2;
    const int32_t w = aRect.Right + 1 - aRect.Left;
    const int32_t l = static_cast<int32_t>(std::lround(w * 0.6));
    const int32_t x = (w - l) / 2;
    DrawLineColor(canvas, x, y, x + l, y, FColors.SeparatorColor1);
    DrawLineColor(canvas, x + 1, y + 1, x + l + 1, y + 1, FColors.SeparatorColor2);
}

// Draws the edges of a docked toolbar so that they carry on its gradient, with a darker line along
// the right and the bottom. The four outermost corner pixels are left untouched, so the dock shows
// there and the toolbar looks rounded. The caller makes sure that the box is at least 4 by 4,
// which the offsets here need.
void TppWKVOffice2003Look::PaintRoundedBorder(TCanvas& canvas, const TRect& box, bool horizontal)
{
    // Right and Bottom are the last pixel here.
    const int32_t l = box.Left, t = box.Top, r = box.Right - 1, b = box.Bottom - 1;
    const TppWKV2003Colors& c = FColors;
    const int32_t f = c.GradientFactor;
    // These helpers take the last pixel as included and add 1, because the line function stops
    // before its end point.
    auto hline = [&](int32_t x1, int32_t x2, int32_t y, TColor color) { DrawLineColor(canvas, x1, y, x2 + 1, y, color); };
    auto vline = [&](int32_t x, int32_t y1, int32_t y2, TColor color) { DrawLineColor(canvas, x, y1, x, y2 + 1, color); };
    auto pixel = [&](int32_t x, int32_t y, TColor color) { canvas.SetPixel(x, y, ColorToRGB(color)); };
    if (horizontal) {
        FillToolbarGradient(canvas, TRect(l, t + 1, l + 1, b), c.ToolbarColor1, c.ToolbarColor2, false, f);
        FillToolbarGradient(canvas, TRect(r - 1, t + 1, r, b), c.ToolbarColor1, c.ToolbarColor2, false, f);
        FillVerticalGradient(canvas, TRect(r, t + 1, r + 1, b), c.ToolbarColor2, c.ToolbarFrameColor1);
        hline(l + 2, r - 1, t, c.ToolbarColor1);
        hline(l + 1, r - 1, b - 1, c.ToolbarColor2);
        hline(l + 2, r - 1, b, c.ToolbarFrameColor1);
        // The corner pixels come after the lines, since some of them replace the end of a line,
        // such as the one at r - 1 in the top row.
        pixel(l + 1, t, c.ToolbarFrameColor2);
        pixel(l, t + 1, c.ToolbarFrameColor2);
        pixel(r - 1, t, c.ToolbarFrameColor2);
        pixel(r, t + 1, c.ToolbarFrameColor2);
        pixel(r - 1, b - 1, c.ToolbarFrameColor1);
        return;
    }
    // The upright form exchanges the roles of the sides: the long edges are plain lines, and the
    // short ones at the top and bottom carry the gradient from left to right.
    vline(l, t + 2, b - 1, c.ToolbarColor1);
    vline(r - 1, t + 1, b - 1, c.ToolbarColor2);
    vline(r, t + 2, b - 1, c.ToolbarFrameColor1);
    FillToolbarGradient(canvas, TRect(l + 1, t, r, t + 1), c.ToolbarColor1, c.ToolbarColor2, true, f);
    FillToolbarGradient(canvas, TRect(l + 2, b - 1, r, b), c.ToolbarColor1, c.ToolbarColor2, true, f);
    FillLinearGradient(canvas, TRect(l + 2, b, r, b + 1), c.ToolbarColor2, c.ToolbarFrameColor1, true);
    pixel(l + 1, t, c.ToolbarFrameColor2);
    pixel(l, t + 1, c.ToolbarFrameColor2);
    pixel(l, b - 2, c.ToolbarFrameColor2);
    pixel(l + 1, b - 1, c.ToolbarColor2);
    pixel(r - 1, b - 1, c.ToolbarFrameColor1);
}

// Paints the strip at the left of a horizontal toolbar, or at the top of an upright one, with its
// grip of dots and its close button. The strip's thickness s also sets the size of the button and
// the space kept free at the ends of the grip.
void TppWKVOffice2003Look::PaintDragHandle(TCanvas& canvas, const TRect& r, const TppWKVToolbarInfo& info)
{
    const int32_t s = GetDragHandleSize(info);
    const bool horizontal = !info.IsVertical;
    const bool menuBar = IsViewOfKind(info.ViewType, VIEW_MENU_BAR);
    const bool closeShown = (info.CloseButtonState & CDBS_VISIBLE) != 0;
    const TRect handle = horizontal ? TRect(r.Left, r.Top, r.Left + s, r.Bottom) : TRect(r.Left, r.Top, r.Right, r.Top + s);
    // The clamp keeps the style within the three columns of DragHandleOffset. Style 1 has no grip,
    // so its offsets are not read.
    const int32_t style = std::clamp(info.DragHandleStyle, 0, 2);
    if (style != 1) {
        const int32_t offset = DragHandleOffset[closeShown ? 1 : 0][style];
        TRect grip = horizontal ? TRect(handle.Left + offset, handle.Top, handle.Left + offset + 3, handle.Bottom)
                                : TRect(handle.Left, handle.Top + offset, handle.Right, handle.Top + offset + 3);
        // The grip gives way to the close button, which takes the top end of the strip on a
        // horizontal toolbar and the right end on an upright one.
        if (closeShown) {
            if (horizontal)
                grip.Top = handle.Top + s - 2;
            else
                grip.Right = handle.Right - (s - 2);
        }
        // A menu bar has no gradient of its own, so its handle gets no background and the grip
        // just moves by one pixel. On other toolbars the background starts one pixel further up
        // and left, to join the border.
        if (menuBar)
            OffsetRect(grip, 1, 1);
        else
            FillDragHandleBackground(canvas, TRect(handle.Left - 1, handle.Top - 1, handle.Right, handle.Bottom),
                                     horizontal);
        if (horizontal)
            for (int32_t y = grip.Top + s / 2; y < grip.Bottom - s / 2 - 2; y += 4)
                GripDot(canvas, grip.Left, y, FColors.DragHandleColor1, FColors.DragHandleColor2);
        else
            for (int32_t x = grip.Left + s / 2; x < grip.Right - s / 2 - 2; x += 4)
                GripDot(canvas, x, grip.Top, FColors.DragHandleColor1, FColors.DragHandleColor2);
    }
    // The button comes after the grip's background, which covers the whole strip and would
    // otherwise paint over it.
    if (closeShown) {
        const TRect button = horizontal ? TRect(handle.Left, handle.Top, handle.Right, handle.Top + handle.Width())
                                        : TRect(handle.Right - handle.Height(), handle.Top, handle.Right, handle.Bottom);
        PaintGlyphButton(canvas, button, CloseStateIndex(info.CloseButtonState), CloseCrossBits);
    }
}

void TppWKVOffice2003Look::FillDragHandleBackground(TCanvas& canvas, const TRect& r, bool horizontal)
{
    FillToolbarGradient(canvas, r, FColors.ToolbarColor1, FColors.ToolbarColor2, !horizontal, FColors.GradientFactor);
}

// Paints the toolbar's edge and handle and shrinks r as it goes: one pixel in whichever branch is
// taken and one more after them. The caller's rectangle is therefore two pixels smaller on each
// side, and the handle is drawn in what is left. Menu bars and toolbars without a single border
// are not given an edge.
void TppWKVOffice2003Look::PaintToolbarNCArea(TCanvas& canvas, TRect& r, const TppWKVToolbarInfo& info)
{
    const int32_t y = ColorLuminance(clBtnFace);
    if (IsViewOfKind(info.ViewType, VIEW_MENU_BAR) || info.BorderStyle != bsSingle)
        InflateRect(r, -1, -1);
    else if (WKVSharedState().LowColorDisplay || y < 50 || y > 254) {
        const TColor a = ColorToRGB(FColors.ToolbarColor1),
                     b = ColorToRGB(FColors.BtnItemColors[bisDisabled][TextPart]);
        FillHalftone(canvas, TRect(r.Left + 1, r.Top, r.Right - 1, r.Top + 1), a, b);
        FillHalftone(canvas, TRect(r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom), a, b);
        FillHalftone(canvas, TRect(r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1), a, b);
        FillHalftone(canvas, TRect(r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1), a, b);
        InflateRect(r, -1, -1);
        FillRectColor(canvas, r, FColors.ToolbarColor1);
    } else {
        if (r.Width() >= 4 && r.Height() >= 4)
            PaintRoundedBorder(canvas, r, !info.IsVertical);
        InflateRect(r, -1, -1);
    }
    InflateRect(r, -1, -1);
    if (info.AllowDrag && !r.IsEmpty())
        PaintDragHandle(canvas, r, info);
}

// Handles kinds 1 and 2 and draws nothing for others. The bits of state are 1 checked, 2 mixed, 4
// disabled, 8 hovered and 16 pushed. Disabled overrules pushed, and pushed overrules hovered:
// state 25, checked, hovered and pushed, takes its frame, fill and mark from the pressed row.
void TppWKVOffice2003Look::PaintFrameControl(TCanvas& canvas, TRect& r, int32_t kind, int32_t state, void*)
{
    if (kind != 1 && kind != 2)
        return;
    const bool checked = state & 1, mixed = state & 2, disabled = state & 4, hot = state & 8, pushed = state & 16;
    const auto& items = FColors.BtnItemColors;
    const TColor frame = disabled ? clBtnShadow
                         : pushed ? items[bisPressed][FramePart]
                         : hot    ? items[bisHot][FramePart]
                                  : FColors.EmbeddedFrameColor;
    const TColor fill = disabled ? clNone
                        : pushed ? FColors.BtnBodyColors[bisPressed][0]
                        : hot    ? FColors.BtnBodyColors[bisHot][0]
                                 : clNone;
    // A dotted fill stands in where there is no solid one and the control is disabled or mixed. A
    // mixed control that is hovered or pushed has a solid fill and so is not dotted.
    const bool dithered = fill == clNone && (disabled || mixed);
    const TColor mark = disabled ? items[bisDisabled][TextPart]
                        : pushed ? items[bisPressed][TextPart]
                        : mixed  ? clBtnShadow
                        : hot    ? items[bisHot][TextPart]
                                 : items[bisNormal][TextPart];
    // Kind 1 shows its mark in the mixed state as well, in the grey chosen above unless it is
    // pushed or disabled; kind 2 shows one only when checked.
    PaintFlatFrameControl(canvas, r, kind, checked || (kind == 1 && mixed), frame, fill, dithered, mark);
}

// Part 0 is the bar's background, 1 and 2 are panel frames and 3 is the size grip; other parts
// draw nothing. Part 1 leaves two pixels free at its right as a gap before its neighbour.
void TppWKVOffice2003Look::PaintStatusBar(TCanvas& canvas, TRect& r, int32_t part)
{
    switch (part) {
    case 0:
        FillToolbarGradient(canvas, r, FColors.ToolbarColor1, FColors.ToolbarColor2, false, FColors.GradientFactor);
        break;
    case 1:
    case 2: {
        TRect panel = r;
        if (part == 1)
            panel.Right -= 2;
        FrameRectColor(canvas, panel, FColors.StatusPanelFrameColor, false);
        break;
    }
    case 3: {
        // Six dots, 4 pixels apart, form a triangle in the lower right corner. The shift by 2
        // makes room for a dot with its shadow: with Right 200 and Bottom 20, the corner dot
        // starts at 197, 17 and its shadow ends on the last pixel, 199, 19.
        const int32_t x = r.Right - 1, y = r.Bottom - 1;
        for (const TPoint& p : {TPoint(x, y), TPoint(x, y - 4), TPoint(x, y - 8), TPoint(x - 4, y),
                                TPoint(x - 4, y - 4), TPoint(x - 8, y)})
            GripDot(canvas, p.X - 2, p.Y - 2, FColors.DragHandleColor1, FColors.DragHandleColor2);
        break;
    }
    default:
        break;
    }
}

int32_t TppWKVOffice2003Look::GetIntegerMetrics(int32_t index) { return OfficeIntegerMetric(index); }

// These four metrics are on for this look, and an index not listed here answers false.
bool TppWKVOffice2003Look::GetBooleanMetrics(int32_t index)
{
    return index == TMB_OFFICEXPPOPUPALIGNMENT || index == TMB_EDITMENUFULLSELECT || index == TMB_PAINTDOCKBACKGROUND ||
           index == TMB_SOLIDTOOLBARCLIENTAREA;
}

// ---------------------------------------------------------------------------
// TppWKVOffice2003Menu

VELMIRA_CLASS_INFO(TppWKVOffice2003Menu, table)
{
    (void)table;
}

// Adds one choice of colour scheme to a menu. The tag carries the scheme's number, which
// ChooseSchemeItem reads back on a click and CheckSchemeItem compares, so it must be the value of
// the user scheme. The shared group index makes the items alternatives to one another.
TppWKVItem* AddSchemeItem(TppSubMenuItem& menu, const QString& caption, int32_t tag, int32_t current,
                          std::function<void(TObject*)> onClick)
{
    TppWKVItem* item = menu.AddChildItem();
    item->SetCaption(caption);
    item->SetTag(tag);
    item->SetAutoCheck(true);
    item->SetGroupIndex(10);
    item->SetChecked(tag == current);
    item->OnClick = std::move(onClick);
    return item;
}

// Sets the check on the matching item and clears none itself, relying on the shared group for
// that. Null entries are skipped, so it can be called before the items exist.
void CheckSchemeItem(std::initializer_list<TppWKVItem*> items, int32_t current)
{
    for (TppWKVItem* item : items)
        if (item && item->GetTag() == current)
            item->SetChecked(true);
}

// Turns a click into a choice: the sender's tag is the scheme, and a tag outside 0 to 3 counts as
// 3. A sender that is not a menu item is ignored. The setter runs before the parent's click, so
// whatever answers that click already finds the new scheme. Passing the setter in keeps this
// function free of a particular scheme object.
void ChooseSchemeItem(TObject* sender, const std::function<void(int32_t)>& setUserScheme)
{
    auto* item = dynamic_cast<TppWKCustomItem*>(sender);
    if (!item)
        return;
    const intptr_t tag = item->GetTag();
    setUserScheme(tag >= 0 && tag <= 3 ? static_cast<int32_t>(tag) : 3);
    if (TppWKCustomItem* parent = item->GetParent())
        parent->Click();
}

// The item pointers are kept so that DoPopup can update their checks later. The handler captures
// this menu, so the items must not outlive it.
void TppWKVOffice2003Menu::CreateItems()
{
    const int32_t current = Office2003SchemeInstance().GetUserScheme();
    auto click = [this](TObject* sender) { SchemeItemClick(sender); };
    FBlue = AddSchemeItem(*this, QStringLiteral("Blue"), usBlue, current, click);
    FMetallic = AddSchemeItem(*this, QStringLiteral("Metallic"), usMetallic, current, click);
    FGreen = AddSchemeItem(*this, QStringLiteral("Green"), usGreen, current, click);
    FAdaptive = AddSchemeItem(*this, QStringLiteral("Adaptive"), usAdaptive, current, click);
}

// The captions are literals, so a change of language has nothing to reload.
void TppWKVOffice2003Menu::LanguageChanged() {}

// The checks are refreshed at each opening, because the choice may have been changed through the
// scheme object since the items were made.
void TppWKVOffice2003Menu::DoPopup(TppWKCustomItem*, bool)
{
    CheckSchemeItem({FBlue, FMetallic, FGreen, FAdaptive}, Office2003SchemeInstance().GetUserScheme());
}

// The number arrives within 0 to 3, as ChooseSchemeItem has already limited it, so the cast needs
// no check of its own here.
void TppWKVOffice2003Menu::SchemeItemClick(TObject* sender)
{
    ChooseSchemeItem(sender, [](int32_t scheme) {
        Office2003SchemeInstance().SetUserScheme(static_cast<TOffice2003UserScheme>(scheme));
    });
}
