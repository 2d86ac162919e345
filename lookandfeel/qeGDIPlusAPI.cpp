/*
 * Keeps one process-wide record of the bound GDI+ entry points and of the running GDI+ session,
 * and builds helpers for statuses, colours, encoders and bitmaps on it. GPLoadLibrary fills the
 * record through Bind and then Start; GPUnloadLibrary stops GDI+ and then empties it. GP_CALL
 * looks its function up by name in that record each time, so a GDI+ call works only between a
 * successful load and the unload. A failed load leaves the flag false, while GPCheckStatus turns a
 * failed call into an exception.
 */
#include "lookandfeel/qeGDIPlusAPI.h"

namespace {

struct TGdiPlus {
    bool Available = false;
    int32_t Attempts = 0;
    TqeGPLibraryLoader Loader;
    std::map<QString, std::any> Entries;
    ULONG_PTR StartupToken = 0;
    // Handed back to the unhook call by GPUnloadLibrary; StartupToken goes to GdiplusShutdown
    // instead, so the two must not be swapped.
    ULONG_PTR HookToken = 0;
    GdiplusStartupOutput StartupOutput;
};

// Never destroyed: the finalisation that unloads GDI+ may run at exit.
TGdiPlus& GdiPlus()
{
    static TGdiPlus& gdiPlus = *new TGdiPlus;
    return gdiPlus;
}

// Binds every name or none: one missing leaves GDI+ unavailable.
bool Bind(const TGdiPlusExports& library)
{
    std::map<QString, std::any> entries;
    for (const QString& name : GPEntryNames()) {
        const auto found = library.find(name);
        if (found == library.end())
            return false;
        entries[name] = found->second;
    }
    // Entries is replaced only here, after the last name was found, so the early return leaves it
    // untouched.
    GdiPlus().Entries = std::move(entries);
    return true;
}

// Starts GDI+ without its background thread, so the notification hook is
// called here.
bool Start()
{
    TGdiPlus& g = GdiPlus();
    GdiplusStartupInput input;
    input.SuppressBackgroundThread = 1;
    // GP_CALL reads the bound entries, so Bind must have succeeded before this.
    if (GP_CALL(GdiplusStartup)(&g.StartupToken, &input, &g.StartupOutput) != GpStatus::Ok)
        return false;
    if (g.StartupOutput.NotificationHook && g.StartupOutput.NotificationHook(&g.HookToken) == GpStatus::Ok)
        return true;
    // GDI+ itself is running by now; without this a missing or failing hook would leave it started
    // while the flag says unavailable.
    GP_CALL(GdiplusShutdown)(g.StartupToken);
    return false;
}

} // namespace

EqeGdipException::EqeGdipException(TqeGPStatus status)
    : EqeException(QStringLiteral("Invalid operation in GDI+ (Code: %1)").arg(int(status))), FStatus(status)
{
}

const std::vector<QString>& GPEntryNames()
{
    // A name used with GP_CALL must stand in this list, or GPBoundEntry raises
    // GdiplusNotInitialized even while GDI+ runs. Each name added also becomes a condition of
    // loading, since Bind refuses a library that lacks it.
    static const std::vector<QString> names = [] {
        std::vector<QString> list;
        for (const char* name :
             {"GdipAlloc", "GdipFree", "GdiplusStartup", "GdiplusShutdown", "GdipCloneBrush", "GdipDeleteBrush",
              "GdipGetBrushType", "GdipCreateSolidFill", "GdipSetSolidFillColor", "GdipGetSolidFillColor",
              "GdipCreateLineBrushFromRectI", "GdipGetLineRectI", "GdipSetLineColors", "GdipGetLineColors",
              "GdipSetLineWrapMode", "GdipGetLineWrapMode", "GdipCreateHatchBrush", "GdipGetHatchStyle",
              "GdipGetHatchForegroundColor", "GdipGetHatchBackgroundColor", "GdipCreateTexture2I", "GdipCreatePen1",
              "GdipCreatePen2", "GdipClonePen", "GdipDeletePen", "GdipGetPenFillType", "GdipSetPenBrushFill",
              "GdipGetPenBrushFill", "GdipSetPenColor", "GdipGetPenColor", "GdipSetPenMode", "GdipGetPenMode",
              "GdipSetPenWidth", "GdipGetPenWidth", "GdipGetPenDashStyle", "GdipSetPenDashStyle",
              "GdipCreateFromHDC", "GdipDeleteGraphics", "GdipGetDC", "GdipReleaseDC", "GdipGraphicsClear",
              "GdipSetInterpolationMode", "GdipGetInterpolationMode", "GdipSetCompositingMode",
              "GdipGetCompositingMode", "GdipSetCompositingQuality", "GdipGetCompositingQuality",
              "GdipSetSmoothingMode", "GdipGetSmoothingMode", "GdipIsVisibleRect", "GdipIsVisibleRectI",
              "GdipDrawLineI", "GdipDrawLinesI", "GdipFillRectangleI", "GdipDrawArcI", "GdipDrawBezierI",
              "GdipDrawRectangleI", "GdipDrawEllipseI", "GdipDrawPieI", "GdipDrawPolygonI", "GdipDrawCurve2I",
              "GdipDrawClosedCurve2I", "GdipFillPolygonI", "GdipFillEllipseI", "GdipFillPieI",
              "GdipFillClosedCurveI", "GdipLoadImageFromStream", "GdipSaveImageToStream", "GdipGetImageRawFormat",
              "GdipCreateHBITMAPFromBitmap", "GdipCreateBitmapFromHBITMAP", "GdipCreateBitmapFromFile",
              "GdipCreateBitmapFromStream", "GdipCreateBitmapFromStreamICM", "GdipLoadImageFromFile",
              "GdipGetImageDimension", "GdipDrawImageRectI", "GdipDisposeImage", "GdipCreateBitmapFromGdiDib",
              "GdipCreateBitmapFromScan0", "GdipBitmapLockBits", "GdipBitmapUnlockBits", "GdipDrawImageRectRectI",
              "GdipDrawImageRectRect", "GdipDrawImagePointRect", "GdipCloneImage", "GdipCreateBitmapFromGraphics",
              "GdipGetImageGraphicsContext", "GdipGetImageWidth", "GdipGetImageHeight", "GdipCloneBitmapAreaI",
              "GdipGetImageEncodersSize", "GdipGetImageEncoders", "GdipGetEncoderParameterListSize",
              "GdipGetEncoderParameterList", "GdipCreateImageAttributes", "GdipDisposeImageAttributes",
              "GdipSetImageAttributesColorMatrix", "GdipAddPathArc", "GdipAddPathLine", "GdipClosePathFigure",
              "GdipCreatePath", "GdipDeletePath", "GdipDrawPath", "GdipFillPath", "GdipStartPathFigure",
              "GdipCreateCachedBitmap", "GdipDeleteCachedBitmap", "GdipDrawCachedBitmap"})
            list.push_back(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

void GPSetLibraryLoader(TqeGPLibraryLoader loader)
{
    // Takes effect at the next load: while GDI+ is available, GPLoadLibrary returns before asking
    // the loader.
    GdiPlus().Loader = std::move(loader);
}

void GPLoadLibrary()
{
    TGdiPlus& g = GdiPlus();
    if (g.Available)
        return;
    // Counts real tries, failed ones included; a call that finds GDI+ available has returned
    // above.
    ++g.Attempts;
    const TGdiPlusExports* library = g.Loader ? g.Loader() : GdiPlusLibrary();
    g.Available = library && Bind(*library);
    g.Available = g.Available && Start();
    if (!g.Available) {
        // Start may fail after Bind has filled the entries; clearing them makes later GP_CALLs
        // raise instead of reaching a library that is not running.
        g.Entries.clear();
        g.StartupOutput = {};
    }
}

bool GPCheckAvailable(bool showMessageAndHalt)
{
    GPLoadLibrary();
    if (!GdiPlus().Available && showMessageAndHalt)
        throw EqeException(QStringLiteral("This application requires the Microsoft GDI+ library to be installed."));
    return GdiPlus().Available;
}

void GPUnloadLibrary()
{
    TGdiPlus& g = GdiPlus();
    if (!g.Available)
        return;
    // Undoes Start backwards: the hook first, then GDI+. The entries are cleared after both,
    // because GP_CALL still needs them for the shutdown.
    g.StartupOutput.NotificationUnhook(g.HookToken);
    GP_CALL(GdiplusShutdown)(g.StartupToken);
    g.Available = false;
    g.Entries.clear();
    g.StartupOutput = {};
}

int32_t GPLoadAttempts()
{
    return GdiPlus().Attempts;
}

const std::any& GPBoundEntry(const char* name)
{
    const auto found = GdiPlus().Entries.find(QString::fromLatin1(name));
    if (found == GdiPlus().Entries.end())
        throw EqeGdipException(GdiplusNotInitialized);
    // The reference points into the map, so it must not be kept past an unload; GPEntry copies the
    // pointer out at once.
    return found->second;
}

void GPCheckStatus(TqeGPStatus status)
{
    if (status != Ok)
        throw EqeGdipException(status);
}

void GPCheckStatus(GpStatus status)
{
    // Carries the status over by number, so both enumerations must give the same number to the
    // same outcome.
    GPCheckStatus(TqeGPStatus(int(status)));
}

void GPCheckResult(bool value)
{
    if (!value)
        throw EqeGdipException(InvalidParameter);
}

uint32_t MakeGPColor(TColor color, uint8_t alpha)
{
    if (color == clNone)
        return 0;
    const TRGBQuad q = ColorToQuad(color, alpha);
    // Packs the bytes as 0xAARRGGBB: alpha 128, red 255, green 0 and blue 0 give 0x80FF0000.
    return uint32_t(q.rgbReserved) << 24 | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

TqeGPStatus GPFindEncoderByMimeType(const QString& mimeType, QUuid& classID)
{
    // Cleared first, so each failing return leaves a null identifier, which lets GPInitEncoder try
    // again later.
    classID = QUuid();
    if (!GPCheckAvailable(false))
        return GenericError;
    UINT count = 0, size = 0;
    if (GP_CALL(GdipGetImageEncodersSize)(&count, &size) != GpStatus::Ok || count == 0)
        return GenericError;
    // Records first, then the texts they point at: an aligned buffer of the size asked.
    std::vector<ImageCodecInfo> buffer(size / sizeof(ImageCodecInfo) + 1);
    if (GP_CALL(GdipGetImageEncoders)(count, size, buffer.data()) != GpStatus::Ok)
        return GenericError;
    for (UINT i = 0; i < count; ++i)
        if (QString::fromUtf16(buffer[i].MimeType).compare(mimeType, Qt::CaseInsensitive) == 0) {
            classID = buffer[i].Clsid;
            return Ok;
        }
    return GenericError;
}

void GPInitEncoder(const QString& mimeType, QUuid& classID)
{
    if (classID.isNull())
        GPCheckStatus(GPFindEncoderByMimeType(mimeType, classID));
}

GpBitmap* GPCreateBitmap(int32_t width, int32_t height)
{
    GpBitmap* bitmap = nullptr;
    // With a null pixel pointer GDI+ allocates the pixels itself, so no memory has to be kept
    // alive beside the bitmap.
    GPCheckStatus(GP_CALL(GdipCreateBitmapFromScan0)(width, height, 0, PixelFormat32bppPARGB, nullptr, &bitmap));
    return bitmap;
}

VELMIRA_CLASS_INFO(TqeGPBase, table) {}

TqeGPBase::TqeGPBase()
{
    // The check itself tries to load GDI+, so creating the first wrapper object may start it.
    if (!GPCheckAvailable(false))
        throw EqeGdipException(GdiplusNotInitialized);
    FIsGPUsed = true;
}
