/*
 * Keeps a row of same-sized images, each as its own 32-bit premultiplied DIB, and draws them by
 * index. Bitmaps, masked bitmaps and icons end up in one cutting step that asks a callback for
 * each source pixel's alpha, so those ways of adding differ mainly in that callback; the legacy
 * stream uses the same cell cutter. Loading from resources, files or streams builds the new images
 * aside and takes them over only once that has worked. Edits to the images end in Change, which
 * runs the list's own handler and then the registered links. The drag list adds a small top-level
 * window that holds a copy of one image while a drag runs.
 */
#include "platform/ui/ImgList.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageListStream.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// Compared with the low 24 bits only, so a caller masks off or leaves out the alpha byte first.
// With all three channels equal, it matches in either channel order.
constexpr uint32_t White = 0xFFFFFF;

uint8_t Premultiply(uint32_t channel, uint32_t alpha)
{
    // Adding 127 rounds to the nearest value: channel 200 at alpha 128 gives (25600 + 127) / 255 =
    // 100. A full channel of 255 gives exactly alpha, and alpha 0 gives 0.
    return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

// The image's pixels where the embossed look draws: opaque and not white.
TDib EmbossMask(const TDib& image, TColor color)
{
    // A system colour such as clBtnShadow has to be resolved first, because the channel macros
    // below need a plain RGB value.
    const TColor rgb = ColorToRGB(color);
    // Skipped pixels are never written, so the result depends on a new DIB starting out
    // transparent.
    TDib mask(image.Width(), image.Height(), 32);
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* src = image.ScanLine(y);
        uint8_t* dst = mask.ScanLine(y);
        for (int32_t x = 0; x < image.Width(); ++x) {
            const uint8_t* p = src + 4 * x;
            const uint32_t alpha = p[3];
            // Undo the premultiplication to see the colour.
            const auto unmultiplied = [alpha](uint8_t c) {
                // Alpha 0 is answered separately to avoid dividing by zero. White survives the
                // round trip exactly: at alpha 128 it is stored as 128, and 128 * 255 / 128 is 255
                // again. Other colours may lose one step: 200 is stored as 100 and comes back as
                // 199. The cap at 255 covers a channel larger than its alpha.
                return alpha ? std::min<uint32_t>(c * 255 / alpha, 255) : 0;
            };
            const uint32_t colour = unmultiplied(p[0]) << 16 | unmultiplied(p[1]) << 8 | unmultiplied(p[2]);
            // The emboss has no soft edge: a pixel of alpha 127 is dropped, one of alpha 128 is
            // drawn fully opaque.
            if (alpha < 128 || colour == White)
                continue;
            uint8_t* q = dst + 4 * x;
            q[0] = GetBValue(rgb);
            q[1] = GetGValue(rgb);
            q[2] = GetRValue(rgb);
            // At full alpha a premultiplied channel equals the plain one, so the colour bytes
            // above need no scaling.
            q[3] = 255;
        }
    }
    return mask;
}

// One image of the list's size cut from pixels at (left, top),
// premultiplied with the alpha alphaAt gives each source pixel; what lies
// beyond the pixels stays transparent.
TDib CellImage(const TDib& pixels, int32_t left, int32_t top, int32_t width, int32_t height,
               const std::function<uint8_t(int32_t, int32_t)>& alphaAt)
{
    TDib image(width, height, 32);
    // Limits the copy to what the source holds: for a 16-pixel-high list and a 10-pixel-high
    // bitmap, rows is 10 and rows 10 to 15 of the image are not written. If the cell starts beyond
    // the source the limit is zero or negative and the loops do not run.
    const int32_t rows = std::min(height, pixels.Height() - top), columns = std::min(width, pixels.Width() - left);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int32_t x = 0; x < columns; ++x) {
            const int32_t sx = left + x, sy = top + y;
            const uint32_t argb = pixels.PixelArgb(sx, sy);
            // The callback is given source coordinates, not cell coordinates, so it can look up a
            // mask or the source itself directly. Its answer replaces whatever alpha the source
            // pixel carries.
            const uint32_t alpha = alphaAt(sx, sy);
            uint8_t* p = row + 4 * x;
            p[0] = Premultiply(argb & 0xFF, alpha);
            p[1] = Premultiply((argb >> 8) & 0xFF, alpha);
            p[2] = Premultiply((argb >> 16) & 0xFF, alpha);
            p[3] = static_cast<uint8_t>(alpha);
        }
    }
    return image;
}

// Masks are white where the image is transparent.
bool MaskedOut(const TDib& mask, int32_t x, int32_t y)
{
    // A pixel outside the mask counts as not masked, so a mask smaller than its image leaves the
    // rest opaque. The bounds are tested before the pixel is read; callers pass no negative
    // coordinates.
    return x < mask.Width() && y < mask.Height() && (mask.PixelArgb(x, y) & White) == White;
}

void Blend(TCanvas& canvas, int32_t x, int32_t y, const TDib& image)
{
    // The constant alpha of 255 adds no fading, so only the per-pixel alpha counts. AC_SRC_ALPHA
    // expects premultiplied colours, which is how the list and EmbossMask store them.
    const TBlendFunction blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    canvas.AlphaBlend(Bounds(x, y, image.Width(), image.Height()), TBlitSource(image),
                      Rect(0, 0, image.Width(), image.Height()), blend);
}

// The size icons have when the caller asks for the platform's default.
constexpr int32_t DefaultIconSize = 32;

// Reads a picture from the program's named resources or, fromFile, from the
// file the name gives; false when there is none or it cannot be read.
bool LoadPicture(TGraphic& picture, const QString& name, bool fromFile)
{
    // A read error raised as an Exception becomes the same false as a missing name, so GetInstRes
    // can give up without telling the cases apart.
    try {
        if (fromFile) {
            picture.LoadFromFile(name);
            return !picture.GetEmpty();
        }
        const std::optional<QByteArray> bytes = FindResource(name);
        if (!bytes)
            return false;
        TBytesStream stream(*bytes);
        picture.LoadFromStream(stream);
        return !picture.GetEmpty();
    } catch (const Exception&) {
        return false;
    }
}

// Every pixel of one colour given another.
void Recolour(TBitmap& bitmap, const std::vector<std::pair<TColor, TColor>>& map)
{
    // Four bytes per pixel are needed for the 4 * x steps below. The fourth byte is left as it is.
    bitmap.SetPixelFormat(pf32bit);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            uint8_t* p = row + 4 * x;
            const TColor colour = RGB(p[2], p[1], p[0]);
            // The first matching entry wins, and the colour was read before any change, so a
            // replaced pixel is not mapped a second time.
            for (const auto& [from, to] : map)
                if (colour == from) {
                    const TColor rgb = ColorToRGB(to);
                    p[0] = GetBValue(rgb);
                    p[1] = GetGValue(rgb);
                    p[2] = GetRValue(rgb);
                    break;
                }
        }
    }
}

// The loader's colour changes: the top-left pixel's colour becomes the
// window's, the dialog greys the 3-D colours, or all is black and white.
void ApplyLoadFlags(TBitmap& bitmap, TLoadResources flags)
{
    // The order of the entries matters. If the top-left pixel is RGB(192, 192, 192) and both
    // lrTransparent and lrMap3DColors are set, that grey becomes clWindow, not clBtnFace, because
    // its entry comes first.
    std::vector<std::pair<TColor, TColor>> map;
    if (flags.Contains(lrTransparent) && !bitmap.GetEmpty())
        map.emplace_back(ColorToRGB(bitmap.GetCanvas()->GetPixel(0, 0)), clWindow);
    if (flags.Contains(lrMap3DColors)) {
        map.emplace_back(RGB(128, 128, 128), clBtnShadow);
        map.emplace_back(RGB(192, 192, 192), clBtnFace);
        map.emplace_back(RGB(223, 223, 223), cl3DLight);
    }
    if (!map.empty())
        Recolour(bitmap, map);
    // Comes last so that the reduction to black and white works on the replaced colours.
    if (flags.Contains(lrMonoChrome))
        bitmap.SetMonochrome(true);
}

} // namespace

VELMIRA_CLASS_INFO(TChangeLink, table) {}

TChangeLink::~TChangeLink()
{
    // FSender is null when the list was freed first or the link was never registered; otherwise
    // the list must drop its pointer before this object goes.
    if (FSender)
        FSender->UnRegisterChanges(this);
}

void TChangeLink::Change()
{
    // The handler receives the image list, not the link.
    if (OnChange)
        OnChange(FSender);
}

VELMIRA_CLASS_INFO(TCustomImageList, table)
{
    // The defaults here repeat the initial values of the fields in the class declaration, so the
    // two have to be changed together.
    table.Property("Width", &TCustomImageList::GetWidth, &TCustomImageList::SetWidth).Default(16);
    table.Property("Height", &TCustomImageList::GetHeight, &TCustomImageList::SetHeight).Default(16);
    table.Property("BkColor", &TCustomImageList::GetBkColor, &TCustomImageList::SetBkColor)
        .Default(clNone)
        .TypeName("TColor");
    table.Property("BlendColor", &TCustomImageList::GetBlendColor, &TCustomImageList::SetBlendColor)
        .Default(clNone)
        .TypeName("TColor");
    table.Property("ColorDepth", &TCustomImageList::GetColorDepth, &TCustomImageList::SetColorDepth)
        .Default(cdDeviceDependent);
    table.Property("DrawingStyle", &TCustomImageList::GetDrawingStyle, &TCustomImageList::SetDrawingStyle)
        .Default(dsNormal);
    table.Property("ImageType", &TCustomImageList::GetImageType, &TCustomImageList::SetImageType).Default(itImage);
    table.Property("ShareImages", &TCustomImageList::GetShareImages, &TCustomImageList::SetShareImages)
        .Default(false);
    table.Property("OnChange", &TCustomImageList::OnChange, &TCustomImageList::OnChange);
}

VELMIRA_CLASS_INFO(TImageList, table) {}
VELMIRA_CLASS_INFO(TDragImageList, table) {}

// A top-level window of the image's size that the pointer passes through
// and that never takes the focus. Where the desktop composes it is
// translucent; elsewhere X cannot blend windows, so its transparent pixels
// are cut out of it instead.
class TDragImageWindow : public QWidget {
public:
    explicit TDragImageWindow(QImage image)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                               Qt::NoDropShadowWindowHint),
          FImage(std::move(image))
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(FImage.size());
        // With a compositing manager the window's own alpha does the work. Without one, a one-bit
        // mask made from the image's alpha shapes the window, so partial transparency is lost.
        if (CompositingManagerRunning())
            setAttribute(Qt::WA_TranslucentBackground);
        else
            setMask(QBitmap::fromImage(FImage.createAlphaMask()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Source mode copies the pixels with their alpha instead of blending them over what the
        // window already holds, so repeated paints do not build up.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, FImage);
    }

private:
    QImage FImage;
};

TDragImageList::TDragImageList(TComponent* owner) : TCustomImageList(owner) {}

// Defined here, where TDragImageWindow is a complete type, because the unique_ptr member cannot
// delete the type the header only declares.
TDragImageList::~TDragImageList() = default;

bool TDragImageList::SetDragImage(int32_t index, int32_t hotSpotX, int32_t hotSpotY)
{
    if (index < 0 || index >= GetCount())
        return false;
    // Only remembered here. A drag already under way keeps its picture, since BeginDrag builds the
    // window just once, but the new hot spot takes effect at the next move.
    FDragIndex = index;
    FHotSpot = TPoint(hotSpotX, hotSpotY);
    return true;
}

bool TDragImageList::BeginDrag(const TPoint& screen)
{
    if (!FDragWindow) {
        TBitmap image;
        // The index is checked again because images may have been removed since SetDragImage. It
        // starts at 0, so without that call the first image is dragged.
        if (!GetBitmap(FDragIndex, &image))
            return false;
        // The window gets its own copy, so later changes to the list do not alter the picture
        // being dragged.
        FDragWindow = std::make_unique<TDragImageWindow>(image.GetDib().ToQImage(TDibAlpha::Premultiplied));
    }
    // Moved before it is shown, so that the window does not first appear at another place.
    DragMove(screen);
    FDragWindow->show();
    return true;
}

bool TDragImageList::DragMove(const TPoint& screen)
{
    if (!FDragWindow)
        return false;
    // The hot spot is subtracted to find the window's corner: with the pointer at (300, 200) and a
    // hot spot of (5, 8) the window goes to (295, 192).
    FDragWindow->move(screen.X - FHotSpot.X, screen.Y - FHotSpot.Y);
    return true;
}

void TDragImageList::HideDragImage()
{
    // The window is kept, so DragMove still positions it and GetDragging still answers true while
    // it is hidden.
    if (FDragWindow)
        FDragWindow->hide();
}

void TDragImageList::ShowDragImage()
{
    if (FDragWindow)
        FDragWindow->show();
}

bool TDragImageList::EndDrag()
{
    // The member is null at once, and the old window is destroyed with the temporary at the end of
    // this statement, after the comparison has been made.
    return std::exchange(FDragWindow, nullptr) != nullptr;
}

bool TDragImageList::GetDragging() const
{
    return FDragWindow != nullptr;
}

QWidget* TDragImageList::DragWindow() const
{
    // The list keeps ownership; the pointer is valid only until EndDrag or the list's destruction.
    return FDragWindow.get();
}

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::~TCustomImageList()
{
    // The senders are cleared directly: calling UnRegisterChanges would erase from FLinks while
    // this loop walks through it.
    for (TChangeLink* link : FLinks)
        link->SetSender(nullptr);
}

void TCustomImageList::SetSize(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        throw EInvalidOperation(
            QStringLiteral("TCustomImageList.SetSize: tamanho de imagem inválido (%1 x %2)")
                .arg(width)
                .arg(height));
    // Setting the present size again keeps the images and raises no change.
    if (width == FWidth && height == FHeight)
        return;
    FWidth = width;
    FHeight = height;
    // GetMask and drawing rely on every stored image having the list's size, so images of the old
    // size cannot stay.
    FImages.clear();
    Change();
}

int32_t TCustomImageList::Add(TBitmap* image, TBitmap* mask)
{
    if (!image)
        throw EInvalidOperation(QStringLiteral("TCustomImageList.Add: imagem ausente"));
    const TDib& pixels = image->GetDib();
    if (mask) {
        const TDib& maskPixels = mask->GetDib();
        // A mask gives only 0 or 255, and any alpha in the image itself is ignored. The references
        // held by the callback last long enough because AddCells uses it before returning.
        return AddCells(pixels, [&](int32_t x, int32_t y) -> uint8_t { return MaskedOut(maskPixels, x, y) ? 0 : 255; });
    }
    const bool hasAlpha = image->GetPixelFormat() == pf32bit && image->GetAlphaFormat() != afIgnored;
    return AddCells(pixels, [&](int32_t x, int32_t y) -> uint8_t {
        return hasAlpha ? static_cast<uint8_t>(pixels.PixelArgb(x, y) >> 24) : 255;
    });
}

int32_t TCustomImageList::AddMasked(TBitmap* image, TColor maskColor)
{
    if (!image)
        throw EInvalidOperation(QStringLiteral("TCustomImageList.AddMasked: imagem ausente"));
    // Resolved to plain RGB so that a system colour can be compared with real pixels.
    const TColor transparent = ColorToRGB(maskColor == clDefault ? image->GetTransparentColor() : maskColor);
    const TDib& pixels = image->GetDib();
    return AddCells(pixels, [&](int32_t x, int32_t y) -> uint8_t {
        // Only the 24 colour bits have to agree, and exactly: a shade one step away stays opaque.
        // Matching pixels get alpha 0, which also turns their stored colour into 0.
        return (pixels.Pixel(x, y) & White) == (transparent & static_cast<TColor>(White)) ? 0 : 255;
    });
}

int32_t TCustomImageList::AddCells(const TDib& pixels,
                                   const std::function<uint8_t(int32_t, int32_t)>& alphaAt)
{
    // Integer division drops a remainder at the right: a bitmap 70 pixels wide in a 16-pixel list
    // gives 4 images, and the last 6 columns are ignored.
    const int32_t cells = pixels.Width() / FWidth;
    if (cells < 1)
        throw EInvalidOperation(
            QStringLiteral("TCustomImageList.Add: a imagem (%1 pixels) é mais estreita que a "
                           "lista (%2 pixels)")
                .arg(pixels.Width())
                .arg(FWidth));
    const int32_t first = GetCount();
    for (int32_t cell = 0; cell < cells; ++cell)
        FImages.push_back(CellImage(pixels, cell * FWidth, 0, FWidth, FHeight, alphaAt));
    // One notification for the whole strip, sent when all its images are in place.
    Change();
    return first;
}

int32_t TCustomImageList::AddIcon(TIcon* icon)
{
    if (!icon || icon->GetEmpty())
        return -1;
    TDib pixels = icon->GetImage();
    // An icon of another size is stretched to fit, without keeping its proportions. Scaling goes
    // through straight alpha and ends in ARGB32, because premultiplying happens later, in
    // CellImage.
    if (pixels.Width() != FWidth || pixels.Height() != FHeight)
        pixels = TDib::FromQImage(ConvertedImage(
            CheckedImage(pixels.ToQImage(TDibAlpha::Straight)
                             .scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                         QSize(FWidth, FHeight)),
            QImage::Format_ARGB32));
    TBitmap bitmap;
    // Any alpha format other than afIgnored lets Add take the pixels' own alpha. The picture is
    // exactly as wide as the list, so Add makes one image of it.
    bitmap.AssignDib(std::move(pixels), afDefined);
    return Add(&bitmap, nullptr);
}

bool TCustomImageList::GetInstRes(uintptr_t instance, TResType resType, const QString& name, int32_t width,
                                  TLoadResources loadFlags, TColor maskColor)
{
    (void)instance; // only the program itself holds resources here
    const bool fromFile = loadFlags.Contains(lrFromFile);
    // A scratch list takes the images first, so each failure below returns with this list
    // untouched and no change raised.
    TCustomImageList loaded(nullptr);
    try {
        if (resType == rtBitmap) {
            TBitmap bitmap;
            if (width < 1 || !LoadPicture(bitmap, name, fromFile))
                return false;
            ApplyLoadFlags(bitmap, loadFlags);
            loaded.SetSize(width, bitmap.GetHeight());
            // Masking comes after ApplyLoadFlags, so mask colours are compared with the recoloured
            // picture. With lrTransparent and clDefault the top-left pixel is already in the
            // window colour, and every pixel of that colour becomes transparent.
            if (maskColor == clNone)
                loaded.Add(&bitmap, nullptr);
            else
                loaded.AddMasked(&bitmap, maskColor == clDefault ? bitmap.GetCanvas()->GetPixel(0, 0) : maskColor);
        } else {
            TIcon icon;
            // A width of 48 gives 48, but 0, or any width together with lrDefaultSize, gives 32.
            // Icons and cursors are square here.
            const int32_t size = loadFlags.Contains(lrDefaultSize) || width < 1 ? DefaultIconSize : width;
            icon.SetSize(size, size);
            if (!LoadPicture(icon, name, fromFile))
                return false;
            loaded.SetSize(size, size);
            loaded.AddIcon(&icon);
        }
    } catch (const EInvalidOperation&) {
        return false; // narrower than one image
    }
    // The fields are taken over directly rather than through SetSize, which would raise a change
    // of its own with the list empty. Colours, drawing style and links stay as they were.
    FWidth = loaded.FWidth;
    FHeight = loaded.FHeight;
    FImages = std::move(loaded.FImages);
    Change();
    return true;
}

bool TCustomImageList::GetInstRes(uintptr_t instance, TResType resType, uint32_t resId, int32_t width,
                                  TLoadResources loadFlags, TColor maskColor)
{
    // Resource 5, for example, is looked up under the name "#5".
    return GetInstRes(instance, resType, QStringLiteral("#%1").arg(resId), width, loadFlags, maskColor);
}

bool TCustomImageList::GetResource(TResType resType, const QString& name, int32_t width, TLoadResources loadFlags,
                                   TColor maskColor)
{
    return GetInstRes(0, resType, name, width, loadFlags, maskColor);
}

bool TCustomImageList::ResourceLoad(TResType resType, const QString& name, TColor maskColor)
{
    return GetResource(resType, name, FWidth, {}, maskColor);
}

bool TCustomImageList::ResInstLoad(uintptr_t instance, TResType resType, const QString& name, TColor maskColor)
{
    return GetInstRes(instance, resType, name, FWidth, {}, maskColor);
}

bool TCustomImageList::FileLoad(TResType resType, const QString& name, TColor maskColor)
{
    return GetResource(resType, name, FWidth, {lrFromFile}, maskColor);
}

void TCustomImageList::Delete(int32_t index)
{
    if (index < 0 || index >= GetCount())
        throw EListError(QStringLiteral("TCustomImageList.Delete: índice %1 fora da lista").arg(index));
    FImages.erase(FImages.begin() + index);
    Change();
}

void TCustomImageList::Clear()
{
    FImages.clear();
    Change();
}

bool TCustomImageList::GetBitmap(int32_t index, TBitmap* image) const
{
    if (!image || index < 0 || index >= GetCount())
        return false;
    // The pixels are handed out as stored, so the bitmap is marked premultiplied.
    image->AssignDib(FImages[static_cast<size_t>(index)], afPremultiplied);
    return true;
}

bool TCustomImageList::GetMask(int32_t index, TBitmap* mask) const
{
    if (!mask || index < 0 || index >= GetCount())
        return false;
    const TDib& image = FImages[static_cast<size_t>(index)];
    TDib bits(FWidth, FHeight, 1);
    // Entry 0 is black and entry 1 white, which gives the raw bits written below their meaning.
    bits.SetPalette({TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}});
    // Only alpha 0 counts as transparent: a pixel of alpha 1 is already black in the mask, unlike
    // the emboss, which starts at 128.
    for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x)
            bits.SetRawPixel(x, y, image.ScanLine(y)[4 * x + 3] == 0 ? 1 : 0);
    mask->AssignDib(std::move(bits));
    return true;
}

void TCustomImageList::Swap(int32_t index1, int32_t index2)
{
    // Both indexes are checked before anything moves, so an exception leaves the order unchanged.
    for (int32_t index : {index1, index2})
        if (index < 0 || index >= GetCount())
            throw EListError(QStringLiteral("TCustomImageList.Swap: índice %1 fora da lista").arg(index));
    std::swap(FImages[size_t(index1)], FImages[size_t(index2)]);
    Change();
}

uint32_t TCustomImageList::DrawStyleFlags() const
{
    // Indexed by TDrawingStyle, so the entries must stay in the order of that enumeration.
    // dsTransparent is 3 and picks 0x1; together with itMask the result is 0x11.
    static constexpr uint32_t styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    return styles[FDrawingStyle] | (FImageType == itMask ? ILD_MASK : 0);
}

void TCustomImageList::DefineProperties(TFiler* filer)
{
    TComponent::DefineProperties(filer);
    // ReadData is virtual, so a derived list's own reader is the one called here.
    filer->DefineBinaryProperty(
        QStringLiteral("Bitmap"), [this](TStream& stream) { ReadData(stream); }, nullptr, false);
}

void TCustomImageList::ReadData(TStream& stream)
{
    // Takes everything from the current position to the end of the stream as the list's data.
    QByteArray bytes(qsizetype(stream.GetSize() - stream.GetPosition()), '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    const TImageListStream list = ReadImageListStream(bytes, GetName());
    // Masks take precedence: alpha in the images is considered only when there are none. If
    // UsesAlpha then answers false, every pixel is taken as opaque.
    const bool alpha = !list.Masked() && UsesAlpha(list.Images);
    const auto alphaAt = [&](int32_t x, int32_t y) -> uint8_t {
        if (list.Masked())
            return MaskedOut(list.Masks, x, y) ? 0 : 255;
        return alpha ? uint8_t(list.Images.PixelArgb(x, y) >> 24) : 255;
    };
    std::vector<TDib> images;
    images.reserve(size_t(list.Count));
    // Cells are found by their place in the grid: with 16 x 16 images in a bitmap 64 wide there
    // are 4 columns, so image 5 starts at (16, 16).
    for (int32_t i = 0; i < list.Count; ++i)
        images.push_back(CellImage(list.Images, list.CellLeft(i), list.CellTop(i), list.Width, list.Height, alphaAt));
    // The members are assigned only after the stream has been read and all images cut, so an
    // exception up to here changes nothing. Setting them directly also leaves a single change to
    // raise.
    FWidth = list.Width;
    FHeight = list.Height;
    FBkColor = list.BkColor;
    FImages = std::move(images);
    Change();
}

void TCustomImageList::Draw(TCanvas& canvas, int32_t x, int32_t y, int32_t index, bool enabled) const
{
    if (index < 0 || index >= GetCount())
        return;
    DoDraw(index, canvas, x, y, DrawStyleFlags(), enabled);
}

void TCustomImageList::DoDraw(int32_t index, TCanvas& canvas, int32_t x, int32_t y, uint32_t style,
                              bool enabled) const
{
    const TDib& image = FImages[static_cast<size_t>(index)];
    // ILD_MASK is the only style bit that matters here. It is tested before enabled, so a disabled
    // list of type itMask still draws the plain mask, copied opaquely over the background.
    if (style & ILD_MASK) {
        TBitmap mask;
        GetMask(index, &mask);
        canvas.BitBlt(x, y, FWidth, FHeight, TBlitSource(mask.GetDib()), 0, 0, SRCCOPY);
        return;
    }
    if (enabled) {
        Blend(canvas, x, y, image);
        return;
    }
    // The highlight has to go first: the shadow then covers it where the two overlap, leaving only
    // a light edge at the lower right.
    Blend(canvas, x + 1, y + 1, EmbossMask(image, clBtnHighlight));
    Blend(canvas, x, y, EmbossMask(image, clBtnShadow));
}

void TCustomImageList::RegisterChanges(TChangeLink* link)
{
    // A second registration would make the link hear each change twice.
    if (!link || std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
        return;
    // A link has one sender at a time. It must leave the old list before the sender is replaced,
    // because its destructor unregisters only from the current sender and the old list would keep
    // a dangling pointer.
    if (link->GetSender())
        link->GetSender()->UnRegisterChanges(link);
    link->SetSender(this);
    FLinks.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link)
{
    std::erase(FLinks, link);
    // The sender is cleared only if it is this list, so a link that belongs to another list stays
    // connected there.
    if (link && link->GetSender() == this)
        link->SetSender(nullptr);
}

void TCustomImageList::Change()
{
    if (OnChange)
        OnChange(this);
    // Iterates over a copy because a handler may register or unregister links, which changes
    // FLinks. A link added meanwhile is first called at the next change.
    for (TChangeLink* link : std::vector<TChangeLink*>(FLinks))
        link->Change();
}
