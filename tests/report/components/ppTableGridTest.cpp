// The table grid in the designer's hands: its rows, columns and cells kept
// in step, sizing, spans and shared borders, attributes set on many cells at
// once, the master grid, hit testing, streaming and the scripting adapters.

#include "report/components/ppTableGrid.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Streams.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppUnits.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/support/PublishedTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const TppBorderPositions AllSides{bpLeft, bpTop, bpRight, bpBottom};

// Report and Grid are created with Owner as their owner and are freed with it. A test that deletes
// Grid itself must clear the pointer, as the master grid test does.
class ppTableGridTest : public ppPrinterTest {
protected:
    void SetUp() override
    {
        ppPrinterTest::SetUp();
        Report = new TppReport(&Owner);
        Report->SetUnits(utMMThousandths);
        Grid = new TppTableGrid(&Owner);
        Grid->SetBand(Report->GetDetailBand());
    }

    // Reshapes the fixture's one grid and returns it; no second grid is made. Both counts must be
    // at least 1, since the grid ignores zero and negative counts.
    TppTableGrid* NewGrid(int32_t aCols, int32_t aRows)
    {
        Grid->SetColCount(aCols);
        Grid->SetRowCount(aRows);
        return Grid;
    }

    // The row comes first here, while the steps of TSpanCase give a column and a span.
    TppTableCell* Cell(int32_t aRow, int32_t aCol) { return Grid->GetCells(aRow, aCol); }

    // Reads one row from left to right. A cell that spans reports its width in columns and each
    // cell it covers reports 0, so {3, 0, 0} is one cell over three columns.
    std::vector<int32_t> ColSpans(int32_t aRow)
    {
        std::vector<int32_t> spans;
        for (int32_t c = 0; c < Grid->GetColCount(); ++c)
            spans.push_back(Cell(aRow, c)->GetColSpan());
        return spans;
    }

    TComponent Owner{nullptr};
    TppReport* Report = nullptr;
    TppTableGrid* Grid = nullptr;
};

TEST_F(ppTableGridTest, ADroppedGridHasThreeColumnsAndOneRowOfHalfAnInch)
{
    // This call gives the grid its initial shape. Three columns of 12700 make 38100, and columns
    // and cells alike start at 0, 12700 and 25400.
    Grid->AfterDesignerCreate();
    ASSERT_EQ(Grid->GetColCount(), 3);
    ASSERT_EQ(Grid->GetRowCount(), 1);
    EXPECT_EQ(Grid->GetmmWidth(), 38100);
    EXPECT_EQ(Grid->GetmmHeight(), 12700);
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(Grid->GetCols()->GetItems(c)->GetmmWidth(), 12700);
        EXPECT_EQ(Grid->GetCols()->GetItems(c)->GetmmLeft(), c * 12700);
        EXPECT_EQ(Cell(0, c)->GetColIndex(), c);
        EXPECT_EQ(Cell(0, c)->GetmmLeft(), c * 12700);
    }
    EXPECT_EQ(Grid->GetRows()->GetItems(0)->GetCellCount(), 3);
    EXPECT_TRUE(Grid->GetRows()->GetItems(0)->GetKeepTogether());
}

TEST_F(ppTableGridTest, EveryRowHoldsOneCellPerColumnThroughAddsMovesAndRemovals)
{
    NewGrid(2, 3);
    // The cell is followed by pointer. Inserting at 0 pushes it to column 1, Add makes a fourth
    // column, and Move(1, 3) takes it to column 3, so its contents must travel with the column and
    // not be rebuilt.
    TppTableCell* moving = Cell(1, 0);
    Grid->GetCols()->Insert(0);
    Grid->GetCols()->Add();
    Grid->GetCols()->Move(1, 3);
    EXPECT_EQ(Cell(1, 3), moving);
    // The inserted row makes four, and the count of 2 below then cuts the last two. Removing
    // column 0 leaves three columns, which the surviving rows must match in cells.
    Grid->GetRows()->Insert(1);
    Grid->GetCols()->Remove(0);
    Grid->SetRowCount(2);
    ASSERT_EQ(Grid->GetColCount(), 3);
    ASSERT_EQ(Grid->GetRowCount(), 2);
    for (int32_t r = 0; r < 2; ++r)
        EXPECT_EQ(Grid->GetRows()->GetItems(r)->GetCellCount(), 3);
    // Moves with an index out of range and counts of zero are ignored.
    Grid->GetRows()->Move(0, 5);
    Grid->GetCols()->Move(-1, 0);
    Grid->SetColCount(0);
    Grid->SetRowCount(-2);
    EXPECT_EQ(Grid->GetColCount(), 3);
    EXPECT_EQ(Grid->GetRowCount(), 2);
    // Removing what is not there is the collections' error, and changes nothing.
    for (const int32_t index : {-1, 3})
        EXPECT_THROW(Grid->GetCols()->Remove(index), EListError) << index;
    // With two rows left the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside.
    for (const int32_t index : {-1, 2})
        EXPECT_THROW(Grid->GetRows()->Remove(index), EListError) << index;
    EXPECT_EQ(Grid->GetColCount(), 3);
    EXPECT_EQ(Grid->GetRowCount(), 2);
}

TEST_F(ppTableGridTest, WideningSpreadsEvenlyAndWhatDivisionDropsIsLost)
{
    NewGrid(3, 1);
    // Ten units over three columns give 10 / 3 = 3 each, so every column becomes 12703. Their sum
    // is 38109, one unit short of the width asked for.
    Grid->SetmmWidth(Grid->GetmmWidth() + 10);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(Grid->GetCols()->GetItems(c)->GetmmWidth(), 12703);
}

TEST_F(ppTableGridTest, AColumnPastThePrintableWidthShrinksTheGridBackNeverAColumnBelowThreePixels)
{
    const int32_t printable = Report->GetPrintableWidth();
    // The default width is set before the columns are made, so that new columns take it and three
    // of them about fill the printable width.
    Grid->SetmmDefaultColWidth(printable / 3);
    NewGrid(3, 1);
    // Four pixels is just above the minimum of three, so a shrink shared out by proportion alone
    // could push this column below it.
    Grid->GetCols()->GetItems(0)->SetmmWidth(ppToMMThousandths(4, utScreenPixels));
    // Two thirds of the printable width, four pixels and another third come to more than fits, so
    // adding the column forces the shrink.
    Grid->GetCols()->Add();
    EXPECT_LE(Grid->GetmmLeft() + Grid->GetmmWidth(), printable);
    EXPECT_GE(Grid->GetCols()->GetItems(0)->GetmmWidth(), ppToMMThousandths(3, utScreenPixels));
}

TEST_F(ppTableGridTest, RowKindsAreTheLeadingHeaderRunAndTheTrailingFooterRun)
{
    NewGrid(1, 6);
    // Counting stops at the first row of another kind. From the top the header run ends at row 1,
    // so the header in row 2 is not counted; from the bottom the footer run ends at row 4, so the
    // footer in row 3 is not either. Rows 1 to 4 all fall in the detail range.
    const TppTableRowType kinds[] = {rtHeader, rtDetail, rtHeader, rtFooter, rtDetail, rtFooter};
    for (int32_t r = 0; r < 6; ++r)
        Grid->GetRows()->GetItems(r)->SetRowType(kinds[r]);
    const TppTableRows& rows = *Grid->GetRows();
    EXPECT_EQ(rows.GetHeaderCount(), 1);
    EXPECT_EQ(rows.GetFooterCount(), 1);
    EXPECT_EQ(rows.GetDetailIndexFirst(), 1);
    EXPECT_EQ(rows.GetDetailIndexLast(), 4);
    EXPECT_EQ(rows.GetFooterIndexFirst(), 5);
    // A hidden row adds nothing to the height of its section, so the header height falls from
    // 12700 to 0 while the footer keeps its own.
    Grid->GetRows()->GetItems(0)->SetVisible(false);
    EXPECT_EQ(rows.GetHeaderHeight(), 0);
    EXPECT_EQ(rows.GetFooterHeight(), 12700);
    // A footer row never stretches; a header or footer turns the grid's
    // stretching on.
    TppTableRow* footer = Grid->GetRows()->GetItems(5);
    footer->SetStretch(true);
    EXPECT_FALSE(footer->GetStretch());
    EXPECT_TRUE(Grid->GetStretch());
}

// Steps run in order on a row whose cells all have span 1, and Expected is compared with the whole
// row, so a case also checks the cells it did not touch.
struct TSpanCase {
    const char* Name;
    int32_t Cols;
    std::vector<std::pair<int32_t, int32_t>> Steps;  // (column, span) in row 0
    std::vector<int32_t> Expected;
};

TEST_F(ppTableGridTest, ColumnSpansCoverReleaseAndRefuseAsTheLayoutAllows)
{
    // A span that does not fit is refused whole, not shortened: column 1 with span 3 would end
    // past column 2, so the row stays {1, 1, 1}. In the last case (2, 2) first gives {1, 1, 2, 0};
    // then (0, 3) covers column 2, whose own span is undone, and column 3 comes back with span 1.
    const TSpanCase cases[] = {
        {"covering the row", 3, {{0, 3}}, {3, 0, 0}},
        {"too wide for the grid", 3, {{0, 4}}, {1, 1, 1}},
        {"a covered cell refuses", 3, {{0, 3}, {1, 2}}, {3, 0, 0}},
        {"uncovering", 3, {{0, 3}, {0, 1}}, {1, 1, 1}},
        {"from the middle", 3, {{1, 2}}, {1, 2, 0}},
        {"past the last column", 3, {{1, 3}}, {1, 1, 1}},
        {"releasing a span on the way", 4, {{2, 2}, {0, 3}}, {3, 0, 0, 1}},
    };
    for (const TSpanCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->SetRowCount(1);
        // Cases share one grid, so each starts by undoing the last. The loop stops at one column
        // because the grid does not go down to none through its count; the remaining cell is then
        // set back to span 1 before new columns are added.
        while (Grid->GetColCount() > 1)
            Grid->GetCols()->Remove(Grid->GetColCount() - 1);
        for (int32_t i = 0; i < Grid->GetColCount(); ++i)
            Cell(0, i)->SetColSpan(1);
        Grid->SetColCount(c.Cols);
        for (const auto& [col, span] : c.Steps)
            Cell(0, col)->SetColSpan(span);
        EXPECT_EQ(ColSpans(0), c.Expected);
    }
}

TEST_F(ppTableGridTest, ASpanningCellCoversTheAreaAndItsOwnerIsFoundFromAnyCoveredCell)
{
    NewGrid(3, 3);
    // Two columns and two rows of 12700 make the area 25400 each way. The row span is set second
    // and takes in cell (1, 1) as well, because the cell is already two columns wide.
    Cell(0, 0)->SetColSpan(2);
    Cell(0, 0)->SetRowSpan(2);
    EXPECT_EQ(Cell(0, 0)->GetmmWidth(), 25400);
    EXPECT_EQ(Cell(0, 0)->GetmmHeight(), 25400);
    EXPECT_EQ(Cell(1, 1)->GetSpanOwner(), Cell(0, 0));
    // Covered cells are marked by direction: the one below has a row span of 0, the one to the
    // right a column span of 0.
    EXPECT_EQ(Cell(1, 0)->GetRowSpan(), 0);
    EXPECT_EQ(Cell(0, 1)->GetColSpan(), 0);
    EXPECT_EQ(Cell(0, 1)->GetmmWidth(), 0);
    // Three pixels inside cell (1, 1), which is covered, so the hit must resolve to the cell that
    // owns the area.
    const int32_t x = Grid->GetCols()->GetItems(1)->GetspLeft() + 3;
    const int32_t y = Grid->GetRows()->GetItems(1)->GetspTop() + 3;
    EXPECT_EQ(Grid->GetCellAtPos(x, y), Cell(0, 0));
    // Shortening the span has to release the whole second row, including cell (1, 1), which was
    // covered both ways.
    Cell(0, 0)->SetRowSpan(1);
    EXPECT_EQ(Cell(1, 0)->GetRowSpan(), 1);
    EXPECT_EQ(Cell(1, 1)->GetColSpan(), 1);
}

TEST_F(ppTableGridTest, ASideTurnedOffTurnsOffTheFacingSideOfItsNeighbourOnly)
{
    NewGrid(3, 3);
    TppBorder* border = Cell(1, 1)->GetBorder();
    // Only bpRight is left out. The edge is shared with cell (1, 2), which therefore loses bpLeft;
    // the other three neighbours share edges that are still on.
    border->SetBorderPositions(TppBorderPositions{bpLeft, bpTop, bpBottom});
    EXPECT_EQ(Cell(1, 2)->GetBorder()->GetBorderPositions(), (TppBorderPositions{bpTop, bpRight, bpBottom}));
    EXPECT_EQ(Cell(1, 0)->GetBorder()->GetBorderPositions(), AllSides);
    EXPECT_EQ(Cell(0, 1)->GetBorder()->GetBorderPositions(), AllSides);
    EXPECT_EQ(Cell(2, 1)->GetBorder()->GetBorderPositions(), AllSides);
    // Turning the side on again must also reach across the edge, or the neighbour would keep its
    // left side missing.
    border->SetBorderPositions(TppBorderPositions{bpLeft, bpTop, bpRight, bpBottom});
    EXPECT_EQ(Cell(1, 2)->GetBorder()->GetBorderPositions(), AllSides);
}

TEST_F(ppTableGridTest, ANewCellIsTransparentPaddedAndFramedOnAllSides)
{
    NewGrid(1, 1);
    TppTableCell* cell = Cell(0, 0);
    EXPECT_EQ(cell->GetColSpan(), 1);
    EXPECT_EQ(cell->GetRowSpan(), 1);
    // The padding is four screen pixels converted with the vertical printer resolution, so the
    // expected value is computed the same way and not written as a number.
    EXPECT_EQ(cell->GetmmPadding(), ppToMMThousandths(4, utScreenPixels, pprtVertical));
    EXPECT_TRUE(cell->GetAlignChildren());
    EXPECT_TRUE(cell->GetBorder()->GetVisible());
    EXPECT_EQ(cell->GetBorder()->GetWeight(), 1.0f);
    EXPECT_EQ(cell->GetBorder()->GetBorderPositions(), AllSides);
    EXPECT_TRUE(cell->GetTransparent());
    TppGradient gradient(nullptr);
    gradient.SetStyle(gsHorizontal);
    // Setting a gradient that has a style also makes the brush solid, and a cell with a solid
    // brush no longer counts as transparent.
    cell->SetGradient(&gradient);
    EXPECT_EQ(cell->GetBrush()->GetStyle(), bsSolid);
    EXPECT_FALSE(cell->GetTransparent());
}

TEST_F(ppTableGridTest, ALabelDroppedIntoACellFillsThePaddedWidthAtThePaddedTopLeft)
{
    NewGrid(2, 2);
    TppTableCell* cell = Cell(1, 1);
    auto* label = new TppLabel(&Owner);
    // Auto size and the small bounds are set so that AddObject has something to replace: the cell
    // switches auto size off, anchors the label left and right, and gives it new bounds.
    label->SetAutoSize(true);
    label->mmSetBounds(0, 0, 5000, 4000);
    cell->AddObject(label);
    const int32_t pad = cell->GetmmPadding();
    EXPECT_FALSE(label->GetAutoSize());
    EXPECT_EQ(label->GetAnchors(), (TppAnchors{atLeft, atRight}));
    EXPECT_EQ(label->GetmmLeft(), cell->GetmmLeft() + pad);
    EXPECT_EQ(label->GetmmTop(), cell->GetmmTop() + pad);
    // The padding is taken off on both sides. The same rule gives 30000 - 2 * pad once the column
    // is widened.
    EXPECT_EQ(label->GetmmWidth(), cell->GetmmWidth() - 2 * pad);
    // Widening the column takes the label along.
    Grid->GetCols()->GetItems(1)->SetmmWidth(30000);
    EXPECT_EQ(label->GetmmWidth(), 30000 - 2 * pad);
}

TEST_F(ppTableGridTest, AttributesOfARowColumnOrGridReachEveryCellTheyCover)
{
    NewGrid(3, 2);
    // The attributes object writes through to the cells: changing its brush changes the brush of
    // each cell in row 1, and row 0 is left alone.
    TppTableCellAttributes* row = Grid->GetRows()->GetItems(1)->GetCellAttributes();
    row->GetBrush()->SetColor(clYellow);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(Cell(1, c)->GetBrush()->GetColor(), clYellow);
    EXPECT_NE(Cell(0, 0)->GetBrush()->GetColor(), clYellow);
    // The column's attributes cut across both rows. The value is in the report's units, which
    // SetUp made thousandths of a millimetre, so it reads back as 2000.
    Grid->GetCols()->GetItems(2)->GetCellAttributes()->SetPadding(2000);
    EXPECT_EQ(Cell(0, 2)->GetmmPadding(), 2000);
    EXPECT_EQ(Cell(1, 2)->GetmmPadding(), 2000);
    Grid->GetCellAttributes()->GetBorder()->SetColor(clRed);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(Cell(r, c)->GetBorder()->GetColor(), clRed);
}

// What the designer reads and writes by name as "Border" or "Gradient" of a
// grid or a row is that of all its cells.
TEST_F(ppTableGridTest, BorderAndGradientOfAGridOrRowByNameAreThoseOfItsCells)
{
    NewGrid(2, 2);
    TppTableRow* row = Grid->GetRows()->GetItems(1);
    // The adapters are looked up by class and match property names without regard to case, as the
    // mixed spellings below rely on.
    const TraRTTI* rows = TraRTTIClassRegistry::GetRTTIClass(TppTableRow::ClassInfo());
    const TraRTTI* grids = TraRTTIClassRegistry::GetRTTIClass(TppTableGrid::ClassInfo());
    ASSERT_TRUE(rows && grids);
    EXPECT_TRUE(rows->IsValidPropName(row, QStringLiteral("Gradient")));
    EXPECT_TRUE(grids->IsValidPropName(Grid, QStringLiteral("border")));
    TppGradient gradient(nullptr);
    gradient.SetStartColor(clRed);
    gradient.SetStyle(gsVertical);
    // The value is passed as a plain object pointer, and its settings are copied to the cells of
    // this row only. Cell (0, c) keeps gsNone.
    ASSERT_TRUE(rows->SetPropValue(row, QStringLiteral("gradient"), TraValue(static_cast<TObject*>(&gradient))));
    for (int32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(Cell(1, c)->GetGradient()->GetStyle(), gsVertical);
        // A gradient needs a solid brush: the cell is opaque now.
        EXPECT_EQ(Cell(1, c)->GetBrush()->GetStyle(), bsSolid);
        EXPECT_FALSE(Cell(1, c)->GetTransparent());
        EXPECT_EQ(Cell(0, c)->GetGradient()->GetStyle(), gsNone);
    }
    TppBorder border(nullptr);
    // Starting from an existing cell's border leaves the colour as the only difference that is
    // written back.
    border.Assign(Cell(0, 0)->GetBorder());
    border.SetColor(clBlue);
    ASSERT_TRUE(grids->SetPropValue(Grid, QStringLiteral("Border"), TraValue(static_cast<TObject*>(&border))));
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 2; ++c)
            EXPECT_EQ(Cell(r, c)->GetBorder()->GetColor(), clBlue);
    TObject* read = nullptr;
    // Reading returns the border object of the grid's own attributes, not one belonging to a cell,
    // and that object has to carry the colour just written.
    ASSERT_TRUE(grids->GetPropValue(Grid, QStringLiteral("Border"), &read));
    EXPECT_EQ(read, Grid->GetCellAttributes()->GetBorder());
    EXPECT_EQ(Grid->GetCellAttributes()->GetBorder()->GetColor(), clBlue);
}

TEST_F(ppTableGridTest, AHiddenColumnKeepsItsWidthInTheDesignerOnly)
{
    NewGrid(3, 1);
    // The third column still starts at 2 * 12700 = 25400, so the hidden one goes on taking up its
    // room in the layout.
    Grid->GetCols()->GetItems(1)->SetVisible(false);
    EXPECT_EQ(Grid->GetCols()->GetItems(1)->GetmmWidth(), 12700);
    EXPECT_EQ(Cell(0, 2)->GetmmLeft(), 25400);
}

TEST_F(ppTableGridTest, AFollowingGridTakesItsMastersColumnsAndNeverFormsALoop)
{
    NewGrid(2, 1);
    // The width is changed before the other grid starts to follow, so the first check covers the
    // initial copy; the later change to column 1 covers updates passed on afterwards.
    Grid->GetCols()->GetItems(0)->SetmmWidth(30000);
    auto* follower = new TppTableGrid(&Owner);
    follower->SetBand(Report->GetDetailBand());
    follower->SetMasterGrid(Grid);
    ASSERT_EQ(follower->GetColCount(), 2);
    EXPECT_EQ(follower->GetCols()->GetItems(0)->GetmmWidth(), 30000);
    Grid->GetCols()->GetItems(1)->SetmmWidth(20000);
    EXPECT_EQ(follower->GetCols()->GetItems(1)->GetmmWidth(), 20000);
    // The follower already depends on Grid, so this would close a loop. The request is dropped and
    // Grid stays without a master.
    Grid->SetMasterGrid(follower);
    EXPECT_EQ(Grid->GetMasterGrid(), nullptr);
    // A refused master leaves the previous one in place, so the follower still has Grid here and
    // not null.
    follower->SetMasterGrid(follower);
    EXPECT_EQ(follower->GetMasterGrid(), Grid);
    // Deleting the master must clear the follower's pointer to it, or that pointer would dangle.
    // The columns already taken over stay.
    delete Grid;
    Grid = nullptr;
    EXPECT_EQ(follower->GetMasterGrid(), nullptr);
    EXPECT_EQ(follower->GetColCount(), 2);
}

// The corner stands for the grid itself, the top strip for the column
// below the point, the left strip for the row beside it, the rest for the
// cell.
TEST_F(ppTableGridTest, TheTopAndLeftStripsSelectTheGridColumnsAndRows)
{
    NewGrid(3, 2);
    const int32_t left = Grid->GetspLeft();
    const int32_t top = Grid->GetspTop();
    // The offset of three pixels puts each point well inside its column or row, away from the
    // borders.
    const int32_t column1 = Grid->GetCols()->GetItems(1)->GetspLeft() + 3;
    const int32_t column2 = Grid->GetCols()->GetItems(2)->GetspLeft() + 3;
    const int32_t row1 = Grid->GetRows()->GetItems(1)->GetspTop() + 3;
    // A null result is the answer both for the corner and for a point in the top strip beyond the
    // last column. The strips are probed up to offset 5, which still belongs to them.
    const struct {
        const char* Where;
        int32_t X, Y;
        TObject* Expected;
    } cases[] = {
        {"corner", left + 3, top + 3, nullptr},
        {"corner's edge", left + 5, top + 5, nullptr},
        {"top strip", column1, top + 3, Grid->GetCols()->GetItems(1)},
        {"top strip's last row", column2, top + 5, Grid->GetCols()->GetItems(2)},
        {"top strip right of the columns", Grid->GetspLeft() + Grid->GetspWidth() + 10, top + 3, nullptr},
        {"left strip", left + 3, row1, Grid->GetRows()->GetItems(1)},
        {"cell", column2, row1, Cell(1, 2)},
    };
    // The expected objects are of three unrelated kinds, so the pointers are compared as their
    // common base TObject.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<TObject*>(Grid->GetObjectAtPos(c.X, c.Y)), c.Expected) << c.Where;
}

TEST_F(ppTableGridTest, ACellWithoutSidesComesBackWithoutSidesAndInvisible)
{
    NewGrid(1, 1);
    TppTableCell* cell = Cell(0, 0);
    // A new cell has all four sides, so an empty set differs from the default and has to survive
    // streaming. If it were left out of the stream, the copy would come back fully framed.
    cell->GetBorder()->SetBorderPositions(TppBorderPositions{});
    cell->SetmmPadding(3000);
    TMemoryStream stream;
    WriteComponentToStream(stream, cell);
    // Writing leaves the position at the end, so the stream is rewound before it is read.
    stream.SetPosition(0);
    TppTableCell copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    EXPECT_TRUE(copy.GetBorder()->GetBorderPositions().Empty());
    EXPECT_FALSE(copy.GetBorder()->GetVisible());
    EXPECT_EQ(copy.GetmmPadding(), 3000);
}

// The page record: the container's 20 bytes, then the row cursor; the
// bytes no field uses are zero, and a cursor read from a damaged record
// stays inside the grid.
TEST_F(ppTableGridTest, ThePageRecordIsTheContainersWithTheRowCursorAndZerosBetween)
{
    NewGrid(2, 3);
    // Room for two records of 24 bytes, 20 for the container and 4 for the row cursor; record 1
    // starts at byte 24. Filling with 0xFF exposes any byte the save skips, since it would not
    // read as zero.
    TBytesStream stream(QByteArray(48, char(0xFF)));
    Grid->SetCacheStream(&stream);
    Grid->SetCacheCount(1);
    Grid->SetCachePosition(0);
    Grid->SetOverFlow(true);
    Grid->SaveToCache(1);
    QByteArray record = stream.GetBytes().mid(24, 24);
    ASSERT_EQ(record.size(), 24);
    // Bytes 3, 10 and 11 belong to no field. Bytes 20 to 23 are the cursor, which is still 0 here.
    // Byte 8 holds the overflow flag.
    for (const int i : {3, 10, 11, 20, 21, 22, 23})
        EXPECT_EQ(record[i], 0) << i;
    EXPECT_EQ(record[8], 1);

    // The flag is cleared first, so that the true seen after the restore can only have come from
    // the record.
    Grid->SetOverFlow(false);
    // The cursor is stored low byte first, so 2 in byte 20 alone reads as row 2.
    record[20] = 2;
    stream.SetPosition(24);
    stream.WriteBuffer(record.constData(), record.size());
    Grid->RestoreFromCache(1);
    EXPECT_TRUE(Grid->GetOverFlow());
    EXPECT_EQ(Grid->GetRowIndex(), 2);
    // The top byte turns the cursor into 0x7F000002, about two thousand million, in a grid of
    // three rows. The restore must bring it down to the row count at most.
    record[23] = 0x7F;
    stream.SetPosition(24);
    stream.WriteBuffer(record.constData(), record.size());
    Grid->RestoreFromCache(1);
    EXPECT_LE(Grid->GetRowIndex(), Grid->GetRowCount());
    // The stream is a local and Grid outlives it, so it is detached before the test ends.
    Grid->SetCacheStream(nullptr);
}

TEST_F(ppTableGridTest, ScriptsReachRowsColumnsAndCellsByIndex)
{
    NewGrid(2, 2);
    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(TppTableGrid::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    auto params = adapter->GetParams(QStringLiteral("cells"));
    ASSERT_NE(params, nullptr);
    int32_t row = 1, col = 0;
    TObject* cell = nullptr;
    // The parameters hold pointers to these locals: the call reads row and col through them and
    // writes the result to cell. Changing row later therefore changes the next call without
    // building the list again.
    params->CreateValuePointer(0, &row);
    params->CreateValuePointer(1, &col);
    params->CreateValuePointer(2, &cell);
    ASSERT_TRUE(adapter->CallMethod(Grid, QStringLiteral("Cells"), true, params.get()));
    EXPECT_EQ(cell, Cell(1, 0));

    const TraRTTI* rows = TraRTTIClassRegistry::GetRTTIClass(TppTableRows::ClassInfo());
    ASSERT_NE(rows, nullptr);
    TraValue count;
    ASSERT_TRUE(rows->GetPropValue(Grid->GetRows(), QStringLiteral("Count"), &count));
    EXPECT_EQ(count.AsOrdinal(), 2);
    auto add = rows->GetParams(QStringLiteral("Add"));
    TObject* added = nullptr;
    // Add takes no arguments, so its first slot is the result: the new row, which is appended at
    // index 2.
    add->CreateValuePointer(0, &added);
    ASSERT_TRUE(rows->CallMethod(Grid->GetRows(), QStringLiteral("Add"), false, add.get()));
    EXPECT_EQ(Grid->GetRowCount(), 3);
    EXPECT_EQ(added, Grid->GetRows()->GetItems(2));

    // Indexes outside the lists raise the lists' error.
    row = 7;
    EXPECT_THROW(adapter->CallMethod(Grid, QStringLiteral("Cells"), true, params.get()), EListError);
    const TraRTTI* cols = TraRTTIClassRegistry::GetRTTIClass(TppTableColumns::ClassInfo());
    ASSERT_NE(cols, nullptr);
    auto items = cols->GetParams(QString());
    int32_t index = 9;
    TObject* column = nullptr;
    items->CreateValuePointer(0, &index);
    items->CreateValuePointer(1, &column);
    EXPECT_THROW(cols->CallMethod(Grid->GetCols(), QString(), true, items.get()), EListError);
    index = 1;
    // The same parameter list serves again after the failed call, now with an index that exists.
    ASSERT_TRUE(cols->CallMethod(Grid->GetCols(), QString(), true, items.get()));
    EXPECT_EQ(column, Grid->GetCols()->GetItems(1));
}

} // namespace

// An aligned cell whose components print nothing leaves the position where
// its generation began: at its row's position, one padding lower when the
// row continues from the page before. A cell that prints goes below its
// content.
TEST_F(ppTableGridTest, AnAlignedCellThatPrintsNothingLeavesThePositionWhereItBegan)
{
    NewGrid(1, 1);
    Report->SetEnableProcessMessages(false);
    Report->GetDetailBand()->SetPrintHeight(phDynamic);
    TppTableRow* row = Grid->GetRows()->GetItems(0);
    row->SetStretch(true);
    row->SetKeepTogether(false);
    TppTableCell* cell = Cell(0, 0);
    cell->SetmmPadding(1500);
    ASSERT_TRUE(cell->GetAlignChildren());
    auto* label = new TppLabel(&Owner);
    label->SetCaption(QStringLiteral("Item 1"));
    cell->AddObject(label);
    Grid->Init();
    constexpr int32_t rowTop = 20000;
    // The second case begins one padding of 1500 lower because the row continues. For a printing
    // cell the exact end depends on the label's height, so the 0 only selects the looser check
    // that it lies below the row's top.
    const struct {
        bool Continues;
        bool Prints;
        int32_t Expected; // 0: below where it began
    } cases[] = {{false, false, rowTop}, {true, false, rowTop + 1500}, {false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "continues " << c.Continues << " prints " << c.Prints);
        label->SetVisible(c.Prints);
        // From 20000 to 270000 there is ample room, so the row never runs out of space, which
        // would end generation in another state.
        Grid->SetCurrentPosition(rowTop);
        Grid->SetPageBottom(270000);
        // One row serves all cases, so what the last generation left is reset before the overflow
        // flag is set. The flag must be in place before BeforePrint and Generate, since it decides
        // whether the row continues.
        row->ResetObjectGeneration();
        row->SetOverFlow(c.Continues);
        row->BeforePrint();
        row->Generate();
        ASSERT_EQ(row->Continues(), c.Continues);
        ASSERT_FALSE(row->GetOutOfSpace());
        if (c.Expected != 0)
            EXPECT_EQ(cell->GetCurrentPosition(), c.Expected);
        else
            EXPECT_GT(cell->GetCurrentPosition(), rowTop);
    }
}

namespace {

// Publishes the handler an attributes object's OnChange is bound to by name.
class TAttributesListener : public TComponent {
    VELMIRA_CLASS(TAttributesListener, TComponent)

public:
    using TComponent::TComponent;
    // Keeps each sender in order, so a test can check both how often the handler was called and by
    // whom.
    void Changed(TObject* Sender) { Senders.push_back(Sender); }
    std::vector<TObject*> Senders;
};

} // namespace

// Publishing the method under its name is what lets MethodAddress find it below; a plain member
// function could not be bound by name.
VELMIRA_CLASS_INFO(TAttributesListener, table)
{
    table.Method("Changed", &TAttributesListener::Changed);
}

// The attributes' OnChange is published: bound by name, it hears each
// change while the attributes are active, naming the property, and
// nothing while they are not.
TEST_F(ppTableGridTest, CellAttributesTellTheirChangesToAHandlerBoundByName)
{
    PublishedTable::ExpectNames(TppTableCellAttributes::ClassInfo(),
                                {"AlignChildren", "Border", "Brush", "ColSpan", "Gradient", "Padding",
                                 "RowSpan", "Transparent", "OnChange"});
    // Declared before the attributes and so destroyed after them, which keeps the bound handler's
    // object alive as long as they exist.
    TAttributesListener listener(nullptr);
    TppTableCellAttributes attributes;
    SetMethodProp(&attributes, "OnChange",
                  TMethod{&listener, listener.MethodAddress(QStringLiteral("Changed"))});
    EXPECT_EQ(GetMethodProp(&attributes, "OnChange").Name(), QStringLiteral("Changed"));
    const struct {
        bool Active;
        size_t Heard;
    } cases[] = {{false, 0}, {true, 1}};
    // The inactive pass runs first and hears nothing, though the span does change. The span goes
    // up by one in each pass, so the active pass is a real change too and not a repeat of the same
    // value.
    for (const auto& c : cases) {
        listener.Senders.clear();
        attributes.SetActive(c.Active);
        attributes.SetColSpan(attributes.GetColSpan() + 1);
        EXPECT_EQ(listener.Senders.size(), c.Heard) << c.Active;
    }
    // The list still holds the senders of the active pass, and the one sender is the attributes
    // object itself, which then names the property that changed.
    EXPECT_EQ(listener.Senders, std::vector<TObject*>{&attributes});
    EXPECT_EQ(attributes.GetUpdatePropName(), QStringLiteral("ColSpan"));
}
