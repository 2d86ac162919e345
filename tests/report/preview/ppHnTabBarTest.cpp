// The tab bar driven as a user does: selecting, closing, scrolling and
// dragging tabs, and the pixels its modern painter draws.

#include "report/preview/ppHnTabBar.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>


namespace {

// A 400 x 120 form with one tab bar on it. Ui comes before Form because Form's initializer uses
// it, and the constructor's body makes the bar last, with Form as its owner and parent.
struct ppHnTabBarTest : ::testing::Test {
    UiTest::TUiApp Ui;
    TForm* Form = Ui.App().CreateForm<TForm>();
    TppHnTabBar* Bar = nullptr;

    ppHnTabBarTest()
    {
        Form->SetClientSize(400, 120);
        Bar = new TppHnTabBar(Form);
        Bar->SetParent(Form);
    }

    void AddTabs(std::initializer_list<const char*> aCaptions)
    {
        // Read as UTF-8 because some captions carry accents, such as "Três".
        for (const char* caption : aCaptions)
            Bar->AddTab(QString::fromUtf8(caption));
    }
    TppHnTabBarItem* Tab(int32_t aIndex) const { return Bar->GetTabs()->GetItems(aIndex); }
    // Measures with the painter's own font on the bar's canvas, so that expected widths hold
    // whatever font the machine supplies. The bar must be using the modern painter, or the cast
    // gives null.
    int32_t TextWidth(const QString& aText) const
    {
        auto* painter = dynamic_cast<TppHnModernTabBarPainter*>(Bar->GetPainter());
        TCanvas* canvas = Bar->GetCanvas();
        canvas->SetFont(painter->GetFont());
        return canvas->TextWidth(aText);
    }
    // Eight pixels right of the middle, to keep clear of the close box on the left. A tab from 6
    // to 46 gives 34, while its box ends at 6 + 17 = 23.
    TPoint Centre(TppHnTabBarItem* aTab) const
    {
        const TRect rect = aTab->GetDisplayRect();
        return {(rect.Left + rect.Right) / 2 + 8, (rect.Top + rect.Bottom) / 2};
    }
    // Ten pixels in from the corner falls inside the box, which spans 5 to 17 across and 5 to 16
    // down.
    TPoint InCloseBox(TppHnTabBarItem* aTab) const
    {
        const TRect rect = aTab->GetDisplayRect();
        return {rect.Left + 10, rect.Top + 10};
    }
    // The captions in the order of the collection, which shows both removals and moves.
    QStringList Captions() const
    {
        QStringList captions;
        for (int32_t i = 0; i < Bar->GetTabs()->GetCount(); ++i)
            captions << Tab(i)->GetCaption();
        return captions;
    }
};

} // namespace

TEST_F(ppHnTabBarTest, TabsMeasureTheirCaptionAndTheBarItsResolution)
{
    AddTabs({"Croqui", "Miniaturas"});
    const int32_t height = Tab(0)->GetDisplayRect().Height();
    // Of the 26 pixels beside the text, 15 go to the close box: 11 are left once it is turned off.
    EXPECT_EQ(Tab(0)->GetDisplayRect().Width(), TextWidth(QStringLiteral("Croqui")) + 26) << "with close boxes";
    Bar->SetCloseButton(false);
    EXPECT_EQ(Tab(0)->GetDisplayRect().Width(), TextWidth(QStringLiteral("Croqui")) + 11);
    EXPECT_EQ(Tab(1)->GetDisplayRect().Left, Tab(0)->GetDisplayRect().Right + 1) << "after the divider";
    EXPECT_EQ(Tab(0)->GetDisplayRect().Left, 6) << "the margin";
    EXPECT_EQ(Tab(0)->GetDisplayRect().Bottom, Bar->GetClientHeight()) << "tabs on top sit on the bottom edge";
    // Turned over, the tabs hang from the top edge instead of resting on the bottom one, at an
    // unchanged height.
    Bar->SetOrientation(toBottom);
    EXPECT_EQ(Tab(0)->GetDisplayRect().Top, 0);
    EXPECT_EQ(Tab(0)->GetDisplayRect().Height(), height);
    EXPECT_EQ(Bar->GetHeight(), 23);
    const int32_t ppi = Screen()->GetPixelsPerInch();
    // The resolution is raised only while the second bar is constructed and put back at once, so
    // the check shows that the bar took its height at construction: 23 x 144 / 96 = 34.5, giving
    // 35.
    Screen()->SetPixelsPerInch(144);
    TppHnTabBar dense(nullptr);
    Screen()->SetPixelsPerInch(ppi);
    EXPECT_EQ(dense.GetHeight(), 35) << "23 x 144 / 96, rounded";
    EXPECT_EQ(Bar->FindTab(QStringLiteral("croqui")), nullptr) << "captions compare exactly";
    EXPECT_EQ(Bar->FindTab(QStringLiteral("Croqui")), Tab(0));
}

TEST_F(ppHnTabBarTest, TheSelectionMovesRightThenLeftAndNeverKeepsATabThatWent)
{
    AddTabs({"A", "B", "C", "D"});
    EXPECT_EQ(Bar->GetSelectedTab(), Tab(0)) << "the first selectable tab";
    // B stays visible but can no longer be selected, so the search for a neighbour has to step
    // over it.
    Tab(1)->SetEnabled(false);
    struct TCase {
        int32_t Selected;
        int32_t Hidden;
        int32_t Expected;
    };
    // Hiding the selected tab: the next selectable tab to its right, else
    // the nearest to its left (B cannot be selected).
    for (const TCase c : {TCase{0, 0, 2}, TCase{3, 3, 2}, TCase{2, 2, 3}}) {
        // Each case starts with all four tabs visible. Hiding A passes over B to C; hiding D finds
        // nothing to its right and goes back to C; hiding C goes on to D.
        for (int32_t i = 0; i < 4; ++i)
            Tab(i)->SetVisible(true);
        Tab(c.Selected)->SetSelected(true);
        Tab(c.Hidden)->SetVisible(false);
        EXPECT_EQ(Bar->GetSelectedTab(), Tab(c.Expected)) << "hiding " << c.Hidden;
    }
    for (int32_t i = 0; i < 4; ++i)
        Tab(i)->SetVisible(true);
    Tab(2)->SetSelected(true);
    Bar->SetAllowUnselected(true);
    Tab(2)->SetVisible(false);
    EXPECT_EQ(Bar->GetSelectedTab(), nullptr) << "with AllowUnselected the selection goes";
    Bar->SetAllowUnselected(false);
    Tab(2)->SetVisible(true);
    Tab(3)->SetSelected(true);
    // Deleting the item takes it out of the bar, and the tabs after it move down one index.
    delete Tab(3);
    EXPECT_EQ(Bar->GetSelectedTab(), Tab(2)) << "removing the selected tab selects its neighbour";
    // Refused by the event, the removed tab still lets go of the selection.
    Bar->OnTabSelecting = [](TObject*, TppHnTabBarItem*, bool& aAllow) { aAllow = false; };
    // A is still visible and enabled and could take over, but the handler refuses it, so nothing
    // is selected rather than the deleted tab.
    delete Tab(2);
    EXPECT_EQ(Bar->GetSelectedTab(), nullptr);
    Bar->OnTabSelecting = nullptr;
    // Index 0 is deleted each time because the rest shift down; the selection must end as null and
    // not point to a deleted tab.
    while (Bar->GetTabs()->GetCount() > 0)
        delete Tab(0);
    EXPECT_EQ(Bar->GetSelectedTab(), nullptr);
}

TEST_F(ppHnTabBarTest, ACloseBoxClosesOnlyOnReleaseInsideItAndTheTabGoesEvenWhenTheEventFails)
{
    AddTabs({"Croqui", "Miniaturas", "Busca"});
    UiTest::ShowForm(Form);
    QStringList closed;
    Bar->OnTabClosed = [&](TObject*, TppHnTabBarItem* aTab) { closed << aTab->GetCaption(); };
    // The press only marks the tab as closing; whether it closes is decided where the button is
    // released.
    UiTest::MouseDown(Bar, InCloseBox(Tab(0)));
    EXPECT_EQ(Bar->GetClosingTab(), Tab(0));
    UiTest::MouseMove(Bar, Centre(Tab(1)), Qt::NoModifier);
    UiTest::MouseUp(Bar, Centre(Tab(1)));
    EXPECT_TRUE(closed.isEmpty()) << "released outside the box";
    EXPECT_EQ(Bar->GetClosingTab(), nullptr);
    // With SelectBeforeClose the first click on another tab's box selects it.
    Bar->SetSelectBeforeClose(true);
    // The first tab is still selected, so this click only selects the second; the same click again
    // then closes it.
    UiTest::Click(Bar, InCloseBox(Tab(1)));
    EXPECT_EQ(Bar->GetSelectedTab(), Tab(1));
    EXPECT_TRUE(closed.isEmpty());
    UiTest::Click(Bar, InCloseBox(Tab(1)));
    EXPECT_EQ(closed, QStringList({"Miniaturas"}));
    EXPECT_EQ(Captions(), QStringList({"Croqui", "Busca"}));
    // "Busca" has moved down to index 1 after the removal.
    EXPECT_EQ(Bar->GetSelectedTab(), Tab(1)) << "the right neighbour";
    Bar->OnTabClosed = [](TObject*, TppHnTabBarItem*) { throw Exception(QStringLiteral("falhou")); };
    QStringList errors;
    // The handler's exception does not reach the test's mouse call but arrives here, and the tab
    // must be gone all the same.
    Ui.App().OnException = [&](TObject*, const Exception& aError) { errors << aError.Message(); };
    UiTest::MouseDown(Bar, InCloseBox(Tab(1)));
    UiTest::MouseUp(Bar, InCloseBox(Tab(1)));
    // Cleared while the list it refers to still exists, since the application outlives this test
    // body.
    Ui.App().OnException = nullptr;
    EXPECT_EQ(errors, QStringList({"falhou"}));
    EXPECT_EQ(Captions(), QStringList({"Croqui"}));
    EXPECT_EQ(Bar->GetSelectedTab(), Tab(0));
    EXPECT_EQ(Bar->GetClosingTab(), nullptr);
}

TEST_F(ppHnTabBarTest, TabsThatDoNotFitScrollWithTheArrowButtons)
{
    AddTabs({"Primeira aba", "Segunda aba", "Terceira aba", "Quarta aba"});
    UiTest::ShowForm(Form);
    // At 400 pixels the tabs fit, and the scroll buttons do not exist at all rather than being
    // hidden.
    EXPECT_EQ(Bar->GetLeftScrollButton(), nullptr);
    EXPECT_EQ(Bar->GetLeftIndex(), 0);
    Form->SetClientSize(200, 120);
    UiTest::ProcessEvents();
    // Asserted rather than expected, because the lines below dereference the buttons.
    ASSERT_NE(Bar->GetLeftScrollButton(), nullptr);
    EXPECT_FALSE(Bar->GetLeftScrollButton()->GetEnabled());
    EXPECT_TRUE(Bar->GetRightScrollButton()->GetEnabled());
    // The left button runs from 174 to 186, 12 pixels each way, 2 above the bottom edge. The tabs
    // keep 200 - 26 - 2 = 172 pixels.
    EXPECT_EQ(Bar->GetLeftScrollButton()->GetBoundsRect(), Rect(200 - 26, Bar->GetClientHeight() - 14, 186,
                                                                  Bar->GetClientHeight() - 2));
    EXPECT_EQ(Bar->GetBarWidth(), 200 - 26 - 2);
    // The expected place of the scrolled tab depends on this width: 80 would give -(6 + 80 + 1) -
    // 10 = -97.
    const int32_t firstWidth = Tab(0)->GetDisplayRect().Width();
    UiTest::Click(Bar->GetRightScrollButton());
    EXPECT_EQ(Bar->GetLeftIndex(), 1);
    EXPECT_EQ(Bar->GetLeftTab(), Tab(1));
    // Scrolled out of view to the left: -(margin + width + divider) - 10.
    EXPECT_EQ(Tab(0)->GetDisplayRect().Left, -(6 + firstWidth + 1) - 10);
    EXPECT_EQ(Tab(1)->GetDisplayRect().Left, 0);
    EXPECT_TRUE(Bar->GetLeftScrollButton()->GetEnabled());
    // Just past the bar's width no tab may be hit, even if one reaches that far.
    EXPECT_EQ(Bar->TabAt(Bar->GetBarWidth() + 1, 10), nullptr) << "under the buttons";
    Tab(3)->SetSelected(true);
    EXPECT_LE(Tab(3)->GetDisplayRect().Right, Bar->GetBarWidth()) << "the selected tab is scrolled into view";
    UiTest::SaveScreenshot(Form, QStringLiteral("tabbar-scrolled"));
    // With room for all the tabs again, the buttons go and the scroll position returns to the
    // first tab, so none stays out of reach.
    Form->SetClientSize(500, 120);
    UiTest::ProcessEvents();
    EXPECT_EQ(Bar->GetLeftScrollButton(), nullptr);
    EXPECT_EQ(Bar->GetLeftIndex(), 0);
}

TEST_F(ppHnTabBarTest, DraggingATabMovesItAndEscapeCancels)
{
    AddTabs({"A", "B", "C"});
    Bar->SetAllowTabMoving(true);
    UiTest::ShowForm(Form);
    const TPoint a = Centre(Tab(0));
    UiTest::MouseDown(Bar, a);
    UiTest::MouseMove(Bar, {a.X + 2, a.Y}, Qt::NoModifier);
    // Fails only if a drag has begun and the order has changed: two pixels must not be enough to
    // move a tab.
    EXPECT_FALSE(Bar->Dragging() && Captions() != QStringList({"A", "B", "C"}));
    const TPoint c = Centre(Tab(2));
    UiTest::MouseMove(Bar, c);
    UiTest::MouseMove(Bar, {c.X + 1, c.Y});
    UiTest::MouseUp(Bar, {c.X + 1, c.Y});
    // Dropped on the last tab, the first lands after it, and the others close up to the left. It
    // stays selected at its new index.
    EXPECT_EQ(Captions(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(Bar->GetSelectedTab()->GetCaption(), QStringLiteral("A"));
    const TPoint moved = Centre(Tab(2));
    UiTest::MouseDown(Bar, moved);
    UiTest::MouseMove(Bar, Centre(Tab(0)));
    // Escape comes while the button is still held, so the release over the first tab must find no
    // drag to finish.
    UiTest::Key(Qt::Key_Escape);
    UiTest::MouseUp(Bar, Centre(Tab(0)));
    EXPECT_EQ(Captions(), QStringList({"B", "C", "A"})) << "cancelled";
}

TEST_F(ppHnTabBarTest, ThePainterDrawsNoDividerBesideTheSelectedTabAndAModifiedCross)
{
    AddTabs({"Um", "Dois", "Três", "Quatro"});
    Tab(2)->SetSelected(true);
    Tab(3)->SetModified(true);
    UiTest::ShowForm(Form);
    const QImage image = UiTest::Grab(Bar);
    auto* painter = dynamic_cast<TppHnModernTabBarPainter*>(Bar->GetPainter());
    const TColor divider = ColorToRGB(painter->GetDividerColor());
    // Looks for the divider colour in the tab's column at Right - 1, halfway down.
    const auto dividerAt = [&](int32_t aTab) {
        const TRect rect = Tab(aTab)->GetDisplayRect();
        return UiTest::PixelColor(image, rect.Right - 1, (rect.Top + rect.Bottom) / 2) == divider;
    };
    EXPECT_TRUE(dividerAt(0));
    // The divider is left out on both sides of the selected tab: the one before it belongs to its
    // left neighbour.
    EXPECT_FALSE(dividerAt(1)) << "left of the selected tab";
    EXPECT_FALSE(dividerAt(2)) << "the selected tab";
    // The modified tab's cross is red; its centre is covered by the box colour.
    const TRect box = Tab(3)->GetDisplayRect();
    // For a tab at (100, 3) the box is 105 to 117 by 8 to 19, so the cross is sampled at (108, 11)
    // and the centre at (111, 13).
    const TRect close{box.Left + 5, box.Top + 5, box.Left + 17, box.Top + 16};
    // A TColor keeps red in its lowest byte, so 0x0000FF is red.
    EXPECT_EQ(UiTest::PixelColor(image, close.Left + 3, close.Top + 3), TColor(0x0000FF));
    EXPECT_EQ(UiTest::PixelColor(image, (close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2),
              TColor(0xFFFFFF));
    // The selected tab is filled with the tab colour.
    const TRect selected = Tab(2)->GetDisplayRect();
    // Sampled near the bottom right corner, away from the close box at the left.
    EXPECT_EQ(UiTest::PixelColor(image, selected.Right - 4, selected.Bottom - 3),
              ColorToRGB(painter->GetTabColor()));
    UiTest::SaveScreenshot(Form, QStringLiteral("tabbar-painter"));
}

// Every colour and font of the modern painter is published by name and
// streamed when it differs from its default.
TEST(ppHnModernTabBarPainter, ColoursAndFontsArePublishedAndStreamed)
{
    // The order must match both DefaultColors and TColorRole, since one index serves all three
    // below.
    const char* const colors[] = {"Color", "TabColor", "ControlDivideColor", "BorderColor", "ModifiedCrossColor",
                                  "CloseRectColor", "CloseRectColorDisabled", "CloseCrossColorDisabled",
                                  "CloseCrossColorSelected", "CloseCrossColor", "CloseColor", "CloseColorSelected",
                                  "DividerColor", "MoveDividerColor"};
    TppHnModernTabBarPainter painter(nullptr);
    for (size_t i = 0; i < std::size(colors); ++i) {
        const QString name = QString::fromLatin1(colors[i]);
        ASSERT_NE(GetPropInfo(&painter, name), nullptr) << colors[i];
        EXPECT_EQ(TColor(GetOrdProp(&painter, name)),
                  TppHnModernTabBarPainter::DefaultColors[i])
            << colors[i];
        // Each role gets a value of its own, 0x010207 for index 4 for instance, so a name tied to
        // the wrong colour would show.
        SetOrdProp(&painter, name, int64_t(0x010203 + i));
        EXPECT_EQ(painter.GetColorOf(TppHnModernTabBarPainter::TColorRole(i)), TColor(0x010203 + i)) << colors[i];
    }
    for (const char* font : {"Font", "DisabledFont", "SelectedFont"})
        EXPECT_NE(GetPropInfo(&painter, QString::fromLatin1(font)), nullptr) << font;
    painter.GetSelectedFont()->SetSize(14);
    painter.GetDisabledFont()->SetColor(clRed);
    TMemoryStream stream;
    WriteComponentToStream(stream, &painter);
    // Writing leaves the position at the end of the stream; reading has to start from the
    // beginning.
    stream.SetPosition(0);
    // A fresh painter still has its defaults, so the values checked below can only have come from
    // the stream.
    TppHnModernTabBarPainter read(nullptr);
    ReadComponentFromStream(stream, &read);
    for (size_t i = 0; i < std::size(colors); ++i)
        EXPECT_EQ(read.GetColorOf(TppHnModernTabBarPainter::TColorRole(i)), TColor(0x010203 + i)) << colors[i];
    EXPECT_EQ(read.GetSelectedFont()->GetSize(), 14);
    EXPECT_EQ(read.GetDisabledFont()->GetColor(), clRed);
}
