// The report export's renderers on small fixtures: the registry's lookup,
// a text's place in the column grid, lines, rectangles and their anchors.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/StringList.h"
#include "report/export/ppXLSRenderers.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppRichTxDrwCmd.h"

#include <gtest/gtest.h>

namespace {

// A workbook, its settings and a page of three 300-twip rows from row 10.
struct TRendering {
    // A renderer is given the plain addresses of these members, so the fixture must outlive any
    // use of a renderer prepared from it.
    TppXLSWorkbookInfo Workbook;
    TppXLSSettings Settings;
    TppXLSPage Page;
    TppXLSRow Row;

    TRendering()
    {
        // The rows end up with tops 0, 300 and 600 and indices 10, 11 and 12, so the page's rows
        // end at 900 twips. Since numbering starts at 10, a row's index can't be mistaken for its
        // position in the collection.
        for (int i = 0; i < 3; ++i) {
            TppXLSRow* row = Page.GetRows()->Add();
            row->RowIndex = 10 + i;
            row->Top = 300 * i;
            row->Height = 300;
        }
    }

    // Has to run before RenderToXLS or CreateCell, which work on these pointers. XLSRow is left
    // alone, so a test that creates cells directly sets it itself.
    void Prepare(TppXLSRenderer& aRenderer)
    {
        aRenderer.XLSPage = &Page;
        aRenderer.WorkBookInfo = &Workbook;
        aRenderer.WorkSheetInfo = Workbook.GetWorksheetInfo();
        aRenderer.XLSSettings = &Settings;
    }
};

// Fills the Draw rectangle directly, the one ppXLSScaleDrawCommandVertices otherwise computes from
// a command's position and size. Left and right are in column units, top and bottom in twips, so
// the two axes can't be compared without the font width scale.
void PlaceXlsCommand(TppDrawCommand& aCommand, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom)
{
    aCommand.SetDrawLeft(aLeft);
    aCommand.SetDrawTop(aTop);
    aCommand.SetDrawRight(aRight);
    aCommand.SetDrawBottom(aBottom);
}

// Behaves exactly like its parent and differs only in class identity, which is all the registry
// test needs to tell which of the two was chosen.
class TOtherLineRenderer : public TppXLSRendererLine {
    VELMIRA_CLASS(TOtherLineRenderer, TppXLSRendererLine)
};
VELMIRA_CLASS_INFO(TOtherLineRenderer, table) { Q_UNUSED(table); }

// The barcode commands live in a library above the export; the generic
// renderer knows them by their class name.
class TppDrawBarCode : public TppDrawCommand {
    // The name given here is what the generic renderer goes by. Renaming the class would turn the
    // barcode cases at the end into "other" commands.
    VELMIRA_CLASS(TppDrawBarCode, TppDrawCommand)
public:
    using TppDrawCommand::TppDrawCommand;
};
VELMIRA_CLASS_INFO(TppDrawBarCode, table) { Q_UNUSED(table); }

}  // namespace

// The registry is static and shared by all tests in the process, so whatever this test changes in
// it has to be put back before it ends.
TEST(ppXLSRenderers, RegistryFindsTheClassOrItsParentsRenderer)
{
    const auto textClass = TppXLSRendererManager::GetRendererClass(TppDrawVariable::ClassInfo());
    ASSERT_TRUE(textClass);
    EXPECT_EQ(textClass->RendererClass, TppXLSRendererText::ClassInfo());
    EXPECT_EQ(TppXLSRendererManager::GetRendererClass(TppDrawImage::ClassInfo())->RendererClass,
              TppXLSRendererImage::ClassInfo());
    // A command without a renderer of its own falls back to the generic one.
    EXPECT_EQ(TppXLSRendererManager::GetRendererClass(TppOutlineDrawCommand::ClassInfo())->RendererClass,
              TppXLSRendererGeneric::ClassInfo());
    // A second renderer for the same command class replaces the first.
    TppXLSRendererManager::RegisterRenderer(
        {TOtherLineRenderer::ClassInfo(), TppDrawLine::ClassInfo(), [] { return std::make_unique<TOtherLineRenderer>(); }});
    // The static lookup sees the replacement at once. The manager below is created only afterwards
    // and must therefore hand out the new class too.
    EXPECT_EQ(TppXLSRendererManager::GetRendererClass(TppDrawLine::ClassInfo())->RendererClass,
              TOtherLineRenderer::ClassInfo());
    TppXLSRendererManager manager;
    TppDrawLine line(nullptr);
    EXPECT_EQ(manager.GetRendererForDrawCommand(line)->ClassType(), TOtherLineRenderer::ClassInfo());
    // Two calls return the same pointer: the manager keeps one renderer instance per class instead
    // of making one for each command, so state set on it carries over to the next command.
    EXPECT_EQ(manager.GetRendererForDrawCommand(line), manager.GetRendererForDrawCommand(line));
    // The replacement pushed the standard line renderer out, so removing it isn't enough.
    // Registering the standard set again brings the line renderer back for this test and those
    // that follow.
    TppXLSRendererManager::UnregisterRenderer(TOtherLineRenderer::ClassInfo());
    RegisterXLSRenderers();
    std::vector<TClass> order;
    for (const TppXLSRendererClass& registered : TppXLSRendererManager::GetRendererClasses())
        order.push_back(registered.RendererClass);
    // Comparing the whole list also catches duplicates: registering the six other renderers a
    // second time must not add entries, and the line renderer must stand between image and shape
    // again.
    EXPECT_EQ(order, (std::vector<TClass>{TppXLSRendererText::ClassInfo(), TppXLSRendererRichText::ClassInfo(),
                                          TppXLSRendererRichTextLine::ClassInfo(), TppXLSRendererImage::ClassInfo(),
                                          TppXLSRendererLine::ClassInfo(), TppXLSRendererShape::ClassInfo(),
                                          TppXLSRendererGeneric::ClassInfo()}));

    // Sort keys: cells before shapes, then position, top and left.
    TppXLSRendererText text;
    TppXLSRendererLine lines;
    TppXLSSettings settings;
    line.SetTop(12);
    line.SetLeft(3);
    // The key is a letter and three right-aligned fields of eight characters: position 5, top 12,
    // left 3. The padding makes text order agree with number order; without it "12" would sort
    // before "5". The letter comes from the renderer, as the same command gets A here and B below.
    EXPECT_EQ(text.SortKey(line, 5, settings), QStringLiteral("A       5      12       3"));
    EXPECT_EQ(lines.SortKey(line, 5, settings), QStringLiteral("B       5      12       3"));
}

TEST(ppXLSRenderers, TextsTakeTheirPlaceInTheColumnGrid)
{
    // Columns are 6 x 256 = 1536 column units wide.
    const struct {
        // Left and Right are column units, Merge is the MergeAdjacentCells setting, and Column and
        // Span are the expected index and range. For example, 3100 / 1536 is just over 2, so the
        // text starts in column 2, and its width of 3000 needs two columns.
        TppTextAlignment Alignment;
        int32_t Left, Right;
        bool Merge;
        int32_t Column, Span;
    } cases[] = {
        {taLeftJustified, 0, 1536, true, 0, 1},
        {taLeftJustified, 3100, 6100, true, 2, 2},
        {taRightJustified, 1536, 3072, true, 1, 1},   // ends on a boundary: one span to its left
        {taRightJustified, 1536, 3072, false, 2, 1},
        {taCentered, 0, 4608, true, 0, 3},
        {taCentered, 0, 4608, false, 1, 3},
        {taLeftJustified, 0, 100, true, 0, 1},        // at least one column
    };
    for (const auto& c : cases) {
        TRendering rendering;
        // Without merging, the cell goes where the text is anchored while its span stays the same.
        // The centred text from 0 to 4608 has its middle at 2304, which is 1.5 columns, so column
        // 1. The right-aligned one ends at 3072, so column 2.
        rendering.Settings.SetMergeAdjacentCells(c.Merge);
        TppXLSRendererText renderer;
        rendering.Prepare(renderer);
        // A row of its own, not one of the page's three. It is new for each case, because a column
        // taken by an earlier case would push the next text to the right.
        renderer.XLSRow = &rendering.Row;
        TppDrawText text(nullptr);
        // The content must not be empty: a text with neither content nor border yields no cell,
        // and the check for a cell below would fail.
        text.SetText(QStringLiteral("x"));
        text.SetValue(QStringLiteral("x"));
        text.SetTextAlignment(c.Alignment);
        PlaceXlsCommand(text, c.Left, 0, c.Right, 250);
        TppXLSCell* cell = renderer.CreateCell(&text);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->ColumnIndex, c.Column) << c.Left << " " << c.Right << " " << int(c.Alignment);
        EXPECT_EQ(cell->ColumnRange, c.Span) << c.Left << " " << c.Right << " " << int(c.Alignment);
    }
    TRendering rendering;
    TppXLSRendererText renderer;
    rendering.Prepare(renderer);
    renderer.XLSRow = &rendering.Row;
    TppDrawText first(nullptr), second(nullptr), empty(nullptr);
    // Both texts get the same rectangle on purpose, so that they compete for column 0.
    for (TppDrawText* text : {&first, &second}) {
        text->SetValue(QStringLiteral("x"));
        text->SetText(QStringLiteral("x"));
        PlaceXlsCommand(*text, 10, 0, 1000, 400);
    }
    // 5000 / 1536 lies in column 3, which is still free. The missing cell below is thus due to the
    // empty text and not to a collision.
    PlaceXlsCommand(empty, 5000, 0, 6000, 200);
    // The order of these calls matters: whichever text comes first gets column 0, and the other
    // moves on to the next free one.
    EXPECT_EQ(renderer.CreateCell(&first)->ColumnIndex, 0);
    EXPECT_EQ(renderer.CreateCell(&second)->ColumnIndex, 1);  // the column was taken
    EXPECT_EQ(renderer.CreateCell(&empty), nullptr);           // empty, without border
    // The row has grown to the 400 twips of the two filled texts. The empty one, 200 high, leaves
    // it alone.
    EXPECT_EQ(rendering.Row.Height, 400);
}

TEST(ppXLSRenderers, LinesCollapseAndDoubleLinesAddASecond)
{
    TRendering rendering;
    TppXLSRendererLine renderer;
    rendering.Prepare(renderer);
    TppDrawLine line(nullptr);
    line.SetWeight(1);  // half weight 10 twips
    line.SetLineStyle(lsDouble);
    line.GetPen()->SetWidth(1);
    PlaceXlsCommand(line, 100, 50, 2000, 350);
    renderer.RenderToXLS(&line);
    // One double line command gives two shapes. The test stops here if they aren't there, since
    // the items are fetched by index next.
    ASSERT_EQ(rendering.Page.GetShapes()->GetCount(), 2);
    const auto& first = *static_cast<TppXLSDrawingLine*>(rendering.Page.GetShapes()->GetItems(0));
    // The top of 50 plus the half weight of 10 gives 60. The bottom takes the same value instead
    // of the command's 350, which makes the line horizontal.
    EXPECT_EQ(first.Bounds.Top, 60);
    EXPECT_EQ(first.Bounds.Bottom, 60);
    // 60 falls into the first row, which runs from 0 to 300 and has index 10. The offset Dy1 is
    // counted from that row's top, here 0.
    EXPECT_EQ(first.Row1, 10);
    EXPECT_EQ(first.Dy1, 60);
    const auto& second = *static_cast<TppXLSDrawingLine*>(rendering.Page.GetShapes()->GetItems(1));
    EXPECT_EQ(second.Bounds.Top, 60 + 80);  // moved by twice 40 twips
    // A line below the page's last row anchors to that row.
    TppDrawLine low(nullptr);
    // 2000 twips is well past 900, where the last row ends, so no row contains this line.
    PlaceXlsCommand(low, 0, 2000, 100, 2000);
    renderer.RenderToXLS(&low);
    const auto& anchored = *rendering.Page.GetShapes()->GetItems(2);
    EXPECT_EQ(anchored.Row1, 12);
    // The offset stops at the row's height, the bottom edge of row 12, and isn't the real distance
    // of 2000 - 600 = 1400 twips.
    EXPECT_EQ(anchored.Dy1, 300);
}

TEST(ppXLSRenderers, ShapesBecomeRectanglesAndOvals)
{
    TRendering rendering;
    TppXLSRendererShape renderer;
    rendering.Prepare(renderer);
    TppDrawShape square(nullptr);
    square.SetShapeType(stSquare);
    square.GetBrush()->SetColor(clWhite);  // white: no fill
    PlaceXlsCommand(square, 0, 0, 5000, 500);
    renderer.RenderToXLS(&square);
    TppDrawShape circle(nullptr);
    circle.SetShapeType(stCircle);
    circle.GetBrush()->SetColor(clRed);
    PlaceXlsCommand(circle, 0, 0, 100, 900);
    renderer.RenderToXLS(&circle);
    // With neither fill nor outline there is nothing to draw, so this command must add no shape.
    // The count of 2 below checks that.
    TppDrawShape invisible(nullptr);
    invisible.GetBrush()->SetStyle(bsClear);
    invisible.GetPen()->SetStyle(psClear);
    renderer.RenderToXLS(&invisible);
    ASSERT_EQ(rendering.Page.GetShapes()->GetCount(), 2);
    const auto* rectangle = dynamic_cast<TppXLSDrawingRectangle*>(rendering.Page.GetShapes()->GetItems(0));
    ASSERT_TRUE(rectangle);
    // A dynamic_cast to the rectangle class would also accept anything derived from it, so the
    // oval is ruled out separately.
    EXPECT_FALSE(dynamic_cast<TppXLSDrawingOval*>(rendering.Page.GetShapes()->GetItems(0)));
    EXPECT_EQ(rectangle->FillPattern, 0);
    // Squared: 500 twips high, so as wide as 500 twips in column units.
    const double scale = rendering.Workbook.GetFormatStyles()->GetDefaultFontWidthScale();
    // The shorter side decides, and the scale is column units per twip. The square shrinks in
    // width to match its height of 500, while the circle, 100 column units wide, shrinks in height
    // to 100 / scale twips. The tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(rectangle->Bounds.Right, 500 * scale, 1);
    const auto* oval = dynamic_cast<TppXLSDrawingOval*>(rendering.Page.GetShapes()->GetItems(1));
    ASSERT_TRUE(oval);
    EXPECT_EQ(oval->FillPattern, 1);
    EXPECT_TRUE(oval->RoundedCorners);
    EXPECT_NEAR(oval->Bounds.Bottom, 100 / scale, 1);
}

// Pictures: a stretched one keeps its graphic, one drawn at its own size
// becomes a bitmap of the page's look; unnamed pictures never share a name.
// A rich text drawn as a picture needs both its own kind and "other".
TEST(ppXLSRenderers, PicturesAndRichTextsAsPicturesBecomeImageShapes)
{
    TppPage page(nullptr);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(20, 10);
    const auto addImage = [&](const QString& aName, bool aStretch) {
        auto* image = new TppDrawImage(nullptr);
        image->SetWidth(10000);
        image->SetHeight(5000);
        image->SetImageName(aName);
        image->SetStretch(aStretch);
        image->GetPicture()->SetGraphic(&bitmap);
        // Puts the command into the page's list, from which the loop below fetches it by index.
        // The order of the addImage calls is therefore the order of the shapes.
        image->SetPage(&page);
        PlaceXlsCommand(*image, 0, 0, 1000, 300);
        return image;
    };
    TppDrawImage* stretched = addImage(QStringLiteral("logo"), true);
    TppDrawImage* unstretched = addImage(QStringLiteral("logo"), false);
    addImage(QString(), true);
    addImage(QString(), true);
    // Fifth in the page, so the loop over the first four never hands it to the image renderer. It
    // is there for the generic renderer's selection further down.
    auto* outline = new TppOutlineDrawCommand(nullptr);
    outline->SetPage(&page);
    // Declared after the page and so destroyed before it, as the stretched picture's shape points
    // to a graphic that belongs to a command of the page.
    TRendering rendering;
    rendering.Settings.SetExportComponents(ppAllExportComponents());
    TppXLSRendererImage images;
    rendering.Prepare(images);
    for (int32_t i = 0; i < 4; ++i)
        images.RenderToXLS(page.GetDrawCommandForIndex(i));
    TppXLSDrawingShapeCollection& shapes = *rendering.Page.GetShapes();
    ASSERT_EQ(shapes.GetCount(), 4);
    auto imageAt = [&](int32_t aIndex) { return static_cast<TppXLSDrawingImage*>(shapes.GetItems(aIndex)); };
    // Compares pointers: the shape uses the command's own graphic and not a copy.
    EXPECT_EQ(imageAt(0)->GetGraphic(), stretched->GetPicture()->GetGraphic());
    EXPECT_NE(imageAt(1)->GetGraphic(), unstretched->GetPicture()->GetGraphic());
    EXPECT_TRUE(dynamic_cast<TBitmap*>(imageAt(1)->GetGraphic()));
    EXPECT_EQ(imageAt(1)->ImageName, QStringLiteral("logo"));
    EXPECT_FALSE(imageAt(2)->ImageName.isEmpty());
    EXPECT_NE(imageAt(2)->ImageName, imageAt(3)->ImageName);
    // The generic renderer takes no outline command, nor any command of a
    // class with a renderer of its own.
    TStringList list;
    TppXLSRendererGeneric generic;
    // The settings allow all components, so nothing is left out because of its kind. The registry
    // does fall back to the generic renderer for the outline command, yet the selection still
    // skips it.
    generic.GetDrawCommandsForExport(&page, rendering.Settings, list);
    EXPECT_EQ(list.GetCount(), 0);

    struct TCase {
        TppExportComponents Components;
        int32_t Pictures;
    };
    const TCase cases[] = {{{ecRichText, ecOther}, 1}, {{ecRichText}, 0}, {{ecOther}, 0}};
    for (const TCase& c : cases) {
        TRendering richRendering;
        // This setting turns rich text from cells into a drawing, which is why erDrawing is
        // expected before Prepare has run: the answer depends on the settings passed in.
        richRendering.Settings.SetExportRTFAsBitmap(true);
        richRendering.Settings.SetExportComponents(c.Components);
        TppDrawRichText richText(nullptr);
        richText.SetWidth(20000);
        richText.SetHeight(5000);
        const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 texto}";
        richText.GetRichTextStream()->WriteBuffer(rtf.constData(), rtf.size());
        PlaceXlsCommand(richText, 0, 0, 2000, 300);
        TppXLSRendererRichText renderer;
        EXPECT_EQ(renderer.GetRendererType(richRendering.Settings), erDrawing);
        richRendering.Prepare(renderer);
        renderer.RenderToXLS(&richText);
        EXPECT_EQ(richRendering.Page.GetShapes()->GetCount(), c.Pictures);
    }
}

// Other commands become pictures when their kind is exported: barcodes as
// barcodes, everything else as "other".
TEST(ppXLSRenderers, OtherCommandsArePicturesOfTheirKind)
{
    struct TCase {
        bool BarCode;
        TppExportComponents Components;
        int32_t Pictures;
    };
    const TCase cases[] = {{true, {ecBarCode}, 1}, {true, {ecOther}, 0}, {false, {ecOther}, 1}, {false, {ecBarCode}, 0}};
    for (const TCase& c : cases) {
        TRendering rendering;
        rendering.Settings.SetExportComponents(c.Components);
        // Held through the base class, so the renderer can tell a barcode only by the class
        // information of the object itself.
        std::unique_ptr<TppDrawCommand> command = c.BarCode ? std::make_unique<TppDrawBarCode>(nullptr)
                                                            : std::make_unique<TppDrawCommand>(nullptr);
        command->SetWidth(10000);
        command->SetHeight(5000);
        PlaceXlsCommand(*command, 0, 0, 1000, 300);
        TppXLSRendererGeneric generic;
        rendering.Prepare(generic);
        generic.RenderToXLS(command.get());
        ASSERT_EQ(rendering.Page.GetShapes()->GetCount(), c.Pictures) << c.BarCode;
        // Without a shape there is no item 0 to look at.
        if (c.Pictures == 0)
            continue;
        const auto& image = *static_cast<TppXLSDrawingImage*>(rendering.Page.GetShapes()->GetItems(0));
        EXPECT_EQ(image.ImageName.size(), 36);  // a GUID without braces
        EXPECT_TRUE(image.GetGraphic());
    }
}
