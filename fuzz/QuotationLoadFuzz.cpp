// A received quotation is an outside file: whatever bytes it holds, opening
// it with "&Carregar Arquivos" (the packet read, the check that it is a
// quotation, the copy into the form's tables on each of its roads, the
// characters the return file's code page lacks) must end in a shown
// quotation or a clean refusal, never a crash, an over-read or an endless
// loop; a refused file leaves nothing shown and nothing to confirm.

#include "app/ProgramClasses.h"
#include "app/UImg.h"
#include "app/uPrincipal.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

struct TFuzzForm {
    TFuzzForm()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        App = std::make_unique<TApplication>(Argc, Argv);
        RegisterProgramClasses();
        new TDMImg(App.get());
        Form = App->CreateForm<TFPrincipal>();
        // The file chosen is the input's; every question is answered yes
        // and every message taken.
        TDialogSeam::SetAnswerer([this](const TDialogRequest& request) {
            if (request.Kind == dkOpenFile)
                return TDialogAnswer(mrOk, File);
            return TDialogAnswer(request.Kind == dkMessageBox ? IDYES : mrYes);
        });
    }

    int Argc = 1;
    char Name[5] = "fuzz";
    char* Argv[2] = {Name, nullptr};
    std::unique_ptr<TApplication> App;
    TFPrincipal* Form = nullptr;
    QTemporaryDir Folder;
    QString File = Folder.filePath(QStringLiteral("cotacao.cds"));
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzForm fuzz;
    QFile file(fuzz.File);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    file.close();
    // Each road of the copy in turn, by the input's size.
    fuzz.Form->CaminhoDeCarga = static_cast<TFPrincipal::TCaminhoDeCarga>(size % 3);
    try {
        fuzz.Form->BtnCarregarClick(fuzz.Form->BtnCarregar);
    } catch (const Exception&) {
        if (!fuzz.Form->cdsPrincipal->IsEmpty() || fuzz.Form->BtnOk->GetEnabled())
            std::abort();
    }
    return 0;
}
