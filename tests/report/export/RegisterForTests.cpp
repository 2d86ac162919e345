// The registrations the export tests need: the foundation's classes, then
// the export library's own.

#include "report/export/ExportClasses.h"
#include "report/foundation/ppFoundationClasses.h"

void RegisterExportTestClasses()
{
    RegisterReportFoundationClasses();
    RegisterExportClasses();
}
