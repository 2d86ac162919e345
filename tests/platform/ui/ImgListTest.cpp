#include "platform/ui/ImgList.h"

#include "platform/graphics/PainterCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Controls.h"

#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A strip of cells: each a filled square of its colour on a magenta
// background, with one white pixel in the corner.
std::unique_ptr<TBitmap> Strip(const std::vector<TColor>& colours, int32_t size = 8)
{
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
    QImage Image{20, 20, QImage::Format_RGB32};
    TPainterCanvas Canvas{&Image};
    TSurface() { Image.fill(Qt::gray); }
    TColor At(int32_t x, int32_t y) { return Canvas.GetPixel(x, y); }
};

} // namespace

TEST(ImageList, AddCutsImagesAndDrawsThemWithTransparency)
{
    TImageList images(nullptr);
    images.SetSize(8, 8);
    auto strip = Strip({clRed, clBlue, clGreen});
    EXPECT_EQ(images.AddMasked(strip.get(), clFuchsia), 0);
    EXPECT_EQ(images.GetCount(), 3);
    TBitmap mask(8, 8);
    mask.GetCanvas()->GetBrush()->SetColor(clWhite);
    mask.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
    mask.GetCanvas()->GetBrush()->SetColor(clBlack);
    mask.GetCanvas()->FillRect(Rect(0, 0, 4, 8));
    auto yellow = Strip({clYellow});
    EXPECT_EQ(images.Add(yellow.get(), &mask), 3);

    TSurface surface;
    const TColor grey = surface.At(0, 0);
    images.Draw(surface.Canvas, 5, 5, 1);
    EXPECT_EQ(surface.At(5, 5), grey); // magenta was made transparent
    EXPECT_EQ(surface.At(8, 8), clBlue);
    EXPECT_EQ(surface.At(7, 7), clWhite);
    images.Draw(surface.Canvas, 0, 10, 3);
    EXPECT_EQ(surface.At(0, 10), clFuchsia); // the mask keeps the left half
    EXPECT_EQ(surface.At(3, 13), clYellow);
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
    images->AddMasked(strip.get(), clDefault);
    images->Delete(0);
    images->Clear();
    images->SetSize(16, 16);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(events, 4);
    EXPECT_THROW(images->Delete(0), EListError);
    EXPECT_THROW(images->SetSize(0, 16), EInvalidOperation);
    TBitmap narrow(4, 16);
    EXPECT_THROW(images->Add(&narrow, nullptr), EInvalidOperation);
    EXPECT_THROW(images->Add(nullptr, nullptr), EInvalidOperation);
    images.reset();
    EXPECT_EQ(link.GetSender(), nullptr);
    {
        TImageList other(nullptr);
        TChangeLink temporary;
        other.RegisterChanges(&temporary);
    }
}

TEST(DragImageList, TheImageFollowsThePointerWithItsHotSpotUnderIt)
{
    TDragImageList list(nullptr);
    list.SetSize(8, 8);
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
    EXPECT_EQ(window->geometry(), QRect(97, 46, 8, 8));
    // The second image: blue inside, its white corner pixel, the fuchsia round it cut away.
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(shown.pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white));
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
    EXPECT_EQ(list.DragWindow(), nullptr);
    EXPECT_FALSE(list.EndDrag());

    TDragImageList empty(nullptr);
    EXPECT_FALSE(empty.BeginDrag({0, 0}));
    EXPECT_EQ(empty.DragWindow(), nullptr);
}
