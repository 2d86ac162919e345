/*
 * Keeps a picture as enhanced metafile bytes and holds the size properties and the frame inside
 * those bytes in step. Loading takes EMF bytes as they are or has a placeable metafile converted
 * first; both ways end in TakeData, which reads the header and replaces the content in one go.
 * SizeInPixels decides whether the pixel size or the one in hundredths of a millimetre counts, and
 * loading clears it. The size setters call WriteFrame, which patches the header once there are
 * bytes.
 */
#include "platform/graphics/Metafile.h"

#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/WmfWriter.h"
#include "platform/rtl/Exceptions.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

uint32_t U32At(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<uint32_t>(bytes.constData() + offset);
}

bool IsEnhanced(const QByteArray& head)
{
    // The signature fills bytes 40 to 43, so the test for 44 bytes has to come first; U32At does
    // no range check of its own.
    return head.size() >= 44 && U32At(head, 0) == EMR_HEADER && U32At(head, 40) == ENHMETA_SIGNATURE;
}

bool IsPlaceable(const QByteArray& head)
{
    return head.size() >= 4 && U32At(head, 0) == PLACEABLE_WMF_KEY;
}

int32_t Rounded(double value)
{
    // The clamp comes before llround, whose result is unspecified beyond the 64-bit range; the
    // saturation then brings the value into 32 bits.
    return SaturatedInt32(std::llround(std::clamp(value, -1e12, 1e12)));
}

} // namespace

bool IsMetafileContent(const QByteArray& head)
{
    return IsEnhanced(head) || IsPlaceable(head);
}

VELMIRA_CLASS_INFO(TMetafile, table) {}

TMetafile::TMetafile() = default;

TMetafile::~TMetafile() = default;

int32_t TMetafile::GetWidth() const
{
    return FContent.SizeInPixels ? FContent.Width : Rounded(FContent.MMWidth * FContent.PixelsPerMMX / 100);
}

int32_t TMetafile::GetHeight() const
{
    return FContent.SizeInPixels ? FContent.Height : Rounded(FContent.MMHeight * FContent.PixelsPerMMY / 100);
}

void TMetafile::SetSize(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        throw EInvalidGraphicOperation(
            QStringLiteral("TMetafile.SetSize: tamanho negativo %1 x %2").arg(width).arg(height));
    // Both forms of the size are stored, so a later SetMMWidth, which drops the pixel form, still
    // finds the matching height. At 96 pixels per inch, 96 pixels become 9600 / 3.7795 = 2540.
    FContent.MMWidth = Rounded(width * 100.0 / FContent.PixelsPerMMX);
    FContent.MMHeight = Rounded(height * 100.0 / FContent.PixelsPerMMY);
    // Before anything is recorded the pixels are those of the device the
    // recording will be made for.
    FContent.SizeInPixels = FContent.Data.isEmpty();
    FContent.Width = width;
    FContent.Height = height;
    WriteFrame();
    Changed(this);
}

void TMetafile::SetMMWidth(int32_t value)
{
    FContent.MMWidth = value;
    FContent.SizeInPixels = false;
    WriteFrame();
    Changed(this);
}

void TMetafile::SetMMHeight(int32_t value)
{
    FContent.MMHeight = value;
    FContent.SizeInPixels = false;
    WriteFrame();
    Changed(this);
}

void TMetafile::SetEnhanced(bool value)
{
    if (value == FContent.Enhanced)
        return;
    FContent.Enhanced = value;
    Changed(this);
}

void TMetafile::SetInch(uint16_t value)
{
    if (value == FContent.Inch)
        return;
    FContent.Inch = value;
    Changed(this);
}

QString TMetafile::GetCreatedBy() const
{
    return GetEmpty() ? QString() : ReadEnhMetaHeader(FContent.Data).Description.section(QChar(0), 0, 0);
}

QString TMetafile::GetDescription() const
{
    return GetEmpty() ? QString() : ReadEnhMetaHeader(FContent.Data).Description.section(QChar(0), 1, 1);
}

void TMetafile::Clear()
{
    if (GetEmpty())
        return;
    FContent.Data.clear();
    Changed(this);
}

TSize TMetafile::RecordingFrame(double pixelsPerInchX, double pixelsPerInchY) const
{
    // A width of 192 pixels gives 5080 on a 96 dpi device and 813 on a 600 dpi one: the pixel
    // count is kept and the physical size follows the device.
    if (FContent.SizeInPixels)
        return {Rounded(FContent.Width * 2540.0 / pixelsPerInchX),
                Rounded(FContent.Height * 2540.0 / pixelsPerInchY)};
    return {FContent.MMWidth, FContent.MMHeight};
}

void TMetafile::TakeData(QByteArray data, bool enhanced, uint16_t inch)
{
    const TEnhMetaHeader header = ReadEnhMetaHeader(data);
    // A frame given right to left or bottom to top spans its size all the same.
    FContent = TContent{std::move(data),
                        SaturatedInt32(std::abs(int64_t(header.Frame.Right) - header.Frame.Left)),
                        SaturatedInt32(std::abs(int64_t(header.Frame.Bottom) - header.Frame.Top)),
                        header.PixelsPerMMX(),
                        header.PixelsPerMMY(),
                        false,
                        0,
                        0,
                        enhanced,
                        inch};
    Changed(this);
}

// A new size is the frame of the records from then on.
void TMetafile::WriteFrame()
{
    if (GetEmpty())
        return;
    const TRect frame = ReadEnhMetaHeader(FContent.Data).Frame;
    // The frame takes bytes 24 to 39, so its right edge stands at 32 and its bottom at 36. data()
    // detaches a shared QByteArray first, so another metafile that got the same bytes through
    // Assign keeps its own frame.
    char* right = FContent.Data.data() + 32;
    qToLittleEndian(SaturatedInt32(int64_t(frame.Left) + FContent.MMWidth), right);
    qToLittleEndian(SaturatedInt32(int64_t(frame.Top) + FContent.MMHeight), right + 4);
}

void TMetafile::LoadFromStream(TStream& stream)
{
    QByteArray bytes = ReadGraphicBytes(stream);
    if (IsEnhanced(bytes)) {
        // Called for its check of the record chain; the result is dropped. It runs before
        // TakeData, so bytes it rejects leave the present picture as it was.
        EnhMetaFileRecords(bytes);
        TakeData(std::move(bytes), true, 0);
        return;
    }
    if (!IsPlaceable(bytes))
        RaiseInvalidGraphic(QStringLiteral("Metafile"), QStringLiteral("o conteúdo não é um metafile"));
    TMetafile converted;
    ConvertPlaceableWmf(bytes, converted);
    // The units per inch follow the 4-byte key, a 2-byte handle and the 8-byte bounding box, hence
    // offset 14.
    TakeData(converted.FContent.Data, false, qFromLittleEndian<uint16_t>(bytes.constData() + 14));
}

void TMetafile::SaveToStream(TStream& stream)
{
    stream.WriteBuffer(FContent.Data.constData(), FContent.Data.size());
}

void TMetafile::SaveToWmfStream(TStream& stream) const
{
    if (GetEmpty())
        throw EInvalidGraphic(QStringLiteral("TMetafile.SaveToWmfStream: o metafile está vazio"));
    const QByteArray wmf = WritePlaceableWmf(FContent.Data, ReadEnhMetaHeader(FContent.Data).PixelsPerMMX() * 25.4);
    stream.WriteBuffer(wmf.constData(), wmf.size());
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect)
{
    if (!GetEmpty())
        PlayEnhMetaFile(canvas, FContent.Data, rect);
}

void TMetafile::Assign(TPersistent* source)
{
    const auto* other = dynamic_cast<const TMetafile*>(source);
    if (source && !other) {
        inherited::Assign(source);
        return;
    }
    // A null source gives default content: no records, a size of 0 x 0 and Enhanced true.
    FContent = other ? other->FContent : TContent();
    Changed(this);
}
