// The application started as StartupProbe starts it, saving pictures of the
// main form into the folder named on the command line: as first painted,
// after a resize, with the next tab page shown and back on the first, so two
// builds' pictures can be compared pixel for pixel (compare -metric AE).

#include "app/ProgramClasses.h"
#include "app/UImg.h"
#include "app/uPrincipal.h"
#include "controls/KvTabs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void Save(TFPrincipal* form, const QString& folder, const char* name)
{
    Settle();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32).save(path, "PNG"))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmira_window_shot_probe FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    RegisterProgramClasses();
    application.SetTitle(QStringLiteral("VELMIRA / PROPOSTA ESCRITA 8.0"));
    new TDMImg(&application);
    auto* form = application.CreateForm<TFPrincipal>();
    QTimer::singleShot(0, [form, folder] {
        Save(form, folder, "first");
        form->SetBounds(form->GetLeft(), form->GetTop(), form->GetWidth() + 130, form->GetHeight() + 70);
        Save(form, folder, "resized");
        form->PageControl->SetActivePageIndex(1);
        Save(form, folder, "second-tab");
        form->PageControl->SetActivePageIndex(0);
        Save(form, folder, "first-tab");
        form->SetBounds(form->GetLeft(), form->GetTop(), form->GetWidth() - 200, form->GetHeight() - 100);
        Save(form, folder, "shrunk");
        QCoreApplication::exit(0);
    });
    return application.Run();
}
