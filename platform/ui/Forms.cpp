#include "platform/ui/Forms.h"

#include "platform/graphics/FontMap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WidgetBridge.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>
#include <QWidget>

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

TForm::TForm(TComponent* owner) : TWinControl(owner), FCanvas(std::make_unique<TControlCanvas>())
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
    static const Qt::WindowState states[]{Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    Widget()->setWindowState(states[value]);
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
        throw;
    }
    FModal = false;
    Hide();
    Widget()->setWindowModality(Qt::NonModal);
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
    TheApplication = this;
    ApplicationHandleException = [](std::exception_ptr error) {
        if (TheApplication)
            TheApplication->HandleException(error, TheApplication);
    };
    FHintTimer = std::make_unique<QTimer>();
    FHintTimer->setSingleShot(true);
    QObject::connect(FHintTimer.get(), &QTimer::timeout,
                     [this] { TWidgetBridge::Guarded([this] { ShowHintNow(); }); });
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
    if (FTerminated)
        return 0;
    return QApplication::exec();
}

void TApplication::Terminate()
{
    FTerminated = true;
    QApplication::quit();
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

void TApplication::SetHint(const QString& value)
{
    FHint = value;
    if (OnHint)
        OnHint(this);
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

bool TApplication::PreProcessMessage(TMsg& msg)
{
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

void TScreen::SetCursor(TCursor value)
{
    if (value == FCursor)
        return;
    if (FCursor != crDefault)
        QApplication::restoreOverrideCursor();
    FCursor = value;
    if (FCursor != crDefault)
        QApplication::setOverrideCursor(QCursor(QtCursorShape(FCursor)));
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
