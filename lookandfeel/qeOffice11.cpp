/*
 * Keeps a palette of global colours and draws gradients, frames and grip dots with it. The palette
 * comes from one of three fixed colour columns when the running visual style matches one, and
 * otherwise from mixes of the system colours. The first reference computes the colours and then
 * builds shared brushes and button bitmaps from them; the last release frees those objects but
 * leaves the colours. A change of theme or system colours reaches both only through a refresh.
 * InitializeOffice11 has to run before the first reference, because it registers the pictures the
 * bitmaps are loaded from.
 */
#include "lookandfeel/qeOffice11.h"

#include "lookandfeel/qaGraphics.h"
#include "lookandfeel/qeCore.h"
#include "lookandfeel/qeThemeManager.h"
#include "lookandfeel/qeUxTheme.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Streams.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <memory>

// 0 stands for the classic system-colour palette; 1 to 3 select a column of kSchemeColumns, which
// is indexed with the value minus one.
uint8_t Office11Scheme = 0;
bool Office11Themed = false;
// Read by DrawMidpointGradientRect, which divides it by 200: 100 puts the middle colour exactly
// halfway, 41 keeps it nearer the first colour and 125 moves it nearer the second.
int32_t Office11GradientMidPercent = 0;

// These hold no palette until ComputeOffice11Colors has run, by way of the first
// Office11ColorsAddRef or an Office11ColorsRefresh.
TColor Office11GradientLightColor, Office11GradientDarkColor, Office11FaceColor, Office11LightFaceColor,
    Office11GroupByBoxMixColor1, Office11GroupByBoxMixColor2, Office11GripDotColor, Office11GripLightColor,
    Office11SeparatorDarkColor, Office11SeparatorLightColor, Office11FilterBoxColor,
    Office11FilterBoxTextColor, Office11BorderColor, Office11DropDownBackgroundColor,
    Office11HighlightBorderColor, Office11HotColor, Office11HotColor2, Office11PressedColor,
    Office11PressedColor2, Office11SymbolColor, Office11DisabledSymbolColor, Office11GroupColor,
    Office11SelectionColor, Office11SchedulerControlColor, Office11SchedulerBorderColor,
    Office11GroupRowTextColor, Office11GroupRowContentColor, Office11GroupRowSeparatorColor;
// Derived from the colours above at the end of ComputeOffice11Colors, so both palettes supply them
// in the same way.
TColor Office11GroupByBoxColor, Office11DropDownGutterLightColor, Office11DropDownGutterDarkColor,
    Office11FrameColor;

namespace {

// The brushes and bitmaps exist only while RefCount is above zero. GradientFillBound is
// independent of the count and selects how DrawGradientRect paints.
struct TOffice11State {
    int32_t RefCount = 0;
    bool GradientFillBound = false;
    // Each brush holds the colour it was made with; assigning the global colour later does not
    // change it, which is why a refresh rebuilds them.
    std::unique_ptr<TBrush> GripDotBrush, GripLightBrush, SelectionFrameBrush;
    std::unique_ptr<TBitmap> ExpandMinus, ExpandPlus;
};

TOffice11State& State()
{
    // Never destroyed: the units loader ends the unit from its own static
    // destructor, after statics made later than it would be gone.
    static TOffice11State& state = *new TOffice11State;
    return state;
}

// The variables the themed columns fill, in the table's order (the group-row
// content and separator colours are set apart, see ComputeOffice11Colors).
const std::array<TColor*, 27> kTableVariables = {&Office11GradientLightColor,
                                                 &Office11GradientDarkColor,
                                                 &Office11FaceColor,
                                                 &Office11LightFaceColor,
                                                 &Office11GroupByBoxMixColor1,
                                                 &Office11GroupByBoxMixColor2,
                                                 &Office11GripDotColor,
                                                 &Office11GripLightColor,
                                                 &Office11SeparatorDarkColor,
                                                 &Office11SeparatorLightColor,
                                                 &Office11FilterBoxColor,
                                                 &Office11FilterBoxTextColor,
                                                 &Office11BorderColor,
                                                 &Office11DropDownBackgroundColor,
                                                 &Office11HighlightBorderColor,
                                                 &Office11HotColor,
                                                 &Office11HotColor2,
                                                 &Office11PressedColor,
                                                 &Office11PressedColor2,
                                                 &Office11SymbolColor,
                                                 &Office11DisabledSymbolColor,
                                                 &Office11GroupColor,
                                                 &Office11SelectionColor,
                                                 &Office11SchedulerControlColor,
                                                 &Office11SchedulerBorderColor,
                                                 &Office11GroupRowTextColor,
                                                 &Office11GroupRowContentColor};

// The tables write red first, while a TColor keeps red in its lowest byte, so 0xDDECFE becomes the
// value 0xFEECDD.
constexpr TColor Hex(uint32_t rrggbb)
{
    return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

// Blue, olive and silver, in the order of kTableVariables.
constexpr std::array<std::array<uint32_t, 27>, 3> kSchemeColumns = {{
    {0xDDECFE, 0x81A9E2, 0x9EBEF5, 0xC3DAF9, 0x003591, 0x7BA4E0, 0x274176, 0xFFFFFF, 0x6A8CCB,
     0xF1F9FF, 0x2A66C9, 0xFFFFFF, 0x002D96, 0xF6F6F6, 0x000080, 0xFFF4CC, 0xFFD091, 0xFFD38E,
     0xFFC06F, 0x000000, 0x8D8D8D, 0xBEDAFB, 0xFBE694, 0xC4DAFA, 0x002D96, 0x3768B9, 0xFDEEC9},
    {0xF4F7DE, 0xB7C691, 0xD9D9A7, 0xF2F0E4, 0x60776B, 0xB5C48F, 0x515E33, 0xFFFFFF, 0x608058,
     0xF4F7DE, 0x74865E, 0xFFFFFF, 0x758D5E, 0xF4F4EE, 0x3F5D38, 0xFFF4CC, 0xFFD091, 0xFFD38E,
     0xFFC06F, 0x000000, 0x8D8D8D, 0xAFBA91, 0xFBE694, 0xF2F1E4, 0x608058, 0x738954, 0xFDEEC9},
    {0xF3F4FA, 0x9997B5, 0xD7D7E5, 0xF3F3F7, 0x767492, 0x9391B0, 0x545475, 0xFFFFFF, 0x6E6D8F,
     0xFFFFFF, 0x7A7999, 0xFFFFFF, 0x7C7C94, 0xFDFAFF, 0x4B4B6F, 0xFFF4CC, 0xFFD091, 0xFFD38E,
     0xFFC06F, 0x000000, 0x8D8D8D, 0xE5E5EB, 0xFBE694, 0xF3F3F7, 0x7C7C94, 0x706F91, 0xFDEEC9},
}};
// In the same scheme order as kSchemeColumns; both are indexed with scheme - 1.
constexpr std::array<int32_t, 3> kSchemeMidPercent = {41, 125, 40};

// System colour indexes as GetSysColor numbers them.
constexpr int kColorWindow = 5, kColorHighlight = 13, kColorBtnFace = 15;

TColor NearestColor(TColor color)
{
    // Every colour shows as it is on this screen.
    return color;
}

// Mixes three system colours by percentage, channel by channel. A weight may be negative: with
// face 200, highlight 50 and window 255, the weights -2, 30 and 72 give -4 + 15 + 184 = 195.
TColor Blend(int32_t faceWeight, int32_t highlightWeight, int32_t windowWeight)
{
    const TColor face = GetSysColor(kColorBtnFace);
    const TColor highlight = GetSysColor(kColorHighlight);
    const TColor window = GetSysColor(kColorWindow);
    // A pure black or white button face skips the mix, so every colour made here becomes the plain
    // highlight colour.
    if (face == clBlack || face == clWhite)
        return highlight;
    // Each term is rounded on its own and a weight can be negative, so the sum may leave the byte
    // range; the clamp keeps it from spilling into the neighbouring channel.
    const auto channel = [&](uint8_t (*of)(TColor)) {
        return std::clamp(MulDiv(of(face), faceWeight, 100) + MulDiv(of(highlight), highlightWeight, 100) +
                              MulDiv(of(window), windowWeight, 100),
                          0, 255);
    };
    return RGB(channel(GetRValue), channel(GetGValue), channel(GetBValue));
}

// Returns 1 to 3 for a known colour variant. Every failure or unknown name returns 0, which sends
// ComputeOffice11Colors to the classic palette.
uint8_t DetectOffice11Scheme()
{
    if (!VisualStylesEnabled())
        return 0;
    QString fileName, colorName, sizeName;
    // A result other than zero means that the names could not be read.
    if (GetCurrentThemeName(fileName, colorName, sizeName) != 0)
        return 0;
    // The theme path may use backslashes; turning them into forward slashes lets QFileInfo split
    // off the last part on any platform.
    const QString file = QFileInfo(QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // Up to major version 5 the style file itself must match. From version 6 on any style file is
    // accepted and the colour name alone decides.
    if (file.toUpper() != QStringLiteral("LUNA.MSSTYLES") && qeCurrentOsVersion().Major <= 5)
        return 0;
    // Upper-cased so that the comparison does not depend on how the theme spells the name.
    const QString color = colorName.toUpper();
    if (color == QStringLiteral("NORMALCOLOR"))
        return 1;
    if (color == QStringLiteral("HOMESTEAD"))
        return 2;
    if (color == QStringLiteral("METALLIC"))
        return 3;
    return 0;
}

// Builds the palette from the current system colours. The order matters in places: the selection
// colour copies Office11PressedColor2 and the scheduler control colour copies Office11FaceColor,
// so those must be set first.
void ComputeClassicColors()
{
    const TColor face = ColorToRGB(clBtnFace), window = ColorToRGB(clWindow),
                 shadow = ColorToRGB(clBtnShadow), text = ColorToRGB(clBtnText),
                 grayText = ColorToRGB(clGrayText), highlight = ColorToRGB(clHighlight),
                 btnHighlight = ColorToRGB(clBtnHighlight);
    // The percentage is the share of the first colour: this one is 22% face and 78% window, the
    // dark end below 96% face and only 4% window.
    Office11GradientLightColor = MixColorsPercent(face, window, 22);
    Office11GradientDarkColor = MixColorsPercent(face, window, 96);
    Office11FaceColor = face;
    Office11LightFaceColor = MixColorsPercent(face, window, 20);
    Office11GroupByBoxMixColor1 = shadow;
    Office11GroupByBoxMixColor2 = face;
    Office11GripDotColor = MixColorsPercent(shadow, window, 76);
    Office11GripLightColor = window;
    Office11SeparatorDarkColor = MixColorsPercent(shadow, window, 70);
    Office11SeparatorLightColor = clWhite;
    Office11FilterBoxColor = shadow;
    Office11FilterBoxTextColor = btnHighlight;
    Office11BorderColor = shadow;
    Office11DropDownBackgroundColor = window;
    Office11HighlightBorderColor = highlight;
    Office11HotColor = NearestColor(Blend(-2, 30, 72));
    Office11HotColor2 = NearestColor(Blend(-2, 30, 72));
    Office11PressedColor = NearestColor(Blend(14, 44, 40));
    Office11PressedColor2 = Blend(41, 11, 48);
    Office11SymbolColor = text;
    Office11DisabledSymbolColor = grayText;
    Office11GroupColor = face;
    Office11SelectionColor = Office11PressedColor2;
    Office11SchedulerControlColor = Office11FaceColor;
    Office11SchedulerBorderColor = shadow;
    Office11GroupRowTextColor = shadow;
    Office11GroupRowContentColor = face;
    Office11GroupRowSeparatorColor = shadow;
    Office11GradientMidPercent = 75;
}

// The scheme must be 1 to 3, as it indexes both tables without a check; the caller comes here only
// when the detected scheme is not 0.
void ComputeSchemeColors(uint8_t scheme)
{
    const auto& column = kSchemeColumns[scheme - 1];
    // Pairs the two arrays by position alone. Moving, adding or removing an entry in
    // kTableVariables requires the same change in all three columns.
    for (size_t i = 0; i < kTableVariables.size(); ++i)
        *kTableVariables[i] = Hex(column[i]);
    Office11GroupRowContentColor = Hex(0xFDEEC9);
    // Reads a colour the loop has just written, so it has to stay after it.
    Office11GroupRowSeparatorColor = Office11GroupByBoxMixColor2;
    Office11GradientMidPercent = kSchemeMidPercent[scheme - 1];
}

// Detects the scheme first, fills the palette by one of the two routes, and only then derives the
// remaining colours from whichever palette was chosen.
void ComputeOffice11Colors()
{
    Office11Scheme = DetectOffice11Scheme();
    Office11Themed = VisualStylesEnabled() && Office11Scheme != 0;
    if (Office11Themed)
        ComputeSchemeColors(Office11Scheme);
    else
        ComputeClassicColors();
    // An even mix: in the blue scheme 0x003591 and 0x7BA4E0 give 0x3E6DB9, each half being rounded
    // before the sum.
    Office11GroupByBoxColor = MixColorsPercent(Office11GroupByBoxMixColor1, Office11GroupByBoxMixColor2, 50);
    Office11DropDownGutterLightColor = Office11GradientLightColor;
    Office11DropDownGutterDarkColor = Office11GradientDarkColor;
    Office11FrameColor = Office11BorderColor;
}

std::unique_ptr<TBrush> SolidBrush(TColor color)
{
    auto brush = std::make_unique<TBrush>();
    brush->SetColor(color);
    return brush;
}

// Returns an empty bitmap, not null, when no resource has the name, so callers holding a reference
// can count on an object.
std::unique_ptr<TBitmap> ResourceBitmap(const QString& name)
{
    auto bitmap = std::make_unique<TBitmap>();
    if (const auto bytes = FindResource(name)) {
        TBytesStream stream(*bytes);
        bitmap->LoadFromStream(stream);
    }
    return bitmap;
}

// Takes the colours as they are now, so ComputeOffice11Colors must have run before it.
void CreateOffice11Objects()
{
    TOffice11State& state = State();
    state.GripDotBrush = SolidBrush(Office11GripDotColor);
    state.GripLightBrush = SolidBrush(Office11GripLightColor);
    state.SelectionFrameBrush = SolidBrush(Office11HighlightBorderColor);
    state.ExpandMinus = ResourceBitmap(QStringLiteral("QEEXPANDBUTTON_MINUS"));
    state.ExpandPlus = ResourceBitmap(QStringLiteral("QEEXPANDBUTTON_PLUS"));
}

// Ends the life of the pointers handed out by the brush and bitmap accessors; callers must fetch
// them again rather than keep them across a refresh or the last release.
void FreeOffice11Objects()
{
    TOffice11State& state = State();
    state.GripDotBrush.reset();
    state.GripLightBrush.reset();
    state.SelectionFrameBrush.reset();
    state.ExpandMinus.reset();
    state.ExpandPlus.reset();
}

// Fills with a brush of its own and gives the canvas its brush back.
void FillWithBrush(TCanvas& dc, const TRect& rect, const TBrushData& brush)
{
    const TBrushData saved = dc.GetBrush()->GetData();
    dc.GetBrush()->SetData(brush);
    dc.FillRect(rect);
    dc.GetBrush()->SetData(saved);
}

// The counterpart of FillWithBrush for outlines: the border is drawn with the brush, not the pen,
// and the canvas brush is put back afterwards.
void FrameWithBrush(TCanvas& dc, const TRect& rect, const TBrushData& brush)
{
    const TBrushData saved = dc.GetBrush()->GetData();
    dc.GetBrush()->SetData(brush);
    dc.FrameRect(rect);
    dc.GetBrush()->SetData(saved);
}

// Lets the drawing routines work while no reference is held and the shared brush is therefore
// null: they paint with the global colour instead.
TBrushData BrushOr(const TBrush* brush, TColor color)
{
    return brush ? brush->GetData() : TBrush::Solid(color);
}

// Index 0 is red, 1 green and 2 blue. The colour must already have passed through ColorToRGB,
// since a system colour constant carries no channels of its own.
int32_t Channel(TColor color, int index)
{
    return (color >> (8 * index)) & 0xFF;
}

// Clamps because the gradient arithmetic works with end points that may lie outside 0 to 255.
TColor FromChannels(const std::array<int32_t, 3>& c)
{
    return RGB(std::clamp(c[0], 0, 255), std::clamp(c[1], 0, 255), std::clamp(c[2], 0, 255));
}

// The band [from, to) of the rectangle along its run.
TRect Band(const TRect& rect, bool horizontal, int32_t from, int32_t to)
{
    // Both limits are canvas coordinates, not offsets from the rectangle's edge.
    return horizontal ? Rect(from, rect.Top, to, rect.Bottom) : Rect(rect.Left, from, rect.Right, to);
}

void GradientFillRect(TCanvas& dc, const TRect& rect, TColor color1, TColor color2, bool horizontal)
{
    const auto vertex = [](int32_t x, int32_t y, TColor c) {
        TTriVertex v;
        v.x = x;
        v.y = y;
        // Vertex channels are 16 bits wide, so the 8-bit value goes into the high byte: 0xDD
        // becomes 0xDD00.
        v.Red = uint16_t(GetRValue(c) << 8);
        v.Green = uint16_t(GetGValue(c) << 8);
        v.Blue = uint16_t(GetBValue(c) << 8);
        v.Alpha = 0;
        return v;
    };
    // The index pair {0, 1} names the upper-left and lower-right vertices; the mode alone decides
    // along which axis the colour runs.
    dc.GradientFill({vertex(rect.Left, rect.Top, color1), vertex(rect.Right, rect.Bottom, color2)}, {{0, 1}},
                    horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

// Draws the gradient as solid strips, for when the canvas gradient fill is switched off.
void BandFill(TCanvas& dc, const TRect& rect, TColor color1, TColor color2, bool horizontal)
{
    const int32_t start = horizontal ? rect.Left : rect.Top;
    const int32_t extent = horizontal ? rect.Width() : rect.Height();
    if (extent <= 0)
        return;
    // At most one band per pixel, so none is empty: a run of 10 pixels gets 10 bands, one of 300
    // gets 256.
    const int32_t bands = std::min(extent, 256);
    int32_t from = start;
    for (int32_t i = 0; i < bands; ++i) {
        std::array<int32_t, 3> c{};
        // Dividing by bands - 1 makes the first band exactly color1 and the last exactly color2:
        // from 0 to 255 in five bands gives 0, 64, 128, 191, 255. A single band has no such step
        // and takes color1.
        for (int k = 0; k < 3; ++k)
            c[k] = bands == 1
                       ? Channel(color1, k)
                       : Channel(color1, k) + MulDiv(i, Channel(color2, k) - Channel(color1, k), bands - 1);
        // Each end is computed from the start instead of adding up widths, so rounding does not
        // accumulate and the last band ends on the edge. With 300 pixels in 256 bands the first
        // ends are 1, 2 and 4, making the third band two pixels wide.
        const int32_t to = start + MulDiv(i + 1, extent, bands);
        if (to > from)
            FillWithBrush(dc, Band(rect, horizontal, from, to), TBrush::Solid(FromChannels(c)));
        from = to;
        if (to >= start + extent)
            break;
    }
}

} // namespace

// Maps names to the addresses of the globals, not to their values, so an entry always reads the
// palette computed last.
const std::vector<TqeOffice11ColorVariable>& Office11ColorVariables()
{
    static const std::vector<TqeOffice11ColorVariable> variables = {
        {"Office11GradientLightColor", &Office11GradientLightColor},
        {"Office11GradientDarkColor", &Office11GradientDarkColor},
        {"Office11FaceColor", &Office11FaceColor},
        {"Office11LightFaceColor", &Office11LightFaceColor},
        {"Office11GroupByBoxMixColor1", &Office11GroupByBoxMixColor1},
        {"Office11GroupByBoxMixColor2", &Office11GroupByBoxMixColor2},
        {"Office11GripDotColor", &Office11GripDotColor},
        {"Office11GripLightColor", &Office11GripLightColor},
        {"Office11SeparatorDarkColor", &Office11SeparatorDarkColor},
        {"Office11SeparatorLightColor", &Office11SeparatorLightColor},
        {"Office11FilterBoxColor", &Office11FilterBoxColor},
        {"Office11FilterBoxTextColor", &Office11FilterBoxTextColor},
        {"Office11BorderColor", &Office11BorderColor},
        {"Office11DropDownBackgroundColor", &Office11DropDownBackgroundColor},
        {"Office11HighlightBorderColor", &Office11HighlightBorderColor},
        {"Office11HotColor", &Office11HotColor},
        {"Office11HotColor2", &Office11HotColor2},
        {"Office11PressedColor", &Office11PressedColor},
        {"Office11PressedColor2", &Office11PressedColor2},
        {"Office11SymbolColor", &Office11SymbolColor},
        {"Office11DisabledSymbolColor", &Office11DisabledSymbolColor},
        {"Office11GroupColor", &Office11GroupColor},
        {"Office11SelectionColor", &Office11SelectionColor},
        {"Office11SchedulerControlColor", &Office11SchedulerControlColor},
        {"Office11SchedulerBorderColor", &Office11SchedulerBorderColor},
        {"Office11GroupRowTextColor", &Office11GroupRowTextColor},
        {"Office11GroupRowContentColor", &Office11GroupRowContentColor},
        {"Office11GroupRowSeparatorColor", &Office11GroupRowSeparatorColor},
        {"Office11GroupByBoxColor", &Office11GroupByBoxColor},
        {"Office11DropDownGutterLightColor", &Office11DropDownGutterLightColor},
        {"Office11DropDownGutterDarkColor", &Office11DropDownGutterDarkColor},
        {"Office11FrameColor", &Office11FrameColor},
    };
    return variables;
}

// Null while no reference is held. The brush stays owned by the shared state, so the caller must
// not delete it; the same goes for the accessors that follow.
TBrush* Office11GripDotBrush()
{
    return State().GripDotBrush.get();
}

TBrush* Office11GripLightBrush()
{
    return State().GripLightBrush.get();
}

TBrush* Office11SelectionFrameBrush()
{
    return State().SelectionFrameBrush.get();
}

// An expanded item gets the minus picture, a collapsed one the plus.
TBitmap* Office11ExpandButtonBitmap(bool expanded)
{
    return (expanded ? State().ExpandMinus : State().ExpandPlus).get();
}

void Office11ColorsAddRef()
{
    TOffice11State& state = State();
    // Only the first reference computes anything; later ones share what is there, even if the
    // system colours have changed meanwhile.
    if (state.RefCount == 0) {
        ComputeOffice11Colors();
        CreateOffice11Objects();
    }
    // Counted last, so an exception while the objects are being made leaves the count at zero and
    // the next call starts again.
    ++state.RefCount;
}

void Office11ColorsRelease()
{
    TOffice11State& state = State();
    // A surplus release is ignored, as is one that arrives after FinalizeOffice11 has set the
    // count to zero.
    if (state.RefCount <= 0)
        return;
    if (--state.RefCount == 0)
        FreeOffice11Objects();
}

// Recomputes the colours even when nobody holds a reference, but rebuilds the objects only when
// somebody does. The count itself does not change.
void Office11ColorsRefresh()
{
    ComputeOffice11Colors();
    if (State().RefCount > 0) {
        FreeOffice11Objects();
        CreateOffice11Objects();
    }
}

int32_t Office11ColorsRefCount()
{
    return State().RefCount;
}

// The scheme found at the last computation; the theme is not queried here.
uint8_t GetOffice11Scheme()
{
    return Office11Scheme;
}

bool IsOffice11Themed()
{
    return Office11Themed;
}

// The percentage is the weight of color1, so 100 gives color1 and 0 gives color2. For channels 240
// and 255 at 22 the result is 53 + 199 = 252. System colours are accepted, as both are resolved
// first.
TColor MixColorsPercent(TColor color1, TColor color2, int32_t percent)
{
    const TColor a = ColorToRGB(color1), b = ColorToRGB(color2);
    std::array<int32_t, 3> c{};
    // Both parts can round up: 255 mixed with 255 at 50 gives 128 + 128 = 256, which the cap
    // brings back to 255.
    for (int k = 0; k < 3; ++k)
        c[k] = std::min(MulDiv(Channel(a, k), percent, 100) + MulDiv(Channel(b, k), 100 - percent, 100), 255);
    return NearestColor(FromChannels(c));
}

bool Office11GradientFillBound()
{
    return State().GradientFillBound;
}

// Switches DrawGradientRect between the canvas gradient fill and the solid bands;
// DrawMidpointGradientRect paints its own bands either way.
void SetOffice11GradientFillBound(bool value)
{
    State().GradientFillBound = value;
}

void DrawGradientRect(TCanvas& dc, const TRect& rect, TColor color1, TColor color2, bool horizontal)
{
    // Resolved before the comparison below, so a system colour and an equal plain colour count as
    // the same and take the single solid fill.
    const TColor c1 = ColorToRGB(color1), c2 = ColorToRGB(color2);
    if (rect.IsEmpty())
        return;
    if (c1 == c2)
        FillWithBrush(dc, rect, TBrush::Solid(c1));
    else if (Office11GradientFillBound())
        GradientFillRect(dc, rect, c1, c2, horizontal);
    else
        BandFill(dc, rect, c1, c2, horizontal);
}

// Draws a gradient that passes through a middle colour at half the run. Each half is treated as
// part of a straight gradient over the full length, with its far end extrapolated so that it meets
// the middle colour near the centre.
void DrawMidpointGradientRect(TCanvas& dc, const TRect& rect, TColor color1, TColor color2, bool horizontal)
{
    const TColor c1 = ColorToRGB(color1), c2 = ColorToRGB(color2);
    if (rect.IsEmpty())
        return;
    if (c1 == c2) {
        FillWithBrush(dc, rect, TBrush::Solid(c1));
        return;
    }
    const int32_t start = horizontal ? rect.Left : rect.Top;
    const int32_t n = horizontal ? rect.Width() : rect.Height();
    const int32_t half = n / 2;
    std::array<int32_t, 3> from{}, to{}, mid{}, e1{}, s2{};
    for (int k = 0; k < 3; ++k) {
        from[k] = Channel(c1, k);
        to[k] = Channel(c2, k);
        // The middle colour, placed by the percentage: from 221 to 129 at 41 it lies 19 steps
        // down, at 202.
        mid[k] = from[k] - MulDiv(from[k] - to[k], Office11GradientMidPercent, 200);
        // The end the first half would reach if it ran on over all n pixels. With n = 20, 221
        // falling by 19 in ten pixels leads to 183.
        e1[k] = from[k] - MulDiv(from[k] - mid[k], n, half);
        // The start the second half would need to arrive at its end colour: 129 + 146 = 275 in the
        // same example. Values beyond 255 are expected here and are clamped only when the band
        // colour is built.
        s2[k] = to[k] + MulDiv(mid[k] - to[k], n, half);
    }
    // One-pixel bands, so only those the clip lets through are worth a fill.
    const TRect clip = dc.GetClipRect();
    // Turns the clip into offsets along the run: a rectangle starting at 100 with a clip from 120
    // to 130 draws offsets 20 to 29. When the two do not overlap, first is not below last and
    // nothing is drawn.
    const int32_t first = std::max(0, (horizontal ? clip.Left : clip.Top) - start);
    const int32_t last = std::min(n, (horizontal ? clip.Right : clip.Bottom) - start);
    for (int32_t i = first; i < last; ++i) {
        std::array<int32_t, 3> c{};
        // The centre pixel takes the middle colour itself, so rounding in the two extrapolated
        // halves cannot shift it. The last pixel, at n - 1, comes out as the second colour.
        for (int k = 0; k < 3; ++k) {
            if (i < half)
                c[k] = from[k] + MulDiv(i, e1[k] - from[k], n - 1);
            else if (i == half)
                c[k] = mid[k];
            else
                c[k] = s2[k] + MulDiv(i, to[k] - s2[k], n - 1);
        }
        FillWithBrush(dc, Band(rect, horizontal, start + i, start + i + 1), TBrush::Solid(FromChannels(c)));
    }
}

void FillRectWithColor(TCanvas& dc, const TRect& rect, TColor color)
{
    FillWithBrush(dc, rect, TBrush::Solid(ColorToRGB(color)));
}

void FrameRectWithColor(TCanvas& dc, const TRect& rect, TColor color)
{
    FrameWithBrush(dc, rect, TBrush::Solid(ColorToRGB(color)));
}

void FrameSelectionRect(TCanvas& dc, const TRect& rect)
{
    // With a black button face the frame takes the highlight text colour and leaves the palette
    // aside.
    if (GetSysColor(kColorBtnFace) == clBlack)
        FrameWithBrush(dc, rect, TBrush::Solid(ColorToRGB(clHighlightText)));
    else
        FrameWithBrush(dc, rect, BrushOr(Office11SelectionFrameBrush(), Office11HighlightBorderColor));
}

// Sets out a single line of 4 by 4 cells along the rectangle. Across the run the cells sit at the
// left or top edge and are not centred.
void DrawGripDots(TCanvas& dc, const TRect& rect, const bool vertical, const TBrush* lightBrush,
                  const TBrush* dotBrush)
{
    // A brush passed in comes first, then the shared brush, then the palette colour.
    const TBrushData light =
        BrushOr(lightBrush ? lightBrush : Office11GripLightBrush(), Office11GripLightColor);
    const TBrushData dot = BrushOr(dotBrush ? dotBrush : Office11GripDotBrush(), Office11GripDotColor);
    const int32_t length = vertical ? rect.Height() : rect.Width();
    if (length < 4)
        return;
    // The spare pixels become the offset of the first cell: 2 or 3 are halved to 1, and a single
    // one is kept whole. A length of 23 gives five cells from 1 to 21.
    int32_t leftover = length % 4;
    if (leftover >= 2)
        leftover /= 2;
    TRect cell = Bounds(rect.Left, rect.Top, 4, 4);
    OffsetRect(cell, vertical ? 0 : leftover, vertical ? leftover : 0);
    // Only whole cells are drawn, so no dot is cut off at the far end.
    while (vertical ? cell.Bottom <= rect.Bottom : cell.Right <= rect.Right) {
        TRect square = cell;
        // The light square covers pixels 1 and 2 of the cell and the dot pixels 0 and 1. They
        // overlap in one pixel, so the dot has to be filled second to stay complete.
        InflateRect(square, -1, -1);
        FillWithBrush(dc, square, light);
        OffsetRect(square, -1, -1);
        FillWithBrush(dc, square, dot);
        OffsetRect(cell, vertical ? 0 : 4, vertical ? 4 : 0);
    }
}

void DrawSizeGripDots(TCanvas& dc, const TRect& rect, TColor dotColor, TColor lightColor)
{
    // clDefault selects the shared brush or its palette colour; other colours are resolved and
    // used as given.
    const TBrushData dot = dotColor == clDefault ? BrushOr(Office11GripDotBrush(), Office11GripDotColor)
                                                 : TBrush::Solid(ColorToRGB(dotColor));
    const TBrushData light = lightColor == clDefault
                                 ? BrushOr(Office11GripLightBrush(), Office11GripLightColor)
                                 : TBrush::Solid(ColorToRGB(lightColor));
    // Rows of 3, 2 and 1 dots, each a dot square over a light one a pixel
    // lower and further right, stepping up and right from the corner.
    for (int32_t row = 0; row < 3; ++row) {
        const int32_t y = rect.Bottom - 3 - 4 * row;
        // With the right edge at 100 the rows start at 88, 92 and 96 and step by 4 while below 99,
        // which yields the three, two and one dots.
        for (int32_t x = rect.Right - 12 + 4 * row; x < rect.Right - 1; x += 4) {
            FillWithBrush(dc, Rect(x + 1, y + 1, x + 3, y + 3), light);
            FillWithBrush(dc, Rect(x, y, x + 2, y + 2), dot);
        }
    }
}

void InitializeOffice11()
{
    // The expand-button pictures: a navy box, a white face, a black sign.
    static const std::vector<const char*> minus = {"nnnnnnnnnnn", "n.........n", "n.........n", "n.........n",
                                                   "n.........n", "n..xxxxx..n", "n.........n", "n.........n",
                                                   "n.........n", "n.........n", "nnnnnnnnnnn"};
    static const std::vector<const char*> plus = {"nnnnnnnnnnn", "n.........n", "n.........n", "n....x....n",
                                                  "n....x....n", "n..xxxxx..n", "n....x....n", "n....x....n",
                                                  "n.........n", "n.........n", "nnnnnnnnnnn"};
    // A picture already registered under either name is kept, so calling this again, or supplying
    // a picture beforehand, does not replace it.
    for (const auto& [name, rows] :
         {std::pair{"QEEXPANDBUTTON_MINUS", &minus}, std::pair{"QEEXPANDBUTTON_PLUS", &plus}})
        if (!FindResource(QString::fromLatin1(name)))
            RegisterResource(QString::fromLatin1(name), FourBitBitmapFile(*rows));
    // The platform canvas fills gradients itself: the binding is there.
    State().GradientFillBound = true;
}

// Drops the objects whatever the count says, for holders that never released. The colours keep
// their last values, and the drawing routines then fall back on them.
void FinalizeOffice11()
{
    TOffice11State& state = State();
    state.RefCount = 0;
    FreeOffice11Objects();
    state.GradientFillBound = false;
}
