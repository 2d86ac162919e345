/*
 * Runs the registration functions of the barcode, 2D barcode, table grid, page break, paint box
 * and map components in one fixed sequence.
 */
#include "report/components/ComponentsClasses.h"

#include "report/components/ppBarCod.h"
#include "report/components/ppBarCode2D.h"
#include "report/components/ppBarCode2DPDFMaxi.h"
#include "report/components/ppBarCode2DQRCode.h"
#include "report/components/ppGMap.h"
#include "report/components/ppPageBreak.h"
#include "report/components/ppPaintBox.h"
#include "report/components/ppTableGrid.h"

#include <mutex>

void RegisterComponentsClasses()
{
    // A thread that arrives during the first call waits until it has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterQRCodeResources();
        RegisterPDFMaxiResources();
        RegisterBarCodeClasses();
        RegisterBarCode2DClasses();
        RegisterTableGridClasses();
        RegisterPageBreakClasses();
        RegisterPaintBoxClasses();
        RegisterGMapClasses();
    });
}
