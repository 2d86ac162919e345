/*
 * Decodes a serialized image list from a byte array into a TImageListStream. ReadImageListStream
 * takes the fixed header first, then the images bitmap right behind it and, if the flags ask for
 * one, the masks bitmap, which starts where the images bitmap ended. TStreamReader does the
 * reading and turns a graphic error into an EReadError that names the list.
 */
#include "platform/ui/ImageListStream.h"

#include "platform/graphics/BmpCodec.h"
#include "platform/rtl/Exceptions.h"

#include <cstdlib>

namespace {

constexpr uint16_t Magic = 0x4C49; // "IL"
constexpr size_t HeaderSize = 28;
constexpr size_t FileHeaderSize = 14;
constexpr uint16_t ILC_MASK = 0x0001;
constexpr uint32_t CLR_NONE = 0xFFFFFFFF, CLR_DEFAULT = 0xFF000000;

class TStreamReader {
public:
    TStreamReader(const QByteArray& bytes, const QString& listName)
        : FIn(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), QStringLiteral("Bitmap")),
          FListName(listName)
    {
    }

    // Being noreturn, this lets Checked end its catch block without a value and the checks below
    // go on without an else.
    [[noreturn]] void Fail(const QString& what) const
    {
        throw EReadError(QStringLiteral("%1.Bitmap: lista de imagens inválida: %2").arg(FListName, what));
    }
    uint16_t U16(size_t offset) const { return Checked([&] { return FIn.U16(offset); }); }
    uint32_t U32(size_t offset) const { return Checked([&] { return FIn.U32(offset); }); }

    // The bitmap file at offset, and where it ends. Uncompressed bits end
    // where the header's size and depth say, whatever the file header
    // claims; compressed ones where the file header says.
    TDib Bitmap(size_t offset, const QString& which, size_t& end) const
    {
        return Checked([&] {
            FIn.Require(offset, FileHeaderSize + 16, QStringLiteral("%1 truncado").arg(which));
            const uint32_t fileSize = FIn.U32(offset + 2), bitsOffset = FIn.U32(offset + 10);
            const uint32_t infoSize = FIn.U32(offset + FileHeaderSize);
            // The claimed file size is the fallback, kept for compressed bits, short info headers
            // and widths out of range.
            end = offset + fileSize;
            if (infoSize >= 40) {
                const size_t info = offset + FileHeaderSize;
                const int64_t width = FIn.I32(info + 4), height = FIn.I32(info + 8);
                const uint16_t bitCount = FIn.U16(info + 14);
                const uint32_t compression = FIn.U32(info + 16);
                // A 64 x 48 bitmap at 24 bits with bitsOffset 54 has 192-byte rows, so it ends 54
                // + 192 * 48 = 9270 bytes after offset. A negative height marks rows stored
                // top-down, hence the abs.
                if ((compression == BI_RGB || compression == BI_BITFIELDS) && width > 0 && width <= TDib::MaxDimension &&
                    bitCount <= 32)
                    end = offset + bitsOffset +
                          size_t(TDib::StrideFor(int32_t(width), bitCount)) * size_t(std::abs(height));
            }
            FIn.Require(offset, end - offset, QStringLiteral("%1 truncado").arg(which));
            return ReadBmp(FIn.Data() + offset, end - offset);
        });
    }

private:
    // Whatever the bytes raise, said as this list's fault.
    template <class F> auto Checked(F&& read) const -> decltype(read())
    {
        // Only EInvalidGraphic is translated; other exceptions pass through unchanged.
        try {
            return read();
        } catch (const EInvalidGraphic& e) {
            Fail(e.Message());
        }
    }

    TByteReader FIn;
    QString FListName;
};

} // namespace

TImageListStream ReadImageListStream(const QByteArray& bytes, const QString& listName)
{
    const TStreamReader in(bytes, listName);
    // Must come before the reads at fixed offsets, so that a short stream is reported with its
    // size.
    if (size_t(bytes.size()) < HeaderSize)
        in.Fail(QStringLiteral("cabeçalho truncado (%1 bytes)").arg(bytes.size()));
    if (in.U16(0) != Magic)
        in.Fail(QStringLiteral("assinatura \"IL\" ausente"));
    const uint16_t version = in.U16(2);
    if (version != 0x101 && version != 0x600)
        in.Fail(QStringLiteral("versão desconhecida (0x%1)").arg(version, 0, 16));
    TImageListStream list;
    list.Count = in.U16(4);
    list.Width = in.U16(10);
    list.Height = in.U16(12);
    const uint32_t background = in.U32(14);
    // Both special values are tested before masking: cut to 24 bits, CLR_DEFAULT would become 0,
    // which is black, and CLR_NONE would become white.
    list.BkColor = background == CLR_NONE ? clNone : background == CLR_DEFAULT ? clDefault : TColor(background & 0xFFFFFF);
    list.Flags = in.U16(18);
    for (size_t i = 0; i < list.Overlays.size(); ++i) {
        // The cast makes 0xFFFF into -1, the one negative value accepted. With a Count of 0, no
        // other value passes.
        list.Overlays[i] = int16_t(in.U16(20 + 2 * i));
        if (list.Overlays[i] < -1 || list.Overlays[i] >= list.Count)
            in.Fail(QStringLiteral("sobreposição %1 aponta a imagem %2 de %3").arg(i + 1).arg(list.Overlays[i]).arg(list.Count));
    }
    // Also keeps the divisions below from dividing by zero.
    if (list.Width < 1 || list.Height < 1)
        in.Fail(QStringLiteral("tamanho de imagem inválido (%1 x %2)").arg(list.Width).arg(list.Height));
    // An empty list ends here, with no bitmap read even if bytes follow the header.
    if (list.Count == 0)
        return list;
    size_t end = 0;
    list.Images = in.Bitmap(HeaderSize, QStringLiteral("bitmap das imagens"), end);
    // Whole cells only: a 70 x 48 bitmap of 16 x 16 images gives 4 columns and 3 rows, room for
    // 12, and the 6 spare pixels don't count.
    const int64_t columns = list.Images.Width() / list.Width, rows = list.Images.Height() / list.Height;
    if (columns * rows < list.Count)
        in.Fail(QStringLiteral("o bitmap das imagens (%1 x %2) não comporta %3 imagens de %4 x %5")
                    .arg(list.Images.Width())
                    .arg(list.Images.Height())
                    .arg(list.Count)
                    .arg(list.Width)
                    .arg(list.Height));
    if (list.Flags & ILC_MASK) {
        // The offset is passed by value, so end can serve as both the start and the result.
        list.Masks = in.Bitmap(end, QStringLiteral("bitmap das máscaras"), end);
        const int32_t last = list.Count - 1;
        // The masks may be shorter than the images bitmap, provided they reach the bottom of the
        // last image's cell.
        if (list.Masks.Width() < list.Images.Width() || list.Masks.Height() < list.CellTop(last) + list.Height)
            in.Fail(QStringLiteral("o bitmap das máscaras (%1 x %2) é menor que o das imagens (%3 x %4)")
                        .arg(list.Masks.Width())
                        .arg(list.Masks.Height())
                        .arg(list.Images.Width())
                        .arg(list.Images.Height()));
    }
    return list;
}
