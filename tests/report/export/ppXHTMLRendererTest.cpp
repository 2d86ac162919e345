// The web export's renderers one command at a time: pixels at the scale,
// the renderer found for a class, pictures of lines, shapes, pictures and
// borders with their reuse rules, the text layout (alignments, memos,
// justified and tabbed lines, rotated text, fonts drawn as pictures) and
// the image directory read back from a folder.

#include "XhtmlTestSupport.h"
#include "XlsTestSupport.h"

#include "platform/graphics/FontEngine.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "report/export/ppXHTMLRendererText.h"
#include "report/export/ppXHTMLRenderers.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileUtils.h"
#include "report/foundation/ppPlainText.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A command of a kind no renderer serves: it draws itself.
class TppXhtmlDrawStamp : public TppDrawCommand {
    VELMIRA_CLASS(TppXhtmlDrawStamp, TppDrawCommand)
public:
    using TppDrawCommand::TppDrawCommand;
    // The picture is drawn on a fresh 40 by 40 metafile at each call, and the caller owns the
    // result. The ellipse keeps 2 units from each edge.
    std::unique_ptr<TMetafile> AsMetaFile() override
    {
        auto metafile = std::make_unique<TMetafile>();
        metafile->SetSize(40, 40);
        // The canvas gets a plain pointer and ends at the return, while the metafile lives on in
        // the returned pointer, so the canvas does not outlast what it draws on.
        TMetafileCanvas canvas(metafile.get());
        canvas.GetPen()->SetColor(clGreen);
        canvas.Ellipse(TRect{2, 2, 38, 38});
        return metafile;
    }
};
VELMIRA_CLASS_INFO(TppXhtmlDrawStamp, table) { Q_UNUSED(table); }

// Stands for the table component's cell, which lives in a library above.
class TppDrawTableGridCell : public TppDrawShape {
    // This class is local to the test, so no renderer can name it as a type; it can only be
    // matched by its class name. Renaming it would break the lookup test below.
    VELMIRA_CLASS(TppDrawTableGridCell, TppDrawShape)
public:
    using TppDrawShape::TppDrawShape;
};
VELMIRA_CLASS_INFO(TppDrawTableGridCell, table) { Q_UNUSED(table); }

// Positions and sizes are in microns: this is one millimetre, and the inch below comes to 96
// pixels at scale 100.
constexpr int32_t XhtmlMm = 1000;
constexpr int32_t inch = 25400;

// Builds a one-line text whose box the tests count on: at scale 100 it starts at pixel 96, 96 and
// measures 192 by 24 (two inches by a quarter of an inch). It is transparent and Arial 10 unless
// told otherwise, so changing these defaults moves the expected numbers in the alignment, memo and
// tab tests.
std::unique_ptr<TppDrawText> XhtmlText(const QString& aText, const QString& aFont = QStringLiteral("Arial"),
                                  TppTextAlignment aAlignment = taLeftJustified)
{
    auto text = Place<TppDrawText>(inch, inch, 2 * inch, inch / 4);
    text->SetText(aText);
    text->SetTextAlignment(aAlignment);
    text->SetTransparent(true);
    text->GetFont()->SetName(aFont);
    text->GetFont()->SetSize(10);
    return text;
}

// The length runs along the line, and the box is one millimetre thick across it. Left and right
// lines are upright, so for them width and height change places.
std::unique_ptr<TppDrawLine> Line(TppLinePositionType aPosition, int32_t aLength, TPenStyle aStyle = psSolid)
{
    const bool vertical = aPosition == lpLeft || aPosition == lpRight;
    auto line = Place<TppDrawLine>(inch, inch, vertical ? XhtmlMm : aLength, vertical ? aLength : XhtmlMm);
    line->SetLinePosition(aPosition);
    line->GetPen()->SetStyle(aStyle);
    return line;
}

// Fails by exception, not by a null: a missing index or an instruction of another kind throws and
// ends the test. The reference points into the list, so a list made on the spot may only be used
// within the same statement; tests that read several fields keep the list in a variable.
TppXHTMLInstructionImage& Image(const TppXHTMLInstructionList& aInstructions, size_t aIndex = 0)
{
    return dynamic_cast<TppXHTMLInstructionImage&>(*aInstructions.at(aIndex));
}

TppXHTMLInstructionText& TextPiece(const TppXHTMLInstructionList& aInstructions, size_t aIndex)
{
    return dynamic_cast<TppXHTMLInstructionText&>(*aInstructions.at(aIndex));
}

// Reads GIF pictures only. The instruction holds just the file name, which is joined directly to
// the job's image path. A file that cannot be opened is reported but does not stop the function,
// because it has to return a value.
TDib ReadImage(THtmlRenderJob& aJob, const TppXHTMLInstructionImage& aImage)
{
    QFile file(aJob.ImagePath() + aImage.Image);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aImage.Image.toStdString();
    return ReadGif(file.readAll());
}

// The top byte of the pixel is its alpha; 128 and above counts as drawn, below it as transparent.
bool Opaque(const TDib& aImage, int32_t aX, int32_t aY)
{
    return (aImage.PixelArgb(aX, aY) >> 24) >= 128;
}

// Measures with the same font engine and the same Arial that the text helper sets, so expected
// offsets follow the fonts of the machine instead of being fixed numbers.
int32_t Width(const QString& aText, int32_t aSize = 10)
{
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(aSize);
    return font.Instance()->TextWidth(aText);
}

} // namespace

TEST(ppXHTMLRenderer, ScreenPixelsAtTheScale)
{
    // Half an inch at scale 1 is 0.48 pixels and becomes 0. The last case fixes the way of
    // rounding: 265 microns are 1.0016 pixels and half of that is 0.5008, which a single rounding
    // to the nearest pixel would turn into 1, yet 0 is expected.
    const struct {
        int32_t Microns, Scale, Pixels;
    } cases[] = {{25400, 100, 96}, {25400, 150, 144}, {0, 100, 0}, {12700, 100, 48}, {12700, 1, 0}, {265, 50, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TppXHTMLRenderer::MicronsToScreenPixels(c.Microns, c.Scale), c.Pixels) << c.Microns << " " << c.Scale;
}

TEST(ppXHTMLRenderer, RenderersAreFoundByClassAncestorOrName)
{
    THtmlRenderJob job(QStringLiteral("lookup"));
    TppXHTMLRendererManager& manager = *job.Device.GetRendererManager();
    TppDrawVar variable(nullptr);
    TppXhtmlDrawStamp stamp(nullptr);
    TppDrawTableGridCell cell(nullptr);
    TppDrawBorder border(nullptr);
    EXPECT_TRUE(dynamic_cast<TppXHTMLRendererText*>(manager.GetRendererForDrawCommand(&variable)));
    const TppXHTMLRenderer* generic = manager.GetRendererForDrawCommand(&stamp);
    // The exact type is compared because a dynamic cast would also accept a class derived from the
    // generic renderer.
    EXPECT_EQ(typeid(*generic), typeid(TppXHTMLRendererGeneric));
    EXPECT_TRUE(dynamic_cast<TppXHTMLRendererGridCell*>(manager.GetRendererForDrawCommand(&cell)));
    EXPECT_TRUE(dynamic_cast<TppXHTMLRendererBorder*>(manager.GetRendererForDrawCommand(&border)));
    // One renderer of each kind for the job.
    EXPECT_EQ(manager.GetRendererForDrawCommand(&variable), manager.GetRendererForDrawCommand(XhtmlText(u"x"_qs).get()));

    // A command without renderer of its own is drawn into its own picture,
    // at least 15 by 15 pixels, each time anew.
    const auto small = Place<TppXhtmlDrawStamp>(inch, inch, 500, 500);
    // 500 microns are about 2 pixels, so the 15 expected below comes from the minimum and not from
    // the box. Both lists are kept, since their instructions are read several times.
    const TppXHTMLInstructionList first = job.Render(*small);
    const TppXHTMLInstructionList second = job.Render(*small);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Image(first).Width, 15);
    EXPECT_EQ(Image(first).Height, 15);
    EXPECT_NE(Image(first).Image, Image(second).Image);
    EXPECT_TRUE(Image(first).Image.endsWith(u".gif"_qs));
}

TEST(ppXHTMLRenderer, GridCellsOfEqualFillSharePicturesWhateverTheirSize)
{
    THtmlRenderJob job(QStringLiteral("cells"));
    // Only width and fill colour vary between the cells; the border is the same for each, so a
    // difference in pictures can come from nothing else.
    const auto cell = [](int32_t aWidth, TColor aColor) {
        auto command = Place<TppDrawTableGridCell>(inch, inch, aWidth, inch / 4);
        command->GetBrush()->SetColor(aColor);
        command->GetBorder()->SetVisible(true);
        return command;
    };
    const TppXHTMLInstructionList first = job.Render(*cell(inch, clSilver));
    // The cell's border is part of its own picture: one instruction.
    ASSERT_EQ(first.size(), 1u);
    // Twice the width with the same silver must give the first cell's file, and the same width
    // with yellow a different one: the fill decides, not the size.
    EXPECT_EQ(Image(job.Render(*cell(2 * inch, clSilver))).Image, Image(first).Image);
    EXPECT_NE(Image(job.Render(*cell(inch, clYellow))).Image, Image(first).Image);
}

TEST(ppXHTMLRenderer, LinesShareAPictureByOrientationStyleAndPen)
{
    THtmlRenderJob job(QStringLiteral("lines"));
    const auto longLine = Line(lpTop, 3 * inch);
    const auto shortLine = Line(lpBottom, inch);
    const auto dotted = Line(lpTop, inch, psDot);
    const auto otherDotted = Line(lpTop, 2 * inch, psDot);
    const auto vertical = Line(lpLeft, inch);
    // The name is copied into a string because the list it comes from is gone after this
    // statement.
    const QString solid = Image(job.Render(*longLine)).Image;
    EXPECT_EQ(Image(job.Render(*shortLine)).Image, solid);
    const QString dots = Image(job.Render(*dotted)).Image;
    EXPECT_NE(dots, solid);
    // Dotted lines of one and two inches do not share a file, unlike the solid ones: a stretched
    // picture would pull the dots apart.
    EXPECT_NE(Image(job.Render(*otherDotted)).Image, dots);
    EXPECT_NE(Image(job.Render(*vertical)).Image, solid);
    // Five lines were rendered but two share a file: one picture for the solid top and bottom
    // lines, two for the dotted ones and one for the vertical. The count is taken here, before the
    // double line is rendered.
    EXPECT_EQ(job.ImageCount(), 4);

    // A bottom line lies on the box's bottom edge; a double line of two
    // pixels draws rows 0, 1, 4 and 5 and leaves the rest transparent.
    const TppXHTMLInstructionList bottom = job.Render(*shortLine);
    // The box is 1000 microns high, 3.78 pixels rounded to 4, so it covers rows 96 to 99 and the
    // one-pixel line sits in row 99.
    EXPECT_EQ(Image(bottom).Top, 96 + 4 - 1);
    const auto doubled = Line(lpTop, inch);
    doubled->SetLineStyle(lsDouble);
    // With a pen of 2 the strokes take rows 0 to 1 and 4 to 5, leaving a gap as wide as one
    // stroke.
    doubled->GetPen()->SetWidth(2);
    const TppXHTMLInstructionList instructions = job.Render(*doubled);
    const TDib pixels = ReadImage(job, Image(instructions));
    // Asserted rather than expected, so that the loop does not read rows a shorter picture lacks.
    ASSERT_EQ(pixels.Height(), 15);
    for (int32_t y = 0; y < 15; ++y)
        EXPECT_EQ(Opaque(pixels, 10, y), y == 0 || y == 1 || y == 4 || y == 5) << y;
}

TEST(ppXHTMLRenderer, ShapesGrowByHalfThePenAndSharePlainFigures)
{
    THtmlRenderJob job(QStringLiteral("shapes"));
    // With neither pen nor brush there is nothing to see, and the renderer gives an empty list
    // instead of a blank picture.
    const auto invisible = Place<TppDrawShape>(inch, inch, inch, inch);
    invisible->GetPen()->SetStyle(psClear);
    invisible->GetBrush()->SetStyle(bsClear);
    EXPECT_TRUE(job.Render(*invisible).empty());

    const auto framed = Place<TppDrawShape>(inch, inch, inch, inch / 2);
    framed->SetShapeType(stEllipse);
    // Half of the pen, 2 pixels, lies outside the box on each side: 96 becomes 94, the width 96 +
    // 4 = 100 and the height 48 + 4 = 52.
    framed->GetPen()->SetWidth(4);
    const TppXHTMLInstructionList framedList = job.Render(*framed);
    const TppXHTMLInstructionImage& grown = Image(framedList);
    EXPECT_EQ(grown.Left, 94);
    EXPECT_EQ(grown.Top, 94);
    EXPECT_EQ(grown.Width, 100);
    EXPECT_EQ(grown.Height, 52);
    const TDib pixels = ReadImage(job, grown);
    EXPECT_TRUE(Opaque(pixels, 1, 26));   // the pen reaches the picture's edge
    EXPECT_FALSE(Opaque(pixels, 1, 1));   // beside the ellipse: the key
    EXPECT_TRUE(Opaque(pixels, 50, 26));  // the white brush

    // Plain figures of one colour are stretched to any size; a framed one
    // of another size, or another gradient, gets its own picture.
    const auto plain = [](int32_t aWidth) {
        // Pen and brush have the same colour, which makes the figure one flat area that can be
        // stretched without a visible frame changing its thickness.
        auto shape = Place<TppDrawShape>(inch, inch, aWidth, inch);
        shape->GetPen()->SetColor(clNavy);
        shape->GetBrush()->SetColor(clNavy);
        return shape;
    };
    const QString navy = Image(job.Render(*plain(inch))).Image;
    EXPECT_EQ(Image(job.Render(*plain(2 * inch))).Image, navy);
    const auto wider = Place<TppDrawShape>(inch, inch, 2 * inch, inch / 2);
    wider->GetPen()->SetWidth(4);
    EXPECT_NE(Image(job.Render(*wider)).Image, grown.Image);
    const auto shaded = plain(inch);
    shaded->GetGradient()->SetStyle(gsHorizontal);
    shaded->GetGradient()->SetEndColor(clRed);
    const QString gradient = Image(job.Render(*shaded)).Image;
    EXPECT_TRUE(gradient.endsWith(u".jpg"_qs));
    // The same shape is rendered again with only the gradient's end colour changed, so the new
    // file name can be due to that colour alone.
    shaded->GetGradient()->SetEndColor(clYellow);
    EXPECT_NE(Image(job.Render(*shaded)).Image, gradient);
}

TEST(ppXHTMLRenderer, PicturesTakeThePartOfTheBoxTheyCover)
{
    THtmlRenderJob job(QStringLiteral("pictures"));
    const std::unique_ptr<TBitmap> square = Square(clRed);  // 40 x 40 pixels
    TppPage page(nullptr);
    // The last argument turns stretching off, so the picture keeps its 40 pixels and the box
    // around it leaves room to align.
    TppDrawImage& centred = *AddImage(page, inch, QStringLiteral("logo.1"), square.get(), false);
    centred.SetWidth(inch);  // 96 pixels
    centred.SetHeight(inch);
    centred.SetAlignHorizontal(ahCenter);
    centred.SetHyperlink(QStringLiteral("www.example.com"));
    const TppXHTMLInstructionList instructions = job.Render(centred);
    const TppXHTMLInstructionImage& image = Image(instructions);
    EXPECT_EQ(image.Left, Image(job.Render(centred)).Left);
    // The free space is 96 - 40 = 56 pixels, and centring puts half of it, 28, before the picture.
    // The instruction covers only the picture, not the whole box.
    EXPECT_EQ(image.Left, TppXHTMLRenderer::MicronsToScreenPixels(20000, 100) + 28);
    EXPECT_EQ(image.Width, 40);
    EXPECT_EQ(image.Height, 40);
    EXPECT_EQ(image.GetHyperlink(), u"http://www.example.com"_qs);
    EXPECT_TRUE(image.Image.endsWith(u".jpg"_qs));
    // Named pictures share a file; unnamed ones cannot be told apart.
    EXPECT_EQ(Image(job.Render(centred)).Image, image.Image);
    TppDrawImage& unnamed = *AddImage(page, inch, QString(), square.get(), true);
    // The two unnamed pictures have different content; sharing a file between them would show the
    // red square in place of the blue one.
    const std::unique_ptr<TBitmap> blue = Square(clBlue);
    TppDrawImage& otherUnnamed = *AddImage(page, inch, QString(), blue.get(), true);
    EXPECT_NE(Image(job.Render(unnamed)).Image, Image(job.Render(otherUnnamed)).Image);
    // A visible border follows as a picture of its own.
    unnamed.GetBorder()->SetVisible(true);
    EXPECT_EQ(job.Render(unnamed).size(), 2u);
}

TEST(ppXHTMLRenderer, BordersAreFramesOfTheirWeight)
{
    THtmlRenderJob job(QStringLiteral("borders"));
    TppDrawBorder border(nullptr);
    border.SetLeft(inch);
    border.SetTop(inch);
    border.SetWidth(inch / 2);
    border.SetHeight(inch / 2);
    border.GetBorder()->SetVisible(true);
    // 1.5 points at 72 to the inch are 1.5 / 72 * 96 = 2 pixels.
    border.GetBorder()->SetWeight(1.5f);  // 2 screen pixels
    const TppXHTMLInstructionList instructions = job.Render(border);
    const TDib pixels = ReadImage(job, Image(instructions));
    ASSERT_EQ(pixels.Width(), 48);
    // Row 24 is halfway down the 48-pixel picture, so it crosses just the left and right sides:
    // two drawn columns at each end and transparent ones between.
    for (const int32_t x : {0, 1, 46, 47})
        EXPECT_TRUE(Opaque(pixels, x, 24)) << x;
    for (const int32_t x : {2, 24, 45})
        EXPECT_FALSE(Opaque(pixels, x, 24)) << x;
    EXPECT_TRUE(Opaque(pixels, 24, 0) && Opaque(pixels, 24, 47));
    EXPECT_TRUE(Image(instructions).ExpansionKey.isEmpty());
}

TEST(ppXHTMLRenderer, TextPiecesByAlignment)
{
    THtmlRenderJob job(QStringLiteral("alignment"));
    const int32_t width = Width(u"Total"_qs);
    TFont arial;
    arial.SetName(u"Arial"_qs);
    arial.SetSize(10);
    const int32_t height = arial.Instance()->TextMetric().tmHeight;
    // The piece keeps the whole box, and alignment shows only in the offsets. A text 32 pixels
    // wide, for example, would start at 192 - 32 = 160 when right-aligned and at 80 when centred.
    // A single line of justified text is not spread and starts at 0.
    const struct {
        TppTextAlignment Alignment;
        TppAlignVerticalType Vertical;
        int32_t TextOffset;
        int32_t TextVOffset;
    } cases[] = {{taLeftJustified, avTop, 0, 0},
                 {taRightJustified, avTop, 192 - width, 0},
                 {taCentered, avCenter, (192 - width) / 2, (24 - height) / 2},
                 {taFullJustified, avBottom, 0, 24 - height}};
    for (const auto& c : cases) {
        const auto text = XhtmlText(u"Total"_qs, u"Arial"_qs, c.Alignment);
        text->SetVerticalAlignment(c.Vertical);
        const TppXHTMLInstructionList instructions = job.Render(*text);
        ASSERT_EQ(instructions.size(), 1u);
        const TppXHTMLInstructionText& piece = TextPiece(instructions, 0);
        EXPECT_EQ(piece.Left, 96);
        EXPECT_EQ(piece.Top, 96);
        EXPECT_EQ(piece.Width, 192);
        EXPECT_EQ(piece.Height, 24);
        EXPECT_EQ(piece.TextOffset, c.TextOffset) << int(c.Alignment);
        EXPECT_EQ(piece.TextVOffset, c.TextVOffset) << int(c.Alignment);
        EXPECT_FALSE(piece.AutoSize);
    }
    // Auto-sized, the piece is as wide as its text and placed by it.
    const auto sized = XhtmlText(u"Total"_qs, u"Arial"_qs, taRightJustified);
    // Here alignment moves the piece itself: its right edge stays at 96 + 192 = 288 and its left
    // edge is that minus the text's width.
    sized->SetAutoSize(true);
    const TppXHTMLInstructionList instructions = job.Render(*sized);
    EXPECT_EQ(TextPiece(instructions, 0).Width, width);
    EXPECT_EQ(TextPiece(instructions, 0).Left, 96 + 192 - width);
    EXPECT_TRUE(TextPiece(instructions, 0).AutoSize);
    EXPECT_TRUE(job.Render(*XhtmlText(QString())).empty());
}

TEST(ppXHTMLRenderer, MemosGetABoxAndAPiecePerLine)
{
    THtmlRenderJob job(QStringLiteral("memo"));
    const auto memo = XhtmlText(QString(), u"Arial"_qs, taFullJustified);
    memo->SetHeight(inch);
    memo->SetTransparent(false);
    memo->SetColor(clYellow);
    // The memo's content comes from the wrapped lines added below; its plain text stays empty.
    memo->SetWordWrap(true);
    memo->GetWrappedText()->Add(u"um dois três"_qs);
    // The mark ends the paragraph, which makes this a last line that justification leaves alone.
    // Without it the line would be spread like the first.
    memo->GetWrappedText()->Add(u"fim"_qs + TppTextMarkups::EOP());
    memo->GetWrappedText()->Add(u"Largo"_qs);
    memo->SetForceJustifyLastLine(false);
    const TppXHTMLInstructionList instructions = job.Render(*memo);
    // The box, three words spread over the box, "fim" as it stands, and
    // "Largo" (the text's last line) as it stands.
    ASSERT_EQ(instructions.size(), 6u);
    const TppXHTMLInstructionText& box = TextPiece(instructions, 0);
    EXPECT_TRUE(box.Text.isEmpty());
    // The background belongs to the box alone. The pieces on top carry no colour, as the loop
    // below checks.
    EXPECT_EQ(box.BGColor, clYellow);
    EXPECT_EQ(TextPiece(instructions, 1).Text, u"um"_qs);
    EXPECT_EQ(TextPiece(instructions, 1).Left, 96);
    const TppXHTMLInstructionText& last = TextPiece(instructions, 3);
    EXPECT_EQ(last.Text, u"três"_qs);
    // One pixel of tolerance covers the rounding of the gaps between words; the last word should
    // end at the right edge of the box.
    EXPECT_NEAR(last.Left + last.Width, 96 + 192, 1);
    EXPECT_EQ(TextPiece(instructions, 4).Text, u"fim"_qs);
    EXPECT_EQ(TextPiece(instructions, 4).Left, 96);
    for (size_t i = 1; i < instructions.size(); ++i) {
        EXPECT_TRUE(TextPiece(instructions, i).AutoSize);
        EXPECT_EQ(TextPiece(instructions, i).BGColor, clNone);
    }
    EXPECT_GT(TextPiece(instructions, 5).Top, TextPiece(instructions, 4).Top);

    // Forced, the paragraph's last line is spread too; one word by letters.
    memo->SetForceJustifyLastLine(true);
    // The box, the three words of the first line, the three letters of "fim" and the five of
    // "Largo" make 12 instructions.
    EXPECT_EQ(job.Render(*memo).size(), 1u + 3 + 3 + 5);
}

TEST(ppXHTMLRenderer, TabbedLinesStopAtTheStopsOrEveryHalfInch)
{
    // A second left of -1 marks the case with no fixed position, where it is worked out from the
    // piece before. Elsewhere it is the box's left edge plus the first stop: 96 + 48 for the
    // default half inch, or 192 + 96 when the scale doubles both.
    const struct {
        int32_t Scale;
        QStringList Stops;
        int32_t SecondLeft;
    } cases[] = {
        {100, {}, 96 + 48},
        {100, {QStringLiteral("25400")}, 96 + 96},
        // A fractional stop, written with a point or with a comma.
        {100, {QStringLiteral("25400.4")}, 96 + 96},
        {100, {QStringLiteral("25399,6")}, 96 + 96},
        {200, {}, 192 + 96},
        // At a scale where half an inch is no pixel the stops still advance:
        // the next piece starts a pixel past the end of the one before.
        {1, {}, -1},
    };
    for (const auto& c : cases) {
        THtmlRenderJob job(QStringLiteral("tabs%1").arg(c.Scale), c.Scale);
        const auto text = XhtmlText(QString());
        text->SetWordWrap(true);
        text->GetWrappedText()->Add(u"x\ty\tz"_qs);
        // One stop per line, in microns. An empty list gives an empty text, which leaves the
        // default stops in force.
        text->GetTabStopPositions()->SetText(c.Stops.join(u'\n'));
        const TppXHTMLInstructionList instructions = job.Render(*text);
        // The box comes first even for a transparent text, so x, y and z are pieces 1 to 3.
        ASSERT_EQ(instructions.size(), 4u) << c.Scale;
        EXPECT_EQ(TextPiece(instructions, 2).Text, u"y"_qs);
        const TppXHTMLInstructionText& before = TextPiece(instructions, 1);
        EXPECT_EQ(TextPiece(instructions, 2).Left, c.SecondLeft >= 0 ? c.SecondLeft : before.Left + before.Width + 1)
            << c.Scale;
        // With a single stop at 25400 the second tab has none left to go to, and the third piece
        // must still move on.
        EXPECT_GT(TextPiece(instructions, 3).Left, TextPiece(instructions, 2).Left);
    }
}

TEST(ppXHTMLRenderer, UntrustedFontsAndRotatedTextsArePictures)
{
    THtmlRenderJob job(QStringLiteral("pictured"));
    const auto tahoma = XhtmlText(u"Tahoma"_qs, u"Tahoma"_qs);
    tahoma->SetHyperlink(u"https://example.com/a?b=1&c=2"_qs);
    const TppXHTMLInstructionList image = job.Render(*tahoma);
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(Image(image).GetHyperlink(), tahoma->GetHyperlink());
    const TDib pixels = ReadImage(job, Image(image));
    // The picture is as wide as the two-inch box, not as the word in it.
    EXPECT_EQ(pixels.Width(), 192);
    // An equal text shares the picture.
    EXPECT_EQ(Image(job.Render(*XhtmlText(u"Tahoma"_qs, u"Tahoma"_qs))).Image, Image(image).Image);
    EXPECT_TRUE(dynamic_cast<TppXHTMLInstructionText*>(job.Render(*XhtmlText(u"Verdana"_qs, u"Verdana"_qs)).at(0).get()));

    const auto symbol = XhtmlText(u"abc"_qs);
    // The font is still Arial, which is otherwise written as text; the symbol character set alone
    // turns it into a picture.
    symbol->GetFont()->SetCharset(SYMBOL_CHARSET);
    EXPECT_TRUE(dynamic_cast<TppXHTMLInstructionImage*>(job.Render(*symbol).at(0).get()));

    const auto rotated = XhtmlText(u"Girado"_qs);
    rotated->SetAngle(90);
    rotated->SetHeight(inch);
    // The opaque colour and the visible border each add a picture to that of the rotated text,
    // hence three.
    rotated->SetTransparent(false);
    rotated->SetColor(clAqua);
    rotated->GetBorder()->SetVisible(true);
    const TppXHTMLInstructionList parts = job.Render(*rotated);
    ASSERT_EQ(parts.size(), 3u);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_TRUE(dynamic_cast<TppXHTMLInstructionImage*>(parts[i].get())) << i;
}

TEST(ppXHTMLRenderer, TheImageDirectoryReusesOnlyFilesOfItsFolder)
{
    QString folder;
    QString lineImage;
    {
        // The job lives in a block of its own, so it is gone before the folder is read and the
        // directory can come only from the files on disk.
        THtmlRenderJob job(QStringLiteral("directory"));
        lineImage = Image(job.Render(*Line(lpTop, inch))).Image;
        job.Render(*Place<TppXhtmlDrawStamp>(inch, inch, inch, inch));
        folder = job.ImagePath();
        // The directory is saved before the staged files are committed, so that the commit covers
        // it as well. Both steps are needed for the reading below.
        job.Device.GetRendererManager()->SaveImageDirectory();
        job.Device.GetStagedFiles().Commit();
    }
    const QString fileName = folder + TppXHTMLImageDirectory::FileName();
    const QString stored = TppFileUtils::FileToString(fileName);
    // The picture nothing can reuse gets no entry.
    EXPECT_EQ(stored.count(u"object TppXHTMLImageDirectoryItem"_qs), 1) << stored.toStdString();
    EXPECT_EQ(TppXHTMLImageDirectory::Read(folder)->GetItemCount(), 1);

    const auto rewrite = [&](const QString& aFrom, const QString& aTo) {
        // Each case starts from a fresh copy of the stored text, so one damage does not carry over
        // to the next. The edited text overwrites the directory file and is read back at once.
        QString text = stored;
        TppFileUtils::StringToFile(text.replace(aFrom, aTo), fileName);
        return TppXHTMLImageDirectory::Read(folder)->GetItemCount();
    };
    // A name that leaves the folder, a file that is gone, a class that is
    // no draw command, an unknown class and broken text: a new directory.
    EXPECT_EQ(rewrite(lineImage, u"../"_qs + lineImage), 0);
    EXPECT_EQ(rewrite(lineImage, u"gone.gif"_qs), 0);
    // TppPage is a class that exists but is not a draw command, unlike the unknown name in the
    // next case; both have to be refused.
    EXPECT_EQ(rewrite(u"TppDrawLine"_qs, u"TppPage"_qs), 0);
    EXPECT_EQ(rewrite(u"TppDrawLine"_qs, u"TNoSuchClass"_qs), 0);
    EXPECT_EQ(rewrite(u"end"_qs, u"en"_qs), 0);
    // Last, the text goes back unchanged and its one entry is found again, which shows that the
    // zeros above come from the edits and not from rewriting the file.
    EXPECT_EQ(rewrite(QString(), QString()), 1);
}
