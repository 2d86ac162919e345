// Rich text: a document that flows over pages in consecutive ranges (also
// past a page with no room), keep-together, merge tags of both kinds, the
// tags kept for the next record, plain text in the component's font, the
// left margin's limits and the per-page record that lets a page be made
// again.

#include "platform/rtl/Streams.h"
#include "report/foundation/ppRTTI.h"
#include "report/foundation/ppRTFEngine.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/model/ppCache.h"
#include "report/model/ppRichTx.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/report/model/ReportFixture.h"

#include <gtest/gtest.h>

namespace {

// Each test puts a rich text component on a dynamic band and either asks for its text directly or
// prints it page by page through GeneratePage. One call stands for one page, and what did not fit
// is carried by the component itself to the next call, so the order of the calls matters. Init
// comes once before the first page, with the report already printing. The People table supplies
// two records for the merge tests.
class ppRichTxTest : public ::testing::Test {
protected:
    ppRichTxTest() : Report(new TTestReport(Tables.Form()))
    {
        Report->SetEnableProcessMessages(false);
        Band = AddTestBand(Report, 5);
        // With the band in thousandths of a millimetre, the positions given below are the ones the
        // layout works with.
        Band->SetUnits(utMMThousandths);
        // In a static band a stretching component would keep its designed height and never flow to
        // another page.
        Band->SetPrintHeight(phDynamic);
        // The second name contains a tag itself, which shows whether a merged value is merged a
        // second time.
        People = Tables.AddTable(QStringLiteral("People"), {{"NAME", ftString, 40}, {"PRICE", ftFloat}},
                                 {{Variant(QStringLiteral("Ann")), Variant(1234.5)},
                                  {Variant(QStringLiteral("<NAME> Bob")), Variant(2.0)}});
    }
    // Printing ends here, while the report still exists: this body runs before the members are
    // destroyed, and the form inside Tables owns the report.
    ~ppRichTxTest() override { Report->SetPrinting(false); }

    // Tests count on these bounds: the top of 2000 is part of GeneratePage's page bottom, the
    // width of 120000 limits the left margin, and the height of 8000 is what a fixed component
    // uses.
    template <class T> T* Add()
    {
        auto* richText = new T(Tables.Form());
        richText->SetBand(Band);
        richText->mmSetBounds(1000, 2000, 120000, 8000);
        return richText;
    }

    // One page's generation: the band at 100000 with aRoom thousandths of a
    // millimetre below the component's top. The text of the range drawn, or
    // nothing when the component took no space.
    QString GeneratePage(TppCustomRichText* aRichText, int32_t aRoom)
    {
        const int32_t top = 100000;
        // With a room of 40000 the bottom is 100000 + 2000 + 40000 = 142000, so the room is
        // counted from the component's top and not from the band's.
        const int32_t bottom = top + 2000 + aRoom;
        Band->SetPrintPosRect(TppRect{10000, top, 200000, bottom});
        Band->SetCurrentPosition(top);
        Band->SetPageBottom(bottom);
        Band->SetSpaceUsed(0);
        aRichText->SetDrawComponent(true);
        aRichText->BeforePrint();
        aRichText->Generate();
        // The range has to be read before AfterPrint. With mail merge on, AfterPrint puts the tags
        // back, and the positions would then point into a different text.
        QString range;
        if (aRichText->GetSpaceUsed() > 0) {
            const int32_t start = aRichText->GetStartCharPos();
            const int32_t end = aRichText->GetEndCharPos();
            // The end position is included, hence the + 1: 0 to 9 are ten characters. Where the
            // end lies past the last character, mid simply stops at the end of the text.
            range = aRichText->GetRichEdit()->Document().Text().mid(start, end - start + 1);
        }
        aRichText->AfterPrint();
        return range;
    }

    // Lines numbered with three digits are all 22 characters long and all different, so a missing
    // or repeated one shows up in a comparison. They are joined by carriage returns with none at
    // the end: 60 lines give 60 * 22 + 59 = 1379 characters.
    static QString Paragraphs(int aCount)
    {
        QStringList lines;
        for (int i = 1; i <= aCount; ++i)
            lines << QStringLiteral("linha %1 do documento").arg(i, 3, 10, QLatin1Char('0'));
        return lines.join(u'\r');
    }

    TTestEngineScope EngineScope;
    TPipelineForm Tables;
    TTestReport* Report;
    TTestBand* Band;
    TPipelineTable People;
};

} // namespace

TEST_F(ppRichTxTest, ADocumentFlowsOverPagesInConsecutiveRangesEvenPastAPageWithNoRoom)
{
    auto* richText = Add<TppRichText>();
    // Only a stretching component flows on; a fixed one would finish on its first page.
    richText->SetStretch(true);
    richText->SetRichText(Paragraphs(60));
    Report->SetPrinting(true);
    richText->Init();
    QString printed;
    // The 500 is too low for a line of text and comes second, when the document has already begun.
    // The large last page takes whatever is left, so the loop ends without overflow.
    const int32_t rooms[] = {40000, 500, 40000, 40000, 40000, 300000};
    int32_t pages = 0;
    // One before the first character, so the rule "start is the previous end + 1" also holds for
    // the first page, which starts at 0.
    int32_t previousEnd = -1;
    for (int32_t room : rooms) {
        const QString page = GeneratePage(richText, room);
        ++pages;
        if (room == 500) {
            EXPECT_TRUE(page.isEmpty());
            EXPECT_TRUE(richText->GetOverFlow());
            EXPECT_EQ(richText->GetSpaceUsed(), 0);
            EXPECT_EQ(richText->GetStartCharPos(), previousEnd + 1) << "the continuation keeps its place";
        } else {
            EXPECT_EQ(richText->GetStartCharPos(), previousEnd + 1);
            EXPECT_FALSE(page.isEmpty());
            // The layout accepts one thousandth of a millimetre past the page bottom, and so does
            // the check.
            EXPECT_LE(richText->GetPrintPosRect().Bottom, Band->GetPageBottom() + 1)
                << richText->GetPrintPosRect().Top << " " << richText->GetSpaceUsed();
        }
        // Also taken from the page with no room. Its range is empty, so it ends one before its
        // start and the next page begins at that same start.
        previousEnd = richText->GetEndCharPos();
        printed += page;
        if (!richText->GetOverFlow())
            break;
    }
    // At least three pages with text and the empty one. A document that fitted sooner would not
    // test the flow.
    EXPECT_GE(pages, 4);
    EXPECT_FALSE(richText->GetOverFlow());
    EXPECT_EQ(printed, richText->GetRichEdit()->Document().Text()) << "every character once, in order";
}

TEST_F(ppRichTxTest, ADocumentThatDoesNotFitBelowSomethingMovesWholeOnce)
{
    auto* richText = Add<TppRichText>();
    richText->SetStretch(true);
    richText->SetKeepTogether(true);
    richText->SetRichText(Paragraphs(30));
    Report->SetPrinting(true);
    richText->Init();
    // The page already has something on it, so moving the document to a fresh page can gain room.
    Report->TestEngine()->SetPageStarted(true);
    EXPECT_TRUE(GeneratePage(richText, 20000).isEmpty());
    EXPECT_TRUE(richText->GetOverFlow());
    // This mark remembers that the document has been moved once. Without it a document taller than
    // any page would be moved on for ever.
    EXPECT_TRUE(richText->GetKeptTogether());
    EXPECT_EQ(richText->GetSpaceUsed(), 0);
    // The next page starts the document over and does not try again.
    const QString first = GeneratePage(richText, 20000);
    // Forty characters are the first line, its carriage return and 17 characters of the second,
    // enough to know the beginning again.
    EXPECT_TRUE(Paragraphs(30).startsWith(first.left(40)));
    EXPECT_EQ(richText->GetStartCharPos(), 0);
    // Now it prints what fits in 20000 and leaves the rest to the following page like any other
    // flowing text.
    EXPECT_TRUE(richText->GetOverFlow());
    EXPECT_GT(richText->GetSpaceUsed(), 0);
}

TEST_F(ppRichTxTest, FixedRichTextTakesItsOwnHeightAndTheWholeDocument)
{
    auto* richText = Add<TppRichText>();
    richText->SetRichText(Paragraphs(30));
    Report->SetPrinting(true);
    richText->Init();
    GeneratePage(richText, 300000);
    // The designed height, although the page offers 300000 and the thirty lines need more than
    // 8000. Text beyond the height is not carried to another page.
    EXPECT_EQ(richText->GetSpaceUsed(), 8000);
    EXPECT_FALSE(richText->GetOverFlow());
    EXPECT_EQ(richText->GetStartCharPos(), 0);
    // The range covers the whole document, including lines that the fixed height has no room to
    // show.
    EXPECT_EQ(richText->GetEndCharPos(), richText->GetRichEdit()->GetTextLength());
}

// A table of documents over the first record (NAME Ann, PRICE 1234.5).
TEST_F(ppRichTxTest, MergeTagsTakeTheRecordsValues)
{
    // Names are found whatever their case. An unknown plain tag stays as text, while a DBTEXT tag
    // with an unknown field leaves nothing behind. A lone ">" and an unclosed DBTEXT are ordinary
    // text, and a pipeline name that is not found falls back to the report's pipeline. In the
    // expected price the point groups thousands and the comma marks decimals: 1234.5 becomes
    // 1.234,50.
    struct TCase {
        const char* Document;
        const char* Merged;
    } cases[] = {
        {"Dear <NAME>.", "Dear Ann."},
        {"Dear <name>.", "Dear Ann."},
        {"a <Nobody> stays", "a <Nobody> stays"},
        {"x > y <NAME>", "x > y Ann"},
        {"<DBTEXT>NAME</DBTEXT>!", "Ann!"},
        {"<DBTEXT DISPLAYFORMAT='#,0.00'>PRICE</DBTEXT>", "1.234,50"},
        {"<dbtext datapipeline='ppMissing'>NAME</dbtext>", "Ann"},
        {"[<DBTEXT>UNKNOWN</DBTEXT>]", "[]"},
        {"unterminated <DBTEXT>NAME", "unterminated <DBTEXT>NAME"},
    };
    // Plain tags such as <NAME> have no pipeline of their own and take their values from the
    // report's.
    Report->SetDataPipeline(People.Pipeline);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Document);
        auto* richText = Add<TppRichText>();
        richText->SetMailMerge(true);
        richText->SetRichText(QString::fromUtf8(c.Document));
        // Merging is called directly, without a page being generated, so the merged text is still
        // in the component when it is read.
        richText->MergeFields();
        EXPECT_EQ(richText->GetPlainText(), QString::fromUtf8(c.Merged));
        // Removed after each case, so the components do not pile up on the band.
        delete richText;
    }
}

TEST_F(ppRichTxTest, AMergedValueIsNeverMergedAgainAndTheTagsStayForTheNextRecord)
{
    Report->SetDataPipeline(People.Pipeline);
    auto* richText = Add<TppRichText>();
    richText->SetStretch(true);
    richText->SetMailMerge(true);
    int32_t merges = 0;
    richText->OnMailMerge = [&merges](TObject*) { ++merges; };
    richText->SetRichText(QStringLiteral("Hello <NAME>."));
    Report->SetPrinting(true);
    richText->StartOfMainReport();
    richText->Init();
    // GeneratePage reads its range while the merged text is still in place, which is why it
    // returns the name and not the tag.
    EXPECT_EQ(GeneratePage(richText, 40000), QStringLiteral("Hello Ann."));
    EXPECT_EQ(richText->GetPlainText(), QStringLiteral("Hello <NAME>.")) << "the tags are back after the print";
    People.Pipeline->Next();
    // The value of this record is "<NAME> Bob". A second pass over the merged text would give
    // "Hello <NAME> Bob Bob.", and tags lost after the first page would give "Hello Ann." again.
    EXPECT_EQ(GeneratePage(richText, 40000), QStringLiteral("Hello <NAME> Bob."));
    // One event for each page generated, not one for each pass over the text.
    EXPECT_EQ(merges, 2);
}

TEST_F(ppRichTxTest, WithoutAReportPipelineOnlyDBTextTagsMergeAndNoEventFires)
{
    auto* richText = Add<TppRichText>();
    richText->SetMailMerge(true);
    bool fired = false;
    richText->OnMailMerge = [&fired](TObject*) { fired = true; };
    // The report has no pipeline here. The plain tag has nowhere to look and stays, while the
    // second tag names its own pipeline and is replaced, without the event.
    richText->SetRichText(QStringLiteral("<NAME> <DBTEXT DATAPIPELINE='ppPeople'>NAME</DBTEXT>"));
    richText->MergeFields();
    EXPECT_EQ(richText->GetPlainText(), QStringLiteral("<NAME> Ann"));
    EXPECT_FALSE(fired);
}

TEST_F(ppRichTxTest, DataRichTextReadsItsFieldOrItsHandler)
{
    auto* richText = Add<TppDBRichText>();
    richText->SetDataPipeline(People.Pipeline);
    richText->SetDataField(QStringLiteral("NAME"));
    // Called for its effect: it loads the field's text into the document. The returned string is
    // not needed here.
    richText->GetRichText();
    EXPECT_EQ(richText->GetPlainText(), QStringLiteral("Ann"));
    // The handler's text takes the place of the field's, although the field is still set. As it is
    // RTF, it is parsed, and only the word inside the inner braces becomes bold.
    richText->OnGetRichText = [](TObject*, QString& aText) {
        aText = QStringLiteral("{\\rtf1\\ansi {\\b bold} text}");
    };
    richText->GetRichText();
    EXPECT_EQ(richText->GetPlainText(), QStringLiteral("bold text"));
    EXPECT_TRUE(richText->GetRichEdit()->Document().CharFormat(0).Bold);
}

TEST_F(ppRichTxTest, PlainTextShowsLiterallyInTheComponentsFontAndRtfReadsBack)
{
    auto* richText = Add<TppRichText>();
    richText->GetFont()->SetName(QStringLiteral("Courier New"));
    richText->GetFont()->SetSize(14);
    // The text has braces and a backslash but does not begin as RTF does, so it is taken literally
    // and nothing in it acts as a control word.
    richText->SetRichText(QStringLiteral("{not rtf} \\b plain"));
    EXPECT_EQ(richText->GetPlainText(), QStringLiteral("{not rtf} \\b plain"));
    const TRichCharFormat format = richText->GetRichEdit()->Document().CharFormat(0);
    EXPECT_EQ(format.FaceName, QStringLiteral("Courier New"));
    EXPECT_EQ(format.PointSize(), 14);
    const QString rtf = richText->GetRichText();
    ASSERT_TRUE(rtf.startsWith(QLatin1String("{\\rtf")));
    auto* copy = Add<TppRichText>();
    // If the RTF were taken as plain text, the copy would show its source. Equal plain texts prove
    // both that it was parsed and that the braces and the backslash were escaped when written.
    copy->SetRichText(rtf);
    EXPECT_EQ(copy->GetPlainText(), richText->GetPlainText());
    EXPECT_TRUE(Add<TppRichText>()->GetRichText().isEmpty()) << "an empty document has no RTF";
}

TEST_F(ppRichTxTest, TheLeftMarginStaysInsideTheComponent)
{
    auto* richText = Add<TppRichText>();
    richText->SetUnits(utMMThousandths);
    richText->SetLeftMargin(-500);
    EXPECT_EQ(richText->GetmmLeftMargin(), 0);
    richText->SetLeftMargin(500000);
    // One thousandth less than the width of 120000, so at least that much of the component is left
    // for text. At the other end a negative margin becomes 0.
    EXPECT_EQ(richText->GetmmLeftMargin(), 119999);
    richText->SetLeftMargin(2500);
    EXPECT_EQ(richText->GetmmLeftMargin(), 2500);
}

TEST_F(ppRichTxTest, APageRecordPutsBackTheRangeAndTheDrawCommandGetsIt)
{
    auto* richText = Add<TppRichText>();
    richText->SetStretch(true);
    richText->SetRichText(Paragraphs(60));
    TppCacheManager manager(nullptr);
    // The manager has to know the component before a record can be saved for it.
    manager.ResetCacheWithObjectList({richText});
    Report->SetPrinting(true);
    richText->Init();
    const QString first = GeneratePage(richText, 40000);
    // Saved after page 1 has been generated, so the record describes where page 2 has to begin.
    richText->SaveToCache(1);
    const QString second = GeneratePage(richText, 40000);
    // Kept now because the third page moves the range on. The draw command is later checked
    // against these values.
    const int32_t start = richText->GetStartCharPos();
    const int32_t end = richText->GetEndCharPos();
    // Moves the component past page 2, so that restoring has something to undo.
    GeneratePage(richText, 40000);
    richText->RestoreFromCache(1);
    // The restored state says that text is still waiting, so the next generation continues instead
    // of starting over.
    EXPECT_TRUE(richText->GetOverFlow());
    EXPECT_EQ(GeneratePage(richText, 40000), second) << "page 2 made again from page 1's record";

    TppDrawRichText command(nullptr);
    // The last page generated is page 2 made again, so the command has to receive that page's
    // range, position and height.
    richText->PropertiesToDrawCommand(&command);
    EXPECT_EQ(command.GetStartCharPos(), start);
    EXPECT_EQ(command.GetEndCharPos(), end);
    EXPECT_EQ(command.GetTop(), richText->GetPrintPosRect().Top);
    EXPECT_EQ(command.GetHeight(), richText->GetSpaceUsed());
    EXPECT_TRUE(command.RichTextData().startsWith("{\\rtf"));
    // Without text on page 1 the record would describe the start of the document, and restoring it
    // would prove little.
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(richText->GetCacheRecordSize(), 20);
}

// A pipeline whose field texts cannot be read.
class TUnreadablePipeline : public TppDBPipeline {
public:
    using TppDBPipeline::TppDBPipeline;
    // Throws for any field, whatever its name, so the component has to deal with the exception
    // while it loads its text.
    QString GetFieldAsString(const QString&) override { throw Exception(QStringLiteral("campo ilegível")); }
};

TEST_F(ppRichTxTest, AnUnreadableFieldShowsAMessageInsteadOfNothing)
{
    auto* pipeline = new TUnreadablePipeline(Tables.Form());
    // The same source as the readable pipeline, so opening works and only the reading of the field
    // fails.
    pipeline->SetDataSource(People.Source);
    pipeline->Open();
    auto* richText = Add<TppDBRichText>();
    richText->SetDataPipeline(pipeline);
    richText->SetDataField(QStringLiteral("NAME"));
    richText->GetRichText();
    EXPECT_EQ(richText->GetPlainText(), QStringLiteral("Não foi possível ler o texto formatado do campo."));
}

// Scripts go through adapters that find properties and methods by name, so each step here is a
// lookup by string followed by a check on the real object.
TEST_F(ppRichTxTest, ScriptsReachTheDocumentTheSelectionAndItsFormats)
{
    auto* richText = Add<TppRichText>();
    richText->SetRichText(QStringLiteral("um dois três"));
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppRichText::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    // In "um dois três" the word "dois" takes positions 3 to 6, which start 3 and length 4 select.
    EXPECT_TRUE(adapter->SetPropValue(richText, QStringLiteral("SelStart"), TraValue(3)));
    EXPECT_TRUE(adapter->SetPropValue(richText, QStringLiteral("SelLength"), TraValue(4)));
    // The adapter hands out a pointer to an object that belongs to the component, so it is used
    // here and not deleted.
    TObject* attributes = nullptr;
    ASSERT_TRUE(adapter->GetPropValue(richText, QStringLiteral("SelAttributes"), &attributes));
    TraRTTIClass text = TraRTTIClassRegistry::GetRTTIClass(TTextAttributes::ClassInfo());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->SetPropValue(attributes, QStringLiteral("Bold"), TraValue(true)));
    EXPECT_TRUE(text->SetPropValue(attributes, QStringLiteral("Size"), TraValue(16)));
    // A reference, so the checks further down see the document after later changes without
    // fetching it again.
    const TRichTextDocument& document = richText->GetRichEdit()->Document();
    EXPECT_TRUE(document.CharFormat(3).Bold);
    // Position 6 is the last selected character, so the size reached the end of the selection as
    // the bold reached its start.
    EXPECT_EQ(document.CharFormat(6).PointSize(), 16);
    EXPECT_FALSE(document.CharFormat(0).Bold) << "only the selection changes";
    // Starts as true, so the false expected below can only come from the adapter.
    bool normal = true;
    EXPECT_TRUE(text->GetPropValue(attributes, QStringLiteral("Normal"), &normal));
    EXPECT_FALSE(normal);

    // RTF put in place of the selection keeps its own formats.
    EXPECT_TRUE(adapter->SetPropValue(richText, QStringLiteral("SelText"),
                                      TraValue(QStringLiteral("{\\rtf1\\ansi {\\i DOIS}}"))));
    EXPECT_EQ(richText->GetPlainText(), QStringLiteral("um DOIS três"));
    // Position 4 lies inside the new word, which still fills 3 to 6 because "DOIS" is as long as
    // "dois".
    EXPECT_TRUE(document.CharFormat(4).Italic);

    TObject* paragraph = nullptr;
    ASSERT_TRUE(adapter->GetPropValue(richText, QStringLiteral("Paragraph"), &paragraph));
    TraRTTIClass para = TraRTTIClassRegistry::GetRTTIClass(TppParaAttributes::ClassInfo());
    ASSERT_NE(para, nullptr);
    EXPECT_TRUE(para->SetPropValue(paragraph, QStringLiteral("LeftIndent"), TraValue(18)));
    EXPECT_EQ(richText->GetParagraph()->GetLeftIndent(), 18);
    TraPropRec rec;
    ASSERT_TRUE(para->GetPropRec(TppParaAttributes::ClassInfo(), QStringLiteral("Numbering"), rec));
    // The enum's type name has to lead to a registered type, which the next check looks up under
    // the same name.
    EXPECT_EQ(rec.EnumTypeName, QStringLiteral("TNumberingStyle"));
    EXPECT_NE(ppFindEnumType(QStringLiteral("TNumberingStyle")), nullptr);

    TraParamList params;
    QString search = QStringLiteral("três");
    // A length of -1 does not limit the search, since the match below is found with it. The -2 in
    // found is no position in a text, so a call that never writes its result is noticed.
    int32_t start = 0, length = -1, found = -2;
    bool wholeWord = true, matchCase = false;
    // Values are bound by index, so this order has to match the pointers below. The result takes
    // the last place, after the five arguments.
    params.AddParam(QStringLiteral("SearchStr"), daString);
    params.AddParam(QStringLiteral("StartPos"), daInteger);
    params.AddParam(QStringLiteral("Length"), daInteger);
    params.AddParam(QStringLiteral("WholeWord"), daBoolean);
    params.AddParam(QStringLiteral("MatchCase"), daBoolean);
    params.AddParam(QStringLiteral("Result"), daInteger);
    // The list refers to the local variables themselves, so they have to live until the call is
    // over, and the result arrives directly in found.
    params.CreateValuePointer(0, &search);
    params.CreateValuePointer(1, &start);
    params.CreateValuePointer(2, &length);
    params.CreateValuePointer(3, &wholeWord);
    params.CreateValuePointer(4, &matchCase);
    params.CreateValuePointer(5, &found);
    EXPECT_TRUE(adapter->CallMethod(richText, QStringLiteral("FindText"), false, &params));
    // "três" begins at 8: two letters, a space, four letters and a space come before it.
    EXPECT_EQ(found, 8);
}

TEST_F(ppRichTxTest, ScriptsSeeTheDrawCommandsColourOverWhatAComponentAnswers)
{
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppDrawRichText::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    // The adapter descends from the one for components, so it answers their names too. Its own
    // answer for the colour has to come first.
    EXPECT_NE(dynamic_cast<const TraTppComponentRTTI*>(adapter), nullptr);
    TppDrawRichText command(nullptr);
    EXPECT_TRUE(adapter->SetPropValue(&command, QStringLiteral("Color"), TraValue(clYellow)));
    EXPECT_EQ(command.GetColor(), clYellow);
    // A different colour to begin with, so that yellow must come from the adapter. The name is
    // written in lower case on purpose, as lookups ignore case.
    TColor color = clNone;
    EXPECT_TRUE(adapter->GetPropValue(&command, QStringLiteral("color"), &color));
    EXPECT_EQ(color, clYellow);
    struct TCase {
        const char* Name;
        bool Described;
    };
    // The component's names are described, the page the draw command's
    // adapter adds is not.
    for (const TCase& c : {TCase{"Color", true}, TCase{"BringToFront", true}, TCase{"AnchorLeft", true},
                           TCase{"Page", false}}) {
        TraPropRec rec;
        EXPECT_EQ(adapter->GetPropRec(TppDrawRichText::ClassInfo(), QLatin1String(c.Name), rec), c.Described)
            << c.Name;
    }
}
