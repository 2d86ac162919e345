// Barcode data and settings come from datasets, templates and page streams:
// whatever they hold, validating, encoding, measuring and drawing a
// one-dimensional symbol must end in a symbol or none, never a crash, a loop
// or a huge allocation.
//
// Input: byte 0 the type, byte 1 the flags, bytes 2-5 the bar width, 6-9 the
// wide bar ratio's bits, then the add-on length (1 byte) and text, then the
// data as UTF-16. The flags' upper bits choose orientation, alignment, sizing,
// text, bearer bars and transparency of the draw command.

#include "FuzzApplication.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "report/components/ComponentsClasses.h"
#include "report/components/ppBarCodDrwCmd.h"
#include "report/components/ppOneCode.h"

#include <QString>

#include <cstring>

namespace {

template <class T> T Read(const uint8_t*& data, size_t& size)
{
    T value{};
    const size_t n = std::min(sizeof(T), size);
    if (n > 0)
        std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

// Any UTF-16 units, lone surrogates included.
QString ReadText(const uint8_t* data, size_t size)
{
    QString text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += QChar(char16_t(data[i] | data[i + 1] << 8));
    return text;
}

// The draw command of the symbol, measured, drawn at 96 and 600 pixels per
// inch in every way the flags say and given as a metafile.
void DrawCommand(const TppBarCodeSymbol& aSymbol, uint8_t aFlags, const QString& aData)
{
    TppDrawBarCode command(nullptr);
    command.SetPrinting(true);
    command.SetBarCodeType(aSymbol.BarCodeType);
    command.SetCalcCheckDigit(aSymbol.CalcCheckDigit);
    command.SetAutoEncode(aSymbol.AutoEncode);
    command.SetBarWidth(aSymbol.BarWidth);
    command.SetWideBarRatio(aSymbol.WideBarRatio);
    command.SetAddOnCode(aSymbol.AddOnCode);
    command.SetData(aData);
    command.SetOrientation(TppBarCodeOrientation(aFlags >> 2 & 3));
    command.SetAlignBarCode(TppAlignHorizontalType(aFlags >> 4 & 3));
    command.SetAutoSize(!(aFlags & 0x40));
    command.SetPrintHumanReadable(aFlags & 0x80);
    command.SetBearerBars(aFlags & 0x20);
    command.SetTransparent(aFlags & 0x10);
    command.SetWidth(50000);
    command.SetHeight(20000);
    TBitmap bitmap;
    bitmap.SetSize(64, 64);
    command.CalcBarCodeSize(bitmap.GetCanvas());
    for (int32_t ppi : {96, 600}) {
        command.CreateDataBits(ppi);
        command.CreateAddOnDatabits(ppi);
        command.DrawBarCode(bitmap.GetCanvas(), 3, true, TPoint(ppi, ppi), 5);
    }
    command.AsMetaFile();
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
    TppBarCodeSymbol symbol;
    symbol.BarCodeType = TppBarCodeType(Read<uint8_t>(data, size) % 12);
    const auto flags = Read<uint8_t>(data, size);
    symbol.CalcCheckDigit = flags & 1;
    symbol.AutoEncode = flags & 2;
    symbol.BarWidth = Read<int32_t>(data, size);
    symbol.WideBarRatio = Read<float>(data, size);
    const size_t addOn = std::min<size_t>(Read<uint8_t>(data, size) % 8 * 2, size);
    symbol.AddOnCode = ReadText(data, addOn);
    data += addOn;
    size -= addOn;
    const QString text = ReadText(data, size);
    ppValidateBarCodeData(symbol.BarCodeType, text, symbol.CalcCheckDigit);
    for (int32_t ppi : {96, 600}) {
        QString encoded = text;
        std::string bits;
        ppCreateDataBits(symbol, encoded, ppi, bits);
        ppCreateAddOnDataBits(symbol, ppi);
    }
    TppOneCode::Bars(text);
    ppCode128Encode(ppCode128AutoEncode(text));
    DrawCommand(symbol, flags, text);
    return 0;
}
