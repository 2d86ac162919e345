// Grids: layout, the current cell and the selection, scrolling, editing in
// place and column sizing, on a string grid shown on a form.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

struct GridsTest : ::testing::Test {
    UiTest::TUiApp App;
    TForm* Form = App.App().CreateForm<TForm>();
    TStringGrid* Grid = new TStringGrid(Form);

    GridsTest()
    {
        Form->SetClientSize(400, 200);
        Grid->SetParent(Form);
        Grid->SetBounds(10, 10, 300, 130);
        // These tests measure the whole client area; the bars have their own.
        Grid->SetScrollBars(ssNone);
        Grid->SetColCount(6);
        Grid->SetRowCount(10);
        for (int32_t col = 0; col < 6; ++col)
            for (int32_t row = 0; row < 10; ++row)
                Grid->SetCells(col, row, QStringLiteral("%1,%2").arg(col).arg(row));
    }

    TPoint CellCentre(int32_t col, int32_t row) const
    {
        const TRect rect = Grid->CellRect(col, row);
        return TPoint(rect.Left + rect.Width() / 2, rect.Top + rect.Height() / 2);
    }
};

// A pixel of the grid's picture at a client point (inside its border).
TColor ClientPixel(const QImage& shot, TWinControl* grid, int32_t x, int32_t y)
{
    return UiTest::PixelColor(shot, x + grid->GetNCMargins().Left, y + grid->GetNCMargins().Top);
}

} // namespace

TEST_F(GridsTest, CellsAreLaidOutFromTheFixedOnesAndScrolledCellsHaveNoRectangle)
{
    Grid->SetColWidths(0, 30);
    // Each cell is followed by a one-pixel line.
    EXPECT_EQ(Grid->CellRect(0, 0), Bounds(0, 0, 30, 24));
    EXPECT_EQ(Grid->CellRect(1, 0), Bounds(31, 0, 64, 24));
    EXPECT_EQ(Grid->CellRect(2, 2), Bounds(96, 50, 64, 24));
    EXPECT_EQ(Grid->GetVisibleRowCount(), 4);
    Grid->SetTopRow(3);
    EXPECT_TRUE(Grid->CellRect(2, 1).IsEmpty());
    EXPECT_EQ(Grid->CellRect(2, 3), Bounds(96, 25, 64, 24));
    EXPECT_EQ(Grid->CellRect(0, 0), Bounds(0, 0, 30, 24));
    struct Case {
        int32_t X, Y, Col, Row;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0, 0}, {30, 24, 0, 0}, {31, 25, 1, 3}, {100, 60, 2, 4},
                                           {299, 10, 5, 0}, {-1, 5, -1, -1}}) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        int32_t col = 0;
        int32_t row = 0;
        Grid->MouseToCell(c.X, c.Y, col, row);
        EXPECT_EQ(col, c.Col);
        EXPECT_EQ(row, c.Row);
    }
    // The top row stays within the scrolling rows.
    Grid->SetTopRow(0);
    EXPECT_EQ(Grid->GetTopRow(), 1);
    Grid->SetTopRow(99);
    EXPECT_EQ(Grid->GetTopRow(), 9);
}

TEST_F(GridsTest, CellsColsRowsAndObjectsAndTheirBounds)
{
    TStringList column;
    column.Add(QStringLiteral("a"));
    column.AddObject(QStringLiteral("b"), Form);
    Grid->SetCols(2, column);
    EXPECT_EQ(Grid->GetCells(2, 0), "a");
    EXPECT_EQ(Grid->GetCells(2, 1), "b");
    EXPECT_EQ(Grid->GetCells(2, 2), "");
    EXPECT_EQ(Grid->GetObjects(2, 1), Form);
    const auto row = Grid->GetRows(1);
    ASSERT_EQ(row->GetCount(), 6);
    EXPECT_EQ(row->GetStrings(0), "0,1");
    EXPECT_EQ(row->GetStrings(2), "b");
    EXPECT_EQ(row->GetObjects(2), Form);
    EXPECT_EQ(Grid->GetCols(5)->GetStrings(9), "5,9");
    EXPECT_THROW(Grid->GetCells(6, 0), EInvalidGridOperation);
    EXPECT_THROW(Grid->SetCells(0, -1, QString()), EInvalidGridOperation);
    EXPECT_THROW(Grid->SetFixedCols(6), EInvalidGridOperation);
    EXPECT_THROW(Grid->GetColWidths(-1), EInvalidGridOperation);
    // Shrinking keeps the current cell inside.
    Grid->SetRow(9);
    Grid->SetRowCount(4);
    EXPECT_EQ(Grid->GetRow(), 3);
}

TEST_F(GridsTest, KeysMouseAndWheelMoveTheCurrentCellAndScroll)
{
    int32_t refused = 0;
    Grid->OnSelectCell = [&](TObject*, int32_t col, int32_t, bool& allowed) {
        allowed = col != 5;
        refused += allowed ? 0 : 1;
    };
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    UiTest::Key(Qt::Key_Down);
    UiTest::Key(Qt::Key_Right);
    EXPECT_EQ(Grid->GetRow(), 2);
    EXPECT_EQ(Grid->GetCol(), 2);
    // Moving past the last row shown scrolls.
    for (int i = 0; i < 4; ++i)
        UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(Grid->GetRow(), 6);
    EXPECT_EQ(Grid->GetTopRow(), 3);
    UiTest::Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Grid->GetRow(), 9);
    UiTest::Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Grid->GetRow(), 1);
    EXPECT_EQ(Grid->GetTopRow(), 1);
    // A cell SelectCell refuses stays unselected.
    Grid->SetCol(4);
    UiTest::Key(Qt::Key_Right);
    EXPECT_EQ(Grid->GetCol(), 4);
    EXPECT_EQ(refused, 1);
    UiTest::Wheel(Grid, CellCentre(2, 2), -120);
    EXPECT_EQ(Grid->GetRow(), 2);
    // Showing column 4 scrolled column 1 away.
    EXPECT_EQ(Grid->GetLeftCol(), 2);
    EXPECT_TRUE(Grid->CellRect(1, 2).IsEmpty());
    // A click selects; a shifted click selects the range.
    UiTest::Click(Grid, CellCentre(2, 2));
    UiTest::Click(Grid, CellCentre(3, 4), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Grid->GetSelection(), (TGridRect{2, 2, 3, 4}));
    EXPECT_EQ(Grid->GetCol(), 3);
    // A click on a fixed cell moves nothing.
    UiTest::Click(Grid, CellCentre(0, 0));
    EXPECT_EQ(Grid->GetCol(), 3);
    // Row selection spans the scrolling columns.
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goRowSelect});
    Grid->SetRow(5);
    EXPECT_EQ(Grid->GetSelection(), (TGridRect{1, 5, 5, 5}));
}

TEST_F(GridsTest, EditingInPlaceWritesTheCell)
{
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goEditing, goTabs});
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    Grid->SetCol(2);
    Grid->SetRow(3);
    UiTest::TypeText(QStringLiteral("Novo"));
    ASSERT_TRUE(Grid->GetEditorMode());
    EXPECT_EQ(Grid->GetInplaceEditor()->GetBoundsRect(), Grid->CellRect(2, 3));
    EXPECT_EQ(Grid->GetCells(2, 3), "Novo");
    // Tab moves on and hides the editor; Enter opens it on the new cell.
    UiTest::Key(Qt::Key_Tab);
    EXPECT_EQ(Grid->GetCol(), 3);
    EXPECT_FALSE(Grid->GetEditorMode());
    UiTest::Key(Qt::Key_Return);
    ASSERT_TRUE(Grid->GetEditorMode());
    EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "3,3");
    UiTest::Key(Qt::Key_End);
    UiTest::TypeText(QStringLiteral("x"));
    UiTest::Key(Qt::Key_Down);
    EXPECT_EQ(Grid->GetCells(3, 3), "3,3x");
    EXPECT_EQ(Grid->GetRow(), 4);
    EXPECT_TRUE(Grid->Focused());
    // goAlwaysShowEditor keeps an editor on every cell moved to.
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goAlwaysShowEditor});
    EXPECT_TRUE(Grid->GetEditorMode());
    UiTest::Key(Qt::Key_Down);
    UiTest::Key(Qt::Key_Escape);
    ASSERT_TRUE(Grid->GetEditorMode());
    EXPECT_EQ(Grid->GetInplaceEditor()->GetText(), "3,5");
    EXPECT_TRUE(Grid->GetInplaceEditor()->Focused());
}

TEST_F(GridsTest, DraggingAColumnBorderInTheTitlesResizesIt)
{
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goColSizing});
    UiTest::ShowForm(Form);
    const TRect title = Grid->CellRect(1, 0);
    UiTest::MouseDown(Grid, TPoint(title.Right, 10));
    UiTest::MouseMove(Grid, TPoint(title.Right + 20, 10));
    UiTest::MouseUp(Grid, TPoint(title.Right + 20, 10));
    EXPECT_EQ(Grid->GetColWidths(1), 84);
    // A border among the data cells selects instead.
    UiTest::Click(Grid, TPoint(Grid->CellRect(2, 2).Right, 60));
    EXPECT_EQ(Grid->GetColWidths(2), 64);
}

TEST_F(GridsTest, PaintsTheClassicLook)
{
    int32_t drawn = 0;
    Grid->OnDrawCell = [&](TObject*, int32_t, int32_t, const TRect&, TGridDrawState) { ++drawn; };
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    Grid->SetSelection(TGridRect{1, 1, 2, 2});
    UiTest::ProcessEvents();
    EXPECT_GT(drawn, 0);
    const QImage shot = UiTest::Grab(Grid);
    UiTest::SaveScreenshot(Form, QStringLiteral("grids-string-grid"));
    // Fixed cells in the button face, selected ones highlighted, lines between.
    EXPECT_EQ(ClientPixel(shot, Grid, 50, 45), ColorToRGB(clBtnFace));
    EXPECT_EQ(ClientPixel(shot, Grid, CellCentre(2, 2).X, Grid->CellRect(2, 2).Top + 3), ColorToRGB(clHighlight));
    EXPECT_EQ(ClientPixel(shot, Grid, CellCentre(3, 4).X, Grid->CellRect(3, 4).Top + 3), ColorToRGB(clWindow));
    EXPECT_EQ(ClientPixel(shot, Grid, Grid->CellRect(3, 4).Right, CellCentre(3, 4).Y), ColorToRGB(clSilver));
}

TEST_F(GridsTest, ScrollBarsShowWhenTheCellsDoNotFit)
{
    struct Case {
        TScrollStyle Style;
        bool Horz, Vert;
        int32_t ClientWidth, ClientHeight;
    };
    for (const Case& c : std::vector<Case>{{ssNone, false, false, 296, 126},
                                           {ssHorizontal, true, false, 296, 110},
                                           {ssVertical, false, true, 280, 126},
                                           {ssBoth, true, true, 280, 110}}) {
        SCOPED_TRACE(static_cast<int>(c.Style));
        Grid->SetScrollBars(c.Style);
        EXPECT_EQ(Grid->IsScrollBarVisible(sbHorizontal), c.Horz);
        EXPECT_EQ(Grid->IsScrollBarVisible(sbVertical), c.Vert);
        EXPECT_EQ(Grid->GetClientWidth(), c.ClientWidth);
        EXPECT_EQ(Grid->GetClientHeight(), c.ClientHeight);
    }
    // The bars run over the scrolling rows and columns; the last page starts
    // where the last one shows whole.
    EXPECT_EQ(Grid->GetScrollInfo(sbVertical), (TScrollInfo{1, 9, 3, 1}));
    EXPECT_EQ(Grid->GetScrollInfo(sbHorizontal), (TScrollInfo{1, 5, 3, 1}));
    // A flat border takes a pixel a side, none takes nothing.
    Grid->SetCtl3D(false);
    EXPECT_EQ(Grid->GetClientWidth(), 282);
    Grid->SetBorderStyle(bsNone);
    EXPECT_EQ(Grid->GetClientWidth(), 284);
    // Cells that fit need no bars; one bar can bring the other.
    Grid->SetRowCount(3);
    EXPECT_FALSE(Grid->IsScrollBarVisible(sbVertical));
    Grid->SetColCount(3);
    EXPECT_FALSE(Grid->IsScrollBarVisible(sbHorizontal));
    Grid->SetRowCount(5);
    EXPECT_FALSE(Grid->IsScrollBarVisible(sbVertical));
    Grid->SetColWidths(2, 250);
    EXPECT_TRUE(Grid->IsScrollBarVisible(sbHorizontal));
    EXPECT_TRUE(Grid->IsScrollBarVisible(sbVertical));
}

TEST_F(GridsTest, ScrollBarsMoveTopRowAndLeftColAndFollowTheKeys)
{
    Grid->SetScrollBars(ssBoth);
    UiTest::ShowForm(Form);
    Grid->SetFocus();
    const auto vertBar = [&](int32_t y) { return TPoint(Grid->GetClientWidth() + 8, y); };
    // Keys that scroll move the thumb.
    UiTest::Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Grid->GetTopRow(), 7);
    EXPECT_EQ(Grid->GetScrollInfo(sbVertical).Pos, 7);
    UiTest::Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Grid->GetScrollInfo(sbVertical).Pos, 1);
    // Arrows a row, the track a page; the current cell stays.
    struct Case {
        int32_t Y;
        int32_t TopRow;
    };
    for (const Case& c : std::vector<Case>{{104, 2}, {70, 5}, {104, 6}, {104, 7}, {30, 4}, {4, 3}}) {
        SCOPED_TRACE(c.Y);
        UiTest::Click(Grid, vertBar(c.Y));
        EXPECT_EQ(Grid->GetTopRow(), c.TopRow);
    }
    EXPECT_EQ(Grid->GetRow(), 1);
    // The horizontal arrow scrolls a column.
    UiTest::Click(Grid, TPoint(Grid->GetClientWidth() - 4, Grid->GetClientHeight() + 8));
    EXPECT_EQ(Grid->GetLeftCol(), 2);
    // The thumb moves the rows when let go, or as it moves with goThumbTracking.
    const TScrollInfo info = Grid->GetScrollInfo(sbVertical);
    const int32_t track = Grid->GetClientHeight() - 2 * ScrollBarSize;
    const int32_t length = track * info.Page / (info.Max - info.Min + 1);
    const int32_t thumb = ScrollBarSize + (track - length) * (info.Pos - info.Min) / 6 + length / 2;
    UiTest::MouseDown(Grid, vertBar(thumb));
    UiTest::MouseMove(Grid, vertBar(-200));
    EXPECT_EQ(Grid->GetTopRow(), 3);
    UiTest::MouseUp(Grid, vertBar(-200));
    EXPECT_EQ(Grid->GetTopRow(), 1);
    Grid->SetOptions(Grid->GetOptions() + TGridOptions{goThumbTracking});
    UiTest::MouseDown(Grid, vertBar(ScrollBarSize + length / 2));
    UiTest::MouseMove(Grid, vertBar(500));
    EXPECT_EQ(Grid->GetTopRow(), 7);
    UiTest::MouseUp(Grid, vertBar(500));
    UiTest::SaveScreenshot(Form, QStringLiteral("grids-scroll-bars"));
}
