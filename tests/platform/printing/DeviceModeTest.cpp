/*
 * Writes a TDeviceMode to bytes, reads it back and checks the layout both ways. SampleMode
 * supplies a filled mode, and PutUInt16 patches single fields of its bytes to make newer or
 * corrupt blocks. FromBytes either returns an equal mode or throws EReadError.
 */
#include "platform/printing/DeviceMode.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TDeviceMode SampleMode()
{
    TDeviceMode mode;
    mode.DeviceName = QStringLiteral("Impressora Fiscal ç");
    mode.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE | DM_DUPLEX;
    mode.Orientation = DMORIENT_LANDSCAPE;
    mode.PaperSize = 9;
    mode.PaperWidth = 2100;
    mode.PaperLength = 2970;
    mode.Copies = 3;
    mode.DefaultSource = DMBIN_LOWER;
    mode.PrintQuality = 600;
    mode.YResolution = 600;
    mode.Color = DMCOLOR_MONOCHROME;
    mode.Duplex = DMDUP_HORIZONTAL;
    mode.Collate = DMCOLLATE_TRUE;
    mode.FormName = QStringLiteral("Custom");
    return mode;
}

// Stores the low byte first, as the block does; both positions must already exist in the array.
void PutUInt16(QByteArray& bytes, qsizetype at, uint16_t value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

} // namespace

TEST(DeviceMode, BytesRoundTripWithTheDocumentedLayout)
{
    const TDeviceMode mode = SampleMode();
    const QByteArray bytes = mode.ToBytes();
    EXPECT_TRUE(bytes.startsWith("VDMD"));
    EXPECT_EQ(uint8_t(bytes[4]), 1); // version
    EXPECT_EQ(uint8_t(bytes[6]) | (uint8_t(bytes[7]) << 8), bytes.size());
    EXPECT_EQ(uint8_t(bytes[14]), DMORIENT_LANDSCAPE); // Orientation
    EXPECT_EQ(uint8_t(bytes[16]), 9);                  // PaperSize
    // 36 fixed bytes, then each name as a two-byte length and two bytes per character: 19 for the
    // device and 6 for the form, 90 in all.
    EXPECT_EQ(bytes.size(), 36 + 2 + 2 * 19 + 2 + 2 * 6);
    EXPECT_EQ(TDeviceMode::FromBytes(bytes), mode);
    EXPECT_EQ(TDeviceMode::FromBytes(TDeviceMode().ToBytes()), TDeviceMode());
}

TEST(DeviceMode, LongNamesAreCutWhenWritten)
{
    TDeviceMode mode;
    mode.DeviceName = QString(300, u'x');
    // 255 characters is the longest name; reading refuses a length of 256, so writing has to cut.
    EXPECT_EQ(TDeviceMode::FromBytes(mode.ToBytes()).DeviceName, QString(255, u'x'));
}

TEST(DeviceMode, LaterVersionsMayAppend)
{
    QByteArray bytes = SampleMode().ToBytes() + QByteArray("more", 4);
    PutUInt16(bytes, 4, 2);
    // The size field must count the appended bytes too, 94 instead of 90, or the block would be
    // refused as in the next test.
    PutUInt16(bytes, 6, static_cast<uint16_t>(bytes.size()));
    EXPECT_EQ(TDeviceMode::FromBytes(bytes), SampleMode());
}

TEST(DeviceMode, CorruptBlocksAreRefused)
{
    const QByteArray good = SampleMode().ToBytes();
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    // The cut and extended blocks still state the size of the whole one.
    std::vector<TCase> cases = {{"empty", QByteArray()},
                                {"magic only", good.left(4)},
                                {"other magic", "XDMD" + good.mid(4)},
                                {"cut in the fields", good.left(20)},
                                {"cut in a name", good.left(good.size() - 3)},
                                {"trailing bytes", good + "x"}};
    QByteArray version0 = good;
    PutUInt16(version0, 4, 0);
    cases.push_back({"version 0", version0});
    QByteArray wrongSize = good;
    PutUInt16(wrongSize, 6, static_cast<uint16_t>(good.size() + 1));
    cases.push_back({"size not its own", wrongSize});
    QByteArray longName = good;
    // Offset 36 holds the length of the device name, right after the fixed fields.
    PutUInt16(longName, 36, 256);
    cases.push_back({"name too long", longName});
    QByteArray hugeName = good;
    // 200 characters would need 400 bytes in a block of 90.
    PutUInt16(hugeName, 36, 200); // within the limit, but past the end
    cases.push_back({"name past the end", hugeName});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(TDeviceMode::FromBytes(c.Bytes), EReadError);
    }
}
