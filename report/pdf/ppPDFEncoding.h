#pragma once
// The encoding of a simple font: WinAnsiEncoding, and for the fonts of seven
// non-Western character sets a /Differences array that gives the upper half
// of the code table that character set's glyph names, so text in that code
// page prints with the right glyphs.

#include "report/pdf/ppPDFObject.h"

#include <cstdint>

class TppPDFEncoding : public TppPDFObject {
public:
    // aBuiltIn keeps the face's own encoding: a symbol face's glyphs have no
    // names in WinAnsiEncoding, so none is named as the base.
    explicit TppPDFEncoding(uint8_t aFontCharSet, bool aBuiltIn = false)
        : FFontCharSet(aFontCharSet), FBuiltIn(aBuiltIn)
    {
    }

    // Builds the text; it goes to the file with the font at the end.
    void Write(TStream* aOutputStream, int32_t aReferenceNumber) override;
    void SaveEncoding() { SaveText(FText); }

    // The default set stands for the system code page's, Windows-1252 here.
    static uint8_t ResolveCharSet(uint8_t aCharSet);
    // The /Differences block of a character set; empty for Western sets.
    static QByteArray Differences(uint8_t aCharSet);
    // The code page whose characters the encoding gives the codes: the text
    // shown in the font is converted with it (1252 for Western sets and a
    // face's own encoding, whose codes are the text's low bytes).
    int32_t CodePage() const;
    // The same for a font of the character set with a named encoding.
    static int32_t CodePageOf(uint8_t aCharSet);

private:
    uint8_t FFontCharSet;
    bool FBuiltIn;
    QByteArray FText;
};
