// Hook subscriber counting, the list sort and the accelerator texts.

#include "report/toolbar/ppWKDCommon.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MessageHooks.h"
#include "platform/ui/MessageWindows.h"

#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<TppWKHookEvent> gHeard;

void ProcA(TppWKHookEvent code, TWinControl*, uintptr_t, intptr_t)
{
    gHeard.push_back(code);
}
void ProcB(TppWKHookEvent, TWinControl*, uintptr_t, intptr_t)
{
    throw std::runtime_error("a subscriber fails");
}

std::vector<TWinControl*> gActivated;
void ProcActivate(TppWKHookEvent code, TWinControl* wnd, uintptr_t, intptr_t)
{
    if (code == hkeCBTActivate)
        gActivated.push_back(wnd);
}

std::vector<uint32_t> gRetrieved;
void ProcRetrieved(TppWKHookEvent code, TWinControl*, uintptr_t wParam, intptr_t lParam)
{
    if (code == hkeGetMessage && wParam == 1)
        gRetrieved.push_back(reinterpret_cast<const TMsg*>(lParam)->Message);
}

struct HookReset {
    HookReset() { RemoveAllHooks(); }
    ~HookReset() { RemoveAllHooks(); }
};

} // namespace

TEST(ppWKDCommon, HooksLiveWhileSubscribed)
{
    HookReset reset;
    SubscribeHooks(ProcA, {hkeActivateApp, hkeWindowPosChanged, hkeGetMessage}, false);
    SubscribeHooks(ProcA, {hkeActivateApp}, false);
    EXPECT_EQ(HookUseCount(0), 2);
    EXPECT_EQ(HookUseCount(1), 0);
    EXPECT_TRUE(HookInstalled(2));
    EXPECT_TRUE(WindowHooksInstalled());
    UnsubscribeHooks(ProcA);
    EXPECT_TRUE(HookInstalled(0));
    UnsubscribeHooks(ProcA);
    EXPECT_FALSE(HookInstalled(0));
    EXPECT_FALSE(WindowHooksInstalled());
    EXPECT_FALSE(HookInstalled(2));
    UnsubscribeHooks(ProcA); // unknown now: ignored
    EXPECT_EQ(HookUseCount(0), 0);
}

TEST(ppWKDCommon, DesignTimeSubscriptionsInstallNothingAndCountsStayAtZero)
{
    HookReset reset;
    SubscribeHooks(ProcA, {hkeCBTActivate}, true);
    EXPECT_FALSE(HookInstalled(1));
    UnsubscribeHooks(ProcA);
    EXPECT_EQ(HookUseCount(1), 0);
    SubscribeHooks(ProcA, {hkeCBTActivate}, false);
    EXPECT_EQ(HookUseCount(1), 1);
}

TEST(ppWKDCommon, HookEventsReachTheirSubscribersDespiteFailures)
{
    HookReset reset;
    gHeard.clear();
    SubscribeHooks(ProcB, {hkeGetMessage}, false);
    SubscribeHooks(ProcA, {hkeGetMessage}, false);
    CallHookSubscribers(hkeGetMessage, nullptr, 0, 0);
    CallHookSubscribers(hkeActivateApp, nullptr, 0, 0); // nobody asked, no hook
    EXPECT_EQ(gHeard, std::vector{hkeGetMessage});
}

TEST(ppWKDCommon, TheProgramsEndRemovesEveryHook)
{
    HookReset reset;
    gHeard.clear();
    SubscribeHooks(ProcA, {hkeActivateApp, hkeCBTActivate, hkeGetMessage}, false);
    SubscribeHooks(ProcA, {hkeActivateApp}, false);
    ASSERT_TRUE(WindowHooksInstalled());
    RunFinalizations();
    for (int kind = 0; kind < ppWKHookKindCount; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(HookInstalled(kind));
        EXPECT_EQ(HookUseCount(kind), 0);
    }
    EXPECT_FALSE(WindowHooksInstalled());
    CallHookSubscribers(hkeGetMessage, nullptr, 0, 0);
    EXPECT_TRUE(gHeard.empty());
    // A later subscriber is looked after again.
    SubscribeHooks(ProcA, {hkeGetMessage}, false);
    RunFinalizations();
    EXPECT_FALSE(HookInstalled(2));
}

TEST(ppWKDCommon, SortListWithKeepsTheQuicksortOrderOfEqualKeys)
{
    struct Entry {
        int key;
        char tag;
    };
    std::vector<Entry> entries = {{1, 'a'}, {0, 'b'}, {1, 'c'}, {0, 'd'}, {1, 'e'}};
    std::vector<Entry*> list;
    for (auto& e : entries)
        list.push_back(&e);
    SortListWith<Entry>(list, [](Entry* a, Entry* b, void*) { return a->key - b->key; }, nullptr);
    QString order;
    for (auto* e : list)
        order += QChar(e->tag);
    // Not stable: equal keys come out in the order the partitioning leaves them.
    EXPECT_EQ(order, QStringLiteral("dbeac"));

    std::vector<Entry*> one = {&entries[0]};
    SortListWith<Entry>(one, [](Entry*, Entry*, void*) -> int { throw std::logic_error("never compared"); },
                        nullptr);
}

TEST(ppWKDCommon, AcceleratorTexts)
{
    struct Case {
        QString text;
        QChar accel;
        QString stripped;
    };
    TBitmap bitmap(8, 8);
    TCanvas& canvas = *bitmap.GetCanvas();
    for (const auto& c : {Case{"&Abrir", u'A', "Abrir"}, Case{"Salvar && Sair", QChar(), "Salvar & Sair"},
                          Case{"&Um &Dois", u'D', "Um Dois"}, Case{"Fim&", QChar(), "Fim"},
                          Case{"A&&&B", u'B', "A&B"}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AcceleratorOf(c.text), c.accel);
        EXPECT_EQ(StripAccelerators(c.text), c.stripped);
        // Measured as shown, or as written when the marks are plain text.
        EXPECT_EQ(TextWidthOf(canvas, c.text, true), canvas.TextWidth(c.stripped));
        EXPECT_EQ(TextWidthOf(canvas, c.text, false), canvas.TextWidth(c.text));
    }
    EXPECT_EQ(TextHeightOf(canvas), canvas.TextHeight(QStringLiteral("Wg")));
    EXPECT_EQ(DoubleAmpersands(QStringLiteral("Salvar & Sair")), QStringLiteral("Salvar && Sair"));
}

TEST(ppWKDCommon, HintPunctuationAndRounding)
{
    EXPECT_EQ(TrimHintPunctuation(QStringLiteral("Abrir...")), QStringLiteral("Abrir"));
    EXPECT_EQ(TrimHintPunctuation(QStringLiteral("Nome:")), QStringLiteral("Nome"));
    EXPECT_EQ(TrimHintPunctuation(QStringLiteral("...")), QStringLiteral("..."));
    EXPECT_EQ(TrimHintPunctuation(QStringLiteral("Nome::")), QStringLiteral("Nome:"));
    EXPECT_EQ(DivRoundAway(7, 2), 4);
    EXPECT_EQ(DivRoundAway(-7, 2), -4);
    EXPECT_EQ(DivRoundAway(6, 3), 2);
    EXPECT_EQ(DivRoundAway(7, -2), -4);
}

TEST(ppWKDCommon, MenuShowDelayDefaultsTo400AndNeverGoesNegative)
{
    const auto saved = ppWKSystemSettings();
    EXPECT_EQ(MenuShowDelay(), 400);
    ppWKSystemSettings().MenuShowDelay = -5;
    EXPECT_EQ(MenuShowDelay(), 0);
    ppWKSystemSettings() = saved;
}

namespace {

// The dark pixels of a caption drawn top to bottom on white.
std::vector<TPoint> RotatedCaption(const QString& text, const TRect& r, uint32_t format)
{
    TBitmap bitmap(80, 160);
    TCanvas& canvas = *bitmap.GetCanvas();
    canvas.GetBrush()->SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, 80, 160));
    canvas.GetBrush()->SetStyle(bsClear);
    canvas.GetFont()->SetName("Tahoma");
    canvas.GetFont()->SetSize(8);
    canvas.GetFont()->SetColor(clBlack);
    DrawRotatedText(canvas, text, r, format);
    std::vector<TPoint> dark;
    for (int32_t y = 0; y < 160; ++y)
        for (int32_t x = 0; x < 80; ++x)
            if ((canvas.GetPixel(x, y) & 0xFF) < 0x80)
                dark.push_back({x, y});
    return dark;
}

bool AllInside(const std::vector<TPoint>& points, const TRect& r)
{
    return std::all_of(points.begin(), points.end(), [&](const TPoint& p) { return r.Contains(p.X, p.Y); });
}

} // namespace

TEST(ppWKDCommon, RotatedCaptionsClipShortenAndUnderline)
{
    const QString caption = "&Arquivo de relatório";
    const TRect r = Rect(30, 10, 50, 60);
    const auto clipped = RotatedCaption(caption, r, 0);
    ASSERT_FALSE(clipped.empty());
    EXPECT_TRUE(AllInside(clipped, r));
    const auto unclipped = RotatedCaption(caption, r, DT_NOCLIP);
    EXPECT_FALSE(AllInside(unclipped, r));
    // Shortened to the height, the text ends inside the rectangle even
    // without clipping.
    const auto shortened = RotatedCaption(caption, r, DT_NOCLIP | DT_END_ELLIPSIS);
    ASSERT_FALSE(shortened.empty());
    EXPECT_TRUE(AllInside(shortened, r));
    // The accelerator's underline: a short line beside the first letter,
    // left of the glyphs (their tops face right).
    const auto hidden = RotatedCaption(caption, r, DT_HIDEPREFIX);
    std::vector<TPoint> underline;
    std::copy_if(clipped.begin(), clipped.end(), std::back_inserter(underline), [&](const TPoint& p) {
        return std::find(hidden.begin(), hidden.end(), p) == hidden.end();
    });
    ASSERT_GE(underline.size(), 3u);
    EXPECT_TRUE(std::all_of(underline.begin(), underline.end(), [&](const TPoint& p) { return p.X == underline[0].X; }));
    EXPECT_LT(underline.back().Y, r.Top + 12);
    const int32_t leftmostGlyph =
        std::min_element(hidden.begin(), hidden.end(), [](auto& a, auto& b) { return a.X < b.X; })->X;
    EXPECT_LE(underline[0].X, leftmostGlyph + 1);
}

TEST(ppWKDCommon, TheMonitorNearestToARectangleOrPoint)
{
    // A primary 1024 x 768 with a panel at its bottom, a second screen to
    // its right, lower down.
    const std::vector<TMonitor> monitors = {
        {Rect(0, 0, 1024, 768), Rect(0, 0, 1024, 740), true},
        {Rect(1024, 200, 2304, 1224), Rect(1024, 200, 2304, 1224), false},
    };
    struct Case {
        const char* name;
        TRect r;
        bool workArea;
        TRect expected;
    };
    const std::vector<Case> cases = {
        {"inside the primary", Rect(100, 100, 200, 200), false, monitors[0].BoundsRect},
        {"work area of the primary", Rect(100, 100, 200, 200), true, monitors[0].WorkareaRect},
        {"mostly on the second", Rect(1000, 300, 1200, 400), false, monitors[1].BoundsRect},
        {"a point on the second", Rect(1500, 900, 1500, 900), false, monitors[1].BoundsRect},
        {"a point below the primary, off every screen", Rect(500, 1000, 500, 1000), false,
         monitors[0].BoundsRect},
        {"a point far right of the second", Rect(3000, 1000, 3000, 1000), false, monitors[1].BoundsRect},
        {"a point on the common edge goes to the first", Rect(1024, 300, 1024, 300), false,
         monitors[0].BoundsRect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NearestMonitorRect(monitors, c.r, c.workArea), c.expected);
    }
}

TEST(ppWKDCommon, ActivationsReachTheActivationSubscribers)
{
    HookReset reset;
    UiTest::TUiApp app;
    gActivated.clear();
    SubscribeHooks(ProcActivate, {hkeCBTActivate}, false);
    EXPECT_TRUE(WindowHooksInstalled());
    auto* first = app.App().CreateForm<TForm>();
    auto* second = app.App().CreateForm<TForm>();
    UiTest::ShowForm(first);
    UiTest::ShowForm(second);
    UiTest::ProcessEvents();
    ASSERT_FALSE(gActivated.empty());
    EXPECT_EQ(gActivated.back(), second);
    EXPECT_NE(std::find(gActivated.begin(), gActivated.end(), first), gActivated.end());
    UnsubscribeHooks(ProcActivate);
    EXPECT_FALSE(WindowHooksInstalled());
}

TEST(ppWKDCommon, InputMessagesReachTheRetrievalSubscribers)
{
    HookReset reset;
    UiTest::TUiApp app;
    auto* form = app.App().CreateForm<TForm>();
    UiTest::ShowForm(form);
    gRetrieved.clear();
    SubscribeHooks(ProcRetrieved, {hkeGetMessage}, false);
    EXPECT_TRUE(HookInstalled(2));
    UiTest::Key(Qt::Key_A, Qt::NoModifier, "a");
    UiTest::Click(form, {10, 10});
    EXPECT_NE(std::find(gRetrieved.begin(), gRetrieved.end(), WM_KEYDOWN), gRetrieved.end());
    EXPECT_NE(std::find(gRetrieved.begin(), gRetrieved.end(), WM_LBUTTONDOWN), gRetrieved.end());
    UnsubscribeHooks(ProcRetrieved);
    gRetrieved.clear();
    UiTest::Key(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_TRUE(gRetrieved.empty());
}

namespace {

// The frame of r less its inset by size, as the halftone over black draws it.
TColor ExpectedFramePixel(const TRect& r, int32_t size, int32_t x, int32_t y)
{
    const bool inFrame = r.Contains(x, y) && !(x >= r.Left + size && x < r.Right - size && y >= r.Top + size &&
                                               y < r.Bottom - size);
    return inFrame && (x + y) % 2 ? clWhite : clBlack;
}

} // namespace

// Moving the outline leaves exactly the new frame, whether the old one is
// taken away with the same brush (one inversion of where they differ) or
// with its own.
TEST(ppWKDCommon, DrawDragFrameMovesTheHalftoneOutline)
{
    TBrushData solid;
    solid.Color = clWhite;
    struct Case {
        const char* Name;
        TBrushData OldBrush;
    };
    const TRect before = Rect(2, 2, 14, 12), after = Rect(5, 4, 19, 17);
    for (const Case& c : {Case{"same brush", HalftoneBrush()}, Case{"own brush", solid}}) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap(20, 20);
        TCanvas& canvas = *bitmap.GetCanvas();
        canvas.FillSolidRect(Rect(0, 0, 20, 20), clBlack);
        DrawDragFrame(canvas, before, TRect(), {3, 3}, {}, c.OldBrush, HalftoneBrush());
        DrawDragFrame(canvas, after, before, {2, 2}, {3, 3}, HalftoneBrush(), c.OldBrush);
        int wrong = 0;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                wrong += canvas.GetPixel(x, y) != ExpectedFramePixel(after, 2, x, y);
        EXPECT_EQ(wrong, 0);
    }
}

namespace {

class TPaintCounter : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Paints = 0;

protected:
    void Paint() override { ++Paints; }
};

} // namespace

// Pending repaints happen at once; other queued messages wait.
TEST(ppWKDCommon, FlushPaintMessagesPaintsAndLeavesTheRestQueued)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(10, 10, 120, 80);
    auto* counter = new TPaintCounter(form);
    counter->SetBounds(0, 0, 50, 40);
    counter->SetParent(form);
    form->Show();
    UiTest::ProcessEvents();
    int posted = 0;
    const TMessageWindowHandle window = AllocateHWnd([&](TMessage&) { ++posted; });
    PostMessage(window, WM_USER);
    const int paints = counter->Paints;
    counter->Invalidate();
    FlushPaintMessages();
    EXPECT_EQ(counter->Paints, paints + 1);
    EXPECT_EQ(posted, 0);
    UiTest::ProcessEvents();
    EXPECT_EQ(posted, 1);
    DeallocateHWnd(window);
}

// The program has an active window while one of its forms is active, and
// none once that form is gone from the screen.
TEST(ppWKDCommon, HasActiveWindowFollowsTheActiveForm)
{
    UiTest::TUiApp app;
    EXPECT_FALSE(HasActiveWindow());
    TForm* form = app.App().CreateForm<TForm>();
    form->SetBounds(10, 10, 120, 80);
    UiTest::ShowForm(form);
    EXPECT_TRUE(UiTest::WaitUntil([] { return HasActiveWindow(); }));
    form->Hide();
    EXPECT_TRUE(UiTest::WaitUntil([] { return !HasActiveWindow(); }));
}

// Two method values are the same method only with the same code on the same
// object.
TEST(ppWKDCommon, SameMethodNeedsTheSameCodeOnTheSameObject)
{
    struct TInfo : TMethodInfo {
        using TMethodInfo::TMethodInfo;
        bool Accepts(const TObject*) const override { return true; }
    };
    const TInfo click(QStringLiteral("Click"), typeid(void(TObject*)));
    const TInfo change(QStringLiteral("Change"), typeid(void(TObject*)));
    TObject first;
    TObject second;
    const struct {
        TMethod A;
        TMethod B;
        bool Same;
    } cases[] = {
        {{&first, &click}, {&first, &click}, true},
        {{&first, &click}, {&second, &click}, false},
        {{&first, &click}, {&first, &change}, false},
        {{&first, &click}, {}, false},
        {{}, {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameMethod(c.A, c.B), c.Same) << c.A.Name().toStdString() << " / " << c.B.Name().toStdString();
}
