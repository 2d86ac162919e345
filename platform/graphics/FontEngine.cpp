/*
 * Turns font files into faces, and faces into sized fonts that answer GDI-style metric questions
 * and lay out text. A TFontFace is built once per file and index: FreeType decodes the tables,
 * then HarfBuzz keeps serving glyph lookup, shaping and subsetting from the same bytes. A
 * TFontInstance adds a TLogFont to a shared face, fixing the pixel size, the synthetic styles and
 * the text metric, and rounds each glyph's advance to whole pixels. TFontEngine hands out both
 * from one cache under one mutex. Where a face lacks a character, an instance goes back to the
 * engine for another font, so that path must not run while the mutex is held.
 */
#include "platform/graphics/FontEngine.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <QFile>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_CID_H
#include <algorithm>
#include <hb-subset.h>
#include <hb.h>
#include <mutex>
#include <sys/mman.h>
#include <tuple>

namespace {

// Windows' size for a request of height 0.
constexpr int32_t kDefaultPixelSize = 12;
// Largest em the instance constructor lets through: a requested height of -20000 becomes 16384.
constexpr int32_t kMaxPixelSize = 16384;
// Instances are small, but a report may ask for many sizes: past this many
// the cache starts over (holders keep theirs).
constexpr size_t kMaxCachedFonts = 4096;

// a * b / c rounded half away from zero, as Windows' MulDiv; c > 0.
int32_t MulDivRound(int64_t a, int64_t b, int64_t c)
{
    // The half is added to the magnitude, so both signs round alike: 15 / 10 gives (15 + 5) / 10 =
    // 2, and -15 / 10 gives -((15 + 5) / 10) = -2. Adding it to the negative product would give
    // -1.
    const int64_t product = a * b;
    const int64_t quotient = product >= 0 ? (product + c / 2) / c : -((-product + c / 2) / c);
    // A quotient outside 32 bits saturates at the nearest limit instead of wrapping to the other
    // sign.
    return static_cast<int32_t>(std::clamp<int64_t>(quotient, INT32_MIN, INT32_MAX));
}

// A weight of 0 or less means no preference and counts as normal. The file search, the synthetic
// bold decision and the reported weight all go through here, so they agree on what was asked for.
int32_t RequestedWeight(int32_t weight)
{
    return weight <= 0 ? FW_NORMAL : std::min(weight, 1000);
}

// The deleter is a plain function pointer, so each use must pass the destroy function that matches
// its handle. A null handle is never passed to it, which lets the failing create functions be
// wrapped first and tested afterwards.
template <typename Handle> using THbPtr = std::unique_ptr<Handle, void (*)(Handle*)>;

// Calls f(index, codePoint) for each character of a UTF-16 text, a surrogate
// pair being one character at the index of its high half. A lone surrogate is
// passed as it is (no font maps it).
template <typename F> void ForEachCodePoint(const QString& text, F&& f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype start = i;
        char32_t codePoint = text[i].unicode();
        // For "a", U+1F600, "b" (four UTF-16 units) f gets the indices 0, 1 and 3: the low half is
        // skipped here, and the index of b still counts it.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        f(start, codePoint);
    }
}

// Characters no glyph shows: they never take another face's glyph.
bool ShownByNoGlyph(char32_t codePoint)
{
    // Ordinary spaces, private-use and unassigned characters are not in this list, so they do look
    // for a fallback glyph when the face lacks them.
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

// Owns the process's one FreeType library and the lock for it, since creating and destroying faces
// on a shared library must not overlap between threads. A failed start leaves the library null
// instead of throwing; ReadTables then refuses each font it is given.
class TFreeType {
public:
    TFreeType()
    {
        if (FT_Init_FreeType(&FLibrary) != 0)
            FLibrary = nullptr;
    }
    ~TFreeType()
    {
        if (FLibrary)
            FT_Done_FreeType(FLibrary);
    }
    TFreeType(const TFreeType&) = delete;
    TFreeType& operator=(const TFreeType&) = delete;

    FT_Library Library() const { return FLibrary; }
    std::mutex& Mutex() { return FMutex; }

private:
    FT_Library FLibrary = nullptr;
    std::mutex FMutex;
};

// Built on first use, which the language makes thread-safe, so no start-up order has to be kept.
TFreeType& FreeType()
{
    static TFreeType freeType;
    return freeType;
}

// The family bits of tmPitchAndFamily as Windows derives them: monospaced
// faces are "modern", then the PANOSE classification, then the OS/2 family
// class for faces without a usable PANOSE.
uint8_t FamilyOf(const std::array<uint8_t, 10>& panose, int16_t familyClass, bool fixedPitch)
{
    if (fixedPitch)
        return FF_MODERN;
    switch (panose[0]) {
    case 2: // Latin text: the serif style tells sans (11..13) from serif
        if (panose[1] >= 11 && panose[1] <= 13)
            return FF_SWISS;
        if (panose[1] >= 2 && panose[1] <= 10)
            return FF_ROMAN;
        break;
    case 3:
        return FF_SCRIPT;
    case 4:
    case 5:
        return FF_DECORATIVE;
    default:
        break;
    }
    // The class is the high byte and the subclass the low one: 0x0802 >> 8 is 8, a sans serif.
    // Latin PANOSE data with a serif style of 0, 1 or above 13 also ends up here.
    switch (familyClass >> 8) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        return FF_ROMAN;
    case 8:
        return FF_SWISS;
    case 10:
        return FF_SCRIPT;
    case 9:
    case 12:
        return FF_DECORATIVE;
    default:
        return FF_DONTCARE;
    }
}

// Reads Symbol, FixedPitch, Family and Italic, so ReadTables calls it after it has settled all
// four. Exactly one of the symbolic and nonsymbolic flags is set.
uint32_t PdfFlagsOf(const TFontOutlineMetric& m)
{
    uint32_t flags = m.Symbol ? pdfSymbolic : pdfNonsymbolic;
    if (m.FixedPitch)
        flags |= pdfFixedPitch;
    if (m.Family == FF_ROMAN)
        flags |= pdfSerif;
    if (m.Family == FF_SCRIPT)
        flags |= pdfScript;
    if (m.Italic)
        flags |= pdfItalic;
    return flags;
}

// The character set a realized font reports: a symbol face is always symbol;
// another set asked for is granted when the face declares its code page.
uint8_t RealizedCharSet(const TFontOutlineMetric& m, uint8_t requested)
{
    // A character set and the number of its bit in the first code page word of the OS/2 table.
    struct TCodePageBit {
        uint8_t CharSet;
        int Bit;
    };
    static constexpr TCodePageBit kCodePageBits[] = {
        {EASTEUROPE_CHARSET, 1},   {RUSSIAN_CHARSET, 2},   {GREEK_CHARSET, 3},   {TURKISH_CHARSET, 4},
        {HEBREW_CHARSET, 5},       {ARABIC_CHARSET, 6},    {BALTIC_CHARSET, 7},  {VIETNAMESE_CHARSET, 8},
        {THAI_CHARSET, 16},        {SHIFTJIS_CHARSET, 17}, {GB2312_CHARSET, 18}, {HANGEUL_CHARSET, 19},
        {CHINESEBIG5_CHARSET, 20}, {JOHAB_CHARSET, 21}};
    if (m.Symbol)
        return SYMBOL_CHARSET;
    for (const TCodePageBit& entry : kCodePageBits) {
        // A range word of 0 declares nothing, so the request is granted. Otherwise the bit
        // decides: for RUSSIAN_CHARSET, bit 2, a word of 5 gives (5 >> 2) & 1 = 1 and grants it,
        // while a word of 1 falls back to ANSI_CHARSET. Sets absent from the table report
        // ANSI_CHARSET too.
        if (entry.CharSet == requested)
            return m.CodePageRange1 == 0 || ((m.CodePageRange1 >> entry.Bit) & 1) ? requested : ANSI_CHARSET;
    }
    return ANSI_CHARSET;
}

// Font files are big-endian whatever the machine. Nothing is bounds-checked here: the caller must
// know that four bytes follow the offset.
uint32_t ReadU32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t ReadU16(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Keeps only the low 16 bits of the value, high byte first.
void AppendU16(QByteArray& out, uint32_t value)
{
    out.append(static_cast<char>((value >> 8) & 0xFF));
    out.append(static_cast<char>(value & 0xFF));
}

void AppendU32(QByteArray& out, uint32_t value)
{
    AppendU16(out, value >> 16);
    AppendU16(out, value & 0xFFFF);
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. The last word is filled with
// zeros: 5 bytes get (4 - 1) % 4 = 3 more, and 8 bytes get (4 - 0) % 4 = 0.
uint32_t TableChecksum(const QByteArray& table)
{
    QByteArray padded = table;
    padded.append((4 - padded.size() % 4) % 4, '\0');
    uint32_t sum = 0;
    for (qsizetype at = 0; at < padded.size(); at += 4)
        sum += ReadU32(padded, at);
    return sum;
}

// Takes over the caller's reference to the blob: the bytes are copied out before it is released,
// so the result does not depend on HarfBuzz's memory. An empty blob gives an empty array.
QByteArray BlobBytes(hb_blob_t* blob)
{
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray bytes(data, static_cast<qsizetype>(length));
    hb_blob_destroy(blob);
    return bytes;
}

// A font file is the user's (named by a document, or installed): its
// refusal names it in the user's words.
[[noreturn]] void RaiseUnusable(const QString& fileName)
{
    throw EOutOfResources(
        QStringLiteral("O arquivo de fonte '%1' não é uma fonte TrueType ou OpenType utilizável.")
            .arg(fileName));
}

} // namespace

// ---------------------------------------------------------------------------
// TFontFace

TFontFace::TFontFace(QByteArray fileBytes, int32_t faceIndex, QString fileName)
    : FFileName(std::move(fileName)), FFaceIndex(faceIndex), FFileBytes(std::move(fileBytes)),
      FHbFace(nullptr, hb_face_destroy), FHbFont(nullptr, hb_font_destroy)
{
    // Must come first: it refuses unusable files and sets the glyph count that the HarfBuzz check,
    // the advance table and ReadHdmx depend on.
    ReadTables();
    // The blob points into FFileBytes without copying, so those bytes must stay in place and
    // unchanged for as long as the HarfBuzz face is used.
    hb_blob_t* blob = hb_blob_create(FFileBytes.constData(), static_cast<unsigned>(FFileBytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    FHbFace.reset(hb_face_create(blob, static_cast<unsigned>(FFaceIndex)));
    // The face holds its own reference to the blob, so this one can go.
    hb_blob_destroy(blob);
    // HarfBuzz answers bad data with an empty face rather than an error, and the count shows it.
    // Equal counts also mean that glyph ids checked against FreeType's number fit HarfBuzz's face.
    if (hb_face_get_glyph_count(FHbFace.get()) != static_cast<unsigned>(FMetrics.GlyphCount))
        RaiseUnusable(FFileName);
    // No scale is set, so HarfBuzz measures in font units; GlyphRun and the metrics rely on that
    // and do their own scaling. The font is then frozen, because all instances of this face share
    // it.
    FHbFont.reset(hb_font_create(FHbFace.get()));
    hb_font_make_immutable(FHbFont.get());
    FAdvanceUnits.resize(static_cast<size_t>(FMetrics.GlyphCount));
    for (size_t glyph = 0; glyph < FAdvanceUnits.size(); ++glyph)
        FAdvanceUnits[glyph] = hb_font_get_glyph_h_advance(FHbFont.get(), static_cast<hb_codepoint_t>(glyph));
    // ReadHdmx and ReadCharacterRange look up tables and glyphs through the HarfBuzz objects, so
    // they can only run once those exist.
    ReadHdmx();
    ReadCharacterRange();
    // A collection holds several fonts, so this one is rebuilt as a file of its own. Any other
    // file is used as it is, sharing the same bytes.
    FFaceBytes = FFileBytes.startsWith("ttcf") ? StandaloneFaceBytes() : FFileBytes;
}

TFontFace::~TFontFace() = default;

// The file is mapped, not read: of a large font only the tables the engines
// look at become resident. The engine cache keeps a loaded face for the
// process's life, and Qt keeps the bytes it is handed as long, so the
// mapping is never undone. A file that cannot be mapped is read.
std::shared_ptr<const TFontFace> TFontFace::Load(const QString& fileName, int32_t faceIndex)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EOutOfResources(QStringLiteral("O arquivo de fonte '%1' não pôde ser lido.").arg(fileName));
    const qint64 size = file.size();
    // The mapping outlives the QFile, which closes when this function returns. An empty file is
    // not mapped; it takes the reading path and is refused by ReadTables.
    void* mapped = size > 0 ? mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file.handle(), 0)
                            : MAP_FAILED;
    if (mapped == MAP_FAILED)
        return std::make_shared<const TFontFace>(file.readAll(), faceIndex, fileName);
    try {
        return std::make_shared<const TFontFace>(
            QByteArray::fromRawData(static_cast<const char*>(mapped), static_cast<qsizetype>(size)), faceIndex,
            fileName);
    } catch (...) {
        // The half-built face has released its members by the time this handler runs, so nothing
        // points into the mapping any more.
        munmap(mapped, static_cast<size_t>(size));
        throw;
    }
}

// FreeType checks the file and decodes the fixed tables; everything kept is
// copied out, so the FreeType face lives only here, under the library lock.
void TFontFace::ReadTables()
{
    TFreeType& freeType = FreeType();
    const std::lock_guard lock(freeType.Mutex());
    FT_Face raw = nullptr;
    // FreeType gives special meaning to a negative index and to the bits above the low 16, so only
    // plain face numbers reach it.
    if (!freeType.Library() || FFaceIndex < 0 || FFaceIndex > 0xFFFF ||
        FT_New_Memory_Face(freeType.Library(), reinterpret_cast<const FT_Byte*>(FFileBytes.constData()),
                           static_cast<FT_Long>(FFileBytes.size()), FFaceIndex, &raw) != 0)
        RaiseUnusable(FFileName);
    // Declared after the lock, so it is destroyed before it: FT_Done_Face still runs with the
    // library locked, on the throwing paths as well.
    const std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> face(raw, FT_Done_Face);
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(raw, FT_SFNT_HEAD));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(raw, FT_SFNT_HHEA));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(raw, FT_SFNT_OS2));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(raw, FT_SFNT_POST));
    // head and hhea are required, while OS/2 and post may be missing and are replaced below. The
    // units per em end up between 16 and 16384, so Scale never divides by zero.
    if (!FT_IS_SFNT(raw) || !head || !hhea || raw->num_glyphs <= 0 || raw->units_per_EM < 16 ||
        raw->units_per_EM > 16384)
        RaiseUnusable(FFileName);

    TFontOutlineMetric& m = FMetrics;
    m.FamilyName = QString::fromUtf8(raw->family_name);
    m.StyleName = QString::fromUtf8(raw->style_name);
    m.PostScriptName = QString::fromUtf8(FT_Get_Postscript_Name(raw));
    m.UnitsPerEm = raw->units_per_EM;
    m.GlyphCount = static_cast<int32_t>(raw->num_glyphs);
    m.HheaAscender = hhea->Ascender;
    m.HheaDescender = hhea->Descender;
    m.HheaLineGap = hhea->Line_Gap;
    m.MaxAdvanceWidth = hhea->advance_Width_Max;
    m.XMin = head->xMin;
    m.YMin = head->yMin;
    m.XMax = head->xMax;
    m.YMax = head->yMax;
    int16_t familyClass = 0;
    if (os2) {
        m.WinAscent = os2->usWinAscent;
        m.WinDescent = os2->usWinDescent;
        m.TypoAscender = os2->sTypoAscender;
        m.TypoDescender = os2->sTypoDescender;
        m.TypoLineGap = os2->sTypoLineGap;
        m.AvgCharWidth = os2->xAvgCharWidth;
        m.WeightClass = os2->usWeightClass;
        m.FsType = os2->fsType;
        m.FsSelection = os2->fsSelection;
        m.StrikeoutPosition = os2->yStrikeoutPosition;
        m.StrikeoutSize = os2->yStrikeoutSize;
        std::copy(std::begin(os2->panose), std::end(os2->panose), m.Panose.begin());
        familyClass = os2->sFamilyClass;
        // Older versions of the table lack the later fields, so those keep their defaults.
        // ReadCharacterRange then measures a missing cap height or x-height from the glyphs.
        if (os2->version >= 1)
            m.CodePageRange1 = static_cast<uint32_t>(os2->ulCodePageRange1);
        if (os2->version >= 2) {
            m.CapHeight = os2->sCapHeight;
            m.XHeight = os2->sxHeight;
            m.DefaultChar = os2->usDefaultChar;
            m.BreakChar = os2->usBreakChar;
        }
    } else {
        // Without an OS/2 table the Mac values stand in, and the strikeout is a fraction of the
        // em: with 2048 units it is 2048 / 20 = 102 thick at height 2048 / 4 = 512.
        m.TypoAscender = hhea->Ascender;
        m.TypoDescender = hhea->Descender;
        m.TypoLineGap = hhea->Line_Gap;
        m.WeightClass = (raw->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
        m.StrikeoutSize = m.UnitsPerEm / 20;
        m.StrikeoutPosition = m.UnitsPerEm / 4;
    }
    // Cell heights come from the Windows ascent and descent; a face without
    // them gets the Mac ones, or at least an em.
    if (m.WinAscent + m.WinDescent <= 0) {
        // hhea gives the descender as a negative height, while the Windows descent is a positive
        // depth: -434 becomes 434.
        m.WinAscent = std::max(0, m.HheaAscender);
        m.WinDescent = std::max(0, -m.HheaDescender);
    }
    // After this the sum is above zero, which the TFontInstance constructor needs when it divides
    // by it.
    if (m.WinAscent + m.WinDescent <= 0)
        m.WinAscent = m.UnitsPerEm;
    if (m.WeightClass == 0)
        m.WeightClass = FW_NORMAL;
    if (post) {
        // The angle is stored as 16.16 fixed point: -786432 / 65536 is -12 degrees.
        m.ItalicAngle = static_cast<double>(post->italicAngle) / 65536.0;
        m.UnderlinePosition = post->underlinePosition;
        m.UnderlineThickness = post->underlineThickness;
        m.FixedPitch = post->isFixedPitch != 0;
    }
    for (int i = 0; i < raw->num_charmaps; ++i)
        m.Symbol = m.Symbol || raw->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL;
    // A face declaring only the symbol code page is a symbol face too.
    m.Symbol = m.Symbol || (m.CodePageRange1 & 0x80000001u) == 0x80000000u;
    // The mask covers bit 0 (italic) and bit 9 (oblique) of fsSelection, so a slanted face does
    // not get a second, synthetic slant.
    m.Italic = (m.FsSelection & 0x0201) != 0 || (raw->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // With no buffer and a length of 0 FreeType only reports the table's size. A table that is
    // present but empty counts as missing.
    const auto hasTable = [raw](uint32_t tag) {
        FT_ULong length = 0;
        return FT_Load_Sfnt_Table(raw, tag, 0, nullptr, &length) == 0 && length > 0;
    };
    m.TrueTypeOutlines = hasTable(FontTag("glyf"));
    m.CffOutlines = !m.TrueTypeOutlines && hasTable(FontTag("CFF "));
    FT_Bool cidKeyed = 0;
    m.CidKeyed = m.CffOutlines && FT_Get_CID_Is_Internally_CID_Keyed(raw, &cidKeyed) == 0 && cidKeyed;
    // Must happen here, while the FreeType face is still open: the ids cannot be asked for once
    // this method returns.
    if (m.CidKeyed)
        ReadGlyphCids(raw);
    // The family depends on FixedPitch, and the PDF flags on the family, hence the order.
    m.Family = FamilyOf(m.Panose, familyClass, m.FixedPitch);
    m.PdfFlags = PdfFlagsOf(m);
}

// A CID-keyed face's text shows character ids, which its CFF charset maps
// to glyphs: each glyph's id is read once.
void TFontFace::ReadGlyphCids(FT_FaceRec_* face)
{
    // Sized only for CID-keyed faces. An empty table tells GlyphCid that the glyph index itself is
    // the answer.
    FGlyphCids.resize(static_cast<size_t>(FMetrics.GlyphCount));
    for (size_t glyph = 0; glyph < FGlyphCids.size(); ++glyph) {
        FT_UInt cid = 0;
        // A glyph whose id cannot be read gets 0, the id of .notdef.
        FGlyphCids[glyph] = FT_Get_CID_From_Glyph_Index(face, static_cast<FT_UInt>(glyph), &cid) == 0 ? cid : 0;
    }
}

// hdmx holds the widths the hinted glyphs really take at chosen pixel sizes;
// GDI prefers them to the scaled advances. Records that do not fit the table
// or the glyph count are ignored.
void TFontFace::ReadHdmx()
{
    // The table is kept as a member because the records store offsets into it, not copies of their
    // widths.
    FHdmx = TableData(FontTag("hdmx"));
    if (FHdmx.size() < 8)
        return;
    const int64_t records = static_cast<int16_t>(ReadU16(FHdmx, 2));
    const int64_t recordSize = static_cast<int32_t>(ReadU32(FHdmx, 4));
    // A record is its pixel size, its largest width and then one byte per glyph, hence 2 plus the
    // glyph count. The arithmetic is done in 64 bits so that a huge declared size cannot wrap past
    // the check.
    if (records <= 0 || recordSize < 2 + int64_t(FMetrics.GlyphCount) ||
        8 + records * recordSize > FHdmx.size())
        return;
    for (int64_t record = 0; record < records; ++record) {
        // With records of 260 bytes the second starts at 8 + 260 = 268 and its widths at 270.
        const qsizetype at = static_cast<qsizetype>(8 + record * recordSize);
        FHdmxRecords.emplace(static_cast<uint8_t>(FHdmx[at]), static_cast<int32_t>(at + 2));
    }
}

void TFontFace::ReadCharacterRange()
{
    // The ranges come in ascending order, so the first one gives FirstChar and each later one
    // moves LastChar up. The metric fields hold 16 bits: ranges 0x20 to 0x7E and 0xA0 to 0x10000
    // give 0x20 and 0xFFFF.
    for (const TUnicodeRange& range : UnicodeRanges()) {
        if (range.First > 0xFFFF)
            break;
        if (FMetrics.LastChar == 0)
            FMetrics.FirstChar = static_cast<char16_t>(range.First);
        FMetrics.LastChar = static_cast<char16_t>(std::min<char32_t>(range.Last, 0xFFFF));
    }
    // The top of a character's outline above the baseline, in font units, or 0 when the face lacks
    // the glyph or its extents.
    const auto glyphTop = [this](char32_t character) {
        hb_glyph_extents_t extents{};
        const uint32_t glyph = GlyphIndex(character);
        return glyph && hb_font_get_glyph_extents(FHbFont.get(), glyph, &extents) ? extents.y_bearing : 0;
    };
    if (FMetrics.CapHeight == 0)
        FMetrics.CapHeight = glyphTop(U'H');
    if (FMetrics.XHeight == 0)
        FMetrics.XHeight = glyphTop(U'x');
}

// Writes a font file holding only this face: the header, a directory with one 16-byte entry per
// table, then the tables. They cannot be copied as one piece, because the offsets in a collection
// count from the start of the whole file and tables may be shared between faces.
QByteArray TFontFace::StandaloneFaceBytes() const
{
    // The first call only counts the tags and the second fills them in. They are sorted because
    // readers may search the directory by bisection.
    unsigned count = hb_face_get_table_tags(FHbFace.get(), 0, nullptr, nullptr);
    std::vector<hb_tag_t> tags(count);
    hb_face_get_table_tags(FHbFace.get(), 0, &count, tags.data());
    tags.resize(count);
    std::sort(tags.begin(), tags.end());
    const bool cff = std::count(tags.begin(), tags.end(), FontTag("CFF ")) +
                         std::count(tags.begin(), tags.end(), FontTag("CFF2")) >
                     0;
    uint32_t entrySelector = 0;
    // Finds the largest power of two not above the table count. For 10 tables it stops at 3, so
    // searchRange is 8 * 16 = 128 and the remainder written below is 160 - 128 = 32.
    while ((2u << entrySelector) <= count)
        ++entrySelector;
    const uint32_t searchRange = (1u << entrySelector) * 16;
    QByteArray out;
    AppendU32(out, cff ? FontTag("OTTO") : 0x00010000u);
    AppendU16(out, count);
    AppendU16(out, searchRange);
    AppendU16(out, entrySelector);
    AppendU16(out, count * 16 - searchRange);
    QByteArray data;
    for (const hb_tag_t tag : tags) {
        const QByteArray table = TableData(tag);
        AppendU32(out, tag);
        AppendU32(out, TableChecksum(table));
        // Offsets count from the start of the new file. With 10 tables the first lies at 12 + 160
        // = 172; if it has 54 bytes it is padded to 56 and the next lies at 228. The length entry
        // stays 54.
        AppendU32(out, static_cast<uint32_t>(12 + 16 * count + data.size()));
        AppendU32(out, static_cast<uint32_t>(table.size()));
        data += table;
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    return out + data;
}

QByteArray TFontFace::TableData(uint32_t tag) const
{
    return BlobBytes(hb_face_reference_table(FHbFace.get(), tag));
}

// Returns 0, the .notdef glyph, for a character the face does not map; callers take 0 to mean
// missing.
uint32_t TFontFace::GlyphIndex(char32_t codePoint) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(FHbFont.get(), codePoint, &glyph) ? glyph : 0;
}

// Inverts the character map for the glyphs asked for. The result has one character per input glyph
// in the same order, repeats included, and 0 where no character leads to the glyph.
std::u32string TFontFace::CharactersOfGlyphs(const std::vector<uint32_t>& glyphs) const
{
    std::map<uint32_t, char32_t> wanted;
    for (const uint32_t glyph : glyphs)
        wanted.emplace(glyph, 0);
    hb_set_t* characters = hb_set_create();
    hb_face_collect_unicodes(FHbFace.get(), characters);
    // The characters come in ascending order and the first hit is kept, so a glyph shared by
    // several gets the lowest code point. Starting from the invalid value makes hb_set_next return
    // the first member.
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(characters, &c);)
        if (const auto it = wanted.find(GlyphIndex(c)); it != wanted.end() && it->second == 0)
            it->second = c;
    hb_set_destroy(characters);
    std::u32string result;
    for (const uint32_t glyph : glyphs)
        result += wanted[glyph];
    return result;
}

// Gives one entry per character, not per UTF-16 unit, so text with surrogate pairs yields fewer
// entries than its length. Missing characters are 0, or 0xFFFF when marking is asked for, as in
// GDI.
std::vector<uint16_t> TFontFace::GlyphIndices(const QString& text, bool markMissing) const
{
    std::vector<uint16_t> glyphs;
    ForEachCodePoint(text, [&](qsizetype, char32_t codePoint) {
        const uint32_t glyph = GlyphIndex(codePoint);
        glyphs.push_back(glyph == 0 && markMissing ? 0xFFFF : static_cast<uint16_t>(glyph));
    });
    return glyphs;
}

uint32_t TFontFace::GlyphCid(uint32_t glyph) const
{
    if (FGlyphCids.empty())
        return glyph;
    return glyph < FGlyphCids.size() ? FGlyphCids[glyph] : 0;
}

// A glyph id out of range is measured as .notdef. Entry 0 exists because a face without glyphs is
// refused on loading.
int32_t TFontFace::GlyphAdvanceUnits(uint32_t glyph) const
{
    return FAdvanceUnits[glyph < FAdvanceUnits.size() ? glyph : 0];
}

// Null unless the table has a record for exactly this pixel size. The pointer leads into the
// face's own table, so it is valid while the face lives and for glyph ids below the glyph count.
const uint8_t* TFontFace::HdmxWidths(int32_t pixelSize) const
{
    const auto record = FHdmxRecords.find(pixelSize);
    return record == FHdmxRecords.end()
               ? nullptr
               : reinterpret_cast<const uint8_t*>(FHdmx.constData() + record->second);
}

std::vector<TUnicodeRange> TFontFace::UnicodeRanges() const
{
    const THbPtr<hb_set_t> set(hb_set_create(), hb_set_destroy);
    hb_face_collect_unicodes(FHbFace.get(), set.get());
    std::vector<TUnicodeRange> ranges;
    // The invalid value in both variables makes the iteration start at the first range. Each range
    // includes both of its ends.
    hb_codepoint_t first = HB_SET_VALUE_INVALID;
    hb_codepoint_t last = HB_SET_VALUE_INVALID;
    while (hb_set_next_range(set.get(), &first, &last))
        ranges.push_back({first, last});
    return ranges;
}

TFontSubset TFontFace::Subset(const std::vector<uint32_t>& glyphs, bool retainGlyphIds,
                              const std::vector<char32_t>& characters) const
{
    // Throws on every call, so the code after each check can count on the handle being there.
    const auto fail = [this]() {
        throw EOutOfResources(
            QStringLiteral("A fonte do arquivo '%1' não pôde ser incluída no documento: seus "
                           "caracteres não puderam ser separados.")
                .arg(FFileName));
    };
    const THbPtr<hb_subset_input_t> input(hb_subset_input_create_or_fail(), hb_subset_input_destroy);
    if (!input)
        fail();
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
    // Ids the face does not have are dropped silently; they get no entry in GlyphMap.
    for (const uint32_t glyph : glyphs) {
        if (glyph < FAdvanceUnits.size())
            hb_set_add(glyphSet, glyph);
    }
    hb_set_t* unicodeSet = hb_subset_input_unicode_set(input.get());
    for (const char32_t character : characters)
        hb_set_add(unicodeSet, character);
    unsigned flags = HB_SUBSET_FLAGS_NOTDEF_OUTLINE;
    if (retainGlyphIds)
        flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    // The subsetter writes no symbol character table: a symbol face keeps
    // its own whole, still true where the glyph ids are kept.
    if (retainGlyphIds && FMetrics.Symbol)
        hb_set_add(hb_subset_input_set(input.get(), HB_SUBSET_SETS_NO_SUBSET_TABLE_TAG), HB_TAG('c', 'm', 'a', 'p'));
    hb_subset_input_set_flags(input.get(), flags);
    const THbPtr<hb_subset_plan_t> plan(hb_subset_plan_create_or_fail(FHbFace.get(), input.get()),
                                        hb_subset_plan_destroy);
    if (!plan)
        fail();
    TFontSubset subset;
    // The map belongs to the plan, so it is read while the plan lives. With retained ids each
    // glyph maps to itself; otherwise the subset is renumbered and callers must translate through
    // GlyphMap.
    const hb_map_t* oldToNew = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    for (const uint32_t glyph : glyphs) {
        if (hb_map_has(oldToNew, glyph))
            subset.GlyphMap[glyph] = hb_map_get(oldToNew, glyph);
    }
    const THbPtr<hb_face_t> result(hb_subset_plan_execute_or_fail(plan.get()), hb_face_destroy);
    if (!result)
        fail();
    subset.FontBytes = BlobBytes(hb_face_reference_blob(result.get()));
    if (FMetrics.CffOutlines)
        subset.CffTable = BlobBytes(hb_face_reference_table(result.get(), FontTag("CFF ")));
    if (subset.FontBytes.isEmpty() || (FMetrics.CffOutlines && subset.CffTable.isEmpty()))
        fail();
    return subset;
}

// ---------------------------------------------------------------------------
// TFontInstance

TFontInstance::TFontInstance(std::shared_ptr<const TFontFace> face, const TLogFont& logFont)
    : FFace(std::move(face)), FLogFont(logFont)
{
    const TFontOutlineMetric& m = FFace->Metrics();
    // Negative heights ask for the em, positive ones for the cell, which
    // Windows measures with the OS/2 ascent and descent.
    int64_t pixelSize = kDefaultPixelSize;
    // A height of -16 is an em of 16 pixels. A height of 16 is the whole cell: with 2048 units per
    // em, ascent 1854 and descent 434 the em is 16 * 2048 / 2288 = 14.3, so 14. The negation is
    // done in 64 bits because the lowest 32-bit value has no positive counterpart.
    if (logFont.Height < 0)
        pixelSize = -int64_t(logFont.Height);
    else if (logFont.Height > 0)
        pixelSize = MulDivRound(logFont.Height, m.UnitsPerEm, m.WinAscent + m.WinDescent);
    FPixelSize = static_cast<int32_t>(std::clamp<int64_t>(pixelSize, 1, kMaxPixelSize));
    // Bold is only simulated when the request is semibold or heavier and the face is lighter: 700
    // on a 400 face is, 700 on a 600 face is not.
    FSyntheticBold = RequestedWeight(logFont.Weight) >= FW_SEMIBOLD && m.WeightClass < FW_SEMIBOLD;
    FSyntheticItalic = logFont.Italic && !m.Italic;
    // Has to be set before the loop, since GlyphAdvance chooses between these widths and scaled
    // ones.
    FHdmxWidths = FFace->HdmxWidths(FPixelSize);
    for (char32_t c = 0; c < FLatinGlyphs.size(); ++c) {
        FLatinGlyphs[c] = FFace->GlyphIndex(c);
        FLatinAdvances[c] = GlyphAdvance(FLatinGlyphs[c]);
        // Only notes that a fallback is needed. Looking it up here would call TFontEngine::Font,
        // which builds this instance while holding its non-recursive mutex, and would deadlock.
        FLatinFallbacks[c] = FLatinGlyphs[c] == 0 && !ShownByNoGlyph(c);
    }
    ComputeTextMetric();
}

// TEXTMETRIC of a TrueType font: ascent and descent are the Windows ascent
// and descent scaled and rounded one by one; the external leading is what
// the Mac line gap adds beyond the Windows cell.
void TFontInstance::ComputeTextMetric()
{
    const TFontOutlineMetric& m = FFace->Metrics();
    TTextMetric& tm = FTextMetric;
    tm.tmAscent = Scale(m.WinAscent);
    tm.tmDescent = Scale(m.WinDescent);
    // The height is the sum of the rounded parts. With the 14-pixel em above, 1854 units give 13
    // and 434 give 3, so the height is 16 and the internal leading 16 - 14 = 2.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - FPixelSize;
    // If the Windows cell equals the Mac one, the whole gap remains: 67 units at a 32-pixel em of
    // 2048 units give 1. A taller Windows cell uses up the gap, and a negative rest counts as 0.
    tm.tmExternalLeading = std::max(
        0, Scale(m.HheaLineGap - ((m.WinAscent + m.WinDescent) - (m.HheaAscender - m.HheaDescender))));
    tm.tmAveCharWidth = m.AvgCharWidth > 0 ? Scale(m.AvgCharWidth) : GlyphAdvance(FFace->GlyphIndex(U'x'));
    tm.tmMaxCharWidth = Scale(m.MaxAdvanceWidth);
    tm.tmWeight = FSyntheticBold ? RequestedWeight(FLogFont.Weight) : m.WeightClass;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = FLogFont.PixelsPerInch > 0 ? FLogFont.PixelsPerInch : 96;
    tm.tmFirstChar = m.FirstChar;
    tm.tmLastChar = m.LastChar;
    // Without a declared default character Windows names the code below the
    // first one, which no cmap maps: it shows .notdef.
    tm.tmDefaultChar =
        m.DefaultChar ? m.DefaultChar : static_cast<char16_t>(m.FirstChar ? m.FirstChar - 1 : 0);
    tm.tmBreakChar = m.BreakChar ? m.BreakChar : u' ';
    tm.tmItalic = m.Italic || FSyntheticItalic ? 255 : 0;
    tm.tmUnderlined = FLogFont.Underline ? 255 : 0;
    tm.tmStruckOut = FLogFont.StrikeOut ? 255 : 0;
    // Despite its name, Windows sets TMPF_FIXED_PITCH for variable-pitch fonts, hence the inverted
    // test.
    tm.tmPitchAndFamily =
        static_cast<uint8_t>(m.Family | TMPF_VECTOR | (m.TrueTypeOutlines ? TMPF_TRUETYPE : 0) |
                             (m.FixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = RealizedCharSet(m, FLogFont.CharSet);
}

int32_t TFontInstance::Scale(int32_t fontUnits) const
{
    return MulDivRound(fontUnits, FPixelSize, FFace->Metrics().UnitsPerEm);
}

// The range check also protects the hdmx lookup, whose record is known to hold only one byte per
// glyph. Those widths are already whole pixels, so they are returned unscaled.
int32_t TFontInstance::GlyphAdvance(uint32_t glyph) const
{
    if (glyph >= static_cast<uint32_t>(FFace->Metrics().GlyphCount))
        glyph = 0;
    return FHdmxWidths ? FHdmxWidths[glyph] : Scale(FFace->GlyphAdvanceUnits(glyph));
}

uint32_t TFontInstance::CharGlyph(char32_t codePoint) const
{
    return codePoint < FLatinGlyphs.size() ? FLatinGlyphs[codePoint] : FFace->GlyphIndex(codePoint);
}

// Makes the same choices as the unshaped path of GlyphRun: own glyph, then nothing for a missing
// variation selector, then the fallback font, then .notdef. The two must stay in step, or measured
// text would differ from drawn text.
int32_t TFontInstance::CharAdvance(char32_t codePoint) const
{
    if (codePoint < FLatinAdvances.size() && !FLatinFallbacks[codePoint])
        return FLatinAdvances[codePoint];
    const uint32_t glyph = FFace->GlyphIndex(codePoint);
    if (glyph == 0 && IsVariationSelector(codePoint))
        return 0;
    if (glyph == 0)
        if (const TFallbackGlyph fallback = FallbackGlyph(codePoint); fallback.Font)
            return fallback.Font->GlyphAdvance(fallback.Glyph);
    return GlyphAdvance(glyph);
}

// Returns an empty result when the face has the glyph itself, when the character shows nothing, or
// when no other font helps. It takes the engine's mutex through TFontEngine::Font, so it must not
// be called with that mutex held.
TFallbackGlyph TFontInstance::FallbackGlyph(char32_t codePoint) const
{
    if (ShownByNoGlyph(codePoint) || IsVariationSelector(codePoint) || FFace->GlyphIndex(codePoint) != 0)
        return {};
    constexpr char32_t replacementCharacter = 0xFFFD;
    // First looks for a font with the character itself, then for one with U+FFFD. The last field
    // of the result tells whether the replacement was used.
    for (const char32_t shown : {codePoint, replacementCharacter}) {
        const QString family = FamilyCoveringCharacters(FLogFont.FaceName, {shown});
        if (family.isEmpty())
            continue;
        // The same em, whatever the other face's cell.
        TLogFont logFont = FLogFont;
        logFont.FaceName = family;
        logFont.Height = -FPixelSize;
        std::shared_ptr<const TFontInstance> font = TFontEngine::Font(logFont);
        // Checked again because the engine may have had to use another file than the one the
        // family promised.
        if (const uint32_t glyph = font->Face().GlyphIndex(shown); glyph != 0)
            return {std::move(font), glyph, shown != codePoint};
    }
    return {};
}

// An empty list, or a null entry in it, means the glyph belongs to the run's own font.
const TFontInstance& TGlyphRun::GlyphFont(size_t i) const
{
    return GlyphFonts.empty() || !GlyphFonts[i] ? *Font : *GlyphFonts[i];
}

TGlyphRun TFontInstance::GlyphRun(const QString& text, const TShapeOptions& options) const
{
    TGlyphRun run;
    // Requires that a shared_ptr owns the instance, as the engine's cache arranges. The run then
    // keeps its font alive even after the cache is cleared.
    run.Font = shared_from_this();
    run.FileName = FFace->FileName();
    run.FaceIndex = FFace->FaceIndex();
    run.PixelSize = FPixelSize;
    run.SyntheticBold = FSyntheticBold;
    run.SyntheticItalic = FSyntheticItalic;
    const auto size = static_cast<size_t>(text.size());
    run.Glyphs.reserve(size);
    run.Positions.reserve(size);
    run.Advances.reserve(size);
    run.Clusters.reserve(size);
    const auto append = [&run](uint32_t glyph, int32_t advance, qsizetype cluster,
                               std::shared_ptr<const TFontInstance> font = nullptr) {
        // The list stays empty until the first fallback glyph, so ordinary runs pay nothing for
        // it. If that is the third glyph, resize adds two null entries for the earlier ones, and
        // every later glyph appends its own entry, null or not.
        if (font || !run.GlyphFonts.empty()) {
            run.GlyphFonts.resize(run.Glyphs.size());
            run.GlyphFonts.push_back(std::move(font));
        }
        run.Glyphs.push_back(glyph);
        run.Positions.push_back(run.Width);
        run.Advances.push_back(advance);
        run.Clusters.push_back(static_cast<int32_t>(cluster));
        run.Width += advance;
    };
    // A glyph the face lacks comes from the face standing in for it; a
    // variation selector it lacks is shown by the glyph before it.
    const auto appendOwnOrFallback = [&](uint32_t glyph, int32_t advance, qsizetype cluster) {
        if (glyph == 0 && IsVariationSelector(CodePointAt(text, cluster)))
            return;
        if (glyph == 0)
            if (TFallbackGlyph fallback = FallbackGlyph(CodePointAt(text, cluster)); fallback.Font) {
                // Measured before the font is moved into append. The advance passed in belongs to
                // .notdef, kerning included, and is not used for a fallback glyph.
                const int32_t fallbackAdvance = fallback.Font->GlyphAdvance(fallback.Glyph);
                append(fallback.Glyph, fallbackAdvance, cluster, std::move(fallback.Font));
                return;
            }
        append(glyph, advance, cluster);
    };
    if (!options.Ligatures && !options.Kerning) {
        ForEachCodePoint(text, [&](qsizetype index, char32_t codePoint) {
            const uint32_t glyph = CharGlyph(codePoint);
            appendOwnOrFallback(glyph, GlyphAdvance(glyph), index);
        });
        return run;
    }
    // Shaped text keeps the per-glyph rounding; kerning adds its own
    // adjustment, scaled and rounded, to the glyph it follows.
    const THbPtr<hb_buffer_t> buffer(hb_buffer_create(), hb_buffer_destroy);
    // Keeps characters in clusters of their own where shaping allows, so that CharAdvances can
    // attribute widths to single characters. The cluster values are UTF-16 indices into the text.
    hb_buffer_set_cluster_level(buffer.get(), HB_BUFFER_CLUSTER_LEVEL_CHARACTERS);
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.utf16()),
                        static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // Set before the guess, which only fills in properties still unset: the run stays left to
    // right whatever the script.
    hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer.get());
    std::vector<hb_feature_t> features;
    // Every feature is stated explicitly, also when off, because HarfBuzz turns ligatures and
    // kerning on by default and a caller may want just one of them.
    for (const char* tag : {"liga", "clig", "calt", "dlig"})
        features.push_back(
            {hb_tag_from_string(tag, 4), options.Ligatures ? 1u : 0u, 0, HB_FEATURE_GLOBAL_END});
    features.push_back({FontTag("kern"), options.Kerning ? 1u : 0u, 0, HB_FEATURE_GLOBAL_END});
    hb_shape(FFace->FHbFont.get(), buffer.get(), features.data(), static_cast<unsigned>(features.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t glyph = infos[i].codepoint;
        // What shaping added to the plain advance, in font units. A shaped 1200 against a plain
        // 1366 is -166, which at 14 pixels per 2048 units rounds to -1; the glyph's own 1366
        // rounds to 9, so its advance is 8.
        const int32_t kerning =
            options.Kerning ? Scale(positions[i].x_advance - FFace->GlyphAdvanceUnits(glyph)) : 0;
        appendOwnOrFallback(glyph, GlyphAdvance(glyph) + kerning, infos[i].cluster);
    }
    return run;
}

std::vector<int32_t> TFontInstance::CharAdvances(const QString& text, const TShapeOptions& options) const
{
    // One entry per UTF-16 unit. Units that start no cluster, such as a low surrogate, keep 0, so
    // the entries still add up to the width of the text.
    std::vector<int32_t> advances(static_cast<size_t>(text.size()), 0);
    if (!options.Ligatures && !options.Kerning) {
        ForEachCodePoint(text, [&](qsizetype index, char32_t codePoint) {
            advances[static_cast<size_t>(index)] = CharAdvance(codePoint);
        });
        return advances;
    }
    const TGlyphRun run = GlyphRun(text, options);
    // Adds instead of assigning, as several glyphs may share a cluster. A ligature of f and i puts
    // its whole width on the f and leaves the i at 0.
    for (size_t i = 0; i < run.Glyphs.size(); ++i)
        advances[static_cast<size_t>(run.Clusters[i])] += run.Advances[i];
    return advances;
}

int32_t TFontInstance::TextWidth(const QString& text, const TShapeOptions& options) const
{
    if (options.Ligatures || options.Kerning)
        return GlyphRun(text, options).Width;
    int32_t width = 0;
    ForEachCodePoint(text, [&](qsizetype, char32_t codePoint) { width += CharAdvance(codePoint); });
    return width;
}

TTextExtent TFontInstance::TextExtent(const QString& text, const TShapeOptions& options) const
{
    return {TextWidth(text, options), FTextMetric.tmHeight};
}

// ---------------------------------------------------------------------------
// TFontEngine

namespace {

using TFontKey = std::tuple<QString, int32_t, int32_t, bool, bool, bool, int32_t, uint8_t, int32_t>;

// One mutex guards both maps. Many sized fonts can share a face, so clearing Fonts does not cause
// files to be loaded again.
struct TEngineCache {
    std::mutex Mutex;
    std::map<std::pair<QString, int32_t>, std::shared_ptr<const TFontFace>> Faces;
    std::map<TFontKey, std::shared_ptr<const TFontInstance>> Fonts;

    // Callers hold the mutex.
    std::shared_ptr<const TFontFace> Face(const QString& fileName, int32_t faceIndex)
    {
        const auto key = std::make_pair(fileName, faceIndex);
        const auto cached = Faces.find(key);
        if (cached != Faces.end())
            return cached->second;
        // A load that throws leaves no entry behind, so the next request for the file tries again.
        return Faces.emplace(key, TFontFace::Load(fileName, faceIndex)).first->second;
    }
};

TEngineCache& EngineCache()
{
    static TEngineCache cache;
    return cache;
}

} // namespace

std::shared_ptr<const TFontInstance> TFontEngine::Font(const TLogFont& logFont)
{
    TEngineCache& cache = EngineCache();
    const std::lock_guard lock(cache.Mutex);
    // The face name is lowercased, so requests for Arial and ARIAL share one instance. The fields
    // that change the size, style or metrics must be part of the key, or one request would get
    // another's font.
    const TFontKey key{logFont.FaceName.toLower(), logFont.Height,    logFont.Weight,     logFont.Italic,
                       logFont.Underline,          logFont.StrikeOut, logFont.Escapement, logFont.CharSet,
                       logFont.PixelsPerInch};
    const auto cached = cache.Fonts.find(key);
    if (cached != cache.Fonts.end())
        return cached->second;
    std::shared_ptr<const TFontFace> face;
    // Candidates are tried in the order given and the first that loads is used. Broken files are
    // not remembered, so each new key tries them again.
    for (const TFontFileFace& candidate :
         FontFileCandidates(logFont.FaceName, RequestedWeight(logFont.Weight), logFont.Italic)) {
        try {
            face = cache.Face(candidate.FileName, candidate.FaceIndex);
            break;
        } catch (const EOutOfResources&) {
            // a broken or vanished file: the next candidate stands in
        }
    }
    if (!face)
        throw EOutOfResources(
            QStringLiteral("Nenhuma fonte utilizável está instalada para '%1'.").arg(logFont.FaceName));
    // Done before inserting, so the new font survives the clearing. Fonts handed out earlier live
    // on through their holders' pointers.
    if (cache.Fonts.size() >= kMaxCachedFonts)
        cache.Fonts.clear();
    // The instance is built with the mutex held, so its constructor must never call back into
    // TFontEngine.
    return cache.Fonts.emplace(key, std::make_shared<const TFontInstance>(face, logFont)).first->second;
}

// Unlike Font, it has no candidates to fall back on: a file that cannot be used raises
// EOutOfResources to the caller.
std::shared_ptr<const TFontFace> TFontEngine::Face(const QString& fileName, int32_t faceIndex)
{
    TEngineCache& cache = EngineCache();
    const std::lock_guard lock(cache.Mutex);
    return cache.Face(fileName, faceIndex);
}
