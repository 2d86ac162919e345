/*
 * Resolves Kind, NativeStyle and SkinName for every settings object from its own assigned values
 * or its master's, and caches the result in FCurrentState beside the painter it leads to. A setter
 * writes FData, compares the resolved value with the cached one and calls NotifyChanged, which
 * rebuilds the cache before it tells the listeners; followers then do the same one level down. The
 * root, the controller count, the palette listener and the list of live objects are shared through
 * Unit(). InitializeLookAndFeels has to run before controllers have any effect, and
 * FinalizeLookAndFeels destroys the root.
 */
#include "lookandfeel/qaLookAndFeels.h"

#include "lookandfeel/qeOffice11.h"
#include "platform/core/ComponentStream.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TqaSystemPaletteChangedNotifier, table) {}
VELMIRA_CLASS_INFO(TqaSystemPaletteChangedListener, table) {}

VELMIRA_CLASS_INFO(TqaLookAndFeel, table)
{
    table.Property("AssignedValues", &TqaLookAndFeel::GetAssignedValues, &TqaLookAndFeel::SetAssignedValues)
        .Stored(false);
    // Only an assigned value is written, so an object that inherits goes on following its master
    // after it is loaded.
    table.Property("Kind", &TqaLookAndFeel::GetKind, &TqaLookAndFeel::SetKind)
        .Stored(&TqaLookAndFeel::IsKindStored);
    table.Property("NativeStyle", &TqaLookAndFeel::GetNativeStyle, &TqaLookAndFeel::SetNativeStyle)
        .Stored(&TqaLookAndFeel::IsNativeStyleStored);
    table.Property("SkinName", &TqaLookAndFeel::GetSkinName, &TqaLookAndFeel::SetSkinName)
        .Stored(&TqaLookAndFeel::IsSkinNameStored);
}

VELMIRA_CLASS_INFO(TqaLookAndFeelController, table)
{
    table.Property("Kind", &TqaLookAndFeelController::GetKind, &TqaLookAndFeelController::SetKind)
        .Default(lfUltraFlat);
    table
        .Property("NativeStyle", &TqaLookAndFeelController::GetNativeStyle,
                  &TqaLookAndFeelController::SetNativeStyle)
        .Default(false);
    table.Property("SkinName", &TqaLookAndFeelController::GetSkinName, &TqaLookAndFeelController::SetSkinName)
        .Stored(&TqaLookAndFeelController::IsSkinNameStored);
}

namespace {

// RootHolder owns the root while Root is the pointer that callers read. Root is filled only after
// the root's constructor has returned, and the root's own destructor clears it.
struct TLookAndFeelsUnit {
    TqaLookAndFeel* Root = nullptr;
    std::unique_ptr<TqaLookAndFeel> RootHolder;
    // Controllers in the root's listener list; when it falls to zero the root is reset.
    int32_t ControllerCount = 0;
    std::unique_ptr<TqaSystemPaletteChangedListener> Listener;
    // One for each live notifier; the listener window is freed when it reaches zero.
    int32_t ListenerRefCount = 0;
    // Every look-and-feel alive, so that a painter going away reaches all.
    std::vector<TqaLookAndFeel*> Alive;
};

TLookAndFeelsUnit& Unit()
{
    // Never destroyed: the units loader ends the unit from its own static
    // destructor, after statics made later than it would be gone.
    static TLookAndFeelsUnit& unit = *new TLookAndFeelsUnit;
    return unit;
}

constexpr bool kSkinsEnabled = true;

// Casts across from TObject to the interface. Null comes back for a null object and for one that
// does not implement it, and callers use that as their filter.
IqaLookAndFeelNotificationListener* ListenerOf(TObject* object)
{
    return dynamic_cast<IqaLookAndFeelNotificationListener*>(object);
}

void RemoveFrom(std::vector<TqaSystemPaletteChangedNotifier*>& list,
                TqaSystemPaletteChangedNotifier* notifier)
{
    list.erase(std::remove(list.begin(), list.end(), notifier), list.end());
}

} // namespace

// ------------------------------------------------------------ system colours

TqaSystemPaletteChangedNotifier::TqaSystemPaletteChangedNotifier(bool isPrimary) : FIsPrimary(isPrimary)
{
    TLookAndFeelsUnit& unit = Unit();
    // The first notifier creates the window. Each TqaLookAndFeel owns a notifier, so the first
    // settings object is enough to bring it up.
    if (!unit.Listener)
        unit.Listener = std::make_unique<TqaSystemPaletteChangedListener>();
    ++unit.ListenerRefCount;
    unit.Listener->AddNotifier(this, FIsPrimary);
}

TqaSystemPaletteChangedNotifier::~TqaSystemPaletteChangedNotifier()
{
    TLookAndFeelsUnit& unit = Unit();
    if (!unit.Listener)
        return;
    // FIsPrimary is kept from construction because the entry has to be looked for in the list it
    // was added to.
    unit.Listener->RemoveNotifier(this, FIsPrimary);
    if (--unit.ListenerRefCount == 0)
        unit.Listener.reset();
}

void TqaSystemPaletteChangedNotifier::NotifyPaletteChanged()
{
    // Calling an empty std::function throws, so a notifier without a handler is passed over.
    if (FOnSystemPaletteChanged)
        FOnSystemPaletteChanged();
}

TqaSystemPaletteChangedListener::TqaSystemPaletteChangedListener()
{
    Office11ColorsAddRef();
}

TqaSystemPaletteChangedListener::~TqaSystemPaletteChangedListener()
{
    Office11ColorsRelease();
}

void TqaSystemPaletteChangedListener::AddNotifier(TqaSystemPaletteChangedNotifier* notifier, bool isPrimary)
{
    (isPrimary ? FPrimaryNotifierList : FNotifierList).push_back(notifier);
}

void TqaSystemPaletteChangedListener::RemoveNotifier(TqaSystemPaletteChangedNotifier* notifier,
                                                     bool isPrimary)
{
    RemoveFrom(isPrimary ? FPrimaryNotifierList : FNotifierList, notifier);
}

void TqaSystemPaletteChangedListener::DoChange()
{
    // The colours are refreshed first, so that notifiers which choose painters or repaint already
    // read the new ones.
    Office11ColorsRefresh();
    // Copies: a notifier may come or go while the others are told.
    for (const auto* list : {&FPrimaryNotifierList, &FNotifierList}) {
        const std::vector<TqaSystemPaletteChangedNotifier*> notifiers = *list;
        // Newest first within each list. The search in the live list skips a notifier that was
        // destroyed by one called earlier; one added meanwhile is not in the copy and waits for
        // the next change.
        for (auto it = notifiers.rbegin(); it != notifiers.rend(); ++it)
            if (std::find(list->begin(), list->end(), *it) != list->end())
                (*it)->NotifyPaletteChanged();
    }
}

void TqaSystemPaletteChangedListener::WndProc(TMessage& message)
{
    if (message.Msg == WM_SYSCOLORCHANGE_MESSAGE) {
        // The inherited handler sees the message whether or not a notifier throws: here before the
        // exception goes on, otherwise at the end of the method.
        try {
            DoChange();
        } catch (...) {
            TqaMessageWindow::WndProc(message);
            throw;
        }
    }
    TqaMessageWindow::WndProc(message);
}

TqaSystemPaletteChangedListener* qaSystemPaletteChangedListener()
{
    return Unit().Listener.get();
}

// ------------------------------------------------------------ the settings

TqaLookAndFeel::TqaLookAndFeel(TPersistent* owner) : TqaInterfacedPersistent(owner)
{
    // Gives the getters valid defaults. While the root itself is being built there is no root to
    // find, so the block below is skipped and UseSkins stays false until the first NotifyChanged.
    FCurrentState = FData;
    FSystemPaletteChangedNotifier = std::make_unique<TqaSystemPaletteChangedNotifier>(false);
    FSystemPaletteChangedNotifier->SetOnSystemPaletteChanged([this] { SystemPaletteChanged(); });
    if (TqaLookAndFeel* root = RootLookAndFeel()) {
        root->AddChangeListener(this);
        UpdateCurrentState();
    }
    // A virtual call made from a constructor reaches this class's version, so an override in a
    // derived class takes no part in this first choice.
    UpdatePainter();
    Unit().Alive.push_back(this);
}

TqaLookAndFeel::~TqaLookAndFeel()
{
    // Leaves the live list first, then drops the palette notifier, so that neither RefreshAll nor
    // a colour change reaches an object that is being taken down.
    auto& alive = Unit().Alive;
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
    FSystemPaletteChangedNotifier.reset();
    NotifyDestroying();
    FChangeListenerList.clear();
    if (TqaLookAndFeel* master = GetMasterLookAndFeel())
        master->RemoveChangeListener(this);
    // Root is cleared only after the followers were told, so during NotifyDestroying they still
    // find a root.
    if (FIsRootLookAndFeel) {
        Unit().Root = nullptr;
        FIsRootLookAndFeel = false;
    }
}

void TqaLookAndFeel::NotifyDestroying()
{
    // While this is set NotifyChanged does nothing and RemoveChangeListener leaves the list as it
    // is; the destructor empties the list afterwards.
    FIsDestruction = true;
    const std::vector<TObject*> listeners = FChangeListenerList;
    for (TObject* listener : listeners)
        if (auto* notification = ListenerOf(listener))
            notification->MasterDestroying(this);
    FIsDestruction = false;
}

const TqaLookAndFeel* TqaLookAndFeel::InheritedFrom() const
{
    if (FIsRootLookAndFeel)
        return nullptr;
    // No master of its own means the root, so null passed to SetMasterLookAndFeel means "follow
    // the root". Before the root exists the result is null and the resolvers use their defaults.
    return FMasterLookAndFeel ? FMasterLookAndFeel : RootLookAndFeel();
}

TqaLookAndFeel* TqaLookAndFeel::GetMasterLookAndFeel() const
{
    return const_cast<TqaLookAndFeel*>(InheritedFrom());
}

// Reads the master's cached value, not its FData, so a master must update its cache before its
// followers resolve. For example, with lfFlat assigned on the master and nothing here the result
// is lfFlat; with neither master nor assignment it is lfUltraFlat.
TqaLookAndFeelKind TqaLookAndFeel::ResolveKind() const
{
    if (FAssignedValues.Contains(lfvKind))
        return FData.Kind;
    const TqaLookAndFeel* from = InheritedFrom();
    return from ? from->GetKind() : lfUltraFlat;
}

bool TqaLookAndFeel::ResolveNativeStyle() const
{
    if (FAssignedValues.Contains(lfvNativeStyle))
        return FData.NativeStyle;
    const TqaLookAndFeel* from = InheritedFrom();
    return from && from->GetNativeStyle();
}

QString TqaLookAndFeel::ResolveSkinName() const
{
    // An assigned empty name counts as a value: it gives no skin even under a master that has one.
    if (FAssignedValues.Contains(lfvSkinName))
        return FData.SkinName;
    const TqaLookAndFeel* from = InheritedFrom();
    return from ? from->GetSkinName() : QString();
}

TqaCustomLookAndFeelPainter* TqaLookAndFeel::ResolveSkinPainter() const
{
    if (FAssignedValues.Contains(lfvSkinName))
        return FindSkinPainter(FData.SkinName);
    const TqaLookAndFeel* from = InheritedFrom();
    // The lookup runs on the master, so a FindSkinPainter overridden there also serves its
    // followers.
    return from ? from->FindSkinPainter(from->GetSkinName()) : nullptr;
}

TqaCustomLookAndFeelPainter* TqaLookAndFeel::FindSkinPainter(const QString& name) const
{
    if (!kSkinsEnabled || name.isEmpty() || !PaintersManager())
        return nullptr;
    return PaintersManager()->GetPainter(name);
}

void TqaLookAndFeel::UpdateCurrentState()
{
    FCurrentState.Kind = ResolveKind();
    FCurrentState.NativeStyle = ResolveNativeStyle();
    FCurrentState.SkinName = ResolveSkinName();
    FCurrentState.UseSkins = kSkinsEnabled;
    // Depends on NativeStyle set above. Native style drops the skin painter but keeps SkinName, so
    // the skin returns once native style is turned off.
    FSkinPainter = FCurrentState.NativeStyle ? nullptr : ResolveSkinPainter();
}

void TqaLookAndFeel::UpdatePainter()
{
    FPainter = GetAvailablePainter();
}

// Native style wins, then the skin, then Kind. With NativeStyle true but visual styles off the
// choice falls to Kind, unless SetSkinPainter has supplied a skin painter.
TqaLookAndFeelStyle TqaLookAndFeel::GetActiveStyle() const
{
    if (GetNativeStyle() && VisualStylesEnabled())
        return lfsNative;
    if (FSkinPainter)
        return lfsSkin;
    return LookAndFeelStyleOfKind(GetKind());
}

TqaCustomLookAndFeelPainter* TqaLookAndFeel::GetAvailablePainter(TqeThemedObjectType neededThemedObjectType)
{
    return GetAvailablePainter(TqeThemedObjectTypes{neededThemedObjectType});
}

// Same precedence as GetActiveStyle, but visual styles are tested for the object types the caller
// is about to draw. Returns null while there is no painters manager.
TqaCustomLookAndFeelPainter*
TqaLookAndFeel::GetAvailablePainter(const TqeThemedObjectTypes& neededThemedObjectTypes)
{
    TqaLookAndFeelPaintersManager* manager = PaintersManager();
    if (!manager)
        return nullptr;
    if (GetNativeStyle() && VisualStylesEnabled(neededThemedObjectTypes))
        return manager->GetPainter(lfsNative);
    if (FSkinPainter)
        return FSkinPainter;
    return manager->GetPainter(GetActiveStyle());
}

void TqaLookAndFeel::NotifyChanged(TqaLookAndFeelValues changedValues)
{
    if (FIsDestruction)
        return;
    // Catches an object whose cache was never resolved, such as the root after construction: even
    // an empty set then goes through once, as a change of skin name.
    if (FCurrentState.UseSkins != kSkinsEnabled)
        changedValues.Include(lfvSkinName);
    if (changedValues.Empty())
        return;
    UpdateCurrentState();
    UpdatePainter();
    // The cache and painter are already new at this point, so getters are right inside an update;
    // only the notices wait. SetKind and SetSkinName under one lock end as a single notice holding
    // both values.
    if (FUpdateLockCount != 0) {
        FChangedValues += changedValues;
        return;
    }
    // Followers come before OnChanged, so a handler there finds them already updated.
    NotifyChangeListeners(changedValues);
    if (OnChanged)
        OnChanged(this, changedValues);
}

void TqaLookAndFeel::NotifyChangeListeners(TqaLookAndFeelValues changedValues)
{
    // Walks the live list by index, since a listener may change the vector during its call and
    // iterators would not survive that. With A, B, C and A removing itself, i stays 0 and B is
    // next.
    size_t i = 0;
    while (i < FChangeListenerList.size()) {
        const size_t count = FChangeListenerList.size();
        if (auto* listener = ListenerOf(FChangeListenerList[i]))
            listener->MasterValuesChanged(this, changedValues);
        // A listener that removed itself must not make its successor skipped.
        if (FChangeListenerList.size() == count)
            ++i;
    }
}

void TqaLookAndFeel::BeginUpdate()
{
    ++FUpdateLockCount;
}

void TqaLookAndFeel::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored, which keeps the count from going negative.
    if (FUpdateLockCount == 0)
        return;
    if (--FUpdateLockCount == 0) {
        // Taken and cleared before notifying, because a handler may open an update of its own and
        // collect new values in the same field.
        const TqaLookAndFeelValues changed = FChangedValues;
        FChangedValues = {};
        NotifyChanged(changed);
    }
}

void TqaLookAndFeel::Refresh()
{
    // Reports all three values although none need differ, which forces resolving and notices.
    // Followers subtract what they hold assigned, so one with all three assigned stops the chain;
    // RefreshAll reaches those directly.
    NotifyChanged(qaAllLookAndFeelValues);
}

void TqaLookAndFeel::Reset()
{
    // FData keeps its old values, but they are not read while unassigned.
    SetAssignedValues({});
}

void TqaLookAndFeel::SetStyle(TqaLookAndFeelStyle value)
{
    // Native style is settled first. If it took effect Kind is left alone, so the earlier kind is
    // there again when native style goes off.
    SetNativeStyle(value == lfsNative);
    if (GetNativeStyle())
        return;
    switch (value) {
    case lfsFlat:
        SetKind(lfFlat);
        break;
    case lfsStandard:
    case lfsNative:
        SetKind(lfStandard);
        break;
    case lfsOffice11:
        SetKind(lfOffice11);
        break;
    default:
        SetKind(lfUltraFlat);
        break;
    }
}

void TqaLookAndFeel::SetKind(TqaLookAndFeelKind value)
{
    // A value past the kinds (a damaged stream) is the default kind.
    if (int32_t(value) > int32_t(lfOffice11))
        value = lfUltraFlat;
    // The old value comes from the cache and the new one from resolving. Setting lfFlat under a
    // master that is lfFlat raises no notice, yet the value is now assigned and later changes of
    // the master's kind no longer apply.
    const TqaLookAndFeelKind previous = GetKind();
    FAssignedValues.Include(lfvKind);
    FData.Kind = value;
    if (ResolveKind() != previous)
        NotifyChanged({lfvKind});
}

void TqaLookAndFeel::SetNativeStyle(bool value)
{
    const bool previous = GetNativeStyle();
    FAssignedValues.Include(lfvNativeStyle);
    FData.NativeStyle = value;
    if (ResolveNativeStyle() != previous)
        NotifyChanged({lfvNativeStyle});
}

void TqaLookAndFeel::SetSkinName(const QString& value)
{
    const QString previous = GetSkinName();
    FAssignedValues.Include(lfvSkinName);
    FData.SkinName = value;
    if (ResolveSkinName() != previous)
        NotifyChanged({lfvSkinName});
}

// Keeps the effective values for ComparePreviousState. There is only one FPrevState, so these
// pairs must not be nested.
void TqaLookAndFeel::StorePreviousState()
{
    FPrevState.Kind = GetKind();
    FPrevState.NativeStyle = GetNativeStyle();
    FPrevState.SkinName = GetSkinName();
}

void TqaLookAndFeel::ComparePreviousState()
{
    TqaLookAndFeelValues changed;
    // Resolves afresh, since the cache still holds the state from before the change until
    // NotifyChanged runs.
    if (ResolveKind() != FPrevState.Kind)
        changed.Include(lfvKind);
    if (ResolveNativeStyle() != FPrevState.NativeStyle)
        changed.Include(lfvNativeStyle);
    if (ResolveSkinName() != FPrevState.SkinName)
        changed.Include(lfvSkinName);
    NotifyChanged(changed);
}

void TqaLookAndFeel::SetAssignedValues(TqaLookAndFeelValues value)
{
    if (value == FAssignedValues)
        return;
    // Dropping an assignment uncovers the inherited value and adding one uncovers FData; a notice
    // goes out only where the effective value differs.
    StorePreviousState();
    FAssignedValues = value;
    ComparePreviousState();
}

void TqaLookAndFeel::SetMasterLookAndFeel(TqaLookAndFeel* value)
{
    if (FIsRootLookAndFeel || value == this || value == GetMasterLookAndFeel())
        return;
    // A master that follows this object would close a circle of masters.
    for (const TqaLookAndFeel* m = value; m; m = m->InheritedFrom())
        if (m == this)
            return;
    StorePreviousState();
    // Registration moves with the master. After null is stored the second lookup yields the root,
    // so the object is registered there instead.
    if (TqaLookAndFeel* master = GetMasterLookAndFeel())
        master->RemoveChangeListener(this);
    FMasterLookAndFeel = value;
    if (TqaLookAndFeel* master = GetMasterLookAndFeel())
        master->AddChangeListener(this);
    ComparePreviousState();
}

void TqaLookAndFeel::Assign(TPersistent* source)
{
    auto* lookAndFeel = dynamic_cast<TqaLookAndFeel*>(source);
    if (!lookAndFeel) {
        TqaInterfacedPersistent::Assign(source);
        return;
    }
    StorePreviousState();
    FData = lookAndFeel->FData;
    FAssignedValues = lookAndFeel->FAssignedValues;
    // Closes this comparison before SetMasterLookAndFeel, which stores into the same FPrevState.
    ComparePreviousState();
    SetMasterLookAndFeel(lookAndFeel->GetMasterLookAndFeel());
}

// Reading the entry goes through SetSkinName, which marks the empty name as assigned, so the
// object does not start to inherit a skin after loading.
void TqaLookAndFeel::DefineProperties(TFiler* filer)
{
    TqaInterfacedPersistent::DefineProperties(filer);
    // An explicitly cleared skin name is not written as SkinName (an empty
    // string equals nothing stored), so it travels under its own entry.
    filer->DefineProperty(
        QStringLiteral("SkinName"), [this](TReader* reader) { SetSkinName(reader->ReadString()); },
        [this](TWriter* writer) { writer->WriteString(GetSkinName()); },
        FAssignedValues.Contains(lfvSkinName) && GetSkinName().isEmpty());
}

// Ignores objects without the listener interface, duplicates, and controllers on anything but the
// root. The count rises only after these tests, so it agrees with the list.
void TqaLookAndFeel::AddChangeListener(TObject* listener)
{
    if (!ListenerOf(listener))
        return;
    const bool controller = dynamic_cast<TqaLookAndFeelController*>(listener) != nullptr;
    if (controller && !FIsRootLookAndFeel)
        return;
    if (std::find(FChangeListenerList.begin(), FChangeListenerList.end(), listener) !=
        FChangeListenerList.end())
        return;
    if (controller)
        ++Unit().ControllerCount;
    FChangeListenerList.push_back(listener);
}

void TqaLookAndFeel::RemoveChangeListener(TObject* listener)
{
    const auto found = std::find(FChangeListenerList.begin(), FChangeListenerList.end(), listener);
    if (!ListenerOf(listener) || found == FChangeListenerList.end())
        return;
    if (!FIsDestruction)
        FChangeListenerList.erase(found);
    if (dynamic_cast<TqaLookAndFeelController*>(listener) && FIsRootLookAndFeel) {
        // With the last controller gone nothing edits the root any more, so its assigned values
        // are dropped.
        if (--Unit().ControllerCount == 0)
            Reset();
    }
}

void TqaLookAndFeel::MasterValuesChanged(TqaLookAndFeel*, TqaLookAndFeelValues changedValues)
{
    // Values assigned here hide the master's. If Kind and SkinName changed there and Kind is
    // assigned here, only SkinName goes on.
    NotifyChanged(changedValues - FAssignedValues);
}

void TqaLookAndFeel::MasterDestroying(TqaLookAndFeel*)
{
    // Falls back to following the root.
    SetMasterLookAndFeel(nullptr);
}

void TqaLookAndFeel::SystemPaletteChanged()
{
    // No value has changed; naming one is what makes NotifyChanged choose the painter again and
    // tell the listeners.
    NotifyChanged({lfvNativeStyle});
}

void TqaLookAndFeel::RefreshAll()
{
    // Handlers may create or destroy settings objects, so a copy is walked and each entry is
    // checked against the live list.
    const std::vector<TqaLookAndFeel*> alive = Unit().Alive;
    for (TqaLookAndFeel* lookAndFeel : alive)
        if (std::find(Unit().Alive.begin(), Unit().Alive.end(), lookAndFeel) != Unit().Alive.end())
            lookAndFeel->Refresh();
}

// ------------------------------------------------------------ the controller

TqaLookAndFeelController::TqaLookAndFeelController(TComponent* owner) : TComponent(owner)
{
    if (TqaLookAndFeel* root = RootLookAndFeel())
        root->AddChangeListener(this);
}

TqaLookAndFeelController::~TqaLookAndFeelController()
{
    // Has to happen in this destructor: RemoveChangeListener uses dynamic_cast to recognise a
    // controller, which would fail once only the TComponent part was left.
    if (TqaLookAndFeel* root = RootLookAndFeel())
        root->RemoveChangeListener(this);
}

void TqaLookAndFeelController::BeginUpdate()
{
    if (TqaLookAndFeel* root = RootLookAndFeel())
        root->BeginUpdate();
}

void TqaLookAndFeelController::EndUpdate()
{
    if (TqaLookAndFeel* root = RootLookAndFeel())
        root->EndUpdate();
}

// Assigns the defaults explicitly, so all three values stay marked as assigned on the root, unlike
// TqaLookAndFeel::Reset, which unassigns them.
void TqaLookAndFeelController::Reset()
{
    SetKind(lfUltraFlat);
    SetNativeStyle(false);
    SetSkinName(QString());
}

TqaLookAndFeelKind TqaLookAndFeelController::GetKind() const
{
    return RootLookAndFeel() ? RootLookAndFeel()->GetKind() : lfUltraFlat;
}

void TqaLookAndFeelController::SetKind(TqaLookAndFeelKind value)
{
    if (TqaLookAndFeel* root = RootLookAndFeel())
        root->SetKind(value);
}

bool TqaLookAndFeelController::GetNativeStyle() const
{
    return RootLookAndFeel() && RootLookAndFeel()->GetNativeStyle();
}

void TqaLookAndFeelController::SetNativeStyle(bool value)
{
    if (TqaLookAndFeel* root = RootLookAndFeel())
        root->SetNativeStyle(value);
}

QString TqaLookAndFeelController::GetSkinName() const
{
    return RootLookAndFeel() ? RootLookAndFeel()->GetSkinName() : QString();
}

void TqaLookAndFeelController::SetSkinName(const QString& value)
{
    if (TqaLookAndFeel* root = RootLookAndFeel())
        root->SetSkinName(value);
}

// Design-time hooks: there is no form designer in this program.
void TqaLookAndFeelController::MasterValuesChanged(TqaLookAndFeel*, TqaLookAndFeelValues) {}

void TqaLookAndFeelController::MasterDestroying(TqaLookAndFeel*) {}

// ------------------------------------------------------------ unit

TqaLookAndFeel* RootLookAndFeel()
{
    return Unit().Root;
}

int32_t LookAndFeelControllerCount()
{
    return Unit().ControllerCount;
}

bool SkinsEnabled()
{
    return kSkinsEnabled;
}

void InitializeLookAndFeels()
{
    TLookAndFeelsUnit& unit = Unit();
    if (unit.Root)
        return;
    RegisterClasses({TqaLookAndFeelController::ClassInfo()});
    // Built while Root is still null, so the constructor does not register the root as a listener
    // of itself.
    unit.RootHolder = std::make_unique<TqaLookAndFeel>(nullptr);
    unit.Root = unit.RootHolder.get();
    unit.Root->FIsRootLookAndFeel = true;
    // The painter registry makes everyone pick a painter again when
    // painters come or go; one that goes reaches even values held assigned.
    SetPaintersChangedHook([](TqaCustomLookAndFeelPainter* painter, bool registered) {
        // Reaches everyone who inherits, which is enough when a painter was added.
        if (TqaLookAndFeel* root = RootLookAndFeel())
            root->Refresh();
        if (registered)
            return;
        // An object with assigned values may still hold the painter that goes. One match is
        // enough, as RefreshAll covers every object, and the loop must end there because handlers
        // may alter the list it walks.
        for (TqaLookAndFeel* lookAndFeel : Unit().Alive)
            if (lookAndFeel->GetPainter() == painter || lookAndFeel->GetSkinPainter() == painter) {
                TqaLookAndFeel::RefreshAll();
                return;
            }
    });
}

void FinalizeLookAndFeels()
{
    // The hook goes first, so no painter change arrives while the root is being destroyed.
    SetPaintersChangedHook(nullptr);
    Unit().RootHolder.reset();
}
