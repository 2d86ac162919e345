#pragma once
// The look-and-feel settings every painted control holds: Kind, NativeStyle
// and SkinName, each either assigned or inherited along a chain of masters
// that ends at the one root; the painter they resolve to; the controller
// component that edits the root; and the system-colour watch, one hidden
// window that passes a change of the system colours on to its notifiers
// (the primary ones first).

#include "lookandfeel/qaMessageWindows.h"
#include "lookandfeel/qaLookAndFeelPainters.h"
#include "lookandfeel/qeCoreClasses.h"
#include "lookandfeel/qeThemeManager.h"
#include "platform/core/Classes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

VELMIRA_ENUM(TqaLookAndFeelValue, uint8_t, lfvKind, lfvNativeStyle, lfvSkinName)
using TqaLookAndFeelValues = TSet<TqaLookAndFeelValue, 8>;
inline const TqaLookAndFeelValues qaAllLookAndFeelValues{lfvKind, lfvNativeStyle, lfvSkinName};
using TqeSkinName = QString;

struct TqaLookAndFeelData {
    TqaLookAndFeelKind Kind = lfUltraFlat;
    bool NativeStyle = false;
    QString SkinName;
    bool UseSkins = false;
};

class TqaLookAndFeel;
using TqaLookAndFeelChangedEvent =
    std::function<void(TqaLookAndFeel* sender, TqaLookAndFeelValues changedValues)>;

class IqaLookAndFeelNotificationListener {
public:
    virtual ~IqaLookAndFeelNotificationListener() = default;
    virtual TObject* ListenerObject() = 0;
    virtual void MasterValuesChanged(TqaLookAndFeel* sender, TqaLookAndFeelValues changedValues) = 0;
    virtual void MasterDestroying(TqaLookAndFeel* sender) = 0;
};

// A class that implements it declares that it supports skins.
class IqeSkinSupport {
public:
    virtual ~IqeSkinSupport() = default;
};

// ------------------------------------------------------------ system colours

using TqaSystemPaletteChangedEvent = std::function<void()>;

class TqaSystemPaletteChangedNotifier : public TObject {
    VELMIRA_CLASS(TqaSystemPaletteChangedNotifier, TObject)

public:
    explicit TqaSystemPaletteChangedNotifier(bool isPrimary = false);
    ~TqaSystemPaletteChangedNotifier() override;
    virtual void NotifyPaletteChanged();
    void SetOnSystemPaletteChanged(TqaSystemPaletteChangedEvent value)
    {
        FOnSystemPaletteChanged = std::move(value);
    }

private:
    bool FIsPrimary;
    TqaSystemPaletteChangedEvent FOnSystemPaletteChanged;
};

// The hidden window that hears WM_SYSCOLORCHANGE; it exists while notifiers
// do and holds a reference on the Office 2003 colours meanwhile.
class TqaSystemPaletteChangedListener : public TqaMessageWindow {
    VELMIRA_CLASS(TqaSystemPaletteChangedListener, TqaMessageWindow)

public:
    TqaSystemPaletteChangedListener();
    ~TqaSystemPaletteChangedListener() override;
    void AddNotifier(TqaSystemPaletteChangedNotifier* notifier, bool isPrimary);
    void RemoveNotifier(TqaSystemPaletteChangedNotifier* notifier, bool isPrimary);

protected:
    void WndProc(TMessage& message) override;

private:
    void DoChange();

    std::vector<TqaSystemPaletteChangedNotifier*> FNotifierList;
    std::vector<TqaSystemPaletteChangedNotifier*> FPrimaryNotifierList;
};

// The listener while it exists (null otherwise).
TqaSystemPaletteChangedListener* qaSystemPaletteChangedListener();

// ------------------------------------------------------------ the settings

class TqaLookAndFeel : public TqaInterfacedPersistent, public IqaLookAndFeelNotificationListener {
    VELMIRA_CLASS(TqaLookAndFeel, TqaInterfacedPersistent)

public:
    explicit TqaLookAndFeel(TPersistent* owner);
    ~TqaLookAndFeel() override;

    void Assign(TPersistent* source) override;
    void DefineProperties(TFiler* filer) override;
    void BeginUpdate();
    void EndUpdate();
    void Refresh();
    void Reset();
    void SetStyle(TqaLookAndFeelStyle value);
    void AddChangeListener(TObject* listener);
    void RemoveChangeListener(TObject* listener);
    TqaCustomLookAndFeelPainter* GetAvailablePainter(TqeThemedObjectType neededThemedObjectType);
    TqaCustomLookAndFeelPainter*
    GetAvailablePainter(const TqeThemedObjectTypes& neededThemedObjectTypes = {});

    TqaLookAndFeelValues GetAssignedValues() const { return FAssignedValues; }
    void SetAssignedValues(TqaLookAndFeelValues value);
    TqaLookAndFeelKind GetKind() const { return FCurrentState.Kind; }
    void SetKind(TqaLookAndFeelKind value);
    bool GetNativeStyle() const { return FCurrentState.NativeStyle; }
    void SetNativeStyle(bool value);
    QString GetSkinName() const { return FCurrentState.SkinName; }
    void SetSkinName(const QString& value);
    TqaLookAndFeelStyle GetActiveStyle() const;
    TqaLookAndFeel* GetMasterLookAndFeel() const;
    void SetMasterLookAndFeel(TqaLookAndFeel* value);
    TqaCustomLookAndFeelPainter* GetPainter() const { return FPainter; }
    TqaCustomLookAndFeelPainter* GetSkinPainter() const { return FSkinPainter; }
    void SetSkinPainter(TqaCustomLookAndFeelPainter* value) { FSkinPainter = value; }
    bool IsRootLookAndFeel() const { return FIsRootLookAndFeel; }
    int32_t ChangeListenerCount() const { return static_cast<int32_t>(FChangeListenerList.size()); }
    TqaLookAndFeelChangedEvent OnChanged;

    // IqaLookAndFeelNotificationListener
    TObject* ListenerObject() override { return this; }
    void MasterValuesChanged(TqaLookAndFeel* sender, TqaLookAndFeelValues changedValues) override;
    void MasterDestroying(TqaLookAndFeel* sender) override;

    // Every look-and-feel alive resolves its values and painter again,
    // whatever it holds assigned (a painter going away must not stay in use).
    static void RefreshAll();

protected:
    virtual TqaCustomLookAndFeelPainter* FindSkinPainter(const QString& name) const;
    virtual void UpdateCurrentState();
    virtual void UpdatePainter();
    virtual TqaLookAndFeelKind ResolveKind() const;
    virtual bool ResolveNativeStyle() const;
    virtual QString ResolveSkinName() const;
    virtual TqaCustomLookAndFeelPainter* ResolveSkinPainter() const;
    virtual void SystemPaletteChanged();

private:
    friend void InitializeLookAndFeels();
    // The look-and-feel values are inherited from (the root's parent is none).
    const TqaLookAndFeel* InheritedFrom() const;
    void NotifyChanged(TqaLookAndFeelValues changedValues);
    void NotifyChangeListeners(TqaLookAndFeelValues changedValues);
    void NotifyDestroying();
    void StorePreviousState();
    void ComparePreviousState();
    bool IsKindStored() const { return FAssignedValues.Contains(lfvKind); }
    bool IsNativeStyleStored() const { return FAssignedValues.Contains(lfvNativeStyle); }
    bool IsSkinNameStored() const { return FAssignedValues.Contains(lfvSkinName); }

    TqaLookAndFeelValues FAssignedValues;
    TqaLookAndFeelValues FChangedValues;
    std::vector<TObject*> FChangeListenerList;
    TqaLookAndFeelData FCurrentState;
    TqaLookAndFeelData FData;
    bool FIsDestruction = false;
    bool FIsRootLookAndFeel = false;
    TqaLookAndFeel* FMasterLookAndFeel = nullptr;
    TqaCustomLookAndFeelPainter* FPainter = nullptr;
    TqaCustomLookAndFeelPainter* FSkinPainter = nullptr;
    TqaLookAndFeelData FPrevState;
    std::unique_ptr<TqaSystemPaletteChangedNotifier> FSystemPaletteChangedNotifier;
    int32_t FUpdateLockCount = 0;
};

// Edits the root's values; the last one gone returns the root to its defaults.
class TqaLookAndFeelController : public TComponent, public IqaLookAndFeelNotificationListener {
    VELMIRA_CLASS(TqaLookAndFeelController, TComponent)

public:
    explicit TqaLookAndFeelController(TComponent* owner);
    ~TqaLookAndFeelController() override;

    void BeginUpdate();
    void EndUpdate();
    virtual void Reset();

    TqaLookAndFeelKind GetKind() const;
    void SetKind(TqaLookAndFeelKind value);
    bool GetNativeStyle() const;
    void SetNativeStyle(bool value);
    QString GetSkinName() const;
    void SetSkinName(const QString& value);

    TObject* ListenerObject() override { return this; }
    void MasterValuesChanged(TqaLookAndFeel* sender, TqaLookAndFeelValues changedValues) override;
    void MasterDestroying(TqaLookAndFeel* sender) override;

private:
    bool IsSkinNameStored() const { return !GetSkinName().isEmpty(); }
};

TqaLookAndFeel* RootLookAndFeel();
int32_t LookAndFeelControllerCount();
bool SkinsEnabled();

// The unit's start (after the painters') and end.
void InitializeLookAndFeels();
void FinalizeLookAndFeels();
