// The rich-text writer's pieces on their own: the renderer registry, the
// exact text each renderer writes for one object, escaping, and the page
// layout's rows, tabs and spacer rows.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppFormatStyles.h"
#include "report/export/ppRTFDevice.h"
#include "report/export/ppRTFObject.h"
#include "report/export/ppRTFRenderer.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One object written by its renderer into a fresh body.
struct TRendered {
    TppRTFSettings Settings;
    TppColorTable Colors;
    TppRTFFontTable Fonts;
    TMemoryStream Body;

    QByteArray Render(TppRTFRenderer& aRenderer, TppRTFObject& aObject, int32_t aID = 0)
    {
        aRenderer.SetRTFObject(&aObject);
        aRenderer.SetColorTable(&Colors);
        aRenderer.SetFontTable(&Fonts);
        aRenderer.SetDocStream(&Body);
        aRenderer.SetRTFSettings(&Settings);
        aRenderer.SetID(aID);
        aRenderer.RenderToRTF();
        return QByteArray(static_cast<const char*>(Body.Memory()), Body.GetSize());
    }
};

// One inch is 25400 thousandths of a millimetre and 1440 twips.
void PlaceCommand(TppDrawCommand& aCommand, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    aCommand.SetLeft(aLeft);
    aCommand.SetTop(aTop);
    aCommand.SetWidth(aWidth);
    aCommand.SetHeight(aHeight);
}

class TppDrawOwnShape : public TppDrawShape {
    VELMIRA_CLASS(TppDrawOwnShape, TppDrawShape)
public:
    using TppDrawShape::TppDrawShape;
};
VELMIRA_CLASS_INFO(TppDrawOwnShape, table) { Q_UNUSED(table); }

class TppDrawOwnKind : public TppDrawCommand {
    VELMIRA_CLASS(TppDrawOwnKind, TppDrawCommand)
public:
    using TppDrawCommand::TppDrawCommand;
};
VELMIRA_CLASS_INFO(TppDrawOwnKind, table) { Q_UNUSED(table); }

class TOtherTextRenderer : public TppRTFRendererText {};

}  // namespace

TEST(ppRTFRenderers, RegistryFindsTheNearestAncestorsRendererAndALaterOneReplaces)
{
    ppRegisterRTFRenderers();
    TppRTFRendererManager manager;
    TppDrawOwnShape shape(nullptr);
    TppDrawOwnKind own(nullptr);
    TppDrawVar variable(nullptr);
    EXPECT_NE(dynamic_cast<TppRTFRendererShape*>(manager.GetRendererForDrawCommand(&shape)), nullptr);
    EXPECT_NE(dynamic_cast<TppRTFRendererGeneric*>(manager.GetRendererForDrawCommand(&own)), nullptr);
    TppRTFRenderer* text = manager.GetRendererForDrawCommand(&variable);
    EXPECT_NE(dynamic_cast<TppRTFRendererText*>(text), nullptr);
    // One renderer of a kind per document.
    EXPECT_EQ(manager.GetRendererForDrawCommand(&variable), text);

    TppRTFRendererManager::RegisterRenderer<TOtherTextRenderer>();
    TppRTFRendererManager later;
    EXPECT_NE(dynamic_cast<TOtherTextRenderer*>(later.GetRendererForDrawCommand(&variable)), nullptr);
    TppRTFRendererManager::RegisterRenderer<TppRTFRendererText>();
    TppRTFRendererManager restored;
    EXPECT_EQ(dynamic_cast<TOtherTextRenderer*>(restored.GetRendererForDrawCommand(&variable)), nullptr);
}

TEST(ppRTFRenderers, TextsAreEscapedAsRichTextWants)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a{b}"), QStringLiteral("a\\{b\\}")},
        {QStringLiteral("c:\\x"), QStringLiteral("c:\\\\x")},
        {QStringLiteral("é"), QStringLiteral("\\u233?")},
        {QStringLiteral("€"), QStringLiteral("\\u8364?")},
        {QStringLiteral("한"), QStringLiteral("\\u-10916?")},
        // A character beyond the first plane is its two UTF-16 units.
        {QStringLiteral("😀"), QStringLiteral("\\u-10179?\\u-8704?")},
        {QString(QChar(0xD800)) + u'x', QStringLiteral("\\u-3?x")},
        {QStringLiteral("a\tb"), QStringLiteral("a\\tab b")},
        {QString(QChar(0)) + QStringLiteral("a\rb") + QChar(0x85), QStringLiteral("ab")},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(TppRTFRenderer::EscapeText(text, false), escaped) << text.toStdString();
    EXPECT_EQ(TppRTFRenderer::EscapeText(QStringLiteral("a\nb"), true), QStringLiteral("a\\par b"));
    EXPECT_EQ(TppRTFRenderer::EscapeHyperlink(QStringLiteral("http://x/?a=\"b\"&c={d}")),
              QStringLiteral("http://x/?a=%22b%22&c=\\{d\\}"));
}

TEST(ppRTFRenderers, LinesReachHalfTheirWeightBeyondTheirEnds)
{
    TRendered out;
    TppDrawLine line(nullptr);
    PlaceCommand(line, 25400, 50800, 50800, 25400);
    line.SetWeight(1);
    line.GetPen()->SetColor(0x0000FF);
    TppRTFObject object;
    object.SetDrawCommand(&line);
    TppRTFRendererLine renderer;
    EXPECT_EQ(out.Render(renderer, object, 3),
              QByteArray("{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpleft1430\\shptop2880\\shpright4330"
                         "\\shpbottom2880\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpfhdr0\\shpz3\\shplid3"
                         "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn shapeType}{\\sv 20}}"
                         "{\\sp{\\sn lineStyle}{\\sv 0}}{\\sp{\\sn lineDashing}{\\sv 0}}"
                         "{\\sp{\\sn lineColor}{\\sv 255}}{\\sp{\\sn lineWidth}{\\sv 12700}}}}\r\n"));

    // A double dashed line on the right: vertical, three times as wide.
    TRendered right;
    line.SetLinePosition(lpRight);
    line.SetLineStyle(lsDouble);
    line.GetPen()->SetStyle(psDash);
    const QByteArray written = right.Render(renderer, object, 3);
    EXPECT_TRUE(written.contains("\\shpleft4320\\shptop2870\\shpright4320\\shpbottom4330")) << written.constData();
    EXPECT_TRUE(written.contains("{\\sp{\\sn lineStyle}{\\sv 1}}{\\sp{\\sn lineDashing}{\\sv 1}}"));
    EXPECT_TRUE(written.contains("{\\sp{\\sn lineWidth}{\\sv 38100}}"));

    TRendered diagonal;
    line.SetLinePosition(lpDiagRight);
    EXPECT_TRUE(diagonal.Render(renderer, object).contains("\\shpleft1440\\shptop2880\\shpright4320\\shpbottom4320"
                                                          "\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpfhdr0\\shpz0\\shplid0"
                                                          "{\\sp{\\sn fBehindDocument}{\\sv 1}}"
                                                          "{\\sp{\\sn fFlipH}{\\sv 1}}"));
    TRendered clear;
    line.GetPen()->SetStyle(psClear);
    EXPECT_TRUE(clear.Render(renderer, object).isEmpty());
}

TEST(ppRTFRenderers, ShapesWriteTheirTypeFillAndLine)
{
    TppDrawShape shape(nullptr);
    PlaceCommand(shape, 25400, 25400, 25400, 25400);
    shape.GetBrush()->SetColor(0x00FFFF);
    shape.GetPen()->SetColor(clBtnFace);
    TppRTFObject object;
    object.SetDrawCommand(&shape);
    TppRTFRendererShape renderer;
    const std::pair<TShapeType, int> types[] = {{stRectangle, 1}, {stSquare, 1}, {stRoundRect, 2},
                                                {stRoundSquare, 2}, {stEllipse, 3}, {stCircle, 3}};
    for (const auto& [type, number] : types) {
        TRendered out;
        shape.SetShapeType(type);
        // The pen's system colour is written as the colour it stands for.
        EXPECT_EQ(out.Render(renderer, object, 1),
                  QByteArray("{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpleft1440\\shptop1440\\shpright2880"
                             "\\shpbottom2880\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpfhdr0\\shpz1\\shplid1"
                             "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn shapeType}{\\sv ") +
                      QByteArray::number(number) +
                      "}}{\\sp{\\sn fillType}{\\sv 0}}{\\sp{\\sn fillColor}{\\sv 65535}}"
                      "{\\sp{\\sn lineColor}{\\sv 15790320}}{\\sp{\\sn lineDashing}{\\sv 0}}}}\r\n");
    }
    // A frame: no fill, said outright, so it hides nothing under it.
    TRendered frame;
    shape.GetBrush()->SetStyle(bsClear);
    const QByteArray framed = frame.Render(renderer, object);
    EXPECT_TRUE(framed.contains("{\\sp{\\sn fillColor}{\\sv 16777215}}{\\sp{\\sn fFilled}{\\sv 0}}")) << framed.constData();
    TRendered nothing;
    shape.GetPen()->SetStyle(psClear);
    EXPECT_TRUE(nothing.Render(renderer, object).isEmpty());
}

TEST(ppRTFRenderers, FlowTextsAreRunsWithTheirCharacterFormat)
{
    TRendered out;
    TppDrawText text(nullptr);
    PlaceCommand(text, 25400, 25400, 254000, 5000);
    text.SetText(QStringLiteral("Preço {total}"));
    text.GetFont()->SetName(QStringLiteral("Arial"));
    text.GetFont()->SetSize(12);
    text.GetFont()->SetColor(clRed);
    text.GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
    text.SetColor(clYellow);
    text.SetHyperlink(QStringLiteral("https://x.example/?q=\"a\"&b"));
    text.GetBorder()->SetAll(true);
    TppRTFTextObject object;
    object.SetDrawCommand(&text);
    object.SetFont(text.GetFont());
    object.Width = 14400;
    TppRTFRendererText renderer;
    // Colours by first use: the background, then the font's colour.
    EXPECT_EQ(out.Render(renderer, object, -1),
              QByteArray("\\tab{\\field{\\*\\fldinst{HYPERLINK \"https://x.example/?q=%22a%22&b\"}}{\\fldrslt{\r\n"
                         "\\chbrdr\\brdrs\\brdrw10\\i\\b\\cf2\\highlight1\\f0\\fs24 Pre\\u231?o \\{total\\}\r\n"
                         "}}}\\plain\r\n"));
    EXPECT_EQ(out.Colors.GetCount(), 2);

    // Transparent, without tab, cut to its box: "WWWW" in a box two W wide.
    TRendered cut;
    TppDrawText narrow(nullptr);
    narrow.SetText(QStringLiteral("WWWW"));
    narrow.SetTransparent(true);
    narrow.GetFont()->SetName(QStringLiteral("Courier New"));
    narrow.GetFont()->SetSize(10);
    TppRTFTextObject box;
    box.SetDrawCommand(&narrow);
    box.SetFont(narrow.GetFont());
    box.UseTab = false;
    box.Width = 240;  // a 10-point Courier character is 120 twips wide
    const QByteArray written = cut.Render(renderer, box, -1);
    EXPECT_TRUE(written.endsWith(" WW\r\n\\plain\r\n")) << written.constData();
    EXPECT_FALSE(written.contains("\\highlight"));
    EXPECT_FALSE(written.startsWith("\\tab"));
    // A rotated text runs across its box's height: it is not cut.
    TRendered rotated;
    narrow.SetAngle(90);
    EXPECT_TRUE(rotated.Render(renderer, box, -1).contains(" WWWW\r\n"));
    // Without text export only the tab is left.
    TRendered none;
    none.Settings.SetExportComponents(TppExportComponents{ecLine});
    EXPECT_EQ(none.Render(renderer, object, -1), QByteArray("\\tab"));
}

TEST(ppRTFRenderers, TextBoxesCarryTheirPropertiesInOrder)
{
    TRendered out;
    out.Settings.SetUseTextBoxes(true);
    TppDrawText text(nullptr);
    PlaceCommand(text, 25400, 25400, 25400, 25400);
    text.GetWrappedText()->Add(QStringLiteral("um") + QStringLiteral("$\u00B6"));
    text.GetWrappedText()->Add(QStringLiteral("dois\r"));
    text.SetAngle(90);
    text.SetAutoSize(true);
    text.SetVerticalAlignment(avBottom);
    text.SetTextAlignment(taCentered);
    text.GetBorder()->SetAll(true);
    text.GetBorder()->SetStyle(psDot);
    text.GetBorder()->SetColor(clBlue);
    text.GetFont()->SetSize(10);
    text.GetFont()->SetColor(clBlack);
    TppRTFTextObject object;
    object.SetDrawCommand(&text);
    TppRTFRendererText renderer;
    EXPECT_EQ(out.Render(renderer, object, 2),
              QByteArray("{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpleft1440\\shptop1440\\shpright2880"
                         "\\shpbottom2880\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpfhdr0\\shpz2\\shplid2"
                         "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn shapeType}{\\sv 202}}"
                         "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
                         "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}"
                         "{\\sp{\\sn WrapText}{\\sv 2}}{\\sp{\\sn fFitShapeToText}{\\sv 1}}"
                         "{\\sp{\\sn fRotateText}{\\sv 1}}{\\sp{\\sn rotation}{\\sv 90}}"
                         "{\\sp{\\sn anchorText}{\\sv 2}}{\\sp{\\sn fillColor}{\\sv 16777215}}"
                         "{\\sp{\\sn lineColor}{\\sv 16711680}}{\\sp{\\sn lineDashing}{\\sv 2}}"
                         "{\\shptxt \\pard \\plain\\qc\\cf2\\f0\\fs20 um\\par dois\r\n\\par}\r\n}}\r\n"));
}

TEST(ppRTFRenderers, PicturesAreMetafilesInAShapeOfTheirOwn)
{
    TRendered out;
    TBitmap bitmap;
    bitmap.SetSize(20, 10);
    bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap.GetCanvas()->FillRect(TRect{0, 0, 20, 10});
    TppDrawImage image(nullptr);
    PlaceCommand(image, 25400, 25400, 25400, 12700);
    image.GetPicture()->SetGraphic(&bitmap);
    image.SetHyperlink(QStringLiteral("https://x.example/\"q\""));
    TppRTFObject object;
    object.SetDrawCommand(&image);
    TppRTFRendererImage renderer;
    const QByteArray written = out.Render(renderer, object, 4);
    // Not stretched: the box is 100 twips taller than the command.
    EXPECT_TRUE(written.startsWith("{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt0"
                                   "\\shpleft1440\\shptop1440\\shpright2880\\shpbottom2260\\shpz4\\shplid4"
                                   "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fBehindDocument}{\\sv 1}}"
                                   "{\\sp{\\sn linecolor}{\\sv 16777215}}{\\sp{\\sn linewidth}{\\sv 0}}"
                                   "{\\sp{\\sn pihlShape}{\\sv{\\*\\hl{\\hlfr https://x.example/%22q%22}"
                                   "{\\hlsrc https://x.example/%22q%22}}}}"
                                   "{\\sp{\\sn pib}{\\sv {\\pict\\emfblip\\picw"))
        << written.left(600).constData();
    EXPECT_TRUE(written.contains("\\picwgoal1440\\pichgoal720\r\n\\bin"));
    const qsizetype bin = written.indexOf("\\bin");
    const qsizetype blank = written.indexOf(' ', bin);
    const qsizetype count = written.mid(bin + 4, blank - bin - 4).toLongLong();
    // The data is a whole enhanced metafile, then the groups close.
    EXPECT_EQ(written.mid(blank + 1 + 40, 4), QByteArray(" EMF"));
    EXPECT_EQ(written.mid(blank + 1 + count), QByteArray("}}}}}\r\n"));

    // Stretched without keeping the aspect: the box is the command's.
    TRendered stretched;
    image.SetStretch(true);
    image.SetHyperlink(QString());
    EXPECT_TRUE(stretched.Render(renderer, object).contains("\\shpbottom2160\\shpz0"));
    TRendered off;
    off.Settings.SetExportComponents(TppExportComponents{ecText});
    EXPECT_TRUE(off.Render(renderer, object).isEmpty());
}

TEST(ppRTFRenderers, OtherCommandsArePicturesByTheirExportSwitch)
{
    TRendered out;
    TppDrawOwnKind own(nullptr);
    PlaceCommand(own, 25400, 25400, 25400, 25400);
    TppRTFObject object;
    object.SetDrawCommand(&own);
    TppRTFRendererGeneric renderer;
    const QByteArray written = out.Render(renderer, object, 7);
    // Written by a picture renderer of its own, whose id stays -1.
    EXPECT_TRUE(written.contains("\\shpbottom2880\\shpz-1\\shplid-1{\\sp{\\sn shapeType}{\\sv 75}}"))
        << written.left(300).constData();
    TRendered off;
    off.Settings.SetExportComponents(TppExportComponents{ecImage, ecText});
    EXPECT_TRUE(off.Render(renderer, object).isEmpty());
}

// ---------------------------------------------------------------------------
// Layout

namespace {

std::unique_ptr<TppRTFTextObject> TextAt(int32_t aTop, int32_t aHeight, int32_t aTab = 100, int32_t aWidth = 500)
{
    auto object = std::make_unique<TppRTFTextObject>();
    object->Top = aTop;
    object->Height = aHeight;
    object->TabPosition = aTab;
    object->Width = aWidth;
    object->TextWidth = aWidth;
    return object;
}

// The vertical steps of the layout pass, in their order.
void LayOut(TppRTFPage& aPage)
{
    aPage.Sort();
    aPage.AdjustRowPositions();
    aPage.AllocateTopSpace();
    aPage.AllocateRowSpace();
}

std::unique_ptr<TppPage> LetterPage()
{
    auto page = std::make_unique<TppPage>(nullptr);
    TppPrinterSetup& setup = *page->GetPrinterSetup();
    setup.SetUnits(utMMThousandths);
    setup.SetPaperWidth(215900);
    setup.SetPaperHeight(279400);
    for (auto margin : {&TppPrinterSetup::SetMarginLeft, &TppPrinterSetup::SetMarginRight,
                        &TppPrinterSetup::SetMarginTop, &TppPrinterSetup::SetMarginBottom})
        (setup.*margin)(25400);
    return page;
}

// A layout of a letter page, with or without precision lines.
struct TLetterLayout {
    std::unique_ptr<TppPage> Report = LetterPage();
    TppRTFSettings Settings;
    TppRTFPage Page;

    explicit TLetterLayout(bool aPrecision)
    {
        Settings.SetUsePrecisionLines(aPrecision);
        Page.SetReportPage(Report.get());
        Page.SetRTFSettings(&Settings);
    }
};

}  // namespace

TEST(ppRTFPage, TextsJoinTheRowWhoseUpperHalfTheyStartIn)
{
    TppRTFPage page;
    page.AddTextObjectToRow(TextAt(1000, 240));
    page.AddTextObjectToRow(TextAt(1100, 240));
    // Below the middle (1120) and above the bottom (1240): pushed to 1240.
    page.AddTextObjectToRow(TextAt(1200, 240));
    ASSERT_EQ(page.GetCount(), 2);
    EXPECT_EQ(page.GetRows(0)->GetCount(), 2);
    EXPECT_EQ(page.GetRows(1)->Top, 1240);
    EXPECT_EQ(page.GetRows(1)->RowIndex, 2);
    // Starting above a row, more than half of it below the row's top.
    page.AddTextObjectToRow(TextAt(900, 240));
    EXPECT_EQ(page.GetRows(0)->GetCount(), 3);
    EXPECT_EQ(page.GetRows(0)->GetObjects(2)->ObjectIndex, 3);
    // A taller text makes the row taller and gives it its larger font.
    auto tall = TextAt(1010, 400);
    tall->GetFont()->SetSize(20);
    page.AddTextObjectToRow(std::move(tall));
    EXPECT_EQ(page.GetRows(0)->Height, 400);
    EXPECT_EQ(page.GetRows(0)->GetFont()->GetSize(), 20);
    // A wrapped line sets the row's height and caps its fonts' sizes.
    auto wrapped = TextAt(1020, 300);
    wrapped->Wrapped = true;
    wrapped->GetFont()->SetSize(9);
    page.AddTextObjectToRow(std::move(wrapped));
    const TppRTFRow& row = *page.GetRows(0);
    EXPECT_EQ(row.Height, 300);
    for (int32_t i = 0; i < row.GetCount(); ++i) {
        EXPECT_EQ(row.GetObjects(i)->Height, 300);
        EXPECT_LE(static_cast<TppRTFTextObject*>(row.GetObjects(i))->GetFont()->GetSize(), 9);
    }
}

TEST(ppRTFPage, TabsAreLeftOutAtTheMarginAndBetweenCloseTexts)
{
    TppRTFPage page;
    page.AddTextObjectToRow(TextAt(1000, 240, 3000, 500));
    page.AddTextObjectToRow(TextAt(1000, 240, 0, 500));
    page.AddTextObjectToRow(TextAt(1000, 240, 501, 500));
    page.Sort();
    page.AdjustTabPositions();
    const TppRTFRow& row = *page.GetRows(0);
    EXPECT_EQ(row.GetObjects(0)->TabPosition, 0);
    EXPECT_FALSE(row.GetObjects(0)->UseTab);
    EXPECT_FALSE(row.GetObjects(1)->UseTab) << "one twip after the text before it";
    EXPECT_TRUE(row.GetObjects(2)->UseTab);

    // A centred text ends where its text ends, not at its box's edge: the
    // text whose box starts there keeps its tab.
    TppDrawText centred(nullptr);
    centred.SetAlignment(taCenter);
    TppRTFPage second;
    auto middle = TextAt(1000, 240, 1000, 3000);
    middle->TextWidth = 600;
    middle->SetDrawCommand(&centred);
    second.AddTextObjectToRow(std::move(middle));
    second.AddTextObjectToRow(TextAt(1000, 240, 2810, 500));
    second.AdjustTabPositions();
    EXPECT_EQ(second.GetRows(0)->GetObjects(0)->GetRight(), 1600);
    EXPECT_TRUE(second.GetRows(0)->GetObjects(1)->UseTab);
}

TEST(ppRTFPage, GapsBecomeSpacerRows)
{
    for (bool precision : {false, true}) {
        TLetterLayout layout(precision);
        TppRTFPage& page = layout.Page;
        const int32_t row = page.GetDefaultRowHeight();
        ASSERT_GT(row, 40);
        const int32_t half = row / 2;
        const int32_t first = 1440;  // the top margin
        page.AddTextObjectToRow(TextAt(first, row));
        page.AddTextObjectToRow(TextAt(first + row + 3 * row + half, row));
        LayOut(page);
        // 3.5 rows: three spacers, or four with precision lines.
        ASSERT_EQ(page.GetCount(), precision ? 6 : 5);
        EXPECT_EQ(page.GetRows(1)->Top, first + row);
        EXPECT_EQ(page.GetRows(1)->Height, precision ? half : row);
        EXPECT_EQ(page.GetRows(0)->GetCount(), 1);
        EXPECT_EQ(page.GetRows(page.GetCount() - 1)->GetCount(), 1);
    }
}

TEST(ppRTFPage, TheTopMarginGapIsFilledAndOddSettingsStaySane)
{
    const std::unique_ptr<TppPage> report = LetterPage();
    TppRTFSettings settings;
    // A default font of no size and a negative threshold: rows stay at
    // least a twip high and every spacer font keeps a size.
    settings.GetDefaultFont()->SetSize(0);
    settings.SetShiftThreshold(-5);
    TppRTFPage page;
    page.SetReportPage(report.get());
    page.SetRTFSettings(&settings);
    EXPECT_GE(page.GetDefaultRowHeight(), 1);
    page.AddTextObjectToRow(TextAt(1440 + 5 * page.GetDefaultRowHeight() + 30, 200));
    // Far below the paper: its gap is bounded by the page.
    page.AddTextObjectToRow(TextAt(2000000000, 200));
    LayOut(page);
    EXPECT_EQ(page.GetRows(0)->Top, 1440);
    EXPECT_LE(page.GetCount(), 2 + 2 * (15840 / page.GetDefaultRowHeight() + 2));
    for (int32_t i = 0; i < page.GetCount(); ++i)
        EXPECT_GE(page.GetRows(i)->Height, 1);
}

TEST(ppRTFPage, SpacerFontsLoseAPointOnceTheRemaindersReachTheThreshold)
{
    const std::unique_ptr<TppPage> report = LetterPage();
    TppRTFSettings settings;
    settings.SetShiftThreshold(20);
    TppRTFPage page;
    page.SetReportPage(report.get());
    page.SetRTFSettings(&settings);
    const int32_t row = page.GetDefaultRowHeight();
    ASSERT_GT(row, 200);
    // Three texts with gaps of one row and 150 twips: each gap's first
    // spacer is 150 high, 10 twips past the slack of 20.
    int32_t top = 1440;
    for (int i = 0; i < 3; ++i) {
        page.AddTextObjectToRow(TextAt(top, row));
        top += 2 * row + 150;
    }
    LayOut(page);
    ASSERT_EQ(page.GetCount(), 7);
    const TppRTFRow& first = *page.GetRows(1);
    const TppRTFRow& second = *page.GetRows(4);
    EXPECT_EQ(first.Height, 150);
    EXPECT_EQ(second.Height, 150);
    // 10 then 20: the second reaches the threshold, loses a point and
    // starts the count again.
    EXPECT_EQ(std::abs(second.GetFont()->GetSize()), std::abs(first.GetFont()->GetSize()) - 1);
    EXPECT_EQ(page.GetFontError(), 0);
}

// A reader stacks the rows: each text row must start at its top whatever
// the spacer rows leave out (remainders below the slack, a gap smaller than
// a row, a font taller than its row), its line as high as its text.
TEST(ppRTFPage, EveryTextRowStartsAtItsTopOnceTheRowsAreStacked)
{
    for (bool precision : {false, true}) {
        SCOPED_TRACE(precision);
        TLetterLayout layout(precision);
        TppRTFPage& page = layout.Page;
        const int32_t row = page.GetDefaultRowHeight();
        // Gaps of 3.5 rows, of 10 twips, of two rows and 15 twips, of five
        // rows below a 40-point text in a 200-twip row.
        int32_t top = 1440 + row / 3;
        const int32_t gaps[] = {3 * row + row / 2, 10, 2 * row + 15, row, 5 * row, 0};
        for (size_t i = 0; i < std::size(gaps); ++i) {
            auto text = TextAt(top, i == 4 ? 200 : 300);
            if (i == 4)
                text->GetFont()->SetSize(40);
            top += text->Height + gaps[i];
            page.AddTextObjectToRow(std::move(text));
        }
        LayOut(page);
        const std::vector<TppRTFRowSpacing> spacings = page.RowSpacings();
        ASSERT_EQ(static_cast<int32_t>(spacings.size()), page.GetCount());
        int32_t stacked = 1440;
        for (int32_t i = 0; i < page.GetCount(); ++i) {
            const TppRTFRow& current = *page.GetRows(i);
            const TppRTFRowSpacing& spacing = spacings[static_cast<size_t>(i)];
            EXPECT_GE(spacing.LineHeight, 1);
            EXPECT_GE(spacing.SpaceAfter, 0);
            if (current.GetCount() > 0) {
                EXPECT_EQ(stacked, current.Top) << "row " << i;
                const int32_t size = std::abs(static_cast<TppRTFTextObject*>(current.GetObjects(0))->GetFont()->GetSize());
                EXPECT_GE(spacing.LineHeight, size * 20) << "row " << i;
                EXPECT_LE(spacing.LineHeight, size * 26) << "row " << i;
            } else {
                EXPECT_EQ(spacing.SpaceAfter, 0);
            }
            stacked += spacing.LineHeight + spacing.SpaceAfter;
        }
    }
}
