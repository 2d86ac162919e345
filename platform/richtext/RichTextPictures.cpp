/*
 * Turns a picture stored in rich text into a graphic and draws it. A Windows metafile or a DIB is
 * stored without the file header that would identify it, so that header is first built in memory
 * and put before the data; the other kinds pass through unchanged. The graphic class is then
 * chosen from the leading bytes and the graphic loads itself from a stream. A failure in either
 * step comes back as null, which the drawing takes as nothing to draw.
 */
#include "platform/richtext/RichTextPictures.h"

#include "platform/graphics/Canvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QtEndian>

#include <algorithm>

namespace {

void PutLe16(QByteArray& bytes, uint16_t value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

void PutLe32(QByteArray& bytes, uint32_t value)
{
    PutLe16(bytes, uint16_t(value & 0xFFFF));
    PutLe16(bytes, uint16_t(value >> 16));
}

// The picture's size is in hundredths of a millimetre, so the header counts
// 2540 units an inch.
QByteArray PlaceableWmf(const TRichPicture& picture)
{
    QByteArray header;
    PutLe32(header, 0x9AC6CDD7u);
    PutLe16(header, 0);
    PutLe16(header, 0);
    PutLe16(header, 0);
    // The box starts at 0, 0, so its right and bottom edges are the size; the limits keep it from
    // being empty and within a signed 16-bit field.
    PutLe16(header, uint16_t(std::clamp(picture.Width, 1, 0x7FFF)));
    PutLe16(header, uint16_t(std::clamp(picture.Height, 1, 0x7FFF)));
    PutLe16(header, 2540);
    PutLe32(header, 0);
    // The header closes with the XOR of its first ten 16-bit words, so this has to run once those
    // 20 bytes are complete.
    uint16_t checksum = 0;
    for (int i = 0; i < 20; i += 2) {
        checksum ^= qFromLittleEndian<uint16_t>(header.constData() + i);
    }
    PutLe16(header, checksum);
    return header + picture.Data;
}

QByteArray BitmapFile(const QByteArray& dib)
{
    if (dib.size() < 40) {
        return {};
    }
    const auto* d = reinterpret_cast<const uchar*>(dib.constData());
    const uint32_t headerSize = qFromLittleEndian<uint32_t>(d);
    const uint16_t bitCount = qFromLittleEndian<uint16_t>(d + 14);
    const uint32_t compression = qFromLittleEndian<uint32_t>(d + 16);
    const uint32_t used = qFromLittleEndian<uint32_t>(d + 32);
    // With no count given, a palette is full: 8 bits a pixel mean 256 colours, 24 bits mean none.
    const uint32_t colours = used ? std::min<uint32_t>(used, 256) : (bitCount <= 8 ? 1u << bitCount : 0);
    // Bit-field bitmaps with the 40-byte header keep three 4-byte colour masks after it.
    const uint32_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    QByteArray file = "BM";
    PutLe32(file, uint32_t(14 + dib.size()));
    PutLe32(file, 0);
    // Offset of the pixels from the start of the file: a 40-byte header with a full 8-bit palette
    // gives 14 + 40 + 1024 = 1078.
    PutLe32(file, 14 + std::min<uint32_t>(headerSize, 1024) + colours * 4 + masks);
    return file + dib;
}

} // namespace

std::unique_ptr<TGraphic> RichPictureGraphic(const TRichPicture& picture)
{
    QByteArray bytes = picture.Data;
    if (picture.Kind == TRichPictureKind::rpWmf) {
        bytes = PlaceableWmf(picture);
    } else if (picture.Kind == TRichPictureKind::rpDib) {
        bytes = BitmapFile(picture.Data);
    }
    // The bytes decide the class, not the kind the text declared.
    const TGraphicClass graphicClass = GraphicClassForContent(bytes.left(GraphicHeadSize));
    if (!graphicClass) {
        return nullptr;
    }
    try {
        std::unique_ptr<TGraphic> graphic = CreateGraphic(graphicClass);
        TBytesStream stream(bytes);
        graphic->LoadFromStream(stream);
        return graphic;
    } catch (const Exception&) {
        return nullptr; // a broken picture leaves its place empty
    }
}

void DrawRichPicture(TCanvas& canvas, const TRichPicture& picture, const TRect& rect)
{
    if (const std::unique_ptr<TGraphic> graphic = RichPictureGraphic(picture)) {
        canvas.StretchDraw(rect, graphic.get());
    }
}
