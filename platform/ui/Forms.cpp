#include "platform/ui/Forms.h"

#include "platform/graphics/FontMap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/TextDraw.h"
#include "platform/printing/PdfPrinter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageHooks.h"
#include "platform/ui/PrinterDialogs.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Translations.h"
#include "platform/ui/WidgetBridge.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

TApplication* TheApplication = nullptr;

// The point where a hint opens, below the mouse cursor.
constexpr int32_t HintCursorOffset = 20;

TRect ScreenRect(const QScreen* screen, bool available)
{
    if (!screen)
        return {};
    const QRect r = available ? screen->availableGeometry() : screen->virtualGeometry();
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

} // namespace

// ===========================================================================
// TForm

VELMIRA_CLASS_INFO(TForm, table)
{
    table.Property("Caption", &TForm::GetCaption, &TForm::SetCaption);
    table.Property("ClientWidth", &TForm::GetClientWidth, &TForm::SetClientWidth);
    table.Property("ClientHeight", &TForm::GetClientHeight, &TForm::SetClientHeight);
    table.Property("BorderIcons", &TForm::GetBorderIcons, &TForm::SetBorderIcons)
        .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    table.Property("BorderStyle", &TForm::GetBorderStyle, &TForm::SetBorderStyle).Default(bsSizeable);
    table.Property("FormStyle", &TForm::GetFormStyle, &TForm::SetFormStyle).Default(fsNormal);
    table.Property("KeyPreview", &TForm::GetKeyPreview, &TForm::SetKeyPreview).Default(false);
    table.Property("Position", &TForm::GetPosition, &TForm::SetPosition).Default(poDesigned);
    table.Property("OnActivate", &TForm::OnActivate, &TForm::OnActivate);
    table.Property("OnClose", &TForm::OnClose, &TForm::OnClose);
    table.Property("OnCloseQuery", &TForm::OnCloseQuery, &TForm::OnCloseQuery);
    table.Property("OnCreate", &TForm::OnCreate, &TForm::OnCreate);
    table.Property("OnDeactivate", &TForm::OnDeactivate, &TForm::OnDeactivate);
    table.Property("OnDestroy", &TForm::OnDestroy, &TForm::OnDestroy);
    table.Property("OnHide", &TForm::OnHide, &TForm::OnHide);
    table.Property("OnPaint", &TForm::OnPaint, &TForm::OnPaint);
    table.Property("OnShow", &TForm::OnShow, &TForm::OnShow);
}

TForm::TForm(TComponent* owner)
    : TWinControl(owner), FCanvas(std::make_unique<TControlCanvas>()), FIcon(std::make_unique<TIcon>())
{
    TWinControl::SetVisible(false);
    SetColor(clBtnFace);
    SetParentFont(false);
    SetBounds(0, 0, 320, 240);
    FCanvas->SetControl(this);
    Screen()->AddForm(this);
}

TForm::~TForm()
{
    BeforeDestruction();
    Screen()->RemoveForm(this);
}

void TForm::AfterConstruction()
{
    if (FCreated)
        return;
    FCreated = true;
    if (OnCreate)
        OnCreate(this);
}

void TForm::BeforeDestruction()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    if (OnDestroy)
        OnDestroy(this);
    inherited::BeforeDestruction();
}

void TForm::SetParent(TWinControl* value)
{
    if (value)
        throw EInvalidOperation(
            QStringLiteral("TForm.SetParent: um formulário não pode ter um controle pai"));
}

void TForm::SetBorderStyle(TFormBorderStyle value)
{
    FBorderStyle = value;
    RecreateWnd();
}

void TForm::SetBorderIcons(const TBorderIcons& value)
{
    FBorderIcons = value;
    RecreateWnd();
}

void TForm::SetFormStyle(TFormStyle value)
{
    FFormStyle = value;
    RecreateWnd();
}

TWindowState TForm::GetWindowState() const
{
    const Qt::WindowStates state = Widget()->windowState();
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    return (state & Qt::WindowMaximized) ? wsMaximized : wsNormal;
}

void TForm::SetWindowState(TWindowState value)
{
    if (GetWindowState() == wsNormal)
        FNormalBounds = GetBoundsRect();
    static const Qt::WindowState states[]{Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    Widget()->setWindowState(states[value]);
}

TWindowPlacement TForm::GetWindowPlacement() const
{
    static const uint32_t commands[]{SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    const TWindowState state = GetWindowState();
    return {commands[state], state == wsNormal ? GetBoundsRect() : FNormalBounds};
}

void TForm::SetWindowPlacement(const TWindowPlacement& value)
{
    SetWindowState(wsNormal);
    // A placement is the frame's, title bar included, as it was kept.
    SetFrameBoundsRect(value.NormalPosition);
    FNormalBounds = value.NormalPosition;
    if (value.ShowCmd == SW_SHOWMAXIMIZED)
        SetWindowState(wsMaximized);
    else if (value.ShowCmd == SW_SHOWMINIMIZED)
        SetWindowState(wsMinimized);
}

void TForm::SetIcon(TIcon* value)
{
    if (value)
        FIcon->Assign(value);
    else
        FIcon = std::make_unique<TIcon>();
    ApplyIcon();
}

void TForm::CreateWnd()
{
    TWinControl::CreateWnd();
    ApplyIcon();
}

void TForm::ApplyIcon()
{
    if (!HandleAllocated())
        return;
    Widget()->setWindowIcon(FIcon->GetEmpty() ? QIcon()
                                              : QIcon(QPixmap::fromImage(FIcon->GetImage().ToQImage(TDibAlpha::Straight))));
}

void TForm::SetPopupParent(TForm* value)
{
    if (value == this || value == FPopupParent)
        return;
    if (FPopupParent)
        FPopupParent->RemoveFreeNotification(this);
    FPopupParent = value;
    if (FPopupParent)
        FPopupParent->FreeNotification(this);
}

void TForm::BoundsChanged(const TRect& oldBounds)
{
    TWinControl::BoundsChanged(oldBounds);
    if (GetWindowState() == wsNormal)
        FNormalBounds = GetBoundsRect();
}

void TForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == FPopupParent)
        FPopupParent = nullptr;
}

void TForm::CreateParams(TCreateParams& params)
{
    params = {};
    switch (FBorderStyle) {
    case bsNone:
        params.Style = WS_POPUP;
        break;
    case bsSingle:
        params.Style = WS_CAPTION;
        break;
    case bsSizeable:
        params.Style = WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        params.Style = WS_POPUP | WS_CAPTION;
        params.ExStyle = WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        params.Style = WS_CAPTION;
        params.ExStyle = WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        params.Style = WS_CAPTION | WS_THICKFRAME;
        params.ExStyle = WS_EX_TOOLWINDOW;
        break;
    }
    if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu))
        params.Style |= WS_SYSMENU;
    if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
        if (FBorderIcons.Contains(biMinimize))
            params.Style |= WS_MINIMIZEBOX;
        if (FBorderIcons.Contains(biMaximize))
            params.Style |= WS_MAXIMIZEBOX;
    }
    if (FBorderStyle == bsDialog && FBorderIcons.Contains(biHelp))
        params.ExStyle |= WS_EX_CONTEXTHELP;
    if (FFormStyle == fsStayOnTop)
        params.ExStyle |= WS_EX_TOPMOST;
}

void TForm::SetActiveControl(TWinControl* control)
{
    if (control == FActiveControl)
        return;
    if (control && (control == this || GetParentForm(control) != this || !control->CanFocus()))
        throw EInvalidOperation(QStringLiteral("TForm.SetActiveControl: não é possível focar uma janela "
                                               "desabilitada ou invisível"));
    FActiveControl = control;
    if (FActive)
        SetWindowFocus();
}

void TForm::FocusControl(TWinControl* control)
{
    const bool changed = control != FActiveControl;
    control->SetControlState(control->GetControlState() + TControlState{csFocusing});
    try {
        SetActiveControl(control);
    } catch (...) {
        control->SetControlState(control->GetControlState() - TControlState{csFocusing});
        throw;
    }
    if (!changed || !FActive)
        SetWindowFocus();
    control->SetControlState(control->GetControlState() - TControlState{csFocusing});
}

void TForm::SetFocus()
{
    if (FActive)
        return;
    if (!GetVisible() || !GetEnabled())
        throw EInvalidOperation(QStringLiteral("TForm.SetFocus: não é possível focar uma janela desabilitada ou "
                                               "invisível"));
    SetWindowFocus();
}

void TForm::SetWindowFocus()
{
    if (!Showing())
        return;
    if (!FActiveControl)
        FActiveControl = FindNextControl(nullptr, true, true, false);
    TWinControl* target = FActiveControl && FActiveControl->CanFocus() ? FActiveControl : this;
    target->Widget()->setFocus(Qt::OtherFocusReason);
    if (!FActive)
        Widget()->activateWindow();
}

void TForm::DefocusControl(TControl* control, bool removing)
{
    if (FFocusedControl && ControlContains(control, FFocusedControl))
        FFocusedControl = nullptr;
    if (!FActiveControl || !ControlContains(control, FActiveControl))
        return;
    FActiveControl = nullptr;
    if (FActive && !removing && HandleAllocated())
        Widget()->setFocus(Qt::OtherFocusReason);
}

void TForm::SetFocusedControl(TWinControl* control)
{
    if (FDestroyed)
        return;
    if (control != this)
        FActiveControl = control;
    if (control == FFocusedControl)
        return;
    TWinControl* old = FFocusedControl;
    FFocusedControl = control;
    for (TWinControl* c = old; c && c != this && !ControlContains(c, control); c = c->GetParent())
        c->Perform(CM_EXIT);
    if (FFocusedControl != control)
        return;
    std::vector<TWinControl*> entered;
    for (TWinControl* c = control; c && c != this && !(old && ControlContains(c, old)); c = c->GetParent())
        entered.push_back(c);
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
        (*it)->Perform(CM_ENTER);
    Perform(CM_FOCUSCHANGED, 0, PointerToParam(control));
}

void TForm::SetVisible(bool value)
{
    if (value == GetVisible())
        return;
    if (!value) {
        const bool wasActive = FActive;
        TWinControl::SetVisible(false);
        DoHide();
        if (wasActive)
            ActivateNextForm();
        return;
    }
    HandleNeeded();
    if (!FShown) {
        FShown = true;
        ApplyPosition();
    }
    DoShow();
    TWinControl::SetVisible(true);
    Widget()->activateWindow();
}

void TForm::ActivateNextForm()
{
    // As the window system does when the active window goes: the owner
    // form, else the main form, else the last form shown.
    auto candidate = [this](TForm* form) { return form && form != this && form->Showing(); };
    TForm* next = dynamic_cast<TForm*>(GetOwner());
    if (!candidate(next))
        next = Application() ? Application()->GetMainForm() : nullptr;
    for (int32_t i = Screen()->GetFormCount() - 1; i >= 0 && !candidate(next); --i)
        next = Screen()->GetForm(i);
    if (candidate(next))
        next->Widget()->activateWindow();
}

void TForm::ApplyPosition()
{
    TRect area;
    switch (FPosition) {
    case poScreenCenter:
        area = Bounds(0, 0, Screen()->GetWidth(), Screen()->GetHeight());
        break;
    case poDesktopCenter:
        area = Screen()->GetDesktopRect();
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TForm* around = FPosition == poOwnerFormCenter ? dynamic_cast<TForm*>(GetOwner()) : nullptr;
        if (!around && Application())
            around = Application()->GetMainForm();
        area = around && around != this ? around->GetBoundsRect()
                                        : Bounds(0, 0, Screen()->GetWidth(), Screen()->GetHeight());
        break;
    }
    default:
        return;
    }
    SetBounds(area.Left + (area.Width() - GetWidth()) / 2, area.Top + (area.Height() - GetHeight()) / 2,
              GetWidth(), GetHeight());
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(this, action);
}

void TForm::Activate()
{
    if (OnActivate)
        OnActivate(this);
}

void TForm::Deactivate()
{
    if (OnDeactivate)
        OnDeactivate(this);
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close()
{
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (Application() && Application()->GetMainForm() == this) {
        Application()->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

bool TForm::CloseModal()
{
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone) {
        FModalResult = mrNone;
        return false;
    }
    if (action == caFree)
        Release();
    return true;
}

namespace {

// A modal form is transient for the window it was opened from, as every
// dialog is: the window manager keeps a dialog in front of that window and
// lets no other window of the program come between them (a dialog without
// one belongs to the whole program, and raising it may raise the main
// window over the window that opened it). None takes the tie away.
void SetModalOwner(QWidget* widget, QWidget* owner)
{
    widget->winId();
    QWidget* ownerWindow = owner ? owner->window() : nullptr;
    if (ownerWindow == widget)
        ownerWindow = nullptr;
    if (ownerWindow)
        ownerWindow->winId();
    widget->windowHandle()->setTransientParent(ownerWindow ? ownerWindow->windowHandle() : nullptr);
}

} // namespace

TModalResult TForm::ShowModal()
{
    if (GetVisible() || !GetEnabled() || FModal)
        throw EInvalidOperation(
            QStringLiteral("TForm.ShowModal: não é possível tornar modal uma janela visível"));
    TApplication* app = Application();
    if (!app)
        throw EInvalidOperation(QStringLiteral("TForm.ShowModal: a aplicação não existe"));
    CancelMode();
    app->CancelHint();
    FModal = true;
    FModalResult = mrNone;
    Widget()->setWindowModality(Qt::ApplicationModal);
    // Owned by its popup parent, else by the window a dialog opened now belongs to.
    SetModalOwner(Widget(), FPopupParent && FPopupParent->GetVisible() ? FPopupParent->Widget() : DialogParent());
    try {
        Show();
        for (;;) {
            while (FModalResult == mrNone && !app->GetTerminated())
                app->HandleMessage();
            if (app->GetTerminated())
                FModalResult = mrCancel;
            if (CloseModal() || app->GetTerminated())
                break;
        }
    } catch (...) {
        FModal = false;
        Hide();
        Widget()->setWindowModality(Qt::NonModal);
        SetModalOwner(Widget(), nullptr);
        throw;
    }
    FModal = false;
    Hide();
    Widget()->setWindowModality(Qt::NonModal);
    SetModalOwner(Widget(), nullptr);
    return FModalResult;
}

void TForm::Release()
{
    // Freed from the event loop, once the event being handled is done; the
    // call is dropped if the form is gone by then.
    QMetaObject::invokeMethod(
        Widget(), [this] { delete this; }, Qt::QueuedConnection);
}

void TForm::DialogKey(TMessage& message)
{
    if (!KeyDataToShiftState(message.LParam).Contains(ssAlt)) {
        const TShiftState shift = GetShiftState();
        switch (message.WParam) {
        case VK_TAB:
            if (!shift.Contains(ssCtrl)) {
                SelectNext(FActiveControl, !shift.Contains(ssShift), true);
                message.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (FActiveControl && FActiveControl->GetParent()) {
                FActiveControl->GetParent()->SelectNext(
                    FActiveControl, message.WParam == VK_RIGHT || message.WParam == VK_DOWN, false);
                message.Result = 1;
            }
            return;
        default:
            break;
        }
    }
    Broadcast(message);
}

void TForm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_DIALOGKEY:
        DialogKey(message);
        return;
    case CM_CHILDKEY:
        message.Result = 0;
        return;
    case WM_CLOSE:
        Close();
        return;
    case CM_ACTIVATE:
        FActive = true;
        Screen()->SetActiveForm(this);
        SetWindowFocus();
        Activate();
        return;
    case CM_DEACTIVATE:
        FActive = false;
        if (ControlContains(this, GetCaptureControl()))
            CancelMode();
        Deactivate();
        return;
    default:
        TWinControl::Dispatch(message);
    }
}

void TForm::PaintWindow(TCanvas& dc)
{
    FCanvas->PaintOn(dc, [this] { Paint(); });
}

void TForm::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

TForm* GetParentForm(const TControl* control)
{
    if (!control)
        return nullptr;
    while (control->GetParent())
        control = control->GetParent();
    return dynamic_cast<TForm*>(const_cast<TControl*>(control));
}

// ===========================================================================
// THintWindow

VELMIRA_CLASS_INFO(THintWindow, table) {}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    TWinControl::SetVisible(false);
    SetColor(clInfoBk);
    GetFont()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& params)
{
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
}

TRect THintWindow::CalcHintRect(int32_t maxWidth, const QString& hint)
{
    TCanvas& canvas = *GetCanvas();
    canvas.SetFont(GetFont());
    TRect rect{0, 0, maxWidth, 0};
    DrawText(canvas, hint, rect, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    rect.Right += 6;
    rect.Bottom += 4;
    return rect;
}

void THintWindow::ActivateHint(const TRect& rect, const QString& hint)
{
    SetCaption(hint);
    SetBoundsRect(rect);
    Show();
    Invalidate();
}

void THintWindow::Paint()
{
    TCanvas& canvas = *GetCanvas();
    const TRect client = GetClientRect();
    canvas.GetBrush()->SetColor(GetColor());
    canvas.FillRect(client);
    canvas.GetBrush()->SetColor(clWindowFrame);
    canvas.FrameRect(client);
    canvas.SetFont(GetFont());
    canvas.GetBrush()->SetStyle(bsClear);
    TRect text{client.Left + 3, client.Top + 2, client.Right - 3, client.Bottom - 2};
    DrawText(canvas, GetCaption(), text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// ===========================================================================
// TApplication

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
    QApplication::setQuitOnLastWindowClosed(false);
    FQtTranslation = InstallQtTranslation(QLocale::system());
    TheApplication = this;
    ApplicationHandleException = [](std::exception_ptr error) {
        if (TheApplication)
            TheApplication->HandleException(error, TheApplication);
    };
    FHintTimer = std::make_unique<QTimer>();
    FHintTimer->setSingleShot(true);
    QObject::connect(FHintTimer.get(), &QTimer::timeout,
                     [this] { TWidgetBridge::Guarded([this] { ShowHintNow(); }); });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, FHintTimer.get(),
                         [this] { RunIdleHandlers(); });
    AddIdleHandler(this, UpdateAllActions);
    SetPdfPrinterFileQuery(AskPdfPrinterFile);
    FHintHideTimer = std::make_unique<QTimer>();
    FHintHideTimer->setSingleShot(true);
    QObject::connect(FHintHideTimer.get(), &QTimer::timeout, [this] {
        if (FHintWindow)
            FHintWindow->ReleaseHandle();
    });
}

TApplication::~TApplication()
{
    ApplicationHandleException = nullptr;
    SetPdfPrinterFileQuery(nullptr);
    CancelHint();
    for (int32_t i = GetComponentCount() - 1; i >= 0; --i)
        if (auto* form = dynamic_cast<TForm*>(GetComponent(i)))
            form->BeforeDestruction();
    // Forms own Qt windows, which must go before the Qt application object.
    DestroyComponents();
    TheApplication = nullptr;
}

// The title names the application in message boxes; Qt's display name would
// be appended to every window caption, which the platform does not do.
void TApplication::SetTitle(const QString& value)
{
    FTitle = value;
}

int TApplication::Run()
{
    if (FMainForm)
        FMainForm->Show();
    const int result = FTerminated ? 0 : QApplication::exec();
    WriteKeptSettings();
    return result;
}

void TApplication::Terminate()
{
    if (!FTerminated)
        WriteKeptSettings();
    FTerminated = true;
    QApplication::quit();
}

void TApplication::WriteKeptSettings()
{
    const QStringList lost = WriteKeptIniChanges();
    if (!lost.isEmpty())
        MessageBox(lost.join(u"\n\n"), FTitle, MB_OK | MB_ICONWARNING);
}

void TApplication::ProcessMessages()
{
    QApplication::processEvents();
    CheckSynchronize();
}

void TApplication::HandleMessage()
{
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    CheckSynchronize();
}

void TApplication::HandleException(TObject* sender)
{
    HandleException(std::current_exception(), sender);
}

void TApplication::HandleException(std::exception_ptr error, TObject* sender)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    } catch (const std::exception& e) {
        const Exception wrapped(QString::fromLocal8Bit(e.what()));
        if (OnException)
            OnException(sender, wrapped);
        else
            ShowException(wrapped);
    } catch (...) {
        const Exception wrapped(QStringLiteral("Erro desconhecido"));
        if (OnException)
            OnException(sender, wrapped);
        else
            ShowException(wrapped);
    }
}

void TApplication::ShowException(const Exception& error)
{
    QString message = error.Message();
    if (!message.isEmpty() && message.back().isLetterOrNumber())
        message += u'.';
    MessageBox(message, FTitle, MB_OK | MB_ICONERROR);
}

void TApplication::SetShowHint(bool value)
{
    FShowHint = value;
    if (!value)
        CancelHint();
}

namespace {

// Offers the hint to the control and then to its children, until one takes it.
bool OfferHint(TControl* control, const QString& hint)
{
    if (control->Perform(CM_HINTACTION, 0, PointerToParam(&hint)) != 0)
        return true;
    if (auto* container = dynamic_cast<TWinControl*>(control))
        for (int32_t i = 0; i < container->GetControlCount(); ++i)
            if (OfferHint(container->GetControl(i), hint))
                return true;
    return false;
}

}  // namespace

void TApplication::SetHint(const QString& value)
{
    FHint = value;
    if (OnHint) {
        OnHint(this);
        return;
    }
    // No handler: the hint goes to the controls of the forms, the active
    // form first, until one takes it (a status pane that shows hints).
    TScreen* screen = Screen();
    if (!screen)
        return;
    std::vector<TForm*> forms;
    if (TForm* active = screen->GetActiveForm())
        forms.push_back(active);
    for (int32_t i = 0; i < screen->GetFormCount(); ++i)
        if (screen->GetForm(i) != screen->GetActiveForm())
            forms.push_back(screen->GetForm(i));
    for (TForm* form : forms)
        if (OfferHint(form, value))
            return;
}

void TApplication::CancelHint()
{
    if (FHintTimer)
        FHintTimer->stop();
    if (FHintHideTimer)
        FHintHideTimer->stop();
    if (FHintWindow)
        FHintWindow->ReleaseHandle();
    FHintControl = nullptr;
}

THintWindow* TApplication::GetHintWindow() const
{
    return FHintWindow && FHintWindow->GetVisible() ? FHintWindow : nullptr;
}

void TApplication::HintMouseMessage(TControl* control, const TMessage& message)
{
    QString hint;
    for (const TControl* c = control; c && hint.isEmpty(); c = c->GetParent())
        hint = c->GetHint();
    if (GetLongHint(hint) != FHint)
        SetHint(GetLongHint(hint));
    TControl* hintControl = control;
    while (hintControl && !hintControl->GetShowHint())
        hintControl = hintControl->GetParent();
    const TPoint cursor = control->ClientToScreen(LParamToPoint(message.LParam));
    const bool showing = GetHintWindow() != nullptr;
    if (hintControl == FHintControl) {
        if (showing && !FHintCursorRect.Contains(cursor.X, cursor.Y)) {
            FHintWindow->ReleaseHandle();
            FHintTimer->start(FHintShortPause);
        }
        return;
    }
    CancelHint();
    FHintControl = hintControl;
    if (FHintControl && FShowHint)
        FHintTimer->start(showing ? FHintShortPause : FHintPause);
}

void TApplication::HintMouseLeave(TControl* control)
{
    if (control == FHintControl)
        CancelHint();
}

void TApplication::ShowHintNow()
{
    TControl* control = FHintControl;
    if (!control || !FShowHint)
        return;
    const TPoint cursor = GetCursorPos();
    THintInfo info;
    info.HintControl = control;
    info.CursorPos = control->ScreenToClient(cursor);
    info.CursorRect = control->GetClientRect();
    info.HintPos = {cursor.X, cursor.Y + HintCursorOffset};
    info.HintMaxWidth = Screen()->GetWidth();
    info.HideTimeout = FHintHidePause;
    info.HintStr = GetShortHint(control->GetHint());
    if (control->Perform(CM_HINTSHOW, 0, PointerToParam(&info)) != 0 || info.HintStr.isEmpty())
        return;
    const TPoint corner = control->ClientToScreen(info.CursorRect.TopLeft());
    FHintCursorRect = Bounds(corner.X, corner.Y, info.CursorRect.Width(), info.CursorRect.Height());
    if (!FHintWindow)
        FHintWindow = new THintWindow(this); // owned by the application
    FHintWindow->SetColor(info.HintColor);
    TRect rect = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr);
    OffsetRect(rect, info.HintPos.X, info.HintPos.Y);
    FHintWindow->ActivateHint(rect, info.HintStr);
    if (info.HideTimeout > 0)
        FHintHideTimer->start(info.HideTimeout);
}

void TApplication::ControlDestroying(TControl* control)
{
    if (control == FHintControl)
        CancelHint();
}

void TApplication::HookMainWindow(const void* key, std::function<bool(TMessage&)> hook)
{
    UnhookMainWindow(key);
    FMainWindowHooks.emplace_back(key, std::move(hook));
}

void TApplication::UnhookMainWindow(const void* key)
{
    std::erase_if(FMainWindowHooks, [key](const auto& entry) { return entry.first == key; });
}

bool TApplication::CallMainWindowHooks(TMessage& message)
{
    // A hook may remove itself or others while it runs: walk a copy and
    // skip those gone meanwhile.
    const auto hooks = FMainWindowHooks;
    for (const auto& [key, hook] : hooks) {
        const bool present = std::any_of(FMainWindowHooks.begin(), FMainWindowHooks.end(),
                                         [k = key](const auto& entry) { return entry.first == k; });
        if (present && hook(message))
            return true;
    }
    return false;
}

void TApplication::AddIdleHandler(const void* key, std::function<void()> handler)
{
    RemoveIdleHandler(key);
    FIdleHandlers.emplace_back(key, std::move(handler));
}

void TApplication::RemoveIdleHandler(const void* key)
{
    std::erase_if(FIdleHandlers, [key](const auto& entry) { return entry.first == key; });
}

void TApplication::RunIdleHandlers()
{
    // A handler may show a window or run a loop: the queue then runs empty
    // again inside it, which waits for the next turn.
    if (FInIdle || FIdleHandlers.empty())
        return;
    FInIdle = true;
    const auto handlers = FIdleHandlers;
    for (const auto& [key, handler] : handlers) {
        const bool present = std::any_of(FIdleHandlers.begin(), FIdleHandlers.end(),
                                         [k = key](const auto& entry) { return entry.first == k; });
        if (present)
            TWidgetBridge::Guarded(handler);
    }
    FInIdle = false;
}

bool TApplication::PreProcessMessage(TMsg& msg)
{
    CallMessageHooks(msg);
    if (OnMessage) {
        bool handled = false;
        OnMessage(msg, handled);
        if (handled)
            return true;
    }
    switch (msg.Message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        CancelHint();
        break;
    default:
        break;
    }
    return false;
}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == FMainForm)
        FMainForm = nullptr;
    if (component == FHintWindow)
        FHintWindow = nullptr;
}

TApplication* Application()
{
    return TheApplication;
}

namespace {

std::vector<void (*)()>& Finalizations()
{
    static std::vector<void (*)()> routines;
    return routines;
}

} // namespace

void AddFinalization(void (*routine)())
{
    auto& routines = Finalizations();
    if (std::find(routines.begin(), routines.end(), routine) != routines.end())
        return;
    // Qt forgets its routines once it has run them.
    if (routines.empty())
        qAddPostRoutine(RunFinalizations);
    routines.push_back(routine);
}

void RunFinalizations()
{
    auto routines = std::move(Finalizations());
    Finalizations().clear();
    for (auto it = routines.rbegin(); it != routines.rend(); ++it)
        (*it)();
}

// ===========================================================================
// TScreen

VELMIRA_CLASS_INFO(TScreen, table) {}

TScreen::TScreen() : TComponent(nullptr) {}

TForm* TScreen::GetForm(int32_t index) const
{
    if (index < 0 || index >= GetFormCount())
        throw EListError(QStringLiteral("TScreen.GetForm: índice %1 fora da lista").arg(index));
    return FForms[static_cast<size_t>(index)];
}

TWinControl* TScreen::GetActiveControl() const
{
    return FActiveForm ? FActiveForm->GetActiveControl() : nullptr;
}

int32_t TScreen::GetWidth() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int32_t TScreen::GetHeight() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

TRect TScreen::GetDesktopRect() const
{
    return ScreenRect(QGuiApplication::primaryScreen(), false);
}

TRect TScreen::GetWorkAreaRect() const
{
    return ScreenRect(QGuiApplication::primaryScreen(), true);
}

namespace {

// The primary screen first, then the others in the window system's order.
QList<QScreen*> OrderedScreens()
{
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && screens.removeOne(primary))
        screens.prepend(primary);
    return screens;
}

} // namespace

int32_t TScreen::GetMonitorCount() const
{
    return static_cast<int32_t>(QGuiApplication::screens().size());
}

TMonitor TScreen::GetMonitor(int32_t index) const
{
    const QList<QScreen*> screens = OrderedScreens();
    if (index < 0 || index >= screens.size())
        throw EListError(QStringLiteral("TScreen.GetMonitor: índice %1 fora da lista").arg(index));
    const QScreen* screen = screens[index];
    const QRect bounds = screen->geometry();
    const QRect area = screen->availableGeometry();
    return {Bounds(bounds.x(), bounds.y(), bounds.width(), bounds.height()),
            Bounds(area.x(), area.y(), area.width(), area.height()), index == 0};
}

void TScreen::SetPixelsPerInch(int32_t value)
{
    if (value > 0)
        FPixelsPerInch = value;
}

void TScreen::SetCursor(TCursor value)
{
    if (value == FCursor)
        return;
    // A program without windows keeps the value only: it has no pointer to
    // show it on.
    const bool shown = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (shown && FCursor != crDefault)
        QApplication::restoreOverrideCursor();
    FCursor = value;
    if (shown && FCursor != crDefault)
        QApplication::setOverrideCursor(QtCursor(FCursor));
}

const QByteArray& TScreen::GetCursors(TCursor index) const
{
    static const QByteArray none;
    const auto it = FCursors.find(index);
    return it != FCursors.end() ? it->second : none;
}

void TScreen::SetCursors(TCursor index, const QByteArray& cursorFile)
{
    FSystemCursors.erase(index);
    FCursors[index] = cursorFile;
}

void TScreen::SetSystemCursor(TCursor index, TCursor shape)
{
    FCursors.erase(index);
    FSystemCursors[index] = shape;
}

std::optional<TCursor> TScreen::SystemCursor(TCursor index) const
{
    const auto it = FSystemCursors.find(index);
    return it != FSystemCursors.end() ? std::optional<TCursor>(it->second) : std::nullopt;
}

const QStringList& TScreen::GetFonts() const
{
    if (FFonts.isEmpty())
        FFonts = InstalledFontFamilies();
    return FFonts;
}

void TScreen::AddForm(TForm* form)
{
    FForms.push_back(form);
}

void TScreen::RemoveForm(TForm* form)
{
    std::erase(FForms, form);
    if (FActiveForm == form)
        FActiveForm = nullptr;
}

TDataModule* TScreen::GetDataModule(int32_t index) const
{
    if (index < 0 || index >= GetDataModuleCount())
        throw EListError(QStringLiteral("TScreen.GetDataModule: índice %1 fora da lista").arg(index));
    return FDataModules[static_cast<size_t>(index)];
}

void TScreen::AddDataModule(TDataModule* dataModule)
{
    FDataModules.push_back(dataModule);
}

void TScreen::RemoveDataModule(TDataModule* dataModule)
{
    std::erase(FDataModules, dataModule);
}

VELMIRA_CLASS_INFO(TDataModule, table) {}

TDataModule::TDataModule(TComponent* owner) : TComponent(owner)
{
    Screen()->AddDataModule(this);
}

TDataModule::~TDataModule()
{
    Destroying();
    Screen()->RemoveDataModule(this);
}

TScreen* Screen()
{
    static TScreen screen;
    return &screen;
}

QString GetShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

// ===========================================================================
// TWindowScrollBars

namespace {

// The coordinate along a bar.
int32_t Along(TScrollBarKind kind, const TPoint& point)
{
    return kind == sbVertical ? point.Y : point.X;
}

int32_t Length(TScrollBarKind kind, const TRect& rect)
{
    return kind == sbVertical ? rect.Height() : rect.Width();
}

// A scroll message's WParam: the code and the thumb position.
uintptr_t ScrollParam(uint16_t code, int32_t pos)
{
    return code | (uintptr_t(static_cast<uint16_t>(pos)) << 16);
}

} // namespace

int32_t ScrollPosition(uint16_t code, int32_t thumb, int32_t pos, int32_t line, int32_t page, int32_t min,
                       int32_t max, bool tracking)
{
    int32_t target = pos;
    switch (code) {
    case SB_LINEUP: target = pos - line; break;
    case SB_LINEDOWN: target = pos + line; break;
    case SB_PAGEUP: target = pos - page; break;
    case SB_PAGEDOWN: target = pos + page; break;
    case SB_THUMBTRACK: target = tracking ? thumb : pos; break;
    case SB_THUMBPOSITION: target = thumb; break;
    case SB_TOP: target = min; break;
    case SB_BOTTOM: target = max; break;
    default: break;
    }
    return std::clamp(target, min, std::max(max, min));
}

TWindowScrollBars::TWindowScrollBars(TWinControl* window) : FWindow(window) {}

void TWindowScrollBars::SetVisible(TScrollBarKind kind, bool value)
{
    if (FBars[kind].Visible == value)
        return;
    FBars[kind].Visible = value;
    if (FDragging && FDragKind == kind && !value) {
        FDragging = false;
        FWindow->SetMouseCapture(false);
    }
    FWindow->RecalcNCArea();
    FWindow->Invalidate();
}

void TWindowScrollBars::SetInfo(TScrollBarKind kind, const TScrollInfo& value)
{
    TScrollInfo info = value;
    info.Max = std::max(info.Max, info.Min);
    info.Page = std::clamp(info.Page, 0, info.Max - info.Min + 1);
    TScrollInfo& stored = FBars[kind].Info;
    const TScrollInfo old = stored;
    stored = info;
    stored.Pos = std::clamp(info.Pos, info.Min, MaxPos(kind));
    if (stored != old)
        FWindow->Invalidate();
}

int32_t TWindowScrollBars::MaxPos(TScrollBarKind kind) const
{
    const TScrollInfo& info = FBars[kind].Info;
    return std::max(info.Min, info.Max - std::max(info.Page - 1, 0));
}

TSize TWindowScrollBars::SpaceWithoutBars() const
{
    return {FWindow->GetClientWidth() + (FBars[sbVertical].Visible ? ScrollBarSize : 0),
            FWindow->GetClientHeight() + (FBars[sbHorizontal].Visible ? ScrollBarSize : 0)};
}

void TWindowScrollBars::ShowNeeded(const std::function<bool(int32_t)>& overflowsWidth,
                                   const std::function<bool(int32_t)>& overflowsHeight)
{
    const TSize space = SpaceWithoutBars();
    bool horz = overflowsWidth(space.cx);
    bool vert = overflowsHeight(space.cy);
    horz = horz || (vert && overflowsWidth(space.cx - ScrollBarSize));
    vert = vert || (horz && overflowsHeight(space.cy - ScrollBarSize));
    SetVisible(sbHorizontal, horz);
    SetVisible(sbVertical, vert);
}

void TWindowScrollBars::CalcSize(TRect& rect) const
{
    if (FBars[sbVertical].Visible)
        rect.Right = std::max(rect.Right - ScrollBarSize, rect.Left);
    if (FBars[sbHorizontal].Visible)
        rect.Bottom = std::max(rect.Bottom - ScrollBarSize, rect.Top);
}

TRect TWindowScrollBars::BarRect(TScrollBarKind kind) const
{
    if (!FBars[kind].Visible)
        return {};
    const TPoint origin = FWindow->GetNCMargins().TopLeft();
    const TRect client = Bounds(origin.X, origin.Y, FWindow->GetClientWidth(), FWindow->GetClientHeight());
    if (kind == sbVertical)
        return {client.Right, client.Top, client.Right + ScrollBarSize, client.Bottom};
    return {client.Left, client.Bottom, client.Right, client.Bottom + ScrollBarSize};
}

void TWindowScrollBars::ThumbExtent(TScrollBarKind kind, int32_t& offset, int32_t& length) const
{
    const TScrollInfo& info = FBars[kind].Info;
    const int32_t track = Length(kind, BarRect(kind)) - 2 * ScrollBarSize;
    const int32_t span = info.Max - info.Min + 1;
    length = info.Page > 0 ? static_cast<int32_t>(int64_t(track) * info.Page / span) : ScrollBarSize;
    length = std::min(std::max(length, 8), std::max(track, 0));
    const int32_t range = MaxPos(kind) - info.Min;
    offset = ScrollBarSize +
             (range > 0 ? static_cast<int32_t>(int64_t(track - length) * (info.Pos - info.Min) / range) : 0);
}

int32_t TWindowScrollBars::PosAtOffset(TScrollBarKind kind, int32_t offset) const
{
    const TScrollInfo& info = FBars[kind].Info;
    int32_t thumbOffset = 0;
    int32_t length = 0;
    ThumbExtent(kind, thumbOffset, length);
    const int32_t room = Length(kind, BarRect(kind)) - 2 * ScrollBarSize - length;
    if (room <= 0)
        return info.Min;
    const int64_t range = MaxPos(kind) - info.Min;
    const int64_t at = std::clamp(offset - ScrollBarSize, 0, room);
    return info.Min + static_cast<int32_t>((at * range + room / 2) / room);
}

void TWindowScrollBars::Paint(TCanvas& canvas) const
{
    for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
        const TRect bar = BarRect(kind);
        if (bar.IsEmpty())
            continue;
        const bool vertical = kind == sbVertical;
        const bool enabled = MaxPos(kind) > FBars[kind].Info.Min && FWindow->GetEnabled();
        canvas.GetBrush()->SetColor(clScrollBar);
        canvas.FillRect(bar);
        TRect first = vertical ? TRect(bar.Left, bar.Top, bar.Right, bar.Top + ScrollBarSize)
                               : TRect(bar.Left, bar.Top, bar.Left + ScrollBarSize, bar.Bottom);
        TRect last = vertical ? TRect(bar.Left, bar.Bottom - ScrollBarSize, bar.Right, bar.Bottom)
                              : TRect(bar.Right - ScrollBarSize, bar.Top, bar.Right, bar.Bottom);
        const uint32_t inactive = enabled ? 0 : DFCS_INACTIVE;
        DrawFrameControl(canvas, first, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
        DrawFrameControl(canvas, last, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
        if (!enabled || Length(kind, bar) < 2 * ScrollBarSize + 8)
            continue;
        int32_t offset = 0;
        int32_t length = 0;
        ThumbExtent(kind, offset, length);
        TRect thumb = vertical ? TRect(bar.Left, bar.Top + offset, bar.Right, bar.Top + offset + length)
                               : TRect(bar.Left + offset, bar.Top, bar.Left + offset + length, bar.Bottom);
        DrawEdge(canvas, thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    if (FBars[sbHorizontal].Visible && FBars[sbVertical].Visible) {
        const TRect vert = BarRect(sbVertical);
        canvas.GetBrush()->SetColor(clBtnFace);
        canvas.FillRect(TRect(vert.Left, vert.Bottom, vert.Right, vert.Bottom + ScrollBarSize));
    }
}

TPoint TWindowScrollBars::WindowPoint(const TPoint& screen) const
{
    const TPoint origin = FWindow->GetClientOrigin();
    const TRect& margins = FWindow->GetNCMargins();
    return {screen.X - origin.X + margins.Left, screen.Y - origin.Y + margins.Top};
}

void TWindowScrollBars::Send(TScrollBarKind kind, uint16_t code, int32_t pos)
{
    FWindow->Perform(kind == sbVertical ? WM_VSCROLL : WM_HSCROLL, ScrollParam(code, pos));
}

void TWindowScrollBars::Press(TScrollBarKind kind, const TPoint& local)
{
    const TScrollInfo& info = FBars[kind].Info;
    if (MaxPos(kind) <= info.Min)
        return;
    const TRect bar = BarRect(kind);
    const int32_t at = Along(kind, local) - Along(kind, bar.TopLeft());
    int32_t offset = 0;
    int32_t length = 0;
    ThumbExtent(kind, offset, length);
    uint16_t code = SB_LINEDOWN;
    if (at < ScrollBarSize) {
        code = SB_LINEUP;
    } else if (at >= Length(kind, bar) - ScrollBarSize) {
        code = SB_LINEDOWN;
    } else if (at >= offset && at < offset + length) {
        // The thumb follows the mouse until the button is let go.
        FDragging = true;
        FDragKind = kind;
        FGrabOffset = at - offset;
        FDragPos = info.Pos;
        FWindow->SetMouseCapture(true);
        return;
    } else {
        code = at < offset ? SB_PAGEUP : SB_PAGEDOWN;
    }
    Send(kind, code, info.Pos);
    Send(kind, SB_ENDSCROLL, FBars[kind].Info.Pos);
}

void TWindowScrollBars::Drag(const TPoint& local, bool release)
{
    const TRect bar = BarRect(FDragKind);
    const int32_t pos = PosAtOffset(FDragKind, Along(FDragKind, local) - Along(FDragKind, bar.TopLeft()) - FGrabOffset);
    if (pos != FDragPos) {
        FDragPos = pos;
        Send(FDragKind, SB_THUMBTRACK, pos);
    }
    if (!release)
        return;
    FDragging = false;
    FWindow->SetMouseCapture(false);
    Send(FDragKind, SB_THUMBPOSITION, FDragPos);
    Send(FDragKind, SB_ENDSCROLL, FBars[FDragKind].Info.Pos);
}

bool TWindowScrollBars::Handle(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCHITTEST: {
        const TPoint local = WindowPoint(LParamToPoint(message.LParam));
        for (TScrollBarKind kind : {sbHorizontal, sbVertical})
            if (BarRect(kind).Contains(local.X, local.Y)) {
                message.Result = kind == sbVertical ? HTVSCROLL : HTHSCROLL;
                return true;
            }
        return false;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (message.WParam != uintptr_t(HTVSCROLL) && message.WParam != uintptr_t(HTHSCROLL))
            return false;
        Press(message.WParam == uintptr_t(HTVSCROLL) ? sbVertical : sbHorizontal,
              WindowPoint(LParamToPoint(message.LParam)));
        return true;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (!FDragging)
            return false;
    {
        const TPoint client = LParamToPoint(message.LParam);
        const TRect& margins = FWindow->GetNCMargins();
        Drag(TPoint(client.X + margins.Left, client.Y + margins.Top), message.Msg == WM_LBUTTONUP);
        return true;
    }
    case WM_CAPTURECHANGED:
    case CM_CANCELMODE:
        FDragging = false;
        return false;
    default:
        return false;
    }
}

// ===========================================================================
// TControlScrollBar

VELMIRA_CLASS_INFO(TControlScrollBar, table)
{
    table.Property("Range", &TControlScrollBar::GetRange, &TControlScrollBar::SetRange).Default(0);
    table.Property("Visible", &TControlScrollBar::GetVisible, &TControlScrollBar::SetVisible).Default(true);
    table.Property("Increment", &TControlScrollBar::GetIncrement, &TControlScrollBar::SetIncrement).Default(8);
    table.Property("Tracking", &TControlScrollBar::GetTracking, &TControlScrollBar::SetTracking).Default(false);
    table.Property("Position", &TControlScrollBar::GetPosition, &TControlScrollBar::SetPosition).Default(0);
}

TControlScrollBar::TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
    : FControl(control), FKind(kind)
{
}

void TControlScrollBar::Assign(TPersistent* source)
{
    auto* bar = dynamic_cast<TControlScrollBar*>(source);
    if (!bar) {
        TPersistent::Assign(source);
        return;
    }
    if (!bar->FControl->GetAutoScroll())
        SetRange(bar->FRange);
    FVisible = bar->FVisible;
    FIncrement = bar->FIncrement;
    FTracking = bar->FTracking;
    FControl->UpdateScrollBars();
    SetPosition(bar->FPosition);
}

int32_t TControlScrollBar::ControlSize() const
{
    return FKind == sbVertical ? FControl->GetClientHeight() : FControl->GetClientWidth();
}

bool TControlScrollBar::IsScrollBarVisible() const
{
    return FControl->FBars.GetVisible(FKind);
}

void TControlScrollBar::SetPosition(int32_t value)
{
    const int32_t position = std::clamp(value, 0, std::max(FRange - ControlSize(), 0));
    if (position == FPosition)
        return;
    const int32_t delta = FPosition - position;
    FPosition = position;
    FKind == sbVertical ? FControl->ScrollBy(0, delta) : FControl->ScrollBy(delta, 0);
}

void TControlScrollBar::SetRange(int32_t value)
{
    FControl->FAutoScroll = false;
    FRange = std::max(value, 0);
    FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value)
{
    FVisible = value;
    FControl->UpdateScrollBars();
}

void TControlScrollBar::ScrollMessage(uint16_t code, int32_t thumb)
{
    // A page is nine tenths of the client area.
    const int32_t page = std::max(ControlSize() * 9 / 10, FIncrement);
    SetPosition(ScrollPosition(code, thumb, FPosition, FIncrement, page, 0, FRange, FTracking));
}

// ===========================================================================
// TScrollingWinControl

VELMIRA_CLASS_INFO(TScrollingWinControl, table)
{
    table.Property("HorzScrollBar", &TScrollingWinControl::GetHorzScrollBar, &TScrollingWinControl::SetHorzScrollBar);
    table.Property("VertScrollBar", &TScrollingWinControl::GetVertScrollBar, &TScrollingWinControl::SetVertScrollBar);
    table.Property("AutoScroll", &TScrollingWinControl::GetAutoScroll, &TScrollingWinControl::SetAutoScroll)
        .Default(true);
}

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner), FBars(this), FHorzScrollBar(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(this, sbVertical))
{
}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value)
{
    FAutoScroll = value;
    UpdateScrollBars();
}

int32_t TScrollingWinControl::ContentExtent(TScrollBarKind kind) const
{
    // Aligned children follow the client area and never reach past it.
    int32_t extent = 0;
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        const TControl* child = GetControl(i);
        if (!child->GetVisible() || (child->GetAlign() != alNone && child->GetAlign() != alCustom))
            continue;
        extent = std::max(extent, kind == sbVertical ? child->GetTop() + child->GetHeight() + FVertScrollBar->FPosition
                                                     : child->GetLeft() + child->GetWidth() + FHorzScrollBar->FPosition);
    }
    return extent;
}

void TScrollingWinControl::UpdateScrollBars()
{
    if (FUpdatingBars)
        return;
    FUpdatingBars = true;
    try {
        if (FAutoScroll) {
            FHorzScrollBar->FRange = ContentExtent(sbHorizontal);
            FVertScrollBar->FRange = ContentExtent(sbVertical);
        }
        const auto overflows = [](const TControlScrollBar& bar) {
            return [&bar](int32_t room) { return bar.FVisible && bar.FRange > room; };
        };
        FBars.ShowNeeded(overflows(*FHorzScrollBar), overflows(*FVertScrollBar));
        FUpdatingBars = false;
    } catch (...) {
        FUpdatingBars = false;
        throw;
    }
    // Positions beyond the new ranges come back (the children move).
    for (TControlScrollBar* bar : {FHorzScrollBar.get(), FVertScrollBar.get()}) {
        bar->SetPosition(FBars.GetVisible(bar->FKind) ? bar->FPosition : 0);
        FBars.SetInfo(bar->FKind, {0, bar->FRange - 1, bar->ControlSize(), bar->FPosition});
    }
    ClipChildren();
}

void TScrollingWinControl::ClipChildren()
{
    const TRect client = GetClientRect();
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(GetControl(i));
        if (!child || !child->HandleAllocated())
            continue;
        // The client area in the child's own coordinates.
        TRect shown = client;
        OffsetRect(shown, -child->GetLeft(), -child->GetTop());
        const TRect whole = Rect(0, 0, child->GetWidth(), child->GetHeight());
        TRect visible;
        IntersectRect(visible, shown, whole);
        QWidget* widget = child->Widget();
        if (visible == whole)
            widget->clearMask();
        else if (visible.IsEmpty())
            // An empty mask means none to Qt: a pixel outside the widget hides it all.
            widget->setMask(QRegion(-1, -1, 1, 1));
        else
            widget->setMask(QRegion(visible.Left, visible.Top, visible.Width(), visible.Height()));
    }
}

void TScrollingWinControl::CreateWnd()
{
    TWinControl::CreateWnd();
    ClipChildren();
}

void TScrollingWinControl::ScrollBy(int32_t deltaX, int32_t deltaY)
{
    if (deltaX == 0 && deltaY == 0)
        return;
    {
        // The children move one by one: the ranges are measured once they all have.
        const bool saved = std::exchange(FUpdatingBars, true);
        for (int32_t i = 0; i < GetControlCount(); ++i) {
            TControl* child = GetControl(i);
            if (child->GetAlign() == alNone || child->GetAlign() == alCustom)
                child->SetBounds(child->GetLeft() + deltaX, child->GetTop() + deltaY, child->GetWidth(),
                                 child->GetHeight());
        }
        FUpdatingBars = saved;
    }
    Invalidate();
    UpdateScrollBars();
}

void TScrollingWinControl::ScrollInView(TControl* control)
{
    if (!control || control == this || !ControlContains(this, control))
        return;
    // The control's rectangle in this client area.
    TRect rect = control->GetBoundsRect();
    for (TWinControl* parent = control->GetParent(); parent != this; parent = parent->GetParent())
        OffsetRect(rect, parent->GetLeft() + parent->GetNCMargins().Left, parent->GetTop() + parent->GetNCMargins().Top);
    const auto bring = [](TControlScrollBar& bar, int32_t low, int32_t high) {
        const int32_t size = bar.ControlSize();
        if (low < 0)
            bar.SetPosition(bar.GetPosition() + low);
        else if (high > size)
            bar.SetPosition(bar.GetPosition() + std::min(high - size, low));
    };
    bring(*FHorzScrollBar, rect.Left, rect.Right);
    bring(*FVertScrollBar, rect.Top, rect.Bottom);
}

void TScrollingWinControl::AutoScrollInView(TControl* control)
{
    ScrollInView(control);
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect)
{
    TWinControl::AlignControls(control, rect);
    UpdateScrollBars();
}

void TScrollingWinControl::ControlsChanged()
{
    UpdateScrollBars();
}

namespace {

// The control taking the focus through SetFocusWithoutScrolling.
TWinControl* UnscrolledFocus = nullptr;

} // namespace

void SetFocusWithoutScrolling(TWinControl* control)
{
    TWinControl* const outer = std::exchange(UnscrolledFocus, control);
    try {
        control->SetFocus();
    } catch (...) {
        UnscrolledFocus = outer;
        throw;
    }
    UnscrolledFocus = outer;
}

void TScrollingWinControl::Dispatch(TMessage& message)
{
    if (FBars.Handle(message))
        return;
    switch (message.Msg) {
    case WM_NCCALCSIZE:
        TWinControl::Dispatch(message);
        FBars.CalcSize(*ParamToPointer<TRect>(message.LParam));
        return;
    case WM_NCPAINT:
        TWinControl::Dispatch(message);
        FBars.Paint(*ParamToPointer<TCanvas>(message.WParam));
        return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // A tall box scrolls beyond 16 bits: the message carries the low
        // bits of the thumb's place, the bar keeps it whole.
        const uint16_t code = LoWord(message.WParam);
        const uint16_t low = HiWord(message.WParam);
        const bool fromBar = (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) &&
                             static_cast<uint16_t>(FBars.GetTrackPos()) == low;
        (message.Msg == WM_VSCROLL ? FVertScrollBar : FHorzScrollBar)
            ->ScrollMessage(code, fromBar ? FBars.GetTrackPos() : static_cast<int16_t>(low));
        return;
    }
    case CM_FOCUSCHANGED:
        if (auto* control = ParamToPointer<TControl>(message.LParam); control && control != this &&
                                                                       control != UnscrolledFocus &&
                                                                       ControlContains(this, control))
            AutoScrollInView(control);
        TWinControl::Dispatch(message);
        return;
    default:
        TWinControl::Dispatch(message);
    }
}

bool TScrollingWinControl::DoMouseWheel(TShiftState shift, int32_t wheelDelta, const TPoint& mousePos)
{
    if (TWinControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    // Three lines a notch, across with Shift.
    TControlScrollBar* bar = shift.Contains(ssShift) ? FHorzScrollBar.get() : FVertScrollBar.get();
    if (!bar->IsScrollBarVisible() || wheelDelta == 0)
        return false;
    bar->SetPosition(bar->GetPosition() - wheelDelta * 3 * bar->GetIncrement() / 120);
    return true;
}

// ===========================================================================
// TScrollBox

VELMIRA_CLASS_INFO(TScrollBox, table)
{
    table.Property("BorderStyle", &TScrollBox::GetBorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle);
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner)
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TFormBorderStyle value)
{
    if (value != bsSingle && value != bsNone)
        throw EInvalidOperation(QStringLiteral("TScrollBox.SetBorderStyle: a scroll box has a single border or none"));
    FBorderStyle = value;
    RecalcNCArea();
    Invalidate();
}

void TScrollBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCCALCSIZE:
        if (FBorderStyle == bsSingle)
            InflateRect(*ParamToPointer<TRect>(message.LParam), -2, -2);
        break;
    case WM_NCPAINT:
        TScrollingWinControl::Dispatch(message);
        if (FBorderStyle == bsSingle) {
            TRect edge = Rect(0, 0, GetWidth(), GetHeight());
            DrawEdge(*ParamToPointer<TCanvas>(message.WParam), edge, EDGE_SUNKEN, BF_RECT);
        }
        return;
    default:
        break;
    }
    TScrollingWinControl::Dispatch(message);
}

// ===========================================================================
// TScrollBar

VELMIRA_CLASS_INFO(TScrollBar, table)
{
    table.Property("Kind", &TScrollBar::GetKind, &TScrollBar::SetKind).Default(sbHorizontal);
    table.Property("Max", &TScrollBar::GetMax, &TScrollBar::SetMax).Default(100);
    table.Property("Min", &TScrollBar::GetMin, &TScrollBar::SetMin).Default(0);
    table.Property("PageSize", &TScrollBar::GetPageSize, &TScrollBar::SetPageSize).Default(0);
    table.Property("Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition).Default(0);
    table.Property("SmallChange", &TScrollBar::GetSmallChange, &TScrollBar::SetSmallChange).Default(1);
    table.Property("LargeChange", &TScrollBar::GetLargeChange, &TScrollBar::SetLargeChange).Default(1);
}

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner), FBars(this)
{
    SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
    SetColor(clScrollBar);
    FBars.SetVisible(sbHorizontal, true);
    UpdateBar();
}

void TScrollBar::SetKind(TScrollBarKind value)
{
    if (value == FKind)
        return;
    FKind = value;
    FBars.SetVisible(value, true);
    FBars.SetVisible(value == sbVertical ? sbHorizontal : sbVertical, false);
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    UpdateBar();
}

int32_t TScrollBar::MaxPosition() const
{
    return std::max(FMin, FMax - std::max(FPageSize - 1, 0));
}

void TScrollBar::SetPageSize(int32_t value)
{
    FPageSize = std::clamp(value, 0, FMax - FMin + 1);
    SetParams(FPosition, FMin, FMax);
    UpdateBar();
}

void TScrollBar::SetParams(int32_t position, int32_t min, int32_t max)
{
    FMin = min;
    FMax = std::max(max, min);
    FPageSize = std::min(FPageSize, FMax - FMin + 1);
    const int32_t clamped = std::clamp(position, FMin, MaxPosition());
    const bool changed = clamped != FPosition;
    FPosition = clamped;
    UpdateBar();
    if (changed)
        Change();
}

void TScrollBar::UpdateBar()
{
    FBars.SetInfo(FKind, {FMin, FMax, FPageSize, FPosition});
}

void TScrollBar::Scroll(TScrollCode scrollCode, int32_t& scrollPos)
{
    if (OnScroll)
        OnScroll(this, scrollCode, scrollPos);
}

void TScrollBar::Change()
{
    if (OnChange)
        OnChange(this);
}

void TScrollBar::Dispatch(TMessage& message)
{
    if (FBars.Handle(message))
        return;
    switch (message.Msg) {
    case WM_NCCALCSIZE:
        TWinControl::Dispatch(message);
        FBars.CalcSize(*ParamToPointer<TRect>(message.LParam));
        return;
    case WM_NCPAINT:
        TWinControl::Dispatch(message);
        FBars.Paint(*ParamToPointer<TCanvas>(message.WParam));
        return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const uint16_t code = LoWord(message.WParam);
        // Long documents scroll beyond 16 bits: the thumb's place comes whole
        // from the bar.
        const int32_t thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION ? FBars.GetTrackPos()
                                                                                  : FPosition;
        int32_t pos = ScrollPosition(code, thumb, FPosition, FSmallChange, FLargeChange, FMin, MaxPosition(), true);
        Scroll(static_cast<TScrollCode>(std::min<uint16_t>(code, SB_ENDSCROLL)), pos);
        SetPosition(pos);
        return;
    }
    default:
        TWinControl::Dispatch(message);
    }
}
