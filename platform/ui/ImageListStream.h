#pragma once
// The platform's own image-list stream, as older forms keep an image list
// in its "Bitmap" property: a 28-byte header, then the images as one
// bitmap file and, for a masked list, the masks as a second one.
//
// Header, little-endian: "IL", version (0x101, or 0x600 from the newer
// common controls), image count, capacity, growth step, image width and
// height (16 bits each), background colour (32 bits: 0xFFFFFFFF none,
// 0xFF000000 default, else RGB), flags (16 bits; bit 0: masked, bits 1-7
// the colour depth) and the four overlay images (signed 16 bits, -1 for
// none). In both bitmaps the images lie in a grid, left to right and then
// down, as many across as the bitmap's width holds.

#include "platform/graphics/Dib.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

struct TImageListStream {
    int32_t Count = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    TColor BkColor = clNone;
    uint16_t Flags = 0;
    std::array<int16_t, 4> Overlays{-1, -1, -1, -1};
    // The images' grid, and the masks' grid (empty when not masked).
    TDib Images;
    TDib Masks;

    bool Masked() const { return !Masks.Empty(); }
    // The top-left corner of image index in both grids.
    int32_t CellLeft(int32_t index) const { return index % Columns() * Width; }
    int32_t CellTop(int32_t index) const { return index / Columns() * Height; }
    int32_t Columns() const { return Images.Width() / Width; }
};

// Reads the stream; EReadError naming the list for a stream that is cut
// short or does not hold together (a grid too small for the count, an
// overlay beyond the images, a bitmap that cannot be read).
TImageListStream ReadImageListStream(const QByteArray& bytes, const QString& listName);
