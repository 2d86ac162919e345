/*
 * Builds the PDF font dictionaries and the objects that go with them, in two stages. Write adds
 * the companions to the reference table in an order that fixes their numbers, and keeps the font's
 * own dictionary as text for later. While pages are made, RecordCharacters and ShowGlyphs collect
 * the characters and glyphs in use. SaveFont then outputs everything, each companion building its
 * text from those collections, so it has to follow the last text shown. Name, embedding, subset
 * and archive settings must be in place before Write, which reads them to choose the companions
 * and to build the dictionary.
 */
#include "report/pdf/ppPDFFont.h"

#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppTypes.h"
#include "report/pdf/ppPDFEncoding.h"
#include "report/pdf/ppPDFXRef.h"

#include <QStringView>

#include <fribidi.h>

#include <algorithm>
#include <cmath>

namespace {

// ToUnicode entries per bfrange block; readers expect at most 100.
constexpr size_t ppToUnicodeBlock = 100;

QByteArray Number(double aValue)
{
    return TppPDFUtils::FormatValue(aValue);
}

// The standard faces whose glyphs are symbols: their own encoding names
// them, WinAnsiEncoding does not.
bool IsSymbolicStandardFace(const QString& aBaseFont)
{
    return aBaseFont == QLatin1String("ZapfDingbats") || aBaseFont == QLatin1String("Symbol");
}

QByteArray Ref(int32_t aNumber)
{
    return QByteArray::number(aNumber) + " 0 R";
}

// The characters in display order: right-to-left runs reversed, mirrored
// and, for Arabic, in their joined forms; each with the logical character it
// comes from.
std::vector<std::pair<char32_t, char32_t>> VisualOrder(const QString& aText)
{
    // Works on whole code points, so a surrogate pair is one entry and the index map below counts
    // characters, not UTF-16 units.
    const QList<uint> logical = QStringView(aText).toUcs4();
    const auto length = static_cast<FriBidiStrIndex>(logical.size());
    std::vector<FriBidiChar> visual(logical.size() + 1);
    std::vector<FriBidiStrIndex> toLogical(logical.size() + 1);
    // A neutral paragraph direction lets the text itself decide: the library takes it from the
    // first strongly directed character.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    std::vector<std::pair<char32_t, char32_t>> result;
    if (!fribidi_log2vis(reinterpret_cast<const FriBidiChar*>(logical.constData()), length, &direction,
                         visual.data(), nullptr, toLogical.data(), nullptr)) {
        // When the library fails, the text stays in logical order with each character standing for
        // itself, so nothing is lost.
        for (const uint c : logical)
            result.emplace_back(c, c);
        return result;
    }
    // The map gives the logical index of visual position i. Arabic beh at the start of a word is
    // shown as U+FE91 and paired with U+0628, the character to be found when searching.
    for (FriBidiStrIndex i = 0; i < length; ++i)
        result.emplace_back(visual[i], logical[toLogical[i]]);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// TppPDFFont

TppPDFFont::TppPDFFont(const TFont& aFont, TppPDFFontType aFontType, TppPDFXref& aXref)
    : FFont(std::make_unique<TFont>()), FFontType(aFontType), FPDFXRef(aXref)
{
    // The font works from its own copy, and the instance has to be taken after the copy is filled.
    FFont->Assign(const_cast<TFont*>(&aFont));
    FInstance = FFont->Instance();
}

// FEncoding and the entries of FParts are borrowed pointers: AddObject took ownership of those
// objects, so they must not be deleted here.
TppPDFFont::~TppPDFFont() = default;

// Scales by 1000 over the face's em and rounds to the nearest integer: 1229 units at an em of 2048
// give 600. The lower bound of 1 keeps an em of zero from dividing by zero.
int32_t TppPDFFont::Units1000(int32_t aFontUnits) const
{
    const int32_t unitsPerEm = std::max(Face().Metrics().UnitsPerEm, 1);
    return static_cast<int32_t>(std::lround(aFontUnits * 1000.0 / unitsPerEm));
}

QByteArray TppPDFFont::Compress(const QByteArray& aData) const
{
    return FPDFXRef.GetCompressor().Compress(aData, FCompressionLevel);
}

// Creates a companion, gives it to the reference table, which owns it, and lists it for SaveFont.
// The position of the call among the other AddObject calls decides the companion's number.
template <class T> T* TppPDFFont::AddPart()
{
    T* part = FPDFXRef.AddObject(std::make_unique<T>(*this));
    FParts.push_back(part);
    return part;
}

// Adds the companions in the order the dictionaries count on, since they refer to each other by
// fixed distances from their own number. Adding another object between two of these calls would
// make those references point at the wrong objects.
void TppPDFFont::Write(TStream* aOutputStream, int32_t aReferenceNumber)
{
    TppPDFObject::Write(aOutputStream, aReferenceNumber);
    switch (FFontType) {
    case pfType1:
        FEncoding =
            FPDFXRef.AddObject(std::make_unique<TppPDFEncoding>(FFont->GetCharset(), IsSymbolicStandardFace(FFontName)));
        break;
    case pfTrueType:
        FEncoding = FPDFXRef.AddObject(std::make_unique<TppPDFEncoding>(FFont->GetCharset()));
        FParts.push_back(FPDFXRef.AddObject(std::make_unique<TppPDFFontDescriptor>(*this, false)));
        AddPart<TppPDFFontWidths>();
        if (FIsEmbedded)
            AddPart<TppPDFFontFile>();
        break;
    // With the font at N, the ToUnicode map is N+1, the CID font N+2, the descriptor N+3, the
    // widths N+4, the font file N+5 and the CID set N+6. GetUseSubset is true only for an embedded
    // font, so a CID set implies that N+5 is taken.
    case pfType0:
        AddPart<TppPDFToUnicode>();
        AddPart<TppPDFCIDFont>();
        FParts.push_back(FPDFXRef.AddObject(std::make_unique<TppPDFFontDescriptor>(*this, GetUseSubset())));
        AddPart<TppPDFFontWidths>();
        if (FIsEmbedded)
            AddPart<TppPDFFontFile>();
        if (GetUseSubset())
            AddPart<TppPDFCIDSet>();
        break;
    case pfCID:
        break;
    }
    // A non-Western code page's glyph names do not all say which character
    // they show (/mu is read as the micro sign, /Omega as the ohm sign): the
    // map says it, so the text can be found and copied as typed.
    const bool simple = FFontType == pfTrueType || FFontType == pfType1;
    // This map follows the fixed companions, so its number varies (N+4 or N+5 for TrueType, N+2
    // for Type 1) and is passed on instead of being computed. CodePage gives the right answer only
    // now that FEncoding is set.
    const int32_t toUnicode = simple && CodePage() != 1252 ? AddPart<TppPDFToUnicode>()->GetReferenceNumber() : 0;
    const bool symbolic = FInstance->TextMetric().tmCharSet == SYMBOL_CHARSET;
    FText = DictionaryText(FFontType, aReferenceNumber, FFontName, !(FArchive && symbolic),
                           SimpleCharRange(FInstance->TextMetric()), toUnicode);
}

// Reduces the metrics' range to single-byte codes. A symbol face with 0xF020 to 0xF0FF gives 32 to
// 255; a text face with 0x20 to 0xFFFC also ends at 255. DictionaryText, the widths and the
// ToUnicode map all depend on this same range.
std::pair<int32_t, int32_t> TppPDFFont::SimpleCharRange(const TTextMetric& aTextMetric)
{
    constexpr int32_t symbolPage = 0xF000;
    int32_t first = aTextMetric.tmFirstChar;
    int32_t last = aTextMetric.tmLastChar;
    if (aTextMetric.tmCharSet == SYMBOL_CHARSET && first >= symbolPage && first <= symbolPage + 0xFF) {
        first -= symbolPage;
        last -= symbolPage;
    }
    last = std::min(last, 255);
    // A first character above the capped last one is pulled down to it, so a face starting at
    // 0x400 yields 255 to 255 and not an inverted range.
    return {std::min(first, last), last};
}

// Builds the text from its arguments alone; companions are named by their distance from aNumber,
// which must match the order in Write. The character range is used for TrueType only. Write passes
// no aToUnicode for Type 0, whose branch already names its map, so the key does not appear twice.
QByteArray TppPDFFont::DictionaryText(TppPDFFontType aFontType, int32_t aNumber, const QString& aFontName,
                                      bool aNamesEncoding, std::pair<int32_t, int32_t> aCharRange, int32_t aToUnicode)
{
    const QByteArray name = TppPDFUtils::AnsiBytes(aFontName);
    QByteArray text = QByteArray::number(aNumber) + " 0 obj\r\n<< /Type /Font\r\n";
    switch (aFontType) {
    case pfTrueType:
        text += "/Subtype /TrueType\r\n/Name /" + name + "\r\n/BaseFont /" + name + "\r\n";
        text += "/FirstChar " + QByteArray::number(aCharRange.first) + "\r\n/LastChar " +
                QByteArray::number(aCharRange.second) + "\r\n";
        text += "/FontDescriptor " + Ref(aNumber + 2) + "\r\n/Widths " + Ref(aNumber + 3) + "\r\n";
        if (aNamesEncoding)
            text += "/Encoding " + Ref(aNumber + 1) + "\r\n";
        break;
    case pfType1:
        text += "/Subtype /Type1\r\n/Name /" + name + "\r\n/BaseFont /" + name + "\r\n/Encoding " + Ref(aNumber + 1) +
                "\r\n";
        break;
    case pfType0:
        text += "/Subtype /Type0\r\n/BaseFont /" + name + "-WinCharSetFFFF\r\n/Encoding /Identity-H\r\n";
        text += "/DescendantFonts [" + Ref(aNumber + 2) + "]\r\n/ToUnicode " + Ref(aNumber + 1) + "\r\n";
        break;
    case pfCID:
        return CIDFontText(aNumber, aFontName, false);
    }
    if (aToUnicode)
        text += "/ToUnicode " + Ref(aToUnicode) + "\r\n";
    return text + ">>\r\nendobj\r\n";
}

// The descriptor and widths are the next two objects after this one. Glyphs without an entry in
// the widths array fall back to the default width of 1000. The identity map belongs to the
// TrueType kind alone, where codes are glyph ids.
QByteArray TppPDFFont::CIDFontText(int32_t aNumber, const QString& aFontName, bool aCffOutlines)
{
    QByteArray text = QByteArray::number(aNumber) + " 0 obj\r\n<< /Type /Font\r\n";
    text += aCffOutlines ? "/Subtype /CIDFontType0\r\n" : "/Subtype /CIDFontType2\r\n";
    text += "/BaseFont /" + TppPDFUtils::AnsiBytes(aFontName) + "\r\n";
    text += "/CIDSystemInfo <<\r\n/Registry (Adobe)\r\n/Ordering (WinCharSetFFFF)\r\n/Supplement 0 >>\r\n";
    text += "/FontDescriptor " + Ref(aNumber + 1) + "\r\n/W " + Ref(aNumber + 2) + "\r\n/DW 1000\r\n";
    if (!aCffOutlines)
        text += "/CIDToGIDMap /Identity\r\n";
    return text + ">>\r\nendobj\r\n";
}

// Outputs the text Write prepared, then the companions in list order with the widths held back,
// and the encoding last. The references were fixed in Write, so this order affects only where the
// objects lie in the output.
void TppPDFFont::SaveFont()
{
    SaveText(FText);
    // The widths come after the descriptor's font file and CID set.
    TppPDFFontPart* widths = nullptr;
    for (TppPDFObject* part : FParts) {
        if (auto* found = dynamic_cast<TppPDFFontWidths*>(part))
            widths = found;
        else
            static_cast<TppPDFFontPart*>(part)->Save();
    }
    if (widths)
        widths->Save();
    if (FEncoding)
        FEncoding->SaveEncoding();
}

// Without an encoding object the answer is 1252. That holds for Type 0 fonts and for a simple font
// before Write, so characters recorded earlier than that would be coded by the wrong page.
int32_t TppPDFFont::CodePage() const
{
    return FEncoding ? FEncoding->CodePage() : 1252;
}

// Collects a simple font's codes and characters. Empty text counts as recorded and returns at
// once.
void TppPDFFont::RecordCharacters(const QString& aText)
{
    // A text's characters are mostly recorded already: it is converted
    // only when one is not, or may have another code.
    const int32_t codePage = CodePage();
    const bool recorded = std::all_of(aText.begin(), aText.end(), [&](QChar aChar) {
        const char16_t c = aChar.unicode();
        // Looking a character up by its own value works only where value and code agree. The euro
        // sign, U+20AC, has code 0x80 in Windows-1252 and so needs the conversion below. The order
        // matters too: the bitset has 256 entries and its index is not checked.
        return (c < 0x80 || (codePage == 1252 && TppPDFUtils::IsOwnAnsiCode(c))) && FRecordedCodes[c];
    });
    if (recorded)
        return;
    for (const char byte : EncodeSingleByte(aText, codePage)) {
        // Char may be signed: without the cast, byte 0xE9 would become a negative index.
        const auto code = static_cast<uint8_t>(byte);
        if (FRecordedCodes[code])
            continue;
        FRecordedCodes[code] = true;
        // Stores what the code decodes to, not the character in the text, so the set matches what
        // the code stands for in the font's code page.
        for (const QChar c : DecodeSingleByte(QByteArray(1, byte), codePage))
            FCharacters.insert(c.unicode());
    }
}

// Maps text to glyphs and records those found for the widths, map and font file. Glyph 0 is
// returned but not recorded, which lets the caller see that the face lacks the character.
std::vector<TppPDFFont::TShownCharacter> TppPDFFont::ShowGlyphs(const QString& aText)
{
    std::vector<TShownCharacter> glyphs;
    auto show = [&](char32_t aShown, char32_t aMeant) {
        // The glyph is looked up for the shown form but recorded with the meant character, so
        // extracted text holds the ordinary letter and not its joined form. A glyph already
        // recorded keeps its first text.
        const uint32_t glyph = Face().GlyphIndex(aShown);
        glyphs.push_back({glyph, aShown, aMeant});
        if (glyph != 0)
            RecordGlyph(glyph, QString::fromUcs4(&aMeant, 1));
    };
    if (TppPDFUtils::IsBidiText(aText)) {
        for (const auto& [shown, meant] : VisualOrder(aText))
            show(shown, meant);
    } else {
        for (const char32_t c : QStringView(aText).toUcs4())
            show(c, c);
    }
    return glyphs;
}

// ---------------------------------------------------------------------------
// Companions

QByteArray TppPDFCIDFont::BuildText()
{
    return TppPDFFont::CIDFontText(GetReferenceNumber(), FFont.GetFontName(), FFont.CffOutlines());
}

uint32_t TppPDFFontDescriptor::Flags(const TTextMetric& aTextMetric)
{
    const uint8_t pitch = aTextMetric.tmPitchAndFamily;
    const bool symbol = aTextMetric.tmCharSet == SYMBOL_CHARSET;
    uint32_t flags = 0;
    // TMPF_FIXED_PITCH is set for variable-pitch fonts despite its name, hence the negation.
    if (!(pitch & TMPF_FIXED_PITCH))
        flags += 1;
    if (pitch & 0x10)
        flags += 2;
    // Exactly one of symbolic (4) and nonsymbolic (32) is set. An italic, variable-pitch text face
    // with 0x17 in tmPitchAndFamily gets 2 + 32 + 64 = 98.
    flags += symbol ? 4 : 32;
    if (pitch & 0x40)
        flags += 8;
    if (aTextMetric.tmItalic)
        flags += 64;
    return flags;
}

QByteArray TppPDFFontDescriptor::BuildText()
{
    const TFontOutlineMetric& metrics = FFont.Face().Metrics();
    const int32_t ascent = FFont.Units1000(metrics.WinAscent);
    // A positive distance below the baseline, negated where it is written: 434 units at an em of
    // 2048 become 212 and appear as -212.
    const int32_t descent = FFont.Units1000(metrics.WinDescent);
    const int32_t maxWidth = FFont.Units1000(metrics.MaxAdvanceWidth);
    const int32_t number = GetReferenceNumber();
    QByteArray text = Header() + "\r\n<< /Type /FontDescriptor\r\n";
    text += "/FontName /" + TppPDFUtils::AnsiBytes(FFont.GetFontName()) + "\r\n";
    text += "/Ascent " + Number(ascent) + "\r\n/CapHeight " + Number(ascent) + "\r\n";
    text += "/Descent " + Number(-descent) + "\r\n";
    text += "/Flags " + QByteArray::number(Flags(FFont.Instance().TextMetric())) + "\r\n";
    text += "/FontBBox [ " + Number(-250) + ' ' + Number(-descent) + ' ' + Number(maxWidth) + ' ' + Number(ascent) +
            " ]\r\n";
    text += "/ItalicAngle 0\r\n/StemV 0\r\n";
    // Both font kinds place the font file two numbers after the descriptor: N+2 to N+4 for
    // TrueType, N+3 to N+5 for Type 0. The key tells readers which format the program has.
    if (FFont.GetIsEmbedded())
        text += (FFont.CffOutlines() ? "/FontFile3 " : "/FontFile2 ") + Ref(number + 2) + "\r\n";
    if (FCreateCIDSet)
        text += "/CIDSet " + Ref(number + 3) + "\r\n";
    return text + ">>\r\nendobj\r\n";
}

QByteArray TppPDFFontWidths::BuildText()
{
    const TFontFace& face = FFont.Face();
    QByteArray text = Header() + "\r\n";
    if (FFont.GetFontType() == pfType0) {
        text += "[ ";
        // Each glyph gets its own group of one width, as in "36 [667]", so gaps between codes need
        // no filler. The codes must be those the text uses, hence GlyphCode and not the glyph id
        // itself.
        for (const auto& [glyph, characters] : FFont.GetGlyphs())
            text += QByteArray::number(FFont.GlyphCode(glyph)) + " [" +
                    QByteArray::number(FFont.Units1000(face.GlyphAdvanceUnits(glyph))) + "]\r\n";
        return text + "]\r\nendobj\r\n";
    }
    QByteArray widths;
    // One width is written per code of the range, which keeps the array as long as the
    // dictionary's FirstChar and LastChar promise.
    const auto [first, last] = TppPDFFont::SimpleCharRange(FFont.Instance().TextMetric());
    for (int32_t code = first; code <= last; ++code) {
        // A code reaches its glyph through the code page: in Windows-1252, code 0x80 is measured
        // as the euro sign and not as U+0080.
        const QString character = DecodeSingleByte(QByteArray(1, static_cast<char>(code)), FFont.CodePage());
        widths += Number(FFont.Units1000(face.GlyphAdvanceUnits(face.GlyphIndex(character[0].unicode())))) + ' ';
    }
    return text + "[\r\n" + widths + "\r\n]\r\nendobj\r\n";
}

QByteArray TppPDFToUnicode::CMap(int32_t aNumber, const std::map<uint32_t, QString>& aGlyphs, bool aSingleByte)
{
    // Code 0x41 is written as 41 for a simple font and as 0041 for a Type 0 font. The codespace
    // range uses the same function, so its upper end is FF or FFFF to match.
    auto code = [aSingleByte](uint32_t aCode) { return aSingleByte ? TppPDFUtils::Hex4(aCode).right(2) : TppPDFUtils::Hex4(aCode); };
    QByteArray text = "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n";
    text += "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n";
    text += "/CMapType 2 def\r\n/CMapName/R" + QByteArray::number(aNumber) + " def\r\n";
    text += "1 begincodespacerange\r\n<" + code(0) + "><" + code(0xFFFF) + ">\r\nendcodespacerange\r\n";
    auto entry = aGlyphs.begin();
    while (entry != aGlyphs.end()) {
        // Splits the entries into full blocks and a remainder: 250 entries make blocks of 100, 100
        // and 50. An empty map writes no block.
        const size_t count = std::min<size_t>(ppToUnicodeBlock, std::distance(entry, aGlyphs.end()));
        text += QByteArray::number(static_cast<qulonglong>(count)) + " beginbfrange\r\n";
        for (size_t i = 0; i < count; ++i, ++entry)
            text += '<' + code(entry->first) + "><" + code(entry->first) + "><" + TppPDFUtils::Utf16Hex(entry->second) + ">\r\n";
        text += "endbfrange\r\n";
    }
    return text + "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
}

std::map<uint32_t, QString> TppPDFToUnicode::SimpleCodes(const TTextMetric& aTextMetric, int32_t aCodePage)
{
    std::map<uint32_t, QString> codes;
    const auto [first, last] = TppPDFFont::SimpleCharRange(aTextMetric);
    for (int32_t code = first; code <= last; ++code) {
        const QString character = DecodeSingleByte(QByteArray(1, static_cast<char>(code)), aCodePage);
        // U+FFFD marks a code the page leaves undefined; such a code is left out of the map.
        if (character.size() == 1 && character[0] != QChar(0xFFFD))
            codes.emplace(uint32_t(code), character);
    }
    return codes;
}

QByteArray TppPDFToUnicode::BuildText()
{
    const bool simple = FFont.GetFontType() != pfType0;
    std::map<uint32_t, QString> codes;
    if (simple) {
        codes = SimpleCodes(FFont.Instance().TextMetric(), FFont.CodePage());
    } else {
        for (const auto& [glyph, text] : FFont.GetGlyphs())
            if (!text.isEmpty())
                codes.emplace(FFont.GlyphCode(glyph), text);
    }
    const QByteArray cmap = CMap(GetReferenceNumber(), codes, simple);
    return StreamText("<<\r\n", FFont.Compress(cmap));
}

// Glyphs 0, 3 and 10 need two bytes: 0x80 and 0x10 combine to 0x90 in the first, and glyph 10 sets
// 0x20 in the second. An empty list yields one zero byte, and repeated glyphs change nothing.
QByteArray TppPDFCIDSet::Bits(const std::vector<uint32_t>& aGlyphs)
{
    const uint32_t highest = aGlyphs.empty() ? 0 : *std::max_element(aGlyphs.begin(), aGlyphs.end());
    QByteArray bits(static_cast<qsizetype>(highest / 8 + 1), '\0');
    for (const uint32_t glyph : aGlyphs)
        bits[glyph / 8] = static_cast<char>(bits[glyph / 8] | (0x80 >> (glyph % 8)));
    return bits;
}

QByteArray TppPDFCIDSet::BuildText()
{
    // .notdef is always in the program.
    std::vector<uint32_t> glyphs{0};
    for (const auto& [glyph, characters] : FFont.GetGlyphs())
        glyphs.push_back(FFont.GlyphCode(glyph));
    return StreamText("<<\r\n", FFont.Compress(Bits(glyphs)));
}

QByteArray TppPDFFontFile::BuildText()
{
    const TFontFace& face = FFont.Face();
    QByteArray program;
    // Simple fonts bring their characters and Type 0 fonts their glyphs; both loops feed the same
    // two lists. The characters go along with the glyphs so that the subset can keep their cmap
    // entries.
    if (FFont.GetUseSubset()) {
        std::vector<uint32_t> glyphs;
        std::vector<char32_t> characters;
        for (const char16_t c : FFont.GetCharacters()) {
            characters.push_back(c);
            glyphs.push_back(face.GlyphIndex(c));
        }
        for (const auto& [glyph, text] : FFont.GetGlyphs()) {
            glyphs.push_back(glyph);
            for (const char32_t c : QStringView(text).toUcs4())
                characters.push_back(c);
        }
        try {
            TFontSubset subset = face.Subset(glyphs, true, characters);
            program = FFont.CffOutlines() ? std::move(subset.CffTable) : std::move(subset.FontBytes);
        } catch (const EOutOfResources& e) {
            // Callers get the report's own exception type, with the original message kept.
            throw EFolioforgeError(e.Message());
        }
    } else {
        program = FFont.CffOutlines() ? face.TableData(FontTag("CFF ")) : face.FaceBytes();
    }
    if (FFont.CffOutlines())
        return StreamText("<< /Subtype /CIDFontType0C\r\n", FFont.Compress(program));
    // Length1 is the size of the program before compression, so it is taken from the program and
    // not from the stream data.
    return StreamText("<< /Length1 " + QByteArray::number(program.size()) + "\r\n",
                      FFont.Compress(program));
}
