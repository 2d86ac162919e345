// Regions: controls placed in a region by their parent are its objects,
// know their region and travel with it through a component stream.

#include "platform/core/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppRegion.h"
#include "tests/report/model/ReportFixture.h"
#include "tests/support/PublishedTable.h"

#include <gtest/gtest.h>

namespace {

// Each test builds its controls on one band of a test report through Add, then moves some of them
// into a region with SetParent or SetRegion. The tests look at that link from both ends, the
// region's list of objects and the control's own answer, and then at how it survives being written
// and read. The owner component holds all that is created, so the tests delete nothing themselves.
class ppRegionTest : public ::testing::Test {
protected:
    ppRegionTest() : Report(new TTestReport(&Owner))
    {
        Report->SetEnableProcessMessages(false);
        Band = AddTestBand(Report, 1);
    }

    // Left and width are the same for every control, so tests choose only top and height, in
    // thousandths of a millimetre. The component is already on the band when it gets its bounds.
    template <class T> T* Add(const QString& aName, int32_t aTop, int32_t aHeight)
    {
        auto* component = new T(&Owner);
        component->SetName(aName);
        component->SetBand(Band);
        component->mmSetBounds(1000, aTop, 40000, aHeight);
        return component;
    }

    // Members are built in this order and destroyed in reverse. The engine scope therefore
    // outlasts the owner and everything it frees, and the owner exists before the report is
    // created on it.
    TTestEngineScope EngineScope;
    TComponent Owner{nullptr};
    TTestReport* Report;
    TTestBand* Band;
};

} // namespace

// A control joins through SetParent or SetRegion with the same result, and leaves when its parent
// becomes the band again.
TEST_F(ppRegionTest, ControlsParentedToARegionAreItsObjects)
{
    auto* region = Add<TppRegion>(QStringLiteral("rgnTitle"), 0, 30000);
    EXPECT_EQ(region->GetDefaultPropName(), QStringLiteral("Caption"));
    EXPECT_EQ(region->GetDefaultPropEditType(), etAutoEdit);
    auto* label = Add<TppLabel>(QStringLiteral("lblName"), 2000, 4000);
    auto* line = Add<TppLine>(QStringLiteral("linSeparator"), 8000, 1000);
    label->SetParent(region);
    line->SetRegion(region);
    EXPECT_EQ(region->GetObjectCount(), 2);
    // Objects are listed in the order they joined, so the label, parented first, has index 0.
    EXPECT_EQ(region->GetObject(0), label);
    EXPECT_EQ(label->GetRegion(), region);
    EXPECT_EQ(line->GetRegion(), region);
    // Joining a region does not take the control off its band.
    EXPECT_EQ(line->GetBand(), Band);

    // A container of another kind is no region.
    auto* container = Add<TppStretchableContainer>(QStringLiteral("cntOther"), 40000, 10000);
    auto* text = Add<TppLabel>(QStringLiteral("lblOther"), 41000, 4000);
    text->SetParent(container);
    EXPECT_EQ(text->GetRegion(), nullptr);

    // Giving the label back to the band ends its membership at once, and the line stays as the
    // only object.
    label->SetParent(Band);
    EXPECT_EQ(label->GetRegion(), nullptr);
    EXPECT_EQ(region->GetObjectCount(), 1);
}

// The next sibling is the next component of the parent's own list: the
// band's for the band's components, the region's for its members.
TEST_F(ppRegionTest, SiblingsComeFromTheirParentsList)
{
    auto* first = Add<TppLabel>(QStringLiteral("lblFirst"), 0, 4000);
    auto* region = Add<TppRegion>(QStringLiteral("rgnItems"), 5000, 30000);
    auto* name = Add<TppLabel>(QStringLiteral("lblName"), 6000, 4000);
    auto* price = Add<TppLabel>(QStringLiteral("lblPrice"), 11000, 4000);
    auto* line = Add<TppLine>(QStringLiteral("linBelow"), 16000, 1000);
    auto* last = Add<TppLabel>(QStringLiteral("lblLast"), 40000, 4000);
    // The three were added to the band between the region and the last label. Once they are
    // members, the region's next sibling has to be that last label, and the members' own chain has
    // to stop at the line instead of running on into the band.
    name->SetParent(region);
    price->SetParent(region);
    line->SetParent(region);
    const struct {
        TppComponent* Component;
        TppComponent* Next;
    } cases[] = {
        {first, region}, {region, last}, {last, nullptr}, {name, price}, {price, line}, {line, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Component->GetNextSibling(), c.Next) << c.Component->GetName().toStdString();
}

TEST_F(ppRegionTest, MembersTravelWithTheirRegionThroughAStream)
{
    auto* region = Add<TppRegion>(QStringLiteral("rgnTotals"), 0, 30000);
    // A style set on purpose, so that finding it in the copy shows that the nested pen was written
    // with the region.
    region->GetPen()->SetStyle(psClear);
    // Half the height of 30000. The copy is compared with the original's stored value, so a
    // rounding in the unit conversion affects both sides alike.
    region->SetMinHeight(region->GetHeight() / 2);
    auto* label = Add<TppLabel>(QStringLiteral("lblTotal"), 2000, 4000);
    label->SetCaption(QStringLiteral("Total"));
    label->SetParent(region);

    TMemoryStream stream;
    WriteComponentToStream(stream, region);
    // Writing ends at the end of the stream, and reading has to start at the beginning.
    stream.SetPosition(0);
    TComponent owner(nullptr);
    // Only the region is created by hand. Its label has to be created by the reader and parented
    // to this copy.
    auto* copy = new TppRegion(&owner);
    ReadComponentFromStream(stream, copy);
    ASSERT_EQ(copy->GetObjectCount(), 1);
    auto* member = dynamic_cast<TppLabel*>(copy->GetObject(0));
    // The cast also proves that the member came back as a label and not as some other component.
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->GetCaption(), QStringLiteral("Total"));
    EXPECT_EQ(member->GetRegion(), copy);
    EXPECT_EQ(copy->GetPen()->GetStyle(), psClear);
    EXPECT_EQ(copy->GetmmMinHeight(), region->GetmmMinHeight());
}

// Every name a stored definition or a script may give a region.
TEST_F(ppRegionTest, ARegionPublishesEveryNameOfItsDefinition)
{
    // A definition refers to properties by these spellings, capital letters inside words included,
    // so a property renamed or dropped in the class fails here.
    PublishedTable::ExpectNames(
        TppRegion::ClassInfo(),
        {"Anchors", "BottomOffset", "Brush", "Caption", "Height", "KeepTogether", "Left", "MinHeight",
         "OnDrawCommandClick", "OnDrawCommandCreate", "OverFlowOffset", "ParentHeight", "ParentWidth", "Pen",
         "ReprintOnOverFlow", "ShiftRelativeTo", "Stretch", "StretchWithParent", "Top", "Transparent", "UserName",
         "Visible", "Width"});
}
