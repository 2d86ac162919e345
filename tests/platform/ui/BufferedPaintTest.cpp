// Buffered painting through the visual-styles library's entry points: the
// picture is drawn in the target's coordinates, reaches the target only at
// an updating end, keeps what was left unpainted, and bad handles and
// rectangles get the library's answers.

#include "platform/ui/BufferedPaint.h"

#include "platform/graphics/Bitmap.h"
#include "platform/ui/VisualStyles.h"
#include "tests/platform/ui/VisualStylesEntry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TBitmap> WhiteTarget()
{
    auto bitmap = std::make_unique<TBitmap>(40, 30);
    bitmap->SetPixelFormat(pf32bit);
    bitmap->GetCanvas()->FillSolidRect(Rect(0, 0, 40, 30), clWhite);
    return bitmap;
}

} // namespace

TEST(BufferedPaint, ThePictureReachesTheTargetOnlyAtAnUpdatingEnd)
{
    const auto& begin = VisualStylesEntry<TBeginBufferedPaint>("BeginBufferedPaint");
    const auto& end = VisualStylesEntry<TEndBufferedPaint>("EndBufferedPaint");
    for (bool update : {true, false}) {
        auto target = WhiteTarget();
        TCanvas* canvas = nullptr;
        const uintptr_t buffer = begin(*target->GetCanvas(), Rect(10, 5, 30, 25), canvas);
        ASSERT_NE(buffer, 0u);
        ASSERT_NE(canvas, nullptr);
        // Drawn in the target's coordinates; half of the rectangle stays unpainted.
        canvas->FillSolidRect(Rect(0, 0, 20, 30), clRed);
        EXPECT_EQ(target->GetCanvas()->GetPixel(12, 7) & 0xFFFFFF, clWhite) << "before the end";
        EXPECT_EQ(end(buffer, update), VS_S_OK);
        const struct {
            TPoint At;
            TColor Colour;
        } cases[] = {
            {{12, 7}, update ? clRed : clWhite}, // painted inside the rectangle
            {{25, 10}, clWhite},                 // left unpainted: the target's own
            {{5, 7}, clWhite},                   // painted, but outside the rectangle
        };
        for (const auto& c : cases)
            EXPECT_EQ(target->GetCanvas()->GetPixel(c.At.X, c.At.Y) & 0xFFFFFF, c.Colour)
                << update << " at " << c.At.X << "," << c.At.Y;
    }
}

TEST(BufferedPaint, BadHandlesAndRectanglesGetTheLibrarysAnswers)
{
    const auto& begin = VisualStylesEntry<TBeginBufferedPaint>("BeginBufferedPaint");
    const auto& end = VisualStylesEntry<TEndBufferedPaint>("EndBufferedPaint");
    const auto& setAlpha = VisualStylesEntry<TBufferedPaintSetAlpha>("BufferedPaintSetAlpha");
    auto target = WhiteTarget();
    TCanvas* canvas = nullptr;
    for (const TRect& empty : {Rect(10, 10, 10, 20), Rect(10, 10, 5, 5)}) {
        EXPECT_EQ(begin(*target->GetCanvas(), empty, canvas), 0u);
        EXPECT_EQ(canvas, nullptr);
    }
    EXPECT_EQ(end(0, true), VS_E_HANDLE);
    EXPECT_EQ(setAlpha(12345, nullptr, 255), VS_E_HANDLE);
    const uintptr_t buffer = begin(*target->GetCanvas(), Rect(0, 0, 10, 10), canvas);
    const TRect outside = Rect(20, 20, 30, 30), partly = Rect(5, 5, 15, 15);
    for (const TRect* rect : {static_cast<const TRect*>(nullptr), &outside, &partly})
        EXPECT_EQ(setAlpha(buffer, rect, 255), VS_S_OK);
    EXPECT_EQ(end(buffer, true), VS_S_OK);
    EXPECT_EQ(end(buffer, true), VS_E_HANDLE); // ended once only
    for (const char* name : {"BufferedPaintInit", "BufferedPaintUnInit"})
        EXPECT_EQ(VisualStylesEntry<TBufferedPaintInit>(name)(), VS_S_OK) << name;
}
