// The page break: the band it stands in ends its page there and goes on at
// the top of the next; an invisible break breaks nothing; following another
// object makes it stretch; it never joins a region.

#include "PageCapture.h"

#include "report/components/ppPageBreak.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppMemo.h"
#include "report/model/ppRegion.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct TPlacedText {
    int32_t Page = -1;
    int32_t Top = 0;
};

class ppPageBreakTest : public ReportPagesTest {
protected:
    void SetUp() override
    {
        ReportPagesTest::SetUp();
        Report->GetDetailBand()->SetVisible(false);
        Title = new TppTitleBand(&Owner);
        Title->SetReport(Report);
        Title->SetPrintHeight(phDynamic);
        Title->SetmmHeight(30000);
        AddLabel(QStringLiteral("antes"), 0);
        Break = new TppPageBreak(&Owner);
        Break->SetBand(Title);
        Break->SetmmTop(10000);
        AddLabel(QStringLiteral("depois"), 20000);
    }

    void AddLabel(const QString& aCaption, int32_t aTop)
    {
        auto* label = new TppLabel(&Owner);
        label->SetBand(Title);
        label->SetCaption(aCaption);
        label->mmSetBounds(0, aTop, 40000, 5000);
    }

    // Where each label printed; the page count.
    int32_t Generate()
    {
        Placed.clear();
        return GeneratePages(*Report, [this](int32_t aPage, TppDrawCommand* aCommand) {
            if (auto* text = dynamic_cast<TppDrawText*>(aCommand))
                Placed[text->GetText()] = {aPage, text->GetTop()};
        });
    }

    TppTitleBand* Title = nullptr;
    TppPageBreak* Break = nullptr;
    std::map<QString, TPlacedText> Placed;
};

TEST_F(ppPageBreakTest, TheBandEndsItsPageAtTheBreakAndGoesOnAtTheTopOfTheNext)
{
    EXPECT_EQ(Generate(), 2);
    EXPECT_EQ(Placed[QStringLiteral("antes")].Page, 0);
    EXPECT_EQ(Placed[QStringLiteral("depois")].Page, 1);
    // The rest of the band moves up to where the page begins.
    EXPECT_LT(Placed[QStringLiteral("depois")].Top, Placed[QStringLiteral("antes")].Top + 20000);
    EXPECT_FALSE(Break->GetOverFlow());
    // A second run breaks again at the same place.
    EXPECT_EQ(Generate(), 2);
    EXPECT_EQ(Placed[QStringLiteral("depois")].Page, 1);
}

TEST_F(ppPageBreakTest, AnInvisibleBreakBreaksNothingAndForgetsABreakLeftHalfDone)
{
    Break->SetVisible(false);
    Break->SetOverFlow(true);
    EXPECT_EQ(Generate(), 1);
    EXPECT_EQ(Placed[QStringLiteral("antes")].Page, 0);
    EXPECT_EQ(Placed[QStringLiteral("depois")].Page, 0);
    EXPECT_FALSE(Break->GetOverFlow());
}

TEST_F(ppPageBreakTest, FollowingAnotherObjectMakesItStretchAndNoRegionTakesIt)
{
    EXPECT_FALSE(Break->GetStretch());
    auto* memo = new TppMemo(&Owner);
    memo->SetBand(Title);
    Break->SetShiftRelativeTo(memo);
    EXPECT_TRUE(Break->GetStretch());
    Break->SetShiftRelativeTo(nullptr);
    EXPECT_FALSE(Break->GetStretch());

    auto* region = new TppRegion(&Owner);
    region->SetBand(Title);
    Break->SetRegion(region);
    EXPECT_EQ(Break->GetRegion(), nullptr);
    EXPECT_FALSE(Break->HasColor());
    EXPECT_FALSE(Break->HasFont());
    EXPECT_TRUE(Break->GetParentWidth());
}

} // namespace
