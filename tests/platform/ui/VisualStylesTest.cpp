// The visual-styles library over the application's QStyle: handles, the
// library's result codes, parts drawn as the style draws them, colours and
// sizes from the style, and the change notice.

#include "platform/graphics/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MessageWindows.h"
#include "platform/ui/VisualStyles.h"
#include "tests/platform/ui/VisualStylesEntry.h"
#include "tests/support/ui/UiHarness.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens without a window and gives 0 if no class of the list is known. Any other result is a
// handle the caller has to close.
uintptr_t Open(const char* classList)
{
    // The entry is looked up by name and cast to its exact type; a missing name or a different
    // type throws, so a wrong binding fails here instead of calling through a bad signature.
    return VisualStylesEntry<TOpenThemeData>("OpenThemeData")(0, QString::fromLatin1(classList));
}


// The white ground serves twice: untouched pixels can be recognised, and translucent parts blend
// over the same colour as in StyleButton.
std::unique_ptr<TBitmap> WhiteBitmap(int32_t w, int32_t h)
{
    auto bitmap = std::make_unique<TBitmap>(w, h);
    bitmap->SetPixelFormat(pf32bit);
    bitmap->GetCanvas()->FillSolidRect(Rect(0, 0, w, h), clWhite);
    return bitmap;
}

// What the style itself paints for a push button over white.
QImage StyleButton(int w, int h, QStyle::State state)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is filled before the style paints on it.
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionButton option;
    option.rect = QRect(0, 0, w, h);
    option.state = state;
    option.palette = QApplication::palette();
    // Draws the bevel without a label, since the library's background call draws no text either.
    QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter);
    return image;
}

// The largest channel difference between the bitmap and the image.
int LargestDifference(TBitmap& bitmap, const QImage& image)
{
    // Both pictures go to RGB32 so that differences in alpha do not count. The loops run over the
    // size of the bitmap, so the image must be at least as large.
    const QImage drawn = bitmap.GetDib().ToQImage(TDibAlpha::Ignored).convertToFormat(QImage::Format_RGB32);
    const QImage expected = image.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
            // The largest difference in one channel, not a sum: (10, 20, 30) against (11, 20, 27)
            // gives 3.
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        }
    return largest;
}

TEST(VisualStylesTest, ClassListsOpenTheClassesTheStyleDraws)
{
    // Class names match in any case, and a list separated by semicolons opens by a known class:
    // "Explorer::Nothing;Button" succeeds through its second name. Unknown names, an empty list
    // and bare separators give 0.
    const struct {
        const char* List;
        bool Opens;
    } cases[] = {
        {"Button", true},  {"SCROLLBAR", true},        {"header", true},      {"Tab", true},
        {"ToolBar", true}, {"Rebar", true},            {"Progress", true},    {"TrackBar", true},
        {"Edit", true},    {"ComboBox", true},         {"TreeView", true},    {"Window", true},
        {"ExplorerBar", true}, {"ListView", true},     {"ListBox", true},     {"Menu", true},
        {"ToolTip", true}, {"Status", true},           {"Spin", true},        {"Clock", false},
        {"TaskBar", false}, {"Explorer::Nothing;Button", true}, {"", false}, {";;", false},
    };
    for (const auto& c : cases) {
        const uintptr_t theme = Open(c.List);
        EXPECT_EQ(theme != 0, c.Opens) << c.List;
        // Only a real handle is closed; closing an invalid one is an error of its own, tested
        // below.
        if (theme) {
            EXPECT_EQ(VisualStylesEntry<TCloseThemeData>("CloseThemeData")(theme), VS_S_OK);
        }
    }
    EXPECT_TRUE(VisualStylesEntry<TIsThemeActive>("IsThemeActive")());
}

TEST(VisualStylesTest, BadHandlesPartsAndPropertiesGetTheLibrarysCodes)
{
    const uintptr_t button = Open("BUTTON");
    // Two handles of the same class, one closed at once. The other must stay valid, or the bad
    // part numbers below would answer with the handle error instead of the argument error.
    const uintptr_t closed = Open("BUTTON");
    VisualStylesEntry<TCloseThemeData>("CloseThemeData")(closed);
    auto bitmap = WhiteBitmap(8, 8);
    TCanvas& canvas = *bitmap->GetCanvas();
    TColor color = clNone;
    TSize size;
    TRect margins;
    // The calls run while the table is filled, from top to bottom, so all results are there before
    // the first comparison. An empty rectangle, here 0 wide, is a success that draws nothing,
    // while one of 60000 by 60000 is refused.
    const struct {
        const char* What;
        int32_t Result;
        int32_t Expected;
    } cases[] = {
        {"draw, closed handle",
         VisualStylesEntry<TDrawThemeBackground>("DrawThemeBackground")(closed, canvas, 1, 1, Rect(0, 0, 8, 8), nullptr),
         VS_E_HANDLE},
        {"draw, part 6 of a button",
         VisualStylesEntry<TDrawThemeBackground>("DrawThemeBackground")(button, canvas, 6, 1, Rect(0, 0, 8, 8), nullptr),
         VS_E_INVALIDARG},
        {"draw, negative part",
         VisualStylesEntry<TDrawThemeBackground>("DrawThemeBackground")(button, canvas, -1, 1, Rect(0, 0, 8, 8), nullptr),
         VS_E_INVALIDARG},
        {"draw, a huge part",
         VisualStylesEntry<TDrawThemeBackground>("DrawThemeBackground")(button, canvas, 1, 1, Rect(0, 0, 60000, 60000),
                                                            nullptr),
         VS_E_INVALIDARG},
        {"draw, empty rectangle",
         VisualStylesEntry<TDrawThemeBackground>("DrawThemeBackground")(button, canvas, 1, 1, Rect(4, 4, 4, 9), nullptr),
         VS_S_OK},
        {"colour, unknown property", VisualStylesEntry<TGetThemeColor>("GetThemeColor")(button, 1, 1, 9999, color),
         VS_E_PROP_ID_UNSUPPORTED},
        {"colour, closed handle", VisualStylesEntry<TGetThemeColor>("GetThemeColor")(closed, 1, 1, 3803, color), VS_E_HANDLE},
        {"size, part 99",
         VisualStylesEntry<TGetThemePartSize>("GetThemePartSize")(button, nullptr, 99, 1, nullptr, 1, size), VS_E_INVALIDARG},
        {"margins, unknown property",
         VisualStylesEntry<TGetThemeMargins>("GetThemeMargins")(button, nullptr, 1, 1, 3000, nullptr, margins),
         VS_E_PROP_ID_UNSUPPORTED},
        {"close, twice", VisualStylesEntry<TCloseThemeData>("CloseThemeData")(closed), VS_E_HANDLE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Result, c.Expected) << c.What;
    // Agrees with the drawing results above: part 6 is refused there and undefined here.
    EXPECT_FALSE(VisualStylesEntry<TIsThemePartDefined>("IsThemePartDefined")(button, 6, 1));
    EXPECT_TRUE(VisualStylesEntry<TIsThemePartDefined>("IsThemePartDefined")(button, 3, 1));
    // Nothing was drawn by the failing calls.
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(4, 4), clWhite);
    VisualStylesEntry<TCloseThemeData>("CloseThemeData")(button);
}

TEST(VisualStylesTest, PushButtonsAreTheStylesOwnInEveryStyle)
{
    // Two styles, so that a picture made for one of them could not pass in both.
    for (const char* styleName : {"Fusion", "Windows"}) {
        UiTest::TStyleScope scope(styleName);
        // Opened after the style is set and closed before the scope ends, so the handle is used
        // under one style only.
        const uintptr_t button = Open("BUTTON");
        // State 2 adds the mouse to state 1, state 3 is sunken instead of raised, and state 4 is
        // the raised button without State_Enabled.
        const struct {
            int32_t State;
            QStyle::State Flags;
        } states[] = {
            {1, QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Off},
            {2, QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Off | QStyle::State_MouseOver},
            {3, QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_Off},
            {4, QStyle::State_Raised | QStyle::State_Off},
        };
        for (const auto& s : states) {
            // A new white bitmap per state, because translucent pixels would otherwise blend over
            // the previous button.
            auto bitmap = WhiteBitmap(40, 22);
            ASSERT_EQ(VisualStylesEntry<TDrawThemeBackground>("DrawThemeBackground")(button, *bitmap->GetCanvas(), 1, s.State,
                                                                         Rect(0, 0, 40, 22), nullptr),
                      VS_S_OK);
            // Blending the style's pixels over white may round by one.
            EXPECT_LE(LargestDifference(*bitmap, StyleButton(40, 22, s.Flags)), 1)
                << styleName << " state " << s.State;
        }
        VisualStylesEntry<TCloseThemeData>("CloseThemeData")(button);
    }
}

TEST(VisualStylesTest, TheClipRectangleLimitsTheDrawing)
{
    const uintptr_t button = Open("BUTTON");
    auto bitmap = WhiteBitmap(40, 22);
    // Covers x from 10 to 19 of a button 40 wide. The points 5 and 30 lie in the button but
    // outside the clip, and 15 lies inside both.
    const TRect clip = Rect(10, 0, 20, 22);
    VisualStylesEntry<TDrawThemeBackground>("DrawThemeBackground")(button, *bitmap->GetCanvas(), 1, 1, Rect(0, 0, 40, 22),
                                                       &clip);
    TCanvas& canvas = *bitmap->GetCanvas();
    EXPECT_EQ(canvas.GetPixel(5, 11), clWhite);
    EXPECT_EQ(canvas.GetPixel(30, 11), clWhite);
    EXPECT_NE(canvas.GetPixel(15, 11), clWhite);
    VisualStylesEntry<TCloseThemeData>("CloseThemeData")(button);
}

TEST(VisualStylesTest, EveryPartOfEveryClassDrawsWithoutFailing)
{
    for (const char* cls : {"BUTTON", "SCROLLBAR", "HEADER", "TAB", "TOOLBAR", "REBAR", "PROGRESS", "TRACKBAR",
                            "EDIT", "COMBOBOX", "TREEVIEW", "WINDOW", "EXPLORERBAR", "LISTVIEW", "LISTBOX", "MENU",
                            "TOOLTIP", "STATUS", "SPIN"}) {
        const uintptr_t theme = Open(cls);
        auto bitmap = WhiteBitmap(24, 24);
        // The first undefined part ends the loop, so parts have to be numbered from 0 without gaps
        // to be reached. Unlike the part, the state is not refused when it is out of range: all
        // numbers from 0 to 20 have to draw.
        for (int32_t part = 0; VisualStylesEntry<TIsThemePartDefined>("IsThemePartDefined")(theme, part, 1); ++part)
            for (int32_t state = 0; state <= 20; ++state)
                EXPECT_EQ(VisualStylesEntry<TDrawThemeBackground>("DrawThemeBackground")(theme, *bitmap->GetCanvas(), part,
                                                                             state, Rect(0, 0, 24, 24), nullptr),
                          VS_S_OK)
                    << cls << " part " << part << " state " << state;
        VisualStylesEntry<TCloseThemeData>("CloseThemeData")(theme);
    }
}

TEST(VisualStylesTest, ColoursAndSizesComeFromTheStyle)
{
    // Fixes the style so that the metrics and palette read below belong to the same style the
    // library asks.
    UiTest::TStyleScope scope("Windows");
    QStyle* style = QApplication::style();
    const QPalette palette = QApplication::palette();
    const auto rgb = [](const QColor& c) { return RGB(c.red(), c.green(), c.blue()); };
    const uintptr_t button = Open("BUTTON"), edit = Open("EDIT"), tip = Open("TOOLTIP"), bar = Open("SCROLLBAR");
    // Properties 3802 and 204 give the same colour for the button, and 3803 gives the text colour.
    // The state selects the palette entry: state 4 of the button reads the disabled group, and
    // state 3 of the edit reads the highlighted text.
    const struct {
        uintptr_t Theme;
        int32_t Part, State, Property;
        TColor Expected;
    } colours[] = {
        {button, 1, 1, 3802, rgb(palette.color(QPalette::Button))},
        {button, 1, 1, 204, rgb(palette.color(QPalette::Button))},
        {button, 1, 1, 3803, rgb(palette.color(QPalette::ButtonText))},
        {button, 1, 4, 3803, rgb(palette.color(QPalette::Disabled, QPalette::ButtonText))},
        {edit, 1, 1, 3802, rgb(palette.color(QPalette::Base))},
        {edit, 1, 3, 3803, rgb(palette.color(QPalette::HighlightedText))},
        {tip, 1, 1, 3803, rgb(palette.color(QPalette::ToolTipText))},
        {button, 1, 1, 3807, rgb(palette.color(QPalette::Shadow))},
    };
    for (const auto& c : colours) {
        // Reset for each row, so a call that wrote nothing could not pass with the colour of the
        // row before.
        TColor color = clNone;
        EXPECT_EQ(VisualStylesEntry<TGetThemeColor>("GetThemeColor")(c.Theme, c.Part, c.State, c.Property, color), VS_S_OK);
        EXPECT_EQ(color, c.Expected) << "part " << c.Part << " property " << c.Property;
    }
    const int extent = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Indicators and scroll bar parts have sizes of their own from the style's metrics, whatever
    // rectangle is given. Part 1 of the button has none and returns the 30 by 20 it was offered.
    const struct {
        uintptr_t Theme;
        int32_t Part;
        TSize Expected;
    } sizes[] = {
        {button, 3, {style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight)}},
        {button, 2,
         {style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth),
          style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight)}},
        {bar, 1, {extent, extent}},
        {bar, 3, {extent, style->pixelMetric(QStyle::PM_ScrollBarSliderMin)}},
        {button, 1, {30, 20}}, // a part of any size answers the rectangle's
    };
    const TRect given = Rect(0, 0, 30, 20);
    for (const auto& s : sizes) {
        TSize size;
        EXPECT_EQ(VisualStylesEntry<TGetThemePartSize>("GetThemePartSize")(s.Theme, nullptr, s.Part, 1, &given, 1, size), VS_S_OK);
        EXPECT_EQ(size, s.Expected) << "part " << s.Part;
    }
    TRect content;
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    EXPECT_EQ(VisualStylesEntry<TGetThemeBackgroundContentRect>("GetThemeBackgroundContentRect")(edit, nullptr, 1, 1,
                                                                                     Rect(0, 0, 100, 100), content),
              VS_S_OK);
    // The edit loses one frame width on each side; a frame of 2 would leave (2, 2, 98, 98).
    EXPECT_EQ(content, Rect(frame, frame, 100 - frame, 100 - frame));
    for (uintptr_t theme : {button, edit, tip, bar})
        VisualStylesEntry<TCloseThemeData>("CloseThemeData")(theme);
}

// The parent's background under a window is what the parent shows there,
// its own colour and what it paints, within the rectangle only; a window
// without a parent has none.
TEST(VisualStylesTest, TheParentBackgroundIsWhatTheParentShowsBehindTheWindow)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(0, 0, 200, 100);
    auto* parent = new TPanel(form);
    parent->SetBounds(5, 5, 150, 80);
    // Without bevel and caption the panel shows nothing but its colour and the shape, so the
    // pixels below can be predicted.
    parent->SetBevelOuter(bvNone);
    parent->SetCaption(QString());
    parent->SetColor(clRed);
    parent->SetParent(form);
    auto* shape = new TShape(form);
    // In the parent's coordinates the shape covers x from 30 to 69 and y from 10 to 49. The clear
    // pen leaves it without an outline, so lime begins exactly at 30.
    shape->SetBounds(30, 10, 40, 40);
    shape->GetBrush()->SetColor(clLime);
    shape->GetPen()->SetStyle(psClear);
    shape->SetParent(parent);
    auto* window = new TPanel(form);
    // Its corner at (10, 10) is the origin of the bitmap, so bitmap point (x, y) shows the
    // parent's point (10 + x, 10 + y). Blue is in none of the expected pixels, since the window
    // itself must not be drawn.
    window->SetBounds(10, 10, 40, 20);
    window->SetColor(clBlue);
    window->SetParent(parent);
    UiTest::ShowForm(form);

    const auto draw = VisualStylesEntry<TDrawThemeParentBackground>("DrawThemeParentBackground");
    std::unique_ptr<TBitmap> bitmap = WhiteBitmap(40, 20);
    TCanvas& canvas = *bitmap->GetCanvas();
    // Five pixels narrower than the bitmap, so the columns from 35 on show whether the limit is
    // kept.
    const TRect under = Rect(0, 0, 35, 20);
    ASSERT_EQ(draw(reinterpret_cast<uintptr_t>(window), canvas, &under), VS_S_OK);
    EXPECT_EQ(canvas.GetPixel(0, 0), clRed);
    EXPECT_EQ(canvas.GetPixel(0, 19), clRed);
    // Bitmap x = 19 is the parent's 29, still red; x = 20 is its 30, the first column of the
    // shape.
    EXPECT_EQ(canvas.GetPixel(19, 5), clRed);
    EXPECT_EQ(canvas.GetPixel(20, 5), clLime) << "the parent's own painting from x = 30 on";
    EXPECT_EQ(canvas.GetPixel(34, 19), clLime);
    EXPECT_EQ(canvas.GetPixel(35, 5), clWhite) << "outside the rectangle";

    std::unique_ptr<TBitmap> untouched = WhiteBitmap(4, 4);
    // The form has no parent and 0 is no window; both give the handle error and leave the bitmap
    // white.
    EXPECT_EQ(draw(reinterpret_cast<uintptr_t>(form), *untouched->GetCanvas(), nullptr), VS_E_HANDLE);
    EXPECT_EQ(draw(0, *untouched->GetCanvas(), nullptr), VS_E_HANDLE);
    EXPECT_EQ(untouched->GetCanvas()->GetPixel(1, 1), clWhite);
}

TEST(VisualStylesTest, ThemeTextIsWrittenInThePartsTextColour)
{
    const uintptr_t button = Open("BUTTON");
    auto bitmap = WhiteBitmap(60, 20);
    TCanvas& canvas = *bitmap->GetCanvas();
    // A colour the style does not use for this text, so it shows both that the part's colour wins
    // and that the font is put back afterwards.
    canvas.GetFont()->SetColor(clRed);
    // The count of 2 limits the four letters given to the first two.
    EXPECT_EQ(VisualStylesEntry<TDrawThemeText>("DrawThemeText")(button, canvas, 1, 1, QStringLiteral("MMMM"), 2, 0, 0,
                                                     Rect(0, 0, 60, 20)),
              VS_S_OK);
    // Two characters only, in the style's button text, and the font as it was.
    const QColor text = QApplication::palette().color(QPalette::ButtonText);
    // Where a letter lands depends on the font, so the whole bitmap is searched; one pixel in the
    // full text colour is enough, as smoothed edges have mixed colours.
    bool found = false;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            found = found || canvas.GetPixel(x, y) == RGB(text.red(), text.green(), text.blue());
    EXPECT_TRUE(found);
    // x = 45 of 60 lies beyond two letters written from the left edge.
    EXPECT_EQ(canvas.GetPixel(45, 10), clWhite);
    EXPECT_EQ(canvas.GetFont()->GetColor(), clRed);
    VisualStylesEntry<TCloseThemeData>("CloseThemeData")(button);
}

// A new style is a theme change; a new palette alone is a change of the
// system's colours, which the platform tells on its own. What earlier cases
// changed has settled before the window listens.
TEST(VisualStylesTest, StyleAndPaletteChangesReachTheHiddenWindowsOnceEach)
{
    (void)VisualStylesExports(); // the library watches from its first use
    // Delivers what is still queued before the window exists, so it cannot be counted below.
    UiTest::ProcessEvents();
    int heard = 0;
    int colours = 0;
    // The handler writes to the two counters by reference, so the window has to be released before
    // they go out of scope.
    const TMessageWindowHandle window = AllocateHWnd([&heard, &colours](TMessage& message) {
        if (message.Msg == WM_THEMECHANGED)
            ++heard;
        if (message.Msg == WM_SYSCOLORCHANGE)
            ++colours;
    });
    QApplication::setPalette(QPalette(Qt::darkBlue));
    // Notices arrive through the event queue, so the counters are read after it has been
    // processed.
    UiTest::ProcessEvents();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(colours, 1);
    QApplication::setPalette(QApplication::style()->standardPalette());
    UiTest::ProcessEvents();
    // Starts the count anew for the style changes; colours is not looked at again.
    heard = 0;
    {
        // One notice for the style and the old one freed; none for the
        // palette that follows.
        UiTest::TStyleScope scope("Windows");
        QApplication::setPalette(QPalette(Qt::darkGreen));
        UiTest::ProcessEvents();
        // Still one although a palette change followed the style change, since a palette alone is
        // no theme change.
        EXPECT_EQ(heard, 1);
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    UiTest::ProcessEvents();
    // The end of the scope puts the former style back, which is a second style change and brings
    // the second notice.
    EXPECT_EQ(heard, 2);
    DeallocateHWnd(window);
}

TEST(VisualStylesTest, CompositionFollowsTheCompositingManager)
{
    const auto& query =
        std::any_cast<const TDwmIsCompositionEnabled&>(DesktopCompositionExports().at(QStringLiteral("DwmIsCompositionEnabled")));
    // Starts as true so that, without a compositing manager, a call that failed to write its
    // result would be noticed.
    bool enabled = true;
    EXPECT_EQ(query(enabled), VS_S_OK);
    // Compared with the state of the running desktop, since the answer differs from one machine to
    // another.
    EXPECT_EQ(enabled, CompositingManagerRunning());
}

TEST(VisualStylesTest, TheEnvironmentSwitchesTheLibrariesOff)
{
    // The value is kept so that it can be put back for the tests that follow in the same process.
    const QByteArray old = qgetenv("VELMIRA_VISUAL_STYLES");
    qputenv("VELMIRA_VISUAL_STYLES", "OFF");
    // Upper case "OFF" works too, and the one variable switches both libraries.
    EXPECT_EQ(VisualStylesLibrary(), nullptr);
    EXPECT_EQ(DesktopCompositionLibrary(), nullptr);
    qputenv("VELMIRA_VISUAL_STYLES", "on");
    // Back without a restart, so the variable is read at each request. The address is compared
    // because the library is the same shared table, not a copy.
    EXPECT_EQ(VisualStylesLibrary(), &VisualStylesExports());
    EXPECT_EQ(DesktopCompositionLibrary(), &DesktopCompositionExports());
    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed instead of being set to an empty value.
    if (old.isNull())
        qunsetenv("VELMIRA_VISUAL_STYLES");
    else
        qputenv("VELMIRA_VISUAL_STYLES", old);
}

} // namespace
