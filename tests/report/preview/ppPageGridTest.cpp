// The page grid: rows and columns from the pages' screen sizes and the
// separation, cells of pages and of positions, scaled measures, and what a
// viewport shows.

#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/preview/ppPageGrid.h"
#include "report/preview/ppViewr.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A page of that many screen pixels at 96 pixels per inch.
std::unique_ptr<TppPage> PixelPage(int32_t aPageNo, int32_t aWidth, int32_t aHeight)
{
    // The page gets no owner, so the unique_ptr alone decides how long it lives.
    auto page = std::make_unique<TppPage>(nullptr);
    page->SetAbsolutePageNo(aPageNo);
    auto thousandths = [](int32_t aPixels) {
        // Pixels become thousandths of a millimetre, at 0.03937 inch per millimetre. Rounding up
        // keeps a truncating way back from losing a pixel: 800 pixels are 211667.09, kept as
        // 211668; 211667 would be only 799.9997 pixels.
        return static_cast<int32_t>(std::ceil(aPixels * 1000.0 / (0.03937 * 96)));
    };
    page->GetPageDef()->SetmmWidth(thousandths(aWidth));
    page->GetPageDef()->SetmmHeight(thousandths(aHeight));
    // A size that does not come back exactly is told here, at the helper, before it can show up as
    // a puzzling row height or column width in a grid test.
    EXPECT_EQ(page->GetPageDef()->GetspWidth(), aWidth);
    EXPECT_EQ(page->GetPageDef()->GetspHeight(), aHeight);
    return page;
}

// The members are built in this order and destroyed in reverse: the application comes before the
// viewer, and the viewer before the grid that keeps its address. The grid takes the page
// separation from that viewer, so a test changes it there.
struct ppPageGridTest : ::testing::Test {
    UiTest::TUiApp Ui;
    TppViewer Viewer{nullptr};
    TppPageGrid Grid{nullptr, &Viewer};

    void Add(int32_t aPageNo, int32_t aWidth = 800, int32_t aHeight = 900)
    {
        // The page is a temporary that dies at the end of the statement, so the grid has to
        // measure it during the call; each later question is answered without the page.
        Grid.AddPage(PixelPage(aPageNo, aWidth, aHeight).get());
    }
};

} // namespace

// Rows count from 1. The separation of 2 is added to each row after the first: row 2 is 900 + 2 =
// 902 high and starts at 900, so the sheet ends at 900 + 902 = 1802.
TEST_F(ppPageGridTest, ContinuousRowsStackWithTheSeparation)
{
    Grid.SetPageDisplay(pdContinuous);
    Add(1);
    Add(2);
    ASSERT_EQ(Grid.GetRows().GetCount(), 2);
    EXPECT_EQ(Grid.GetRows()[1].Height, 900);
    EXPECT_EQ(Grid.GetRows()[1].Top, 0);
    EXPECT_EQ(Grid.GetRows()[2].Height, 902);
    EXPECT_EQ(Grid.GetRows()[2].Top, 900);
    EXPECT_EQ(Grid.GetWidth(), 800);
    EXPECT_EQ(Grid.GetHeight(), 1802);
    EXPECT_EQ(Grid.GetPageCount(), 2);
    // Below the last row is the last row; left of everything column 1.
    EXPECT_EQ(Grid.GetPageInfo(-50, 99999).RowNo, 2);
    EXPECT_EQ(Grid.GetPageInfo(-50, 99999).PageNo, 2);
    EXPECT_EQ(Grid.GetPageInfo(-50, 10).ColumnNo, 1);
}

// Rows of different heights: every point of the sheet, and the edges of
// each row, lie in the row whose top and bottom enclose them.
TEST_F(ppPageGridTest, EachPointDownTheSheetLiesInItsOwnRow)
{
    Grid.SetPageDisplay(pdContinuous);
    // With 2 added after the first row the tops are 0, 900, 1202, 2404, 2856, 3758 and 3837, so no
    // single row height divides the sheet and each row has to be looked up by its own edges.
    const int32_t heights[] = {900, 300, 1200, 450, 900, 77, 640};
    for (int32_t i = 0; i < 7; ++i)
        Add(i + 1, 800, heights[i]);
    ASSERT_EQ(Grid.GetRows().GetCount(), 7);
    for (int32_t row = 1; row <= 7; ++row) {
        const int32_t top = Grid.ScaledRowTop(row);
        const int32_t bottom = Grid.ScaledRowBottom(row);
        // The bottom is taken as the first point past the row, where the next one begins, hence
        // bottom - 1 as the last point tried.
        for (const int32_t y : {top, (top + bottom) / 2, bottom - 1})
            EXPECT_EQ(Grid.GetPageInfo(10, y).RowNo, row) << "y " << y;
    }
    // Points above the first row and below the last are answered with the nearest row, not with
    // none.
    EXPECT_EQ(Grid.GetPageInfo(10, -40).RowNo, 1);
    EXPECT_EQ(Grid.GetPageInfo(10, Grid.ScaledRowBottom(7) + 40).RowNo, 7);
}

TEST_F(ppPageGridTest, TwoUpPutsEvenPagesInTheSecondColumnAsWideAsTheWidestPlusTheSeparation)
{
    Grid.SetPageDisplay(pdContinuousTwoUp);
    Add(1);
    Add(2, 700);
    Add(3);
    Add(4, 820);
    const TppPageInfo third = Grid.GetPageInfo(3);
    EXPECT_EQ(third.RowNo, 2);
    EXPECT_EQ(third.ColumnNo, 1);
    const TppPageInfo fourth = Grid.GetPageInfo(4);
    EXPECT_EQ(fourth.RowNo, 2);
    EXPECT_EQ(fourth.ColumnNo, 2);
    // The wider of pages 2 and 4 counts: max(700, 820) + 2 = 822. Column 1 is 800 wide without a
    // separation, which gives 800 + 822 = 1622 in all.
    EXPECT_EQ(Grid.GetColumns()[2].Width, 822);
    EXPECT_EQ(Grid.GetColumns()[2].Left, 800);
    EXPECT_EQ(Grid.GetWidth(), 1622);
}

// No page is added here: the cell follows from the display and the page number alone. In an Info
// the first value is the page, the third the row and the fourth the column; the second counts
// pairs in the two-up displays and pages in the others. Page 0 is answered as page 1.
TEST_F(ppPageGridTest, PageCellsAndTheirEdgeCases)
{
    struct TCase {
        TppPageDisplayType Display;
        int32_t PageNo;
        TppPageInfo Info;
    };
    const std::vector<TCase> cases = {
        {pdContinuous, 0, {1, 1, 1, 1}},       {pdContinuous, 7, {7, 7, 7, 1}},
        {pdContinuousTwoUp, 1, {1, 1, 1, 1}},  {pdContinuousTwoUp, 4, {4, 2, 2, 2}},
        {pdContinuousTwoUp, 5, {5, 3, 3, 1}},  {pdTwoUp, 4, {4, 2, 1, 2}},
        {pdSingle, 9, {9, 9, 1, 1}},
    };
    for (const TCase& c : cases) {
        Grid.SetPageDisplay(c.Display);
        EXPECT_EQ(Grid.GetPageInfo(c.PageNo), c.Info) << int(c.Display) << " page " << c.PageNo;
    }
}

TEST_F(ppPageGridTest, WithoutUseScaleTheScaledMeasuresAreTheUnscaledOnes)
{
    Grid.SetPageDisplay(pdContinuous);
    Add(1);
    Add(2);
    // Halved, the height is 1802 / 2 = 901, and the second row starts at 450 and is 902 / 2 = 451
    // high.
    Grid.SetScale(0.5);
    EXPECT_EQ(Grid.GetHeight(), 901);
    EXPECT_EQ(Grid.GetWidth(), 400);
    EXPECT_EQ(Grid.ScaledRowTop(2), 450);
    EXPECT_EQ(Grid.ScaledRowHeight(2), 451);
    Grid.SetUseScale(false);
    EXPECT_EQ(Grid.GetHeight(), 1802);
    EXPECT_EQ(Grid.ScaledRowTop(2), 900);
    EXPECT_EQ(Grid.ScaledColumnWidth(1), 800);
    // The separation and the page sizes always take the stored scale.
    Viewer.SetPageSeparation(10);
    // UseScale is still off here, yet the separation comes out as 10 * 0.5 = 5.
    EXPECT_EQ(Grid.ScaledPageSeparation(), 5);
}

TEST_F(ppPageGridTest, ASingleModeGridTakesOnePageAndAViewportListsWhatItShows)
{
    Grid.SetPageDisplay(pdSingle);
    Add(1);
    Add(2);
    // The second page is refused: in the single display the grid holds one page at a time.
    EXPECT_EQ(Grid.GetPageCount(), 1);

    TppPageGrid continuous(nullptr, &Viewer);
    continuous.SetPageDisplay(pdContinuousTwoUp);
    for (int32_t pageNo = 1; pageNo <= 5; ++pageNo)
        continuous.AddPage(PixelPage(pageNo, 800, 900).get());
    TppScreenInfo screen;
    // The view covers 950 to 1950 down the sheet. Row 1 ends at 900 and is missed; rows 2 (900 to
    // 1802) and 3 (from 1802) are met, and a width of 2000 takes in both columns.
    continuous.GetScreenInfo(0, 950, 2000, 1000, screen);
    EXPECT_EQ(screen.RowsViewed, 2);
    EXPECT_EQ(screen.ColumnsViewed, 2);
    // Row 3 holds page 5 alone.
    EXPECT_EQ(screen.PagesViewed, (std::vector<int32_t>{3, 4, 5}));
    TppScreenInfo same = screen;
    // A new position alone is no change of screen, while a new size is one.
    same.PosY = 10;
    EXPECT_FALSE(same.ChangeScreen(screen));
    same.Width = 10;
    EXPECT_TRUE(same.ChangeScreen(screen));
}

TEST_F(ppPageGridTest, ClearingFromAPageCutsTheRowsFromItsRow)
{
    Grid.SetPageDisplay(pdContinuous);
    for (int32_t pageNo = 1; pageNo <= 4; ++pageNo)
        Add(pageNo);
    // Page 3 sits in row 3, so rows 3 and 4 go and the height falls back to 900 + 902.
    Grid.ClearFromPageNo(3);
    EXPECT_EQ(Grid.GetRows().GetCount(), 2);
    EXPECT_EQ(Grid.GetPageCount(), 2);
    EXPECT_EQ(Grid.GetHeight(), 1802);
}
