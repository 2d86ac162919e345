// The delimited text device driven like a print job over pages of texts
// built by hand; the files read back with Python's csv module.

#include "MailTestSupport.h"
#include "TextExportTestSupport.h"
#include "tests/support/TestOutput.h"

#include "report/export/ppTextFileDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppPage.h"

#include <QRandomGenerator>

#include <memory>
#include <vector>

namespace {

using TRows = std::vector<QStringList>;

// Pages of texts built line by line; each line a band instance.
class TTextPages : public TTestPages {
public:
    // A line of fields in the band; each its own component in order.
    void AddLine(const QStringList& aFields, TppBandType aBand = btDetail, int32_t aBandSaveNo = 2)
    {
        // Raised before use, so rows count from 1. The text goes to the last page, so NewPage must
        // have been called before.
        ++FRow;
        for (int32_t column = 0; column < aFields.size(); ++column) {
            TppDrawText* text = AddText(Last(), aFields[column], aBand);
            text->SetBandSaveNo(aBandSaveNo);
            text->SetRowSaveNo(FRow);
            text->SetComponentSaveNo(column + 1);
        }
    }

    // Makes a bare text without save numbers, for AddLine to complete or for a test to shape
    // itself.
    static TppDrawText* AddText(TppPage& aPage, const QString& aText, TppBandType aBand)
    {
        auto* text = new TppDrawText(nullptr);
        text->SetBandType(aBand);
        text->SetText(aText);
        // Puts the text among the page's draw commands, where tests fetch it by index, counted
        // from 0 in the order of adding.
        text->SetPage(&aPage);
        return text;
    }

private:
    // Not reset by a new page, so lines on different pages do not share a row number.
    int32_t FRow = 0;
};

// The two flags describe the raw file; the parsed rows would not show them.
struct TCsv {
    bool BOM = false;
    bool EndsWithLineBreak = false;
    TRows Rows;
};

// What Python's csv reads; nothing without python3.
std::optional<TCsv> ReadCsv(const QString& aFileName, const QString& aDelimiter, const QString& aQuote = u"\""_qs)
{
    // The script gets the file, the delimiter and the quote character and answers with one JSON
    // object.
    const std::optional<QString> output =
        RunProgram(u"python3"_qs, {TestOutput::SourcePath(QStringLiteral("tests/report/export/scripts/read_csv.py")),
                                   aFileName, aDelimiter, aQuote});
    // An empty result lets the callers skip instead of fail.
    if (!output)
        return std::nullopt;
    // Output that is not JSON gives an empty object, so no rows, and the caller's comparison fails
    // rather than being skipped.
    const QJsonObject json = QJsonDocument::fromJson(output->toUtf8()).object();
    // The values go by position and must keep the order of the fields in TCsv.
    TCsv csv{json[u"bom"_qs].toBool(), json[u"endsWithLineBreak"_qs].toBool(), {}};
    for (const QJsonValue& row : json[u"rows"_qs].toArray())
        csv.Rows.push_back(row.toVariant().toStringList());
    return csv;
}

// Reads the file back with the delimiter and quote the device itself holds, so a test sets both on
// the device beforehand. The file is written even when Python is missing.
std::optional<TCsv> ExportAndRead(TppTextFileDevice& aDevice, const TTextPages& aPages, const QString& aName)
{
    ExportBytes(aDevice, aPages, aName);
    return ReadCsv(TestOutput::FilePath(aName), aDevice.GetFieldDelimiter(), aDevice.GetQuoteChar());
}

// A form publishing the handler an old definition names by its texts'
// "OnSave".
class TSaveTextForm : public TComponent {
    VELMIRA_CLASS(TSaveTextForm, TComponent)

public:
    using TComponent::TComponent;
    // Changes the text in place; the sender is not needed.
    void Maiusculas(TObject*, QString& aText) { aText = aText.toUpper(); }
};

}  // namespace

// Publishes the method by name, so that AssignOnSave can reach it from a string. The name here and
// the one given there must agree.
VELMIRA_CLASS_INFO(TSaveTextForm, table)
{
    table.Method("Maiusculas", &TSaveTextForm::Maiusculas);
}

// A report printed to a text file hands every field to its SaveText: the
// report's handler, a listener of the save event and the handler an old
// definition names each change what is written.
TEST(ppTextFileDevice, TheReportsSaveTextChangesEveryFieldItWrites)
{
    // The three hooks do the same upper-casing by different ways, so one expected text serves them
    // all.
    const struct {
        const char* Road;
        std::function<void(TMailedReport&)> Hook;
    } roads[] = {
        {"OnSaveText", [](TMailedReport& aReport) {
             aReport.OnSaveText = [](TObject*, QString& aText) { aText = aText.toUpper(); };
         }},
        {"save event", [](TMailedReport& aReport) {
             // Owned by the report's owner, the form, not by this function.
             auto* listener = new TppCommunicator(aReport.GetOwner());
             // Subscribes to the save event alone.
             listener->SetEventNotifies(TppEvents{uint8_t(ppevSaveText)});
             listener->OnEventNotify = [](TObject*, TppCommunicator*, int32_t, TraParamList* aParams) {
                 QString text;
                 // Parameter 0 is the field's text. Reading it gives a copy, so the changed text
                 // has to be set back to have an effect.
                 aParams->GetParamValue(0, &text);
                 aParams->SetParamValue(0, TraValue(text.toUpper()));
             };
             aReport.AddEventNotify(listener);
         }},
        {"legacy OnSave", [](TMailedReport& aReport) { aReport.AssignOnSave(QStringLiteral("Maiusculas")); }},
    };
    for (const auto& road : roads) {
        TSaveTextForm form(nullptr);
        // The form is the report's owner, and through it the report finds the published handler;
        // nothing here deletes the report.
        auto* report = new TMailedReport(QStringLiteral("Proposta"), 2, &form);
        report->SetDeviceType(QStringLiteral("TextFile"));
        // Both dialogs are off because nobody is there to answer them.
        report->SetShowPrintDialog(false);
        report->SetShowCancelDialog(false);
        // The pointer difference is the index of the road, giving savetext-0.csv to
        // savetext-2.csv.
        const QString fileName = TestOutput::FilePath(QStringLiteral("savetext-%1.csv").arg(&road - roads));
        report->SetTextFileName(fileName);
        road.Hook(*report);
        report->Print();
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << road.Road;
        // The bytes C3 81 are "Á" in UTF-8, so the accented letter was raised too. The blanks
        // bring the quotes, and the last line has no break.
        EXPECT_EQ(file.readAll().toStdString(), "\"PROPOSTA P\xc3\x81GINA 1\"\r\n\"PROPOSTA P\xc3\x81GINA 2\"")
            << road.Road;
    }
}

TEST(ppTextFileDevice, IsARegisteredFileDeviceOfTextFiles)
{
    EXPECT_TRUE(TppFileDeviceUtils::IsFileDevice(u"TextFile"_qs));
    TppTextFileDevice device(nullptr);
    EXPECT_EQ(device.DefaultExt(), u"txt"_qs);
    EXPECT_EQ(device.DefaultExtFilter(), u"Text files|*.TXT|All files|*.*"_qs);
    EXPECT_EQ(device.DeviceDescription(0), u"Arquivo de Texto"_qs);
    // The expected bytes of the other tests rest on these two defaults, UTF-8 and no BOM.
    EXPECT_EQ(device.GetEncoding(), TppTextEncoding::teUTF8);
    EXPECT_FALSE(device.GetIncludeBOM());
}

TEST(ppTextFileDevice, TheDelimiterAndTheFileTypeGoTogether)
{
    // Four delimiters have a type of their own; the bar stands for one that has none and becomes
    // ftCustDelimiter.
    const struct {
        QString Delimiter;
        TppFileType Type;
    } cases[] = {{u","_qs, ftComma}, {u"\t"_qs, ftTab}, {u";"_qs, ftSemicolon}, {u" "_qs, ftSpace}, {u"|"_qs, ftCustDelimiter}};
    for (const auto& c : cases) {
        TppTextFileDevice device(nullptr);
        // Starts away from the default, which is comma; otherwise the comma case would pass
        // without any change.
        device.SetTextFileType(ftFixedLength);
        device.SetFieldDelimiter(c.Delimiter);
        EXPECT_EQ(device.GetTextFileType(), c.Type) << c.Delimiter.toStdString();
        EXPECT_EQ(device.GetFieldDelimiter(), c.Delimiter);
    }
    TppTextFileDevice device(nullptr);
    // The other direction: these two types put nothing between fields, so the delimiter is empty.
    for (TppFileType type : {ftFixedLength, ftCustom}) {
        device.SetTextFileType(type);
        EXPECT_EQ(device.GetFieldDelimiter(), QString());
    }
}

TEST(ppTextFileDevice, TheFileTypeStaysWhileAJobRuns)
{
    TppTextFileDevice device(nullptr);
    device.SetFileName(TestOutput::FilePath(u"busy.txt"_qs));
    device.StartJob();
    // Ignored without an error while the job runs; the type stays at the default comma.
    device.SetTextFileType(ftTab);
    EXPECT_EQ(device.GetTextFileType(), ftComma);
    device.EndJob();
    // The same call takes effect once the job has ended.
    device.SetTextFileType(ftTab);
    EXPECT_EQ(device.GetTextFileType(), ftTab);
}

// Each field a reader could misread: blanks, quotes, line breaks of every
// kind, the other delimiters, accents and other scripts.
TEST(ppTextFileDevice, PythonsCsvReadsEveryFieldBack)
{
    // The second field of the last row is two quote characters, which take six in the file: each
    // doubled, and one at either end.
    const TRows rows = {
        {u"Ana Maria"_qs, u"diz \"sim\""_qs, u"linha\r\nnova"_qs},
        {u"LF\naqui"_qs, u"CR\rali"_qs, u"a;b"_qs},
        {u"Conceição"_qs, u"1,5"_qs, u"日本語 Ελληνικά"_qs},
        {u""_qs, u"\"\""_qs, u"'"_qs},
    };
    // The rows hold a comma, a semicolon and blanks, so a different field contains the delimiter
    // from one round to the next.
    for (const QString& delimiter : {u","_qs, u";"_qs, u"\t"_qs, u" "_qs, u"|"_qs}) {
        TTextPages pages;
        pages.NewPage(false);
        pages.AddLine(rows[0]);
        pages.AddLine(rows[1]);
        pages.NewPage(true);
        pages.AddLine(rows[2]);
        pages.AddLine(rows[3]);
        TppTextFileDevice device(nullptr);
        device.SetFieldDelimiter(delimiter);
        // The type's number keeps the rounds from overwriting each other's file.
        const QString name = delimiter == u","_qs ? u"fields.csv"_qs : u"fields-%1.txt"_qs.arg(int(device.GetTextFileType()));
        const std::optional<TCsv> csv = ExportAndRead(device, pages, name);
        // Once is enough, as the pages are the same in each round; it comes before the skip, so
        // the PDF is made without Python too.
        if (delimiter == u","_qs)
            ExportPdf(TestOutput::FilePath(u"fields.pdf"_qs), pages.Pages());
        if (!csv)
            GTEST_SKIP() << "python3 missing";
        EXPECT_EQ(csv->Rows, rows) << delimiter.toStdString();
        EXPECT_FALSE(csv->BOM);
        EXPECT_FALSE(csv->EndsWithLineBreak);
    }
}

// Any report text, NUL and lone surrogates included, gives valid UTF-8
// that reads back as the fields given (a lone surrogate as "?", as
// characters a code page lacks).
TEST(ppTextFileDevice, RandomTextsReadBackWhole)
{
    // A constant seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20261212);
    // Mostly characters that call for quoting; the literal keeps its length, so the NUL at the end
    // is part of it.
    const QString alphabet = u"aZ09 ,;\t\"'\r\n|ãçé日Ω\u0000"_qs;
    TTextPages pages;
    TRows expected;
    for (int32_t p = 0; p < 3; ++p) {
        pages.NewPage(p == 2);
        for (int32_t line = 0; line < 20; ++line) {
            QStringList fields, read;
            // One to five fields. The bound is drawn anew before each field, so short lines are
            // more frequent, and a change here shifts the draws that follow.
            for (int32_t f = 0; f < 1 + int32_t(random.bounded(5)); ++f) {
                QString field;
                for (int32_t c = random.bounded(12); c > 0; --c)
                    field += alphabet[random.bounded(alphabet.size())];
                QString back = field;
                // About one field in eight ends in a code unit from D800 to DFFF. The alphabet has
                // no surrogates and the unit comes last, so it stays unpaired and is expected back
                // as "?".
                if (random.bounded(8) == 0) {
                    field += QChar(0xD800 + random.bounded(0x800));
                    back += u'?';
                }
                // Two lists: what is written, and what must be read back.
                fields << field;
                read << back;
            }
            // A line of one empty field writes nothing.
            if (fields.size() == 1 && fields[0].isEmpty())
                fields[0] = read[0] = u"x"_qs;
            pages.AddLine(fields);
            expected.push_back(read);
        }
    }
    TppTextFileDevice device(nullptr);
    const std::optional<TCsv> csv = ExportAndRead(device, pages, u"random.csv"_qs);
    if (!csv)
        GTEST_SKIP() << "python3 missing";
    EXPECT_EQ(csv->Rows, expected);
}

TEST(ppTextFileDevice, LinesEndWithCrLfExceptTheLastOfTheLastPage)
{
    TTextPages pages;
    pages.NewPage(false);
    pages.AddLine({u"a"_qs, u"b"_qs});
    pages.NewPage(false);
    // A page whose only line is one empty field leaves nothing, not even a break: "c" follows
    // directly on the break after "a,b".
    pages.AddLine({u""_qs});
    pages.NewPage(true);
    pages.AddLine({u"c"_qs});
    pages.AddLine({u"d"_qs, u"e f"_qs});
    // The custom type writes no delimiters, quotes or breaks: ab, c, d and "e f" run together as
    // "abcde f".
    const struct {
        TppFileType Type;
        QByteArray Bytes;
    } cases[] = {
        {ftComma, "a,b\r\nc\r\nd,\"e f\""},
        {ftSpace, "a b\r\nc\r\nd \"e f\""},
        {ftCustom, "abcde f"},
    };
    for (const auto& c : cases) {
        TppTextFileDevice device(nullptr);
        device.SetTextFileType(c.Type);
        EXPECT_EQ(ExportBytes(device, pages, u"lines.txt"_qs), c.Bytes) << int(c.Type);
    }
    TppTextFileDevice device(nullptr);
    device.SetIncludeBOM(true);
    // The literal is split after BF because the "a" that follows is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ(ExportBytes(device, pages, u"bom.csv"_qs), QByteArray("\xEF\xBB\xBF" "a,b\r\nc\r\nd,\"e f\""));
}

TEST(ppTextFileDevice, FixedLengthFieldsTakeTheirSaveLengthByAlignment)
{
    TTextPages pages;
    pages.NewPage(true);
    pages.AddLine({u"esq"_qs, u"dir"_qs, u"meio"_qs, u"cortado demais"_qs});
    std::vector<TppDrawText*> texts;
    // The index follows the order in which AddLine added the fields.
    for (int32_t i = 0; i < 4; ++i)
        texts.push_back(static_cast<TppDrawText*>(pages.Last().GetDrawCommandForIndex(i)));
    const TppTextAlignment alignments[] = {taLeftJustified, taRightJustified, taCentered, taLeftJustified};
    for (int32_t i = 0; i < 4; ++i) {
        texts[i]->SetSaveLength(7);
        texts[i]->SetTextAlignment(alignments[i]);
    }
    TppTextFileDevice device(nullptr);
    device.SetTextFileType(ftFixedLength);
    // Four fields of 7 columns make 28: "esq" and 4 blanks, 4 blanks and "dir", " meio  " with the
    // odd blank on the right, and "cortado demais" cut to its first 7 characters.
    EXPECT_EQ(ExportBytes(device, pages, u"fixed.txt"_qs), QByteArray("esq        dir meio  cortado"));
}

// In a Windows-1252 file a character the code page lacks is one "?", its
// selector or marks with it, and takes one column of a fixed-length field:
// every record keeps its length, every field its place; a letter typed with
// a combining accent is written composed. Delimited fields alike.
TEST(ppTextFileDevice, ACharacterTheCodePageLacksIsOneQuestionMarkInOneColumn)
{
    // Each fixed record is 7 columns, 6 for the field and 1 for the bar. The three joined emoji
    // count as one "?"; the seven check marks are cut to six in the fixed file and stay seven in
    // the delimited one, where only a text with a blank is quoted.
    const struct {
        const char16_t* Text;
        const char* Fixed;
        const char* Delimited;
    } cases[] = {
        {u"ok \u2714\uFE0F", "ok ?  |", "\"ok ?\""},
        {u"\U0001F600 7", "? 7   |", "\"? 7\""},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467!", "?!    |", "?!"},
        {u"ac\u0327a\u0303o", "a\xE7\xE3o  |", "a\xE7\xE3o"},
        {u"\u2714\uFE0F\u2714\uFE0F\u2714\uFE0F\u2714\uFE0F\u2714\uFE0F\u2714\uFE0F\u2714\uFE0F", "??????|",
         "???????"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(text.toStdString());
        TTextPages pages;
        pages.NewPage(true);
        // The bar is a marker: it lands in column 7 only if the first field took exactly six.
        pages.AddLine({text, u"|"_qs});
        auto* field = static_cast<TppDrawText*>(pages.Last().GetDrawCommandForIndex(0));
        field->SetSaveLength(6);
        static_cast<TppDrawText*>(pages.Last().GetDrawCommandForIndex(1))->SetSaveLength(1);
        TppTextFileDevice fixed(nullptr);
        fixed.SetEncoding(TppTextEncoding::teAnsi);
        fixed.SetTextFileType(ftFixedLength);
        // Compared as hex, so that a failure shows the Windows-1252 bytes legibly.
        EXPECT_EQ(ExportBytes(fixed, pages, u"fixed-1252.txt"_qs).toHex(), QByteArray(c.Fixed).toHex());
        TppTextFileDevice delimited(nullptr);
        delimited.SetEncoding(TppTextEncoding::teAnsi);
        EXPECT_EQ(ExportBytes(delimited, pages, u"delimited-1252.csv"_qs).toHex(),
                  (QByteArray(c.Delimited) + ",|").toHex());
    }
}

TEST(ppTextFileDevice, QuoteAllAndAnOtherQuoteCharacter)
{
    TTextPages pages;
    pages.NewPage(true);
    pages.AddLine({u"a"_qs, u"it's"_qs, u""_qs});
    TppTextFileDevice device(nullptr);
    device.SetQuoteAll(true);
    device.SetQuoteChar(u"'"_qs);
    // The empty field is quoted as well, and the quote character inside a field is doubled: it's
    // becomes 'it''s'.
    EXPECT_EQ(ExportBytes(device, pages, u"quoteall.csv"_qs), QByteArray("'a','it''s',''"));
}

TEST(ppTextFileDevice, WrappedTextsJoinTheirLinesUnlessBreaksAreKept)
{
    TTextPages pages;
    pages.NewPage(true);
    TppDrawText* text = pages.AddText(pages.Last(), u"um dois\r\ntrês"_qs, btDetail);
    // With word wrap on, the device writes the wrapped lines added below instead of the text
    // itself.
    text->SetWordWrap(true);
    // A dollar and pilcrow at the end mark a line that ended in a real break; "um " has no mark
    // because it was only wrapped.
    for (const QString& line : {u"um "_qs, u"dois$\u00B6"_qs, u"três"_qs})
        text->GetWrappedText()->Add(line);
    TppTextFileDevice joined(nullptr);
    // The mark is dropped and nothing takes its place, so "dois" and "três" meet.
    EXPECT_EQ(ExportBytes(joined, pages, u"joined.csv"_qs), u"\"um doistrês\""_qs.toUtf8());
    TppTextFileDevice kept(nullptr);
    kept.SetRetainLineBreaks(true);
    // Only the marked line gets its CR LF back; the wrap after "um " stays joined.
    EXPECT_EQ(ExportBytes(kept, pages, u"kept.csv"_qs), u"\"um dois\r\ntrês\""_qs.toUtf8());
}

// Headers marked for saving appear on page 1 only when asked.
TEST(ppTextFileDevice, ASingleHeaderOnlyOnTheFirstPage)
{
    TTextPages pages;
    for (int32_t p = 0; p < 2; ++p) {
        TppPage& page = pages.NewPage(p == 1);
        pages.AddLine({u"Título"_qs}, btHeader, 1);
        pages.AddLine({u"linha-%1"_qs.arg(p)});
        for (int32_t i = 0; i < page.GetDrawCommandCount(); ++i) {
            // Header and detail alike get both flags; in other tests details are written without
            // them.
            page.GetDrawCommandForIndex(i)->SetBandSave(true);
            page.GetDrawCommandForIndex(i)->SetComponentSave(true);
        }
    }
    TppTextFileDevice every(nullptr);
    // The header comes once a page, making four lines; the single-header device below leaves out
    // the one on page 2 and keeps both details.
    EXPECT_EQ(ExportBytes(every, pages, u"headers.csv"_qs), u"Título\r\nlinha-0\r\nTítulo\r\nlinha-1"_qs.toUtf8());
    TppTextFileDevice single(nullptr);
    single.SetIncludeSingleHeader(true);
    EXPECT_EQ(ExportBytes(single, pages, u"header.csv"_qs), u"Título\r\nlinha-0\r\nlinha-1"_qs.toUtf8());
}

// What a save handler sees at each field, and its text going out as given.
TEST(ppTextFileDevice, TheSaveHandlerSeesWhereEachFieldStands)
{
    TTextPages pages;
    pages.NewPage(false);
    pages.AddLine({u"a"_qs, u"b"_qs}, btDetail, 2);
    pages.NewPage(true);
    pages.AddLine({u"c"_qs}, btHeader, 1);
    pages.AddLine({u"d e"_qs, u"f"_qs}, btDetail, 2);
    TppTextFileDevice device(nullptr);
    // Lets the header line through without save flags.
    device.SetDefaultBands(TppBandTypes{btHeader, btDetail});
    QStringList seen;
    device.OnSave = [&seen, &device](TObject* aSender, TObject*, QString& aText) {
        EXPECT_EQ(aSender, &device);
        const TppTextFileDevice* aDevice = &device;
        // Noted before the change, so the list shows the text as the handler receives it: "d e"
        // already has its quotes.
        seen << u"%1 sp%2 ep%3 sl%4 el%5 fl%6 ll%7 item%8 line%9"_qs.arg(aText)
                    .arg(aDevice->GetStartingPage())
                    .arg(aDevice->GetEndingPage())
                    .arg(aDevice->GetStartingLine())
                    .arg(aDevice->GetEndingLine())
                    .arg(aDevice->GetFirstLine())
                    .arg(aDevice->GetLastLine())
                    .arg(aDevice->GetLineItemNo())
                    .arg(aDevice->GetLineNo());
        // Goes to the file as it stands; the quotes around "D E" are those it came with, not a
        // second pair.
        aText = aText.toUpper();
    };
    EXPECT_EQ(ExportBytes(device, pages, u"onsave.csv"_qs), QByteArray("A,B\r\nC\r\n\"D E\",F"));
    // The flags print as 0 or 1. Field c is alone on its line, so it both starts and ends it, but
    // it starts page 2 without being on the first line of the job. Items count from 0 in each
    // line, lines from 0 across pages.
    const QStringList expected = {
        u"a sp1 ep0 sl1 el0 fl1 ll0 item0 line0"_qs,       u"b sp0 ep1 sl0 el1 fl1 ll0 item1 line0"_qs,
        u"c sp1 ep0 sl1 el1 fl0 ll0 item0 line1"_qs,       u"\"d e\" sp0 ep0 sl1 el0 fl0 ll1 item0 line2"_qs,
        u"f sp0 ep1 sl0 el1 fl0 ll1 item1 line2"_qs,
    };
    EXPECT_EQ(seen, expected);
    // The count is back at 0 after the job.
    EXPECT_EQ(device.GetLineNo(), 0);
}
