/*
 * Implements actions, the links that tie them to clients, and the lists that keep them up to date.
 * A setter on an action first pushes the new value to each link that accepts it, then stores it
 * and calls Change, which informs OnChange and the links. Actions and links point at each other
 * without owning, so the destructor of either side detaches. UpdateAllActions goes through a
 * registry of living lists and runs the update of each action; since handlers may alter these
 * collections, the walks use copies and check membership again.
 */
#include "platform/ui/ActnList.h"

#include <algorithm>

namespace {

// Holds plain pointers: each list enters itself on construction and leaves on destruction.
std::vector<TActionList*>& LiveActionLists()
{
    static std::vector<TActionList*> lists;
    return lists;
}

} // namespace

VELMIRA_CLASS_INFO(TBasicAction, table)
{
    table.Property("OnExecute", &TBasicAction::OnExecute, &TBasicAction::OnExecute);
    table.Property("OnUpdate", &TBasicAction::OnUpdate, &TBasicAction::OnUpdate);
}

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction()
{
    // Each SetAction(nullptr) comes back through UnRegisterChanges and shortens FLinks, so the
    // loop takes the last link until none is left; an iterator would be invalidated.
    while (!FLinks.empty())
        FLinks.back()->SetAction(nullptr);
}

// The result tells whether a handler was there to run, not whether it succeeded.
bool TBasicAction::Execute()
{
    if (!OnExecute)
        return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update()
{
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link)
{
    // A link is kept once, so it hears each change once however often it registers.
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link)
{
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

void TBasicAction::Change()
{
    // The action's own handler runs before the links are copied, so links it adds or drops already
    // count.
    if (OnChange)
        OnChange(this);
    // A client may drop its link while hearing of the change.
    const auto links = FLinks;
    // Only the address is compared, so a link destroyed meanwhile is never touched. Links added
    // during the walk wait for the next change.
    for (auto* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->Change();
}

VELMIRA_CLASS_INFO(TBasicActionLink, table)
{
    (void)table;
}

TBasicActionLink::TBasicActionLink(TObject* client) : FClient(client) {}

TBasicActionLink::~TBasicActionLink()
{
    // Without this the action would keep a pointer to a destroyed link and call it on the next
    // change.
    SetAction(nullptr);
}

void TBasicActionLink::SetAction(TBasicAction* value)
{
    if (value == FAction)
        return;
    // The old action must forget the link before FAction moves on, or it would go on sending its
    // changes here. The new action's current values are not pushed to the client at this point.
    if (FAction)
        FAction->UnRegisterChanges(this);
    FAction = value;
    if (FAction)
        FAction->RegisterChanges(this);
}

bool TBasicActionLink::Execute()
{
    // No action and an action without a handler both answer false.
    return FAction && FAction->Execute();
}

bool TBasicActionLink::Update()
{
    return FAction && FAction->Update();
}

void TBasicActionLink::Change()
{
    // The handler receives the action as sender, not the link.
    if (OnChange)
        OnChange(FAction);
}

VELMIRA_CLASS_INFO(TCustomAction, table)
{
    table.Property("AutoCheck", &TCustomAction::GetAutoCheck, &TCustomAction::SetAutoCheck).Default(false);
    table.Property("Caption", &TCustomAction::GetCaption, &TCustomAction::SetCaption);
    table.Property("Checked", &TCustomAction::GetChecked, &TCustomAction::SetChecked).Default(false);
    table.Property("Enabled", &TCustomAction::GetEnabled, &TCustomAction::SetEnabled).Default(true);
    table.Property("GroupIndex", &TCustomAction::GetGroupIndex, &TCustomAction::SetGroupIndex).Default(0);
    table.Property("HelpContext", &TCustomAction::GetHelpContext, &TCustomAction::SetHelpContext).Default(0);
    table.Property("Hint", &TCustomAction::GetHint, &TCustomAction::SetHint);
    table.Property("ImageIndex", &TCustomAction::GetImageIndex, &TCustomAction::SetImageIndex).Default(-1);
    table.Property("ShortCut", &TCustomAction::GetShortCut, &TCustomAction::SetShortCut).Default(scNone);
    table.Property("Visible", &TCustomAction::GetVisible, &TCustomAction::SetVisible).Default(true);
}

TCustomAction::TCustomAction(TComponent* owner) : TBasicAction(owner) {}

// Stores before calling Change, so listeners read the new value, and stays silent when nothing
// differs.
template <class T> void TCustomAction::Store(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Change();
}

void TCustomAction::SetAutoCheck(bool value)
{
    // Not pushed to the links one by one; they only hear Change.
    Store(FAutoCheck, value);
}
// The pattern of the linked setters: while the links receive the new caption, FCaption still holds
// the old one, and Change follows once it is stored. The early return spares the links a value
// they were already given.
void TCustomAction::SetCaption(const QString& value)
{
    if (value == FCaption)
        return;
    // Links that are not TActionLink are passed over here and hear only the general Change.
    for (auto* link : Links())
        if (auto* l = dynamic_cast<TActionLink*>(link); l && l->IsCaptionLinked())
            l->SetCaption(value);
    Store(FCaption, value);
}
void TCustomAction::SetChecked(bool value)
{
    if (value == FChecked)
        return;
    // Going from False to True, each link gets True while FChecked is still False; a link that
    // reads the action back at this moment sees the old state.
    for (auto* link : Links())
        if (auto* l = dynamic_cast<TActionLink*>(link); l && l->IsCheckedLinked())
            l->SetChecked(value);
    Store(FChecked, value);
}
void TCustomAction::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    for (auto* link : Links())
        if (auto* l = dynamic_cast<TActionLink*>(link); l && l->IsEnabledLinked())
            l->SetEnabled(value);
    Store(FEnabled, value);
}
void TCustomAction::SetGroupIndex(int32_t value)
{
    Store(FGroupIndex, value);
}
void TCustomAction::SetHelpContext(int32_t value)
{
    if (value == FHelpContext)
        return;
    for (auto* link : Links())
        if (auto* l = dynamic_cast<TActionLink*>(link); l && l->IsHelpContextLinked())
            l->SetHelpContext(value);
    Store(FHelpContext, value);
}
void TCustomAction::SetHint(const QString& value)
{
    if (value == FHint)
        return;
    for (auto* link : Links())
        if (auto* l = dynamic_cast<TActionLink*>(link); l && l->IsHintLinked())
            l->SetHint(value);
    Store(FHint, value);
}
void TCustomAction::SetImageIndex(int32_t value)
{
    if (value == FImageIndex)
        return;
    for (auto* link : Links())
        if (auto* l = dynamic_cast<TActionLink*>(link); l && l->IsImageIndexLinked())
            l->SetImageIndex(value);
    Store(FImageIndex, value);
}
void TCustomAction::SetShortCut(TShortCut value)
{
    if (value == FShortCut)
        return;
    for (auto* link : Links())
        if (auto* l = dynamic_cast<TActionLink*>(link); l && l->IsShortCutLinked())
            l->SetShortCut(value);
    Store(FShortCut, value);
}
// Visibility does not affect Execute, which tests only FEnabled.
void TCustomAction::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    for (auto* link : Links())
        if (auto* l = dynamic_cast<TActionLink*>(link); l && l->IsVisibleLinked())
            l->SetVisible(value);
    Store(FVisible, value);
}

bool TCustomAction::Execute()
{
    // Runs first so that OnUpdate can still enable or disable the action before the test below.
    Update();
    if (!FEnabled)
        return false;
    // Flipped before the handler runs: an unchecked action is already checked when OnExecute looks
    // at it. The flip stays even if there is no handler and the result is false.
    if (FAutoCheck)
        SetChecked(!FChecked);
    return TBasicAction::Execute();
}

// The handler may rewrite the text or veto it through canShow. An empty text is refused either
// way; without a handler any other text passes.
bool TCustomAction::DoHint(QString& hintStr)
{
    bool canShow = true;
    if (OnHint)
        OnHint(hintStr, canShow);
    return canShow && !hintStr.isEmpty();
}

VELMIRA_CLASS_INFO(TAction, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TActionLink, table)
{
    (void)table;
}

// Null without an action and also for a plain TBasicAction, which has no caption, state or
// shortcut to link. The linked tests below all rest on this.
TCustomAction* TActionLink::CustomAction() const
{
    return dynamic_cast<TCustomAction*>(GetAction());
}

bool TActionLink::IsAutoCheckLinked()
{
    return CustomAction() != nullptr;
}
// Linked means only that the action is a TCustomAction. The client's own caption is not compared,
// so a caption changed on the client is replaced at the action's next change.
bool TActionLink::IsCaptionLinked()
{
    return CustomAction() != nullptr;
}
bool TActionLink::IsCheckedLinked()
{
    return CustomAction() != nullptr;
}
bool TActionLink::IsEnabledLinked()
{
    return CustomAction() != nullptr;
}
bool TActionLink::IsHelpContextLinked()
{
    return CustomAction() != nullptr;
}
bool TActionLink::IsHintLinked()
{
    return CustomAction() != nullptr;
}
bool TActionLink::IsImageIndexLinked()
{
    return CustomAction() != nullptr;
}
bool TActionLink::IsShortCutLinked()
{
    return CustomAction() != nullptr;
}
bool TActionLink::IsVisibleLinked()
{
    return CustomAction() != nullptr;
}

VELMIRA_CLASS_INFO(TActionList, table)
{
    (void)table;
}

TActionList::TActionList(TComponent* owner) : TComponent(owner)
{
    LiveActionLists().push_back(this);
}

TActionList::~TActionList()
{
    // Leaving the registry lets an UpdateAllActions walk already under way skip this list.
    auto& lists = LiveActionLists();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

TBasicAction* TActionList::GetAction(int32_t index) const
{
    // With three actions, 0 to 2 are valid; -1 and 3 raise EListError.
    if (index < 0 || index >= GetActionCount())
        throw EListError(QStringLiteral("TActionList.GetAction: índice %1 fora da lista").arg(index));
    return FActions[static_cast<size_t>(index)];
}

void TActionList::AddAction(TBasicAction* action)
{
    // Null and repeated actions are ignored, so each action is updated once per pass.
    if (!action || std::find(FActions.begin(), FActions.end(), action) != FActions.end())
        return;
    FActions.push_back(action);
    // Asks to be told when the action is freed; Notification then drops the pointer.
    FreeNotification(action);
}

void TActionList::RemoveAction(TBasicAction* action)
{
    // Only the pointer goes; the action itself is not freed.
    FActions.erase(std::remove(FActions.begin(), FActions.end(), action), FActions.end());
}

void TActionList::UpdateActions()
{
    // An update handler may free actions or lists: only the living go on.
    const auto actions = FActions;
    // Actions added by a handler wait for the next pass.
    for (auto* action : actions)
        if (std::find(FActions.begin(), FActions.end(), action) != FActions.end())
            action->Update();
}

void TActionList::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // A freed action is only a component by now: matched by address.
    if (operation == opRemove)
        std::erase_if(FActions, [component](const TBasicAction* action) { return action == component; });
}

void UpdateAllActions()
{
    // The copy keeps the loop valid when a handler creates or frees lists. Each list is looked up
    // in the registry again before use, and new ones wait for the next call.
    const auto lists = LiveActionLists();
    for (auto* list : lists) {
        const auto& live = LiveActionLists();
        if (std::find(live.begin(), live.end(), list) != live.end())
            list->UpdateActions();
    }
}

// std::function has no comparison of its own, so two handlers are compared by what MethodOf
// extracts from them.
bool SameHandler(const std::function<void(TObject*)>& a, const std::function<void(TObject*)>& b)
{
    // Two empty handlers are the same; an empty and a set one differ.
    if (!a || !b)
        return !a && !b;
    const TMethod ma = MethodOf(a), mb = MethodOf(b);
    // When MethodOf yields no Code the answer is false, even for two copies of one handler.
    return ma.Code && ma == mb;
}
