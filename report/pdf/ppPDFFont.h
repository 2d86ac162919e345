#pragma once
// One PDF font per PDF name (family and style) and, for a simple font, code
// page, and its companion objects. The numbers follow the font's own N in a
// fixed order, which the dictionaries rely on:
//   TrueType: N font, N+1 encoding, N+2 descriptor, N+3 widths,
//             N+4 font file (embedded only), then ToUnicode (non-Western
//             code pages only)
//   Type 0:   N font, N+1 ToUnicode, N+2 CID font, N+3 descriptor,
//             N+4 widths, N+5 font file, N+6 CID set (subset only)
//   Type 1:   N font, N+1 encoding, then ToUnicode (as for TrueType)
// A font collects what the pages show with it and writes everything at the
// end of the job, when the set of characters and glyphs is complete. Metrics
// are those of the first use, at an em of 1000.

#include "platform/graphics/FontEngine.h"
#include "report/pdf/ppPDFFontManager.h"
#include "report/pdf/ppPDFObject.h"

#include <QString>

#include <bitset>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TFont;
class TppPDFXref;
class TppPDFEncoding;
class TppPDFFontPart;

class TppPDFFont : public TppPDFObject {
public:
    TppPDFFont(const TFont& aFont, TppPDFFontType aFontType, TppPDFXref& aXref);
    ~TppPDFFont() override;

    // The dictionary text and, for the kinds that have them, the companions.
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;
    // The font and its companions, each at the end of the output.
    void SaveFont();

    // A simple font's characters.
    void RecordCharacters(const QString& aText);
    // A character of a Type 0 font's text as shown (mirrored or joined in a
    // right-to-left run), the character meant and the face's glyph for it,
    // 0 when the face lacks it.
    struct TShownCharacter {
        uint32_t Glyph;
        char32_t Shown;
        char32_t Meant;
    };
    // The characters of a Type 0 font's text in visual order (right-to-left
    // runs reordered); the glyphs the face has are recorded with the
    // characters each stands for.
    std::vector<TShownCharacter> ShowGlyphs(const QString& aText);
    // A glyph shown with the text it stands for.
    void RecordGlyph(uint32_t aGlyph, const QString& aText) { FGlyphs.emplace(aGlyph, aText); }

    const TFont& GetFont() const { return *FFont; }
    TppPDFFontType GetFontType() const { return FFontType; }
    const QString& GetFontName() const { return FFontName; }
    void SetFontName(const QString& aValue) { FFontName = aValue; }
    // The name pages and forms refer to the font by: its PDF name, but for
    // one face in a second code page, which is another font of that name.
    const QString& GetResourceName() const { return FResourceName.isEmpty() ? FFontName : FResourceName; }
    void SetResourceName(const QString& aValue) { FResourceName = aValue; }
    const QString& GetRawFontName() const { return FRawFontName; }
    void SetRawFontName(const QString& aValue) { FRawFontName = aValue; }
    bool GetIsEmbedded() const { return FIsEmbedded; }
    void SetIsEmbedded(bool aValue) { FIsEmbedded = aValue; }
    bool GetUseSubset() const { return FIsEmbedded && FUseSubset; }
    void SetUseSubset(bool aValue) { FUseSubset = aValue; }
    // An archive (PDF/A) names no encoding for a symbolic TrueType face:
    // its codes go to the face's own symbol table.
    bool GetArchive() const { return FArchive; }
    void SetArchive(bool aValue) { FArchive = aValue; }
    TCompressionLevel GetCompressionLevel() const { return FCompressionLevel; }
    void SetCompressionLevel(TCompressionLevel aValue) { FCompressionLevel = aValue; }
    // A companion's stream at the font's level, by the document's compressor.
    QByteArray Compress(const QByteArray& aData) const;
    const TFontInstance& Instance() const { return *FInstance; }
    const TFontFace& Face() const { return FInstance->Face(); }
    // A Type 0 font's face of CFF outlines is a CIDFontType0 font whose
    // program is the face's CFF table; any other is a CIDFontType2 font.
    bool CffOutlines() const { return Face().Metrics().CffOutlines; }
    // The code a Type 0 font's text shows a glyph with, which its widths,
    // ToUnicode map and CID set are keyed by: the glyph id, or in a
    // CID-keyed face the glyph's character id.
    uint32_t GlyphCode(uint32_t aGlyph) const { return Face().GlyphCid(aGlyph); }
    // Font units at an em of 1000.
    int32_t Units1000(int32_t aFontUnits) const;
    // The code page that gives a simple font's text its codes: that of the
    // character set its encoding names glyphs for.
    int32_t CodePage() const;
    // Simple fonts: the characters of the codes shown, in the font's code page.
    const std::set<char16_t>& GetCharacters() const { return FCharacters; }
    // Type 0 fonts: every glyph shown and the text it stands for.
    const std::map<uint32_t, QString>& GetGlyphs() const { return FGlyphs; }

    // The font dictionary of a kind under its number.
    // A TrueType dictionary names the character range of its widths.
    // aToUnicode is the number of a simple font's ToUnicode map, 0 for none.
    static QByteArray DictionaryText(TppPDFFontType aFontType, int32_t aNumber, const QString& aFontName,
                                     bool aNamesEncoding = true, std::pair<int32_t, int32_t> aCharRange = {},
                                     int32_t aToUnicode = 0);
    // The descendant of a Type 0 font: CIDFontType2 with glyph ids as its
    // codes, or CIDFontType0 for CFF outlines, whose codes the CFF table
    // itself maps to glyphs.
    static QByteArray CIDFontText(int32_t aNumber, const QString& aFontName, bool aCffOutlines);
    // A simple font's codes are single bytes: the metrics' first and last
    // characters as such codes (a symbol face's private-use page as 0-255).
    static std::pair<int32_t, int32_t> SimpleCharRange(const TTextMetric& aTextMetric);

private:
    template <class T> T* AddPart();

    std::unique_ptr<TFont> FFont;
    std::shared_ptr<const TFontInstance> FInstance;
    TppPDFFontType FFontType;
    TppPDFXref& FPDFXRef;
    QString FFontName;
    QString FResourceName;
    QString FRawFontName;
    bool FIsEmbedded = false;
    bool FUseSubset = true;
    bool FArchive = false;
    TCompressionLevel FCompressionLevel = TCompressionLevel::clDefault;
    std::set<char16_t> FCharacters;
    // The codes FCharacters holds already.
    std::bitset<256> FRecordedCodes;
    std::map<uint32_t, QString> FGlyphs;
    QByteArray FText;
    TppPDFEncoding* FEncoding = nullptr;
    // In the order they are saved: ToUnicode, descendant, descriptor, font
    // file, CID set, widths.
    std::vector<TppPDFObject*> FParts;
};

// A companion written at the end of the job from what its font collected.
class TppPDFFontPart : public TppPDFObject {
public:
    explicit TppPDFFontPart(TppPDFFont& aFont) : FFont(aFont) {}
    void Save() { SaveText(BuildText()); }

protected:
    virtual QByteArray BuildText() = 0;
    TppPDFFont& FFont;
};

class TppPDFCIDFont : public TppPDFFontPart {
public:
    using TppPDFFontPart::TppPDFFontPart;

protected:
    QByteArray BuildText() override;
};

class TppPDFFontDescriptor : public TppPDFFontPart {
public:
    TppPDFFontDescriptor(TppPDFFont& aFont, bool aCreateCIDSet) : TppPDFFontPart(aFont), FCreateCIDSet(aCreateCIDSet) {}
    // The descriptor flags from the first use's metrics.
    static uint32_t Flags(const TTextMetric& aTextMetric);

protected:
    QByteArray BuildText() override;

private:
    bool FCreateCIDSet;
};

class TppPDFFontWidths : public TppPDFFontPart {
public:
    using TppPDFFontPart::TppPDFFontPart;

protected:
    QByteArray BuildText() override;
};

class TppPDFToUnicode : public TppPDFFontPart {
public:
    using TppPDFFontPart::TppPDFFontPart;
    // bfrange entries in blocks of at most 100, for two-byte codes (a Type 0
    // font's glyphs) or single-byte ones (a simple font's codes).
    static QByteArray CMap(int32_t aNumber, const std::map<uint32_t, QString>& aGlyphs, bool aSingleByte = false);
    // Each code of a simple font's range with the character the code page
    // gives it.
    static std::map<uint32_t, QString> SimpleCodes(const TTextMetric& aTextMetric, int32_t aCodePage);

protected:
    QByteArray BuildText() override;
};

class TppPDFCIDSet : public TppPDFFontPart {
public:
    using TppPDFFontPart::TppPDFFontPart;
    // One bit per glyph id, the highest bit of the first byte for glyph 0,
    // as many bytes as the highest id needs.
    static QByteArray Bits(const std::vector<uint32_t>& aGlyphs);

protected:
    QByteArray BuildText() override;
};

// The font program: the face alone (a face of a collection without the
// rest), or a subset of it that keeps the original glyph ids and the cmap
// entries of the characters shown. Of a face of CFF outlines only the CFF
// table goes in (FontFile3, CIDFontType0C).
class TppPDFFontFile : public TppPDFFontPart {
public:
    using TppPDFFontPart::TppPDFFontPart;

protected:
    QByteArray BuildText() override;
};
