// The look-and-feel image list: the native list and the lossless collection
// kept in step through every change, the stored form, and drawing.

#include "lookandfeel/qaGraphics.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Streams.h"
#include "tests/lookandfeel/LookAndFeelTestTools.h"
#include "tests/support/TestOutput.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace LookAndFeelTest;

namespace {

// A 32-bit picture of cells w x h, cell i filled with colour 0xFF000000 | i.
std::unique_ptr<TqaBitmap32> Strip(int32_t columns, int32_t rows, int32_t w, int32_t h, uint32_t first = 1)
{
    auto bitmap = std::make_unique<TqaBitmap32>(columns * w, rows * h);
    std::vector<uint32_t> pixels;
    // Cells are counted row by row: with 3 columns of 16 x 16 and first = 1, pixel (20, 0) lies in
    // the second cell and gets 0xFF000002. Different colours per cell let a test recognise an
    // image by one pixel.
    for (int32_t y = 0; y < rows * h; ++y)
        for (int32_t x = 0; x < columns * w; ++x)
            pixels.push_back(0xFF000000u | (first + uint32_t((y / h) * columns + x / w)));
    SetPixels(bitmap.get(), columns * w, rows * h, pixels);
    bitmap->SetPixelFormat(pf32bit);
    return bitmap;
}

// The colour each image holds, in the native list and in the collection.
std::vector<uint32_t> NativeColours(TqaImageList& list)
{
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        TBitmap image;
        // The call is qualified with TCustomImageList, so the base class's own GetBitmap runs and
        // the image comes from the native list, whatever TqaImageList defines under that name.
        list.TCustomImageList::GetBitmap(i, &image);
        // The bottom-right pixel, which no mask of these tests hides.
        out.push_back(PixelAt(&image, image.GetWidth() - 1, image.GetHeight() - 1) & 0xFFFFFF);
    }
    return out;
}

// Reads the lossless collection instead of the native list; when both results are equal, count and
// order agree. The top-left pixel will do here because the mask is stored apart and leaves the
// stored colour alone, as StoredForm shows for its first image.
std::vector<uint32_t> StoredColours(TqaImageList& list)
{
    std::vector<uint32_t> out;
    TqaImageInfoCollection* items = list.GetImageInfoCollection();
    for (int32_t i = 0; i < items->GetCount(); ++i)
        out.push_back(PixelAt(items->Item(i)->GetImage(), 0, 0) & 0xFFFFFF);
    return out;
}

// Goes through the binary component form and turns that into text, so a test can search for the
// properties that were written.
QByteArray AsText(TComponent* component)
{
    TBytesStream binary;
    WriteComponentToStream(binary, component);
    return ObjectBinaryToText(binary.GetBytes());
}

// The way back from AsText: text to binary, then a new component, which the caller owns. The
// static_cast does not check the class, so the text must describe a TqaImageList.
std::unique_ptr<TqaImageList> FromText(const QByteArray& text)
{
    TBytesStream binary(ObjectTextToBinary(text));
    return std::unique_ptr<TqaImageList>(static_cast<TqaImageList*>(ReadComponentFromStream(binary, nullptr)));
}

// An icon of size x size pixels of one colour, clear in its left half.
std::unique_ptr<TIcon> HalfClearIcon(int32_t size, uint32_t rgb)
{
    // Columns left of size / 2 are not written and rely on the zero alpha a new TDib starts with.
    // For size 32, columns 16 to 31 become opaque.
    TDib pixels(size, size, 32);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = size / 2; x < size; ++x) {
            // The bytes lie in the order blue, green, red, alpha, while rgb is 0xRRGGBB: 0x0000FF
            // therefore sets p[0] and gives blue.
            uint8_t* p = pixels.ScanLine(y) + 4 * x;
            p[0] = rgb & 0xFF;
            p[1] = (rgb >> 8) & 0xFF;
            p[2] = (rgb >> 16) & 0xFF;
            p[3] = 0xFF;
        }
    auto icon = std::make_unique<TIcon>();
    TBytesStream bytes(WriteIco(pixels, TDibAlpha::Straight));
    icon->LoadFromStream(bytes);
    return icon;
}

// A bitmap file of 24 bits: three 16 x 16 cells of colours 1, 2 and 3 on a
// ground of the given colour (the top-left pixel and a one-pixel frame).
QByteArray StripFile(uint32_t ground)
{
    TBitmap bitmap;
    // The pixel list is built by a lambda called on the spot. The frame is row 0 and the first
    // column of a cell: x = 16 gives the ground, while x = 20 on a lower row gives 1 + 20 / 16 =
    // 2.
    SetPixels(&bitmap, 48, 16, [&] {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 48; ++x) {
                const bool frame = y == 0 || x % 16 == 0;
                pixels.push_back(0xFF000000u | (frame ? ground : uint32_t(1 + x / 16)));
            }
        return pixels;
    }());
    // 24 bits per pixel carry no alpha, so transparency in a loaded list has to come from a mask
    // colour.
    bitmap.SetPixelFormat(pf24bit);
    TBytesStream out;
    bitmap.SaveToStream(out);
    return out.GetBytes();
}

} // namespace

TEST(TqaImageList, IconsKeepTheirTransparencyAtTheListsSize)
{
    TqaImageList list(nullptr);
    list.Add(Strip(2, 1, 16, 16, 10).get(), nullptr);
    list.InsertIcon(1, HalfClearIcon(32, 0x0000FF).get()); // scaled down to 16 x 16
    // NativeColours reads the bottom-right pixel, which lies in the icon's opaque right half, so
    // the icon shows up with its own colour between 10 and 11.
    EXPECT_EQ(NativeColours(list), (std::vector<uint32_t>{10, 0x0000FF, 11}));
    ASSERT_EQ(list.GetImageInfoCollection()->GetCount(), 3);
    TBitmap image, mask;
    list.GetImageInfo(1, &image, &mask);
    EXPECT_EQ(PixelAt(&image, 2, 8) >> 24, 0u);     // clear stays clear
    EXPECT_EQ(PixelAt(&image, 13, 8), 0xFF0000FFu); // opaque stays opaque

    list.ReplaceIcon(0, HalfClearIcon(16, 0x00FF00).get());
    EXPECT_EQ(NativeColours(list), (std::vector<uint32_t>{0x00FF00, 0x0000FF, 11}));
    EXPECT_EQ(StoredColours(list).size(), 3u);

    TIcon empty;
    // An empty or null icon adds no image and yields -1. For InsertIcon the unchanged count of 3
    // is the proof: the empty icon and position 9, past the end, are both ignored.
    EXPECT_EQ(list.AddIcon(&empty), -1);
    EXPECT_EQ(list.AddIcon(nullptr), -1);
    list.InsertIcon(0, &empty); // nothing added, nothing moved
    list.InsertIcon(9, HalfClearIcon(16, 0xFF0000).get());
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(TqaImageList, LoadsBitmapsAndIconsFromResourcesAndFiles)
{
    RegisterResource(QStringLiteral("IMAGELIST_TEST_STRIP"), StripFile(0xFF00FF));
    RegisterResource(QStringLiteral("#4711"), StripFile(0xC0C0C0));
    // The length is given because the data holds zero bytes, at which a plain C string would end;
    // the 14 includes the closing zero. It starts with the BM mark, but no valid bitmap follows.
    RegisterResource(QStringLiteral("IMAGELIST_TEST_BROKEN"), QByteArray("BM\x10\0\0\0garbage", 14));
    {
        TBytesStream icon;
        HalfClearIcon(32, 0x0000FF)->SaveToStream(icon);
        RegisterResource(QStringLiteral("IMAGELIST_TEST_ICON"), icon.GetBytes());
    }

    TqaImageList list(nullptr);
    list.SetSize(8, 8);
    // clDefault takes the mask colour from the bitmap itself, here the magenta of the frame. Cut
    // at width 8, the 48 pixel strip gives 48 / 8 = 6 images.
    ASSERT_TRUE(list.ResourceLoad(rtBitmap, QStringLiteral("imagelist_test_strip"), clDefault));
    EXPECT_EQ(list.GetWidth(), 8); // cut at the list's own width
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_EQ(StoredColours(list).size(), 6u);
    TBitmap first;
    list.GetImageInfo(0, &first, nullptr);
    EXPECT_EQ(PixelAt(&first, 0, 0) >> 24, 0u); // the top-left pixel's colour is the mask
    EXPECT_EQ(PixelAt(&first, 3, 3), 0xFF000001u);

    // Another width replaces the list; a numeric identifier names "#id".
    ASSERT_TRUE(list.GetInstRes(0, rtBitmap, 4711u, 16, {lrMap3DColors}, clNone));
    EXPECT_EQ(list.GetWidth(), 16);
    EXPECT_EQ(list.GetCount(), 3);
    TBitmap mapped;
    list.GetImageInfo(0, &mapped, nullptr);
    // lrMap3DColors turns the light grey 0xC0C0C0 of the frame into the button face colour. A
    // TColor holds red in its low byte and the pixel value holds it in bits 16 to 23, so the bytes
    // change places.
    EXPECT_EQ(PixelAt(&mapped, 0, 0), 0xFF000000u | uint32_t(ColorToRGB(clBtnFace) & 0xFF) << 16 |
                                          uint32_t((ColorToRGB(clBtnFace) >> 8) & 0xFF) << 8 |
                                          uint32_t((ColorToRGB(clBtnFace) >> 16) & 0xFF));

    // The top-left pixel's colour turns into the window's.
    ASSERT_TRUE(list.GetResource(rtBitmap, QStringLiteral("IMAGELIST_TEST_STRIP"), 16, {lrTransparent}, clNone));
    TBitmap windowed;
    list.GetImageInfo(2, &windowed, nullptr);
    // Row 5 of column 0 lies on the frame and shows the replaced ground; (5, 5) lies inside the
    // third cell and must keep its colour.
    EXPECT_EQ(PixelAt(&windowed, 0, 5), 0xFF000000u | uint32_t(ColorToRGB(clWindow)));
    EXPECT_EQ(PixelAt(&windowed, 5, 5), 0xFF000003u);

    // LoadImage appends; a file loads with the file flag.
    ASSERT_TRUE(list.LoadImage(0, QStringLiteral("IMAGELIST_TEST_STRIP"), clFuchsia, 16, {}));
    // Three images join the three already there, and the last one is the strip's third cell.
    EXPECT_EQ(NativeColours(list).back(), 3u);
    EXPECT_EQ(list.GetCount(), 6);
    const QString file = WriteOutput(QStringLiteral("imagelist-strip.bmp"), StripFile(0xFF00FF));
    // Unlike LoadImage, FileLoad replaces: the six images go and the three from the file remain.
    ASSERT_TRUE(list.FileLoad(rtBitmap, file, clFuchsia));
    EXPECT_EQ(NativeColours(list), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(StoredColours(list).size(), 3u);

    // An icon resource is one image at the asked size.
    ASSERT_TRUE(list.GetResource(rtIcon, QStringLiteral("IMAGELIST_TEST_ICON"), 24, {}, clNone));
    // The 32 pixel icon is scaled down to 24, and it replaces the three images held before.
    EXPECT_EQ(list.GetWidth(), 24);
    EXPECT_EQ(list.GetCount(), 1);

    // Nothing to read: false, and the list stays as it was.
    for (const QString& name : {QStringLiteral("IMAGELIST_TEST_MISSING"), QStringLiteral("IMAGELIST_TEST_BROKEN")})
        EXPECT_FALSE(list.ResourceLoad(rtBitmap, name, clNone)) << name.toStdString();
    EXPECT_FALSE(list.FileLoad(rtBitmap, file + QStringLiteral(".missing"), clNone));
    EXPECT_FALSE(list.LoadImage(0, QStringLiteral("IMAGELIST_TEST_MISSING"), clNone, 16, {}));
    EXPECT_FALSE(list.GetResource(rtBitmap, QStringLiteral("IMAGELIST_TEST_STRIP"), 64, {}, clNone)); // too wide
    // A failed load must not resize or empty the list on its way: the 24 pixel icon is still
    // there, in the native list and in the collection alike.
    EXPECT_EQ(list.GetWidth(), 24);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetImageInfoCollection()->GetCount(), 1);
}

TEST(TqaImageList, StripsAddOneItemPerCell)
{
    TqaImageList list(nullptr);
    EXPECT_TRUE(list.GetAlphaBlending());
    EXPECT_EQ(list.GetColorDepth(), cd32Bit);
    // Add returns the index of the first new image; a 48 pixel strip over a width of 16 gives
    // three.
    EXPECT_EQ(list.Add(Strip(3, 1, 16, 16).get(), nullptr), 0);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(NativeColours(list), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(StoredColours(list), (std::vector<uint32_t>{1, 2, 3}));
    // A picture narrower than the list cannot be added.
    TqaBitmap32 narrow(8, 16);
    // 8 pixels over a width of 16 give no whole image. The collection must not keep an item for
    // the refused picture either, or the two lists would be out of step by one.
    EXPECT_EQ(list.Add(&narrow, nullptr), -1);
    EXPECT_EQ(list.GetImageInfoCollection()->GetCount(), 3);
}

TEST(TqaImageList, InsertMoveDeleteKeepBothListsInStep)
{
    TqaImageList list(nullptr);
    list.Add(Strip(2, 1, 16, 16, 10).get(), nullptr);
    // The three new images go before the two already there, which shift to positions 3 and 4; the
    // strip's own order is kept.
    list.Insert(0, Strip(3, 1, 16, 16).get(), nullptr);
    EXPECT_EQ(NativeColours(list), (std::vector<uint32_t>{1, 2, 3, 10, 11}));
    EXPECT_EQ(StoredColours(list), NativeColours(list));

    // The image at 3 is taken out and put in at 1, so 10 moves forward while 2 and 3 shift back by
    // one.
    list.Move(3, 1);
    EXPECT_EQ(NativeColours(list), (std::vector<uint32_t>{1, 10, 2, 3, 11}));
    EXPECT_EQ(StoredColours(list), NativeColours(list));

    // Position 5 equals the count, so the image is appended. Its mask colour is kept in the stored
    // item, where it can be read back.
    list.InsertMasked(5, Strip(1, 1, 16, 16, 20).get(), clRed);
    EXPECT_EQ(NativeColours(list).back(), 20u);
    EXPECT_EQ(list.GetImageInfoCollection()->Item(5)->GetMaskColor(), clRed);

    list.Replace(0, Strip(1, 1, 16, 16, 30).get(), nullptr);
    EXPECT_EQ(NativeColours(list).front(), 30u);
    EXPECT_EQ(StoredColours(list), NativeColours(list));

    // Outside the list: the platform's list error, neither list changed.
    const std::vector<uint32_t> before = NativeColours(list);
    // With six images the last valid index is 5, so 6 and -1 lie just outside. The index has to be
    // checked before either list is touched, otherwise the exception would leave them out of step.
    EXPECT_THROW(list.Delete(6), EListError);
    EXPECT_THROW(list.Move(0, 6), EListError);
    EXPECT_THROW(list.Move(-1, 0), EListError);
    EXPECT_EQ(NativeColours(list), before);
    EXPECT_EQ(StoredColours(list), before);

    list.Delete(1);
    EXPECT_EQ(StoredColours(list), NativeColours(list));
    EXPECT_EQ(list.GetCount(), 5);
    // Inserting past the end is ignored without an exception, unlike Delete and Move above.
    list.Insert(9, Strip(1, 1, 16, 16).get(), nullptr); // beyond the end: nothing
    EXPECT_EQ(list.GetCount(), 5);
}

TEST(TqaImageList, NewSizeEmptiesTheList)
{
    TqaImageList list(nullptr);
    list.Add(Strip(2, 1, 16, 16).get(), nullptr);
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    // 16 is already the width, so the images stay and no change is told.
    list.SetWidth(16);
    EXPECT_EQ(changes, 0);
    // A real change of width empties the native list and the collection together, but the listener
    // hears of it once.
    list.SetWidth(24);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetImageInfoCollection()->GetCount(), 0);
    EXPECT_EQ(changes, 1);
    // Sizes below 1 are raised to 1, both the 0 and the -3.
    list.SetSize(0, -3);
    EXPECT_EQ(list.GetWidth(), 1);
    EXPECT_EQ(list.GetHeight(), 1);
}

TEST(TqaImageList, CopiesFromOtherLists)
{
    TqaImageList source(nullptr);
    source.Add(Strip(3, 1, 16, 16).get(), nullptr);
    TqaImageList copy(nullptr);
    // The result is the index in the receiving list: image 1 of the source becomes image 0 here.
    // Indexes 3 and -1 lie outside the source and give -1.
    EXPECT_EQ(copy.AddImage(&source, 1), 0);
    EXPECT_EQ(copy.AddImage(&source, 3), -1);
    EXPECT_EQ(copy.AddImage(&source, -1), -1);
    // AddImages appends behind what is there: 2 from the single copy, then 1, 2, 3.
    copy.AddImages(&source);
    EXPECT_EQ(NativeColours(copy), (std::vector<uint32_t>{2, 1, 2, 3}));

    // The source is a platform list, not a TqaImageList, so the stored images have to be made from
    // the native ones.
    TImageList plain(nullptr);
    plain.Add(Strip(2, 1, 16, 16, 5).get(), nullptr);
    TqaImageList fromPlain(nullptr);
    fromPlain.Assign(&plain);
    EXPECT_EQ(NativeColours(fromPlain), (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(StoredColours(fromPlain), (std::vector<uint32_t>{5, 6}));
    TqaRect notAList;
    fromPlain.Assign(&notAList); // ignored
    EXPECT_EQ(fromPlain.GetCount(), 2);

    // A platform list handed over becomes this list's images.
    auto native = std::make_unique<TCustomImageList>(nullptr);
    native->Add(Strip(2, 1, 16, 16, 40).get(), nullptr);
    TqaImageList taker(nullptr);
    // The unique_ptr is moved in, so ownership passes to taker, which also has to fill its
    // collection from the native images.
    taker.SetHandle(std::move(native));
    EXPECT_EQ(NativeColours(taker), (std::vector<uint32_t>{40, 41}));
    EXPECT_EQ(StoredColours(taker), NativeColours(taker));
}

TEST(TqaImageList, StoredForm)
{
    TqaImageList empty(nullptr);
    empty.SetName(QStringLiteral("ImgEmpty"));
    empty.SetDesignInfo(1245224);
    // An empty list still writes its version and DesignInfo but leaves the image collection out.
    const QByteArray emptyText = AsText(&empty);
    EXPECT_TRUE(emptyText.contains("FormatVersion = 1")) << emptyText.toStdString();
    EXPECT_TRUE(emptyText.contains("DesignInfo = 1245224"));
    EXPECT_FALSE(emptyText.contains("ImageInfo"));

    TqaImageList list(nullptr);
    list.SetName(QStringLiteral("Img24x24"));
    // The size is set before the images are added, because a new size empties the list.
    list.SetSize(24, 24);
    list.SetDrawingStyle(dsTransparent);
    auto glyphs = Strip(2, 1, 24, 24);
    TBitmap mask;
    mask.SetMonochrome(true);
    mask.SetSize(48, 24);
    // White in the mask means transparent. Columns 0 to 11 hide the left half of the first image;
    // the rest stays black.
    mask.GetCanvas()->FillSolidRect(Rect(0, 0, 12, 24), clWhite);
    list.Add(glyphs.get(), &mask);
    list.Add(Strip(1, 1, 24, 24, 7).get(), nullptr);
    const QByteArray text = AsText(&list);
    WriteOutput(QStringLiteral("imagelist-24x24-masks.txt"), text);
    EXPECT_TRUE(text.contains("ImageInfo = <"));
    // The mask is cut along with its strip, so the first two images store one each; the third came
    // without a mask and writes none.
    EXPECT_EQ(text.count("Mask.Data"), 2);
    EXPECT_EQ(text.count("Image.Data"), 3);
    EXPECT_TRUE(text.contains("DrawingStyle = dsTransparent"));
    // The colour depth was left at the value the list starts with, so it is not written.
    EXPECT_FALSE(text.contains("ColorDepth"));

    std::unique_ptr<TqaImageList> read = FromText(text);
    EXPECT_EQ(read->GetWidth(), 24);
    EXPECT_EQ(read->GetFormatVersion(), 1);
    EXPECT_EQ(NativeColours(*read), (std::vector<uint32_t>{1, 2, 7}));
    EXPECT_EQ(StoredColours(*read), (std::vector<uint32_t>{1, 2, 7}));
    TBitmap readMask;
    read->GetMask(0, &readMask);
    // Columns 0 and 20 lie on either side of the mask's border at 12, so reading both shows that
    // the mask came back with its shape and not just one value.
    EXPECT_EQ(PixelAt(&readMask, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(PixelAt(&readMask, 20, 0) & 0xFFFFFF, 0u);

    list.SetCompressData(true);
    const QByteArray compressed = AsText(&list);
    WriteOutput(QStringLiteral("imagelist-24x24-compressed.txt"), compressed);
    EXPECT_TRUE(compressed.contains("CompressData = True"));
    // Cells of a single colour compress well, so the text must get shorter.
    EXPECT_LT(compressed.size(), text.size());
    std::unique_ptr<TqaImageList> readCompressed = FromText(compressed);
    EXPECT_EQ(StoredColours(*readCompressed), (std::vector<uint32_t>{1, 2, 7}));

    // Another version read is kept, and written as 1 again.
    QByteArray version2 = text;
    version2.replace("FormatVersion = 1", "FormatVersion = 2");
    std::unique_ptr<TqaImageList> two = FromText(version2);
    EXPECT_EQ(two->GetFormatVersion(), 2);
    EXPECT_TRUE(AsText(two.get()).contains("FormatVersion = 1"));
}

// A list kept in the legacy form (three 4 x 4 images with masks, see
// images/imagelist/make_fixture.py) gets one stored item per image read,
// with the image and the mask the platform's list holds.
TEST(TqaImageList, LegacyNativeStreamFillsTheStoredImages)
{
    QFile file(TestOutput::DataPath(QStringLiteral("images/imagelist/masked.il")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stream = file.readAll();
    // A binary property stands as hex digits between braces in the text form, so the legacy stream
    // is wrapped in a small object and read through the ordinary component reader.
    std::unique_ptr<TqaImageList> read =
        FromText("object ImgOld: TqaImageList\n  Bitmap = {" + stream.toHex() + "}\nend\n");
    ASSERT_EQ(read->GetCount(), 3);
    TqaImageInfoCollection* items = read->GetImageInfoCollection();
    ASSERT_EQ(items->GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TBitmap native, nativeMask;
        // Image and mask are read through the base class, so the stored items are checked against
        // the native list and not against themselves.
        read->TCustomImageList::GetBitmap(i, &native);
        read->TCustomImageList::GetMask(i, &nativeMask);
        TBitmap* stored = items->Item(i)->GetImage();
        TBitmap* storedMask = items->Item(i)->GetMask();
        EXPECT_EQ(stored->GetPixelFormat(), pf32bit);
        EXPECT_EQ(storedMask->GetPixelFormat(), pf1bit);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                // Images are compared with their top byte, masks without it, since a mask pixel
                // means just black or white.
                EXPECT_EQ(PixelAt(stored, x, y), PixelAt(&native, x, y)) << x << " " << y;
                EXPECT_EQ(PixelAt(storedMask, x, y) & 0xFFFFFF, PixelAt(&nativeMask, x, y) & 0xFFFFFF) << x << " " << y;
            }
    }
    // Image 1, pixel (2, 3): red 90, green 120, blue 180; its first column
    // is masked out, and image 2 has no transparent pixel.
    EXPECT_EQ(PixelAt(items->Item(1)->GetImage(), 2, 3) & 0xFFFFFF, 0x5A78B4u);
    EXPECT_EQ(PixelAt(items->Item(1)->GetMask(), 0, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(PixelAt(items->Item(2)->GetMask(), 0, 2) & 0xFFFFFF, 0u);

    try {
        // The first 100 bytes make a stream that ends too early. Reading it must raise an
        // exception that names the component and the property; should it return instead,
        // ADD_FAILURE records that.
        FromText("object ImgOld: TqaImageList\n  Bitmap = {" + stream.left(100).toHex() + "}\nend\n");
        ADD_FAILURE() << "a stream cut short was read";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ImgOld.Bitmap: lista de imagens inválida"))) << e.what();
    }
}

TEST(TqaImageList, DrawCentresRoundingDown)
{
    TqaImageList list(nullptr);
    list.SetSize(4, 4);
    list.Add(Strip(1, 1, 4, 4, 0x00FF00).get(), nullptr);
    TqaBitmap32 canvas(9, 9, true);
    list.Draw(*canvas.GetCanvas(), Rect(0, 0, 9, 9), 0, true, false, true);
    // 9 - 4 = 5 halves to 2: the image covers 2..5; stretching is asked for
    // but the rectangle is larger, so it stretches.
    EXPECT_EQ(PixelAt(&canvas, 0, 0) & 0xFFFFFF, 0x00FF00u);
    TqaBitmap32 centred(9, 9, true);
    list.Draw(*centred.GetCanvas(), Rect(0, 0, 9, 9), 0, false, false, true);
    // The four checks sit on both sides of the image's first and last pixel: 1 and 6 stay
    // untouched, 2 and 5 are covered.
    EXPECT_EQ(PixelAt(&centred, 1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(PixelAt(&centred, 2, 2) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(&centred, 5, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(&centred, 6, 6) & 0xFFFFFF, 0u);
    // This case tells rounding down from truncation: -7 / 2 cut towards zero gives -3, the image
    // would cover -3 to 0, and pixel (0, 0) would turn green.
    TqaBitmap32 negative(4, 4, true);
    list.Draw(*negative.GetCanvas(), Rect(-3, -3, 0, 0), 0, false, false, true);
    // (-3 + 0 - 4) div 2 rounds down to -4: the image covers -4..-1, none here.
    EXPECT_EQ(PixelAt(&negative, 0, 0) & 0xFFFFFF, 0u);
}
