#include "app/uPrincipal.h"
#include "report/foundation/ppFoundationClasses.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    RegisterReportFoundationClasses();
    application.SetTitle(QStringLiteral("Velmira / Proposta Escrita"));
    application.CreateForm<TFPrincipal>();
    return application.Run();
}
