#include "platform/ui/Forms.h"

#include "platform/core/TypInfo.h"
#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QWidget>

namespace {

TApplication* TheApplication = nullptr;

}  // namespace

VELMIRA_CLASS_INFO(TForm, table)
{
    table.Property("Caption", &TForm::GetCaption, &TForm::SetCaption);
}

TForm::TForm(TComponent* owner) : TComponent(owner), FWindow(std::make_unique<QWidget>()) {}

TForm::~TForm() = default;

QString TForm::GetCaption() const { return FWindow->windowTitle(); }

void TForm::SetCaption(const QString& value) { FWindow->setWindowTitle(value); }

int32_t TForm::GetClientWidth() const { return FWindow->width(); }

int32_t TForm::GetClientHeight() const { return FWindow->height(); }

void TForm::SetClientSize(int32_t width, int32_t height) { FWindow->resize(width, height); }

bool TForm::GetVisible() const { return FWindow->isVisible(); }

void TForm::Show() { FWindow->show(); }

void TForm::Close() { FWindow->close(); }

VELMIRA_CLASS_INFO(TApplication, table)
{
    table.Property("Title", &TApplication::GetTitle, &TApplication::SetTitle);
}

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr)
{
    if (TheApplication)
        throw EInvalidOperation(QStringLiteral("TApplication.Create: the application already exists"));
    // A host that already runs Qt (the tests) keeps its own application object.
    if (!QApplication::instance())
        FApp = std::make_unique<QApplication>(argc, argv);
    TheApplication = this;
}

TApplication::~TApplication()
{
    // Forms own Qt windows, which must go before the Qt application object.
    DestroyComponents();
    TheApplication = nullptr;
}

void TApplication::SetTitle(const QString& value)
{
    FTitle = value;
    QApplication::setApplicationDisplayName(value);
}

int TApplication::Run()
{
    if (FMainForm)
        FMainForm->Show();
    return QApplication::exec();
}

void TApplication::Terminate() { QApplication::quit(); }

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FMainForm)
        FMainForm = nullptr;
}

TApplication* Application() { return TheApplication; }
