#include "platform/ui/DockTree.h"

#include "platform/ui/ExtCtrls.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

// The platform's own grabbers: 12 pixels on top of each zone, down the site,
// or on the left across a site along the top; the close glyph hides, the
// grabber floats.
TEST(DockTree, ZonesGrabbersClosingAndFloating)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetClientSize(200, 120);
    auto* site = new TPanel(form);
    site->SetBevelOuter(bvNone);
    site->SetBounds(0, 0, 100, 100);
    site->SetParent(form);
    TDockTree tree(site);
    auto* first = new TPanel(form);
    first->SetCaption(QStringLiteral("Primeiro"));
    auto* second = new TPanel(form);
    tree.InsertControl(first);
    tree.InsertControl(second);
    tree.InsertControl(first);
    ASSERT_EQ(tree.GetDockClients().size(), 2u);
    EXPECT_EQ(first->GetParent(), site);
    tree.ResetBounds(site->GetClientRect());
    EXPECT_EQ(first->GetBoundsRect(), (TRect{0, 12, 100, 50}));
    EXPECT_EQ(second->GetBoundsRect(), (TRect{0, 62, 100, 100}));
    EXPECT_EQ(tree.ZoneOf(second), (TRect{0, 50, 100, 100}));

    site->SetAlign(alTop);
    tree.ResetBounds(site->GetClientRect());
    EXPECT_EQ(first->GetBoundsRect().Left, 12);
    site->SetAlign(alNone);
    site->SetBounds(0, 0, 100, 100);
    tree.ResetBounds(site->GetClientRect());

    UiTest::ShowForm(form);
    const TRect close = tree.CloseRect(tree.ZoneOf(second));
    EXPECT_TRUE(tree.MouseDown(TPoint((close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2)));
    EXPECT_FALSE(second->GetVisible());
    tree.ResetBounds(site->GetClientRect());
    EXPECT_EQ(first->GetBoundsRect(), (TRect{0, 12, 100, 100}));
    EXPECT_FALSE(tree.MouseDown(TPoint(50, 50)));

    EXPECT_TRUE(tree.MouseDown(TPoint(20, 5)));
    auto* floating = dynamic_cast<TForm*>(first->GetParent());
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->GetCaption(), QStringLiteral("Primeiro"));
    EXPECT_EQ(tree.GetDockClients(), std::vector<TControl*>{second});
}
