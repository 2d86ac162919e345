// Themed toolbars away from their dock: the floating frame painted by the
// theme with its close button's states, snapping to the work area's
// edges, margins asked of the theme per orientation, and the chevron with
// its popup going through the theme. The recording theme logs each call.

#include "report/toolbar/ppWKV.h"

#include "RecordingTheme.h"
#include "report/toolbar/ppWKDCommon.h"
#include "tests/support/ui/UiHarness.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A themed toolbar that counts the requests for its non-client border.
class TBorderCountingToolbar : public TppWKVToolbar {
public:
    using TppWKVToolbar::TppWKVToolbar;
    int32_t BorderRequests = 0;

protected:
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_NCCALCSIZE)
            ++BorderRequests;
        TppWKVToolbar::Dispatch(message);
    }
};

class ThemedToolbars : public ::testing::Test {
protected:
    ThemedToolbars()
    {
        FForm = FApp.App().CreateForm<TForm>();
        FForm->SetBounds(100, 100, 420, 200);
        FDock = new TppWKVDock(FForm);
        FDock->SetParent(FForm);
        UiTest::ShowForm(FForm);
    }

    TBorderCountingToolbar* MakeToolbar(const QString& name, int buttons)
    {
        auto* toolbar = new TBorderCountingToolbar(FForm);
        toolbar->SetName(name);
        toolbar->SetText(name);
        for (int i = 0; i < buttons; ++i) {
            auto* item = new TppWKVItem(FForm);
            item->SetCaption(QStringLiteral("B%1").arg(i + 1));
            toolbar->GetItems()->Add(item);
        }
        toolbar->SetParent(FDock);
        return toolbar;
    }

    TppWKVFloatingWindowParent* Float(TppWKVToolbar* toolbar)
    {
        toolbar->SetFloatingPosition({300, 300});
        toolbar->SetFloating(true);
        UiTest::ProcessEvents();
        return dynamic_cast<TppWKVFloatingWindowParent*>(toolbar->GetFloatParent());
    }

    // The floating frames the theme painted while the frame was grabbed.
    static QStringList PaintedFrames(TppWKVFloatingWindowParent* frame)
    {
        TRecordingTheme::Log().clear();
        frame->Invalidate();
        UiTest::Grab(frame);
        return TRecordingTheme::Log().filter("PaintFloatingBorder");
    }

    UiTest::TUiApp FApp;
    TForm* FForm = nullptr;
    TppWKVDock* FDock = nullptr;
};

} // namespace

TEST_F(ThemedToolbars, TheFloatingFrameIsTheThemesWithItsCloseButtonStates)
{
    TppWKVToolbar* toolbar = MakeToolbar(QStringLiteral("Pages"), 3);
    TppWKVFloatingWindowParent* frame = Float(toolbar);
    ASSERT_NE(frame, nullptr) << "a themed toolbar floats in a themed frame";
    // The theme's floating border (3 here) around the toolbar, the caption above.
    EXPECT_EQ(frame->GetWidth(), toolbar->GetWidth() + 6);
    EXPECT_EQ(frame->GetClientWidth(), toolbar->GetWidth());

    const QString whole = QStringLiteral("PaintFloatingBorder (0,0,%1,%2) part=7 ")
                              .arg(frame->GetWidth())
                              .arg(frame->GetHeight());
    QStringList painted = PaintedFrames(frame);
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_EQ(painted.last(), whole + "close=1 active=1 \"Pages\"");
    // The recording theme's frame colour, where the classic frame had its raised edge.
    EXPECT_EQ(UiTest::PixelColor(UiTest::Grab(frame), 0, 0), TColor(0x806040));

    TppWKVWindowInfo info;
    frame->GetWindowInfo(info, WRP_CLOSEBTN);
    EXPECT_EQ(info.ViewType, VIEW_PLAIN_TOOLBAR | VIEW_FLOATING | VIEW_RESIZABLE);
    EXPECT_EQ(info.FloatingBorderSize, TPoint(3, 3));
    EXPECT_EQ(info.ClientWidth, frame->GetClientWidth());
    EXPECT_EQ(info.EffectiveColor, toolbar->GetEffectiveColor());

    // Hot under the mouse, pressed while held, plain again once the mouse leaves.
    const TPoint over = frame->ClientToScreen({frame->GetClientWidth() - 4, -8});
    frame->Perform(WM_NCMOUSEMOVE, static_cast<uintptr_t>(HT_WK_CLOSE), PointToLParam(over));
    EXPECT_TRUE(frame->GetCloseButtonHover());
    EXPECT_EQ(PaintedFrames(frame).last(), whole + "close=3 active=1 \"Pages\"");
    frame->SetCloseButtonDown(true);
    EXPECT_EQ(PaintedFrames(frame).last(), whole + "close=5 active=1 \"Pages\"");
    frame->SetCloseButtonDown(false);
    frame->Perform(WM_NCMOUSEMOVE, static_cast<uintptr_t>(HT_WK_CAPTION), PointToLParam(over));
    EXPECT_FALSE(frame->GetCloseButtonHover());
    frame->Perform(WM_NCMOUSEMOVE, static_cast<uintptr_t>(HT_WK_CLOSE), PointToLParam(over));
    frame->Perform(CM_MOUSELEAVE, 0, PointerToParam(frame));
    EXPECT_FALSE(frame->GetCloseButtonHover());
    // Moving from the button straight into the client area leaves it too.
    frame->Perform(WM_NCMOUSEMOVE, static_cast<uintptr_t>(HT_WK_CLOSE), PointToLParam(over));
    UiTest::MouseMove(frame, {2, 2});
    EXPECT_FALSE(frame->GetCloseButtonHover());

    // Without the close button or the caption the state is 0.
    toolbar->SetCloseButton(false);
    frame->GetWindowInfo(info, WRP_BORDER);
    EXPECT_EQ(info.CloseButtonState, 0);
    EXPECT_EQ(info.RedrawPart, WRP_BORDER);
}

// A theme change asks every themed toolbar with a window for its border
// again: a floating one's frame takes the new theme's border around the same
// toolbar, a docked one (beside its drag handle) or one placed on the form
// recomputes its own. A toolbar without a window is left to make it later.
TEST_F(ThemedToolbars, AThemeChangeAsksEveryToolbarForItsBorderAgain)
{
    TBorderCountingToolbar* floating = MakeToolbar(QStringLiteral("Floating"), 3);
    TppWKVFloatingWindowParent* frame = Float(floating);
    ASSERT_NE(frame, nullptr);
    TBorderCountingToolbar* docked = MakeToolbar(QStringLiteral("Docked"), 2);
    TBorderCountingToolbar* placed = MakeToolbar(QStringLiteral("Placed"), 2);
    placed->SetParent(FForm);
    auto* windowless = new TBorderCountingToolbar(nullptr);
    UiTest::ProcessEvents();
    ASSERT_TRUE(docked->GetDocked());
    const TPoint floatingSize{floating->GetWidth(), floating->GetHeight()};
    const TRect dockedBorder = docked->GetNCMargins();
    const TPoint dockedClient{docked->GetClientWidth(), docked->GetClientHeight()};
    for (TBorderCountingToolbar* toolbar : {floating, docked, placed, windowless})
        toolbar->BorderRequests = 0;

    TRecordingTheme::FloatingBorder() = {5, 5};
    SelectTheme(CurrentThemeName());
    TRecordingTheme::FloatingBorder() = {3, 3};

    EXPECT_EQ(frame->GetClientWidth(), floatingSize.X);
    EXPECT_EQ(frame->GetClientHeight(), floatingSize.Y);
    EXPECT_EQ(frame->GetWidth(), floatingSize.X + 10);
    EXPECT_EQ(frame->GetNCMargins().Left, 5);
    EXPECT_GT(docked->BorderRequests, 0) << "the docked border is asked again";
    EXPECT_EQ(docked->GetNCMargins(), dockedBorder);
    EXPECT_EQ(TPoint(docked->GetClientWidth(), docked->GetClientHeight()), dockedClient);
    EXPECT_GT(placed->BorderRequests, 0);
    EXPECT_FALSE(windowless->HandleAllocated());
    delete windowless;
    SelectTheme(CurrentThemeName());
}

// A control hosted on a toolbar shows the toolbar's colour: its own, or
// for a toolbar of no colour (clNone) the one it shows, the theme's when
// docked and its parent's when placed on a window; on every road that
// changes that colour or brings a control.
TEST_F(ThemedToolbars, AHostedControlTakesTheColourTheToolbarShows)
{
    enum TRoad { ColourChange, ChildAdded, ThemeChange, ParentColourChange };
    struct Case {
        const char* Name;
        TRoad Road;
        bool OwnColour;
    };
    const Case cases[] = {
        {"colour change, own colour", ColourChange, true},
        {"colour change, clNone", ColourChange, false},
        {"child added, own colour", ChildAdded, true},
        {"child added, clNone", ChildAdded, false},
        {"theme change, own colour", ThemeChange, true},
        {"theme change, clNone", ThemeChange, false},
        {"parent colour change, own colour", ParentColourChange, true},
        {"parent colour change, clNone", ParentColourChange, false},
    };
    const TColor own = RGB(30, 60, 90), themed = RGB(200, 210, 220), parentColour = RGB(120, 40, 40);
    const TColor themeDefault = TRecordingTheme::ViewColorAnswer();
    int32_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The theme's colour changes only on the theme road.
        TRecordingTheme::ViewColorAnswer() = c.Road == ThemeChange ? RGB(5, 5, 5) : themed;
        TBorderCountingToolbar* toolbar = MakeToolbar(QStringLiteral("Hosting%1").arg(++number), 1);
        auto* host = new TCustomControl(FForm);
        host->SetBounds(0, 120, 400, 60);
        host->SetParent(FForm);
        if (c.Road == ParentColourChange)
            toolbar->SetParent(host);
        // Until the road runs, the toolbar shows another colour.
        toolbar->SetColor(c.Road == ColourChange ? RGB(1, 2, 3) : c.OwnColour ? own : clNone);
        auto* hosted = new TCustomControl(FForm);
        hosted->SetBounds(0, 0, 20, 16);
        if (c.Road != ChildAdded)
            hosted->SetParent(toolbar);
        switch (c.Road) {
        case ColourChange:
            toolbar->SetColor(c.OwnColour ? own : clNone);
            break;
        case ChildAdded:
            hosted->SetParent(toolbar);
            break;
        case ThemeChange:
            TRecordingTheme::ViewColorAnswer() = themed;
            SelectTheme(CurrentThemeName());
            break;
        case ParentColourChange:
            host->SetColor(parentColour);
            break;
        }
        const TColor shown = c.OwnColour ? own : c.Road == ParentColourChange ? parentColour : themed;
        EXPECT_EQ(toolbar->GetEffectiveColor(), shown);
        EXPECT_TRUE(hosted->GetParentColor());
        EXPECT_EQ(hosted->GetColor(), shown);
    }
    TRecordingTheme::ViewColorAnswer() = themeDefault;
    SelectTheme(CurrentThemeName());
}

// Pure moves that end nearer the work area's edge than the snap distance
// land on it; left and top win over right and bottom; a resize never snaps.
TEST_F(ThemedToolbars, AFloatingFrameSnapsToTheWorkAreaOnPureMoves)
{
    TppWKVToolbar* toolbar = MakeToolbar(QStringLiteral("Snap"), 2);
    TppWKVFloatingWindowParent* frame = Float(toolbar);
    ASSERT_NE(frame, nullptr);
    toolbar->SetSnapDistance(12);
    EXPECT_EQ(frame->GetSnapDistance(), 12);
    const TRect work = MonitorRectOfRect(frame->GetBoundsRect(), true);
    const int32_t w = frame->GetWidth(), h = frame->GetHeight();
    const int32_t midX = work.Left + 100, midY = work.Top + 100;
    struct TCase {
        const char* What;
        int32_t X, Y, Width;
        TPoint Expected;
    } cases[] = {
        {"10 from the right", work.Right - w - 10, midY, w, {work.Right - w, midY}},
        {"12 from the right", work.Right - w - 12, midY, w, {work.Right - w - 12, midY}},
        {"11 below the top", midX, work.Top + 11, w, {midX, work.Top}},
        {"5 from the bottom", midX, work.Bottom - h - 5, w, {midX, work.Bottom - h}},
        {"left of the left edge", work.Left - 7, midY, w, {work.Left, midY}},
        {"a resize near the right", work.Right - w - 12, midY, w + 2, {work.Right - w - 12, midY}},
    };
    for (const TCase& c : cases) {
        frame->SetBounds(midX, midY, w, h);
        frame->SetBounds(c.X, c.Y, c.Width, h);
        EXPECT_EQ(frame->GetBoundsRect().TopLeft(), c.Expected) << c.What;
    }
    // A frame as wide as the work area near both edges keeps the left one.
    frame->SetBounds(midX, midY, work.Width() - 4, h);
    frame->SetBounds(work.Left + 2, midY, work.Width() - 4, h);
    EXPECT_EQ(frame->GetLeft(), work.Left);
    toolbar->SetSnapDistance(0);
    frame->SetBounds(work.Left + 2, midY, frame->GetWidth(), h);
    EXPECT_EQ(frame->GetLeft(), work.Left + 2) << "no snapping at distance 0";
}

TEST_F(ThemedToolbars, MarginsComeFromTheThemeForTheOrientation)
{
    TppWKVToolbar* toolbar = MakeToolbar(QStringLiteral("Margins"), 2);
    UiTest::ProcessEvents();
    for (const auto& [orientation, type] : {std::pair{wkvoHorizontal, VIEW_PLAIN_TOOLBAR | VIEW_RESIZABLE},
                                            std::pair{wkvoFloating, VIEW_PLAIN_TOOLBAR | VIEW_RESIZABLE | VIEW_FLOATING}}) {
        TRecordingTheme::Log().clear();
        TRect margins;
        toolbar->GetView()->ComputeMargins(orientation, margins);
        EXPECT_EQ(margins, Rect(1, 1, 1, 1)) << "the recording theme's margins, not the classic ones";
        EXPECT_EQ(TRecordingTheme::Log().filter("GetViewMargins"),
                  QStringList{QStringLiteral("GetViewMargins 0x%1").arg(type, 0, 16)});
    }
    // Floating, the docked orientation still asks without the floating bit.
    Float(toolbar);
    TRecordingTheme::Log().clear();
    TRect margins;
    toolbar->GetView()->ComputeMargins(wkvoHorizontal, margins);
    EXPECT_EQ(TRecordingTheme::Log().filter("GetViewMargins"),
              QStringList{QStringLiteral("GetViewMargins 0x%1").arg(VIEW_PLAIN_TOOLBAR | VIEW_RESIZABLE, 0, 16)});
}

TEST_F(ThemedToolbars, TheChevronAndItsPopupArePaintedByTheTheme)
{
    TppWKVToolbar* toolbar = MakeToolbar(QStringLiteral("Chevron"), 12);
    toolbar->SetChevronHint(QStringLiteral("Mais|Mais botões"));
    EXPECT_NE(dynamic_cast<TppWKVChevronItem*>(toolbar->GetChevronItem()), nullptr);
    EXPECT_EQ(toolbar->GetChevronHint(), QStringLiteral("Mais|Mais botões"));
    FForm->SetClientSize(120, 100);
    UiTest::ProcessEvents();
    TppWKView* view = toolbar->GetView();
    TppWKItemViewer* chevron = view->Find(toolbar->GetChevronItem());
    ASSERT_NE(dynamic_cast<TppWKVChevronItemViewer*>(chevron), nullptr);
    const TRect r = chevron->GetBoundsRect();
    ASSERT_FALSE(r.IsEmpty());
    TRecordingTheme::Log().clear();
    toolbar->Invalidate();
    UiTest::Grab(toolbar);
    EXPECT_EQ(TRecordingTheme::Log().filter("PaintChevron").join('|').toStdString(),
              QStringLiteral("PaintChevron %1 ViewType=0x%2 Options=0x1 Enabled")
                  .arg(DescribeRect(Rect(0, 0, r.Width(), r.Height())))
                  .arg(VIEW_PLAIN_TOOLBAR | VIEW_RESIZABLE, 0, 16)
                  .toStdString());

    int32_t popupType = 0;
    UiTest::TLoopScript script({[&] {
                                    auto* popup = dynamic_cast<TppWKVPopupWindow*>(view->GetOpenViewerWindow());
                                    popupType = popup ? popup->ViewType() : -1;
                                    UiTest::SaveScreenshot(view->GetOpenViewerWindow(), "chevron-popup");
                                },
                                [] { UiTest::Key(Qt::Key_Escape); }, [] { UiTest::Key(Qt::Key_Escape); }});
    UiTest::Click(toolbar, {r.Left + r.Width() / 2, r.Top + r.Height() / 2});
    UiTest::ProcessEvents();
    EXPECT_EQ(popupType, VIEW_POPUP_CHEVRON);
}

TEST(WKVFontSettings, FontsAndFontRequestsTakeTheSettings)
{
    TFontSettings settings;
    int changes = 0;
    settings.OnChange = [&changes] { ++changes; };
    settings.SetSize(150);
    settings.SetBold(tsTrue);
    settings.SetItalic(tsFalse);
    settings.SetUnderline(tsTrue);
    settings.SetColor(clRed);
    settings.SetName(QString(40, u'X'));
    settings.SetBold(tsTrue);
    EXPECT_EQ(changes, 6) << "an unchanged value is no change";
    // Sizes outside 25..1000 per cent clamp.
    TFontSettings clamped;
    clamped.SetSize(5);
    EXPECT_EQ(clamped.GetSize(), 25);
    clamped.SetSize(5000);
    EXPECT_EQ(clamped.GetSize(), 1000);

    TFont font;
    font.SetSize(9);
    font.SetStyle({fsItalic, fsStrikeOut});
    settings.Apply(&font);
    EXPECT_EQ(font.GetSize(), 14) << "(9 x 150 + 50) div 100";
    EXPECT_EQ(font.GetStyle(), (TFontStyles{fsBold, fsUnderline, fsStrikeOut})) << "strike-out left as it was";
    EXPECT_EQ(font.GetColor(), clRed);

    TLogFont request;
    request.FaceName = QStringLiteral("Tahoma");
    request.Height = -11;
    request.Italic = true;
    request.StrikeOut = true;
    TColor color = clWindowText;
    settings.Apply(request, color);
    EXPECT_EQ(request.Height, -16) << "(150 x -11 + 50) div 100, truncated";
    EXPECT_EQ(request.Weight, FW_BOLD);
    EXPECT_FALSE(request.Italic);
    EXPECT_TRUE(request.Underline);
    EXPECT_TRUE(request.StrikeOut);
    EXPECT_EQ(request.FaceName.size(), 31) << "a face name holds 31 characters";
    EXPECT_EQ(color, clRed);
    // Plain settings leave a request as it is; tsFalse clears bold.
    TFontSettings plain;
    TLogFont untouched = request;
    TColor kept = clBlue;
    plain.Apply(untouched, kept);
    EXPECT_EQ(untouched.Height, request.Height);
    EXPECT_EQ(untouched.FaceName, request.FaceName);
    EXPECT_EQ(kept, clBlue);
    plain.SetBold(tsFalse);
    plain.Apply(untouched, kept);
    EXPECT_EQ(untouched.Weight, FW_NORMAL);
}

TEST(WKVFontSettings, ATransformedFontIsANewFontOfTheSettings)
{
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetHeight(-20);
    TFontSettings settings;
    settings.SetSize(50);
    settings.SetBold(tsTrue);
    TColor color = clBlack;
    const auto transformed = settings.CreateTransformedFont(*font.Instance(), color);
    ASSERT_NE(transformed, nullptr);
    EXPECT_EQ(transformed->LogFont().Height, -9) << "(50 x -20 + 50) div 100, truncated";
    EXPECT_EQ(transformed->LogFont().Weight, FW_BOLD);
    EXPECT_EQ(font.GetHeight(), -20) << "the source font is untouched";
    EXPECT_LT(transformed->TextWidth("Velmira"), font.Instance()->TextWidth("Velmira"));
}

TEST(WKVFontSettings, AssignCopiesAllSevenWithOneNotice)
{
    TFontSettings source;
    source.SetStrikeOut(tsTrue);
    source.SetSize(200);
    source.SetName("Courier New");
    TFontSettings target;
    int changes = 0;
    target.OnChange = [&changes] { ++changes; };
    target.Assign(&source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.GetStrikeOut(), tsTrue);
    EXPECT_EQ(target.GetSize(), 200);
    EXPECT_EQ(target.GetName(), "Courier New");
    target.Assign(&source);
    EXPECT_EQ(changes, 1) << "nothing differed";
    EXPECT_ANY_THROW(target.Assign(nullptr));
}
