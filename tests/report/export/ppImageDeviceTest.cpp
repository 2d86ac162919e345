// The page image devices over a three-page report built by hand: file
// names, sizes, the caller's stream and bad scales; the pictures checked
// with ImageMagick and the formats' own checkers.

#include "TextExportTestSupport.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppImageDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppPrinterSetup.h"
#include "tests/support/FileSizeLimit.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

namespace {

// Pages 100 mm by 60 mm, each with a coloured box and its number.
TTestPages ThreePages()
{
    // The pages differ on purpose: the box is 40, 50 and 60 mm wide on pages 1, 2 and 3, and page
    // 2 has its own colour, so a picture of the wrong page does not match.
    TTestPages pages;
    for (int32_t p = 1; p <= 3; ++p) {
        TppPage& page = pages.NewPage(p == 3);
        TppPrinterSetup& setup = *page.GetPrinterSetup();
        // The measures below are thousandths of a millimetre, so 100000 is 100 mm. All three pages
        // share one paper size, which lets the tests take page 1's size as the expected size of
        // any page.
        setup.SetUnits(utMMThousandths);
        setup.SetPaperWidth(100000);
        setup.SetPaperHeight(60000);
        auto* box = new TppDrawShape(nullptr);
        box->SetLeft(10000);
        box->SetTop(10000);
        box->SetWidth(30000 + p * 10000);
        box->SetHeight(20000);
        // The two colours hold the same bytes in reverse order, so a device that swapped the first
        // and third channel would draw page 2 in the colour of the other pages.
        box->GetBrush()->SetColor(p == 2 ? 0x00C08040 : 0x004080C0);
        box->SetShapeType(stRectangle);
        box->SetPage(&page);
        auto* text = new TppDrawText(nullptr);
        text->SetLeft(10000);
        text->SetTop(40000);
        text->SetWidth(80000);
        text->SetHeight(8000);
        text->SetTransparent(true);
        text->GetFont()->SetName(u"Arial"_qs);
        text->GetFont()->SetSize(14);
        // The dash and the accented letter take the text beyond ASCII, while its first word stays
        // plain so that the metafile test can search for it in converted output.
        text->SetText(u"Proposta — página %1"_qs.arg(p));
        text->SetPage(&page);
    }
    return pages;
}

QStringList SavedNames(TppImageDevice& aDevice, const QString& aFileName, const TTestPages& aPages)
{
    QStringList names;
    // The handler has to be in place before Export runs. It refers to the local list, so it serves
    // this one export only, and callers pass a fresh device each time.
    aDevice.OnSaveImage = [&names](TObject*, QString aName) { names << aName; };
    Export(aDevice, aFileName, aPages.Pages());
    return names;
}

}  // namespace

// Checks what each device says of itself, and that the file device lookup finds it by name without
// this test registering anything. The table holds base class pointers, so one loop covers the
// raster devices and the metafile device alike.
TEST(ppImageDevice, TheFiveDevicesAreRegisteredFileDevices)
{
    TppBMPDevice bmp(nullptr);
    TppJPGDevice jpeg(nullptr);
    TppGIFDevice gif(nullptr);
    TppPNGDevice png(nullptr);
    TppMetafileDevice metafile(nullptr);
    const struct {
        TppFileDevice* Device;
        QString Name, Ext, Description;
    } cases[] = {
        {&bmp, u"BMP"_qs, u"bmp"_qs, u"Bitmap Arquivo"_qs},
        {&jpeg, u"JPEG"_qs, u"jpg"_qs, u"JPEG Arquivo"_qs},
        {&gif, u"GIF"_qs, u"gif"_qs, u"GIF Arquivo"_qs},
        {&png, u"PNG"_qs, u"png"_qs, u"PNG Arquivo"_qs},
        {&metafile, u"Metafile"_qs, u"emf"_qs, u"Metafile"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(TppFileDeviceUtils::IsFileDevice(c.Name)) << c.Name.toStdString();
        EXPECT_EQ(c.Device->DefaultExt(), c.Ext);
        EXPECT_EQ(c.Device->DeviceDescription(0), c.Description);
    }
}

// The page number goes into the name, never into a folder.
TEST(ppImageDevice, EachPageGetsAFileNamedByItsNumber)
{
    // The folder's own name has a dot in it, as has "a.b" below. Code that looked for the last dot
    // of the whole path would turn "names.d/Proposta" into "names_1.d/Proposta".
    const QString folder = TestOutput::Folder() + u"/names.d"_qs;
    QDir().mkpath(folder);
    // With an extension the number goes before the last dot, so "Proposta.x.png" gives
    // "Proposta.x_1.png"; without one it goes in front of the file name, as in "_1Proposta".
    const struct {
        QString FileName;
        QString First;
    } cases[] = {
        {u"Proposta.png"_qs, u"Proposta_1.png"_qs},
        {u"Proposta"_qs, u"_1Proposta"_qs},
        {u"a.b/Proposta"_qs, u"a.b/_1Proposta"_qs},
        {u"a.b/Proposta.x.png"_qs, u"a.b/Proposta.x_1.png"_qs},
    };
    QDir().mkpath(folder + u"/a.b"_qs);
    const TTestPages pages = ThreePages();
    for (const auto& c : cases) {
        TppPNGDevice device(nullptr);
        const QStringList names = SavedNames(device, folder + u'/' + c.FileName, pages);
        ASSERT_EQ(names.size(), 3);
        EXPECT_EQ(names[0], folder + u'/' + c.First);
        // replace changes the string it is called on, hence the copy. It also works on the full
        // path, so the expected name holds only while the page number is the sole "_1" in it.
        EXPECT_EQ(names[2], QString(names[0]).replace(u"_1"_qs, u"_3"_qs));
        for (const QString& name : names)
            EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString();
        // After three pages the device still reports the first page's file, not the last one
        // written.
        EXPECT_EQ(device.GetOpenFileName(), names[0]);
        EXPECT_FALSE(QFileInfo::exists(folder + u'/' + c.FileName));
    }
}

// One report in every raster format: the same size, the PNG and the BMP
// pixel for pixel alike, the lossy formats close to them.
TEST(ppImageDevice, EveryFormatShowsThePage)
{
    const TTestPages pages = ThreePages();
    const QString base = TestOutput::FilePath(u"proposta"_qs);
    TppBMPDevice bmp(nullptr);
    TppJPGDevice jpeg(nullptr);
    TppGIFDevice gif(nullptr);
    TppPNGDevice png(nullptr);
    // Format is the name identify prints for %m, which for these bitmaps is "BMP3" rather than
    // "BMP". PNG comes first in the table.
    const struct {
        TppImageDevice* Device;
        QString Ext, Format;
    } cases[] = {{&png, u"png"_qs, u"PNG"_qs}, {&bmp, u"bmp"_qs, u"BMP3"_qs},
                 {&jpeg, u"jpg"_qs, u"JPEG"_qs}, {&gif, u"gif"_qs, u"GIF"_qs}};
    const TppPageDef& pageDef = *pages.Pages()[0]->GetPageDef();
    const QString size = u"%1x%2"_qs.arg(pageDef.GetspWidth()).arg(pageDef.GetspHeight());
    for (const auto& c : cases) {
        Export(*c.Device, base + u'.' + c.Ext, pages.Pages());
        const std::optional<QString> identified =
            RunProgram(u"identify"_qs, {u"-format"_qs, u"%m %wx%h"_qs, base + u"_2."_qs + c.Ext});
        // The skip leaves the whole test, not just this round of the loop, so without ImageMagick
        // none of the comparisons and checkers below run.
        if (!identified)
            GTEST_SKIP() << "ImageMagick missing";
        EXPECT_EQ(identified->trimmed(), c.Format + u' ' + size);
    }
    const QString png2 = base + u"_2.png"_qs;
    const struct {
        QString Ext;
        // The largest normalized error allowed, where 0 means identical pictures. The bitmap has
        // to match the PNG exactly.
        double Tolerance;
    } comparisons[] = {{u"bmp"_qs, 0}, {u"jpg"_qs, 0.05}, {u"gif"_qs, 0.05}};
    // compare writes its metric to standard error as the raw value followed by the normalized one
    // in brackets. From "1285.2 (0.0196)" the two section calls keep 0.0196; the full output goes
    // along for the failure message.
    const auto rmse = [&png2](const QString& aOther) {
        QProcess compare;
        compare.start(u"compare"_qs, {u"-metric"_qs, u"RMSE"_qs, png2, aOther, u"null:"_qs});
        compare.waitForFinished();
        const QString output = QString::fromUtf8(compare.readAllStandardError());
        return std::make_pair(output.section(u'(', 1).section(u')', 0, 0).toDouble(), output.toStdString());
    };
    for (const auto& c : comparisons) {
        const auto [normalized, output] = rmse(base + u"_2."_qs + c.Ext);
        EXPECT_LE(normalized, c.Tolerance) << c.Ext.toStdString() << ": " << output;
    }
    // The PDF device's page, drawn by pdftoppm at the picture's size: the
    // edges of shapes and glyphs fall a pixel apart (0.12), a blank page
    // would be about 0.22 away.
    ExportPdf(base + u".pdf"_qs, pages.Pages());
    // Only page 2 is drawn, to match png2, and -singlefile keeps pdftoppm from adding a page
    // number, so the result is exactly "-pdf.png". Without the tool this comparison is passed over
    // and the checkers still run.
    if (RunProgram(u"pdftoppm"_qs, {u"-f"_qs, u"2"_qs, u"-l"_qs, u"2"_qs, u"-png"_qs, u"-singlefile"_qs, u"-scale-to-x"_qs,
                                   QString::number(pageDef.GetspWidth()), u"-scale-to-y"_qs,
                                   QString::number(pageDef.GetspHeight()), base + u".pdf"_qs, base + u"-pdf"_qs})) {
        const auto [normalized, output] = rmse(base + u"-pdf.png"_qs);
        // The limit lies between the 0.12 expected from edges and the 0.22 of a blank page, so
        // moving it to either side would fail good pages or let empty ones pass.
        EXPECT_LE(normalized, 0.15) << output;
    }
    // Each checker's own verdict, where it is installed.
    const struct {
        QString Tool;
        QStringList Arguments;
        // Text that has to appear in the tool's output. giftext prints a listing instead of a
        // verdict, so a word from that listing is looked for.
        QString Verdict;
    } checkers[] = {{u"pngcheck"_qs, {png2}, u"OK"_qs},
                    {u"jpeginfo"_qs, {u"-c"_qs, base + u"_2.jpg"_qs}, u"OK"_qs},
                    {u"giftext"_qs, {base + u"_2.gif"_qs}, u"Screen"_qs}};
    for (const auto& c : checkers) {
        const std::optional<QString> verdict = RunProgram(c.Tool, c.Arguments);
        if (verdict) {
            EXPECT_TRUE(verdict->contains(c.Verdict)) << verdict->toStdString();
        }
    }
}

// A caller's stream gets every page's picture in turn; no file is made.
TEST(ppImageDevice, ACallersStreamGetsEveryImage)
{
    const TTestPages pages = ThreePages();
    TMemoryStream stream;
    TppBMPDevice device(nullptr);
    device.SetOutputStream(&stream);
    const QString fileName = TestOutput::FilePath(u"stream.bmp"_qs);
    const QStringList names = SavedNames(device, fileName, pages);
    // The event still comes once a page with a file name, even though the pictures go to the
    // stream.
    EXPECT_EQ(names.size(), 3);
    for (const QString& name : names)
        EXPECT_FALSE(QFileInfo::exists(name));
    const QByteArray bytes(static_cast<const char*>(stream.Memory()), stream.GetSize());
    int64_t at = 0;
    int32_t images = 0;
    // Walks from picture to picture: a bitmap file starts with "BM" and then its own length in
    // four bytes. With lengths of 100 each the walk stops at 0, 100 and 200 and ends at 300. The +
    // 6 keeps the length field inside the data.
    while (at + 6 <= bytes.size() && bytes.mid(at, 2) == "BM") {
        uint32_t size = 0;
        std::memcpy(&size, bytes.constData() + at + 2, 4);
        at += size;
        ++images;
    }
    EXPECT_EQ(images, 3);
    // Ending exactly at the last byte shows that nothing lies between or after the pictures, and
    // that no header claims more than was written.
    EXPECT_EQ(at, bytes.size());
}

// The device keeps its bitmap after the export, so the size can be read from it directly. A bad
// scale is accepted by SetScale and refused only when the export runs, before page 1 has a file.
TEST(ppImageDevice, TheScaleSizesThePictureAndABadScaleIsRefused)
{
    const TTestPages pages = ThreePages();
    const TppPageDef& pageDef = *pages.Pages()[0]->GetPageDef();
    TppBMPDevice doubled(nullptr);
    doubled.SetScale(2.0);
    Export(doubled, TestOutput::FilePath(u"double.bmp"_qs), pages.Pages());
    EXPECT_EQ(doubled.GetBitmap()->GetWidth(), pageDef.GetspWidth() * 2);
    EXPECT_EQ(doubled.GetBitmap()->GetHeight(), pageDef.GetspHeight() * 2);
    // NaN is the awkward one: every ordered comparison with it is false, so a check such as "scale
    // <= 0" alone would let it through.
    for (double scale : {0.0, -1.0, 1000.0, std::nan("")}) {
        TppBMPDevice device(nullptr);
        device.SetScale(scale);
        const QString fileName = TestOutput::FilePath(u"bad.bmp"_qs);
        EXPECT_THROW(Export(device, fileName, pages.Pages()), EPrintError) << scale;
        EXPECT_FALSE(QFileInfo::exists(TestOutput::FilePath(u"bad_1.bmp"_qs)));
    }
}

// ".emf" in any case gives enhanced metafiles, any other name placeable
// Windows metafiles; both are read back by our reader and by the formats'
// outside converters, which find the page's text and box in them.
TEST(ppImageDevice, MetafilesAreEnhancedForEmfAndWindowsOtherwise)
{
    const TTestPages pages = ThreePages();
    const QString base = TestOutput::FilePath(u"proposta"_qs);
    const struct {
        QString Ext;
        QByteArray Magic;
        // Where the signature starts: an enhanced metafile carries it 40 bytes into its header, a
        // placeable one at the very beginning.
        qsizetype MagicAt;
        QString Converter;
    } cases[] = {{u"EMF"_qs, QByteArray(" EMF"), 40, u"emf2svg-conv"_qs},
                 {u"wmf"_qs, QByteArray("\xD7\xCD\xC6\x9A", 4), 0, u"wmf2svg"_qs}};
    const TppPageDef& pageDef = *pages.Pages()[0]->GetPageDef();
    // Absent converters are collected instead of skipping at once, so both formats and the stream
    // below are still checked.
    QStringList missing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ext.toStdString());
        TppMetafileDevice device(nullptr);
        const QStringList names = SavedNames(device, base + u'.' + c.Ext, pages);
        ASSERT_EQ(names.size(), 3);
        QFile file(names[1]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.mid(c.MagicAt, 4), c.Magic);
        TMetafile back;
        TBytesStream stream(bytes);
        back.LoadFromStream(stream);
        // Metafiles record their size in units of their own, so the way back to pixels is given
        // two pixels of leeway.
        EXPECT_NEAR(back.GetWidth(), pageDef.GetspWidth(), 2);
        EXPECT_NEAR(back.GetHeight(), pageDef.GetspHeight(), 2);
        const QString svg = names[1] + u".svg"_qs;
        // The converters differ in their command lines: wmf2svg takes the input as its last
        // argument, emf2svg-conv after -i.
        const QStringList arguments = c.Converter == u"wmf2svg"_qs ? QStringList{u"-o"_qs, svg, names[1]}
                                                                   : QStringList{u"-i"_qs, names[1], u"-o"_qs, svg};
        if (!RunProgram(c.Converter, arguments)) {
            missing << c.Converter;
            continue;
        }
        QFile drawn(svg);
        ASSERT_TRUE(drawn.open(QIODevice::ReadOnly)) << c.Converter.toStdString();
        const QByteArray content = drawn.readAll();
        // wmf2svg places each character of a spaced text on its own.
        QByteArray texts;
        // Captures what stands before each closing text tag. Joined in order, single letters such
        // as "P", "r", "o" form the word again, which a plain search of the file would miss.
        static const QRegularExpression text(QStringLiteral(">([^<]*)</text>"));
        for (const QRegularExpressionMatch& match : text.globalMatch(QString::fromLatin1(content)))
            texts += match.captured(1).toLatin1();
        EXPECT_TRUE(content.contains("Proposta") || texts.contains("Proposta")) << content.left(2000).toStdString();
        EXPECT_TRUE(content.contains("<path") || content.contains("<rect") || content.contains("<polygon"));
    }
    // A caller's stream takes the Windows metafiles one after another.
    TMemoryStream stream;
    TppMetafileDevice device(nullptr);
    device.SetOutputStream(&stream);
    // The file name is still needed with a stream, since its extension chooses the kind of
    // metafile.
    SavedNames(device, TestOutput::FilePath(u"stream.wmf"_qs), pages);
    const QByteArray bytes(static_cast<const char*>(stream.Memory()), stream.GetSize());
    EXPECT_EQ(bytes.count(QByteArray("\xD7\xCD\xC6\x9A", 4)), 3);
    if (!missing.isEmpty())
        GTEST_SKIP() << "missing " << missing.join(u", "_qs).toStdString();
}

// A page that cannot be written (a full disk part way, at the third page,
// whose paper is the largest) fails the export, and the earlier export's
// pages stay as they were, with nothing left beside them; a whole export
// replaces them.
TEST(ppImageDevice, AnExportThatFailsLeavesTheEarlierPagesWhole)
{
    const QString folder = TestOutput::Folder() + u"/partway.d"_qs;
    // Leftovers of a previous run would count in the folder comparisons below, so the test starts
    // from an empty folder.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    TTestPages pages = ThreePages();
    // Doubles the third page's height from 60 to 120 mm, so its bitmap needs about twice the bytes
    // of the other two.
    pages.Pages()[2]->GetPrinterSetup()->SetPaperHeight(120000);
    for (int32_t p = 1; p <= 3; ++p) {
        QFile earlier(folder + u"/Proposta_%1.bmp"_qs.arg(p));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        // The names are those the export will use, and the content is plainly no bitmap, so any
        // page replaced too early changes the snapshot.
        earlier.write("earlier page " + QByteArray::number(p));
    }
    const auto before = FolderFiles(folder);
    {
        TppBMPDevice device(nullptr);
        // The limit, 409600 bytes, works together with the paper sizes: pages 1 and 2 have to fit
        // and page 3 must not. Change one and the other needs checking. It is confined to this
        // block so that the second export can write in full.
        const TFileSizeLimit fullDisk(400 * 1024);
        EXPECT_THROW(Export(device, folder + u"/Proposta.bmp"_qs, pages.Pages()), Exception);
    }
    EXPECT_EQ(FolderFiles(folder), before);
    TppBMPDevice device(nullptr);
    Export(device, folder + u"/Proposta.bmp"_qs, pages.Pages());
    const auto after = FolderFiles(folder);
    // Exactly three files means the export replaced the earlier pages under their own names and
    // left no extra file behind.
    ASSERT_EQ(after.size(), 3u);
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(bytes.startsWith("BM")) << name.toStdString();
}
