/*
 * Hands the engine, its band engines, the reports and their helper classes to the registries in
 * one call, so that code which creates them by class reference or streamed name can find them.
 */
#include "report/engine/EngineClasses.h"

#include "platform/core/Classes.h"
#include "report/engine/ppAutoSearchDialog.h"
#include "report/engine/ppAutoSearchField.h"
#include "report/engine/ppBackgroundPrint.h"
#include "report/engine/ppBandEngine.h"
#include "report/engine/ppEngine.h"
#include "report/engine/ppParameter.h"
#include "report/engine/ppReport.h"
#include "report/engine/ppSubRpt.h"
#include "report/engine/ppTemplateDialog.h"

void RegisterEngineClasses()
{
    ppSetEngineClass(TppEngine::ClassInfo());
    // Vertical goes first, horizontal second; both are class references, so a swap would still
    // compile.
    ppSetBandEngineClasses(TppVerticalBandEngine::ClassInfo(), TppHorizontalBandEngine::ClassInfo());
    RegisterClasses({TppReport::ClassInfo(), TppChildReport::ClassInfo()});
    RegisterRTTIClass(RTTIClass<TraTppBandedReportRTTI>());
    RegisterRTTIClass(RTTIClass<TraTppReportRTTI>());
    RegisterAutoSearchClasses();
    RegisterAutoSearchDialogClasses();
    RegisterParameterClasses();
    RegisterSubReportClasses();
    RegisterBackgroundPrintClasses();
    ppRegisterTemplateDialog();
}
