/*
 * Checks how printers are listed and described when the file printer is the only one, and how a
 * device mode becomes page geometry. The fixture sets the printer's folder, and with an empty
 * folder the printer drops out of the list, the default and the capabilities alike. Capabilities
 * supply the default device mode, which the metrics test varies one setting at a time before
 * PrinterMetrics turns it into pixels. The folder, LC_ALL and the folder's variable are
 * process-wide, so the tests that change a variable also put it back or clear it.
 */
#include "platform/printing/Printers.h"

#include "PrintingTestSupport.h"
#include "platform/printing/PaperSizes.h"
#include "platform/rtl/Exceptions.h"

TEST_F(FilePrinterTest, NoPrinterInstalled)
{
    // An empty folder uninstalls the file printer. Asking for capabilities by its name or by an
    // empty name then gives an empty optional instead of throwing.
    SetFilePrinterFolder(QString());
    EXPECT_TRUE(EnumPrinters().empty());
    EXPECT_EQ(DefaultPrinterName(), QString());
    EXPECT_FALSE(PrinterCapabilities(FilePrinterName()));
    EXPECT_FALSE(PrinterCapabilities(QString()));
}

TEST_F(FilePrinterTest, FilePrinterIsListedAndDefault)
{
    const std::vector<TPrinterEntry> printers = EnumPrinters();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].Name, FilePrinterName());
    EXPECT_FALSE(printers[0].Network);
    EXPECT_EQ(DefaultPrinterName(), FilePrinterName());
    EXPECT_FALSE(PrinterCapabilities(QStringLiteral("Velmira File Printer 2")));
}

TEST_F(FilePrinterTest, FolderComesFromTheEnvironmentUnlessACallGaveOne)
{
    qputenv("VELMIRA_FILE_PRINTER_DIR", "/tmp/from-env");
    EXPECT_EQ(FilePrinterFolder(), Folder);
    // An empty folder given by a call still counts as given: the variable is set at this point,
    // yet the answer is empty, not /tmp/from-env.
    SetFilePrinterFolder(QString());
    EXPECT_EQ(FilePrinterFolder(), QString());
    qunsetenv("VELMIRA_FILE_PRINTER_DIR");
}

TEST_F(FilePrinterTest, FilePrinterCapabilities)
{
    const std::optional<TPrinterCapabilities> caps = PrinterCapabilities(FilePrinterName());
    ASSERT_TRUE(caps);
    ASSERT_EQ(caps->Papers.size(), 2u);
    EXPECT_EQ(caps->Papers[0].Name, QStringLiteral("A4"));
    EXPECT_EQ(caps->Papers[0].Code, DMPAPER_A4);
    // Paper sizes are in tenths of a millimetre: 2100 is 210 mm, and Letter's 8.5 inches are 2159.
    EXPECT_EQ(caps->Papers[0].Width, 2100);
    EXPECT_EQ(caps->Papers[0].Height, 2970);
    EXPECT_EQ(caps->Papers[1].Name, QStringLiteral("Letter"));
    EXPECT_EQ(caps->Papers[1].Code, DMPAPER_LETTER);
    EXPECT_EQ(caps->Papers[1].Width, 2159);
    EXPECT_EQ(caps->Papers[1].Height, 2794);
    ASSERT_EQ(caps->Bins.size(), 2u);
    EXPECT_EQ(caps->Bins[0].Code, DMBIN_UPPER);
    EXPECT_EQ(caps->Bins[1].Code, DMBIN_LOWER);
    EXPECT_EQ(caps->FindBin(DMBIN_LOWER)->Name, QStringLiteral("Lower"));
    // A bin the printer does not list is a null pointer, so callers must test the result before
    // reading its name.
    EXPECT_EQ(caps->FindBin(DMBIN_AUTO), nullptr);
    EXPECT_EQ(caps->Resolutions, (std::vector<TPrinterResolution>{{300, 300}, {600, 600}}));
    EXPECT_TRUE(caps->Duplex && caps->Color && caps->Collate);
    EXPECT_GT(caps->MaxCopies, 1);
    EXPECT_EQ(caps->Defaults.DeviceName, FilePrinterName());
    EXPECT_EQ(caps->Defaults.PrintQuality, 300);
    EXPECT_TRUE(caps->Defaults.Has(DM_PAPERSIZE));
}

TEST_F(FilePrinterTest, DefaultPaperFollowsTheUserLocale)
{
    const QByteArray saved = qgetenv("LC_ALL");
    // The locale is read again on each query, so the default paper changes between these two calls
    // without reinstalling the printer.
    qputenv("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(PrinterCapabilities(FilePrinterName())->Defaults.PaperSize, DMPAPER_LETTER);
    qputenv("LC_ALL", "pt_BR.UTF-8");
    EXPECT_EQ(PrinterCapabilities(FilePrinterName())->Defaults.PaperSize, DMPAPER_A4);
    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed rather than written back as empty.
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
}

TEST(PrinterLocale, PaperOfTheLocale)
{
    struct TCase {
        const char* Locale;
        int16_t Code;
    };
    // The territory decides, not the language: en_US gives Letter and en_GB gives A4. An encoding
    // or modifier after it is ignored, and a name with no territory falls back to A4.
    const TCase cases[] = {
        {"pt_BR.UTF-8", DMPAPER_A4}, {"pt_BR", DMPAPER_A4},       {"en_US.UTF-8", DMPAPER_LETTER},
        {"en_CA", DMPAPER_LETTER},   {"es_MX@x", DMPAPER_LETTER}, {"en_GB.UTF-8", DMPAPER_A4},
        {"C", DMPAPER_A4},           {"POSIX", DMPAPER_A4},       {"", DMPAPER_A4}};
    for (const TCase& c : cases)
        EXPECT_EQ(PaperCodeForLocale(QLatin1String(c.Locale)), c.Code) << c.Locale;
}

TEST_F(FilePrinterTest, MetricsOfADeviceMode)
{
    const TPrinterCapabilities caps = *PrinterCapabilities(FilePrinterName());
    TDeviceMode a4 = caps.Defaults;
    a4.PaperSize = DMPAPER_A4;
    TDeviceMode landscape = a4;
    landscape.Orientation = DMORIENT_LANDSCAPE;
    TDeviceMode letter600 = a4;
    letter600.PaperSize = DMPAPER_LETTER;
    letter600.PrintQuality = 600;
    // The fallback is the default 300, not the nearest listed resolution, which would be 600.
    TDeviceMode unlisted = a4;
    unlisted.PrintQuality = 1200; // not a resolution of this printer: its own
    TDeviceMode custom = a4;
    custom.PaperSize = DMPAPER_USER;
    custom.PaperWidth = 1000;
    custom.PaperLength = 1500;
    TDeviceMode narrow = custom; // narrower than its margins
    narrow.PaperWidth = 100;
    TDeviceMode tiny = custom; // no size in whole points
    tiny.PaperWidth = 1;
    tiny.PaperLength = 1;
    // Metrics run resolution, sheet, offset, printable area, each across then down. A4's 210 mm
    // are 595.3 points, rounded to 595; 595 × 300 / 72 gives 2479 pixels, and two margins of 75
    // leave 2329. The narrow sheet's 10 mm become 28 points, or 117 pixels, less than the 150 of
    // both margins, so that axis alone drops them and prints its full width.
    struct TCase {
        const char* Name;
        TDeviceMode Mode;
        TPrinterMetrics Metrics;
    };
    // A quarter of an inch of margin: 75 pixels at 300, 150 at 600. Sizes
    // are those of the sheet in whole points, as the PDF gets it.
    const TCase cases[] = {
        {"A4", a4, {300, 300, 2479, 3508, 75, 75, 2329, 3358}},
        {"A4 landscape", landscape, {300, 300, 3508, 2479, 75, 75, 3358, 2329}},
        {"Letter at 600", letter600, {600, 600, 5100, 6600, 150, 150, 4800, 6300}},
        {"resolution not listed", unlisted, {300, 300, 2479, 3508, 75, 75, 2329, 3358}},
        {"custom size", custom, {300, 300, 1179, 1771, 75, 75, 1029, 1621}},
        {"custom size narrower than its margins", narrow, {300, 300, 117, 1771, 0, 75, 117, 1621}},
        {"custom size below 1 mm", tiny, {300, 300, 13, 13, 0, 0, 13, 13}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PrinterMetrics(caps, c.Mode), c.Metrics);
    }
}

TEST(PrinterEscapes, AreUnsupported)
{
    // Zero is the answer for an escape that is not supported, and it comes even for a name that is
    // no installed printer.
    EXPECT_EQ(PrinterEscape(QStringLiteral("any"), QUERYESCSUPPORT, QByteArray::fromHex("1300")), 0);
    EXPECT_EQ(PrinterEscape(QStringLiteral("any"), PASSTHROUGH, QByteArray::fromHex("02004142")), 0);
}

TEST_F(FilePrinterTest, HandleStandsForAnInstalledPrinter)
{
    const TPrinterHandle handle(FilePrinterName());
    EXPECT_EQ(handle.GetPrinterName(), FilePrinterName());
    TPrinterStatus status = handle.GetStatus();
    EXPECT_EQ(status.State, TPrinterState::Idle);
    EXPECT_EQ(status.Location, Folder);
    EXPECT_EQ(status.Model, FilePrinterName());
    EXPECT_THROW(TPrinterHandle(QStringLiteral("Not Installed")), EPrinter);

    // The installation is checked when a handle is made, and again at each GetStatus. An open
    // handle therefore outlives its printer and reports it as stopped, while making a new one
    // throws.
    SetFilePrinterFolder(QString()); // uninstalled while the handle is open
    status = handle.GetStatus();
    EXPECT_EQ(status.State, TPrinterState::Stopped);
    EXPECT_EQ(status.Message, QStringLiteral("não instalada"));
    EXPECT_THROW(TPrinterHandle{FilePrinterName()}, EPrinter);
}
