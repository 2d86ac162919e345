/*
 * Keeps a single owned graphic and swaps it as a whole: setting, loading, reading from a form
 * stream and converting to a bitmap each build the new object first and then hand it to
 * TakeGraphic. That is the one place where the held graphic changes and where its change event is
 * tied to the picture. Loading first picks a class, from a file extension, the leading bytes or a
 * streamed class name, and then lets the new graphic read its own data.
 */
#include "platform/graphics/Picture.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <utility>

VELMIRA_CLASS_INFO(TPicture, table) {}

namespace {

// The first bytes of the stream, which is left where it was.
QByteArray PeekHead(TStream& stream)
{
    // The size is clamped at zero in case the position lies past the end, and the request never
    // exceeds what is left: at position 40 of a 50-byte stream, at most 10 bytes are asked for.
    // Restoring the position matters because the graphic chosen afterwards reads from the same
    // starting point.
    const int64_t position = stream.GetPosition();
    const int64_t available = std::max<int64_t>(stream.GetSize() - position, 0);
    QByteArray head = ReadGraphicBytes(stream, std::min<int64_t>(available, GraphicHeadSize));
    stream.SetPosition(position);
    return head;
}

TGraphicClass GraphicClassForData(const QString& className)
{
    if (const TGraphicClass registered = GraphicClassByName(className))
        return registered;
    // Fallback to the classes known for streaming. The ancestry test keeps a stream from naming a
    // class that is not a graphic, which CreateGraphic could not use.
    const TPersistentClass streamed = GetClass(className);
    return streamed && streamed->InheritsFrom(TGraphic::ClassInfo()) ? streamed : nullptr;
}

} // namespace

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

void TPicture::SetGraphic(TGraphic* value)
{
    // The copy is finished before the old graphic is released, so passing the picture's own
    // graphic works, and an exception in Assign leaves the picture as it was.
    std::unique_ptr<TGraphic> copy;
    if (value) {
        copy = CreateGraphic(value->ClassType());
        copy->Assign(value);
    }
    TakeGraphic(std::move(copy), true);
}

TBitmap* TPicture::GetBitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get()))
        return bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    if (FGraphic && !FGraphic->GetEmpty())
        bitmap->Assign(FGraphic.get());
    // Taken before the move empties the pointer. The picture keeps ownership, and pointers to the
    // previous graphic are dead after the next line.
    TBitmap* result = bitmap.get();
    TakeGraphic(std::move(bitmap), false);
    return result;
}

void TPicture::LoadFromFile(const QString& fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const QByteArray head = PeekHead(stream);
    TGraphicClass graphicClass = GraphicClassForExtension(ExtractFileExt(fileName));
    const TGraphicClass byContent = GraphicClassForContent(head);
    // The extension's class stands when the content is unrecognised or fits it. Content recognised
    // as a class overrides it only when the head does not match, or when the extension gave no
    // class.
    if (byContent && (!graphicClass || !ContentMatchesClass(head, graphicClass)))
        graphicClass = byContent;
    if (!graphicClass)
        throw EInvalidGraphic(QStringLiteral("Extensão de arquivo de imagem desconhecida (%1)")
                                  .arg(ExtractFileExt(fileName)));
    LoadGraphic(graphicClass, stream);
}

void TPicture::SaveToFile(const QString& fileName)
{
    if (FGraphic)
        FGraphic->SaveToFile(fileName);
}

void TPicture::LoadFromStream(TStream& stream)
{
    const TGraphicClass graphicClass = GraphicClassForContent(PeekHead(stream));
    if (!graphicClass)
        throw EInvalidGraphic(QStringLiteral("Formato de imagem desconhecido"));
    LoadGraphic(graphicClass, stream);
}

void TPicture::LoadGraphic(TGraphicClass graphicClass, TStream& stream)
{
    // Loaded aside, so a failed read keeps the previous graphic and announces nothing.
    std::unique_ptr<TGraphic> graphic = CreateGraphic(graphicClass);
    graphic->LoadFromStream(stream);
    TakeGraphic(std::move(graphic), true);
}

void TPicture::SaveToStream(TStream& stream)
{
    if (FGraphic)
        FGraphic->SaveToStream(stream);
}

void TPicture::Assign(TPersistent* source)
{
    if (!source)
        SetGraphic(nullptr);
    else if (auto* picture = dynamic_cast<TPicture*>(source))
        SetGraphic(picture->GetGraphic());
    else if (auto* graphic = dynamic_cast<TGraphic*>(source))
        SetGraphic(graphic);
    else
        inherited::Assign(source);
}

void TPicture::AssignTo(TPersistent* dest)
{
    if (auto* graphic = dynamic_cast<TGraphic*>(dest))
        graphic->Assign(FGraphic.get());
    else
        inherited::AssignTo(dest);
}

void TPicture::ReadData(TStream& stream)
{
    const uint8_t length = stream.ReadUInt8();
    QByteArray name(length, '\0');
    stream.ReadBuffer(name.data(), length);
    const QString className = QString::fromLatin1(name);
    // A zero length byte marks an empty picture, and nothing follows it in the stream.
    if (className.isEmpty()) {
        TakeGraphic(nullptr, true);
        return;
    }
    const TGraphicClass graphicClass = GraphicClassForData(className);
    if (!graphicClass)
        throw EInvalidGraphic(QStringLiteral("Tipo de imagem desconhecido (%1)").arg(className));
    std::unique_ptr<TGraphic> graphic = CreateGraphic(graphicClass);
    graphic->ReadData(stream);
    TakeGraphic(std::move(graphic), true);
}

void TPicture::WriteData(TStream& stream)
{
    const QByteArray name = FGraphic ? FGraphic->ClassName().toLatin1() : QByteArray();
    stream.WriteUInt8(uint8_t(name.size()));
    stream.WriteBuffer(name.constData(), name.size());
    if (FGraphic)
        FGraphic->WriteData(stream);
}

void TPicture::DefineProperties(TFiler* filer)
{
    inherited::DefineProperties(filer);
    // A graphic that is present but empty counts as nothing to store. The lambdas capture this, so
    // the picture must outlive their use by the filer.
    filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream& stream) { ReadData(stream); },
        [this](TStream& stream) { WriteData(stream); }, FGraphic && !FGraphic->GetEmpty());
}

void TPicture::RegisterFileFormat(const QString& extension, const QString& description, TGraphicClass graphicClass)
{
    RegisterGraphicFormat(extension, description, graphicClass);
}

void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) { UnregisterGraphicFormats(graphicClass); }

// The sender is dropped: listeners receive the picture even when its graphic raised the change.
void TPicture::Changed(TObject*)
{
    if (OnChange)
        OnChange(this);
}

void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic, bool announce)
{
    // The old graphic is destroyed here. The hook is set on the new one only now, so changes made
    // while it was being filled do not reach the picture; announce decides whether the swap itself
    // does.
    FGraphic = std::move(graphic);
    if (FGraphic)
        FGraphic->OnChange = [this](TObject* sender) { Changed(sender); };
    if (announce)
        Changed(this);
}
