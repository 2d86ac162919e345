#pragma once
// The records of enhanced metafiles as bytes: the header, the chain of
// records, bounds-checked reading of their fields, the drawing objects they
// create and the standard names of their types. The player (MetafilePlayer.h)
// and the report library's metafile reader decode records through this one
// unit, so both read the same bytes the same way.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

// EInvalidGraphic for a metafile, saying what is wrong.
[[noreturn]] void EmfInvalid(const QString& what);

// One record of an enhanced metafile: its type and all its bytes (type and
// size included), pointing into the metafile's bytes.
struct TEmfRecord {
    uint32_t Type = 0;
    const uint8_t* Data = nullptr;
    uint32_t Size = 0;
};

// What the header record tells about the picture.
struct TEnhMetaHeader {
    TRect Bounds; // reference-device pixels, inclusive
    TRect Frame;  // hundredths of a millimetre
    uint32_t Records = 0;
    uint16_t Handles = 0;
    TSize Device;      // the reference device in pixels ...
    TSize Millimeters; // ... in millimetres, as the header's main part says ...
    TSize Micrometers; // ... and in micrometres (the extension's, when present)
    QString Description;
    // Pixels of the reference device per millimetre.
    double PixelsPerMMX() const;
    double PixelsPerMMY() const;
};

// EInvalidGraphic when the bytes do not begin with an enhanced-metafile header.
TEnhMetaHeader ReadEnhMetaHeader(const QByteArray& emf);
// The records from the header to the end-of-file record, in order;
// EInvalidGraphic for a record that does not fit its own size (0 included)
// or the rest of the bytes, or records that never reach the end-of-file one.
std::vector<TEmfRecord> EnhMetaFileRecords(const QByteArray& emf);
// The standard name of a record type ("EMR_HEADER" ... "EMR_SETTEXTJUSTIFICATION"
// for 1 to 120; "Dunno" for any other type and for 69, which has none).
QString EmfRecordName(uint32_t type);

// The fields of one record (or of the whole file), every read bounds-checked.
class TEmfFields {
public:
    TEmfFields(const uint8_t* data, size_t size) : FBytes(data, size, QStringLiteral("Metafile")) {}

    size_t Size() const { return FBytes.Size(); }
    uint8_t U8(size_t o) const { return FBytes.U8(o); }
    uint16_t U16(size_t o) const { return FBytes.U16(o); }
    int16_t I16(size_t o) const { return int16_t(FBytes.U16(o)); }
    uint32_t U32(size_t o) const { return FBytes.U32(o); }
    int32_t I32(size_t o) const { return FBytes.I32(o); }
    float F32(size_t o) const { return std::bit_cast<float>(FBytes.U32(o)); }
    TPoint Point(size_t o) const { return {I32(o), I32(o + 4)}; }
    TSize Extent(size_t o) const { return {I32(o), I32(o + 4)}; }
    TRect Rect(size_t o) const { return {I32(o), I32(o + 4), I32(o + 8), I32(o + 12)}; }
    TXForm Transform(size_t o) const
    {
        return {F32(o), F32(o + 4), F32(o + 8), F32(o + 12), F32(o + 16), F32(o + 20)};
    }
    // count items of size bytes from offset on, all inside.
    const uint8_t* Items(size_t o, uint64_t count, size_t size) const
    {
        if (o > Size() || count > (Size() - o) / size)
            EmfInvalid(QStringLiteral("%1 itens de %2 bytes além do fim do registro").arg(count).arg(size));
        return FBytes.Data() + o;
    }
    std::vector<TPoint> Points(size_t o, uint64_t count, bool small) const
    {
        const uint8_t* p = Items(o, count, small ? 4 : 8);
        std::vector<TPoint> points(static_cast<size_t>(count));
        for (TPoint& point : points) {
            if (small) {
                point = {qFromLittleEndian<int16_t>(p), qFromLittleEndian<int16_t>(p + 2)};
                p += 4;
            } else {
                point = {qFromLittleEndian<int32_t>(p), qFromLittleEndian<int32_t>(p + 4)};
                p += 8;
            }
        }
        return points;
    }
    QString Utf16(size_t o, uint64_t count) const
    {
        const uint8_t* p = Items(o, count, 2);
        QString text(qsizetype(count), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromLittleEndian<uint16_t>(p + 2 * i));
        return text;
    }
    QByteArray Bytes(size_t o, uint64_t count) const
    {
        return QByteArray(reinterpret_cast<const char*>(Items(o, count, 1)), qsizetype(count));
    }
    // A DIB from separate info and bits, as the records hand them over. The
    // DIB reader's size bound holds for it: RLE codes may leave most of a
    // large bitmap blank, so its bytes bound nothing.
    TDib Dib(uint32_t infoOffset, uint32_t infoSize, uint32_t bitsOffset, uint32_t bitsSize) const
    {
        return TDib::FromBitmapInfo(Items(infoOffset, infoSize, 1), infoSize, Items(bitsOffset, bitsSize, 1), bitsSize);
    }
    // Whether the DIB at infoOffset stores its rows top-down.
    bool TopDown(uint32_t infoOffset, uint32_t infoSize) const
    {
        return infoSize >= 12 && U32(infoOffset) != 12 && I32(infoOffset + 8) < 0;
    }
    // The rectangles of a RGNDATA structure.
    std::vector<TRect> RegionRects(size_t o, uint32_t size) const
    {
        const TEmfFields data(Items(o, size, 1), size);
        const uint32_t headerSize = data.U32(0), count = data.U32(8);
        if (headerSize < 32)
            EmfInvalid(QStringLiteral("cabeçalho de região de %1 bytes").arg(headerSize));
        data.Items(headerSize, count, 16);
        std::vector<TRect> rects;
        rects.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            rects.push_back(data.Rect(headerSize + size_t(i) * 16));
        return rects;
    }

private:
    TByteReader FBytes;
};


// ---------------------------------------------------------------------------
// Drawing objects the records create

TColor EmfColor(uint32_t colorRef);
// LOGPEN: style, width, colour.
TPenData EmfPen(uint32_t style, int32_t width, uint32_t color);
// EXTLOGPEN: style, width, brush style, colour (user styles drawn solid).
TPenData EmfExtPen(uint32_t style, uint32_t width, uint32_t brushStyle, uint32_t color);
// LOGBRUSH: style, colour, hatch.
TBrushData EmfBrush(uint32_t style, uint32_t color, uint32_t hatch);
// LOGFONTW's values; orientation becomes the escapement.
TFontData EmfFont(const QString& face, int32_t height, int32_t escapement, int32_t weight, bool italic,
                  bool underline, bool strikeOut, uint8_t charset, uint8_t pitchAndFamily);
// The LOGFONTW of EMR_EXTCREATEFONTINDIRECTW at offset 12.
TFontData EmfRecordFont(const TEmfFields& f);
// The name in a fixed field, up to its terminating NUL.
QString EmfFaceName(QString name);
std::optional<TPenData> EmfStockPen(uint32_t index);
std::optional<TBrushData> EmfStockBrush(uint32_t index);
std::optional<TFontData> EmfStockFont(uint32_t index);
// The pen mode of a mix mode (R2_*); pmCopy for an unknown one.
TPenMode PenModeOfROP2(int32_t rop2);

// ---------------------------------------------------------------------------
// Records whose fields need more than a read

// The region the rectangles of a RGNDATA cover.
TRegion EmfRectsRegion(const std::vector<TRect>& rects);

// EMR_EXTTEXTOUTA / EMR_EXTTEXTOUTW.
struct TEmfText {
    TPoint Reference;
    uint32_t Options = 0;
    TRect Rect;
    QString Text;
    std::vector<int32_t> Dx; // empty when the record has none
};
TEmfText EmfExtTextOut(const TEmfFields& f, bool wide);

// EMR_POLYPOLYLINE(16) / EMR_POLYPOLYGON(16): all points and the counts,
// which never add up to more than the points.
struct TEmfPolyPoly {
    std::vector<TPoint> Points;
    std::vector<int32_t> Counts;
};
TEmfPolyPoly EmfPolyPoly(const TEmfFields& f, bool small);

// EMR_GRADIENTFILL's vertices and rectangle mesh entries (triangles give none).
struct TEmfGradient {
    std::vector<TTriVertex> Vertices;
    std::vector<TGradientRect> Rects;
    uint32_t Mode = 0;
    uint32_t MeshCount = 0;
};
TEmfGradient EmfGradientFill(const TEmfFields& f);
