#include "report/toolbar/ppToolGlyphs.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Streams.h"

#include <array>

namespace {

struct TGlyphArt {
    // The resource name, kept in plain ASCII because it is widened with fromLatin1.
    const char* Name;
    // Top row first. The entry needs exactly 16 strings of 16 characters, since BitmapBytes reads
    // columns 0 to 15 of every row: a seventeenth row does not compile, but a missing one is a
    // null pointer, and a row that is too short would be read past its end.
    std::array<const char*, 16> Rows;
};

// One character a pixel; "." is the background, which the bottom-left
// pixel always shows so that the image list makes it transparent.
TColor ColorOf(char c)
{
    // Letters are case-sensitive: g is gray and G green, b is dark blue and B light blue. A new
    // colour needs only a new letter here; BitmapBytes stays as it is.
    switch (c) {
    case 'k':
        return clBlack;
    case 'w':
        return clWhite;
    case 's':
        return clSilver;
    case 'g':
        return clGray;
    case 'd':
        return RGB(64, 64, 64);
    case 'b':
        return RGB(32, 80, 160);
    case 'B':
        return RGB(160, 200, 240);
    case 'y':
        return RGB(255, 208, 64);
    case 'r':
        return RGB(200, 40, 40);
    case 'G':
        return RGB(40, 160, 64);
    // Catches the dot and also any letter not listed above, so a mistyped letter shows up as a
    // hole in the glyph rather than as an error. No listed letter gives fuchsia, which keeps drawn
    // pixels from turning transparent along with the background: white paper, for example, stays
    // opaque.
    default:
        return clFuchsia;
    }
}

// A glyph added here is registered and listed without further code. PPNOBITMAP must stay the last
// entry, because ToolGlyphNames promises the fallback at the end. Keep the bottom-left character
// of every picture a dot: a letter there would make that colour transparent across the glyph and
// leave the fuchsia showing. PPPRIORPAGE and PPNEXTPAGE are mirror images, and so are PPFIRSTPAGE
// and PPLASTPAGE, so a change to one belongs in its partner as well. Pages running off the top and
// bottom edges tell the continuous layouts from the others.
const TGlyphArt Glyphs[] = {
    {"PPPRINT",
     {
      "................",
      "....kkkkkkkk....",
      "....kwwwwwwk....",
      "....kwkkkkwk....",
      "....kwwwwwwk....",
      "..kkkkkkkkkkkk..",
      ".kssssssssssssk.",
      ".kwwwwwwwwwwGsk.",
      ".kssssssssssssk.",
      ".kggggggggggggk.",
      ".kgkkkkkkkkkkgk.",
      "..kkwwwwwwwwkk..",
      "....kwkkkkwk....",
      "....kwwwwwwk....",
      "....kkkkkkkk....",
      "................",
     }},
    {"PPEMAIL",
     {
      "................",
      "................",
      "................",
      ".kkkkkkkkkkkkkk.",
      ".kwkwwwwwwwwkwk.",
      ".kwwkwwwwwwkwwk.",
      ".kwwwkwwwwkwwwk.",
      ".kwwwwkwwkwwwwk.",
      ".kwwwkwkkwkwwwk.",
      ".kwwkwwwwwwkwwk.",
      ".kwkwwwwwwwwkwk.",
      ".kkwwwwwwwwwwkk.",
      ".kkkkkkkkkkkkkk.",
      "................",
      "................",
      "................",
     }},
    {"PPAUTOSEARCH",
     {
      "................",
      ".kkkkkkkkk......",
      ".kwwwwwwwk......",
      ".kwbbbbbwk......",
      ".kwwwwwwwk......",
      ".kwbbbbkkkk.....",
      ".kwwwwkBBBBk....",
      ".kwbbkBwwBBBk...",
      ".kwwwkBwBBBBk...",
      ".kwbbkBBBBBBk...",
      ".kwwwkBBBBBBk...",
      ".kkkkkkBBBBkk...",
      "........kkkkdd..",
      "............ddd.",
      ".............dd.",
      "................",
     }},
    {"PPTEXTSEARCH",
     {
      "................",
      "..kkk...........",
      ".k...k..........",
      ".kkkkk..........",
      ".k...k...kkkk...",
      ".k...k..kBBBBk..",
      ".......kBwwBBBk.",
      "..kkkk.kBwBBBBk.",
      ".......kBBBBBBk.",
      "..kkkk.kBBBBBBk.",
      "........kBBBBkk.",
      "..kkkk...kkkkddd",
      "..............dd",
      "................",
      "................",
      "................",
     }},
    {"PPZOOMWHOLEPAGE",
     {
      "................",
      "..kkkkkkkkkkk...",
      "..kwwwwwwwwwk...",
      "..kwbbbbbbbwk...",
      "..kwwwwwwwwwk...",
      "..kwbbbbbbbwk...",
      "..kwwwwwwwwwk...",
      "..kwbbbbbbbwk...",
      "..kwwwwwwwwwk...",
      "..kwbbbbbbbwk...",
      "..kwwwwwwwwwk...",
      "..kwbbbbbbbwk...",
      "..kwwwwwwwwwk...",
      "..kwwwwwwwwwk...",
      "..kkkkkkkkkkk...",
      "................",
     }},
    {"PPZOOMPAGEWIDTH",
     {
      "................",
      "kkkkkkkkkkkkkkkk",
      "kwwwwwwwwwwwwwwk",
      "kwbbbbbbbbbbbbwk",
      "kwwwwwwwwwwwwwwk",
      "kwwkwwwwwwwwkwwk",
      "kwkkwwwwwwwwkkwk",
      "kkkkkkkkkkkkkkkk",
      "kwkkwwwwwwwwkkwk",
      "kwwkwwwwwwwwkwwk",
      "kwwwwwwwwwwwwwwk",
      "kwbbbbbbbbbbbbwk",
      "kwwwwwwwwwwwwwwk",
      "kwbbbbbbbbbbbbwk",
      "kwwwwwwwwwwwwwwk",
      "................",
     }},
    {"PPZOOM100PERCENT",
     {
      "................",
      "......kkkk......",
      "....kkBBBBkk....",
      "...kBBBBBBBBk...",
      "..kBBkBkkBkkBk..",
      "..kBkkkBkBkBkk..",
      "..kBBkBkBkBkBk..",
      "..kBBkBkBkBkBk..",
      "..kBBkBkkBkkBk..",
      "...kBBBBBBBBk...",
      "....kkBBBBkk....",
      "......kkkkddd...",
      "...........ddd..",
      "............ddd.",
      ".............dd.",
      "................",
     }},
    {"PPFIRSTPAGE",
     {
      "................",
      "................",
      "................",
      "...kk.......kk..",
      "...kk......kbk..",
      "...kk.....kbbk..",
      "...kk....kbbbk..",
      "...kk...kbbbbk..",
      "...kk...kbbbbk..",
      "...kk....kbbbk..",
      "...kk.....kbbk..",
      "...kk......kbk..",
      "...kk.......kk..",
      "................",
      "................",
      "................",
     }},
    {"PPPRIORPAGE",
     {
      "................",
      "................",
      "................",
      "..........kk....",
      ".........kbk....",
      "........kbbk....",
      ".......kbbbk....",
      "......kbbbbk....",
      "......kbbbbk....",
      ".......kbbbk....",
      "........kbbk....",
      ".........kbk....",
      "..........kk....",
      "................",
      "................",
      "................",
     }},
    {"PPNEXTPAGE",
     {
      "................",
      "................",
      "................",
      "....kk..........",
      "....kbk.........",
      "....kbbk........",
      "....kbbbk.......",
      "....kbbbbk......",
      "....kbbbbk......",
      "....kbbbk.......",
      "....kbbk........",
      "....kbk.........",
      "....kk..........",
      "................",
      "................",
      "................",
     }},
    {"PPLASTPAGE",
     {
      "................",
      "................",
      "................",
      "..kk.......kk...",
      "..kbk......kk...",
      "..kbbk.....kk...",
      "..kbbbk....kk...",
      "..kbbbbk...kk...",
      "..kbbbbk...kk...",
      "..kbbbk....kk...",
      "..kbbk.....kk...",
      "..kbk......kk...",
      "..kk.......kk...",
      "................",
      "................",
      "................",
     }},
    {"PPPAGESINGLE",
     {
      "................",
      "....kkkkkkk.....",
      "....kwwwwwkk....",
      "....kwbbbwkwk...",
      "....kwwwwwkkkk..",
      "....kwbbbbbbwk..",
      "....kwwwwwwwwk..",
      "....kwbbbbbbwk..",
      "....kwwwwwwwwk..",
      "....kwbbbbbbwk..",
      "....kwwwwwwwwk..",
      "....kwbbbbbbwk..",
      "....kwwwwwwwwk..",
      "....kwwwwwwwwk..",
      "....kkkkkkkkkk..",
      "................",
     }},
    {"PPPAGECONTINUOUS",
     {
      "....kwwwwwwwk...",
      "....kwbbbbbwk...",
      "....kwwwwwwwk...",
      "....kkkkkkkkk...",
      "................",
      "....kkkkkkkkk...",
      "....kwwwwwwwk...",
      "....kwbbbbbwk...",
      "....kwwwwwwwk...",
      "....kwbbbbbwk...",
      "....kwwwwwwwk...",
      "....kkkkkkkkk...",
      "................",
      "....kkkkkkkkk...",
      "....kwwwwwwwk...",
      "....kwbbbbbwk...",
     }},
    {"PPPAGETWOUP",
     {
      "................",
      "................",
      ".kkkkkk..kkkkkk.",
      ".kwwwwk..kwwwwk.",
      ".kwbbwk..kwbbwk.",
      ".kwwwwk..kwwwwk.",
      ".kwbbwk..kwbbwk.",
      ".kwwwwk..kwwwwk.",
      ".kwbbwk..kwbbwk.",
      ".kwwwwk..kwwwwk.",
      ".kwbbwk..kwbbwk.",
      ".kwwwwk..kwwwwk.",
      ".kkkkkk..kkkkkk.",
      "................",
      "................",
      "................",
     }},
    {"PPPAGECONTINUOUSTWOUP",
     {
      ".kwbbwk..kwbbwk.",
      ".kwwwwk..kwwwwk.",
      ".kkkkkk..kkkkkk.",
      "................",
      ".kkkkkk..kkkkkk.",
      ".kwwwwk..kwwwwk.",
      ".kwbbwk..kwbbwk.",
      ".kwwwwk..kwwwwk.",
      ".kwbbwk..kwbbwk.",
      ".kwwwwk..kwwwwk.",
      ".kkkkkk..kkkkkk.",
      "................",
      ".kkkkkk..kkkkkk.",
      ".kwwwwk..kwwwwk.",
      ".kwbbwk..kwbbwk.",
      ".kwwwwk..kwwwwk.",
     }},
    {"PPEXPANDOUTLINE",
     {
      "................",
      ".kkkkkkkkk......",
      ".kwwwwwwwk......",
      ".kwwwkwwwk......",
      ".kwwwkwwwk......",
      ".kwkkkkkwkgggggg",
      ".kwwwkwwwk......",
      ".kwwwkwwwk......",
      ".kwwwwwwwk......",
      ".kkkkkkkkk......",
      ".....g..........",
      ".....g..........",
      ".....ggggbbbbbbb",
      ".....g..........",
      ".....ggggbbbbbbb",
      "................",
     }},
    {"PPCOLLAPSEOUTLINE",
     {
      "................",
      ".kkkkkkkkk......",
      ".kwwwwwwwk......",
      ".kwwwwwwwk......",
      ".kwwwwwwwk......",
      ".kwkkkkkwkgggggg",
      ".kwwwwwwwk......",
      ".kwwwwwwwk......",
      ".kwwwwwwwk......",
      ".kkkkkkkkk......",
      "................",
      "................",
      "................",
      "................",
      "................",
      "................",
     }},
    {"PPNEW",
     {
      "..........y.....",
      "...kkkkk.yyy....",
      "...kwwwwkyyyy...",
      "...kwwwwwkyy....",
      "...kwwwwwwkyk...",
      "...kwwwwwwwwk...",
      "...kwwwwwwwwk...",
      "...kwwwwwwwwk...",
      "...kwwwwwwwwk...",
      "...kwwwwwwwwk...",
      "...kwwwwwwwwk...",
      "...kwwwwwwwwk...",
      "...kwwwwwwwwk...",
      "...kwwwwwwwwk...",
      "...kkkkkkkkkk...",
      "................",
     }},
    // The print dialog's mark of a printer reached over the network.
    {"PPNETWORKPRINTER",
     {
      "................",
      "....kkkkkkkk....",
      "....kwwwwwwk....",
      "..kkkkkkkkkkkk..",
      ".kssssssssssssk.",
      ".kwwwwwwwwwwGsk.",
      ".kggggggggggggk.",
      "..kkwwwwwwwwkk..",
      "....kkkkkkkk....",
      ".......kk.......",
      ".......kk.......",
      ".bbbbbbbbbbbbbb.",
      ".......kk.......",
      "......kkkk......",
      "......kBBk......",
      "......kkkk......",
     }},
    {"PPNOBITMAP",
     {
      "................",
      ".gggggggggggggg.",
      ".gsssssssssssdg.",
      ".gsr........rdg.",
      ".gs.r......r.dg.",
      ".gs..r....r..dg.",
      ".gs...r..r...dg.",
      ".gs....rr....dg.",
      ".gs....rr....dg.",
      ".gs...r..r...dg.",
      ".gs..r....r..dg.",
      ".gs.r......r.dg.",
      ".gsr........rdg.",
      ".gdddddddddddddg",
      ".gggggggggggggg.",
      "................",
     }},
};

// Returns the saved form rather than the bitmap, so that a glyph is loaded by name like any other
// bitmap resource.
QByteArray BitmapBytes(const TGlyphArt& art)
{
    TBitmap bitmap;
    // 24 bits a pixel store each colour exactly, with no palette to round it. The transparent
    // colour is found later by comparing with the bottom-left pixel, so the background pixels must
    // all come back identical.
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(16, 16);
    TCanvas& canvas = *bitmap.GetCanvas();
    // The row index is y and the character index is x, both counted from the top left. In PPPRINT,
    // row 7 has G at position 12, so pixel (12, 7) becomes RGB(40, 160, 64); the dot at row 15,
    // position 0 gives the fuchsia pixel that the image list takes as its mask colour.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            canvas.SetPixel(x, y, ColorOf(art.Rows[static_cast<size_t>(y)][x]));
    TBytesStream stream;
    bitmap.SaveToStream(stream);
    return stream.GetBytes();
}

} // namespace

// Can be called repeatedly: a name that is found is skipped before its bitmap is built, so a
// second call draws nothing. A resource registered earlier under one of these names therefore
// takes the place of the built-in picture.
void RegisterToolGlyphs()
{
    for (const TGlyphArt& art : Glyphs)
        if (!FindResource(QString::fromLatin1(art.Name)))
            RegisterResource(QString::fromLatin1(art.Name), BitmapBytes(art));
}

// Reads the table alone, so it gives the same names, in table order, whether or not they have been
// registered.
QStringList ToolGlyphNames()
{
    QStringList names;
    for (const TGlyphArt& art : Glyphs)
        names.append(QString::fromLatin1(art.Name));
    return names;
}
