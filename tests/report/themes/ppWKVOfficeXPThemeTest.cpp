// The OfficeXP theme and its twin "Default": colours blended from the
// system colours (worked out apart from this code by derive_colors.py over
// the platform's system colour table), the low-colour set, images that lift
// with a shadow, frames from their own colour sets; and "Default"'s colours
// from the style services, which follow a change of style by themselves.

#include "report/themes/ppWKVAluminumTheme.h"
#include "report/themes/ppWKVOffice2003Theme.h"
#include "report/themes/ppWKVOffice2007Theme.h"
#include "report/themes/ppWKVOfficeXPTheme.h"
#include "report/themes/ppWKVVclStyleTheme.h"
#include "report/themes/ppWKVWhidbeyTheme.h"

#include "ThemeCanvas.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Themes.h"
#include "tests/support/ui/RecordingStyles.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// The expected values are exact, so a change in any blend ratio or rounding step of the theme
// shows up here. TColor keeps red in the low byte: 0xD77800 is red 0x00, green 0x78, blue 0xD7.
TEST(OfficeXP, ColoursAreBlendsOfTheSystemColoursWithEnoughContrast)
{
    TppWKVOfficeXPTheme theme(QStringLiteral("OfficeXP"));
    // Both references point into the theme's own colour record. That is enough here because
    // nothing in this test changes the display or the system colours between the reads.
    const TppWKVXPColors& c = theme.Colors();
    const auto& b = c.BtnItemColors;
    const std::pair<TColor, TColor> colours[] = {
        {c.MenubarColor, 0xF0F0F0},
        {c.ToolbarColor, 0xF2F2F2},
        {c.PopupColor, 0xFDFDFD},
        {c.DockPanelColor, 0xFDFDFD},
        {c.PopupFrameColor, 0x808080},
        {c.WinFrameColors[wfsActive][wfpBorder], 0x888888},
        {c.WinFrameColors[wfsActive][wfpCaption], 0xA0A0A0},
        {c.WinFrameColors[wfsActive][wfpCaptionText], 0x383838},
        {c.WinFrameColors[wfsInactive][wfpCaptionText], 0xAAAAAA},
        {c.PnlFrameColors[wfsInactive][wfpCaptionText], 0xAAAAAA},
        {b[bisNormal][ipText], 0x000000},
        {b[bisDisabled][ipText], 0xAAAAAA},
        {b[bisSelected][ipBody], 0xF5EBDF},
        {b[bisPressed][ipBody], 0xEBBC80},
        {b[bisHot][ipBody], 0xF3D7B3},
        {b[bisHot][ipText], 0x000000},
        {b[bisHot][ipFrame], 0xD77800},
        {b[bisSelectedHot][ipBody], 0xEBBC80},
        {b[bisSelectedHot][ipText], 0x4C4C4C},
        {b[bisSelectedHot][ipFrame], 0xD77800},
        {b[bisPopupParent][ipFrame], 0x808080},
        {c.MenuItemColors[misNormal][ipText], 0x000000},
        {c.MenuItemColors[misDisabled][ipText], 0x999999},
        {c.MenuItemColors[misHot][ipBody], 0xF3D7B3},
        {c.DragHandleColor, 0xB8B8B8},
        {c.IconShadowColor, 0xB6A186},
        {c.ToolbarSeparatorColor, 0xBDBDBD},
        {c.PopupSeparatorColor, 0xBDBDBD},
        {c.StatusPanelFrameColor, 0xDFDFDF},
    };
    // Several rows share the same expected value, 0xEBBC80 and 0xD77800 among them, so the row
    // index is added to the message to tell which field failed.
    for (size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(colours[i].first, colours[i].second) << i;
    // An idle button has no body colour of its own, which is clNone rather than a blend.
    EXPECT_EQ(b[bisNormal][ipBody], clNone);
    EXPECT_FALSE(theme.GetBooleanMetrics(TMB_PAINTDOCKBACKGROUND));
    EXPECT_TRUE(theme.GetBooleanMetrics(TMB_OFFICEXPPOPUPALIGNMENT));
    EXPECT_EQ(theme.GetIntegerMetrics(TMI_EDIT_BTNWIDTH), 14);
    // An index the theme has no value for answers -1, which callers can tell apart from a real
    // measure such as the 14 above.
    EXPECT_EQ(theme.GetIntegerMetrics(99), -1);
}

TEST(OfficeXP, ALowColourDisplayTakesPlainSystemColours)
{
    TppWKVOfficeXPTheme theme(QStringLiteral("OfficeXP"));
    // The low-colour mode is a switch on the shared theme manager, not on this theme, so it has to
    // be turned off again or later tests would read the plain colours too.
    WKVThemeManager().ForceLowColorDisplay(true);
    // This is a copy and not a reference, because the checks run after the mode is off again, when
    // the theme's own record goes back to the blended colours.
    const TppWKVXPColors low = theme.Colors();
    WKVThemeManager().ForceLowColorDisplay(false);
    // The low-colour set holds the system colour constants themselves. They are compared with
    // clBtnFace and the like, not with resolved values such as 0xF0F0F0.
    EXPECT_EQ(low.ToolbarColor, clBtnFace);
    EXPECT_EQ(low.PopupColor, clWindow);
    EXPECT_EQ(low.BtnItemColors[bisPressed], (std::array<TColor, 3>{clHighlight, clHighlightText, clHighlight}));
    EXPECT_EQ(low.BtnItemColors[bisPopupParent], (std::array<TColor, 3>{clBtnFace, clBtnText, clBtnText}));
    EXPECT_EQ(low.MenuItemColors[misDisabledHot], (std::array<TColor, 3>{clWindow, clGrayText, clHighlight}));
    EXPECT_EQ(low.IconShadowColor, clBtnFace);
    // The same theme object returns to its blend without being built anew, so the colours must be
    // worked out again when the mode changes.
    EXPECT_EQ(theme.Colors().ToolbarColor, 0xF2F2F2);
}

// A list with one 16 x 16 image: a red square over pixels 4 to 11.
std::unique_ptr<TImageList> SquareList()
{
    // No image size is given, so the 16 x 16 bitmap below relies on the default size of the list.
    // The caller owns the list.
    auto list = std::make_unique<TImageList>(nullptr);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(16, 16);
    // White has to cover the whole bitmap before the square is drawn, since it is the mask colour
    // passed to AddMasked. Those pixels become transparent, and only the red square is painted or
    // casts a shadow.
    bitmap.GetCanvas()->GetBrush()->SetColor(clWhite);
    bitmap.GetCanvas()->FillRect(TRect(0, 0, 16, 16));
    bitmap.GetCanvas()->GetBrush()->SetColor(0x0000FF);
    bitmap.GetCanvas()->FillRect(TRect(4, 4, 12, 12));
    list->AddMasked(&bitmap, clWhite);
    return list;
}

TEST(OfficeXP, AHoveredImageLiftsOverItsShadowAndAnIdleOneFades)
{
    TppWKVOfficeXPTheme theme(QStringLiteral("OfficeXP"));
    const auto list = SquareList();
    TppWKVItemInfo info;
    info.ViewType = VIEW_PLAIN_TOOLBAR;
    info.Enabled = true;
    info.HoverKind = hkMouseHover;
    TThemeCanvas hot(40, 40);
    EXPECT_EQ(theme.GetImageOffset(hot.Canvas(), info, list.get()), TPoint(-1, -1));
    // At rest the square, pixels 4 to 11 of the image, lies at 14 to 21 on the canvas. Hovering
    // moves it by (-1, -1) to 13 to 20, and its shadow falls one pixel the other way, on 15 to 22.
    // The pixels read below sit on the edges of these ranges.
    TRect r(10, 10, 26, 26);
    theme.PaintImage(hot.Canvas(), r, info, list.get(), 0);
    EXPECT_EQ(hot.Pixel(13, 13), 0x0000FF);
    EXPECT_EQ(hot.Pixel(20, 20), 0x0000FF);
    EXPECT_EQ(hot.Pixel(21, 21), theme.Colors().IconShadowColor);
    EXPECT_EQ(hot.Pixel(22, 22), theme.Colors().IconShadowColor);
    EXPECT_EQ(hot.Pixel(23, 23), TThemeCanvas::Ground);
    // Image and shadow overlap at (15, 15). Red there proves that the shadow is painted first and
    // the image over it.
    EXPECT_EQ(hot.Pixel(15, 15), 0x0000FF);

    info.HoverKind = hkNone;
    TThemeCanvas idle(40, 40);
    // For the red square the formula gives 65025 div 256 = 254 in the red channel and 19635 div
    // 256 = 76 in green and blue.
    theme.PaintImage(idle.Canvas(), r, info, list.get(), 0);
    // (255 x 77 + image x 178) div 256 per channel, toward the window colour.
    EXPECT_EQ(idle.Pixel(14, 14), RGB((255 * 77 + 255 * 178) / 256, 255 * 77 / 256, 255 * 77 / 256));
    // The idle image is not lifted: its square starts at 14, so the pixel that was red when
    // hovered is untouched here.
    EXPECT_EQ(idle.Pixel(13, 13), TThemeCanvas::Ground);
}

TEST(OfficeXP, FloatingToolbarsAndPanelsTakeTheirOwnFrameColours)
{
    TppWKVOfficeXPTheme theme(QStringLiteral("OfficeXP"));
    for (int32_t viewType : {VIEW_PLAIN_TOOLBAR | VIEW_FLOATING, VIEW_DOCK_PANEL | VIEW_FLOATING}) {
        TThemeCanvas canvas(80, 60);
        // The painter fills the inner part of the border with the brush it finds on the canvas.
        // Green is in neither frame colour set, so it marks exactly the pixels painted that way.
        canvas.Canvas().GetBrush()->SetColor(0x00FF00);
        TppWKVWindowInfo info;
        info.ViewType = viewType;
        info.Active = true;
        info.ShowCaption = true;
        // With borders of 3 on both sides, a client width of 74 fills the 80 pixels of the canvas:
        // 3 + 74 + 3.
        info.FloatingBorderSize = TPoint(3, 3);
        info.ClientWidth = 74;
        info.ClientHeight = 40;
        // Only border and caption are asked for, so the client area must stay as it was, which the
        // check at (40, 30) relies on. No caption text is set either, so no letter can cover the
        // caption pixel that is read.
        info.RedrawPart = WRP_BORDER | WRP_CAPTION;
        theme.PaintFloatingBorder(canvas.Canvas(), TRect(0, 0, 80, 60), info);
        // The dock panel bit alone decides which set is expected; the floating bit is present in
        // both view types.
        const auto& set = viewType & VIEW_DOCK_PANEL ? theme.Colors().PnlFrameColors : theme.Colors().WinFrameColors;
        EXPECT_EQ(canvas.Pixel(0, 30), set[wfsActive][wfpBorder]) << viewType;
        // Only the outermost column takes the border colour. Column 2, still inside the border of
        // 3, shows the brush.
        EXPECT_EQ(canvas.Pixel(2, 30), 0x00FF00) << viewType;
        const auto& caption = viewType & VIEW_DOCK_PANEL ? theme.Colors().PnlFrameColors : theme.Colors().WinFrameColors;
        EXPECT_EQ(canvas.Pixel(60, 3 + 8), caption[wfsActive][wfpCaption]) << viewType;
        EXPECT_EQ(canvas.Pixel(40, 3 + 16), 0x00FF00) << viewType;
        EXPECT_EQ(canvas.Pixel(40, 30), TThemeCanvas::Ground) << viewType;
        // Only dock panels keep their bottom corners square.
        EXPECT_EQ(canvas.Pixel(2, 57), viewType & VIEW_DOCK_PANEL ? 0x00FF00 : set[wfsActive][wfpBorder]) << viewType;
    }
}

// A style with a name of its own whose button face is the window colour.
class TFlatStyle : public TCustomStyleServices {
public:
    explicit TFlatStyle(QString name) : FName(std::move(name)) {}
    QString Name() const override { return FName; }
    TColor GetSystemColor(TColor color) const override
    {
        // Giving both colours one value sets up the case in which a toolbar could not be told from
        // a window. Other colours are passed back as they came.
        return color == clBtnFace || color == clWindow ? TColor(0xFAFAFA) : color;
    }
    TColor GetStyleColor(TStyleColor color) const override
    {
        // 0x336699 is a marker: reading it from the theme proves that the button colour of the
        // style was used in place of the button face.
        return color == scButtonNormal ? TColor(0x336699) : TCustomStyleServices::GetStyleColor(color);
    }

private:
    QString FName;
};

class ThemeChangeCounter : public IppWKVListener {
public:
    // The manager is handed a plain pointer to this object, so the destructor must take it back
    // before the object goes.
    ThemeChangeCounter() { AddThemeManagerNotification(this); }
    ~ThemeChangeCounter() override { RemoveThemeManagerNotification(this); }
    // The phases of a change; the program's activation (4, 5) is none.
    void WKVMessage(TMessage& message) override { Count += message.Msg == WKVM_SYSTEMCHANGE && message.WParam <= 3; }
    int32_t Count = 0;
};

TEST(DefaultTheme, ColoursComeFromTheStyleServices)
{
    TppWKVVclStyleTheme theme(QStringLiteral("Default"));
    for (const char* styles : {"on", "off"}) {
        UiTest::TVisualStylesSwitch visualStyles(styles);
        // The text is compared through QByteArray, since comparing two plain char pointers would
        // compare addresses and not the words.
        EXPECT_EQ(theme.GetStylesEnabled(), QByteArray(styles) == "on") << styles;
    }
    EXPECT_EQ(theme.GetVclStyleName(), QStringLiteral("Windows"));
    const TppWKVXPColors& c = theme.Colors();
    EXPECT_EQ(c.ToolbarColor, 0xF0F0F0);
    EXPECT_EQ(c.PopupColor, 0xFFFFFF);
    // Body and frame are the same full colour here, where the OfficeXP theme expects the lighter
    // body 0xF3D7B3 inside that frame.
    EXPECT_EQ(c.BtnItemColors[bisHot], (std::array<TColor, 3>{0xD77800, 0x000000, 0xD77800}));
    EXPECT_EQ(c.MenuItemColors[misHot], (std::array<TColor, 3>{0xD77800, 0xFFFFFF, 0xD77800}));
    EXPECT_EQ(c.MenuItemColors[misDisabled][ipText], 0x6D6D6D);
    EXPECT_EQ(c.BtnItemColors[bisPopupParent][ipFrame], 0x000000);
    EXPECT_EQ(c.WinFrameColors[wfsActive][wfpBorder], 0xA0A0A0);
}

TEST(DefaultTheme, AChangedStyleRecoloursAtTheNextReadAndTellsTheManagerAfterwards)
{
    TppWKVVclStyleTheme theme(QStringLiteral("Default"));
    ThemeChangeCounter counter;
    // The style services are shared by the whole process and the new object is handed over to
    // them. The theme is not told; it notices the change when it is next read.
    SetStyleServices(std::make_unique<TFlatStyle>(QStringLiteral("Flat")));
    // The button face equals the window colour: the normal button colour.
    EXPECT_EQ(theme.GetSystemColor(clBtnFace), 0x336699);
    EXPECT_EQ(theme.Colors().ToolbarColor, 0x336699);
    EXPECT_EQ(theme.GetVclStyleName(), QStringLiteral("Flat"));
    // The reads above have already recoloured the theme, yet no listener has heard of it: the
    // message waits in the event queue. Listeners are thus not called from inside a colour read.
    EXPECT_EQ(counter.Count, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Count, 3);
    // A read without a change of style in between must queue nothing, so the count stays at 3.
    theme.Colors();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Count, 3);
    // Passing null brings back the built-in services, which later tests depend on. It counts as
    // another change, so the next read recolours and three more phases follow, making 6.
    SetStyleServices(nullptr);
    EXPECT_EQ(theme.Colors().ToolbarColor, 0xF0F0F0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Count, 6);
}

template <class TTheme> std::unique_ptr<TppWKVTheme> MakeTheme(const char* aName)
{
    // Each instance of the template has the same signature, so that themes of different classes
    // fit the one function pointer in the table of cases. The result converts to a pointer to the
    // base class.
    return std::make_unique<TTheme>(QString::fromLatin1(aName));
}

// The flat check boxes and radio buttons of the themes: a body its theme
// leaves undecided (indeterminate, and disabled in the Office 2003 family)
// is the checkered pattern of clWindow and clBtnFace, the round one as the
// square one; a body the theme paints plainly, or not at all, is no pattern.
TEST(FlatFrameControls, UndecidedBodiesAreCheckered)
{
    // Radio and Mixed are both 2 without a clash: the first two numbers are passed as the kind,
    // the others as bits of the state.
    constexpr int32_t Check = 1, Radio = 2, Mixed = 2, Disabled = 4, Hot = 8;
    const struct {
        const char* Theme;
        std::unique_ptr<TppWKVTheme> (*Make)(const char*);
        int32_t Kind;
        int32_t State;
        bool Checkered;
    } cases[] = {
        {"OfficeXP", MakeTheme<TppWKVOfficeXPTheme>, Radio, Mixed, true},
        {"OfficeXP", MakeTheme<TppWKVOfficeXPTheme>, Check, Mixed, true},
        {"OfficeXP", MakeTheme<TppWKVOfficeXPTheme>, Radio, Disabled, false},
        {"OfficeXP", MakeTheme<TppWKVOfficeXPTheme>, Radio, Mixed | Hot, false},
        {"Aluminum", MakeTheme<TppWKVAluminumTheme>, Radio, Mixed, true},
        {"Aluminum", MakeTheme<TppWKVAluminumTheme>, Check, Mixed, true},
        {"Aluminum", MakeTheme<TppWKVAluminumTheme>, Radio, 0, false},
        {"Whidbey", MakeTheme<TppWKVWhidbeyTheme>, Radio, Mixed, true},
        {"Whidbey", MakeTheme<TppWKVWhidbeyTheme>, Check, Mixed, true},
        {"Whidbey", MakeTheme<TppWKVWhidbeyTheme>, Radio, Disabled, false},
        {"Office2003", MakeTheme<TppWKVOffice2003Theme>, Radio, Mixed, true},
        {"Office2003", MakeTheme<TppWKVOffice2003Theme>, Radio, Disabled, true},
        {"Office2003", MakeTheme<TppWKVOffice2003Theme>, Check, Disabled, true},
        {"Office2003", MakeTheme<TppWKVOffice2003Theme>, Radio, Hot, false},
        {"Office2007", MakeTheme<TppWKVOffice2007Theme>, Radio, Mixed, true},
        {"Office2007", MakeTheme<TppWKVOffice2007Theme>, Radio, Disabled, true},
    };
    // Painted pixels hold plain RGB values, so the system colours have to be resolved before they
    // can be compared with them.
    const TColor window = ColorToRGB(clWindow), face = ColorToRGB(clBtnFace);
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 kind %2 state %3").arg(c.Theme).arg(c.Kind).arg(c.State).toStdString());
        const std::unique_ptr<TppWKVTheme> theme = c.Make(c.Theme);
        TThemeCanvas canvas(20, 20);
        TRect r(0, 0, 20, 20);
        theme->PaintFrameControl(canvas.Canvas(), r, c.Kind, c.State, nullptr);
        // Five by five pixels of the body: a round one's middle, a square
        // one's corner, away from the mark an undecided box shows.
        const int32_t from = c.Kind == Radio ? 8 : 3;
        // The start pixel has equal x and y, so its sum is even for both kinds: 8 + 8 = 16 and 3 +
        // 3 = 6. Its right neighbour is then odd.
        const TColor even = canvas.Pixel(from, from), odd = canvas.Pixel(from + 1, from);
        // Either colour may come first. A body of one plain colour fails here already, because
        // even and odd are then equal while window and face differ.
        bool checkered = (even == window && odd == face) || (even == face && odd == window);
        for (int32_t y = from; y < from + 5; ++y)
            for (int32_t x = from; x < from + 5; ++x)
                checkered = checkered && canvas.Pixel(x, y) == ((x + y) % 2 == 0 ? even : odd);
        EXPECT_EQ(checkered, c.Checkered);
    }
}

} // namespace
