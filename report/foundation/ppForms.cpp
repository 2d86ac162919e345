/*
 * Supplies the shared behaviour of the report library's windows: deferred activation, cancel,
 * close and destroy events, the bases that concrete dialogs derive from, the registry that maps an
 * abstract dialog class to the form class standing in for it, and the storing of window
 * placements. A caller asks ppCreateRegisteredForm for an abstract class; the registry gives the
 * class registered under that name, and the form is created from it. Base operations that need a
 * concrete dialog raise EAbstractError. The previewer loads its placement at its first show and
 * saves it on destruction, with coordinates stored in 96-per-inch units so that they survive a
 * change of resolution. Pointers to other components are paired with free notifications, which
 * clear them when the component goes first.
 */
#include "report/foundation/ppForms.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppIniStorage.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <QMutex>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Being noreturn, it can end functions with a return type, so the abstract getters below need no
// dummy value.
[[noreturn]] void Abstract(const char* aOperation)
{
    throw EAbstractError(QStringLiteral("%1: Abstract Error").arg(QString::fromLatin1(aOperation)));
}

// A quantity scaled from one resolution to another, rounded.
int32_t Rescale(int32_t aQuantity, int32_t aTo, int32_t aFrom)
{
    // The product is taken in long double, so a large quantity cannot overflow 32 bits before the
    // division.
    return ppRoundToInt32(static_cast<long double>(aQuantity) * aTo / aFrom);
}

} // namespace

// ---------------------------------------------------------------------------
// TppForm

VELMIRA_CLASS_INFO(TppForm, table) {}

// The timer has no owner because the unique_ptr frees it; an owner would free it a second time.
TppForm::TppForm(TComponent* aOwner) : TForm(aOwner), FTimer(std::make_unique<TTimer>(nullptr))
{
    // Eight points as a pixel height: at 96 pixels per inch 8 * 96 / 72 = 10.67 gives 11, set as
    // -11. A negative height measures the characters without the internal leading.
    GetFont()->SetHeight(-Rescale(8, Screen()->GetPixelsPerInch(), 72));
    FTimer->SetEnabled(false);
    FTimer->SetInterval(10);
    FTimer->OnTimer = [this](TObject*) { ActivationTimer(); };
}

// Within a destructor a virtual call stops at the class being destroyed, so this reaches TppForm's
// own version; FDestroyed makes it harmless when the event was already raised earlier.
TppForm::~TppForm()
{
    BeforeDestruction();
}

void TppForm::BeforeDestruction()
{
    // BeforeDestruction can run several times for one form, since each destructor in the chain may
    // call it. The flag is set before the handler runs, so ppOnDestroy is raised once even if it
    // leads back here.
    if (!FDestroyed) {
        FDestroyed = true;
        FTimer->SetEnabled(false);
        if (ppOnDestroy)
            ppOnDestroy(this);
    }
    inherited::BeforeDestruction();
}

// ppOnActivate is not called from here but from the timer, some 10 ms later, once control is back
// in the message loop and the activation itself has finished.
void TppForm::Activate()
{
    inherited::Activate();
    // One timer at a time: an activation while it runs starts no second one.
    if (ppOnActivate && !FTimer->GetEnabled())
        FTimer->SetEnabled(true);
}

void TppForm::ActivationTimer()
{
    // Stopped before the handler runs, which makes the timer one-shot: a handler that runs a
    // message loop or shows a dialog is not entered again by the next tick.
    FTimer->SetEnabled(false);
    if (ppOnActivate)
        ppOnActivate(this);
}

// The handler cannot veto the close: an Exception it raises goes to the application's handler, and
// the answer still comes from the inherited query.
bool TppForm::CloseQuery()
{
    if (ppOnClose) {
        try {
            ppOnClose(this);
        } catch (const Exception&) {
            if (Application())
                Application()->HandleException(std::current_exception(), this);
        }
    }
    return inherited::CloseQuery();
}

TModalResult TppForm::ShowModal()
{
    // Without a popup parent the dialog could fall behind the window it was opened from. One set
    // by the caller is respected.
    if (!GetPopupParent())
        SetPopupParent(Screen()->GetActiveForm());
    return inherited::ShowModal();
}

void TppForm::DoOnCancel()
{
    if (ppOnCancel)
        ppOnCancel(this);
}

// Scales a measure designed at 96 pixels per inch to the screen: at 144, 10 becomes 15.
// FromCurrentPixelsPerInch goes the other way, and rounding may cost a pixel on a round trip.
int32_t TppForm::ToCurrentPixelsPerInch(int32_t aQuantity) const
{
    return Rescale(aQuantity, Screen()->GetPixelsPerInch(), 96);
}

int32_t TppForm::FromCurrentPixelsPerInch(int32_t aQuantity) const
{
    return Rescale(aQuantity, 96, Screen()->GetPixelsPerInch());
}

// LanguageChanged runs on every call, even when the index stays the same, so descendants can use
// it to reload their texts.
void TppForm::SetLanguageIndex(int32_t aValue)
{
    FLanguageIndex = aValue;
    LanguageChanged();
}

// The form does not own the report. The old one's notification is withdrawn before the new one is
// requested; in the opposite order, setting the same report again would leave it without
// notification and FReport could dangle. ReportAssigned also runs for null, so overrides must
// allow for that.
void TppForm::SetReport(TComponent* aValue)
{
    if (FReport)
        FReport->RemoveFreeNotification(this);
    FReport = aValue;
    if (FReport)
        FReport->FreeNotification(this);
    ReportAssigned();
}

void TppForm::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    // The report is being destroyed: the pointer is dropped without calling ReportAssigned, so
    // descendants that keep something derived from the report must watch for its removal
    // themselves.
    if (aOperation == opRemove && aComponent == FReport)
        FReport = nullptr;
}

void TppForm::LanguageChanged() {}

void TppForm::ReportAssigned() {}

// ---------------------------------------------------------------------------
// TppCustomPreviewer

namespace {

const QString kPreviewSection = QStringLiteral("PreviewForm");

// On the window's way out nothing may pass, and the placement is only a
// convenience: whatever the storage raises is said once a run, and the
// window goes all the same.
void SavePreviewPlacementInPassing(TForm* aForm)
{
    std::exception_ptr failure;
    try {
        TppFormState::SaveWindowPlacement(aForm, kPreviewSection);
    } catch (...) {
        // Kept rather than handled in place, so that the message is composed after the handler has
        // ended.
        failure = std::current_exception();
    }
    if (!failure)
        return;
    TellOnce(QStringLiteral("A posição da visualização (seção \"%1\" das configurações) não pôde ser guardada; "
                            "a janela fecha assim mesmo. %2")
                 .arg(kPreviewSection, FailureMessage(failure, QStringLiteral("uma falha desconhecida"))));
}

} // namespace

VELMIRA_CLASS_INFO(TppCustomPreviewer, table) {}

TppCustomPreviewer::TppCustomPreviewer(TComponent* aOwner) : TppForm(aOwner)
{
    // The form must not position itself, or it would compete with the placement that DoShow loads.
    SetPosition(poDesigned);
}

TppCustomPreviewer::~TppCustomPreviewer()
{
    // Called here as well as in the base destructor, because by then the call would no longer
    // reach this class and the placement would go unsaved.
    BeforeDestruction();
}

void TppCustomPreviewer::BeforeDestruction()
{
    // Only a window that was shown has a placement worth keeping; one never shown leaves the
    // stored values alone. Clearing the flag first keeps a second pass from saving again, and
    // saving comes before the inherited call and ppOnDestroy, while the window is still intact.
    if (FShown) {
        FShown = false;
        SavePreviewPlacementInPassing(this);
    }
    inherited::BeforeDestruction();
}

TObject* TppCustomPreviewer::GetViewer() const
{
    return nullptr;
}

void TppCustomPreviewer::Init() {}

// Half the work area in each direction: 1920 by 1040 gives 960 by 520. LoadWindowPlacement uses
// the larger of this and the form's own size as the minimum.
TSize TppCustomPreviewer::LeastNormalSize() const
{
    const TRect area = Screen()->GetWorkAreaRect();
    return {area.Width() / 2, area.Height() / 2};
}

void TppCustomPreviewer::DoShow()
{
    // Loaded at the first show only, so a window hidden and shown again stays where the user put
    // it. It comes before the inherited call so that show handlers already see the final bounds.
    if (!FShown) {
        FShown = true;
        TppFormState::LoadWindowPlacement(this, kPreviewSection, LeastNormalSize());
    }
    inherited::DoShow();
}

// ---------------------------------------------------------------------------
// TppCustomPrintDialog

VELMIRA_CLASS_INFO(TppCustomPrintDialog, table)
{
    using D = TppCustomPrintDialog;
    table.Property("AllowEmail", &D::GetAllowEmail, &D::SetAllowEmail).Default(false);
    table.Property("SendEmail", &D::GetSendEmail, &D::SetSendEmail).Default(true);
    table.Property("AllowOpenFile", &D::GetAllowOpenFile, &D::SetAllowOpenFile).Default(true);
    table.Property("AllowPrintToArchive", &D::GetAllowPrintToArchive, &D::SetAllowPrintToArchive)
        .Default(false);
    table.Property("AllowPrintToFile", &D::GetAllowPrintToFile, &D::SetAllowPrintToFile).Default(false);
    table.Property("ArchiveFileName", &D::GetArchiveFileName, &D::SetArchiveFileName);
    table.Property("DefaultFileExt", &D::GetDefaultFileExt, &D::SetDefaultFileExt);
    table.Property("DeviceType", &D::GetDeviceType, &D::SetDeviceType);
    table.Property("DefaultFileDeviceType", &D::GetDefaultFileDeviceType, &D::SetDefaultFileDeviceType);
    table.Property("FileFilter", &D::GetFileFilter, &D::SetFileFilter);
    table.Property("TextFileName", &D::GetTextFileName, &D::SetTextFileName);
    table.Property("OpenFile", &D::GetOpenFile, &D::SetOpenFile).Default(false);
    table.Property("PageRequest", &D::GetPageRequest, &D::SetPageRequest);
    table.Property("Printer", &D::GetPrinter, &D::SetPrinter);
    table.Property("PrinterChanged", &D::GetPrinterChanged, &D::SetPrinterChanged).Default(false);
    table.Property("PrintToArchive", &D::GetPrintToArchive, &D::SetPrintToArchive).Default(false);
    table.Property("PrintToFile", &D::GetPrintToFile, &D::SetPrintToFile).Default(false);
    table.Property("DesignState", &D::GetDesignState, &D::SetDesignState).Default(TppDesignStates{});
    table.Property("PDFSettings", &D::GetPDFSettings, &D::SetPDFSettings);
    table.Property("RTFSettings", &D::GetRTFSettings, &D::SetRTFSettings);
    table.Property("XLSSettings", &D::GetXLSSettings, &D::SetXLSSettings);
    // On this class itself, reading or writing this property through the table ends in Abstract
    // and raises EAbstractError.
    table.Property("BackgroundPrintSettings", &D::GetBackgroundPrintSettings, &D::SetBackgroundPrintSettings);
}

TppCustomPrintDialog::TppCustomPrintDialog(TComponent* aOwner)
    : TppForm(aOwner), FPDFSettings(std::make_unique<TppPDFSettings>()),
      FRTFSettings(std::make_unique<TppRTFSettings>()), FXLSSettings(std::make_unique<TppXLSSettings>())
{
}

// Defaulted here, where the settings headers are included, because unique_ptr needs the complete
// types to delete them.
TppCustomPrintDialog::~TppCustomPrintDialog() = default;

TppBackgroundPrintSettings* TppCustomPrintDialog::GetBackgroundPrintSettings() const
{
    Abstract("TppCustomPrintDialog.GetBackgroundPrintSettings");
}

// The value goes to the owned object's Assign; the pointer is not taken over, so ownership of
// aValue stays with the caller and pointers from the getter remain valid. The RTF and XLS setters
// work the same way.
void TppCustomPrintDialog::SetPDFSettings(TppPDFSettings* aValue)
{
    FPDFSettings->Assign(aValue);
}

void TppCustomPrintDialog::SetRTFSettings(TppRTFSettings* aValue)
{
    FRTFSettings->Assign(aValue);
}

void TppCustomPrintDialog::SetXLSSettings(TppXLSSettings* aValue)
{
    FXLSSettings->Assign(aValue);
}

void TppCustomPrintDialog::SetBackgroundPrintActive(bool)
{
    Abstract("TppCustomPrintDialog.SetBackgroundPrintActive");
}

void TppCustomPrintDialog::SetBackgroundPrintSettings(TppBackgroundPrintSettings*)
{
    Abstract("TppCustomPrintDialog.SetBackgroundPrintSettings");
}

void TppCustomPrintDialog::Init()
{
    Abstract("TppCustomPrintDialog.Init");
}

// ---------------------------------------------------------------------------
// TppCustomCancelDialog

VELMIRA_CLASS_INFO(TppCustomCancelDialog, table) {}

// The timer starts disabled; only ppShowModal arms it, so a dialog shown without it never raises
// ppOnShowModal.
TppCustomCancelDialog::TppCustomCancelDialog(TComponent* aOwner)
    : TppForm(aOwner), FShowModalTimer(std::make_unique<TTimer>(nullptr))
{
    FShowModalTimer->SetEnabled(false);
    FShowModalTimer->SetInterval(10);
    FShowModalTimer->OnTimer = [this](TObject*) { ShowModalTimer(); };
}

TppCustomCancelDialog::~TppCustomCancelDialog()
{
    FShowModalTimer->SetEnabled(false);
    // Covers a dialog destroyed while still visible. After an ordinary hide, DoHide has already
    // emptied FActiveForm and this does nothing.
    RestoreActiveForm();
}

void TppCustomCancelDialog::SetPrintProgress(const QString& aValue)
{
    FPrintProgress = aValue;
    PrintProgressChanged();
}

void TppCustomCancelDialog::PrintProgressChanged() {}

// ShowModal blocks until the dialog closes, so the work to be done meanwhile is started by the
// timer, which ticks inside the modal loop and raises ppOnShowModal. The timer must therefore be
// armed before ShowModal.
TModalResult TppCustomCancelDialog::ppShowModal()
{
    FModal = true;
    FShowModalTimer->SetEnabled(true);
    // Resets the modal state on every way out, an exception included; otherwise a later modeless
    // show would be taken for a modal one and would not remember the active form.
    struct TEnd {
        TppCustomCancelDialog& Dialog;
        ~TEnd()
        {
            Dialog.FModal = false;
            Dialog.FShowModalTimer->SetEnabled(false);
        }
    } end{*this};
    return ShowModal();
}

void TppCustomCancelDialog::ShowModalTimer()
{
    // One-shot: ppOnShowModal may run for as long as the whole print job and process messages, and
    // must not be started again by a further tick.
    FShowModalTimer->SetEnabled(false);
    if (ppOnShowModal)
        ppOnShowModal(this);
}

void TppCustomCancelDialog::DoShow()
{
    // Only a modeless show remembers the form to return to, and it must do so before the inherited
    // call. A form already remembered is kept. The dialog itself is not accepted, since it cannot
    // be its own return target.
    if (!FModal && !FActiveForm) {
        FActiveForm = Screen()->GetActiveForm();
        if (FActiveForm == this)
            FActiveForm = nullptr;
        if (FActiveForm)
            FActiveForm->FreeNotification(this);
    }
    inherited::DoShow();
}

void TppCustomCancelDialog::DoHide()
{
    inherited::DoHide();
    RestoreActiveForm();
}

void TppCustomCancelDialog::RestoreActiveForm()
{
    // The field is emptied first, so a repeated call, or one caused by the focus change below,
    // finds nothing to do.
    TForm* form = std::exchange(FActiveForm, nullptr);
    if (!form)
        return;
    form->RemoveFreeNotification(this);
    // Enabled before the focus is considered, because a disabled form cannot take it. The focus
    // moves only while this dialog is still the active form, so a user who has switched to another
    // window is not pulled back.
    if (!form->GetEnabled())
        form->SetEnabled(true);
    if (form->CanFocus() && Screen()->GetActiveForm() == this)
        form->SetFocus();
}

void TppCustomCancelDialog::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    // The remembered form is going away; without this RestoreActiveForm would touch a destroyed
    // object. The inherited call has dealt with FReport in the same way.
    if (aOperation == opRemove && aComponent == FActiveForm)
        FActiveForm = nullptr;
}

// ---------------------------------------------------------------------------
// The other dialog bases

TForm* ppCreateRegisteredForm(TClass aAbstractClass, TComponent* aOwner, const char* aCaller)
{
    // aCaller only names the requesting routine in the error messages. The new form is created
    // with aOwner as its owner.
    TClass formClass = FindFormClass(aAbstractClass);
    if (!formClass)
        throw EFolioforgeError(QStringLiteral("%1: No form class is registered for %2.")
                                   .arg(QLatin1String(aCaller), aAbstractClass->ClassName()));
    // The registry accepts any class, so whether the registered one really is a form shows only
    // here.
    auto* form = dynamic_cast<TForm*>(CreateComponent(formClass, aOwner));
    if (!form)
        throw EFolioforgeError(QStringLiteral("%1: %2 is no form.").arg(QLatin1String(aCaller), formClass->ClassName()));
    return form;
}

VELMIRA_CLASS_INFO(TppCustomAutoSearchDialog, table) {}

TppAutoSearchGroups* TppCustomAutoSearchDialog::GetAutoSearchGroups() const
{
    Abstract("TppCustomAutoSearchDialog.GetAutoSearchGroups");
}

void TppCustomAutoSearchDialog::SetAutoSearchGroups(TppAutoSearchGroups*)
{
    Abstract("TppCustomAutoSearchDialog.SetAutoSearchGroups");
}

void TppCustomAutoSearchDialog::Init()
{
    Abstract("TppCustomAutoSearchDialog.Init");
}

void TppCustomAutoSearchDialog::AssignAutoSearchFields(const std::vector<TppRelative*>&)
{
    Abstract("TppCustomAutoSearchDialog.AssignAutoSearchFields");
}

VELMIRA_CLASS_INFO(TppCustomNoDataDialog, table) {}

VELMIRA_CLASS_INFO(TppCustomTemplateDialog, table) {}

TStrings* TppCustomTemplateDialog::GetTemplateNames() const
{
    Abstract("TppCustomTemplateDialog.GetTemplateNames");
}

void TppCustomTemplateDialog::SetTemplateNames(TStrings*)
{
    Abstract("TppCustomTemplateDialog.SetTemplateNames");
}

VELMIRA_CLASS_INFO(TppCustomTemplateErrorDialog, table) {}

QString TppCustomTemplateErrorDialog::GetErrorMessage() const
{
    Abstract("TppCustomTemplateErrorDialog.GetErrorMessage");
}

void TppCustomTemplateErrorDialog::SetErrorMessage(const QString&)
{
    Abstract("TppCustomTemplateErrorDialog.SetErrorMessage");
}

VELMIRA_CLASS_INFO(TppCustomEmailDialog, table)
{
    table.Property("EmailSettings", &TppCustomEmailDialog::GetEmailSettings,
                   &TppCustomEmailDialog::SetEmailSettings);
}

TppCustomEmailDialog::TppCustomEmailDialog(TComponent* aOwner)
    : TppForm(aOwner), FEmailSettings(std::make_unique<TppEmailSettings>())
{
}

TppCustomEmailDialog::~TppCustomEmailDialog() = default;

// As with the print dialog's settings, the owned object is updated through Assign and never
// replaced.
void TppCustomEmailDialog::SetEmailSettings(TppEmailSettings* aValue)
{
    FEmailSettings->Assign(aValue);
}

void TppCustomEmailDialog::Init()
{
    Abstract("TppCustomEmailDialog.Init");
}

// ---------------------------------------------------------------------------
// The form registry

namespace {

// Pairs an abstract class's name with the form class registered for it. Lock guards Entries and
// must be held while an iterator from FindEntry is in use.
struct TFormRegistry {
    QMutex Lock;
    std::vector<std::pair<QString, TClass>> Entries;
};

TFormRegistry& FormRegistry()
{
    // Built at first use, so a registration made during another file's static initialisation finds
    // it ready.
    static TFormRegistry registry;
    return registry;
}

// The entry of the abstract class name, or the end.
auto FindEntry(TFormRegistry& aRegistry, const QString& aName)
{
    return std::find_if(aRegistry.Entries.begin(), aRegistry.Entries.end(),
                        [&aName](const auto& aEntry) { return ppSameText(aEntry.first, aName); });
}

} // namespace

void RegisterFormClass(TClass aAbstractClass, TClass aFormClass)
{
    if (!aAbstractClass || !aFormClass)
        return;
    // A new registration replaces the earlier one for the same abstract class. This must stay
    // ahead of the lock below: UnregisterFormClass takes the same mutex, which is not recursive,
    // so calling it with the lock held would deadlock.
    UnregisterFormClass(aAbstractClass);
    TFormRegistry& registry = FormRegistry();
    QMutexLocker guard(&registry.Lock);
    RegisterClass(aFormClass);
    registry.Entries.emplace_back(aAbstractClass->ClassName(), aFormClass);
}

void UnregisterFormClass(TClass aAbstractClass)
{
    if (!aAbstractClass)
        return;
    TFormRegistry& registry = FormRegistry();
    QMutexLocker guard(&registry.Lock);
    const auto found = FindEntry(registry, aAbstractClass->ClassName());
    if (found == registry.Entries.end())
        return;
    // The class is read from the entry before erase, which invalidates the iterator.
    UnRegisterClass(found->second);
    registry.Entries.erase(found);
}

TClass FindFormClass(const QString& aAbstractClassName)
{
    TFormRegistry& registry = FormRegistry();
    QMutexLocker guard(&registry.Lock);
    const auto found = FindEntry(registry, aAbstractClassName);
    // The class pointer is copied out while the lock is held; null means that nothing is
    // registered under the name.
    return found == registry.Entries.end() ? nullptr : found->second;
}

TClass FindFormClass(TClass aAbstractClass)
{
    return aAbstractClass ? FindFormClass(aAbstractClass->ClassName()) : nullptr;
}

// ---------------------------------------------------------------------------
// TppFormState

namespace {

const QString kShowCmdRead = QStringLiteral("showCmd");
const QString kShowCmdWritten = QStringLiteral("ShowCmd");

// Screen pixels to the stored unit: at 120 pixels per inch, 250 becomes 200. From96 undoes it for
// the resolution at hand when loading.
int32_t To96(int32_t aValue)
{
    return Rescale(aValue, 96, Screen()->GetPixelsPerInch());
}

int32_t From96(int32_t aValue)
{
    return Rescale(aValue, Screen()->GetPixelsPerInch(), 96);
}

int64_t OverlapArea(const TRect& a, const TRect& b)
{
    const int64_t width = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const int64_t height = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    // Both sides must be positive: rectangles apart in both directions give, say, -10 and -20,
    // whose product would pass for an overlap of 200.
    return width > 0 && height > 0 ? width * height : 0;
}

// The squared distance is enough, as it is only compared: centres 3 and 4 pixels apart on the two
// axes give 25. The sums are widened to 64 bits before adding.
int64_t CentreDistance(const TRect& a, const TRect& b)
{
    const int64_t dx = (int64_t(a.Left) + a.Right) / 2 - (int64_t(b.Left) + b.Right) / 2;
    const int64_t dy = (int64_t(a.Top) + a.Bottom) / 2 - (int64_t(b.Top) + b.Bottom) / 2;
    return dx * dx + dy * dy;
}

// The work area of the screen the rectangle overlaps most, else of the one
// nearest to it.
TRect NearestWorkArea(const TRect& aRect)
{
    TRect best = Screen()->GetWorkAreaRect();
    // An overlap is never below 0, so starting at -1 makes the first monitor replace the default
    // area. A rectangle off every screen overlaps each by 0, and then the smaller centre distance
    // decides.
    int64_t bestOverlap = -1;
    int64_t bestDistance = 0;
    for (int32_t i = 0; i < Screen()->GetMonitorCount(); ++i) {
        const TRect area = Screen()->GetMonitor(i).WorkareaRect;
        const int64_t overlap = OverlapArea(aRect, area);
        const int64_t distance = CentreDistance(aRect, area);
        if (overlap > bestOverlap || (overlap == bestOverlap && distance < bestDistance)) {
            best = area;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

// A stored rectangle brought onto a screen: no smaller than the least size
// (so what the form holds shows whole) nor larger than its work area,
// wholly inside the area, its top edge (the caption) with it, when it was
// partly or wholly off.
TRect OnScreen(const TRect& aRect, const TSize& aLeast)
{
    const TRect area = NearestWorkArea(aRect);
    // An empty area would give std::clamp an upper bound below its lower one, which is undefined,
    // so the rectangle is returned as it is.
    if (area.Width() <= 0 || area.Height() <= 0)
        return aRect;
    // The area has the last word over the least size, so width and height never exceed it and the
    // ranges for left and top stay valid. On an area from 0 to 1920, a stored left of 1800 with
    // width 800 becomes 1120.
    const int32_t width = std::clamp(std::max(aRect.Width(), aLeast.cx), 1, area.Width());
    const int32_t height = std::clamp(std::max(aRect.Height(), aLeast.cy), 1, area.Height());
    const int32_t left = std::clamp(aRect.Left, area.Left, area.Right - width);
    const int32_t top = std::clamp(aRect.Top, area.Top, area.Bottom - height);
    return Bounds(left, top, width, height);
}

// With nothing stored, a form smaller than three quarters of the work area
// it stands on grows to them, centred; a larger one keeps its own place.
TRect FirstPlacement(const TRect& aBounds, const TSize& aLeast)
{
    const TRect area = NearestWorkArea(aBounds);
    // Each side grows on its own, but if either does the form is centred both ways. On a 1920 by
    // 1040 area, 800 by 900 becomes 1440 by 900, placed at 240, 70.
    const int32_t width = std::max(aBounds.Width(), area.Width() * 3 / 4);
    const int32_t height = std::max(aBounds.Height(), area.Height() * 3 / 4);
    if (width == aBounds.Width() && height == aBounds.Height())
        return OnScreen(aBounds, aLeast);
    return OnScreen(Bounds(area.Left + (area.Width() - width) / 2, area.Top + (area.Height() - height) / 2, width,
                           height),
                    aLeast);
}

// A stored coordinate is brought within a range far wider than any desktop,
// so that the rectangles and distances made of it stay within 32 bits: the
// file may hold any integer. Not stored stays so.
int32_t ReadCoordinate(TppIniStorage& aStorage, const QString& aSection, const QString& aName, int32_t aDefault)
{
    constexpr int32_t kFarthest = 1 << 24;
    const int32_t value = aStorage.ReadInteger(aSection, aName, aDefault);
    // The default is returned unclamped so that the "not stored" marker can still be recognised. A
    // stored 2000000000 becomes 16777216, which leaves room for scaling and for adding a width to
    // a left edge.
    return value == aDefault ? value : std::clamp(value, -kFarthest, kFarthest);
}

// A failure of any kind to read leaves the form where it is.
std::unique_ptr<TppIniStorage> OpenStorage()
{
    try {
        return TppIniStoragePlugIn::CreateInstance();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// Takes the form's present placement as the default, overlays what is stored, fits the result to a
// screen and applies it in one call. Without a form or a storage nothing changes.
void TppFormState::LoadWindowPlacement(TForm* aForm, const QString& aSection, const TSize& aLeast)
{
    if (!aForm)
        return;
    const std::unique_ptr<TppIniStorage> storage = OpenStorage();
    if (!storage)
        return;
    TWindowPlacement placement = aForm->GetWindowPlacement();
    const TRect normal = placement.NormalPosition;
    // The form's designed size is the least that shows all it holds (the
    // preview's whole toolbar): a smaller stored size is grown to it.
    const TSize least{std::max(normal.Width(), aLeast.cx), std::max(normal.Height(), aLeast.cy)};
    // Lies outside the range ReadCoordinate clamps to, so no clamped value can be mistaken for it.
    constexpr int32_t kNotStored = std::numeric_limits<int32_t>::min();
    const int32_t showCmd = storage->ReadInteger(aSection, kShowCmdRead, static_cast<int32_t>(placement.ShowCmd));
    // The defaults are converted to 96 per inch too, because the values are scaled back with
    // From96 whether they were stored or not.
    const int32_t left = ReadCoordinate(*storage, aSection, QStringLiteral("Left"), To96(normal.Left));
    const int32_t top = ReadCoordinate(*storage, aSection, QStringLiteral("Top"), To96(normal.Top));
    const int32_t width = ReadCoordinate(*storage, aSection, QStringLiteral("Width"), kNotStored);
    const int32_t height = ReadCoordinate(*storage, aSection, QStringLiteral("Height"), kNotStored);
    // Only maximized and minimized are taken over; any other number, such as a stored 0 that would
    // hide the window, becomes a normal show.
    placement.ShowCmd = showCmd == SW_SHOWMAXIMIZED || showCmd == SW_SHOWMINIMIZED
                            ? static_cast<uint32_t>(showCmd)
                            : SW_SHOWNORMAL;
    // Width and height decide whether a placement counts as stored; if either is missing, a stored
    // left and top are ignored as well. At 144 pixels per inch a stored width of 800 becomes 1200.
    placement.NormalPosition =
        width == kNotStored || height == kNotStored
            ? FirstPlacement(normal, least)
            : OnScreen(Bounds(From96(left), From96(top), From96(width), From96(height)), least);
    aForm->SetWindowPlacement(placement);
}

// A failure to create or write the storage is not caught here and reaches the caller;
// SavePreviewPlacementInPassing exists to absorb it.
void TppFormState::SaveWindowPlacement(TForm* aForm, const QString& aSection)
{
    if (!aForm)
        return;
    const TWindowPlacement placement = aForm->GetWindowPlacement();
    // The normal position is the restored one, so a maximized window stores the bounds it will
    // return to, not those of the full screen.
    const TRect& normal = placement.NormalPosition;
    std::unique_ptr<TppIniStorage> storage = TppIniStoragePlugIn::CreateInstance();
    storage->WriteInteger(aSection, kShowCmdWritten, static_cast<int32_t>(placement.ShowCmd));
    storage->WriteInteger(aSection, QStringLiteral("Left"), To96(normal.Left));
    storage->WriteInteger(aSection, QStringLiteral("Top"), To96(normal.Top));
    storage->WriteInteger(aSection, QStringLiteral("Width"), To96(normal.Width()));
    storage->WriteInteger(aSection, QStringLiteral("Height"), To96(normal.Height()));
    // Written through at once. The placement is only a convenience: one that
    // cannot be kept is said once a run, and the window closes all the same.
    ppFreeIniStorageInPassing(std::move(storage));
}

// ---------------------------------------------------------------------------
// TppUpDown

VELMIRA_CLASS_INFO(TppUpDown, table) {}

TppUpDown::TppUpDown(TComponent* aOwner) : TUpDown(aOwner)
{
    // Lets the position go below zero, down to -100.
    SetMin(-100);
}

// The new control shares the buddy's owner and parent. The parent is set before the buddy because
// SetBuddy places the control by the buddy's coordinates, which are relative to that parent. The
// control passed must not be null.
TppUpDown* TppUpDown::CreateForControl(TControl* aControl)
{
    auto* upDown = new TppUpDown(aControl->GetOwner());
    upDown->SetParent(aControl->GetParent());
    upDown->SetBuddy(aControl);
    return upDown;
}

void TppUpDown::SetBuddy(TControl* aValue)
{
    if (FBuddy)
        FBuddy->RemoveFreeNotification(this);
    FBuddy = aValue;
    if (!FBuddy)
        return;
    FBuddy->FreeNotification(this);
    // Lies inside the buddy's right edge with a margin of 2 pixels: a buddy at left 100, 120 wide,
    // puts a 16 pixel wide control at 202. Its height is the buddy's less 4. Later moves of the
    // buddy are not followed.
    SetBounds(FBuddy->GetLeft() + FBuddy->GetWidth() - GetWidth() - 2, FBuddy->GetTop() + 2, GetWidth(),
              FBuddy->GetHeight() - 4);
}

void TppUpDown::Paint()
{
    inherited::Paint();
    // Above 96 pixels per inch the height is brought back in line with the buddy's when painting.
    // The comparison matters: setting the height on every paint could cause another paint without
    // end.
    if (FBuddy && Screen()->GetPixelsPerInch() > 96 && GetHeight() != FBuddy->GetHeight() - 4)
        SetHeight(FBuddy->GetHeight() - 4);
}

void TppUpDown::Notification(TComponent* aComponent, TOperation aOperation)
{
    inherited::Notification(aComponent, aOperation);
    // The buddy is being destroyed; Paint and SetBuddy would otherwise use a dangling pointer.
    if (aOperation == opRemove && aComponent == FBuddy)
        FBuddy = nullptr;
}
