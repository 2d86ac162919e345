// The rich-text engine and draw command: fitting, measuring, background
// colours, streaming, equality and the metafile a command draws.

#include "platform/graphics/FontEngine.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/printing/PrintJob.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppRTFEngine.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/foundation/ppUnits.h"
#include "tests/report/foundation/PageFixtures.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

// Gives each test a fresh rich edit and a printer canvas of 300 pixels per inch. Expected sizes
// are worked out from that figure and from Arial, so EmHeight, Descent and Load have to keep to
// the same resolution and font.
class RichTextEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterReportFoundationClasses();
        TPrinterMetrics metrics;
        metrics.PixelsPerInchX = metrics.PixelsPerInchY = 300;
        Device = CreatePrinterInfoCanvas(metrics, true);
        Edit.reset(ppCreateRichEdit(nullptr));
    }

    // Wraps the body in a minimal RTF document whose font 0 is Arial. RTF gives sizes in half
    // points, so \fs24 in a test means 12 points.
    void Load(const QByteArray& aBody)
    {
        TBytesStream stream("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 " + aBody + "}");
        Edit->GetLines()->LoadFromStream(stream);
    }

    // At 300 pixels per inch 12 points give 50 pixels, and 10 points give 41.67, rounded to 42.
    int32_t EmHeight(int32_t aPoints) const { return int32_t(std::lround(aPoints * 300 / 72.0)); }
    // A negative Height asks for the em height rather than the cell height, so the descent belongs
    // to the size that EmHeight gives.
    int32_t Descent(int32_t aPoints) const
    {
        TLogFont font{.FaceName = "Arial", .Height = -EmHeight(aPoints), .PixelsPerInch = 300};
        return TFontEngine::Font(font)->TextMetric().tmDescent;
    }

    std::unique_ptr<TCanvas> Device;
    std::unique_ptr<TppRichEdit> Edit;
};

QByteArray RichStreamBody(const QByteArray& aBody)
{
    return "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 " + aBody + "}";
}

// CheckRangeFit answers whether the whole range fits the rectangle, and hands back the last
// character that fitted and the height used. A range end of -1 stands for the end of the text.
TEST_F(RichTextEngineTest, CheckRangeFitReportsWhatFitsAndTheHeight)
{
    Load("\\fs24 first line\\par second line\\par third line");
    Edit->SetSelStart(3);
    Edit->SetSelLength(2);
    int32_t last = 0, height = 0;
    // Everything fits: the height is measured.
    EXPECT_TRUE(TppRTFEngine::CheckRangeFit(Edit.get(), Device.get(), {0, -1}, TRect{0, 0, 1500, 3000}, last, height));
    EXPECT_GE(last, Edit->GetTextLength());
    // Three lines of 50-pixel type need more than 150 pixels with their leading, but less than
    // 225.
    EXPECT_GT(height, 3 * EmHeight(12));
    EXPECT_LT(height, 3 * EmHeight(12) + 3 * EmHeight(12) / 2);
    // Two lines tall: the third does not fit; the height is the rectangle's.
    const int32_t twoLines = 2 * (EmHeight(12) + EmHeight(12) / 6);
    EXPECT_FALSE(TppRTFEngine::CheckRangeFit(Edit.get(), Device.get(), {0, -1}, TRect{0, 0, 1500, twoLines}, last, height));
    // The two lines with their breaks have 11 + 12 = 23 characters, and last is the index of the
    // final one, 22. The rectangle is 2 * (50 + 8) = 116 pixels high.
    EXPECT_EQ(last, QString("first line\rsecond line\r").size() - 1);
    EXPECT_EQ(height, twoLines);
    // The selection is back where it was.
    EXPECT_EQ(Edit->GetSelStart(), 3);
    EXPECT_EQ(Edit->GetSelLength(), 2);
}

TEST_F(RichTextEngineTest, ALoneLineBreakLeftOverStillFits)
{
    Load("\\fs24 only line\\par ");
    const int32_t length = Edit->GetTextLength();
    int32_t last = 0, height = 0;
    // The range reaches one past the text: what is left is the paragraph mark.
    const int32_t oneLine = EmHeight(12) + EmHeight(12) / 4;
    // 50 + 12 = 62 pixels hold one line but not two. last comes back as length - 1, not as the end
    // that was asked for.
    EXPECT_TRUE(TppRTFEngine::CheckRangeFit(Edit.get(), Device.get(), {0, length + 1}, TRect{0, 0, 2000, oneLine},
                                            last, height));
    EXPECT_EQ(last, length - 1);
}

// CalcRangeHeight tries heights in steps of the last character's font height until the range fits,
// then adds the descent. The test finds the true line height pixel by pixel, so the answer must
// lie between that height and one step more, with the descent added to both. For 12 points a step
// is 50 pixels.
TEST_F(RichTextEngineTest, RangeHeightSearchesToAFontHeightAndAddsTheDescent)
{
    struct TCase {
        const char* Body;
        int32_t Points; // of the last character
    };
    const TCase cases[] = {
        {"\\fs24 twelve", 12},
        {"\\fs20 small {\\fs40 large} small", 10},
        {"\\fs24 twelve{\\fs1 x}", 1}, // a last character of no size searches in 1-point steps
    };
    for (const TCase& c : cases) {
        Load(c.Body);
        SCOPED_TRACE(c.Body);
        const TRect rect{0, 0, 3000, 3000};
        int32_t last = 0, lineHeight = 0;
        // The least height the line fits in, found pixel by pixel.
        while (TppRTFEngine::FormatRange(Edit.get(), Device.get(), Device.get(), TRect{0, 0, 3000, lineHeight}, {0, -1},
                                         false) < Edit->GetTextLength()) {
            // FormatRange's result is read as the number of characters laid out, so the loop ends
            // at the first height that takes the whole line.
            ++lineHeight;
        }
        const int32_t height = TppRTFEngine::CalcRangeHeight(Edit.get(), Device.get(), {0, -1}, rect);
        EXPECT_GE(height, lineHeight + Descent(c.Points));
        // In the second case the step is the 42 pixels of the 10-point tail, although the line
        // also holds 20-point text. The step is at least 1, since a search that does not advance
        // would not end.
        EXPECT_LE(height, lineHeight + std::max(EmHeight(c.Points), 1) + Descent(c.Points));
        (void)last;
    }
}

TEST_F(RichTextEngineTest, RangeNoTallerThanAStepIsItsLargestFontPlusDescent)
{
    // An empty range fits in no height at all: the height comes from the
    // fonts of its characters.
    Load("{\\fs40 large} small");
    // The 20-point part decides, though smaller text follows it: 83.33 pixels, rounded to 83, plus
    // its descent.
    EXPECT_EQ(TppRTFEngine::CalcRangeHeight(Edit.get(), Device.get(), {0, 0}, TRect{0, 0, 3000, 3000}),
              EmHeight(20) + Descent(20));
    Load("{\\fs1 x}");
    EXPECT_EQ(TppRTFEngine::CalcRangeHeight(Edit.get(), Device.get(), {0, 0}, TRect{0, 0, 3000, 3000}),
              EmHeight(1) + Descent(1));
}

TEST_F(RichTextEngineTest, HalfPixelsOfOneLineRoundToEven)
{
    // At 300 pixels per inch these sizes are an even number of pixels and a
    // half high: the half goes to the even neighbour of the sum.
    bool anyTieMoves = false;
    // 3 points are 12.5 pixels, 15 are 62.5, 27 are 112.5 and 39 are 162.5.
    for (const int32_t points : {3, 15, 27, 39}) {
        SCOPED_TRACE(points);
        Load("{\\fs" + QByteArray::number(points * 2) + " x}");
        // Not rounded before the descent is added, unlike EmHeight. With a descent of 4, 16.5 goes
        // to 16 where lround gives 17; with 3, 15.5 goes to 16 either way.
        const long double exact = points * 300.0L / 72 + Descent(points);
        anyTieMoves = anyTieMoves || ppRoundToInt32(exact) != std::lround(exact);
        EXPECT_EQ(TppRTFEngine::CalcRangeHeight(Edit.get(), Device.get(), {0, 0}, TRect{0, 0, 3000, 3000}),
                  ppRoundToInt32(exact));
    }
    // The two roundings differ only where the descent is even, which depends on the font. Without
    // at least one such case the checks above would pass with either rounding.
    EXPECT_TRUE(anyTieMoves) << "no case tells the two roundings apart";
}

TEST_F(RichTextEngineTest, LineSpacingIsKeptInTwentiethsRoundedToEven)
{
    struct TCase {
        double Set;
        double Read;
    };
    // 0.125 is 2.5 twentieths, which goes to 2 and reads back as 0.1. 0.375 is 7.5, which goes to
    // 8 and reads as 0.4. 13.5 is exactly 270 and comes back unchanged.
    const TCase cases[] = {{0.125, 0.1}, {0.375, 0.4}, {13.5, 13.5}};
    Load("a\\par b");
    TppParaAttributes paragraph(Edit.get());
    // The attributes act on the edit's selection, so the text is selected before a spacing is set.
    Edit->SelectAll();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Set);
        paragraph.SetLineSpacing(c.Set);
        EXPECT_DOUBLE_EQ(paragraph.GetLineSpacing(), c.Read);
    }
}

TEST_F(RichTextEngineTest, BackgroundColourAnswersThePreviousOne)
{
    struct TCase {
        const char* Body;
        TColor Previous;
        bool UseResult;
    };
    // TColor keeps red in the low byte, so the yellow highlight reads as 0x00FFFF. Without a
    // highlight the text colour decides: white text gives black, plain and red text give white,
    // and for red UseResult is false.
    const TCase cases[] = {
        {"{\\colortbl;\\red255\\green255\\blue0;}{\\highlight1 x}", 0x00FFFF, true},
        {"{\\colortbl;\\red255\\green255\\blue255;}{\\cf1 x}", clBlack, true},
        {"x", clWhite, true},
        {"{\\colortbl;\\red255\\green0\\blue0;}{\\cf1 x}", clWhite, false},
    };
    for (const TCase& c : cases) {
        Load(c.Body);
        SCOPED_TRACE(c.Body);
        Edit->SetSelStart(0);
        Edit->SetSelLength(1);
        bool useResult = false;
        EXPECT_EQ(TppRTFEngine::ChangeBackgroundColor(Edit.get(), clLime, useResult), c.Previous);
        EXPECT_EQ(useResult, c.UseResult);
        // The new background is applied in each case, also where the earlier colour is not to be
        // used.
        EXPECT_EQ(Edit->Document().CharFormat(0).BackColor, clLime);
    }
}

TEST_F(RichTextEngineTest, ParagraphAttributesOfTheReport)
{
    Load("a\\par b");
    TppParaAttributes paragraph(Edit.get());
    Edit->SelectAll();
    paragraph.SetTextAlignment(taFullJustified);
    paragraph.SetLineSpacing(13.5);
    paragraph.SetNumberingStyle(nsUcRoman);
    EXPECT_EQ(paragraph.GetTextAlignment(), taFullJustified);
    // Full justification has no counterpart in the plain alignment, which reports it as left.
    // Centred text, set below, does have one.
    EXPECT_EQ(paragraph.GetAlignment(), taLeftJustify);
    EXPECT_DOUBLE_EQ(paragraph.GetLineSpacing(), 13.5);
    EXPECT_EQ(paragraph.GetNumberingStyle(), nsUcRoman);
    // No start was set: choosing a numbering style is enough to begin at 1.
    EXPECT_EQ(paragraph.GetNumberingStart(), 1);
    EXPECT_EQ(Edit->Document().ParaFormat(1).Numbering, TRichNumbering::rnUcRoman);
    paragraph.SetTextAlignment(taCentered);
    EXPECT_EQ(paragraph.GetAlignment(), taCenter);
}

std::unique_ptr<TppDrawRichText> MakeCommand(const QByteArray& aRtf)
{
    auto command = std::make_unique<TppDrawRichText>(nullptr);
    command->SetLeft(1000);
    command->SetTop(2000);
    command->SetWidth(80000);
    command->SetHeight(20000);
    command->GetRichTextStream()->WriteBuffer(aRtf.constData(), aRtf.size());
    return command;
}

// The records of a metafile: type and the offset of each.
std::vector<std::pair<uint32_t, qsizetype>> Records(const QByteArray& aData)
{
    std::vector<std::pair<uint32_t, qsizetype>> records;
    // A record begins with its type and its size in bytes, four little-endian bytes each, and the
    // size leads to the next record. Both can be read only while 8 bytes are left.
    for (qsizetype at = 0; at + 8 <= aData.size();) {
        const uint32_t size = qFromLittleEndian<uint32_t>(aData.constData() + at + 4);
        records.emplace_back(qFromLittleEndian<uint32_t>(aData.constData() + at), at);
        // A size under 8 cannot cover the record's own header, and 0 would hold the loop on the
        // same spot for ever.
        if (size < 8) {
            break;
        }
        at += size;
    }
    return records;
}

TEST_F(RichTextEngineTest, CommandStreamsEqualsAndAssigns)
{
    const auto command = MakeCommand(RichStreamBody("Ol\\'e1 {\\b mundo}"));
    command->SetColor(clYellow);
    command->SetStartCharPos(0);
    command->SetEndCharPos(4);
    const auto page = std::make_unique<TppPage>(nullptr);
    TppDrawRichText* onPage = new TppDrawRichText(nullptr);
    onPage->Assign(command.get());
    onPage->SetPage(page.get());
    // Being on a page does not count in the comparison: the copy has a page and the original has
    // none.
    EXPECT_TRUE(onPage->EqualTo(command.get()));
    const QByteArray bytes = PageBytes(page.get());
    EXPECT_TRUE(PageText(bytes).contains("RTFStream"));
    TBytesStream stream(bytes);
    const std::unique_ptr<TppPage> read = ppReadPage(stream);
    auto* back = dynamic_cast<TppDrawRichText*>(read->GetDrawCommandForIndex(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->RichTextData(), command->RichTextData());
    EXPECT_TRUE(back->EqualTo(command.get()));
    EXPECT_EQ(back->GetDataType(), dtBLOB);

    struct TChange {
        const char* What;
        std::function<void(TppDrawRichText&)> Change;
    };
    // Each change touches one property of a new copy, so EqualTo has to notice it by itself. The
    // data case also shows that Assign gives the copy its own stream: with a shared one both would
    // change and stay equal.
    const TChange changes[] = {
        {"colour", [](TppDrawRichText& c) { c.SetColor(clRed); }},
        {"range", [](TppDrawRichText& c) { c.SetEndCharPos(3); }},
        {"transparency", [](TppDrawRichText& c) { c.SetTransparent(true); }},
        {"data", [](TppDrawRichText& c) { c.GetRichTextStream()->WriteBuffer("x", 1); }},
        {"position", [](TppDrawRichText& c) { c.SetLeft(1); }},
    };
    for (const TChange& change : changes) {
        TppDrawRichText copy(nullptr);
        copy.Assign(command.get());
        change.Change(copy);
        EXPECT_FALSE(copy.EqualTo(command.get())) << change.What;
    }
}

TEST_F(RichTextEngineTest, RTFStreamCountPastTheDataIsRefused)
{
    const auto page = std::make_unique<TppPage>(nullptr);
    auto* onPage = new TppDrawRichText(nullptr);
    onPage->GetRichTextStream()->WriteBuffer("{\\rtf1 x}", 9);
    onPage->SetPage(page.get());
    QByteArray bytes = PageBytes(page.get());
    // The count says 9; make it say more than there is.
    const qsizetype at = bytes.indexOf(QByteArray("\x09\x00\x00\x00{\\rtf1", 10));
    // The pattern is the count of 9 as four little-endian bytes and the first six of the RTF. Its
    // length of 10 is given because the zero bytes would otherwise end it. A failed search gives
    // -1, which must not become an index.
    ASSERT_GT(at, 0);
    // Changing the low byte alone turns the count from 9 into 127.
    bytes[at] = char(0x7F);
    TBytesStream stream(bytes);
    EXPECT_THROW(ppReadPage(stream), Exception);
}

TEST_F(RichTextEngineTest, MetafileOfTheRangeWithoutOpaqueBackgrounds)
{
    const auto command = MakeCommand(RichStreamBody("\\fs24 Page text\\par\\par second paragraph"));
    command->SetTransparent(true);
    const std::unique_ptr<TMetafile> metafile = command->AsMetaFile();
    ASSERT_FALSE(metafile->GetEmpty());
    const QByteArray data = metafile->GetData();
    int texts = 0;
    for (const auto& [type, at] : Records(data)) {
        if (type == EMR_EXTTEXTOUTW) {
            ++texts;
            // An EMR_EXTTEXTOUTW record holds its character count at offset 44. A count of 0 would
            // mean a record that draws no characters.
            EXPECT_NE(qFromLittleEndian<uint32_t>(data.constData() + at + 44), 0u);
        }
    }
    EXPECT_GE(texts, 2);
    // RemoveEmptyLines drops the empty paragraph and ends the range anew.
    command->SetRemoveEmptyLines(true);
    command->SetStartCharPos(0);
    command->SetEndCharPos(40);
    // Called for its effect on the command, not for the metafile: without the empty paragraph the
    // text has 9 + 1 + 16 = 26 characters, and the range's end moves there from 40.
    command->AsMetaFile();
    EXPECT_EQ(command->GetEndCharPos(), QString("Page text\rsecond paragraph").size());
}

// The texts a metafile draws, in order.
QString MetafileText(const QByteArray& aData)
{
    QString text;
    for (const auto& [type, at] : Records(aData)) {
        if (type != EMR_EXTTEXTOUTW)
            continue;
        // The character count lies at offset 44 and the position of the characters at 48, counted
        // from the start of the record. They are UTF-16, two bytes a unit.
        const uint32_t count = qFromLittleEndian<uint32_t>(aData.constData() + at + 44);
        const uint32_t offset = qFromLittleEndian<uint32_t>(aData.constData() + at + 48);
        for (uint32_t i = 0; i < count; ++i)
            text += QChar(qFromLittleEndian<uint16_t>(aData.constData() + at + offset + 2 * i));
    }
    return text;
}

TEST_F(RichTextEngineTest, TheRangeEndsWithItsLastCharacterDrawn)
{
    // A fitting document ends its range at its last character; a page that
    // continues it ends at the last character that fitted.
    struct TCase {
        // Both ends are inclusive. Of the 17 characters, 0 to 16 is the whole text, 0 to 6 the
        // first word and 8 to 16 what follows the space.
        int32_t Start, End;
        const char* Drawn;
    };
    const TCase cases[] = {{0, 16, "COTACAO SEM ITENS"}, {0, 6, "COTACAO"}, {8, 16, "SEM ITENS"}};
    for (const TCase& c : cases) {
        const auto command = MakeCommand(RichStreamBody("COTACAO SEM ITENS"));
        command->SetStartCharPos(c.Start);
        command->SetEndCharPos(c.End);
        const QString drawn = MetafileText(command->AsMetaFile()->GetData());
        // Blanks are removed on both sides, so it does not matter how the drawing splits the text
        // or where it puts spaces.
        EXPECT_EQ(drawn.simplified().remove(u' '), QString(c.Drawn).remove(u' ')) << c.Start << ".." << c.End;
    }
}

// Three texts are drawn: an empty one with an opaque box, a filled one with the same box, and an
// empty one without it. Just the first may go, so the count falls by 1.
TEST_F(RichTextEngineTest, ValidatorDropsOnlyEmptyOpaqueTexts)
{
    TMetafile metafile;
    metafile.SetSize(100, 50);
    {
        // The canvas has a block of its own, so that it is gone before the metafile's records are
        // read.
        TMetafileCanvas canvas(&metafile);
        const TRect box{0, 0, 50, 20};
        canvas.ExtTextOut(0, 0, ETO_OPAQUE, &box, QString());
        canvas.ExtTextOut(0, 0, ETO_OPAQUE, &box, QStringLiteral("kept"));
        canvas.ExtTextOut(0, 0, 0, nullptr, QString());
    }
    auto count = [&metafile] {
        int n = 0;
        for (const auto& record : Records(metafile.GetData())) {
            n += record.first == EMR_EXTTEXTOUTW ? 1 : 0;
        }
        return n;
    };
    const int before = count();
    TppRichTextMetaFileValidator::Execute(metafile, *Device);
    EXPECT_EQ(count(), before - 1);
    const auto records = Records(metafile.GetData());
    EXPECT_EQ(records.front().first, EMR_HEADER);
    EXPECT_EQ(records.back().first, EMR_EOF);
    // The metafile header keeps the number of records at offset 52, which has to go down along
    // with the records.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(metafile.GetData().constData() + 52), records.size());
}

TEST_F(RichTextEngineTest, MetafileOffTheMainThreadUsesAPrinterOfItsOwn)
{
    const auto command = MakeCommand(RichStreamBody("worker"));
    std::unique_ptr<TMetafile> metafile;
    // The thread writes to a local variable by reference; the join guarantees that the write is
    // over before the checks read it.
    std::thread worker([&] { metafile = command->AsMetaFile(); });
    worker.join();
    ASSERT_TRUE(metafile);
    EXPECT_FALSE(metafile->GetEmpty());
}

} // namespace

namespace {

TEST_F(RichTextEngineTest, LinesJoinTouchingPiecesOfOneFont)
{
    // Three runs that differ only in their background: one font, boxes that touch.
    const auto command = MakeCommand(RichStreamBody(
        "{\\colortbl;\\red255\\green255\\blue0;\\red0\\green255\\blue255;}\\fs24 {\\highlight1 aaa}bbb{\\highlight2 ccc}"
        "\\par {\\b bold} plain"));
    // Set before GetLines, which makes the lines on its first call and then hands out the same
    // object.
    command->SetTransparent(true);
    TppDrawRichTextLines& lines = *command->GetLines();
    ASSERT_EQ(lines.GetCount(), 2);
    TppDrawRichTextLine& first = *lines.GetItems(0);
    ASSERT_EQ(first.GetItems()->GetCount(), 1);
    EXPECT_EQ(first.GetItems()->GetItems(0)->GetText(), "aaabbbccc");
    // Positions include the command's own left and top; they are not counted from its corner.
    EXPECT_GE(first.GetItems()->GetItems(0)->GetLeft(), command->GetLeft());
    EXPECT_GE(first.GetTop(), command->GetTop());
    TppDrawRichTextLine& second = *lines.GetItems(1);
    ASSERT_EQ(second.GetItems()->GetCount(), 2); // two fonts stay two pieces
    EXPECT_EQ(second.GetItems()->GetItems(0)->GetText(), "bold");
    EXPECT_EQ(second.GetItems()->GetItems(1)->GetText(), " plain");
    EXPECT_GT(second.GetTop(), first.GetTop());
    EXPECT_EQ(command->GetLines(), &lines); // made once
}

TEST_F(RichTextEngineTest, CompatibleTextKeepsTheGapsAsEmptyLines)
{
    const auto command = MakeCommand(RichStreamBody("\\fs24 first\\par\\par\\par second"));
    // The font of the command, not that of the RTF, gives the step by which gaps are counted, so
    // it is set to the same 12-point Arial.
    command->GetFont()->SetName("Arial");
    command->GetFont()->SetSize(12);
    command->SetTransparent(true);
    const std::unique_ptr<TppDrawText> text(command->CreateCompatibleDrawText(nullptr));
    EXPECT_TRUE(text->GetWordWrap());
    EXPECT_EQ(text->GetDataType(), dtString);
    EXPECT_EQ(text->GetLeft(), command->GetLeft());
    EXPECT_EQ(text->GetWidth(), command->GetWidth());
    // The second text lies three line steps below the first, which leaves two empty lines between
    // them.
    EXPECT_EQ(text->GetWrappedText()->GetText(), "first\n\n\nsecond\n");
    // A font of height 0 steps by the default size, not by nothing.
    command->GetFont()->SetHeight(0);
    const std::unique_ptr<TppDrawText> again(command->CreateCompatibleDrawText(nullptr));
    // The default size need not match the 12-point lines, so a range is accepted: the two texts
    // and two to four empty lines.
    EXPECT_GE(again->GetWrappedText()->GetCount(), 4);
    EXPECT_LE(again->GetWrappedText()->GetCount(), 6);
}

} // namespace
