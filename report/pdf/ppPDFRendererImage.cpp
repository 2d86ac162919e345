/*
 * Paints an image command into the page, either as an image object or as replayed metafile
 * drawing. RenderToPDF chooses the way, clips a picture that outgrows its box, and adds the border
 * and the link afterwards. Both ways first call ComputePlacement, which leaves the painted
 * rectangle in the public Image fields for them to read. The image manager in the document links
 * one command to the next: PaintImage asks it for an earlier image of the same name and records
 * each painting there.
 */
#include "report/pdf/ppPDFRendererImage.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppMetaFileReader.h"
#include "report/pdf/ppMetaGraphicsPDF.h"
#include "report/pdf/ppPDFXObject.h"
#include "report/pdf/ppPDFXRef.h"

#include <algorithm>

TClass TppPDFRendererImage::DrawCommandClass()
{
    return TppDrawImage::ClassInfo();
}

// The magnification applies to metafiles alone: one of 200 by 100 at scale 3 gives a bitmap of 600
// by 300, while other graphics keep their own size.
std::unique_ptr<TBitmap> TppPDFRendererImage::GraphicToBitmap(TGraphic& aGraphic, int32_t aMetafileScale)
{
    auto bitmap = std::make_unique<TBitmap>();
    if (auto* metafile = dynamic_cast<TMetafile*>(&aGraphic)) {
        const int32_t width = metafile->GetWidth() * aMetafileScale;
        const int32_t height = metafile->GetHeight() * aMetafileScale;
        bitmap->SetPixelFormat(pf24bit);
        bitmap->SetSize(width, height);
        bitmap->GetCanvas()->StretchDraw({0, 0, width, height}, metafile);
        return bitmap;
    }
    // A graphic that cannot be assigned to a bitmap, and says so by an exception, is drawn onto it
    // instead.
    try {
        bitmap->Assign(&aGraphic);
    } catch (const Exception&) {
        bitmap->DrawFrom(aGraphic);
    }
    return bitmap;
}

// Works in points and turns the command's top, measured downwards, into a bottom measured upwards.
// On a page 792 high, a box with top 72 and height 144 has its bottom at 792 - 216 = 576.
void TppPDFRendererImage::ComputePlacement()
{
    const auto& image = static_cast<const TppDrawImage&>(*GetDrawCommand());
    const double pictureWidth = TppPDFUtils::ScreenPixelsToPoints(image.GetPicture()->GetWidth());
    const double pictureHeight = TppPDFUtils::ScreenPixelsToPoints(image.GetPicture()->GetHeight());
    const double l = TppPDFUtils::MicronsToPoints(image.GetLeft());
    const double t = TppPDFUtils::MicronsToPoints(image.GetTop());
    const double w = TppPDFUtils::MicronsToPoints(image.GetWidth());
    const double h = TppPDFUtils::MicronsToPoints(image.GetHeight());
    const double pageHeight = GetPageHeight();
    const double boxBottom = TppPDFUtils::R2(pageHeight - (t + h));
    if (image.GetStretch() && !image.GetMaintainAspectRatio()) {
        ImageLeft = l;
        ImageBottom = boxBottom;
        ImageWidth = w;
        ImageHeight = h;
        return;
    }
    if (image.GetStretch()) {
        // The smaller ratio keeps the whole picture inside the box: 200 by 100 in a box of 100 by
        // 100 scales by 0.5 to 100 by 50. A picture with no width or height gets scale 0, which
        // avoids the division.
        const float scale = pictureWidth > 0 && pictureHeight > 0
                                ? std::min(static_cast<float>(w / pictureWidth), static_cast<float>(h / pictureHeight))
                                : 0.0f;
        ImageWidth = pictureWidth * scale;
        ImageHeight = pictureHeight * scale;
    } else {
        ImageWidth = pictureWidth;
        ImageHeight = pictureHeight;
    }
    // A picture wider than its box gets a left edge outside it: 150 wide, aligned right in a box
    // of 100, it starts 50 left of the box. RenderToPDF has set the clip for that by then.
    switch (image.GetAlignHorizontal()) {
    case ahLeft:
        ImageLeft = l;
        break;
    case ahCenter:
        ImageLeft = l + w / 2 - ImageWidth / 2;
        break;
    case ahRight:
        ImageLeft = l + w - ImageWidth;
        break;
    }
    switch (image.GetAlignVertical()) {
    case avTop:
        ImageBottom = image.GetStretch() ? boxBottom + h - ImageHeight
                                         : TppPDFUtils::R2(pageHeight - (t + ImageHeight));
        break;
    case avCenter:
        ImageBottom = boxBottom + h / 2 - ImageHeight / 2;
        break;
    case avBottom:
        ImageBottom = boxBottom;
        break;
    }
}

void TppPDFRendererImage::PaintImage()
{
    auto& image = static_cast<TppDrawImage&>(*GetDrawCommand());
    TppPDFXref& xref = *GetPDFXRef();
    TppPDFImage entry;
    entry.ImagePage = xref.GetPageCount();
    entry.Transparent = image.GetTransparent();
    // Taken before anything is drawn, while the count still leaves out whatever objects this image
    // adds.
    entry.ReferenceNumber = xref.GetPDFObjectCount() + 1;
    entry.FirstImage = true;
    // An image without a name is never taken for another one.
    if (GetPDFSettings()->GetOptimizeImageExport() && !image.GetImageName().isEmpty()) {
        entry.ImageName = image.GetImageName();
        // Zero means that the name is not known yet. For a known name the earlier reference is
        // used and no bitmap is made, so DrawImage gets a null bitmap.
        if (const int32_t reference = xref.GetPDFImageManager().ImageReferenceForName(entry.ImageName)) {
            entry.ReferenceNumber = reference;
            entry.FirstImage = false;
        }
    } else {
        const QString name = image.GetImageName().isEmpty() ? QStringLiteral("ppImage") : image.GetImageName();
        // The reference number makes the name the image's own: with 12 objects in the document,
        // "logo" becomes "logo13".
        entry.ImageName = name + QString::number(entry.ReferenceNumber);
    }
    ComputePlacement();
    std::unique_ptr<TBitmap> bitmap;
    if (entry.FirstImage)
        bitmap = GraphicToBitmap(*image.GetPicture()->GetGraphic(), GetPDFSettings()->GetMetafileToBitmapQuality());
    TppPDFCanvas& canvas = GetPDFCanvas();
    canvas.DrawImage(ImageLeft, ImageBottom, ImageWidth, ImageHeight, entry.ImageName, image.GetStretch(),
                     entry.FirstImage, entry.Transparent, bitmap.get());
    if (entry.FirstImage && entry.Transparent) {
        // Unless the bitmap has a fixed transparent colour, the pixel in the first column of the
        // last row supplies it.
        const TColor transparent = bitmap->GetTransparentMode() == tmFixed
                                       ? bitmap->GetTransparentColor()
                                       : bitmap->GetDib().Pixel(0, bitmap->GetHeight() - 1);
        // White pixels and those of the transparent colour are left out.
        const TDib& pixels = bitmap->GetDib();
        TDib bits(pixels.Width(), pixels.Height(), 24);
        for (int32_t y = 0; y < pixels.Height(); ++y)
            for (int32_t x = 0; x < pixels.Width(); ++x) {
                const TColor color = pixels.Pixel(x, y);
                // With red as the transparent colour, white and red pixels become white in the
                // mask and a blue one black. Having just these two colours, the mask loses nothing
                // when it is made monochrome.
                bits.SetPixel(x, y, color == clWhite || color == ColorToRGB(transparent) ? clWhite : clBlack);
            }
        TBitmap mask;
        mask.AssignDib(std::move(bits));
        mask.SetMonochrome(true);
        canvas.DrawMask(ImageWidth, ImageHeight, entry.ImageName, image.GetStretch(), &mask);
    }
    // Recorded after the drawing, so a name can be found only once its image has been painted.
    xref.GetPDFImageManager().AddImage(entry);
}

void TppPDFRendererImage::ReplayMetafile(TMetafile& aMetafile)
{
    const auto& image = static_cast<const TppDrawImage&>(*GetDrawCommand());
    ComputePlacement();
    const int32_t pictureWidth = aMetafile.GetWidth();
    const int32_t pictureHeight = aMetafile.GetHeight();
    const int32_t boxWidth = TppPDFUtils::MicronsToPixels(image.GetWidth());
    const int32_t boxHeight = TppPDFUtils::MicronsToPixels(image.GetHeight());
    int32_t width = pictureWidth;
    int32_t height = pictureHeight;
    // The replay needs its size in whole pixels, so the scaling is worked out again here: 400 by
    // 200 in a box of 200 by 200 gives 200 by 100, with fractions cut off. An empty picture falls
    // through to the box's size when stretched.
    if (image.GetStretch() && image.GetMaintainAspectRatio() && pictureWidth > 0 && pictureHeight > 0) {
        const double ratio = std::min(double(boxWidth) / pictureWidth, double(boxHeight) / pictureHeight);
        width = static_cast<int32_t>(pictureWidth * ratio);
        height = static_cast<int32_t>(pictureHeight * ratio);
    } else if (image.GetStretch()) {
        width = boxWidth;
        height = boxHeight;
    }
    TppPDFCanvas& canvas = GetPDFCanvas();
    canvas.Comment("Start Metafile");
    // The second value is the distance from the page's top to the picture's top. The call stands
    // outside the SaveGraphicsState below, so what it changes in the graphics state lasts until
    // RenderToPDF restores its own.
    canvas.SelectCoordintateSpace(ImageLeft, GetPageHeight() - (ImageBottom + ImageHeight), ImageHeight);
    // While the metafile is replayed, the picture's height stands in for the page's;
    // RestorePageHeight must match it, or later drawing would be placed by the wrong height.
    canvas.SavePageHeight(ImageHeight);
    canvas.SaveGraphicsState();
    TppMetaGraphicsPDF graphics(&canvas);
    TppMetaFileReader reader;
    reader.SetMetafile(&aMetafile);
    reader.Execute(&graphics, {0, 0, width, height});
    // Finishing before the state is restored keeps anything still written here within the
    // picture's space.
    graphics.Finish();
    canvas.RestoreGraphicsState();
    canvas.RestorePageHeight();
    canvas.Comment("End Metafile");
}

void TppPDFRendererImage::RenderToPDF()
{
    auto& image = static_cast<TppDrawImage&>(*GetDrawCommand());
    TGraphic* graphic = image.GetPicture()->GetGraphic();
    // A command without a picture leaves nothing on the page, neither border nor link.
    if (!graphic || graphic->GetEmpty())
        return;
    TppPDFCanvas& canvas = GetPDFCanvas();
    canvas.SaveGraphicsState();
    const bool larger = image.GetPicture()->GetWidth() > TppPDFUtils::MicronsToPixels(image.GetWidth()) ||
                        image.GetPicture()->GetHeight() > TppPDFUtils::MicronsToPixels(image.GetHeight());
    // A stretched picture is fitted to its box and needs no clip. Otherwise the box is traced as a
    // path, W makes it the clip and n ends the path without painting it.
    if (larger && !image.GetStretch()) {
        const TppPDFBox box{TppPDFUtils::MicronsToPoints(image.GetLeft()), TppPDFUtils::MicronsToPoints(image.GetTop()),
                            TppPDFUtils::MicronsToPoints(image.GetWidth()),
                            TppPDFUtils::MicronsToPoints(image.GetHeight())};
        const double bottom = GetPageHeight() - (box.Top + box.Height);
        const double top = bottom + box.Height;
        auto point = [](double aX, double aY) { return TppPDFUtils::FormatValue(aX) + ' ' + TppPDFUtils::FormatValue(aY); };
        WriteLine(point(box.Left, top) + " m");
        WriteLine(point(box.Left + box.Width, top) + " l");
        WriteLine(point(box.Left + box.Width, bottom) + " l");
        WriteLine(point(box.Left, bottom) + " l");
        WriteLine(point(box.Left, top) + " l");
        WriteLine("W");
        WriteLine("n");
    }
    auto* metafile = dynamic_cast<TMetafile*>(graphic);
    if (!metafile || image.GetExportMetafileAsBitmap() || GetPDFSettings()->GetExportMetaFileAsBitmap() || ForceImage)
        PaintImage();
    else
        ReplayMetafile(*metafile);
    // This ends the clip as well, so the border is not cut by it. The border follows the command's
    // box, in microns, and not the painted rectangle.
    canvas.RestoreGraphicsState();
    canvas.InitialGraphicsState();
    if (image.GetBorder()->GetVisible())
        TppPDFUtils::DrawBorder(*GetMemoryStream(), *image.GetBorder(),
                                {double(image.GetLeft()), double(image.GetTop()), double(image.GetWidth()),
                                 double(image.GetHeight())},
                                canvas);
    AddAction();
}
