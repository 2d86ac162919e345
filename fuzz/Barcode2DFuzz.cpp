// Two-dimensional barcode data and settings come from datasets, templates and
// page streams: whatever they hold, encoding must end in a symbol or an
// exception of the library's family, never a crash, a loop or an over-read.
//
// Input: byte 0 the symbology and mode, byte 1 the level or encodation,
// byte 2 the version or size, byte 3 flags, then the data as bytes.

#include "platform/rtl/Exceptions.h"
#include "report/components/ComponentsClasses.h"
#include "report/components/ppBarCode2DDataMatrix.h"
#include "report/components/ppBarCode2DQRCode.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterComponentsClasses();
        return true;
    }();
    (void)registered;
    if (size < 4)
        return 0;
    const uint8_t kind = data[0], level = data[1], version = data[2], flags = data[3];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    try {
        if (kind % 2 == 0) {
            TppQROptions options;
            options.EncodeType = TppQREncodeType(kind / 2 % 3);
            options.ErrorCorrection = TppErrorCorrection(level % 4);
            options.CodeVersion = version % 42;
            if (flags & 1) {
                options.StructureAppendM = flags >> 4;
                options.StructureAppendN = (flags >> 1 & 7) + 1;
                options.StructureAppendParity = level;
            }
            ppQRBuildSymbol(bytes, options);
        } else {
            static constexpr char letters[] = "ACTXEB";
            const QByteArray encoding = level % 7 == 6 ? QByteArray() : QByteArray(bytes.size(), letters[level % 7]);
            const auto& sizes = ppDataMatrixSizes();
            const bool fixed = version % 2 == 1;
            const TppDataMatrixSize& s = sizes[size_t(version / 2) % sizes.size()];
            ppDataMatrixEncode(bytes, encoding, fixed ? s.Columns : 0, fixed ? s.Rows : 0, flags & 1, flags & 2);
        }
    } catch (const Exception&) {
    }
    return 0;
}
