#pragma once
// The application object and forms: top-level windows owned as components.
// A form owns its Qt window; nothing outside the platform sees Qt widgets.

#include "platform/core/Classes.h"

#include <QString>
#include <memory>

class QApplication;
class QWidget;

class TForm : public TComponent {
    VELMIRA_CLASS(TForm, TComponent)

public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    QString GetCaption() const;
    void SetCaption(const QString& value);
    int32_t GetClientWidth() const;
    int32_t GetClientHeight() const;
    void SetClientSize(int32_t width, int32_t height);
    bool GetVisible() const;
    void Show();
    void Close();

    // The form's window, for the platform's own units.
    QWidget* Window() const { return FWindow.get(); }

private:
    std::unique_ptr<QWidget> FWindow;
};

class TApplication : public TComponent {
    VELMIRA_CLASS(TApplication, TComponent)

public:
    // Starts the Qt application; one per process, reached through Application().
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    const QString& GetTitle() const { return FTitle; }
    void SetTitle(const QString& value);
    // The first form created through CreateForm.
    TForm* GetMainForm() const { return FMainForm; }

    // Creates a form the application owns; the first one becomes the main form.
    template <class T>
    T* CreateForm()
    {
        auto* form = new T(this);
        if (!FMainForm)
            FMainForm = form;
        return form;
    }

    // Shows the main form and runs the message loop until it closes or
    // Terminate is called; returns the exit code.
    int Run();
    void Terminate();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::unique_ptr<QApplication> FApp;
    QString FTitle;
    TForm* FMainForm = nullptr;
};

// The running application object, null before it is made.
TApplication* Application();
