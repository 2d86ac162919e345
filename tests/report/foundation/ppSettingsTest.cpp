#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPDFSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Stands for the report producer and its open-file switch.
class TStandInProducer : public TComponent, public IppOpenFileSwitch {
    VELMIRA_CLASS(TStandInProducer, TComponent)

public:
    explicit TStandInProducer(TComponent* aOwner) : TComponent(aOwner) {}
    bool GetOpenFile() const override { return FOpenFile; }
    void SetOpenFile(bool aValue) override { FOpenFile = aValue; }

    // Public, so a test can flip the switch behind the settings' back and see what they wrote to
    // it.
    bool FOpenFile = false;
};

// A component that publishes the settings objects, so they travel in a
// stream as a producer's do.
class TSettingsHolder : public TComponent {
    VELMIRA_CLASS(TSettingsHolder, TComponent)

public:
    explicit TSettingsHolder(TComponent* aOwner) : TComponent(aOwner) {}

    TppRTFSettings* GetRTFSettings() const { return FRTF.get(); }
    // Copies the values into the holder's own object and does not keep the pointer, so the caller
    // still owns aValue and the object behind the getter stays the same one.
    void SetRTFSettings(TppRTFSettings* aValue) { FRTF->Assign(aValue); }
    TppXLSSettings* GetXLSSettings() const { return FXLS.get(); }
    void SetXLSSettings(TppXLSSettings* aValue) { FXLS->Assign(aValue); }
    TppPDFSettings* GetPDFSettings() const { return FPDF.get(); }
    void SetPDFSettings(TppPDFSettings* aValue) { FPDF->Assign(aValue); }

    // The three objects are created with the holder, so the getters have something to return
    // before a stream is read, and the reader can set nested properties such as
    // RTFSettings.OpenRTFFile inside them.
    std::unique_ptr<TppRTFSettings> FRTF = std::make_unique<TppRTFSettings>();
    std::unique_ptr<TppXLSSettings> FXLS = std::make_unique<TppXLSSettings>();
    std::unique_ptr<TppPDFSettings> FPDF = std::make_unique<TppPDFSettings>();
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test of the fixture, so within one process these registrations are
        // repeated and have to tolerate that.
        RegisterReportFoundationClasses();
        RegisterClass(TSettingsHolder::ClassInfo());
    }
};

TEST_F(SettingsTest, TextSearchDefaultsAndRules)
{
    TppTextSearchSettings search;
    EXPECT_EQ(search.GetDefaultString(), QStringLiteral("<Texto a localizar>"));
    EXPECT_TRUE(search.GetEnabled());
    EXPECT_FALSE(search.GetVisible());
    // While Enabled is false, SetVisible(true) has no effect that the getter shows. Turning on
    // SearchWhenPreview afterwards makes Visible read true without another SetVisible call.
    search.SetEnabled(false);
    search.SetVisible(true);
    EXPECT_FALSE(search.GetVisible());
    search.SetSearchWhenPreview(true);
    EXPECT_TRUE(search.GetVisible());
    search.SetDefaultString(QStringLiteral("x"));
    // A language change puts the default string back to the language's own text, so the custom "x"
    // is lost.
    search.LanguageChanged();
    EXPECT_EQ(search.GetDefaultString(), QStringLiteral("<Texto a localizar>"));
    TppTextSearchSettings copy;
    search.SetWholeWord(true);
    copy.Assign(&search);
    EXPECT_TRUE(copy.GetWholeWord());
    EXPECT_TRUE(copy.GetSearchWhenPreview());
    // Comparing addresses shows that Assign copies the options but leaves each object with its own
    // WalkieTalkie.
    EXPECT_NE(&copy.GetWalkieTalkie(), &search.GetWalkieTalkie());

    TppBackgroundPrintSettings background;
    // Active cannot be switched on before Enabled, so the same call fails to take effect here and
    // works two lines further down.
    background.SetActive(true);
    EXPECT_FALSE(background.GetActive());
    background.SetEnabled(true);
    background.SetActive(true);
    EXPECT_TRUE(background.GetActive());
}

TEST_F(SettingsTest, OpenFileFollowsTheProducersSwitch)
{
    TStandInProducer producer(nullptr);
    TppXLSSettings xls;
    TppRTFSettings rtf;
    TppPDFSettings pdf;
    // Set while no producer is attached, this goes to the settings' own value. After SetReport the
    // getter answers with the producer's flag, which is still false, and follows it when it
    // changes.
    xls.SetOpenXLSFile(true);
    xls.SetReport(&producer);
    EXPECT_FALSE(xls.GetOpenXLSFile());
    producer.FOpenFile = true;
    EXPECT_TRUE(xls.GetOpenXLSFile());
    rtf.SetReport(&producer);
    // With a producer attached the setter writes through to it, so turning the RTF option off also
    // clears the flag that the XLS settings read.
    rtf.SetOpenRTFFile(false);
    EXPECT_FALSE(producer.FOpenFile);
    pdf.SetReport(&producer);
    pdf.SetOpenPDFFile(true);
    EXPECT_TRUE(producer.FOpenFile);
    // The PDF settings turned the switch on, and the RTF settings see it because both read the
    // same producer.
    EXPECT_TRUE(rtf.GetOpenRTFFile());
    // A plain TComponent does not implement IppOpenFileSwitch, so attaching it is allowed but the
    // PDF settings have to answer from their own value.
    TComponent other(nullptr);
    pdf.SetReport(&other);
    EXPECT_TRUE(pdf.GetOpenPDFFile());
}

TEST_F(SettingsTest, LegacyOpenFileBooleansAreReadNeverWritten)
{
    const QByteArray text = "object TSettingsHolder\r\n"
                            "  RTFSettings.OpenRTFFile = True\r\n"
                            "  XLSSettings.OpenXLSFile = True\r\n"
                            "  PDFSettings.OpenPDFFile = True\r\n"
                            "end\r\n";
    TBytesStream stream(ObjectTextToBinary(text));
    TSettingsHolder holder(nullptr);
    TStandInProducer producer(nullptr);
    // Only the RTF settings get a producer. Their Boolean from the stream therefore lands in the
    // producer's flag, while the XLS and PDF ones keep theirs in the settings. The link must be
    // made before reading, or the flag would not be reached.
    holder.FRTF->SetReport(&producer);
    // Reads into the existing holder instead of creating a component, so the producer link made
    // above survives.
    ReadComponentFromStream(stream, &holder);
    EXPECT_TRUE(producer.FOpenFile);
    EXPECT_TRUE(holder.FXLS->GetOpenXLSFile());
    EXPECT_TRUE(holder.FPDF->GetOpenPDFFile());
    TBytesStream out;
    WriteComponentToStream(out, &holder);
    const QString written = QString::fromUtf8(ObjectBinaryToText(out.GetBytes()));
    // One search for "Open" covers OpenRTFFile, OpenXLSFile and OpenPDFFile, although all three
    // were just read as True.
    EXPECT_FALSE(written.contains(QStringLiteral("Open")));
    // Defaults are not written either.
    EXPECT_FALSE(written.contains(QStringLiteral("ExportComponents")));
    EXPECT_FALSE(written.contains(QStringLiteral("EmbedFontOptions")));
    // A value that is written proves that the settings objects did reach the stream; without it
    // the negative checks would also pass on empty output.
    EXPECT_TRUE(written.contains(QStringLiteral("AppName = 'Folioforge'")));
}

TEST_F(SettingsTest, WriterSettingsDefaultsAndCopies)
{
    TppRTFSettings rtf;
    EXPECT_EQ(rtf.GetDefaultFont()->GetName(), QStringLiteral("Arial"));
    EXPECT_EQ(rtf.GetDefaultFont()->GetSize(), 10);
    EXPECT_EQ(rtf.GetShiftThreshold(), 20);
    EXPECT_TRUE(rtf.GetExportComponents() == ppAllExportComponents());
    TppXLSSettings xls;
    EXPECT_EQ(xls.GetWorksheetName(), QStringLiteral("Report"));
    // The default is the detail band alone.
    EXPECT_TRUE(xls.GetDefaultBands() == TppBandTypes{btDetail});
    xls.SetTitle(QStringLiteral("Itens"));
    xls.SetExportRTFAsBitmap(true);
    TStandInProducer producer(nullptr);
    xls.SetReport(&producer);
    TppXLSSettings copy;
    copy.Assign(&xls);
    EXPECT_EQ(copy.GetTitle(), QStringLiteral("Itens"));
    EXPECT_TRUE(copy.GetExportRTFAsBitmap());
    // The link to the report is not part of what Assign copies, so the copy does not start
    // following the original's producer.
    EXPECT_EQ(copy.GetReport(), nullptr);
}

TEST_F(SettingsTest, PDFSettingRules)
{
    TppPDFSettings pdf;
    // Each pair is the value given and the value kept. The compression level is held within 1 to
    // 100, so 0 becomes 1 and 250 becomes 100; out-of-range values are moved to the nearest limit
    // without an error.
    const std::pair<int32_t, int32_t> compression[] = {{0, 1}, {250, 100}, {50, 50}};
    for (auto [given, kept] : compression) {
        pdf.SetImageCompressionLevel(given);
        EXPECT_EQ(pdf.GetImageCompressionLevel(), kept);
    }
    // The same rule with the range 1 to 10: -5 becomes 1 and 11 becomes 10.
    const std::pair<int32_t, int32_t> quality[] = {{-5, 1}, {11, 10}, {4, 4}};
    for (auto [given, kept] : quality) {
        pdf.SetMetafileToBitmapQuality(given);
        EXPECT_EQ(pdf.GetMetafileToBitmapQuality(), kept);
    }
    pdf.SetEmbedFontOptions({efAllFonts});
    // A font list excludes the other options: of {efFontList, efUseSubset} only efFontList is
    // kept, and the earlier efAllFonts is gone.
    pdf.SetEmbedFontOptions({efFontList, efUseSubset});
    EXPECT_TRUE(pdf.GetEmbedFontOptions() == TppPDFEmbedFontOptions{efFontList});
    // Starts from the subset option alone, so the check after SetPDFA shows which option that call
    // adds.
    pdf.SetEmbedFontOptions({efUseSubset});
    pdf.GetEncryptSettings()->SetEnabled(true);
    // With encryption enabled, UniqueFile reads true although it was just set to false. The copy
    // at the end of this block, taken after SetPDFA has disabled encryption, reads false.
    pdf.SetUniqueFile(false);
    EXPECT_TRUE(pdf.GetUniqueFile());
    // Turning on PDFA changes other settings as well: it adds efAllFonts while keeping
    // efUseSubset, disables encryption and leaves JPEG compression off. Code that sets those
    // options must allow for this.
    pdf.SetPDFA(true);
    EXPECT_TRUE(pdf.GetEmbedFontOptions() == (TppPDFEmbedFontOptions{efAllFonts, efUseSubset}));
    EXPECT_FALSE(pdf.GetEncryptSettings()->GetEnabled());
    EXPECT_FALSE(pdf.GetUseJPEGCompression());
    TppPDFSettings copy;
    copy.Assign(&pdf);
    EXPECT_TRUE(copy.GetPDFA());
    EXPECT_FALSE(copy.GetUniqueFile());

    TppPDFEncryptSettings encrypt;
    encrypt.SetEncryptionType(etAES);
    EXPECT_EQ(encrypt.GetKeyLength(), kl128Bit);
    encrypt.SetKeyLength(kl40Bit);
    EXPECT_EQ(encrypt.GetKeyLength(), kl40Bit);
}

TEST_F(SettingsTest, EmailSettingsCopyClearAndSignature)
{
    TppEmailSettings mail;
    EXPECT_EQ(mail.GetReportFormat(), QStringLiteral("PDF"));
    EXPECT_TRUE(mail.GetDeleteFile());
    EXPECT_TRUE(mail.GetPreviewInEmailClient());
    // The values cover a list, a flag, a number and a nested object, so that Assign and Clear are
    // tried on each kind of member.
    mail.GetRecipients()->Add(QStringLiteral("a@b.c"));
    mail.GetAttachments()->Add(QStringLiteral("/tmp/x"));
    mail.SetStreamAttachments(true);
    mail.SetPort(587);
    mail.GetOAuth2()->SetClientID(QStringLiteral("id"));
    mail.GetSignature()->Add(QStringLiteral("Atenciosamente"));
    TppEmailSettings copy;
    copy.Assign(&mail);
    EXPECT_EQ(copy.GetRecipients()->GetStrings(0), QStringLiteral("a@b.c"));
    EXPECT_EQ(copy.GetAttachments()->GetCount(), 1);
    EXPECT_TRUE(copy.GetStreamAttachments());
    EXPECT_EQ(copy.GetPort(), 587);
    EXPECT_EQ(copy.GetOAuth2()->GetClientID(), QStringLiteral("id"));
    TStrings signature;
    // The line names no file, so RetrieveSignature returns it as the text of the signature.
    copy.RetrieveSignature(signature);
    EXPECT_EQ(signature.GetStrings(0), QStringLiteral("Atenciosamente"));
    copy.Clear();
    EXPECT_EQ(copy.GetRecipients()->GetCount(), 0);
    EXPECT_EQ(copy.GetPort(), 0);
    // Clear also reaches into the nested OAuth2 object.
    EXPECT_TRUE(copy.GetOAuth2()->GetClientID().isEmpty());
}

// A signature's first line is read as a file only when it names a plain
// file of signature size; anything else is the signature itself.
TEST_F(SettingsTest, ASignatureFileIsReadOnlyWhenPlainAndSmall)
{
    QTemporaryDir folder;
    const QString small = folder.filePath(u"assinatura.txt"_qs);
    const QString large = folder.filePath(u"grande.txt"_qs);
    // A size of 0 selects the short signature text instead of an empty file. The large file gets
    // 64 * 1024 + 1 = 65537 bytes and has to be refused.
    for (const auto& [name, size] : {std::pair{small, 0}, std::pair{large, 64 * 1024 + 1}}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile goes out of scope at the end of each pass, which closes and flushes it before
        // the signature code reads the file.
        file.write(size ? QByteArray(size, 'x') : QByteArray("Ana Souza\r\nVendas\r\n"));
    }
    const QString link = folder.filePath(u"atalho.txt"_qs);
    ASSERT_TRUE(QFile::link(small, link));
    // When the file is read, its lines replace the whole signature and "segunda" disappears. When
    // it is refused, both lines come back, the path included. A folder and /dev/zero are refused,
    // the latter having no end to read to, while a link to a small plain file is followed.
    const struct {
        QString FirstLine;
        QStringList Expected;
    } cases[] = {
        {small, {u"Ana Souza"_qs, u"Vendas"_qs}},
        {large, {large, u"segunda"_qs}},
        {folder.path(), {folder.path(), u"segunda"_qs}},
        {u"/dev/zero"_qs, {u"/dev/zero"_qs, u"segunda"_qs}},
        {link, {u"Ana Souza"_qs, u"Vendas"_qs}},
    };
    for (const auto& c : cases) {
        TppEmailSettings mail;
        mail.GetSignature()->Add(c.FirstLine);
        mail.GetSignature()->Add(u"segunda"_qs);
        TStrings signature;
        mail.RetrieveSignature(signature);
        QStringList lines;
        for (int i = 0; i < signature.GetCount(); ++i)
            lines << signature.GetStrings(i);
        EXPECT_EQ(lines, c.Expected) << c.FirstLine.toStdString();
    }
}

TEST_F(SettingsTest, ThreadSyncReleasesOneWaiterAtATime)
{
    TppThreadSync sync;
    // The event starts unsignaled, and a wait of 0 returns at once instead of blocking.
    EXPECT_EQ(sync.WaitFor(0), wrTimeout);
    // Atomic because both threads may add to it.
    std::atomic<int> released = 0;
    std::thread first([&] {
        if (sync.WaitFor(500) == wrSignaled)
            ++released;
    });
    std::thread second([&] {
        if (sync.WaitFor(500) == wrSignaled)
            ++released;
    });
    // It does not matter whether the threads are already waiting: the event stays signaled until
    // one wait takes it. The other thread runs into its 500 ms timeout, so the count ends at 1.
    sync.SetEvent();
    first.join();
    second.join();
    EXPECT_EQ(released, 1);
    // The successful wait has used up the signal, so the event is unsignaled again without an
    // explicit reset.
    EXPECT_EQ(sync.WaitFor(0), wrTimeout);
}

} // namespace

VELMIRA_CLASS_INFO(TStandInProducer, table) {}
VELMIRA_CLASS_INFO(TSettingsHolder, table)
{
    // These names are the ones the stream text uses before the dot, so they must match the text in
    // the legacy test. Each setter copies, which keeps the holder's objects in place.
    table.Property("RTFSettings", &TSettingsHolder::GetRTFSettings, &TSettingsHolder::SetRTFSettings);
    table.Property("XLSSettings", &TSettingsHolder::GetXLSSettings, &TSettingsHolder::SetXLSSettings);
    table.Property("PDFSettings", &TSettingsHolder::GetPDFSettings, &TSettingsHolder::SetPDFSettings);
}
