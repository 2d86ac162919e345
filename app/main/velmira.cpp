#include "platform/ui/Forms.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Velmira / Proposta Escrita"));
    TForm* mainForm = application.CreateForm<TForm>();
    mainForm->SetCaption(QStringLiteral("KELB 8.0 - MÓDULO COMPRAS - VELMIRA / PROPOSTA ESCRITA"));
    mainForm->SetClientSize(1024, 700);
    mainForm->SetPosition(poScreenCenter);
    return application.Run();
}
