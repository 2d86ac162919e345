/*
 * Calls the registration routine of the controls, report and look-and-feel libraries in turn, so
 * that their classes can afterwards be found by name. It must run before anything looks one up,
 * and a further library needs both its header and its call here.
 */
#include "app/ProgramClasses.h"

#include "controls/KvRegister.h"
#include "lookandfeel/LookAndFeel.h"
#include "report/components/ComponentsClasses.h"
#include "report/engine/EngineClasses.h"
#include "report/export/ExportClasses.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/model/ModelClasses.h"
#include "report/pdf/ppPDFDevice.h"
#include "report/preview/PreviewClasses.h"
#include "report/themes/ThemesClasses.h"
#include "report/toolbar/ppWKDReg.h"

void RegisterProgramClasses()
{
    RegisterControlsClasses();
    RegisterReportFoundationClasses();
    RegisterModelClasses();
    RegisterEngineClasses();
    RegisterPDFClasses();
    RegisterExportClasses();
    RegisterLookAndFeelClasses();
    RegisterToolbarClasses();
    RegisterThemesClasses();
    RegisterComponentsClasses();
    RegisterPreviewClasses();
}
