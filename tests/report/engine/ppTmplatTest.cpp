/*
 * Checks that a report definition survives being saved and loaded through streams, files and
 * database fields, in binary and in text form. A typical test builds a filled report with
 * TTemplateForm, saves it to bytes, loads those into a second, bare form and compares the two by
 * band count, by a second save or by the text of their printed pages. Saved bytes serve as a
 * fingerprint of the definition: equal bytes mean the same stored content. Further tests cover
 * failing input, older definitions, renamed components and event handlers. The cursor and the
 * format settings are shared by the process, so the tests that change them set them back.
 */
#include "report/engine/ppReport.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppDesignLayer.h"
#include "report/model/ppMemo.h"
#include "report/model/ppRegion.h"
#include "report/model/ppTmplat.h"
#include "tests/report/engine/EngineFixture.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/support/FreePascal.h"
#include "tests/support/TestOutput.h"

#include "platform/core/ObjectText.h"
#include "platform/core/TypInfo.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "platform/rtl/StringList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace {

// A form holding a table of numbered rows and a report over it: title,
// header, a group on the rows' tens, detail, footer and summary, with texts
// and labels in them.
class TTemplateForm {
public:
    // With aWithContent false the report gets its name and nothing else: no pipeline, no bands, no
    // layers. That is the usual target of a load, since whatever it holds afterwards must have
    // come from the template.
    explicit TTemplateForm(bool aWithContent = true)
    {
        std::vector<std::vector<Variant>> rows;
        // Integer division makes the groups: rows 1 to 9 give G0, 10 to 19 give G1, and so on up
        // to row 60, alone in G6. That is seven groups, the first with nine rows and the last with
        // one.
        for (int32_t i = 1; i <= 60; ++i)
            rows.push_back({Variant(i), Variant(QStringLiteral("G%1").arg(i / 10))});
        // Source and target forms each build this same table, so a pipeline name stored by one
        // form can be found on another and the printed pages can be compared.
        Rows = Tables.AddTable(QStringLiteral("Rows"), {{"N", ftInteger}, {"GRUPO", ftString, 10}}, rows);
        Report = new TppReport(Tables.Form());
        Report->SetName(QStringLiteral("ppReport1"));
        Report->SetEnableProcessMessages(false);
        if (!aWithContent)
            return;
        Report->SetDataPipeline(Rows.Pipeline);
        Report->SetParametersEditor(QStringLiteral("TppParameterEditor"));
        Report->SetDefaultBands({btTitle, btHeader, btDetail, btFooter, btSummary});
        Report->CreateDefaultBands();
        // Sixty rows at a height of 5000 come to 300000, enough for the report to run over more
        // than one page, which the round-trip test asserts. The texts in the band are 4000 high
        // and fit within it.
        Report->GetDetailBand()->SetmmHeight(5000);
        AddText(Report->GetDetailBand(), "N");
        auto* group = new TppGroup(Tables.Form());
        group->SetName(Report->GetValidName(group));
        group->SetReport(Report);
        group->SetDataPipeline(Rows.Pipeline);
        group->SetBreakName(QStringLiteral("GRUPO"));
        group->SetKeepTogether(true);
        // Runs once the group is attached to the report and has its break field, and before the
        // group's header band is asked for, because AddText needs that band to place its text in.
        Report->ValidateBands();
        AddText(group->GetHeaderBand(), "GRUPO");
        AddLabel(Report->GetBand(btTitle), "Proposta de preços");
        AddLabel(Report->GetBand(btSummary), "Fim");
        // A loaded report always has its layers.
        Report->GetDesignLayers();
    }

    // The body of a destructor runs before the members are destroyed, so the report goes while the
    // form and the pipeline in Tables still exist.
    ~TTemplateForm() { delete Report; }

    // The component is owned by the form but belongs to the report through its band. The field
    // name is plain ASCII, so Latin-1 decoding is enough here, unlike the captions in AddLabel.
    void AddText(TppBand* aBand, const char* aField)
    {
        auto* text = new TppDBText(Tables.Form());
        text->SetName(Report->GetValidName(text));
        text->SetBand(aBand);
        text->mmSetBounds(0, 0, 30000, 4000);
        text->SetDataPipeline(Rows.Pipeline);
        text->SetDataField(QLatin1String(aField));
    }

    // Captions are decoded as UTF-8 because they may hold accents: the ç of "Proposta de preços"
    // is two bytes in the source, which Latin-1 decoding would turn into two characters.
    void AddLabel(TppBand* aBand, const char* aCaption)
    {
        auto* label = new TppLabel(Tables.Form());
        label->SetName(Report->GetValidName(label));
        label->SetBand(aBand);
        label->mmSetBounds(10000, 0, 60000, 4000);
        label->SetCaption(QString::fromUtf8(aCaption));
    }

    // Sets the template's format as a side effect, and that format stays for later saves,
    // including SaveToFile. Two results can be compared only when both were taken with the same
    // format.
    QByteArray Saved(TppFormatType aFormat = ftBinary)
    {
        Report->GetTemplate()->SetFormat(aFormat);
        TBytesStream stream;
        Report->GetTemplate()->SaveToStream(stream);
        return stream.GetBytes();
    }

    // Takes no format: the template works out from the bytes which form it has been given. Errors
    // pass through to the caller, which the tests on bad input rely on.
    void Load(const QByteArray& aBytes)
    {
        TBytesStream stream(aBytes);
        Report->GetTemplate()->LoadFromStream(stream);
    }

    // Every page, generated from the start, as its draw commands' text.
    std::map<int32_t, QString> Pages()
    {
        // Keyed by absolute page number, so a page sent twice keeps its last text and two maps
        // compare page by page whatever the order of sending.
        std::map<int32_t, QString> pages;
        TppCustomEngine* engine = Report->GetEngine();
        // The handler holds a reference to the local map, so it has to be taken off the engine
        // again before this method returns. It also replaces a handler set earlier on the same
        // engine.
        engine->AfterSendPage = [&pages, engine](TObject*) {
            TppPage* page = engine->GetPage();
            // Pages sent while the engine is only calculating are left out, so the map holds
            // printed output alone.
            if (!page->GetCalculation())
                pages[page->GetAbsolutePageNo()] = DescribePage(page);
        };
        TppPageRequest request;
        request.SetPageSetting(psAll);
        Report->RequestPage(nullptr, &request);
        engine->AfterSendPage = nullptr;
        return pages;
    }

    TPipelineForm Tables;
    TPipelineTable Rows;
    TppReport* Report;
};

// Gives the UTF-16 units in the machine's own byte order and without a mark. On a little-endian
// machine that order agrees with the FF FE mark which one case puts in front.
QByteArray Utf16(const QByteArray& aUtf8)
{
    const QString text = QString::fromUtf8(aUtf8);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Writes the lowest byte first: 512 is 0x200 and becomes 00 02 00 00. Negative values work too,
// since the mask keeps the low eight bits of each shift: -4 becomes FC FF FF FF.
QByteArray LittleEndian(int32_t aValue)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

// Goes through real files, once per format. The pages are printed before the save, so they show
// the report as it was designed, and the target starts bare.
TEST(ppTmplatTest, ASavedReportLoadsToTheSameDefinitionAndPrintsTheSamePages)
{
    for (const TppFormatType format : {ftBinary, ftASCII}) {
        SCOPED_TRACE(format == ftBinary ? "binary" : "text");
        TTemplateForm source;
        const std::map<int32_t, QString> pages = source.Pages();
        ASSERT_GT(pages.size(), 1u);
        // Each format has its own file, so the second round cannot pass by reading what the first
        // one wrote.
        const QString fileName =
            TestOutput::FilePath(format == ftBinary ? QStringLiteral("binary.rtm") : QStringLiteral("text.rtm"));
        source.Report->GetTemplate()->SetFormat(format);
        source.Report->GetTemplate()->SetFileName(fileName);
        source.Report->GetTemplate()->SaveToFile();

        TTemplateForm target(false);
        // Source and target need the same file name: the name is part of the saved definition,
        // while a load leaves the target's own name in place. With different names the byte
        // comparison below would fail.
        target.Report->GetTemplate()->SetFileName(fileName);
        target.Report->GetTemplate()->LoadFromFile();
        EXPECT_EQ(target.Report->GetBandCount(), source.Report->GetBandCount());
        EXPECT_EQ(target.Report->GetGroupCount(), 1);
        EXPECT_EQ(target.Report->GetName(), QStringLiteral("ppReport1"));
        EXPECT_EQ(target.Saved(format), source.Saved(format));
        EXPECT_EQ(target.Pages(), pages);
    }
}

// Wraps one saved report in different ways and expects the same report from each of them, without
// telling the loader which wrapping it gets.
TEST(ppTmplatTest, TheTemplateIsFoundWhereverItsFormStarts)
{
    TTemplateForm source;
    const QByteArray binary = source.Saved(ftBinary);
    const QByteArray text = source.Saved(ftASCII);
    // Four bytes of length and 508 of filler make a header of exactly 512 bytes, and the number at
    // its start is also 512: it names the position where the template begins.
    const QByteArray header512 = LittleEndian(512) + QByteArray(508, 'x');
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    // The binary and the text form are both tried bare and behind the header. The byte marks apply
    // to text, and UTF-16 is tried with and without its mark, so the loader has to recognise
    // unmarked UTF-16 from its content.
    const TCase cases[] = {
        {"binary", binary},
        {"text", text},
        {"text after a UTF-8 mark", "\xEF\xBB\xBF" + text},
        {"UTF-16 text", Utf16(text)},
        {"UTF-16 text after its mark", "\xFF\xFE" + Utf16(text)},
        {"binary behind a header that names it", header512 + binary},
        {"text behind a header that names it", header512 + text},
    };
    // The two header cases start reading at position 512, yet the template's Offset must still be
    // 0 afterwards: the position found in the stream is used for that load and not stored as a
    // setting.
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        TTemplateForm target(false);
        TBytesStream stream(item.Bytes);
        target.Report->GetTemplate()->LoadFromStream(stream);
        // The loading template keeps its own settings.
        EXPECT_EQ(target.Report->GetTemplate()->GetOffset(), 0);
        EXPECT_EQ(target.Report->GetBandCount(), source.Report->GetBandCount());
        // The caller's bytes are left as they came.
        EXPECT_EQ(stream.GetBytes(), item.Bytes);
    }
}

// Each case starts from a filled report and compares it with itself after the failed load, so a
// load that clears the report first must be able to restore it.
TEST(ppTmplatTest, BytesHoldingNoTemplateRaiseAndLeaveTheReportAsItWas)
{
    TTemplateForm source;
    const QByteArray text = source.Saved(ftASCII);
    // The broken variants are made by replacing names in a good text. The replacement touches each
    // occurrence, and the rest of the template stays valid, so the load gets some way before it
    // fails.
    QByteArray unknownClass = text;
    unknownClass.replace("TppDetailBand", "TppNoSuchBand");
    QByteArray unknownProperty = text;
    unknownProperty.replace("mmHeight", "mmNoSuchHeight");
    const QByteArray binary = source.Saved(ftBinary);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        // True where the bytes are not accepted as a template at all, which must raise
        // EInvalidTemplateError. False where they are recognised or cut off and reading fails
        // later, for which a looser check on the base Exception is enough.
        bool Invalid;
    };
    // For the inherited form, mid(7) drops the seven characters of "object " and puts "inherited "
    // in their place. The header past the end names position 1073741824, far beyond the data. The
    // odd UTF-16 case takes 40 characters, 80 bytes, and adds one byte that is half a character.
    const TCase cases[] = {
        {"empty", QByteArray(), true},
        {"inherited form", "inherited " + text.mid(7), true},
        {"leading blank", " " + text, true},
        {"header pointing past the end", LittleEndian(1 << 30) + binary, true},
        {"negative header", LittleEndian(-4) + binary, true},
        {"truncated binary", binary.left(binary.size() / 2), false},
        {"truncated text", text.left(text.size() / 2), false},
        {"unknown class", unknownClass, false},
        {"unknown property", unknownProperty, false},
        {"odd UTF-16", Utf16(text.left(40)) + "o", false},
        // Only the form holds a label its report does not take as a child.
        {"label straight under the report, then an error",
         "object TppReport\n  object TppLabel\n  end\n  object TppDetailBand\n    mmNoSuchHeight = 1\n  end\nend\n",
         false},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        TTemplateForm target;
        // The loads below fail on purpose, and the error has to reach the test as an exception,
        // not as a dialog.
        target.Report->GetTemplate()->SetSuppressErrorDialog(true);
        // Two separate traces of a failed load are looked for: a changed definition, seen in the
        // saved bytes, and components left behind on the form, seen in its count. The second would
        // not show in the first, because a component outside the report's bands is not saved with
        // it.
        const QByteArray before = target.Saved();
        const int32_t components = target.Tables.Form()->GetComponentCount();
        int32_t loadEnds = 0;
        // The end of a load is announced for failing loads as well, exactly once, and the sender
        // is the report, not the template that was asked to load.
        target.Report->GetTemplate()->OnLoadEnd = [&](TObject* aSender) {
            EXPECT_EQ(aSender, target.Report);
            ++loadEnds;
        };
        if (item.Invalid)
            EXPECT_THROW(target.Load(item.Bytes), EInvalidTemplateError);
        else
            EXPECT_THROW(target.Load(item.Bytes), Exception);
        EXPECT_EQ(loadEnds, 1);
        EXPECT_EQ(target.Saved(), before);
        EXPECT_EQ(target.Tables.Form()->GetComponentCount(), components);
        EXPECT_EQ(target.Report->GetTemplate()->GetOffset(), 0);
    }
}

// The settings of where a template is kept are written into it, but describe the place it was
// saved to. Taking them over on load would make the next save of the target go to the source's
// file or database.
TEST(ppTmplatTest, TheLoadingTemplateKeepsItsOwnSettings)
{
    TTemplateForm source;
    source.Report->GetTemplate()->SetFileName(QStringLiteral("/elsewhere/other.rtm"));
    source.Report->GetTemplate()->SetSaveTo(stDatabase);
    const QByteArray bytes = source.Saved(ftASCII);
    // Makes sure that the foreign file name really is in the bytes. Without it the checks on the
    // target would pass even if the load did copy settings it found.
    ASSERT_TRUE(bytes.contains("Template.FileName = '/elsewhere/other.rtm'"));

    TTemplateForm target(false);
    target.Report->GetTemplate()->SetFileName(QStringLiteral("mine.rtm"));
    target.Load(bytes);
    EXPECT_EQ(target.Report->GetTemplate()->GetFileName(), QStringLiteral("mine.rtm"));
    // The target's SaveTo was not set here, so stFile is its default, against the stDatabase
    // stored in the bytes.
    EXPECT_EQ(target.Report->GetTemplate()->GetSaveTo(), stFile);
    EXPECT_EQ(target.Report->GetBandCount(), source.Report->GetBandCount());
}

// Handlers given in code belong to the report, not to its stored
// definition: a load keeps them. Files are read and written under the
// hourglass, and the cursor the caller had comes back, unless the template
// says not to show it.
TEST(ppTmplatTest, LoadsKeepTheHandlersOfCodeAndTheCallersCursor)
{
    const QString fileName = TestOutput::FilePath(QStringLiteral("busy.rtm"));
    TTemplateForm source;
    TppTemplate* sourceTemplate = source.Report->GetTemplate();
    sourceTemplate->SetFileName(fileName);
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "busy cursor" : "no busy cursor");
        TTemplateForm target(false);
        TppTemplate* targetTemplate = target.Report->GetTemplate();
        int32_t loads = 0;
        int32_t conversions = 0;
        // Both counters must stay at 0 through the load itself. The handlers are called by hand
        // further down and the totals of 1 then show two things: that they survived, and that
        // loading a current template did not call them.
        target.Report->OnLoadTemplate = [&loads](TObject*) { ++loads; };
        targetTemplate->OnConvert = [&conversions](TObject*, int32_t) { ++conversions; };
        targetTemplate->SetFileName(fileName);
        std::vector<TCursor> during;
        // One recorder serves the end of the save and the start of the load, so the list ends up
        // with two cursors, the first from saving and the second from loading.
        const auto record = [&during](TObject*, TStream*) { during.push_back(Screen()->GetCursor()); };
        // The source outlives the loop body while the recorded list does not, so this handler has
        // to be set anew in each round before the source is saved again.
        sourceTemplate->OnSaveEnd = record;
        targetTemplate->OnLoadStart = record;
        sourceTemplate->SetShowBusyCursor(busy);
        targetTemplate->SetShowBusyCursor(busy);
        // A cursor that is neither the hourglass nor the default, so a restore to crDefault
        // instead of to the caller's cursor would be noticed.
        Screen()->SetCursor(crCross);

        sourceTemplate->SaveToFile();
        targetTemplate->LoadFromFile();

        const TCursor shown = busy ? crHourGlass : crCross;
        EXPECT_EQ(during, (std::vector<TCursor>{shown, shown}));
        EXPECT_EQ(Screen()->GetCursor(), crCross);
        EXPECT_EQ(target.Report->GetBandCount(), source.Report->GetBandCount());
        ASSERT_TRUE(target.Report->OnLoadTemplate);
        target.Report->DoOnLoadTemplate();
        EXPECT_EQ(loads, 1);
        ASSERT_TRUE(target.Report->GetTemplate()->OnConvert);
        target.Report->GetTemplate()->Convert(1);
        EXPECT_EQ(conversions, 1);
        // The screen is shared with other tests, so the cross must not stay behind.
        Screen()->SetCursor(crDefault);
    }
}

// Covers three failures in turn: an error at the end of a save over an existing file, a folder
// that does not exist, and a file that is missing on load.
TEST(ppTmplatTest, AFailedSaveKeepsTheOldFileAndTheReportModified)
{
    TTemplateForm form;
    const QString fileName = TestOutput::FilePath(QStringLiteral("kept.rtm"));
    form.Report->GetTemplate()->SetFileName(fileName);
    form.Report->GetTemplate()->SaveToFile();
    // Compared with the file further down. The file was written in the template's default format
    // and Saved uses binary, so the comparison relies on binary being that default.
    const QByteArray saved = form.Saved();
    // Set after the saves above, so the flag is known to be true when the failing save starts,
    // whatever a successful save does to it.
    form.Report->SetModified(true);
    // Throwing from the handler makes the save fail late, when there is already a good file under
    // the same name. That file must still hold its old bytes.
    form.Report->GetTemplate()->OnSaveEnd = [](TObject*, TStream*) { throw EWriteError(QStringLiteral("disco cheio")); };
    EXPECT_THROW(form.Report->GetTemplate()->SaveToFile(), EWriteError);
    EXPECT_TRUE(form.Report->GetModified());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);

    // Removed so that the next failure comes from the unusable path and not from the handler.
    form.Report->GetTemplate()->OnSaveEnd = nullptr;
    form.Report->GetTemplate()->SetFileName(QStringLiteral("/no/such/folder/x.rtm"));
    EXPECT_THROW(form.Report->GetTemplate()->SaveToFile(), Exception);
    EXPECT_TRUE(form.Report->GetModified());

    form.Report->GetTemplate()->SetFileName(TestOutput::FilePath(QStringLiteral("missing.rtm")));
    try {
        form.Report->GetTemplate()->LoadFromFile();
        // FAIL records the failure and returns from the test without throwing, so the catch below
        // does not swallow it. The same holds for the database test.
        FAIL() << "a missing file loaded";
    } catch (const ETemplateLoadError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Arquivo não encontrado: ")));
    }
}

// The adapter describes a template's properties by name: their type, whether they can be written,
// and how to read or set them.
TEST(ppTmplatTest, TheTemplateAdapterAnswersItsNames)
{
    TTemplateForm form(false);
    const TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppReportTemplate::ClassInfo());
    ASSERT_NE(adapter, nullptr);
    TraPropRec rec;
    struct TCase {
        const char* Name;
        TraDataType DataType;
        bool ReadOnly;
    };
    // The last value tells whether the property is read-only. The record passed to GetPropRec is
    // reused for the whole list, so it must be filled afresh on each call.
    const TCase cases[] = {{"DatabaseSettings", daClass, true}, {"Description", daString, true},
                           {"FileName", daString, false},       {"Format", daEnum, false},
                           {"Offset", daInteger, false},        {"Owner", daClass, true},
                           {"SaveTo", daEnum, false},           {"FileExtension", daString, false},
                           {"Root", daClass, true},             {"ReadOnly", daBoolean, true},
                           {"Report", daClass, true}};
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        ASSERT_TRUE(adapter->GetPropRec(TppReportTemplate::ClassInfo(), QLatin1String(item.Name), rec));
        EXPECT_EQ(rec.DataType, item.DataType);
        EXPECT_EQ(rec.IsReadOnly, item.ReadOnly);
    }
    // Written in lower case on purpose: the lookup ignores case, and methods are found by the same
    // call as properties, marked daMethod.
    ASSERT_TRUE(adapter->GetPropRec(TppReportTemplate::ClassInfo(), QStringLiteral("savetofile"), rec));
    EXPECT_EQ(rec.DataType, daMethod);
    QString extension;
    ASSERT_TRUE(adapter->GetPropValue(form.Report->GetTemplate(), QStringLiteral("FileExtension"), &extension));
    EXPECT_EQ(extension, QStringLiteral("rtm"));
    // Writing through the adapter must reach the template itself. The description, read-only in
    // the list above, then shows the new file name.
    ASSERT_TRUE(adapter->SetPropValue(form.Report->GetTemplate(), QStringLiteral("FileName"),
                                      TraValue(QStringLiteral("a.rtm"))));
    EXPECT_EQ(form.Report->GetTemplate()->GetDescription(), QStringLiteral("a.rtm"));
}

// Uses Free Pascal as an independent reader and writer of the same two forms, so a mistake made
// alike by our own saving and loading would still be found.
TEST(ppTmplatTest, FreePascalReadsOurTemplatesAndWritesOnesWeRead)
{
    if (FreePascal::Converter().isEmpty())
        GTEST_SKIP() << "Free Pascal (fpc) is not installed";
    TTemplateForm source;
    const QByteArray binary = source.Saved(ftBinary);

    // Our binary template through Free Pascal's text form, and our text
    // template through its binary form, read back to the same definition.
    const std::optional<QByteArray> text = FreePascal::BinaryToText(binary, QStringLiteral("report.rtm"));
    // Stops here when the conversion failed, because the optional is dereferenced in the lines
    // that follow.
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->startsWith("object ppReport1: TppReport"));
    EXPECT_TRUE(text->contains("ParametersEditor = 'TppParameterEditor'"));
    TTemplateForm fromText(false);
    fromText.Load(*text);
    // The file names of source and target are both unset, which keeps the two definitions
    // comparable byte by byte.
    EXPECT_EQ(fromText.Saved(ftBinary), binary);

    std::optional<QByteArray> converted =
        FreePascal::TextToBinary(source.Saved(ftASCII), QStringLiteral("report-text.rtm"));
    ASSERT_TRUE(converted.has_value());
    // A template holds a list of components, ended by a null byte.
    converted->append('\0');
    TTemplateForm fromBinary(false);
    fromBinary.Load(*converted);
    EXPECT_EQ(fromBinary.Saved(ftBinary), binary);
}

TEST(ppTmplatTest, DatabaseRecordsHoldTextInTextFieldsAndBytesInBlobs)
{
    // The format is not set in this test: the type of the field decides it. A memo receives the
    // text form, starting with "object", and a blob the binary form, starting with "TPF0".
    for (const TFieldType fieldType : {ftMemo, ftBlob}) {
        SCOPED_TRACE(fieldType == ftMemo ? "memo" : "blob");
        TTemplateForm source;
        // The table hangs on the source's form and is used by the target as well. The source is
        // declared first and so destroyed last, which keeps the pipeline alive for as long as the
        // target needs it.
        const TPipelineTable store =
            source.Tables.AddTable(QStringLiteral("Store"), {{"NOME", ftString, 40}, {"MODELO", fieldType}}, {});
        TppReportTemplate* templ = source.Report->GetTemplate();
        templ->SetSaveTo(stDatabase);
        templ->GetDatabaseSettings()->SetDataPipeline(store.Pipeline);
        templ->GetDatabaseSettings()->SetNameField(QStringLiteral("NOME"));
        templ->GetDatabaseSettings()->SetTemplateField(QStringLiteral("MODELO"));
        templ->GetDatabaseSettings()->SetName(QStringLiteral("Proposta"));
        templ->Save();
        // Saving again replaces the record rather than adding one.
        templ->Save();
        ASSERT_EQ(store.DataSet->GetRecordCount(), 1);
        const QByteArray stored = dynamic_cast<TBlobField*>(store.DataSet->FieldByName(QStringLiteral("MODELO")))->GetAsBytes();
        // Both checks compare two booleans, so for each field type one start must be present and
        // the other absent.
        EXPECT_EQ(stored.startsWith("object ppReport1"), fieldType == ftMemo);
        EXPECT_EQ(stored.startsWith("TPF0"), fieldType == ftBlob);

        TTemplateForm target(false);
        TppReportTemplate* loader = target.Report->GetTemplate();
        loader->SetSaveTo(stDatabase);
        loader->GetDatabaseSettings()->SetDataPipeline(store.Pipeline);
        loader->GetDatabaseSettings()->SetNameField(QStringLiteral("NOME"));
        loader->GetDatabaseSettings()->SetTemplateField(QStringLiteral("MODELO"));
        // Saved as "Proposta" and looked up as "proposta": the record is found without regard to
        // case.
        loader->GetDatabaseSettings()->SetName(QStringLiteral("proposta"));
        loader->Load();
        EXPECT_EQ(target.Report->GetBandCount(), source.Report->GetBandCount());
        EXPECT_EQ(target.Pages(), source.Pages());

        loader->GetDatabaseSettings()->SetName(QStringLiteral("Outra"));
        try {
            loader->Load();
            FAIL() << "a missing record loaded";
        } catch (const ETemplateLoadError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Registro não encontrado: Outra"));
        }
        // Points the template field at the name column, whose content is the plain text
        // "Proposta". The record is found, but its bytes are no template, so the error is
        // EInvalidTemplateError and not the one for a missing record.
        loader->GetDatabaseSettings()->SetTemplateField(QStringLiteral("NOME"));
        loader->GetDatabaseSettings()->SetName(QStringLiteral("Proposta"));
        // A field's text is never taken for a template it names.
        const QByteArray loaded = target.Saved();
        EXPECT_THROW(loader->Load(), EInvalidTemplateError);
        EXPECT_EQ(target.Saved(), loaded);
    }
}

TEST(ppTmplatTest, TheReportStoresItsColumnWidthAndPipelineNameUnderTheirOwnNames)
{
    TTemplateForm empty(false);
    // The bare report shows what is stored by default: a column width is written even when it is
    // 0, while the pipeline name is left out when there is no pipeline. These bytes are also the
    // base of the older definitions below.
    const QByteArray bare = empty.Saved(ftASCII);
    EXPECT_TRUE(bare.contains("mmColumnWidth = 0"));
    EXPECT_FALSE(bare.contains("DataPipelineName"));

    TTemplateForm source;
    source.Report->SetColumns(2);
    const QByteArray text = source.Saved(ftASCII);
    // Setting two columns gives the report a width of its own. The value is read back instead of
    // written here as a number, and asserted to be above 0 so that it differs from the default.
    const int32_t width = source.Report->GetmmColumnWidth();
    ASSERT_GT(width, 0);
    EXPECT_TRUE(text.contains("mmColumnWidth = " + QByteArray::number(width)));
    EXPECT_TRUE(text.contains("DataPipelineName = 'ppRows'"));
    TTemplateForm target(false);
    target.Load(text);
    EXPECT_EQ(target.Report->GetmmColumnWidth(), width);
    EXPECT_EQ(target.Report->GetColumns(), 2);
    EXPECT_EQ(target.Saved(ftASCII), text);

    // Older definitions: a column width written as a fraction, the
    // designer's ruler units.
    struct TCase {
        const char* Lines;
        int32_t ColumnWidth;
        TppUnitType Units;
    };
    // The fraction is cut, not rounded: 12700.9 becomes 12700. The other cases drop the width
    // line, so the width falls back to 0. Pixels become screen pixels, and points end up as
    // inches, the units the first case has without a ruler line.
    const TCase cases[] = {
        {"  mmColumnWidth = 12700.9\r\n", 12700, utInches},
        {"  RulerUnits = utMillimeters\r\n", 0, utMillimeters},
        {"  RulerUnits = utPixels\r\n", 0, utScreenPixels},
        {"  RulerUnits = utPoints\r\n", 0, utInches},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Lines);
        QByteArray old = bare;
        // The old text must match exactly, with its two blanks and its line end, or nothing is
        // replaced and the case loads the bare report unchanged.
        old.replace("  mmColumnWidth = 0\r\n", item.Lines);
        TTemplateForm loaded(false);
        loaded.Load(old);
        EXPECT_EQ(loaded.Report->GetmmColumnWidth(), item.ColumnWidth);
        EXPECT_EQ(loaded.Report->GetUnits(), item.Units);
    }
}

TEST(ppTmplatTest, AComponentWhoseNameTheFormHasIsRenamedAndReferencesFollow)
{
    TTemplateForm source;
    auto* first = new TppMemo(source.Tables.Form());
    first->SetName(QStringLiteral("ppMemo1"));
    first->SetBand(source.Report->GetDetailBand());
    auto* second = new TppMemo(source.Tables.Form());
    second->SetName(QStringLiteral("ppMemo2"));
    second->SetBand(source.Report->GetDetailBand());
    // The second memo refers to the first by name. The template stores that name, so a rename
    // during the load has to be carried over to this reference.
    second->SetShiftRelativeTo(first);
    const QByteArray bytes = source.Saved(ftASCII);
    ASSERT_TRUE(bytes.contains("ShiftRelativeTo = ppMemo1"));

    TTemplateForm target(false);
    // Takes the name ppMemo1 on the target's form before the load. The loaded memo of that name
    // has to give way, since the component already there keeps its own.
    auto* stranger = new TComponent(target.Tables.Form());
    stranger->SetName(QStringLiteral("ppMemo1"));
    target.Load(bytes);
    auto* memo = dynamic_cast<TppMemo*>(target.Tables.Form()->FindComponent(QStringLiteral("ppMemo2")));
    ASSERT_NE(memo, nullptr);
    TppStretchable* relative = memo->GetShiftRelativeTo();
    ASSERT_NE(relative, nullptr);
    EXPECT_NE(relative->GetName(), QStringLiteral("ppMemo1"));
    // The stranger is a plain component without a band, so a reference lying in the target's
    // detail band shows that it leads to the loaded memo under its new name.
    EXPECT_EQ(relative->GetBand(), target.Report->GetDetailBand());
    EXPECT_EQ(target.Tables.Form()->FindComponent(QStringLiteral("ppMemo1")), stranger);
}

TEST(ppTmplatTest, IgnoredReadErrorsLetTheRestOfTheTemplateLoad)
{
    TTemplateForm source;
    QByteArray text = source.Saved(ftASCII);
    // Turns a known property into an unknown one wherever it is stored with the value 0. Skipping
    // it leaves the offset at its default, which is why the pages can still be expected to match.
    text.replace("mmBottomOffset = 0", "mmNoSuchOffset = 0");
    TTemplateForm target(false);
    target.Report->GetTemplate()->SetIgnoreErrors(true);
    target.Load(text);
    EXPECT_EQ(target.Report->GetBandCount(), source.Report->GetBandCount());
    EXPECT_EQ(target.Pages(), source.Pages());
}

// A report template (".rtm") is read into a bare report, a layer template
// (".ltm") into the foreground layer of a report with the usual bands.
class TCorpusTemplate {
public:
    // The flag does two jobs: a layer template needs a form with content, so that there are bands
    // and layers to load into, while a report template gets the bare one.
    explicit TCorpusTemplate(bool aLayer) : FForm(aLayer), FLayer(aLayer) {}

    // Asks the report anew on each call instead of keeping a pointer, so a load that replaces
    // layers cannot leave this object with a stale one. The report or the layer owns the result.
    TppTemplate* Template()
    {
        if (!FLayer)
            return FForm.Report->GetTemplate();
        return FForm.Report->GetDesignLayers()->GetForeground()->GetTemplate();
    }

    void Load(const QByteArray& aBytes)
    {
        TBytesStream stream(aBytes);
        Template()->LoadFromStream(stream);
    }

    QByteArray Saved(TppFormatType aFormat)
    {
        Template()->SetFormat(aFormat);
        TBytesStream stream;
        Template()->SaveToStream(stream);
        return stream.GetBytes();
    }

private:
    TTemplateForm FForm;
    bool FLayer;
};

// Every template of the corpus, saved in either form and read back, saves
// the very same bytes again.
TEST(ppTmplatTest, EveryTemplateOfTheCorpusComesBackWholeInBothForms)
{
    // The variable lets the same test run over another folder of templates. When it is unset or
    // empty, the templates in the source tree are used.
    QString folder = qEnvironmentVariable("VELMIRA_TEMPLATE_CORPUS");
    if (folder.isEmpty())
        folder = TestOutput::SourcePath(QStringLiteral("tests/data/templates"));
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.rtm"), QStringLiteral("*.ltm")}, QDir::Files, QDir::Name);
    int checked = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile input(folder + u'/' + file);
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        // QDir matches name filters without regard to case unless told otherwise, so a file ending
        // in ".LTM" is listed too and has to be treated as a layer here.
        const bool layer = file.endsWith(QStringLiteral(".ltm"), Qt::CaseInsensitive);
        TCorpusTemplate read(layer);
        read.Load(input.readAll());
        // Two saves are compared, not a save with the input, because a corpus file may be in the
        // other form or come from an older version. A fresh object reads each save, so nothing is
        // left over from the format before.
        for (const TppFormatType format : {ftBinary, ftASCII}) {
            const QByteArray saved = read.Saved(format);
            TCorpusTemplate again(layer);
            again.Load(saved);
            EXPECT_EQ(again.Saved(format), saved) << (format == ftBinary ? "binary" : "text");
        }
        ++checked;
    }
    std::cout << "Checked " << checked << " templates of " << folder.toStdString() << "\n";
    // With an empty or wrong folder the loop would not run at all and the test would pass without
    // having looked at a template.
    EXPECT_GT(checked, 0) << "the corpus folder holds no template";
}

// Handlers are the designing form's methods; a form that lacks them loads
// the template all the same, keeps their names for the next save and
// prints as if no handler were assigned.
TEST(ppTmplatTest, HandlersTheFormLacksKeepTheirNamesAndDoNothing)
{
    const QString folder = TestOutput::SourcePath(QStringLiteral("tests/data/templates/"));
    QFile withHandlers(folder + QStringLiteral("report-handlers.rtm"));
    QFile without(folder + QStringLiteral("report-text.rtm"));
    ASSERT_TRUE(withHandlers.open(QIODevice::ReadOnly) && without.open(QIODevice::ReadOnly));
    const QByteArray original = withHandlers.readAll();
    // The counterpart without handlers, printed at the end for comparison: names that lead to no
    // method must not change the pages.
    TTemplateForm plain(false);
    plain.Load(without.readAll());
    TTemplateForm target(false);
    target.Load(original);
    // The handler is set although the form has no method of that name. It stands in for the name,
    // so that the next save can write it out again.
    EXPECT_TRUE(target.Report->GetDetailBand()->BeforePrint);
    EXPECT_TRUE(target.Report->OnStartPage);
    const QByteArray text = target.Saved(ftASCII);
    // The blanks in front matter, as they show the depth at which a line belongs: two for the
    // report, four for a band, six for a component in a band. Each line must be in the original as
    // well, so the check does not depend on a name made up while loading.
    for (const char* line : {"  OnEndPage = ppReport1EndPage\r\n", "  OnStartPage = ppReport1StartPage\r\n",
                             "    BeforePrint = ppDetailBand1BeforePrint\r\n",
                             "      OnGetText = ppDBText1GetText\r\n", "      OnPrint = Detail1Print\r\n"})
        EXPECT_TRUE(original.contains(line) && text.contains(line)) << line;
    // Two components share this handler, and both must keep it.
    EXPECT_EQ(text.count("OnPrint = Detail1Print"), 2);
    // Repeats the trip through the binary form, which has to carry the names as well: the text
    // saved afterwards is the same as before.
    TTemplateForm again(false);
    again.Load(target.Saved(ftBinary));
    EXPECT_EQ(again.Saved(ftASCII), text);
    EXPECT_EQ(target.Pages(), plain.Pages());
}

// Templates written by older versions are upgraded as they load: lengths
// once kept in the report's units, two passes and no AutoStop for the
// oldest, no AutoStop before 4.1. The upgraded report saves as current.
TEST(ppTmplatTest, OlderTemplatesAreUpgradedAsTheyLoad)
{
    struct TCase {
        const char* File;
        int32_t Version;
        const char* Positions;
        int32_t ColumnWidth;
        TppPassSettingType Pass;
        bool AutoStop;
    };
    // The version is passed as a number, so 4.1 arrives as 4100. Column positions are compared as
    // the text of a list, one per line with a line end, and an empty string means that there are
    // none.
    const TCase cases[] = {
        {"report-version-2.0.rtm", 2000, "38100\n", 50800, psTwoPass, false},
        {"report-version-4.0.rtm", 4000, "38100\n", 0, psOnePass, false},
        {"report-version-4.1.rtm", 4100, "", 0, psOnePass, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        QFile file(TestOutput::SourcePath(QStringLiteral("tests/data/templates/")) + QLatin1String(c.File));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TTemplateForm target(false);
        // Zero stands for "not called", since the versions expected here are all above it.
        int32_t converted = 0;
        target.Report->GetTemplate()->OnConvert = [&converted](TObject*, int32_t aVersionNo) {
            converted = aVersionNo;
        };
        target.Load(file.readAll());
        EXPECT_EQ(converted, c.Version);
        EXPECT_EQ(target.Report->GetmmColumnPositions()->GetText(), QLatin1String(c.Positions));
        EXPECT_EQ(target.Report->GetmmColumnWidth(), c.ColumnWidth);
        EXPECT_EQ(target.Report->GetPassSetting(), c.Pass);
        EXPECT_EQ(target.Report->GetAutoStop(), c.AutoStop);
        const QByteArray saved = target.Saved(ftASCII);
        EXPECT_TRUE(saved.contains("Version = '18.0'")) << saved.toStdString();
        // Set back to 0 so that a second conversion would show. The upgraded settings must come
        // back from the new save as they are, without the old rules being applied again.
        converted = 0;
        target.Load(saved);
        EXPECT_EQ(converted, 0) << "a current template is not converted again";
        EXPECT_EQ(target.Report->GetPassSetting(), c.Pass);
        EXPECT_EQ(target.Report->GetAutoStop(), c.AutoStop);
    }
}

// Stored numbers never follow the user's locale: a report with columns
// saved under pt_BR and read and saved again under an invariant snapshot
// gives the same bytes, in both forms.
TEST(ppTmplatTest, TheSameReportSavesTheSameBytesUnderAnyLocale)
{
    // The settings hold for the whole process, so they are kept here and put back at the end.
    const TFormatSettings saved = FormatSettings();
    for (const TppFormatType format : {ftBinary, ftASCII}) {
        SetFormatSettings(TFormatSettings::PtBR());
        TTemplateForm source;
        source.Report->SetColumns(3);
        const QByteArray brazilian = source.Saved(format);
        // Switched between saving and reading on purpose. Under pt_BR a fraction is written with a
        // comma and under the invariant settings with a point, so a number that followed the
        // locale would be misread or come out as different bytes.
        SetFormatSettings(TFormatSettings::Invariant());
        TTemplateForm target(false);
        target.Load(brazilian);
        EXPECT_EQ(target.Saved(format), brazilian) << (format == ftBinary ? "binary" : "text");
    }
    SetFormatSettings(saved);
}

namespace {

// A form publishing the draw-command handlers its report's components name.
class TDrawCommandForm : public TComponent {
    VELMIRA_CLASS(TDrawCommandForm, TComponent)

public:
    // The form passes itself as the report's owner and has no destructor of its own, so freeing
    // the report is left to that ownership.
    TDrawCommandForm() : TComponent(nullptr), Report(new TppReport(this))
    {
        Report->SetName(QStringLiteral("ppReport1"));
        Report->SetEnableProcessMessages(false);
    }

    // Both handlers keep the sender, the component the command belongs to, and ignore the second
    // argument. Counting a component in these lists then tells how often its handler ran.
    void Created(TObject* Sender, TObject*) { CreatedBy.push_back(Sender); }
    void Clicked(TObject* Sender, TObject*) { ClickedBy.push_back(Sender); }

    // Every page from the start, each clickable command clicked as it comes.
    void PrintAndClick()
    {
        TppCustomEngine* engine = Report->GetEngine();
        // The clicks are made while the page is at hand, as soon as it is sent. The handler uses
        // the local engine pointer and is removed once the request is done.
        engine->AfterSendPage = [engine](TObject*) {
            TppPage* page = engine->GetPage();
            for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i)
                if (page->GetDrawCommandForIndex(i)->GetClickable())
                    page->GetDrawCommandForIndex(i)->DoOnClick();
        };
        TppPageRequest request;
        request.SetPageSetting(psAll);
        Report->RequestPage(nullptr, &request);
        engine->AfterSendPage = nullptr;
    }

    TppReport* Report;
    std::vector<TObject*> CreatedBy;
    std::vector<TObject*> ClickedBy;
};

} // namespace

VELMIRA_CLASS_INFO(TDrawCommandForm, table)
{
    // Templates store handlers under these names. The region's and the label's names lead to the
    // same two methods, so the saved text must keep the names apart even though the code behind
    // them is shared.
    table.Method("RegionCreate", &TDrawCommandForm::Created);
    table.Method("RegionClick", &TDrawCommandForm::Clicked);
    table.Method("LabelCreate", &TDrawCommandForm::Created);
    table.Method("LabelClick", &TDrawCommandForm::Clicked);
}

// A region's draw-command handlers are the form's methods as a label's are:
// the template names them, loads them and each fires once per command.
TEST(ppTmplatTest, ARegionsDrawCommandHandlersLoadAndFireAsALabelsDo)
{
    TDrawCommandForm source;
    // One detail band and no data pipeline: the checks at the end expect the region and the label
    // to be drawn once each.
    source.Report->SetDefaultBands({btDetail});
    source.Report->CreateDefaultBands();
    TppBand* detail = source.Report->GetDetailBand();
    detail->SetmmHeight(20000);
    auto* region = new TppRegion(&source);
    region->SetName(QStringLiteral("ppRegion1"));
    region->SetBand(detail);
    region->mmSetBounds(0, 0, 80000, 15000);
    auto* label = new TppLabel(&source);
    label->SetName(QStringLiteral("ppLabel1"));
    label->SetBand(detail);
    label->mmSetBounds(1000, 1000, 30000, 4000);
    label->SetCaption(QStringLiteral("Total"));
    // Moves the label from the band into the region, so the template has to store and load it as a
    // nested component.
    label->SetParent(region);
    const struct {
        const char* Name;
        const char* Create;
        const char* Click;
    } handlers[] = {{"ppRegion1", "RegionCreate", "RegionClick"}, {"ppLabel1", "LabelCreate", "LabelClick"}};
    for (const auto& h : handlers) {
        TComponent* component = source.FindComponent(QString::fromUtf8(h.Name));
        // The handlers are set by property name, which works alike for the region and the label.
        // The method is paired with the source form as the object it is called on.
        SetMethodProp(component, "OnDrawCommandCreate", TMethod{&source, source.MethodAddress(h.Create)});
        SetMethodProp(component, "OnDrawCommandClick", TMethod{&source, source.MethodAddress(h.Click)});
    }
    source.Report->GetTemplate()->SetFormat(ftASCII);
    TBytesStream saved;
    source.Report->GetTemplate()->SaveToStream(saved);
    const QByteArray text = saved.GetBytes();

    // A second form, so the names have to be looked up on the form that loads. Were the handlers
    // still tied to the source, the target's lists would stay empty and the counts below would
    // fail.
    TDrawCommandForm target;
    TBytesStream stream(text);
    target.Report->GetTemplate()->LoadFromStream(stream);
    target.PrintAndClick();
    for (const auto& h : handlers) {
        SCOPED_TRACE(h.Name);
        EXPECT_TRUE(text.contains(QByteArray("OnDrawCommandCreate = ") + h.Create + "\r\n"));
        EXPECT_TRUE(text.contains(QByteArray("OnDrawCommandClick = ") + h.Click + "\r\n"));
        TComponent* component = target.FindComponent(QString::fromUtf8(h.Name));
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(std::count(target.CreatedBy.begin(), target.CreatedBy.end(), component), 1);
        EXPECT_EQ(std::count(target.ClickedBy.begin(), target.ClickedBy.end(), component), 1);
    }
}
