#pragma once
// Actions: one command (its caption, check state, enabled state, hint,
// image and shortcut, and what it does) shared by the controls and items
// linked to it. A client links to an action through an action link, which
// copies the action's values into the client whenever they change, and runs
// the action when the client is clicked. An action list holds the actions of
// a form and updates them when the application has nothing else to do.

#include "platform/core/Classes.h"
#include "platform/ui/Menus.h"

#include <functional>
#include <vector>

class TBasicActionLink;

class TBasicAction : public TComponent {
    VELMIRA_CLASS(TBasicAction, TComponent)

public:
    explicit TBasicAction(TComponent* owner);
    ~TBasicAction() override;

    // Runs OnExecute; answers whether something handled it.
    virtual bool Execute();
    // Runs OnUpdate; answers whether something handled it.
    virtual bool Update();

    void RegisterChanges(TBasicActionLink* link);
    void UnRegisterChanges(TBasicActionLink* link);

    std::function<void(TObject*)> OnExecute;
    std::function<void(TObject*)> OnUpdate;
    // Any value changed.
    std::function<void(TObject*)> OnChange;

protected:
    // Tells OnChange and every linked client.
    virtual void Change();
    const std::vector<TBasicActionLink*>& Links() const { return FLinks; }

private:
    std::vector<TBasicActionLink*> FLinks;
};

class TBasicActionLink : public TObject {
    VELMIRA_CLASS(TBasicActionLink, TObject)

public:
    explicit TBasicActionLink(TObject* client);
    ~TBasicActionLink() override;

    TBasicAction* GetAction() const { return FAction; }
    void SetAction(TBasicAction* value);
    virtual bool Execute();
    virtual bool Update();
    // The client's click handler is the action's execute handler.
    virtual bool IsOnExecuteLinked() { return true; }
    virtual void SetOnExecute(const std::function<void(TObject*)>& /*value*/) {}

    // Runs when the action changed.
    std::function<void(TObject*)> OnChange;

protected:
    friend class TBasicAction;
    virtual void Change();
    TObject* Client() const { return FClient; }

private:
    TObject* FClient = nullptr;
    TBasicAction* FAction = nullptr;
};

class TCustomAction : public TBasicAction {
    VELMIRA_CLASS(TCustomAction, TBasicAction)

public:
    explicit TCustomAction(TComponent* owner);

    bool GetAutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool value);
    const QString& GetCaption() const { return FCaption; }
    void SetCaption(const QString& value);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    int32_t GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t value);
    int32_t GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int32_t value);
    const QString& GetHint() const { return FHint; }
    void SetHint(const QString& value);
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value);
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);

    // Disabled actions do nothing; AutoCheck toggles Checked before OnExecute.
    bool Execute() override;

    // Asked before a hint shows: clearing the text (or CanShow) vetoes it.
    std::function<void(QString& hintStr, bool& canShow)> OnHint;
    bool DoHint(QString& hintStr);

private:
    template <class T> void Store(T& field, const T& value);

    bool FAutoCheck = false;
    QString FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    int32_t FGroupIndex = 0;
    int32_t FHelpContext = 0;
    QString FHint;
    int32_t FImageIndex = -1;
    TShortCut FShortCut = scNone;
    bool FVisible = true;
};

class TAction : public TCustomAction {
    VELMIRA_CLASS(TAction, TCustomAction)

public:
    using TCustomAction::TCustomAction;
};

// A link that copies the values of a custom action into its client: each
// Is...Linked says whether the client follows the action in that value, each
// Set... is the client's setter, called when the action's value changes.
class TActionLink : public TBasicActionLink {
    VELMIRA_CLASS(TActionLink, TBasicActionLink)

public:
    using TBasicActionLink::TBasicActionLink;

    virtual bool IsAutoCheckLinked();
    virtual bool IsCaptionLinked();
    virtual bool IsCheckedLinked();
    virtual bool IsEnabledLinked();
    virtual bool IsHelpContextLinked();
    virtual bool IsHintLinked();
    virtual bool IsImageIndexLinked();
    virtual bool IsShortCutLinked();
    virtual bool IsVisibleLinked();

    virtual void SetAutoCheck(bool /*value*/) {}
    virtual void SetCaption(const QString& /*value*/) {}
    virtual void SetChecked(bool /*value*/) {}
    virtual void SetEnabled(bool /*value*/) {}
    virtual void SetHelpContext(int32_t /*value*/) {}
    virtual void SetHint(const QString& /*value*/) {}
    virtual void SetImageIndex(int32_t /*value*/) {}
    virtual void SetShortCut(TShortCut /*value*/) {}
    virtual void SetVisible(bool /*value*/) {}

protected:
    TCustomAction* CustomAction() const;
};

// The actions of a form; UpdateActions asks each to update itself (the
// application does so whenever its event queue runs empty).
class TActionList : public TComponent {
    VELMIRA_CLASS(TActionList, TComponent)

public:
    explicit TActionList(TComponent* owner);
    ~TActionList() override;

    int32_t GetActionCount() const { return static_cast<int32_t>(FActions.size()); }
    TBasicAction* GetAction(int32_t index) const;
    void AddAction(TBasicAction* action);
    void RemoveAction(TBasicAction* action);
    void UpdateActions();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::vector<TBasicAction*> FActions;
};

// Updates every action of every live action list; the application runs it
// whenever its event queue runs empty.
void UpdateAllActions();

// Whether two handlers are bound to the same published method (two empty
// ones are the same; a handler without a method value equals no other), as
// a client's click handler is asked whether it is its action's.
bool SameHandler(const std::function<void(TObject*)>& a, const std::function<void(TObject*)>& b);
