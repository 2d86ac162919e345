/*
 * Turns the raw records of enhanced metafiles into the pens, brushes, fonts, regions, texts and
 * shapes that drawing code works with. EnhMetaFileRecords validates the header through
 * ReadEnhMetaHeader, then cuts the bytes into records up to the end record. The record parsers
 * read fixed byte offsets, counted from the start of the record with its 8-byte type and size,
 * through TEmfFields. The smaller converters map GDI values to the platform's types and fall back
 * to a plain default for values they do not know. Structural damage found here goes through
 * EmfInvalid, which raises and does not return.
 */
#include "platform/graphics/EmfRecords.h"

#include "platform/graphics/Metafile.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <limits>

// Does not return: RaiseInvalidGraphic throws EInvalidGraphic, with a text such as "Metafile
// inválido: cabeçalho de 20 bytes". Callers rely on this and carry on after their checks without a
// return of their own.
void EmfInvalid(const QString& what)
{
    RaiseInvalidGraphic(QStringLiteral("Metafile"), what);
}

namespace {

// The mask strips the pen type, end cap and join bits that extended pens pack into the same word,
// so plain and extended styles can share this mapping.
TPenStyle PenStyleOf(uint32_t style)
{
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return psDash;
    case PS_DOT:
    case PS_ALTERNATE:
        return psDot;
    case PS_DASHDOT:
        return psDashDot;
    case PS_DASHDOTDOT:
        return psDashDotDot;
    case PS_NULL:
        return psClear;
    case PS_INSIDEFRAME:
        return psInsideFrame;
    default: // solid, and user styles, whose dashes we do not draw
        return psSolid;
    }
}

} // namespace

// The top byte of a COLORREF can flag a palette index or a palette-relative colour. Dropping it
// leaves the 24 colour bits: 0x02FF8000 becomes 0xFF8000.
TColor EmfColor(uint32_t colorRef)
{
    return TColor(colorRef & 0xFFFFFF);
}

// A negative width is raised to 0, so the pen data never carries one.
TPenData EmfPen(uint32_t style, int32_t width, uint32_t color)
{
    TPenData pen;
    pen.Style = PenStyleOf(style);
    pen.Width = std::max(0, width);
    pen.Color = EmfColor(color);
    return pen;
}

// Built as a cosmetic pen of width 1 first; the width, end cap and join of the record are taken
// over for geometric pens alone.
TPenData EmfExtPen(uint32_t style, uint32_t width, uint32_t brushStyle, uint32_t color)
{
    TPenData pen = EmfPen(style, 1, color);
    // A null brush leaves nothing to stroke with, so it overrides whatever line style the record
    // asked for.
    if (brushStyle == BS_NULL)
        pen.Style = psClear;
    if ((style & PS_TYPE_MASK) == PS_GEOMETRIC) {
        pen.Geometric = true;
        // The record's width is unsigned. Clamping before the cast keeps a value such as
        // 0x80000000 from turning negative.
        pen.Width = int32_t(std::min<uint32_t>(width, std::numeric_limits<int32_t>::max()));
        // Round is the fallback for both, which also covers the zero value that GDI uses for round
        // caps and joins.
        const uint32_t cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
        pen.EndCap = cap == PS_ENDCAP_SQUARE ? pecSquare : cap == PS_ENDCAP_FLAT ? pecFlat : pecRound;
        pen.Join = join == PS_JOIN_BEVEL ? pjBevel : join == PS_JOIN_MITER ? pjMiter : pjRound;
    }
    return pen;
}

// Starts from a solid brush and changes only its style, so pattern styles and hatch numbers above
// HS_DIAGCROSS end up solid in the given colour. The hatch number is added to bsHorizontal, which
// requires the hatched TBrushStyle values to stay consecutive and in the order of the HS_
// constants.
TBrushData EmfBrush(uint32_t style, uint32_t color, uint32_t hatch)
{
    TBrushData brush = TBrush::Solid(EmfColor(color));
    if (style == BS_NULL)
        brush.Style = bsClear;
    else if (style == BS_HATCHED && hatch <= HS_DIAGCROSS)
        brush.Style = TBrushStyle(bsHorizontal + hatch);
    return brush;
}

// Bold is a yes or no here, split at 550: a weight of 500 stays normal, 600 becomes bold. The
// escapement serves as the font's orientation.
TFontData EmfFont(const QString& face, int32_t height, int32_t escapement, int32_t weight, bool italic,
                 bool underline, bool strikeOut, uint8_t charset, uint8_t pitchAndFamily)
{
    TFontData font;
    font.Name = face;
    font.Height = height;
    font.Orientation = escapement;
    if (weight >= 550)
        font.Style.Include(fsBold);
    if (italic)
        font.Style.Include(fsItalic);
    if (underline)
        font.Style.Include(fsUnderline);
    if (strikeOut)
        font.Style.Include(fsStrikeOut);
    font.Charset = charset;
    // The low two bits hold the pitch and the rest the font family, which is dropped. Pitch values
    // 0 and 3 both give fpDefault.
    const uint8_t pitch = pitchAndFamily & 3;
    font.Pitch = pitch == 1 ? fpFixed : pitch == 2 ? fpVariable : fpDefault;
    return font;
}

// Face names sit in fixed-size fields padded after a terminating NUL, so the text is cut at the
// first one. A name that fills its field has no NUL and is kept whole.
QString EmfFaceName(QString name)
{
    const qsizetype end = name.indexOf(QChar(0));
    return end < 0 ? name : name.left(end);
}

// No value means that the index names no stock pen, so a caller can try the other kinds of stock
// object. DC_PEN gets black, the colour a device context starts with.
std::optional<TPenData> EmfStockPen(uint32_t index)
{
    switch (index) {
    case WHITE_PEN:
        return EmfPen(PS_SOLID, 0, 0xFFFFFF);
    case BLACK_PEN:
    case DC_PEN:
        return EmfPen(PS_SOLID, 0, 0);
    case NULL_PEN:
        return EmfPen(PS_NULL, 0, 0);
    default:
        return std::nullopt;
    }
}

// Takes the bare stock number: a stock-object flag in the high bit must be removed first, or
// nothing matches and no value comes back.
std::optional<TBrushData> EmfStockBrush(uint32_t index)
{
    // Indexed directly by the stock number, so the order must follow the GDI constants from
    // WHITE_BRUSH (0) to BLACK_BRUSH (4); index 2 gives 0x808080.
    static constexpr uint32_t kGrays[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (index <= BLACK_BRUSH)
        return EmfBrush(BS_SOLID, kGrays[index], 0);
    if (index == NULL_BRUSH)
        return EmfBrush(BS_NULL, 0, 0);
    if (index == DC_BRUSH)
        return EmfBrush(BS_SOLID, 0xFFFFFF, 0);
    return std::nullopt;
}

// Negative heights are character heights and positive ones cell heights, as in LOGFONT. The last
// argument is the pitch that EmfFont decodes: 1 fixed, 2 variable.
std::optional<TFontData> EmfStockFont(uint32_t index)
{
    switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        return EmfFont(QStringLiteral("Courier New"), -13, 0, FW_NORMAL, false, false, false, ANSI_CHARSET, 1);
    case ANSI_VAR_FONT:
        return EmfFont(QStringLiteral("MS Sans Serif"), -11, 0, FW_NORMAL, false, false, false, ANSI_CHARSET,
                      2);
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        return EmfFont(QStringLiteral("System"), 16, 0, FW_BOLD, false, false, false, ANSI_CHARSET, 2);
    case DEFAULT_GUI_FONT:
        return EmfFont(QStringLiteral("Tahoma"), -11, 0, FW_NORMAL, false, false, false, DEFAULT_CHARSET, 2);
    default:
        return std::nullopt;
    }
}

// Searches for the mode that PenModeToROP2 maps to this value, so the two directions cannot
// disagree. It needs pmBlack and pmNotXor to remain the first and last modes; an unknown value
// draws as pmCopy.
TPenMode PenModeOfROP2(int32_t rop2)
{
    for (uint8_t mode = pmBlack; mode <= pmNotXor; ++mode)
        if (PenModeToROP2(TPenMode(mode)) == rop2)
            return TPenMode(mode);
    return pmCopy;
}

QString EmfRecordName(uint32_t type)
{
    // The name of type n stands at position n - 1, so entries cannot be removed or reordered. The
    // gap at type 69 holds its place so that EMR_GDICOMMENT stays at 70.
    static const char* const kNames[] = {
        "EMR_HEADER",
        "EMR_POLYBEZIER",
        "EMR_POLYGON",
        "EMR_POLYLINE",
        "EMR_POLYBEZIERTO",
        "EMR_POLYLINETO",
        "EMR_POLYPOLYLINE",
        "EMR_POLYPOLYGON",
        "EMR_SETWINDOWEXTEX",
        "EMR_SETWINDOWORGEX",
        "EMR_SETVIEWPORTEXTEX",
        "EMR_SETVIEWPORTORGEX",
        "EMR_SETBRUSHORGEX",
        "EMR_EOF",
        "EMR_SETPIXELV",
        "EMR_SETMAPPERFLAGS",
        "EMR_SETMAPMODE",
        "EMR_SETBKMODE",
        "EMR_SETPOLYFILLMODE",
        "EMR_SETROP2",
        "EMR_SETSTRETCHBLTMODE",
        "EMR_SETTEXTALIGN",
        "EMR_SETCOLORADJUSTMENT",
        "EMR_SETTEXTCOLOR",
        "EMR_SETBKCOLOR",
        "EMR_OFFSETCLIPRGN",
        "EMR_MOVETOEX",
        "EMR_SETMETARGN",
        "EMR_EXCLUDECLIPRECT",
        "EMR_INTERSECTCLIPRECT",
        "EMR_SCALEVIEWPORTEXTEX",
        "EMR_SCALEWINDOWEXTEX",
        "EMR_SAVEDC",
        "EMR_RESTOREDC",
        "EMR_SETWORLDTRANSFORM",
        "EMR_MODIFYWORLDTRANSFORM",
        "EMR_SELECTOBJECT",
        "EMR_CREATEPEN",
        "EMR_CREATEBRUSHINDIRECT",
        "EMR_DELETEOBJECT",
        "EMR_ANGLEARC",
        "EMR_ELLIPSE",
        "EMR_RECTANGLE",
        "EMR_ROUNDRECT",
        "EMR_ARC",
        "EMR_CHORD",
        "EMR_PIE",
        "EMR_SELECTPALETTE",
        "EMR_CREATEPALETTE",
        "EMR_SETPALETTEENTRIES",
        "EMR_RESIZEPALETTE",
        "EMR_REALIZEPALETTE",
        "EMR_EXTFLOODFILL",
        "EMR_LINETO",
        "EMR_ARCTO",
        "EMR_POLYDRAW",
        "EMR_SETARCDIRECTION",
        "EMR_SETMITERLIMIT",
        "EMR_BEGINPATH",
        "EMR_ENDPATH",
        "EMR_CLOSEFIGURE",
        "EMR_FILLPATH",
        "EMR_STROKEANDFILLPATH",
        "EMR_STROKEPATH",
        "EMR_FLATTENPATH",
        "EMR_WIDENPATH",
        "EMR_SELECTCLIPPATH",
        "EMR_ABORTPATH",
        "",
        "EMR_GDICOMMENT",
        "EMR_FILLRGN",
        "EMR_FRAMERGN",
        "EMR_INVERTRGN",
        "EMR_PAINTRGN",
        "EMR_EXTSELECTCLIPRGN",
        "EMR_BITBLT",
        "EMR_STRETCHBLT",
        "EMR_MASKBLT",
        "EMR_PLGBLT",
        "EMR_SETDIBITSTODEVICE",
        "EMR_STRETCHDIBITS",
        "EMR_EXTCREATEFONTINDIRECTW",
        "EMR_EXTTEXTOUTA",
        "EMR_EXTTEXTOUTW",
        "EMR_POLYBEZIER16",
        "EMR_POLYGON16",
        "EMR_POLYLINE16",
        "EMR_POLYBEZIERTO16",
        "EMR_POLYLINETO16",
        "EMR_POLYPOLYLINE16",
        "EMR_POLYPOLYGON16",
        "EMR_POLYDRAW16",
        "EMR_CREATEMONOBRUSH",
        "EMR_CREATEDIBPATTERNBRUSHPT",
        "EMR_EXTCREATEPEN",
        "EMR_POLYTEXTOUTA",
        "EMR_POLYTEXTOUTW",
        "EMR_SETICMMODE",
        "EMR_CREATECOLORSPACE",
        "EMR_SETCOLORSPACE",
        "EMR_DELETECOLORSPACE",
        "EMR_GLSRECORD",
        "EMR_GLSBOUNDEDRECORD",
        "EMR_PIXELFORMAT",
        "EMR_DRAWESCAPE",
        "EMR_EXTESCAPE",
        "EMR_STARTDOC",
        "EMR_SMALLTEXTOUT",
        "EMR_FORCEUFIMAPPING",
        "EMR_NAMEDESCAPE",
        "EMR_COLORCORRECTPALETTE",
        "EMR_SETICMPROFILEA",
        "EMR_SETICMPROFILEW",
        "EMR_ALPHABLEND",
        "EMR_SETLAYOUT",
        "EMR_TRANSPARENTBLT",
        "EMR_TRANSPARENTDIB",
        "EMR_GRADIENTFILL",
        "EMR_SETLINKEDUFIS",
        "EMR_SETTEXTJUSTIFICATION"};
    // Zero is tested first because type - 1 would wrap around to a huge index.
    if (type == 0 || type > std::size(kNames) || !*kNames[type - 1])
        return QStringLiteral("Dunno");
    return QString::fromLatin1(kNames[type - 1]);
}

// Normalizing gives all rectangles the same direction around their corners. With the winding rule,
// overlapping ones then add up to a union; opposite directions would cancel out and leave holes.
TRegion EmfRectsRegion(const std::vector<TRect>& rects)
{
    std::vector<std::vector<TPointF>> polygons;
    polygons.reserve(rects.size());
    for (const TRect& r : rects) {
        const TRect n = r.Normalized();
        polygons.push_back({{double(n.Left), double(n.Top)},
                            {double(n.Right), double(n.Top)},
                            {double(n.Right), double(n.Bottom)},
                            {double(n.Left), double(n.Bottom)}});
    }
    return TRegion::FromPolygons(polygons, WINDING);
}

// The LOGFONTW starts at offset 12, after the record header and the object's handle. Its width
// (16) and its separate orientation (24) are not read.
TFontData EmfRecordFont(const TEmfFields& f)
{
    return EmfFont(EmfFaceName(f.Utf16(40, 32)), f.I32(12), f.I32(20), f.I32(28), f.U8(32), f.U8(33), f.U8(34),
                   f.U8(35), f.U8(39));
}

// The text description starts at 36, after the bounds, graphics mode and scales. String and
// spacing offsets count from the start of the record. The count is in UTF-16 units for wide text
// and in bytes for narrow text, which is decoded as Windows-1252 whatever the font's charset.
TEmfText EmfExtTextOut(const TEmfFields& f, bool wide)
{
    constexpr uint32_t ETO_PDY = 0x2000;
    TEmfText text;
    const uint32_t count = f.U32(44), stringOffset = f.U32(48), dxOffset = f.U32(72);
    text.Reference = f.Point(36);
    text.Options = f.U32(52);
    text.Rect = f.Rect(56);
    if (count > 0)
        text.Text = wide ? f.Utf16(stringOffset, count) : DecodeWin1252(f.Bytes(stringOffset, count));
    if (dxOffset != 0 && count > 0) {
        // With ETO_PDY each character has a horizontal and a vertical advance. Stepping 8 bytes
        // keeps the horizontal one: character 2 is read at dxOffset + 16.
        const size_t step = (text.Options & ETO_PDY) ? 8 : 4;
        // Comes before reserve, so that a count refused here never sizes the vector.
        f.Items(dxOffset, count, step);
        text.Dx.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            text.Dx.push_back(f.I32(dxOffset + i * step));
    }
    return text;
}

// The point counts start at 32 and the points of all polygons follow them in one run: with 2
// polygons the points begin at 40. A sum below the total is accepted.
TEmfPolyPoly EmfPolyPoly(const TEmfFields& f, bool small)
{
    const uint32_t count = f.U32(24), total = f.U32(28);
    f.Items(32, count, 4);
    TEmfPolyPoly poly;
    poly.Points = f.Points(32 + size_t(count) * 4, total, small);
    poly.Counts.reserve(count);
    // 64 bits wide because two counts of 0x80000000 would add up to 0 in 32 bits and pass the
    // check against the total.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t n = f.U32(32 + size_t(i) * 4);
        sum += n;
        if (sum > total)
            EmfInvalid(QStringLiteral("os polígonos somam mais pontos que os %1 do registro").arg(total));
        poly.Counts.push_back(int32_t(n));
    }
    return poly;
}

// Vertices start at 36 and take 16 bytes each: two 32-bit coordinates, then four 16-bit colour
// channels.
TEmfGradient EmfGradientFill(const TEmfFields& f)
{
    constexpr uint32_t GRADIENT_FILL_TRIANGLE = 2;
    TEmfGradient gradient;
    const uint32_t vertexCount = f.U32(24);
    gradient.MeshCount = f.U32(28);
    gradient.Mode = f.U32(32);
    f.Items(36, vertexCount, 16);
    gradient.Vertices.reserve(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const size_t o = 36 + size_t(i) * 16;
        gradient.Vertices.push_back({f.I32(o), f.I32(o + 4), f.U16(o + 8), f.U16(o + 10), f.U16(o + 12), f.U16(o + 14)});
    }
    // Triangle meshes return with their vertices, mode and mesh count but an empty Rects.
    if (gradient.Mode >= GRADIENT_FILL_TRIANGLE)
        return gradient;
    // The rectangles follow the last vertex: with 2 vertices they begin at 68.
    const size_t rectOffset = 36 + size_t(vertexCount) * 16;
    f.Items(rectOffset, gradient.MeshCount, 8);
    for (uint32_t i = 0; i < gradient.MeshCount; ++i) {
        const TGradientRect r{f.U32(rectOffset + i * 8), f.U32(rectOffset + i * 8 + 4)};
        // A rectangle that names a vertex outside the list is skipped, so Rects can be shorter
        // than MeshCount and its indexes can be used on Vertices directly.
        if (r.UpperLeft < vertexCount && r.LowerRight < vertexCount)
            gradient.Rects.push_back(r);
    }
    return gradient;
}

// ---------------------------------------------------------------------------

double TEnhMetaHeader::PixelsPerMMX() const
{
    // Pixels per micrometre times 1000: 1920 pixels over 508000 micrometres give about 3.78. A
    // zero or negative size falls back to 96 dots per inch, which also prevents a division by
    // zero.
    return Device.cx > 0 && Micrometers.cx > 0 ? Device.cx * 1000.0 / Micrometers.cx : 96 / 25.4;
}

// Decided apart from the horizontal axis, so one axis may use the fallback while the other uses
// the device's sizes.
double TEnhMetaHeader::PixelsPerMMY() const
{
    return Device.cy > 0 && Micrometers.cy > 0 ? Device.cy * 1000.0 / Micrometers.cy : 96 / 25.4;
}

// Raises EInvalidGraphic when the fixed part or the signature is missing or the header record does
// not fit the data. An unusable description is merely left empty.
TEnhMetaHeader ReadEnhMetaHeader(const QByteArray& emf)
{
    const TEmfFields f(reinterpret_cast<const uint8_t*>(emf.constData()), size_t(emf.size()));
    constexpr uint32_t minimumSize = 88;
    // The size test must stay first: it guarantees that the two fields behind it exist before they
    // are read.
    if (f.Size() < minimumSize || f.U32(0) != EMR_HEADER || f.U32(40) != ENHMETA_SIGNATURE)
        EmfInvalid(QStringLiteral("cabeçalho de metafile avançado ausente"));
    const uint32_t size = f.U32(4);
    if (size < minimumSize || size > f.Size())
        EmfInvalid(QStringLiteral("cabeçalho de %1 bytes").arg(size));
    TEnhMetaHeader header;
    header.Bounds = f.Rect(8);
    header.Frame = f.Rect(24);
    header.Handles = f.U16(56);
    header.Device = f.Extent(72);
    header.Records = f.U32(52);
    const TSize millimeters = f.Extent(80);
    header.Millimeters = millimeters;
    // Whole millimetres are the fallback resolution. The product is formed in 64 bits and
    // saturated, since 2147484 mm would already overflow 32 bits.
    header.Micrometers = {SaturatedInt32(int64_t(millimeters.cx) * 1000),
                          SaturatedInt32(int64_t(millimeters.cy) * 1000)};
    const uint32_t count = f.U32(60), offset = f.U32(64);
    // The fixed part ends where the description begins; its last extension
    // gives the device's size in micrometres.
    const uint32_t fixedEnd = count ? std::min(size, offset) : size;
    // A 188-byte header with its description at 88 has text at offset 100, so it keeps the values
    // derived from millimetres.
    if (fixedEnd >= 108 && f.I32(100) > 0 && f.I32(104) > 0)
        header.Micrometers = f.Extent(100);
    // The order matters: offset <= size is known before size - offset is formed, so it cannot
    // wrap. The count is doubled in 64 bits because each character takes two bytes.
    if (count && offset >= minimumSize && offset <= size && uint64_t(count) * 2 <= size - offset)
        header.Description = f.Utf16(offset, count);
    return header;
}

// The records hold pointers into the bytes of emf rather than copies, so they are valid only while
// that buffer lives unchanged. The header is read just for the exceptions it raises.
std::vector<TEmfRecord> EnhMetaFileRecords(const QByteArray& emf)
{
    ReadEnhMetaHeader(emf);
    const auto* data = reinterpret_cast<const uint8_t*>(emf.constData());
    const size_t size = size_t(emf.size());
    std::vector<TEmfRecord> records;
    // The offset never passes size, because a record must fit in what remains; that keeps size -
    // offset from wrapping.
    for (size_t offset = 0;;) {
        if (size - offset < 8)
            EmfInvalid(QStringLiteral("os registros terminam sem o registro de fim (%1 registros)")
                        .arg(records.size()));
        const TEmfRecord record{qFromLittleEndian<uint32_t>(data + offset), data + offset,
                                qFromLittleEndian<uint32_t>(data + offset + 4)};
        // The minimum of 8 covers the type and size fields and also guarantees progress: a record
        // of size 0 would repeat forever.
        if (record.Size < 8 || record.Size > size - offset)
            EmfInvalid(QStringLiteral("registro nº %1 de %2 bytes na posição %3, com %4 bytes restantes")
                        .arg(records.size() + 1)
                        .arg(record.Size)
                        .arg(offset)
                        .arg(size - offset));
        // Added before the end test, so the list includes the EMR_EOF record as its last entry.
        // Bytes after that record are ignored.
        records.push_back(record);
        if (record.Type == EMR_EOF)
            return records;
        offset += record.Size;
    }
}

