#include "app/uPrincipal.h"
#include "lookandfeel/LookAndFeel.h"
#include "controls/KvRegister.h"
#include "report/components/ComponentsClasses.h"
#include "report/engine/EngineClasses.h"
#include "report/export/ExportClasses.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/pdf/ppPDFDevice.h"
#include "report/toolbar/ppWKDReg.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    RegisterControlsClasses();
    RegisterReportFoundationClasses();
    RegisterEngineClasses();
    RegisterPDFClasses();
    RegisterExportClasses();
    RegisterLookAndFeelClasses();
    RegisterToolbarClasses();
    RegisterComponentsClasses();
    application.SetTitle(QStringLiteral("Velmira / Proposta Escrita"));
    application.CreateForm<TFPrincipal>();
    return application.Run();
}
