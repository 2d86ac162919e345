#include "app/ProgramClasses.h"
#include "app/uPrincipal.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    RegisterProgramClasses();
    application.SetTitle(QStringLiteral("Velmira / Proposta Escrita"));
    application.CreateForm<TFPrincipal>();
    return application.Run();
}
