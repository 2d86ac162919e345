// The registrations the PDF tests need: the foundation's classes, then the
// PDF writer's own.

#include "report/foundation/ppFoundationClasses.h"
#include "report/pdf/ppPDFDevice.h"

void RegisterPDFTestClasses()
{
    RegisterReportFoundationClasses();
    RegisterPDFClasses();
}
