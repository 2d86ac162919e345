// The application started as its own main starts it, ending after the main
// form's first paint, for compare_startup.py.

#include "app/ProgramClasses.h"
#include "app/UImg.h"
#include "app/uPrincipal.h"
#include "bench/FirstPaint.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    new TFirstPaintExit(QCoreApplication::instance());
    RegisterProgramClasses();
    application.SetTitle(QStringLiteral("VELMIRA / PROPOSTA ESCRITA 8.0"));
    new TDMImg(&application);
    application.CreateForm<TFPrincipal>();
    return application.Run();
}
