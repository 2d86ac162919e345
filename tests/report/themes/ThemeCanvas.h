#pragma once
// A small 32-bit canvas filled with a ground colour no theme uses, so tests
// can tell which pixels a painter touched.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ImgList.h"

#include <memory>

class TThemeCanvas {
public:
    static constexpr TColor Ground = 0x123456;

    TThemeCanvas(int32_t width, int32_t height);

    TCanvas& Canvas() { return *FBitmap.GetCanvas(); }
    TBitmap& Bitmap() { return FBitmap; }
    TColor Pixel(int32_t x, int32_t y);
    int32_t Count(TColor color);
    // Touched pixels outside r.
    int32_t CountOutside(const TRect& r);

private:
    TBitmap FBitmap;
};

// A list of one 16 x 16 image filled with the colour.
std::unique_ptr<TImageList> SolidImageList(TColor color);
