/*
 * Packs a TDeviceMode into the block a report stores and unpacks it again. Writer and reader share
 * the ShortFields list and the text limit, but the rest of the layout is spelled out on both sides
 * and has to change in both. The reader checks signature, version and total size before it takes a
 * value, and a block that does not fit ends in EReadError through Corrupt.
 */
#include "platform/printing/DeviceMode.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <array>

namespace {

constexpr char kMagic[4] = {'V', 'D', 'M', 'D'};
constexpr uint16_t kVersion = 1;
constexpr int32_t kMaxText = 255;

// The 16-bit values in the order they are stored.
std::array<int16_t TDeviceMode::*, 11> ShortFields()
{
    // The place in this list is the place in the block: entry i lies at offset 14 + 2 * i, so
    // Duplex, entry 8, is at 30. Reordering it makes stored blocks read back into the wrong
    // fields.
    return {&TDeviceMode::Orientation,  &TDeviceMode::PaperSize, &TDeviceMode::PaperLength,
            &TDeviceMode::PaperWidth,   &TDeviceMode::Copies,    &TDeviceMode::DefaultSource,
            &TDeviceMode::PrintQuality, &TDeviceMode::Color,     &TDeviceMode::Duplex,
            &TDeviceMode::YResolution,  &TDeviceMode::Collate};
}

[[noreturn]] void Corrupt(const QString& why)
{
    throw EReadError(
        QStringLiteral("o bloco de configurações está corrompido (%1)").arg(why));
}

void WriteText(TStream& stream, const QString& text)
{
    // Cut here because Text refuses more than 255 units; a longer name comes back shortened.
    const QString kept = text.left(kMaxText);
    stream.WriteUInt16(static_cast<uint16_t>(kept.size()));
    for (QChar c : kept)
        stream.WriteUInt16(c.unicode());
}

// Reads what the block holds, never past its end.
class TBlockReader {
public:
    explicit TBlockReader(const QByteArray& bytes) : FBytes(bytes) {}

    void Need(qsizetype count) const
    {
        // Compared with what is left, so no sum can overflow.
        if (count > FBytes.size() - FPos)
            Corrupt(QStringLiteral("bloco incompleto"));
    }
    uint16_t UInt16()
    {
        Need(2);
        const auto* p = reinterpret_cast<const uint8_t*>(FBytes.constData() + FPos);
        FPos += 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t UInt32()
    {
        // Read in a statement of its own: the operands of | have no fixed order of evaluation, and
        // the low half comes first in the block.
        const uint32_t low = UInt16();
        return low | (uint32_t(UInt16()) << 16);
    }
    QString Text()
    {
        const uint16_t count = UInt16();
        if (count > kMaxText)
            Corrupt(QStringLiteral("texto longo demais"));
        QString text;
        for (uint16_t i = 0; i < count; ++i)
            text.append(QChar(UInt16()));
        return text;
    }
    qsizetype Position() const { return FPos; }
    void Skip(qsizetype count)
    {
        Need(count);
        FPos += count;
    }

private:
    const QByteArray& FBytes;
    qsizetype FPos = 0;
};

} // namespace

QByteArray TDeviceMode::ToBytes() const
{
    TBytesStream stream;
    stream.WriteBuffer(kMagic, 4);
    stream.WriteUInt16(kVersion);
    stream.WriteUInt32(0); // the size, known at the end
    stream.WriteUInt32(Fields);
    for (int16_t TDeviceMode::*field : ShortFields())
        stream.WriteInt16(this->*field);
    WriteText(stream, DeviceName);
    WriteText(stream, FormName);
    const auto size = static_cast<uint32_t>(stream.GetSize());
    // The size follows 4 bytes of signature and 2 of version; with both names empty it is 40.
    stream.SetPosition(6);
    stream.WriteUInt32(size);
    return stream.GetBytes();
}

TDeviceMode TDeviceMode::FromBytes(const QByteArray& bytes)
{
    TBlockReader reader(bytes);
    reader.Need(4);
    if (!bytes.startsWith(QByteArray(kMagic, 4)))
        Corrupt(QStringLiteral("assinatura desconhecida"));
    reader.Skip(4);
    const uint16_t version = reader.UInt16();
    // Later versions pass, and what they append after FormName is ignored; the check at the end
    // holds version 1 to its exact length.
    if (version < 1)
        Corrupt(QStringLiteral("versão %1").arg(version));
    if (reader.UInt32() != static_cast<uint32_t>(bytes.size()))
        Corrupt(QStringLiteral("tamanho diferente do bloco"));
    TDeviceMode mode;
    mode.Fields = reader.UInt32();
    for (int16_t TDeviceMode::*field : ShortFields())
        mode.*field = static_cast<int16_t>(reader.UInt16());
    mode.DeviceName = reader.Text();
    mode.FormName = reader.Text();
    if (version == kVersion && reader.Position() != bytes.size())
        Corrupt(QStringLiteral("bytes a mais no fim"));
    return mode;
}
