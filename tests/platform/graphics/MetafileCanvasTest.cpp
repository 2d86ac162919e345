// The metafile canvas writes standard records with a complete header, and
// TMetafile keeps, sizes, loads and saves them.

#include "CanvasTestSupport.h"
#include "MetafileTestSupport.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>
#include <numeric>

namespace {

// Records come back in the order they were written, so front() is the first of its type. A type
// that was never written gives an empty list, on which front() must not be called.
std::vector<TEmfRecord> RecordsOf(const TMetafile& metafile, uint32_t type)
{
    std::vector<TEmfRecord> found;
    for (const TEmfRecord& record : EnhMetaFileRecords(metafile.GetData()))
        if (record.Type == type)
            found.push_back(record);
    return found;
}

// Offsets count from the record's start: the type at 0, the size at 4, the first value at 8. Field
// yields the 32 bits unsigned and the cast brings a negative back, so 0xFFFFFFF3 reads as -13.
int32_t Signed(const TEmfRecord& record, size_t offset)
{
    return int32_t(Field(record, offset));
}

} // namespace

TEST(MetafileCanvas, WritesTheHeaderOfWhatWasDrawn)
{
    TMetafile metafile;
    // At 96 pixels and 2540 hundredths of a millimetre an inch, 200 x 100 pixels make 5291.7 x
    // 2645.8, rounded to the frame of 5292 x 2646 expected below.
    metafile.SetSize(200, 100);
    {
        // The block ends the canvas before the data is read, as the header's totals of bytes,
        // records and handles describe a finished recording.
        TMetafileCanvas canvas(&metafile, ReferenceDisplayCaps(), QStringLiteral("Velmira"),
                               QStringLiteral("Proposta"));
        EXPECT_EQ(canvas.GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
        EXPECT_EQ(canvas.GetDeviceCaps(LOGPIXELSX), 96);
        EXPECT_EQ(canvas.GetPixel(1, 1), CLR_INVALID);
        // A clear pen is a stock object and needs no create record. That is why the first
        // EMR_SELECTOBJECT expected below has no creation before it and only the brush takes a
        // slot.
        canvas.GetPen()->SetStyle(psClear);
        canvas.Rectangle(10, 20, 50, 40);
    }
    const QByteArray& bytes = metafile.GetData();
    const TEnhMetaHeader header = ReadEnhMetaHeader(bytes);
    // Bounds include their last pixel: the shape fills 10..49 by 20..39, and one more pixel on
    // each side gives 9..50 by 19..40.
    EXPECT_EQ(header.Bounds, (TRect{9, 19, 50, 40})); // the shape's pixels and half a pen around them
    EXPECT_EQ(header.Frame, (TRect{0, 0, 5292, 2646}));
    EXPECT_EQ(header.Device, (TSize{1920, 1080}));
    // 508000 micrometres over 1920 pixels are 264.58 each, which is 96 pixels an inch and agrees
    // with LOGPIXELSX.
    EXPECT_EQ(header.Micrometers, (TSize{508000, 285750}));
    // Two strings, each ended by a null, and one more null that closes the pair.
    EXPECT_EQ(header.Description,
              QStringLiteral("Velmira") + QChar(0) + QStringLiteral("Proposta") + QChar(0) + QChar(0));
    EXPECT_EQ(metafile.GetCreatedBy(), QStringLiteral("Velmira"));
    EXPECT_EQ(metafile.GetDescription(), QStringLiteral("Proposta"));
    const std::vector<TEmfRecord> records = EnhMetaFileRecords(bytes);
    const TEmfRecord& first = records.front();
    EXPECT_EQ(Field(first, 48), uint32_t(bytes.size()));   // nBytes
    EXPECT_EQ(Field(first, 52), uint32_t(records.size())); // nRecords
    // The handle count is only the low 16 bits of this field, so the upper half is masked off.
    EXPECT_EQ(Field(first, 56) & 0xFFFF, 2u);              // slot 0 and the brush
    EXPECT_EQ(RecordTypes(metafile),
              (std::vector<uint32_t>{EMR_HEADER, EMR_SELECTOBJECT, EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT,
                                     EMR_RECTANGLE, EMR_EOF}));
    EXPECT_EQ(metafile.GetWidth(), 200);
    EXPECT_EQ(metafile.GetHeight(), 100);
    EXPECT_EQ(metafile.GetMMWidth(), 5292);
    EXPECT_TRUE(metafile.GetEnhanced());
}

TEST(MetafileCanvas, FramesItsBoundsWhenNoSizeWasSet)
{
    TMetafile metafile;
    {
        TMetafileCanvas canvas(&metafile);
        canvas.GetPen()->SetStyle(psClear);
        canvas.FillRect({96, 48, 192, 96});
    }
    // The frame starts at the drawing's corner and not at the origin: pixel 96 is one inch, 2540,
    // and 192 is 5080. The width is then 192 - 96 = 96 pixels.
    EXPECT_EQ(ReadEnhMetaHeader(metafile.GetData()).Frame, (TRect{2540, 1270, 5080, 2540}));
    EXPECT_EQ(metafile.GetWidth(), 96);
    EXPECT_EQ(metafile.GetHeight(), 48);
    TMetafile empty;
    {
        TMetafileCanvas canvas(&empty);
    }
    // A recording with nothing drawn still has its header, so it is not empty although its width
    // is 0. Its inclusive bounds end one before they start, which tells "no pixel" from the single
    // pixel of {0, 0, 0, 0}.
    EXPECT_FALSE(empty.GetEmpty());
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(ReadEnhMetaHeader(empty.GetData()).Bounds, (TRect{0, 0, -1, -1}));
}

TEST(MetafileCanvas, TakesItsSizeInPixelsOfTheReferenceDevice)
{
    // A picture sized in printer pixels before it is recorded on the printer.
    const TDeviceCaps printer{DT_RASPRINTER, 4961, 7016, 600, 600};
    TMetafile metafile;
    // The recording device gives these pixels their length: 1200 at 600 an inch are two inches,
    // 5080. Taken at the display's 96 an inch they would come to 31750.
    metafile.SetSize(1200, 600);
    {
        TMetafileCanvas canvas(&metafile, printer);
    }
    EXPECT_EQ(metafile.GetMMWidth(), 5080);
    EXPECT_EQ(metafile.GetMMHeight(), 2540);
    EXPECT_EQ(metafile.GetWidth(), 1200);
    EXPECT_EQ(metafile.GetHeight(), 600);
    // A size in hundredths of a millimetre is taken as it stands.
    TMetafile metric;
    metric.SetMMWidth(2540);
    metric.SetMMHeight(1270);
    // One inch reads as 96 pixels until the picture is recorded on the printer and as 600
    // afterwards, while its length in millimetres stays.
    EXPECT_EQ(metric.GetWidth(), 96);
    {
        TMetafileCanvas canvas(&metric, printer);
    }
    EXPECT_EQ(metric.GetWidth(), 600);
    EXPECT_EQ(metric.GetHeight(), 300);
    // Resizing a recorded picture rewrites its frame.
    metric.SetSize(300, 300);
    // The recorded device keeps setting the scale: 300 printer pixels are half an inch, 1270.
    EXPECT_EQ(ReadEnhMetaHeader(metric.GetData()).Frame, (TRect{0, 0, 1270, 1270}));
    EXPECT_THROW(metric.SetSize(-1, 5), EInvalidGraphicOperation);
}

TEST(MetafileCanvas, CreatesSelectsAndDeletesObjectsReusingSlots)
{
    const auto metafile = Record(50, 50, [](TCanvas& c) {
        c.GetPen()->SetColor(clRed);
        c.MoveTo(0, 0);
        c.LineTo(10, 10);
        c.GetPen()->SetColor(clBlue);
        c.LineTo(20, 10);
        c.SaveDC();
        c.GetPen()->SetColor(clGreen);
        c.LineTo(30, 10); // the blue pen stays for the saved state
        c.RestoreDC(-1);
        c.LineTo(40, 10);
    });
    std::vector<std::pair<uint32_t, uint32_t>> objects; // record type, object index
    // A record of 8 bytes is only its type and size, as EMR_SAVEDC is. It has no field at 8 to
    // read, so it is listed with 0.
    for (const TEmfRecord& record : EnhMetaFileRecords(metafile->GetData()))
        if (record.Type == EMR_CREATEPEN || record.Type == EMR_SELECTOBJECT ||
            record.Type == EMR_DELETEOBJECT || record.Type == EMR_SAVEDC || record.Type == EMR_RESTOREDC)
            objects.emplace_back(record.Type, record.Size > 8 ? Field(record, 8) : 0);
    // Blue is created in slot 2 while red is still selected in slot 1; red is deleted once blue
    // has taken its place, which frees slot 1 for green. Replacing blue writes no deletion,
    // because the restore selects it again. After the restore green's slot is freed, and the last
    // line needs neither a new pen nor a selection.
    const std::vector<std::pair<uint32_t, uint32_t>> expected{
        {EMR_CREATEPEN, 1},    {EMR_SELECTOBJECT, 1}, {EMR_CREATEPEN, 2},
        {EMR_SELECTOBJECT, 2}, {EMR_DELETEOBJECT, 1}, {EMR_SAVEDC, 0},
        {EMR_CREATEPEN, 1},    {EMR_SELECTOBJECT, 1}, {EMR_RESTOREDC, uint32_t(-1)},
        {EMR_DELETEOBJECT, 1}};
    EXPECT_EQ(objects, expected);
    const TEmfRecord pen = RecordsOf(*metafile, EMR_CREATEPEN).front();
    // Behind the slot index at 8 come the style at 12, the width as a point at 16 and 20, and the
    // colour at 24.
    EXPECT_EQ(Field(pen, 12), PS_SOLID);
    EXPECT_EQ(Field(pen, 16), 1u);
    EXPECT_EQ(Field(pen, 24), uint32_t(clRed));
}

TEST(MetafileCanvas, WritesPolylinesInTheSmallestFormThatHoldsThem)
{
    const auto metafile = Record(50, 50, [](TCanvas& c) {
        c.Polyline({{1, 2}, {-3, 4}});
        // One coordinate beyond 32767 puts the whole polygon into the 32-bit form, not just that
        // point.
        c.Polygon({{1, 2}, {40000, 4}, {5, 6}});
        c.PolyBezier({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    });
    const std::vector<uint32_t> types = RecordTypes(*metafile);
    EXPECT_NE(std::find(types.begin(), types.end(), EMR_POLYLINE16), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), EMR_POLYGON), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), EMR_POLYBEZIER16), types.end());
    const TEmfRecord line = RecordsOf(*metafile, EMR_POLYLINE16).front();
    EXPECT_EQ(Field(line, 24), 2u);
    // A short point packs x into the low half and y into the high half: (1, 2) is 0x00020001, and
    // -3 in 16 bits is 0xFFFD.
    EXPECT_EQ(Field(line, 28), 0x00020001u);
    EXPECT_EQ(Field(line, 32), 0x0004FFFDu);
    const TEmfRecord polygon = RecordsOf(*metafile, EMR_POLYGON).front();
    // Long points take 8 bytes each from offset 28, so the second one's x is at 36.
    EXPECT_EQ(Signed(polygon, 36), 40000);
}

TEST(MetafileCanvas, WritesTextWithItsAdvances)
{
    std::vector<int32_t> advances;
    const auto metafile = Record(100, 50, [&](TCanvas& c) {
        c.GetFont()->SetName(QStringLiteral("Arial"));
        c.GetFont()->SetHeight(-13);
        c.GetFont()->SetStyle({fsBold});
        // Measured inside the recording with the font already set, so the list can be compared
        // with the advances the next call writes.
        advances = c.TextAdvances(QStringLiteral("Açúcar"));
        c.TextRect({5, 5, 60, 20}, 7, 6, QStringLiteral("Açúcar"));
    });
    const TEmfRecord font = RecordsOf(*metafile, EMR_EXTCREATEFONTINDIRECTW).front();
    EXPECT_EQ(font.Size, 332u);
    // The LOGFONTW starts at 12, behind the slot index, which puts the height at 12, the weight at
    // 28 and the UTF-16 face name at 40.
    EXPECT_EQ(Signed(font, 12), -13);
    EXPECT_EQ(Signed(font, 28), FW_BOLD);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(font.Data + 40), 5),
              QStringLiteral("Arial"));
    const TEmfRecord text = RecordsOf(*metafile, EMR_EXTTEXTOUTW).front();
    // The reference point is at 36 and 40, the number of UTF-16 units at 44, the options at 52 and
    // the rectangle at 56. The fields at 48 and 72 hold the offsets of the string and of the
    // advances, both counted from the record's start.
    EXPECT_EQ(Signed(text, 36), 7);
    EXPECT_EQ(Signed(text, 40), 6);
    EXPECT_EQ(Field(text, 44), 6u);
    EXPECT_EQ(Field(text, 52), ETO_CLIPPED | ETO_OPAQUE);
    EXPECT_EQ((TRect{Signed(text, 56), Signed(text, 60), Signed(text, 64), Signed(text, 68)}),
              (TRect{5, 5, 60, 20}));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(text.Data + Field(text, 48)), 6),
              QStringLiteral("Açúcar"));
    std::vector<int32_t> written;
    for (size_t i = 0; i < 6; ++i)
        written.push_back(Signed(text, Field(text, 72) + i * 4));
    EXPECT_EQ(written, advances);
}

TEST(Metafile, LoadsSavesAssignsAndRegistersItsFormats)
{
    const auto recorded = Record(40, 30, [](TCanvas& c) { c.Ellipse(0, 0, 40, 30); });
    const QString path = TestOutput::FilePath(QStringLiteral("ellipse.emf"));
    recorded->SaveToFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    // The cast on the next line is unchecked, so a graphic of another class has to stop the test
    // here.
    ASSERT_EQ(picture.GetGraphic()->ClassName(), QStringLiteral("TMetafile"));
    auto* loaded = static_cast<TMetafile*>(picture.GetGraphic());
    EXPECT_EQ(loaded->GetData(), recorded->GetData());
    EXPECT_EQ(loaded->GetWidth(), 40);
    EXPECT_EQ(GraphicClassForExtension(QStringLiteral(".WMF")), TMetafile::ClassInfo());
    // The class must be told from the first GraphicHeadSize bytes alone, without a file name; for
    // the placeable form four bytes are enough.
    EXPECT_EQ(GraphicClassForContent(recorded->GetData().left(GraphicHeadSize)), TMetafile::ClassInfo());
    EXPECT_EQ(GraphicClassForContent(QByteArray::fromHex("d7cdc69a")), TMetafile::ClassInfo());

    TMetafile copy;
    int changes = 0;
    copy.OnChange = [&](TObject*) { ++changes; };
    copy.Assign(loaded);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(copy.GetData(), recorded->GetData());
    EXPECT_EQ(copy.GetMMHeight(), recorded->GetMMHeight());
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.GetEmpty());
    EXPECT_EQ(copy.GetWidth(), 0);
    TBitmap bitmap;
    // Conversion runs one way: a metafile refuses a bitmap, while a bitmap takes a metafile.
    EXPECT_THROW(copy.Assign(&bitmap), EConvertError);
    // Any graphic converts to a bitmap of its size.
    bitmap.Assign(loaded);
    EXPECT_EQ(bitmap.GetWidth(), 40);
    // The ellipse touches its box's left edge at half the height, so (0, 15) is outline and the
    // centre (20, 15) is inside.
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(20, 15), clWhite);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(0, 15), clBlack);

    TMemoryStream empty;
    TMetafile nothing;
    nothing.SaveToStream(empty);
    // An empty metafile saves as no bytes at all, not even a header.
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_THROW(LoadMetafile(QByteArray("BM not a metafile at all, really")), EInvalidGraphic);
}

namespace {

// A text drawn in a font of the character set, saved as a Windows metafile:
// the enhanced metafile's advances of its units, added up, and the Windows
// metafile's bytes.
struct TWmfText {
    int64_t EmfAdvance = 0;
    QByteArray Wmf;
};

TWmfText WmfOfText(uint8_t charset, const QString& text)
{
    TMetafile metafile;
    metafile.SetSize(400, 100);
    {
        TMetafileCanvas canvas(&metafile);
        canvas.GetFont()->SetName(QStringLiteral("Arial"));
        canvas.GetFont()->SetCharset(charset);
        canvas.TextOut(10, 10, text);
    }
    // A failed EXPECT_EQ lets the function go on, so at(0) is what stops it when no text was
    // recorded. A zero offset of the advances skips the loop instead of summing the record's own
    // head.
    const std::vector<TEmfRecord> texts = RecordsOf(metafile, EMR_EXTTEXTOUTW);
    EXPECT_EQ(texts.size(), 1u);
    TWmfText written;
    const uint32_t units = Field(texts.at(0), 44);
    const uint32_t dx = Field(texts[0], 72);
    EXPECT_NE(dx, 0u);
    for (uint32_t i = 0; dx != 0 && i < units; ++i)
        written.EmfAdvance += Signed(texts[0], dx + 4 * i);
    TMemoryStream stream;
    metafile.SaveToWmfStream(stream);
    // The bytes are copied, as the stream ends with this function.
    written.Wmf = QByteArray(static_cast<const char*>(stream.Memory()), qsizetype(stream.GetSize()));
    return written;
}

// The bytes of the Windows metafile's one text record, read to its end and
// to the metafile's; its advances add up to those of the enhanced metafile.
QByteArray WmfTextBytes(const TWmfText& written)
{
    const QByteArray& wmf = written.Wmf;
    const auto word = [&wmf](qsizetype aAt) { return qFromLittleEndian<uint16_t>(wmf.constData() + aAt); };
    QByteArray bytes;
    int found = 0;
    // Past the placeable header and the metafile's own, the records.
    qsizetype at = 22 + 18;
    while (at + 6 <= wmf.size()) {
        // A Windows metafile counts a record's size in 16-bit words, header included, hence the
        // doubling.
        const qsizetype size = 2 * qsizetype(qFromLittleEndian<uint32_t>(wmf.constData() + at));
        EXPECT_GE(size, 6);
        // Without this a size of 0 would keep the loop on the same record for ever, since
        // EXPECT_GE does not stop it.
        if (size < 6)
            break;
        if (word(at + 4) == 0x0A32) {
            ++found;
            // The string starts at 14, or at 22 when the opaque or clipped option brings a
            // rectangle. It is padded to an even length, and one 16-bit advance for each byte
            // follows. Three bytes without a rectangle end at 14 + 4 + 6 = 24, a record of 12
            // words.
            const qsizetype count = word(at + 10);
            const uint16_t options = word(at + 12);
            const qsizetype string = at + 14 + ((options & 0x6) ? 8 : 0);
            bytes = wmf.mid(string, count);
            int64_t wmfAdvance = 0;
            for (qsizetype i = 0; i < count; ++i)
                wmfAdvance += int16_t(word(string + ((count + 1) & ~1) + 2 * i));
            EXPECT_EQ(wmfAdvance, written.EmfAdvance);
            EXPECT_EQ(string + ((count + 1) & ~1) + 2 * count, at + size);
        }
        at += size;
    }
    // Landing exactly on the last byte shows that the record sizes chain without a gap or an
    // overrun.
    EXPECT_EQ(at, wmf.size());
    EXPECT_EQ(found, 1);
    return bytes;
}

} // namespace

// A Windows metafile writes a text in its font's code page: a character the
// page lacks is one "?", its selector or marks with it, advancing by all
// their advances, so what follows stays where the enhanced metafile puts it;
// a letter typed with a combining accent is written composed, and one the
// page holds before a variation selector is written without it.
TEST(MetafileCanvas, AWindowsMetafileWritesACharacterItsCodePageLacksAsOneQuestionMark)
{
    // U+1F600 takes two UTF-16 units and still gives a single "?". The c with U+0327 becomes the
    // one byte E7, and U+FE0F leaves no byte of its own in any case. The advances of the units
    // that vanish must still be there, which WmfTextBytes checks by the sum.
    const struct {
        uint8_t Charset;
        const char16_t* Text;
        const char* Bytes;
    } cases[] = {
        {ANSI_CHARSET, u"ok \u2714\uFE0F 7", "ok ? 7"},
        {ANSI_CHARSET, u"\U0001F600 ac\u0327", "? a\xE7"},
        {RUSSIAN_CHARSET, u"\u0416 \u2714\uFE0F", "\xC6 ?"},
        {ANSI_CHARSET, u"Marca\u00AE\uFE0F X \u00A9\uFE0F", "Marca\xAE X \xA9"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(WmfTextBytes(WmfOfText(c.Charset, text)).toHex(), QByteArray(c.Bytes).toHex());
    }
}

// A character a font's code page writes in more bytes than its UTF-16 units
// (a Hebrew presentation form written as its letter and marks) is written
// whole with the advances of the text: every such character of every
// single-byte character set, alone and between letters.
TEST(MetafileCanvas, AWindowsMetafileWritesEveryCharacterItsCodePageSpellsInSeveralBytes)
{
    const struct {
        uint8_t Charset;
        int32_t CodePage;
    } pages[] = {{ANSI_CHARSET, 1252},    {EASTEUROPE_CHARSET, 1250}, {RUSSIAN_CHARSET, 1251},
                 {GREEK_CHARSET, 1253},   {TURKISH_CHARSET, 1254},    {HEBREW_CHARSET, 1255},
                 {ARABIC_CHARSET, 1256},  {BALTIC_CHARSET, 1257},     {VIETNAMESE_CHARSET, 1258},
                 {THAI_CHARSET, 874}};
    struct TSpelled {
        uint8_t Charset;
        int32_t CodePage;
        char16_t Character;
    };
    // Candidates are the characters with a canonical decomposition that the page writes in more
    // than one byte. The counter is a char32_t because a 16-bit one could never pass 0xFFFF and
    // the loop would not end.
    std::vector<TSpelled> spelled;
    for (const auto& page : pages)
        for (char32_t c = 0x80; c <= 0xFFFF; ++c)
            if (QChar::decompositionTag(c) == QChar::Canonical &&
                EncodeSingleByte(QString(QChar(char16_t(c))), page.CodePage).size() > 1)
                spelled.push_back({page.Charset, page.CodePage, char16_t(c)});
    // An empty list would let the loop below pass without checking anything, so one known
    // character has to be in it.
    ASSERT_TRUE(std::any_of(spelled.begin(), spelled.end(),
                            [](const TSpelled& s) { return s.Charset == HEBREW_CHARSET && s.Character == 0xFB2C; }));
    for (const TSpelled& s : spelled) {
        SCOPED_TRACE(testing::Message() << s.CodePage << " U+" << std::hex << int(s.Character));
        const QString alone(QChar{s.Character});
        // Each text is tried alone, between two Hebrew letters and doubled, so extra bytes in the
        // middle of a string must not shift the advances of their neighbours.
        for (const QString& text : {alone, u"\u05D0"_qs + alone + u"\u05D1"_qs, alone + alone})
            EXPECT_EQ(WmfTextBytes(WmfOfText(s.Charset, text)).toHex(), EncodeSingleByte(text, s.CodePage).toHex());
    }
}
