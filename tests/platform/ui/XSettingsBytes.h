/*
 * Lays out a list of named settings as one flat block of bytes, for tests to hand to a reader or
 * to place on a window. Property walks the list and drives a single TWriter, which appends numbers
 * in the byte order fixed at its construction and pads text.
 */
#pragma once
// The bytes of an XSETTINGS property, as a settings manager writes them, in
// either byte order: the tests' own writer of the documented layout.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <variant>
#include <vector>

namespace XSettingsTest {

struct TColour {
    uint16_t Red, Green, Blue, Alpha;
};

struct TSetting {
    QByteArray Name;
    // The order of the alternatives is part of the format: Property writes index() as the type
    // byte, so an integer is 0, a string 1 and a colour 2.
    std::variant<int32_t, QByteArray, TColour> Value;
};

class TWriter {
public:
    explicit TWriter(bool bigEndian) : FBigEndian(bigEndian) {}

    void Card8(uint8_t value) { FBytes.append(char(value)); }
    void Card16(uint16_t value)
    {
        uchar bytes[2];
        FBigEndian ? qToBigEndian(value, bytes) : qToLittleEndian(value, bytes);
        FBytes.append(reinterpret_cast<const char*>(bytes), 2);
    }
    void Card32(uint32_t value)
    {
        uchar bytes[4];
        FBigEndian ? qToBigEndian(value, bytes) : qToLittleEndian(value, bytes);
        FBytes.append(reinterpret_cast<const char*>(bytes), 4);
    }
    void Padded(const QByteArray& value)
    {
        FBytes.append(value);
        // Zeros up to the next multiple of four: 13 bytes get 3, and 16 get none, because the
        // outer remainder turns 4 into 0.
        FBytes.append(QByteArray((4 - value.size() % 4) % 4, '\0'));
    }
    const QByteArray& Bytes() const { return FBytes; }

private:
    bool FBigEndian;
    QByteArray FBytes;
};

inline QByteArray Property(const std::vector<TSetting>& settings, bool bigEndian = false)
{
    TWriter out(bigEndian);
    out.Card8(bigEndian ? 1 : 0);
    out.Card8(0);
    out.Card16(0);
    out.Card32(7); // the manager's serial
    out.Card32(uint32_t(settings.size()));
    for (const TSetting& setting : settings) {
        out.Card8(uint8_t(setting.Value.index()));
        out.Card8(0);
        // The length without padding. After the 12 header bytes, the first setting has its type at
        // offset 12 and this length at 14.
        out.Card16(uint16_t(setting.Name.size()));
        out.Padded(setting.Name);
        out.Card32(3); // the serial of its last change
        if (const auto* integer = std::get_if<int32_t>(&setting.Value)) {
            out.Card32(uint32_t(*integer));
        } else if (const auto* text = std::get_if<QByteArray>(&setting.Value)) {
            out.Card32(uint32_t(text->size()));
            out.Padded(*text);
        } else {
            const TColour& colour = std::get<TColour>(setting.Value);
            for (const uint16_t part : {colour.Red, colour.Green, colour.Blue, colour.Alpha})
                out.Card16(part);
        }
    }
    return out.Bytes();
}

} // namespace XSettingsTest
