#pragma once
// Small bitmaps for exact-pixel tests: a canvas over a W x H bitmap filled
// with a background, compared row by row with "pixel art" in which each
// letter stands for a colour.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <QImage>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PixelArt {

constexpr TColor Magenta = 0x00FF00FF;

std::unique_ptr<TBitmap> MakeBitmap(int32_t width, int32_t height, TColor background = Magenta);
// The bitmap as rows of letters; a colour not in the legend shows as '?'.
std::vector<std::string> Render(TBitmap& bitmap, const std::map<char, TColor>& legend);
QImage ToImage(TBitmap& bitmap);
// Writes the bitmap as a PNG under the test output folder, with this exact name.
void SavePng(TBitmap& bitmap, const QString& name);

}  // namespace PixelArt
