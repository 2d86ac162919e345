/*
 * Keeps a tree of toolbar and menu items and the views that show it. An item change goes out as a
 * notification, relayed up through embedded groups and links, to the views registered on it; a
 * view adds, drops or repaints its viewers and lays out again. Layout is lazy: changes mark the
 * positions invalid, and ValidatePositions measures the viewers and stores their rectangles before
 * drawing or hit testing uses them. Mouse and keys move one selection per view and open child
 * views, linked parent to child. Executing or cancelling merely records a result in the root
 * view's FDoneActionData.
 */
#include "report/toolbar/ppWKDItem.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/SystemMetrics.h"
#include "report/toolbar/ppWKDCommon.h"
#include "report/toolbar/ppWKDPopup.h"

#include <algorithm>

namespace {

// Relays through embedded groups and link parents stop this deep.
constexpr int ppWKMaxRelayDepth = 10;
// Links the shortcut search follows at most.
constexpr int ppWKMaxShortCutLinkDepth = 25;
// How often the shortcut walk starts over when handlers keep moving items.
constexpr int ppWKMaxShortCutRestarts = 8;
// The deferred-click message: the user-message base plus 256.
constexpr uint32_t WM_PPWK_POSTCLICK = WM_USER + 256;

// GetItem, Insert and Move raise this for an index outside the list.
const QString SIndexOutOfRange = QStringLiteral("Toolbar item index out of range");
// Raised for an item that still has a parent, and also for one that would end up inside its own
// subtree.
const QString SAlreadyInserted = QStringLiteral("Toolbar item already inserted");

// Toolbar size has no meaning without toolbar style, so it is dropped with it. SetOptions and
// RecalcEffectiveOptions both pass through here before they compare, so {wkoToolbarSize} alone
// counts as the empty set and causes no change.
TppWKItemOptions Normalised(TppWKItemOptions options)
{
    if (!options.Contains(wkoToolbarStyle))
        options.Exclude(wkoToolbarSize);
    return options;
}

// The options that alter an item's measured size or place. RecalcEffectiveOptions asks for a
// resize when one of these changed; a change in the others is stored without any signal to the
// views.
const TppWKItemOptions& LayoutOptions()
{
    static const TppWKItemOptions options{wkoDefault,    wkoDropdownArrow, wkoImageAboveCaption, wkoNoRotation,
                                          wkoSameWidth,  wkoToolbarStyle,  wkoToolbarSize};
    return options;
}

// The action's execute handler as copied into an item's OnClick: the copy
// remembers its action, so "OnClick is this action's handler" can be asked
// (a copy kept from an earlier action is a handler of the item's own).
struct TActionHandlerCopy {
    // The callable as taken from the action when the copy was made.
    std::function<void(TObject*)> Handler;
    // Used for comparison alone, so it need not be followed as a pointer; IsHandlerCopyOf matches
    // it against the item's present action.
    const TBasicAction* From = nullptr;
    void operator()(TObject* sender) const { Handler(sender); }
};

// An empty handler stays an empty function. Wrapped in the struct it would test as set, and a
// click would then call an empty function, which throws.
std::function<void(TObject*)> CopyOfHandler(const TBasicAction* action, const std::function<void(TObject*)>& handler)
{
    return handler ? std::function<void(TObject*)>(TActionHandlerCopy{handler, action})
                   : std::function<void(TObject*)>();
}

// target() gives null for an empty function and for one that holds another callable type, so a
// handler set by hand is never mistaken for a copy.
bool IsHandlerCopyOf(const std::function<void(TObject*)>& handler, const TBasicAction* action)
{
    const auto* copy = handler.target<TActionHandlerCopy>();
    return copy && copy->From == action;
}

// The thread's deferred clicks: targets in slots, a hidden window that
// receives one message per posted slot.
class TDeferredClicks {
public:
    // Built at first use and kept until the program ends; what it holds is released earlier,
    // through RemoveLive.
    static TDeferredClicks& Instance()
    {
        static TDeferredClicks instance;
        return instance;
    }

    // Items and viewers both count themselves here, in their constructors, and must pair it with
    // RemoveLive in their destructors.
    void AddLive() { ++FLive; }
    void RemoveLive()
    {
        // With the last item or viewer gone no target can be left, so the hidden window is closed
        // now rather than at the end of the program, when static objects are destroyed.
        if (--FLive == 0) {
            FWindow.reset();
            FSlots.clear();
        }
    }

    // Queues a call for target. The message carries the slot's index and the flag, not the
    // pointer, so a target freed in the meantime can be taken out of its slot before the message
    // arrives.
    void Post(TObject* target, bool flag)
    {
        // The window is made at the first post; a program that never defers a click has none.
        if (!FWindow)
            FWindow = std::make_unique<TMessageWindow>([this](TMessage& m) { Handle(m); });
        // Takes the first free slot. A slot marked by Forget differs from TSlot{} and is passed
        // over, because its message is still on the way: with slots A and B posted and A freed, a
        // post for C goes to index 2, or A's message would run C.
        auto it = std::find(FSlots.begin(), FSlots.end(), TSlot{});
        if (it == FSlots.end())
            it = FSlots.insert(FSlots.end(), TSlot{});
        *it = TSlot{target, false};
        // The index is read after the insert, as a grown vector invalidates earlier iterators;
        // `it` was replaced by the one insert returned.
        PostMessage(FWindow.get(), WM_PPWK_POSTCLICK, flag ? 1 : 0, it - FSlots.begin());
    }

    // A target being freed: its pending slots are marked, never run.
    void Forget(TObject* target)
    {
        // The same target may have been posted more than once, so the search runs through the
        // whole list.
        for (auto& slot : FSlots)
            if (slot.Target == target)
                slot = TSlot{nullptr, true};
    }

    // Runs a posted target that is not an item, with the flag given to Post. While it is empty
    // such a message is used up without effect.
    std::function<void(TObject* viewer, bool execute)> ViewerSelect;

private:
    // One pending call. Null and unmarked means free; null and marked means the target is gone but
    // its message has not come yet.
    struct TSlot {
        TObject* Target = nullptr;
        bool Marked = false;
        friend bool operator==(const TSlot&, const TSlot&) = default;
    };

    // Runs one posted slot. The slot is emptied first and its copy used afterwards, so a handler
    // that posts again finds a consistent list.
    void Handle(TMessage& message)
    {
        if (message.Msg != WM_PPWK_POSTCLICK)
            return;
        // A negative LParam turns into a huge index here and is caught by the range test below.
        const auto index = static_cast<size_t>(message.LParam);
        if (index >= FSlots.size())
            return;
        const TSlot slot = FSlots[index];
        // Frees marked slots as well: their message has now arrived and the index can be given out
        // again.
        FSlots[index] = TSlot{};
        // Trims free slots at the end alone. Those in the middle must stay, since the messages
        // still queued name later slots by index.
        while (!FSlots.empty() && FSlots.back() == TSlot{})
            FSlots.pop_back();
        if (!slot.Target)
            return;
        // An error must not leave the window's message handler, so it goes to the application;
        // without an application object it is dropped.
        try {
            // Items are clicked, which tests Enabled now and not at the time of posting.
            if (auto* item = dynamic_cast<TppWKCustomItem*>(slot.Target))
                item->Click();
            else if (ViewerSelect)
                ViewerSelect(slot.Target, message.WParam != 0);
        } catch (...) {
            if (Application())
                Application()->HandleException(std::current_exception(), slot.Target);
        }
    }

    // Items and viewers alive at the moment.
    int FLive = 0;
    // Position in this list is the LParam of the slot's message, so entries are not moved while
    // messages are pending.
    std::vector<TSlot> FSlots;
    std::unique_ptr<TMessageWindow> FWindow;
};

// To be called from inside a catch block, where current_exception still holds the error. It lets
// the shortcut walk go on after a handler that raised.
void ReportToApplication(TObject* sender)
{
    if (Application())
        Application()->HandleException(std::current_exception(), sender);
}

} // namespace

// ---------------------------------------------------------------------------
// TppWKCustomItem

VELMIRA_CLASS_INFO(TppWKImageChangeLink, table)
{
    (void)table;
}

// Stored names a test that decides whether the value is written: while an action supplies the
// value and the item has not departed from it, the action is enough.
VELMIRA_CLASS_INFO(TppWKCustomItem, table)
{
    table.Property("Action", &TppWKCustomItem::GetAction, &TppWKCustomItem::SetAction);
    table.Property("AutoCheck", &TppWKCustomItem::GetAutoCheck, &TppWKCustomItem::SetAutoCheck)
        .Default(false)
        .Stored(&TppWKCustomItem::IsAutoCheckStored);
    table.Property("Caption", &TppWKCustomItem::GetCaption, &TppWKCustomItem::SetCaption)
        .Stored(&TppWKCustomItem::IsCaptionStored);
    table.Property("Checked", &TppWKCustomItem::GetChecked, &TppWKCustomItem::SetChecked)
        .Default(false)
        .Stored(&TppWKCustomItem::IsCheckedStored);
    table.Property("DisplayMode", &TppWKCustomItem::GetDisplayMode, &TppWKCustomItem::SetDisplayMode)
        .Default(nbdmDefault);
    table.Property("Enabled", &TppWKCustomItem::GetEnabled, &TppWKCustomItem::SetEnabled)
        .Default(true)
        .Stored(&TppWKCustomItem::IsEnabledStored);
    table.Property("GroupIndex", &TppWKCustomItem::GetGroupIndex, &TppWKCustomItem::SetGroupIndex).Default(0);
    table.Property("HelpContext", &TppWKCustomItem::GetHelpContext, &TppWKCustomItem::SetHelpContext)
        .Default(0)
        .Stored(&TppWKCustomItem::IsHelpContextStored);
    table.Property("Hint", &TppWKCustomItem::GetHint, &TppWKCustomItem::SetHint)
        .Stored(&TppWKCustomItem::IsHintStored);
    table.Property("ImageIndex", &TppWKCustomItem::GetImageIndex, &TppWKCustomItem::SetImageIndex)
        .Default(-1)
        .Stored(&TppWKCustomItem::IsImageIndexStored);
    table.Property("Images", &TppWKCustomItem::GetImages, &TppWKCustomItem::SetImages);
    table.Property("InheritOptions", &TppWKCustomItem::GetInheritOptions, &TppWKCustomItem::SetInheritOptions)
        .Default(true);
    table.Property("LinkSubitems", &TppWKCustomItem::GetLinkSubitems, &TppWKCustomItem::SetLinkSubitems);
    table.Property("MaskOptions", &TppWKCustomItem::GetMaskOptions, &TppWKCustomItem::SetMaskOptions)
        .Default(TppWKItemOptions{});
    table.Property("Options", &TppWKCustomItem::GetOptions, &TppWKCustomItem::SetOptions)
        .Default(TppWKItemOptions{});
    table.Property("ShortCut", &TppWKCustomItem::GetShortCut, &TppWKCustomItem::SetShortCut)
        .Default(scNone)
        .Stored(&TppWKCustomItem::IsShortCutStored);
    table.Property("SubMenuImages", &TppWKCustomItem::GetSubMenuImages, &TppWKCustomItem::SetSubMenuImages);
    table.Property("Visible", &TppWKCustomItem::GetVisible, &TppWKCustomItem::SetVisible)
        .Default(true)
        .Stored(&TppWKCustomItem::IsVisibleStored);
    table.Property("OnClick", &TppWKCustomItem::OnClick, &TppWKCustomItem::OnClick)
        .Stored(&TppWKCustomItem::IsOnClickStored);
}

// Starts as an ordinary selectable item that repaints when selection or mouse-over changes;
// separators and control items take styles away again in their own constructors.
TppWKCustomItem::TppWKCustomItem(TComponent* owner)
    : TComponent(owner), FItemStyle{wkisSelectable, wkisRedrawOnSelChange, wkisRedrawOnMouseOverChange}
{
    TDeferredClicks::Instance().AddLive();
}

// Undoes the ties to others before the memory goes: pending clicks, children, parent, links,
// action and image lists. Each step needs the item still whole, as the views it notifies may ask
// about it.
TppWKCustomItem::~TppWKCustomItem()
{
    Destroying();
    TDeferredClicks::Instance().Forget(this);
    // Children go before the item leaves its parent, so their removal is still relayed to the
    // views above.
    Clear();
    // Remove sends wkicDeleting, on which views drop their viewers for this item; a viewer left
    // over would hold a dangling item pointer.
    if (FParent)
        FParent->Remove(this);
    if (FLinkSubitems)
        ListRemoveAndRelease(FLinkSubitems->FLinkParents, this);
    // Items linking here show their own children again, and say so.
    for (auto* linkParent : std::vector(FLinkParents))
        linkParent->SetLinkSubitems(nullptr);
    // The action link refers back to this item and has to go before the rest of it does.
    FActionLink.reset();
    // The list keeps a pointer to the change link, so it is unregistered before the link is freed.
    if (FImages && FImagesChangeLink)
        FImages->UnRegisterChanges(FImagesChangeLink.get());
    if (FSubMenuImages && FSubMenuImagesChangeLink)
        FSubMenuImages->UnRegisterChanges(FSubMenuImagesChangeLink.get());
    FImagesChangeLink.reset();
    FSubMenuImagesChangeLink.reset();
    // Last, since this may close the window of the deferred clicks.
    TDeferredClicks::Instance().RemoveLive();
}

// Raises EWKItemError for an index outside 0 to GetCount() - 1, so it never answers null for a
// missing child.
TppWKCustomItem* TppWKCustomItem::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw EWKItemError(SIndexOutOfRange);
    return FItems[static_cast<size_t>(index)];
}

// Answers -1 for null or for an item that is not a direct child.
int32_t TppWKCustomItem::IndexOf(const TppWKCustomItem* item) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// The first direct child of that name, or -1; deeper levels are not searched.
int32_t TppWKCustomItem::IndexForName(const QString& name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->GetName() == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Climbs from item towards the root. An item contains itself, and null is contained in nothing.
// Insert uses this to refuse cycles.
bool TppWKCustomItem::ContainsItem(const TppWKCustomItem* item) const
{
    for (; item; item = item->FParent)
        if (item == this)
            return true;
    return false;
}

// Puts a parentless item at newIndex, where GetCount() is allowed and appends. The tests come
// before the first change, so a refused insert leaves both items as they were.
void TppWKCustomItem::Insert(int32_t newIndex, TppWKCustomItem* item)
{
    if (item->FParent)
        throw EWKItemError(SAlreadyInserted);
    if (newIndex < 0 || newIndex > GetCount())
        throw EWKItemError(SIndexOutOfRange);
    // An item inside its own subtree would never finish being freed.
    if (item->ContainsItem(this))
        throw EWKItemError(SAlreadyInserted);
    // List and parent pointer are set before anyone is told, because a view looks up the next
    // sibling in this list to place the new viewer.
    FItems.insert(FItems.begin() + newIndex, item);
    item->FParent = this;
    // The bracket makes the views lay out once, after both the insertion and the recalculated
    // options, and not once for each.
    ViewBeginUpdate();
    try {
        NotifyItemChanged(wkicInserted, newIndex, item);
        // A new parent means new inherited options, for the item and for those below it that
        // inherit.
        item->RecalcEffectiveOptions();
    } catch (...) {
        // Views count the begins, so the bracket is closed on an error too. The item stays
        // inserted.
        ViewEndUpdate();
        throw;
    }
    ViewEndUpdate();
}

// Detaches the child without freeing it. It keeps the effective options it had until a later
// Insert works them out anew.
void TppWKCustomItem::Delete(int32_t index)
{
    TppWKCustomItem* item = GetItem(index);
    // Sent while the child is still in the list and has its parent, so listeners can look at both.
    NotifyItemChanged(wkicDeleting, index, item);
    item->FParent = nullptr;
    FItems.erase(FItems.begin() + index);
}

// An item that is not a child here is quietly ignored, which lets destructors call this without
// asking first.
void TppWKCustomItem::Remove(TppWKCustomItem* item)
{
    const int32_t index = IndexOf(item);
    if (index >= 0)
        Delete(index);
}

// newIndex is the place the item has afterwards: in A B C, Move(0, 2) deletes A, leaving B C, and
// inserts at 2, giving B C A. Equal indexes return at once, before any range test.
void TppWKCustomItem::Move(int32_t index, int32_t newIndex)
{
    if (index == newIndex)
        return;
    // Tested against the full count ahead of the Delete; the shorter list then still accepts the
    // index, and the item cannot get lost between the two steps.
    if (newIndex < 0 || newIndex >= GetCount())
        throw EWKItemError(SIndexOutOfRange);
    TppWKCustomItem* item = GetItem(index);
    // Spans removal and insertion, so views do not lay out the state in between.
    ViewBeginUpdate();
    try {
        Delete(index);
        Insert(newIndex, item);
    } catch (...) {
        ViewEndUpdate();
        throw;
    }
    ViewEndUpdate();
}

// Frees the children from the last to the first. The loop ends because a child's destructor takes
// the child out of FItems through its parent.
void TppWKCustomItem::Clear()
{
    while (!FItems.empty())
        delete FItems.back();
}

// Where the children to show come from. A link is followed one step: if A links to B and B to C, A
// shows B's own children.
TppWKCustomItem* TppWKCustomItem::SubitemsSource()
{
    return FLinkSubitems ? FLinkSubitems : this;
}

// --- Streaming

TComponent* TppWKCustomItem::GetParentComponent() const
{
    // A child of a root item names the component that holds the root, if there is one, and not the
    // root itself; SetParentComponent finds the way back through ItemsRoot.
    if (FParent && FParent->FParentComponent)
        return FParent->FParentComponent;
    return FParent;
}

// The old parent is left first, as Insert refuses an item that has one. For a component that is
// neither an item nor a holder of items, the item is left without a parent.
void TppWKCustomItem::SetParentComponent(TComponent* value)
{
    if (FParent)
        FParent->Remove(this);
    if (auto* item = dynamic_cast<TppWKCustomItem*>(value))
        item->Add(this);
    else if (auto* holder = dynamic_cast<IppWKItems*>(value))
        holder->ItemsRoot()->Add(this);
}

void TppWKCustomItem::GetChildren(const TGetChildProc& proc, TComponent* /*root*/)
{
    // Walks a copy, as proc may change the list. These are the item's own children; linked ones
    // belong to their own parent and are not reported here.
    for (auto* item : std::vector(FItems))
        proc(item);
}

// A child not found here is ignored. The order is clamped, so with three children an order of 7
// moves the child to index 2.
void TppWKCustomItem::SetChildOrder(TComponent* child, int32_t order)
{
    const int32_t index = IndexOf(dynamic_cast<TppWKCustomItem*>(child));
    if (index >= 0)
        Move(index, std::clamp(order, 0, GetCount() - 1));
}

void TppWKCustomItem::SetName(const QString& newName)
{
    TComponent::SetName(newName);
    // Told by the parent with index -1; listeners get the item itself.
    if (FParent)
        FParent->NotifyItemChanged(wkicNameChanged, -1, this);
}

// The action may have been read after or before the item's own values. With defaults checked, it
// now fills in what is still at its default and leaves the loaded values alone.
void TppWKCustomItem::Loaded()
{
    TComponent::Loaded();
    if (FActionLink)
        ActionChange(FActionLink->GetAction(), true);
}

// --- Notifications

void TppWKCustomItem::RegisterNotification(IppWKItemNotify* proc)
{
    // A listener registered twice keeps one entry with a count: it is called once per change and
    // stays until it has been unregistered twice.
    for (auto& entry : FNotifyList)
        if (entry.Proc == proc) {
            ++entry.RefCount;
            return;
        }
    FNotifyList.push_back({proc, 1});
}

// An unknown listener is ignored. Relay allows this to be called from within a notification.
void TppWKCustomItem::UnregisterNotification(IppWKItemNotify* proc)
{
    for (auto it = FNotifyList.begin(); it != FNotifyList.end(); ++it)
        if (it->Proc == proc) {
            if (--it->RefCount == 0)
                FNotifyList.erase(it);
            break;
        }
    if (FNotifyList.empty())
        FNotifyList.shrink_to_fit();
}

// Must be paired with ViewEndUpdate, also when an error passes through, because views count the
// depth and do not lay out until it is back at zero.
void TppWKCustomItem::ViewBeginUpdate()
{
    NotifyItemChanged(wkicSubitemsBeginUpdate, -1, nullptr);
}

void TppWKCustomItem::ViewEndUpdate()
{
    NotifyItemChanged(wkicSubitemsEndUpdate, -1, nullptr);
}

// Sends a change with this item as its origin; Relay carries it further.
void TppWKCustomItem::NotifyItemChanged(TppWKItemChangedAction action, int32_t index, TppWKCustomItem* item)
{
    Relay(this, 0, action, index, item);
}

// Tells the views of the parent chain first, then those of groups linking here, then this item's
// own listeners. sender stays the origin, and comparing it with this item tells a listener whether
// the change was relayed.
void TppWKCustomItem::Relay(TppWKCustomItem* sender, int depth, TppWKItemChangedAction action, int32_t index,
                            TppWKCustomItem* item)
{
    // An embedded group's children are shown among the parent's, so the parent's views need to
    // hear of them. The depth limit ends relays that would run in a circle through links.
    if (depth <= ppWKMaxRelayDepth && FItemStyle.Contains(wkisEmbeddedGroup) && FParent)
        FParent->Relay(sender, depth + 1, action, index, item);
    for (auto* linkParent : std::vector(FLinkParents)) {
        // Passes over a link parent that is also the direct parent, and one that is no embedded
        // group: the children of a plain linked submenu appear in its own popup, which listens to
        // the source itself.
        if (linkParent == FParent || depth > ppWKMaxRelayDepth || !linkParent->FItemStyle.Contains(wkisEmbeddedGroup) ||
            !linkParent->FParent)
            continue;
        // When the change began here, the linking group is named as the sender, so a view can
        // match it with the group it shows.
        linkParent->FParent->Relay(sender == this ? linkParent : sender, depth + 1, action, index, item);
    }
    // A callback may unregister itself or others: advance only past the
    // entry just called, and stop when the list got shorter than that.
    size_t i = 0;
    while (i < FNotifyList.size()) {
        IppWKItemNotify* proc = FNotifyList[i].Proc;
        proc->ItemNotification(sender, sender != this, action, index, item);
        if (FNotifyList.size() < i)
            break;
        // If a listener removed itself, the next entry has slid into its place and i must stay: in
        // A B C, when A leaves during its call, B now stands at 0 and is called next.
        if (i < FNotifyList.size() && FNotifyList[i].Proc == proc)
            ++i;
    }
}

// --- Properties

void TppWKCustomItem::SignalChange(bool needResize)
{
    // Passes a change of this item to the parent's listeners, with a new layout or just a repaint.
    // Without a parent there is nobody to tell.
    if (FParent)
        FParent->NotifyItemChanged(needResize ? wkicInvalidateAndResize : wkicInvalidate, FParent->IndexOf(this),
                                   this);
}

// The caption takes part in measuring, so the views lay out again.
void TppWKCustomItem::SetCaption(const QString& value)
{
    if (value == FCaption)
        return;
    FCaption = value;
    SignalChange(true);
}

void TppWKCustomItem::SetDisplayMode(TppWKItemDisplayMode value)
{
    if (value == FDisplayMode)
        return;
    FDisplayMode = value;
    SignalChange(true);
}

void TppWKCustomItem::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    SignalChange(true);
}

// A check mark changes no size, so a repaint is enough. Siblings are cleared after the own state
// is set; they get false, which clears nobody else, so the calls do not go round.
void TppWKCustomItem::SetChecked(bool value)
{
    if (value == FChecked)
        return;
    FChecked = value;
    SignalChange(false);
    if (value)
        UncheckGroupSiblings();
}

// Group 0 means no group. Otherwise the checked item is made the single one among the parent's own
// children with that index; a copy is walked because handlers may change the list.
void TppWKCustomItem::UncheckGroupSiblings()
{
    if (FGroupIndex == 0 || !FParent)
        return;
    for (auto* sibling : std::vector(FParent->FItems))
        if (sibling != this && sibling->FGroupIndex == FGroupIndex)
            sibling->SetChecked(false);
}

void TppWKCustomItem::SetGroupIndex(int32_t value)
{
    if (value == FGroupIndex)
        return;
    FGroupIndex = value;
    // A checked item that joins a group takes the check from the others there.
    if (FChecked)
        UncheckGroupSiblings();
}

void TppWKCustomItem::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    EnabledChanged();
}

void TppWKCustomItem::EnabledChanged()
{
    SignalChange(false);
}

// Just the appearance or loss of an image affects the size: from -1 to 3 asks for a resize, from 3
// to 5 for a repaint.
void TppWKCustomItem::SetImageIndex(int32_t value)
{
    if (value == FImageIndex)
        return;
    const bool imageCameOrWent = (FImageIndex == -1) != (value == -1);
    FImageIndex = value;
    SignalChange(imageCameOrWent);
}

// Shared by the two image properties: field and link are the item's members, and subMenu says
// which pair. Moves the change link from the old list to the new one and answers whether the size
// to reckon with has changed.
bool TppWKCustomItem::AttachImages(TCustomImageList*& field, std::unique_ptr<TppWKImageChangeLink>& link,
                                   TCustomImageList* value, bool subMenu)
{
    // The link knows the size last seen; a list being freed has already let
    // go of it and must not be asked anything.
    const int32_t oldWidth = field && link ? link->FLastWidth : -1;
    const int32_t oldHeight = field && link ? link->FLastHeight : -1;
    if (field && link && link->GetSender() == field)
        field->UnRegisterChanges(link.get());
    // Taking the list away counts as a size change if there was one. The link goes too, since it
    // has nothing left to watch.
    if (!value) {
        link.reset();
        const bool hadList = field != nullptr;
        field = nullptr;
        return hadList;
    }
    field = value;
    // Without an old list the sizes compared are -1, so a first list counts as a change.
    const bool sizeChanged = value->GetWidth() != oldWidth || value->GetHeight() != oldHeight;
    // The link is made once and then moved from list to list. Its callback holds the raw pointer,
    // which is valid as long as the link that owns the callback exists.
    if (!link) {
        link = std::make_unique<TppWKImageChangeLink>();
        TppWKImageChangeLink* raw = link.get();
        link->OnChange = [this, raw, subMenu](TObject*) { ImageListChanged(raw, subMenu); };
    }
    link->FLastWidth = value->GetWidth();
    link->FLastHeight = value->GetHeight();
    value->RegisterChanges(link.get());
    // Lets Notification clear the field when the list is freed first.
    FreeNotification(value);
    return sizeChanged;
}

void TppWKCustomItem::ImageListChanged(TppWKImageChangeLink* link, bool subMenu)
{
    // A link whose list has let go has no sender and reports nothing.
    TCustomImageList* list = link->GetSender();
    if (!list)
        return;
    // The size last seen is kept in the link, because the list itself already has its new size
    // when it reports.
    const bool sizeChanged = list->GetWidth() != link->FLastWidth || list->GetHeight() != link->FLastHeight;
    link->FLastWidth = list->GetWidth();
    link->FLastHeight = list->GetHeight();
    // Submenu images are used by the views below this item, so it tells its own listeners; its own
    // image concerns the views showing the item, which listen to the parent.
    if (subMenu)
        NotifyItemChanged(wkicSubMenuImagesChanged, -1, nullptr);
    else
        SignalChange(sizeChanged);
}

void TppWKCustomItem::SetImages(TCustomImageList* value)
{
    if (value == FImages)
        return;
    SignalChange(AttachImages(FImages, FImagesChangeLink, value, false));
}

void TppWKCustomItem::SetSubMenuImages(TCustomImageList* value)
{
    if (value == FSubMenuImages)
        return;
    // The answer is not needed: open popups lay out again for any new list, whatever its size.
    AttachImages(FSubMenuImages, FSubMenuImagesChangeLink, value, true);
    NotifyItemChanged(wkicSubMenuImagesChanged, -1, nullptr);
}

// Shows another item's children in place of the own ones; null, or the item itself, goes back to
// the own. The target's FLinkParents has to mirror this pointer, since relaying and the target's
// destructor both work from that list.
void TppWKCustomItem::SetLinkSubitems(TppWKCustomItem* value)
{
    if (value == this)
        value = nullptr;
    if (value == FLinkSubitems)
        return;
    if (FLinkSubitems)
        ListRemoveAndRelease(FLinkSubitems->FLinkParents, this);
    FLinkSubitems = value;
    if (value) {
        FreeNotification(value);
        ListAddUnique(value->FLinkParents, this);
    }
    // Views showing this item answer by switching to the new source in
    // TppWKView::ItemNotification.
    NotifyItemChanged(wkicSubitemsChanged, -1, nullptr);
}

void TppWKCustomItem::SetOptions(const TppWKItemOptions& value)
{
    // Compared after normalising, so setting a meaningless combination again does not look like a
    // change.
    const TppWKItemOptions normalised = Normalised(value);
    if (normalised == FOptions)
        return;
    FOptions = normalised;
    RecalcEffectiveOptions();
}

void TppWKCustomItem::SetMaskOptions(const TppWKItemOptions& value)
{
    if (value == FMaskOptions)
        return;
    FMaskOptions = value;
    RecalcEffectiveOptions();
}

void TppWKCustomItem::SetInheritOptions(bool value)
{
    if (value == FInheritOptions)
        return;
    FInheritOptions = value;
    RecalcEffectiveOptions();
}

// Effective options are the parent's, less the mask, plus the own. With the parent at
// {wkoSameWidth, wkoNoRotation}, the mask {wkoNoRotation} and own options {wkoToolbarStyle}, the
// result is {wkoSameWidth, wkoToolbarStyle}. Own options are added last, so the mask cannot take
// them away.
void TppWKCustomItem::RecalcEffectiveOptions()
{
    TppWKItemOptions inherited;
    if (FInheritOptions && FParent) {
        inherited = FParent->FEffectiveOptions;
        // The default entry is one item's mark; inherited, it would make the whole submenu below
        // it default and bold.
        inherited.Exclude(wkoDefault);
    }
    const TppWKItemOptions effective = Normalised((inherited - FMaskOptions) + FOptions);
    // Nothing new here means nothing new for the children, so the recursion stops.
    if (effective == FEffectiveOptions)
        return;
    // The options that are in one set and not in the other, whether added or lost.
    const TppWKItemOptions changed = (effective - FEffectiveOptions) + (FEffectiveOptions - effective);
    FEffectiveOptions = effective;
    // The product of two sets is what they share: a signal goes out if at least one changed option
    // matters to the layout.
    if (!(changed * LayoutOptions()).Empty())
        SignalChange(true);
    // Children read this item's FEffectiveOptions, so they come after the new value is stored.
    for (auto* child : std::vector(FItems))
        if (child->FInheritOptions)
            child->RecalcEffectiveOptions();
}

// --- Virtual operations

void TppWKCustomItem::DoPopup(TppWKCustomItem* sender, bool fromLink)
{
    // Called before the popup shows, so the handler can still fill or change the children.
    // fromLink is true when this item merely lends its children to sender.
    if (OnPopup)
        OnPopup(sender, fromLink);
    // A submenu's click handler runs as it opens. A combo is left out, as its button part has a
    // click of its own.
    if (!FItemStyle.Contains(wkisCombo))
        Click();
}

TppWKView* TppWKCustomItem::GetChevronParentView()
{
    return nullptr;
}

// An ordinary viewer fits in any view; a class whose viewer depends on the view's orientation
// answers otherwise, and ComputeLayout then makes a new one.
bool TppWKCustomItem::ViewerNeedsRecreate(TppWKItemViewer* /*viewer*/)
{
    return false;
}

std::unique_ptr<TppWKItemViewer> TppWKCustomItem::CreateItemViewer(TppWKView* view, int32_t groupLevel)
{
    return std::make_unique<TppWKItemViewer>(view, this, groupLevel);
}

// Order of preference: a handler of the item's own, then the action, then OnClick. An item whose
// OnClick is just the action's handler goes through the action, so the action's own execution is
// not bypassed.
void TppWKCustomItem::Click()
{
    if (!FEnabled)
        return;
    TBasicAction* action = GetAction();
    // Toggled before any handler runs, so the handler sees the new state. When the auto-check is
    // linked to the action, the item leaves the toggling out.
    if (FAutoCheck && !(FActionLink && FActionLink->IsAutoCheckLinked()))
        SetChecked(!FChecked);
    if (OnClick && action && !(IsHandlerCopyOf(OnClick, action) || SameHandler(OnClick, action->OnExecute))) {
        OnClick(this);
        return;
    }
    // While a form is being designed the action is not executed.
    if (FActionLink && !GetComponentState().Contains(csDesigning)) {
        FActionLink->Execute();
        return;
    }
    if (OnClick)
        OnClick(this);
}

// Gives the action the chance to bring its state up to date, such as enabled or checked, before
// the item is shown or used.
void TppWKCustomItem::InitiateAction()
{
    if (FActionLink)
        FActionLink->Update();
}

// The click runs from a later message, after the present handler has returned. Freeing the item
// before then cancels it.
void TppWKCustomItem::PostClick()
{
    TDeferredClicks::Instance().Post(this, false);
}

// --- Shortcuts

namespace {

// Depth-first search below item for a child with the shortcut; top is the
// item's child on whose branch the match lies (null for a direct child).
TppWKCustomItem* FindShortCutBelow(TppWKCustomItem* item, TShortCut shortCut, int depth, TppWKCustomItem*& top)
{
    // Children are searched at their source, so shortcuts of linked submenus are found as well.
    TppWKCustomItem* source = item->SubitemsSource();
    // Counts link steps, not levels: the tree itself has an end, but links can lead back to an
    // item above and would search for ever.
    if (source != item && ++depth > ppWKMaxShortCutLinkDepth)
        return nullptr;
    for (int32_t i = 0; i < source->GetCount(); ++i) {
        TppWKCustomItem* child = source->GetItem(i);
        // A child is tested before its own subtree, so the first match in menu order wins.
        if (child->GetShortCut() == shortCut) {
            top = nullptr;
            return child;
        }
        TppWKCustomItem* deeperTop = nullptr;
        // The deeper branch is dropped on purpose: the caller goes down one step at a time and
        // wants its own child. Asked at a bar for File > Open, top is File; asked at File, it is
        // null.
        if (TppWKCustomItem* found = FindShortCutBelow(child, shortCut, depth, deeperTop)) {
            top = child;
            return found;
        }
    }
    return nullptr;
}

} // namespace

// Finds and clicks the item with the message's key. Before that it goes down the path to the match
// as if the user opened the menus, since their handlers and actions decide at that moment what
// exists and is enabled. Answers whether the key was used.
bool TppWKCustomItem::IsShortCut(const TMessage& message)
{
    // Alt comes from the message itself: by the time it is handled the key
    // may have been released.
    const TShortCut shortCut =
        ::ShortCut(static_cast<uint16_t>(message.WParam), KeyDataToShiftState(message.LParam));
    if (shortCut == scNone)
        return false;
    const bool designing = GetComponentState().Contains(csDesigning);
    // Starts anew when a handler moved the match away. The bound of nine rounds ends a walk whose
    // handlers keep doing so.
    for (int restart = 0; restart <= ppWKMaxShortCutRestarts; ++restart) {
        TppWKCustomItem* top = nullptr;
        // A search first, without calling any handler: a key that belongs to nobody here must not
        // set off all the menus' popup events.
        if (!FindShortCutBelow(this, shortCut, 0, top))
            return false;
        TppWKCustomItem* current = this;
        TppWKCustomItem* match = nullptr;
        bool restartWalk = false;
        while (!match) {
            // A disabled item anywhere on the path blocks the shortcut, as its menu could not be
            // opened by hand.
            if (!current->GetEnabled())
                return false;
            TppWKCustomItem* source = current->SubitemsSource();
            // Updates this level's actions, the match or next step included, before their enabled
            // state is looked at.
            if (!designing)
                for (int32_t i = 0; i < source->GetCount(); ++i)
                    source->GetItem(i)->InitiateAction();
            // An embedded group never opens a popup of its own, so it gets no popup event.
            if (!current->FItemStyle.Contains(wkisEmbeddedGroup)) {
                // A raising handler is reported and the walk goes on with what is there.
                try {
                    // The lender of the children hears of it first, then the item that would show
                    // them.
                    if (source != current)
                        source->DoPopup(current, true);
                    current->DoPopup(current, false);
                } catch (...) {
                    ReportToApplication(current);
                }
            }
            TppWKCustomItem* branch = nullptr;
            // Searched again below the present item, because the handlers just called may have
            // added, removed or freed items; pointers from before are not relied on.
            TppWKCustomItem* found = FindShortCutBelow(current, shortCut, 0, branch);
            if (!found) {
                restartWalk = true;
                break;
            }
            // With a branch the walk goes one level down; without one the match is a direct child
            // and the loop ends.
            if (branch)
                current = branch;
            else
                match = found;
        }
        if (restartWalk)
            continue;
        if (!match->GetEnabled())
            return false;
        try {
            // The key counts as used even if the click raised, so nobody else acts on it as well.
            match->Click();
        } catch (...) {
            ReportToApplication(match);
        }
        return true;
    }
    return false;
}

QString TppWKCustomItem::GetShortCutText() const
{
    // Text after a tab in the caption takes the place of the real shortcut: "Open\tCtrl+O" shows
    // "Ctrl+O". DisplayCaption gives the part before the tab.
    const qsizetype tab = FCaption.indexOf(u'\t');
    if (tab >= 0)
        return FCaption.mid(tab + 1);
    return FShortCut != scNone ? ShortCutToText(FShortCut) : QString();
}

// --- Actions

TBasicAction* TppWKCustomItem::GetAction() const
{
    return FActionLink ? FActionLink->GetAction() : nullptr;
}

// Connects the item with an action, or with none for null. Without an action the item keeps the
// values it last took over.
void TppWKCustomItem::SetAction(TBasicAction* value)
{
    if (!value) {
        FActionLink.reset();
        return;
    }
    // The link object is reused when one action replaces another.
    if (!FActionLink)
        FActionLink = std::make_unique<TppWKCustomItemActionLink>(this);
    FActionLink->SetAction(value);
    FActionLink->OnChange = [this](TObject* sender) { DoActionChange(sender); };
    // An action still being loaded has not got all its values, so it fills in defaults instead of
    // overwriting.
    ActionChange(value, value->GetComponentState().Contains(csLoading));
    // A freed action is then taken out by Notification.
    FreeNotification(value);
}

void TppWKCustomItem::DoActionChange(TObject* sender)
{
    // A late report from an action the item no longer uses is ignored.
    if (sender == GetAction())
        ActionChange(sender, false);
}

// Copies the action's properties into the item. With checkDefaults a value is taken over just
// where the item still has its default, so what was set or loaded for the item stays; without it
// the action wins throughout.
void TppWKCustomItem::ActionChange(TObject* sender, bool checkDefaults)
{
    // A plain TBasicAction has no such properties, so nothing is copied from it.
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || !FAutoCheck)
        SetAutoCheck(action->GetAutoCheck());
    if (!checkDefaults || FCaption.isEmpty())
        SetCaption(action->GetCaption());
    if (!checkDefaults || !FChecked)
        SetChecked(action->GetChecked());
    // The default of Enabled is true, so an item explicitly disabled stays disabled.
    if (!checkDefaults || FEnabled)
        SetEnabled(action->GetEnabled());
    if (!checkDefaults || FHelpContext == 0)
        SetHelpContext(action->GetHelpContext());
    if (!checkDefaults || FHint.isEmpty())
        SetHint(action->GetHint());
    if (!checkDefaults || FImageIndex == -1)
        SetImageIndex(action->GetImageIndex());
    if (!checkDefaults || FShortCut == scNone)
        SetShortCut(action->GetShortCut());
    if (!checkDefaults || FVisible)
        SetVisible(action->GetVisible());
    // The copy carries the action with it, by which Click and IsOnExecuteLinked tell it from a
    // handler of the item's own.
    if (!checkDefaults || !OnClick)
        OnClick = CopyOfHandler(action, action->OnExecute);
}

// The tests from here to IsOnClickStored follow one rule: a value is written to the stream unless
// the action link says it still comes from the action.
bool TppWKCustomItem::IsAutoCheckStored() const
{
    return !FActionLink || !FActionLink->IsAutoCheckLinked();
}
bool TppWKCustomItem::IsCaptionStored() const
{
    return !FActionLink || !FActionLink->IsCaptionLinked();
}
bool TppWKCustomItem::IsCheckedStored() const
{
    return !FActionLink || !FActionLink->IsCheckedLinked();
}
bool TppWKCustomItem::IsEnabledStored() const
{
    return !FActionLink || !FActionLink->IsEnabledLinked();
}
bool TppWKCustomItem::IsHelpContextStored() const
{
    return !FActionLink || !FActionLink->IsHelpContextLinked();
}
bool TppWKCustomItem::IsHintStored() const
{
    return !FActionLink || !FActionLink->IsHintLinked();
}
bool TppWKCustomItem::IsImageIndexStored() const
{
    return !FActionLink || !FActionLink->IsImageIndexLinked();
}
bool TppWKCustomItem::IsShortCutStored() const
{
    return !FActionLink || !FActionLink->IsShortCutLinked();
}
bool TppWKCustomItem::IsVisibleStored() const
{
    return !FActionLink || !FActionLink->IsVisibleLinked();
}
bool TppWKCustomItem::IsOnClickStored() const
{
    return !FActionLink || !FActionLink->IsOnExecuteLinked();
}

void TppWKCustomItem::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    // A freed item may have been linking here; it must leave the list that Relay walks.
    if (auto* item = dynamic_cast<TppWKCustomItem*>(component))
        ListRemoveAndRelease(FLinkParents, item);
    // These go through the setters and not straight to the fields, so that change links are undone
    // and views are told.
    if (component == GetAction())
        SetAction(nullptr);
    if (component == FImages)
        SetImages(nullptr);
    if (component == FSubMenuImages)
        SetSubMenuImages(nullptr);
    // The views return to this item's own children.
    if (component == FLinkSubitems)
        SetLinkSubitems(nullptr);
}

// ---------------------------------------------------------------------------

VELMIRA_CLASS_INFO(TppWKRootItem, table)
{
    (void)table;
}

VELMIRA_CLASS_INFO(TppWKSeparatorItem, table)
{
    table.Property("Blank", &TppWKSeparatorItem::GetBlank, &TppWKSeparatorItem::SetBlank).Default(false);
}

// A separator cannot be selected, needs no repaint on hover, and lets a release of the mouse pass
// without executing.
TppWKSeparatorItem::TppWKSeparatorItem(TComponent* owner) : TppWKCustomItem(owner)
{
    FItemStyle -= TppWKItemStyle{wkisSelectable, wkisRedrawOnSelChange, wkisRedrawOnMouseOverChange};
    FItemStyle += TppWKItemStyle{wkisSeparator, wkisClicksTransparent};
}

std::unique_ptr<TppWKItemViewer> TppWKSeparatorItem::CreateItemViewer(TppWKView* view, int32_t groupLevel)
{
    return std::make_unique<TppWKSeparatorItemViewer>(view, this, groupLevel);
}

void TppWKSeparatorItem::SetBlank(bool value)
{
    if (value == FBlank)
        return;
    FBlank = value;
    // A blank separator takes the same room and leaves out its line, so no resize is needed.
    SignalChange(false);
}

VELMIRA_CLASS_INFO(TppWKControlItem, table)
{
    table.Property("Control", &TppWKControlItem::GetControl, &TppWKControlItem::SetControl);
}

// The mouse and the keys belong to the control itself, so the item is neither selectable nor
// clickable.
TppWKControlItem::TppWKControlItem(TComponent* owner) : TppWKCustomItem(owner)
{
    FItemStyle.Exclude(wkisSelectable);
    FItemStyle.Include(wkisClicksTransparent);
}

// The field is set directly, as a new item has no parent to signal yet.
TppWKControlItem::TppWKControlItem(TComponent* owner, TControl* control) : TppWKControlItem(owner)
{
    FControl = control;
    if (control)
        FreeNotification(control);
}

// The item owns its control and frees it, unless told not to or unless the control comes from an
// ancestor form, which frees it itself.
TppWKControlItem::~TppWKControlItem()
{
    if (FControl && !FDontFreeControl && !FControl->GetComponentState().Contains(csAncestor)) {
        TControl* control = FControl;
        // Cleared before the delete, so the removal notice that follows does not match and
        // SetControl is not run on a half-freed item.
        FControl = nullptr;
        delete control;
    }
}

// The previous control is let go, not freed; whoever replaces it takes care of it.
void TppWKControlItem::SetControl(TControl* value)
{
    if (value == FControl)
        return;
    FControl = value;
    if (value)
        FreeNotification(value);
    SignalChange(true);
}

void TppWKControlItem::Notification(TComponent* component, TOperation operation)
{
    TppWKCustomItem::Notification(component, operation);
    // The control was freed by somebody else; without this the destructor would free it again.
    if (operation == opRemove && component == FControl)
        SetControl(nullptr);
}

// ---------------------------------------------------------------------------

VELMIRA_CLASS_INFO(TppWKCustomItemActionLink, table)
{
    (void)table;
}

TppWKCustomItemActionLink::TppWKCustomItemActionLink(TppWKCustomItem* client)
    : TActionLink(client), FClient(client)
{
}

// From here to IsVisibleLinked a property counts as linked when the base class allows it and the
// item's value still equals the action's. Changing a caption by code thus cuts it loose: later
// changes of the action no longer reach it, and it is stored with the item.
bool TppWKCustomItemActionLink::IsAutoCheckLinked()
{
    return TActionLink::IsAutoCheckLinked() && FClient->GetAutoCheck() == CustomAction()->GetAutoCheck();
}
bool TppWKCustomItemActionLink::IsCaptionLinked()
{
    return TActionLink::IsCaptionLinked() && FClient->GetCaption() == CustomAction()->GetCaption();
}
bool TppWKCustomItemActionLink::IsCheckedLinked()
{
    return TActionLink::IsCheckedLinked() && FClient->GetChecked() == CustomAction()->GetChecked();
}
bool TppWKCustomItemActionLink::IsEnabledLinked()
{
    return TActionLink::IsEnabledLinked() && FClient->GetEnabled() == CustomAction()->GetEnabled();
}
bool TppWKCustomItemActionLink::IsHelpContextLinked()
{
    return TActionLink::IsHelpContextLinked() && FClient->GetHelpContext() == CustomAction()->GetHelpContext();
}
bool TppWKCustomItemActionLink::IsHintLinked()
{
    return TActionLink::IsHintLinked() && FClient->GetHint() == CustomAction()->GetHint();
}
bool TppWKCustomItemActionLink::IsImageIndexLinked()
{
    return TActionLink::IsImageIndexLinked() && FClient->GetImageIndex() == CustomAction()->GetImageIndex();
}
bool TppWKCustomItemActionLink::IsShortCutLinked()
{
    return TActionLink::IsShortCutLinked() && FClient->GetShortCut() == CustomAction()->GetShortCut();
}
bool TppWKCustomItemActionLink::IsVisibleLinked()
{
    return TActionLink::IsVisibleLinked() && FClient->GetVisible() == CustomAction()->GetVisible();
}
// Two ways to see that OnClick is the action's: it is a copy made by CopyOfHandler, or it equals
// the action's present handler.
bool TppWKCustomItemActionLink::IsOnExecuteLinked()
{
    return GetAction() &&
           (IsHandlerCopyOf(FClient->OnClick, GetAction()) || SameHandler(FClient->OnClick, GetAction()->OnExecute));
}

// The setters from here on carry a change of the action into the item if the property is linked at
// that moment. Where the views must hear of it the item's setter is used; the others write the
// field.
void TppWKCustomItemActionLink::SetAutoCheck(bool value)
{
    if (IsAutoCheckLinked())
        FClient->FAutoCheck = value;
}
void TppWKCustomItemActionLink::SetCaption(const QString& value)
{
    if (IsCaptionLinked())
        FClient->SetCaption(value);
}
void TppWKCustomItemActionLink::SetChecked(bool value)
{
    if (IsCheckedLinked())
        FClient->SetChecked(value);
}
void TppWKCustomItemActionLink::SetEnabled(bool value)
{
    if (IsEnabledLinked())
        FClient->SetEnabled(value);
}
void TppWKCustomItemActionLink::SetHelpContext(int32_t value)
{
    if (IsHelpContextLinked())
        FClient->FHelpContext = value;
}
void TppWKCustomItemActionLink::SetHint(const QString& value)
{
    if (IsHintLinked())
        FClient->FHint = value;
}
void TppWKCustomItemActionLink::SetImageIndex(int32_t value)
{
    if (IsImageIndexLinked())
        FClient->SetImageIndex(value);
}
void TppWKCustomItemActionLink::SetShortCut(TShortCut value)
{
    if (IsShortCutLinked())
        FClient->FShortCut = value;
}
void TppWKCustomItemActionLink::SetVisible(bool value)
{
    if (IsVisibleLinked())
        FClient->SetVisible(value);
}
void TppWKCustomItemActionLink::SetOnExecute(const std::function<void(TObject*)>& value)
{
    // Wrapped again with the present action, so the next change still recognises it.
    if (IsOnExecuteLinked())
        FClient->OnClick = CopyOfHandler(GetAction(), value);
}

// ---------------------------------------------------------------------------
// Item viewers

namespace {

// These numbers serve as bit positions in FActiveTimers and as offsets for the window's timer ids;
// StopAllTimers covers 0 to 7, so a new one has to stay in that range.
constexpr int ppWKTimerOpen = 0, ppWKTimerClose = 1, ppWKTimerScrollUp = 2, ppWKTimerScrollDown = 3;
// The pause between two scroll steps while the mouse rests on a scroll arrow.
constexpr uint32_t ppWKScrollInterval = 100;
// Edges and arrows of the classic look.
constexpr int32_t ppWKComboArrowWidth = 11;
// The system's menu check-mark cell, which also holds submenu arrows.
int32_t MenuCheckWidth()
{
    return GetSystemMetrics(SM_CXMENUCHECK);
}
int32_t MenuCheckHeight()
{
    return GetSystemMetrics(SM_CYMENUCHECK);
}
// Groups nested deeper than this get no viewers. Links can make groups contain each other, and
// this ends the recursion in InsertItemViewers.
constexpr int32_t ppWKMaxGroupLevel = 10;

bool IsSeparatorItem(const TppWKCustomItem* item)
{
    return item->GetItemStyle().Contains(wkisSeparator);
}

// One canvas that measures text for every view.
TCanvas& MeasureCanvas()
{
    // Made once and kept for good. The font is whatever the last user left, so set it before
    // measuring, as ComputeLayout does.
    static TBitmap* bitmap = [] {
        auto* b = new TBitmap;
        b->SetSize(1, 1);
        return b;
    }();
    return *bitmap->GetCanvas();
}

// The dithered fill of a checked button: button face and highlight pixels
// alternating.
void FillDithered(TCanvas& canvas, const TRect& r)
{
    FillHalftone(canvas, r, clBtnFace, clBtnHighlight);
}

void DrawArrow(TCanvas& canvas, int32_t x, int32_t y, bool down, TColor color)
{
    // Pen and brush are both set, as the polygon's outline and its filling need the same colour.
    // Pointing down the arrow covers 5 by 3 pixels, pointing right 3 by 5; PaintItem centres it
    // with those sizes.
    canvas.GetPen()->SetColor(color);
    canvas.GetBrush()->SetColor(color);
    canvas.GetBrush()->SetStyle(bsSolid);
    if (down)
        canvas.Polygon({{x, y}, {x + 4, y}, {x + 2, y + 2}});
    else
        canvas.Polygon({{x, y}, {x, y + 4}, {x + 2, y + 2}});
}

} // namespace

VELMIRA_CLASS_INFO(TppWKItemViewer, table)
{
    (void)table;
}

// The viewer belongs to the view and keeps plain pointers to view and item, so it must go before
// either of them.
TppWKItemViewer::TppWKItemViewer(TppWKView* view, TppWKCustomItem* item, int32_t groupLevel)
    : FGroupLevel(groupLevel), FItem(item), FView(view)
{
    TDeferredClicks::Instance().AddLive();
}

TppWKItemViewer::~TppWKItemViewer()
{
    // A deferred call for this viewer would otherwise reach freed memory.
    TDeferredClicks::Instance().Forget(this);
    TDeferredClicks::Instance().RemoveLive();
}

int32_t TppWKItemViewer::GetIndex() const
{
    return FView->IndexOf(this);
}

// The click itself is not run here. The item is recorded as the result of the modal loop, so it
// can be clicked once the menus are gone. The answer true lets Execute raise the item's priority.
bool TppWKItemViewer::PerformExecute()
{
    FView->EndModalWithClick(this);
    return true;
}

void TppWKItemViewer::SelectionEntered(TppWKItemViewer* /*oldSelected*/)
{
    if (FItem->OnSelect)
        FItem->OnSelect(FItem, this, true);
}

void TppWKItemViewer::SelectionLeft()
{
    if (FItem->OnSelect)
        FItem->OnSelect(FItem, this, false);
}

QString TppWKItemViewer::DisplayCaption()
{
    const QString& caption = FItem->GetCaption();
    const qsizetype tab = caption.indexOf(u'\t');
    return tab >= 0 ? caption.left(tab) : caption;
}

void TppWKItemViewer::CursorAt(const TPoint& /*point*/, TCursor& /*cursor*/) {}

// True on any toolbar, and in a popup whose item has the option; compare IsToolbarStyle, which
// decides the look and not the size.
bool TppWKItemViewer::UsesToolbarSize()
{
    return FView->IsToolbar() || FItem->GetEffectiveOptions().Contains(wkoToolbarSize);
}

bool TppWKItemViewer::IsToolbarStyle()
{
    return FView->IsToolbar() || FItem->GetEffectiveOptions().Contains(wkoToolbarStyle);
}

// Tells whether a point, relative to the viewer, presses the button instead of opening the
// submenu. A plain item is all button, a plain submenu none. A combo 60 wide on a toolbar is
// button for x below 49 and arrow from there on.
bool TppWKItemViewer::InButtonPart(int32_t x, int32_t /*y*/)
{
    const auto& style = FItem->GetItemStyle();
    if (!style.Contains(wkisCombo))
        return !style.Contains(wkisSubmenu);
    const int32_t arrow = IsToolbarStyle() ? ppWKComboArrowWidth : MenuCheckWidth();
    return x < FBoundsRect.Width() - arrow;
}

void TppWKItemViewer::ProcessKey(uint16_t& /*key*/, TShiftState /*shift*/) {}

void TppWKItemViewer::CaptureLost()
{
    // The pressed look goes with the capture.
    FView->Invalidate(this);
}

void TppWKItemViewer::PointerDown(TShiftState shift, int32_t x, int32_t y, bool& mouseDownOnMenu)
{
    // True for the bar at the root of the menus, where clicks also decide whether the modal loop
    // goes on.
    const bool topLevelBar = !FView->GetParentView() && !FView->IsPopup();
    if (!FItem->GetEnabled()) {
        // On the bar a click on a disabled item ends the menu; within a popup it is ignored and
        // the menu stays open.
        if (topLevelBar)
            FView->EndModal();
        return;
    }
    if (!InButtonPart(x, y)) {
        // Read before opening, because afterwards this viewer is the open one in either case.
        const bool wasOpen = FView->GetOpenViewer() == this;
        FView->OpenChildPopup(false);
        // Pressing the bar's entry of an open menu a second time: the flag makes PointerUp close
        // it on release.
        if (wasOpen && topLevelBar)
            mouseDownOnMenu = true;
        // A double click on a submenu runs its default entry, provided that the popup is open and
        // the item is no combo.
        if (shift.Contains(ssDouble) && !FItem->GetItemStyle().Contains(wkisCombo) && FView->GetOpenViewerView()) {
            TppWKView* child = FView->GetOpenViewerView();
            for (int32_t i = 0; i < child->GetViewerCount(); ++i) {
                TppWKItemViewer* v = child->GetViewer(i);
                TppWKCustomItem* it = v->GetItem();
                // A clipped entry is scrolled out of sight but still part of the menu, so it
                // qualifies too.
                if ((v->FShow || v->FClipped) && it->GetEffectiveOptions().Contains(wkoDefault) &&
                    it->GetItemStyle().Contains(wkisSelectable) && it->GetEnabled() && it->GetVisible()) {
                    // Without priority: the user aimed at the submenu, not at this entry.
                    v->Execute(false);
                    break;
                }
            }
        }
        return;
    }
    // A toolbar button shows as pressed and waits for the release over it, so it captures. A menu
    // row needs no capture, since PointerUp runs it on a release alone.
    if (IsToolbarStyle()) {
        FView->CloseChildPopups();
        FView->SetCapture();
        FView->Invalidate(this);
    }
}

void TppWKItemViewer::PointerMove(int32_t /*x*/, int32_t /*y*/) {}

void TppWKItemViewer::PointerUp(int32_t x, int32_t y, bool mouseWasDownOnMenu)
{
    // Read before CancelCapture clears it.
    const bool wasCaptured = FView->GetCapture();
    FView->CancelCapture();
    const bool topLevelBar = !FView->GetParentView() && !FView->IsPopup();
    // Acts just if the mouse is still over the selected viewer and that is this one; sliding off
    // before the release cancels.
    if (FView->GetMouseOverSelected() && FView->GetSelected() == this && FItem->GetEnabled() &&
        !FItem->GetItemStyle().Contains(wkisClicksTransparent)) {
        if (FItem->GetItemStyle().Contains(wkisSubmenu) && !InButtonPart(x, y)) {
            // The release after the second press on an open menu closes it. After the first press
            // the menu stays open.
            if (mouseWasDownOnMenu && topLevelBar)
                FView->EndModal();
            return;
        }
        // A toolbar button must have been pressed here first; a menu row also runs when the button
        // was pressed elsewhere and dragged to it.
        if (wasCaptured || !IsToolbarStyle()) {
            Execute(true);
            return;
        }
    }
    // A release on the bar that ran nothing ends the menu.
    if (topLevelBar)
        FView->EndModal();
}

void TppWKItemViewer::PointerWheel(int32_t /*wheelDelta*/, int32_t /*x*/, int32_t /*y*/) {}

// Such viewers are to be given a common width by the layout; all three conditions must hold.
bool TppWKItemViewer::SharesWidth()
{
    const auto& options = FItem->GetEffectiveOptions();
    return options.Contains(wkoImageAboveCaption) && options.Contains(wkoSameWidth) && UsesToolbarSize();
}

bool TppWKItemViewer::ShowsCaption()
{
    // With the image above the caption the line of text is kept even when it is empty, so the
    // buttons in a row keep the same height.
    if (FItem->GetEffectiveOptions().Contains(wkoImageAboveCaption))
        return true;
    if (DisplayCaption().isEmpty())
        return false;
    const auto mode = FItem->GetDisplayMode();
    // At toolbar size an image stands for the caption unless the mode asks for the text; without
    // an image the caption has to appear.
    return !UsesToolbarSize() || !ImageShown() || mode == nbdmTextOnly || mode == nbdmImageAndText;
}

int32_t TppWKItemViewer::AccessibleRole()
{
    // A control item comes first, as it is neither button nor menu entry whatever the view.
    if (dynamic_cast<const TppWKControlItem*>(FItem))
        return ROLE_SYSTEM_CLIENT;
    if (FItem->GetItemStyle().Contains(wkisSeparator))
        return ROLE_SYSTEM_SEPARATOR;
    if (FView->IsPopup() || FView->GetStyle().Contains(vsMenuBar))
        return ROLE_SYSTEM_MENUITEM;
    return FItem->GetItemStyle().Contains(wkisSubmenu) ? ROLE_SYSTEM_BUTTONMENU : ROLE_SYSTEM_PUSHBUTTON;
}

bool TppWKItemViewer::AccessibleValue(QString& /*value*/) { return false; }

// The item's own list, or else the nearest submenu list up the chain of views; null if there is
// none.
TCustomImageList* TppWKItemViewer::ImageList() const
{
    if (FItem->GetImages())
        return FItem->GetImages();
    for (const TppWKView* v = FView; v; v = v->GetParentView()) {
        // The source of a link goes before the item that links to it.
        if (v->GetCurParentItem() && v->GetCurParentItem()->GetSubMenuImages())
            return v->GetCurParentItem()->GetSubMenuImages();
        if (v->GetParentItem() && v->GetParentItem()->GetSubMenuImages())
            return v->GetParentItem()->GetSubMenuImages();
    }
    return nullptr;
}

bool TppWKItemViewer::ImageShown()
{
    // Needs an index and a list. MeasureItem and PaintItem rely on this when they use the list
    // without testing it again.
    if (FItem->GetImageIndex() < 0 || !ImageList())
        return false;
    const auto mode = FItem->GetDisplayMode();
    // With nbdmTextOnlyInMenus the image shows in toolbar style and not in menu rows.
    return mode == nbdmDefault || mode == nbdmImageAndText || (IsToolbarStyle() && mode == nbdmTextOnlyInMenus);
}

// Text runs downwards on a vertical toolbar unless the item forbids it or has its caption below
// the image, where it stays level.
bool TppWKItemViewer::Rotated()
{
    const auto& options = FItem->GetEffectiveOptions();
    return FView->GetOrientation() == wkvoVertical && !options.Contains(wkoNoRotation) &&
           !options.Contains(wkoImageAboveCaption);
}

QString TppWKItemViewer::GetHintText()
{
    QString hint = GetShortHint(FItem->GetHint());
    const auto& style = FItem->GetItemStyle();
    // Without a hint of its own the item offers its caption, cleaned of accelerator marks and
    // closing punctuation. A plain submenu that already shows its caption is left out, as the hint
    // would repeat it.
    if (hint.isEmpty() && !FItem->GetEffectiveOptions().Contains(wkoNoAutoHint) &&
        !(style.Contains(wkisSubmenu) && !style.Contains(wkisCombo) && ShowsCaption()))
        hint = TrimHintPunctuation(StripAccelerators(DisplayCaption()));
    // The action may change the text, or refuse the hint altogether.
    if (auto* action = dynamic_cast<TCustomAction*>(FItem->GetAction()); action && !action->DoHint(hint))
        return QString();
    if (Application() && Application()->GetHintShortCuts() && FItem->GetShortCut() != scNone)
        hint = QStringLiteral("%1 (%2)").arg(hint, FItem->GetShortCutText());
    return hint;
}

// The result is relative to the viewer's corner, as InButtonPart expects. Without a window the
// point is taken as the view's own coordinates.
TPoint TppWKItemViewer::ScreenToClient(const TPoint& p) const
{
    TPoint local = FView->GetWindow() ? FView->GetWindow()->ScreenToClient(p) : p;
    return {local.X - FBoundsRect.Left, local.Y - FBoundsRect.Top};
}

void TppWKItemViewer::Execute(bool givePriority)
{
    // Priority is raised just for an execution that took place.
    if (PerformExecute() && givePriority)
        FView->GivePriority(this);
}

// --- The classic look

void TppWKItemViewer::MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height)
{
    // Toolbar buttons and menu rows are measured by separate rules, and both must agree with what
    // PaintItem draws.
    const bool toolbarStyle = IsToolbarStyle();
    TCustomImageList* images = ImageList();
    const bool imageShown = ImageShown();
    const bool rotated = Rotated();
    const auto& options = FItem->GetEffectiveOptions();
    const QString caption = StripAccelerators(DisplayCaption());
    // A fixed sample gives one height for all items, whatever letters their captions have.
    const int32_t textHeight = canvas.TextHeight(QStringLiteral("Wg"));
    if (toolbarStyle) {
        // Text of 40 by 13 with a 16 by 16 image beside it: the width is 6 + 40 + 6 + 17 = 69, the
        // height 6 + 13 = 19, raised to 16 + 6 = 22.
        width = height = 6;
        if (ShowsCaption()) {
            const int32_t textWidth = canvas.TextWidth(caption);
            // Rotated text swaps the roles: its height adds to the width and its length to the
            // height.
            if (rotated) {
                width += textHeight;
                height += textWidth + 6;
            } else {
                height += textHeight;
                width += textWidth + 6;
            }
        }
        if (imageShown) {
            // Image on top: heights add up and the wider of the two decides. With the numbers
            // above, upright text gives 52 by 35.
            if (rotated || options.Contains(wkoImageAboveCaption)) {
                height += images->GetHeight();
                width = std::max(width, images->GetWidth() + 7);
            } else {
                width += images->GetWidth() + 1;
                height = std::max(height, images->GetHeight() + 6);
            }
        }
        // A combo's arrow part always lies at the right, so it adds to the width by the amount of
        // ppWKComboArrowWidth. A simple arrow sits below the text on a vertical view and adds to
        // the height there.
        if (FItem->GetItemStyle().Contains(wkisSubmenu)) {
            if (FItem->GetItemStyle().Contains(wkisCombo))
                width += 11;
            else if (options.Contains(wkoDropdownArrow))
                (FView->GetOrientation() == wkvoVertical ? height : width) += 8;
        }
        return;
    }
    // A menu row: text 40 by 13, no external leading and 16 by 16 images give a height of max(17,
    // 19) = 19 and an image column of 19. The width is 40 + 19 + 6 = 65; a shortcut text of 30
    // adds 30 + 19 - 6 = 43, and the closing 19 makes 127.
    width = canvas.TextWidth(caption);
    height = textHeight + canvas.GetTextMetrics().tmExternalLeading + 4;
    // Without images the column is square, so captions line up with the check mark's cell.
    int32_t imageColumn = height;
    if (images) {
        height = std::max(height, images->GetHeight() + 3);
        // The column grows with the row in the image's proportions. PaintItem works it out the
        // same way from the height it is given; the two must be changed together.
        imageColumn = (images->GetWidth() + 3) * height / (images->GetHeight() + 3);
    }
    width += imageColumn + 6;
    const QString shortCut = FItem->GetShortCutText();
    if (!shortCut.isEmpty())
        width += canvas.TextWidth(shortCut) + height - 6;
    // Room at the right edge for the submenu arrow; the shortcut text ends to the left of it.
    width += height;
}

void TppWKItemViewer::PaintCaption(TCanvas& canvas, const TRect& rect, const QString& caption,
                                   bool useDisabledShadow, uint32_t format)
{
    // Takes the rectangle by value, since the shadowed text is drawn twice and a drawing call may
    // alter it.
    auto draw = [&](TRect r) {
        if (Rotated()) {
            DrawRotatedText(canvas, caption, r, format);
            return;
        }
        DrawText(canvas, caption, r, format);
    };
    // The engraved look: a light copy one pixel down and to the right, then the dark one over it.
    // The other order would cover the dark text. The font colour is put back, as the caller goes
    // on drawing with it.
    if (useDisabledShadow) {
        const TColor saved = canvas.GetFont()->GetColor();
        canvas.GetFont()->SetColor(clBtnHighlight);
        draw(Bounds(rect.Left + 1, rect.Top + 1, rect.Width(), rect.Height()));
        canvas.GetFont()->SetColor(clBtnShadow);
        draw(rect);
        canvas.GetFont()->SetColor(saved);
    } else {
        draw(rect);
    }
}

void TppWKItemViewer::PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool isSelected, bool isPushed,
                                bool useDisabledShadow)
{
    // The canvas comes from DrawItem with its origin at the viewer's corner and with font, text
    // colour and brush chosen; this method depends on them.
    const bool toolbarStyle = IsToolbarStyle();
    // While customizing, disabled items look enabled, because they can be picked and moved all the
    // same.
    const bool showEnabled = FItem->GetEnabled() || FView->GetCustomizing();
    const auto& style = FItem->GetItemStyle();
    const auto& options = FItem->GetEffectiveOptions();
    const bool isSubmenu = style.Contains(wkisSubmenu);
    const bool isCombo = style.Contains(wkisCombo);
    const bool hasArrow = isSubmenu && (isCombo || options.Contains(wkoDropdownArrow));
    const bool vertical = FView->GetOrientation() == wkvoVertical;
    const bool checked = FItem->GetChecked();
    const bool captured = FView->GetCapture();
    TCustomImageList* images = ImageList();
    const bool imageShown = ImageShown();
    TRect r = clientAreaRect;
    const int32_t w = r.Width(), h = r.Height();
    const int32_t textHeight = canvas.TextHeight(QStringLiteral("Wg"));
    TRect imageColumn;

    if (toolbarStyle) {
        TRect buttonPart = r, arrowPart;
        if (hasArrow && isCombo) {
            // With w = 60 the button covers 0 to 49 and the arrow 49 to 58, the same border that
            // InButtonPart uses.
            arrowPart = Rect(w - 2 - 9, 0, w - 2, h);
            buttonPart.Right = w - ppWKComboArrowWidth;
        } else if (hasArrow) {
            arrowPart = vertical ? Rect(0, h - 11, w, h - 3) : Rect(w - 11, 0, w - 3, h);
        }
        // A form being designed shows every button's outline.
        const bool designing = FItem->GetComponentState().Contains(csDesigning);
        // A button at rest is flat; selection, a check or design mode gives it an edge.
        const bool edged = (isSelected && showEnabled) || checked || designing;
        if (isCombo) {
            if (edged) {
                TRect e = buttonPart;
                // Pushed with the capture means the button is held down; pushed without it means
                // the popup is open. So of a combo's two parts just the one concerned looks
                // pressed in.
                DrawEdge(canvas, e, (isPushed && captured) || checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            }
            if ((isSelected && showEnabled) || designing) {
                TRect e = arrowPart;
                DrawEdge(canvas, e, isPushed && !captured ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            }
        } else if (edged) {
            TRect e = r;
            DrawEdge(canvas, e, isPushed || checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        if (hasArrow) {
            // A plain submenu on a vertical toolbar opens sideways, so its arrow points to the
            // right.
            const bool sideways = !isCombo && vertical;
            // Centres the arrow in its part: 3 by 5 pixels sideways, 5 by 3 downwards.
            int32_t ax = arrowPart.Left + (arrowPart.Width() - (sideways ? 3 : 5)) / 2;
            int32_t ay = arrowPart.Top + (arrowPart.Height() - (sideways ? 5 : 3)) / 2;
            if (!isCombo && isPushed) {
                ++ax;
                ++ay;
            }
            if (useDisabledShadow) {
                DrawArrow(canvas, ax + 1, ay + 1, !sideways, clBtnHighlight);
                DrawArrow(canvas, ax, ay, !sideways, clBtnShadow);
            } else {
                DrawArrow(canvas, ax, ay, !sideways, canvas.GetFont()->GetColor());
            }
        }
        // A checked button gets the dithered ground unless it is selected; the fill leaves the
        // edge alone.
        if (checked && !isSelected)
            FillDithered(canvas, Rect(buttonPart.Left + 1, buttonPart.Top + 1, buttonPart.Right - 1,
                                      buttonPart.Bottom - 1));
        r = Rect(buttonPart.Left + 2, buttonPart.Top + 2, buttonPart.Right - 2, buttonPart.Bottom - 2);
        // Keeps the caption and image off the arrow, on whichever side it is.
        if (!isCombo && hasArrow) {
            if (vertical)
                r.Bottom = std::min(r.Bottom, arrowPart.Top);
            else
                r.Right = std::min(r.Right, arrowPart.Left);
        }
        // The contents move one pixel with the pressed edge. A combo moves when its button is
        // held, not when its popup is open.
        if (checked || (isPushed && (!isCombo || captured)))
            r = Bounds(r.Left + 1, r.Top + 1, r.Width(), r.Height());
        if (imageShown) {
            // The image takes its strip from the top here, or from the left below, and the caption
            // gets what remains.
            if (Rotated() || options.Contains(wkoImageAboveCaption)) {
                imageColumn = Rect(r.Left, r.Top, r.Right, r.Top + images->GetHeight() + 2);
                r.Top = imageColumn.Bottom;
            } else {
                imageColumn = Rect(r.Left, r.Top, r.Left + images->GetWidth() + 2, r.Bottom);
                r.Left = imageColumn.Right - 1;
            }
        }
    } else {
        int32_t columnWidth = h;
        // The same proportion as in MeasureItem, with the row's real height.
        if (images)
            columnWidth = (images->GetWidth() + 3) * h / (images->GetHeight() + 3);
        imageColumn = Rect(0, 0, columnWidth, h);
        // The brush holds the highlight colour. The image cell is left out when it has an image or
        // a check, as it gets an edge of its own, and so is the arrow cell of an enabled combo.
        if (isSelected) {
            TRect fill = r;
            if (imageShown || checked)
                fill.Left = imageColumn.Right + 1;
            if (isCombo && FItem->GetEnabled())
                fill.Right -= MenuCheckWidth();
            canvas.FillRect(fill);
        }
        if ((isSelected && showEnabled) || checked) {
            if (imageShown || checked) {
                TRect e = imageColumn;
                DrawEdge(canvas, e, checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
                if (checked && !isSelected)
                    FillDithered(canvas, Rect(e.Left + 1, e.Top + 1, e.Right - 1, e.Bottom - 1));
            }
        }
        // The mark or image moves with the sunken edge.
        if (checked)
            imageColumn = Bounds(imageColumn.Left + 1, imageColumn.Top + 1, imageColumn.Width(), imageColumn.Height());
        r.Left = columnWidth + 3;
    }

    // Text drawn from here on must not paint a ground over the fill below.
    canvas.GetBrush()->SetStyle(bsClear);
    if (ShowsCaption()) {
        TFontStyles fontStyle = canvas.GetFont()->GetStyle();
        // Bold has to match ComputeLayout, which measures default items in bold; the style is put
        // back after the caption.
        if (options.Contains(wkoDefault))
            canvas.GetFont()->SetStyle(fontStyle + TFontStyles{fsBold});
        uint32_t format = DT_SINGLELINE | DT_VCENTER;
        if (toolbarStyle)
            format |= DT_CENTER;
        // Hides the underlines of accelerators until the keyboard is used, if both the system and
        // the view's style want it so.
        if (!KeyboardCuesAlwaysShown() && FView->GetStyle().Contains(vsUseHiddenAccels) &&
            !FView->GetState().Contains(vsShowAccels))
            format |= DT_HIDEPREFIX;
        TRect captionRect = r;
        if (!toolbarStyle) {
            const int32_t leading = canvas.GetTextMetrics().tmExternalLeading;
            // A row exactly as high as its text plus 4 gives up one pixel at the bottom, which
            // changes where the centred text lands.
            if (captionRect.Height() == textHeight + 4)
                --captionRect.Bottom;
            captionRect.Top += leading;
        }
        PaintCaption(canvas, captionRect, DisplayCaption(), useDisabledShadow, format);
        canvas.GetFont()->SetStyle(fontStyle);
    }
    if (!toolbarStyle) {
        const QString shortCut = FItem->GetShortCutText();
        if (!shortCut.isEmpty()) {
            // Right-aligned to the edge that MeasureItem kept free, one row height from the right.
            // DT_NOPREFIX shows an ampersand in it as it is.
            TRect sr = Rect(r.Left, 0, w - h, h);
            PaintCaption(canvas, sr, shortCut, useDisabledShadow, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        }
        if (isSubmenu) {
            // A cell of the check mark's size at the right edge, centred in height.
            const TRect cell = Rect(w - MenuCheckWidth(), (h - MenuCheckHeight()) / 2, w,
                                    (h + MenuCheckHeight()) / 2);
            // A selected combo shows its arrow as a separate pressed cell; otherwise a line
            // divides it from the button part.
            const bool pressedCombo = isCombo && isSelected && FItem->GetEnabled();
            if (pressedCombo) {
                TRect divider = Rect(cell.Left - 1, 0, w, h);
                DrawEdge(canvas, divider, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE);
            } else if (isCombo) {
                TRect divider = Rect(cell.Left - 1, 0, w, h);
                DrawEdge(canvas, divider, isSelected ? BDR_SUNKENOUTER : EDGE_ETCHED, BF_LEFT);
            }
            TColor color = canvas.GetFont()->GetColor();
            int32_t ax = cell.Left + (cell.Width() - 3) / 2, ay = cell.Top + (cell.Height() - 5) / 2;
            // The same engraving as for text: the light arrow is drawn first, and the common call
            // below draws the dark one over it.
            if (useDisabledShadow) {
                DrawArrow(canvas, ax + 1, ay + 1, false, clBtnHighlight);
                color = clBtnShadow;
            } else if (pressedCombo) {
                // The arrow sits on the pressed-in divider cell.
                color = clBtnText;
                ++ax;
                ++ay;
            }
            DrawArrow(canvas, ax, ay, false, color);
        }
    }
    // An image takes precedence over the check mark. A checked item with an image shows its state
    // by the sunken edge.
    if (imageShown) {
        const int32_t ix = imageColumn.Left + (imageColumn.Width() - images->GetWidth()) / 2;
        const int32_t iy = imageColumn.Top + (imageColumn.Height() - images->GetHeight()) / 2;
        images->Draw(canvas, ix, iy, FItem->GetImageIndex(), showEnabled);
    } else if (!toolbarStyle && checked) {
        const int32_t cx = imageColumn.Left + imageColumn.Width() / 2 - 2;
        const int32_t cy = imageColumn.Top + imageColumn.Height() / 2 + 1;
        // Draws points given relative to the centre of the cell, so the shapes below can be read
        // without the position.
        auto polyline = [&](std::initializer_list<TPoint> points, TColor color) {
            std::vector<TPoint> shifted;
            for (const auto& p : points)
                shifted.push_back({cx + p.X, cy + p.Y});
            canvas.GetPen()->SetColor(color);
            canvas.Polyline(shifted);
        };
        // The mark in two strokes: the dark body, then a light contour along its lower side.
        polyline({{-2, -2}, {0, 0}, {4, -4}, {4, -3}, {0, 1}, {-2, -1}, {-2, -2}}, clBtnText);
        polyline({{-3, -2}, {-3, -1}, {0, 2}, {5, -3}, {5, -5}}, clBtnHighlight);
    }
}

VELMIRA_CLASS_INFO(TppWKSeparatorItemViewer, table)
{
    (void)table;
}

void TppWKSeparatorItemViewer::MeasureItem(TCanvas& canvas, int32_t& width, int32_t& height)
{
    if (IsToolbarStyle()) {
        // The same in both directions, so it fits horizontal and vertical bars.
        width = height = 6;
        return;
    }
    // Adds nothing to the menu's width. The height is two thirds of a text line, rounded up: 13
    // gives (26 + 2) / 3 = 9.
    width = 0;
    height = (canvas.TextHeight(QStringLiteral("Wg")) * 2 + 2) / 3;
}

void TppWKSeparatorItemViewer::PaintItem(TCanvas& canvas, const TRect& clientAreaRect, bool /*isSelected*/,
                                         bool /*isPushed*/, bool /*useDisabledShadow*/)
{
    auto* separator = dynamic_cast<TppWKSeparatorItem*>(GetItem());
    if (separator && separator->GetBlank())
        return;
    const TRect& r = clientAreaRect;
    const bool horizontalToolbar = GetView()->IsToolbar() && GetView()->GetOrientation() != wkvoVertical;
    // Set by the layout when the row ends at this separator.
    const bool lineBreak = State & ppWKViewerLineBreak;
    bool verticalLine = horizontalToolbar;
    int32_t inset = horizontalToolbar ? 0 : (GetView()->IsToolbar() ? 0 : 12);
    // At a line break the separator lies between two rows instead of two buttons, so its line
    // turns by a quarter and gets a margin at its ends.
    if (lineBreak) {
        verticalLine = !verticalLine;
        inset = horizontalToolbar ? (GetView()->GetOrientation() == wkvoFloating ? 1 : 4) : 4;
    }
    TRect line;
    if (verticalLine) {
        // Centres a strip two pixels wide: with a width of 6 it runs from 2 to 4, and the etched
        // edge uses both pixels.
        const int32_t left = r.Width() / 2 - 1;
        line = Rect(left, r.Top + inset, left + 2, r.Bottom - inset);
        DrawEdge(canvas, line, EDGE_ETCHED, BF_LEFT);
    } else {
        const int32_t top = r.Height() / 2 - 1;
        line = Rect(r.Left + inset, top, r.Right - inset, top + 2);
        DrawEdge(canvas, line, EDGE_ETCHED, BF_TOP);
    }
}

// ---------------------------------------------------------------------------
// Views

TFont* ppWKMenuFont()
{
    // Built at the first call and shared by the views from then on; it must not be changed or
    // freed by a user.
    static TFont* font = [] {
        auto* f = new TFont;
        f->SetData(SystemMenuFont());
        return f;
    }();
    return font;
}

bool& TppWKView::LastPositionValid()
{
    // One flag for all views together. CancelCapture clears it, so the next mouse message counts
    // as a move even at the same place.
    static bool valid = false;
    return valid;
}

VELMIRA_CLASS_INFO(TppWKView, table)
{
    (void)table;
}

TppWKView::TppWKView(TComponent* owner, TppWKView* parentView, TppWKCustomItem* parentItem, TWinControl* window,
                     bool isToolbar, bool customizing, bool usePriorityList)
    : TComponent(owner), FBackgroundColor(clDefault), FCustomizing(customizing), FIsPopup(!isToolbar),
      FIsToolbar(isToolbar), FParentView(parentView), FParentItem(parentItem), FUsePriorityList(usePriorityList),
      FWindow(window)
{
    if (parentItem) {
        // The view listens to the item itself even if a link supplies the children, or it would
        // not learn of a new link.
        parentItem->RegisterNotification(this);
        FreeNotification(parentItem);
    }
    // Chooses the source of the children and builds the viewers.
    SetCurParentItem(parentItem ? parentItem->SubitemsSource() : nullptr);
}

TppWKView::~TppWKView()
{
    // Popups close first because their views point to this one as their parent.
    Destroying();
    CloseChildPopups();
    if (FParentView && FParentView->IsToolbar()) {
        // Going from one popup to the next on a bar happens without animation; the bar's entry is
        // repainted as it stops being pushed.
        FParentView->Include(vsNoAnimation);
        if (FParentView->FOpenViewer)
            FParentView->Invalidate(FParentView->FOpenViewer);
    }
    if (FCurParentItem)
        FCurParentItem->UnregisterNotification(this);
    // When both are the same item the view registered once, so it must unregister once.
    if (FParentItem && FParentItem != FCurParentItem)
        FParentItem->UnregisterNotification(this);
    // The priority list and the selection point into FViewers, so they are emptied before the
    // viewers are freed.
    FPriorityList.clear();
    FSelected = nullptr;
    FViewers.clear();
}

// Changes the item whose children are shown and rebuilds all viewers. The registration on
// FParentItem stays throughout; that on a separate source moves along.
void TppWKView::SetCurParentItem(TppWKCustomItem* value)
{
    if (value == FCurParentItem)
        return;
    CloseChildPopups();
    if (FCurParentItem && FCurParentItem != FParentItem)
        FCurParentItem->UnregisterNotification(this);
    FCurParentItem = value;
    if (value && value != FParentItem) {
        value->RegisterNotification(this);
        FreeNotification(value);
    }
    RecreateAllViewers();
    // Lets the actions bring the new items up to date before they are drawn.
    if (!GetComponentState().Contains(csDesigning))
        for (auto& viewer : FViewers)
            viewer->GetItem()->InitiateAction();
}

void TppWKView::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    // The shown item itself is being freed. There is no unregistering from it, and all that refers
    // to viewers is cleared before they go.
    if (component == FParentItem) {
        FParentItem = nullptr;
        if (FCurParentItem == component)
            FCurParentItem = nullptr;
        FSelected = nullptr;
        FOpenViewer = nullptr;
        FPriorityList.clear();
        FViewers.clear();
        // An empty popup has no purpose, so the parent view closes it.
        if (FParentView)
            FParentView->CloseChildPopups();
    } else if (component == FCurParentItem) {
        // Just the linked source is gone. The pointer is cleared first, so the rebuild finds no
        // children to show.
        FCurParentItem = nullptr;
        RecreateAllViewers();
    } else if (component == FChevronParentView) {
        FChevronParentView = nullptr;
    } else if (FOpenViewerWindow && component == static_cast<TComponent*>(FOpenViewerWindow)) {
        // The popup window was freed; its three fields go together, since FOpenViewer alone would
        // make the entry look pushed.
        FOpenViewerWindow = nullptr;
        FOpenViewerView = nullptr;
        FOpenViewer = nullptr;
    }
}

void TppWKView::SetChevronParentView(TppWKView* value)
{
    FChevronParentView = value;
    if (value)
        FreeNotification(value);
}

void TppWKView::SetIsToolbar(bool value)
{
    // The two flags are opposites and must be changed together.
    FIsToolbar = value;
    FIsPopup = !value;
}

// Like the three setters after it, this marks the layout as stale; the work is done at the next
// ValidatePositions, so several changes in a row cost one layout.
void TppWKView::SetChevronOffset(int32_t value)
{
    if (value != FChevronOffset) {
        FChevronOffset = value;
        InvalidatePositions();
    }
}

void TppWKView::SetChevronSize(int32_t value)
{
    if (value != FChevronSize) {
        FChevronSize = value;
        InvalidatePositions();
    }
}

void TppWKView::SetWrapOffset(int32_t value)
{
    if (value != FWrapOffset) {
        FWrapOffset = value;
        InvalidatePositions();
    }
}

void TppWKView::SetOrientation(TppWKViewOrientation value)
{
    if (value != FOrientation) {
        FOrientation = value;
        InvalidatePositions();
    }
}

void TppWKView::SetCustomizing(bool value)
{
    if (value != FCustomizing) {
        FCustomizing = value;
        // A rebuild is needed, not just a layout: while customizing, an embedded group stands as
        // one viewer, otherwise its children stand with it.
        RecreateAllViewers();
    }
}

void TppWKView::SetUsePriorityList(bool value)
{
    if (value != FUsePriorityList) {
        // The list is filled as viewers are inserted, so turning it on takes a rebuild.
        FUsePriorityList = value;
        RecreateAllViewers();
    }
}

void TppWKView::SetStyle(const TppWKViewStyle& value)
{
    FStyle = value;
    if (FWindow)
        FWindow->Invalidate();
}

// --- Viewers

TppWKItemViewer* TppWKView::Find(TppWKCustomItem* item) const
{
    // Answers the first viewer of the item and raises if there is none, so the result needs no
    // test for null.
    for (const auto& viewer : FViewers)
        if (viewer->GetItem() == item)
            return viewer.get();
    throw EWKItemError(QStringLiteral("An item viewer associated the specified item could not be found"));
}

int32_t TppWKView::IndexOf(const TppWKItemViewer* viewer) const
{
    // Null has index -1, which callers use to start before the first viewer.
    if (!viewer)
        return -1;
    for (size_t i = 0; i < FViewers.size(); ++i)
        if (FViewers[i].get() == viewer)
            return static_cast<int32_t>(i);
    return -1;
}

TppWKItemViewer* TppWKView::ViewerFromPoint(const TPoint& p)
{
    // Hit testing with old rectangles could answer the wrong viewer.
    ValidatePositions();
    for (auto& viewer : FViewers)
        if (viewer->FShow && viewer->FBoundsRect.Contains(p.X, p.Y))
            return viewer.get();
    return nullptr;
}

bool TppWKView::ContainsView(const TppWKView* view) const
{
    // Follows the open popups downwards; the view counts as containing itself.
    for (const TppWKView* v = this; v; v = v->FOpenViewerView)
        if (v == view)
            return true;
    return false;
}

void TppWKView::GetOffEdgeControlList(std::vector<TControl*>& list) const
{
    // Adds the windowed controls that did not fit on the bar. The list is not cleared, so results
    // of several views can be gathered.
    for (const auto& viewer : FViewers)
        if (viewer->FOffEdge)
            if (auto* controlItem = dynamic_cast<TppWKControlItem*>(viewer->GetItem()))
                if (controlItem->GetControl() && dynamic_cast<TWinControl*>(controlItem->GetControl()))
                    list.push_back(controlItem->GetControl());
}

// Makes the viewer of an item at index and, for an embedded group, those of its children right
// behind it. A group's children follow it in FViewers with a level one higher; removal and
// insertion both find a group's extent by that.
void TppWKView::InsertItemViewers(size_t index, TppWKCustomItem* item, int32_t groupLevel, bool addToPriorityList,
                                  bool atFront)
{
    if (groupLevel > ppWKMaxGroupLevel)
        return;
    auto viewer = item->CreateItemViewer(this, groupLevel);
    TppWKItemViewer* raw = viewer.get();
    FViewers.insert(FViewers.begin() + static_cast<std::ptrdiff_t>(index), std::move(viewer));
    if (addToPriorityList && FUsePriorityList) {
        // At the front means the last to be pushed off the edge; newly added items can ask for
        // that place.
        if (atFront)
            FPriorityList.insert(FPriorityList.begin(), raw);
        else
            FPriorityList.push_back(raw);
    }
    if (!FCustomizing && item->GetItemStyle().Contains(wkisEmbeddedGroup)) {
        TppWKCustomItem* source = item->SubitemsSource();
        for (int32_t i = 0; i < source->GetCount(); ++i) {
            // The end of the group is looked up for each child, because a nested group brings
            // several viewers. With a group at 3, whose first child is itself a group of two and
            // takes 4 to 6, the next child goes to 7.
            size_t at = index + 1;
            while (at < FViewers.size() && FViewers[at]->FGroupLevel > groupLevel)
                ++at;
            InsertItemViewers(at, source->GetItem(i), groupLevel + 1, addToPriorityList, false);
        }
    }
}

void TppWKView::ItemInserted(TppWKCustomItem* sender, TppWKCustomItem* item)
{
    // Items read from a stream are not new to the user and go to the end of the priorities.
    const bool front = FNewViewersGetHighestPriority && !item->GetComponentState().Contains(csLoading);
    // Looks for the place among the viewers from begin to end at one level. The level must match
    // too, since the same item may also be shown deeper down through a link.
    auto insertAt = [&](size_t begin, size_t end, int32_t level, TppWKCustomItem* parent) {
        // Before the viewer of the item's next sibling at this level, else
        // at the end of the group.
        const int32_t next = parent->IndexOf(item) + 1;
        // Null for the last child; no viewer has a null item, so the search then falls through to
        // end.
        TppWKCustomItem* sibling = next < parent->GetCount() ? parent->GetItem(next) : nullptr;
        size_t at = end;
        for (size_t i = begin; i < end; ++i)
            if (FViewers[i]->FGroupLevel == level && FViewers[i]->GetItem() == sibling) {
                at = i;
                break;
            }
        InsertItemViewers(at, item, level, true, front);
    };
    if (sender == FCurParentItem) {
        // The viewers of leading and trailing groups and of the chevron are not the item's
        // children, so the range leaves them out.
        insertAt(static_cast<size_t>(FInternalViewersAtFront), FViewers.size() - static_cast<size_t>(FInternalViewersAtEnd),
                 0, FCurParentItem);
        return;
    }
    // Relayed from an embedded group: every place that shows the group.
    for (size_t g = 0; g < FViewers.size(); ++g) {
        // Only embedded groups show children in place, and only those of
        // their subitems' source (a linked group not its own); a submenu
        // linked to the sender shows them in its own popup. A change
        // relayed through a link names the linking group as its sender.
        TppWKCustomItem* group = FViewers[g]->GetItem();
        if (!group->GetItemStyle().Contains(wkisEmbeddedGroup) || item->GetParent() != group->SubitemsSource() ||
            (group != sender && group->SubitemsSource() != sender))
            continue;
        const int32_t level = FViewers[g]->FGroupLevel + 1;
        // The group reaches up to the first viewer that is not deeper than the group itself.
        size_t end = g + 1;
        while (end < FViewers.size() && FViewers[end]->FGroupLevel >= level)
            ++end;
        bool shown = false;
        // One insertion can arrive by several relay paths; a place that already shows the item is
        // skipped.
        for (size_t i = g + 1; i < end; ++i)
            if (FViewers[i]->GetItem() == item && FViewers[i]->FGroupLevel == level)
                shown = true;
        if (!shown && !FCustomizing)
            insertAt(g + 1, end, level, group->SubitemsSource());
    }
}

// Selection, open popup and priority list are cleared of the viewer before it is freed, as they
// hold plain pointers to it.
void TppWKView::RemoveViewer(size_t index)
{
    TppWKItemViewer* viewer = FViewers[index].get();
    if (viewer == FSelected)
        Select(nullptr, false);
    if (viewer == FOpenViewer)
        CloseChildPopups();
    FPriorityList.erase(std::remove(FPriorityList.begin(), FPriorityList.end(), viewer), FPriorityList.end());
    FViewers.erase(FViewers.begin() + static_cast<std::ptrdiff_t>(index));
}

void TppWKView::RemoveItemViewers(TppWKCustomItem* item)
{
    // An item can be shown at several places through links, so the whole list is searched. i does
    // not advance after a removal, because the next viewer has moved into its place.
    for (size_t i = 0; i < FViewers.size();) {
        if (FViewers[i]->GetItem() != item) {
            ++i;
            continue;
        }
        const int32_t level = FViewers[i]->FGroupLevel;
        size_t end = i + 1;
        while (end < FViewers.size() && FViewers[end]->FGroupLevel > level)
            ++end;
        // From the back to the front, children before their group: with i = 2 and end = 5 it
        // removes 4, 3 and 2, and the indexes still to come stay valid.
        while (end-- > i)
            RemoveViewer(end);
    }
}

// Makes the viewer anew with the same item, level and index; children of a group stay where they
// are.
void TppWKView::ReplaceViewer(size_t index)
{
    TppWKItemViewer* old = FViewers[index].get();
    // Made first, so if creation raises, the old viewer is still in place.
    auto fresh = old->GetItem()->CreateItemViewer(this, old->FGroupLevel);
    if (old == FSelected)
        Select(nullptr, false);
    if (old == FOpenViewer)
        CloseChildPopups();
    // The new viewer inherits the place in the priorities.
    std::replace(FPriorityList.begin(), FPriorityList.end(), old, fresh.get());
    FViewers[index] = std::move(fresh);
}

void TppWKView::RecreateItemViewers(TppWKCustomItem* item)
{
    InvalidatePositions();
    for (size_t i = 0; i < FViewers.size(); ++i)
        if (FViewers[i]->GetItem() == item)
            ReplaceViewer(i);
}

// Builds the list from nothing, in the order leading group, own children, trailing group, chevron.
// Just the own children enter the priority list; the others are counted in the two
// FInternalViewers fields, by which ItemInserted and the chevron popup find the own part.
void TppWKView::RecreateAllViewers()
{
    CloseChildPopups();
    // The selection must go while its viewer still exists, since it is told that it is left.
    Select(nullptr, false);
    InvalidatePositions();
    FPriorityList.clear();
    FViewers.clear();
    FInternalViewersAtFront = FInternalViewersAtEnd = 0;
    if (TppWKCustomItem* leading = FindLeadingGroupItem()) {
        for (int32_t i = 0; i < leading->GetCount(); ++i)
            InsertItemViewers(FViewers.size(), leading->GetItem(i), 0, false, false);
        FInternalViewersAtFront = static_cast<int32_t>(FViewers.size());
    }
    if (FCurParentItem)
        for (int32_t i = 0; i < FCurParentItem->GetCount(); ++i)
            InsertItemViewers(FViewers.size(), FCurParentItem->GetItem(i), 0, true, false);
    const size_t beforeEnd = FViewers.size();
    if (TppWKCustomItem* trailing = FindTrailingGroupItem())
        for (int32_t i = 0; i < trailing->GetCount(); ++i)
            InsertItemViewers(FViewers.size(), trailing->GetItem(i), 0, false, false);
    if (TppWKCustomItem* chevron = FindChevronItem())
        InsertItemViewers(FViewers.size(), chevron, 0, false, false);
    FInternalViewersAtEnd = static_cast<int32_t>(FViewers.size() - beforeEnd);
}

// The view's answer to a change in the items. Cases that break end in a layout; those that return
// need none or put it off.
void TppWKView::ItemNotification(TppWKCustomItem* sender, bool relayed, TppWKItemChangedAction action,
                                 int32_t /*index*/, TppWKCustomItem* item)
{
    // A new link of the shown item: the view follows it (or the item's own
    // children again), whether or not it followed a link before.
    if (sender == FParentItem && !relayed && action == wkicSubitemsChanged) {
        TppWKCustomItem* source = FParentItem->SubitemsSource();
        // The link changed but the source is the same as before; SetCurParentItem would do nothing
        // then, so the rebuild is done here.
        if (source == FCurParentItem)
            RecreateAllViewers();
        else
            SetCurParentItem(source);
        TryValidatePositions();
        return;
    }
    if (sender == FParentItem && FParentItem != FCurParentItem && !relayed) {
        // The shown item only tells of a new link or new submenu images.
        if (action == wkicSubMenuImagesChanged)
            RelayoutOpenViews();
        return;
    }
    switch (action) {
    case wkicInserted:
        ItemInserted(sender, item);
        InvalidatePositions();
        break;
    case wkicDeleting:
        // Needs the item still alive, which holds because the notice comes before the removal.
        RemoveItemViewers(item);
        break;
    case wkicSubitemsChanged:
        RecreateAllViewers();
        break;
    case wkicSubitemsBeginUpdate:
        BeginUpdate();
        // Returns before any layout; the closing notice brings it.
        return;
    case wkicSubitemsEndUpdate:
        EndUpdate();
        return;
    case wkicInvalidate:
        // More than one viewer can show the item.
        for (auto& viewer : FViewers)
            if (viewer->GetItem() == item)
                Invalidate(viewer.get());
        return;
    case wkicInvalidateAndResize:
        InvalidatePositions();
        break;
    case wkicRecreateItemViewers:
        RecreateItemViewers(item);
        break;
    case wkicSubMenuImagesChanged:
        RelayoutOpenViews();
        return;
    case wkicNameChanged:
        return;
    }
    TryValidatePositions();
}

// --- Layout

// Open child views draw from the submenu images up their chain too.
void TppWKView::RelayoutOpenViews()
{
    // Starts here and goes down, so a child that takes its images from this view finds them
    // already changed.
    for (TppWKView* v = this; v; v = v->FOpenViewerView) {
        v->InvalidatePositions();
        v->TryValidatePositions();
    }
}

void TppWKView::InvalidatePositions()
{
    // Nothing is computed here. The repaint leads to DrawSubitems, which validates.
    FValidated = false;
    if (FWindow && FWindow->HandleAllocated())
        FWindow->Invalidate();
}

void TppWKView::ValidatePositions()
{
    if (!FValidated) {
        TPoint size;
        UpdatePositions(size);
    }
}

// A layout on request, put off while an update bracket is open or the items or their owner are
// still loading. Drawing and hit testing call ValidatePositions directly, as they cannot wait.
void TppWKView::TryValidatePositions()
{
    if (FUpdating > 0)
        return;
    if ((FParentItem && FParentItem->GetComponentState().Contains(csLoading)) ||
        (FParentItem && FParentItem->GetOwner() && FParentItem->GetOwner()->GetComponentState().Contains(csLoading)))
        return;
    ValidatePositions();
}

void TppWKView::UpdatePositions(TPoint& size)
{
    // An out parameter: what the caller had in it is ignored.
    size = {0, 0};
    RecalculateLayout(size);
}

void TppWKView::BeginUpdate()
{
    ++FUpdating;
}

void TppWKView::EndUpdate()
{
    // An end without a begin is ignored, so the counter cannot go below zero.
    if (FUpdating > 0 && --FUpdating == 0)
        TryValidatePositions();
}

void TppWKView::ComputeMargins(TppWKViewOrientation orientation, TRect& margins)
{
    margins = orientation == wkvoFloating ? Rect(4, 2, 4, 1) : TRect{};
}

TppWKCustomItem* TppWKView::FindChevronItem()
{
    // The plain view has no chevron and no extra groups, here and in the next two methods; callers
    // test for null.
    return nullptr;
}

TppWKCustomItem* TppWKView::FindTrailingGroupItem()
{
    return nullptr;
}

TppWKCustomItem* TppWKView::FindLeadingGroupItem()
{
    return nullptr;
}

TFont* TppWKView::GetFont()
{
    return ppWKMenuFont();
}

void TppWKView::ApplyLayoutSize(int32_t /*width*/, int32_t /*height*/) {}

// Measures the viewers and has the free function ComputeLayout place them, without storing the
// result. With canMoveControls false it is a trial, for instance for another orientation, and
// leaves the viewers as they are.
TppWKLayoutResult TppWKView::ComputeLayout(bool canMoveControls, TppWKViewOrientation orientation,
                                           int32_t wrapOffset, int32_t chevronOffset, int32_t chevronSize,
                                           const TPoint& minTotalSize)
{
    const TppWKViewOrientation savedOrientation = FOrientation;
    // Viewers ask the view for its orientation when they measure, so a trial has to set it for the
    // moment; it is put back at the end.
    FOrientation = orientation;
    TCanvas& canvas = MeasureCanvas();
    // The canvas is shared and may still have another view's font.
    canvas.GetFont()->Assign(GetFont());
    const TFontStyles plainStyle = canvas.GetFont()->GetStyle();
    TppWKCustomItem* chevron = FindChevronItem();
    TppWKView* toolbarView = FChevronParentView;
    // The popup shows what did not fit on the bar, so the bar's layout must be settled first.
    if (toolbarView)
        toolbarView->ValidatePositions();

    std::vector<TppWKLayoutInput> inputs(FViewers.size());
    for (size_t i = 0; i < FViewers.size(); ++i) {
        // A viewer that no longer fits its item here (an edit box in a
        // view that turned vertical) is made anew for the real layout; a
        // trial layout measures one made for the moment.
        if (canMoveControls && FViewers[i]->GetItem()->ViewerNeedsRecreate(FViewers[i].get()))
            ReplaceViewer(i);
        TppWKItemViewer* viewer = FViewers[i].get();
        TppWKCustomItem* item = viewer->GetItem();
        auto& in = inputs[i];
        const auto& style = item->GetItemStyle();
        in.NoLineBreak = style.Contains(wkisNoLineBreak);
        in.RightAlign = style.Contains(wkisRightAlign);
        in.Stretch = style.Contains(wkisStretch);
        in.ToolbarSize = viewer->UsesToolbarSize();
        // The chevron passes on its kind alone and is not measured; its size comes in through the
        // parameters.
        if (item == chevron) {
            in.Kind = lkChevron;
            continue;
        }
        if (auto* controlItem = dynamic_cast<TppWKControlItem*>(item)) {
            in.Kind = lkControl;
            TControl* control = controlItem->GetControl();
            // A control that sits in another window, or is hidden outside of design mode, takes no
            // room here.
            in.Visible = control && control->GetParent() == FWindow &&
                         (control->GetVisible() || control->GetComponentState().Contains(csDesigning));
            if (control) {
                in.Width = control->GetWidth();
                in.Height = control->GetHeight();
            }
            continue;
        }
        if (style.Contains(wkisSeparator))
            in.Kind = lkSeparator;
        else if (style.Contains(wkisEmbeddedGroup))
            in.Kind = lkEmbeddedGroup;
        in.Visible = item->GetVisible();
        if (toolbarView && in.Kind != lkSeparator) {
            // Viewer i of the popup is the bar's viewer i plus its leading ones: with one leading
            // viewer, 3 here is 4 there. It shows just if that one is off the edge.
            const int32_t at = static_cast<int32_t>(i) + toolbarView->FInternalViewersAtFront;
            in.Visible = in.Visible && at < toolbarView->GetViewerCount() && toolbarView->GetViewer(at)->FOffEdge;
        }
        // A hidden item needs no size. An embedded group goes on, whether visible or not.
        if (!in.Visible && in.Kind != lkEmbeddedGroup)
            continue;
        // Default items are painted in bold and have to be measured so, or their captions would be
        // cut.
        canvas.GetFont()->SetStyle(item->GetEffectiveOptions().Contains(wkoDefault) ? plainStyle + TFontStyles{fsBold}
                                                                                    : plainStyle);
        // Lives until the end of this round, so measured stays valid for both calls.
        std::unique_ptr<TppWKItemViewer> temporary;
        TppWKItemViewer* measured = viewer;
        if (item->ViewerNeedsRecreate(viewer)) {
            temporary = item->CreateItemViewer(this, viewer->FGroupLevel);
            measured = temporary.get();
        }
        measured->MeasureItem(canvas, in.Width, in.Height);
        in.SharesWidth = measured->SharesWidth();
    }
    canvas.GetFont()->SetStyle(plainStyle);

    TppWKLayoutParams params;
    params.Orientation = orientation;
    params.IsToolbar = FIsToolbar;
    params.ChevronPopup = toolbarView != nullptr;
    params.Customizing = FCustomizing;
    params.WrapOffset = wrapOffset;
    params.ChevronOffset = chevronOffset;
    params.ChevronSize = chevronSize;
    params.MaxHeight = FMaxHeight;
    params.ScrollOffset = FScrollOffset;
    params.MinTotalSize = minTotalSize;
    ComputeMargins(orientation, params.Margins);
    if (FUsePriorityList)
        for (auto* viewer : FPriorityList)
            params.Priority.push_back(IndexOf(viewer));
    auto result = ::ComputeLayout(inputs, params);
    FOrientation = savedOrientation;
    return result;
}

// The real layout: computes, stores the rectangles and flags in the viewers and moves the embedded
// controls.
void TppWKView::RecalculateLayout(TPoint& size)
{
    auto result = ComputeLayout(true, FOrientation, FWrapOffset, FChevronOffset, FChevronSize, FMinTotalSize);
    // The layout may correct the offset, so Scroll and ScrollSelectedIntoView can ask for more
    // than there is.
    FScrollOffset = result.ScrollOffset;
    FShowUpArrow = result.ShowUpArrow;
    FShowDownArrow = result.ShowDownArrow;
    FBaseSize = result.BaseSize;
    size = result.TotalSize;
    bool changed = false;
    for (size_t i = 0; i < FViewers.size(); ++i) {
        TppWKItemViewer* viewer = FViewers[i].get();
        const auto& rec = result.Records[i];
        if (auto* controlItem = dynamic_cast<TppWKControlItem*>(viewer->GetItem()); controlItem && controlItem->GetControl()) {
            TControl* control = controlItem->GetControl();
            // Compared first, so a control already in place is not moved and redrawn.
            if (rec.Show && control->GetBoundsRect() != rec.R)
                control->SetBoundsRect(rec.R);
            else if (!rec.Show && (rec.OffEdge || rec.Clipped) && FWindow)
                control->SetBounds(FWindow->GetClientWidth(), FWindow->GetClientHeight(), control->GetWidth(),
                                   control->GetHeight());
        }
        const bool lineBreak = viewer->State & ppWKViewerLineBreak;
        // Collected to repaint the window once, and not at all if nothing moved.
        if (viewer->FBoundsRect != rec.R || viewer->FShow != rec.Show || lineBreak != rec.LineBreak)
            changed = true;
        viewer->FBoundsRect = rec.R;
        viewer->FShow = rec.Show;
        viewer->FOffEdge = rec.OffEdge;
        viewer->FClipped = rec.Clipped;
        // Changes the line-break bit alone; State also holds the paint flag.
        viewer->State = static_cast<uint8_t>((viewer->State & ~ppWKViewerLineBreak) |
                                             (rec.LineBreak ? ppWKViewerLineBreak : 0));
    }
    if (result.ChevronActive)
        if (TppWKCustomItem* chevron = FindChevronItem())
            chevron->SetEnabled(result.ChevronHasItems);
    // Set before ApplyLayoutSize, so a ValidatePositions reached from there returns at once
    // instead of starting another layout.
    FValidated = true;
    ApplyLayoutSize(size.X, size.Y);
    if (changed && FWindow && FWindow->HandleAllocated())
        FWindow->Invalidate();
}

// --- Painting

void TppWKView::DrawSubitems(TCanvas& canvas)
{
    ValidatePositions();
    // Normally the selected viewer comes last, so its edge lies over its neighbours. The flag asks
    // for plain order and is good for one drawing.
    const bool inOrder = FState.Contains(vsDrawInOrder);
    for (auto& viewer : FViewers)
        if (inOrder || viewer.get() != FSelected)
            DrawItem(canvas, viewer.get());
    if (!inOrder && FSelected)
        DrawItem(canvas, FSelected);
    FState.Exclude(vsDrawInOrder);
}

void TppWKView::Invalidate(TppWKItemViewer* viewer)
{
    // Without a valid layout the rectangle may be out of date, and InvalidatePositions has asked
    // for a full repaint anyway. Controls paint themselves.
    if (!FValidated || !viewer || !FWindow || !FWindow->HandleAllocated() || !viewer->FShow ||
        viewer->FBoundsRect.IsEmpty() || dynamic_cast<TppWKControlItem*>(viewer->GetItem()))
        return;
    viewer->State |= ppWKViewerPaintOffScreen;
    FWindow->InvalidateRect(viewer->FBoundsRect);
}

void TppWKView::DrawItem(TCanvas& canvas, TppWKItemViewer* viewer)
{
    ValidatePositions();
    // Cleared even if nothing is drawn, as the request has been dealt with.
    viewer->State &= static_cast<uint8_t>(~ppWKViewerPaintOffScreen);
    if (!viewer->FShow || viewer->FBoundsRect.IsEmpty() || dynamic_cast<TppWKControlItem*>(viewer->GetItem()))
        return;
    TppWKCustomItem* item = viewer->GetItem();
    const bool isSelected = viewer == FSelected;
    // Pushed means that its popup is open, or that the button is held with the mouse over it.
    const bool isPushed = isSelected && (viewer == FOpenViewer || (FMouseOverSelected && FCapture));
    const TRect& r = viewer->FBoundsRect;
    // Clip, origin and brush origin change below; the saved state brings them back for the next
    // viewer.
    const int32_t saved = canvas.SaveDC();
    canvas.IntersectClipRect(r);
    if (canvas.GetClipRect().IsEmpty()) {
        canvas.RestoreDC(saved);
        return;
    }
    // The painter can now draw from (0, 0), wherever the viewer lies.
    canvas.OffsetWindowOrg(-r.Left, -r.Top);
    // Keeps an 8 by 8 pattern lined up with the window after the shift: a viewer at 13 gets 13 & 7
    // = 5.
    canvas.SetBrushOrg({r.Left & 7, r.Top & 7});
    const bool menuStyle = !viewer->IsToolbarStyle();
    canvas.GetBrush()->SetStyle(bsSolid);
    // Menu rows fill their ground when selected, for which the painter expects this brush; toolbar
    // buttons leave the ground as it is.
    if (isSelected && menuStyle)
        canvas.GetBrush()->SetColor(FlatMenusOn() ? clMenuHighlight : clHighlight);
    else
        canvas.GetBrush()->SetStyle(bsClear);
    canvas.GetFont()->Assign(GetFont());
    bool useDisabledShadow = false;
    if (item->GetEnabled()) {
        canvas.GetFont()->SetColor(isSelected && menuStyle ? clHighlightText : (menuStyle ? clMenuText : clBtnText));
    } else {
        canvas.GetFont()->SetColor(clGrayText);
        const TColor windowColor = FWindow ? FWindow->GetColor() : clMenu;
        // The engraved look is used on toolbars, and in menus where grey text would not stand out
        // from the window's colour.
        useDisabledShadow = !menuStyle || (isSelected && windowColor == clGrayText) ||
                            (!isSelected && (windowColor == clBtnFace || windowColor == clGrayText));
    }
    viewer->PaintItem(canvas, Rect(0, 0, r.Width(), r.Height()), isSelected, isPushed, useDisabledShadow);
    canvas.RestoreDC(saved);
}

// --- Selection

void TppWKView::Select(TppWKItemViewer* value, bool viaMouse)
{
    // Changes the selection and all that hangs on it: timers, child popups, capture, repaints and
    // accessibility. viaMouse matters, because the mouse opens and closes submenus after a delay
    // while keys act at once.
    TppWKItemViewer* old = FSelected;
    if (value != old) {
        // The user has entered this popup: the parent may have selected another entry on the way,
        // so its selection returns to the entry this popup belongs to, and its timers must not
        // close the popup.
        if (value && FParentView && FParentView->FOpenViewer && FParentView->FSelected != FParentView->FOpenViewer) {
            FParentView->Select(FParentView->FOpenViewer, false);
            FParentView->StopTimer(ppWKTimerClose);
            FParentView->StopTimer(ppWKTimerOpen);
        }
        if (IsModal()) {
            // On a bar, or by keyboard, the old popup closes at once. In a popup moved through by
            // mouse it gets a delay, so a slanted path to the submenu does not lose it.
            if (FIsToolbar || !viaMouse) {
                StopTimer(ppWKTimerClose);
                if (value != FOpenViewer)
                    CloseChildPopups();
            } else if (value && value == FOpenViewer) {
                // Back on the entry whose submenu is open, before the delay
                // ran out: the submenu stays.
                StopTimer(ppWKTimerClose);
            } else if (FOpenViewer && !TimerRunning(ppWKTimerClose)) {
                StartTimer(ppWKTimerClose, static_cast<uint32_t>(MenuShowDelay()));
            }
        }
        // Done while FSelected is still the old viewer, which is the one to be told of the lost
        // capture.
        CancelCapture();
        if (old)
            old->SelectionLeft();
        FSelected = value;
        FSelectedViaMouse = viaMouse;
    }
    bool mouseOver = false;
    if (value && FWindow) {
        const TPoint p = FWindow->ScreenToClient(GetCursorPos());
        // While a button is held, a combo's arrow part does not count as over it.
        mouseOver = FWindow->GetClientRect().Contains(p.X, p.Y) && value->FBoundsRect.Contains(p.X, p.Y) &&
                    (!FCapture || value->InButtonPart(p.X - value->FBoundsRect.Left, p.Y - value->FBoundsRect.Top));
    }
    // The same viewer: just the mouse-over state can differ, and that shows only while a button is
    // held.
    if (value == old) {
        if (mouseOver != FMouseOverSelected) {
            FMouseOverSelected = mouseOver;
            if (FCapture && value && value->GetItem()->GetItemStyle().Contains(wkisRedrawOnMouseOverChange))
                Invalidate(value);
        }
        return;
    }
    FMouseOverSelected = mouseOver;
    if (old && old->GetItem()->GetItemStyle().Contains(wkisRedrawOnSelChange))
        Invalidate(old);
    if (value && value->GetItem()->GetItemStyle().Contains(wkisRedrawOnSelChange))
        Invalidate(value);
    if (value)
        value->SelectionEntered(old);
    NotifyFocusEvent();
    if (!IsModal())
        return;
    // In a popup the submenu opens after the delay, so passing over entries does not open each
    // one. Without viaMouse it waits for a key.
    if (FIsPopup) {
        StopTimer(ppWKTimerOpen);
        if (viaMouse && value && value != FOpenViewer && value->GetItem()->GetItemStyle().Contains(wkisSubmenu))
            StartTimer(ppWKTimerOpen, static_cast<uint32_t>(MenuShowDelay()));
    } else if (value) {
        // On a bar, once a menu has been opened, moving along opens the neighbours right away; the
        // state is kept in vsDropDownMenus.
        if (viaMouse && FOpenViewerView)
            FState.Include(vsDropDownMenus);
        if (FState.Contains(vsDropDownMenus) &&
            (viaMouse || !value->GetItem()->GetItemStyle().Contains(wkisNoAutoOpen)))
            OpenChildPopup(!viaMouse);
    }
}

void TppWKView::NotifyFocusEvent()
{
    // Reports nothing outside the menu loop or for a window not on screen.
    if (!IsModal() || !RootView()->IsModal() || !FWindow || !FWindow->GetVisible())
        return;
    if (FSelected && FSelected->IsAccessible()) {
        // Children are counted from 1 and inaccessible viewers are left out: as the fourth viewer
        // with one such before it, the selection is child 3.
        int32_t child = 1;
        for (int32_t i = 0; i < GetViewerCount() && GetViewer(i) != FSelected; ++i)
            child += GetViewer(i)->IsAccessible() ? 1 : 0;
        NotifyWinEvent(EVENT_OBJECT_FOCUS, FWindow, OBJID_CLIENT, child);
    } else if (FParentView) {
        // With nothing selected here, the focus is where the parent view has it.
        FParentView->NotifyFocusEvent();
    } else {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, FWindow, OBJID_CLIENT, CHILDID_SELF);
    }
}

// Adjusts the selection to the mouse. screenPoint may be null, meaning that the mouse is nowhere
// over the view.
void TppWKView::UpdateSelection(const TPoint* screenPoint, bool allowNewSelection)
{
    ValidatePositions();
    // Inside the menu loop the selection outlasts the mouse, as keys may have made it; outside it
    // follows the mouse.
    TppWKItemViewer* newSelected = IsModal() ? FSelected : nullptr;
    bool inWindow = false;
    TPoint client;
    if (screenPoint && FWindow && FWindow->Showing()) {
        client = FWindow->ScreenToClient(*screenPoint);
        // The window under the point must be this one; a popup lying over it takes the mouse for
        // itself.
        TWinControl* under = FindVCLWindow(*screenPoint);
        inWindow = under == FWindow && FWindow->GetClientRect().Contains(client.X, client.Y);
    }
    if (inWindow) {
        FState.Include(vsMouseInWindow);
        if (FIsPopup)
            newSelected = nullptr;
        if (allowNewSelection || FSelected)
            newSelected = ViewerFromPoint(client);
    } else {
        FState.Exclude(vsMouseInWindow);
        // Leaving a popup drops the selection, except for the entry whose submenu is open, since
        // the mouse is likely on its way there.
        if (FIsPopup && FSelected && FSelected != FOpenViewer)
            newSelected = nullptr;
    }
    // A held button keeps its selection wherever the mouse goes; Select still works out whether it
    // is over it.
    if (FCapture)
        newSelected = FSelected;
    Select(newSelected, true);
    const bool overUp = IsModal() && inWindow && FShowUpArrow && client.Y < ppWKScrollArrowBand;
    const bool overDown = IsModal() && inWindow && FShowDownArrow && FWindow &&
                          client.Y >= FWindow->GetClientHeight() - ppWKScrollArrowBand;
    if (overUp) {
        StopTimer(ppWKTimerScrollDown);
        // Asked first, because starting again with every mouse move would put the next step off
        // each time.
        if (!TimerRunning(ppWKTimerScrollUp))
            StartTimer(ppWKTimerScrollUp, ppWKScrollInterval);
    } else if (overDown) {
        StopTimer(ppWKTimerScrollUp);
        if (!TimerRunning(ppWKTimerScrollDown))
            StartTimer(ppWKTimerScrollDown, ppWKScrollInterval);
    } else {
        StopTimer(ppWKTimerScrollUp);
        StopTimer(ppWKTimerScrollDown);
    }
}

// Walks in a circle from curViewer and comes to it last, so a single selectable viewer is followed
// by itself. Disabled items count, as menus let them be selected.
TppWKItemViewer* TppWKView::NextSelectable(TppWKItemViewer* curViewer, bool goForward)
{
    const int32_t count = GetViewerCount();
    if (count == 0)
        return nullptr;
    int32_t start = IndexOf(curViewer);
    // Without a start the first step must land on an end: with 5 viewers, forwards begins at 4 and
    // tries 0, backwards begins at 0 and tries 4.
    if (start < 0)
        start = goForward ? count - 1 : 0;
    int32_t i = start;
    for (int32_t n = 0; n < count; ++n) {
        // Adding count - 1 steps back by one without a negative remainder.
        i = (i + (goForward ? 1 : count - 1)) % count;
        TppWKItemViewer* v = GetViewer(i);
        TppWKCustomItem* item = v->GetItem();
        if ((v->FShow || v->FClipped) && item->GetVisible() && item->GetItemStyle().Contains(wkisSelectable))
            return v;
    }
    return nullptr;
}

TppWKItemViewer* TppWKView::FirstSelectable()
{
    // The first selectable viewer that does not ask to be passed over. If all of them do, the
    // round comes back to the first and takes that.
    TppWKItemViewer* first = NextSelectable(nullptr, true);
    TppWKItemViewer* v = first;
    while (v && v->GetItem()->GetItemStyle().Contains(wkisDontSelectFirst)) {
        v = NextSelectable(v, true);
        if (v == first)
            return first;
    }
    return v;
}

TppWKItemViewer* TppWKView::NextSelectableWithAccel(TppWKItemViewer* curViewer, QChar key, bool requirePrimaryAccel,
                                                    bool& isOnlyItemWithAccel)
{
    // Finds the next viewer for a typed character. Marked accelerators go before first letters of
    // captions without one, and within each kind enabled items before disabled ones.
    isOnlyItemWithAccel = false;
    const QChar wanted = key.toUpper();
    if (key.isNull())
        return nullptr;
    auto matches = [&](TppWKItemViewer* v, bool primary, bool enabled) {
        TppWKCustomItem* item = v->GetItem();
        if (!(v->FShow || v->FClipped) || !item->GetVisible() || !item->GetItemStyle().Contains(wkisSelectable) ||
            item->GetEnabled() != enabled || !v->ShowsCaption())
            return false;
        const QString caption = v->DisplayCaption();
        const QChar accel = AcceleratorOf(caption);
        if (primary)
            return !accel.isNull() && accel.toUpper() == wanted;
        if (!accel.isNull() || caption.isEmpty() || wanted == u' ')
            return false;
        // Taken after the marks are stripped, and compared in upper case like the accelerator.
        return StripAccelerators(caption).at(0).toUpper() == wanted;
    };
    const int32_t count = GetViewerCount();
    const int32_t start = IndexOf(curViewer);
    for (int pass = 0; pass < (requirePrimaryAccel ? 1 : 2); ++pass)
        for (bool enabled : {true, false}) {
            TppWKItemViewer* found = nullptr;
            int hits = 0;
            // Starts after the current viewer and ends with it, so repeated keys go round among
            // those that share a letter. All are visited, to count the hits.
            for (int32_t n = 1; n <= count; ++n) {
                // With nothing selected, -1 + 1 makes the first one tried viewer 0; count is added
                // to keep the left side from going negative.
                TppWKItemViewer* v = GetViewer(((start < 0 ? -1 : start) + n + count) % count);
                if (!matches(v, pass == 0, enabled))
                    continue;
                if (!found)
                    found = v;
                ++hits;
            }
            if (found) {
                // Tells the caller whether it may execute at once or should just select. For
                // disabled ones it is true regardless of their number.
                isOnlyItemWithAccel = hits == 1 || !enabled;
                return found;
            }
        }
    return nullptr;
}

void TppWKView::ScrollSelectedIntoView()
{
    // A viewer that is not clipped is already in sight.
    if (!FSelected || !FSelected->FClipped)
        return;
    // Scrolls by what hides behind the arrow band: if the band were 12 high and the top at 5, the
    // offset would go down by 7.
    if (FSelected->FBoundsRect.Top <= ppWKScrollArrowBand - 1)
        FScrollOffset -= ppWKScrollArrowBand - FSelected->FBoundsRect.Top;
    else if (FSelected->FBoundsRect.Bottom > FMaxHeight - ppWKScrollArrowBand)
        FScrollOffset += FSelected->FBoundsRect.Bottom - (FMaxHeight - ppWKScrollArrowBand);
    InvalidatePositions();
    ValidatePositions();
}

void TppWKView::Scroll(bool down)
{
    // The smallest overhang among the clipped viewers, so one step uncovers the next one
    // completely: overhangs of 8 and 27 give 8. An overhang is above zero, so 0 can stand for none
    // found.
    int32_t delta = 0;
    for (auto& viewer : FViewers) {
        // Stopping at a separator would show nothing new.
        if (!viewer->FClipped || IsSeparatorItem(viewer->GetItem()))
            continue;
        const TRect& r = viewer->FBoundsRect;
        if (down && r.Bottom > FMaxHeight - ppWKScrollArrowBand) {
            const int32_t d = r.Bottom - (FMaxHeight - ppWKScrollArrowBand);
            delta = delta == 0 ? d : std::min(delta, d);
        } else if (!down && r.Top < ppWKScrollArrowBand) {
            const int32_t d = ppWKScrollArrowBand - r.Top;
            delta = delta == 0 ? d : std::min(delta, d);
        }
    }
    FScrollOffset += down ? delta : -delta;
    InvalidatePositions();
    ValidatePositions();
}

// Opens the submenu of the selected viewer, if it has one and is enabled. Answers whether a popup
// is open afterwards, also when it was open before.
bool TppWKView::OpenChildPopup(bool selectFirstItem)
{
    StopTimer(ppWKTimerClose);
    // A pending delay would open or close again what is decided here.
    StopTimer(ppWKTimerOpen);
    if (FSelected && FSelected != FOpenViewer) {
        CloseChildPopups();
        TppWKCustomItem* item = FSelected->GetItem();
        if (item->GetEnabled() && item->GetItemStyle().Contains(wkisSubmenu))
            item->OpenPopup(this, FSelected, !FIsToolbar, selectFirstItem, false, {0, 0}, wkpaLeft);
    }
    return FOpenViewer != nullptr;
}

void TppWKView::CancelChildPopups()
{
    // Otherwise the bar would open the next menu as soon as the selection moves.
    if (FIsToolbar)
        FState.Exclude(vsDropDownMenus);
    CloseChildPopups();
}

void TppWKView::ExecuteSelected(bool givePriority)
{
    if (FSelected && FSelected->GetItem()->GetEnabled()) {
        TppWKCustomItem* item = FSelected->GetItem();
        // Enter on a plain submenu opens it. A combo goes on to its button part, as that has an
        // action of its own.
        if (!item->GetItemStyle().Contains(wkisCombo) && OpenChildPopup(true))
            return;
        if (item->GetItemStyle().Contains(wkisSelectable)) {
            FSelected->Execute(givePriority);
            return;
        }
    }
    // Nothing to execute, as with no selection or a disabled item: the menu closes.
    EndModal();
}

// Moves a used viewer to the front of the priorities, so it stays on the bar when room gets short.
// The request climbs through the parent views, promoting in each the entry that led here.
void TppWKView::GivePriority(TppWKItemViewer* viewer)
{
    if (FChevronParentView) {
        // Past the toolbar's own viewers there is nothing to promote.
        const int32_t at = IndexOf(viewer) + FChevronParentView->FInternalViewersAtFront;
        if (viewer && at >= 0 && at < FChevronParentView->GetViewerCount())
            FChevronParentView->GivePriority(FChevronParentView->GetViewer(at));
        return;
    }
    if (viewer && FUsePriorityList) {
        const auto it = std::find(FPriorityList.begin(), FPriorityList.end(), viewer);
        // Viewers of the inner groups are not in the list and are left alone.
        if (it != FPriorityList.end()) {
            FPriorityList.erase(it);
            FPriorityList.insert(FPriorityList.begin(), viewer);
        }
        // A viewer already on the bar needs no new layout for its higher rank.
        if (!FValidated || viewer->FOffEdge) {
            InvalidatePositions();
            ValidatePositions();
        }
    }
    if (FParentView)
        FParentView->GivePriority(FParentView->FOpenViewer);
}

// The first shown viewer by priority, or by position without a list; null if there is none.
// Separators do not count.
TppWKItemViewer* TppWKView::HighestPriorityViewer()
{
    ValidatePositions();
    auto pick = [](TppWKItemViewer* v) { return v->FShow && !IsSeparatorItem(v->GetItem()); };
    if (FUsePriorityList) {
        for (auto* v : FPriorityList)
            if (pick(v))
                return v;
        return nullptr;
    }
    for (auto& v : FViewers)
        if (pick(v.get()))
            return v.get();
    return nullptr;
}

void TppWKView::SetCapture()
{
    // A flag of the view alone; it makes the held button look pressed and pins the selection.
    FCapture = true;
}

void TppWKView::CancelCapture()
{
    if (!FCapture)
        return;
    // Cleared before CaptureLost, so the repaint it asks for draws the button as released.
    FCapture = false;
    LastPositionValid() = false;
    if (FSelected)
        FSelected->CaptureLost();
}

TWinControl* TppWKView::GetCaptureWnd() const
{
    // The capture window is kept by the root view, for all popups below it.
    const TppWKView* root = this;
    while (root->FParentView)
        root = root->FParentView;
    return root->FCaptureWnd;
}

void TppWKView::SetOpenPopup(TppWKPopupWindow* window, TppWKView* view, TppWKItemViewer* viewer)
{
    // The three belong together: set for an open popup, null when it closes.
    FOpenViewerWindow = window;
    FOpenViewerView = view;
    FOpenViewer = viewer;
}

// --- Timers

void TppWKView::StartTimer(int timer, uint32_t interval)
{
    StopTimer(timer);
    // Only popups use timers. On a bar, or without a window handle, the call has no further
    // effect, which callers rely on.
    if (!FIsPopup || !FWindow || !FWindow->HandleAllocated())
        return;
    FWindow->SetTimer(ppWKTimerIdBase + static_cast<uintptr_t>(timer), interval);
    // The bit is set after the window's timer, so TimerRunning speaks of timers that were really
    // asked for.
    FActiveTimers |= 1 << timer;
}

void TppWKView::StopTimer(int timer)
{
    if (!TimerRunning(timer))
        return;
    FActiveTimers &= ~(1 << timer);
    if (FWindow)
        FWindow->KillTimer(ppWKTimerIdBase + static_cast<uintptr_t>(timer));
}

void TppWKView::StopAllTimers()
{
    for (int timer = 0; timer < 8; ++timer)
        StopTimer(timer);
}

void TppWKView::TimerExpired(int timer)
{
    switch (timer) {
    case ppWKTimerOpen:
        // The window's timer would fire again, so a single delay is stopped before it acts.
        StopTimer(ppWKTimerOpen);
        CloseChildPopups();
        OpenChildPopup(false);
        break;
    case ppWKTimerClose:
        StopTimer(ppWKTimerClose);
        CloseChildPopups();
        break;
    case ppWKTimerScrollUp:
        // The scroll timers go on firing until the arrow disappears, which means that the end is
        // reached.
        if (FShowUpArrow)
            Scroll(false);
        else
            StopTimer(ppWKTimerScrollUp);
        break;
    case ppWKTimerScrollDown:
        if (FShowDownArrow)
            Scroll(true);
        else
            StopTimer(ppWKTimerScrollDown);
        break;
    default:
        break;
    }
}

// --- Keyboard

TppWKView* TppWKView::NearestToolbar()
{
    // Null for a popup menu that did not come from a bar. ProcessKey uses it to give the arrow
    // keys their meaning.
    for (TppWKView* v = this; v; v = v->FParentView)
        if (v->FIsToolbar)
            return v;
    return nullptr;
}

// Handles one key inside the menu loop. A handled key is set to 0, even if it had no effect; an
// unknown one is left for the caller.
void TppWKView::ProcessKey(uint16_t& key, TShiftState shift)
{
    TppWKView* t = NearestToolbar();
    const bool vertical = t && t->FOrientation == wkvoVertical;
    auto selectAndShow = [this](TppWKItemViewer* v) {
        Select(v, false);
        ScrollSelectedIntoView();
    };
    switch (key) {
    case VK_TAB:
        selectAndShow(NextSelectable(FSelected, !shift.Contains(ssShift)));
        break;
    case VK_RETURN:
        ExecuteSelected(true);
        break;
    case VK_ESCAPE:
        // Escape closes one level; at the root it ends the menu.
        if (FParentView)
            FParentView->CancelChildPopups();
        else
            EndModal();
        break;
    case VK_MENU:
    case VK_F10:
        EndModal();
        break;
    case VK_HOME:
        selectAndShow(NextSelectable(nullptr, true));
        break;
    case VK_END:
        selectAndShow(NextSelectable(nullptr, false));
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // On a vertical bar both keys point to the side, where the submenu opens.
        if (t == this && vertical) {
            OpenChildPopup(true);
            break;
        }
        if (key == VK_LEFT) {
            // In a popup without a bar, or below a vertical one, left goes back one level.
            if ((!t || vertical) && FParentView) {
                FParentView->CancelChildPopups();
                break;
            }
            // On a horizontal bar, or in a menu directly below it, left goes to the bar's previous
            // entry. Deeper menus close one level instead.
            if (t == this || (t && t == FParentView))
                t->Select(t->NextSelectable(t->FSelected, false), false);
            else if (FParentView)
                FParentView->CancelChildPopups();
        } else if ((t == this || !OpenChildPopup(true)) && t && !vertical) {
            // Reached when right had no submenu to open: the bar moves on to its next entry.
            t->Select(t->NextSelectable(t->FSelected, true), false);
        }
        break;
    case VK_UP:
    case VK_DOWN:
        // Where the entries are stacked, up and down walk through them; on a horizontal bar they
        // open the menu.
        if (FIsPopup || (FIsToolbar && FOrientation == wkvoVertical))
            selectAndShow(NextSelectable(FSelected, key == VK_DOWN));
        else
            OpenChildPopup(true);
        break;
    case VK_F1:
        // The innermost selection with a help topic wins; an entry without one falls back on the
        // entry above it.
        for (TppWKView* v = this; v; v = v->FParentView)
            if (v->FSelected && v->FSelected->GetItem()->GetHelpContext() != 0) {
                EndModalWithHelp(v->FSelected->GetItem()->GetHelpContext());
                break;
            }
        break;
    default:
        return;
    }
    key = 0;
}

// --- Modal endings

TppWKView* TppWKView::RootView()
{
    // The endings below write into the root's FDoneActionData whatever view they are called on, so
    // the result is found in one place.
    TppWKView* root = this;
    while (root->FParentView)
        root = root->FParentView;
    return root;
}

void TppWKView::EndModal()
{
    // Closes nothing itself. The record is replaced as a whole, so a result set earlier does not
    // remain.
    RootView()->FDoneActionData = TppWKDoneActionData{wkdaCancel};
}

void TppWKView::EndModalWithClick(TppWKItemViewer* viewer)
{
    auto& data = RootView()->FDoneActionData;
    // Begins with a fresh record, so no field of an earlier ending is left over; the two endings
    // below do the same.
    data = TppWKDoneActionData{wkdaClickItem};
    data.ClickItem = viewer->GetItem();
    // Sound goes with clicks in popups, not with buttons on a bar.
    data.Sound = viewer->GetView()->IsPopup();
}

void TppWKView::EndModalWithHelp(int32_t contextID)
{
    auto& data = RootView()->FDoneActionData;
    data = TppWKDoneActionData{wkdaHelpContext};
    data.ContextID = contextID;
}

void TppWKView::EndModalWithSystemMenu(TWinControl* wnd, uint32_t key)
{
    auto& data = RootView()->FDoneActionData;
    data = TppWKDoneActionData{wkdaOpenSystemMenu};
    data.Wnd = wnd;
    data.Key = key;
}

void TppWKView::SetAccelsVisibility(bool showAccels)
{
    // Underlines are shown on request, and in any case when the view does not hide them or the
    // system always shows them.
    const bool show = showAccels || !FStyle.Contains(vsUseHiddenAccels) || KeyboardCuesAlwaysShown();
    if (show == FState.Contains(vsShowAccels))
        return;
    if (show)
        FState.Include(vsShowAccels);
    else
        FState.Exclude(vsShowAccels);
    if (FWindow && FWindow->Showing())
        for (auto& viewer : FViewers)
            if (viewer->ShowsCaption() && !AcceleratorOf(viewer->DisplayCaption()).isNull())
                Invalidate(viewer.get());
}
