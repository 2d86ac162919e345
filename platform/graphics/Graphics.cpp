/*
 * Holds the behaviour shared by images and the registry that finds an image class for a file.
 * Files and the streamed Data property all pass through LoadFromStream and SaveToStream, and
 * changes pass through Changed, which marks the image and calls its handler. The registry keeps
 * two lists, one of extensions and one of content signatures, filled with the built-in classes on
 * first use and guarded by one lock. A caller looks up a class by extension, content or name and
 * passes it to CreateGraphic.
 */
#include "platform/graphics/Graphics.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/core/ComponentStream.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <mutex>
#include <utility>

VELMIRA_CLASS_INFO(TGraphic, table) {}

TGraphic::~TGraphic() = default;

// Accepts the current size as a request that needs nothing done and throws for another: a 32 by 32
// image takes (32, 32) and refuses (32, 33).
void TGraphic::SetSize(int32_t width, int32_t height)
{
    if (width != GetWidth() || height != GetHeight())
        throw EInvalidGraphicOperation(ClassName() +
                                       QStringLiteral(".SetSize: o tamanho desta imagem não pode ser alterado"));
}

void TGraphic::SetTransparent(bool value)
{
    // Setting the same value again neither marks the image modified nor calls OnChange.
    if (value == FTransparent)
        return;
    FTransparent = value;
    Changed(this);
}

void TGraphic::SetModified(bool value)
{
    // Not symmetric: true goes through Changed and so calls OnChange, even when the flag is
    // already set, while false clears the flag silently.
    if (value)
        Changed(this);
    else
        FModified = false;
}

void TGraphic::LoadFromFile(const QString& fileName)
{
    // Denies writers for as long as the stream is open, so the file cannot change halfway through
    // decoding.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const QString& fileName)
{
    // The image is written to memory first, so an exception from SaveToStream leaves an existing
    // file untouched.
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

void TGraphic::ReadData(TStream& stream) { LoadFromStream(stream); }

void TGraphic::WriteData(TStream& stream) { SaveToStream(stream); }

void TGraphic::DefineProperties(TFiler* filer)
{
    // The last argument limits writing to images that hold something; an empty one stores no Data.
    filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream& stream) { ReadData(stream); },
        [this](TStream& stream) { WriteData(stream); }, !GetEmpty());
}

void TGraphic::Changed(TObject*)
{
    // The flag is set before the handler runs, so OnChange already sees the image as modified. The
    // handler gets this image, whatever sender was passed in.
    FModified = true;
    if (OnChange)
        OnChange(this);
}

void TGraphic::AssignTo(TPersistent* dest)
{
    // A bitmap can take any graphic by having it drawn; other destinations are left to the
    // inherited assignment.
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest))
        bitmap->DrawFrom(*this);
    else
        inherited::AssignTo(dest);
}

// Stretches the whole DIB over rect; alpha says how to read its fourth channel. The canvas's copy
// mode counts only when alpha is ignored, since the blended cases use a fixed source-over.
void DrawDib(TCanvas& canvas, const TRect& rect, const TDib& dib, TDibAlpha alpha)
{
    const TRect source{0, 0, dib.Width(), dib.Height()};
    switch (alpha) {
    case TDibAlpha::Ignored:
        canvas.StretchBlt(rect, dib, source, uint32_t(canvas.GetCopyMode()));
        return;
    // Red 255 at alpha 128 becomes 128 before the blend. The constant 255 in the blend function
    // leaves the pixel's own alpha as the sole weight.
    case TDibAlpha::Straight:
        // Blending takes premultiplied colours.
        canvas.AlphaBlend(rect,
                          TDib::FromQImage(ConvertedImage(dib.ToQImage(TDibAlpha::Straight),
                                                          QImage::Format_ARGB32_Premultiplied)),
                          source, TBlendFunction{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
        return;
    case TDibAlpha::Premultiplied:
        canvas.AlphaBlend(rect, dib, source, TBlendFunction{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
        return;
    }
}

QByteArray ReadGraphicBytes(TStream& stream, int64_t count)
{
    // A negative count means the rest of the stream: at position 10 of 100 that is 90 bytes, and
    // at or past the end it is 0.
    if (count < 0)
        count = std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
    // Applies to the computed rest as well, and comes before the check against the stream, so an
    // oversized count reports the limit even when the stream is short.
    if (count > MaxGraphicBytes)
        throw EOutOfResources(QStringLiteral("ReadGraphicBytes: %1 bytes excedem o limite de uma imagem").arg(count));
    // A length read from the data allocates nothing the stream cannot fill.
    const int64_t available = stream.GetSize() - stream.GetPosition();
    if (count > available)
        throw EReadError(QStringLiteral("ReadGraphicBytes: %1 bytes pedidos, %2 disponíveis").arg(count).arg(available));
    QByteArray bytes(qsizetype(count), '\0');
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

QByteArray ReadSizedData(TStream& stream)
{
    const int64_t size = stream.ReadInt32();
    // Must be refused here, because ReadGraphicBytes would take a negative count as a request for
    // the rest of the stream. A size of 0 gives an empty array.
    if (size < 0)
        throw EInvalidGraphic(QStringLiteral("ReadSizedData: tamanho negativo (%1)").arg(size));
    return ReadGraphicBytes(stream, size);
}

void WriteSizedData(TStream& stream, const QByteArray& bytes)
{
    // The same layout that ReadSizedData expects: a 32-bit count, then the bytes.
    stream.WriteInt32(int32_t(bytes.size()));
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

// ------------------------------------------------------------ file formats

namespace {

QString NormalExtension(const QString& extension)
{
    // Drops one leading dot and the case, so ".JPG" and "jpg" are the same key. Registration and
    // lookup both use it, which keeps their keys comparable.
    return (extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension).toLower();
}

// Makes one function per format, which lets the signature list hold DetectImageFormat checks
// beside functions such as IsIcon.
template <TWICImageFormat Format> bool IsImageFormat(const QByteArray& head)
{
    return DetectImageFormat(head) == Format;
}

// The literal keeps its zero bytes and has length 4; a plain C string would end at the first zero
// and match everything.
bool IsIcon(const QByteArray& head) { return head.startsWith(QByteArrayLiteral("\0\0\1\0")); }

class TFormatRegistry {
public:
    TFormatRegistry()
    {
        struct TStandard {
            const char* Extension;
            const char* Description;
            TGraphicClass GraphicClass;
        };
        const TStandard standard[] = {
            {"bmp", "Bitmaps", TBitmap::ClassInfo()},
            {"ico", "Ícones", TIcon::ClassInfo()},
            {"jpg", "Imagem JPEG", TJPEGImage::ClassInfo()},
            {"jpeg", "Imagem JPEG", TJPEGImage::ClassInfo()},
            {"jpe", "Imagem JPEG", TJPEGImage::ClassInfo()},
            {"jfif", "Imagem JPEG", TJPEGImage::ClassInfo()},
            {"png", "Imagem PNG", TPngImage::ClassInfo()},
            {"gif", "Imagem GIF", TGIFImage::ClassInfo()},
            {"tif", "Imagem TIFF", TWICImage::ClassInfo()},
            {"tiff", "Imagem TIFF", TWICImage::ClassInfo()},
            {"emf", "Metafile avançado", TMetafile::ClassInfo()},
            {"wmf", "Metafile", TMetafile::ClassInfo()},
        };
        for (const TStandard& format : standard)
            FFormats.push_back({QString::fromUtf8(format.Extension), QString::fromUtf8(format.Description),
                                format.GraphicClass});
        // Order matters: GraphicClassForContent returns the first match, so signatures registered
        // later are tried after these.
        FSignatures = {
            {TBitmap::ClassInfo(), IsImageFormat<wifBmp>},      {TJPEGImage::ClassInfo(), IsImageFormat<wifJpeg>},
            {TPngImage::ClassInfo(), IsImageFormat<wifPng>},    {TGIFImage::ClassInfo(), IsImageFormat<wifGif>},
            {TWICImage::ClassInfo(), IsImageFormat<wifTiff>},   {TIcon::ClassInfo(), IsIcon},
            {TMetafile::ClassInfo(), IsMetafileContent},
        };
    }

    // Held while signatures run. It is not recursive, so a signature must not call back into the
    // registry functions.
    std::mutex Lock;
    std::vector<TGraphicFileFormat> FFormats;
    std::vector<std::pair<TGraphicClass, TGraphicSignature>> FSignatures;
};

TFormatRegistry& Registry()
{
    // Built on first call, so registrations made during static initialisation find it ready,
    // whatever the order of the source files.
    static TFormatRegistry registry;
    return registry;
}

} // namespace

void RegisterGraphicFormat(const QString& extension, const QString& description, TGraphicClass graphicClass)
{
    if (!graphicClass || !graphicClass->InheritsFrom(TGraphic::ClassInfo()))
        throw EInvalidGraphic(QStringLiteral("TPicture.RegisterFileFormat: a classe não é de imagem"));
    const QString normal = NormalExtension(extension);
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    auto& formats = registry.FFormats;
    auto existing = std::find_if(formats.begin(), formats.end(),
                                 [&](const TGraphicFileFormat& format) { return format.Extension == normal; });
    // Replaces the entry in place, so registering ".PNG" takes over the built-in "png" and keeps
    // its position in the list.
    if (existing != formats.end())
        *existing = {normal, description, graphicClass};
    else
        formats.push_back({normal, description, graphicClass});
}

void RegisterGraphicSignature(TGraphicClass graphicClass, TGraphicSignature signature)
{
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    // Appends without replacing, so a class can have several signatures and matches when one of
    // them does.
    registry.FSignatures.emplace_back(graphicClass, signature);
}

void UnregisterGraphicFormats(TGraphicClass graphicClass)
{
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    // Removes entries of exactly this class, built-in ones included; descendants registered
    // separately stay.
    std::erase_if(registry.FFormats, [&](const auto& format) { return format.GraphicClass == graphicClass; });
    std::erase_if(registry.FSignatures, [&](const auto& entry) { return entry.first == graphicClass; });
}

std::vector<TGraphicFileFormat> GraphicFileFormats()
{
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    // Returns a copy, which the caller can walk without the lock while others register.
    return registry.FFormats;
}

TGraphicClass GraphicClassForExtension(const QString& extension)
{
    const QString normal = NormalExtension(extension);
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    for (const TGraphicFileFormat& format : registry.FFormats)
        if (format.Extension == normal)
            return format.GraphicClass;
    return nullptr;
}

TGraphicClass GraphicClassForContent(const QByteArray& head)
{
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    for (const auto& [graphicClass, signature] : registry.FSignatures)
        if (signature(head))
            return graphicClass;
    return nullptr;
}

TGraphicClass GraphicClassByName(const QString& className)
{
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    // Searches the extension list, so a class registered with just a signature is not found by
    // name.
    for (const TGraphicFileFormat& format : registry.FFormats)
        if (format.GraphicClass->ClassName().compare(className, Qt::CaseInsensitive) == 0)
            return format.GraphicClass;
    return nullptr;
}

bool ContentMatchesClass(const QByteArray& head, TGraphicClass graphicClass)
{
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    bool hasSignature = false;
    for (const auto& [registered, signature] : registry.FSignatures) {
        if (registered != graphicClass)
            continue;
        if (signature(head))
            return true;
        hasSignature = true;
    }
    // With no signature there is nothing to contradict the content, so the class is accepted. PNG
    // bytes fail for TJPEGImage, whose signature does not match, but pass for a class without one.
    return !hasSignature;
}

std::unique_ptr<TGraphic> CreateGraphic(TGraphicClass graphicClass)
{
    // The null test must come first, and the InheritsFrom test is what makes the static_cast below
    // valid. Ownership moves from the created object to the returned pointer.
    if (graphicClass && graphicClass->InheritsFrom(TGraphic::ClassInfo()) && graphicClass->CanConstruct(typeid(void)))
        return std::unique_ptr<TGraphic>(static_cast<TGraphic*>(CreateObject(graphicClass).release()));
    throw EInvalidGraphic(QStringLiteral("CreateGraphic: %1 não é uma classe de imagem")
                              .arg(graphicClass ? graphicClass->ClassName() : QStringLiteral("nil")));
}
