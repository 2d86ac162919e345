// Painting controls into a canvas: a parent's background under a control,
// the themed road when a visual-styles library is there, the child windows
// of a parent, and the platform's descriptions of graphics objects.

#include "lookandfeel/qaControls.h"
#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qeUxTheme.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"
#include "tests/support/ui/UiHarness.h"

#include "platform/graphics/Colors.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

uint32_t ControlPixelAt(TBitmap* bitmap, int32_t x, int32_t y)
{
    return LookAndFeelTest::PixelAt(bitmap, x, y) & 0xFFFFFF;
}

// GDI-style fills leave the alpha byte alone, so colours compare as RGB.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0xFFFF00;

// A panel that paints its parent's background under itself while it paints,
// as transparent controls do: drawn into its parent's copy, it would ask for
// that parent again.
class TSeeThroughPanel : public TPanel {
    VELMIRA_CLASS(TSeeThroughPanel, TPanel)

public:
    using TPanel::TPanel;
    int32_t Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        TqaCanvas canvas(GetCanvas());
        PaintParentBackground(this, canvas, GetClientRect(), true);
    }
};

// A panel with a frame two pixels wide on every side.
class TFramedPanel : public TPanel {
    VELMIRA_CLASS(TFramedPanel, TPanel)

public:
    using TPanel::TPanel;

protected:
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_NCCALCSIZE) {
            TRect& r = *ParamToPointer<TRect>(message.LParam);
            r = RectInflateBy(r, -2, -2, -2, -2);
            return;
        }
        TPanel::Dispatch(message);
    }
};

struct ControlPaintTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TPanel* Parent = Add<TPanel>(Form, {0, 0, 100, 60}, clRed);

    // bounds: left, top, width, height.
    template <class T> T* Add(TWinControl* parent, TRect bounds, TColor color)
    {
        auto* control = new T(Form);
        control->SetBounds(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
        control->SetBevelOuter(bvNone);
        control->SetCaption(QString());
        control->SetColor(color);
        control->SetParent(parent);
        return control;
    }

    // What the call paints for a control of 40 x 20 pixels.
    template <class Paint> std::unique_ptr<TqaBitmap32> Painted(Paint&& paint)
    {
        Form->Show();
        auto bitmap = std::make_unique<TqaBitmap32>(40, 20, true);
        TqaCanvas canvas(bitmap->GetCanvas());
        paint(canvas);
        return bitmap;
    }
};

TEST_F(ControlPaintTest, TheParentPaintsUnderTheControlWithoutTheControlItself)
{
    auto* control = Add<TPanel>(Parent, {10, 10, 40, 20}, clBlue);
    auto* sibling = Add<TPanel>(Parent, {30, 10, 30, 20}, clLime);
    (void)sibling;
    const auto alone = Painted([&](TqaCanvas& c) { PaintParentBackground(control, c, Rect(0, 0, 40, 20)); });
    EXPECT_EQ(ControlPixelAt(alone.get(), 5, 5), kRed);
    EXPECT_EQ(ControlPixelAt(alone.get(), 30, 5), kRed);

    const auto withChildren =
        Painted([&](TqaCanvas& c) { PaintParentBackground(control, c, Rect(0, 0, 40, 20), true); });
    EXPECT_EQ(ControlPixelAt(withChildren.get(), 5, 5), kRed);    // the control itself is left out
    EXPECT_EQ(ControlPixelAt(withChildren.get(), 30, 5), kGreen); // the sibling from x = 20 on
}

// A parent with a window region paints only inside it.
TEST_F(ControlPaintTest, AShapedParentPaintsOnlyInsideItsRegion)
{
    auto* control = Add<TPanel>(Parent, {10, 10, 40, 20}, clBlue);
    const TRegion left(Rect(0, 0, 20, 60));
    const TRegion cornerless = TRegion::Combine(TRegion(Rect(0, 0, 100, 60)), TRegion(Rect(0, 0, 15, 15)), RGN_DIFF);
    const struct {
        const char* Name;
        const TRegion* Region;
        bool AtLeft, AtRight, InCorner;
    } cases[] = {
        {"no region", nullptr, true, true, true},
        {"left part", &left, true, false, true},
        {"corner cut away", &cornerless, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Parent->SetWindowRegion(c.Region);
        const auto painted =
            Painted([&](TqaCanvas& canvas) { PaintParentBackground(control, canvas, Rect(0, 0, 40, 20)); });
        EXPECT_EQ(ControlPixelAt(painted.get(), 5, 10) == kRed, c.AtLeft);
        EXPECT_EQ(ControlPixelAt(painted.get(), 30, 10) == kRed, c.AtRight);
        EXPECT_EQ(ControlPixelAt(painted.get(), 2, 2) == kRed, c.InCorner);
    }
}

// The region is the window's: a framed parent's client starts two pixels
// into it, so its region's right edge at 20 is the client's column 18.
TEST_F(ControlPaintTest, AFramedShapedParentPaintsItsRegionWhereItsWindowHasIt)
{
    auto* framed = Add<TFramedPanel>(Form, {0, 0, 100, 60}, clRed);
    auto* control = Add<TPanel>(framed, {10, 10, 40, 20}, clBlue);
    framed->HandleNeeded();
    ASSERT_EQ(framed->GetNCMargins(), Rect(2, 2, 2, 2));
    const TRegion left(Rect(0, 0, 20, 60));
    framed->SetWindowRegion(&left);
    const auto painted =
        Painted([&](TqaCanvas& canvas) { PaintParentBackground(control, canvas, Rect(0, 0, 40, 20)); });
    EXPECT_EQ(ControlPixelAt(painted.get(), 7, 10), kRed);  // window column 19
    EXPECT_NE(ControlPixelAt(painted.get(), 8, 10), kRed);  // window column 20
}

TEST_F(ControlPaintTest, AParentIsNeverPaintedTwiceAtOnce)
{
    auto* control = Add<TSeeThroughPanel>(Parent, {10, 10, 40, 20}, clBlue);
    auto* inner = Add<TSeeThroughPanel>(control, {0, 0, 20, 10}, clBlue);
    Form->Show();
    control->Paints = inner->Paints = 0;
    // The parent's copy paints the control, which asks for the parent again.
    Painted([&](TqaCanvas& c) { PaintParentBackground(inner, c, Rect(0, 0, 20, 10), true); });
    EXPECT_EQ(control->Paints, 1);
    EXPECT_EQ(inner->Paints, 0);
    Painted([&](TqaCanvas& c) { PaintParentBackground(nullptr, c, Rect(0, 0, 20, 10)); }); // nothing
}

TEST_F(ControlPaintTest, ControlBackgroundThroughTheVisualStylesOnlyWhenTheyAreThere)
{
    auto* control = Add<TPanel>(Parent, {10, 10, 40, 20}, clBlue);
    const auto classic = Painted([&](TqaCanvas& c) { DrawControlBackground(control, c, Rect(0, 0, 40, 20)); });
    EXPECT_EQ(ControlPixelAt(classic.get(), 5, 5), kRed);

    std::vector<TqeWindowHandle> asked;
    TqeLibraryExports exports;
    exports[QStringLiteral("DrawThemeParentBackground")] =
        TDrawThemeParentBackground([&](TqeWindowHandle window, TCanvas& dc, const TRect* r) {
            asked.push_back(window);
            dc.GetBrush()->SetColor(clYellow);
            dc.FillRect(*r);
            return 0;
        });
    LoadUxTheme(&exports);
    const auto themed = Painted([&](TqaCanvas& c) { DrawControlBackground(control, c, Rect(0, 0, 40, 20)); });
    Parent->SetDoubleBuffered(true);
    const auto buffered = Painted([&](TqaCanvas& c) { DrawControlBackground(control, c, Rect(0, 0, 40, 20)); });
    LoadUxTheme(nullptr);

    EXPECT_EQ(ControlPixelAt(themed.get(), 5, 5), kYellow);
    EXPECT_EQ(asked, std::vector<TqeWindowHandle>{reinterpret_cast<TqeWindowHandle>(control)});
    EXPECT_EQ(ControlPixelAt(buffered.get(), 5, 5), kRed); // a double-buffered parent paints itself
}

namespace {

// A look-and-feel control that counts what it is told of its
// ParentBackground.
class TBackgroundControl : public TqaControl {
public:
    using TqaControl::TqaControl;
    int32_t Changes = 0;

protected:
    void ParentBackgroundChanged() override { ++Changes; }
};

constexpr uint32_t kBlue = 0x0000FF;

} // namespace

// Where visual styles paint, a control that shows its parent's background
// erases to what the parent shows behind it, corners and all, whether the
// style draws the parent or the parent paints itself into the canvas;
// elsewhere, or when it keeps a background of its own, to its own colour.
TEST_F(ControlPaintTest, AControlErasesToItsParentsPixelsWhereVisualStylesPaint)
{
    const struct {
        const char* Name;
        bool Styles, ParentBackground, BufferedParent;
        uint32_t Erased;
    } cases[] = {
        {"styles", true, true, false, kRed},
        {"styles over a double-buffered parent", true, true, true, kRed},
        {"styles and a background of its own", true, false, false, kBlue},
        {"classic", false, true, false, kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* control = new TBackgroundControl(Form);
        control->SetBounds(10, 10, 40, 20);
        control->SetColor(clBlue);
        control->SetParent(Parent);
        control->SetParentBackground(c.ParentBackground);
        Parent->SetDoubleBuffered(c.BufferedParent);
        std::optional<LookAndFeelTest::TVisualStylesScope> styles;
        if (c.Styles)
            styles.emplace();
        const auto erased = Painted([&](TqaCanvas& canvas) {
            const auto dc = reinterpret_cast<uintptr_t>(canvas.GetCanvas());
            control->Perform(WM_ERASEBKGND, dc, static_cast<intptr_t>(dc));
        });
        styles.reset();
        for (const TPoint at : {TPoint{0, 0}, TPoint{39, 0}, TPoint{0, 19}, TPoint{39, 19}, TPoint{20, 10}})
            EXPECT_EQ(ControlPixelAt(erased.get(), at.X, at.Y), c.Erased) << at.X << "," << at.Y;
        delete control;
    }
    Parent->SetDoubleBuffered(false);
}

// A paint that finds ParentBackground changed tells the control once; an
// invalidated region is painted again only where the control has a window.
TEST_F(ControlPaintTest, APaintTellsOfAChangedParentBackgroundAndARegionIsPaintedAgain)
{
    auto* control = new TBackgroundControl(Form);
    control->SetBounds(10, 10, 40, 20);
    TqaRegion region(Rect(2, 2, 8, 8));
    control->SetParent(Parent);
    Form->Show();
    UiTest::ProcessEvents();

    const auto paint = [control] {
        auto bitmap = std::make_unique<TqaBitmap32>(40, 20, true);
        control->Perform(WM_PAINT, reinterpret_cast<uintptr_t>(bitmap->GetCanvas()));
    };
    paint();
    EXPECT_EQ(control->Changes, 0);
    control->SetParentBackground(false);
    EXPECT_EQ(control->Changes, 0) << "told at the paint";
    paint();
    paint();
    EXPECT_EQ(control->Changes, 1);
    control->SetParentBackground(true);
    paint();
    EXPECT_EQ(control->Changes, 2);

    const int64_t requests = control->GetUpdateRequests();
    TqaRegion empty(Rect(0, 0, 0, 0));
    control->InvalidateRgn(&empty, true);
    EXPECT_EQ(control->GetUpdateRequests(), requests);
    control->InvalidateRgn(&region, false);
    EXPECT_EQ(control->GetUpdateRequests(), requests + 1);
    control->DestroyHandle();
    control->InvalidateRgn(&region, true);
    EXPECT_FALSE(control->HandleAllocated()) << "no window is made for it";
}

TEST_F(ControlPaintTest, ChildWindowsAreTheDirectWindowedChildren)
{
    auto* first = Add<TPanel>(Parent, {0, 0, 10, 10}, clBlue);
    Add<TPanel>(first, {0, 0, 5, 5}, clBlue); // a grandchild
    auto* label = new TLabel(Form);
    label->SetParent(Parent); // windowless
    auto* second = Add<TPanel>(Parent, {20, 0, 10, 10}, clBlue);
    Form->Show();
    std::vector<TWinControl*> list;
    CollectChildWindows(Parent, list);
    EXPECT_EQ(list, (std::vector<TWinControl*>{first, second}));
    CollectChildWindows(nullptr, list);
    EXPECT_EQ(list.size(), 2u);
}

TEST(qaGraphics, PlatformDescriptionsOfGraphicsObjects)
{
    struct Case {
        TPixelFormat Format;
        int32_t Width;
        uint16_t Bits;
        int32_t RowBytes; // rounded up to 16 bits
    };
    for (const Case& c : {Case{pf1bit, 17, 1, 4}, Case{pf8bit, 3, 8, 4}, Case{pf24bit, 3, 24, 10},
                          Case{pf32bit, 5, 32, 20}}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.Format);
        bitmap.SetSize(c.Width, 2);
        TqaBitmapDescription info;
        ASSERT_TRUE(BitmapInfoOf(&bitmap, info));
        EXPECT_EQ(info.BitsPixel, c.Bits) << c.Width;
        EXPECT_EQ(info.WidthBytes, c.RowBytes) << c.Width;
        EXPECT_EQ(info.Height, 2);
        EXPECT_NE(info.Bits, nullptr);
    }
    TqaBitmapDescription none;
    EXPECT_FALSE(BitmapInfoOf(nullptr, none));

    TFont font;
    font.SetName(QStringLiteral("Tahoma"));
    font.SetHeight(-11);
    TLogFont logFont;
    ASSERT_TRUE(FontInfoOf(&font, logFont));
    EXPECT_EQ(logFont.FaceName, QStringLiteral("Tahoma"));
    EXPECT_EQ(logFont.Height, -11);
    TPen pen;
    pen.SetWidth(3);
    TLogPen logPen;
    ASSERT_TRUE(PenInfoOf(&pen, logPen));
    EXPECT_EQ(logPen.Width, 3);
    TBrush brush;
    brush.SetColor(clRed);
    TLogBrush logBrush;
    ASSERT_TRUE(BrushInfoOf(&brush, logBrush));
    EXPECT_EQ(logBrush.Color, clRed);
    EXPECT_FALSE(PenInfoOf(nullptr, logPen));

    std::unique_ptr<TBitmap> copy = CopyBitmapHandle(nullptr);
    EXPECT_EQ(copy, nullptr);
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(4, 3);
    copy = CopyBitmapHandle(&source);
    EXPECT_EQ(copy->GetPixelFormat(), pf24bit);
    EXPECT_EQ(copy->GetWidth(), 4);
}

} // namespace

VELMIRA_CLASS_INFO(TFramedPanel, table) {}
VELMIRA_CLASS_INFO(TSeeThroughPanel, table) {}
