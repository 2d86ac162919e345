/*
 * Turns report pages into pictures: a graphics device draws each page onto the canvas of a
 * concrete image device, which then saves it in its own format. SavePageToFile fixes the order of
 * the steps: name the file, prepare the picture, draw, save. The bitmap device keeps one bitmap
 * for all pages, and the JPEG, GIF and PNG devices draw on it too and convert it when saving; the
 * metafile device records the drawing instead. The result goes into the output stream if there is
 * one, else into staged files that appear under their names when the export is committed.
 */
#include "report/export/ppImageDevice.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppGraphicsDevice.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"

#include <cmath>
#include <mutex>

VELMIRA_CLASS_INFO(TppImageDevice, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppBMPDevice, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppJPGDevice, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppGIFDevice, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppPNGDevice, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppMetafileDevice, table) { Q_UNUSED(table); }

// Renders onto the image device's canvas, with the image device's picture
// as its page image, so the page lands at the picture's origin.
class TppImageDevice::TImageGraphicsDevice : public TppGraphicsDevice {
public:
    // Keeps only a reference: the image device owns this object through FGraphicsDevice, so the
    // reference lasts as long as it is needed.
    explicit TImageGraphicsDevice(const TppImageDevice& aImageDevice)
        : TppGraphicsDevice(nullptr), FImageDevice(aImageDevice)
    {
    }

    TBitmap* GetPageImage() const override
    {
        TBitmap* image = FImageDevice.GetPageImage();
        return image ? image : TppGraphicsDevice::GetPageImage();
    }

private:
    const TppImageDevice& FImageDevice;
};

// The graphics device gets *this before the derived device exists. Its constructor may store the
// reference but must not call GetPageImage or GetCanvas, which are still pure virtual at that
// moment.
TppImageDevice::TppImageDevice(TComponent* aOwner)
    : TppFileDevice(aOwner), FGraphicsDevice(std::make_unique<TImageGraphicsDevice>(*this))
{
    // A page's file is there once the whole export is in: a handler that
    // opens it finds the new page.
    GetStagedFiles().OnCommitted = [this](const QString& aFileName) {
        // Read at the moment of the call, so a handler assigned or replaced after construction is
        // the one that runs.
        if (OnSaveImage)
            OnSaveImage(this, aFileName);
    };
}

TppImageDevice::~TppImageDevice() = default;

void TppImageDevice::SavePageToFile(TppPage* aPage)
{
    // The name comes first because OnAssignFileName may still change it, and SaveImage below must
    // see the final one.
    AssignImageFileName(aPage);
    PrepareImage(aPage);
    FGraphicsDevice->SetPageRequest(GetPageRequest());
    // Fetched for every page, and only after PrepareImage: the metafile device destroys its canvas
    // there, so a pointer taken earlier would dangle.
    FGraphicsDevice->SetCanvas(GetCanvas());
    FGraphicsDevice->SetScale(FScale);
    FGraphicsDevice->ReceivePage(aPage);
    SaveImage(FImageFileName);
    // With an output stream no file is staged and OnCommitted has nothing to report, so the event
    // is raised here. Without one it must wait for the commit, or the handler would look for a
    // file that is not yet in place.
    if (OnSaveImage && GetOutputStream())
        OnSaveImage(this, FImageFileName);
}

void TppImageDevice::AssignImageFileName(TppPage* aPage)
{
    // A calculation pass produces no name: the names stay as they are and OnAssignFileName is not
    // raised.
    if (aPage->GetCalculation())
        return;
    const QString fileName = GetFileName();
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    QString name = fileName.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot is searched in the bare name, so one in a folder name does not count. For
    // "out.d/report.bmp" and page 12 the name is "report.bmp", the dot is at 6, and the result is
    // "out.d/report_12.bmp"; a bare "report" becomes "_12report".
    name.insert(dot < 0 ? 0 : dot, QStringLiteral("_%1").arg(aPage->GetAbsolutePageNo()));
    FImageFileName = fileName.left(slash + 1) + name;
    if (OnAssignFileName)
        OnAssignFileName(this);
    // Taken after the event, so a name changed by the handler is the one recorded here and below.
    SetCurrentFileName(FImageFileName);
    // The empty test covers an export that leaves out page 1: the first page to arrive, say page
    // 5, then becomes the file to open.
    if (aPage->GetAbsolutePageNo() == 1 || GetFirstFileName().isEmpty()) {
        SetOpenFileName(FImageFileName);
        SetFirstFileName(FImageFileName);
    }
}

TSize TppImageDevice::ScaledPaperSize(TppPage* aPage) const
{
    const TppPageDef& pageDef = *aPage->GetPageDef();
    // Computed as double, so a huge scale meets the pixel limit below instead of overflowing an
    // integer. A width of 793 at scale 0.5 gives 396.5, cut to 396.
    const double width = std::trunc(pageDef.GetspWidth() * FScale);
    const double height = std::trunc(pageDef.GetspHeight() * FScale);
    // Written as a negation so that a NaN scale is refused as well; FScale <= 0 would let it
    // through.
    if (!(FScale > 0) || width < 0 || height < 0 || width * height > double(ppMaxPageImagePixels))
        throw EPrintError(QStringLiteral("Com a escala %1 nenhuma imagem da página pode ser desenhada.")
                              .arg(FScale));
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

void TppImageDevice::SaveGraphic(TGraphic& aGraphic, const QString& aFileName)
{
    if (TStream* stream = GetOutputStream()) {
        aGraphic.SaveToStream(*stream);
        return;
    }
    // The picture is encoded in memory first: if the encoder throws, nothing has been staged for
    // this page.
    TBytesStream file;
    aGraphic.SaveToStream(file);
    SaveFile(file.GetBytes(), aFileName);
}

void TppImageDevice::SaveFile(const QByteArray& aBytes, const QString& aFileName)
{
    // A page's file waits beside its target until every page is written, so
    // an export that fails or is cancelled leaves the earlier pages whole.
    try {
        GetStagedFiles().Write(aFileName, aBytes);
    } catch (const Exception& e) {
        // Callers see one exception type for a failed export, with the file's name added to the
        // cause.
        throw EPrintError(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(aFileName, e.Message()));
    }
}

// ---------------------------------------------------------------------------

TppBMPDevice::TppBMPDevice(TComponent* aOwner) : TppImageDevice(aOwner), FBitmap(std::make_unique<TBitmap>())
{
    FBitmap->SetPixelFormat(pf24bit);
}

TppBMPDevice::~TppBMPDevice() = default;

QString TppBMPDevice::DefaultExtFilter() const { return QStringLiteral("Bitmaps (*.bmp)|*.bmp"); }

QString TppBMPDevice::DeviceDescription(int32_t) const { return QStringLiteral("Bitmap ") + ppLoadStr(1074); }

TCanvas* TppBMPDevice::GetCanvas() { return FBitmap->GetCanvas(); }

void TppBMPDevice::PrepareImage(TppPage* aPage)
{
    // Computed before the bitmap is touched, so a refused scale throws and leaves it as it was.
    const TSize size = ScaledPaperSize(aPage);
    TBrush& brush = *FBitmap->GetCanvas()->GetBrush();
    const TBrushStyle style = brush.GetStyle();
    brush.SetStyle(bsSolid);
    FBitmap->GetCanvas()->FillRect({0, 0, FBitmap->GetWidth(), FBitmap->GetHeight()});
    brush.SetStyle(style);
    FBitmap->SetSize(size.cx, size.cy);
}

void TppBMPDevice::SaveImage(const QString& aFileName) { SaveGraphic(*FBitmap, aFileName); }

void TppBMPDevice::SaveAs(TRasterImage& aImage, const QString& aFileName)
{
    // The format's image object is reused from page to page; Assign replaces the previous page's
    // picture with the bitmap just drawn.
    aImage.Assign(FBitmap.get());
    SaveGraphic(aImage, aFileName);
}

// ---------------------------------------------------------------------------

TppJPGDevice::TppJPGDevice(TComponent* aOwner) : TppBMPDevice(aOwner), FJPEG(std::make_unique<TJPEGImage>()) {}

TppJPGDevice::~TppJPGDevice() = default;

QString TppJPGDevice::DefaultExtFilter() const
{
    return QStringLiteral("JPEG (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*jpe;*jfif");
}

QString TppJPGDevice::DeviceDescription(int32_t) const { return QStringLiteral("JPEG ") + ppLoadStr(1074); }

void TppJPGDevice::SaveImage(const QString& aFileName) { SaveAs(*FJPEG, aFileName); }

TppGIFDevice::TppGIFDevice(TComponent* aOwner) : TppBMPDevice(aOwner), FGIF(std::make_unique<TGIFImage>()) {}

TppGIFDevice::~TppGIFDevice() = default;

QString TppGIFDevice::DeviceDescription(int32_t) const { return QStringLiteral("GIF ") + ppLoadStr(1074); }

void TppGIFDevice::SaveImage(const QString& aFileName) { SaveAs(*FGIF, aFileName); }

TppPNGDevice::TppPNGDevice(TComponent* aOwner) : TppBMPDevice(aOwner), FPNG(std::make_unique<TPngImage>()) {}

TppPNGDevice::~TppPNGDevice() = default;

QString TppPNGDevice::DeviceDescription(int32_t) const { return QStringLiteral("PNG ") + ppLoadStr(1074); }

void TppPNGDevice::SaveImage(const QString& aFileName) { SaveAs(*FPNG, aFileName); }

// ---------------------------------------------------------------------------

TppMetafileDevice::TppMetafileDevice(TComponent* aOwner)
    : TppImageDevice(aOwner), FMetafile(std::make_unique<TMetafile>()), FFrame(std::make_unique<TBitmap>())
{
    FFrame->SetPixelFormat(pf1bit);
}

TppMetafileDevice::~TppMetafileDevice() = default;

QString TppMetafileDevice::DefaultExtFilter() const
{
    return QStringLiteral("Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
}

TCanvas* TppMetafileDevice::GetCanvas()
{
    // Made again after each PrepareImage or SaveImage, since both drop the canvas; a pointer from
    // an earlier call must not be kept across them.
    if (!FCanvas)
        FCanvas = std::make_unique<TMetafileCanvas>(FMetafile.get());
    return FCanvas.get();
}

void TppMetafileDevice::PrepareImage(TppPage* aPage)
{
    const TSize size = ScaledPaperSize(aPage);
    // The canvas goes before the metafile is cleared: a recording left open by a page that failed
    // ends here, and the next GetCanvas starts on the empty, newly sized metafile.
    FCanvas.reset();
    FMetafile->Clear();
    FMetafile->SetSize(size.cx, size.cy);
    FFrame->SetSize(size.cx, size.cy);
}

void TppMetafileDevice::SaveImage(const QString& aFileName)
{
    FCanvas.reset();
    const qsizetype slash = std::max(aFileName.lastIndexOf(u'/'), aFileName.lastIndexOf(u'\\'));
    const qsizetype dot = aFileName.lastIndexOf(u'.');
    // The dot must lie behind the last slash, so "a.emf/page" is not taken for an enhanced
    // metafile. A name with neither gives -1 for both and is saved as a Windows metafile.
    const bool enhanced = dot > slash && aFileName.mid(dot + 1).compare(QStringLiteral("EMF"), Qt::CaseInsensitive) == 0;
    if (enhanced) {
        SaveGraphic(*FMetafile, aFileName);
        return;
    }
    TStream* stream = GetOutputStream();
    TBytesStream file;
    // The same choice as in SaveGraphic, repeated because this format has its own save method: the
    // output stream if there is one, else memory and then the staged file.
    FMetafile->SaveToWmfStream(stream ? *stream : file);
    if (!stream)
        SaveFile(file.GetBytes(), aFileName);
}

void RegisterImageDevices()
{
    // Repeated or concurrent calls register the classes once; a second caller waits until the
    // first has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterDeviceClass<TppBMPDevice>();
        ppRegisterDeviceClass<TppJPGDevice>();
        ppRegisterDeviceClass<TppGIFDevice>();
        ppRegisterDeviceClass<TppMetafileDevice>();
        ppRegisterDeviceClass<TppPNGDevice>();
    });
}
