#pragma once
// The font engine: every text the system measures or draws goes through it.
// Fonts are requested as Windows describes them (a LOGFONT) and measured as
// Windows GDI measures TrueType fonts: integer pixel metrics from the OS/2,
// hhea and hdmx tables, and one rounded advance per glyph with no kerning or
// ligatures. A text becomes a glyph run (glyph ids at integer x positions, plus
// the font file) that canvases draw and the PDF writer embeds as it stands, so
// what was measured is what is drawn on every device.
//
// Faces and font instances are immutable once made and shared between
// threads; the engine's caches are locked, so the page-generation worker can
// measure while the screen draws.

#include "platform/graphics/FontMap.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <memory>
#include <vector>

struct FT_FaceRec_;
struct hb_face_t;
struct hb_font_t;

constexpr uint8_t ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128,
                  HANGEUL_CHARSET = 129, JOHAB_CHARSET = 130, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136,
                  GREEK_CHARSET = 161, TURKISH_CHARSET = 162, VIETNAMESE_CHARSET = 163, HEBREW_CHARSET = 177,
                  ARABIC_CHARSET = 178, BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204, THAI_CHARSET = 222,
                  EASTEUROPE_CHARSET = 238, OEM_CHARSET = 255;

constexpr int32_t FW_DONTCARE = 0, FW_NORMAL = 400, FW_SEMIBOLD = 600, FW_BOLD = 700;

// tmPitchAndFamily bits. TMPF_FIXED_PITCH set means a VARIABLE-pitch font, as
// Windows has always had it.
constexpr uint8_t TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04, TMPF_DEVICE = 0x08;
constexpr uint8_t FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40,
                  FF_DECORATIVE = 0x50;

// A font request. Height follows the Windows sign rule: negative is the
// character (em) height in pixels, positive the cell height (ascent plus
// descent), 0 the default of 12 pixels em height. Escapement (tenths of a
// degree) is carried for the canvas; it does not change the measurements.
struct TLogFont {
    QString FaceName{};
    int32_t Height = 0;
    int32_t Weight = FW_DONTCARE; // 0..1000, 0 = normal
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int32_t Escapement = 0;
    uint8_t CharSet = DEFAULT_CHARSET;
    int32_t PixelsPerInch = 96; // reported as the digitized aspect
};

// GetTextMetrics' answer, in pixels.
struct TTextMetric {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    int32_t tmOverhang = 0;
    int32_t tmDigitizedAspectX = 0;
    int32_t tmDigitizedAspectY = 0;
    char16_t tmFirstChar = 0;
    char16_t tmLastChar = 0;
    char16_t tmDefaultChar = 0;
    char16_t tmBreakChar = 0;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 0;
};

// PDF font descriptor flags.
constexpr uint32_t pdfFixedPitch = 1u << 0, pdfSerif = 1u << 1, pdfSymbolic = 1u << 2, pdfScript = 1u << 3,
                   pdfNonsymbolic = 1u << 5, pdfItalic = 1u << 6;

// The size-independent metrics of a face, in font units (y up, descenders
// negative except WinDescent, which counts down as in the OS/2 table), for the
// PDF writer and for scaling underline and strike-out lines.
struct TFontOutlineMetric {
    QString FamilyName;
    QString StyleName;
    QString PostScriptName;
    int32_t UnitsPerEm = 0;
    int32_t GlyphCount = 0;
    int32_t WinAscent = 0;
    int32_t WinDescent = 0;
    int32_t TypoAscender = 0;
    int32_t TypoDescender = 0;
    int32_t TypoLineGap = 0;
    int32_t HheaAscender = 0;
    int32_t HheaDescender = 0;
    int32_t HheaLineGap = 0;
    int32_t CapHeight = 0;
    int32_t XHeight = 0;
    int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    double ItalicAngle = 0; // degrees, negative leaning right
    int32_t UnderlinePosition = 0;
    int32_t UnderlineThickness = 0;
    int32_t StrikeoutPosition = 0;
    int32_t StrikeoutSize = 0;
    int32_t AvgCharWidth = 0;
    int32_t MaxAdvanceWidth = 0;
    uint16_t WeightClass = FW_NORMAL;
    uint16_t FsType = 0;
    uint16_t FsSelection = 0;
    std::array<uint8_t, 10> Panose{};
    uint32_t CodePageRange1 = 0;
    uint8_t Family = FF_DONTCARE; // FF_* from the PANOSE or the OS/2 family class
    bool FixedPitch = false;
    bool Italic = false;
    bool Symbol = false;           // has a Microsoft symbol cmap
    bool TrueTypeOutlines = false; // glyf outlines (not CFF)
    bool CffOutlines = false;      // PostScript outlines in a CFF table
    bool CidKeyed = false;         // the CFF table is keyed by character ids, not names
    char16_t FirstChar = 0;        // first and last character of the cmap in the BMP
    char16_t LastChar = 0;
    char16_t DefaultChar = 0; // OS/2 usDefaultChar and usBreakChar, 0 when absent
    char16_t BreakChar = 0;
    uint32_t PdfFlags = 0;
};

struct TUnicodeRange {
    char32_t First = 0;
    char32_t Last = 0; // inclusive
};

struct TFontSubset {
    QByteArray FontBytes;
    // The subset's CFF table, for a face of CFF outlines: the program a
    // document embeds.
    QByteArray CffTable;
    std::map<uint32_t, uint32_t> GlyphMap; // requested glyph id -> glyph id in the subset
};

// One face of a font file, loaded whole into memory. Immutable.
class TFontFace {
public:
    // Loads face faceIndex of the font bytes; fileName only names it. Raises
    // EOutOfResources when the bytes are no TrueType or OpenType face.
    TFontFace(QByteArray fileBytes, int32_t faceIndex, QString fileName);
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    // Reads and loads a font file (EOutOfResources when unreadable or corrupt).
    static std::shared_ptr<const TFontFace> Load(const QString& fileName, int32_t faceIndex);

    const QString& FileName() const { return FFileName; }
    int32_t FaceIndex() const { return FFaceIndex; }
    const TFontOutlineMetric& Metrics() const { return FMetrics; }
    // The whole file, a collection included.
    const QByteArray& FileBytes() const { return FFileBytes; }
    // This face alone as a font file: the file itself, or for a face of a
    // collection its tables under a table directory of their own. This is
    // what a QRawFont loads, as Qt cannot pick a face of a collection.
    const QByteArray& FaceBytes() const { return FFaceBytes; }
    // A table by tag (GetFontData); empty when the face has no such table.
    QByteArray TableData(uint32_t tag) const;

    // The glyph the cmap gives a character, 0 (.notdef) when it has none.
    // Symbol fonts also answer for U+0020..U+00FF at U+F020..U+F0FF.
    uint32_t GlyphIndex(char32_t codePoint) const;
    // For each glyph the lowest character the cmap maps to it, 0 for a glyph
    // no character reaches (the reverse of GlyphIndex).
    std::u32string CharactersOfGlyphs(const std::vector<uint32_t>& glyphs) const;
    // GetGlyphIndices: one glyph per character (a surrogate pair is one),
    // missing characters as 0xFFFF when marked, else as 0.
    std::vector<uint16_t> GlyphIndices(const QString& text, bool markMissing) const;
    // The character id the CFF table gives a glyph in a CID-keyed face;
    // the glyph id itself in any other face.
    uint32_t GlyphCid(uint32_t glyph) const;
    // The advance width of a glyph in font units (hmtx); .notdef's for ids
    // past the end.
    int32_t GlyphAdvanceUnits(uint32_t glyph) const;
    // The hdmx widths of every glyph at a pixel size, or null without a record.
    const uint8_t* HdmxWidths(int32_t pixelSize) const;
    // The characters the cmap covers, as ascending ranges.
    std::vector<TUnicodeRange> UnicodeRanges() const;
    // A font holding only the given glyphs (and .notdef and the components
    // they use), through hb-subset; retainGlyphIds keeps the original ids.
    // The cmap keeps the entries of the given characters, so a reader that
    // maps character codes through it still finds their glyphs.
    // EOutOfResources when the subsetter fails.
    TFontSubset Subset(const std::vector<uint32_t>& glyphs, bool retainGlyphIds,
                       const std::vector<char32_t>& characters = {}) const;

private:
    friend class TFontInstance; // shapes with the HarfBuzz font

    void ReadTables();
    void ReadGlyphCids(FT_FaceRec_* face);
    void ReadHdmx();
    void ReadCharacterRange();
    QByteArray StandaloneFaceBytes() const;

    QString FFileName;
    int32_t FFaceIndex;
    QByteArray FFileBytes;
    QByteArray FFaceBytes;
    TFontOutlineMetric FMetrics;
    std::unique_ptr<hb_face_t, void (*)(hb_face_t*)> FHbFace;
    std::unique_ptr<hb_font_t, void (*)(hb_font_t*)> FHbFont;
    std::vector<int32_t> FAdvanceUnits;
    std::vector<uint32_t> FGlyphCids; // a CID-keyed face's id of each glyph
    QByteArray FHdmx;
    std::map<int32_t, int32_t> FHdmxRecords; // pixel size -> offset of its widths in FHdmx
};

struct TShapeOptions {
    bool Ligatures = false;
    bool Kerning = false;
};

class TFontInstance;

// The glyph of another face that stands in for a character a face lacks.
struct TFallbackGlyph {
    std::shared_ptr<const TFontInstance> Font; // null when none stands in
    uint32_t Glyph = 0;
    // The glyph is the replacement character U+FFFD: no installed face has
    // the character itself.
    bool Replacement = false;
};

// A text as positioned glyphs on one baseline: glyph i is drawn with its
// origin at Positions[i] pixels right of the run's start. Clusters[i] is the
// 0-based UTF-16 index of the first character the glyph stands for.
struct TGlyphRun {
    std::shared_ptr<const TFontInstance> Font;
    // Where a glyph comes from a face standing in for a character Font
    // lacks, that face's font (null for Font's own glyphs); empty when every
    // glyph is Font's.
    std::vector<std::shared_ptr<const TFontInstance>> GlyphFonts;
    const TFontInstance& GlyphFont(size_t i) const;
    QString FileName;
    int32_t FaceIndex = 0;
    int32_t PixelSize = 0; // ppem: the pixel size to load the face at
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
    std::vector<uint32_t> Glyphs;
    std::vector<int32_t> Positions;
    std::vector<int32_t> Advances;
    std::vector<int32_t> Clusters;
    int32_t Width = 0;
};

struct TTextExtent {
    int32_t Width = 0;
    int32_t Height = 0;
};

// A face at a size with the rest of a request: what a selected HFONT is.
// Instances live in shared pointers (TFontEngine::Font or std::make_shared),
// as every glyph run holds on to its font.
class TFontInstance : public std::enable_shared_from_this<TFontInstance> {
public:
    TFontInstance(std::shared_ptr<const TFontFace> face, const TLogFont& logFont);

    const TLogFont& LogFont() const { return FLogFont; }
    const TFontFace& Face() const { return *FFace; }
    const std::shared_ptr<const TFontFace>& SharedFace() const { return FFace; }
    // The em size in pixels the face is scaled to.
    int32_t PixelSize() const { return FPixelSize; }
    // The face lacks the requested style: the canvas emboldens or slants the
    // outlines itself. Measurements are those of the face as it is.
    bool SyntheticBold() const { return FSyntheticBold; }
    bool SyntheticItalic() const { return FSyntheticItalic; }
    const TTextMetric& TextMetric() const { return FTextMetric; }

    // Font units to pixels at this size, rounded half away from zero.
    int32_t Scale(int32_t fontUnits) const;
    // A glyph's advance in whole pixels: the hdmx width when the face has one
    // for this size, else the hmtx advance scaled and rounded.
    int32_t GlyphAdvance(uint32_t glyph) const;

    // The glyph an installed face shows a character this face lacks with,
    // at this size and style, as desktop programs fall back: fontconfig's
    // closest face that has the character, else the replacement character of
    // a face that has that. None for a character the face has, one that no
    // glyph shows (controls, format characters, a lone surrogate) and when
    // no face has either. A variation selector belongs to the character
    // before it: no face stands in for it alone.
    TFallbackGlyph FallbackGlyph(char32_t codePoint) const;

    // The text's glyphs. By default one glyph per character straight from the
    // cmap with its own rounded advance, as GDI lays out text; options turn
    // on HarfBuzz shaping with ligatures and/or kerning. A character the face
    // lacks takes its FallbackGlyph and that glyph's advance, .notdef only
    // where none stands in; a variation selector it lacks takes neither a
    // glyph nor a width.
    TGlyphRun GlyphRun(const QString& text, const TShapeOptions& options = {}) const;
    // One advance per UTF-16 character (GetCharacterPlacement's widths): a
    // character a glyph stands for carries its advance, the low half of a
    // surrogate pair and characters merged into a ligature carry 0.
    std::vector<int32_t> CharAdvances(const QString& text, const TShapeOptions& options = {}) const;
    // One character's advance as CharAdvances gives it unshaped: a layout
    // that walks a long text measures as it goes, with no list of advances.
    int32_t CharAdvance(char32_t codePoint) const;
    int32_t TextWidth(const QString& text, const TShapeOptions& options = {}) const;
    // GetTextExtentPoint: the width of the text and tmHeight.
    TTextExtent TextExtent(const QString& text, const TShapeOptions& options = {}) const;

private:
    void ComputeTextMetric();
    // The character's cmap glyph and its GlyphAdvance.
    uint32_t CharGlyph(char32_t codePoint) const;

    std::shared_ptr<const TFontFace> FFace;
    TLogFont FLogFont;
    int32_t FPixelSize = 0;
    bool FSyntheticBold = false;
    bool FSyntheticItalic = false;
    const uint8_t* FHdmxWidths = nullptr;
    // The glyphs and advances of the first 256 characters, which nearly
    // every measured text is made of: measuring them needs no cmap look-up.
    std::array<uint32_t, 256> FLatinGlyphs{};
    std::array<int32_t, 256> FLatinAdvances{};
    // Those the face lacks and that a glyph of another face may show.
    std::bitset<256> FLatinFallbacks;
    TTextMetric FTextMetric;
};

// The shared caches of faces and font instances.
class TFontEngine {
public:
    // The font for a request: the face name mapped and matched (see FontMap),
    // the first candidate that loads taken. A face that cannot be found or
    // loaded falls back; EOutOfResources only when no usable font is installed.
    static std::shared_ptr<const TFontInstance> Font(const TLogFont& logFont);
    // A face of a font file, loaded once (EOutOfResources when it cannot be).
    static std::shared_ptr<const TFontFace> Face(const QString& fileName, int32_t faceIndex);
};

// A table tag from its four characters: FontTag("head").
constexpr uint32_t FontTag(const char (&name)[5])
{
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
           (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}
