// Gradient fills pixel by pixel, and the pictures of every direction.

#include "controls/KvGrafx.h"
#include "tests/controls/PixelArt.h"

#include <gtest/gtest.h>

namespace {

using PixelArt::MakeBitmap;
using PixelArt::Magenta;

// TColor holds blue in the high byte and red in the low one, hence the channel lists beside the
// values. Red, green and blue all rise from Start to Stop; the diagonal test relies on this when
// it compares red alone.
constexpr TColor Start = 0x00204080; // RGB 128, 64, 32
constexpr TColor Stop = 0x00F0E0D0;  // RGB 208, 224, 240

// Paints the whole bitmap, which MakeBitmap fills with Magenta when given no colour. A Magenta
// pixel left afterwards is one the fill missed, so start and stop colours passed here must not
// blend through Magenta.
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
    // The step is divided first, cut toward zero, and only then multiplied by k; multiplying first
    // would give other last digits. Red from 128 to 208 after 3 steps of 3 is therefore 207, while
    // from 208 down to 128 it is exactly 128, as the final shift rounds down. The 64-bit type
    // holds the shifted differences, and n must not be 0.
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
    // Walks the enumeration as integers, so its values must be contiguous, with gdDiagonalUp first
    // and gdBigSquareBox last. A direction added after gdBigSquareBox would be left out of this
    // loop and the like ones below. The two rectangles have no width and no height in turn.
    for (int d = gdDiagonalUp; d <= gdBigSquareBox; ++d)
        for (TRect r : {TRect{2, 2, 2, 6}, TRect{2, 2, 6, 2}}) {
            auto bitmap = MakeBitmap(8, 8);
            FillGradient(*bitmap->GetCanvas(), r, TGradientDirection(d), Start, Stop, 1);
            // 64 is the whole 8 by 8 bitmap, so not one pixel may change.
            EXPECT_EQ(CountColor(*bitmap, Magenta), 64) << d;
        }
}

TEST(KvGradientTest, EndDirectionsRunEdgeToEdge)
{
    // Horizontal names the bands, not the way the colour moves: the walk goes down the 9 rows, and
    // each row checked has one colour across its 5 pixels. Only the first row is held to an exact
    // colour, not the last.
    auto h = Gradient(5, 9, gdHorizontalEnd);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(Pixel(*h, x, 0), Start);
        EXPECT_EQ(Pixel(*h, x, 8), Pixel(*h, 0, 8));
    }
    // Bands are rows: the colour changes downward only.
    EXPECT_NE(Pixel(*h, 0, 4), Pixel(*h, 0, 0));
    // The same with the axes swapped: column 0 is Start from top to bottom and the colour changes
    // along x.
    auto v = Gradient(9, 5, gdVerticalEnd);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(Pixel(*v, 0, y), Start);
    EXPECT_NE(Pixel(*v, 4, 0), Start);
}

TEST(KvGradientTest, CentreDirectionsMirrorAboutTheMiddle)
{
    // The halves are not exact mirrors. From row 4 the upper one walks Stop toward Start in fifths
    // and ends a step short at row 0, red 208 - 4 * 16 = 144. The lower one starts at Start in row
    // 8 and climbs in quarters.
    auto g = Gradient(3, 9, gdHorizontalCenter);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Pixel(*g, x, 4), Stop);
        EXPECT_EQ(Pixel(*g, x, 8), Start);
        // Row 0 is four fifths of the way from the stop colour to the start.
        EXPECT_EQ(Pixel(*g, x, 0), Walk(Stop, Start, 4, 5));
        // One quarter up from Start: red 128 + 80 / 4 = 148.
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
    // A single row is its own middle, so all 12 pixels take the stop colour however wide the
    // rectangle is.
    auto flat = Gradient(12, 1, gdHorizontalCenter);
    EXPECT_EQ(CountColor(*flat, Stop), 12);
}

TEST(KvGradientTest, BoxesAreSolidWhenSmallAndCentredOtherwise)
{
    // One short side is enough to make a box solid: 4 by 9 and 9 by 4 come out in Start like 3 by
    // 3, without a ring or a Stop centre.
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
            // n counts the steps of the longer walk from the flat centre to the edge, a quarter of
            // a side being taken off where the direction widens the centre. For 21 by 13,
            // gdSquareBox has max(10, 6) + 1 = 11 and gdBigSquareBox max(10 - 5, 6 - 3) + 1 = 6,
            // which puts the corner's red at 208 - 5 * 80 / 6, cut to 141.
            for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
                EXPECT_EQ(Pixel(*b, x, y), Walk(Stop, Start, n - 1, n)) << what << ' ' << x << ',' << y;
            // The flat centre holds the stop colour (on even sizes the
            // stretched mirror copy may cover the middle column).
            if (w % 2 == 1 && h % 2 == 1) {
                // Only 10 by 8 is left out here; the other two sizes have a true middle pixel, (4,
                // 4) and (10, 6).
                EXPECT_EQ(Pixel(*b, (w - 1) / 2, (h - 1) / 2), Stop) << what;
            }
        }
}

TEST(KvGradientTest, DiagonalsCoverEveryPixel)
{
    // The sizes run from a single pixel to long thin shapes both ways, since slanted bands meet
    // the edges differently in each.
    for (TGradientDirection d : {gdDiagonalUp, gdDiagonalDown})
        for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 7}, std::pair{9, 9}, std::pair{40, 3}, std::pair{17, 30}}) {
            auto b = Gradient(w, h, d);
            EXPECT_EQ(CountColor(*b, Magenta), 0) << GetEnumName(d).toStdString() << ' ' << w << 'x' << h;
        }
    // Along the other diagonal the colour walks steadily from one corner's
    // colour to the other's.
    auto up = Gradient(20, 20, gdDiagonalUp);
    auto down = Gradient(20, 20, gdDiagonalDown);
    // Up is followed from the bottom left corner to the top right, down from the top left to the
    // bottom right. Equal neighbours are allowed, as a band may be wider than a pixel, but red may
    // not fall.
    for (int i = 1; i < 20; ++i) {
        EXPECT_GE(GetRValue(Pixel(*up, i, 19 - i)), GetRValue(Pixel(*up, i - 1, 20 - i))) << i;
        EXPECT_GE(GetRValue(Pixel(*down, i, i)), GetRValue(Pixel(*down, i - 1, i - 1))) << i;
    }
    // The corners need only come near the end colours: red at most 136 at the start and at least
    // 200 at the stop.
    EXPECT_LE(GetRValue(Pixel(*up, 0, 19)), GetRValue(Start) + 8);
    EXPECT_GE(GetRValue(Pixel(*up, 19, 0)), GetRValue(Stop) - 8);
    EXPECT_LE(GetRValue(Pixel(*down, 0, 0)), GetRValue(Start) + 8);
    EXPECT_GE(GetRValue(Pixel(*down, 19, 19)), GetRValue(Stop) - 8);
    // Equal colours are one solid rectangle.
    auto same = Gradient(7, 5, gdDiagonalDown, clRed, clRed);
    // 35 is 7 * 5, every pixel.
    EXPECT_EQ(CountColor(*same, clRed), 35);
}

TEST(KvGradientTest, BandStepSetsTheShortestBand)
{
    // Step 0 counts as 1.
    for (int d = gdDiagonalUp; d <= gdBigSquareBox; ++d) {
        // Whole images are compared, so step 0 has to match step 1 in every pixel and not just in
        // the width of its bands.
        auto one = Gradient(16, 12, TGradientDirection(d), Start, Stop, 1);
        auto zero = Gradient(16, 12, TGradientDirection(d), Start, Stop, 0);
        EXPECT_EQ(PixelArt::ToImage(*one), PixelArt::ToImage(*zero)) << d;
    }
    // Step 64: bands of at least 255 div 64 + 1 = 4 rows (the last of each
    // half may be cut short by the edge).
    auto b = Gradient(2, 33, gdHorizontalCenter, clBlack, clWhite, 64);
    // The run opens with row 16, the middle one, and grows upward. If rows 16 to 13 share a
    // colour, run is 4 when row 12 differs, and that is when it is checked. The band that reaches
    // row 0 never meets a change, so it goes unchecked, as the comment above allows. The lower
    // half is not looked at.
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

// FNV-1a over the pixels' four bytes, row by row.
uint32_t PixelSum(TBitmap& b)
{
    // Each byte is XORed in before the multiplication, which wraps at 32 bits; swapping the two
    // would change every stored sum.
    uint32_t sum = 2166136261u;
    for (int y = 0; y < b.GetHeight(); ++y) {
        // Reading the row as 32-bit values requires a bitmap of four bytes a pixel. The fourth
        // byte is summed too, so a change there fails the test even if the visible colour is the
        // same.
        const auto* row = reinterpret_cast<const uint32_t*>(b.ScanLine(y));
        for (int x = 0; x < b.GetWidth(); ++x)
            for (uint32_t c = row[x], i = 0; i < 4; ++i, c >>= 8)
                sum = (sum ^ (c & 0xFF)) * 16777619u;
    }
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
        // Reordering the enumeration means reordering every row of sums with it.
        uint32_t sums[10]; // by direction, in the enumeration's order
    } cases[] = {
        // clang-format off
        {1, 1, Start, Stop, 1,
         {0x19299D50, 0x19299D50, 0x6BDB4C5D, 0x8510655D, 0x6BDB4C5D,
          0x6BDB4C5D, 0x8510655D, 0x6BDB4C5D, 0x6BDB4C5D, 0x6BDB4C5D}},
        {2, 3, Start, Stop, 1,
         {0x6E00869D, 0x250081AD, 0x24756655, 0x35EEEA55, 0x328F39B5,
          0xC62DCE95, 0xF212B835, 0x328F39B5, 0x328F39B5, 0x328F39B5}},
        {5, 5, Start, Stop, 1,
         {0x6AF421D0, 0xC99B3F50, 0x24FA5EBD, 0xEC731C38, 0xBAC6A115,
          0xD20A7EFD, 0xE41A7DC0, 0x3A2A2634, 0x791A2AED, 0x870CC67D}},
        {6, 5, clBlack, clWhite, 1,
         {0x1089DE94, 0xC5BF95DD, 0xFE3F2ED5, 0xC82F9665, 0xABBBFAAA,
          0x5886EA1C, 0xD10735EC, 0xC7ED9ED4, 0xFFBC205C, 0xCAEAE9A5}},
        {7, 4, Start, Stop, 1,
         {0xBC4E8E2F, 0x275D0396, 0xE036D50C, 0xBBB2AB7C, 0xD42235FD,
          0xBE884FBD, 0xABCFFEDD, 0xD42235FD, 0xD42235FD, 0xD42235FD}},
        {9, 9, Start, Stop, 1,
         {0x8ADCBFAA, 0xC2C4FAC2, 0x32BC101D, 0x7027BE0D, 0x22E24EBD,
          0x57CF741D, 0xFCF3BD4D, 0x7BEBF6FD, 0xDD5FD85D, 0xD8CFC64D}},
        {16, 10, Start, Stop, 0,
         {0xD92F02F0, 0x53F294F5, 0x830EB665, 0xE0948E65, 0xE3EDBC45,
          0x918C796D, 0x4E3C25B5, 0x6FD2D8A5, 0xF86CD8E5, 0xF2CBD4E5}},
        {33, 20, clBlack, clWhite, 1,
         {0x4026EF5C, 0x45BDF2C5, 0x73B35778, 0x8D56E347, 0x5EC61D0D,
          0x4ACA2F8D, 0xCAAB2D0D, 0x4FE3D705, 0xC06087C4, 0xB608605D}},
        {64, 48, clBlack, clWhite, 16,
         {0x38C7EAA1, 0x678AE516, 0x55F06665, 0xA9590865, 0x9AE7CD05,
          0x9F4D1AE5, 0x9B0C6465, 0xA8EA3025, 0xD934B0A5, 0x8656D465}},
        {120, 31, 0x0000FF00, 0x00FF0080, 4,
         {0xF77A04B1, 0xC9813CED, 0x71994525, 0x4907F835, 0xBCD12CFD,
          0x50A1F3A8, 0x12EBF1A2, 0x43CE29B9, 0xBF8D2B45, 0xAB5440BD}},
        {101, 256, 0x00FF0000, 0x000000FF, 200,
         {0x494F0E6B, 0x6EE4F9EB, 0xD86A8A6D, 0xAB270027, 0xC37DE2AD,
          0x9956986D, 0x74F7286D, 0x110E0C6D, 0x9B093FED, 0x20EEBDAD}},
        {1920, 40, 0x00FFEFE3, 0x00BF7F57, 1,
         {0xB6F7B995, 0xBAE4181D, 0x946C9265, 0x5FB0A665, 0xA3791C1D,
          0xAB306E65, 0x8CA2AE65, 0x816412C9, 0x1DFE9BC1, 0x0331BF4D}},
        // Sides with common factors, wide and tall.
        {300, 200, Start, Stop, 1,
         {0xF742BDCA, 0x3A9FC72F, 0x62639885, 0x6788C45D, 0x82A9F025,
          0x191A97E5, 0x8E20B385, 0x0B5242B5, 0xBF99B7C5, 0x1125EFE5}},
        {90, 60, 0x0000FF00, 0x00FF0080, 1,
         {0x52DC07CF, 0x92C65802, 0xFF41AFFD, 0xCBCCE269, 0x9922E385,
          0xFE89AA3D, 0x7DDD844D, 0x44889049, 0x29BC3B97, 0xF7C8CE75}},
        {41, 82, clBlack, clWhite, 1,
         {0x4BCE8FF3, 0xE5ADA974, 0xE8DCC961, 0x0C411F01, 0xD6CA8FDD,
          0xEDDDC3BD, 0x2B880F1D, 0x706D512A, 0x22A0DAD4, 0x4BDDF26D}},
        {36, 120, 0x00FFEFE3, 0x00BF7F57, 2,
         {0x6AC3C032, 0x48EE0E52, 0x6582234D, 0x69427B8D, 0x612136C5,
          0x9B481125, 0xEB6A8C65, 0xD3302A15, 0x139DCD1D, 0x16A86655}},
        {1280, 720, clBlack, clWhite, 3,
         {0x2DF002DA, 0x104EBF7C, 0x08C53E65, 0x84BB8665, 0x5DFDEA65,
          0x1FA24E65, 0x2F73A325, 0xDE967025, 0x44DFF935, 0xF02795A5}},
        // clang-format on
    };
    for (const auto& c : cases)
        for (int d = gdDiagonalUp; d <= gdBigSquareBox; ++d) {
            // The margin is 2 pixels left and right, 1 above and 2 below: a 5 by 5 case fills
            // columns 2 to 6 and rows 1 to 5 of a 9 by 8 bitmap. The margin is part of the sum, so
            // moving the rectangle or resizing the bitmap invalidates all the stored values.
            auto b = MakeBitmap(c.w + 4, c.h + 3);
            FillGradient(*b->GetCanvas(), Bounds(2, 1, c.w, c.h), TGradientDirection(d), c.start, c.stop, c.step);
            // The direction is the index itself, which holds only while gdDiagonalUp is 0.
            EXPECT_EQ(PixelSum(*b), c.sums[d])
                << GetEnumName(TGradientDirection(d)).toStdString() << ' ' << c.w << 'x' << c.h;
        }
}

TEST(KvGradientTest, PicturesOfEveryDirection)
{
    // The pictures are saved to be looked at; the only thing checked is that no pixel was missed.
    // The 64 by 48 size stands twice, told apart by colours and step.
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
            // Writes red first, unlike TColor's own hex digits: Start, 0x00204080, becomes 804020.
            // Padding each channel to two digits keeps a small value from shifting the others.
            auto hex = [](TColor color) {
                return QStringLiteral("%1%2%3")
                    .arg(GetRValue(color), 2, 16, QChar('0'))
                    .arg(GetGValue(color), 2, 16, QChar('0'))
                    .arg(GetBValue(color), 2, 16, QChar('0'))
                    .toUpper();
            };
            // Every field of the case goes into the name, so that no picture overwrites another.
            // With the default colours a 9 by 9 name ends in -9x9-804020-D0E0F0-1.png.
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
    // Doubling the size turns each source pixel into a 2 by 2 block. The three red ones cover 12
    // pixels, and the lime one, being the key colour, leaves its 4 blue.
    auto source = MakeBitmap(2, 2, clRed);
    source->GetCanvas()->SetPixel(1, 1, clLime);
    auto target = MakeBitmap(4, 4, clBlue);
    // The target rectangle comes before the source rectangle.
    DrawBitmapTransparentStretched(*target->GetCanvas(), *source, {0, 0, 4, 4}, {0, 0, 2, 2}, clLime);
    EXPECT_EQ(CountColor(*target, clRed), 12);
    EXPECT_EQ(CountColor(*target, clBlue), 4);
    // The counts alone would also pass with the gap in another corner; this pins it to the bottom
    // right, where the lime pixel lies.
    EXPECT_EQ(Pixel(*target, 3, 3), clBlue);
}

}  // namespace
