// Pages come back from page caches and archives: whatever bytes such a file
// holds, reading it as a page must end in a clean exception or a page that
// can be written, copied and compared, never a crash or an over-read. The
// barcode commands are among the classes a page holds, and what is read of
// them is measured and drawn as a device would.

#include "FuzzApplication.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/components/ppBarCodDrwCmd.h"
#include "report/components/ppBarCode2DDrawCmd.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppPage.h"

#include <QByteArray>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        EnsureGuiApplication();
        RegisterReportFoundationClasses();
        ppRegisterBarCodeDrawCommand();
        ppRegisterBarCode2DDrawCommand();
        return true;
    }();
    (void)registered;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        TBytesStream stream(bytes);
        const std::unique_ptr<TppPage> page = ppReadPage(stream);
        TBytesStream copy;
        ppWritePage(copy, page.get());
        TppPage other(nullptr);
        other.Assign(page.get());
        other.EqualTo(page.get());
        for (int32_t i = 0; i < page->GetDrawCommandCount(); ++i) {
            if (auto* barCode2D = dynamic_cast<TppDraw2DBarCode*>(page->GetDrawCommandForIndex(i))) {
                TBitmap bitmap;
                bitmap.SetSize(32, 32);
                barCode2D->DrawBarCode(*bitmap.GetCanvas(), 0, 0);
                barCode2D->AsMetaFile();
                continue;
            }
            auto* barCode = dynamic_cast<TppDrawBarCode*>(page->GetDrawCommandForIndex(i));
            if (!barCode)
                continue;
            TBitmap bitmap;
            bitmap.SetSize(32, 32);
            barCode->CalcBarCodeSize(bitmap.GetCanvas());
            barCode->DrawBarCode(bitmap.GetCanvas(), 0, true, TPoint(600, 600), 0);
            barCode->AsMetaFile();
        }
    } catch (const Exception&) {
    }
    return 0;
}
