// Stretchables and containers: the switches that exclude one another, shift
// links and their refusals, the print rectangle (minimum height, stop
// position, bottom offset, the page-bottom tolerance), chains, the per-page
// records and the container's shape.

#include "platform/graphics/Canvas.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/model/ppCtrls.h"
#include "tests/report/model/ReportFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A test adds stretchables to one band, sets their content and design values, places the band on a
// page with PlaceBand and runs one generation with Generate. Afterwards it reads back the
// rectangle, the space used and the overflow state. Positions are plain thousandths of a
// millimetre, so expected values can be added up by hand. Several pages are made by calling the
// two helpers again, with AfterPrint in between.
class ppStrtchTest : public ::testing::Test {
protected:
    ppStrtchTest() : Report(new TTestReport(&Owner))
    {
        // No application runs here to process messages between components.
        Report->SetEnableProcessMessages(false);
        Band = AddTestBand(Report, 1);
        Band->SetUnits(utMMThousandths);
    }

    // Left and width are fixed because the tests deal with heights. Without a band of its own the
    // component goes on the fixture's.
    template <class T> T* Add(int32_t aTop, int32_t aHeight, TppBand* aBand = nullptr)
    {
        auto* component = new T(&Owner);
        component->SetBand(aBand ? aBand : Band);
        component->mmSetBounds(1000, aTop, 50000, aHeight);
        return component;
    }

    // The band's state as its generation leaves it for its components: at
    // aTop on a page ending at aBottom.
    void PlaceBand(int32_t aTop, int32_t aBottom)
    {
        // The rectangle, the current position and the page bottom have to agree: components take
        // their top from the first two and their limit from the last. The space used starts again
        // at 0 for each page.
        Band->SetPrintPosRect(TppRect{10000, aTop, 200000, aBottom});
        Band->SetCurrentPosition(aTop);
        Band->SetPageBottom(aBottom);
        Band->SetSpaceUsed(0);
    }

    // One generation of a stretchable as its band drives it.
    static void Generate(TppStretchable* aStretchable, std::initializer_list<TppStretchable*> aChain = {})
    {
        // Every member is prepared before the head generates, because the head generates its
        // followers itself. That is why only the head's Generate is called here.
        aStretchable->BeforePrint();
        for (TppStretchable* member : aChain)
            member->BeforePrint();
        aStretchable->Generate();
    }

    TTestEngineScope EngineScope;
    TComponent Owner{nullptr};
    TTestReport* Report;
    TTestBand* Band;
};

} // namespace

TEST_F(ppStrtchTest, StretchingExcludesFollowingTheParentAndMakesTheBandDynamic)
{
    auto* memo = Add<TTestStretchable>(0, 5000);
    // These three settings all contradict stretching, so turning it on below has something to undo
    // in each of them.
    memo->SetReprintOnOverFlow(true);
    memo->SetStretchWithParent(true);
    memo->SetAnchors(TppAnchors{atLeft, atBottom});
    // Checked first, so that the dynamic height found later must come from SetStretch.
    ASSERT_EQ(Band->GetPrintHeight(), phStatic);

    memo->SetStretch(true);
    EXPECT_FALSE(memo->GetReprintOnOverFlow());
    EXPECT_FALSE(memo->GetStretchWithParent());
    EXPECT_EQ(memo->GetAnchors(), (TppAnchors{atLeft, atTop}));
    EXPECT_EQ(Band->GetPrintHeight(), phDynamic);

    memo->SetAnchors(TppAnchors{atBottom});  // refused while stretching
    EXPECT_EQ(memo->GetAnchors(), (TppAnchors{atLeft, atTop}));

    memo->SetShiftWithParent(true);  // the other way round
    EXPECT_TRUE(memo->GetShiftWithParent());
    EXPECT_FALSE(memo->GetStretch());
}

TEST_F(ppStrtchTest, ShiftLinksRefuseCyclesAndKeepTheTargetStretching)
{
    auto* a = Add<TTestStretchable>(0, 5000);
    auto* b = Add<TTestStretchable>(6000, 5000);
    auto* c = Add<TTestStretchable>(12000, 5000);
    // Following the parent is switched on first to show that the link to another stretchable turns
    // it off.
    b->SetShiftWithParent(true);
    b->SetShiftRelativeTo(a);
    c->SetShiftRelativeTo(b);
    EXPECT_FALSE(b->GetShiftWithParent());
    // Nobody set this: being the target of a link is what makes a component stretch.
    EXPECT_TRUE(a->GetStretch());
    EXPECT_TRUE(b->GetStretch());
    EXPECT_EQ(a->GetShifterCount(), 1);
    // The chain's top is that of its head, a, which lies at 0, and not the 6000 or 12000 of the
    // followers.
    EXPECT_EQ(c->GetChainTop(), 0);

    // c follows b and b follows a, so this link would close a circle. A refused link leaves the
    // property as it was.
    EXPECT_THROW(a->SetShiftRelativeTo(c), EInvalidPropertyError);
    EXPECT_THROW(a->SetShiftRelativeTo(a), EInvalidPropertyError);
    EXPECT_EQ(a->GetShiftRelativeTo(), nullptr);

    a->SetStretch(false);  // refused: a has a shifter
    EXPECT_TRUE(a->GetStretch());

    // A target that left the band is dropped when the link is read; a
    // freed one at once.
    b->SetBand(nullptr);
    EXPECT_EQ(c->GetShiftRelativeTo(), nullptr);
    // b kept its link to a while off the band, so it has to let go of it when a is freed.
    delete a;
    EXPECT_EQ(b->GetShiftRelativeTo(), nullptr);
}

TEST_F(ppStrtchTest, PrintRectangleFollowsMinimumHeightStopPositionAndBottomOffset)
{
    struct TCase {
        const char* Name;
        // The component's top is 102000. A minimum height of 10000 ends at 112000, and an offset
        // of 500 below it brings the space used to 10500. A stop at 150000 leaves 48000 for 90000
        // of content, so it overflows. With an offset of 1000 the rectangle ends at 149000, yet
        // the space is still 48000.
        int32_t Content, MinHeight, StopPosition, BottomOffset, Top, PageBottom;
        // A minimum height ending at 112000 is accepted with the page bottom at 111999 but refused
        // at 111998, one thousandth further. A refused component uses no space.
        bool OutOfSpace;
        int32_t SpaceUsed, RectBottom;
        bool OverFlow;
    };
    // Band at 100000; the memo lies 2000 below the band's top.
    const TCase cases[] = {
        {"content fits", 4000, 0, 0, 0, 100000, 270000, false, 4000, 106000, false},
        {"minimum height", 4000, 10000, 0, 500, 100000, 270000, false, 10500, 112000, false},
        {"minimum height at the bottom + 1", 4000, 10000, 0, 0, 100000, 111999, false, 10000, 112000, false},
        {"minimum height past the tolerance", 4000, 10000, 0, 0, 100000, 111998, true, 0, 0, false},
        {"stop position ends the page area", 90000, 0, 150000, 0, 100000, 270000, false, 48000, 150000, true},
        {"stop position less the bottom offset", 90000, 0, 150000, 1000, 100000, 270000, false, 48000, 149000, true},
        {"page bottom applies without a stop", 90000, 0, 0, 0, 100000, 270000, false, 90000, 192000, false},
    };
    Band->SetPrintHeight(phDynamic);
    auto* memo = Add<TTestStretchable>(2000, 8000);
    memo->SetStretch(true);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One component serves all cases, so the state of the case before has to be cleared first.
        memo->Init();
        memo->Content = c.Content;
        memo->SetmmMinHeight(c.MinHeight);
        // The setter expects the component's own units, so the value is converted first. The
        // assertions below make sure that converting there and back lost nothing, or the expected
        // numbers would not hold.
        memo->SetStopPosition(memo->FromMMThousandths(c.StopPosition, memo->GetUnits(), pprtVertical));
        memo->SetBottomOffset(memo->FromMMThousandths(c.BottomOffset, memo->GetUnits(), pprtVertical));
        ASSERT_EQ(memo->GetmmStopPosition(), c.StopPosition);
        ASSERT_EQ(memo->GetmmBottomOffset(), c.BottomOffset);
        PlaceBand(c.Top, c.PageBottom);
        memo->SetDrawComponent(true);
        Generate(memo);
        EXPECT_EQ(memo->GetOutOfSpace(), c.OutOfSpace);
        EXPECT_EQ(memo->GetSpaceUsed(), c.SpaceUsed);
        // Without space there is no rectangle to compare, and the 0 in that case only fills the
        // field.
        if (!c.OutOfSpace) {
            EXPECT_EQ(memo->GetPrintPosRect().Bottom, c.RectBottom);
        }
        EXPECT_EQ(memo->GetOverFlow(), c.OverFlow);
        // Complete means that nothing is left for another page: neither the whole component nor a
        // rest of its content.
        EXPECT_EQ(memo->GetGenerationComplete(), !c.OutOfSpace && !c.OverFlow);
    }
}

TEST_F(ppStrtchTest, StretchingMemoInAStaticBandKeepsItsDesignedHeight)
{
    auto* memo = Add<TTestStretchable>(2000, 8000);
    memo->SetStretch(true);
    // Has to come after SetStretch, which makes the band dynamic.
    Band->SetPrintHeight(phStatic);
    // The page has 168000 below the component's top, so the content would fit. Only the static
    // band keeps it to 8000.
    memo->Content = 50000;
    PlaceBand(100000, 270000);
    memo->SetDrawComponent(true);
    Generate(memo);
    EXPECT_FALSE(memo->CanStretch());
    EXPECT_EQ(memo->GetSpaceUsed(), 8000);
    EXPECT_FALSE(memo->GetOverFlow());
}

TEST_F(ppStrtchTest, ChainMembersStartAtThePrintedBottomOfTheirTarget)
{
    Band->SetPrintHeight(phDynamic);
    auto* a = Add<TTestStretchable>(0, 31750);
    // The designed gaps between the three do not count in the result, as each follower starts
    // where its target ended.
    auto* b = Add<TTestStretchable>(40000, 20000);
    auto* c = Add<TTestStretchable>(70000, 20000);
    a->SetStretch(true);
    b->SetShiftRelativeTo(a);
    c->SetShiftRelativeTo(b);
    // Nothing follows c, so unlike a and b it does not get its stretching from a link.
    c->SetStretch(true);
    a->SetBottomOffset(a->FromMMThousandths(1000, a->GetUnits(), pprtVertical));
    a->Content = 50000;
    b->Content = 10000;
    c->Content = 0;  // prints nothing: whoever follows starts at its top
    for (TppStretchable* s : {static_cast<TppStretchable*>(a), static_cast<TppStretchable*>(b), static_cast<TppStretchable*>(c)}) {
        s->Init();
        s->SetDrawComponent(true);
    }
    PlaceBand(20000, 270000);
    Generate(a, {b, c});

    EXPECT_EQ(a->GetPrintPosRect().Top, 20000);
    EXPECT_EQ(b->GetPrintPosRect().Top, 20000 + 50000 + 1000);
    // b starts at 71000, after a's content of 50000 and its offset of 1000, and adds 10000 of its
    // own.
    EXPECT_EQ(c->GetPrintPosRect().Top, 71000 + 10000);
    EXPECT_EQ(c->GetSpaceUsed(), 0);
    // The head's space covers the chain; only the members that used space
    // are queued behind it.
    EXPECT_EQ(a->GetSpaceUsed(), 81000 - 20000);
    EXPECT_EQ(a->GetCurrentPosition(), 81000);
    EXPECT_EQ(a->GetPrintQueue().GetCount(), 1);
    EXPECT_TRUE(a->GetGenerationComplete());
    // The band files only the head with its stretchables. A follower is left out, since the head
    // generates it and it would otherwise print twice.
    EXPECT_EQ(ppObjectListKey(a), ppolStretchables);
    EXPECT_EQ(ppObjectListKey(b), ppolNone);
}

TEST_F(ppStrtchTest, AnOverflowingHeadLeavesItsShiftersForTheNextPage)
{
    Band->SetPrintHeight(phDynamic);
    auto* a = Add<TTestStretchable>(0, 10000);
    auto* b = Add<TTestStretchable>(10000, 10000);
    b->SetShiftRelativeTo(a);
    b->SetStretch(true);
    // The page offers 50000, from 200000 to 250000, so 30000 of this is left for the next page.
    a->Content = 80000;
    b->Content = 5000;
    a->Init();
    b->Init();
    a->SetDrawComponent(true);
    PlaceBand(200000, 250000);
    Generate(a, {b});
    EXPECT_TRUE(a->GetOverFlow());
    // The head is not finished, so its follower must not be placed below it yet.
    EXPECT_FALSE(a->GetDrawShifter());
    EXPECT_EQ(a->GetSpaceUsed(), 50000);
    // Both finish the first page before the band is moved, as they would between two real pages.
    a->AfterPrint();
    b->AfterPrint();

    // Next page: the rest of the head, then the shifter below it.
    Band->SetPartialGeneration(false);
    // Tells the components that the band is continuing on a new page and not starting afresh.
    Band->SetOverFlow(true);
    PlaceBand(20000, 250000);
    Generate(a, {b});
    EXPECT_EQ(a->GetPrintPosRect().Top, 20000);
    // The head's remaining 30000 starts at the band's top of 20000, so the follower begins at
    // 50000.
    EXPECT_EQ(b->GetPrintPosRect().Top, 20000 + 30000);
    EXPECT_TRUE(a->GetGenerationComplete());
}

TEST_F(ppStrtchTest, RecordsCarryTheContinuationStateAndAMissLeavesItAlone)
{
    auto manager = std::make_unique<TppCacheManager>(nullptr);
    auto* memo = Add<TppStretchable>(0, 5000);
    auto* region = Add<TppStretchableContainer>(0, 5000);
    manager->ResetCacheWithObjectList({memo, region});
    // The container's record is larger, as it also has to keep the values only a container has,
    // such as its partial adjustment.
    EXPECT_EQ(memo->GetCacheRecordSize(), 12);
    EXPECT_EQ(region->GetCacheRecordSize(), 20);

    // The state is set by hand to values that Init and the setters below undo. The negative
    // adjustment shows that the sign is kept as well.
    memo->SetDrawComponent(true);
    memo->SetOverFlow(true);
    memo->SetPartialGeneration(true);
    region->SetKeptTogether(true);
    region->SetPartialAdjustment(-7);
    region->SetOverFlow(true);
    manager->WriteCache(3);

    // Wiped before reading, so that every value found afterwards must come from the record of page
    // 3.
    memo->Init();
    memo->SetDrawComponent(false);
    memo->SetOverFlow(false);
    region->Init();
    region->SetOverFlow(false);
    manager->ReadCache(3);
    EXPECT_TRUE(memo->GetDrawComponent());
    EXPECT_TRUE(memo->GetOverFlow());
    EXPECT_TRUE(memo->GetPartialGeneration());
    EXPECT_TRUE(region->GetKeptTogether());
    EXPECT_EQ(region->GetPartialAdjustment(), -7);
    EXPECT_TRUE(region->GetOverFlow());

    // Changed after the read, so a miss that reset the state or read page 3 again would show in
    // one of the two checks below.
    memo->SetOverFlow(false);
    manager->ReadCache(9);  // never written
    EXPECT_FALSE(memo->GetOverFlow());
    EXPECT_TRUE(memo->GetPartialGeneration());
}

TEST_F(ppStrtchTest, ContainerShapeSitsInsideThePenAndCentresSquareKinds)
{
    // A pen of width 3 moves the shape in by 1 on each side, so 10000 by 4000 becomes 9998 by
    // 3998. Square kinds take the shorter side and are centred: 1 + (9998 - 3998) / 2 = 3001. They
    // are then drawn as the ordinary kind, since the bounds are already square.
    struct TCase {
        TShapeType Shape;
        int32_t Left, Top, Width, Height;
        TShapeType Drawn;
    };
    const TCase cases[] = {
        {stRectangle, 1, 1, 9998, 3998, stRectangle},
        {stSquare, 3001, 1, 3998, 3998, stRectangle},
        {stRoundSquare, 3001, 1, 3998, 3998, stRoundRect},
        {stCircle, 3001, 1, 3998, 3998, stEllipse},
        {stEllipse, 1, 1, 9998, 3998, stEllipse},
    };
    auto* region = Add<TppStretchableContainer>(0, 4000);
    region->GetPen()->SetWidth(3);
    // Set by hand in place of a generation, as the draw command takes its bounds from this
    // rectangle.
    region->SetPrintPosRect(TppRect{0, 0, 10000, 4000});
    for (const TCase& c : cases) {
        region->SetShapeType(c.Shape);
        TppDrawShape shape(nullptr);
        region->PropertiesToDrawCommand(&shape);
        EXPECT_EQ(shape.GetLeft(), c.Left);
        EXPECT_EQ(shape.GetTop(), c.Top);
        EXPECT_EQ(shape.GetWidth(), c.Width);
        EXPECT_EQ(shape.GetHeight(), c.Height);
        // The same for all five kinds, including those drawn without round corners.
        EXPECT_EQ(shape.GetXCornerRound(), 1000);
        EXPECT_EQ(shape.GetShapeType(), c.Drawn);
    }
}

TEST_F(ppStrtchTest, ContainerChildrenFollowItInTheBandAndMakeItStretch)
{
    // The label is created before the region, so it has to change its place in the band to come
    // right after it.
    auto* label = Add<TppLabel>(1000, 2000);
    auto* region = Add<TppStretchableContainer>(0, 20000);
    auto* memo = Add<TTestStretchable>(3000, 5000);
    auto* other = Add<TppStretchableContainer>(0, 5000);
    // Set before the memo is added, since a stretching member is what makes the region stretch.
    memo->SetStretch(true);
    region->AddObject(label);
    region->AddObject(memo);
    region->AddObject(other);  // containers do not nest
    EXPECT_EQ(region->GetObjectCount(), 2);
    EXPECT_TRUE(region->GetStretch());
    EXPECT_EQ(label->GetParent(), region);
    EXPECT_EQ(Band->FindObject(label), region->GetIndex() + 1);
    EXPECT_EQ(Band->FindObject(memo), region->GetIndex() + 2);
    // The parent is now the region: left 1000 plus its width of 50000 gives 51000, with its height
    // of 20000.
    EXPECT_EQ(label->GetParentRect(), (TppRect{1000, 0, 51000, 20000}));
    label->SetUserName(QStringLiteral("Inner"));
    // The name is found although its case differs from the one given.
    EXPECT_EQ(region->FindUserObjectInContainer(QStringLiteral("inner")), label);

    // Members are sorted by how they are generated: the label goes to the statics and the memo to
    // the stretchables.
    region->BuildObjectLists();
    ASSERT_EQ(region->GetObjectLists().size(), 2u);
    EXPECT_EQ(region->GetObjectLists()[0].Key, ppolStatics);
    EXPECT_EQ(region->GetObjectLists()[1].Key, ppolStretchables);

    // Returns the index the label had. The label itself lives on and goes back to the band.
    EXPECT_EQ(region->RemoveObject(label), 0);
    EXPECT_EQ(label->GetParent(), Band);
    EXPECT_EQ(region->GetObjectCount(), 1);
    delete region;  // frees what it still holds
    // The memo went with the region, so the label and the other container are what is left.
    EXPECT_EQ(Band->GetObjectCount(), 2);
}
