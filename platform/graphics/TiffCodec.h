#pragma once
// TIFF files through libtiff, read from and written to memory. libtiff's
// messages never reach the error output: its errors become the exception
// of the file being read, its warnings are dropped.

#include "platform/graphics/Dib.h"

#include <QByteArray>

// The first image of a TIFF file in any compression and colour space that
// libtiff turns into RGB: bilevel (fax Group 3 and 4 among the rest), grey,
// palette, RGB, CMYK, YCbCr, CIE L*a*b* and LogLuv, 1 to 16 bits per
// sample, in strips or tiles, with the orientation the file gives. 24-bit
// when every pixel is opaque, else 32-bit with straight alpha. Raises
// EInvalidGraphic ("TIFF inválido: ...") for what libtiff cannot read, and
// EOutOfResources for an image beyond TDib's limits, before it is taken.
TDib ReadTiff(const QByteArray& data);
// Little-endian, uncompressed RGB, or RGBA with unassociated alpha.
QByteArray WriteTiff(const TDib& image, TDibAlpha alpha);
