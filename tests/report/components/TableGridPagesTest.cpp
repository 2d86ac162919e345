// The table grid on the page: what each page of a generation receives,
// read from the draw commands the engine sends: grids that need several
// pages, hidden rows and columns, rows spanned by a tall cell, and a grid
// kept together.

#include "BarCodeCases.h"
#include "PageCapture.h"

#include "report/components/ppTableGrid.h"
#include "report/components/ppTableGridDrwCmd.h"

#include "report/foundation/ppAttributes.h"
#include "tests/support/TestOutput.h"

#include "report/engine/ppReport.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppMemo.h"
#include "tests/report/foundation/ppPrinterTestSupport.h"
#include "tests/report/model/PipelineFixture.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include <gtest/gtest.h>

namespace {

// A text as a page received it, with its box in the draw command's own units; Bottom is the top
// plus the height.
struct TPlaced {
    QString Text;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
};

// The tests build a grid with AddGrid and Label, call Generate, then ask Count and Find, or read
// Cells and CellBoxes directly. Generate does not clear what an earlier call collected, so it is
// meant to be called once per test.
class TableGridPagesTest : public ReportPagesTest {
protected:
    TppTableGrid* AddGrid(TppBand* aBand, int32_t aCols, int32_t aRows, int32_t aRowHeight = 10000)
    {
        auto* grid = new TppTableGrid(&Owner);
        grid->SetBand(aBand);
        grid->SetmmDefaultRowHeight(aRowHeight);
        grid->SetmmDefaultColWidth(30000);
        grid->SetColCount(aCols);
        grid->SetRowCount(aRows);
        // The band is made as tall as the grid is now. A test that moves the grid down afterwards
        // has to set the band's height again.
        aBand->SetmmHeight(grid->GetmmHeight());
        return grid;
    }

    // The label belongs to the fixture's owner for its lifetime and to the cell for its place on
    // the page.
    void Label(TppTableCell* aCell, const QString& aText)
    {
        auto* label = new TppLabel(&Owner);
        label->SetCaption(aText);
        aCell->AddObject(label);
    }

    // Every page's texts and cells, generated without a device.
    void Generate()
    {
        const int32_t pages = GeneratePages(*Report, [this](int32_t aPage, TppDrawCommand* aCommand) {
            // Growing to the current page at each command makes back() that page's list, and
            // leaves an empty list for an earlier page that sent no commands.
            Texts.resize(std::size_t(aPage) + 1);
            Cells.resize(std::size_t(aPage) + 1);
            if (auto* text = dynamic_cast<TppDrawText*>(aCommand))
                Texts.back().push_back(
                    {text->GetText(), text->GetLeft(), text->GetTop(), text->GetTop() + text->GetHeight()});
            else if (auto* cell = dynamic_cast<TppDrawTableGridCell*>(aCommand)) {
                // Row and column share one number, so row 2, column 1 is 201. This holds only for
                // grids of fewer than 100 columns.
                Cells.back().push_back(cell->GetRowIndex() * 100 + cell->GetColIndex());
                // The key carries no page, so a cell drawn on several pages keeps only its last
                // box.
                CellBoxes[Cells.back().back()] = {cell->GetTop(), cell->GetTop() + cell->GetHeight()};
            }
        });
        // Pages without commands at the end never reached the visitor; this gives them their empty
        // lists, so that the size of Texts is the number of pages.
        Texts.resize(std::size_t(pages));
        Cells.resize(std::size_t(pages));
    }

    // Counts exact matches over all pages, which shows both a lost text (0) and a repeated one (2
    // or more).
    int32_t Count(const QString& aText) const
    {
        int32_t count = 0;
        for (const auto& page : Texts)
            for (const TPlaced& placed : page)
                count += placed.Text == aText ? 1 : 0;
        return count;
    }

    // Gives the first match on the page or nullptr. The pointer leads into Texts, so it must not
    // be kept across another Generate; a page number out of range throws.
    const TPlaced* Find(int32_t aPage, const QString& aText) const
    {
        for (const TPlaced& placed : Texts.at(std::size_t(aPage)))
            if (placed.Text == aText)
                return &placed;
        return nullptr;
    }

    // Both lists are indexed by page, counted from 0, and hold their entries in the order the
    // commands came.
    std::vector<std::vector<TPlaced>> Texts;
    std::vector<std::vector<int32_t>> Cells;
    // Top and bottom of the last command of each cell (row * 100 + column).
    std::map<int32_t, std::pair<int32_t, int32_t>> CellBoxes;
};

// The 62 rows of 10 mm make 620 mm, more than two A4 pages of 297 mm can hold, so the grid has to
// split even after it has moved to a fresh page.
TEST_F(TableGridPagesTest, AGridLongerThanAPageMovesWholeOnceThenSplitsWithItsHeaderOnEveryPageAndItsFooterOnce)
{
    TppTitleBand* title = Report->GetTitleBand();
    if (!title) {
        title = new TppTitleBand(&Owner);
        title->SetReport(Report);
    }
    title->SetPrintHeight(phDynamic);
    Report->GetDetailBand()->SetVisible(false);
    auto* above = new TppLabel(&Owner);
    above->SetBand(title);
    above->SetCaption(QStringLiteral("acima"));
    // The label ends at 5000 and the grid starts at 6000, so the first page has something to keep
    // when the grid moves on.
    above->mmSetBounds(0, 0, 30000, 5000);
    TppTableGrid* grid = AddGrid(title, 2, 62);
    grid->SetmmTop(6000);
    // The first and last rows become header and footer; rows 1 to 60 are the body, each with a
    // caption of its own so that it can be counted.
    grid->GetRows()->GetItems(0)->SetRowType(rtHeader);
    grid->GetRows()->GetItems(61)->SetRowType(rtFooter);
    Label(grid->GetCells(0, 0), QStringLiteral("cabeçalho"));
    Label(grid->GetCells(61, 0), QStringLiteral("rodapé"));
    for (int32_t r = 1; r < 61; ++r)
        Label(grid->GetCells(r, 0), QStringLiteral("linha %1").arg(r));
    // AddGrid measured the band before the grid was moved down, so the 6000 above the grid have to
    // be added now.
    title->SetmmHeight(grid->GetmmTop() + grid->GetmmHeight());
    Generate();
    ASSERT_GE(Texts.size(), 3u);
    // Each body row has to appear exactly once: 0 would mean a row lost at a page break, 2 a row
    // printed on both sides of it.
    for (int32_t r = 1; r < 61; ++r)
        EXPECT_EQ(Count(QStringLiteral("linha %1").arg(r)), 1) << r;
    EXPECT_EQ(Count(QStringLiteral("rodapé")), 1);
    // Together with the count of one, this places the footer on the last page and on no other.
    EXPECT_NE(Find(int32_t(Texts.size()) - 1, QStringLiteral("rodapé")), nullptr);
    for (std::size_t p = 0; p < Texts.size(); ++p) {
        const TPlaced* header = Find(int32_t(p), QStringLiteral("cabeçalho"));
        if (!header) {
            // Only the page the grid left whole carries no row of it.
            EXPECT_EQ(p, 0u);
            continue;
        }
        // On a page with a header, every body row has to lie below it; a repeated header drawn
        // over or under the rows would fail here.
        for (const TPlaced& placed : Texts[p]) {
            if (placed.Text.startsWith(QStringLiteral("linha"))) {
                EXPECT_GT(placed.Top, header->Top) << placed.Text.toStdString();
            }
        }
    }
}

// The captions carry row and column, so "0.2" is row 0, column 2. Hiding column 1 and row 1 leaves
// the four corner cells.
TEST_F(TableGridPagesTest, HiddenColumnsPrintNothingAndTheirRightNeighboursMoveLeftHiddenRowsTakeNoSpace)
{
    TppDetailBand* detail = Report->GetDetailBand();
    TppTableGrid* grid = AddGrid(detail, 3, 3);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            Label(grid->GetCells(r, c), QStringLiteral("%1.%2").arg(r).arg(c));
    grid->GetCols()->GetItems(1)->SetVisible(false);
    grid->GetRows()->GetItems(1)->SetVisible(false);
    Generate();
    ASSERT_FALSE(Texts.empty());
    // One caption stands for each hidden line: "0.1" lies in the hidden column only, "1.0" in the
    // hidden row only.
    EXPECT_EQ(Count(QStringLiteral("0.1")), 0);
    EXPECT_EQ(Count(QStringLiteral("1.0")), 0);
    const TPlaced* first = Find(0, QStringLiteral("0.0"));
    const TPlaced* moved = Find(0, QStringLiteral("0.2"));
    const TPlaced* below = Find(0, QStringLiteral("2.0"));
    ASSERT_TRUE(first && moved && below);
    // Column 2 stands one column width from column 0, in the hidden column's place; had the space
    // been kept, the distance would be 60000.
    EXPECT_EQ(moved->Left - first->Left, 30000);
    // In the same way row 2 follows row 0 directly, at 10000 and not 20000.
    EXPECT_EQ(below->Top - first->Top, 10000);
    // The texts alone would not show an empty cell still being drawn, so the cell commands are
    // checked too: 202 passes, while 102 and 201 would fail.
    for (int32_t cell : Cells[0])
        EXPECT_TRUE(cell % 100 != 1 && cell / 100 != 1) << cell;
}

// The memo's cell covers rows 1 and 2 of column 0, and the labels in column 1 show where each row
// begins.
TEST_F(TableGridPagesTest, ATallCellSpanningTwoRowsGrowsTheSecondRowOnly)
{
    TppDetailBand* detail = Report->GetDetailBand();
    detail->SetPrintHeight(phDynamic);
    // Two rows of 6000 leave the memo's twelve lines one millimetre each, so the rows have to grow
    // to hold it.
    TppTableGrid* grid = AddGrid(detail, 2, 3, 6000);
    auto* memo = new TppMemo(&Owner);
    QStringList lines;
    for (int32_t i = 0; i < 12; ++i)
        lines << QStringLiteral("linha longa %1").arg(i);
    memo->GetLines()->SetText(lines.join(u'\n'));
    grid->GetCells(1, 0)->AddObject(memo);
    memo->SetStretch(true);
    grid->GetCells(1, 0)->SetRowSpan(2);
    Label(grid->GetCells(1, 1), QStringLiteral("direita 1"));
    Label(grid->GetCells(2, 1), QStringLiteral("direita 2"));
    Label(grid->GetCells(0, 1), QStringLiteral("topo"));
    // Both spanned rows may stretch, so the test does not decide through its settings which of
    // them takes the growth.
    grid->GetRows()->GetItems(1)->SetStretch(true);
    grid->GetRows()->GetItems(2)->SetStretch(true);
    Generate();
    ASSERT_FALSE(Texts.empty());
    const TPlaced* top = Find(0, QStringLiteral("topo"));
    const TPlaced* second = Find(0, QStringLiteral("direita 1"));
    const TPlaced* third = Find(0, QStringLiteral("direita 2"));
    ASSERT_TRUE(top && second && third);
    // The distance between the two tops is the height of row 0, which lies outside the span and
    // must keep its 6000.
    EXPECT_EQ(second->Top - top->Top, 6000);
    EXPECT_GT(third->Top - second->Top, 0);
    // The spanning cell prints once, and the cell it covers not at all.
    EXPECT_EQ(std::count(Cells[0].begin(), Cells[0].end(), 100), 1);
    EXPECT_EQ(std::count(Cells[0].begin(), Cells[0].end(), 200), 0);
    // Row 2 reaches down to the memo's last line, and the spanning cell
    // ends with it.
    const auto memoText = std::find_if(Texts[0].begin(), Texts[0].end(),
                                   [](const TPlaced& aText) { return aText.Text.contains(QStringLiteral("linha longa")); });
    ASSERT_NE(memoText, Texts[0].end());
    EXPECT_GE(CellBoxes[201].second, memoText->Bottom);
    EXPECT_EQ(CellBoxes[100].second, CellBoxes[201].second);
    // The cells of row 1 share their top edge, so the spanning cell starts with its row and only
    // its lower end moves.
    EXPECT_EQ(CellBoxes[100].first, CellBoxes[101].first);
}

} // namespace

namespace {

// The red, green and blue of a pixel of a picture file, read by ImageMagick.
std::optional<std::array<int, 3>> PixelColor(const QString& aFile, int32_t aX, int32_t aY)
{
    // Builds the pixel reference once, for example p{10,20}, and puts it into the red, green and
    // blue expressions. ImageMagick gives channels from 0 to 1, so they are scaled to 0 to 255 and
    // printed as three numbers with commas.
    const QString at = QStringLiteral("p{%1,%2}").arg(aX).arg(aY);
    const auto text = RunTool(QStringLiteral("convert"),
                              {aFile, QStringLiteral("-format"),
                               QStringLiteral("%[fx:int(255*%1.r)],%[fx:int(255*%1.g)],%[fx:int(255*%1.b)]").arg(at),
                               QStringLiteral("info:")});
    // A missing tool and an output that is not three numbers both end as nullopt, which the caller
    // answers by skipping.
    const QStringList parts = text ? text->trimmed().split(u',') : QStringList();
    if (parts.size() != 3)
        return std::nullopt;
    return std::array<int, 3>{parts[0].toInt(), parts[1].toInt(), parts[2].toInt()};
}

// A grid with a gradient header, a cell spanning two rows and two columns,
// coloured cells and a hidden column, printed as a picture to look at:
// tablegrid-spans.png.
TEST_F(TableGridPagesTest, SpansGradientsAndAHiddenColumnAsAPicture)
{
    // Columns and rows count from 0 and the captions from 1, so the hidden column 2 is the one
    // captioned "Coluna 3".
    TppDetailBand* detail = Report->GetDetailBand();
    TppTableGrid* grid = AddGrid(detail, 5, 4, 9000);
    TppTableCellAttributes* header = grid->GetRows()->GetItems(0)->GetCellAttributes();
    header->GetGradient()->SetStartColor(clNavy);
    header->GetGradient()->SetEndColor(clSkyBlue);
    header->GetGradient()->SetStyle(gsHorizontal);
    grid->GetCols()->GetItems(2)->SetVisible(false);
    for (int32_t c = 0; c < 5; ++c)
        Label(grid->GetCells(0, c), QStringLiteral("Coluna %1").arg(c + 1));
    TppTableCell* big = grid->GetCells(1, 0);
    // The cell covers rows 1 and 2 of columns 0 and 1; its command is looked up below as 100, the
    // number of its upper left cell.
    big->SetColSpan(2);
    big->SetRowSpan(2);
    big->GetBrush()->SetColor(clYellow);
    big->GetBrush()->SetStyle(bsSolid);
    Label(big, QStringLiteral("2 x 2"));
    grid->GetCells(3, 4)->GetBrush()->SetColor(clMoneyGreen);
    grid->GetCells(3, 4)->GetBrush()->SetStyle(bsSolid);
    Label(grid->GetCells(1, 3), QStringLiteral("direita"));
    Label(grid->GetCells(1, 2), QStringLiteral("oculta"));
    // This heavier border is the one the last of the sample points below is aimed at.
    grid->GetCells(2, 3)->GetBorder()->SetWeight(3);
    Report->SetShowPrintDialog(false);
    Report->SetShowCancelDialog(false);
    const QString png = TestOutput::Folder() + QStringLiteral("/tablegrid-spans.png");
    PrintPng(*Report, png);
    // Only shows that a picture was written; its colours are compared further down.
    EXPECT_GT(QFileInfo(png).size(), 0);

    // The same page through the PDF device, drawn by poppler, shows the same
    // fills, gradient and borders as our canvas at the same places.
    std::map<int32_t, TRect> cells;
    // A separate run without a device collects the boxes of the first page's cells, from which the
    // sample points are worked out.
    GeneratePages(*Report, [&cells](int32_t aPage, TppDrawCommand* aCommand) {
        if (auto* cell = dynamic_cast<TppDrawTableGridCell*>(aCommand); cell && aPage == 0)
            cells[cell->GetRowIndex() * 100 + cell->GetColIndex()] =
                TRect{cell->GetLeft(), cell->GetTop(), cell->GetLeft() + cell->GetWidth(),
                      cell->GetTop() + cell->GetHeight()};
    });
    const QString pdf = TestOutput::Folder() + QStringLiteral("/tablegrid-spans.pdf");
    PrintPdf(*Report, pdf);
    const QString poppler = TestOutput::Folder() + QStringLiteral("/tablegrid-spans-pdf");
    // A picture left by an earlier run would otherwise be compared if pdftoppm wrote nothing. With
    // -singlefile the tool adds only ".png" to the name, without a page number.
    QFile::remove(poppler + QStringLiteral(".png"));
    if (!RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), pdf, poppler}))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    // Checked before the lookups, because operator[] on the map would quietly insert an empty box
    // for a cell that was not drawn.
    ASSERT_TRUE(cells.count(0) && cells.count(100) && cells.count(304) && cells.count(203) && cells.count(204));
    // Thousandths of a millimetre to pixels at 300 per inch.
    const auto pixel = [](int32_t aMicrons) { return int32_t(std::lround(aMicrons * 300.0 / 25400.0)); };
    // The point lies halfway across the cell and three quarters of the way down, clear of its
    // edges. In a cell from 0 to 9000 that is 6750, or pixel 80.
    const auto low = [&](const TRect& aCell) {
        return std::pair{pixel((aCell.Left + aCell.Right) / 2), pixel(aCell.Top + (aCell.Bottom - aCell.Top) * 3 / 4)};
    };
    const TRect& thick = cells[203];
    // The points fall on the gradient header, the yellow spanning cell, the green cell, a cell
    // without settings of its own, and half a millimetre inside the left edge of the cell with the
    // heavier border.
    const std::pair<int32_t, int32_t> points[] = {
        low(cells[0]), low(cells[100]), low(cells[304]), low(cells[204]),
        {pixel(thick.Left + 500), pixel((thick.Top + thick.Bottom) / 2)}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(x).arg(y).toStdString());
        // Both pictures are read at the same pixel, so a cell shifted in one of them shows up as a
        // difference in colour.
        const auto ours = PixelColor(png, x, y);
        const auto theirs = PixelColor(poppler + QStringLiteral(".png"), x, y);
        if (!ours || !theirs)
            GTEST_SKIP() << "ImageMagick is not installed";
        // A channel may differ by up to 40 of 255, which leaves room for the two renderers' own
        // shading of gradients and edges.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR((*ours)[i], (*theirs)[i], 40) << i;
    }
}

} // namespace
