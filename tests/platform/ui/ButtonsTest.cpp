// Buttons with glyphs: groups of speed buttons, flat look and the glyph's
// states.

#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

struct ButtonsTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();

    template <class T> T* Add(int32_t left, int32_t top)
    {
        auto* control = new T(Form);
        control->SetLeft(left);
        control->SetTop(top);
        control->SetParent(Form);
        return control;
    }
};

// 16 x 16 pictures side by side on a fuchsia background, each a square of
// its own colour.
void FillGlyph(TBitmap& glyph, const std::vector<TColor>& colours)
{
    glyph.SetSize(16 * static_cast<int32_t>(colours.size()), 16);
    TCanvas& canvas = *glyph.GetCanvas();
    canvas.GetBrush()->SetColor(clFuchsia);
    canvas.FillRect(TRect(0, 0, glyph.GetWidth(), 16));
    for (size_t i = 0; i < colours.size(); ++i) {
        canvas.GetBrush()->SetColor(colours[i]);
        canvas.FillRect(Bounds(static_cast<int32_t>(i) * 16 + 4, 4, 8, 8));
    }
}

} // namespace

TEST_F(ButtonsTest, SpeedButtonsOfAGroupStayDownOneAtATime)
{
    auto* left = Add<TSpeedButton>(10, 10);
    auto* right = Add<TSpeedButton>(40, 10);
    auto* plain = Add<TSpeedButton>(70, 10);
    left->SetGroupIndex(1);
    right->SetGroupIndex(1);
    int clicks = 0;
    plain->OnClick = [&clicks](TObject*) { ++clicks; };
    UiTest::ShowForm(Form);
    UiTest::Click(left);
    EXPECT_TRUE(left->GetDown());
    UiTest::Click(right);
    EXPECT_TRUE(right->GetDown());
    EXPECT_FALSE(left->GetDown());
    // Without AllowAllUp the one down stays down; with it a click raises it.
    UiTest::Click(right);
    EXPECT_TRUE(right->GetDown());
    right->SetDown(false);
    EXPECT_TRUE(right->GetDown());
    right->SetAllowAllUp(true);
    UiTest::Click(right);
    EXPECT_FALSE(right->GetDown());
    // A button of no group clicks and never stays down.
    UiTest::Click(plain);
    plain->SetDown(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(plain->GetDown());
}

TEST_F(ButtonsTest, GlyphsShowTheirStateAndFlatButtonsTheirEdgeOnHover)
{
    TBitmap glyph;
    FillGlyph(glyph, {clBlue, clGreen, clRed, clYellow});
    auto* button = Add<TSpeedButton>(10, 10);
    button->SetGlyph(&glyph);
    button->SetNumGlyphs(4);
    button->SetGroupIndex(1);
    auto* flat = Add<TSpeedButton>(40, 10);
    flat->SetFlat(true);
    auto* bit = Add<TBitBtn>(10, 40);
    bit->SetCaption(QStringLiteral("&Confirmar"));
    bit->SetWidth(100);
    bit->SetGlyph(&glyph);
    bit->SetNumGlyphs(4);
    EXPECT_THROW(bit->SetNumGlyphs(5), EInvalidOperation);
    UiTest::ShowForm(Form);
    // The glyph is centred: its square's middle is the button's.
    auto centre = [this](int32_t x, int32_t y) { return UiTest::PixelColor(UiTest::Grab(Form), x, y); };
    EXPECT_EQ(centre(10 + 11, 10 + 11), clBlue);
    EXPECT_EQ(centre(10 + 2, 10 + 2), ColorToRGB(clBtnFace));
    button->SetDown(true);
    UiTest::ProcessEvents();
    EXPECT_EQ(centre(10 + 12, 10 + 12), clYellow);
    button->SetEnabled(false);
    UiTest::ProcessEvents();
    EXPECT_EQ(centre(10 + 12, 10 + 12), clGreen);
    // The flat button's edge shows only under the mouse.
    EXPECT_EQ(centre(40, 10), ColorToRGB(clBtnFace));
    UiTest::MouseMove(flat, TPoint(5, 5));
    UiTest::ProcessEvents();
    EXPECT_EQ(centre(40, 10), ColorToRGB(clBtnHighlight));
    UiTest::SaveScreenshot(Form, QStringLiteral("buttons"));
}
