#include "platform/ui/DockTree.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/SystemMetrics.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// A dock site of the test's own over a plain panel, noting what it hears of
// its docked controls.
class TTestSite : public TPanel, public TDockSite {
public:
    explicit TTestSite(TComponent* owner) : TPanel(owner), TDockSite(this), Tree(this) {}
    TDockTree Tree;
    std::vector<uint32_t> Notified;

protected:
    bool IsDockSite() const override { return true; }
    bool HoldsDocked(const TControl* control) const override
    {
        const auto& clients = Tree.GetDockClients();
        return std::find(clients.begin(), clients.end(), control) != clients.end();
    }
    TRect DockRectFor(TControl* /*control*/) const override { return {1, 2, 3, 4}; }
    void DockClient(TControl* control) override { Tree.InsertControl(control); }
    void ReleaseClient(TControl* control, TWinControl* newTarget) override
    {
        if (newTarget)
            Tree.RemoveControl(control);
        else
            Tree.FloatControl(control, GetCursorPos());
    }
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == CM_DOCKNOTIFICATION)
            Notified.push_back(static_cast<uint32_t>(message.LParam));
        TPanel::Dispatch(message);
    }
};

} // namespace

// The platform's own grabbers: 12 pixels on top of each zone, down the site,
// or on the left across a site along the top; the close glyph hides; a press
// on the grabber starts a dock drag, which floats the control only once it
// moved past the drag threshold.
TEST(DockTree, ZonesGrabbersClosingAndFloating)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetClientSize(200, 120);
    auto* site = new TTestSite(form);
    site->SetBevelOuter(bvNone);
    site->SetBounds(0, 0, 100, 100);
    site->SetParent(form);
    TDockTree& tree = site->Tree;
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

    const TPoint grab(20, 5), past(20 + MouseDragThreshold(), 5);
    UiTest::MouseMove(site, grab);
    EXPECT_TRUE(tree.MouseDown(grab));
    EXPECT_EQ(first->GetParent(), site);
    ASSERT_NE(dynamic_cast<TDragDockObject*>(DragObject()), nullptr);
    UiTest::MouseUp(site, grab);
    EXPECT_EQ(DragObject(), nullptr);
    EXPECT_EQ(first->GetParent(), site) << "a click";

    EXPECT_TRUE(tree.MouseDown(grab));
    UiTest::MouseMove(site, past);
    EXPECT_EQ(first->GetParent(), site) << "until the drag ends";
    UiTest::MouseUp(site, past);
    auto* floating = dynamic_cast<TForm*>(first->GetParent());
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->GetCaption(), QStringLiteral("Primeiro"));
    EXPECT_EQ(TPoint(floating->GetLeft(), floating->GetTop()), site->ClientToScreen(past));
    EXPECT_EQ(tree.GetDockClients(), std::vector<TControl*>{second});
}


// A dock drag over a child of a site asks the site, which shows the dock
// rectangle and takes the drop; Escape ends the drag with the control left
// floating where it was; a docked control's host hears of its caption and
// visibility changes.
TEST(DockTree, DockDragsFindTheSiteTakeTheDropAndCancel)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetClientSize(300, 200);
    auto* site = new TTestSite(form);
    site->SetBounds(150, 0, 150, 200);
    site->SetParent(form);
    auto* child = new TPanel(form);
    child->SetBounds(10, 10, 50, 50);
    child->SetParent(site);
    UiTest::ShowForm(form);

    for (const bool drop : {false, true}) {
        auto* control = new TPanel(form);
        control->SetBounds(0, 0, 40, 30);
        TForm* floating = FloatControl(control, form->ClientToScreen(TPoint(0, 220)));
        const TPoint placed(floating->GetLeft(), floating->GetTop());
        BeginDock(control);
        UiTest::MouseMove(control, TPoint(20, 15));
        const TPoint over = child->ClientToScreen(TPoint(20, 20));
        UiTest::MouseMove(control, control->ScreenToClient(over));
        auto* drag = dynamic_cast<TDragDockObject*>(DragObject());
        ASSERT_NE(drag, nullptr);
        EXPECT_TRUE(drag->DockFrameShown()) << drop;
        EXPECT_EQ(drag->GetDockRect(), (TRect{1, 2, 3, 4})) << drop;
        if (drop) {
            UiTest::MouseUp(control, control->ScreenToClient(over));
            EXPECT_EQ(control->GetParent(), site);
        } else {
            UiTest::Key(Qt::Key_Escape);
            EXPECT_EQ(DragObject(), nullptr);
            EXPECT_EQ(control->GetParent(), floating);
            EXPECT_EQ(TPoint(floating->GetLeft(), floating->GetTop()), placed);
            delete floating;
        }
    }

    auto* control = new TPanel(form);
    control->SetHostDockSite(site);
    control->SetCaption(QStringLiteral("Outro"));
    control->Hide();
    control->SetHostDockSite(nullptr);
    control->Show();
    EXPECT_EQ(site->Notified, (std::vector<uint32_t>{CM_TEXTCHANGED, CM_VISIBLECHANGED}));
}

// The floating window's frame and caption are its own: the caption drags
// the control back onto a site as a dock drag, a drop nowhere moves the
// window as far as the pointer went, Escape leaves it, and the close glyph
// hides the control and the window with it; the window follows the
// control's caption and visibility.
TEST(DockTree, AFloatingWindowIsDraggedAndClosedByItsOwnCaption)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(0, 0, 300, 200);
    auto* site = new TTestSite(form);
    site->SetBounds(150, 0, 150, 200);
    site->SetParent(form);
    UiTest::ShowForm(form);
    auto* control = new TPanel(form);
    control->SetCaption(QStringLiteral("Ferramentas"));
    control->SetBounds(0, 0, 80, 60);
    auto* floating = dynamic_cast<TCustomDockForm*>(FloatControl(control, TPoint(400, 300)));
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->GetCaption(), QStringLiteral("Ferramentas"));
    EXPECT_EQ(floating->GetClientWidth(), 80);
    EXPECT_EQ(floating->GetClientHeight(), 60);
    EXPECT_EQ(floating->GetDockedControl(), control);
    EXPECT_EQ(control->GetHostDockSite(), floating);
    UiTest::SaveScreenshot(floating, QStringLiteral("janela-flutuante"));

    // Window points and what the window says lies there.
    const TRect caption = floating->CaptionRect(), close = floating->CloseRect();
    const TRect nc = floating->GetNCMargins();
    const struct {
        TPoint At;
        intptr_t Hit;
    } hits[] = {{{caption.Left + 10, caption.Top + 5}, HTCAPTION},
                {{(close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2}, HTCLOSE},
                {{nc.Left + 20, nc.Top + 20}, HTCLIENT},
                {{0, floating->GetHeight() / 2}, HTLEFT},
                {{floating->GetWidth() - 1, floating->GetHeight() - 1}, HTBOTTOMRIGHT},
                {{floating->GetWidth() / 2, 0}, HTTOP}};
    const TPoint corner = floating->ClientToScreen(TPoint(-nc.Left, -nc.Top));
    for (const auto& hit : hits)
        EXPECT_EQ(floating->Perform(WM_NCHITTEST, 0, PointToLParam({corner.X + hit.At.X, corner.Y + hit.At.Y})),
                  hit.Hit)
            << hit.At.X << "," << hit.At.Y;
    // In client coordinates, the caption lies above the client area.
    const TPoint grab(caption.Left + 10 - nc.Left, caption.Top + 5 - nc.Top);

    // A drop nowhere moves the window; Escape leaves it.
    const auto shifted = [](const TPoint& p) { return TPoint(p.X + 30, p.Y + 20); };
    const TPoint placed(floating->GetLeft(), floating->GetTop());
    UiTest::MouseDown(floating, grab);
    ASSERT_NE(dynamic_cast<TDragDockObject*>(DragObject()), nullptr);
    UiTest::MouseMove(control, control->ScreenToClient(shifted(floating->ClientToScreen(grab))));
    UiTest::Key(Qt::Key_Escape);
    EXPECT_EQ(DragObject(), nullptr);
    EXPECT_EQ(TPoint(floating->GetLeft(), floating->GetTop()), placed);
    UiTest::MouseUp(floating, grab);
    UiTest::MouseDown(floating, grab);
    const TPoint moved = shifted(floating->ClientToScreen(grab));
    UiTest::MouseMove(control, control->ScreenToClient(moved));
    UiTest::MouseUp(control, control->ScreenToClient(moved));
    EXPECT_EQ(TPoint(floating->GetLeft(), floating->GetTop()), shifted(placed));
    EXPECT_EQ(control->GetParent(), floating);

    // The close glyph hides the control and its window; showing the control
    // shows the window again; the window takes the control's new caption.
    const TPoint glyph((close.Left + close.Right) / 2 - nc.Left, (close.Top + close.Bottom) / 2 - nc.Top);
    UiTest::Click(floating, glyph);
    EXPECT_FALSE(control->GetVisible());
    EXPECT_FALSE(floating->GetVisible());
    control->Show();
    EXPECT_TRUE(floating->GetVisible());
    control->SetCaption(QStringLiteral("Cores"));
    EXPECT_EQ(floating->GetCaption(), QStringLiteral("Cores"));

    // Dragged by its caption onto the site, which is asked as for any dock
    // drag, the control docks there and no longer tells the floating window
    // of its changes.
    std::vector<QString> asked;
    site->OnGetSiteInfo = [&](TObject*, TControl* client, TRect&, TPoint, bool&) {
        asked.push_back(client == control ? QStringLiteral("info") : QStringLiteral("info?"));
    };
    site->OnDockOver = [&](TObject*, TDragDockObject*, int32_t, int32_t, TDragState, bool&) {
        asked.push_back(QStringLiteral("over"));
    };
    site->OnDockDrop = [&](TObject*, TDragDockObject*, int32_t, int32_t) { asked.push_back(QStringLiteral("drop")); };
    UiTest::MouseDown(floating, grab);
    const TPoint over = site->ClientToScreen(TPoint(60, 100));
    UiTest::MouseMove(control, control->ScreenToClient(over));
    auto* drag = dynamic_cast<TDragDockObject*>(DragObject());
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->DockFrameShown());
    UiTest::MouseUp(control, control->ScreenToClient(over));
    EXPECT_EQ(control->GetParent(), site);
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("info"), QStringLiteral("over"), QStringLiteral("drop")}));
    EXPECT_EQ(site->Tree.GetDockClients(), std::vector<TControl*>{control});
    EXPECT_EQ(control->GetHostDockSite(), nullptr);
}
