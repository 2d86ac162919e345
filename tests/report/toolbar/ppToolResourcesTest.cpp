// The shared tool image list over the library's own glyphs.

#include "report/toolbar/ppToolResources.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Streams.h"
#include "report/toolbar/ppToolGlyphs.h"
#include "tests/support/TestOutput.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the tool image list by drawing its images over solid 16 x 16 grounds and comparing
// pixels. Render clears the bitmap and draws one image. SamePixels compares two such results, and
// Transparent renders the same image twice to tell a clear pixel from a painted one. The tests
// that add images each make a list of their own, so indexes there start at 0, while the last test
// asks for the shared list.
void Render(const TppToolImageList& list, int32_t index, TBitmap& bitmap, TColor background)
{
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(16, 16);
    bitmap.GetCanvas()->FillSolidRect(TRect(0, 0, 16, 16), background);
    list.Draw(*bitmap.GetCanvas(), 0, 0, index);
}

bool SamePixels(TBitmap& a, TBitmap& b)
{
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if (a.GetCanvas()->GetPixel(x, y) != b.GetCanvas()->GetPixel(x, y))
                return false;
    return true;
}

// One ground is not enough: a pixel painted opaque white looks clear over white, and only the
// black ground gives it away. A pixel counts as clear when both grounds show through.
bool Transparent(const TppToolImageList& list, int32_t index, int32_t x, int32_t y)
{
    TBitmap onWhite, onBlack;
    Render(list, index, onWhite, clWhite);
    Render(list, index, onBlack, clBlack);
    return onWhite.GetCanvas()->GetPixel(x, y) == clWhite && onBlack.GetCanvas()->GetPixel(x, y) == clBlack;
}

TEST(ToolImageList, EachGlyphLoadsOnceWithItsBackgroundTransparent)
{
    TppToolImageList list(nullptr);
    const QStringList names = ToolGlyphNames();
    ASSERT_EQ(names.size(), 20);
    for (const QString& name : names)
        list.AddTool(name);
    EXPECT_EQ(list.GetCount(), names.size());
    // Adding a name already in the list returns its old index, here 0 for the first glyph, and the
    // count checked below does not grow.
    EXPECT_EQ(list.AddTool("ppprint"), 0) << "names compare in any case";
    EXPECT_EQ(list.IndexOfTool("PPNEXTPAGE"), names.indexOf("PPNEXTPAGE"));
    EXPECT_EQ(list.GetCount(), names.size());

    // Wherever a glyph has its bottom-left colour, the list shows through.
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const std::unique_ptr<TBitmap> source = [&] {
            auto b = std::make_unique<TBitmap>();
            TBytesStream stream(*FindResource(names[i]));
            b->LoadFromStream(stream);
            return b;
        }();
        // Row 15 is the last of 16, so this is the bottom-left pixel, read from the undecorated
        // source.
        const TColor background = source->GetCanvas()->GetPixel(0, 15);
        TBitmap onWhite, onBlack;
        Render(list, i, onWhite, clWhite);
        Render(list, i, onBlack, clBlack);
        // The comparison works both ways: a background pixel must be clear, and a pixel of another
        // colour must be painted.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(onWhite.GetCanvas()->GetPixel(x, y) == clWhite && onBlack.GetCanvas()->GetPixel(x, y) == clBlack,
                          source->GetCanvas()->GetPixel(x, y) == background)
                    << names[i].toStdString() << " at " << x << "," << y;
    }

    // One strip of the glyphs side by side, in load order, to look at.
    TBitmap strip;
    strip.SetPixelFormat(pf32bit);
    strip.SetSize(16 * list.GetCount(), 16);
    strip.GetCanvas()->FillSolidRect(TRect(0, 0, strip.GetWidth(), 16), ColorToRGB(clBtnFace));
    // Image i starts at x = 16 * i, so image 3 covers columns 48 to 63.
    for (int32_t i = 0; i < list.GetCount(); ++i)
        list.Draw(*strip.GetCanvas(), 16 * i, 0, i);
    strip.SaveToFile(TestOutput::FilePath("glyphs.png"));
}

TEST(ToolImageList, MissingGlyphsTakeTheFallbackOrNothing)
{
    TppToolImageList list(nullptr);
    const int32_t fallback = list.AddTool("PPNOBITMAP");
    // An unknown tool name still takes a slot of its own, 1 after the fallback's 0. An unknown
    // icon name below gets -1 and adds nothing, which is why PPNEW then receives index 2.
    const int32_t missing = list.AddTool("NOSUCHGLYPH");
    EXPECT_EQ(missing, 1);
    TBitmap a, b;
    Render(list, fallback, a, clWhite);
    Render(list, missing, b, clWhite);
    EXPECT_TRUE(SamePixels(a, b)) << "the stand-in is the fallback glyph";
    EXPECT_EQ(list.AddIcon("NOSUCHICON"), -1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.IndexOfTool("NOSUCHICON"), -1);
    EXPECT_EQ(list.AddIcon("PPNEW"), 2);
}

TEST(ToolImageList, OtherSizesAreCroppedOrExtended)
{
    TBitmap wide;
    wide.SetPixelFormat(pf24bit);
    // A red frame two pixels wide around blue columns 2 to 17. Cropping to 16 columns drops the
    // red at 18 and 19, so (15,5) is blue, and rows 12 to 15 have to be added.
    wide.SetSize(20, 12);
    wide.GetCanvas()->FillSolidRect(TRect(0, 0, 20, 12), clRed);
    wide.GetCanvas()->FillSolidRect(TRect(2, 2, 18, 10), clBlue);
    TBytesStream stream;
    wide.SaveToStream(stream);
    RegisterResource("TESTWIDEGLYPH", stream.GetBytes());

    TppToolImageList list(nullptr);
    const int32_t index = list.AddTool("TESTWIDEGLYPH");
    TBitmap image;
    ASSERT_TRUE(list.GetBitmap(index, &image));
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 16);
    // Extended at the bottom with black, which the bottom-left pixel makes
    // the transparent colour; the cropped right edge keeps the blue.
    EXPECT_TRUE(Transparent(list, index, 0, 15));
    EXPECT_FALSE(Transparent(list, index, 15, 5));
    EXPECT_FALSE(Transparent(list, index, 0, 0));
    EXPECT_EQ(list.AddTool("TESTWIDEGLYPH2", clRed), 1);
}

TEST(ToolImageList, TheSharedListIsMadeOnce)
{
    EXPECT_EQ(GetToolImageList(), GetToolImageList());
    EXPECT_EQ(GetToolImageList()->GetWidth(), 16);
}

} // namespace
