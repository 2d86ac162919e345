#include "app/ProgramClasses.h"
#include "app/UImg.h"
#include "app/uPrincipal.h"
#include "report/toolbar/ppWKVPlatformStyles.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    RegisterProgramClasses();
    // The preview's toolbar theme that follows the platform's visual styles
    // follows the desktop's style.
    SetVisualStylesLoader(LoadPlatformVisualStyles);
    application.SetTitle(QStringLiteral("VELMIRA / PROPOSTA ESCRITA 8.0"));
    // The form's buttons name the image module's lists, so the module is
    // read before the form is built.
    new TDMImg(&application);
    application.CreateForm<TFPrincipal>();
    return application.Run();
}
