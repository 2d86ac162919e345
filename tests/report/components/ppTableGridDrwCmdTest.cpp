// The table cell's draw command and its renderers: borders centred on the
// edges between cells, covered cells drawing nothing anywhere, the flat
// fill of a selected cell, and what PDF and rich text receive.

#include "report/components/ppTableGrid.h"
#include "report/components/ppTableGridDrwCmd.h"

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Streams.h"
#include "report/engine/ppReport.h"
#include "report/export/ppFormatStyles.h"
#include "report/export/ppRTFObject.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppGraphicsContext.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppUnits.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Layout is held in thousandths of a millimetre while the screen tests probe pixels. At the
// context's scale of 1.0, a position of SP(10) lands on pixel 10.
int32_t SP(int32_t n)
{
    return ppToMMThousandths(static_cast<float>(n), utScreenPixels);
}

// Takes its bounds in thousandths of a millimetre. All four sides are framed and visible, so a
// test that expects nothing drawn has to suppress a border that is really there.
std::unique_ptr<TppDrawTableGridCell> CellCommand(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    auto command = std::make_unique<TppDrawTableGridCell>(nullptr);
    command->SetLeft(aLeft);
    command->SetTop(aTop);
    command->SetWidth(aWidth);
    command->SetHeight(aHeight);
    command->GetBorder()->SetWeight(1);
    command->GetBorder()->SetBorderPositions(TppBorderPositions{bpLeft, bpTop, bpRight, bpBottom});
    command->GetBorder()->SetVisible(true);
    return command;
}

// Bitmap must stay declared before Context: members are initialised in that order, and Context is
// built on the bitmap's canvas. The white ground lets an untouched pixel be told from a drawn one.
struct TScreen {
    TScreen() : Bitmap(100, 100), Context(Bitmap.GetCanvas(), 1.0)
    {
        Bitmap.GetCanvas()->FillSolidRect({0, 0, 100, 100}, clWhite);
    }
    void Render(TppDrawCommand* aCommand)
    {
        // The manager picks the renderer from the command's class, so the tests that use this call
        // ppRegisterTableGridDrawCommand first.
        TppGraphicsRendererManager::CreateInstance(aCommand)->Draw(aCommand, &Context);
    }
    TColor Pixel(int32_t x, int32_t y) { return Bitmap.GetCanvas()->GetPixel(x, y); }
    TBitmap Bitmap;
    TppGraphicsContextScreen Context;
};

using ppTableGridDrwCmdTest = ppPrinterTest;

TEST_F(ppTableGridDrwCmdTest, ABorderBetweenTwoCellsIsCentredOnTheirCommonEdge)
{
    TComponent owner(nullptr);
    TppReport report(&owner);
    auto* grid = new TppTableGrid(&owner);
    grid->SetBand(report.GetDetailBand());
    grid->SetColCount(2);
    grid->SetRowCount(1);
    // A weight that halves to zero would make the shifted and unshifted edges equal, hence the
    // assertion that follows.
    const int32_t half = grid->GetCells(0, 0)->GetBorder()->GetMMWeight() / 2;
    ASSERT_GT(half, 0);
    TppDrawTableGridCell left(nullptr), right(nullptr);
    for (int32_t c = 0; c < 2; ++c) {
        TppTableCell* cell = grid->GetCells(0, c);
        // The cells take 10000 to 22700 and 22700 to 35400, so their common edge is 22700.
        cell->SetPrintPosRect(TppRect{10000 + c * 12700, 5000, 10000 + (c + 1) * 12700, 17700});
        cell->PropertiesToDrawCommand(c == 0 ? &left : &right);
    }
    EXPECT_EQ(left.GetLeft(), 10000);
    EXPECT_EQ(left.GetTop(), 5000);
    // Only the inner edges move, each by half a line weight into the other cell, so both borders
    // fall on the same line. The outer edges stay at 10000 and 35400.
    EXPECT_EQ(left.GetLeft() + left.GetWidth(), 22700 + half);
    EXPECT_EQ(right.GetLeft(), 22700 - half);
    EXPECT_EQ(right.GetLeft() + right.GetWidth(), 35400);
    EXPECT_EQ(left.GetHeight(), 12700);
    EXPECT_EQ(right.GetColIndex(), 1);
}

TEST_F(ppTableGridDrwCmdTest, ACoveredCellDrawsNothingAndASelectedCellIsFlatInactiveCaption)
{
    ppRegisterTableGridDrawCommand();
    TScreen covered;
    auto command = CellCommand(SP(10), SP(10), SP(50), SP(30));
    command->GetBrush()->SetColor(clRed);
    command->GetBrush()->SetStyle(bsSolid);
    // A column span of 0 marks a cell covered by another. The solid red brush and the black border
    // would both show if it were drawn.
    command->SetColSpan(0);
    covered.Render(command.get());
    // The cell takes pixels 10 to 60 across and 10 to 40 down, so (30, 20) is inside it and (10,
    // 20) on its left border.
    EXPECT_EQ(covered.Pixel(30, 20), clWhite);
    EXPECT_EQ(covered.Pixel(10, 20), clWhite);

    TScreen plain;
    // The same command with a span of 1 is the control: it shows that the white pixels above came
    // from the span alone.
    command->SetColSpan(1);
    plain.Render(command.get());
    EXPECT_EQ(plain.Pixel(30, 20), clRed);
    EXPECT_EQ(plain.Pixel(10, 20), clBlack);

    TScreen selected;
    // The gradient is set so that selection has something to override. Two heights are probed, 20
    // and 38, because a vertical gradient would differ between them.
    command->GetGradient()->SetStyle(gsVertical);
    command->SetSelected(true);
    selected.Render(command.get());
    EXPECT_EQ(selected.Pixel(30, 20), ColorToRGB(clGradientInactiveCaption));
    EXPECT_EQ(selected.Pixel(30, 38), ColorToRGB(clGradientInactiveCaption));
}

TEST_F(ppTableGridDrwCmdTest, InPdfAClearPenAndClearBrushDrawNotEvenTheBorder)
{
    ppRegisterTableGridDrawCommand();
    auto command = CellCommand(10000, 10000, 20000, 8000);
    command->GetPen()->SetStyle(psClear);
    command->GetBrush()->SetStyle(bsClear);
    TppPDFSettings settings;
    TMemoryStream stream;
    TppPDFRendererTableCell renderer;
    renderer.SetReferences(&stream, &settings, nullptr, 842);
    renderer.SetDrawCommand(command.get());
    renderer.RenderToPDF();
    EXPECT_EQ(stream.GetSize(), 0);
    // Only the pen changes and the brush stays clear, so the pen alone is enough to bring output
    // back.
    command->GetPen()->SetStyle(psSolid);
    renderer.RenderToPDF();
    EXPECT_GT(stream.GetSize(), 0);
}

TEST_F(ppTableGridDrwCmdTest, RichTextHasCellsOnlyWithTablesExportedAndSomethingToShow)
{
    ppRegisterTableGridDrawCommand();
    auto command = CellCommand(10000, 10000, 20000, 8000);
    command->GetBrush()->SetStyle(bsClear);
    TppRTFSettings settings;
    TppColorTable colors;
    TppFontTable fonts;
    TppRTFObject object;
    object.SetDrawCommand(command.get());
    // Each call uses a fresh stream and renderer, so the size returned is the output of that call
    // only. The colour and font tables are shared by all calls.
    const auto render = [&] {
        TMemoryStream stream;
        TppRTFRendererTableCell renderer;
        renderer.SetDocStream(&stream);
        renderer.SetColorTable(&colors);
        renderer.SetFontTable(&fonts);
        renderer.SetRTFSettings(&settings);
        renderer.SetRTFObject(&object);
        renderer.RenderToRTF();
        return stream.GetSize();
    };
    settings.SetExportComponents(TppExportComponents{ecText, ecLine, ecShape});
    EXPECT_EQ(render(), 0);
    settings.SetExportComponents(TppExportComponents{ecTable});
    EXPECT_GT(render(), 0);
    EXPECT_EQ(settings.GetExportComponents(), TppExportComponents{ecTable});
    // The brush is already clear, so without sides the cell has nothing to show, even though
    // tables are still exported.
    command->GetBorder()->SetBorderPositions(TppBorderPositions{});
    EXPECT_EQ(render(), 0);
}

TEST_F(ppTableGridDrwCmdTest, TheCommandComparesAndCopiesItsPlaceInTheGrid)
{
    auto a = CellCommand(0, 0, 100, 100);
    // Values set here reach the copy through Assign; changing the selection afterwards shows that
    // it takes part in the comparison too.
    a->SetRowIndex(2);
    a->SetColSpan(3);
    TppDrawTableGridCell b(nullptr);
    b.Assign(a.get());
    EXPECT_TRUE(b.EqualTo(a.get()));
    b.SetSelected(true);
    EXPECT_FALSE(b.EqualTo(a.get()));
}

} // namespace
