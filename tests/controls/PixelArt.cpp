/*
 * Creates small bitmaps and reads their pixels back, either as text rows for comparison or as a
 * PNG. Tests draw on the canvas of a bitmap from MakeBitmap, then pass it to Render or SavePng,
 * which converts it through ToImage.
 */
#include "tests/controls/PixelArt.h"

#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

namespace PixelArt {

std::unique_ptr<TBitmap> MakeBitmap(int32_t width, int32_t height, TColor background)
{
    auto bitmap = std::make_unique<TBitmap>(width, height);
    bitmap->SetPixelFormat(pf32bit);
    bitmap->GetCanvas()->FillSolidRect({0, 0, width, height}, background);
    return bitmap;
}

std::vector<std::string> Render(TBitmap& bitmap, const std::map<char, TColor>& legend)
{
    std::vector<std::string> rows;
    TCanvas& canvas = *bitmap.GetCanvas();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const TColor pixel = canvas.GetPixel(x, y);
            char letter = '?';
            // Keys are tried in ascending order and the first match wins: if 'A' and 'B' share a
            // colour, its pixels show as 'A'.
            for (const auto& [key, color] : legend)
                if (ColorToRGB(color) == pixel) {
                    letter = key;
                    break;
                }
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

QImage ToImage(TBitmap& bitmap)
{
    QImage image(bitmap.GetWidth(), bitmap.GetHeight(), QImage::Format_RGB32);
    TCanvas& canvas = *bitmap.GetCanvas();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const TColor c = canvas.GetPixel(x, y);
            // Repacked by channel because the byte orders differ: red is 0x000000FF as a TColor
            // but 0xFFFF0000 as a QRgb.
            image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return image;
}

void SavePng(TBitmap& bitmap, const QString& name)
{
    const QString path = TestOutput::Folder() + u'/' + name;
    // A failed save ends only this function; the calling test carries on unless it checks for
    // fatal failures.
    ASSERT_TRUE(ToImage(bitmap).save(path, "PNG")) << path.toStdString();
}

}  // namespace PixelArt
