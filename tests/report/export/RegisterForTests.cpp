// The registrations the export tests need: the foundation's classes, the
// toolbar's and its themes' (the compose window's bars), then the export library's own.

#include "report/export/ExportClasses.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/themes/ThemesClasses.h"
#include "report/toolbar/ppWKDReg.h"

void RegisterExportTestClasses()
{
    RegisterReportFoundationClasses();
    RegisterToolbarClasses();
    RegisterThemesClasses();
    RegisterExportClasses();
}
