/*
 * Checks image lists through their pixels: reading a stored list, cutting strips into images,
 * drawing them plain or disabled, notifying listeners, and carrying one image under the pointer.
 * Strip paints the input bitmaps and TSurface is a small canvas whose pixels can be read back
 * after a draw. LegacyFixture supplies the bytes of a stored list, and ReadLegacyList wraps them
 * in form text and loads them as a component, so the stream tests take the same path as a form
 * that holds such a list. The expected pixel positions follow from Strip's two-pixel margin and
 * the point each image is drawn at.
 */
#include "platform/ui/ImgList.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/graphics/PainterCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Controls.h"
#include "tests/support/TestOutput.h"

#include <QFile>

#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A strip of cells: each a filled square of its colour on a magenta
// background, with one white pixel in the corner.
std::unique_ptr<TBitmap> Strip(const std::vector<TColor>& colours, int32_t size = 8)
{
    // The default size of 8 puts the square on pixels 2 to 5 of its cell, both ways, and the white
    // pixel at (2, 2). Tests that check positions depend on these numbers.
    auto bitmap = std::make_unique<TBitmap>(size * static_cast<int32_t>(colours.size()), size);
    TCanvas& canvas = *bitmap->GetCanvas();
    canvas.GetBrush()->SetColor(clFuchsia);
    canvas.FillRect(Rect(0, 0, bitmap->GetWidth(), size));
    for (size_t i = 0; i < colours.size(); ++i) {
        const int32_t left = static_cast<int32_t>(i) * size;
        canvas.GetBrush()->SetColor(colours[i]);
        canvas.FillRect(Rect(left + 2, 2, left + size - 2, size - 2));
        canvas.SetPixel(left + 2, 2, clWhite);
    }
    return bitmap;
}

struct TSurface {
    // Must stay declared before Canvas, which is built on its address; members are initialised in
    // order of declaration.
    QImage Image{20, 20, QImage::Format_RGB32};
    TPainterCanvas Canvas{&Image};
    TSurface() { Image.fill(Qt::gray); }
    TColor At(int32_t x, int32_t y) { return Canvas.GetPixel(x, y); }
};

// The image list of a form that keeps it in the platform's own stream.
QByteArray LegacyFixture()
{
    // A fixture that cannot be opened is reported by EXPECT_TRUE, which does not stop the test.
    QFile file(TestOutput::DataPath(QStringLiteral("images/imagelist/masked.il")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

std::unique_ptr<TComponent> ReadLegacyList(const QByteArray& stream)
{
    // The text names the class only as a string, so it has to be registered before the reader can
    // create the object.
    RegisterClass(TImageList::ClassInfo());
    // The Width of 8 is deliberately not the width of the stored images: the legacy test expects
    // 4, so the size in the bitmap data has to win over the property read before it.
    const QByteArray text = "object ImgOld: TImageList\n  Width = 8\n  Bitmap = {" + stream.toHex() + "}\nend\n";
    TBytesStream binary(ObjectTextToBinary(text));
    // With no root passed in, the reader creates the component, and the caller owns it through the
    // returned pointer.
    return std::unique_ptr<TComponent>(ReadComponentFromStream(binary, nullptr));
}

} // namespace

// The fixture's pixels are described in its make_fixture.py.
TEST(ImageList, LegacyStreamReadsEveryPixelAndMask)
{
    const std::unique_ptr<TComponent> read = ReadLegacyList(LegacyFixture());
    auto* list = dynamic_cast<TCustomImageList*>(read.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetWidth(), 4);
    EXPECT_EQ(list->GetHeight(), 4);
    EXPECT_EQ(list->GetBkColor(), clNone);
    ASSERT_EQ(list->GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        TBitmap image, mask;
        ASSERT_TRUE(list->GetBitmap(i, &image));
        ASSERT_TRUE(list->GetMask(i, &mask));
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                // Image 0 is transparent along its diagonal, image 1 down its left column, and
                // image 2 nowhere.
                const bool transparent = (i == 0 && x == y) || (i == 1 && x == 0);
                // Red tells the image, green the column and blue the row, so a swapped axis or
                // image shows up. Image 2 at x 3, y 1 gives 170, 180 and 60, that is 0xFFAAB43C. A
                // transparent pixel must be zero throughout, colour included.
                const uint32_t want = transparent ? 0 : 0xFF000000u | uint32_t(80 * i + 10) << 16 | uint32_t(60 * x) << 8 | uint32_t(60 * y);
                EXPECT_EQ(image.GetDib().PixelArgb(x, y), want) << i << " " << x << " " << y;
                // The mask is white where the image is transparent and black where it shows.
                EXPECT_EQ(mask.GetDib().PixelArgb(x, y) & 0xFFFFFF, transparent ? 0xFFFFFFu : 0u) << i << " " << x << " " << y;
            }
    }
}

// Every way the stream can be cut short or fail to hold together is an
// error naming the list, never a list read in part.
TEST(ImageList, BrokenLegacyStreamsAreErrorsNamingTheList)
{
    const QByteArray good = LegacyFixture();
    // Overwrites bytes in a copy without changing its length, which is how the check on the
    // message below tells patched streams from cut ones.
    const auto patched = [&](qsizetype at, const QByteArray& with) { return QByteArray(good).replace(at, with.size(), with); };
    struct Case {
        const char* Name;
        QByteArray Stream;
        const char* Message;
    };
    // Numbers are stored low byte first, so the bytes 02 01 read as 0x102. The explicit length of
    // 2 keeps the zero bytes, at which a plain literal would end. Image 3 is one past the last of
    // the three.
    std::vector<Case> cases = {
        {"another signature", patched(0, "XL"), "assinatura"},
        {"an unknown version", patched(2, QByteArray("\x02\x01", 2)), "versão desconhecida (0x102)"},
        {"more images than the strip holds", patched(4, QByteArray("\x05\x00", 2)), "não comporta 5 imagens"},
        {"an overlay beyond the images", patched(22, QByteArray("\x03\x00", 2)), "sobreposição 2 aponta a imagem 3"},
        {"images of no width", patched(10, QByteArray("\x00\x00", 2)), "tamanho de imagem inválido"},
        {"a broken mask bitmap", patched(good.lastIndexOf("BM"), "XX"), "Bitmap inválido"},
    };
    // Tries every shorter length, from the empty stream to one byte short of the whole.
    for (qsizetype size = 0; size < good.size(); ++size)
        cases.push_back({"cut short", good.left(size), "truncado"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Stream.size()));
        try {
            ReadLegacyList(c.Stream);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("ImgOld.Bitmap: lista de imagens inválida"))) << e.what();
            // Patched streams and cuts shorter than 28 bytes must also give their specific reason;
            // longer cuts need only the error that names the list.
            if (c.Stream.size() == good.size() || c.Stream.size() < 28) {
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Message))) << e.what();
            }
        }
    }
}

TEST(ImageList, AddCutsImagesAndDrawsThemWithTransparency)
{
    TImageList images(nullptr);
    images.SetSize(8, 8);
    auto strip = Strip({clRed, clBlue, clGreen});
    // The result is the index of the first image added: the strip of 24 pixels becomes images 0 to
    // 2, so the next Add returns 3.
    EXPECT_EQ(images.AddMasked(strip.get(), clFuchsia), 0);
    EXPECT_EQ(images.GetCount(), 3);
    TBitmap mask(8, 8);
    mask.GetCanvas()->GetBrush()->SetColor(clWhite);
    mask.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
    // Black keeps a pixel and white drops it, so only columns 0 to 3 of the yellow image will
    // show.
    mask.GetCanvas()->GetBrush()->SetColor(clBlack);
    mask.GetCanvas()->FillRect(Rect(0, 0, 4, 8));
    auto yellow = Strip({clYellow});
    EXPECT_EQ(images.Add(yellow.get(), &mask), 3);

    TSurface surface;
    const TColor grey = surface.At(0, 0);
    images.Draw(surface.Canvas, 5, 5, 1);
    EXPECT_EQ(surface.At(5, 5), grey); // magenta was made transparent
    // Drawn at (5, 5), this is pixel (3, 3) of the cell, inside the square; (7, 7) below is its
    // white pixel (2, 2).
    EXPECT_EQ(surface.At(8, 8), clBlue);
    EXPECT_EQ(surface.At(7, 7), clWhite);
    images.Draw(surface.Canvas, 0, 10, 3);
    EXPECT_EQ(surface.At(0, 10), clFuchsia); // the mask keeps the left half
    EXPECT_EQ(surface.At(3, 13), clYellow);
    // Pixel (5, 3) of the cell is yellow in the bitmap but lies in the white half of the mask.
    EXPECT_EQ(surface.At(5, 13), grey);
    // Out of range draws nothing.
    images.Draw(surface.Canvas, 0, 0, 4);
    images.Draw(surface.Canvas, 0, 0, -1);
    EXPECT_EQ(surface.At(0, 0), grey);

    TBitmap copy;
    EXPECT_TRUE(images.GetBitmap(2, &copy));
    EXPECT_EQ(copy.GetWidth(), 8);
    EXPECT_EQ(copy.GetDib().PixelArgb(4, 4), 0xFF008000u);
    EXPECT_EQ(copy.GetDib().PixelArgb(0, 0) >> 24, 0u);
    EXPECT_FALSE(images.GetBitmap(9, &copy));
}

TEST(ImageList, DisabledImagesAreEmbossed)
{
    TImageList images(nullptr);
    images.SetSize(8, 8);
    auto strip = Strip({clRed});
    images.AddMasked(strip.get(), clFuchsia);
    TSurface surface;
    const TColor grey = surface.At(0, 0);
    images.Draw(surface.Canvas, 4, 4, 0, false);
    // The square in the shadow colour, its highlight one pixel down and
    // right peeking out; the white pixel is left out.
    EXPECT_EQ(surface.At(8, 8), ColorToRGB(clBtnShadow));
    // Drawn at 4, the square covers 6 to 9 and its highlight 7 to 10, so only the highlight
    // reaches (10, 10). The white pixel falls on (6, 6), which the highlight does not reach
    // either.
    EXPECT_EQ(surface.At(10, 10), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(surface.At(6, 6), grey);
    EXPECT_EQ(surface.At(4, 4), grey);
}

TEST(ImageList, ChangeLinksHearEveryChange)
{
    auto images = std::make_unique<TImageList>(nullptr);
    images->SetSize(8, 8);
    TChangeLink link;
    int changes = 0;
    link.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, images.get());
        ++changes;
    };
    int events = 0;
    images->OnChange = [&](TObject*) { ++events; };
    images->RegisterChanges(&link);
    EXPECT_EQ(link.GetSender(), images.get());
    auto strip = Strip({clRed, clBlue});
    // Adding two images in one call counts as one change. With Delete, Clear and SetSize that
    // makes four; the first SetSize came before the link and the handler were set.
    images->AddMasked(strip.get(), clDefault);
    images->Delete(0);
    images->Clear();
    images->SetSize(16, 16);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(events, 4);
    EXPECT_THROW(images->Delete(0), EListError);
    EXPECT_THROW(images->SetSize(0, 16), EInvalidOperation);
    // Only 4 pixels wide, less than one image of the 16 by 16 size set above.
    TBitmap narrow(4, 16);
    EXPECT_THROW(images->Add(&narrow, nullptr), EInvalidOperation);
    EXPECT_THROW(images->Add(nullptr, nullptr), EInvalidOperation);
    // A list that goes first must clear the sender of the links still registered with it.
    images.reset();
    EXPECT_EQ(link.GetSender(), nullptr);
    {
        // The opposite order: the link is declared last and so destroyed first, and the list must
        // then go without touching it.
        TImageList other(nullptr);
        TChangeLink temporary;
        other.RegisterChanges(&temporary);
    }
}

TEST(DragImageList, TheImageFollowsThePointerWithItsHotSpotUnderIt)
{
    TDragImageList list(nullptr);
    list.SetSize(8, 8);
    // The strip is freed at the end of this statement, so the drag window's pixels checked below
    // must come from the list's own copy.
    list.AddMasked(Strip({clRed, clBlue}).get(), clFuchsia);
    EXPECT_FALSE(list.SetDragImage(2, 0, 0));
    EXPECT_FALSE(list.SetDragImage(-1, 0, 0));
    ASSERT_TRUE(list.SetDragImage(1, 3, 4));
    EXPECT_EQ(list.GetHotSpot(), TPoint(3, 4));
    EXPECT_FALSE(list.DragMove({10, 10}));
    EXPECT_FALSE(list.GetDragging());

    ASSERT_TRUE(list.BeginDrag({100, 50}));
    QWidget* window = list.DragWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The window's corner is the pointer less the hot spot: 100 - 3 and 50 - 4.
    EXPECT_EQ(window->geometry(), QRect(97, 46, 8, 8));
    // The second image: blue inside, its white corner pixel, the fuchsia round it cut away.
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(shown.pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white));
    // The window is expected to be cut to shape by a mask only when no compositing manager runs.
    if (!CompositingManagerRunning()) {
        EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(window->mask().contains(QPoint(4, 4)));
    }
    EXPECT_TRUE(list.DragMove({200, 120}));
    EXPECT_EQ(window->pos(), QPoint(197, 116));
    // Hidden, it still follows; shown again where the pointer is.
    list.HideDragImage();
    EXPECT_FALSE(window->isVisible());
    list.DragMove({20, 30});
    list.ShowDragImage();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(17, 26));
    EXPECT_TRUE(list.EndDrag());
    // Ending the drag gives up the window, so the pointer taken above must not be used from here
    // on.
    EXPECT_EQ(list.DragWindow(), nullptr);
    EXPECT_FALSE(list.EndDrag());

    TDragImageList empty(nullptr);
    EXPECT_FALSE(empty.BeginDrag({0, 0}));
    EXPECT_EQ(empty.DragWindow(), nullptr);
}
