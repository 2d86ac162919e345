/*
 * Answers user name lookups from a copy of the owner's component list instead of walking it.
 * Tables form a chain through FOuter, innermost first, and For picks the one of an owner. Find
 * calls Sync, which cuts the entries at the first mismatch and records the rest again, then weighs
 * the stored names against the computed ones by position. Forget only cuts; the next Find reads
 * the missing entries again.
 */
#include "report/foundation/ppUserNameTable.h"

#include "platform/core/Classes.h"
#include "platform/rtl/StrUtils.h"
#include "report/foundation/ppComm.h"

#include <limits>

namespace {

thread_local TppUserNameTable* gInnermostUserNameTable = nullptr;

// Pops the positions from aPosition on off an ascending list.
void DropUserNamePositionsFrom(std::vector<int32_t>& aPositions, int32_t aPosition)
{
    while (!aPositions.empty() && aPositions.back() >= aPosition)
        aPositions.pop_back();
}

}  // namespace

// Joins the chain at its inner end. Tables must end in the reverse order of their making, on the
// same thread, because the destructor puts back the outer table it found here.
TppUserNameTable::TppUserNameTable(const TComponent* aOwner)
    : FOwner(aOwner), FOuter(gInnermostUserNameTable)
{
    gInnermostUserNameTable = this;
}

TppUserNameTable::~TppUserNameTable()
{
    gInnermostUserNameTable = FOuter;
}

// The innermost table of the owner decides: when it is busy the answer is none, even if an outer
// table has the same owner.
TppUserNameTable* TppUserNameTable::For(const TComponent* aOwner)
{
    for (TppUserNameTable* table = gInnermostUserNameTable; table; table = table->FOuter)
        if (table->FOwner == aOwner)
            return table->FBusy ? nullptr : table;
    return nullptr;
}

void TppUserNameTable::Forget(const TppCommunicator* aCommunicator)
{
    for (TppUserNameTable* table = gInnermostUserNameTable; table; table = table->FOuter)
        table->ForgetOne(aCommunicator);
}

// Drops the entries after the communicator too, since positions must stay without gaps; Sync
// records them again.
void TppUserNameTable::ForgetOne(const TppCommunicator* aCommunicator)
{
    const auto found = FPositionOf.constFind(aCommunicator);
    if (found != FPositionOf.cend())
        Truncate(*found);
}

TppCommunicator* TppUserNameTable::Find(const QString& aUserName)
{
    // A computed user name may itself look names up: those lookups walk.
    FBusy = true;
    // Clears the flag on every way out, also when a computed name raises.
    struct TIdle {
        bool& Busy;
        ~TIdle() { Busy = false; }
    } idle{FBusy};
    Sync();
    int32_t best = std::numeric_limits<int32_t>::max();
    const auto stored = FPositions.constFind(TSameTextKey{aUserName});
    if (stored != FPositions.cend())
        best = *stored;
    // Only a computed name ahead of the stored match can win. With a stored match at 9 and
    // computed names at 4 and 12, the one at 4 is asked, and 12 ends the loop.
    for (const int32_t position : FComputed) {
        if (position >= best)
            break;
        if (SameText(FEntries[position].Communicator->GetUserName(), aUserName)) {
            best = position;
            break;
        }
    }
    return best == std::numeric_limits<int32_t>::max() ? nullptr : FEntries[best].Communicator;
}

void TppUserNameTable::Sync()
{
    const int32_t count = FOwner->GetComponentCount();
    const int32_t known = static_cast<int32_t>(FEntries.size());
    // Assumes that all known entries still hold; the check below lowers it to the length of the
    // matching run.
    int32_t same = known;
    // Naming a run of new objects asks a few times per object: while none
    // left or moved, the entries known still stand where they were.
    if (count < known || FOwner->GetComponentListReshapes() != FReshapesSeen) {
        same = 0;
        while (same < known && same < count && FOwner->GetComponent(same) == FEntries[same].Component)
            ++same;
        if (same < known)
            Truncate(same);
        FReshapesSeen = FOwner->GetComponentListReshapes();
    }
    // The first fill reads the whole owner; later ones add a few at a time.
    if (FEntries.empty()) {
        FEntries.reserve(static_cast<size_t>(count));
        FPositionOf.reserve(count);
        FPositions.reserve(count);
    }
    for (int32_t position = same; position < count; ++position)
        Record(position);
}

void TppUserNameTable::Record(int32_t aPosition)
{
    const TComponent* component = FOwner->GetComponent(aPosition);
    auto* communicator = const_cast<TppCommunicator*>(ppCommunicatorOf(component));
    TEntry entry{component, communicator, QString(), false};
    if (communicator) {
        const QString userName = communicator->GetUserName();
        // The qualified call skips the override, so a difference shows that the name is computed
        // and must not be kept.
        entry.Computed = userName != communicator->TppCommunicator::GetUserName();
        if (entry.Computed) {
            FComputed.push_back(aPosition);
        } else {
            entry.UserName = userName;
            const TSameTextKey key{userName};
            // A later communicator of the same name is not entered, as lookups want the first.
            if (!FPositions.contains(key))
                FPositions.insert(key, aPosition);
        }
    }
    FEntries.push_back(std::move(entry));
    FPositionOf.insert(component, aPosition);
}

// Uses the entries' pointers as keys and null tests and does not follow them, so it also works for
// components that are already gone.
void TppUserNameTable::Truncate(int32_t aPosition)
{
    for (auto entry = FEntries.begin() + aPosition; entry != FEntries.end(); ++entry) {
        FPositionOf.remove(entry->Component);
        if (!entry->Communicator || entry->Computed)
            continue;
        const auto first = FPositions.find(TSameTextKey{entry->UserName});
        // A name first seen at 2 and again at 7 keeps its place when the cut is at 5.
        if (first != FPositions.end() && *first >= aPosition)
            FPositions.erase(first);
    }
    DropUserNamePositionsFrom(FComputed, aPosition);
    FEntries.resize(aPosition);
}
