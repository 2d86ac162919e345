/*
 * Places stretching report components on the page, measures them and carries what does not fit
 * over to the next page. A component takes its start from its band, its container or the component
 * it hangs below, turns that into a print rectangle, has its content measured and then generates
 * the components chained to it. Containers do the same with their children, sorted into keyed
 * lists that are worked through in key order. Generated pieces wait in print queues until Print,
 * while indexes, overflow and partial flags tell the next pass where to resume and also go into
 * the cache records. Init clears the state that spans pages, BeforePrint the state of one page, so
 * both must precede Generate. The property setters keep stretching, shifting, reprinting and
 * bottom anchoring from contradicting each other.
 */
#include "report/model/ppStrtch.h"

#include "platform/core/ComponentStream.h"
#include "platform/graphics/Canvas.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Object lists and print queue

int32_t ppObjectListKey(TppComponent* aComponent)
{
    // The order of the tests decides: a component that stretches counts as a stretchable even if
    // it also follows its parent.
    auto* stretchable = dynamic_cast<TppStretchable*>(aComponent);
    // A component hanging below another is generated by that one in GenerateShifters; a list entry
    // as well would generate it twice.
    if (stretchable && stretchable->GetShiftRelativeTo())
        return ppolNone;
    if (stretchable && stretchable->GetStretch())
        return ppolStretchables;
    if (aComponent->GetStretchWithParent())
        return ppolStretchers;
    if (aComponent->GetShiftWithParent())
        return ppolShifters;
    return ppolStatics;
}

// Keeps the lists sorted by ascending key with one list per key, which makes the walk over the
// lists the order of generation. With keys 1 and 3 present, key 2 finds the list of 3 and is
// inserted before it. Inside a list the components stay in the order they were added.
void ppAddToObjectList(TppGenerationLists& aLists, int32_t aKey, TppComponent* aComponent)
{
    auto place = std::find_if(aLists.begin(), aLists.end(), [aKey](const TppGenerationList& l) { return l.Key >= aKey; });
    // The iterator has to be taken from insert, because inserting invalidates the one found above.
    if (place == aLists.end() || place->Key != aKey)
        place = aLists.insert(place, TppGenerationList{aKey, {}});
    place->Objects.push_back(aComponent);
}

// Gives -1 for a key without a list, so callers must test the result before they use it as an
// index.
int32_t ppIndexOfObjectList(const TppGenerationLists& aLists, int32_t aKey)
{
    for (std::size_t i = 0; i < aLists.size(); ++i)
        if (aLists[i].Key == aKey)
            return static_cast<int32_t>(i);
    return -1;
}

// The z-order becomes text padded with blanks to eight places, so that comparing text gives the
// numeric order: 9 and 10 become "       9" and "      10", and the blank sorts before the digit.
// Unpadded, "10" would come before "9".
void TppPrintQueue::Add(TppComponent* aComponent)
{
    FItems.emplace_back(QStringLiteral("%1").arg(aComponent->GetZOrder(), 8), aComponent);
}

// Drops each entry of the component, also when it was queued more than once.
void TppPrintQueue::Remove(TppComponent* aComponent)
{
    std::erase_if(FItems, [aComponent](const auto& item) { return item.second == aComponent; });
}

void TppPrintQueue::Print(TppPage* aPage)
{
    // The stable sort leaves components of equal z-order in the order they were queued.
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Printing may not change the queue under the walk.
    const auto items = FItems;
    for (const auto& item : items) {
        item.second->Print(aPage);
        item.second->ProcessMessages();
    }
}

// Collects where the parent stands on the page for CalcLeft, CalcCurrentPosition and
// CalcPrintPosRect. Without a band the defaults come back; with a parent that is neither the band
// nor a stretchable container, just Left is filled in and Found is not set.
TppParentPlacement ppGetParentPlacement(TppComponent* aComponent)
{
    TppParentPlacement placement;
    TppCustomBand* band = aComponent->GetCustomBand();
    if (!band)
        return placement;
    placement.Left = band->GetPrintPosRect().Left;
    TppRelative* parent = aComponent->GetParent();
    // A band is no container: most components sit on it and need no look
    // at their parent's class.
    if (auto* container = parent == band ? nullptr : dynamic_cast<TppStretchableContainer*>(parent)) {
        placement.Found = true;
        placement.Current = container->GetCurrentPosition();
        placement.Bottom = container->GetPageBottom();
        placement.Partial = container->GetPartialGeneration();
        placement.Adjustment = container->GetPartialAdjustment();
        placement.Minimum = container->GetPrintPosRect().Top;
        // Component tops are measured from the band, also inside a container, so the difference is
        // the offset within the container. A child at 30000 in a container at 20000 that prints at
        // 55000 lands at 65000.
        placement.Top = aComponent->GetmmTop() - container->GetmmTop() + placement.Minimum;
        // Growth has a meaning once the container has used some space: a container designed 10000
        // high that used 14000 has grown by 4000. The value is negative when it used less than its
        // design height.
        if (container->GetSpaceUsed() > 0) {
            placement.Reference = container->GetMaxStretchable();
            placement.Growth = container->GetSpaceUsed() - container->GetmmHeight();
        }
        placement.OverFlow = container->GetOverFlow();
        // A container can grow if the band under it can, so both conditions count.
        placement.Dynamic = container->GetStretch() && band->GetPrintHeight() == phDynamic;
        return placement;
    }
    if (parent != band)
        return placement;
    placement.Found = true;
    placement.Current = band->GetCurrentPosition();
    placement.Bottom = band->GetPageBottom();
    placement.Partial = band->GetPartialGeneration();
    placement.Adjustment = band->GetPartialAdjustment();
    placement.Minimum = band->GetPrintPosRect().Top;
    // For a component directly on the band its own top already is the offset.
    placement.Top = placement.Minimum + aComponent->GetmmTop();
    if (band->GetSpaceUsed() > 0) {
        placement.Reference = band->GetMaxStretchable();
        placement.Growth = band->GetSpaceUsed() - band->GetmmHeight();
    }
    placement.OverFlow = band->GetOverFlow();
    placement.Dynamic = band->GetPrintHeight() == phDynamic;
    return placement;
}

namespace {

// Pasting reads components from a stream too, but pasted ones must react like components changed
// by hand, so the pasting state overrules reading and loading.
bool ReadingOrLoadingWithoutPaste(const TppComponent* aComponent)
{
    const TComponentState& state = aComponent->GetComponentState();
    return (state.Contains(csReading) || state.Contains(csLoading)) &&
           !aComponent->GetDesignState().Contains(pppcPasting);
}

} // namespace

// ---------------------------------------------------------------------------
// TppStretchable

VELMIRA_CLASS_INFO(TppStretchable, table)
{
    table.Property("KeepTogether", &TppStretchable::GetKeepTogether, &TppStretchable::SetKeepTogether).Default(false);
    table.Property("ShiftRelativeTo", &TppStretchable::GetShiftRelativeTo, &TppStretchable::SetShiftRelativeTo);
    table.Property("Stretch", &TppStretchable::GetStretch, &TppStretchable::SetStretch).Default(false);
}

TppStretchable::TppStretchable(TComponent* aOwner) : TppComponent(aOwner)
{
    StoreBounds(GetmmLeft(), GetmmTop(), ppToMMThousandths(185, utScreenPixels, pprtHorizontal),
                ppToMMThousandths(89, utScreenPixels, pprtVertical));
    // Covers the flags at bytes 0, 1, 8 and 9 and the integer at 4 to 7 that WriteRecordFields
    // stores. A subclass that stores more has to raise the size.
    SetCacheRecordSize(12);
}

int32_t TppStretchable::ToVertical(float aValue) const
{
    return ToMMThousandths(aValue, GetUnits(), pprtVertical);
}

float TppStretchable::FromVertical(int32_t aValue) const
{
    return FromMMThousandths(aValue, GetUnits(), pprtVertical);
}

float TppStretchable::GetBottomOffset() const
{
    return FromVertical(FBottomOffset);
}

void TppStretchable::SetBottomOffset(float aValue)
{
    StoreVertical(FBottomOffset, ToVertical(aValue));
}

float TppStretchable::GetOverFlowOffset() const
{
    return FromVertical(FOverFlowOffset);
}

void TppStretchable::SetOverFlowOffset(float aValue)
{
    StoreVertical(FOverFlowOffset, ToVertical(aValue));
}

float TppStretchable::GetStopPosition() const
{
    return FromVertical(FStopPosition);
}

void TppStretchable::SetStopPosition(float aValue)
{
    StoreVertical(FStopPosition, ToVertical(aValue));
}

float TppStretchable::GetMinHeight() const
{
    return FromVertical(FMinHeight);
}

void TppStretchable::SetMinHeight(float aValue)
{
    // Negative input becomes 0, which stands for no minimum height.
    SetmmMinHeight(aValue < 0 ? 0 : ToVertical(aValue));
}

void TppStretchable::SetmmMinHeight(int32_t aValue)
{
    StoreVertical(FMinHeight, std::max(aValue, 0));
}

// Common end of the vertical setters. The value is in thousandths of a millimetre, and there is no
// test for an unchanged value, so PropertyChange and Reset run on each assignment.
void TppStretchable::StoreVertical(int32_t& aField, int32_t aValue)
{
    aField = aValue;
    PropertyChange();
    Reset();
}

void TppStretchable::SetKeepTogether(bool aValue)
{
    FKeepTogether = aValue;
    Reset();
    PropertyChange();
}

// The qualified calls go straight to the base setters and skip the overrides, including those of
// derived classes.
void TppStretchable::ClearParentFollowing()
{
    TppComponent::SetReprintOnOverFlow(false);
    TppComponent::SetShiftWithParent(false);
    TppComponent::SetStretchWithParent(false);
}

void TppStretchable::SetStretch(bool aValue)
{
    // Components chained below start where this content ends, so stretching stays on as long as
    // there is one; the request is dropped silently.
    if (!aValue && !FShifters.empty())
        return;
    FStretch = aValue;
    // While a definition is read the flag is taken as stored, without touching the other
    // properties, which come from the same stream.
    if (ReadingOrLoading())
        return;
    if (aValue) {
        // A bottom anchor would fix the edge that stretching moves, so it is traded for a top
        // anchor.
        TppAnchors anchors = GetAnchors();
        if (anchors.Contains(atBottom)) {
            anchors = anchors - TppAnchors{atBottom} + TppAnchors{atTop};
            TppComponent::SetAnchors(anchors);
        }
        TppComponent::SetReprintOnOverFlow(false);
        TppComponent::SetStretchWithParent(false);
        // CanStretch also asks the parent, so the parent has to be able to grow. A container
        // passes the request on through its own SetStretch, and a component outside a container
        // turns a static band dynamic.
        if (auto* container = dynamic_cast<TppStretchableContainer*>(GetParent()))
            container->SetStretch(true);
        else if (TppBand* band = GetBand(); band && band->GetPrintHeight() == phStatic)
            band->SetPrintHeight(phDynamic);
    }
    PropertyChange();
    Reset();
}

// This getter can change state: a target that is no longer in the same band is unlinked on both
// sides and null is returned. While the component is being written the link is left alone, so
// saving does not alter it.
TppStretchable* TppStretchable::GetShiftRelativeTo()
{
    if (FShiftRelativeTo && !GetComponentState().Contains(csWriting) && GetBand() &&
        GetBand()->FindObject(FShiftRelativeTo) < 0) {
        FShiftRelativeTo->RemoveShifter(this);
        FShiftRelativeTo = nullptr;
    }
    return FShiftRelativeTo;
}

void TppStretchable::SetShiftRelativeTo(TppStretchable* aValue)
{
    if (aValue == FShiftRelativeTo)
        return;
    // The check stands before any change, so after the exception the old link is still intact.
    if (!ValidShiftRelativeTo(this, aValue))
        throw EInvalidPropertyError(ppLoadStr(342));
    if (FShiftRelativeTo)
        FShiftRelativeTo->RemoveShifter(this);
    FShiftRelativeTo = aValue;
    PropertyChange();
    Reset();
    if (!aValue)
        return;
    // Linking turns on stretching in the target through AddShifter, and this component gives up
    // following its parent, since from now on the target alone decides its position.
    aValue->AddShifter(this);
    ClearParentFollowing();
}

void TppStretchable::AddShifter(TppStretchable* aShifter)
{
    FShifters.push_back(aShifter);
    if (!FStretch)
        SetStretch(true);
    AddNotify(aShifter);
}

// Undoes the list entry and the notification of AddShifter, but leaves the target stretching.
void TppStretchable::RemoveShifter(TppStretchable* aShifter)
{
    std::erase(FShifters, aShifter);
    RemoveNotify(aShifter);
}

void TppStretchable::SetReprintOnOverFlow(bool aValue)
{
    inherited::SetReprintOnOverFlow(aValue);
    // Reprinting on overflow excludes hanging below a component and stretching. The exclusions
    // wait until loading is over, otherwise they could undo properties that were just read.
    if (aValue && !ReadingOrLoading()) {
        SetShiftRelativeTo(nullptr);
        SetStretch(false);
    }
}

// Shifting with the parent anchors the bottom, which a stretching object
// refuses: the exclusions go first.
void TppStretchable::SetShiftWithParent(bool aValue)
{
    if (aValue && !ReadingOrLoading()) {
        SetShiftRelativeTo(nullptr);
        SetStretch(false);
    }
    inherited::SetShiftWithParent(aValue);
}

// Taking the height from the parent and taking it from the content exclude each other, so choosing
// the first gives up the chain and the stretching.
void TppStretchable::SetStretchWithParent(bool aValue)
{
    inherited::SetStretchWithParent(aValue);
    if (aValue && !ReadingOrLoading()) {
        SetShiftRelativeTo(nullptr);
        SetStretch(false);
    }
}

void TppStretchable::SetAnchors(const TppAnchors& aValue)
{
    // The whole set is refused, not just the bottom anchor; callers get no sign of it.
    if (FStretch && aValue.Contains(atBottom))
        return;
    inherited::SetAnchors(aValue);
}

// Accepts null or an object whose class name leads to TppRegion and ignores others.
void TppStretchable::SetRegion(TppComponent* aValue)
{
    if (aValue && !ppInheritsFromName(aValue, "TppRegion"))
        return;
    inherited::SetRegion(aValue);
    // A change of region ends the chain, because a region places its members itself. The second
    // step covers the reverse case: a region hanging below its own new member would make each wait
    // for the other's position.
    SetShiftRelativeTo(nullptr);
    if (auto* region = dynamic_cast<TppStretchable*>(aValue); region && region->FShiftRelativeTo == this)
        region->SetShiftRelativeTo(nullptr);
}

// The caption follows the name as long as it is empty or still equals the old name. Renaming Memo1
// to Notes turns the caption "Memo1" into "Notes", while a caption "Address" stays.
void TppStretchable::SetUserName(const QString& aValue)
{
    const QString old = GetUserName();
    inherited::SetUserName(aValue);
    // The name is read back from the base class, so a name it did not take over leaves the caption
    // unchanged.
    if (old == GetUserName() || ReadingOrLoadingWithoutPaste(this))
        return;
    if (FCaption.isEmpty() || FCaption == old)
        SetCaption(GetUserName());
}

QString TppStretchable::GetDescription()
{
    return GetUserName();
}

void TppStretchable::BoundsChanged()
{
    inherited::BoundsChanged();
    // Limits Reset to changes made in the designer to a stretching component that has a band;
    // bounds set while printing or while a definition is read do not trigger it.
    if (FStretch && Designing() && !Printing() && GetBand() && !ReadingOrLoadingWithoutPaste(this))
        Reset();
}

// Climbs to the head of the chain and gives its top. The recursion ends at a component without a
// target, so the links must not form a loop.
int32_t TppStretchable::GetChainTop()
{
    TppStretchable* target = GetShiftRelativeTo();
    return target ? target->GetChainTop() : GetmmTop();
}

// These four values are stored in thousandths of a millimetre, so the units chosen by the user do
// not affect the file. Without an ancestor they are written even when zero; with one, just when
// they differ from its value.
void TppStretchable::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppStretchable*>(aFiler->GetAncestor());
    const auto define = [&](const char* aName, int32_t TppStretchable::*aField) {
        // Reading assigns the field directly, past StoreVertical, so loading causes neither
        // PropertyChange nor Reset.
        aFiler->DefineProperty(
            QLatin1String(aName), [this, aField](TReader* r) { this->*aField = ppReadRoundedInteger(r); },
            [this, aField](TWriter* w) { w->WriteInteger(this->*aField); },
            !ancestor || ancestor->*aField != this->*aField);
    };
    define("mmBottomOffset", &TppStretchable::FBottomOffset);
    define("mmOverFlowOffset", &TppStretchable::FOverFlowOffset);
    define("mmStopPosition", &TppStretchable::FStopPosition);
    define("mmMinHeight", &TppStretchable::FMinHeight);
}

// ---- Generation

bool TppStretchable::CanStretch()
{
    // With a stop position the component may use the room down to that position, whatever Stretch
    // and the parents say.
    if (FStopPosition != 0)
        return true;
    if (!FStretch)
        return false;
    // Stretching needs a chain of growing parents: the band must be dynamic, and a container in
    // between must stretch too.
    TppBand* band = GetBand();
    if (!band || band->GetPrintHeight() != phDynamic)
        return false;
    if (GetParent() == band)
        return true;
    auto* container = dynamic_cast<TppStretchableContainer*>(GetParent());
    return container && container->GetStretch();
}

bool TppStretchable::ParentOverFlow()
{
    return ppGetParentPlacement(this).OverFlow;
}

int32_t TppStretchable::CalcLeft()
{
    // Left is measured from the band even for a child of a container. A component that is not
    // drawn takes the band's edge.
    const int32_t left = ppGetParentPlacement(this).Left;
    return GetDrawComponent() && GetVisible() ? left + GetmmLeft() : left;
}

// Finds the top of the next piece and the lowest position it may reach. Both are stored, because
// CalcPrintPosRect and the components placed by this one read them afterwards.
int32_t TppStretchable::CalcCurrentPosition()
{
    TppStretchable* target = GetShiftRelativeTo();
    TppParentPlacement from = ppGetParentPlacement(this);
    // A target replaces the parent as the point of reference. Its current position is the end of
    // its used space, as GenerateShifters sets it just before it generates this component. The
    // page bottom comes from the band, even when the chain stands in a container.
    if (target) {
        from.Current = target->GetCurrentPosition();
        from.Partial = false;
        from.Adjustment = 0;
        from.Top = target->GetCurrentPosition();
        from.Minimum = 0;
        from.Reference = nullptr;
        from.Growth = 0;
        if (auto* band = dynamic_cast<TppCustomBand*>(GetBand()))
            from.Bottom = band->GetPageBottom();
    }
    // The first matching case wins: a partly generated parent, an overflowing component that
    // continues at the parent's current position, a fixed place, and last the shift with the
    // parent. That shift keeps the designed gap below the reference: designed at 10000 with height
    // 5000, it leaves a gap of 2000 to a component at 17000. Printed at 50000 and using 8000, it
    // puts that component at 50000 + 8000 + 2000 = 60000.
    int32_t result = 0;
    // The adjustment is the top of the highest unfinished component, so that one moves to the
    // parent's top and the others keep their distance to it. With the parent at 20000 and an
    // adjustment of 40000, a component designed at 45000 comes to 65000 - 40000 = 25000.
    if (from.Partial)
        result = from.Top - from.Adjustment;
    else if (GetOverFlow() && FStopPosition == 0)
        result = from.Current + (target ? 0 : FOverFlowOffset);
    else if (!GetShiftWithParent() || target)
        result = from.Top;
    else if (TppStretchable* reference = from.Reference)
        result = reference->GetPrintPosRect().Top + reference->GetSpaceUsed() +
                 (GetmmTop() - (reference->GetmmTop() + reference->GetmmHeight()));
    else
        result = from.Top + from.Growth;
    // Components above the adjustment would otherwise end up above the parent's top.
    result = std::max(result, from.Minimum);
    FCurrentPosition = result;
    FPageBottom = from.Bottom;
    // A stop position can shorten the room left on the page but not extend it.
    if (FStopPosition != 0 && FStopPosition < FPageBottom)
        FPageBottom = FStopPosition;
    // The bottom offset is reserved here, so the content measured against FPageBottom leaves room
    // for it.
    FPageBottom -= FBottomOffset;
    return result;
}

void TppStretchable::CalcPrintPosRect()
{
    const bool shown = GetDrawComponent() && GetVisible();
    const int32_t left = CalcLeft();
    const int32_t top = CalcCurrentPosition();
    const bool canStretch = CanStretch();
    // Hidden components take no height, and a stretching one starts at 0 because its content
    // decides.
    int32_t height = !shown || canStretch ? 0 : GetmmHeight();
    // The height follows the parent's current position and is cut at the page bottom: with top
    // 20000 and the parent at 50000 it is 30000, but 25000 if the page ends at 45000.
    if (GetStretchWithParent()) {
        const int32_t current = ppGetParentPlacement(this).Current;
        if (top < current)
            height = current - top;
        if (top < FPageBottom && FPageBottom < top + height)
            height = FPageBottom - top;
    }
    // For a stretching component this rectangle is provisional: it spans the whole room down to
    // the page bottom, which CalcSpaceUsed measures against. The real bottom is set further down
    // from the space used.
    SetPrintPosRect(TppRect{left, top, left + GetmmWidth(), canStretch ? FPageBottom : top + height});
    if (shown) {
        // One thousandth of a millimetre below the page bottom still fits.
        if (top + height > FPageBottom + 1 || (canStretch && top + FMinHeight > FPageBottom + 1)) {
            // Leaving here skips the measuring; Generate sees the flag and stops before the
            // chained components.
            SetOutOfSpace(true);
            return;
        }
        // Has to precede CalcSpaceUsed, which may replace the value.
        if (!canStretch)
            SetSpaceUsed(height);
        CalcSpaceUsed();
    }
    // The minimum height is applied where the content ends. A piece that overflows is left as
    // measured.
    if (canStretch && GetSpaceUsed() < FMinHeight && GetDrawComponent() && !GetOverFlow())
        SetSpaceUsed(FMinHeight);
    TppRect rect = GetPrintPosRect();
    rect.Bottom = rect.Top + GetSpaceUsed();
    SetPrintPosRect(rect);
    // The offset is added after the rectangle is closed, so it counts as used space without
    // belonging to the printed area: content of 8000 with an offset of 500 gives a rectangle 8000
    // high and 8500 used. Empty content gets no offset and so takes no room.
    if (shown && GetSpaceUsed() > 0)
        SetSpaceUsed(GetSpaceUsed() + FBottomOffset);
}

void TppStretchable::Generate()
{
    if (GetReprintOnOverFlow() && ParentOverFlow())
        PrepareReprint();
    // The event runs before the position is calculated, so what a handler changes still counts for
    // this piece.
    DoOnPrint();
    CalcPrintPosRect();
    if (GetOutOfSpace())
        return;
    // The chained components start once this content has ended, which may be several pages after
    // its beginning. FDrawShifter remembers that they were released; on later pages this component
    // is no longer drawn itself while they continue.
    if (GetDrawComponent() && !GetOverFlow() && !FDrawShifter) {
        FDrawShifter = true;
        for (TppStretchable* shifter : FShifters)
            shifter->SetDrawComponent(true);
    }
    if (FDrawShifter)
        GenerateShifters();
    // Tested last because GenerateShifters replaces both flags with the state of the whole chain.
    if (!GetOverFlow() && !FPartialGeneration)
        SetGenerationComplete(true);
}

// Records where the next page resumes. Index and overflow come from the first unfinished component
// alone, while the adjustment is the smallest top of them all: with tops 40000 and 30000 it ends
// at 30000.
void TppStretchable::SaveUnfinished(TppComponent* aComponent, int32_t aIndex, int32_t aAdjustmentTop)
{
    if (!FObjectSaved) {
        FObjectSaved = true;
        FObjectIndex = aIndex;
        auto* stretchable = dynamic_cast<TppStretchable*>(aComponent);
        // An unfinished component that stretches continues its content, which is overflow. One
        // that does not stretch moves on as a whole, which the callers turn into partial
        // generation.
        FObjectOverFlow = stretchable && stretchable->GetStretch();
    }
    FPartialAdjustment = std::min(FPartialAdjustment, aAdjustmentTop);
    FAllObjectsPrinted = false;
}

void TppStretchable::GenerateShifters()
{
    // The chained components read this position as their top, so it must be set before the first
    // of them is generated.
    FCurrentPosition = GetPrintPosRect().Top + GetSpaceUsed();
    // Gives back the reserve taken in CalcCurrentPosition; the space used already contains the
    // offset.
    FPageBottom += FBottomOffset;
    int32_t lowest = 0;
    // Generating and processing messages can run code that changes FShifters, so the walk uses a
    // copy.
    const std::vector<TppStretchable*> shifters = FShifters;
    // Starts with the first component left unfinished on the previous page.
    for (int32_t i = FObjectIndex; i < static_cast<int32_t>(shifters.size()); ++i) {
        TppStretchable* shifter = shifters[static_cast<std::size_t>(i)];
        shifter->Generate();
        // A component without used space has nothing for this page and stays out of the queue.
        if (shifter->GetSpaceUsed() > 0) {
            FPrintQueue.Add(shifter);
            lowest = std::max(lowest, shifter->GetPrintPosRect().Top + shifter->GetSpaceUsed());
        }
        if (!shifter->GetGenerationComplete())
            SaveUnfinished(shifter, i, shifter->GetmmTop());
        ProcessMessages();
    }
    // The member's space covers its whole sub-chain: the band sees the
    // chain as one tall object.
    if (lowest > FCurrentPosition) {
        FCurrentPosition = lowest;
        SetSpaceUsed(lowest - GetPrintPosRect().Top);
    }
    // This component's own content is finished here, so from now on the overflow flag speaks for
    // the chain below it.
    SetOverFlow(FObjectOverFlow);
    FPartialGeneration = !(FAllObjectsPrinted || GetOverFlow());
}

// Draws the component itself first and its queue after it, which puts a container's children on
// top of its background.
void TppStretchable::Print(TppPage* aPage)
{
    inherited::Print(aPage);
    FPrintQueue.Print(aPage);
}

// Clears what has to survive a page break, such as the resume index and the keep-together mark;
// the values of a single page are cleared in BeforePrint.
void TppStretchable::Init()
{
    inherited::Init();
    FDrawShifter = false;
    FKeptTogether = false;
    FPartialGeneration = false;
    FObjectIndex = 0;
    FPartialAdjustment = 0;
}

void TppStretchable::BeforePrint()
{
    inherited::BeforePrint();
    // Assumed true until SaveUnfinished finds a component that does not finish.
    FAllObjectsPrinted = true;
    FCurrentPosition = 0;
    FObjectSaved = false;
    FObjectOverFlow = false;
    FPageBottom = 0;
    FPrintQueue.Clear();
}

void TppStretchable::AfterPrint()
{
    inherited::AfterPrint();
    // The own content is done while the chain may go on, so drawing is switched off to keep the
    // content from appearing again on the next page.
    if (GetDrawComponent() && FDrawShifter)
        SetDrawComponent(false);
    if (FDrawShifter && !GetOverFlow() && !FPartialGeneration)
        FDrawShifter = false;
    // After an unfinished page the index must stay, as it is the place to resume from.
    if (FAllObjectsPrinted)
        FObjectIndex = 0;
}

// The offsets are a fixed layout shared with ReadRecordFields. Byte 2 and the bytes from 12 on are
// used by the container, so a change here must respect both classes.
void TppStretchable::WriteRecordFields(uint8_t* aRecord)
{
    ppPutRecordFlag(aRecord, 0, GetDrawComponent());
    ppPutRecordFlag(aRecord, 1, FDrawShifter);
    ppPutRecordInt(aRecord, 4, FObjectIndex);
    ppPutRecordFlag(aRecord, 8, GetOverFlow());
    ppPutRecordFlag(aRecord, 9, FPartialGeneration);
}

void TppStretchable::ReadRecordFields(const uint8_t* aRecord)
{
    SetDrawComponent(aRecord[0] != 0);
    FDrawShifter = aRecord[1] != 0;
    FObjectIndex = ppGetRecordInt(aRecord, 4);
    SetOverFlow(aRecord[8] != 0);
    FPartialGeneration = aRecord[9] != 0;
}

void TppStretchable::SaveToCache(int32_t aCachePageNo)
{
    // At least 12 bytes are reserved, so the fields above fit even if a smaller record size is
    // set. The vector starts zeroed, which gives unused bytes a defined value.
    std::vector<uint8_t> record(static_cast<std::size_t>(std::max(GetCacheRecordSize(), 12)));
    WriteRecordFields(record.data());
    WriteCacheRecord(aCachePageNo, record.data());
}

void TppStretchable::RestoreFromCache(int32_t aCachePageNo)
{
    std::vector<uint8_t> record(static_cast<std::size_t>(std::max(GetCacheRecordSize(), 12)));
    // Without a record for the page the current state is kept.
    if (ReadCacheRecord(aCachePageNo, record.data()))
        ReadRecordFields(record.data());
}

void TppStretchable::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // A component being destroyed no longer tends its links.
    if (aOperation != ppopRemove || GetComponentState().Contains(csDestroying))
        return;
    if (aCommunicator == FShiftRelativeTo)
        FShiftRelativeTo = nullptr;
    std::erase(FShifters, aCommunicator);
    // A communicator that is not a TppComponent gives null here, which matches no entry.
    FPrintQueue.Remove(dynamic_cast<TppComponent*>(aCommunicator));
}

// ---------------------------------------------------------------------------
// TppStretchableContainer

VELMIRA_CLASS_INFO(TppStretchableContainer, table) {}

TppStretchableContainer::TppStretchableContainer(TComponent* aOwner)
    : TppStretchable(aOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>())
{
    // The 12 bytes of the base class plus two integers at 12 and 16.
    SetCacheRecordSize(20);
    SetDrawCommandClass(TppDrawShape::ClassInfo());
    // Brush and pen can be changed directly through their getters; the handlers make sure that
    // such changes also reach PenBrushChanged.
    FBrush->OnChange = [this](TObject*) { PenBrushChanged(); };
    FPen->OnChange = [this](TObject*) { PenBrushChanged(); };
}

TppStretchableContainer::~TppStretchableContainer()
{
    Release();
}

void TppStretchableContainer::BeforeDestruction()
{
    Release();
    inherited::BeforeDestruction();
}

// Can be called from BeforeDestruction and again from the destructor; the flag lets the work run
// once. Destroying comes before the children are freed, so RemoveChild finds csDestroying and
// leaves out Reset and the design message. The lists and the queue hold plain pointers and are
// emptied before the children go.
void TppStretchableContainer::Release()
{
    if (FReleased)
        return;
    FReleased = true;
    Destroying();
    FCacheManager.reset();
    FObjectLists.clear();
    PrintQueue().Clear();
    FreeChildren();
}

// The walk goes by index over the live child list, so aProc must not add or remove children.
// Children that are not TppComponents are passed over.
void TppStretchableContainer::ForEachChild(const std::function<void(TppComponent*)>& aProc) const
{
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (auto* child = dynamic_cast<TppComponent*>(GetChildForIndex(i)))
            aProc(child);
}

TppComponent* TppStretchableContainer::GetObject(int32_t aIndex) const
{
    return dynamic_cast<TppComponent*>(GetChildForIndex(aIndex));
}

int32_t TppStretchableContainer::FindObject(const TppComponent* aComponent) const
{
    return IndexOfChild(aComponent);
}

// ---- Children

bool TppStretchableContainer::IsValidChildType(TppComponent* aComponent)
{
    // Containers are refused as children here, although searching, indexing and redoing below can
    // deal with nested ones.
    return !dynamic_cast<TppStretchableContainer*>(aComponent);
}

void TppStretchableContainer::AddObject(TObject* aObject)
{
    if (auto* child = dynamic_cast<TppComponent*>(aObject))
        child->SetParent(this);
}

void TppStretchableContainer::AddChild(TppRelative* aChild)
{
    inherited::AddChild(aChild);
    auto* child = dynamic_cast<TppComponent*>(aChild);
    if (!child)
        return;
    // A child must share the container's band, since its placement is worked out from both.
    if (child->GetBand() != GetBand())
        child->SetBand(GetBand());
    AddNotify(child);
    if (ReadingOrLoading())
        return;
    child->SetIndex(GetIndex() + GetChildCount() + 1);
    // A stretching child can grow if its container stretches, so the container is switched along
    // with it.
    if (auto* stretchable = dynamic_cast<TppStretchable*>(child); stretchable && stretchable->GetStretch())
        SetStretch(true);
}

int32_t TppStretchableContainer::RemoveObject(TObject* aObject)
{
    auto* child = dynamic_cast<TppComponent*>(aObject);
    const int32_t index = child ? FindObject(child) : -1;
    if (index >= 0)
        child->SetParent(nullptr);
    return index;
}

int32_t TppStretchableContainer::RemoveChild(TppRelative* aChild)
{
    const int32_t index = inherited::RemoveChild(aChild);
    auto* child = dynamic_cast<TppComponent*>(aChild);
    if (!child || index < 0)
        return index;
    // The lists, the queue and FMaxStretchable hold plain pointers, so the child has to leave them
    // before it can be destroyed.
    for (TppGenerationList& list : FObjectLists)
        std::erase(list.Objects, child);
    PrintQueue().Remove(child);
    if (FMaxStretchable == child)
        FMaxStretchable = nullptr;
    const bool childGoing = child->GetComponentState().Contains(csDestroying);
    // Lets the child drop its own references to the container. A child that is being destroyed is
    // past needing this.
    if (!childGoing)
        child->Notify(this, ppopRemove);
    RemoveNotify(child);
    if (GetComponentState().Contains(csDestroying))
        return index;
    Reset();
    if (!childGoing && GetBand())
        SendDesignMessage(ppDesignMessageOrder, ppDesignMessageWParam, child);
    return index;
}

// The band lists a container directly before its children, so child i belongs at the container's
// index + i + 1. With the container at 5, new index 2 means place 8, or 7 if the child stood
// before the container. An invalid current index is ignored, while the new one is clamped.
void TppStretchableContainer::MoveObject(int32_t aCurIndex, int32_t aNewIndex)
{
    if (aCurIndex < 0 || aCurIndex >= GetChildCount())
        return;
    aNewIndex = std::clamp(aNewIndex, 0, GetChildCount() - 1);
    TppComponent* child = GetObject(aCurIndex);
    MoveChild(aCurIndex, aNewIndex);
    TppBand* band = GetBand();
    if (!band || !child)
        return;
    // A child standing before the container moves the container up when
    // it leaves its place.
    int32_t target = GetIndex() + aNewIndex + 1;
    if (child->GetIndex() < GetIndex())
        --target;
    band->MoveObject(child->GetIndex(), target);
}

// Searches depth first: a nested container is compared itself before its children are, and the
// first match ends the search.
TppComponent* TppStretchableContainer::FindUserObjectInContainer(const QString& aUserName) const
{
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        TppComponent* child = GetObject(i);
        if (!child)
            continue;
        if (ppSameText(child->GetUserName(), aUserName))
            return child;
        if (auto* nested = dynamic_cast<TppStretchableContainer*>(child))
            if (TppComponent* found = nested->FindUserObjectInContainer(aUserName))
                return found;
    }
    return nullptr;
}

// A container without a place of its own takes the index of the container around it.
int32_t TppStretchableContainer::GetIndex() const
{
    const int32_t index = inherited::GetIndex();
    if (index >= 0)
        return index;
    auto* container = dynamic_cast<TppStretchableContainer*>(TppRelative::GetParent());
    return container ? container->GetIndex() : index;
}

void TppStretchableContainer::SetIndex(int32_t aValue)
{
    inherited::SetIndex(aValue);
    // Read back instead of using aValue, so the children line up behind the place the container
    // really got.
    const int32_t index = GetIndex();
    TppBand* band = GetBand();
    if (!band)
        return;
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (TppComponent* child = GetObject(i))
            band->MoveObject(child->GetIndex(), index + i + 1);
}

void TppStretchableContainer::SetBand(TppBand* aValue)
{
    inherited::SetBand(aValue);
    if (!GetComponentState().Contains(csDestroying))
        ForEachChild([aValue](TppComponent* child) { child->SetBand(aValue); });
}

void TppStretchableContainer::SetDesignLayer(TppCommunicator* aValue)
{
    inherited::SetDesignLayer(aValue);
    if (!GetComponentState().Contains(csDestroying))
        ForEachChild([aValue](TppComponent* child) { child->SetDesignLayer(aValue); });
}

void TppStretchableContainer::SetRegion(TppComponent* aValue)
{
    // Regions do not nest.
    if (!ppInheritsFromName(this, "TppRegion"))
        inherited::SetRegion(aValue);
}

// ---- Appearance

TppRect TppStretchableContainer::GetmmContainerRect() const
{
    return TppRect{GetmmLeft(), GetmmTop(), GetmmLeft() + GetmmWidth(), GetmmTop() + GetmmHeight()};
}

void TppStretchableContainer::SetBrush(TBrush* aValue)
{
    FBrush->Assign(aValue);
    PenBrushChanged();
}

void TppStretchableContainer::SetPen(TPen* aValue)
{
    FPen->Assign(aValue);
    PenBrushChanged();
}

void TppStretchableContainer::SetTransparent(bool aValue)
{
    inherited::SetTransparent(aValue);
    if (ReadingOrLoading())
        return;
    // Brush style and Transparent mirror each other. Switching transparency off changes just a
    // clear brush, so a pattern survives.
    if (aValue)
        FBrush->SetStyle(bsClear);
    else if (FBrush->GetStyle() == bsClear)
        FBrush->SetStyle(bsSolid);
}

// Reached from the brush and pen handlers. The base setter is called directly, because
// SetTransparent of this class would write to the brush again; the comparison ends the round trip
// when the change began there.
void TppStretchableContainer::PenBrushChanged()
{
    const bool clear = FBrush->GetStyle() == bsClear;
    if (clear != GetTransparent())
        TppPrintable::SetTransparent(clear);
    InvalidateDesignControl();
    PropertyChange();
}

void TppStretchableContainer::GetBackgroundColor(TColor& aColor, bool& aIsClear) const
{
    aColor = FBrush->GetColor();
    aIsClear = FBrush->GetStyle() == bsClear;
}

// Clearing leaves the colour untouched, so it is still there when the brush becomes solid again.
// Setting a colour also replaces a pattern by solid. Colour and style are announced separately,
// each before its change.
void TppStretchableContainer::SetBackgroundColor(TColor aColor, bool aIsClear)
{
    if (!aIsClear && aColor != FBrush->GetColor()) {
        BeforePropertyChange(QStringLiteral("Brush.Color"));
        FBrush->SetColor(aColor);
        PropertyChange();
    }
    const TBrushStyle style = aIsClear ? bsClear : bsSolid;
    if (FBrush->GetStyle() != style) {
        BeforePropertyChange(QStringLiteral("Brush.Style"));
        FBrush->SetStyle(style);
        PropertyChange();
    }
}

void TppStretchableContainer::GetForegroundColor(TColor& aColor, bool& aIsClear) const
{
    aColor = FPen->GetColor();
    aIsClear = FPen->GetStyle() == psClear;
}

// Works like SetBackgroundColor, with the pen: a dashed line, for example, becomes solid.
void TppStretchableContainer::SetForegroundColor(TColor aColor, bool aIsClear)
{
    if (!aIsClear && aColor != FPen->GetColor()) {
        BeforePropertyChange(QStringLiteral("Pen.Color"));
        FPen->SetColor(aColor);
        PropertyChange();
    }
    const TPenStyle style = aIsClear ? psClear : psSolid;
    if (FPen->GetStyle() != style) {
        BeforePropertyChange(QStringLiteral("Pen.Style"));
        FPen->SetStyle(style);
        PropertyChange();
    }
}

void TppStretchableContainer::SetPenWidth(int32_t aValue)
{
    FPen->SetWidth(aValue);
}

void TppStretchableContainer::Loaded()
{
    inherited::Loaded();
    FPrevRect = TppSizeRect{GetmmLeft(), GetmmTop(), GetmmWidth(), GetmmHeight()};
}

void TppStretchableContainer::BoundsChanged()
{
    inherited::BoundsChanged();
    // The children are informed before FPrevRect is renewed, because the comparison in
    // UpdateChildBounds needs the old bounds.
    UpdateChildBounds();
    FPrevRect = TppSizeRect{GetmmLeft(), GetmmTop(), GetmmWidth(), GetmmHeight()};
}

void TppStretchableContainer::UpdateChildBounds()
{
    if (GetChildCount() == 0)
        return;
    const bool pasting = GetDesignState().Contains(pppcPasting);
    if (ReadingOrLoading() && !pasting)
        return;
    const TppSizeRect bounds{GetmmLeft(), GetmmTop(), GetmmWidth(), GetmmHeight()};
    // A pasted container may have no earlier bounds, so the current ones stand in. While pasting
    // the children are informed even if the bounds are equal.
    if (pasting && (FPrevRect.Width == 0 || FPrevRect.Height == 0))
        FPrevRect = bounds;
    if (!pasting && bounds == FPrevRect)
        return;
    ForEachChild([](TppComponent* child) { child->ParentBoundsChange(); });
}

void TppStretchableContainer::PropertiesToDrawCommand(TppDrawCommand* aDrawCommand)
{
    inherited::PropertiesToDrawCommand(aDrawCommand);
    auto* shape = dynamic_cast<TppDrawShape*>(aDrawCommand);
    if (!shape)
        return;
    const TppRect& rect = GetPrintPosRect();
    const int32_t width = rect.Right - rect.Left;
    const int32_t height = rect.Bottom - rect.Top;
    // A line is drawn centred on its outline, so the shape is moved inwards by half the pen width
    // to stay inside the rectangle. With a pen of 500, edges at 10000 and 30000 become 10250 and
    // 29750.
    const int32_t half = FPen->GetWidth() / 2;
    int32_t left = rect.Left + half;
    int32_t top = rect.Top + half;
    int32_t right = left + width - 2 * half;
    int32_t bottom = top + height - 2 * half;
    const int32_t side = std::min(width, height);
    TShapeType shapeType = FShapeType;
    // Shapes with equal sides are centred in the longer direction and then drawn as their general
    // form. At 30000 by 20000 the side is 20000, so left and right each move in by 5000.
    if (shapeType == stSquare || shapeType == stRoundSquare || shapeType == stCircle) {
        left += (width - side) / 2;
        right -= (width - side) / 2;
        top += (height - side) / 2;
        bottom -= (height - side) / 2;
        shapeType = shapeType == stSquare ? stRectangle : shapeType == stRoundSquare ? stRoundRect : stEllipse;
    }
    shape->SetBrush(FBrush.get());
    shape->SetPen(FPen.get());
    shape->SetLeft(left);
    shape->SetTop(top);
    shape->SetWidth(right - left);
    shape->SetHeight(bottom - top);
    shape->SetXCornerRound(side / 4);
    shape->SetYCornerRound(side / 4);
    shape->SetShapeType(shapeType);
}

// ---- Generation

void TppStretchableContainer::PrepareReprint()
{
    inherited::PrepareReprint();
    // The children finished on an earlier page and have to be drawn again with the repeated
    // container.
    ForEachChild([](TppComponent* child) { child->SetDrawComponent(true); });
}

void TppStretchableContainer::Init()
{
    inherited::Init();
    FObjectListIndex = 0;
    ForEachChild([](TppComponent* child) {
        child->Init();
        child->SetDrawComponent(true);
    });
    // SaveUnfinished takes the smaller value, so the adjustment has to start high, at the
    // container's full height.
    SetPartialAdjustment(GetmmHeight());
    BuildObjectLists();
}

void TppStretchableContainer::BeforePrint()
{
    inherited::BeforePrint();
    FObjectListSaved = false;
}

// Sorts the children by how they are placed. The lists are built in Init, so a following property
// changed later takes effect with the next Init.
void TppStretchableContainer::BuildObjectLists()
{
    FObjectLists.clear();
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        TppComponent* child = GetObject(i);
        if (!child)
            continue;
        // The child order becomes the z-order, by which the print queue sorts later.
        child->SetZOrder(i);
        if (!dynamic_cast<TppStretchable*>(child) && !dynamic_cast<TppCustomComponent*>(child))
            continue;
        if (const int32_t key = ppObjectListKey(child); key != ppolNone)
            ppAddToObjectList(FObjectLists, key, child);
    }
}

namespace {

// True while the engine starts, generates or ends a section; without a report or engine it is
// false.
bool InSection(TppComponent* aComponent)
{
    TppCustomReport* report = aComponent->GetReport();
    TppCustomEngine* engine = report ? report->GetEngine() : nullptr;
    const TppEngineStates sections{esStartSection, esGenerateSection, esEndSection};
    return engine && !(engine->GetState() * sections).Empty();
}

} // namespace

void TppStretchableContainer::GenerateObjectLists(int32_t aListIndex, int32_t aObjectIndex)
{
    FMaxStretchable = nullptr;
    const int32_t statics = ppIndexOfObjectList(FObjectLists, ppolStatics);
    // On an overflow page the static components come first again, so those that reprint can
    // appear. When the resumed list is the first one, the loop below begins there and this step is
    // left out.
    if (GetOverFlow() && !GetPartialGeneration() && statics >= 0 && aListIndex != 0)
        GenerateObjectList(FObjectLists[static_cast<std::size_t>(statics)], 0);
    const bool section = InSection(this);
    for (int32_t i = std::max(aListIndex, 0); i < static_cast<int32_t>(FObjectLists.size()); ++i) {
        const TppGenerationList& list = FObjectLists[static_cast<std::size_t>(i)];
        // The object index belongs to the list that is resumed; the lists after it begin with
        // their first object.
        GenerateObjectList(list, i == aListIndex ? aObjectIndex : 0);
        // Keeps the first list with unfinished objects, as a later one must not move the resume
        // point.
        if (!GetAllObjectsPrinted() && !FObjectListSaved) {
            FObjectListSaved = true;
            FObjectListIndex = i;
        }
        ProcessMessages();
        // In a section one call works through a single list.
        if (section || (list.Key == ppolStretchables && GetSpaceUsed() == 0))
            break;
    }
    SetOverFlow(GetObjectOverFlow());
    SetPartialGeneration(!(GetAllObjectsPrinted() || GetOverFlow()));
    // If nothing was placed on this page, the adjustment is 0 and the children keep their designed
    // offsets on the next one. When the container is not partial, the full height is restored as
    // the start value for the next minimum.
    if (GetPartialGeneration() && PrintQueue().Empty())
        SetPartialAdjustment(0);
    else if (!GetPartialGeneration())
        SetPartialAdjustment(GetmmHeight());
    if (GetAllObjectsPrinted()) {
        FObjectListIndex = 0;
        SetObjectIndex(0);
    }
    // The band continues a partly generated container on the next page.
    if (GetPartialGeneration())
        SetOverFlow(true);
}

// aPosition follows the lowest bottom of any child and aLowest that of the stretching ones. The
// stretchable reaching furthest down becomes the reference for components that shift with the
// parent; one that ends above a static child already passed does not.
void TppStretchableContainer::TrackStretch(TppComponent* aChild, int32_t& aPosition, int32_t& aLowest)
{
    TppBand* band = GetBand();
    if (!band || band->GetPrintHeight() != phDynamic || !GetStretch() || aChild->GetSpaceUsed() <= 0)
        return;
    const int32_t bottom = aChild->GetPrintPosRect().Top + aChild->GetSpaceUsed();
    if (bottom <= aPosition)
        return;
    aPosition = bottom;
    if (auto* stretchable = dynamic_cast<TppStretchable*>(aChild); stretchable && bottom > aLowest) {
        FMaxStretchable = stretchable;
        aLowest = bottom;
    }
}

void TppStretchableContainer::GenerateObjectList(const TppGenerationList& aList, int32_t aIndex)
{
    int32_t position = GetCurrentPosition();
    int32_t lowest = 0;
    const bool section = InSection(this);
    const std::vector<TppComponent*> objects = aList.Objects;
    const int32_t count = static_cast<int32_t>(objects.size());
    for (int32_t i = std::max(aIndex, 0); i < count; ++i) {
        TppComponent* child = objects[static_cast<std::size_t>(i)];
        // Clears the child's values of the previous page before Generate fills them.
        child->BeforePrint();
        child->Generate();
        if (child->GetSpaceUsed() > 0)
            PrintQueue().Add(child);
        // The offset is taken relative to the container, since the partial adjustment is later
        // subtracted from a position inside it.
        if (!child->GetGenerationComplete())
            SaveUnfinished(child, i, child->GetmmTop() - GetmmTop());
        // Makes sure there is a reference even when no stretchable child pushes the position down.
        if (!FMaxStretchable)
            FMaxStretchable = dynamic_cast<TppStretchable*>(child);
        TrackStretch(child, position, lowest);
        ProcessMessages();
        if (section && !child->GetGenerationComplete() && i != count - 1) {
            SetGenerationComplete(true);
            break;
        }
    }
    // The container grows to its lowest child and does not shrink: a position equal to the start
    // leaves the space used as it was.
    if (position > GetCurrentPosition()) {
        SetCurrentPosition(position);
        SetSpaceUsed(position - GetPrintPosRect().Top);
    }
}

// ---- Keep-together

bool TppStretchable::CanKeepTogether()
{
    // After one move to a new page the content may be split; trying again on each page would push
    // it on without end.
    if (!GetKeepTogether() || GetKeptTogether())
        return false;
    // In a chain the used space of the components above is added up. Moving helps if something
    // stands above on this page or the target has ended.
    if (TppStretchable* target = GetShiftRelativeTo()) {
        int32_t above = 0;
        for (TppStretchable* link = target; link; link = link->GetShiftRelativeTo())
            above += link->GetSpaceUsed();
        return above > 0 || !target->GetOverFlow();
    }
    TppCustomReport* report = GetReport();
    TppCustomEngine* engine = report ? report->GetEngine() : nullptr;
    auto* band = dynamic_cast<TppCustomBand*>(GetBand());
    // Moving also makes sense if the page or the band already holds something; at the top of an
    // empty page it would gain no room.
    return (engine && engine->GetPageStarted()) || (band && band->GetSpaceUsed() != 0);
}

// Uses the children's cache records as an undo copy. They go into a private cache manager under
// page 0, and each attempt overwrites the last one.
void TppStretchableContainer::SaveChildState()
{
    if (!FCacheManager) {
        FCacheManager = std::make_unique<TppCacheManager>(nullptr);
        std::vector<TppCacheable*> children;
        ForEachChild([&children](TppComponent* child) { children.push_back(child); });
        FCacheManager->ResetCacheWithObjectList(children);
    }
    FCacheManager->WriteCache(0);
}

// Includes nested containers, whose children may have been generated during the attempt too.
void TppStretchableContainer::MarkChildrenToRedo()
{
    ForEachChild([](TppComponent* child) {
        child->SetDrawComponent(true);
        child->SetGenerationComplete(false);
        if (auto* nested = dynamic_cast<TppStretchableContainer*>(child))
            nested->MarkChildrenToRedo();
    });
}

// Takes back an attempt: first the children's state, then the data position, then the draw
// commands. A command count of -1, noted when there was no page, leaves the commands alone.
void TppStretchableContainer::RestoreChildState()
{
    FCacheManager->ReadCache(0);
    TppCustomReport* report = GetReport();
    TppCustomEngine* engine = report ? report->GetEngine() : nullptr;
    if (!engine)
        return;
    engine->RestorePipelineState();
    // What the attempt put on the page goes; the commands placed before it
    // stay as they are, so nothing that points at them is left dangling.
    if (TppPage* page = engine->GetPage())
        while (FPageCommandCount >= 0 && page->GetDrawCommandCount() > FPageCommandCount)
            delete page->GetDrawCommandForIndex(page->GetDrawCommandCount() - 1);
}

// With keep-together the content is generated on trial. If it overflows, the attempt is undone and
// the container reports that it is out of space, so it starts over from its first list on the next
// page.
void TppStretchableContainer::CalcSpaceUsed()
{
    const bool attempt = CanKeepTogether();
    if (attempt) {
        TppCustomReport* report = GetReport();
        TppPage* page = report && report->GetEngine() ? report->GetEngine()->GetPage() : nullptr;
        // Has to be taken before the children generate, because it marks where their commands
        // begin.
        FPageCommandCount = page ? page->GetDrawCommandCount() : -1;
        SaveChildState();
    }
    GenerateObjectLists(FObjectListIndex, GetObjectIndex());
    if (attempt && GetOverFlow()) {
        RestoreChildState();
        SetOutOfSpace(true);
        SetSpaceUsed(0);
        // The overflow flag is still set at this point, so the test below does not clear the mark
        // at once and the next page generates without another attempt.
        SetKeptTogether(true);
        MarkChildrenToRedo();
        FObjectListIndex = 0;
        SetObjectIndex(0);
        SetPartialGeneration(false);
        SetPartialAdjustment(GetmmHeight());
    }
    // Once the content is finished, a later run may try to keep it together again.
    if (GetKeptTogether() && !GetOverFlow())
        SetKeptTogether(false);
    FPageCommandCount = -1;
}

// ---- Cache

void TppStretchableContainer::FreeCache(int32_t aCachePageNo)
{
    inherited::FreeCache(aCachePageNo);
    // With the stored pages gone, the mark of an earlier move no longer applies.
    SetKeptTogether(false);
}

// Uses byte 2, which the base layout leaves free, and the bytes after its 12. KeptTogether is
// stored so that a return to a cached page does not start a second attempt.
void TppStretchableContainer::WriteRecordFields(uint8_t* aRecord)
{
    inherited::WriteRecordFields(aRecord);
    ppPutRecordFlag(aRecord, 2, GetKeptTogether());
    ppPutRecordInt(aRecord, 12, FObjectListIndex);
    ppPutRecordInt(aRecord, 16, GetPartialAdjustment());
}

void TppStretchableContainer::ReadRecordFields(const uint8_t* aRecord)
{
    inherited::ReadRecordFields(aRecord);
    SetKeptTogether(aRecord[2] != 0);
    FObjectListIndex = ppGetRecordInt(aRecord, 12);
    SetPartialAdjustment(ppGetRecordInt(aRecord, 16));
}

void TppStretchableContainer::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation == ppopRemove && aCommunicator && aCommunicator == FMaxStretchable)
        FMaxStretchable = nullptr;
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

TClass StretchableClass()
{
    return TppStretchable::ClassInfo();
}

const std::vector<TAdapterName<TppStretchable>>& StretchableNames()
{
    using T = TppStretchable;
    // Built once at the first call. Entries ending in an empty function have no setter. Assigning
    // an object of another class to ShiftRelativeTo gives null and so ends the chain.
    static const std::vector<TAdapterName<T>> names = {
        {"CurrentPosition", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetCurrentPosition()); }, {}},
        {"mmBottomOffset", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetmmBottomOffset()); }, {}},
        {"mmOverFlowOffset", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetmmOverFlowOffset()); }, {}},
        {"PageBottom", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetPageBottom()); }, {}},
        {"PartialAdjustment", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetPartialAdjustment()); },
         {}},
        {"ShifterCount", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetShifterCount()); }, {}},
        {"mmStopPosition", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetmmStopPosition()); }, {}},
        {"KeptTogether", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetKeptTogether()); }, {}},
        {"PartialGeneration", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetPartialGeneration()); },
         {}},
        {"KeepTogether", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetKeepTogether()); },
         [](T& t, const TraValue& v) { t.SetKeepTogether(AsBool(v)); }},
        {"Stretch", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetStretch()); },
         [](T& t, const TraValue& v) { t.SetStretch(AsBool(v)); }},
        {"ShiftRelativeTo", daClass, nullptr, &StretchableClass,
         [](T& t) { return TraValue(static_cast<TObject*>(t.GetShiftRelativeTo())); },
         [](T& t, const TraValue& v) { t.SetShiftRelativeTo(dynamic_cast<TppStretchable*>(v.AsObject())); }},
    };
    return names;
}

TClass BrushClass()
{
    return TBrush::ClassInfo();
}

TClass PenClass()
{
    return TPen::ClassInfo();
}

const std::vector<TAdapterName<TppStretchableContainer>>& ContainerNames()
{
    using T = TppStretchableContainer;
    static const std::vector<TAdapterName<T>> names = {
        {"Brush", daClass, nullptr, &BrushClass, [](T& t) { return TraValue(static_cast<TObject*>(t.GetBrush())); },
         [](T& t, const TraValue& v) {
             // A value that is not a brush is ignored, and the container keeps its own.
             if (auto* brush = dynamic_cast<TBrush*>(v.AsObject()))
                 t.SetBrush(brush);
         }},
        {"Pen", daClass, nullptr, &PenClass, [](T& t) { return TraValue(static_cast<TObject*>(t.GetPen())); },
         [](T& t, const TraValue& v) {
             if (auto* pen = dynamic_cast<TPen*>(v.AsObject()))
                 t.SetPen(pen);
         }},
        {"ObjectCount", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetObjectCount()); }, {}},
        {"MaxStretchable", daClass, nullptr, &StretchableClass,
         [](T& t) { return TraValue(static_cast<TObject*>(t.GetMaxStretchable())); }, {}},
        {"ParentWidth", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetParentWidth()); },
         [](T& t, const TraValue& v) { t.SetParentWidth(AsBool(v)); }},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppStretchableRTTI, table) {}

TraTppStretchableRTTI::TraTppStretchableRTTI() : TraNamedRTTI(StretchableNames()) {}

TClass TraTppStretchableRTTI::RefClass() const
{
    return TppStretchable::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppStretchableContainerRTTI, table) {}

TraTppStretchableContainerRTTI::TraTppStretchableContainerRTTI() : TraNamedRTTI(ContainerNames()) {}

TClass TraTppStretchableContainerRTTI::RefClass() const
{
    return TppStretchableContainer::ClassInfo();
}

// Describes the indexed access Objects[Index]: parameter 0 is the index and parameter 1 the
// result, the positions CallMethod uses.
std::unique_ptr<TraParamList> TraTppStretchableContainerRTTI::GetParams(const QString& aMethodName) const
{
    if (!ppSameText(aMethodName, QStringLiteral("Objects")))
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("Index"), daInteger);
    params->AddParam(QStringLiteral("Result"), daClass, false, false, QString(), TppComponent::ClassInfo());
    return params;
}

bool TraTppStretchableContainerRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                                TraParamList* aParams) const
{
    auto* container = dynamic_cast<TppStretchableContainer*>(aObject);
    if (!container || !ppSameText(aMethodName, QStringLiteral("Objects")))
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    // Without parameters the call still counts as handled, so the base class is not asked.
    if (!aParams)
        return true;
    TraValue index;
    aParams->GetParamValue(0, &index);
    const auto i = static_cast<int32_t>(index.AsOrdinal());
    // An index outside the children gives null to the script instead of raising an error.
    TObject* child = i >= 0 && i < container->GetObjectCount() ? container->GetObject(i) : nullptr;
    aParams->SetParamValue(1, TraValue(child));
    return true;
}

void RegisterStretchableClasses()
{
    // The static initialiser runs once, so repeated calls do not register the classes again.
    static const bool registered = [] {
        RegisterRTTIClass(RTTIClass<TraTppStretchableRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppStretchableContainerRTTI>());
        return true;
    }();
    (void)registered;
}
