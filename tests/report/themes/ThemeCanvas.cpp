/*
 * Gives painting tests a bitmap to draw on and read back: the constructor fills it with Ground,
 * and both counts visit each pixel through Pixel.
 */
#include "ThemeCanvas.h"

TThemeCanvas::TThemeCanvas(int32_t width, int32_t height)
{
    FBitmap.SetPixelFormat(pf32bit);
    FBitmap.SetSize(width, height);
    Canvas().GetBrush()->SetColor(Ground);
    Canvas().FillRect(TRect(0, 0, width, height));
}

TColor TThemeCanvas::Pixel(int32_t x, int32_t y)
{
    // Drops the top byte, so the result compares equal to plain 24-bit colours such as Ground.
    return Canvas().GetPixel(x, y) & 0xFFFFFF;
}

int32_t TThemeCanvas::Count(TColor color)
{
    int32_t count = 0;
    for (int32_t y = 0; y < FBitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < FBitmap.GetWidth(); ++x)
            count += Pixel(x, y) == color;
    return count;
}

// A pixel painted in exactly Ground counts as untouched.
int32_t TThemeCanvas::CountOutside(const TRect& r)
{
    int32_t count = 0;
    for (int32_t y = 0; y < FBitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < FBitmap.GetWidth(); ++x)
            count += !r.Contains(x, y) && Pixel(x, y) != Ground;
    return count;
}

std::unique_ptr<TImageList> SolidImageList(TColor color)
{
    auto list = std::make_unique<TImageList>(nullptr);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(16, 16);
    bitmap.GetCanvas()->GetBrush()->SetColor(color);
    bitmap.GetCanvas()->FillRect(TRect(0, 0, 16, 16));
    list->Add(&bitmap, nullptr);
    return list;
}
