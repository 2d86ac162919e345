/*
 * Checks the drawing side of the PDF writer at three levels: single canvas operators, the choice
 * of a renderer for a command, and whole exported files. The canvas tests share a fixture whose
 * canvas writes to a memory stream, so they can compare the operators as text. Font tests first
 * ask which families are installed and skip when the machine cannot show the case. The registry
 * tests change registrations shared by the process and must put them back, and the file tests
 * build a page, export it and look into the result.
 */
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/FontMap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppTypes.h"
#include "platform/rtl/Files.h"
#include "report/foundation/ppUtils.h"
#include "report/pdf/ppPDFCanvas.h"
#include "report/pdf/ppPDFFont.h"
#include "report/pdf/ppPDFFontManager.h"
#include "report/pdf/ppPDFRenderer.h"
#include "report/pdf/ppPDFRendererImage.h"
#include "report/pdf/ppPDFRendererShape.h"
#include "report/pdf/ppPDFRendererText.h"
#include "report/pdf/ppPDFXRef.h"
#include "tests/report/pdf/PdfTestSupport.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A canvas writing into memory on a page 792 points high.
class PDFCanvas : public ::testing::Test {
protected:
    PDFCanvas()
    {
        FCanvas.SetContentStream(&FStream);
        FCanvas.SetPDFSettings(&FSettings);
        FCanvas.SetPDFXRef(&FXref);
        FCanvas.SetPageHeight(792);
    }
    // A count of 0 makes CopyFrom take the whole source from its start, wherever the canvas left
    // the stream's position, so this returns everything written so far.
    QByteArray Written()
    {
        TBytesStream copy;
        copy.CopyFrom(FStream, 0);
        return copy.GetBytes();
    }

    // The canvas is given the addresses of the three members above it. Members are built in order
    // and destroyed in reverse, so keeping the canvas last means they exist for as long as it
    // does.
    TMemoryStream FStream;
    TppPDFSettings FSettings;
    TppPDFXref FXref;
    TppPDFCanvas FCanvas;
};

TEST_F(PDFCanvas, PathsAreFlippedAgainstThePageHeight)
{
    // The canvas takes y from the top, PDF from the bottom. The rectangle's lower edge is 792 - 20
    // - 40 = 732, and the two path points land at 792 - 2 = 790 and 792 - 700 = 92. Coordinates
    // are rounded to six decimals, so 100.1234567 is written as 100.123457.
    FCanvas.Rectangle(10, 20, 30, 40);
    FCanvas.MoveTo(1.5, 2);
    FCanvas.LineTo(100.1234567, 700);
    EXPECT_EQ(Written(), "10.0 732.0 30.0 40.0 re\r\n1.5 790.0 m\r\n100.123457 92.0 l\r\n");
}

TEST_F(PDFCanvas, GraphicsStatesCarryThePageHeightAndNeverUnderflow)
{
    // Nothing has been saved yet, so this call must write no Q: a Q without its q would make the
    // content stream invalid.
    FCanvas.RestoreGraphicsState();
    FCanvas.SaveGraphicsState();
    // The height is kept in the units of the current scale: at double size the page is 792 / 2 =
    // 396 units high, and flipping y goes on working with that number.
    FCanvas.SelectScaling(2, 2);
    EXPECT_DOUBLE_EQ(FCanvas.GetPageHeight(), 396);
    FCanvas.RestoreGraphicsState();
    EXPECT_DOUBLE_EQ(FCanvas.GetPageHeight(), 792);
    // A scale of 0 would flatten everything drawn after it and cannot be divided by, so it is
    // dropped without output: the expected text has only one cm.
    FCanvas.SelectScaling(1, 0);
    EXPECT_EQ(Written(), "q\r\n2.0 0 0 2.0 0 0 cm\r\nQ\r\n");
    // The scaling's height stays below the saved one until the stack is cut.
    FCanvas.RestorePageHeight();
    FCanvas.RestorePageHeight();
    // Two restores succeed and the third finds no height left. Unlike RestoreGraphicsState, which
    // ignores a call with nothing saved, this one throws.
    EXPECT_THROW(FCanvas.RestorePageHeight(), EFolioforgeError);
}

TEST_F(PDFCanvas, ABoldFontWithoutABoldFaceIsShownFourTimesWhenEmbedded)
{
    TFont font;
    font.SetName(QStringLiteral("Marlett"));
    font.SetSize(10);
    font.SetStyle({fsBold});
    // SyntheticBold tells that the bold look has to be imitated, which is the only case in which
    // the canvas repeats the text.
    if (!font.Instance()->SyntheticBold())
        GTEST_SKIP() << "the installed Marlett has a bold face";
    FSettings.SetEmbedFontOptions({efAllFonts});
    FCanvas.WriteFont(font, QStringLiteral("abc"));
    FCanvas.TextPos(72, 700);
    FCanvas.WriteText(QStringLiteral("abc"));
    const QByteArray content = Written();
    // The text is shown four times at slightly shifted places so that the strokes grow thicker.
    // The first copy sits 0.1 left of and below 72, 700, the second only below it. The y of
    // TextPos is not flipped: 700 stays near 700 instead of becoming 92.
    EXPECT_EQ(content.count(" Tj\r\n"), 4);
    EXPECT_TRUE(content.contains("1 0 0.0 1 71.9 699.9 Tm\r\n(abc) Tj\r\n1 0 0.0 1 72.0 699.9 Tm"));
    // Not embedded, the reader's own bold face serves.
    FSettings.SetEmbedFontOptions({});
    EXPECT_TRUE(FCanvas.IsFontStylizable(font));
}

TEST_F(PDFCanvas, GlyphIdsShownInASingleByteFontBecomeTheirCharacters)
{
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    const TFontFace& face = font.Instance()->Face();
    QString glyphs;
    for (const QChar c : QStringLiteral("Preço"))
        glyphs += QChar(static_cast<char16_t>(face.GlyphIndex(c.unicode())));
    // If the font's glyph numbers happened to equal the character codes, text passed through
    // unchanged would satisfy the check below, and the test would prove nothing.
    ASSERT_NE(glyphs, QStringLiteral("Preço"));
    FCanvas.WriteFont(font, QStringLiteral("Preço"));
    // From here WriteText reads each code unit as a glyph number of the current font, not as a
    // character. The mode stays on until it is switched off, so every use needs its counterpart.
    FCanvas.SetGlyphInput(true);
    FCanvas.TextPos(72, 700);
    FCanvas.WriteText(glyphs);
    FCanvas.SetGlyphInput(false);
    // The glyph numbers are turned back into characters and then into single bytes, where ç is E7.
    EXPECT_TRUE(Written().contains(QByteArray("(Pre\xE7o) Tj")));
    // A glyph that no character leads to yields 0 in its place, so the result keeps one entry per
    // glyph asked for.
    EXPECT_EQ(face.CharactersOfGlyphs({face.GlyphIndex(U'A'), 0xFFFF}), std::u32string(U"A") + char32_t(0));
}

TEST_F(PDFCanvas, ASymbolFontShowsTheLowBytesOfItsText)
{
    // Only the low byte of each character counts: U+F061 gives 61, the letter a, and U+2022 gives
    // 22, the quotation mark. The expected literal is split before its last letter because a
    // hexadecimal escape would otherwise swallow the a as another digit.
    EXPECT_EQ(TppPDFCanvas::SymbolTextToBytes(QString::fromUtf16(u"\uF061\u00E7\u2022a")), QByteArray("a\xE7\x22" "a"));
    TFont font;
    font.SetName(QStringLiteral("Marlett"));
    font.SetSize(10);
    font.SetCharset(SYMBOL_CHARSET);
    FCanvas.WriteFont(font, QStringLiteral("a"));
    FCanvas.TextPos(72, 700);
    FCanvas.WriteText(QString::fromUtf16(u"\uF061\uF028\uF072"));
    // U+F028 comes down to 28, an opening parenthesis, which is then escaped like any other in a
    // literal string.
    EXPECT_TRUE(Written().contains("(a\\(r) Tj")) << Written().toStdString();
}

TEST_F(PDFCanvas, CharactersNoListedFamilyHasTakeFontconfigsFamilyForThem)
{
    // Mathematical bold A: neither Arial's stand-in nor the listed fallbacks
    // have it; an installed serif or math family does.
    const QString text = QStringLiteral("Total ") + QString::fromUcs4(U"\U0001D400");
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    // The same lookup the expectation rests on is asked first, so the test follows whatever fonts
    // the machine has instead of naming a family.
    const QString family = FamilyCoveringCharacters(QStringLiteral("Arial"), {U'\U0001D400'});
    if (family.isEmpty())
        GTEST_SKIP() << "no installed family has the character";
    // Glyph 0 is the missing glyph, so this proves that the substitution is really needed.
    ASSERT_EQ(font.Instance()->Face().GlyphIndex(U'\U0001D400'), 0u);
    FSettings.SetFontEncoding(feUnicode);
    // The first call is covered by Arial and selects it; the second text contains the missing
    // letter and must select another family. Both selections therefore have to appear in the
    // content.
    FCanvas.WriteFont(font, QStringLiteral("Total"));
    FCanvas.WriteFont(font, text);
    const QByteArray content = Written();
    EXPECT_TRUE(content.contains("Arial 10 Tf")) << content.toStdString();
    // Font names in the content carry no spaces, so they are removed from the family name before
    // the comparison.
    EXPECT_TRUE(content.contains(family.toLatin1().replace(' ', "") + " 10 Tf")) << content.toStdString();
}

TEST_F(PDFCanvas, TextNoFamilyHasWhollyTakesTheFamilyShowingMostOfIt)
{
    // Korean beside a mathematical letter: no installed family has both here,
    // yet the text must not stay in a font that shows neither.
    const std::vector<char32_t> missing = {U'\uD55C', U'\U0001D400'};
    const QString text = QStringLiteral("Total ") + QString::fromUcs4(missing.data(), 2);
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    if (FamilyCoveringCharacters(QStringLiteral("Arial"), {missing[0]}).isEmpty())
        GTEST_SKIP() << "no installed family has Korean";
    // With no family covering both characters, the lookup returns one that has part of them, so
    // the result depends on the whole list and not on its first entry.
    const QString family = FamilyCoveringCharacters(QStringLiteral("Arial"), missing);
    ASSERT_EQ(font.Instance()->Face().GlyphIndex(missing[0]), 0u);
    FSettings.SetFontEncoding(feUnicode);
    FCanvas.WriteFont(font, text);
    const QByteArray content = Written();
    // WriteFont chooses one font for the whole text, so Arial must not be selected even for the
    // Latin part.
    EXPECT_FALSE(content.contains("Arial 10 Tf")) << content.toStdString();
    EXPECT_TRUE(content.contains(family.toLatin1().replace(' ', "") + " 10 Tf")) << content.toStdString();
}

TEST_F(PDFCanvas, ARunNoFamilyHasWhollyShowsEachCharacterInAFamilyThatHasIt)
{
    // Korean beside an emoji: no installed family has both; each keeps its
    // glyph in a family of its own, the Latin text stays in its font, and
    // each piece starts where the one before it ends.
    const QString korean = QString::fromUcs4(U"\uD55C", 1);
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    const QString koreanFamily = FamilyCoveringCharacters(QStringLiteral("Arial"), {U'\uD55C'});
    const QString emojiFamily = FamilyCoveringCharacters(QStringLiteral("Arial"), {U'\U0001F600'});
    if (koreanFamily.isEmpty() || emojiFamily.isEmpty())
        GTEST_SKIP() << "no installed family has Korean or the emoji";
    if (koreanFamily == emojiFamily)
        GTEST_SKIP() << "an installed family has both";
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    FSettings.SetFontEncoding(feUnicode);
    FCanvas.SelectFont(font);
    // Both texts split into three pieces. In the first the Latin part leads, in the second it
    // stands between the two others, so the canvas has to switch back to Arial in the middle of
    // the run.
    for (const QString& text : {QStringLiteral("Total ") + korean + emoji, korean + QStringLiteral(" e ") + emoji}) {
        // Emptying the stream lets the counts below refer to one text at a time, while fonts
        // already collected in the cross-reference stay.
        FStream.SetSize(0);
        FCanvas.DrawText(72, 700, text);
        const QByteArray content = Written();
        EXPECT_TRUE(content.contains("Arial 10 Tf")) << content.toStdString();
        // One font selection and one position for each piece; a count above three would mean that
        // a piece was broken up needlessly.
        EXPECT_EQ(content.count(" 10 Tf"), 3) << content.toStdString();
        EXPECT_EQ(content.count(" Tm\r\n"), 3) << content.toStdString();
        EXPECT_TRUE(content.contains("1 0 0.0 1 72.0 700.0 Tm")) << content.toStdString();
        EXPECT_EQ(FCanvas.GetCurrentFont().GetName(), QStringLiteral("Arial")) << "the text's font stays current";
    }
    QString shown;
    // The font manager remembers which characters each used glyph stands for. Gathering them over
    // all fonts shows that the Korean letter and the emoji got glyphs of their own.
    for (int32_t i = 0; i < FXref.GetPDFFontManager().GetPDFFontCount(); ++i)
        for (const auto& [glyph, characters] : FXref.GetPDFFontManager().GetPDFFontForIndex(i).GetGlyphs())
            shown += characters;
    EXPECT_TRUE(shown.contains(korean) && shown.contains(emoji)) << shown.toStdString();
}

TEST_F(PDFCanvas, AnArcBetweenEqualAnglesIsTheWholeEllipseInFivePieces)
{
    // Start and end are both the rightmost point of the box, at half its height, so the path must
    // begin at x 100 and y 792 - 25 = 767. Equal angles could also be taken for an empty arc; the
    // full ellipse is the rule here.
    FCanvas.Arc(0, 0, 100, 50, 100, 25, 100, 25);
    const QByteArray path = Written();
    EXPECT_EQ(path.count(" c\r\n"), 5);
    EXPECT_TRUE(path.startsWith("100.0 767.0 m\r\n"));
}

TEST_F(PDFCanvas, ChordsNeverWriteNaN)
{
    // Each row is a line that tempts the geometry into a division by zero or a root of a negative
    // number: a diagonal, a vertical, a horizontal, one wholly outside the ellipse and one whose
    // two ends coincide.
    const struct {
        double X1, Y1, X2, Y2;
    } cases[] = {{0, 0, 100, 100}, {50, 0, 50, 100}, {0, 50, 100, 50}, {500, 500, 600, 600}, {10, 10, 10, 10}};
    for (const auto& c : cases)
        FCanvas.Chord(0, 0, 100, 100, c.X1, c.Y1, c.X2, c.Y2);
    const QByteArray path = Written();
    EXPECT_FALSE(path.toLower().contains("nan"));
    EXPECT_FALSE(path.toLower().contains("inf"));
}

TEST(PDFText, TabStopsAlwaysEndEvenWithoutAnInterval)
{
    // A stop must lie strictly beyond the position. At 60 with stops 20 and 50 the next multiple
    // of 20 is 80, since 60 itself would not advance. Without a usable stop the interval is 8 * 5
    // = 40. When the average width is 0 as well, the position is returned unchanged, because
    // stepping by nothing would never end.
    const struct {
        double X;
        std::vector<double> Stops;
        double Average;
        double Expected;
    } cases[] = {
        {10, {20, 50}, 5, 20},       // the next listed stop
        {60, {20, 50}, 5, 80},       // beyond them: multiples of the first
        {10, {}, 5, 40},             // none: eight average characters
        {10, {0}, 5, 40},            // a stop at 0 is no interval
        {10, {-3}, 0, 10},           // nothing to step by: stays
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TppPDFRendererWrappedText::NextTabStop(c.X, 0, c.Stops, c.Average), c.Expected) << c.X;
}

// A renderer of shapes for the registry tests.
class TOtherShapeRenderer : public TppPDFRenderer {
public:
    // Registration is given just the renderer's type; this static method tells it which class of
    // commands the renderer serves.
    static TClass DrawCommandClass() { return TppDrawShape::ClassInfo(); }
    void RenderToPDF() override {}
};

// An image command without a renderer of its own, so the lookup has to climb to its base class to
// find one.
class TDrawPicture : public TppDrawImage {
    VELMIRA_CLASS(TDrawPicture, TppDrawImage)

public:
    TDrawPicture() : TppDrawImage(nullptr) {}
};

TEST(PDFRendererRegistry, TheLatestRegistrationAndTheNearestAncestorWin)
{
    TppDrawShape shape(nullptr);
    TDrawPicture picture;
    TppDrawVariable variable(nullptr);
    {
        // The manager is created before the registration and still finds the new renderer, so the
        // registry is consulted at lookup and not copied at construction.
        TppPDFRendererManager manager;
        TppPDFRendererManager::RegisterRenderer<TOtherShapeRenderer>();
        EXPECT_NE(dynamic_cast<TOtherShapeRenderer*>(manager.GetRendererForDrawCommand(&shape)), nullptr);
        // Removing the later renderer does not bring the earlier one back: shapes fall to the
        // generic renderer until the shape renderer is registered again.
        TppPDFRendererManager::UnregisterRenderer<TOtherShapeRenderer>();
        EXPECT_NE(dynamic_cast<TppPDFRendererGeneric*>(manager.GetRendererForDrawCommand(&shape)), nullptr);
        EXPECT_NE(dynamic_cast<TppPDFRendererImage*>(manager.GetRendererForDrawCommand(&picture)), nullptr);
        EXPECT_NE(dynamic_cast<TppPDFRendererText*>(manager.GetRendererForDrawCommand(&variable)), nullptr);
        // One renderer of a kind per device.
        EXPECT_EQ(manager.GetRendererForDrawCommand(&picture), manager.GetRendererForDrawCommand(&picture));
    }
    // Registrations are static and outlive this test. Without this line, shapes in later tests of
    // the same process would be drawn by the generic renderer.
    TppPDFRendererManager::RegisterRenderer<TppPDFRendererShape>();
    TppPDFRendererManager manager;
    EXPECT_NE(dynamic_cast<TppPDFRendererShape*>(manager.GetRendererForDrawCommand(&shape)), nullptr);
}

// A command no renderer serves.
class TDrawOther : public TppDrawCommand {
    VELMIRA_CLASS(TDrawOther, TppDrawCommand)

public:
    TDrawOther() : TppDrawCommand(nullptr) {}
};

TEST(PDFRenderers, CommandsWithoutARendererArePicturesCountedOverTheDocument)
{
    auto first = MakePdfPage(1);
    auto second = MakePdfPage(2);
    // The first page is listed twice and so receives two commands. The names then have to run 1, 2
    // on that page and go on with 3 on the next instead of starting over.
    for (TppPage* page : {first.get(), first.get(), second.get()}) {
        auto* other = new TDrawOther();
        other->SetLeft(10000);
        // The count is read before SetParent adds the command, so the first lies at 10000 and the
        // second on the same page at 30000, without overlap.
        other->SetTop(10000 + page->GetDrawCommandCount() * 20000);
        other->SetWidth(20000);
        other->SetHeight(10000);
        other->SetParent(page);
    }
    const QString fileName = TestOutput::FilePath(QStringLiteral("generic.pdf"));
    WritePdf(fileName, {first.get(), second.get()});
    const QByteArray file = ReadFile(fileName);
    // The trailing space keeps a longer number that merely starts with the same digit from
    // matching.
    for (const char* name : {"/ppGeneric1 ", "/ppGeneric2 ", "/ppGeneric3 "})
        EXPECT_TRUE(file.contains(name)) << name;
    ExpectQpdfClean(fileName);
}

TEST(PDFRenderers, CommandsAreLeftAsTheyWere)
{
    auto page = MakePdfPage(1);
    auto* shape = new TppDrawShape(nullptr);
    shape->SetWidth(20000);
    shape->SetHeight(10000);
    shape->GetPen()->SetStyle(psClear);
    shape->GetPen()->SetColor(clRed);
    shape->GetBrush()->SetColor(clGreen);
    shape->SetParent(page.get());
    auto* image = new TppDrawImage(nullptr);
    image->SetTop(20000);
    image->SetWidth(10000);
    image->SetHeight(10000);
    image->SetStretch(true);
    image->SetTransparent(true);
    // The picture is far from the shape of its square frame and is marked as stretched and
    // transparent, which invites the renderer to resize or recolour it. Any such work must happen
    // on a copy, as the checks after the export show.
    TBitmap bitmap(400, 300);
    bitmap.SetPixelFormat(pf24bit);
    bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap.GetCanvas()->FillRect({0, 0, 400, 300});
    image->GetPicture()->SetGraphic(&bitmap);
    image->SetParent(page.get());
    const QString fileName = TestOutput::FilePath(QStringLiteral("unchanged.pdf"));
    WritePdf(fileName, {page.get()});
    EXPECT_EQ(shape->GetPen()->GetColor(), clRed);
    auto* picture = dynamic_cast<TBitmap*>(image->GetPicture()->GetGraphic());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 400);
    // Row 299 is the last of 300, so this reads the bottom left pixel, which no longer exists if
    // the picture was shrunk in place.
    EXPECT_EQ(picture->GetDib().Pixel(0, 299), clRed);
    ExpectQpdfClean(fileName);
}

TEST(PDFRenderers, AnUnknownShapeTypeCancelsTheExportAndLeavesNoFile)
{
    auto page = MakePdfPage(1);
    auto* shape = new TppDrawShape(nullptr);
    shape->SetShapeType(static_cast<TShapeType>(42));
    shape->SetParent(page.get());
    const QString fileName = TestOutput::FilePath(QStringLiteral("badshape.pdf"));
    // A file left by an earlier run would make the final check fail although this export wrote
    // nothing.
    QFile::remove(fileName);
    EXPECT_THROW(WritePdf(fileName, {page.get()}), EInvalidPropertyError);
    EXPECT_FALSE(QFile::exists(fileName));
}

TEST(PDFRenderers, AnyReportTextGivesAValidFile)
{
    const QString texts[] = {
        QStringLiteral("((unbalanced \\ back\\slash )"),
        QString(QChar(0)) + QStringLiteral("nul and \r\n line ends \t tab"),
        QString(QChar(0xD800)) + QStringLiteral(" lone surrogate ") + QString(QChar(0xDC00)),
        QStringLiteral("emoji \U0001F600 and 中文"),
    };
    // The two encodings write strings in different ways, so each of the awkward texts has to
    // survive both.
    for (const TppFontEncoding encoding : {feAnsi, feUnicode}) {
        auto page = MakePdfPage(1);
        int32_t top = 10000;
        for (const QString& value : texts) {
            auto* text = new TppDrawText(nullptr);
            text->SetTop(top += 8000);
            text->SetLeft(10000);
            text->SetWidth(150000);
            text->SetHeight(6000);
            text->GetFont()->SetName(QStringLiteral("Arial"));
            text->SetText(value);
            text->SetParent(page.get());
        }
        TppPDFSettings settings;
        settings.SetFontEncoding(encoding);
        // The encoding's number goes into the name, so the second export does not overwrite the
        // first.
        const QString fileName = TestOutput::FilePath(QStringLiteral("text%1.pdf").arg(int(encoding)));
        WritePdf(fileName, {page.get()}, &settings);
        ExpectQpdfClean(fileName);
    }
}

TEST(PDFRenderers, PicturesWithAlphaLieOnWhitePaper)
{
    TDib dib(2, 1, 32);
    dib.SetPixelArgb(0, 0, 0x00000000u); // transparent black
    dib.SetPixelArgb(1, 0, 0xFFFF0000u);
    TBitmap bitmap;
    bitmap.AssignDib(std::move(dib), afDefined);
    auto page = MakePdfPage(1);
    auto* image = new TppDrawImage(nullptr);
    image->SetWidth(20000);
    image->SetHeight(10000);
    image->SetStretch(true);
    image->SetImageName(QStringLiteral("alpha"));
    image->GetPicture()->SetGraphic(&bitmap);
    image->SetParent(page.get());
    TppPDFSettings settings;
    // Lossy compression or resampling would alter the two pixels, and the exact comparison of
    // colours below would no longer hold.
    settings.SetUseJPEGCompression(false);
    settings.SetScaleImages(false);
    const QString fileName = TestOutput::FilePath(QStringLiteral("alpha.pdf"));
    WritePdf(fileName, {page.get()}, &settings);
    const TToolResult extract = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), fileName, fileName});
    if (!extract.Found)
        GTEST_SKIP() << "pdfimages is not installed";
    // The file name is also given as the prefix for the extracted pictures, so the first one is
    // that name followed by -000.png.
    const TDib written = ReadPng(ReadFile(fileName + QStringLiteral("-000.png")));
    ASSERT_EQ(written.Width(), 2);
    // The mask drops the alpha byte. Pixel 0 is stored as black with no opacity; writing its
    // colour alone would show a black spot, so it has to arrive as white, while the opaque red
    // stays as it was.
    EXPECT_EQ(written.PixelArgb(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(written.PixelArgb(1, 0) & 0xFFFFFFu, 0xFF0000u);
}

// The temporary folder is the test's own: programs running beside it keep
// their own buffers in the folder the desktop shares among a user's runs.
TEST(PDFRenderers, ImagesBufferedInFilesLeaveNoFileBehind)
{
    // This has to come before the path is asked for, so that ppGetTempPath already answers with
    // the test's own folder.
    const TestOutput::TOwnTempFolder own;
    const QDir temp(HeldTempFolder(ppGetTempPath()));
    auto page = MakePdfPage(1);
    std::vector<std::unique_ptr<TBitmap>> bitmaps;
    for (int32_t i = 0; i < 3; ++i) {
        // Sizes and names differ from picture to picture, so none can stand for another and the
        // file must hold three images.
        bitmaps.push_back(std::make_unique<TBitmap>(40 + i, 30));
        bitmaps.back()->SetPixelFormat(pf24bit);
        auto* image = new TppDrawImage(nullptr);
        image->SetTop(20000 * (i + 1));
        image->SetWidth(30000);
        image->SetHeight(20000);
        image->SetImageName(QStringLiteral("picture%1").arg(i));
        image->GetPicture()->SetGraphic(bitmaps.back().get());
        image->SetParent(page.get());
    }
    TppPDFSettings settings;
    settings.SetCacheImages(false);
    const QString fileName = TestOutput::FilePath(QStringLiteral("filebuffers.pdf"));
    WritePdf(fileName, {page.get()}, &settings);
    // Looking only for the pdf*.tmp pattern limits the check to the buffers written for images.
    EXPECT_EQ(temp.entryList({QStringLiteral("pdf*.tmp")}, QDir::Files), QStringList());
    EXPECT_EQ(ReadFile(fileName).count("/Subtype /Image"), 3);
    ExpectQpdfClean(fileName);
}

} // namespace

// These definitions complete what VELMIRA_CLASS declares inside the two classes. The empty bodies
// add nothing to the table; the class information alone is what the renderer lookup needs.
VELMIRA_CLASS_INFO(TDrawPicture, table) {}
VELMIRA_CLASS_INFO(TDrawOther, table) {}
