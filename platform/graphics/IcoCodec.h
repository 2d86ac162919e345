#pragma once
// Icon and cursor files: a directory of images, each a packed DIB whose
// height counts the colour bitmap and the AND mask below it, or a PNG file.

#include "platform/graphics/Dib.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// One directory entry. Width and Height are the directory's (0 there is
// 256); BitCount is the icon's colour depth, HotSpotX and HotSpotY the
// cursor's hot spot: the file keeps one pair or the other in the same place.
struct TIcoEntry {
    int32_t Width = 0;
    int32_t Height = 0;
    int ColorCount = 0;
    int BitCount = 0;
    int HotSpotX = 0;
    int HotSpotY = 0;
    bool Png = false;
    uint32_t Offset = 0;
    uint32_t Size = 0;
};

class TIcoReader {
public:
    // Reads the directory and checks that every image lies inside the data;
    // EInvalidGraphic ("Ícone inválido: ...") otherwise.
    explicit TIcoReader(QByteArray data);

    bool IsCursor() const { return FCursor; }
    int Count() const { return int(FEntries.size()); }
    // EInvalidGraphicOperation for an index outside 0..Count-1.
    const TIcoEntry& Entry(int index) const;
    // The image as a 32-bit bitmap with straight alpha: PNG images as they
    // decode; DIB images with their own alpha when they are 32-bit and use
    // it, otherwise opaque where the AND mask is clear and all zero where it
    // is set. EInvalidGraphic when the image data is malformed.
    TDib Image(int index) const;
    // The entry to show at the given size: the deepest of those of exactly
    // that size; else the smallest larger one; else the largest. Ties go to
    // the first in the directory.
    int IndexForSize(int32_t width, int32_t height) const;

private:
    QByteArray FData;
    bool FCursor = false;
    std::vector<TIcoEntry> FEntries;
};

// A cursor file of one 32-bit image with its alpha and the hot spot, as the
// program's own cursor resources are kept.
QByteArray WriteCursorFile(const TDib& image, int hotSpotX, int hotSpotY);
