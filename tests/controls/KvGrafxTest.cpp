// Gradient fills pixel by pixel, and the pictures of every direction.

#include "controls/KvGrafx.h"
#include "tests/controls/PixelArt.h"

#include <gtest/gtest.h>

namespace {

using PixelArt::MakeBitmap;
using PixelArt::Magenta;

constexpr TColor Start = 0x00204080; // RGB 128, 64, 32
constexpr TColor Stop = 0x00F0E0D0;  // RGB 208, 224, 240

std::unique_ptr<TBitmap> Gradient(int w, int h, TGradientDirection direction, TColor start = Start,
                                  TColor stop = Stop, uint8_t step = 1)
{
    auto bitmap = MakeBitmap(w, h);
    FillGradient(*bitmap->GetCanvas(), {0, 0, w, h}, direction, start, stop, step);
    return bitmap;
}

TColor Pixel(TBitmap& b, int x, int y)
{
    return b.GetCanvas()->GetPixel(x, y);
}

// The colour k steps of n from a toward b, as the 16.16 walk gives it.
TColor Walk(TColor a, TColor b, int k, int n)
{
    auto comp = [&](int p, int q) { return int(((int64_t(p) << 16) + k * ((int64_t(q - p) << 16) / n)) >> 16); };
    return RGB(comp(GetRValue(a), GetRValue(b)), comp(GetGValue(a), GetGValue(b)), comp(GetBValue(a), GetBValue(b)));
}

int CountColor(TBitmap& b, TColor color)
{
    int n = 0;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            n += Pixel(b, x, y) == color;
    return n;
}

TEST(KvGradientTest, ZeroSidesDrawNothing)
{
    for (int d = gdDiagonalUp; d <= gdBigSquareBox; ++d)
        for (TRect r : {TRect{2, 2, 2, 6}, TRect{2, 2, 6, 2}}) {
            auto bitmap = MakeBitmap(8, 8);
            FillGradient(*bitmap->GetCanvas(), r, TGradientDirection(d), Start, Stop, 1);
            EXPECT_EQ(CountColor(*bitmap, Magenta), 64) << d;
        }
}

TEST(KvGradientTest, EndDirectionsRunEdgeToEdge)
{
    auto h = Gradient(5, 9, gdHorizontalEnd);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(Pixel(*h, x, 0), Start);
        EXPECT_EQ(Pixel(*h, x, 8), Pixel(*h, 0, 8));
    }
    // Bands are rows: the colour changes downward only.
    EXPECT_NE(Pixel(*h, 0, 4), Pixel(*h, 0, 0));
    auto v = Gradient(9, 5, gdVerticalEnd);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(Pixel(*v, 0, y), Start);
    EXPECT_NE(Pixel(*v, 4, 0), Start);
}

TEST(KvGradientTest, CentreDirectionsMirrorAboutTheMiddle)
{
    auto g = Gradient(3, 9, gdHorizontalCenter);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Pixel(*g, x, 4), Stop);
        EXPECT_EQ(Pixel(*g, x, 8), Start);
        // Row 0 is four fifths of the way from the stop colour to the start.
        EXPECT_EQ(Pixel(*g, x, 0), Walk(Stop, Start, 4, 5));
        EXPECT_EQ(Pixel(*g, x, 7), Walk(Start, Stop, 1, 4));
    }
    auto v = Gradient(9, 20, gdVerticalCenter);
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(Pixel(*v, 4, y), Stop);
        EXPECT_EQ(Pixel(*v, 8, y), Start);
    }
    // One pixel long: just the stop colour, no division by nothing.
    auto thin = Gradient(1, 1, gdVerticalCenter);
    EXPECT_EQ(Pixel(*thin, 0, 0), Stop);
    auto flat = Gradient(12, 1, gdHorizontalCenter);
    EXPECT_EQ(CountColor(*flat, Stop), 12);
}

TEST(KvGradientTest, BoxesAreSolidWhenSmallAndCentredOtherwise)
{
    for (TGradientDirection d : {gdHorizontalBox, gdVerticalBox, gdSquareBox, gdBigSquareBox})
        for (auto [w, h] : {std::pair{4, 9}, std::pair{9, 4}, std::pair{3, 3}}) {
            auto b = Gradient(w, h, d);
            EXPECT_EQ(CountColor(*b, Start), w * h) << GetEnumName(d).toStdString() << ' ' << w << 'x' << h;
        }
    for (TGradientDirection d : {gdHorizontalBox, gdVerticalBox, gdSquareBox, gdBigSquareBox})
        for (auto [w, h] : {std::pair{9, 9}, std::pair{10, 8}, std::pair{21, 13}}) {
            auto b = Gradient(w, h, d);
            const std::string what = GetEnumName(d).toStdString() + ' ' + std::to_string(w) + 'x' + std::to_string(h);
            EXPECT_EQ(CountColor(*b, Magenta), 0) << what;
            // The outermost ring is the walk's last step short of the start
            // colour, alike in the four mirrored corners.
            const int n = std::max((w - 1) / 2 - (d == gdHorizontalBox || d == gdBigSquareBox ? w / 4 : 0),
                                   (h - 1) / 2 - (d == gdVerticalBox || d == gdBigSquareBox ? h / 4 : 0)) + 1;
            for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
                EXPECT_EQ(Pixel(*b, x, y), Walk(Stop, Start, n - 1, n)) << what << ' ' << x << ',' << y;
            // The flat centre holds the stop colour (on even sizes the
            // stretched mirror copy may cover the middle column).
            if (w % 2 == 1 && h % 2 == 1)
                EXPECT_EQ(Pixel(*b, (w - 1) / 2, (h - 1) / 2), Stop) << what;
        }
}

TEST(KvGradientTest, DiagonalsCoverEveryPixel)
{
    for (TGradientDirection d : {gdDiagonalUp, gdDiagonalDown})
        for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 7}, std::pair{9, 9}, std::pair{40, 3}, std::pair{17, 30}}) {
            auto b = Gradient(w, h, d);
            EXPECT_EQ(CountColor(*b, Magenta), 0) << GetEnumName(d).toStdString() << ' ' << w << 'x' << h;
        }
    // Along the other diagonal the colour walks steadily from one corner's
    // colour to the other's.
    auto up = Gradient(20, 20, gdDiagonalUp);
    auto down = Gradient(20, 20, gdDiagonalDown);
    for (int i = 1; i < 20; ++i) {
        EXPECT_GE(GetRValue(Pixel(*up, i, 19 - i)), GetRValue(Pixel(*up, i - 1, 20 - i))) << i;
        EXPECT_GE(GetRValue(Pixel(*down, i, i)), GetRValue(Pixel(*down, i - 1, i - 1))) << i;
    }
    EXPECT_LE(GetRValue(Pixel(*up, 0, 19)), GetRValue(Start) + 8);
    EXPECT_GE(GetRValue(Pixel(*up, 19, 0)), GetRValue(Stop) - 8);
    EXPECT_LE(GetRValue(Pixel(*down, 0, 0)), GetRValue(Start) + 8);
    EXPECT_GE(GetRValue(Pixel(*down, 19, 19)), GetRValue(Stop) - 8);
    // Equal colours are one solid rectangle.
    auto same = Gradient(7, 5, gdDiagonalDown, clRed, clRed);
    EXPECT_EQ(CountColor(*same, clRed), 35);
}

TEST(KvGradientTest, BandStepSetsTheShortestBand)
{
    // Step 0 counts as 1.
    for (int d = gdDiagonalUp; d <= gdBigSquareBox; ++d) {
        auto one = Gradient(16, 12, TGradientDirection(d), Start, Stop, 1);
        auto zero = Gradient(16, 12, TGradientDirection(d), Start, Stop, 0);
        EXPECT_EQ(PixelArt::ToImage(*one), PixelArt::ToImage(*zero)) << d;
    }
    // Step 64: bands of at least 255 div 64 + 1 = 4 rows (the last of each
    // half may be cut short by the edge).
    auto b = Gradient(2, 33, gdHorizontalCenter, clBlack, clWhite, 64);
    int run = 1;
    for (int y = 15; y >= 0; --y) {
        if (Pixel(*b, 0, y) == Pixel(*b, 0, y + 1)) {
            ++run;
            continue;
        }
        EXPECT_GE(run, 4) << y;
        run = 1;
    }
}

// FNV-1a over the colours, row by row.
uint32_t PixelSum(TBitmap& b)
{
    const QImage image = PixelArt::ToImage(b);
    uint32_t sum = 2166136261u;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (uint32_t c = image.pixel(x, y) & 0xFFFFFF, i = 0; i < 3; ++i, c >>= 8)
                sum = (sum ^ (c & 0xFF)) * 16777619u;
    return sum;
}

TEST(KvGradientTest, EveryDirectionKeepsItsPixels)
{
    // The pictures as painted when the bands, stretches and sweeps were
    // checked by eye: any faster way of painting them must give the same
    // pixels. Each is painted at (2, 1) on a larger magenta bitmap, so the
    // margin shows pixels written outside the rectangle.
    const struct {
        int w, h;
        TColor start, stop;
        uint8_t step;
        uint32_t sums[10]; // by direction, in the enumeration's order
    } cases[] = {
        // clang-format off
        {1, 1, Start, Stop, 1,
         {0x0ECF60BD, 0x0ECF60BD, 0x7EA50DDD, 0xEB0D399D, 0x7EA50DDD,
          0x7EA50DDD, 0xEB0D399D, 0x7EA50DDD, 0x7EA50DDD, 0x7EA50DDD}},
        {2, 3, Start, Stop, 1,
         {0x0812339D, 0xCE2600BD, 0x88F15715, 0x51F694D5, 0xE32234D5,
          0x6D36C075, 0xE1860115, 0xE32234D5, 0xE32234D5, 0xE32234D5}},
        {5, 5, Start, Stop, 1,
         {0xCFEA0A2D, 0xC71DC55D, 0xDE79237D, 0x3FF8CB88, 0x7B3D8A9D,
          0x384C36BD, 0x82825878, 0x3EF85FFC, 0xA1397A45, 0x26C4B04D}},
        {6, 5, clBlack, clWhite, 1,
         {0x1AA1A3EA, 0x2F139713, 0x8B1A39DD, 0xBB7F18DB, 0x32C3FAE6,
          0x9F3C0B62, 0x66A60D58, 0xB069AB7E, 0x73E748BE, 0x2AED6AD3}},
        {7, 4, Start, Stop, 1,
         {0x584FDF29, 0x19DA279A, 0x8DADD370, 0x62FF74B6, 0x5040D59F,
          0x2A0A62AF, 0xCDABCA23, 0x5040D59F, 0x5040D59F, 0x5040D59F}},
        {9, 9, Start, Stop, 1,
         {0xBEDB613B, 0x28365587, 0x48791CFD, 0x23D1FCCB, 0x0DC3E5C5,
          0x52DCA93D, 0x9BF16D6B, 0x3E1A4FF1, 0x85E8AE2D, 0xCCC1E285}},
        {16, 10, Start, Stop, 0,
         {0xE88767F0, 0xA09FBFC1, 0x99193875, 0xD423C235, 0xA9F579C1,
          0x3CDFC9D5, 0x87B5A5FD, 0xB102122D, 0x3ABB711D, 0x607DAE55}},
        {33, 20, clBlack, clWhite, 1,
         {0x886CC5B6, 0xFC5A4505, 0xE09DD826, 0x8720633F, 0x49DF02D3,
          0x538B5D17, 0x5F4585B7, 0x5767322D, 0x6421F9D4, 0xE167F57D}},
        {64, 48, clBlack, clWhite, 16,
         {0x79978C53, 0x53D6C9FE, 0x310E8195, 0xACBE84D5, 0x39ED8B89,
          0x4C1BD855, 0x07F7B155, 0x46F68B55, 0x19E4CD55, 0x077ECC55}},
        {120, 31, 0x0000FF00, 0x00FF0080, 4,
         {0xE742020F, 0xE9AD4AB3, 0xF467C9A5, 0xE732053D, 0x666915DD,
          0xF9A6D970, 0x84E192D6, 0xC0A17ABD, 0xEBF66457, 0x8F13156D}},
        {101, 256, 0x00FF0000, 0x000000FF, 200,
         {0x2B0B59C3, 0x0BD94CC7, 0xDE15DA77, 0x6FF96E69, 0x9C315B53,
          0x2E2F7577, 0xA197AE77, 0x0CAA11CB, 0x36640E0B, 0x89331F73}},
        {1920, 40, 0x00FFEFE3, 0x00BF7F57, 1,
         {0x3F9A3FC5, 0x475CE73D, 0x903DA455, 0xE195A255, 0xB8984641,
          0xC4667235, 0x7EB51E35, 0x896C1875, 0xBD6AA1EF, 0x4C01191D}},
        // clang-format on
    };
    for (const auto& c : cases)
        for (int d = gdDiagonalUp; d <= gdBigSquareBox; ++d) {
            auto b = MakeBitmap(c.w + 4, c.h + 3);
            FillGradient(*b->GetCanvas(), Bounds(2, 1, c.w, c.h), TGradientDirection(d), c.start, c.stop, c.step);
            EXPECT_EQ(PixelSum(*b), c.sums[d])
                << GetEnumName(TGradientDirection(d)).toStdString() << ' ' << c.w << 'x' << c.h;
        }
}

TEST(KvGradientTest, PicturesOfEveryDirection)
{
    const struct {
        int w, h;
        TColor start, stop;
        uint8_t step;
    } cases[] = {
        {1, 1, Start, Stop, 1},         {9, 9, Start, Stop, 1},          {16, 10, Start, Stop, 1},
        {33, 20, clBlack, clWhite, 1},  {64, 48, 0x00FF0000, 0x000000FF, 1}, {64, 48, clBlack, clWhite, 16},
        {7, 4, Start, Stop, 1},         {120, 31, 0x0000FF00, 0x00FF0080, 4},
    };
    for (int d = gdDiagonalUp; d <= gdBigSquareBox; ++d)
        for (const auto& c : cases) {
            auto b = Gradient(c.w, c.h, TGradientDirection(d), c.start, c.stop, c.step);
            auto hex = [](TColor color) {
                return QStringLiteral("%1%2%3")
                    .arg(GetRValue(color), 2, 16, QChar('0'))
                    .arg(GetGValue(color), 2, 16, QChar('0'))
                    .arg(GetBValue(color), 2, 16, QChar('0'))
                    .toUpper();
            };
            PixelArt::SavePng(*b, QStringLiteral("gradient-%1-%2x%3-%4-%5-%6.png")
                                      .arg(GetEnumName(TGradientDirection(d)))
                                      .arg(c.w)
                                      .arg(c.h)
                                      .arg(hex(c.start), hex(c.stop))
                                      .arg(c.step));
            EXPECT_EQ(CountColor(*b, Magenta), 0) << d << ' ' << c.w << 'x' << c.h;
        }
}

TEST(KvGradientTest, TransparentStretchLeavesTheKeyColour)
{
    auto source = MakeBitmap(2, 2, clRed);
    source->GetCanvas()->SetPixel(1, 1, clLime);
    auto target = MakeBitmap(4, 4, clBlue);
    DrawBitmapTransparentStretched(*target->GetCanvas(), *source, {0, 0, 4, 4}, {0, 0, 2, 2}, clLime);
    EXPECT_EQ(CountColor(*target, clRed), 12);
    EXPECT_EQ(CountColor(*target, clBlue), 4);
    EXPECT_EQ(Pixel(*target, 3, 3), clBlue);
}

}  // namespace
