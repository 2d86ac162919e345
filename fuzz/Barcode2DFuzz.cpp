// Two-dimensional barcode data and settings come from datasets, templates and
// page streams: whatever they hold, encoding must end in a symbol or an
// exception of the library's family, never a crash, a loop or an over-read.
//
// Input: byte 0 the symbology and mode, byte 1 the level or encodation,
// byte 2 the version or size, byte 3 flags, then the data as bytes. With
// flag 4 the data goes through a draw command instead, whose module and bar
// sizes and quiet zone come from bytes 1 and 2 (0, huge and negative among
// them), measured and drawn at a small resolution; PDF417 shapes and
// MaxiCode carrier fields come from the same bytes.

#include "FuzzApplication.h"

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exceptions.h"
#include "report/components/ComponentsClasses.h"
#include "report/components/ppBarCode2DDrawCmd.h"
#include "report/components/ppBarCode2DDataMatrix.h"
#include "report/components/ppBarCode2DPDFMaxi.h"
#include "report/components/ppBarCode2DQRCode.h"

#include <QByteArray>

namespace {

int32_t Length(uint8_t aByte)
{
    switch (aByte % 4) {
    case 0: return 0;
    case 1: return INT32_MAX - aByte;
    case 2: return -aByte * 1000;
    default: return aByte * 50;
    }
}

void DrawCommand(uint8_t aKind, uint8_t aLevel, uint8_t aVersion, uint8_t aFlags, const QByteArray& aBytes)
{
    TppDraw2DBarCode command(nullptr);
    command.SetBarCodeType(Tpp2DBarCodeType(aKind % 4));
    command.SetData(QString::fromLatin1(aBytes));
    command.SetCaption(aFlags & 8 ? command.GetData() : QString());
    command.SetCaptionLayout(TTextLayout(aKind / 4 % 3));
    command.SetAlignBarcode(TppAlignHorizontalType(aKind / 12 % 3));
    TppQRCodeSettings* qr = command.GetQRCodeSettings();
    qr->SetmmModuleSize(Length(aLevel));
    qr->SetmmQuietZone(Length(aVersion));
    qr->SetCodeVersion(aVersion % 42);
    qr->SetEncodeType(TppQREncodeType(aLevel / 4 % 3));
    TppDataMatrixSettings* matrix = command.GetDataMatrixSettings();
    matrix->SetmmModuleSize(Length(aLevel));
    matrix->SetmmQuietZone(Length(aVersion));
    matrix->SetEncodeType(TppDMEncodeType(aLevel / 4 % 8));
    matrix->SetDimensions(TppDataMatrixDimensions(aVersion / 4 % 31));
    TppPDF417Settings* pdf = command.GetPDF417Settings();
    for (TppStBarCode2DSettings* bars : std::initializer_list<TppStBarCode2DSettings*>{pdf, command.GetMaxiCodeSettings()}) {
        bars->SetmmBarWidth(Length(aLevel));
        bars->SetmmBarHeight(Length(aVersion));
        bars->SetmmQuietZone(Length(aKind));
    }
    pdf->SetECCLevel(TStPDF417ECCLevels(aLevel % 10));
    pdf->SetNumColumns(aFlags & 32 ? aVersion % 40 - 5 : 0);
    pdf->SetNumRows(aFlags & 64 ? aLevel * 4000 - 5 : 0);
    pdf->SetTruncated(aFlags & 1);
    pdf->SetBarHeightToWidth(aFlags & 2 ? aVersion - 3 : 0);
    TppMaxiCodeSettings* maxi = command.GetMaxiCodeSettings();
    maxi->SetMode(TStMaxiCodeMode(aLevel % 6));
    maxi->SetCarrierPostalCode(QString::fromLatin1(aBytes.left(aVersion % 12)));
    maxi->SetCarrierCountryCode(aVersion * 7 - 300);
    maxi->SetCarrierServiceClass(aLevel * 5);
    maxi->SetHorPixelsPerMM(aFlags & 128 ? 0.0 : aVersion / 8.0);
    if (aFlags & 16) {
        command.SetAutoSize(false);
        command.SetAutoScale(true);
        command.SetWidth(Length(aVersion));
        command.SetHeight(Length(aLevel));
    }
    command.CalcBarCodeSize();
    TBitmap bitmap;
    bitmap.SetSize(8, 8);
    command.DrawBarCode(*bitmap.GetCanvas(), 0, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        EnsureGuiApplication();
        RegisterComponentsClasses();
        return true;
    }();
    (void)registered;
    if (size < 4)
        return 0;
    const uint8_t kind = data[0], level = data[1], version = data[2], flags = data[3];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    try {
        if (flags & 4) {
            DrawCommand(kind, level, version, flags, bytes);
            return 0;
        }
        if (kind % 4 == 2) {
            const std::vector<int32_t> codewords = ppPDF417DataCodewords(bytes);
            const TppPDF417Shape shape =
                ppPDF417ChooseShape(int32_t(codewords.size()), version % 32, level % 92, level % 10 - 1);
            ppPDF417SymbolCodewords(codewords, shape);
        } else if (kind % 4 == 3) {
            ppMaxiCodeCodewords(bytes, {level % 7, QString::fromLatin1(bytes.left(version % 12)), version * 4, level});
        } else if (kind % 2 == 0) {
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
