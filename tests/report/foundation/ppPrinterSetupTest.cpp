/*
 * Exercises TppPrinterSetup from its default page to its storage in designs and files. Most tests
 * change a setup through its setters and read the result back from its page definition, its device
 * settings or its events. Storage is tested as a round trip: a setup is written to a stream, file
 * or design, a second one reads it, and the two are compared. TSetupDesign supplies the component
 * that the design tests stream. Page sizes and margins in the page definition are thousandths of a
 * millimetre, while device settings hold tenths.
 */
#include "report/foundation/ppPrinterSetup.h"

#include "StringListItems.h"
#include "platform/core/Classes.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/printing/PaperSizes.h"
#include "platform/rtl/Streams.h"
#include "ppPrinterTestSupport.h"
#include "report/foundation/ppPrinterCaps.h"
#include "tests/support/AddressSpaceCap.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <cstdlib>
#include <memory>

// A design that keeps a printer setup, as a report does.
class TSetupDesign : public TComponent {
    VELMIRA_CLASS(TSetupDesign, TComponent)

public:
    // The setup receives the design as its owner while the design is still being built; the
    // TComponent base is complete by then, since bases are initialised before members.
    explicit TSetupDesign(TComponent* aOwner)
        : TComponent(aOwner), FSetup(std::make_unique<TppPrinterSetup>(this))
    {
    }
    TppPrinterSetup* GetPrinterSetup() const { return FSetup.get(); }
    // Copies the values and keeps the object, so a pointer from GetPrinterSetup stays valid and
    // the caller still owns what it passed in.
    void SetPrinterSetup(TppPrinterSetup* aValue) { FSetup->Assign(aValue); }

private:
    std::unique_ptr<TppPrinterSetup> FSetup;
};

VELMIRA_CLASS_INFO(TSetupDesign, table)
{
    // The name given here becomes the prefix of the nested values in a streamed design, as in
    // "PrinterSetup.PaperSize = 1".
    table.Property("PrinterSetup", &TSetupDesign::GetPrinterSetup, &TSetupDesign::SetPrinterSetup);
}

namespace {

// Without an ancestor the design is written by itself; with one, values equal to the ancestor's
// are left out.
QByteArray WriteDesign(TSetupDesign& aDesign, TSetupDesign* aAncestor = nullptr)
{
    TBytesStream stream;
    TWriter writer(stream);
    writer.WriteDescendent(&aDesign, aAncestor);
    // The bytes are taken while the writer still exists, so WriteDescendent must have put
    // everything into the stream when it returns.
    return stream.GetBytes();
}

// Reads into a design that already exists, so whatever the stream does not mention keeps the value
// the design had before.
void ReadDesign(const QByteArray& aBinary, TSetupDesign& aDesign)
{
    TBytesStream stream(aBinary);
    TReader reader(stream);
    reader.ReadRootComponent(&aDesign);
}

// The result starts with a length of four bytes, followed by the block itself. A setup that has no
// device settings to save gives four zero bytes.
QByteArray HeldDevMode(TppPrinterSetup& aSetup)
{
    TBytesStream stream;
    aSetup.WriteDevMode(stream);
    return stream.GetBytes();
}

// Thousandths of a millimetre: A4 upright is {210000, 297000}. The defaulted comparison lets a
// test check both sides at once.
struct TPage {
    int32_t Width;
    int32_t Height;
    friend bool operator==(const TPage&, const TPage&) = default;
};

// Asking for the page definition is what makes a new setup read the printers, so in the tests
// below the moment of this call matters, not only its result.
TPage PageOf(const TppPrinterSetup& aSetup)
{
    return {aSetup.GetPageDef()->GetmmWidth(), aSetup.GetPageDef()->GetmmHeight()};
}

} // namespace

TEST_F(ppPrinterTest, NewSetupTakesThePaperOfThePrinterOrTheUser)
{
    // pt_BR: A4, though the decimal separator is ","; en_US: Letter.
    struct TCase {
        const char* Locale;
        bool FilePrinter;
        TPage Page;
    };
    // The default Letter height is 279401 here, while Letter chosen by name or taken from device
    // settings is 279400, from 2794 tenths. An exact comparison has to use the value that fits the
    // way the page came about.
    const TCase cases[] = {{"pt_BR.UTF-8", false, {210000, 297000}},
                           {"en_US.UTF-8", false, {215900, 279401}},
                           {"pt_BR.UTF-8", true, {210000, 297000}},
                           {"en_US.UTF-8", true, {215900, 279401}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Locale + std::string(c.FilePrinter ? " with the file printer" : " without printer"));
        // The locale and the printers must both be in place before PageOf asks for the page,
        // because the default paper is settled at that point.
        qputenv("LC_ALL", c.Locale);
        UseFilePrinter(c.FilePrinter);
        const TppPrinterSetup setup(nullptr);
        EXPECT_EQ(PageOf(setup), c.Page);
        // A default margin is a quarter of an inch: 0.25 x 25400 = 6350.
        EXPECT_EQ(setup.GetPageDef()->GetmmMarginLeft(), 6350);
        EXPECT_EQ(setup.GetPageDef()->GetmmMarginBottom(), 6350);
    }
}

TEST_F(ppPrinterTest, ASetupMadeBeforeThePrintersChangeTakesThePaperTheyHaveWhenItIsAsked)
{
    UseFilePrinter(false);
    const TppPrinterSetup setup(nullptr);
    // The setup already exists, but its page has not been asked for. It must therefore end up with
    // Letter, from the locale set here, and not with a paper settled when it was constructed.
    qputenv("LC_ALL", "en_US.UTF-8");
    UseFilePrinter(true);
    EXPECT_EQ(PageOf(setup), (TPage{215900, 279401}));
    EXPECT_EQ(setup.GetPageDef()->GetmmMarginTop(), 6350);
}

namespace {

// In a process of its own, where nothing has read the printers yet, with
// the machine's queues in sight: a new setup leaves them unread until its
// page is asked for, and then has the paper and printer of the default.
int NewSetupReadsThePrintersWhenAsked()
{
    const TSpoolerQueues shown(false);
    const TppPrinterSetup setup(nullptr);
    // Each return value marks the step that failed: 1 when the constructor alone loaded the
    // spooler library, 2 when asking for the page did not load it, 3 when the page or the printer
    // is not the default one.
    if (SpoolerLibraryLoaded())
        return 1;
    const TPage page = PageOf(setup);
    if (!SpoolerLibraryLoaded())
        return 2;
    // Made once the printers have been read, it shows what the default page is on this machine,
    // whose paper the test cannot know beforehand.
    const TppPrinterSetup madeAfter(nullptr);
    if (!(page == PageOf(madeAfter)) ||
        setup.GetPrinterDescription() != ppGetPrinterList()->GetSystemDefaultPrinterName())
        return 3;
    return 0;
}

} // namespace

TEST(ppPrinterSetupTest, ANewSetupReadsNoPrintersUntilItsPageIsAskedFor)
{
    // The threadsafe style starts the test program again for the child instead of going on from a
    // fork. A forked child would inherit a spooler library that an earlier test had loaded, and
    // the first check would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The result of the function becomes the exit code, and _Exit leaves at once, without running
    // exit handlers or static destructors.
    EXPECT_EXIT(std::_Exit(NewSetupReadsThePrintersWhenAsked()), testing::ExitedWithCode(0), "");
}

TEST_F(ppPrinterTest, MarginsInUnits)
{
    TppPrinterSetup setup(nullptr);
    setup.SetMarginLeft(0.5f);
    // A new setup measures in inches: 0.5 x 25400 = 12700. The negative margin that follows is
    // ignored and leaves this value.
    EXPECT_EQ(setup.GetPageDef()->GetmmMarginLeft(), 12700);
    setup.SetMarginLeft(-1);
    EXPECT_EQ(setup.GetPageDef()->GetmmMarginLeft(), 12700);
    setup.SetUnits(utMillimeters);
    setup.SetMarginTop(10);
    EXPECT_EQ(setup.GetPageDef()->GetmmMarginTop(), 10000);
    // Width of the page less both side margins, in the current unit: 210 - 12.7 - 6.35 = 190.95
    // mm.
    EXPECT_FLOAT_EQ(setup.GetPrintableWidth(), 210 - 12.7f - 6.35f);
    // Right and bottom are positions on the page, not margins: 210000 - 6350 = 203650 and 297000 -
    // 6350 = 290650.
    EXPECT_EQ(setup.GetPageDef()->PageRect(), (TppRect{12700, 10000, 203650, 290650}));
}

TEST_F(ppPrinterTest, RefusedPageChangesLeaveEverything)
{
    TppPrinterSetup setup(nullptr);
    int changes = 0;
    bool allow = false;
    // The query comes before the change and its last argument decides. It reads allow by
    // reference, so setting that variable later opens the same handler without attaching a new
    // one.
    setup.OnPageDefChangeQuery = [&](TObject*, TObject* aNewPageDef, bool& aCanChange) {
        EXPECT_TRUE(dynamic_cast<TppPageDef*>(aNewPageDef));
        aCanChange = allow;
    };
    setup.OnPageDefChange = [&](TObject*) { ++changes; };
    const TPage before = PageOf(setup);
    setup.SetOrientation(poLandscape);
    setup.SetPaperName(QStringLiteral("Letter"));
    setup.SetMarginRight(1);
    // After a refusal the page, orientation and paper name must still agree with each other, and
    // OnPageDefChange must not have been raised.
    EXPECT_EQ(PageOf(setup), before);
    EXPECT_EQ(setup.GetOrientation(), poPortrait);
    EXPECT_EQ(setup.GetPaperName(), QStringLiteral("A4"));
    EXPECT_EQ(changes, 0);
    allow = true;
    setup.SetOrientation(poLandscape);
    EXPECT_EQ(PageOf(setup), (TPage{297000, 210000}));
    // Asking for the orientation already held must not swap the sides back, nor raise the event
    // again: the count stays at 1.
    setup.SetOrientation(poLandscape);
    EXPECT_EQ(PageOf(setup), (TPage{297000, 210000}));
    EXPECT_EQ(changes, 1);
    // Turning the page swaps its sides but not its paper, so the name is still found with the
    // width and height exchanged.
    EXPECT_EQ(setup.GetPaperName(), QStringLiteral("A4"));
}

TEST_F(ppPrinterTest, PaperNamesTakeThePrintersSizeWhenAllowed)
{
    // Screen lists the envelopes; the file printer knows no "Tabloid".
    struct TCase {
        const char* Name;
        const char* Printer;
        const char* Paper;
        bool Allow;
        TPrinterOrientation Orientation;
        TPage Page;
        const char* PaperName;
        int Changes;
    };
    // The envelope is 104700 by 241300 upright. When allowed, the setup turns to landscape and the
    // page becomes 241300 wide. "Tabloid" is kept as a name although the printer does not list it,
    // but without a known size the page does not change and no event is raised.
    const TCase cases[] = {
        {"a refused envelope keeps the page upright", "Screen", "Envelope #10 4 18 x 9 1/2", false, poPortrait,
         {210000, 297000}, "A4 210 x 297 mm", 0},
        {"an envelope allowed turns it", "Screen", "Envelope #10 4 18 x 9 1/2", true, poLandscape,
         {241300, 104700}, "Envelope #10 4 18 x 9 1/2", 1},
        {"a paper the printer does not list keeps the page", "", "Tabloid", true, poPortrait, {210000, 297000},
         "Tabloid", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TppPrinterSetup setup(nullptr);
        // An empty printer in the table stands for the file printer, whose name is known only at
        // run time. The printer is chosen before the handlers are attached, so this step can
        // neither be refused nor counted.
        setup.SetPrinterName(*c.Printer ? QString::fromUtf8(c.Printer) : FilePrinterName());
        int changes = 0;
        setup.OnPageDefChangeQuery = [&](TObject*, TObject*, bool& aCanChange) { aCanChange = c.Allow; };
        setup.OnPageDefChange = [&](TObject*) { ++changes; };
        setup.SetPaperName(QString::fromUtf8(c.Paper));
        EXPECT_EQ(setup.GetOrientation(), c.Orientation);
        EXPECT_EQ(PageOf(setup), c.Page);
        EXPECT_EQ(setup.GetPaperName(), QString::fromUtf8(c.PaperName));
        EXPECT_EQ(changes, c.Changes);
    }
}

// With no query handler attached the change is allowed, the same outcome as when a handler says
// yes.
TEST_F(ppPrinterTest, EnvelopesTurnTheSetupToLandscape)
{
    TppPrinterSetup setup(nullptr);
    setup.SetPrinterName(QStringLiteral("Screen"));
    setup.SetPaperName(QStringLiteral("Envelope #10 4 18 x 9 1/2"));
    EXPECT_EQ(setup.GetOrientation(), poLandscape);
    EXPECT_EQ(PageOf(setup), (TPage{241300, 104700}));
    EXPECT_EQ(setup.GetPaperSize(), 20);
}

TEST_F(ppPrinterTest, JobSettings)
{
    TppPrinterSetup setup(nullptr);
    int jobChanges = 0;
    setup.OnPrintJobChange = [&](TObject*) { ++jobChanges; };
    // A count below one is not taken: the setup stays at 1 copy and no job change is raised.
    setup.SetCopies(0);
    EXPECT_EQ(setup.GetCopies(), 1);
    setup.SetCopies(3);
    setup.SetCopies(3);
    // Three calls, one event: 0 was refused, the first 3 changed the value and the second 3 found
    // it already there.
    EXPECT_EQ(jobChanges, 1);
    EXPECT_TRUE(setup.GetCollation());
    // Handing the copies over also switches collation off, so the two settings depend on each
    // other.
    setup.SetDelegateCopies(true);
    EXPECT_FALSE(setup.GetCollation());
    // "Current" is accepted as a name but stored as "Default", for bins here and for printers
    // below.
    setup.SetBinName(QStringLiteral("Current"));
    EXPECT_EQ(setup.GetBinName(), QStringLiteral("Default"));
    setup.SetBinName(QStringLiteral("Lower"));
    EXPECT_EQ(setup.GetBin(), DMBIN_LOWER);
    setup.SetBinName(QStringLiteral("Nowhere"));
    // A bin name the printer does not know is no error: its code is -1.
    EXPECT_EQ(setup.GetBin(), -1);
    setup.SetPrinterName(QStringLiteral("Current"));
    EXPECT_EQ(setup.GetPrinterName(), QStringLiteral("Default"));
    // The name stays "Default" while the description gives the printer it stands for at the
    // moment.
    EXPECT_EQ(setup.GetPrinterDescription(), FilePrinterName());
    setup.SetPrinterName(QStringLiteral("Unknown Printer"));
    // An unknown printer is replaced by the default one, under its real name and not as "Default".
    EXPECT_EQ(setup.GetPrinterName(), FilePrinterName());
    // The bin and printer changes above may have raised events too, so the next checks count from
    // here.
    const int beforeSamePrinter = jobChanges;
    setup.SetPrinterName(FilePrinterName());
    EXPECT_EQ(jobChanges, beforeSamePrinter);
    setup.SetPrinterName(QStringLiteral("Screen"));
    EXPECT_EQ(jobChanges, beforeSamePrinter + 1);
    setup.Convert(16000);
    EXPECT_EQ(setup.GetDuplex(), dpNone);
}

TEST_F(ppPrinterTest, PapersFromStreamsAndSizes)
{
    TppPrinterSetup setup(nullptr);
    setup.SetDefinedInteger(QStringLiteral("PaperSize"), 1);
    EXPECT_EQ(setup.GetPaperName(), QStringLiteral("Letter"));
    setup.SetPaperName(QStringLiteral("Custom"));
    // 210400 is 0.4 mm wider than the 210000 of A4, near enough for the name to be found from the
    // size even though "Custom" was chosen.
    setup.GetPageDef()->SetmmWidth(210400); // within 1 mm of A4
    EXPECT_EQ(setup.GetPaperName(), QStringLiteral("A4"));
    setup.SetPaperWidth(3); // inches: no paper of that size
    EXPECT_EQ(setup.GetPaperName(), QStringLiteral("Custom"));
    EXPECT_EQ(setup.GetPaperSize(), DMPAPER_USER);
    // Fractions are cut off, not rounded: 1234.9 gives 1234.
    setup.SetDefinedInteger(QStringLiteral("mmMarginTop"), 1234.9);
    EXPECT_EQ(setup.GetDefinedInteger(QStringLiteral("mmMarginTop")), 1234);
    EXPECT_THROW(setup.SetDefinedInteger(QStringLiteral("Other"), 1), EPropertyError);
    // NaN has no integer value, so it is refused before anything is set; the margin below is still
    // 1234.
    EXPECT_THROW(setup.SetDefinedInteger(QStringLiteral("mmMarginTop"), std::nan("")), EPropertyError);
    EXPECT_EQ(setup.GetDefinedInteger(QStringLiteral("mmMarginTop")), 1234);
    TppPrinterSetup ancestor(nullptr);
    // A value is stored when it differs from the ancestor's. The top margin does, the left one
    // does not. With no ancestor to compare with, the left margin is stored even at its default.
    EXPECT_TRUE(setup.IsDefinedIntegerStored(QStringLiteral("mmMarginTop"), &ancestor));
    EXPECT_FALSE(setup.IsDefinedIntegerStored(QStringLiteral("mmMarginLeft"), &ancestor));
    EXPECT_TRUE(setup.IsDefinedIntegerStored(QStringLiteral("mmMarginLeft"), nullptr));
}

TEST_F(ppPrinterTest, DeviceSettingsBothWays)
{
    TppPrinterSetup setup(nullptr);
    setup.SetOrientation(poLandscape);
    setup.SetDuplex(dpVertical);
    setup.SetBinName(QStringLiteral("Lower"));
    setup.SetPaperName(QStringLiteral("Letter"));
    // A copy, so that later changes to the setup cannot alter the settings handed to the other
    // one.
    const TDeviceMode mode = *setup.GetDeviceSettings();
    EXPECT_EQ(mode.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode.Duplex, DMDUP_VERTICAL);
    EXPECT_EQ(mode.DefaultSource, DMBIN_LOWER);
    EXPECT_EQ(mode.PaperSize, DMPAPER_LETTER);
    // Device settings describe the sheet upright even in landscape: width 2159, length 2794. The
    // receiving setup applies the orientation itself and gets a page 279400 wide and 215900 high.
    EXPECT_EQ(mode.PaperWidth, 2159);
    EXPECT_EQ(mode.PaperLength, 2794);
    EXPECT_EQ(mode.Copies, 1);

    TppPrinterSetup other(nullptr);
    other.SetDeviceSettings(&mode);
    // Taking device settings also switches on their saving.
    EXPECT_TRUE(other.GetSaveDeviceSettings());
    EXPECT_EQ(other.GetOrientation(), poLandscape);
    EXPECT_EQ(other.GetDuplex(), dpVertical);
    EXPECT_EQ(other.GetBinName(), QStringLiteral("Lower"));
    EXPECT_EQ(other.GetPaperName(), QStringLiteral("Letter"));
    EXPECT_EQ(PageOf(other), (TPage{279400, 215900}));
    setup.SetDuplex(dpDefault);
    // The default duplex is expressed by leaving the field unmarked, so that the driver's own
    // setting counts.
    EXPECT_FALSE(setup.GetDeviceSettings()->Has(DM_DUPLEX));
}

TEST_F(ppPrinterTest, DevModeStreamsByteForByte)
{
    TppPrinterSetup setup(nullptr);
    setup.SetBinName(QStringLiteral("Upper"));
    const TDeviceMode held = *setup.GetDeviceSettings();
    // Giving the setup its own settings back changes no value, but it switches on saving;
    // otherwise WriteDevMode would write a zero length and no block.
    setup.SetDeviceSettings(&held);
    ASSERT_TRUE(setup.GetSaveDeviceSettings());
    TBytesStream stream;
    setup.WriteDevMode(stream);
    // Four bytes of length, then the block.
    EXPECT_EQ(stream.GetSize(), 4 + held.ToBytes().size());
    stream.SetPosition(0);
    TppPrinterSetup read(nullptr);
    read.ReadDevMode(stream);
    TBytesStream again;
    read.WriteDevMode(again);
    EXPECT_EQ(again.GetBytes(), stream.GetBytes());

    // An empty stream and a length of zero both mean that no settings were stored, and neither is
    // an error.
    TBytesStream empty;
    read.ReadDevMode(empty);
    TBytesStream zero;
    zero.WriteUInt32(0);
    zero.SetPosition(0);
    read.ReadDevMode(zero);
    TBytesStream cut;
    // Announces 1000 bytes but supplies four, so the read must fail rather than accept a partial
    // block.
    cut.WriteUInt32(1000);
    cut.WriteUInt32(0);
    cut.SetPosition(0);
    EXPECT_THROW(read.ReadDevMode(cut), EReadError);
    TBytesStream corrupt;
    // Here the length is right and the content is not a block, which has to be detected separately
    // from the length.
    corrupt.WriteUInt32(4);
    corrupt.WriteBuffer("junk", 4);
    corrupt.SetPosition(0);
    EXPECT_THROW(read.ReadDevMode(corrupt), EReadError);
}

TEST_F(ppPrinterTest, DeviceSettingsFiles)
{
    TppPrinterSetup setup(nullptr);
    setup.SetBinName(QStringLiteral("Lower"));
    const QString file = TestOutput::FilePath(QStringLiteral("devmode.bin"));
    // Removes the file of an earlier run, so that a save that does nothing cannot pass by means of
    // old content.
    QFile::remove(file);
    setup.SaveDeviceSettingsToFile(file);
    TppPrinterSetup loaded(nullptr);
    loaded.LoadDeviceSettingsFromFile(file);
    EXPECT_EQ(loaded.GetBinName(), QStringLiteral("Lower"));
    QFile junk(file);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("VDMD\x01");
    // Closed first, so that the bytes are in the file before the setup opens it.
    junk.close();
    EXPECT_THROW(loaded.LoadDeviceSettingsFromFile(file), EReadError);

    // The whole stream is the block: one read from its middle is cut short.
    TBytesStream midway(setup.GetDeviceSettings()->ToBytes());
    midway.SetPosition(1);
    EXPECT_THROW(loaded.LoadDeviceSettingsFromStream(midway), EReadError);
    TBytesStream empty;
    loaded.LoadDeviceSettingsFromStream(empty);
    // The bin survives two failed loads and one of an empty stream: the settings held are not
    // touched unless a whole block has been read.
    EXPECT_EQ(loaded.GetBinName(), QStringLiteral("Lower"));
}

// Stored printer settings that do not read name the report or the file that
// holds them and the reason, never the class that reads them.
TEST_F(ppPrinterTest, UnreadableStoredSettingsNameTheirReportOrFile)
{
    TComponent report(nullptr);
    // The messages take the report's name from the owner of the setup, so the owner has to be
    // named.
    report.SetName(QStringLiteral("Proposta"));
    TppPrinterSetup setup(&report);
    const QByteArray block = setup.GetDeviceSettings()->ToBytes();
    const QString file = TestOutput::FilePath(QStringLiteral("devmode-junk.bin"));
    struct TCase {
        const char* Name;
        std::function<void()> Read;
        QString Source;
    };
    // Builds a stored block whose announced length is independent of the bytes that follow. That
    // allows a block cut short, with 8 bytes under the full length, and junk whose length is
    // correct.
    const auto stored = [](QByteArray bytes, uint32_t size) {
        auto stream = std::make_shared<TBytesStream>();
        stream->WriteUInt32(size);
        stream->WriteBuffer(bytes.constData(), bytes.size());
        stream->SetPosition(0);
        return stream;
    };
    const auto cut = stored(block.left(8), block.size());
    const auto junk = stored(QByteArray("junk"), 4);
    const auto midway = std::make_shared<TBytesStream>(block);
    midway->SetPosition(1);
    // The lambdas hold references to the streams, the setup and the file name, so these are
    // declared before the table and outlive it.
    const TCase cases[] = {
        {"block cut short in the report", [&] { setup.ReadDevMode(*cut); }, QStringLiteral("configurações de impressora do relatório \"Proposta\" não puderam")},
        {"block of junk in the report", [&] { setup.ReadDevMode(*junk); }, QStringLiteral("configurações de impressora do relatório \"Proposta\" não puderam")},
        {"stream read from its middle", [&] { setup.LoadDeviceSettingsFromStream(*midway); },
         QStringLiteral("configurações de impressora do relatório \"Proposta\" não puderam")},
        {"file of junk",
         [&] {
             QFile out(file);
             // A failed ASSERT leaves this lambda only, not the test. The loop then goes on and
             // reports the row as read without an error.
             ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
             out.write("VDMD\x01");
             out.close();
             setup.LoadDeviceSettingsFromFile(file);
         },
         QStringLiteral("configurações de impressora do arquivo \"%1\" não puderam").arg(file)},
    };
    for (const TCase& c : cases) {
        try {
            c.Read();
            ADD_FAILURE() << c.Name << ": read without a word";
        } catch (const EReadError& error) {
            EXPECT_TRUE(error.Message().contains(c.Source)) << c.Name << ": " << error.Message().toStdString();
            EXPECT_FALSE(error.Message().contains(QStringLiteral("TDeviceMode")) ||
                         error.Message().contains(QStringLiteral("TppPrinterSetup")))
                << c.Name << ": " << error.Message().toStdString();
        }
    }
}

// A printer settings file saved on a full disk: the save raises, the file
// saved before stays whole with nothing left beside it, and a later save
// lands. (It takes no lock: it is written whole, never merged.)
TEST_F(ppPrinterTest, APrinterSettingsFileSavedOnAFullDiskKeepsTheEarlierOne)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("devmode.bin"));
    TppPrinterSetup setup(nullptr);
    setup.SetBinName(QStringLiteral("Lower"));
    setup.SaveDeviceSettingsToFile(file);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    // Makes the next save differ from the first. With equal content, an overwritten file would
    // look the same as one left alone.
    setup.SetOrientation(poLandscape);
    {
        // The limit lasts for this block only and must be gone before the later save, which has to
        // succeed.
        const TFileSizeLimit full(0);
        EXPECT_THROW(setup.SaveDeviceSettingsToFile(file), Exception);
    }
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
    saved.close();
    // Hidden files are listed too, so that a temporary file left by the failed save would be
    // found.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("devmode.bin")});
    setup.SaveDeviceSettingsToFile(file);
    TppPrinterSetup loaded(nullptr);
    loaded.LoadDeviceSettingsFromFile(file);
    EXPECT_EQ(loaded.GetBinName(), QStringLiteral("Lower"));
    EXPECT_EQ(loaded.GetOrientation(), poLandscape);
}

TEST_F(ppPrinterTest, CopiesAndComparisons)
{
    TppPrinterSetup source(nullptr);
    source.SetCopies(4);
    source.SetOrientation(poLandscape);
    source.SetDocumentName(QStringLiteral("Proposta"));
    source.SetSaveDeviceSettings(true);
    TppPrinterSetup copy(nullptr);
    EXPECT_FALSE(copy.IsEqual(&source));
    // Takes over the page, the job values and the switch for saving device settings, so that both
    // comparisons hold afterwards.
    copy.Assign(&source);
    EXPECT_TRUE(copy.IsEqual(&source));
    EXPECT_TRUE(copy.IsPrinterDefEqual(&source));
    EXPECT_TRUE(copy.GetSaveDeviceSettings());
    EXPECT_TRUE(copy.GetActive());
    EXPECT_EQ(PageOf(copy), PageOf(source));
    // Comparing with null is allowed and gives false, whereas assigning a job from null below
    // raises an exception.
    EXPECT_FALSE(copy.IsEqual(nullptr));
    EXPECT_FALSE(copy.IsPrinterDefEqual(nullptr));
    TppPrinterSetup job(nullptr);
    EXPECT_THROW(job.AssignJobDef(nullptr), EArgumentException);
    job.AssignJobDef(&source);
    EXPECT_EQ(job.GetCopies(), 4);
    // The job values include the copies but not the document name, which keeps its default and not
    // the source's "Proposta".
    EXPECT_EQ(job.GetDocumentName(), QStringLiteral("Report"));
}

TEST_F(ppPrinterTest, PublishedDefaultsAndTheAdapter)
{
    TppPrinterSetup setup(nullptr);
    for (const char* name : {"Collation", "Copies", "Duplex", "Orientation"})
        EXPECT_TRUE(IsDefaultPropValue(&setup, GetPropInfo(&setup, QLatin1String(name)))) << name;
    // Margins and paper sides in units are not written: the design stores the same measures as
    // mmMarginLeft, mmPaperWidth and so on, which do not depend on the chosen unit.
    for (const char* name : {"MarginLeft", "PaperHeight", "PaperWidth"})
        EXPECT_FALSE(IsStoredProp(&setup, GetPropInfo(&setup, QLatin1String(name)))) << name;
    EXPECT_TRUE(IsStoredProp(&setup, GetPropInfo(&setup, QStringLiteral("PaperName"))));

    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(TppPrinterSetup::ClassInfo());
    ASSERT_TRUE(adapter);
    // The adapter finds a property whatever the case of its name, and reports success by its
    // result.
    EXPECT_TRUE(adapter->SetPropValue(&setup, QStringLiteral("orientation"), TraValue(poLandscape)));
    EXPECT_EQ(setup.GetOrientation(), poLandscape);
    // The bin code cannot be set through the adapter; the attempt returns false and raises
    // nothing.
    EXPECT_FALSE(adapter->SetPropValue(&setup, QStringLiteral("Bin"), TraValue(int32_t(1))));
    int32_t copies = 0;
    EXPECT_TRUE(adapter->GetPropValue(&setup, QStringLiteral("Copies"), &copies));
    EXPECT_EQ(copies, 1);
    TraPropRec rec;
    ASSERT_TRUE(adapter->GetPropRec(TppPrinterSetup::ClassInfo(), QStringLiteral("Orientation"), rec));
    EXPECT_EQ(rec.EnumTypeName, QStringLiteral("TPrinterOrientation"));
    EXPECT_NE(ppFindEnumType(QStringLiteral("TPrinterOrientation")), nullptr);
}

TEST_F(ppPrinterTest, TheAdapterHandsOutThePrintersListsAsObjects)
{
    TppPrinterSetup setup(nullptr);
    setup.SetPrinterName(FilePrinterName());
    // The expected lists come straight from the printer's capabilities, so the test compares two
    // routes to the same data and needs no fixed names.
    TppPrinterCapabilities* caps = setup.GetPrinterInfo()->GetCapabilities();
    struct TCase {
        const char* Name;
        QStringList Want;
    };
    const std::vector<TCase> cases = {{"BinNames", Items(*caps->GetBinNames())},
                                      {"PaperNames", Items(*caps->GetPaperNames())},
                                      {"PrinterNames", Items(*ppGetPrinterList()->GetPrinterNames())}};
    const TraRTTI* adapter = TraRTTIClassRegistry::GetRTTIClass(TppPrinterSetup::ClassInfo());
    ASSERT_TRUE(adapter);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QLatin1String(c.Name);
        TraPropRec rec;
        ASSERT_TRUE(adapter->GetPropRec(TppPrinterSetup::ClassInfo(), name, rec));
        EXPECT_EQ(rec.ClassType, TStrings::ClassInfo());
        TStrings* list = nullptr;
        EXPECT_TRUE(adapter->GetPropValue(&setup, name, &list));
        ASSERT_NE(list, nullptr);
        // Guards the comparison below: two empty lists would be equal and prove nothing.
        EXPECT_FALSE(c.Want.isEmpty());
        EXPECT_EQ(Items(*list), c.Want);
        TraValue value;
        EXPECT_TRUE(adapter->GetPropValue(&setup, name.toLower(), &value));
        EXPECT_EQ(value.AsObject(), list) << "the setup keeps one list per name";
        EXPECT_FALSE(adapter->SetPropValue(&setup, name, TraValue(list)));
        int32_t number = 0;
        // Asking for an object in an integer variable is refused with an exception, while writing
        // the list, one line earlier, only returns false.
        EXPECT_THROW(adapter->GetPropValue(&setup, name, &number), EConvertError);
    }
    EXPECT_TRUE(Items(*setup.GetPrinterNames()).contains(FilePrinterName()));

    // The lists follow the printer chosen.
    TStrings* papers = setup.GetPaperNames();
    setup.SetPrinterName(QStringLiteral("Screen"));
    TStrings* list = nullptr;
    EXPECT_TRUE(adapter->GetPropValue(&setup, QStringLiteral("PaperNames"), &list));
    EXPECT_EQ(list, papers);
    EXPECT_EQ(Items(*list), Items(*setup.GetPrinterInfo()->GetCapabilities()->GetPaperNames()));
    // Makes sure the two printers really have different papers; otherwise a list that was never
    // refilled would pass.
    EXPECT_NE(Items(*list), cases[1].Want);
}

TEST_F(ppPrinterTest, TheSetupStreamsItsPageAndDeviceSettingsWithTheDesign)
{
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "device settings saved" : "device settings not saved");
        TSetupDesign design(nullptr);
        design.SetName(QStringLiteral("Design"));
        TppPrinterSetup& setup = *design.GetPrinterSetup();
        setup.SetMarginLeft(0.5f);
        setup.SetPaperName(QStringLiteral("Letter"));
        setup.SetBinName(QStringLiteral("Lower"));
        if (save) {
            // A copy of the setup's own settings is given back to it, which switches on their
            // saving without changing the values.
            const TDeviceMode mode = *setup.GetDeviceSettings();
            setup.SetDeviceSettings(&mode);
        }
        const QByteArray binary = WriteDesign(design);
        const QByteArray text = ObjectBinaryToText(binary);
        // Half an inch is 12700, and Letter is written both as its size, 215900 by 279400, and as
        // its code 1. The bottom margin appears at its default because there is no ancestor to
        // leave it out for.
        for (const char* line : {"PrinterSetup.mmMarginBottom = 6350", "PrinterSetup.mmMarginLeft = 12700",
                                 "PrinterSetup.mmPaperHeight = 279400", "PrinterSetup.mmPaperWidth = 215900",
                                 "PrinterSetup.PaperSize = 1"})
            EXPECT_TRUE(text.contains(line)) << line << "\n" << text.constData();
        EXPECT_EQ(text.contains("PrinterSetup.DevMode"), save) << text.constData();

        TSetupDesign read(nullptr);
        ReadDesign(binary, read);
        TppPrinterSetup& back = *read.GetPrinterSetup();
        EXPECT_TRUE(back.GetPageDef()->IsEqual(*setup.GetPageDef()));
        EXPECT_EQ(back.GetPaperName(), QStringLiteral("Letter"));
        EXPECT_EQ(back.GetSaveDeviceSettings(), save);
        // Without saved settings the setup that was read holds none, so the expected bytes are
        // just a length of zero.
        EXPECT_EQ(HeldDevMode(back), save ? HeldDevMode(setup) : QByteArray(4, '\0'));
    }
}

TEST_F(ppPrinterTest, TheSetupWritesOnlyWhatDiffersFromItsAncestor)
{
    TSetupDesign ancestor(nullptr);
    TSetupDesign design(nullptr);
    // One inch, 25400, is the single difference between two otherwise new designs, so no other
    // page value may appear in the text.
    design.GetPrinterSetup()->SetMarginTop(1);
    const QByteArray text = ObjectBinaryToText(WriteDesign(design, &ancestor));
    EXPECT_TRUE(text.contains("PrinterSetup.mmMarginTop = 25400")) << text.constData();
    for (const char* name : {"mmMarginLeft", "mmPaperWidth", "PaperSize", "DevMode"})
        EXPECT_FALSE(text.contains(name)) << name << "\n" << text.constData();
}

TEST_F(ppPrinterTest, ATemplatesPaperCodeNamesThePrintersPaper)
{
    // A template made on another printer: its paper name is not this
    // printer's, its code is; a size stored as a float is truncated.
    const QByteArray text = "object Design: TSetupDesign\r\n"
                            "  PrinterSetup.PaperName = 'Carta'\r\n"
                            "  PrinterSetup.mmMarginTop = 7000.9\r\n"
                            "  PrinterSetup.mmPaperHeight = 279401\r\n"
                            "  PrinterSetup.mmPaperWidth = 215900\r\n"
                            "  PrinterSetup.PaperSize = 1\r\n"
                            "end\r\n";
    TSetupDesign design(nullptr);
    ReadDesign(ObjectTextToBinary(QByteArray(text)), design);
    TppPrinterSetup& setup = *design.GetPrinterSetup();
    EXPECT_EQ(setup.GetPageDef()->GetmmMarginTop(), 7000);
    // The stored size is kept: finding the paper by its code does not replace 279401 with the
    // 279400 the printer lists for Letter.
    EXPECT_EQ(PageOf(setup), (TPage{215900, 279401}));
    EXPECT_EQ(setup.GetPaperName(), QStringLiteral("Letter"));
    EXPECT_EQ(setup.GetPaperSize(), DMPAPER_LETTER);
}

// A "printer settings" file of gigabytes is refused before anything is
// allocated or read for it, on the file road as on the report's block.
TEST_F(ppPrinterTest, AHugeSettingsFileIsRefusedBeforeItIsRead)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("huge.bin"));
    TppPrinterSetup setup(nullptr);
    // A real block stands at the start of the file, so it is the size and not the content that
    // must cause the refusal.
    setup.SaveDeviceSettingsToFile(file);
    // Sparse: the test's disk holds no more than the block itself.
    ASSERT_TRUE(QFile::resize(file, qint64{3} << 30));
    const auto refused = [&] {
        // Called only in the child process, so the limit does not stay on the tests that follow.
        // 256 << 20 is 256 MiB, far below the file's size, so memory for the whole file could not
        // be had.
        CapAddressSpaceGrowth(256 << 20);
        try {
            TppPrinterSetup(nullptr).LoadDeviceSettingsFromFile(file);
        } catch (const EReadError& error) {
            // The message must name the file and speak of bytes, which shows a refusal on size.
            // The exit code is 0 then, 2 for another read error and 1 when nothing was raised; an
            // exception of another type ends the child without code 0.
            return error.Message().contains(file) && error.Message().contains(QStringLiteral("bytes")) ? 0 : 2;
        }
        return 1;
    };
    EXPECT_EXIT(std::_Exit(refused()), testing::ExitedWithCode(0), "");
}
