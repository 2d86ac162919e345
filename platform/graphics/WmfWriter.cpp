/*
 * Turns an enhanced metafile into a placeable 16-bit one that also carries the original bytes. The
 * constructor measures the frame in device pixels and picks a divisor that fits it into 16-bit
 * coordinates. Write then emits the original bytes as comment records, sets up the window and
 * converts the records one by one in file order, since slots, selected font and character sets
 * carry over from one to the next. The converters gather words in a TWmfParams and hand them to
 * Add, which prefixes size and function. Both file headers are built last, because they hold
 * totals known only after the final record.
 */
#include "platform/graphics/WmfWriter.h"

#include "platform/graphics/EmfRecords.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/CodePage.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Functions of the 16-bit records we write.
constexpr uint16_t META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
                   META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
                   META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
                   META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0, META_SETBKCOLOR = 0x0201,
                   META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
                   META_LINETO = 0x0213, META_MOVETO = 0x0214, META_CREATEPENINDIRECT = 0x02FA,
                   META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324,
                   META_POLYLINE = 0x0325, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418,
                   META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F, META_POLYPOLYGON = 0x0538,
                   META_PATBLT = 0x061D, META_ROUNDRECT = 0x061C, META_ESCAPE = 0x0626, META_ARC = 0x0817,
                   META_PIE = 0x081A, META_CHORD = 0x0830, META_EXTTEXTOUT = 0x0A32, META_STRETCHDIB = 0x0F43;
constexpr uint16_t MM_ANISOTROPIC = 8, MFCOMMENT = 0x000F;
constexpr uint32_t WMFC_IDENTIFIER = 0x43464D57;
// The most EMF bytes one comment record carries, as Windows writes them.
constexpr qsizetype CommentChunk = 0x2000;
constexpr uint32_t ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4;

// One record's parameters as 16-bit words, little-endian.
class TWmfParams {
public:
    TWmfParams& Word(int32_t aValue)
    {
        // The cast keeps the low 16 bits, so -1 is stored as FF FF; a value that must not wrap has
        // to go through X first.
        const auto value = static_cast<uint16_t>(aValue);
        FBytes.append(char(value & 0xFF)).append(char(value >> 8));
        return *this;
    }
    // The low word goes first: 0x00010000 is stored as the words 0x0000 and 0x0001.
    TWmfParams& DWord(uint32_t aValue) { return Word(int32_t(aValue & 0xFFFF)).Word(int32_t(aValue >> 16)); }
    TWmfParams& Bytes(const QByteArray& aBytes)
    {
        FBytes.append(aBytes);
        // Record sizes count whole words, so an odd run of bytes gets a zero after it; anything
        // appended later, such as text advances, then starts on a word boundary.
        if (FBytes.size() % 2)
            FBytes.append('\0');
        return *this;
    }
    const QByteArray& Data() const { return FBytes; }

private:
    QByteArray FBytes;
};

// A text in its font's character set's code page, with the number of
// UTF-16 units each byte stands for, whose advances it takes.
QByteArray EncodeForCharset(const QString& aText, uint8_t aCharset, std::vector<qsizetype>* aUnits = nullptr)
{
    if (aCharset == 2) {  // symbol fonts: their characters' low bytes
        QByteArray bytes;
        for (QChar c : aText)
            bytes.append(char(c.unicode() & 0xFF));
        // One byte comes from each UTF-16 unit here, so each byte takes exactly one advance.
        if (aUnits)
            aUnits->assign(size_t(bytes.size()), 1);
        return bytes;
    }
    // Windows character set numbers and their code pages: 204 (Russian) encodes as 1251, while a
    // set not listed, such as 0, falls back to 1252.
    static const std::map<uint8_t, int32_t> codePages = {{161, 1253}, {162, 1254}, {163, 1258},
                                                         {177, 1255}, {178, 1256}, {186, 1257},
                                                         {204, 1251}, {222, 874},  {238, 1250}};
    const auto codePage = codePages.find(aCharset);
    return EncodeSingleByte(aText, codePage != codePages.end() ? codePage->second : 1252, aUnits);
}

// Serves for one conversion: Write appends to the record buffer and the object tables without
// clearing them, so a second call would repeat the records.
class TWmfWriter {
public:
    TWmfWriter(const QByteArray& aEmf, double aPixelsPerInch) : FEmf(aEmf)
    {
        const TEnhMetaHeader header = ReadEnhMetaHeader(aEmf);
        // The frame is in hundredths of a millimetre: 10000 of them at 4 pixels per millimetre
        // make 400 pixels.
        const auto pixels = [](int32_t aHundredths, double aPerMM) {
            return int32_t(std::lround(aHundredths * aPerMM / 100));
        };
        FBox = {pixels(header.Frame.Left, header.PixelsPerMMX()), pixels(header.Frame.Top, header.PixelsPerMMY()),
                pixels(header.Frame.Right, header.PixelsPerMMX()),
                pixels(header.Frame.Bottom, header.PixelsPerMMY())};
        // The floor of 1.0 keeps an empty frame from yielding a zero size. Edges are measured by
        // distance from the origin, not by width, because the coordinates themselves must fit.
        const double largest = std::max({std::abs(double(FBox.Left)), std::abs(double(FBox.Top)),
                                         std::abs(double(FBox.Right)), std::abs(double(FBox.Bottom)), 1.0});
        // A whole divisor, 1 while the frame fits: an edge at 40000 gives 40000 / 32767 = 1.22,
        // rounded up to 2, and is written as 20000.
        FDivisor = std::max(1.0, std::ceil(largest / 32767.0));
        // Units per inch shrink with the coordinates, so the picture keeps its physical size: 96
        // pixels per inch with a divisor of 2 become 48. The clamp keeps the value nonzero and
        // within its 16-bit field.
        FInch = uint16_t(std::clamp(std::lround(aPixelsPerInch / FDivisor), 1L, 65535L));
    }

    QByteArray Write()
    {
        AddEmfComments();
        Add(META_SETMAPMODE, TWmfParams().Word(MM_ANISOTROPIC));
        // Parameters of 16-bit records mostly run in reverse, vertical before horizontal. X scales
        // both axes, as they share one divisor.
        Add(META_SETWINDOWORG, TWmfParams().Word(X(FBox.Top)).Word(X(FBox.Left)));
        // The extent is the difference of the scaled edges, matching how points inside are
        // rounded, and at least 1 because a window of zero extent cannot be mapped.
        Add(META_SETWINDOWEXT,
            TWmfParams().Word(std::max(1, X(FBox.Bottom) - X(FBox.Top))).Word(std::max(1, X(FBox.Right) - X(FBox.Left))));
        for (const TEmfRecord& record : EnhMetaFileRecords(FEmf))
            Convert(record.Type, TEmfFields(record.Data, record.Size));
        Add(META_EOF, TWmfParams());
        // Header reads the length of the records, the largest one and the slot count, so the end
        // record must already have been added.
        return Placeable() + Header() + FRecords;
    }

private:
    // A coordinate of the reference device in the window's 16-bit units.
    int32_t X(int64_t aValue) const
    {
        // Halves round away from zero: 5 with a divisor of 2 gives 3. Values out of range stop at
        // the limit instead of wrapping, so 40000 with a divisor of 1 becomes 32767, not -25536.
        // The 64-bit argument leaves room for summed advances and unsigned pen widths.
        return int32_t(std::clamp<double>(std::round(double(aValue) / FDivisor), -32768, 32767));
    }

    // Appends the box after whatever the parameters already hold; arcs and rounded rectangles rely
    // on this to put their own fields in front.
    TWmfParams& Rect(TWmfParams& aParams, const TRect& aRect) const
    {
        return aParams.Word(X(aRect.Bottom)).Word(X(aRect.Right)).Word(X(aRect.Top)).Word(X(aRect.Left));
    }

    void Add(uint16_t aFunction, const TWmfParams& aParams)
    {
        // Sizes are in words and include the record's own prefix, two words of size and one of
        // function: a move with two coordinates counts 5.
        const uint32_t words = 3 + uint32_t(aParams.Data().size() / 2);
        TWmfParams record;
        record.DWord(words).Word(aFunction);
        FRecords.append(record.Data()).append(aParams.Data());
        FMaxRecord = std::max(FMaxRecord, words);
    }

    void AddEmfComments()
    {
        // The check value is the exclusive-or of the metafile's 16-bit words, inverted; it covers
        // the whole metafile and is repeated in each chunk's record.
        uint16_t checksum = 0;
        for (qsizetype i = 0; i + 1 < FEmf.size(); i += 2)
            checksum ^= qFromLittleEndian<uint16_t>(FEmf.constData() + i);
        checksum = uint16_t(~checksum);
        // Rounds up: 20000 bytes take 3 chunks, of 8192, 8192 and 3616 bytes.
        const qsizetype count = (FEmf.size() + CommentChunk - 1) / CommentChunk;
        for (qsizetype offset = 0; offset < FEmf.size(); offset += CommentChunk) {
            const QByteArray chunk = FEmf.mid(offset, CommentChunk);
            TWmfParams params;
            // The byte count covers the 34 bytes of fixed fields that follow it, from the
            // identifier to the total size, plus the chunk. A field added or removed below must
            // change the 34.
            params.Word(MFCOMMENT).Word(int32_t(34 + chunk.size()));
            params.DWord(WMFC_IDENTIFIER).DWord(1).DWord(0x00010000).Word(checksum).DWord(0);
            params.DWord(uint32_t(count)).DWord(uint32_t(chunk.size()));
            // First the bytes still to come after this chunk, then the size of the whole: for the
            // second chunk of 20000 bytes, 3616 and 20000; the last chunk has 0 to come.
            params.DWord(uint32_t(FEmf.size() - offset - chunk.size())).DWord(uint32_t(FEmf.size()));
            Add(META_ESCAPE, params.Bytes(chunk));
        }
    }

    // The slot a new object takes: the lowest free one, as players fill it.
    uint16_t NewSlot()
    {
        // Records name objects only by slot, so this choice must match the player's. With slots 0
        // to 2 taken and 1 freed, the next object gets 1. The list never shrinks, so its length is
        // the most objects alive at once, which Header reports.
        auto free = std::find(FSlots.begin(), FSlots.end(), false);
        if (free == FSlots.end())
            free = FSlots.insert(FSlots.end(), false);
        *free = true;
        return uint16_t(free - FSlots.begin());
    }

    void Create(uint32_t aHandle, uint16_t aFunction, const TWmfParams& aParams)
    {
        // A handle may be defined again while its old object lives. Deleting first frees the slot
        // before the new record is played, keeping both sides' numbering in step.
        Delete(aHandle);
        Add(aFunction, aParams);
        FObjects[aHandle] = NewSlot();
    }

    void Delete(uint32_t aHandle)
    {
        // A handle with no object writes nothing; a delete record without a slot of ours would
        // upset the player's numbering.
        const auto object = FObjects.find(aHandle);
        if (object == FObjects.end())
            return;
        Add(META_DELETEOBJECT, TWmfParams().Word(object->second));
        FSlots[object->second] = false;
        FObjects.erase(object);
    }

    // The 16-bit forms of the stock objects a page selects; the format has
    // no stock objects of its own.
    void SelectStock(uint32_t aStock)
    {
        // The stock bit stays in the key, so these objects cannot collide with the metafile's own
        // handles. Each is created on its first selection and found again on later ones.
        const uint32_t handle = aStock | ENHMETA_STOCK_OBJECT;
        if (!FObjects.count(handle)) {
            static const uint32_t greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
            // The first five stock numbers run from white to black and index the greys directly.
            // Stock objects outside the cases here, such as fonts, return without a record and
            // leave the selection as it was.
            if (aStock <= BLACK_BRUSH)
                Create(handle, META_CREATEBRUSHINDIRECT, TWmfParams().Word(0).DWord(greys[aStock]).Word(0));
            else if (aStock == NULL_BRUSH)
                Create(handle, META_CREATEBRUSHINDIRECT, TWmfParams().Word(1).DWord(0).Word(0));
            else if (aStock == WHITE_PEN || aStock == BLACK_PEN || aStock == NULL_PEN)
                Create(handle, META_CREATEPENINDIRECT,
                       TWmfParams().Word(aStock == NULL_PEN ? 5 : 0).Word(0).Word(0).DWord(
                           aStock == WHITE_PEN ? 0xFFFFFF : 0));
            else
                return;
        }
        Add(META_SELECTOBJECT, TWmfParams().Word(FObjects[handle]));
    }

    void Points(TWmfParams& aParams, const std::vector<TPoint>& aPoints) const
    {
        // Point lists keep horizontal before vertical, unlike the single coordinates of other
        // records.
        for (const TPoint& point : aPoints)
            aParams.Word(X(point.X)).Word(X(point.Y));
    }

    void Poly(uint16_t aFunction, const TEmfFields& aFields, bool aSmall)
    {
        // Offsets count from the record's start, its type and size included: the bounds fill bytes
        // 8 to 23, the count is at 24 and the points begin at 28.
        const uint32_t count = aFields.U32(24);
        // The count is a signed 16-bit field, so a longer figure is left out whole rather than cut
        // short.
        if (count > 32767)
            return;
        TWmfParams params;
        params.Word(int32_t(count));
        Points(params, aFields.Points(28, count, aSmall));
        Add(aFunction, params);
    }

    void PolyPolygon(const TEmfFields& aFields, bool aSmall)
    {
        const uint32_t polygons = aFields.U32(24), total = aFields.U32(28);
        if (polygons > 32767 || total > 32767)
            return;
        aFields.Items(32, polygons, 4);
        TWmfParams params;
        params.Word(int32_t(polygons));
        // Summed in 64 bits so that huge counts cannot wrap round to the stated total: 0xFFFFFFFF
        // and 5 would add up to 4 in 32 bits.
        uint64_t sum = 0;
        for (uint32_t i = 0; i < polygons; ++i) {
            const uint32_t n = aFields.U32(32 + size_t(i) * 4);
            sum += n;
            // The cap never reaches the output: a count above 32767 makes the sum exceed the
            // total, and the record is dropped below.
            params.Word(int32_t(std::min<uint32_t>(n, 32767)));
        }
        if (sum != total)
            return;
        Points(params, aFields.Points(32 + size_t(polygons) * 4, total, aSmall));
        Add(META_POLYPOLYGON, params);
    }

    void Font(const TEmfFields& aFields)
    {
        const uint8_t charset = aFields.U8(35);
        // Remembered by handle because text records do not name their character set; Select and
        // Text look it up later.
        FCharsets[aFields.U32(8)] = charset;
        TWmfParams params;
        // Height and width scale with the picture; the two angles and the weight are not lengths
        // and pass unchanged.
        params.Word(X(aFields.I32(12))).Word(X(aFields.I32(16))).Word(aFields.I32(20)).Word(aFields.I32(24));
        params.Word(aFields.I32(28));
        QByteArray flags;
        for (size_t o = 32; o < 40; ++o)
            flags.append(char(aFields.U8(o)));
        QString face = aFields.Utf16(40, 32);
        const qsizetype end = face.indexOf(QChar(0));
        // At most 31 units are kept, leaving room for a closing zero in the fixed 32-byte name
        // field that the padding fills.
        face.truncate(end < 0 ? 31 : std::min<qsizetype>(end, 31));
        QByteArray name = EncodeForCharset(face, charset);
        name.append(QByteArray(32 - name.size(), '\0'));
        params.Bytes(flags).Bytes(name);
        Create(aFields.U32(8), META_CREATEFONTINDIRECT, params);
    }

    void Text(const TEmfFields& aFields)
    {
        const uint32_t count = aFields.U32(44), options = aFields.U32(52);
        if (count > 32767)
            return;
        const QString text = aFields.Utf16(aFields.U32(48), count);
        // A character the code page lacks is one "?" with its marks and
        // selectors, advancing by all their advances.
        std::vector<qsizetype> units;
        // Until a font is selected the lookup gives character set 0, which encodes as code page
        // 1252.
        const QByteArray bytes = EncodeForCharset(text, FCharsets[FSelectedFont], &units);
        TWmfParams params;
        // The length is in encoded bytes, which can be fewer than the UTF-16 units read.
        params.Word(X(aFields.I32(40))).Word(X(aFields.I32(36))).Word(int32_t(bytes.size())).Word(int32_t(options & 0xFFFF));
        // The box is present only with one of these options, which is how a reader knows whether
        // to expect it. It runs left, top, right, bottom, so Rect does not serve.
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            const TRect box = aFields.Rect(56);
            params.Word(X(box.Left)).Word(X(box.Top)).Word(X(box.Right)).Word(X(box.Bottom));
        }
        params.Bytes(bytes);
        const uint32_t dx = aFields.U32(72);
        // The advances are used only if one for each UTF-16 unit lies within the record. Testing
        // the offset first keeps the subtraction from going below zero, and dividing avoids an
        // overflowing product. With a size of 120 and an offset of 100 there is room for 5; a text
        // of 6 units goes without advances, spaced by the font.
        if (dx != 0 && dx <= aFields.Size() && size_t(text.size()) <= (aFields.Size() - dx) / 4) {
            size_t unit = 0;
            for (const qsizetype byteUnits : units) {
                int64_t advance = 0;
                // A byte that stands for several units takes the sum of their advances, so the
                // text after it keeps its place: advances of 7 and 0 become one of 7.
                for (qsizetype k = 0; k < byteUnits; ++k, ++unit)
                    advance += aFields.I32(dx + unit * 4);
                params.Word(X(advance));
            }
        }
        Add(META_EXTTEXTOUT, params);
    }

    // A block transfer's place: origin and size.
    struct TBlock {
        int32_t X, Y, Width, Height;
    };

    void StretchDib(const TEmfFields& aFields, uint32_t aRop, TBlock aDest, TBlock aSource, uint32_t aInfo,
                    uint32_t aInfoSize, uint32_t aBits, uint32_t aBitsSize, uint32_t aUsage)
    {
        TWmfParams params;
        params.DWord(aRop);
        // Without a bitmap the transfer only paints with the brush, so the record holds just the
        // raster operation and the destination.
        if (aInfoSize == 0) {
            Add(META_PATBLT, params.Word(X(aDest.Height)).Word(X(aDest.Width)).Word(X(aDest.Y)).Word(X(aDest.X)));
            return;
        }
        // The source is measured in the bitmap's own pixels and is not divided; only the
        // destination is in window units.
        params.Word(int32_t(aUsage)).Word(aSource.Height).Word(aSource.Width).Word(aSource.Y).Word(aSource.X);
        params.Word(X(aDest.Height)).Word(X(aDest.Width)).Word(X(aDest.Y)).Word(X(aDest.X));
        // The 16-bit record has no offsets to its parts, so the bitmap's header and colours must
        // be followed directly by its pixels.
        params.Bytes(aFields.Bytes(aInfo, aInfoSize) + aFields.Bytes(aBits, aBitsSize));
        Add(META_STRETCHDIB, params);
    }

    // Records that differ only in function number go through the tables; the rest fall to
    // ConvertOther.
    void Convert(uint32_t aType, const TEmfFields& f)
    {
        static const std::map<uint32_t, uint16_t> modes = {
            {EMR_SETBKMODE, META_SETBKMODE},       {EMR_SETROP2, META_SETROP2},
            {EMR_SETPOLYFILLMODE, META_SETPOLYFILLMODE}, {EMR_SETSTRETCHBLTMODE, META_SETSTRETCHBLTMODE},
            {EMR_SETTEXTALIGN, META_SETTEXTALIGN}};
        static const std::map<uint32_t, uint16_t> boxes = {
            {EMR_RECTANGLE, META_RECTANGLE}, {EMR_ELLIPSE, META_ELLIPSE}, {EMR_INTERSECTCLIPRECT, META_INTERSECTCLIPRECT}};
        static const std::map<uint32_t, uint16_t> arcs = {{EMR_ARC, META_ARC}, {EMR_PIE, META_PIE}, {EMR_CHORD, META_CHORD}};
        TWmfParams params;
        if (const auto mode = modes.find(aType); mode != modes.end()) {
            Add(mode->second, params.Word(int32_t(f.U32(8))));
        } else if (const auto box = boxes.find(aType); box != boxes.end()) {
            Add(box->second, Rect(params, f.Rect(8)));
        } else if (const auto arc = arcs.find(aType); arc != arcs.end()) {
            // The end point comes before the start point, each vertical first, and the box
            // follows.
            params.Word(X(f.I32(36))).Word(X(f.I32(32))).Word(X(f.I32(28))).Word(X(f.I32(24)));
            Add(arc->second, Rect(params, f.Rect(8)));
        } else {
            ConvertOther(aType, f, params);
        }
    }

    void ConvertOther(uint32_t aType, const TEmfFields& f, TWmfParams& params)
    {
        switch (aType) {
        case EMR_SETBKCOLOR:
            Add(META_SETBKCOLOR, params.DWord(f.U32(8)));
            break;
        case EMR_SETTEXTCOLOR:
            Add(META_SETTEXTCOLOR, params.DWord(f.U32(8)));
            break;
        case EMR_MOVETOEX:
            Add(META_MOVETO, params.Word(X(f.I32(12))).Word(X(f.I32(8))));
            break;
        case EMR_LINETO:
            Add(META_LINETO, params.Word(X(f.I32(12))).Word(X(f.I32(8))));
            break;
        case EMR_SETPIXELV:
            Add(META_SETPIXEL, params.DWord(f.U32(16)).Word(X(f.I32(12))).Word(X(f.I32(8))));
            break;
        case EMR_ROUNDRECT:
            params.Word(X(f.I32(28))).Word(X(f.I32(24)));
            Add(META_ROUNDRECT, Rect(params, f.Rect(8)));
            break;
        case EMR_POLYLINE:
        case EMR_POLYLINE16:
            Poly(META_POLYLINE, f, aType == EMR_POLYLINE16);
            break;
        case EMR_POLYGON:
        case EMR_POLYGON16:
            Poly(META_POLYGON, f, aType == EMR_POLYGON16);
            break;
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYGON16:
            PolyPolygon(f, aType == EMR_POLYPOLYGON16);
            break;
        case EMR_SAVEDC:
            Add(META_SAVEDC, params);
            break;
        case EMR_RESTOREDC:
            Add(META_RESTOREDC, params.Word(f.I32(8)));
            break;
        case EMR_CREATEPEN:
            Create(f.U32(8), META_CREATEPENINDIRECT,
                   params.Word(int32_t(f.U32(12) & 0xFFFF)).Word(X(f.I32(16))).Word(0).DWord(f.U32(24)));
            break;
        case EMR_EXTCREATEPEN:
            // An extended pen is reduced to a plain one: the low word of its style, its width and
            // its colour.
            Create(f.U32(8), META_CREATEPENINDIRECT,
                   params.Word(int32_t(f.U32(28) & 0xFFFF)).Word(X(f.U32(32))).Word(0).DWord(f.U32(40)));
            break;
        case EMR_CREATEBRUSHINDIRECT:
            Create(f.U32(8), META_CREATEBRUSHINDIRECT,
                   params.Word(int32_t(f.U32(12))).DWord(f.U32(16)).Word(int32_t(f.U32(20))));
            break;
        case EMR_CREATEDIBPATTERNBRUSHPT:
            params.Word(6).Word(int32_t(f.U32(12)));
            Create(f.U32(8), META_DIBCREATEPATTERNBRUSH,
                   params.Bytes(f.Bytes(f.U32(16), f.U32(20)) + f.Bytes(f.U32(24), f.U32(28))));
            break;
        case EMR_EXTCREATEFONTINDIRECTW:
            Font(f);
            break;
        case EMR_SELECTOBJECT:
            Select(f.U32(8));
            break;
        case EMR_DELETEOBJECT:
            Delete(f.U32(8));
            break;
        case EMR_EXTTEXTOUTW:
            Text(f);
            break;
        case EMR_STRETCHDIBITS:
            StretchDib(f, f.U32(68), {f.I32(24), f.I32(28), f.I32(72), f.I32(76)},
                       {f.I32(32), f.I32(36), f.I32(40), f.I32(44)}, f.U32(48), f.U32(52), f.U32(56), f.U32(60),
                       f.U32(64));
            break;
        case EMR_BITBLT:
            // This record has no source size, as nothing is stretched, so the destination's size
            // serves for both, scaled only as the destination.
            StretchDib(f, f.U32(40), {f.I32(24), f.I32(28), f.I32(32), f.I32(36)},
                       {f.I32(44), f.I32(48), f.I32(32), f.I32(36)}, f.U32(84), f.U32(88), f.U32(92), f.U32(96),
                       f.U32(80));
            break;
        // Other records leave no trace, among them the metafile's own header and end, which Write
        // replaces with its own.
        default:
            break;
        }
    }

    void Select(uint32_t aHandle)
    {
        if (aHandle & ENHMETA_STOCK_OBJECT) {
            SelectStock(aHandle & ~ENHMETA_STOCK_OBJECT);
            return;
        }
        const auto object = FObjects.find(aHandle);
        // An unknown handle has no slot to name, so the current selection stays.
        if (object == FObjects.end())
            return;
        // Pens and brushes share the handle space with fonts; a handle that Font recorded marks
        // the font whose character set Text will use.
        if (FCharsets.count(aHandle))
            FSelectedFont = aHandle;
        Add(META_SELECTOBJECT, TWmfParams().Word(object->second));
    }

    QByteArray Placeable() const
    {
        TWmfParams header;
        header.DWord(PLACEABLE_WMF_KEY).Word(0);
        header.Word(X(FBox.Left)).Word(X(FBox.Top)).Word(X(FBox.Right)).Word(X(FBox.Bottom));
        header.Word(FInch).DWord(0);
        // The check value is the exclusive-or of the ten words before it, so it must be computed
        // before being appended itself.
        uint16_t checksum = 0;
        for (qsizetype i = 0; i < header.Data().size(); i += 2)
            checksum ^= qFromLittleEndian<uint16_t>(header.Data().constData() + i);
        return header.Word(checksum).Data();
    }

    QByteArray Header() const
    {
        TWmfParams header;
        // The file size is in words: these 9 of the header plus the records, without the placeable
        // header in front.
        header.Word(1).Word(9).Word(0x0300).DWord(uint32_t(9 + FRecords.size() / 2));
        header.Word(int32_t(FSlots.size())).DWord(FMaxRecord).Word(0);
        return header.Data();
    }

    // Refers to the caller's bytes, which must outlive the writer.
    const QByteArray& FEmf;
    TRect FBox;
    double FDivisor = 1;
    uint16_t FInch = 96;
    QByteArray FRecords;
    // Starts at 3 words, the size of a record without parameters.
    uint32_t FMaxRecord = 3;
    std::vector<bool> FSlots;
    // The slot of each living object by its metafile handle, stock objects included.
    std::map<uint32_t, uint16_t> FObjects;
    std::map<uint32_t, uint8_t> FCharsets;
    uint32_t FSelectedFont = 0;
};

}  // namespace

QByteArray WritePlaceableWmf(const QByteArray& aEmf, double aPixelsPerInch)
{
    return TWmfWriter(aEmf, aPixelsPerInch).Write();
}
