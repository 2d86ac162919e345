// A printer settings file (a report's device settings, saved on their own)
// comes from anywhere: whatever its bytes, reading one fails with a clear
// error or gives settings that are written back byte for byte, and a report
// that loads it as its printer settings file takes it or refuses it whole.

#include "FuzzInputFile.h"
#include "platform/printing/DeviceMode.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppPrinterSetup.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const TDeviceMode mode = TDeviceMode::FromBytes(bytes);
        const QByteArray again = mode.ToBytes();
        // A block of a later version carries more than this one writes; what
        // it is read as is written and read the same.
        if (TDeviceMode::FromBytes(again).ToBytes() != again)
            std::abort();
    } catch (const Exception&) {
    }
    const QString path = FuzzInputFile(data, size, QStringLiteral("devmode.bin"));
    if (path.isEmpty())
        return 0;
    TppPrinterSetup setup(nullptr);
    TppPrinterSetup before(nullptr);
    try {
        setup.LoadDeviceSettingsFromFile(path);
    } catch (const Exception&) {
        // Refused whole: nothing of the file was taken.
        if (setup.GetDeviceSettings()->ToBytes() != before.GetDeviceSettings()->ToBytes())
            std::abort();
    }
    return 0;
}
