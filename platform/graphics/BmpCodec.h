#pragma once
// Windows bitmap files: a BITMAPFILEHEADER ("BM", sizes and the offset of
// the bits) in front of a packed DIB.

#include "platform/graphics/Dib.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Reads a bitmap file of any header version, orientation, bit depth and
// compression that TDib::FromPacked reads. Raises EInvalidGraphic ("Bitmap
// inválido: ...") for anything malformed or cut short.
TDib ReadBmp(const uint8_t* data, size_t size);
inline TDib ReadBmp(const QByteArray& bytes)
{
    return ReadBmp(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

// Whether a 32-bit bitmap's fourth bytes are alpha: the files leave them 0
// when they carry none, so some pixel must have a byte that is not.
bool UsesAlpha(const TDib& dib);

// Writes a bitmap file with a BITMAPINFOHEADER: BI_RGB for 1, 4, 8, 24 and 32
// bits, BI_BITFIELDS for 16, the rows bottom-up.
QByteArray WriteBmp(const TDib& dib);
