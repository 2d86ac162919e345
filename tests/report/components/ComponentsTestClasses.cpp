// The registrations the components' tests need: the libraries a report
// prints through (model, engine, PDF and RTF devices) and the components' own.

#include "report/components/ComponentsClasses.h"
#include "report/engine/EngineClasses.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/model/ModelClasses.h"
#include "report/export/ppRTFDevice.h"
#include "report/pdf/ppPDFDevice.h"

void RegisterComponentsTestClasses()
{
    RegisterReportFoundationClasses();
    RegisterModelClasses();
    RegisterEngineClasses();
    RegisterPDFClasses();
    RegisterRTFDevices();
    RegisterComponentsClasses();
}
