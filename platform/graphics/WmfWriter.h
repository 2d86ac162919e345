#pragma once
// Placeable Windows metafiles (the 16-bit format) written from the records
// our metafile canvas makes. Coordinates are fitted into 16 bits by scaling
// the window extent down when the picture is larger; texts go in their
// font's code page; the enhanced metafile itself rides along in the format's
// enhanced-metafile comments, so a reader that knows them gets the picture
// whole. Records with no 16-bit counterpart (paths, world transforms,
// gradients, alpha blends, clip regions) live only in those comments.

#include <QByteArray>

#include <cstdint>

// The placeable metafile of an enhanced metafile's bytes, whose reference
// device has aPixelsPerInch pixels per inch. EInvalidGraphic for bytes that
// are no enhanced metafile.
QByteArray WritePlaceableWmf(const QByteArray& aEmf, double aPixelsPerInch);
