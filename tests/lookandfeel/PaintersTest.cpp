// The painter interface and the painters: default colours and what depends
// on what, arrow geometry, element sizes per painter, the registry, the
// shared pictures (indicator glyphs, checkers, radio pattern and colours)
// and pixel checks of the drawing operations.

#include "lookandfeel/qaFlatLookAndFeelPainters.h"
#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qaLookAndFeelPainters.h"
#include "lookandfeel/qaLookAndFeels.h"
#include "lookandfeel/qaOffice11LookAndFeelPainter.h"
#include "lookandfeel/qaStandardLookAndFeelPainter.h"
#include "lookandfeel/qaWinXPLookAndFeelPainter.h"
#include "lookandfeel/qeOffice11.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/MessageWindows.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

// The background of each test picture. A pixel that still has this colour counts as not drawn on,
// so the tests can tell "left alone" from "painted in some colour". An expected colour equal to it
// would make that distinction useless, so tables also use it to mean "nothing drawn here".
constexpr TColor kPainterMagenta = RGB(255, 0, 255);

// A 32-bit picture filled with magenta, and its look-and-feel canvas.
struct TPainterSheet {
    // Drawing goes through the look-and-feel canvas, while pixels are read and the clip is lifted
    // through the plain canvas of the same bitmap. Both therefore see the same pixels and the same
    // clip.
    TqaBitmap Bitmap;
    explicit TPainterSheet(int32_t w, int32_t h) : Bitmap(w, h, pf32bit)
    {
        // Filled in the constructor, before a test can narrow the clip, so the whole picture
        // starts as untouched.
        Bitmap.GetqaCanvas()->FillRect(Bitmap.GetClientRect(), kPainterMagenta);
    }
    TqaCanvas* Canvas() { return Bitmap.GetqaCanvas(); }
    // The mask drops the top byte so that the result compares equal to an RGB() value. System
    // colour constants such as clWindow carry a marker in that byte and would not match a pixel,
    // which is why expected system colours go through PainterRgb first.
    TColor At(int32_t x, int32_t y) { return Bitmap.GetCanvas()->GetPixel(x, y) & 0xFFFFFF; }
    // Pixels that are not magenta outside r.
    int32_t TouchedOutside(const TRect& r)
    {
        // Pixels outside the clip read as invalid: the whole picture is read.
        Bitmap.GetCanvas()->SelectClipRgn(nullptr);
        // The clip lifted above is not put back, so later drawing on this sheet is unclipped. With
        // an empty r no pixel is inside, and the count becomes the number of touched pixels in the
        // whole picture; the tests pass TRect() to say "nothing was drawn".
        int32_t count = 0;
        for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
                if (!r.Contains(x, y) && At(x, y) != kPainterMagenta)
                    ++count;
        return count;
    }
    // One line from left to right. Unlike TouchedOutside it reads through whatever clip is set, so
    // a test that left a clip behind has to lift it first.
    std::vector<TColor> Row(int32_t y)
    {
        std::vector<TColor> row;
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            row.push_back(At(x, y));
        return row;
    }
    // Rows are appended from top to bottom, so for two sheets of the same size equal vectors mean
    // equal pictures, pixel by pixel.
    std::vector<TColor> All()
    {
        std::vector<TColor> all;
        for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
            for (TColor c : Row(y))
                all.push_back(c);
        return all;
    }
};

// Finds a registered painter by name and records a failure if there is none. A fatal ASSERT cannot
// be used in a function that returns a value, so null is still returned in that case. The registry
// owns the painter: callers must not delete it.
TqaCustomLookAndFeelPainter* NamedPainter(const char* name)
{
    TqaCustomLookAndFeelPainter* painter = PaintersManager()->GetPainter(QString::fromLatin1(name));
    EXPECT_NE(painter, nullptr) << name;
    return painter;
}

// Turns a system colour constant into the RGB it stands for at this moment, which is the form
// TPainterSheet::At returns. Plain RGB values pass through unchanged, so fixed colours like
// clBlack or clYellow can be compared with a pixel directly.
TColor PainterRgb(TColor c)
{
    return ColorToRGB(c);
}

// Changes a single default. A getter that then also answers yellow must have asked the virtual
// DefaultContentColor, while one that keeps its old value has a constant of its own.
class TContentOverride : public TqaCustomLookAndFeelPainter {
public:
    TColor DefaultContentColor() override { return clYellow; }
};

} // namespace

// The first half pins the base painter's answers one by one. The second half checks which of them
// are derived from the content colour, so that a derived painter overriding one colour gets the
// related ones without further work.
TEST(qaPainter, BaseDefaultColoursAndWhatFollowsAnOverride)
{
    TqaCustomLookAndFeelPainter base;
    // Pairs of actual and expected value. They are compared unresolved, so a getter has to answer
    // the symbolic constant, such as clWindow, and not the RGB it has today. The hex values keep
    // blue in the high byte: 0xCC6600 is red 0x00, green 0x66, blue 0xCC.
    const std::vector<std::pair<TColor, TColor>> table = {
        {base.DefaultContentColor(), clWindow},
        {base.DefaultContentTextColor(), clWindowText},
        {base.DefaultFooterColor(), clBtnFace},
        {base.DefaultGroupByBoxTextColor(), clBtnFace},
        {base.DefaultFixedSeparatorColor(), clBtnText},
        {base.DefaultGroupByBoxColor(), clBtnShadow},
        {base.DefaultFilterBoxTextColor(), clBtnHighlight},
        {base.DefaultSelectionColor(), clHighlight},
        {base.DefaultDateNavigatorInactiveTextColor(), clGrayText},
        {base.DefaultPreviewTextColor(), clBlue},
        {base.DefaultDateNavigatorTodayTextColor(), clNavy},
        {base.DefaultDateNavigatorTodayFrameColor(), clMaroon},
        {base.DefaultDateNavigatorHolydayTextColor(), clRed},
        {base.DefaultChartHistogramPlotColor(), clWhite},
        {base.DefaultVGridLineColor(), clBlack},
        {base.DefaultChartPieDiagramSeriesSiteCaptionColor(), clSkyBlue},
        {base.DefaultSchedulerBorderColor(), TColor(0x9D9DA1)},
        {base.DefaultSchedulerViewContentColor(), TColor(0xD5FFFF)},
        {base.DefaultChartHistogramGridLineColor(), TColor(0xCFCFCF)},
        {base.DefaultEditorBackgroundColor(true), clDefault},
        {base.DefaultEditorTextColorEx(esckReadOnly), clDefault},
        {base.DefaultSchedulerContentColor(7), clDefault},
        {base.DefaultLayoutViewSelectionTextColor(), clDefault},
        {base.DefaultRecordSeparatorColor(), clBtnShadow},
        {base.DefaultVGridHeaderTextColor(), clBtnText},
        {base.DefaultGridOptionsTreeViewCategoryColor(true), clHighlight},
        {base.DefaultGridOptionsTreeViewCategoryTextColor(false), clBtnText},
        // The Windows 7 profile this program answers by.
        {base.HotTrackedTextColor(), TColor(0xCC6600)},
        {base.DefaultDateNavigatorHeaderTextColor(true), TColor(0xCC6600)},
    };
    // The message carries the table index counted from 0, so "row 2" is the footer colour.
    // Inserting a row shifts the numbers after it.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].first, table[i].second) << "row " << i;

    // Four getters follow the override to yellow. The scheduler background stays clWindow although
    // the content colour is now yellow, which shows that it does not ask for it.
    TContentOverride one;
    EXPECT_EQ(one.DefaultContentEvenColor(), clYellow);
    EXPECT_EQ(one.DefaultContentOddColor(), clYellow);
    EXPECT_EQ(one.DefaultLayoutViewContentColor(), clYellow);
    EXPECT_EQ(one.DefaultDateNavigatorContentColor(), clYellow); // editor colour is clDefault
    EXPECT_EQ(one.DefaultSchedulerBackgroundColor(), clWindow);  // not derived
}

// Checks the three corners CalculateArrowPoints hands back, for the four directions, for squared
// and unsquared rectangles and for one that does not start at the origin.
TEST(qaPainter, ArrowPoints)
{
    TqaCustomLookAndFeelPainter painter;
    // R is the rectangle the arrow goes into. Proportional asks for the rectangle to be squared
    // first, and Expected lists the corners in the order the method writes them.
    struct TCase {
        TRect R;
        TqaArrowDirection Direction;
        bool Proportional;
        TqaArrowPoints Expected;
    };
    // The apex is the middle of the three points in each row. For 9 x 9 pointing down the base
    // runs from x = 2 to 6 on row 3 and the apex is (4, 5). The rectangle at (10, 20) gives the
    // same points moved by (10, 20): apex (14, 25).
    const std::vector<TCase> cases = {
        {Rect(0, 0, 9, 9), adDown, false, {TPoint{6, 3}, TPoint{4, 5}, TPoint{2, 3}}},
        {Rect(0, 0, 9, 9), adUp, false, {TPoint{2, 5}, TPoint{4, 3}, TPoint{6, 5}}},
        {Rect(0, 0, 9, 9), adLeft, false, {TPoint{5, 6}, TPoint{3, 4}, TPoint{5, 2}}},
        {Rect(0, 0, 9, 9), adRight, false, {TPoint{3, 2}, TPoint{5, 4}, TPoint{3, 6}}},
        // Squared around the middle first: a wide one loses 2 at each side,
        // a tall one 2 at top and bottom.
        {Rect(0, 0, 13, 9), adDown, true, {TPoint{8, 3}, TPoint{6, 5}, TPoint{4, 3}}},
        {Rect(0, 0, 9, 13), adDown, true, {TPoint{6, 5}, TPoint{4, 7}, TPoint{2, 5}}},
        // Not squared: the width sets the size.
        {Rect(0, 0, 13, 9), adDown, false, {TPoint{9, 3}, TPoint{6, 6}, TPoint{3, 3}}},
        {Rect(10, 20, 19, 29), adDown, false, {TPoint{16, 23}, TPoint{14, 25}, TPoint{12, 23}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TqaArrowPoints p;
        // The points come back through p. The direction and the squaring flag are independent: 13
        // x 9 squared gives a base 4 to 8, the 9 x 9 arrow moved right by 2, while unsquared it
        // gives the wider base 3 to 9.
        painter.CalculateArrowPoints(cases[i].R, p, cases[i].Direction, cases[i].Proportional);
        // Compared by position and not as a set, so the order of the corners is part of what the
        // method promises to its callers.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p[size_t(k)], cases[i].Expected[size_t(k)]) << "case " << i << " point " << k;
    }
}

// Pins the sizes that layout code gets from the five registered painters, then a few rectangle
// helpers that centre or inset inside their argument.
TEST(qaPainter, ElementSizesPerPainter)
{
    // The columns stand in the order of the checks below. The button border has two widths because
    // a default button may get an extra ring: 3 against 2 for Standard, but 2 in both states for
    // Native.
    struct TRow {
        const char* Name;
        int32_t Border, Separator, ButtonDefault, ButtonNormal, TextShift, TextOffset, Expand, CheckBorder;
        bool HotTrack;
    };
    // The native painter without visual styles: its own constants, the
    // Standard painter's sizes where it falls back.
    const std::vector<TRow> rows = {
        {"Standard", 2, 2, 3, 2, 1, 1, 12, 2, false}, {"Flat", 1, 2, 2, 1, 1, 1, 11, 2, false},
        {"UltraFlat", 1, 1, 2, 1, 0, 2, 11, 2, true}, {"Office11", 1, 2, 2, 1, 0, 2, 11, 2, true},
        {"Native", 2, 6, 2, 2, 0, 2, 12, 2, true},
    };
    for (const TRow& row : rows) {
        TqaCustomLookAndFeelPainter* p = NamedPainter(row.Name);
        // Ends the test at a missing painter, since the lines below call through the pointer.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->BorderSize(), row.Border) << row.Name;
        EXPECT_EQ(p->SeparatorSize(), row.Separator) << row.Name;
        EXPECT_EQ(p->ButtonBorderSize(qabsDefault), row.ButtonDefault) << row.Name;
        EXPECT_EQ(p->ButtonBorderSize(qabsNormal), row.ButtonNormal) << row.Name;
        EXPECT_EQ(p->ButtonTextShift(), row.TextShift) << row.Name;
        EXPECT_EQ(p->ButtonTextOffset(), row.TextOffset) << row.Name;
        EXPECT_EQ(p->ExpandButtonSize(), row.Expand) << row.Name;
        EXPECT_EQ(p->CheckBorderSize(), row.CheckBorder) << row.Name;
        EXPECT_EQ(p->IsButtonHotTrack(), row.HotTrack) << row.Name;
        // These two sizes are the same for the five painters, so they are not columns of the
        // table.
        EXPECT_EQ(p->CheckButtonSize(), (TSize{13, 13})) << row.Name;
        EXPECT_EQ(p->RadioButtonSize(), (TSize{12, 12})) << row.Name;
    }
    TqaCustomLookAndFeelPainter base;
    // The focus rectangle lies 4 pixels inside the button: 20 x 20 gives 4 to 16. At a width of 8
    // the inset would leave 8 - 2 * 4 = 0 pixels, and the rectangle comes back whole, although its
    // height of 20 would have had room.
    EXPECT_EQ(base.ButtonFocusRect(nullptr, Rect(0, 0, 8, 20)), Rect(0, 0, 8, 20));
    EXPECT_EQ(base.ButtonFocusRect(nullptr, Rect(0, 0, 20, 20)), Rect(4, 4, 16, 16));
    EXPECT_EQ(NamedPainter("UltraFlat")->ButtonFocusRect(nullptr, Rect(0, 0, 5, 5)), Rect(0, 0, 5, 5));
    // A separator of the given thickness is centred across the rectangle and keeps its full length
    // the other way. Upright: (10 - 2) / 2 = 4, so columns 4 to 6. Lying: (7 - 2) / 2 = 2 after
    // rounding down, so rows 2 to 4.
    EXPECT_EQ(base.SeparatorBounds(Rect(0, 0, 10, 7), 2, true), Rect(4, 0, 6, 7));
    EXPECT_EQ(base.SeparatorBounds(Rect(0, 0, 10, 7), 2, false), Rect(0, 2, 10, 4));
    EXPECT_EQ(base.SizeGripSize(), (TSize{17, 17}));
    EXPECT_EQ(NamedPainter("UltraFlat")->FilterCloseButtonSize(), (TPoint{16, 15}));
    EXPECT_EQ(NamedPainter("Office11")->SmallExpandButtonSize(), 11);
}

// ------------------------------------------------------------ registry

namespace {

// Writes down what it hears as text. Several listeners can share one log, so the log shows not
// only what was announced but also in which order the listeners were called.
struct TRecordingListener : IqaLookAndFeelPainterListener {
    // Borrowed from the test and not owned. It has to outlive the listener, which is why the log
    // is declared before the listeners that use it.
    std::vector<QString>* Log;
    QString Name;
    TRecordingListener(std::vector<QString>* log, QString name) : Log(log), Name(std::move(name)) {}
    void PainterRegistered(TqaCustomLookAndFeelPainter* p) override
    {
        Log->push_back(Name + QStringLiteral(" +") + p->LookAndFeelName());
    }
    // Asks the painter for its name, so the registry has to tell its listeners while the painter
    // still exists and free it afterwards.
    void PainterUnregistered(TqaCustomLookAndFeelPainter* p) override
    {
        Log->push_back(Name + QStringLiteral(" -") + p->LookAndFeelName());
    }
};

// An UltraFlat painter under a name of the test's choosing. It gives the registry tests a painter
// they can add and remove without touching the five built-in ones.
class TNamedPainter : public TqaUltraFlatLookAndFeelPainter {
public:
    explicit TNamedPainter(QString name) : FName(std::move(name)) {}
    QString LookAndFeelName() override { return FName; }
    // A style of its own, so looking up lfsUltraFlat still finds the built-in painter and not this
    // one, even though it inherits from it.
    TqaLookAndFeelStyle LookAndFeelStyle() override { return lfsSkin; }

private:
    // Set once in the constructor and left alone. The registry orders and finds painters by this
    // name, so changing it while registered would upset that order.
    QString FName;
};

} // namespace

// Works on the process-wide registry and the root look-and-feel, so whatever it adds it must take
// away again at the end. Between AddListener and RemoveListener the checks are EXPECTs on purpose
// useful: they do not leave the test early with stack objects still registered.
TEST(qaPaintersManager, NamesStylesAndListeners)
{
    TqaLookAndFeelPaintersManager* manager = PaintersManager();
    ASSERT_NE(manager, nullptr);
    // The registry lists its painters in the order of their names, not in the order they were
    // registered. The positions checked further down rely on this.
    std::vector<QString> names;
    for (int32_t i = 0; i < manager->GetCount(); ++i)
        names.push_back(manager->GetItem(i)->LookAndFeelName());
    EXPECT_EQ(names, (std::vector<QString>{"Flat", "Native", "Office11", "Standard", "UltraFlat"}));
    EXPECT_EQ(manager->GetPainter(lfsNative)->LookAndFeelName(), QStringLiteral("Native"));
    EXPECT_EQ(manager->GetPainter(QStringLiteral("ultraflat"))->LookAndFeelStyle(), lfsUltraFlat);
    // Starts as null. The two-argument lookup reports success by its return value and hands the
    // painter back here, while the one-argument form signals failure by returning null.
    TqaCustomLookAndFeelPainter* found = nullptr;
    EXPECT_EQ(manager->GetPainter(lfsSkin), nullptr);
    EXPECT_FALSE(manager->GetPainter(lfsSkin, found));
    // With five painters the valid positions are 0 to 4, so 5 is the first one past the end and
    // raises the list error.
    EXPECT_THROW(manager->GetItem(5), EListError);

    // Declared before the listeners because they keep a pointer to it.
    std::vector<QString> log;
    TRecordingListener first(&log, "first"), second(&log, "second");
    manager->AddListener(&first);
    manager->AddListener(&second);
    manager->AddListener(&first); // once only
    // The root already chose again when the listeners hear.
    TqaLookAndFeel* root = RootLookAndFeel();
    // Naming a skin that does not exist yet is allowed. The name is remembered and the painter
    // stays null until one with that name is registered, which happens four lines of checks later.
    root->SetSkinName(QStringLiteral("Mine"));
    EXPECT_EQ(root->GetSkinPainter(), nullptr);
    // Names are compared without regard to case, so "flat" collides with "Flat". The refused
    // painter is freed with its temporary unique_ptr, and the listeners hear nothing, as the next
    // line checks.
    EXPECT_FALSE(manager->Register(std::make_unique<TNamedPainter>(QStringLiteral("flat"))));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(manager->Register(std::make_unique<TNamedPainter>(QStringLiteral("Mine"))));
    // Nobody told the root to look again: registering "Mine" was enough for the remembered skin
    // name to find its painter.
    EXPECT_EQ(root->GetPainter()->LookAndFeelName(), QStringLiteral("Mine"));
    EXPECT_EQ(manager->GetItem(1)->LookAndFeelName(), QStringLiteral("Mine")); // "Flat" "Mine" "Native"
    EXPECT_FALSE(manager->Unregister(QStringLiteral("nobody")));
    // Removal ignores case as well. The root then has a skin name without a painter again and goes
    // back to UltraFlat.
    EXPECT_TRUE(manager->Unregister(QStringLiteral("MINE")));
    EXPECT_EQ(root->GetPainter()->LookAndFeelName(), QStringLiteral("UltraFlat"));
    // The listener added last is called first. "first" was added twice and still appears once per
    // event, so two events and two listeners give four entries.
    EXPECT_EQ(log, (std::vector<QString>{"second +Mine", "first +Mine", "second -Mine", "first -Mine"}));
    // Both listeners live on this test's stack while the manager lives on, so they must be removed
    // before the test returns.
    manager->RemoveListener(&first);
    manager->RemoveListener(&second);
    // Clears the skin name set above. The root is shared, and later tests would otherwise start
    // with a skin named "Mine".
    root->Reset();
}

// A painter a look-and-feel holds by an assigned skin name goes away: every
// look-and-feel resolves again, so none keeps the freed painter.
TEST(qaPaintersManager, UnregisteringAHeldPainterReachesAssignedValues)
{
    // The look-and-feel here has its own assigned skin name, unlike the previous test where the
    // root held it. Both have to let go of a painter that is being removed.
    TqaLookAndFeelPaintersManager* manager = PaintersManager();
    ASSERT_TRUE(manager->Register(std::make_unique<TNamedPainter>(QStringLiteral("Held"))));
    TqaLookAndFeel child(nullptr);
    child.SetSkinName(QStringLiteral("Held"));
    ASSERT_EQ(child.GetPainter()->LookAndFeelName(), QStringLiteral("Held"));
    std::vector<TqaLookAndFeelValues> heard;
    // Hooked up after the skin name was assigned, so what is heard comes from the removal and not
    // from the setup.
    child.OnChanged = [&](TqaLookAndFeel*, TqaLookAndFeelValues v) { heard.push_back(v); };
    ASSERT_TRUE(manager->Unregister(QStringLiteral("Held")));
    EXPECT_EQ(child.GetSkinPainter(), nullptr);
    EXPECT_EQ(child.GetPainter()->LookAndFeelName(), QStringLiteral("UltraFlat"));
    // Requires at least one notification and does not pin how many there are or which values they
    // name.
    EXPECT_FALSE(heard.empty());
}

// ------------------------------------------------------------ shared pictures

TEST(qaPainterPictures, IndicatorGlyphsAsTabled)
{
    // One picture per kind, 8 wide and 9 high, with x for a black pixel and a dot for one left
    // alone. The picture for a kind stands at index kind - 1, because ikNone comes before ikArrow
    // and has no picture.
    const std::vector<std::vector<const char*>> pictures = {
        {"..x.....", "..xx....", "..xxx...", "..xxxx..", "..xxxxx.", "..xxxx..", "..xxx...", "..xx....",
         "..x....."},
        {".xx.xx..", "...x....", "...x....", "...x....", "...x....", "...x....", "...x....", "...x....",
         ".xx.xx.."},
        {"........", "...x....", ".x.x.x..", "..xxx...", "...x....", "..xxx...", ".x.x.x..", "...x....",
         "........"},
        {"........", "........", "...x....", "..xxx...", "..xxx...", "..xxx...", "...x....", "........",
         "........"},
        {"..x.....", "..xx....", "....x...", "..x..x..", "..xx.xx.", "..x..x..", "....x...", "..xx....",
         "..x....."},
        {"........", "xxxxxxxx", "x......x", "x......x", ".x....x.", "..xxxx..", "..x..x..", "..x..x..",
         "..xxxx.."},
    };
    // Fatal, because the loop below indexes one picture per kind and needs the image list and this
    // table to have the same length.
    ASSERT_EQ(qaIndicatorImages()->GetCount(), 6);
    EXPECT_EQ(qaIndicatorImages()->GetWidth(), 8);
    EXPECT_EQ(qaIndicatorImages()->GetHeight(), 9);
    TqaCustomLookAndFeelPainter painter;
    for (int32_t kind = ikArrow; kind <= ikFilter; ++kind) {
        // A fresh sheet per kind, so the marks of one glyph cannot hide a missing pixel of the
        // next. The size leaves (12 - 8) / 2 = 2 and (13 - 9) / 2 = 2 pixels around the glyph.
        TPainterSheet sheet(12, 13);
        // Centred: the glyph's corner at (2, 2) of a 12 x 13 rectangle.
        painter.DrawIndicatorImage(sheet.Canvas(), Rect(0, 0, 12, 13), TqaIndicatorKind(kind));
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // Dots are compared with magenta, so the glyph has to be drawn transparently: a
                // filled background would fail here even with the black pixels right.
                const bool black = pictures[size_t(kind - 1)][size_t(y)][x] == 'x';
                EXPECT_EQ(sheet.At(2 + x, 2 + y), black ? clBlack : kPainterMagenta)
                    << "kind " << kind << " at " << x << "," << y;
            }
        EXPECT_EQ(sheet.TouchedOutside(Rect(2, 2, 10, 11)), 0);
    }
    // A kind without a picture, ikNone or a number beyond the last one, draws nothing and raises
    // nothing.
    TPainterSheet none(12, 13);
    painter.DrawIndicatorImage(none.Canvas(), Rect(0, 0, 12, 13), ikNone);
    painter.DrawIndicatorImage(none.Canvas(), Rect(0, 0, 12, 13), TqaIndicatorKind(40));
    EXPECT_EQ(none.TouchedOutside(TRect()), 0);
}

// Two 8 x 8 checker pictures exist: index 0 in the light colours and index 1 in the dark ones. The
// pattern repeats every two pixels, so it can be tiled over a page area without a seam.
TEST(qaPainterPictures, CheckersByParity)
{
    for (int32_t index = 0; index < 2; ++index) {
        TBitmap* checker = qaScrollBarBitmap(index);
        ASSERT_NE(checker, nullptr);
        ASSERT_EQ(checker->GetWidth(), 8);
        ASSERT_EQ(checker->GetHeight(), 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // Both coordinates even or both odd. Thus (0, 0) and (1, 1) take the first colour
                // of the picture and (1, 0) takes the second: the button highlight at index 0, the
                // dark shadow at index 1.
                const bool same = (x % 2) == (y % 2);
                const TColor expected = index == 0 ? (same ? PainterRgb(clBtnFace) : PainterRgb(clBtnHighlight))
                                                   : (same ? clBlack : PainterRgb(cl3DDkShadow));
                EXPECT_EQ(checker->GetCanvas()->GetPixel(x, y) & 0xFFFFFF, expected)
                    << index << " " << x << y;
            }
    }
    // There are only two checkers, and an index past them gives null rather than one of the two.
    EXPECT_EQ(qaScrollBarBitmap(2), nullptr);
}

// Checks the class table the radio pictures are coloured from. Instead of repeating the 144
// entries it tests the rule that divides the rings into a lit and a shaded half, then pins a few
// single entries.
TEST(qaPainterPictures, RadioPatternClasses)
{
    // Indexed by row first and then by column, so p[i][j] is the pixel at x = j, y = i. Swapping
    // the two would exchange the sides of the diagonal.
    const TqaRadioButtonPattern& p = RadioButtonImages()->GetPattern();
    ASSERT_EQ(p.size(), 12u);
    const int32_t w = 12, h = 12;
    // Gathers the classes that occur, so a class that vanished from the pattern is noticed. The
    // rule checks alone would pass if a class were missing.
    std::set<int32_t> seen;
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            const int32_t c = p[size_t(i)][size_t(j)];
            seen.insert(c);
            // Tells on which side of the diagonal from lower left to upper right a pixel lies. For
            // 12 x 12 it equals 11 * (11 - i - j): row 0, column 5 gives 66 (upper left), row 11,
            // column 6 gives -66 (lower right), and i + j = 11 gives 0.
            const int64_t side = int64_t(h - 1) * (w - j - 1) - int64_t(i) * (w - 1); // < 0: lower right
            // The two rings treat a pixel on the diagonal differently. In the outer ring it
            // belongs to the upper left half. In the inner ring it is shared out by column: up to
            // column 12 / 2 - 1 = 5 upper left, from column 6 on lower right.
            if (c == rpcOuterLowerRight) {
                EXPECT_LT(side, 0) << i << "," << j;
            } else if (c == rpcOuterUpperLeft) {
                EXPECT_GE(side, 0) << i << "," << j;
            } else if (c == rpcInnerLowerRight) {
                EXPECT_TRUE(side < 0 || (side == 0 && j > w / 2 - 1)) << i << "," << j;
            } else if (c == rpcInnerUpperLeft) {
                EXPECT_TRUE(side > 0 || (side == 0 && j <= w / 2 - 1)) << i << "," << j;
            } else if (c == rpcCheck) {
                // The dot lies inside its rectangle.
                EXPECT_TRUE(Rect(4, 4, 8, 8).Contains(j, i)) << i << "," << j;
            }
        }
    // The seven classes 0 to 6 must each appear at least once and nothing else may.
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    for (const auto& [i, j] : {std::pair{0, 0}, {0, 11}, {11, 0}, {11, 11}})
        EXPECT_EQ(p[size_t(i)][size_t(j)], rpcOutside);
    // The middle of each edge is outer ring; the pixel inside it inner ring.
    EXPECT_EQ(p[0][5], rpcOuterUpperLeft);
    // Opposite points of the ring: i + j = 17 lies past the diagonal, while row 0, column 5 with i
    // + j = 5 lies before it.
    EXPECT_EQ(p[11][6], rpcOuterLowerRight);
    EXPECT_EQ(p[1][5], rpcInnerUpperLeft);
    EXPECT_EQ(p[10][6], rpcInnerLowerRight);
    EXPECT_EQ(p[5][5], rpcCheck);
    // 128 is what four kinds, four states and three yes/no flags make: 4 * 4 * 2 * 2 * 2. The two
    // lines below pin both ends of the index range, 127 for the last combination and 0 for the
    // first.
    EXPECT_EQ(RadioButtonImages()->GetList()->GetCount(), 128);
    EXPECT_EQ(TqaRadioButtonImageList::MapIndex(lfOffice11, qabsDisabled, true, true, true), 127);
    EXPECT_EQ(TqaRadioButtonImageList::MapIndex(lfFlat, qabsNormal, false, false, false), 0);
}

// Checks the function that colours one pixel class for a given kind, state and set of flags. The
// pictures are built from it, so an error here would show in each radio button.
TEST(qaPainterPictures, RadioColours)
{
    // Class is an entry of the pattern. The other inputs follow the parameter order of
    // RadioButtonPixelColor.
    struct TCase {
        int32_t Class;
        TqaLookAndFeelKind Kind;
        TqaButtonState State;
        bool Checked, Focused, Designing;
        TColor Expected;
    };
    // The rows also fix which input wins. In UltraFlat focus or design mode lights the outer ring,
    // but a disabled button keeps the shadow colour in design mode. In Office11 a disabled button
    // keeps the disabled colour even with focus. An unchecked dot takes the body colour, so it is
    // not seen.
    const std::vector<TCase> cases = {
        {rpcOuterUpperLeft, lfStandard, qabsNormal, false, false, false, clBtnShadow},
        {rpcOuterLowerRight, lfStandard, qabsNormal, false, false, false, clBtnHighlight},
        {rpcInnerUpperLeft, lfStandard, qabsNormal, false, false, false, cl3DDkShadow},
        {rpcInnerLowerRight, lfStandard, qabsNormal, false, false, false, cl3DLight},
        {rpcInnerUpperLeft, lfFlat, qabsNormal, false, false, false, cl3DLight},
        {rpcBody, lfStandard, qabsNormal, false, false, false, clWindow},
        {rpcBody, lfStandard, qabsPressed, false, false, false, clBtnFace},
        {rpcCheck, lfStandard, qabsNormal, false, false, false, clWindow},
        {rpcCheck, lfStandard, qabsNormal, true, false, false, clWindowText},
        {rpcCheck, lfFlat, qabsDisabled, true, false, false, clBtnShadow},
        {rpcCheck, lfOffice11, qabsDisabled, true, false, false, Office11DisabledSymbolColor},
        {rpcOuterUpperLeft, lfUltraFlat, qabsNormal, false, false, false, clBtnShadow},
        {rpcOuterUpperLeft, lfUltraFlat, qabsNormal, false, true, false, clHighlight},
        {rpcOuterUpperLeft, lfUltraFlat, qabsDisabled, false, false, true, clBtnShadow},
        {rpcOuterUpperLeft, lfUltraFlat, qabsNormal, false, false, true, clHighlight},
        {rpcInnerUpperLeft, lfUltraFlat, qabsHot, false, false, false, WindowHighlightMixColor()},
        {rpcOuterLowerRight, lfOffice11, qabsNormal, false, false, false, clBtnText},
        {rpcOuterLowerRight, lfOffice11, qabsHot, false, false, false, Office11HighlightBorderColor},
        {rpcOuterLowerRight, lfOffice11, qabsDisabled, false, true, false, Office11DisabledSymbolColor},
        {rpcBody, lfOffice11, qabsHot, false, false, false, Office11HotColor},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        // Both sides are resolved, because the table mixes system constants with values that are
        // already RGB, such as the Office11 colours and the mixed highlight.
        EXPECT_EQ(PainterRgb(RadioButtonPixelColor(c.Class, c.Kind, c.State, c.Checked, c.Focused, c.Designing)),
                  PainterRgb(c.Expected))
            << "case " << i;
    }
}

// The corners of the picture outside the circle depend on the brush colour passed in: clDefault
// leaves what is there, a real colour fills them. The circle itself is the same both ways.
TEST(qaPainterPictures, RadioDrawOverABrushOrNot)
{
    TqaCustomLookAndFeelPainter* standard = NamedPainter("Standard");
    TPainterSheet plain(12, 12), brushed(12, 12);
    // Checked and without focus. The expected colours below are asked for with the same two flags.
    standard->DrawRadioButton(plain.Canvas(), 0, 0, qabsNormal, true, false, clDefault);
    standard->DrawRadioButton(brushed.Canvas(), 0, 0, qabsNormal, true, false, clYellow);
    const TqaRadioButtonPattern& p = RadioButtonImages()->GetPattern();
    for (int32_t i = 0; i < 12; ++i)
        for (int32_t j = 0; j < 12; ++j) {
            const int32_t c = p[size_t(i)][size_t(j)];
            const TColor expected = PainterRgb(RadioButtonPixelColor(c, lfStandard, qabsNormal, true, false, false));
            // The two sheets may differ in the rpcOutside pixels alone: magenta where no brush was
            // given, yellow where one was.
            EXPECT_EQ(plain.At(j, i), c == rpcOutside ? kPainterMagenta : expected) << i << "," << j;
            EXPECT_EQ(brushed.At(j, i), c == rpcOutside ? PainterRgb(clYellow) : expected) << i << "," << j;
        }
    // The native painter, without visual styles, draws the Standard pictures;
    // a default state shows as normal.
    TPainterSheet native(12, 12), normal(12, 12);
    // Drawn with the default state against the normal one, so one comparison covers both the
    // fallback to Standard and the mapping of the state.
    NamedPainter("Native")->DrawRadioButton(native.Canvas(), 0, 0, qabsDefault, true, false, clDefault);
    standard->DrawRadioButton(normal.Canvas(), 0, 0, qabsNormal, true, false, clDefault);
    EXPECT_EQ(native.All(), normal.All());
}

// A change of the system colours rebuilds the pictures before any
// look-and-feel hears of it.
TEST(qaPainterPictures, PicturesRebuiltBeforeLookAndFeelsHear)
{
    TqaLookAndFeel lookAndFeel(nullptr);
    lookAndFeel.SetKind(lfStandard);
    const TColor newWindow = RGB(10, 200, 30);
    // Starts at a value that is not the new window colour, so the check below fails if the handler
    // never runs.
    TColor seen = clNone;
    // Set after SetKind, so that call is not taken for the change of colours. Drawing inside the
    // handler is the point: it shows what the pictures look like at the moment of the
    // notification, not afterwards.
    lookAndFeel.OnChanged = [&](TqaLookAndFeel* sender, TqaLookAndFeelValues) {
        TPainterSheet sheet(12, 12);
        sender->GetPainter()->DrawRadioButton(sheet.Canvas(), 0, 0, qabsNormal, false, false, clDefault);
        // Row and column 6 lie in the dot's area. With an unchecked Standard button that area has
        // the window colour whether the pixel is dot or body.
        seen = sheet.At(6, 6);
    };
    // Makes sure the pictures exist in the old colours before the change. Built for the first time
    // afterwards they would be right by accident, and a missing rebuild would not be seen.
    RadioButtonImages();
    // Index 5 is the system's window colour, the one clWindow stands for.
    ASSERT_TRUE(ChangeSystemColors({{5, newWindow}}));
    EXPECT_EQ(seen, newWindow);
    EXPECT_EQ(Office11DropDownBackgroundColor, newWindow); // Office 2003 colours recomputed first
    ASSERT_TRUE(ChangeSystemColors({{5, RGB(255, 255, 255)}}));
    // An index that is no system colour is refused as a whole and reported by false.
    EXPECT_FALSE(ChangeSystemColors({{99, 0}}));
    // The colours are shared by the whole process, and later tests compare with the resolved ones,
    // so they are put back.
    ResetSysColors();
}

// ------------------------------------------------------------ drawing

TEST(qaPainterDrawing, ButtonCaptionBandFollowsOddAndLowHeights)
{
    // The caption's rows: a 17-high button centres as a 16-high one (both in
    // the band from one row above the top), a 21-high one as a 20-high one.
    TqaCustomLookAndFeelPainter* painter = NamedPainter("Standard");
    // Draws a button without its border, black on white, and returns the rows that hold a pixel of
    // the caption. Without a border the fill is pure white, so what is not white belongs to the
    // text.
    const auto rows = [&](int32_t height) {
        TPainterSheet sheet(40, 30);
        painter->DrawButton(sheet.Canvas(), Rect(0, 0, 40, height), QStringLiteral("Ag"), qabsNormal, false,
                            clWhite, clBlack);
        // Each row is entered once and from top to bottom because the inner loop stops at its
        // first dark pixel. Only rows below height are read, as those under the button are still
        // magenta.
        std::vector<int32_t> dark;
        for (int32_t y = 0; y < height; ++y)
            for (TColor c : sheet.Row(y))
                if (c != clWhite) {
                    dark.push_back(y);
                    break;
                }
        return dark;
    };
    // Comes first because two empty lists would be equal and the next two checks would pass
    // without a caption.
    EXPECT_FALSE(rows(17).empty());
    EXPECT_EQ(rows(17), rows(16));
    EXPECT_EQ(rows(21), rows(20));
    // Guards against a caption that does not move at all: from 17 to 18 the rows must change.
    EXPECT_NE(rows(18), rows(17));
}

// The mark and the fill are separate: a grayed box gets the fill and no mark, and a clear brush
// gives the mark and no fill.
TEST(qaPainterDrawing, CheckFillsOnlyUnderASolidBrushAndGrayedHasNoMark)
{
    TqaCustomLookAndFeelPainter base;
    // 13 x 13 with the border size of 2 leaves an inside of 9 x 9, columns and rows 2 to 10. The
    // base painter draws no border, so the outer two pixels stay untouched.
    TPainterSheet grayed(13, 13);
    base.DrawCheckButton(grayed.Canvas(), Rect(0, 0, 13, 13), qabsNormal, cbsGrayed);
    for (int32_t y = 2; y < 11; ++y)
        for (int32_t x = 2; x < 11; ++x)
            EXPECT_EQ(grayed.At(x, y), PainterRgb(clWindow)) << x << "," << y;
    EXPECT_EQ(grayed.TouchedOutside(Rect(2, 2, 11, 11)), 0);

    TPainterSheet clear(13, 13);
    // DrawCheck fills its rectangle with the canvas brush, so a clear brush turns the fill off.
    clear.Canvas()->GetBrush()->SetStyle(bsClear);
    base.DrawCheck(clear.Canvas(), Rect(2, 2, 11, 11), qabsNormal, true, clBlack);
    int32_t marked = 0;
    for (TColor c : clear.All()) {
        // Only two colours may occur. A smoothed edge or a leftover fill would bring in a third
        // one.
        EXPECT_TRUE(c == clBlack || c == kPainterMagenta);
        marked += c == clBlack ? 1 : 0;
    }
    EXPECT_GE(marked, 15); // three strokes of at least five pixels
}

// Both lines are a dark and a light strip side by side, but the separator's light strip begins one
// pixel later than the dark one.
TEST(qaPainterDrawing, LabelLineAndSeparator)
{
    TqaCustomLookAndFeelPainter base;
    TPainterSheet sheet(10, 2);
    // clDefault for both colours stands for the painter's own pair, the button shadow and the
    // button highlight. With false the line lies flat, so the pair fills the two rows.
    base.DrawLabelLine(sheet.Canvas(), Rect(0, 0, 10, 2), clDefault, clDefault, false);
    EXPECT_EQ(sheet.Row(0), std::vector<TColor>(10, PainterRgb(clBtnShadow)));
    EXPECT_EQ(sheet.Row(1), std::vector<TColor>(10, PainterRgb(clBtnHighlight)));
    TPainterSheet separator(6, 3);
    NamedPainter("Flat")->DrawSeparator(separator.Canvas(), Rect(0, 0, 6, 3), true); // 2 wide at 2..4
    // Row 0 has the dark column alone. From row 1 on the light column stands beside it at column
    // 3, which gives the separator its notched top.
    EXPECT_EQ(separator.Row(0),
              (std::vector<TColor>{kPainterMagenta, kPainterMagenta, PainterRgb(clBtnShadow), kPainterMagenta, kPainterMagenta, kPainterMagenta}));
    EXPECT_EQ(separator.Row(1), (std::vector<TColor>{kPainterMagenta, kPainterMagenta, PainterRgb(clBtnShadow),
                                                     PainterRgb(clBtnHighlight), kPainterMagenta, kPainterMagenta}));
}

// Three pixels per button are enough to tell the painters apart: the outer ring on the left, the
// outer ring at the lower right corner, and the second ring on the left.
TEST(qaPainterDrawing, ButtonBordersPerPainter)
{
    // Inner is the second ring if the state has a border of two pixels or more. With a one-pixel
    // border the same place already shows the button's face, for instance clBtnFace for a normal
    // UltraFlat button.
    struct TCase {
        const char* Painter;
        TqaButtonState State;
        TColor Outer, OuterBottom, Inner;
    };
    // Outer and OuterBottom differ where a border is raised or sunken, and pressing Flat swaps the
    // two. UltraFlat and Office11 draw one colour around, so there both columns are equal.
    const std::vector<TCase> cases = {
        {"Standard", qabsNormal, clBtnHighlight, cl3DDkShadow, cl3DLight},
        {"Standard", qabsDefault, clBlack, clBlack, clBtnHighlight},
        {"Standard", qabsPressed, clBlack, clBlack, clBtnShadow},
        {"Flat", qabsNormal, clBtnHighlight, clBtnShadow, clBtnFace},
        {"Flat", qabsPressed, clBtnShadow, clBtnHighlight, clBtnFace},
        {"UltraFlat", qabsNormal, clBtnText, clBtnText, clBtnFace},
        {"UltraFlat", qabsDefault, clWindowFrame, clWindowFrame, clWindowFrame},
        {"UltraFlat", qabsHot, clHighlight, clHighlight, WindowHighlightMixColor()},
        {"UltraFlat", qabsDisabled, clBtnShadow, clBtnShadow, clBtnFace},
        {"Office11", qabsHot, Office11HighlightBorderColor, Office11HighlightBorderColor, Office11HotColor},
        {"Office11", qabsDisabled, Office11DisabledSymbolColor, Office11DisabledSymbolColor, clBtnFace},
        // Without visual styles, Standard's border, filled from 2 pixels in.
        {"Native", qabsDefault, clBlack, clBlack, clBtnHighlight},
    };
    for (const TCase& c : cases) {
        TPainterSheet sheet(24, 22);
        // The caption is empty so that no glyph can fall on a tested pixel.
        NamedPainter(c.Painter)->DrawButton(sheet.Canvas(), Rect(0, 0, 24, 22), QString(), c.State);
        EXPECT_EQ(sheet.At(0, 5), PainterRgb(c.Outer)) << c.Painter << " " << int(c.State);
        EXPECT_EQ(sheet.At(23, 21), PainterRgb(c.OuterBottom)) << c.Painter << " " << int(c.State);
        EXPECT_EQ(sheet.At(1, 5), PainterRgb(c.Inner)) << c.Painter << " " << int(c.State);
        EXPECT_EQ(sheet.TouchedOutside(Rect(0, 0, 24, 22)), 0);
    }
}

// Goes through the indicator cells from the plain base version to the ones with a header edge,
// then the background handler and the native painter's fallback.
TEST(qaPainterDrawing, IndicatorItemsAreHeaderCellsWithTheirPicture)
{
    TqaCustomLookAndFeelPainter base;
    EXPECT_TRUE(base.IndicatorDrawItemsFirst());
    // The base: the cell in its colour, the arrow picture in its middle.
    TPainterSheet item(12, 13);
    // The glyph lies at (2, 2) in the 12 x 13 cell and its first row is "..x.....". Column 2 + 2 =
    // 4 is black on row 2, and column 5 shows the cell's white.
    base.DrawIndicatorItem(item.Canvas(), Rect(0, 0, 12, 13), ikArrow, clWhite);
    EXPECT_EQ(item.At(0, 0), clWhite);
    EXPECT_EQ(item.At(4, 2), clBlack); // the arrow's tip column, first row
    EXPECT_EQ(item.At(5, 2), clWhite);
    // Standard: the raised header edge, in both forms.
    TPainterSheet standard(12, 13), standardEx(12, 13);
    // ikNone gives the cell without a picture, so the two forms can be compared by their edge and
    // fill alone.
    NamedPainter("Standard")->DrawIndicatorItem(standard.Canvas(), Rect(0, 0, 12, 13), ikNone, clBtnFace);
    NamedPainter("Standard")->DrawIndicatorItemEx(standardEx.Canvas(), Rect(0, 0, 12, 13), ikNone, clBtnFace);
    EXPECT_EQ(standard.At(0, 6), PainterRgb(clBtnHighlight));
    EXPECT_EQ(standard.At(11, 6), PainterRgb(clBtnShadow));
    EXPECT_EQ(standardEx.All(), standard.All());
    // A background handler that draws keeps the cell's fill away.
    TPainterSheet handled(12, 13);
    base.DrawIndicatorItem(handled.Canvas(), Rect(0, 0, 12, 13), ikNone, clWhite,
                           [](TqaCanvas*, const TRect&) { return true; });
    EXPECT_EQ(handled.At(6, 6), kPainterMagenta);
    // Without visual styles the native painter's cells are the Flat painter's.
    TPainterSheet native(12, 13), flat(12, 13);
    // ikEdit adds a picture to the comparison, so the fallback has to agree on cell, edge and
    // glyph.
    NamedPainter("Native")->DrawIndicatorItem(native.Canvas(), Rect(0, 0, 12, 13), ikEdit, clBtnFace);
    NamedPainter("Flat")->DrawIndicatorItem(flat.Canvas(), Rect(0, 0, 12, 13), ikEdit, clBtnFace);
    EXPECT_EQ(native.All(), flat.All());
    // ... and a group button is hit anywhere in its rectangle.
    EXPECT_TRUE(NamedPainter("Native")->IsPointOverGroupExpandButton(Rect(0, 0, 15, 15), TPoint{14, 14}));
    // The right and bottom edges do not belong to the rectangle: 14 is the last column hit in a
    // width of 15.
    EXPECT_FALSE(NamedPainter("Native")->IsPointOverGroupExpandButton(Rect(0, 0, 15, 15), TPoint{15, 3}));
}

// Covers the parts that draw nothing, hot tracking per painter, the source of the Office11
// pictures, and the placing of a pressed arrow.
TEST(qaPainterDrawing, ScrollBarPartRules)
{
    for (const char* name : {"Standard", "Flat", "UltraFlat", "Office11", "Native"}) {
        // A disabled scroll bar shows no thumb, so its rectangle is left as it was and not filled.
        TPainterSheet thumb(17, 30);
        NamedPainter(name)->DrawScrollBarPart(thumb.Canvas(), false, Rect(0, 0, 17, 30), sbpThumbnail,
                                         qabsDisabled);
        EXPECT_EQ(thumb.TouchedOutside(TRect()), 0) << name;
        // A rectangle of width 0 with a height of 15. Testing the height alone would let it
        // through.
        TPainterSheet empty(17, 30);
        NamedPainter(name)->DrawScrollBarPart(empty.Canvas(), false, Rect(5, 5, 5, 20), sbpLineUp, qabsNormal);
        EXPECT_EQ(empty.TouchedOutside(TRect()), 0) << name;
    }
    // Returns the whole picture of a down arrow, so two states or two painters are compared with
    // one equality.
    const auto arrow = [](const char* name, TqaButtonState state) {
        TPainterSheet sheet(17, 17);
        NamedPainter(name)->DrawScrollBarPart(sheet.Canvas(), false, Rect(0, 0, 17, 17), sbpLineDown, state);
        return sheet.All();
    };
    // Hot and normal agree for the painters without hot tracking and must differ for UltraFlat.
    // That last check also shows the comparison can fail at all.
    EXPECT_EQ(arrow("Standard", qabsHot), arrow("Standard", qabsNormal));
    EXPECT_EQ(arrow("Flat", qabsHot), arrow("Flat", qabsNormal));
    EXPECT_NE(arrow("UltraFlat", qabsHot), arrow("UltraFlat", qabsNormal));
    // The Office 2003 scroll bar is the native painter's, here Standard's.
    EXPECT_EQ(arrow("Office11", qabsNormal), arrow("Standard", qabsNormal));
    // A pressed arrow: the flat frame control one pixel down and right.
    TPainterSheet pressed(17, 17), flat(18, 18);
    NamedPainter("Standard")
        ->DrawScrollBarPart(pressed.Canvas(), false, Rect(0, 0, 17, 17), sbpLineDown, qabsPressed);
    TRect r = Rect(1, 1, 18, 18);
    DrawFrameControl(*flat.Bitmap.GetCanvas(), r, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_FLAT);
    // Only the inside is compared. The outermost two pixels are left out, since the shifted
    // reference and the pressed part do not share their edge.
    for (int32_t y = 2; y < 15; ++y)
        for (int32_t x = 2; x < 15; ++x)
            EXPECT_EQ(pressed.At(x, y), flat.At(x, y)) << x << "," << y;
    // Page areas: the checkers, dark when pressed.
    TPainterSheet page(8, 8);
    NamedPainter("Flat")->DrawScrollBarPart(page.Canvas(), true, Rect(0, 0, 8, 8), sbpPageUp, qabsPressed);
    // The same picture as qaScrollBarBitmap(1): black where the two coordinates have the same
    // parity, the dark shadow elsewhere.
    EXPECT_EQ(page.At(0, 0), clBlack);
    EXPECT_EQ(page.At(1, 0), PainterRgb(cl3DDkShadow));
}

// The grip picture turned for each corner; clNone keeps the pixels under it.
TEST(qaPainterDrawing, SizeGripCornersKeepTheBackground)
{
    TqaCustomLookAndFeelPainter base;
    // 19 - 2 = 17 and 20 - 3 = 17, the size of the grip itself. The picture fills the rectangle
    // exactly, so the mirrored places below need no offset. The odd corner shows that the position
    // is honoured.
    const TRect r = Rect(2, 3, 19, 20);
    // Draws the grip over a background where no two pixels have the same colour: 24 steps of 10
    // give red and green values from 0 to 230. A background that was copied but moved would
    // therefore be noticed.
    const auto draw = [&](TqeCorner corner, TColor background) {
        auto sheet = std::make_unique<TPainterSheet>(24, 24);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x)
                sheet->Bitmap.GetCanvas()->SetPixel(x, y, RGB(x * 10, y * 10, 77));
        base.DrawSizeGrip(sheet->Canvas(), r, background, corner);
        return sheet;
    };
    // The lower right grip is the reference from which the places to check for the other three
    // corners are worked out.
    const auto lowerRight = draw(coBottomRight, clNone);
    for (TqeCorner corner : {coTopLeft, coTopRight, coBottomLeft, coBottomRight}) {
        const auto sheetPtr = draw(corner, clNone);
        TPainterSheet& sheet = *sheetPtr;
        // Counts the background pixels compared. Without it the test would pass if the reference
        // had covered everything and the inner check were not reached.
        int32_t kept = 0;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x) {
                const TColor under = RGB(x * 10, y * 10, 77);
                // Where the lower-right grip leaves the background, the
                // turned grip leaves it at the turned place.
                int32_t sx = x - r.Left, sy = y - r.Top;
                // Mirrored from left to right for the left corners and from top to bottom for the
                // top ones. For the top left grip the pixel (2, 3) has offset (0, 0), becomes (16,
                // 16) and is looked up at (18, 19) in the reference.
                if (corner == coTopLeft || corner == coBottomLeft)
                    sx = r.Width() - 1 - sx;
                if (corner == coTopLeft || corner == coTopRight)
                    sy = r.Height() - 1 - sy;
                const bool background =
                    lowerRight->At(r.Left + sx, r.Top + sy) == RGB((r.Left + sx) * 10, (r.Top + sy) * 10, 77);
                // Checked in one direction: where the reference keeps the background, the turned
                // grip must keep it. Pixels the grip does draw on are not compared.
                if (background) {
                    EXPECT_EQ(sheet.At(x, y), under) << int(corner) << " at " << x << "," << y;
                    ++kept;
                }
            }
        // At least a third of the square, more than 17 * 17 / 3 = 96 pixels, has to show through.
        EXPECT_GT(kept, r.Width() * r.Height() / 3) << int(corner);
        EXPECT_EQ(sheet.At(0, 0), RGB(0, 0, 77));
    }
    // With a real colour the grip's rectangle is filled first. Its top left pixel is free of the
    // lower right grip, so the fill shows there.
    EXPECT_EQ(draw(coBottomRight, clYellow)->At(r.Left, r.Top), PainterRgb(clYellow));
}

// Empty, inverted, huge or off-canvas rectangles, special colours and
// values out of range: nothing outside the rectangle and the clip.
TEST(qaPainterDrawing, BadInputStaysInsideTheRectangleAndTheClip)
{
    // In turn: empty, inverted, far larger than the canvas, wholly to the lower right of it,
    // wholly to the left, and 2 x 1 pixels, too small for insets and glyphs.
    const std::vector<TRect> rects = {
        Rect(10, 10, 10, 30),     Rect(30, 30, 10, 10),  Rect(-100000, -100000, 100000, 100000),
        Rect(200, 200, 260, 260), Rect(-50, 5, -10, 20), Rect(12, 12, 14, 13)};
    // clNone and clDefault are special values that a painter must treat as "no colour" or "my own
    // colour". The third has its high byte set without being either of them.
    const std::vector<TColor> colors = {clNone, clDefault, TColor(0x7FFFFFFF)};
    // Leaves a margin of 8 pixels on each side of the 40 x 40 sheet, so drawing that escapes the
    // clip lands where it can be seen.
    const TRect clip = Rect(8, 8, 32, 32);
    using TOp = std::function<void(TqaCustomLookAndFeelPainter*, TqaCanvas*, const TRect&, TColor)>;
    // A state past the named ones. It is a constant, so the lambdas that capture nothing can use
    // it too.
    const auto bad = TqaButtonState(9);
    // One entry per operation or group of operations, with a name for the failure message. Some
    // names occur twice with different arguments. An operation added to the painter belongs here
    // as well.
    const std::vector<std::pair<const char*, TOp>> ops = {
        {"DrawArrow",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             // Direction 7 is none of the four. This overload takes the colour itself, the next
             // one takes a button state and works the colour out.
             p->DrawArrow(c, r, TqaArrowDirection(7), color);
         }},
        {"DrawArrow",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawArrow(c, r, bad, TqaArrowDirection(7), true);
         }},
        {"DrawScrollBarArrow",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawScrollBarArrow(c, r, bad, adUp);
         }},
        {"DrawCollapseArrow",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawCollapseArrow(c, r, color, 3);
         }},
        {"DrawBorder",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawBorder(c, r);
         }},
        {"DrawContainerBorder",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawContainerBorder(c, r, TqaContainerBorderStyle(40), 3, color, qaAllBorders);
         }},
        {"DrawContainerBorder",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawContainerBorder(c, r, cbs3D, 1, color, qaAllBorders);
         }},
        {"DrawSeparator",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawSeparator(c, r, true);
         }},
        {"DrawButton",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawButton(c, r, QStringLiteral("&Caption"), bad, true, color, color, true);
         }},
        {"DrawButton",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawButton(c, r, QStringLiteral("x"), qabsPressed, true, color, color);
         }},
        {"DrawExpandButtonEx",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawExpandButtonEx(c, r, qabsHot, true, TqaRotationAngle(9));
         }},
        {"DrawExpandButtonEx",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawExpandButtonEx(c, r, qabsHot, false, raPlus90);
         }},
        {"DrawGroupExpandButton",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawGroupExpandButton(c, r, true, bad);
         }},
        {"DrawSmallExpandButton",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawSmallExpandButton(c, r, false, color, color);
         }},
        {"DrawCheckButton",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawCheckButton(c, r, bad, TqaCheckBoxState(9));
         }},
        {"DrawCheckButton",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawCheckButton(c, r, qabsHot, true);
         }},
        {"DrawRadioButton",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             // The radio button takes a corner and no size, so it ignores the rectangle's width
             // and height. The check at the end allows for that.
             p->DrawRadioButton(c, r.Left, r.Top, bad, true, true, color, true);
         }},
        {"DrawLabelLine",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawLabelLine(c, r, color, color, true);
         }},
        {"DrawIndicatorImage",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawIndicatorImage(c, r, TqaIndicatorKind(99));
         }},
        {"DrawIndicatorItem",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawIndicatorItem(c, r, TqaIndicatorKind(99), color);
             p->DrawIndicatorItemEx(c, r, ikFilter, color);
             // The caption position and the state are both out of range here, which the other
             // layout view entry covers one at a time.
             p->LayoutViewDrawRecordCaption(c, r, TqaGroupBoxCaptionPosition(9), bad);
         }},
        {"DrawIndicatorCustomizationMark",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawIndicatorCustomizationMark(c, r, color);
         }},
        {"DrawScrollBarPart",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawScrollBarPart(c, true, r, TqaScrollBarPart(99), bad);
         }},
        {"DrawScrollBarPart",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawScrollBarPart(c, false, r, sbpPageDown, qabsPressed);
         }},
        {"DrawScrollBarPart",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawScrollBarPart(c, false, r, sbpThumbnail, qabsNormal);
         }},
        {"DrawSizeGrip",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawSizeGrip(c, r, color, TqeCorner(9));
         }},
        {"DrawFilterCloseButton",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawFilterCloseButton(c, r, bad);
         }},
        {"DrawDropDownArrowGlyph",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawDropDownArrowGlyph(c, r, color);
         }},
        {"DrawFilterGlyph",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawFilterGlyph(c, r, TqaFilterSmartTagState(9), true);
         }},
        {"DrawCellContent",
         [bad](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             (void)bad;
             (void)color;
             p->DrawCellContent(c, r, r, qabsNormal, TAlignment(9), TqaAlignmentVert(9), true, true,
                                QStringLiteral("t"), nullptr, color, color, nullptr, false);
         }},
        {"DrawEditPopupWindowBorder",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor) {
             for (int32_t style = 0; style < 6; ++style) {
                 // The method narrows the rectangle it is given to the client area, so each style
                 // gets a fresh copy of r.
                 TRect client = r;
                 p->DrawEditPopupWindowBorder(c, client, TqaEditPopupBorderStyle(style), style % 2 == 0);
             }
         }},
        {"DrawTab",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawTab(c, r, qaAllBorders, QStringLiteral("Tab"), qabsPressed, true, nullptr, color, color);
             // Draws each side with two sets of borders, since the set decides how the ends of a
             // side are shaped. The last value is not a side.
             for (TqaBorder border : {bLeft, bTop, bRight, bBottom, TqaBorder(9)}) {
                 p->DrawTabBorder(c, r, border, {bTop, bLeft}, false);
                 p->DrawTabBorder(c, r, border, qaAllBorders, true);
             }
             p->DrawTabsRoot(c, r, qaAllBorders, false);
         }},
        {"DrawFilterElements",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawFilterDropDownButton(c, r, qabsPressed, true);
             p->DrawFilterSmartTag(c, r, TqaFilterSmartTagState(7), false);
             p->DrawFilterActivateButton(c, r, qabsHot, true);
             p->DrawFilterPanel(c, r, false, color, nullptr);
         }},
        {"DrawHeader",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             for (TqaButtonState state : {qabsPressed, qabsDisabled, bad})
                 p->DrawHeader(c, r, r, {nLeft, nRight}, qaAllBorders, state, TAlignment(9), TqaAlignmentVert(9),
                               true, true, QStringLiteral("Header"), nullptr, color, color, nullptr, true);
         }},
        {"DrawHeaderEx",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             for (TqaButtonState state : {qabsPressed, qabsDisabled, bad})
                 p->DrawHeaderEx(c, r, r, {}, {bLeft}, state, taCenter, vaCenter, false, false, QStringLiteral("H"),
                                 nullptr, color, color);
         }},
        {"DrawHeaderControlSection",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             for (TqaButtonState state : {qabsPressed, qabsDisabled, bad})
                 p->DrawHeaderControlSection(c, r, r, {}, qaAllBorders, state, taRightJustify, vaBottom, false,
                                             true, QStringLiteral("Section"), nullptr, color, color);
         }},
        {"DrawHeaderParts",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawHeaderBorder(c, r, {nLeft, nTop, nRight, nBottom}, qaAllBorders);
             p->DrawHeaderPressed(c, r);
             p->DrawSortingMark(c, r, true);
             p->DrawSummarySortingMark(c, r, false);
             TqaViewParams params;
             params.Color = color;
             // One indent far wider than the rectangles on the canvas and, on the next line, a
             // negative one. Neither may push the line out of the rectangle.
             p->DrawHeaderSeparator(c, r, 1000, color, params);
             p->DrawHeaderSeparator(c, r, -5, color, params);
             p->DrawGroupByBox(c, r, false, color, nullptr);
         }},
        {"DrawFooters",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             TqaViewParams params;
             params.Color = color;
             // The footer gets a background picture as well, so the tiling of a bitmap has to
             // respect the rectangle and the clip too.
             params.Bitmap = qaScrollBarBitmap(1);
             p->DrawFooterPanel(c, r, params, qaAllBorders);
             p->DrawFooterCell(c, r, TAlignment(9), TqaAlignmentVert(9), true, QStringLiteral("Total"), nullptr,
                               color, color);
             p->DrawFooterBorderEx(c, r, {bRight});
             p->DrawFooterCellBorder(c, r);
         }},
        {"DrawLayoutViewRecords",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor) {
             p->LayoutViewDrawItem(c, r, bad, qaAllBorders);
             p->LayoutViewDrawRecordCaption(c, r, TqaGroupBoxCaptionPosition(9), qabsPressed);
             p->LayoutViewDrawRecordCaption(c, r, qagpTop, bad);
             p->LayoutViewDrawRecordContent(c, r, qagpLeft, bad, {bTop});
             p->LayoutViewDrawRecordExpandButton(c, r, bad, true);
         }},
        {"DrawGroupBoxesAndPanels",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             for (bool enabled : {true, false})
                 p->DrawGroupBoxFrame(c, r, enabled, TqaGroupBoxCaptionPosition(9), {bLeft, bBottom});
             p->DrawGroupBoxBackground(c, r, r);
             p->DrawGroupBoxCaption(c, r, qagpLeft);
             p->DrawGroupBoxContent(c, r, qagpRight, qaAllBorders);
             p->DrawGroupBoxExpandButton(c, r, bad, true, raMinus90);
             p->DrawPanelBackground(c, nullptr, r, color, color);
             // One real colour with one special colour, so the gradient and the plain fill both
             // meet a value they cannot mix.
             p->DrawPanelBackground(c, nullptr, r, clRed, color);
             p->DrawPanelBackground(c, nullptr, r, color, clDefault);
             p->DrawPanelBorders(c, r);
             p->DrawPanelCaption(c, r, qagpBottom);
             p->DrawPanelContent(c, r, true);
         }},
        {"DrawTrackBar",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawTrackBarTrack(c, r, r, true, false, true, color);
             // The pointed outlines take the rectangle's right column and
             // bottom row as their last ones (a corrected thumb rectangle).
             const TRect thumb = Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
             for (int32_t ticks = 0; ticks < 4; ++ticks)
                 for (bool horizontal : {true, false})
                     p->DrawTrackBarThumb(c, thumb, bad, horizontal, TqaTrackBarTicksAlign(ticks), color);
         }},
        {"DrawBackgroundsAndPreview",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawLayoutControlBackground(c, r);
             p->DrawScrollBoxBackground(c, r, color);
             p->DrawPrintPreviewBackground(c, r);
             p->DrawPrintPreviewPageBackground(c, r, RectInflateBy(r, -3, -3, -3, -3), true, true);
             // The content rectangle is larger than the page on all sides. It must be cut to the
             // border rectangle.
             p->DrawPrintPreviewPageBackground(c, r, Rect(-5, -5, 1000, 1000), false, true);
             p->DrawMessageBox(c, r, QStringLiteral("No data to display"), nullptr, color);
         }},
        {"DrawSchedulerElements",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             TqaViewParams params;
             params.Color = color;
             p->DrawMonthHeader(c, r, QStringLiteral("December"), {nLeft}, params, {adLeft, adRight}, 5);
             p->DrawSchedulerBorder(c, r);
             // The progress rectangle is far larger than the event bar, so the filled part must be
             // limited to the bar.
             p->DrawSchedulerEventProgress(c, r, Rect(-1000, -1000, 1000, 1000), params, false);
             p->DrawSchedulerEventProgress(c, r, r, params, true);
             p->DrawSchedulerGroup(c, r, color);
             p->DrawSchedulerMilestone(c, r);
             for (bool next : {true, false}) {
                 // The calculation changes the bounds and may place the arrow outside them: a
                 // caption 5000 long makes the button grow. The bounds are therefore a copy, and
                 // the button is drawn with r and the part of the arrow inside it.
                 TRect bounds = r, text, arrow;
                 p->CalculateSchedulerNavigationButtonRects(next, false, {5000, 5}, {5, 5}, bounds, text, arrow);
                 TRect inside;
                 IntersectRect(inside, arrow, r);
                 p->DrawSchedulerNavigationButton(c, r, next, bad, QStringLiteral("Next"), r, inside);
             }
             p->DrawSchedulerNavigatorButton(c, r, bad);
             p->DrawSchedulerSplitterBorder(c, r, params, true);
             p->DrawSchedulerSplitterBorder(c, r, params, false);
         }},
        {"DrawClockAndNavigators",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             // A quarter to the end of the day, 18:00, and then a date far before the calendar's
             // start, where the time of day still has to be worked out.
             p->DrawClock(c, r, 0.75, color);
             p->DrawClock(c, r, -1e9, color);
             TRect header = r;
             p->DrawDateNavigatorDateHeader(c, header);
             p->DrawNavigatorBorder(c, r, true);
             p->DrawNavigatorButton(c, r, bad, color);
             // Index 1 is one of the six indicator images, and 99 on the next line lies past them.
             p->DrawNavigatorButtonGlyph(c, qaIndicatorImages(), 1, r, false, false);
             p->DrawNavigatorButtonGlyph(c, qaIndicatorImages(), 99, r, true, false);
             p->DrawEditorButton(c, r, TqaEditBtnKind(9), bad, TqaEditBtnPosition(5));
         }},
        {"DrawProgressBar",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawProgressBarBorder(c, r, true);
             p->DrawProgressBarChunk(c, r, false);
             for (bool vertical : {false, true})
                 for (bool solid : {false, true}) {
                     // The text rectangle reaches beyond the bar on all sides with the chunk
                     // covering the whole bar. The second call has an empty chunk, so no part of
                     // the text is over it.
                     p->DrawProgressBarText(c, vertical, solid, QStringLiteral("100%"), Rect(-50, -50, 500, 500), r,
                                            r, color);
                     p->DrawProgressBarText(c, vertical, solid, QStringLiteral("1%"), r, r, TRect(), color);
                 }
         }},
        {"DrawBreadcrumbElements",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor) {
             // The same numbers serve as button state and as edit state. Running through a small
             // range covers the named values without listing them.
             for (int32_t state = 0; state < 6; ++state) {
                 const auto s = TqeBreadcrumbEditButtonState(state);
                 p->DrawBreadcrumbEditBorders(c, r, qaAllBorders, TqeBreadcrumbEditState(state));
                 p->DrawBreadcrumbEditButtonAreaSeparator(c, r, TqeBreadcrumbEditState(state));
                 p->DrawBreadcrumbEditButton(c, r, s, true, false);
                 p->DrawBreadcrumbEditDropDownButton(c, r, s, state % 2 == 0);
                 p->DrawBreadcrumbEditDropDownButtonGlyph(c, r, s, true);
                 p->DrawBreadcrumbEditNode(c, r, s, true);
                 p->DrawBreadcrumbEditNodeDelimiter(c, r, s);
                 p->DrawBreadcrumbEditNodeMoreButtonGlyph(c, r, s);
             }
             p->DrawBreadcrumbEditProgressChunk(c, r);
             p->DrawBreadcrumbEditProgressChunkOverlay(c, r);
         }},
        {"DrawDropDownListAndBevels",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawDropDownListBoxBackground(c, r, true);
             p->DrawDropDownListBoxGutterBackground(c, r);
             p->DrawDropDownListBoxSelection(c, r, r);
             p->DrawDropDownListBoxSeparator(c, r, r);
             // Each shape with each style, as the shapes take their two colours from the style.
             for (int32_t shape = 0; shape < 10; ++shape)
                 for (int32_t style = 0; style < 3; ++style)
                     p->DrawBevelShape(c, r, TqeBevelShape(shape), TqeBevelStyle(style));
             p->DrawBevelFrame(c, r, color, color, false);
             p->DrawBevelLine(c, r, color, clNone, true);
         }},
        {"DrawAlertWindowAndGallery",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawAlertWindowBackground(c, r);
             p->DrawAlertWindowNavigationPanel(c, r);
             for (int32_t kind = 0; kind < 8; ++kind)
                 p->DrawAlertWindowButton(c, r, bad, TqeAlertWindowButtonKind(kind), kind % 2 == 0);
             p->DrawPin(c, r, color, true);
             p->DrawPin(c, r, color, false);
             p->DrawGalleryBackground(c, r);
             p->DrawGalleryGroupHeader(c, r, r, QStringLiteral("Group"), nullptr, color);
             for (int32_t state = 0; state < 12; ++state)
                 p->DrawGalleryItemSelection(c, r, TqeGalleryItemViewState(state));
             p->DrawGalleryItemImageFrame(c, r);
         }},
        {"DrawPopupPanelBand",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             for (int32_t corner = 0; corner < 5; ++corner) {
                 // The method splits the client rectangle and returns the rest in it, so each
                 // corner starts from r again.
                 TRect client = r, panel, grip, close;
                 p->CalculatePopupPanelClientRect(client, panel, grip, close, TqeCorner(corner), Rect(1, 1, 1, 1),
                                                  Rect(0, 1, 0, 1), 0, true, true);
                 // The grip and button are drawn where they fall inside the band.
                 TRect shownGrip, shownClose;
                 IntersectRect(shownGrip, grip, r);
                 IntersectRect(shownClose, close, r);
                 // DrawPopupPanelBand leaves its area cut out of the clip. Without saving and
                 // restoring, the second corner would find nothing left to draw on, and the
                 // remaining rounds would test nothing.
                 c->SaveClipRegion();
                 p->DrawPopupPanelBand(c, r, shownGrip, shownClose, TqeCorner(corner), bad, Rect(1, 1, 1, 1), color,
                                       true, true);
                 c->RestoreClipRegion();
             }
         }},
        {"DrawHintsAndScreenTips",
         [](TqaCustomLookAndFeelPainter* p, TqaCanvas* c, const TRect& r, TColor color) {
             p->DrawHintBackground(c, r, color);
             p->ScreenTipDrawBackground(c, r);
             p->ScreenTipDrawFooterLine(c, r);
             p->DrawWindowContent(c, r);
         }},
    };
    // Five painters, six rectangles and three colours make 90 runs of each operation.
    for (const char* name : {"Standard", "Flat", "UltraFlat", "Office11", "Native"})
        for (const TRect& r : rects)
            for (TColor color : colors)
                for (const auto& [opName, op] : ops) {
                    // A new sheet for each run, so a stray pixel is blamed on the operation that
                    // drew it, and a changed clip or brush does not reach the next one.
                    TPainterSheet sheet(40, 40);
                    sheet.Canvas()->IntersectClipRect(clip);
                    op(NamedPainter(name), sheet.Canvas(), r, color);
                    TRect inside;
                    // An inverted rectangle may be drawn as its normal form: (30, 30, 10, 10)
                    // allows 10 to 30 both ways. For a rectangle off the canvas the intersection
                    // is empty and no pixel may change.
                    IntersectRect(inside, r.Normalized(), clip);
                    // The radio picture is placed at the rectangle's corner at its own size.
                    TRect radio;
                    IntersectRect(radio, Bounds(r.Left, r.Top, 12, 12), clip);
                    // The union is the rectangle around both and applies to each operation, not
                    // just the radio button. For (12, 12, 14, 13) it allows 12 to 24 both ways, so
                    // an overrun inside those 12 x 12 pixels is not caught here.
                    UnionRect(inside, inside, radio);
                    // TouchedOutside lifts the clip before it reads, so pixels outside the clip
                    // are really looked at.
                    EXPECT_EQ(sheet.TouchedOutside(inside), 0)
                        << name << " " << opName << " " << r.Left << "," << r.Top << "," << r.Right << ","
                        << r.Bottom << " colour " << color;
                }
}

// The same call draws the border and shrinks the rectangle to what is left for the client. Both
// results are checked per style.
TEST(qaPainterDrawing, PopupBorderRingsAndTheClientLeft)
{
    TqaCustomLookAndFeelPainter base;
    // Inset is how far each side of the rectangle moves in. Rings ends with magenta to show that
    // drawing stops there.
    struct TCase {
        TqaEditPopupBorderStyle Style;
        bool ClientEdge;
        int32_t Inset;
        std::vector<TColor> Rings; // from the outside in, along the left side
    };
    // The inset is not the number of drawn rings. The default style and an unknown style draw
    // nothing and still move in by 1. ClientEdge changes the two inner rings of the 3D frame but
    // not its inset of 4.
    const std::vector<TCase> cases = {
        {epbsDefault, false, 1, {kPainterMagenta}},
        {epbsSingle, false, 1, {clBtnText, kPainterMagenta}},
        {epbsFlat, false, 2, {cl3DLight, clBtnHighlight, kPainterMagenta}},
        {epbsFrame3D, true, 4, {cl3DLight, clBtnHighlight, clInactiveBorder, clBtnFace, kPainterMagenta}},
        {epbsFrame3D, false, 4, {cl3DLight, clBtnHighlight, clBtnFace, clBtnShadow, kPainterMagenta}},
        {TqaEditPopupBorderStyle(9), false, 1, {kPainterMagenta}},
    };
    for (const TCase& c : cases) {
        TPainterSheet sheet(20, 20);
        // Passed by reference and changed, so it is built again for each case. With an inset of 4
        // it goes from 2..18 to 6..14.
        TRect r = Rect(2, 2, 18, 18);
        base.DrawEditPopupWindowBorder(sheet.Canvas(), r, c.Style, c.ClientEdge);
        EXPECT_EQ(r, Rect(2 + c.Inset, 2 + c.Inset, 18 - c.Inset, 18 - c.Inset)) << int(c.Style);
        // Ring i lies at x = 2 + i on row 10, half way down, where neither the top nor the bottom
        // side can cover it.
        for (size_t i = 0; i < c.Rings.size(); ++i)
            EXPECT_EQ(sheet.At(2 + int32_t(i), 10), c.Rings[i] == kPainterMagenta ? kPainterMagenta : PainterRgb(c.Rings[i]))
                << int(c.Style) << " ring " << i;
        EXPECT_EQ(sheet.TouchedOutside(Rect(2, 2, 18, 18)), 0);
    }
    // Width queries without drawing. An unknown style has a border width of 0 although the drawing
    // call above moves the client in by 1 for it.
    EXPECT_EQ(base.GetEditPopupWindowBorderWidth(epbsFrame3D), 4);
    EXPECT_EQ(base.GetEditPopupWindowClientEdgeWidth(epbsFlat), 1);
    EXPECT_EQ(base.GetEditPopupWindowBorderWidth(TqaEditPopupBorderStyle(9)), 0);
}

// The sides of a tab are separate calls, and how they meet at the corners depends on which strip
// is shortened by how much. The tested pixels lie at those meeting points.
TEST(qaPainterDrawing, ClassicTabStrips)
{
    // A horizontal tab with its left, top and right sides.
    TPainterSheet sheet(12, 10);
    TqaCustomLookAndFeelPainter* standard = NamedPainter("Standard");
    // Columns 1 to 10 and rows 1 to 8, with a margin of one pixel so that a strip drawn too far
    // shows.
    const TRect r = Rect(1, 1, 11, 9);
    // The complete set goes into each call. A side needs to know about its neighbours to decide
    // where its own strip starts and ends.
    const TqaBorders borders{bLeft, bTop, bRight};
    for (TqaBorder border : {bLeft, bTop, bRight})
        standard->DrawTabBorder(sheet.Canvas(), r, border, borders, false);
    const TColor light = PainterRgb(clBtnHighlight), dark = PainterRgb(clBtnShadow);
    EXPECT_EQ(sheet.At(1, 1), kPainterMagenta); // the top strip is one shorter at each end
    EXPECT_EQ(sheet.At(2, 1), light);
    EXPECT_EQ(sheet.At(9, 1), light);
    EXPECT_EQ(sheet.At(10, 1), kPainterMagenta);
    EXPECT_EQ(sheet.At(1, 2), light); // the corner pixels below the top
    EXPECT_EQ(sheet.At(10, 2), light);
    EXPECT_EQ(sheet.At(1, 3), light); // the left strip from two below the top
    EXPECT_EQ(sheet.At(10, 3), dark); // the right strip dark
    EXPECT_EQ(sheet.At(10, 8), dark);
    // UltraFlat: the right side dark and one short at the bottom.
    TPainterSheet flat(12, 10);
    for (TqaBorder border : {bLeft, bTop, bRight})
        NamedPainter("UltraFlat")->DrawTabBorder(flat.Canvas(), r, border, borders, false);
    EXPECT_EQ(flat.At(10, 7), PainterRgb(clBtnText));
    // Row 8 is the last row of the tab. The right strip stops before it while the left one,
    // checked on the next line, reaches it.
    EXPECT_EQ(flat.At(10, 8), kPainterMagenta);
    EXPECT_EQ(flat.At(1, 8), PainterRgb(clBtnShadow));
    EXPECT_EQ(NamedPainter("Native")->TabBorderSize(), 1);
    EXPECT_FALSE(NamedPainter("Native")->IsDrawTabImplemented(false)); // no visual styles
}

// Single pixels of the small filter elements and the screen tip, followed by the sizes and the
// popup border style the base painter answers.
TEST(qaPainterDrawing, FilterButtonsHintsAndScreenTips)
{
    TPainterSheet drop(15, 12);
    // The last argument says that a filter is active. It changes the colour of the arrow to blue,
    // while the frame and the face follow the hot state. The arrow's pixel is the middle of the
    // button: 15 / 2 = 7 and 12 / 2 = 6.
    NamedPainter("UltraFlat")->DrawFilterDropDownButton(drop.Canvas(), Rect(0, 0, 15, 12), qabsHot, true);
    EXPECT_EQ(drop.At(0, 5), PainterRgb(clHighlight));
    EXPECT_EQ(drop.At(7, 6), PainterRgb(clBlue)); // the arrow of an active filter
    EXPECT_EQ(drop.At(2, 2), WindowHighlightMixColor());
    TPainterSheet classic(15, 12);
    NamedPainter("Standard")->DrawFilterDropDownButton(classic.Canvas(), Rect(0, 0, 15, 12), qabsNormal, false);
    EXPECT_EQ(classic.At(7, 6), PainterRgb(clBtnText));
    EXPECT_EQ(classic.At(0, 0), PainterRgb(clBtnHighlight));

    TqaCustomLookAndFeelPainter base;
    TPainterSheet tip(20, 10);
    // A one-pixel frame on the edge with the hint colour inside.
    base.ScreenTipDrawBackground(tip.Canvas(), Rect(0, 0, 20, 10));
    EXPECT_EQ(tip.At(10, 0), PainterRgb(clWindowFrame));
    EXPECT_EQ(tip.At(10, 5), PainterRgb(clInfoBk));
    // Drawn over the tip's background on the same sheet. The two lines, dark over white, take rows
    // 4 and 5, and row 6 shows the hint colour again.
    base.ScreenTipDrawFooterLine(tip.Canvas(), Rect(2, 4, 18, 7));
    EXPECT_EQ(tip.At(5, 4), PainterRgb(clWindowFrame));
    EXPECT_EQ(tip.At(5, 5), clWhite);
    EXPECT_EQ(tip.At(5, 6), PainterRgb(clInfoBk));
    EXPECT_EQ(base.FilterActivateButtonSize(), (TPoint{13, 13}));
    EXPECT_EQ(base.FilterSmartTagSize(), (TSize{10, 10}));
    EXPECT_EQ(base.PopupBorderStyle(), pbsUltraFlat);
}

// The line of a splitter is broken by four gaps at the middle c: at c - 5, c - 2, c + 1 and c + 4.
// The same offsets hold for the upright splitter, whose middle is 9 instead of 10.
TEST(qaPainterDrawing, SplitterGapsAroundTheMiddle)
{
    // A horizontal splitter 20 long: the middle c = 10, gaps at 5, 8, 11, 14.
    TqaCustomLookAndFeelPainter base;
    TPainterSheet sheet(20, 4);
    base.DrawSplitter(sheet.Canvas(), Rect(0, 0, 20, 4), false, false, true);
    // One flag per column: outer for the shadow line on row 1, inner for the white line on row 2.
    // As lists they show the gap pattern at a glance in a failure message.
    std::vector<int32_t> outer, inner;
    for (int32_t x = 0; x < 20; ++x) {
        outer.push_back(sheet.At(x, 1) == PainterRgb(clBtnShadow) ? 1 : 0);
        inner.push_back(sheet.At(x, 2) == clWhite ? 1 : 0);
    }
    EXPECT_EQ(outer, (std::vector<int32_t>{1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1}));
    // The double line one pixel lower and right, clipped to the splitter.
    EXPECT_EQ(inner, (std::vector<int32_t>{0, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1}));
    // Two lines in a height of 4 start at (4 - 2) / 2 = 1, so rows 1 and 2 are used and rows 0 and
    // 3 stay free.
    EXPECT_EQ(sheet.TouchedOutside(Rect(0, 1, 20, 3)), 0);
    // UltraFlat draws one line (thickness 1), shortened at the right.
    TPainterSheet single(20, 4);
    // The first flag is set here and the line is drawn in the highlight colour. One line starts at
    // (4 - 1) / 2 = 1 and covers columns 0 to 18.
    NamedPainter("UltraFlat")->DrawSplitter(single.Canvas(), Rect(0, 0, 20, 4), true, false, true);
    EXPECT_EQ(single.At(0, 1), PainterRgb(clHighlight));
    EXPECT_EQ(single.At(19, 1), kPainterMagenta);
    EXPECT_EQ(single.TouchedOutside(Rect(0, 1, 19, 2)), 0);
    // A vertical one: one shorter at the bottom (19 long, middle 9, gaps at
    // 4, 7, 10, 13).
    TPainterSheet vertical(4, 20);
    base.DrawSplitter(vertical.Canvas(), Rect(0, 0, 4, 20), false, false, false);
    EXPECT_EQ(vertical.At(1, 3), PainterRgb(clBtnShadow));
    EXPECT_EQ(vertical.At(1, 4), kPainterMagenta);
    EXPECT_EQ(vertical.At(1, 13), kPainterMagenta);
    EXPECT_EQ(vertical.At(1, 18), PainterRgb(clBtnShadow));
    EXPECT_EQ(vertical.At(1, 19), kPainterMagenta);
    TPainterSheet native(20, 4);
    NamedPainter("Native")->DrawSplitter(native.Canvas(), Rect(0, 0, 20, 4), false, false, true);
    // The native painter leaves the splitter empty.
    EXPECT_EQ(native.TouchedOutside(TRect()), 0);
}

// ------------------------------------------------------------ headers and footers

namespace {

class TBorderedHeaders : public TqaCustomLookAndFeelPainter {
public:
    // The base painter has a header border of 0. With 1 the tests can see where the border size
    // enters the header calculations, without the rest of another painter's overrides.
    int32_t HeaderBorderSize() override { return 1; }
};

// A footer whose border draws over everything and then fails.
class TFailingFooter : public TqaCustomLookAndFeelPainter {
public:
    // Stands in for the border step of DrawFooterPanel, which calls it while the clip is narrowed
    // to the panel.
    void DrawFooterBorder(TqaCanvas* canvas, const TRect&) override
    {
        // Far larger than the panel, so only the clip keeps it inside.
        canvas->FillRect(Rect(0, 0, 1000, 1000), clBlack);
        // Thrown after the fill, so the test can check both what was painted and that the
        // exception reaches the caller.
        throw Exception(QStringLiteral("footer"));
    }
};

} // namespace

// Checks the header arithmetic by comparing the base painter, whose border is 0, with one whose
// border is 1.
TEST(qaPainterHeaders, BaseGeometryAndOneBorderPixel)
{
    TqaCustomLookAndFeelPainter base;
    TBorderedHeaders bordered;
    TPainterSheet sheet(10, 10);
    const TRect r = Rect(10, 10, 50, 30);
    EXPECT_EQ(base.HeaderBounds(r, {nLeft}, qaAllBorders), r);
    EXPECT_EQ(base.HeaderContentBounds(r, qaAllBorders), r);
    // The text height plus 2 pixels above and below: 13 + 4 = 17. A border of 1 adds one pixel on
    // both sides: 19.
    EXPECT_EQ(base.HeaderHeight(13), 17);
    EXPECT_EQ(bordered.HeaderHeight(13), 19);
    // Measured on the same canvas and not written as a number, because the width depends on the
    // font.
    const int32_t text = sheet.Canvas()->TextWidth(QStringLiteral("Name"));
    EXPECT_EQ(base.HeaderWidth(sheet.Canvas(), qaAllBorders, QStringLiteral("Name"), nullptr), text + 4);
    // With both side borders asked for the width is the text plus 4, the same as without a border
    // size. With the left one alone it is one more. So a side that is left out adds to the width,
    // not one that is there.
    EXPECT_EQ(bordered.HeaderWidth(sheet.Canvas(), {bLeft, bRight}, QStringLiteral("Name"), nullptr), text + 4);
    EXPECT_EQ(bordered.HeaderWidth(sheet.Canvas(), {bLeft}, QStringLiteral("Name"), nullptr), text + 5);
    // The content shrinks at the listed sides only: left from 10 to 11 and bottom from 30 to 29,
    // while top and right stay.
    EXPECT_EQ(bordered.HeaderContentBounds(r, {bLeft, bBottom}), Rect(11, 10, 50, 29));
    EXPECT_EQ(base.SortingMarkAreaSize(), (TPoint{16, 0}));
    EXPECT_EQ(base.HeaderControlSectionContentBounds(r, qabsNormal), Rect(11, 11, 49, 29));
    // A pressed section moves its text by one pixel right and down without changing its size. The
    // area is r moved by (1, 1) and so reaches one pixel past the section at the right and bottom.
    EXPECT_EQ(base.HeaderControlSectionTextAreaBounds(r, qabsPressed), Rect(11, 11, 51, 31));
    EXPECT_EQ(base.FooterCellTextArea(r), Rect(12, 12, 48, 28));
    // UltraFlat leaves the shared left line to its left neighbour: a header
    // asked for it grows by one pixel to the left.
    TqaCustomLookAndFeelPainter* ultraFlat = NamedPainter("UltraFlat");
    EXPECT_EQ(ultraFlat->HeaderBorders({nLeft, nTop}), (TqaBorders{bRight, bBottom}));
    EXPECT_EQ(ultraFlat->HeaderBounds(r, {nLeft}, qaAllBorders), Rect(9, 10, 50, 30));
    EXPECT_EQ(NamedPainter("Office11")->HeaderBounds(r, {nLeft}, qaAllBorders), r);
}

// Sizes that headers and footers are laid out with, per painter.
TEST(qaPainterHeaders, SizesPerPainter)
{
    // The columns follow the order of the checks. The section border has two columns because
    // Standard's goes from 2 to 1 when the section is pressed.
    struct TRow {
        const char* Name;
        int32_t Border, SectionNormal, SectionPressed;
        TPoint Mark, SummaryMark;
        int32_t Footer, FooterCell, FooterOffset;
        bool HotTrack, FooterCellsFirst;
    };
    const std::vector<TRow> rows = {
        {"Standard", 1, 2, 1, {8, 7}, {8, 8}, 1, 1, 1, false, true},
        {"Flat", 1, 1, 1, {8, 7}, {8, 8}, 1, 1, 1, false, true},
        {"UltraFlat", 1, 1, 1, {7, 8}, {7, 9}, 1, 1, 2, false, true},
        {"Office11", 1, 1, 1, {7, 8}, {7, 9}, 1, 1, 2, true, true},
        // Without visual styles: the Standard painter's sizes, its own answers.
        {"Native", 1, 1, 1, {7, 8}, {8, 8}, 1, 1, 1, true, false},
    };
    for (const TRow& row : rows) {
        TqaCustomLookAndFeelPainter* p = NamedPainter(row.Name);
        EXPECT_EQ(p->HeaderBorderSize(), row.Border) << row.Name;
        EXPECT_EQ(p->HeaderControlSectionBorderSize(qabsNormal), row.SectionNormal) << row.Name;
        EXPECT_EQ(p->HeaderControlSectionBorderSize(qabsPressed), row.SectionPressed) << row.Name;
        EXPECT_EQ(p->SortingMarkSize(), row.Mark) << row.Name;
        EXPECT_EQ(p->SummarySortingMarkSize(), row.SummaryMark) << row.Name;
        EXPECT_EQ(p->FooterBorderSize(), row.Footer) << row.Name;
        EXPECT_EQ(p->FooterCellBorderSize(), row.FooterCell) << row.Name;
        EXPECT_EQ(p->FooterCellOffset(), row.FooterOffset) << row.Name;
        EXPECT_EQ(p->IsHeaderHotTrack(), row.HotTrack) << row.Name;
        EXPECT_EQ(p->FooterDrawCellsFirst(), row.FooterCellsFirst) << row.Name;
    }
    EXPECT_EQ(NamedPainter("UltraFlat")->FooterBorders(), (TqaBorders{bRight, bBottom}));
    // Compared unresolved, as the getter hands out the shared Office11 colour itself.
    EXPECT_EQ(NamedPainter("Office11")->FooterSeparatorColor(), Office11SeparatorDarkColor);
}

// The marks are outlines drawn with two pens, so the interesting pixels are where one pen takes
// over from the other. Coordinates come from centring the mark in 20 x 20.
TEST(qaPainterHeaders, SortingArrowsSwitchTheirPenAtTheApexAndTheBase)
{
    // Standard: 8 x 7, light left side, dark right side, the base dark at
    // the bottom (ascending) and light on top (descending).
    const TColor light = PainterRgb(clBtnHighlight), dark = PainterRgb(clBtnShadow);
    TqaCustomLookAndFeelPainter* standard = NamedPainter("Standard");
    TPainterSheet up(20, 20);
    // An 8 x 7 mark starts at (20 - 8) / 2 = 6 and (20 - 7) / 2 = 6, so it covers columns 6 to 13
    // and rows 6 to 12.
    standard->DrawSortingMark(up.Canvas(), Rect(0, 0, 20, 20), true);
    EXPECT_EQ(up.At(10, 6), dark);  // the apex, where the right side starts
    EXPECT_EQ(up.At(9, 6), light);  // where the left side turns
    EXPECT_EQ(up.At(10, 12), dark); // the base
    EXPECT_EQ(up.At(6, 12), light); // the base's left end starts the left side
    EXPECT_EQ(up.TouchedOutside(Rect(6, 6, 14, 14)), 0);
    TPainterSheet down(20, 20);
    standard->DrawSortingMark(down.Canvas(), Rect(0, 0, 20, 20), false);
    EXPECT_EQ(down.At(10, 12), dark);
    EXPECT_EQ(down.At(9, 12), light);
    EXPECT_EQ(down.At(10, 6), light); // the base on top is lit
    EXPECT_EQ(down.TouchedOutside(Rect(6, 5, 14, 13)), 0);
    // The summary mark: two bars (light over dark) on the top rows, the
    // triangle two rows shorter and two lower.
    TPainterSheet summary(20, 20);
    // The bars take rows 0 and 1 at the top of the rectangle and are not centred in height. They
    // are as wide as the mark, columns 6 to 13.
    standard->DrawSummarySortingMark(summary.Canvas(), Rect(0, 0, 20, 20), true);
    EXPECT_EQ(summary.At(6, 0), light);
    EXPECT_EQ(summary.At(13, 0), light);
    EXPECT_EQ(summary.At(14, 0), kPainterMagenta);
    EXPECT_EQ(summary.At(6, 1), dark);
    EXPECT_EQ(summary.At(10, 9), dark); // the apex at (20 - 6) / 2 + 2
    EXPECT_EQ(summary.At(10, 8), kPainterMagenta);
    // One colour: one bar.
    TPainterSheet single(20, 20);
    // With one colour the second bar would look like a thicker first one, so it is left out and
    // row 1 stays free.
    NamedPainter("UltraFlat")->DrawSummarySortingMark(single.Canvas(), Rect(0, 0, 20, 20), true);
    EXPECT_EQ(single.At(7, 0), dark);
    EXPECT_EQ(single.At(7, 1), kPainterMagenta);
    // The base painter has no marks.
    TqaCustomLookAndFeelPainter base;
    TPainterSheet none(20, 20);
    base.DrawSortingMark(none.Canvas(), Rect(0, 0, 20, 20), true);
    base.DrawSummarySortingMark(none.Canvas(), Rect(0, 0, 20, 20), false);
    EXPECT_EQ(none.TouchedOutside(TRect()), 0);
}

// Where two headers meet, the shared vertical line is shortened so that it does not touch the top
// and bottom edges. The test compares the side lines with and without neighbours.
TEST(qaPainterHeaders, BorderPixelsNextToNeighbours)
{
    const TRect r = Rect(0, 0, 20, 12);
    const TColor face = PainterRgb(clBtnFace), light = PainterRgb(clBtnHighlight), shadow = PainterRgb(clBtnShadow);
    for (const char* name : {"Standard", "Flat"}) {
        // alone has no neighbours and gets the full raised edge. between has one on both sides,
        // and its side lines end in the face colour.
        TPainterSheet alone(20, 12), between(20, 12);
        NamedPainter(name)->DrawHeaderBorder(alone.Canvas(), r, {}, qaAllBorders);
        NamedPainter(name)->DrawHeaderBorder(between.Canvas(), r, {nLeft, nRight}, qaAllBorders);
        EXPECT_EQ(alone.At(0, 1), light) << name;
        EXPECT_EQ(alone.At(19, 1), shadow) << name;
        // The border call leaves the inside alone; filling it is a separate step.
        EXPECT_EQ(alone.At(5, 5), kPainterMagenta) << name;
        EXPECT_EQ(between.At(0, 1), face) << name;
        EXPECT_EQ(between.At(0, 10), face) << name;
        EXPECT_EQ(between.At(19, 0), light) << name;
        // The right line runs over the middle rows. Rows 1 and 10 take the face colour, row 5 is
        // still the shadow, and row 0 belongs to the highlight along the top.
        EXPECT_EQ(between.At(19, 1), face) << name;
        EXPECT_EQ(between.At(19, 10), face) << name;
        EXPECT_EQ(between.At(19, 5), shadow) << name;
    }
    // UltraFlat: right and bottom always, left and top only when asked.
    TPainterSheet ultraFlat(20, 12);
    NamedPainter("UltraFlat")->DrawHeaderBorder(ultraFlat.Canvas(), r, {nLeft}, {bRight, bBottom});
    EXPECT_EQ(ultraFlat.At(0, 5), kPainterMagenta);
    EXPECT_EQ(ultraFlat.At(5, 0), kPainterMagenta);
    EXPECT_EQ(ultraFlat.At(19, 5), PainterRgb(clBtnText));
    EXPECT_EQ(ultraFlat.At(5, 11), PainterRgb(clBtnText));
    // Office11 between two neighbours: the ends of the side lines blended.
    auto* office11 = dynamic_cast<TqaOffice11LookAndFeelPainter*>(NamedPainter("Office11"));
    ASSERT_NE(office11, nullptr);
    const TColor oFace = office11->HeaderFaceColor(), oBottom = office11->HeaderBottomColor(),
                 oDark = office11->HeaderDarkEdgeColor(), oLight = office11->HeaderLightEdgeColor();
    TPainterSheet o(20, 12);
    office11->DrawHeaderBorder(o.Canvas(), r, {nLeft, nRight}, qaAllBorders);
    // Reading down the left line: face at row 2, the light edge at row 5, a quarter of the way to
    // the bottom colour at row 9, and the bottom colour at row 10. Row 11 is the dark bottom edge.
    EXPECT_EQ(o.At(5, 0), oFace);
    EXPECT_EQ(o.At(5, 11), oDark);
    EXPECT_EQ(o.At(0, 2), oFace);
    EXPECT_EQ(o.At(0, 5), oLight);
    EXPECT_EQ(o.At(0, 9), MixColorsPercent(oFace, oBottom, 25));
    EXPECT_EQ(o.At(0, 10), oBottom);
    EXPECT_EQ(o.At(19, 2), oFace);
    EXPECT_EQ(o.At(19, 5), oDark);
    EXPECT_EQ(o.At(19, 9), MixColorsPercent(oFace, oBottom, 25));
    // Alone: the right line's ends mixed half with the dark edge.
    TPainterSheet oAlone(20, 12);
    // Only the right side is asked for, so the bottom row stays magenta and the line ends at row
    // 10.
    office11->DrawHeaderBorder(oAlone.Canvas(), r, {}, {bRight});
    EXPECT_EQ(oAlone.At(19, 0), MixColorsPercent(oFace, oDark, 50));
    EXPECT_EQ(oAlone.At(19, 10), MixColorsPercent(oBottom, oDark, 50));
    EXPECT_EQ(oAlone.At(19, 11), kPainterMagenta);
}

// Covers what lies inside a header: the background handler, the engraved caption of a disabled
// section, and the hot and pressed faces.
TEST(qaPainterHeaders, ContentTextAndPressedSections)
{
    TqaCustomLookAndFeelPainter base;
    const TRect r = Rect(0, 0, 40, 16);
    // Counts the touched pixels through the current clip. It gives a yes or no for "some text was
    // drawn" without depending on the shape of the glyph.
    const auto notMagenta = [](TPainterSheet& s) {
        int32_t n = 0;
        for (TColor c : s.All())
            n += c != kPainterMagenta;
        return n;
    };
    // A background handler that draws leaves only the text.
    TPainterSheet handled(40, 16);
    // The handler returns true, which means it has dealt with the background. Text is still drawn
    // after it, so the corner stays magenta while some pixels change.
    base.DrawHeader(handled.Canvas(), r, r, {}, qaAllBorders, qabsNormal, taCenter, vaCenter, false, false,
                    QStringLiteral("W"), nullptr, clBlack, clWhite,
                    [](TqaCanvas*, const TRect&) { return true; });
    EXPECT_EQ(handled.At(0, 0), kPainterMagenta);
    EXPECT_GT(notMagenta(handled), 0);
    TPainterSheet filled(40, 16);
    // The same call with a handler that returns false: the header then fills the background
    // itself.
    base.DrawHeader(filled.Canvas(), r, r, {}, qaAllBorders, qabsNormal, taCenter, vaCenter, false, false,
                    QStringLiteral("W"), nullptr, clBlack, clWhite,
                    [](TqaCanvas*, const TRect&) { return false; });
    EXPECT_EQ(filled.At(0, 0), clWhite);
    // A disabled section is engraved: a highlight copy of the caption one
    // pixel down-right under a shadow-coloured one (the glyphs' edges are
    // smoothed, so the copies are told by their brightness).
    const auto brightest = [](TPainterSheet& s, const TRect& area) {
        int32_t most = 0;
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x)
                most = std::max(most, int32_t(s.At(x, y) & 0xFF));
        return most;
    };
    TPainterSheet engraved(40, 16), plain(40, 16);
    // Text and background are both black. The normal caption is therefore invisible and its
    // brightness 0, and whatever is bright in the disabled one comes from the engraving.
    for (auto [sheet, state] : {std::pair{&engraved, qabsDisabled}, std::pair{&plain, qabsNormal}})
        base.DrawHeaderControlSection(sheet->Canvas(), r, r, {}, qaAllBorders, state, taCenter, vaCenter, false,
                                      false, QStringLiteral("W"), nullptr, clBlack, clBlack);
    // The area leaves out the outermost pixel. The sheet itself is magenta there, with a red of
    // 255, and would pass as bright since the base section draws no border.
    EXPECT_GT(brightest(engraved, Rect(1, 1, 39, 15)), 0xC0);
    EXPECT_EQ(brightest(plain, Rect(1, 1, 39, 15)), 0);
    EXPECT_EQ(engraved.At(0, 0), kPainterMagenta); // the base section has no border
    // UltraFlat's hot section takes the hot button face.
    TPainterSheet hot(40, 16);
    // The background passed in is white, but the face must be the painter's hot button colour, so
    // the argument is overridden in this state.
    NamedPainter("UltraFlat")->DrawHeaderControlSection(hot.Canvas(), r, r, {}, qaAllBorders, qabsHot, taCenter,
                                                   vaCenter, false, false, QString(), nullptr, clBlack, clWhite);
    EXPECT_EQ(hot.At(0, 0), clBlack);
    EXPECT_EQ(hot.At(5, 5), PainterRgb(NamedPainter("UltraFlat")->ButtonColor(qabsHot)));
    // Office11 presses a section by inverting it.
    TPainterSheet normal(40, 16), pressed(40, 16);
    for (auto [sheet, state] : {std::pair{&normal, qabsNormal}, std::pair{&pressed, qabsPressed}})
        NamedPainter("Office11")->DrawHeaderControlSection(sheet->Canvas(), r, r, {}, qaAllBorders, state, taCenter,
                                                      vaCenter, false, false, QString(), nullptr, clBlack,
                                                      clWhite);
    // Inverting flips the three colour bytes, and the mask clears the top byte that the complement
    // sets: 0x112233 becomes 0xEEDDCC. Two heights are compared so that the whole face is known to
    // be inverted.
    EXPECT_EQ(pressed.At(5, 5), ~normal.At(5, 5) & 0xFFFFFF);
    EXPECT_EQ(pressed.At(5, 14), ~normal.At(5, 14) & 0xFFFFFF);
}

// Footer borders of two painters, a classic cell, an empty rectangle, and the behaviour of the
// panel when a step inside it throws.
TEST(qaPainterFooters, BordersCellsAndThePanelsClip)
{
    const TRect r = Rect(0, 0, 20, 10);
    const TColor light = PainterRgb(clBtnHighlight), shadow = PainterRgb(clBtnShadow);
    // The separator row on top, the footer's own border below it.
    TPainterSheet standard(20, 10);
    // The separator takes row 0, so the raised edge starts at row 1 and its highlight is found
    // there.
    NamedPainter("Standard")->DrawFooterBorderEx(standard.Canvas(), r, qaAllBorders);
    EXPECT_EQ(standard.At(5, 0), shadow);
    EXPECT_EQ(standard.At(5, 1), light);
    EXPECT_EQ(standard.At(19, 5), shadow);
    EXPECT_EQ(standard.At(5, 5), kPainterMagenta);
    TPainterSheet ultraFlat(20, 10);
    // UltraFlat draws the right and bottom sides of a footer and leaves the left and top to
    // others, in line with its FooterBorders.
    NamedPainter("UltraFlat")->DrawFooterBorder(ultraFlat.Canvas(), r);
    EXPECT_EQ(ultraFlat.At(19, 5), shadow);
    EXPECT_EQ(ultraFlat.At(5, 9), shadow);
    EXPECT_EQ(ultraFlat.At(0, 5), kPainterMagenta);
    EXPECT_EQ(ultraFlat.At(5, 0), kPainterMagenta);
    // A classic cell: sunken outer edge, the face inside it.
    TPainterSheet cell(20, 10);
    // Shadow at the top left and highlight at the lower right make the cell look sunken. The
    // border is one pixel, so (1, 1) is already face.
    NamedPainter("Standard")->DrawFooterCell(cell.Canvas(), r, taRightJustify, vaCenter, false, QString(), nullptr,
                                        clBlack, clWindow);
    EXPECT_EQ(cell.At(0, 0), shadow);
    EXPECT_EQ(cell.At(19, 9), light);
    EXPECT_EQ(cell.At(1, 1), PainterRgb(clWindow));
    // Nothing for an empty rectangle.
    TPainterSheet empty(20, 10);
    TqaViewParams params;
    params.Color = clRed;
    // Left and right are both 5, so the width is 0 while the height is 4. Red would be visible if
    // anything were filled.
    NamedPainter("Standard")->DrawFooterContent(empty.Canvas(), Rect(5, 5, 5, 9), params);
    EXPECT_EQ(empty.TouchedOutside(TRect()), 0);
    // The panel keeps to its bounds and gives the clip back when drawing fails.
    TFailingFooter failing;
    TPainterSheet panel(40, 20);
    // The failing border fills 1000 x 1000 black. The panel's clip of 5 to 25 by 5 to 15 has to
    // hold it back, and the exception must come through unchanged.
    EXPECT_THROW(failing.DrawFooterPanel(panel.Canvas(), Rect(5, 5, 25, 15), params, qaAllBorders), Exception);
    EXPECT_EQ(panel.TouchedOutside(Rect(5, 5, 25, 15)), 0);
    EXPECT_EQ(panel.At(10, 10), clBlack);
    panel.Canvas()->FillRect(Rect(0, 0, 40, 20), clLime);
    EXPECT_EQ(panel.At(0, 0), clLime);
}

// The content call draws a frame, takes it out of the clip and then fills the rest. Without that
// middle step the fill would cover the frame.
TEST(qaPainterLayoutView, TheRecordFrameSurvivesTheFill)
{
    TqaCustomLookAndFeelPainter base;
    TPainterSheet sheet(20, 20);
    // The frame is asked for at the left and top. The right side is not in the set, so its edge
    // pixels take the group colour of the fill.
    base.LayoutViewDrawRecordContent(sheet.Canvas(), Rect(0, 0, 20, 20), qagpTop, qabsHot, {bLeft, bTop});
    sheet.Bitmap.GetCanvas()->SelectClipRgn(nullptr); // the frame is outside the clip now
    EXPECT_EQ(sheet.At(0, 10), PainterRgb(base.DefaultSelectionColor()));
    EXPECT_EQ(sheet.At(10, 0), PainterRgb(base.DefaultSelectionColor()));
    EXPECT_EQ(sheet.At(19, 10), PainterRgb(base.DefaultGroupColor()));
    EXPECT_EQ(sheet.At(10, 10), PainterRgb(base.DefaultGroupColor()));
    TPainterSheet item(10, 10);
    base.LayoutViewDrawItem(item.Canvas(), Rect(0, 0, 10, 10), qabsPressed, qaAllBorders);
    EXPECT_EQ(item.At(5, 5), PainterRgb(base.DefaultSelectionColor()));
    // The selected row answers the plain window colour, the other one the Office11 colour for
    // group rows.
    EXPECT_EQ(base.GridGroupRowStyleOffice11ContentColor(true), clWindow);
    EXPECT_EQ(base.GridGroupRowStyleOffice11ContentColor(false), Office11GroupRowContentColor);
    EXPECT_EQ(base.PivotGridHeadersAreaColor(), base.DefaultHeaderBackgroundColor());
}

// ------------------------------------------------------------ group boxes, track bars, print preview

TEST(qaPainterSmallElements, BaseAnswersAndTheCalculatorKeys)
{
    // Answers of the base painter that the drawing tests do not reach.
    TqaCustomLookAndFeelPainter base;
    TRect thumb = Rect(10, 10, 20, 30);
    base.CorrectThumbRect(nullptr, thumb, true, tbtaBoth);
    // The rectangle is corrected in place: right and bottom move out by one. The pointed thumb
    // outlines treat these edges as their last column and row.
    EXPECT_EQ(thumb, Rect(10, 10, 21, 31));
    EXPECT_EQ(base.GroupBoxTextColor(false, qagpTop), clBtnShadow);
    EXPECT_EQ(base.PanelTextColor(), clWindowText);
    EXPECT_EQ(base.PrintPreviewPageBordersWidth(), Rect(2, 2, 4, 4));
    EXPECT_EQ(base.GetSplitterSize(true), (TSize{17, 2}));
    // Grouped by colour: digits, sign, decimal point and no key are blue, the operators and memory
    // keys red, editing keys maroon, and the functions navy.
    const std::vector<std::pair<TqaCalcButtonKind, TColor>> keys = {
        {cbBack, clMaroon}, {cbClear, clMaroon}, {cbMP, clRed},    {cbNum0, clBlue}, {cbNum9, clBlue},
        {cbSign, clBlue},   {cbDecimal, clBlue}, {cbNone, clBlue}, {cbDiv, clRed},   {cbEqual, clRed},
        {cbSqrt, clNavy},   {cbRev, clNavy}};
    for (const auto& [key, colour] : keys)
        EXPECT_EQ(base.CalcEditButtonTextColor(key), colour) << int(key);
}

// A selected page has a frame of two highlight pixels, an unselected one a single dark line at
// column 1. The shadow lies at the right and bottom.
TEST(qaPainterSmallElements, PrintPreviewPageRingsAndShadow)
{
    TqaCustomLookAndFeelPainter base;
    // The page is the border rectangle less 2 at the right and bottom; the
    // content lies 2 inside it.
    TPainterSheet selected(30, 30);
    // The page ends at 30 - 2 = 28 both ways. Column 28 is the first one of the shadow, and the
    // shadow starts further in, so (1, 29) at the lower left stays free.
    base.DrawPrintPreviewPageBackground(selected.Canvas(), Rect(0, 0, 30, 30), Rect(2, 2, 26, 26), true, true);
    EXPECT_EQ(selected.At(0, 0), PainterRgb(clHighlight));
    EXPECT_EQ(selected.At(1, 10), PainterRgb(clHighlight));
    EXPECT_EQ(selected.At(2, 10), PainterRgb(clWindow));
    EXPECT_EQ(selected.At(28, 10), PainterRgb(clWindowText)); // the shadow
    EXPECT_EQ(selected.At(1, 29), kPainterMagenta);
    TPainterSheet plain(30, 30);
    base.DrawPrintPreviewPageBackground(plain.Canvas(), Rect(0, 0, 30, 30), Rect(2, 2, 26, 26), false, false);
    // The outer of the two frame pixels is left untouched when the page is not selected.
    EXPECT_EQ(plain.At(0, 10), kPainterMagenta);
    EXPECT_EQ(plain.At(1, 10), PainterRgb(clWindowText));
    EXPECT_EQ(plain.At(2, 10), kPainterMagenta); // no content asked for
    // The clip is whole again afterwards.
    plain.Canvas()->FillRect(Rect(0, 0, 30, 30), clLime);
    EXPECT_EQ(plain.At(10, 10), clLime);
    EXPECT_EQ(NamedPainter("UltraFlat")->DefaultContentColor(), clWindow);
    TPainterSheet background(4, 4);
    NamedPainter("UltraFlat")->DrawPrintPreviewBackground(background.Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(background.At(1, 1), TColor(0xBFBFBF)); // A0 + (FF - A0) / 3
}

// clNone stands for "no colour given" and leads to the button face. The second fill shows that no
// clip is left behind: it also reaches the frame.
TEST(qaPainterSmallElements, MessageBoxFrameAndFill)
{
    TqaCustomLookAndFeelPainter base;
    TPainterSheet sheet(40, 20);
    base.DrawMessageBox(sheet.Canvas(), Rect(0, 0, 40, 20), QString(), nullptr, clNone);
    EXPECT_EQ(sheet.At(0, 10), PainterRgb(clBtnShadow));
    EXPECT_EQ(sheet.At(10, 10), PainterRgb(clBtnFace));
    sheet.Canvas()->FillRect(Rect(0, 0, 40, 20), clLime);
    EXPECT_EQ(sheet.At(0, 10), clLime);
}

// A thumb with ticks on one side is a pentagon, with ticks on both sides a rectangle. Three pixels
// per shape tell whether it points the right way.
TEST(qaPainterSmallElements, TrackBarThumbShapesAndBorders)
{
    const TColor face = PainterRgb(clBtnFace);
    // Filled lies inside near the point, Outside beside the point where a rectangle would be
    // filled, and Light on the lit edge.
    struct TCase {
        const char* Name;
        bool Horizontal;
        TqaTrackBarTicksAlign Ticks;
        TRect R;
        TPoint Filled, Outside, Light;
        TColor LightColor;
    };
    // A 11 x 16 thumb pointing down has its point at (5, 15) and a light
    // left side; pointing up the same mirrored; laid on its side for a
    // vertical bar.
    const std::vector<TCase> cases = {
        {"Standard", true, tbtaDown, Rect(0, 0, 11, 16), {5, 13}, {1, 14}, {0, 5}, PainterRgb(clBtnHighlight)},
        {"Standard", true, tbtaUp, Rect(0, 0, 11, 16), {5, 3}, {1, 2}, {0, 10}, PainterRgb(clBtnHighlight)},
        {"Standard", false, tbtaDown, Rect(0, 0, 16, 11), {13, 5}, {14, 1}, {5, 0}, PainterRgb(clBtnHighlight)},
        {"UltraFlat", true, tbtaDown, Rect(0, 0, 11, 16), {5, 13}, {1, 14}, {0, 5}, PainterRgb(clWindowText)},
        {"Office11", true, tbtaDown, Rect(0, 0, 11, 16), {5, 13}, {1, 14}, {0, 5}, PainterRgb(clBtnText)},
    };
    for (const TCase& c : cases) {
        TPainterSheet sheet(20, 20);
        // Vertical is horizontal with x and y exchanged: the pixels (5, 13), (1, 14) and (0, 5) of
        // the first row return as (13, 5), (14, 1) and (5, 0) in the third.
        NamedPainter(c.Name)->DrawTrackBarThumb(sheet.Canvas(), c.R, qabsNormal, c.Horizontal, c.Ticks, clBtnFace);
        EXPECT_EQ(sheet.At(c.Filled.X, c.Filled.Y), face) << c.Name << " " << c.Ticks;
        EXPECT_EQ(sheet.At(c.Outside.X, c.Outside.Y), kPainterMagenta) << c.Name << " " << c.Ticks;
        EXPECT_EQ(sheet.At(c.Light.X, c.Light.Y), c.LightColor) << c.Name << " " << c.Ticks;
    }
    // Ticks on both sides: a filled rectangle with the raised border.
    TPainterSheet both(20, 20);
    // The outer columns of 2 to 12 are 2 and 11: light on the left, dark shadow on the right.
    NamedPainter("Standard")->DrawTrackBarThumb(both.Canvas(), Rect(2, 2, 12, 18), qabsHot, true, tbtaBoth, clBtnFace);
    EXPECT_EQ(both.At(2, 5), PainterRgb(clBtnHighlight));
    EXPECT_EQ(both.At(11, 5), PainterRgb(cl3DDkShadow));
    EXPECT_EQ(both.At(6, 9), face);
}

// Group box frames of the painters, then panel backgrounds, which Office11 fills and the base
// painter leaves alone.
TEST(qaPainterSmallElements, GroupBoxFramesAndPanelBackgrounds)
{
    // Outer and Inner are the first two pixels from the left, RightOuter the last one on the
    // right. Magenta as Inner means the frame is one pixel wide.
    struct TCase {
        const char* Name;
        bool Enabled;
        TColor Outer, Inner, RightOuter;
    };
    // Resolved once. The table then mixes them with magenta, which must not be looked up as a
    // system colour.
    const TColor shadow = PainterRgb(clBtnShadow), light = PainterRgb(clBtnHighlight);
    const std::vector<TCase> cases = {
        {"Standard", true, shadow, light, light},
        {"Flat", true, shadow, light, shadow},
        {"UltraFlat", true, PainterRgb(clHighlight), kPainterMagenta, PainterRgb(clHighlight)},
        {"UltraFlat", false, shadow, kPainterMagenta, shadow},
        // No visual styles: the UltraFlat frame.
        {"Office11", true, PainterRgb(clHighlight), kPainterMagenta, PainterRgb(clHighlight)},
    };
    for (const TCase& c : cases) {
        TPainterSheet sheet(20, 20);
        NamedPainter(c.Name)->DrawGroupBoxFrame(sheet.Canvas(), Rect(0, 0, 20, 20), c.Enabled, qagpTop, qaAllBorders);
        EXPECT_EQ(sheet.At(0, 10), c.Outer) << c.Name;
        EXPECT_EQ(sheet.At(1, 10), c.Inner) << c.Name;
        EXPECT_EQ(sheet.At(19, 10), c.RightOuter) << c.Name;
        // The frame call leaves the inside of the box as it was.
        EXPECT_EQ(sheet.At(10, 10), kPainterMagenta) << c.Name;
    }
    EXPECT_EQ(NamedPainter("Office11")->GroupBoxTextColor(true, qagpTop), clWindowText);
    // Office11 panels: one colour fills, two make a vertical gradient.
    TqaCustomLookAndFeelPainter* office11 = NamedPainter("Office11");
    TPainterSheet solid(10, 20), gradient(10, 20), layout(10, 20);
    // clDefault as the second colour means there is no second colour. The bottom row is checked,
    // because a gradient would show there most clearly.
    office11->DrawPanelBackground(solid.Canvas(), nullptr, Rect(0, 0, 10, 20), clRed, clDefault);
    office11->DrawPanelBackground(gradient.Canvas(), nullptr, Rect(0, 0, 10, 20), clRed, clBlue);
    office11->DrawLayoutControlBackground(layout.Canvas(), Rect(0, 0, 10, 20));
    EXPECT_EQ(solid.At(5, 19), clRed);
    EXPECT_EQ(gradient.At(5, 0), clRed);
    // Blue (BGR's high byte) has taken over at the bottom.
    EXPECT_GT((gradient.At(5, 19) >> 16) & 0xFF, gradient.At(5, 19) & 0xFF);
    EXPECT_EQ(layout.At(5, 0), PainterRgb(Office11GradientLightColor));
    // The base panel draws nothing but its content's face.
    TqaCustomLookAndFeelPainter base;
    TPainterSheet panel(10, 10);
    base.DrawPanelBackground(panel.Canvas(), nullptr, Rect(0, 0, 10, 10), clRed, clBlue);
    EXPECT_EQ(panel.TouchedOutside(TRect()), 0);
    // Drawn on the sheet just found untouched, so the colour that is there now comes from this
    // call.
    base.DrawPanelContent(panel.Canvas(), Rect(0, 0, 10, 10), true);
    EXPECT_EQ(panel.At(5, 5), PainterRgb(clBtnFace));
}

// ------------------------------------------------------------ scheduler, clock, navigators, progress bar

namespace {

// A progress bar whose filled area has a colour of its own.
class TColouredProgress : public TqaCustomLookAndFeelPainter {
public:
    // Red over the chunk and blue elsewhere: two colours that differ in their leading channel, so
    // the test can still tell them apart at smoothed glyph edges.
    TColor ProgressBarTextColorEx(bool isFilledArea) override { return isFilledArea ? clRed : clBlue; }
};

} // namespace

// The calculation takes the bounds, changes them if needed, and returns the text and arrow
// rectangles. Three calls cover the collapsed button, a caption that fits and one that does not.
TEST(qaPainterScheduler, NavigationButtonRects)
{
    TqaCustomLookAndFeelPainter base;
    TRect bounds = Rect(0, 0, 20, 100), text, arrow;
    // Collapsed: 6 + 3 * 7 + 6 high around the former middle, no text.
    base.CalculateSchedulerNavigationButtonRects(false, true, {}, {}, bounds, text, arrow);
    // The height is 6 + 3 * 7 + 6 = 33 and the top (100 - 33) / 2 = 33. The arrow is 7 x 7: its
    // left is (20 - 7) / 2 = 6 and its top 33 + 6 + 7 = 46.
    EXPECT_EQ(bounds, Rect(0, 33, 20, 66));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(arrow, Rect(6, 46, 13, 53));
    // Set again because the collapsed call shrank it. The call after the next one can go on with
    // bounds as they are, since this one leaves them unchanged.
    bounds = Rect(0, 0, 20, 100);
    base.CalculateSchedulerNavigationButtonRects(false, false, {30, 8}, {10, 8}, bounds, text, arrow);
    EXPECT_EQ(bounds, Rect(0, 0, 20, 100));
    EXPECT_EQ(arrow, Rect(5, 13, 12, 20));
    EXPECT_EQ(text, Rect(0, 32, 18, 80));
    // A caption 12 longer than its area: the arrow moves up and the button grows.
    base.CalculateSchedulerNavigationButtonRects(false, false, {10, 8}, {60, 8}, bounds, text, arrow);
    EXPECT_EQ(arrow, Rect(5, 1, 12, 8));
    EXPECT_EQ(text, Rect(0, 20, 18, 92));
    // The text area grows from 48 to 72, by 12 at both ends, and the arrow moves from 13 to 1. The
    // button follows with 12 at the top and 12 at the bottom: 0 to 100 becomes -12 to 112.
    EXPECT_EQ(bounds, Rect(0, -12, 20, 112));
}

// Small scheduler shapes, checked by a few pixels that lie in and beside each figure.
TEST(qaPainterScheduler, ArrowsMarksAndBars)
{
    TqaCustomLookAndFeelPainter base;
    TPainterSheet next(7, 7), previous(7, 7);
    base.DrawSchedulerNavigationButtonArrow(next.Canvas(), Rect(0, 0, 7, 7), true, clBlack);
    base.DrawSchedulerNavigationButtonArrow(previous.Canvas(), Rect(0, 0, 7, 7), false, clBlack);
    // The arrow is a two-pixel stroke running to the right and back with a bar at column 6. Row 3
    // holds its tip at columns 3 and 4, and row 6 repeats row 0. The previous arrow is the mirror
    // image.
    EXPECT_EQ(next.Row(0), (std::vector<TColor>{clBlack, clBlack, kPainterMagenta, kPainterMagenta, kPainterMagenta, kPainterMagenta, clBlack}));
    EXPECT_EQ(next.Row(3), (std::vector<TColor>{kPainterMagenta, kPainterMagenta, kPainterMagenta, clBlack, clBlack, kPainterMagenta, clBlack}));
    EXPECT_EQ(next.Row(6), next.Row(0));
    EXPECT_EQ(previous.Row(0),
              (std::vector<TColor>{clBlack, kPainterMagenta, kPainterMagenta, kPainterMagenta, kPainterMagenta, clBlack, clBlack}));
    TPainterSheet milestone(10, 10);
    // A diamond: the middle is filled and the corner of the rectangle stays free.
    base.DrawSchedulerMilestone(milestone.Canvas(), Rect(0, 0, 10, 10));
    EXPECT_EQ(milestone.At(5, 5), PainterRgb(clGray));
    EXPECT_EQ(milestone.At(1, 1), kPainterMagenta);
    TPainterSheet group(20, 14);
    // A bar near the top with a leg at its end. Under the bar between the legs nothing is drawn,
    // and neither is the row at the very top.
    base.DrawSchedulerGroup(group.Canvas(), Rect(0, 0, 20, 14), clBlue);
    EXPECT_EQ(group.At(10, 4), clBlue);
    EXPECT_EQ(group.At(1, 10), clBlue); // a leg
    EXPECT_EQ(group.At(10, 10), kPainterMagenta);
    EXPECT_EQ(group.At(10, 1), kPainterMagenta);
    TPainterSheet progress(20, 10);
    TqaViewParams params;
    params.Color = clWhite;
    // Three zones on row 5: the gray edge at column 0, the finished part in navy from 2 to 8, and
    // the rest in the event's white.
    base.DrawSchedulerEventProgress(progress.Canvas(), Rect(0, 0, 20, 10), Rect(2, 2, 8, 8), params, false);
    EXPECT_EQ(progress.At(0, 5), PainterRgb(clGray));
    EXPECT_EQ(progress.At(5, 5), PainterRgb(clNavy));
    EXPECT_EQ(progress.At(12, 5), clWhite);
    // Standard: a black frame on the sides no neighbour draws.
    TPainterSheet month(40, 16);
    // nRight says there is a header to the right. That neighbour draws the shared line, so the
    // right edge must not be black here.
    NamedPainter("Standard")->DrawMonthHeader(month.Canvas(), Rect(0, 0, 40, 16), QStringLiteral("May"), {nRight}, params,
                                         {}, 0);
    EXPECT_EQ(month.At(0, 8), clBlack);
    EXPECT_NE(month.At(39, 8), clBlack);
    EXPECT_EQ(month.At(20, 0), clBlack);
}

// Checks the one navigator button that changes its frame with the state, the hand-over from
// Office11 to Native, and the lines of a splitter.
TEST(qaPainterScheduler, UltraFlatNavigatorButtonsAndSplitters)
{
    TqaCustomLookAndFeelPainter* ultra = NamedPainter("UltraFlat");
    // The button is framed only while hot or pressed; at rest its face
    // reaches the edge.
    for (TqaButtonState state : {qabsNormal, qabsHot, qabsPressed, qabsDisabled}) {
        TPainterSheet button(16, 16);
        ultra->DrawSchedulerNavigatorButton(button.Canvas(), Rect(0, 0, 16, 16), state);
        // At rest and when disabled, the edge pixel has the same colour as the middle.
        const bool framed = state == qabsHot || state == qabsPressed;
        EXPECT_EQ(button.At(0, 8), framed ? PainterRgb(clHighlight) : PainterRgb(ultra->ButtonColor(state))) << int(state);
        EXPECT_EQ(button.At(8, 8), PainterRgb(ultra->ButtonColor(state))) << int(state);
    }
    // The Office 2003 painter hands it to the registered native painter.
    TPainterSheet office(16, 16), native(16, 16);
    NamedPainter("Office11")->DrawSchedulerNavigatorButton(office.Canvas(), Rect(0, 0, 16, 16), qabsNormal);
    NamedPainter("Native")->DrawSchedulerNavigatorButton(native.Canvas(), Rect(0, 0, 16, 16), qabsNormal);
    // Whatever the native painter draws, Office11 has to show the same, so the pictures are
    // compared whole and no colour is named.
    EXPECT_EQ(office.All(), native.All());
    // Splitter ends in the scheduler's border colour, the inside from the view.
    TqaViewParams params;
    params.Color = clWindow;
    TPainterSheet splitter(30, 6);
    // Six rows high: the first and the last carry the border colour, the rows between them the
    // colour from the view parameters.
    ultra->DrawSchedulerSplitterBorder(splitter.Canvas(), Rect(0, 0, 30, 6), params, true);
    EXPECT_EQ(splitter.At(15, 0), PainterRgb(ultra->DefaultSchedulerBorderColor()));
    EXPECT_EQ(splitter.At(15, 5), PainterRgb(ultra->DefaultSchedulerBorderColor()));
    EXPECT_EQ(splitter.At(15, 3), PainterRgb(clWindow));
}

// The middle of the 130 x 130 clock is (65, 65). The tested pixels lie on the four axes from
// there, one for each hand and one where no hand may reach.
TEST(qaPainterScheduler, ClockHandsAtThreeOClock)
{
    TqaCustomLookAndFeelPainter base;
    TPainterSheet sheet(130, 130);
    // A TDateTime counts days, so the seconds are divided by the 86400 of a day: 10830 / 86400 is
    // about 0.1253. The constant has a decimal point to avoid integer division, which would give
    // 0, midnight.
    const TDateTime time = (3 * 3600 + 30) / 86400.0; // 03:00:30
    base.DrawClock(sheet.Canvas(), Rect(0, 0, 130, 130), time, clWhite);
    const TColor teal = PainterRgb(clTeal);
    EXPECT_EQ(sheet.At(95, 65), teal);      // the hour hand points right
    EXPECT_EQ(sheet.At(65, 35), teal);      // the minute hand up
    EXPECT_EQ(sheet.At(35, 65), clWhite);   // only the hour hand's short tail on the left
    EXPECT_EQ(sheet.At(65, 100), clRed);    // the second hand down at half a minute
    EXPECT_EQ(sheet.At(65, 2), teal);       // the twelve o'clock mark
    EXPECT_EQ(sheet.At(64, 1), PainterRgb(clAqua)); // its lit corner
    EXPECT_EQ(sheet.At(66, 3), PainterRgb(clBtnText));
    // The marks leave the clip only while the clock is drawn.
    sheet.Canvas()->FillRect(Rect(0, 0, 130, 130), clLime);
    EXPECT_EQ(sheet.At(65, 2), clLime);
}

// A progress text can be written once, split in two colours at the chunk's edge, or inverted
// against what lies under it. Each way is tested over a white bar.
TEST(qaPainterProgressBar, TextOnceInvertedOrSplitAtTheChunk)
{
    // The text covers columns 10 to 50, so a chunk that ends before 10 does not touch it and one
    // that ends between 10 and 50 cuts through it.
    const TRect bar = Rect(0, 0, 60, 16), text = Rect(10, 0, 50, 16);
    // The glyphs' edges are smoothed: pixels are told by the channel that
    // leads (TColor keeps red in the low byte, blue in the high one).
    const auto tint = [](TPainterSheet& sheet, int32_t from, int32_t to, bool red) {
        int32_t n = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = from; x < to; ++x) {
                const TColor c = sheet.At(x, y);
                const int32_t r = int32_t(c & 0xFF), b = int32_t((c >> 16) & 0xFF);
                n += red ? r > b + 60 : b > r + 60;
            }
        return n;
    };
    // A text that does not touch the chunk is written once, in the colour
    // of the empty part.
    TColouredProgress coloured;
    TPainterSheet apart(60, 16);
    apart.Canvas()->FillRect(bar, clWhite);
    // The chunk ends at 5, well before the text at 10, so there is nothing to split.
    coloured.DrawProgressBarText(apart.Canvas(), false, false, QStringLiteral("50%"), text, bar, Rect(0, 0, 5, 16),
                                 clDefault);
    EXPECT_GT(tint(apart, 0, 60, false), 0);
    EXPECT_EQ(tint(apart, 0, 60, true), 0);
    // Over the chunk the text takes the filled part's colour, elsewhere the other.
    TPainterSheet split(60, 16);
    split.Canvas()->FillRect(bar, clWhite);
    // The chunk ends at column 14, inside the text. Left of it only red may be found and right of
    // it only blue, so the two parts must be clipped at exactly that column.
    coloured.DrawProgressBarText(split.Canvas(), false, false, QStringLiteral("50%"), text, bar, Rect(0, 0, 14, 16),
                                 clDefault);
    EXPECT_GT(tint(split, 0, 14, true), 0);
    EXPECT_EQ(tint(split, 0, 14, false), 0);
    EXPECT_GT(tint(split, 14, 60, false), 0);
    EXPECT_EQ(tint(split, 14, 60, true), 0);
    // The base painter inverts what lies under the text: white turns black.
    TqaCustomLookAndFeelPainter base;
    TPainterSheet inverted(60, 16);
    inverted.Canvas()->FillRect(bar, clWhite);
    // The base painter has no separate colour for the filled part, and this is what leads to
    // inverting. TColouredProgress takes the split way for the same arguments.
    base.DrawProgressBarText(inverted.Canvas(), false, false, QStringLiteral("50%"), text, bar, Rect(0, 0, 25, 16),
                             clDefault);
    int32_t dark = 0;
    for (TColor c : inverted.All())
        dark += (c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40;
    EXPECT_GT(dark, 0);
    // A solid bar writes once in the colour given.
    TPainterSheet solid(60, 16);
    solid.Canvas()->FillRect(bar, clWhite);
    // The third argument marks a solid bar. The chunk ends in the middle of the text as before,
    // but the text is neither split nor given the painter's two colours.
    coloured.DrawProgressBarText(solid.Canvas(), false, true, QStringLiteral("50%"), text, bar, Rect(0, 0, 25, 16),
                                 clGreen);
    int32_t green = 0;
    for (TColor c : solid.All())
        green += ((c >> 8) & 0xFF) > (c & 0xFF) + 40;
    EXPECT_GT(green, 0);
    EXPECT_EQ(tint(solid, 0, 60, true), 0);
}

// Border widths per container style, a few fixed sizes, and how date headers and navigator buttons
// are drawn.
TEST(qaPainterNavigators, SizesHeadersAndButtons)
{
    TqaCustomLookAndFeelPainter base;
    const std::vector<std::pair<TqaContainerBorderStyle, int32_t>> widths = {
        {cbsNone, 0}, {cbsSingle, 1}, {cbsThick, 2}, {cbsFlat, 2}, {cbs3D, 2}, {cbsUltraFlat, 1}, {cbsOffice11, 1}};
    for (const auto& [style, width] : widths)
        EXPECT_EQ(base.GetContainerBorderWidth(style), width) << int(style);
    EXPECT_EQ(base.NavigatorButtonMinSize(), (TSize{17, 19}));
    EXPECT_EQ(base.ClockSize(), (TSize{130, 130}));
    EXPECT_EQ(NamedPainter("UltraFlat")->NavigatorBorderSize(), 1);
    EXPECT_TRUE(NamedPainter("UltraFlat")->NavigatorBorderOverlap());
    // The date header: inside its edge, above its bottom line, or whole.
    struct TCase {
        const char* Name;
        TRect After;
    };
    for (const TCase& c : {TCase{"Standard", Rect(1, 1, 19, 9)}, TCase{"Flat", Rect(0, 0, 20, 9)},
                           TCase{"Office11", Rect(0, 0, 20, 10)}}) {
        TPainterSheet sheet(20, 10);
        // Both input and result: the call draws the header in it and shrinks it to the content.
        TRect r = Rect(0, 0, 20, 10);
        NamedPainter(c.Name)->DrawDateNavigatorDateHeader(sheet.Canvas(), r);
        EXPECT_EQ(r, c.After) << c.Name;
    }
    // UltraFlat buttons: framed in the background colour until hot.
    TqaCustomLookAndFeelPainter* ultraFlat = NamedPainter("UltraFlat");
    TPainterSheet normal(20, 20), hot(20, 20);
    // The frame takes the background colour passed in, so a button at rest blends into its
    // surroundings and still keeps its size when it becomes hot.
    ultraFlat->DrawNavigatorButton(normal.Canvas(), Rect(0, 0, 20, 20), qabsNormal, clYellow);
    ultraFlat->DrawNavigatorButton(hot.Canvas(), Rect(0, 0, 20, 20), qabsHot, clYellow);
    EXPECT_EQ(normal.At(0, 10), clYellow);
    EXPECT_EQ(hot.At(0, 10), PainterRgb(clHighlight));
    EXPECT_EQ(hot.At(10, 10), PainterRgb(ultraFlat->ButtonColor(qabsHot)));
}

// ------------------------------------------------------------ breadcrumb, drop-down list box, bevels

TEST(qaPainterBreadcrumb, ButtonsOnlyWhenLiveAndTheirGlyphs)
{
    TqaCustomLookAndFeelPainter base;
    TPainterSheet normal(20, 20), hot(20, 20);
    // At rest the base painter leaves a breadcrumb button undrawn. Only the state differs between
    // the two calls, so the face in the second comes from the hot state.
    base.DrawBreadcrumbEditButton(normal.Canvas(), Rect(0, 0, 20, 20), qebcbsNormal, true, false);
    base.DrawBreadcrumbEditButton(hot.Canvas(), Rect(0, 0, 20, 20), qebcbsHot, true, false);
    EXPECT_EQ(normal.TouchedOutside(TRect()), 0);
    EXPECT_EQ(hot.At(10, 10), PainterRgb(base.ButtonColor(qabsHot)));
    // In an editor the drop-down button is drawn in every state.
    TPainterSheet dropDown(20, 20);
    // The last argument says the button is part of an editor. It is what makes the button appear
    // in the normal state, where the one above stayed invisible.
    base.DrawBreadcrumbEditDropDownButton(dropDown.Canvas(), Rect(0, 0, 20, 20), qebcbsNormal, true);
    EXPECT_NE(dropDown.At(10, 10), kPainterMagenta);
    EXPECT_EQ(base.BreadcrumbEditButtonContentOffsets(true, true), Rect(3, 3, 3, 3));
    EXPECT_EQ(base.BreadcrumbEditDropDownButtonWidth(), 17); // the width of a scroll-bar arrow
    EXPECT_EQ(base.BreadcrumbEditNodeTextColor(qebcbsDisabled), base.ButtonSymbolColor(qabsDisabled));
    TPainterSheet borders(20, 20);
    // Left and bottom are asked for. They show the two colours of a sunken edge, and the top,
    // which is not in the set, stays free.
    base.DrawBreadcrumbEditBorders(borders.Canvas(), Rect(0, 0, 20, 20), {bLeft, bBottom}, qebcsFocused);
    EXPECT_EQ(borders.At(0, 10), PainterRgb(clBtnShadow));
    EXPECT_EQ(borders.At(10, 19), PainterRgb(clBtnHighlight));
    EXPECT_EQ(borders.At(10, 0), kPainterMagenta);
}

// The background with its two border rings, the separator's place and the item text colours.
TEST(qaPainterDropDownList, BackgroundSelectionAndSeparator)
{
    TqaCustomLookAndFeelPainter base;
    TPainterSheet sheet(20, 20);
    // With the border flag set, the outer ring runs from light on the left to the dark shadow on
    // the right, the second ring starts with the highlight, and the menu colour fills the rest.
    base.DrawDropDownListBoxBackground(sheet.Canvas(), Rect(0, 0, 20, 20), true);
    EXPECT_EQ(sheet.At(0, 10), PainterRgb(cl3DLight));
    EXPECT_EQ(sheet.At(19, 10), PainterRgb(cl3DDkShadow));
    EXPECT_EQ(sheet.At(1, 10), PainterRgb(clBtnHighlight));
    EXPECT_EQ(sheet.At(10, 10), PainterRgb(clMenu));
    TPainterSheet separator(20, 9);
    // Two lines in a height of 9 start at (9 - 2) / 2 = 3, so rows 3 and 4 are drawn and rows 2
    // and 5 stay free.
    base.DrawDropDownListBoxSeparator(separator.Canvas(), Rect(0, 0, 20, 9), TRect());
    EXPECT_EQ(separator.At(5, 3), PainterRgb(clBtnShadow));
    EXPECT_EQ(separator.At(5, 4), PainterRgb(clBtnHighlight));
    EXPECT_EQ(separator.At(5, 2), kPainterMagenta);
    EXPECT_EQ(separator.At(5, 5), kPainterMagenta);
    EXPECT_EQ(base.DropDownListBoxItemTextColor(true), clHighlightText);
    EXPECT_EQ(base.DropDownListBoxItemTextColor(false), clMenuText);
}

// The style decides which of the two colours comes first, the shape decides where the lines run.
TEST(qaPainterBevels, ShapesAndStyles)
{
    TqaCustomLookAndFeelPainter base;
    const TColor light = PainterRgb(clBtnHighlight), shadow = PainterRgb(clBtnShadow);
    // A raised box: highlight top-left, shadow bottom-right.
    TPainterSheet box(20, 10);
    // A box has one line around it, highlight on the left and top, shadow on the right and bottom.
    base.DrawBevelShape(box.Canvas(), Rect(0, 0, 20, 10), qebsBox, qebsRaised);
    EXPECT_EQ(box.At(0, 5), light);
    EXPECT_EQ(box.At(10, 0), light);
    EXPECT_EQ(box.At(19, 5), shadow);
    EXPECT_EQ(box.At(10, 9), shadow);
    // A lowered frame: an etched double line.
    TPainterSheet frame(20, 10);
    // The frame has two lines around it, both in the order shadow then light from left to right,
    // so it looks cut into the surface on both sides. The inside is not filled.
    base.DrawBevelShape(frame.Canvas(), Rect(0, 0, 20, 10), qebsFrame, qebsLowered);
    EXPECT_EQ(frame.At(0, 5), shadow);
    EXPECT_EQ(frame.At(1, 5), light);
    EXPECT_EQ(frame.At(18, 5), shadow);
    EXPECT_EQ(frame.At(19, 5), light);
    EXPECT_EQ(frame.At(10, 5), kPainterMagenta);
    // A line across the middle, two pixels high.
    TPainterSheet line(20, 10);
    // The pair of lines starts at (10 - 2) / 2 = 4 and covers rows 4 and 5.
    base.DrawBevelShape(line.Canvas(), Rect(0, 0, 20, 10), qebsLineCenteredVert, qebsLowered);
    EXPECT_EQ(line.At(10, 4), shadow);
    EXPECT_EQ(line.At(10, 5), light);
    EXPECT_EQ(line.At(10, 3), kPainterMagenta);
    EXPECT_EQ(line.At(10, 6), kPainterMagenta);
    // One colour: a plain line.
    TPainterSheet plain(20, 10);
    // clNone as the second colour means there is none. The first colour then also fills the second
    // row, which is the one checked.
    base.DrawBevelLine(plain.Canvas(), Rect(0, 0, 20, 2), clRed, clNone, false);
    EXPECT_EQ(plain.At(5, 1), clRed);
}

// ------------------------------------------------------------ alert window, gallery, pin

TEST(qaPainterAlertWindow, ButtonsGlyphsAndThePin)
{
    TqaCustomLookAndFeelPainter base;
    // An arbitrary size that no glyph has, so the next check can tell "left as passed in" from
    // "set to something".
    TSize size{33, 44};
    // A custom button has no glyph size of its own, so the caller's value stays.
    base.AlertWindowButtonGlyphSize(awbkCustom, size);
    EXPECT_EQ(size, (TSize{33, 44}));
    base.AlertWindowButtonGlyphSize(awbkPin, size);
    EXPECT_EQ(size, (TSize{10, 10}));
    // Pinned: head, collar and needle stacked downwards.
    TPainterSheet pinned(10, 10), lying(10, 10);
    // Drawn without a button around it, so each part of the pin can be checked on magenta.
    base.DrawPin(pinned.Canvas(), Rect(0, 0, 10, 10), clBlack, true);
    EXPECT_EQ(pinned.At(2, 0), clBlack); // the head's frame
    EXPECT_EQ(pinned.At(0, 4), clBlack); // the collar
    EXPECT_EQ(pinned.At(4, 8), clBlack); // the needle
    EXPECT_EQ(pinned.At(0, 8), kPainterMagenta);
    // Not pinned: the same lying on its side, pointing left.
    base.DrawPin(lying.Canvas(), Rect(0, 0, 10, 10), clBlack, false);
    // The lying pin is the standing one turned: (x, y) becomes (9 - y, x). The head's (2, 0) is
    // found at (9, 2), the collar's (0, 4) at (5, 0) and the needle's (4, 8) at (1, 4).
    EXPECT_EQ(lying.At(9, 2), clBlack);
    EXPECT_EQ(lying.At(5, 0), clBlack);
    EXPECT_EQ(lying.At(1, 4), clBlack);
    EXPECT_EQ(lying.At(8, 9), kPainterMagenta);
    // Down: the pressed button with a pinned pin.
    TPainterSheet down(20, 20), up(20, 20);
    // State and kind are the same in both calls. Only the last flag differs, and it has to change
    // the picture.
    base.DrawAlertWindowButton(down.Canvas(), Rect(0, 0, 20, 20), qabsHot, awbkPin, true);
    base.DrawAlertWindowButton(up.Canvas(), Rect(0, 0, 20, 20), qabsHot, awbkPin, false);
    EXPECT_NE(down.All(), up.All());
    TPainterSheet background(20, 10);
    base.DrawAlertWindowBackground(background.Canvas(), Rect(0, 0, 20, 10));
    EXPECT_NE(background.At(10, 5), kPainterMagenta);
}

// The base painter marks a gallery item only in the livelier states. The normal, active and
// disabled ones are left without a mark.
TEST(qaPainterGallery, SelectionByViewState)
{
    TqaCustomLookAndFeelPainter base;
    for (TqeGalleryItemViewState state : {gisNormal, gisActive, gisDisabled}) {
        TPainterSheet sheet(20, 20);
        base.DrawGalleryItemSelection(sheet.Canvas(), Rect(0, 0, 20, 20), state);
        EXPECT_EQ(sheet.TouchedOutside(TRect()), 0) << int(state);
    }
    // Hot: 80 of 255 of the blue over white, framed.
    TPainterSheet hot(20, 20);
    // The hot mark is half transparent, so what is under it matters. White gives the expected sums
    // below a known start.
    hot.Canvas()->FillRect(Rect(0, 0, 20, 20), clWhite);
    base.DrawGalleryItemSelection(hot.Canvas(), Rect(0, 0, 20, 20), gisHot);
    // The frame is written in its own colour without blending and can be compared exactly.
    EXPECT_EQ(hot.At(0, 10), TColor(0xBD8753));
    const TColor blended = hot.At(10, 10);
    // White keeps 255 - 80 = 175 of itself and the colour adds 80 / 255 of its channel: red 175 +
    // 0 = 175 and blue 175 + 80 * 88 / 255 = 202. A tolerance of 2 allows for rounding in the
    // blend.
    EXPECT_NEAR(int32_t(blended & 0xFF), 255 - 80 + 80 * 0x01 / 255, 2);
    EXPECT_NEAR(int32_t((blended >> 16) & 0xFF), 255 - 80 + 80 * 0x58 / 255, 2);
    TPainterSheet background(10, 10);
    base.DrawGalleryBackground(background.Canvas(), Rect(0, 0, 10, 10));
    EXPECT_EQ(background.At(5, 5), clWhite);
}

// First the split of a popup into client area, panel, grip and close button, then the drawing of
// the panel's band.
TEST(qaPainterPopupPanel, ClientSplitAndBand)
{
    TqaCustomLookAndFeelPainter base;
    const int32_t height = base.PopupPanelSize();
    // The grip of 17 pixels with 2 above and 2 below has to fit, so the panel is at least 21 high.
    EXPECT_GE(height, base.SizeGripSize().cy + 4);
    TRect client = Rect(0, 0, 100, 200), panel, grip, close;
    // A panel height of 0 means the painter's own size, as the expected rectangles show. Grip and
    // close button are turned off and come back empty.
    base.CalculatePopupPanelClientRect(client, panel, grip, close, coBottomRight, Rect(1, 1, 1, 1), TRect(), 0, false,
                                       false);
    EXPECT_TRUE(grip.IsEmpty());
    EXPECT_TRUE(close.IsEmpty());
    EXPECT_EQ(panel, Rect(1, 199 - height, 99, 199));
    EXPECT_EQ(client, Rect(1, 1, 99, 199 - height));
    // A grip at the top left: 2 pixels from its corner; the close button at
    // the other end of the panel.
    client = Rect(0, 0, 100, 200);
    // With a top corner the panel lies above the client area and takes the height of 24 given
    // here. The panel borders of 1 at the top and bottom leave 22 rows, and the close button is
    // centred in a 22 x 22 square at the right end: 100 - 22 = 78.
    base.CalculatePopupPanelClientRect(client, panel, grip, close, coTopLeft, TRect(), Rect(0, 1, 0, 1), 24, true,
                                       true);
    EXPECT_EQ(panel, Rect(0, 0, 100, 24));
    EXPECT_EQ(client.Top, 24);
    EXPECT_EQ(grip.TopLeft(), (TPoint{2, 2}));
    EXPECT_EQ(close, RectCentered(Rect(78, 1, 100, 23), base.SmallCloseButtonSize().cx, base.SmallCloseButtonSize().cy));
    // The band: its border ring, then nothing more reaches it.
    TPainterSheet sheet(40, 20);
    // Only a top border of one pixel is asked for, so row 0 is red. The call cuts the band out of
    // the clip when it is done, so that whatever is painted behind it later cannot cover it.
    base.DrawPopupPanelBand(sheet.Canvas(), Rect(0, 0, 40, 20), TRect(), TRect(), coBottomRight, qabsNormal,
                            Rect(0, 1, 0, 0), clRed, false, false);
    sheet.Canvas()->FillRect(Rect(0, 0, 40, 20), clLime);
    // Lifted so that the band's pixels can be read. This comes after the lime fill, which had to
    // meet the band's clip.
    sheet.Bitmap.GetCanvas()->SelectClipRgn(nullptr);
    EXPECT_EQ(sheet.At(10, 0), clRed);
    EXPECT_NE(sheet.At(10, 10), clLime);
}
