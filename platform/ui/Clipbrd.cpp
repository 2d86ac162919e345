/*
 * Moves pictures to and from the desktop clipboard as Qt MIME data. A metafile is offered in two
 * forms within one MIME object, its own bytes and a BMP rendering, while a bitmap goes out as a
 * QImage and comes back as premultiplied 32-bit pixels.
 */
#include "platform/ui/Clipbrd.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Streams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <memory>

namespace {

// The bytes a stream holds.
class TClipboardStream : public TMemoryStream {
public:
    QByteArray Bytes() const { return Data(); }
};

} // namespace

void ClipboardSetMetafile(TMetafile& aMetafile)
{
    auto mime = std::make_unique<QMimeData>();
    TClipboardStream emf;
    aMetafile.SaveToStream(emf);
    mime->setData(QStringLiteral("image/emf"), emf.Bytes());
    TBitmap bitmap;
    bitmap.SetSize(aMetafile.GetWidth(), aMetafile.GetHeight());
    // Pixels the metafile does not paint come out white.
    bitmap.GetCanvas()->FillSolidRect(TRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), 0xFFFFFF);
    bitmap.GetCanvas()->Draw(0, 0, &aMetafile);
    TClipboardStream bmp;
    bitmap.SaveToStream(bmp);
    mime->setData(QStringLiteral("image/bmp"), bmp.Bytes());
    // The clipboard takes ownership of the MIME object, hence release().
    QGuiApplication::clipboard()->setMimeData(mime.release());
}

void ClipboardSetBitmap(TBitmap& bitmap)
{
    // Tells the image how to read the alpha byte; any other alpha format sends the pixels with it
    // ignored.
    const TDibAlpha alpha = bitmap.GetAlphaFormat() == afPremultiplied ? TDibAlpha::Premultiplied
                            : bitmap.GetAlphaFormat() == afDefined     ? TDibAlpha::Straight
                                                                       : TDibAlpha::Ignored;
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(bitmap.GetDib().ToQImage(alpha));
    QGuiApplication::clipboard()->setMimeData(mime.release());
}

bool ClipboardGetBitmap(TBitmap& bitmap)
{
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return false;
    // Whatever format the image arrives in, the pixels must match the afPremultiplied passed
    // below.
    const QImage pixels = ConvertedImage(image, QImage::Format_ARGB32_Premultiplied);
    bitmap.AssignDib(TDib::FromQImage(pixels), afPremultiplied);
    return true;
}
