/*
 * Walks a report's data one record at a time and keeps detail data in step with its master.
 * TppDataPipeline does the traversal: First, Next, Prior and Last move within a range or a
 * bookmark list, refresh FState and then raise events. TppCustomDataPipeline adds the field
 * objects, built on demand and looked up by name or alias through TppFieldCollection, and the
 * master links. When the master's position changes, EventNotify leads to First on the detail,
 * which searches for the records whose link values match and remembers their bounds in
 * TppLinkRangeIndex. StartOfMainReport must run first, as it creates the key buffers and turns
 * linking on. TppDataPipelineList gathers the pipelines a report can see.
 */
#include "report/model/ppDB.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppHReaderUtils.h"
#include "report/foundation/ppMulticast.h"
#include "report/foundation/ppUserNameTable.h"
#include "report/foundation/ppUtils.h"
#include "report/foundation/ppDsIntf.h"
#include "report/model/daDataView.h"
#include "report/model/ppClass.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Used to hold back work while a component is being streamed, when its properties and children may
// be only partly there.
bool IsReadingOrLoading(const TComponent* aComponent)
{
    const TComponentState& state = aComponent->GetComponentState();
    return state.Contains(csReading) || state.Contains(csLoading);
}

bool IsDestroying(const TComponent* aComponent)
{
    return aComponent->GetComponentState().Contains(csDestroying);
}

// Whether a field of this type gets right alignment by default. The other numeric types, dtSingle,
// dtExtended and dtCurrency among them, stay left-aligned.
bool IsRightAligned(TppDataType aDataType)
{
    return aDataType == dtInteger || aDataType == dtDouble || aDataType == dtLongint;
}

[[noreturn]] void DataTypeNotSupported(const TObject* aPipeline)
{
    throw EInvalidPropertyError(QStringLiteral("DataType not supported by ") + aPipeline->ClassName());
}

// Null and Unassigned both mean "no value" to the link comparison.
bool IsNoValue(const Variant& aValue)
{
    return VarIsNull(aValue) || VarIsEmpty(aValue);
}

// Reduces a comparison result to -1, 0 or 1, so that -37 becomes -1. CompareLinkValues negates and
// caches such results.
int32_t Sign(int aValue)
{
    return aValue < 0 ? -1 : (aValue > 0 ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------
// TppLinkRangeIndex

int32_t TppLinkRangeIndex::GetPosition(int32_t aMasterRecNo) const
{
    // Position of the range in FLinkRanges, or -1 when nothing is recorded for this master record.
    return FPositions.value(aMasterRecNo, -1);
}

// Positions stay valid because ranges are only appended until ClearValues empties the index.
int32_t TppLinkRangeIndex::AddLinkRange(int32_t aMasterRecNo)
{
    FLinkRanges.emplace_back();
    const auto position = static_cast<int32_t>(FLinkRanges.size() - 1);
    // The first range added for a master record stays the one that lookups find.
    if (!FPositions.contains(aMasterRecNo))
        FPositions.insert(aMasterRecNo, position);
    return position;
}

// The pointer leads into FLinkRanges, so it must not be kept across an AddLinkRange, which may
// move the vector's storage, or across ClearValues.
TppLinkRange* TppLinkRangeIndex::GetLinkRangeValue(int32_t aMasterRecNo)
{
    const int32_t position = GetPosition(aMasterRecNo);
    return position < 0 ? nullptr : &FLinkRanges[static_cast<size_t>(position)];
}

// False means that no usable number is known, either because there is no range or because its
// begin is negative. aRecordNo is then left as it was, so callers have to test the result before
// reading it.
bool TppLinkRangeIndex::GetBeginRecordNo(int32_t aMasterRecNo, int32_t& aRecordNo) const
{
    const int32_t position = GetPosition(aMasterRecNo);
    if (position < 0 || FLinkRanges[static_cast<size_t>(position)].BeginRecordNo < 0)
        return false;
    aRecordNo = FLinkRanges[static_cast<size_t>(position)].BeginRecordNo;
    return true;
}

// Same contract as GetBeginRecordNo, for the last record of the range. The two ends are learnt
// separately, so one can be known while the other is not.
bool TppLinkRangeIndex::GetEndRecordNo(int32_t aMasterRecNo, int32_t& aRecordNo) const
{
    const int32_t position = GetPosition(aMasterRecNo);
    if (position < 0 || FLinkRanges[static_cast<size_t>(position)].EndRecordNo < 0)
        return false;
    aRecordNo = FLinkRanges[static_cast<size_t>(position)].EndRecordNo;
    return true;
}

// The reference holds until the next range is added, since growth may move the vector. The setters
// below use it at once and let it go.
TppLinkRange& TppLinkRangeIndex::FindOrAdd(int32_t aMasterRecNo)
{
    int32_t position = GetPosition(aMasterRecNo);
    if (position < 0)
        position = AddLinkRange(aMasterRecNo);
    return FLinkRanges[static_cast<size_t>(position)];
}

// A negative master record number still gets an entry, but no value is stored in it.
void TppLinkRangeIndex::SetBeginRecordNo(int32_t aMasterRecNo, int32_t aRecordNo)
{
    TppLinkRange& range = FindOrAdd(aMasterRecNo);
    if (aMasterRecNo >= 0)
        range.BeginRecordNo = aRecordNo;
}

void TppLinkRangeIndex::SetEndRecordNo(int32_t aMasterRecNo, int32_t aRecordNo)
{
    TppLinkRange& range = FindOrAdd(aMasterRecNo);
    if (aMasterRecNo >= 0)
        range.EndRecordNo = aRecordNo;
}

// Writes the marker at both ends, so that a later search for the same master record can skip its
// scan of the detail data.
void TppLinkRangeIndex::SetNoLinkedData(int32_t aMasterRecNo)
{
    TppLinkRange& range = FindOrAdd(aMasterRecNo);
    if (aMasterRecNo >= 0)
        range.BeginRecordNo = range.EndRecordNo = NoLinkedData;
}

// Both ends must hold the marker. An unknown master record gives false, which tells the locate
// methods that they still have to search.
bool TppLinkRangeIndex::CheckNoLinkedData(int32_t aMasterRecNo) const
{
    const int32_t position = GetPosition(aMasterRecNo);
    if (position < 0)
        return false;
    const TppLinkRange& range = FLinkRanges[static_cast<size_t>(position)];
    return range.BeginRecordNo == NoLinkedData && range.EndRecordNo == NoLinkedData;
}

// Both containers go together, because FPositions holds indexes into FLinkRanges.
void TppLinkRangeIndex::ClearValues()
{
    FLinkRanges.clear();
    FPositions.clear();
}

// ---------------------------------------------------------------------------
// TppDataPipeline

VELMIRA_CLASS_INFO(TppDataPipeline, table) {}

TppDataPipeline::TppDataPipeline(TComponent* aOwner) : TppRelative(aOwner)
{
    // Asks for the one event this class acts on as a detail: the master's
    // ppevRecordPositionChange, handled in EventNotify.
    SetEventNotifies(TppEvents{static_cast<uint8_t>(ppevRecordPositionChange)});
}

// Destroying comes first so that the checks on csDestroying already hold back notifications and
// state updates. The free listeners are told next, while the bookmark list, the detail list and
// the link ranges still exist.
TppDataPipeline::~TppDataPipeline()
{
    Destroying();
    if (FmcFreeNotify)
        FmcFreeNotify->Notify(this, nullptr);
    FmcFreeNotify.reset();
    FBookmarks.reset();
    FDetailPipelines.reset();
    FLinkRangeIndex.reset();
}

// Created on first request, so the destructor has nobody to notify unless this was called.
TppMulticastEvent* TppDataPipeline::GetmcFreeNotify()
{
    if (!FmcFreeNotify)
        FmcFreeNotify = std::make_unique<TppMulticastEvent>();
    return FmcFreeNotify.get();
}

// While this is true, DataChange and ActiveChange drop their notifications and do not queue them.
// Whoever ends such a phase has to announce the result, as CreateDefaultFields does with its
// closing DataChange.
bool TppDataPipeline::NotificationsHeld() const
{
    return IsReadingOrLoading(this) || IsDestroying(this) || GetFreeingChildren() ||
           const_cast<TppDataPipeline*>(this)->IsCreatingDefaultFields();
}

// The base has no version to offer: it answers false and leaves the argument untouched.
bool TppDataPipeline::GetReadVersion(TppReadVersion&)
{
    return false;
}

void TppDataPipeline::DataChange()
{
    // Advanced ahead of the checks below, so that the version moves on even when the notifications
    // are held back.
    AdvanceReadVersion();
    // MoveRecordPosition sets FInternalTraversing and calls DataChange itself once the move is
    // over, so one move gives one announcement.
    if (NotificationsHeld() || FInternalTraversing)
        return;
    // The state is refreshed first, so that listeners reading it see the new position.
    UpdateState();
    SendNotify(this, ppopDataChange);
    // The pipeline hears its own change too (a descendant rebuilds its fields).
    Notify(this, ppopDataChange);
    SendEventNotify(this, ppevDataChange, nullptr);
    if (OnDataChange)
        OnDataChange(this);
}

// Unlike DataChange, this neither refreshes FState nor looks at FInternalTraversing.
void TppDataPipeline::ActiveChange()
{
    if (NotificationsHeld())
        return;
    SendNotify(this, ppopActiveChange);
    SendEventNotify(this, ppevActiveChange, nullptr);
}

// ---- Open and close

void TppDataPipeline::Open()
{
    // The state is worked out between opening the data set and the after-open events, so that
    // their handlers can already read it.
    DoBeforeOpen();
    OpenDataSet();
    UpdateState();
    DoAfterOpen();
}

// FState is emptied before DataChange announces the close. UpdateState, called from there, leaves
// it empty as long as the pipeline is inactive.
void TppDataPipeline::Close()
{
    DoBeforeClose();
    CloseDataSet();
    FState = {};
    DataChange();
    DoAfterClose();
}

// The pipeline's own handler runs before the registered listeners. The other open, close and
// navigation events keep the same order.
void TppDataPipeline::DoAfterClose()
{
    if (AfterClose)
        AfterClose(this);
    SendEventNotify(this, ppevAfterClose, nullptr);
}

void TppDataPipeline::DoAfterOpen()
{
    if (AfterOpen)
        AfterOpen(this);
    SendEventNotify(this, ppevAfterOpen, nullptr);
}

void TppDataPipeline::DoBeforeClose()
{
    if (BeforeClose)
        BeforeClose(this);
    SendEventNotify(this, ppevBeforeClose, nullptr);
}

void TppDataPipeline::DoBeforeOpen()
{
    if (BeforeOpen)
        BeforeOpen(this);
    SendEventNotify(this, ppevBeforeOpen, nullptr);
}

// ---- State

void TppDataPipeline::UpdateState()
{
    // The outcome is empty or holds exactly one value. BOF and EOF together mean no records, BOF
    // alone the first and EOF alone the last. A record in the middle, an inactive pipeline and one
    // being destroyed all give an empty state.
    FState = {};
    if (IsDestroying(this) || !GetActiveState())
        return;
    const bool bof = GetBOF();
    // GetEOF has a side effect: at the end of unlinked data it may fill in FRecordCount.
    const bool eof = GetEOF();
    if (bof && eof)
        FState = {ppdaNoRecords};
    else if (bof)
        FState = {ppdaFirstRecord};
    else if (eof)
        FState = {ppdaLastRecord};
}

// Changes the state without telling anyone. CheckLinkedData pairs this with ExcludeState to lift
// the master's state for a moment and put it back.
void TppDataPipeline::IncludeState(const TppDataPipelineStates& aStates)
{
    FState += aStates;
}

void TppDataPipeline::ExcludeState(const TppDataPipelineStates& aStates)
{
    FState -= aStates;
}

// A linked pipeline standing on its last record keeps its number. ResetLinkState gets round this
// check by calling SetRecordNoDirect.
void TppDataPipeline::SetRecordNo(int32_t aValue)
{
    if (IsLinked() && FState.Contains(ppdaLastRecord))
        return;
    FRecordNo = aValue;
}

// ---- Moving

void TppDataPipeline::MoveRecordPosition(int32_t aIncrement)
{
    // Holds back DataChange for the length of the move. Both ways out of the method clear the flag
    // before they notify, or the closing DataChange would be dropped too.
    FInternalTraversing = true;
    try {
        // A move by nothing at record 0 positions the data on its first record.
        if (aIncrement == 0 && FRecordNo == 0)
            GotoFirstRecord();
        const int32_t moved = std::abs(MoveRecords(aIncrement));
        // FRecordNo counts along the traversal, not along the data. With FMoveBy -1 and an
        // increment of -1 the two agree, so record 4 becomes 5. With FMoveBy -1 and an increment
        // of 1 it goes from 5 back to 4.
        const bool forward = (FMoveBy >= 0) == (aIncrement > 0);
        FRecordNo += forward ? moved : -moved;
    } catch (...) {
        // MoveRecords may have moved part of the way before it threw, so listeners are told about
        // the position before the exception travels on.
        FInternalTraversing = false;
        DataChange();
        RecordPositionChanged();
        throw;
    }
    FInternalTraversing = false;
    DataChange();
    RecordPositionChanged();
}

bool TppDataPipeline::CurrentRecordOnly() const
{
    // With a range that both begins and ends at the current record, the navigation methods do not
    // move the data at all.
    return FRangeBegin == rbCurrentRecord && FRangeEnd == reCurrentRecord;
}

// Linked data goes through TraverseLinkedData, which watches the bounds of the master's range.
// Other data can take the whole increment in one move.
void TppDataPipeline::Step(int32_t aIncrement)
{
    if (IsLinked())
        TraverseLinkedData(aIncrement);
    else
        MoveRecordPosition(aIncrement);
}

// Moves nothing here, it only announces the new position. GotoLastRecord does the same.
void TppDataPipeline::GotoFirstRecord()
{
    RecordPositionChanged();
}

void TppDataPipeline::GotoLastRecord()
{
    RecordPositionChanged();
}

// Stays quiet for linked data while linking is off. The locate methods rely on this: they may scan
// many records, and without it each step would make this pipeline's own details search again.
void TppDataPipeline::RecordPositionChanged()
{
    if (IsLinked() && !FLinkingEnabled)
        return;
    if (OnRecordPositionChange)
        OnRecordPositionChange(this);
    SendEventNotify(this, ppevRecordPositionChange, nullptr);
}

// TppCustomDataPipeline extends this to find the matching records once the handlers here have run.
void TppDataPipeline::MasterRecordPositionChanged()
{
    if (OnMasterRecordPositionChange)
        OnMasterRecordPositionChange(this);
    SendEventNotify(this, ppevMasterRecordPositionChange, nullptr);
}

// ---- Detail data

bool TppDataPipeline::DetailDataExists()
{
    // Without a detail list, or with skipping off, the master's record is accepted as it stands.
    if (!FDetailPipelines || !FDetailSkip)
        return true;
    // One detail with data is enough. An unlinked detail counts as soon as it has records, while a
    // linked one must also stand on a record whose keys match, which is what CheckLinkedData() ==
    // 0 says.
    for (TppDataPipeline* detail : *FDetailPipelines)
        if (!detail->GetState().Contains(ppdaNoRecords) && (!detail->IsLinked() || detail->CheckLinkedData() == 0))
            return true;
    return false;
}

// A fixed bookmark list visits exactly its records, so it never skips: a
// skip would stand still on the list's end and never reach EOF.
void TppDataPipeline::SkipForwardToDetailData()
{
    if (FBookmarks)
        return;
    // Each Skip moves this pipeline, its linked details then locate their own data, and
    // DetailDataExists is asked again. At the end of the data the loop stops whether or not a
    // detail has records.
    while (!DetailDataExists() && !GetEOF()) {
        Skip();
        FDataTraversed = true;
    }
}

void TppDataPipeline::SkipBackwardToDetailData()
{
    if (FBookmarks)
        return;
    while (!DetailDataExists() && !GetBOF()) {
        SkipBack();
        FDataTraversed = true;
    }
}

std::vector<TppDataPipeline*>& TppDataPipeline::EnsureDetailPipelines()
{
    // A null list and an empty one differ: DetailDataExists takes null as "nothing to check", so
    // StartOfMainReport resets a list that ended up empty.
    if (!FDetailPipelines)
        FDetailPipelines = std::make_unique<std::vector<TppDataPipeline*>>();
    return *FDetailPipelines;
}

// Adding a detail twice has no effect. Notify takes it off the list again when a ppopRemove
// arrives for it.
void TppDataPipeline::AddDetailPipeline(TppDataPipeline* aPipeline)
{
    std::vector<TppDataPipeline*>& details = EnsureDetailPipelines();
    if (std::find(details.begin(), details.end(), aPipeline) != details.end())
        return;
    details.push_back(aPipeline);
    AddNotify(aPipeline);
}

// Collects direct details only. A detail of a detail belongs to the list of its own master.
void TppDataPipeline::FindDetailPipelines(const std::vector<TppDataPipeline*>& aPipelines)
{
    EnsureDetailPipelines().clear();
    for (TppDataPipeline* pipeline : aPipelines)
        if (pipeline != this && pipeline->GetMasterDataPipeline() == this)
            AddDetailPipeline(pipeline);
}

TppLinkRangeIndex* TppDataPipeline::EnsureLinkRangeIndex()
{
    if (!FLinkRangeIndex)
        FLinkRangeIndex = std::make_unique<TppLinkRangeIndex>();
    return FLinkRangeIndex.get();
}

void TppDataPipeline::StartOfMainReport(const std::vector<TppDataPipeline*>& aPipelines)
{
    // Linking is off while the data is rewound, so that GotoFirstRecord sends no position change
    // for a linked pipeline.
    FLinkingEnabled = false;
    if (IsLinked()) {
        if (GetActiveState())
            GotoFirstRecord();
        FRecordNo = 0;
        FNoLinkedData = false;
        // -1 matches no real record number, so the first CheckLinkedData reads the keys of both
        // sides.
        FLinkedDataInfo.FMasterRecordNo = -1;
        FLinkedDataInfo.FDetailRecordNo = -1;
        const auto links = static_cast<size_t>(GetLinkCount());
        // One slot per link on each side. Without these buffers CheckLinkedData returns 0 at once,
        // which reads as a match.
        FLinkedDataInfo.FDetailDataBuf = std::vector<Variant>(links);
        FLinkedDataInfo.FMasterDataBuf = std::vector<Variant>(links);
        // Ranges found in an earlier run may no longer fit the data, so they are searched for
        // afresh.
        EnsureLinkRangeIndex()->ClearValues();
    }
    FLinkingEnabled = true;
    FDataTraversed = false;
    // -1 means not counted yet. GetEOF fills it in when unlinked data first reaches its end.
    FRecordCount = -1;
    FDetailSkip = false;
    EnsureDetailPipelines().clear();
    FindDetailPipelines(aPipelines);
    // A master skips records only when all of its details allow it.
    for (TppDataPipeline* detail : *FDetailPipelines)
        if (!detail->GetSkipWhenNoRecords()) {
            FDetailPipelines->clear();
            // The break is required as well as quick: clear() has just invalidated the iterators
            // of this loop.
            break;
        }
    // Skipping is switched on only when details remain, and a null list is how the other methods
    // recognise that there are none.
    if (FDetailPipelines->empty())
        FDetailPipelines.reset();
    else
        FDetailSkip = true;
}

void TppDataPipeline::EndOfMainReport(const std::vector<TppDataPipeline*>&) {}

// ---- Navigation

void TppDataPipeline::GotoListedBookmark(int32_t aIndex)
{
    // The index is not checked here. The callers test the list for null and the index against its
    // size.
    GotoBookmark((*FBookmarks)[static_cast<size_t>(aIndex)]);
}

// Goes to the start of the traversal: the first bookmark if there is a list, otherwise the place
// FRangeBegin names. Then it settles FState and raises OnFirst.
void TppDataPipeline::First()
{
    FDataTraversed = false;
    FTraversalCount = 0;
    const bool linked = IsLinked();
    // A linked pipeline keeps its number, which counts over all of the detail data.
    // LocateLinkedDataFirst works out its moves from it, as in first - GetRecordNo().
    if (!linked)
        FRecordNo = 0;
    // An empty pipeline leaves before OnFirst. MasterRecordPositionChanged therefore clears the
    // state before it calls here, or a detail once found empty would stay so for later master
    // records.
    if (FState.Contains(ppdaNoRecords))
        return;
    // A filled bookmark list takes precedence over the range settings.
    if (FBookmarks && !FBookmarks->empty()) {
        GotoListedBookmark(0);
    } else if (FRangeBegin == rbFirstRecord) {
        if (linked)
            LocateLinkedDataFirst();
        else
            GotoFirstRecord();
        // The record just reached may have no detail data, so records are passed over until one
        // does or the data ends.
        SkipForwardToDetailData();
    } else if (FRangeBegin == rbLastRecord) {
        if (linked)
            LocateLinkedDataLast();
        else
            GotoLastRecord();
        SkipBackwardToDetailData();
    } else if (FCurrentBookmark > 0) {
        // The range begins at the remembered record. Without a bookmark the data stays where it
        // is.
        GotoBookmark(FCurrentBookmark);
    }
    if (linked) {
        // Locating may already have set ppdaNoRecords. If it did not, a record without the
        // required detail data still counts as no records.
        if (!FState.Contains(ppdaNoRecords))
            FState.Include(DetailDataExists() ? ppdaFirstRecord : ppdaNoRecords);
    } else if (GetEOF()) {
        // Being at the end straight after positioning means there is nothing to visit.
        FState.Include(ppdaNoRecords);
    } else {
        UpdateState();
        // Included even when UpdateState did not report BOF, since this is the first record of the
        // traversal by definition.
        FState.Include(ppdaFirstRecord);
    }
    if (OnFirst)
        OnFirst(this);
    SendEventNotify(this, ppevFirst, nullptr);
}

// Goes to the end of the traversal. Like First, it leaves before any event when there are no
// records, and it prefers the bookmark list to the range.
void TppDataPipeline::Last()
{
    const bool linked = IsLinked();
    // The total is known once GetEOF has seen the end. The number is then set directly, because a
    // jump to the end counts no steps.
    if (!linked && FRecordCount > 0)
        FRecordNo = FRecordCount;
    if (FState.Contains(ppdaNoRecords))
        return;
    if (FBookmarks && !FBookmarks->empty()) {
        GotoListedBookmark(static_cast<int32_t>(FBookmarks->size()) - 1);
    } else {
        // FRangeEnd names where the traversal ends, so for a range walked backwards to
        // reFirstRecord the last record is the first one in the data.
        switch (FRangeEnd) {
        case reFirstRecord:
            if (linked)
                LocateLinkedDataFirst();
            else
                GotoFirstRecord();
            SkipForwardToDetailData();
            break;
        case reLastRecord:
            if (linked)
                LocateLinkedDataLast();
            else
                GotoLastRecord();
            SkipBackwardToDetailData();
            break;
        case reCurrentRecord:
            if (FCurrentBookmark > 0)
                GotoBookmark(FCurrentBookmark);
            break;
        case reCount:
            // A counted range has no place to jump to, so it is walked. First sets FTraversalCount
            // to 0 and each Next adds 1: with FRangeEndCount 3, three calls follow, each raising
            // OnNext.
            First();
            while (FTraversalCount < FRangeEndCount)
                Next();
            break;
        }
    }
    UpdateState();
    // Added after UpdateState, which may not report EOF while the pipeline stands on the last
    // record itself.
    FState.Include(ppdaLastRecord);
    if (OnLast)
        OnLast(this);
    SendEventNotify(this, ppevLast, nullptr);
}

// Moves on by one record, passes over those without detail data, refreshes FState and raises
// OnNext.
void TppDataPipeline::Next()
{
    if (FBookmarks && !FBookmarks->empty()) {
        // The count runs one past the last index. With three bookmarks it goes 1, 2, 3: at 3
        // nothing is fetched, the third bookmark stays current, and ComputeEOF sees that count and
        // size are equal.
        ++FTraversalCount;
        ++FRecordNo;
        if (FTraversalCount < static_cast<int32_t>(FBookmarks->size()))
            GotoListedBookmark(FTraversalCount);
    } else {
        // Without a step the call still counts as traversal. That is how a range holding just the
        // current record comes to its end after one Next.
        if (!GetEOF() && !CurrentRecordOnly())
            Step(FMoveBy);
        FDataTraversed = true;
        ++FTraversalCount;
    }
    SkipForwardToDetailData();
    UpdateState();
    if (OnNext)
        OnNext(this);
    SendEventNotify(this, ppevNext, nullptr);
}

void TppDataPipeline::Prior()
{
    if (FBookmarks && !FBookmarks->empty()) {
        // At the first bookmark nothing moves. From the end, with three bookmarks and a count of
        // 3, this goes back to index 2, the last entry.
        if (FTraversalCount > 0) {
            --FRecordNo;
            GotoListedBookmark(FTraversalCount - 1);
            --FTraversalCount;
        }
    } else {
        if (!GetBOF() && !CurrentRecordOnly())
            Step(-FMoveBy);
        --FTraversalCount;
    }
    SkipBackwardToDetailData();
    UpdateState();
    if (OnPrior)
        OnPrior(this);
    SendEventNotify(this, ppevPrior, nullptr);
}

// Steps forward without touching FTraversalCount or raising OnNext, for uses that pass over a
// record or look ahead. A position change is still announced by the move itself.
void TppDataPipeline::Skip()
{
    if (FBookmarks && !FBookmarks->empty()) {
        if (FTraversalCount + 1 < static_cast<int32_t>(FBookmarks->size()))
            GotoListedBookmark(FTraversalCount + 1);
    } else if (!CurrentRecordOnly()) {
        Step(FMoveBy);
    }
    UpdateState();
}

// Counterpart of Skip, equally without a change to FTraversalCount or an OnPrior.
void TppDataPipeline::SkipBack()
{
    if (FBookmarks && !FBookmarks->empty()) {
        if (FTraversalCount > 0)
            GotoListedBookmark(FTraversalCount - 1);
    } else if (!CurrentRecordOnly()) {
        Step(-FMoveBy);
    }
    UpdateState();
}

// Looks ahead by one step. If that step does not reach the end, SkipBack undoes it. If it does, or
// if the pipeline was at the end already, no step back is taken.
bool TppDataPipeline::IsLastRecord()
{
    if (!GetEOF())
        Skip();
    const bool last = GetEOF();
    if (!last)
        SkipBack();
    return last;
}

void TppDataPipeline::DoOnTraversal()
{
    if (OnTraversal)
        OnTraversal(this);
    SendEventNotify(this, ppevDataPipelineTraversal, nullptr);
}

// ---- BOF and EOF

bool TppDataPipeline::GetBOF()
{
    return ComputeBOF();
}

bool TppDataPipeline::GetEOF()
{
    const bool eof = ComputeEOF();
    // The first time the end of unlinked data is reached, the record number is the total. Linked
    // data is left out, because its numbers run across the records of all masters.
    if (eof && FRecordCount < 0 && !IsLinked())
        FRecordCount = FRecordNo;
    return eof;
}

// Whether the current record lies before (or, with aAfter, after) the
// remembered one in the traversal direction.
bool TppDataPipeline::CurrentBeforeOrAfter(bool aAfter)
{
    const TppBookmark current = GetBookmark();
    const int32_t order = CompareBookmarks(current, FCurrentBookmark);
    // The bookmark was taken only for this comparison and is released at once. FCurrentBookmark
    // stays.
    FreeBookmark(current);
    if (aAfter)
        return FMoveBy > 0 ? order > 0 : order < 0;
    return FMoveBy > 0 ? order <= 0 : order >= 0;
}

// Begin means the begin of the traversal. A bookmark list decides first, then the links, then the
// plain range.
bool TppDataPipeline::ComputeBOF()
{
    if (FBookmarks)
        return FBookmarks->empty() || FTraversalCount == 0;
    if (IsLinked()) {
        if (FNoLinkedData)
            return true;
        switch (FRangeBegin) {
        case rbFirstRecord:
            return LinkedBOF();
        // A range that begins at the last record starts where the data ends, so the end test
        // answers for BOF.
        case rbLastRecord:
            return LinkedEOF();
        case rbCurrentRecord:
            return !FDataTraversed;
        }
        return false;
    }
    switch (FRangeBegin) {
    case rbFirstRecord:
        return CheckBOF();
    case rbLastRecord:
        return CheckEOF();
    case rbCurrentRecord:
        // Before any traversal, a range of just the current record is at its begin, and so is one
        // whose current record is the first in the data.
        if (!FDataTraversed && (FRangeEnd == reCurrentRecord || CheckBOF()))
            return true;
        if (FDataTraversed)
            return false;
        // Not traversed yet and not at the start of the data: the position is compared with the
        // remembered bookmark.
        return CurrentBeforeOrAfter(false);
    }
    return false;
}

// Mirror of ComputeBOF for the end of the traversal. GetEOF wraps it to pick up the record count.
bool TppDataPipeline::ComputeEOF()
{
    if (FBookmarks)
        return FBookmarks->empty() || static_cast<int32_t>(FBookmarks->size()) == FTraversalCount;
    if (IsLinked()) {
        if (FNoLinkedData)
            return true;
        switch (FRangeEnd) {
        case reFirstRecord:
            return LinkedBOF();
        case reLastRecord:
            return LinkedEOF();
        case reCurrentRecord:
            // One Next raises the count to 1, which ends a linked range that consists of the
            // current record.
            return FTraversalCount == 1;
        case reCount:
            // A counted range ends at its count or when the data runs out in the direction of
            // travel. With a count of 5 and three matching records, it ends after the third.
            return FTraversalCount >= FRangeEndCount || (FMoveBy > 0 && LinkedEOF()) ||
                   (FMoveBy < 0 && LinkedBOF());
        }
        return false;
    }
    switch (FRangeEnd) {
    case reFirstRecord:
        return CheckBOF();
    case reLastRecord:
        return CheckEOF();
    case reCurrentRecord:
        // Both ends at once means that the data is empty.
        if (CheckEOF() && CheckBOF())
            return true;
        // For a range running from elsewhere up to the current record, the end comes once the
        // position is past the remembered one. Where the data itself ends, having traversed at all
        // decides.
        if (FDataTraversed && FRangeBegin != rbCurrentRecord && !CheckEOF())
            return CurrentBeforeOrAfter(true);
        return FDataTraversed;
    case reCount:
        return FTraversalCount >= FRangeEndCount || (FMoveBy > 0 && CheckEOF()) || (FMoveBy < 0 && CheckBOF());
    }
    return false;
}

// Whether the position lies before the master's group of records. Also true when the master has no
// records, since nothing can belong to it then.
bool TppDataPipeline::LinkedBOF()
{
    TppDataPipeline* master = FMasterDataPipeline;
    if (master->GetState().Contains(ppdaNoRecords))
        return true;
    int32_t first = 0;
    // With the first number already known, numbers are compared and no field values are read. If
    // the group starts at record 5, record 4 is before it.
    if (FLinkRangeIndex && FLinkRangeIndex->GetBeginRecordNo(master->GetRecordNo(), first))
        return CheckBOF() || FNoLinkedData || FRecordNo < first;
    // Otherwise the keys decide: a negative result says that this record sorts before the master's
    // values.
    return CheckBOF() || FNoLinkedData || CheckLinkedData() < 0;
}

// Mirror of LinkedBOF: past the known last number or, without one, on a record that sorts after
// the master's keys.
bool TppDataPipeline::LinkedEOF()
{
    TppDataPipeline* master = FMasterDataPipeline;
    if (master->GetState().Contains(ppdaNoRecords))
        return true;
    int32_t last = 0;
    if (FLinkRangeIndex && FLinkRangeIndex->GetEndRecordNo(master->GetRecordNo(), last))
        return CheckEOF() || FNoLinkedData || FRecordNo > last;
    return CheckEOF() || FNoLinkedData || CheckLinkedData() > 0;
}

// ---- Ranges

void TppDataPipeline::SetMoveBy(int32_t aValue)
{
    // The direction affects what counts as begin and end, so listeners are told.
    FMoveBy = aValue;
    DataChange();
}

void TppDataPipeline::SetSkipWhenNoRecords(bool aValue)
{
    FSkipWhenNoRecords = aValue;
    DataChange();
}

void TppDataPipeline::SetRangeEndCount(int32_t aValue)
{
    FRangeEndCount = aValue;
    DataChange();
}

void TppDataPipeline::SetRangeBegin(TppRangeBeginType aValue)
{
    FRangeBegin = aValue;
    RangeChanged();
}

void TppDataPipeline::SetRangeEnd(TppRangeEndType aValue)
{
    FRangeEnd = aValue;
    RangeChanged();
}

// A range that ends at the first record, or starts at the last one and ends
// elsewhere than at the last, is walked backwards.
void TppDataPipeline::RangeChanged()
{
    // During loading FMoveBy is left alone, so the order in which the range values arrive has no
    // influence on it.
    if (IsReadingOrLoading(this))
        return;
    // For example, rbLastRecord with reCount gives -1, while rbLastRecord with reLastRecord and
    // rbFirstRecord with reLastRecord give 1.
    const bool backwards =
        FRangeEnd == reFirstRecord || (FRangeBegin == rbLastRecord && FRangeEnd != reLastRecord);
    SetMoveBy(backwards ? -1 : 1);
}

// ---- Master

void TppDataPipeline::SetMasterDataPipeline(TppDataPipeline* aValue)
{
    // Naming the pipeline as its own master, or the same master again, changes nothing.
    if (aValue == this || aValue == FMasterDataPipeline)
        return;
    // Walks up the chain of the proposed master. If this pipeline turns up there, the call is
    // ignored without an error, because a ring of masters would make position changes run in
    // circles. AddLink checks afterwards whether the master was accepted.
    for (TppDataPipeline* master = aValue; master; master = master->FMasterDataPipeline)
        if (master == this)
            return;
    TppDataPipeline* old = FMasterDataPipeline;
    if (old)
        old->RemoveEventNotify(this);
    FMasterDataPipeline = aValue;
    // Links are dropped only when the master is cleared. Changing to another master keeps them,
    // with their field names. FMasterDataPipeline is already null here, so IsLinked answers false
    // while the links go.
    if (old && !aValue)
        FreeLinks();
    if (aValue)
        aValue->AddEventNotify(this);
}

void TppDataPipeline::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    // The stream supplies a name, which is resolved once the pipelines can be searched. A master
    // that is already set wins over that name.
    if (FMasterDataPipeline || FMasterDataPipelineName.isEmpty())
        return;
    SetMasterDataPipeline(aPipelineList ? aPipelineList->GetPipelineForComponentName(FMasterDataPipelineName)
                                        : nullptr);
}

// Forgets a master or detail that is going away.
void TppDataPipeline::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove || aCommunicator == this)
        return;
    if (aCommunicator == FMasterDataPipeline) {
        // The pointer is cleared directly and not through SetMasterDataPipeline, which would call
        // RemoveEventNotify on the pipeline that is leaving.
        FMasterDataPipeline = nullptr;
        if (!IsDestroying(this))
            FreeLinks();
    }
    if (FDetailPipelines)
        std::erase_if(*FDetailPipelines, [aCommunicator](TppDataPipeline* aDetail) {
            // By address: a dying detail no longer answers to its class.
            return static_cast<TppCommunicator*>(aDetail) == aCommunicator;
        });
}

void TppDataPipeline::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    // The last test keeps a null communicator from matching a null master. This is where a
    // master's move reaches its details.
    if (aEventID == ppevRecordPositionChange && aCommunicator == FMasterDataPipeline && FMasterDataPipeline)
        MasterRecordPositionChanged();
}

// ---- Data view

TdaDataView* TppDataPipeline::GetDataView() const
{
    // Null when the parent is something other than a data view.
    return dynamic_cast<TdaDataView*>(GetParent());
}

void TppDataPipeline::SetDataView(TComponent* aValue)
{
    // Values that are not a data view, null included, are ignored, so this cannot take the
    // pipeline out of its present view.
    if (auto* view = dynamic_cast<TdaDataView*>(aValue))
        SetParent(view);
}

TObject* TppDataPipeline::DoGetSQL()
{
    TdaDataView* view = GetDataView();
    // The property is found by name at run time, so no particular view class is needed here. Null
    // comes back when there is no view, no such property, or one that does not hold an object.
    const TPropInfo* info = view ? GetPropInfo(view, QStringLiteral("SQL")) : nullptr;
    return info && info->Kind == tkClass ? GetObjectProp(view, info) : nullptr;
}

// ---- Bookmark list

void TppDataPipeline::AddBookmark(TppBookmark aBookmark)
{
    // The first bookmark creates the list, and a list, once there, takes precedence over the range
    // in First, Next, Prior and Last.
    if (!FBookmarks)
        FBookmarks = std::make_unique<std::vector<TppBookmark>>();
    FBookmarks->push_back(aBookmark);
}

void TppDataPipeline::SetBookmark()
{
    AddBookmark(GetBookmark());
}

void TppDataPipeline::RemoveBookmark(TppBookmark aBookmark)
{
    if (!FBookmarks)
        return;
    // Takes out the first equal entry and does not free the bookmark.
    const auto found = std::find(FBookmarks->begin(), FBookmarks->end(), aBookmark);
    if (found != FBookmarks->end())
        FBookmarks->erase(found);
    // An empty list would make ComputeBOF and ComputeEOF report true. Dropping it returns the
    // pipeline to its range.
    if (FBookmarks->empty())
        FBookmarks.reset();
}

// Frees each bookmark and then the list. ClearBookmarkList drops the list alone and calls no
// FreeBookmark.
void TppDataPipeline::FreeBookmarks()
{
    if (FBookmarks)
        for (TppBookmark bookmark : *FBookmarks)
            FreeBookmark(bookmark);
    ClearBookmarkList();
}

void TppDataPipeline::ClearBookmarkList()
{
    FBookmarks.reset();
}

// The bookmark is unused at this level: the method reports the jump and the new position, and
// moves no data.
void TppDataPipeline::GotoBookmark(TppBookmark)
{
    if (OnGotoBookmark)
        OnGotoBookmark(this);
    SendEventNotify(this, ppevGotoBookmark, nullptr);
    RecordPositionChanged();
}

// Orders bookmarks by their own value, which suits sources whose bookmark values grow with the
// position.
int32_t TppDataPipeline::CompareBookmarks(TppBookmark aBookmark1, TppBookmark aBookmark2)
{
    return aBookmark1 == aBookmark2 ? 0 : (aBookmark1 < aBookmark2 ? -1 : 1);
}

// ---- Fields by alias

QString TppDataPipeline::GetDefaultFieldAlias(const QString& aFieldName)
{
    return aFieldName;
}

// Reads a value for calculation or display and puts a typed default in place of "no value".
Variant TppDataPipeline::GetFieldValueForAlias(const QString& aFieldAlias)
{
    QString fieldName = FieldNameForFieldAlias(aFieldAlias);
    // An alias nobody knows is tried as a field name.
    if (fieldName.isEmpty())
        fieldName = aFieldAlias;
    const Variant value = GetFieldValue(fieldName);
    if (!IsNoValue(value))
        return value;
    // A null dtInteger gives 0, a null dtString an empty string and a null dtBoolean false. Types
    // not listed, such as dtGUID, give Null.
    switch (GetFieldDataType(fieldName)) {
    case dtBoolean:
        return Variant(false);
    case dtDate:
    case dtTime:
    case dtDateTime:
    case dtInteger:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtLongint:
        return Variant(int32_t(0));
    case dtChar:
    case dtString:
    case dtMemo:
        return Variant(QString());
    default:
        return Null();
    }
}

// Tries the alias first and then takes the text as a field name, the same order as in
// GetFieldValueForAlias.
TppField* TppDataPipeline::GetFieldObjectForAlias(const QString& aFieldAlias)
{
    TppField* field = GetFieldForAlias(aFieldAlias);
    return field ? field : GetFieldForName(aFieldAlias);
}

// Adds to the caller's list without clearing it, hence the separate list for GetFieldNames. Field
// "id" of data set "orders" becomes "orders.id", and without a data set name it stays "id".
void TppDataPipeline::GetQualifiedFieldNames(TStringList& aFieldNameList)
{
    TStringList names;
    GetFieldNames(names);
    const QString dataSetName = GetDataSetName();
    for (int i = 0; i < names.GetCount(); ++i)
        aFieldNameList.Add(dataSetName.isEmpty() ? names[i] : dataSetName + QLatin1Char('.') + names[i]);
}

// ---- Editing defaults

void TppDataPipeline::Append() {}
// The editing calls do nothing by default, so a pipeline that only reads can leave them as they
// are. Locate likewise answers "not found".
void TppDataPipeline::Edit() {}
void TppDataPipeline::GetFieldAsStream(const QString&, TStream&) {}
void TppDataPipeline::Insert() {}
void TppDataPipeline::Delete() {}
bool TppDataPipeline::Locate(const QString&, const Variant&, TppLocateOptions)
{
    return false;
}
void TppDataPipeline::Post() {}
void TppDataPipeline::SetFieldFromStream(const QString&, TStream&) {}
void TppDataPipeline::SetFieldValue(const QString&, const Variant&) {}
void TppDataPipeline::Cancel() {}

// ---- Streaming

bool TppDataPipeline::HasDesignPosition() const
{
    return true;
}

void TppDataPipeline::SetUserName(const QString& aValue)
{
    inherited::SetUserName(aValue);
    // If the name did not come through unchanged during loading, the one from the stream is kept
    // aside in FStreamedUserName.
    if (IsReadingOrLoading(this) && GetUserName() != aValue)
        FStreamedUserName = aValue;
}

// Decides whether the name has to be written: without an ancestor always, otherwise only if the
// ancestor's master has another name. Needs a master to be set, which DefineProperties tests
// first.
bool TppDataPipeline::MasterNameDiffersFromAncestor(TFiler* aFiler) const
{
    const auto* ancestor = dynamic_cast<const TppDataPipeline*>(aFiler->GetAncestor());
    if (!ancestor)
        return true;
    const QString ancestorMaster =
        ancestor->FMasterDataPipeline ? ancestor->FMasterDataPipeline->GetName() : QString();
    return ancestorMaster != FMasterDataPipeline->GetName();
}

void TppDataPipeline::ReadMasterDataPipelineName(TReader* aReader)
{
    FMasterDataPipelineName = aReader->ReadString();
}

// Also needs a master. The condition passed in DefineProperties is false without one.
void TppDataPipeline::WriteMasterDataPipelineName(TWriter* aWriter)
{
    aWriter->WriteString(FMasterDataPipeline->GetName());
}

// The legacy events name a method of the stream's root; a name that matches
// nothing, or a method of another form, is ignored.
void TppDataPipeline::ReadLegacyEvent(TReader* aReader, TNotifyEvent& aEvent)
{
    // The name is read before anything else is decided, so the stream stays in step even if no
    // method is found.
    const QString methodName = aReader->ReadIdent();
    TComponent* root = aReader->GetRoot();
    const TMethodInfo* code = root ? root->MethodAddress(methodName) : nullptr;
    // The root is asked first and the reader's own handler second. error starts out true, so the
    // handler has to clear it for its answer to count.
    if (!code && aReader->OnFindMethod) {
        bool error = true;
        aReader->OnFindMethod(aReader, methodName, code, error);
        if (error)
            code = nullptr;
    }
    if (!code)
        return;
    try {
        // When the method cannot be bound, the exception is swallowed and aEvent keeps its former
        // value.
        aEvent = BindMethod<void(TObject*)>(TMethod{root, code});
    } catch (const EPropertyError&) {
    }
}

void TppDataPipeline::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // The name is kept instead of a pointer because the master may not exist yet when this is
    // read. ResolvePipelineReferences finds it later.
    aFiler->DefineProperty(
        QStringLiteral("MasterDataPipelineName"), [this](TReader* aReader) { ReadMasterDataPipelineName(aReader); },
        [this](TWriter* aWriter) { WriteMasterDataPipelineName(aWriter); },
        FMasterDataPipeline && MasterNameDiffersFromAncestor(aFiler));
    // OnClose and OnOpen are read but not written: there is no writer and the has-data flag is
    // false. Their handlers land in AfterClose and AfterOpen.
    aFiler->DefineProperty(
        QStringLiteral("OnClose"), [this](TReader* aReader) { ReadLegacyEvent(aReader, AfterClose); }, nullptr,
        false);
    aFiler->DefineProperty(
        QStringLiteral("OnOpen"), [this](TReader* aReader) { ReadLegacyEvent(aReader, AfterOpen); }, nullptr,
        false);
}

void TppDataPipeline::ReadState(TReader* aReader)
{
    // A master given as an ordinary property is taken out ahead of the normal reading and reduced
    // to its name, so it follows the same path as MasterDataPipelineName.
    const QString masterName = TppHReaderUtils::ExtractIdentPropValue(aReader, QStringLiteral("MasterDataPipeline"));
    if (!masterName.isEmpty())
        FMasterDataPipelineName = masterName;
    // The parent is set before the properties are read. SetDataView passes over a parent that is
    // not a data view.
    SetDataView(aReader->GetParent());
    inherited::ReadState(aReader);
}

// ---------------------------------------------------------------------------
// TppField

VELMIRA_CLASS_INFO(TppField, table)
{
    // The published properties of a field. Assign copies this same set and EqualTo compares it, so
    // a property added here belongs in both of them too.
    table.Property("Alignment", &TppField::GetAlignment, &TppField::SetAlignment).Default(taLeftJustify);
    table.Property("FieldAlias", &TppField::GetFieldAlias, &TppField::SetFieldAlias);
    table.Property("FieldName", &TppField::GetFieldName, &TppField::SetFieldName);
    table.Property("FieldLength", &TppField::GetFieldLength, &TppField::SetFieldLength);
    table.Property("IsDetail", &TppField::GetIsDetail, &TppField::SetIsDetail).Default(false);
    table.Property("Linkable", &TppField::GetLinkable, &TppField::SetLinkable).Default(true);
    table.Property("GroupOrder", &TppField::GetGroupOrder, &TppField::SetGroupOrder).Default(-1);
    table.Property("DataType", &TppField::GetDataType, &TppField::SetDataType).Default(dtString);
    table.Property("DisplayFormat", &TppField::GetDisplayFormat, &TppField::SetDisplayFormat);
    table.Property("DisplayWidth", &TppField::GetDisplayWidth, &TppField::SetDisplayWidth);
    table.Property("Mandatory", &TppField::GetMandatory, &TppField::SetMandatory).Default(false);
    table.Property("Position", &TppField::GetPosition, &TppField::SetPosition).Default(-1);
    table.Property("Selectable", &TppField::GetSelectable, &TppField::SetSelectable).Default(true);
    table.Property("SelectOrder", &TppField::GetSelectOrder, &TppField::SetSelectOrder).Default(-1);
    table.Property("Searchable", &TppField::GetSearchable, &TppField::SetSearchable).Default(true);
    table.Property("Search", &TppField::GetSearch, &TppField::SetSearch).Default(false);
    table.Property("SearchExpression", &TppField::GetSearchExpression, &TppField::SetSearchExpression);
    table.Property("SearchOrder", &TppField::GetSearchOrder, &TppField::SetSearchOrder).Default(-1);
    table.Property("ShowAllValues", &TppField::GetShowAllValues, &TppField::SetShowAllValues).Default(false);
    table.Property("Sortable", &TppField::GetSortable, &TppField::SetSortable).Default(true);
    table.Property("Sort", &TppField::GetSort, &TppField::SetSort).Default(false);
    table.Property("SortOrder", &TppField::GetSortOrder, &TppField::SetSortOrder).Default(-1);
    table.Property("SortType", &TppField::GetSortType, &TppField::SetSortType).Default(soAscending);
    table.Property("SortExpression", &TppField::GetSortExpression, &TppField::SetSortExpression);
    table.Property("TableAlias", &TppField::GetTableAlias, &TppField::SetTableAlias);
    table.Property("TableName", &TppField::GetTableName, &TppField::SetTableName);
    table.Property("Visible", &TppField::GetVisible, &TppField::SetVisible).Default(true);
}

TppField::TppField(TComponent* aOwner) : TppRelative(aOwner) {}

// The pipeline is the field's parent. It is null for a field not yet attached, and the methods
// below allow for that.
TppDataPipeline* TppField::GetDataPipeline() const
{
    return dynamic_cast<TppDataPipeline*>(GetParent());
}

void TppField::SetDataPipeline(TppDataPipeline* aValue)
{
    SetParent(aValue);
}

// An empty alias is filled in from the field name and stored, so this getter can change the field.
const QString& TppField::GetFieldAlias()
{
    if (FFieldAlias.isEmpty())
        FFieldAlias = FFieldName;
    return FFieldAlias;
}

// An unchanged alias returns early, which spares the pipeline a new read version and a rebuild of
// its lookup index.
void TppField::SetFieldAlias(const QString& aValue)
{
    if (aValue == FFieldAlias)
        return;
    FFieldAlias = aValue;
    if (TppDataPipeline* pipeline = GetDataPipeline())
        pipeline->AdvanceReadVersion();
    if (auto* pipeline = dynamic_cast<TppCustomDataPipeline*>(GetParent()))
        pipeline->FieldAliasChanged(this);
}

void TppField::SetFieldName(const QString& aValue)
{
    if (aValue == FFieldName)
        return;
    const QString oldName = FFieldName;
    FFieldName = aValue;
    if (TppDataPipeline* pipeline = GetDataPipeline())
        pipeline->AdvanceReadVersion();
    // An alias that was the same as the old name follows the new one. With name and alias both
    // "id", renaming to "code" changes both, while an alias "Key" would stay. A new field starts
    // with both empty, so its first name becomes its alias too.
    if (FFieldAlias == oldName)
        SetFieldAlias(aValue);
    // The pipeline's index is keyed by the name and has to be invalidated after the new one is
    // stored.
    if (auto* pipeline = dynamic_cast<TppCustomDataPipeline*>(GetParent()))
        pipeline->FieldNameChanged(this);
    if (!IsReadingOrLoading(this))
        PropertyChange();
}

void TppField::SetDataType(TppDataType aValue)
{
    TppDataPipeline* pipeline = GetDataPipeline();
    // Refused before anything is stored, so the field keeps its former type. Without a pipeline
    // every type is accepted.
    if (pipeline && !pipeline->IsValidDataType(aValue))
        DataTypeNotSupported(pipeline);
    FDataType = aValue;
    if (pipeline)
        pipeline->AdvanceReadVersion();
}

// Mandatory and ShowAllValues exclude each other: turning one on turns the other off. The members
// are written directly, so the two setters do not call each other, and setting either to false
// leaves the other alone.
void TppField::SetMandatory(bool aValue)
{
    FMandatory = aValue;
    if (aValue)
        FShowAllValues = false;
}

void TppField::SetShowAllValues(bool aValue)
{
    FShowAllValues = aValue;
    if (aValue)
        FMandatory = false;
}

void TppField::SetSearchExpression(const QString& aValue)
{
    FSearchExpression = aValue;
    PropertyChange();
}

// A field holds no data of its own. This getter and those below ask the pipeline for the value of
// FFieldName, and a field without a pipeline gives a neutral result: 0, an empty string, a null
// picture.
double TppField::GetAsDouble()
{
    TppDataPipeline* pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldAsDouble(FFieldName) : 0;
}

QUuid TppField::GetAsGuid()
{
    TppDataPipeline* pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldAsGuid(FFieldName) : QUuid();
}

TObject* TppField::GetAsPicture()
{
    TppDataPipeline* pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldAsPicture(FFieldName) : nullptr;
}

QString TppField::GetAsString()
{
    TppDataPipeline* pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldAsString(FFieldName) : QString();
}

bool TppField::GetIsNull()
{
    TppDataPipeline* pipeline = GetDataPipeline();
    // A field without a pipeline counts as null, in line with GetValue returning Null().
    return pipeline ? pipeline->GetFieldIsNull(FFieldName) : true;
}

Variant TppField::GetValue()
{
    TppDataPipeline* pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldValue(FFieldName) : Null();
}

// Copies through the setters, so that each one's side effects happen on this field and its
// pipeline. A source that is not a TppField goes to the base class.
void TppField::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppField*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    SetAlignment(source->GetAlignment());
    SetFieldAlias(source->GetFieldAlias());
    SetFieldName(source->GetFieldName());
    SetFieldLength(source->GetFieldLength());
    SetIsDetail(source->GetIsDetail());
    SetLinkable(source->GetLinkable());
    SetGroupOrder(source->GetGroupOrder());
    // Checked against the pipeline of this field, not that of the source, so the call can throw
    // when the two pipelines support different types.
    SetDataType(source->GetDataType());
    SetDisplayFormat(source->GetDisplayFormat());
    SetDisplayWidth(source->GetDisplayWidth());
    // The source has at most one of Mandatory and ShowAllValues on, so the order of these two
    // setters does not affect the result.
    SetMandatory(source->GetMandatory());
    SetPosition(source->GetPosition());
    SetSelectable(source->GetSelectable());
    SetSelectOrder(source->GetSelectOrder());
    SetSearchable(source->GetSearchable());
    SetSearch(source->GetSearch());
    SetSearchExpression(source->GetSearchExpression());
    SetSearchOrder(source->GetSearchOrder());
    SetShowAllValues(source->GetShowAllValues());
    SetSortable(source->GetSortable());
    SetSort(source->GetSort());
    SetSortOrder(source->GetSortOrder());
    SetSortType(source->GetSortType());
    SetSortExpression(source->GetSortExpression());
    SetTableAlias(source->GetTableAlias());
    SetTableName(source->GetTableName());
    SetVisible(source->GetVisible());
}

// Compares the stored members without changing either field, which is why it works out the
// effective alias here and does not call GetFieldAlias. Position is left out, while members such
// as FColumnWidth and FReportLabel, which EqualTo does not look at, are included.
bool TppField::SameSettings(const TppField& aOther) const
{
    const QString& alias = FFieldAlias.isEmpty() ? FFieldName : FFieldAlias;
    const QString& otherAlias = aOther.FFieldAlias.isEmpty() ? aOther.FFieldName : aOther.FFieldAlias;
    return FAlignment == aOther.FAlignment && FAutoSearch == aOther.FAutoSearch &&
           FColumnWidth == aOther.FColumnWidth && FDataType == aOther.FDataType &&
           FDisplayFormat == aOther.FDisplayFormat && FDisplayWidth == aOther.FDisplayWidth && alias == otherAlias &&
           FFieldLength == aOther.FFieldLength && FFieldName == aOther.FFieldName &&
           FFirstField == aOther.FFirstField && FGroupOrder == aOther.FGroupOrder && FIsDetail == aOther.FIsDetail &&
           FLinkable == aOther.FLinkable && FMandatory == aOther.FMandatory &&
           FReportComponent == aOther.FReportComponent && FReportLabel == aOther.FReportLabel &&
           FSelectable == aOther.FSelectable && FSelectOrder == aOther.FSelectOrder &&
           FSearchable == aOther.FSearchable && FSearch == aOther.FSearch &&
           FSearchExpression == aOther.FSearchExpression && FSearchOrder == aOther.FSearchOrder &&
           FSelectedIndex == aOther.FSelectedIndex && FShowAllValues == aOther.FShowAllValues &&
           FSortable == aOther.FSortable && FSortOrderType == aOther.FSortOrderType && FSort == aOther.FSort &&
           FSortExpression == aOther.FSortExpression && FSortOrder == aOther.FSortOrder &&
           FSortType == aOther.FSortType && FTableAlias == aOther.FTableAlias && FTableName == aOther.FTableName &&
           FVisible == aOther.FVisible;
}

// Compares the published properties, Position included. A null source gives false. GetFieldAlias
// may store an alias in either field on the way.
bool TppField::EqualTo(TppField* aSource)
{
    return aSource && FAlignment == aSource->FAlignment && GetFieldAlias() == aSource->GetFieldAlias() &&
           FFieldName == aSource->FFieldName && FFieldLength == aSource->FFieldLength &&
           FIsDetail == aSource->FIsDetail && FLinkable == aSource->FLinkable &&
           FGroupOrder == aSource->FGroupOrder && FDataType == aSource->FDataType &&
           FDisplayFormat == aSource->FDisplayFormat && FDisplayWidth == aSource->FDisplayWidth &&
           FMandatory == aSource->FMandatory && GetPosition() == aSource->GetPosition() &&
           FSelectable == aSource->FSelectable && FSelectOrder == aSource->FSelectOrder &&
           FSearchable == aSource->FSearchable && FSearch == aSource->FSearch &&
           FSearchExpression == aSource->FSearchExpression && FSearchOrder == aSource->FSearchOrder &&
           FShowAllValues == aSource->FShowAllValues && FSortable == aSource->FSortable &&
           FSort == aSource->FSort && FSortOrder == aSource->FSortOrder && FSortType == aSource->FSortType &&
           FSortExpression == aSource->FSortExpression && FTableAlias == aSource->FTableAlias &&
           FTableName == aSource->FTableName && FVisible == aSource->FVisible;
}

// ---------------------------------------------------------------------------
// TppMasterFieldLink

VELMIRA_CLASS_INFO(TppMasterFieldLink, table)
{
    // Both field properties hold field names, not aliases. AddLink translates the aliases it is
    // given.
    table.Property("MasterFieldName", &TppMasterFieldLink::GetMasterFieldName,
                   &TppMasterFieldLink::SetMasterFieldName);
    table.Property("CollationType", &TppMasterFieldLink::GetCollationType, &TppMasterFieldLink::SetCollationType)
        .Default(ctANSI);
    table.Property("GuidCollationType", &TppMasterFieldLink::GetGuidCollationType,
                   &TppMasterFieldLink::SetGuidCollationType);
    table.Property("DetailFieldName", &TppMasterFieldLink::GetDetailFieldName,
                   &TppMasterFieldLink::SetDetailFieldName);
    table.Property("DetailSortOrder", &TppMasterFieldLink::GetDetailSortOrder,
                   &TppMasterFieldLink::SetDetailSortOrder);
    table.Property("IsCaseSensitive", &TppMasterFieldLink::GetIsCaseSensitive,
                   &TppMasterFieldLink::SetIsCaseSensitive)
        .Default(false);
    table.Property("NullCollationType", &TppMasterFieldLink::GetNullCollationType,
                   &TppMasterFieldLink::SetNullCollationType)
        .Default(ncNullsFirst);
}

TppMasterFieldLink::TppMasterFieldLink(TComponent* aOwner) : TppRelative(aOwner) {}

// The link hangs below the detail pipeline, and the master is reached through that. Giving the
// detail another master therefore redirects its links without touching them.
TppDataPipeline* TppMasterFieldLink::GetDetailDataPipeline() const
{
    return dynamic_cast<TppDataPipeline*>(GetParent());
}

TppDataPipeline* TppMasterFieldLink::GetMasterDataPipeline() const
{
    TppDataPipeline* detail = GetDetailDataPipeline();
    return detail ? detail->GetMasterDataPipeline() : nullptr;
}

// Looked up by name on each call, so no pointer goes stale when the fields are rebuilt. Null if
// there is no pipeline or no such field.
TppField* TppMasterFieldLink::GetDetailField() const
{
    TppDataPipeline* detail = GetDetailDataPipeline();
    return detail ? detail->GetFieldForName(FDetailFieldName) : nullptr;
}

TppField* TppMasterFieldLink::GetMasterField() const
{
    TppDataPipeline* master = GetMasterDataPipeline();
    return master ? master->GetFieldForName(FMasterFieldName) : nullptr;
}

// ---------------------------------------------------------------------------
// TppFieldCollection

QString ppFieldKey(const QString& aText)
{
    // Both indexes use upper-cased keys, which makes the lookups ignore case. ppFieldLookupKey has
    // to give the same key for the same text.
    return AnsiUpperCase(aText);
}

namespace {

// The key of a name being looked up: every value a report reads looks its
// field up, so a plain ASCII name is upper-cased into a buffer this thread
// keeps for the next one (upper-casing ASCII keeps it ASCII and its length).
const QString& ppFieldLookupKey(const QString& aText)
{
    // The result refers to this one buffer per thread. It has to be used before the next call, and
    // two keys cannot be held at the same time.
    thread_local QString key;
    // Text with any other character goes through ppFieldKey, as upper-casing outside ASCII depends
    // on more than a fixed offset.
    if (!std::all_of(aText.cbegin(), aText.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return key = ppFieldKey(aText);
    key.resize(aText.size());
    std::transform(aText.cbegin(), aText.cend(), key.begin(), [](QChar c) {
        // Lower-case letters lie 32 above their capitals, so 'd' (100) becomes 'D' (68) and "Id"
        // gives "ID".
        return c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
    });
    return key;
}

} // namespace

VELMIRA_CLASS_INFO(TppFieldCollection, table) {}

TppFieldCollection::TppFieldCollection() = default;

// Supplies the key under which the inherited name index files an item. The collection holds fields
// only, hence the plain cast.
QString TppFieldCollection::GetItemKey(TObject* aItem) const
{
    return ppFieldKey(static_cast<TppField*>(aItem)->GetFieldName());
}

void TppFieldCollection::Invalidate()
{
    // Both indexes are dropped together, because InnerAdd tests only the name index and relies on
    // the alias index being in the same condition.
    InvalidateIndex();
    FAliasIndexValid = false;
}

// A pipeline building its fields asks for each new field's name among those
// made so far: a field comes with its name and alias, so both indexes (valid
// or not together) take it in as it comes.
void TppFieldCollection::InnerAdd(TObject* aItem)
{
    // With no valid index there is nothing to extend. The item is stored and the next lookup
    // rebuilds both.
    if (!IsIndexValid()) {
        inherited::InnerAdd(aItem);
        Invalidate();
        return;
    }
    AppendIndexed(aItem);
    // GetCount() - 1 is the position of the item appended on the line above, so this has to come
    // after it.
    FFieldAliasIndex.Add(ppFieldKey(static_cast<TppField*>(aItem)->GetFieldAlias()), GetCount() - 1);
}

void TppFieldCollection::InnerRemove(TObject* aItem)
{
    inherited::InnerRemove(aItem);
    // Taking an item out shifts the positions of those behind it, and both indexes hold positions.
    Invalidate();
}

void TppFieldCollection::RebuildIndex()
{
    inherited::RebuildIndex();
    const int32_t count = GetCount();
    // Sized to the number of fields, with 256 as the size for an empty collection.
    FFieldAliasIndex = TppHashTable(count > 0 ? count : 256);
    for (int32_t i = 0; i < count; ++i)
        FFieldAliasIndex.Add(ppFieldKey(GetItems(i)->GetFieldAlias()), i);
    FAliasIndexValid = true;
}

// The whole index goes, since the field's old key is not passed in and so cannot be taken out by
// itself.
void TppFieldCollection::NameChanged(TppField*)
{
    Invalidate();
}

void TppFieldCollection::AliasChanged(TppField*)
{
    Invalidate();
}

TppField* TppFieldCollection::GetItemByFieldName(const QString& aFieldName)
{
    return static_cast<TppField*>(FindItem(ppFieldLookupKey(aFieldName)));
}

int32_t TppFieldCollection::IndexOfFieldName(const QString& aFieldName)
{
    return IndexOfKey(ppFieldLookupKey(aFieldName));
}

TppField* TppFieldCollection::GetItemByFieldAlias(const QString& aFieldAlias)
{
    // Rebuilding fills both indexes, so a later lookup by name profits from it too.
    if (!FAliasIndexValid)
        RebuildIndex();
    const int32_t index = FFieldAliasIndex.ValueOf(ppFieldLookupKey(aFieldAlias));
    // A negative index means that the alias is unknown.
    return index < 0 ? nullptr : GetItems(index);
}

TppField* TppFieldCollection::GetItems(int32_t aIndex) const
{
    return static_cast<TppField*>(FInnerList.GetItem(aIndex));
}

// ---------------------------------------------------------------------------
// TppCustomDataPipeline

VELMIRA_CLASS_INFO(TppCustomDataPipeline, table) {}

TppCustomDataPipeline::TppCustomDataPipeline(TComponent* aOwner)
    : TppDataPipeline(aOwner), FFields(std::make_unique<TppFieldCollection>())
{
}

TppCustomDataPipeline::~TppCustomDataPipeline()
{
    // From here on the children's departure neither updates FFields nor sends notifications.
    Destroying();
    // The links are moved out first, so that a link leaving its parent while it is deleted finds
    // FLinks empty and cannot disturb this loop.
    const std::vector<TppMasterFieldLink*> links = std::move(FLinks);
    FLinks.clear();
    for (auto link = links.rbegin(); link != links.rend(); ++link)
        delete *link;
    // The children go while FFields still exists. It is released last.
    FreeChildren();
    FFields.reset();
}

// The owner given to fields and links: the child owner if there is one, otherwise the pipeline's
// own owner. It can be null.
TComponent* TppCustomDataPipeline::FieldOwner()
{
    TComponent* owner = GetChildOwner();
    return owner ? owner : GetOwner();
}

// Fields are built lazily. Changes only mark them as out of date, and the first access through one
// of the methods below brings them up to date.
void TppCustomDataPipeline::EnsureFieldsInSync()
{
    if (FFieldsOutOfSync)
        CreateDefaultFields();
}

void TppCustomDataPipeline::MarkFieldsOutOfSync()
{
    if (IsReadingOrLoading(this) || IsDestroying(this))
        return;
    FFieldsOutOfSync = true;
    // A rebuild may delete the field this points to, so it is dropped at once.
    FCurrentField = nullptr;
}

void TppCustomDataPipeline::SetAutoCreateFields(bool aValue)
{
    if (aValue == FAutoCreateFields)
        return;
    FAutoCreateFields = aValue;
    // Has to come before the build, as CreateDefaultFields does nothing while the fields count as
    // in sync. Turning the option off keeps the present fields.
    MarkFieldsOutOfSync();
    if (aValue)
        CreateDefaultFields();
}

// ---- Field objects

int32_t TppCustomDataPipeline::DoGetFieldCount()
{
    EnsureFieldsInSync();
    // The links are kept in FLinks, outside the child list, and so are not counted.
    return GetChildCount();
}

TppField* TppCustomDataPipeline::GetFieldForIndex(int32_t aIndex)
{
    EnsureFieldsInSync();
    // Null when the child at this index is not a field.
    return dynamic_cast<TppField*>(GetChildForIndex(aIndex));
}

TppField* TppCustomDataPipeline::GetFieldForName(const QString& aFieldName)
{
    EnsureFieldsInSync();
    return FFields->GetItemByFieldName(aFieldName);
}

TppField* TppCustomDataPipeline::GetFieldForAlias(const QString& aFieldAlias)
{
    EnsureFieldsInSync();
    return FFields->GetItemByFieldAlias(aFieldAlias);
}

int32_t TppCustomDataPipeline::IndexOfFieldName(const QString& aFieldName)
{
    TppField* field = GetFieldForName(aFieldName);
    // Gives the position among the children, which is what GetFieldForIndex takes, and not the one
    // within FFields.
    return field ? IndexOfChild(field) : -1;
}

int32_t TppCustomDataPipeline::FindField(const QString& aFieldName)
{
    return IndexOfFieldName(aFieldName);
}

int32_t TppCustomDataPipeline::IndexOfField(TppField* aField)
{
    EnsureFieldsInSync();
    return IndexOfChild(aField);
}

bool TppCustomDataPipeline::GetFieldNames(TStringList& aFieldNameList)
{
    return GetFieldNames(aFieldNameList, false);
}

bool TppCustomDataPipeline::GetFieldNames(TStringList& aFieldNameList, bool aVisibleFieldsOnly)
{
    EnsureFieldsInSync();
    // The caller's list is replaced, not extended. Each name comes with its field object, and the
    // result says whether the list holds anything.
    aFieldNameList.Clear();
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        auto* field = dynamic_cast<TppField*>(GetChildForIndex(i));
        if (field && (!aVisibleFieldsOnly || field->GetVisible()))
            aFieldNameList.AddObject(field->GetFieldName(), field);
    }
    return aFieldNameList.GetCount() > 0;
}

bool TppCustomDataPipeline::GetFieldAliases(TStringList& aFieldAliasList)
{
    return GetFieldAliases(aFieldAliasList, false);
}

bool TppCustomDataPipeline::GetFieldAliases(TStringList& aFieldAliasList, bool aVisibleFieldsOnly)
{
    EnsureFieldsInSync();
    aFieldAliasList.Clear();
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        auto* field = dynamic_cast<TppField*>(GetChildForIndex(i));
        if (field && (!aVisibleFieldsOnly || field->GetVisible()))
            aFieldAliasList.AddObject(field->GetFieldAlias(), field);
    }
    return aFieldAliasList.GetCount() > 0;
}

QString TppCustomDataPipeline::FieldAliasForFieldName(const QString& aFieldName)
{
    // While the pipeline is closed and creates its own fields, the name is returned as it is, so a
    // mere question does not start a build.
    if (FAutoCreateFields && !GetActiveState())
        return aFieldName;
    TppField* field = GetFieldForName(aFieldName);
    return field ? field->GetFieldAlias() : aFieldName;
}

QString TppCustomDataPipeline::FieldNameForFieldAlias(const QString& aFieldAlias)
{
    TppField* field = GetFieldForAlias(aFieldAlias);
    // An unknown alias gives an empty string. GetFieldValueForAlias recognises it by that and
    // falls back on the name.
    return field ? field->GetFieldName() : QString();
}

// Leaves the field found in FCurrentField, which the getters below read right after a true result.
// Each lookup replaces it, and null is stored when nothing is found.
bool TppCustomDataPipeline::FindCurrentField(const QString& aFieldName)
{
    // The fields are incomplete during a build, so the getters answer with their defaults then.
    if (FCreatingDefaultFields)
        return false;
    FCurrentField = GetFieldForName(aFieldName);
    return FCurrentField != nullptr;
}

TAlignment TppCustomDataPipeline::GetFieldAlignment(const QString& aFieldName)
{
    return FindCurrentField(aFieldName) ? FCurrentField->GetAlignment() : taLeftJustify;
}

TppDataType TppCustomDataPipeline::GetFieldDataType(const QString& aFieldName)
{
    return FindCurrentField(aFieldName) ? FCurrentField->GetDataType() : dtNotKnown;
}

int32_t TppCustomDataPipeline::GetFieldDisplayWidth(const QString& aFieldName)
{
    return FindCurrentField(aFieldName) ? FCurrentField->GetDisplayWidth() : 0;
}

int32_t TppCustomDataPipeline::GetFieldSize(const QString& aFieldName)
{
    return FindCurrentField(aFieldName) ? FCurrentField->GetFieldLength() : 0;
}

// Accepts every type. A pipeline that overrides this makes SetDataType, DefineField and the
// building of default fields refuse the others.
bool TppCustomDataPipeline::IsValidDataType(TppDataType)
{
    return true;
}

void TppCustomDataPipeline::AddField(TppField* aField)
{
    aField->SetDataPipeline(this);
}

// The field is attached first and then moved, so the count already includes it. With three
// children after attaching, position 9 is clamped to 2.
void TppCustomDataPipeline::InsertField(int32_t aPosition, TppField* aField)
{
    aField->SetDataPipeline(this);
    MoveChild(IndexOfChild(aField), std::clamp(aPosition, 0, GetChildCount() - 1));
}

// Returns the index the field had, or -1 if it is not a child. The field is detached and not
// deleted.
int32_t TppCustomDataPipeline::RemoveField(TppField* aField)
{
    const int32_t index = IndexOfChild(aField);
    if (index >= 0)
        aField->SetDataPipeline(nullptr);
    return index;
}

void TppCustomDataPipeline::FreeFields()
{
    // The index and the cached pointer are emptied before any field is deleted, so neither can
    // lead to one that is gone.
    FFields->Clear();
    FCurrentField = nullptr;
    // Out of the child list first, so that their going sends no notification
    // (which could ask for the fields to be rebuilt meanwhile).
    std::vector<TppRelative*> fields;
    // Runs backwards because each removal shifts the children behind it.
    for (int32_t i = GetChildCount() - 1; i >= 0; --i)
        if (dynamic_cast<TppField*>(GetChildForIndex(i))) {
            fields.push_back(GetChildForIndex(i));
            // The inherited method is called on purpose: this class's own RemoveChild would send
            // DataChange for every field.
            inherited::RemoveChild(GetChildForIndex(i));
        }
    for (TppRelative* field : fields)
        delete field;
    // The snapshot describes the fields just deleted. Emptying it makes BuiltFieldsStand answer
    // false until the next build.
    FBuiltAmong.clear();
    MarkFieldsOutOfSync();
}

void TppCustomDataPipeline::FieldAdded(TppField* aField)
{
    FFields->Add(aField);
}

void TppCustomDataPipeline::FieldInserted(int32_t aPosition, TppField* aField)
{
    // Clamped on its own, because the position comes from the child list and may be larger than
    // the number of fields.
    FFields->Insert(std::clamp(aPosition, 0, FFields->GetCount()), aField);
}

void TppCustomDataPipeline::FieldRemoved(TppField* aField)
{
    // The whole collection is released during destruction, so single removals are spared.
    if (!IsDestroying(this))
        FFields->RemoveObject(aField);
}

void TppCustomDataPipeline::FieldNameChanged(TppField* aField)
{
    FFields->NameChanged(aField);
}

void TppCustomDataPipeline::FieldAliasChanged(TppField* aField)
{
    FFields->AliasChanged(aField);
}

void TppCustomDataPipeline::DoOnGetFieldValue(const QString& aFieldName, Variant& aValue)
{
    // The handler gets the value by reference and may replace it.
    if (OnGetFieldValue)
        OnGetFieldValue(this, aFieldName, aValue);
}

// ---- Building the field objects

QString TppCustomDataPipeline::FirstFieldName(TppField* aField)
{
    // If the pipeline owns its fields, the field names itself. Otherwise the pipeline names it,
    // which puts the pipeline's own name in front.
    return FieldOwner() == this ? aField->GetValidName(aField) : GetValidName(aField);
}

// Tries consecutive numbers until SetName accepts one. aCounter is passed by reference, so the
// next field carries on from there: from 3, if 4 is taken, this field gets 5 and the next starts
// at 6. After MaxNameAttempts failures an error is raised.
void TppCustomDataPipeline::NameNextField(TppField* aField, const QString& aBase, int32_t& aCounter)
{
    for (int32_t attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        ++aCounter;
        try {
            aField->SetName(aBase + QString::number(aCounter));
            return;
        } catch (const Exception&) {
            // Taken by another component: the next number is tried.
        }
    }
    throw EDataError(QStringLiteral("TppCustomDataPipeline.CreateDefaultFields: no free name for a field of ") +
                     GetName() + QStringLiteral(" after %1 attempts").arg(MaxNameAttempts));
}

void TppCustomDataPipeline::ApplyDefaultField(TppField& aField, const TppDefaultField& aDefault)
{
    aField.SetFieldName(aDefault.FieldName);
    aField.SetFieldAlias(aDefault.FieldAlias);
    aField.SetFieldLength(aDefault.FieldLength);
    aField.SetDisplayWidth(aDefault.DisplayWidth);
    aField.SetDataType(aDefault.DataType);
    // Other types keep the alignment the new field starts with.
    if (IsRightAligned(aDefault.DataType))
        aField.SetAlignment(taRightJustify);
}

void TppCustomDataPipeline::ApplyDefaultOrdering(TppField& aField)
{
    const TppDataType dataType = aField.GetDataType();
    // Long texts, pictures, binary data and unknown types cannot be ordered in a useful way, so
    // those fields are neither searchable nor sortable.
    const bool ordered = dataType != dtBLOB && dataType != dtMemo && dataType != dtGraphic && dataType != dtNotKnown;
    aField.SetSearchable(ordered);
    aField.SetSortable(ordered);
}

void TppCustomDataPipeline::CreateFieldsFromNames(const TStringList& aNames)
{
    // Every name tried for a field is looked up among the owner's objects;
    // a table answers, not a walk over each of a form's thousands of components.
    const TppUserNameTable userNames(FieldOwner());
    QString base;
    int32_t counter = 0;
    for (int i = 0; i < aNames.GetCount(); ++i) {
        // Owned by the smart pointer until it is attached, so an exception on the way frees the
        // unfinished field.
        auto field = std::make_unique<TppField>(FieldOwner());
        if (i == 0) {
            const QString name = FirstFieldName(field.get());
            field->SetName(name);
            qsizetype digits = name.size();
            // Splits the first name into a base and a number, so that the others need no full
            // search for a name. "Item1" gives base "Item" and counter 1, and the next field tries
            // "Item2". Without digits the counter is 0 and the next number is 1.
            while (digits > 0 && name[digits - 1].isDigit())
                --digits;
            base = name.left(digits);
            counter = name.mid(digits).toInt();
        } else {
            NameNextField(field.get(), base, counter);
        }
        TppDefaultField facts;
        facts.FieldName = aNames[i];
        facts.FieldAlias = GetDefaultFieldAlias(facts.FieldName);
        // Size, width and type are asked of the pipeline by name. FCreatingDefaultFields is set
        // meanwhile, so the versions in this class give just their defaults.
        facts.FieldLength = GetFieldSize(facts.FieldName);
        facts.DisplayWidth = GetFieldDisplayWidth(facts.FieldName);
        facts.DataType = GetFieldDataType(facts.FieldName);
        if (!IsValidDataType(facts.DataType))
            DataTypeNotSupported(this);
        // Name and alias are set before the field is attached, because the collection files it
        // under both as soon as it is added.
        ApplyDefaultField(*field, facts);
        field->SetDataPipeline(this);
        // The field belongs to the pipeline by now, so the smart pointer lets go of it.
        ApplyDefaultOrdering(*field.release());
    }
}

bool TppCustomDataPipeline::BuildDefaultFields()
{
    // The old fields go before the names are read and the new ones are named, which frees their
    // component names for the new set.
    FreeFields();
    TStringList names;
    // Without names the fields stay marked as out of sync, since FreeFields has just set that
    // mark. The next access tries again.
    if (!GetFieldNames(names))
        return false;
    FFields->BeginUpdate();
    try {
        CreateFieldsFromNames(names);
        // Still within the update, once all the fields exist, since it compares the complete child
        // list with the owner's components.
        RecordBuiltFields();
    } catch (...) {
        FFields->EndUpdate();
        throw;
    }
    // Both flags are settled before EndUpdate, so that whatever reacts to it finds finished fields
    // and starts no second build.
    FFieldsOutOfSync = false;
    FCreatingDefaultFields = false;
    FFields->EndUpdate();
    return true;
}

void TppCustomDataPipeline::CreateDefaultFields()
{
    // The first test stops recursion, because reading names or sizes during a build comes back
    // here through EnsureFieldsInSync.
    if (FCreatingDefaultFields || !FAutoCreateFields || !FFieldsOutOfSync || IsReadingOrLoading(this) ||
        IsDestroying(this))
        return;
    // Fields that come from an ancestor form are not replaced. The first child stands for all of
    // them.
    if (GetChildCount() > 0 && GetChildForIndex(0)->GetComponentState().Contains(csAncestor))
        return;
    FCreatingDefaultFields = true;
    try {
        if (BuiltFieldsStand()) {
            // Building them again would give these very fields, named and
            // placed as they are.
            FCurrentField = nullptr;
            FFieldsOutOfSync = false;
            FCreatingDefaultFields = false;
        } else if (!BuildDefaultFields()) {
            // No names were available, so nothing is announced and a later access may try once
            // more.
            FCreatingDefaultFields = false;
            return;
        }
    } catch (...) {
        FCreatingDefaultFields = false;
        throw;
    }
    // Sent after the flag is cleared, since NotificationsHeld drops notifications while default
    // fields are being created.
    DataChange();
}

// Takes a snapshot of the owner's components in order: address, class, names. BuiltFieldsStand
// compares the present components with it. FieldOwner must not be null, which both callers make
// sure of.
std::vector<TppCustomDataPipeline::TppOwnedComponent> TppCustomDataPipeline::OwnedComponents()
{
    std::vector<TppOwnedComponent> owned;
    const TComponent* owner = FieldOwner();
    owned.reserve(static_cast<size_t>(owner->GetComponentCount()));
    for (int32_t i = 0; i < owner->GetComponentCount(); ++i) {
        const TComponent* component = owner->GetComponent(i);
        const TppCommunicator* communicator = ppCommunicatorOf(component);
        owned.push_back({component, component->ClassType(), communicator, component->GetName(),
                         communicator ? communicator->GetUserName() : QString()});
    }
    return owned;
}

// Kept only while the new fields are the last of their owner's components:
// building them again puts them there.
void TppCustomDataPipeline::RecordBuiltFields()
{
    FBuiltAmong.clear();
    TComponent* owner = FieldOwner();
    const int32_t count = GetChildCount();
    // Leaving here keeps the snapshot empty, and an empty snapshot means that the next build is
    // carried out in full.
    if (!owner || count == 0 || owner->GetComponentCount() < count)
        return;
    // With 10 components and 4 fields, the components at 6 to 9 must be children 0 to 3 in that
    // order.
    const int32_t first = owner->GetComponentCount() - count;
    for (int32_t i = 0; i < count; ++i)
        if (static_cast<TComponent*>(GetChildForIndex(i)) != owner->GetComponent(first + i) ||
            !dynamic_cast<TppField*>(GetChildForIndex(i)))
            return;
    FBuiltFieldOwner = owner;
    // The pipeline's name may go into the field names, so a renamed pipeline has to build again.
    FBuiltName = GetName();
    FBuiltAmong = OwnedComponents();
}

// Whether a rebuild would give the same fields under the same names. Anything changed among the
// owner's components could alter the names handed out, so each is compared, and DefaultFieldsStand
// decides last about the data.
bool TppCustomDataPipeline::BuiltFieldsStand()
{
    if (FBuiltAmong.empty() || FieldOwner() != FBuiltFieldOwner || GetName() != FBuiltName)
        return false;
    const TComponent* owner = FieldOwner();
    if (static_cast<size_t>(owner->GetComponentCount()) != FBuiltAmong.size())
        return false;
    for (int32_t i = 0; i < owner->GetComponentCount(); ++i) {
        const TppOwnedComponent& built = FBuiltAmong[static_cast<size_t>(i)];
        const TComponent* component = owner->GetComponent(i);
        // The address is compared first, so the class and name are read from the very component
        // the snapshot recorded.
        if (component != built.Component || component->ClassType() != built.Class ||
            component->GetName() != built.Name)
            return false;
        // The same object of the same class is the same communicator.
        if (built.Communicator && built.Communicator->GetUserName() != built.UserName)
            return false;
    }
    return DefaultFieldsStand();
}

bool TppCustomDataPipeline::DefaultFieldsStand()
{
    // Says that the fields have to be built again. A pipeline that can tell that its data set
    // still has the same fields may override this to save the work.
    return false;
}

int32_t TppCustomDataPipeline::DefineField(const QString& aFieldName, TppDataType aDataType, int32_t aFieldLength)
{
    // Tested before the field is created, so a refused type leaves nothing behind.
    if (!IsValidDataType(aDataType))
        DataTypeNotSupported(this);
    auto owned = std::make_unique<TppField>(FieldOwner());
    TppField* field = owned.get();
    // Attached before the remaining calls and released right after, since the pipeline then holds
    // the field.
    field->SetDataPipeline(this);
    owned.release();
    field->SetName(FirstFieldName(field));
    // The alias of this new field is still empty, so it takes on the name as well.
    field->SetFieldName(aFieldName);
    field->SetDataType(aDataType);
    field->SetFieldLength(aFieldLength);
    field->SetDisplayWidth(aFieldLength);
    field->SetAlignment(IsRightAligned(aDataType) ? taRightJustify : taLeftJustify);
    return IndexOfChild(field);
}

// ---- Children

void TppCustomDataPipeline::AdoptChild(TppRelative* aChild)
{
    TComponent* owner = FieldOwner();
    // Gives the child the owner that the pipeline's fields have. The last test keeps a component
    // from becoming its own owner.
    if (owner && aChild->GetOwner() != owner && owner != aChild)
        aChild->ChangeOwner(owner);
}

void TppCustomDataPipeline::AddChild(TppRelative* aChild)
{
    AdoptChild(aChild);
    if (auto* link = dynamic_cast<TppMasterFieldLink*>(aChild)) {
        // Links go into a list of their own, so child indexes and counts speak of fields. A new
        // link changes what counts as a match, so positions and key buffers are reset.
        FLinks.push_back(link);
        ResetLinkState();
    } else {
        inherited::AddChild(aChild);
        if (auto* field = dynamic_cast<TppField*>(aChild))
            FieldAdded(field);
    }
    DataChange();
}

void TppCustomDataPipeline::InsertChild(int32_t aPosition, TppRelative* aChild)
{
    AdoptChild(aChild);
    if (auto* link = dynamic_cast<TppMasterFieldLink*>(aChild)) {
        // For a link the position counts among the links, and out-of-range values go to the
        // nearest end.
        const auto at = std::clamp<int32_t>(aPosition, 0, static_cast<int32_t>(FLinks.size()));
        FLinks.insert(FLinks.begin() + at, link);
        ResetLinkState();
    } else {
        inherited::InsertChild(aPosition, aChild);
        if (auto* field = dynamic_cast<TppField*>(aChild))
            FieldInserted(aPosition, field);
    }
    DataChange();
}

// Children are found by address: a child that is being destroyed no longer
// answers to its own class.
int32_t TppCustomDataPipeline::LinkIndex(const TppRelative* aChild) const
{
    for (size_t i = 0; i < FLinks.size(); ++i)
        if (static_cast<const TppRelative*>(FLinks[i]) == aChild)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TppCustomDataPipeline::IndexOfChild(const TppRelative* aChild) const
{
    // Links and other children are numbered separately, so a link and a field can both have index
    // 0.
    const int32_t link = LinkIndex(aChild);
    return link >= 0 ? link : inherited::IndexOfChild(aChild);
}

// Returns the former index in the list the child was in, or -1 without a notification when it is
// in neither.
int32_t TppCustomDataPipeline::RemoveChild(TppRelative* aChild)
{
    int32_t index = LinkIndex(aChild);
    if (index >= 0) {
        FLinks.erase(FLinks.begin() + index);
        ResetLinkState();
    } else {
        index = inherited::RemoveChild(aChild);
        if (index < 0)
            return -1;
        // The object is passed by address without a cast to TppField, because a child that is
        // being destroyed no longer passes as one.
        if (!IsDestroying(this))
            FFields->RemoveObject(aChild);
        if (static_cast<TObject*>(FCurrentField) == aChild)
            FCurrentField = nullptr;
    }
    DataChange();
    return index;
}

// Hands over the links, which a walk along the child list would not meet.
void TppCustomDataPipeline::GetOtherChildren(const TppGetChildProc& aProc, TComponent*)
{
    for (TppMasterFieldLink* link : FLinks)
        aProc(link);
}

QString TppCustomDataPipeline::GetValidName(TComponent* aComponent)
{
    if (!aComponent)
        return inherited::GetValidName(aComponent);
    TComponent* owner = GetOwner() ? GetOwner() : this;
    const QString base = GetName() + ppComponentNameBase(aComponent);
    QString name = ppGetUniqueName(owner, base, aComponent);
    // Makes sure that the name ends in a number even when the base itself is free: "Item" becomes
    // "Item1". CreateFieldsFromNames takes that number as its starting point.
    if (name == base)
        name += QLatin1Char('1');
    return name;
}

// ---- Links

TppMasterFieldLink* TppCustomDataPipeline::GetLinkForIndex(int32_t aIndex)
{
    // Out-of-range indexes are handed to ppListIndexError before the list is read.
    if (aIndex < 0 || aIndex >= static_cast<int32_t>(FLinks.size()))
        ppListIndexError(aIndex);
    return FLinks[static_cast<size_t>(aIndex)];
}

// Takes both a master and at least one link. A master alone sends its events but does not limit
// the detail records.
bool TppCustomDataPipeline::IsLinked()
{
    return GetMasterDataPipeline() && !FLinks.empty();
}

TppMasterFieldLink* TppCustomDataPipeline::AddLink(TppDataPipeline* aMasterPipeline, const QString& aMasterFieldAlias,
                                                   const QString& aDetailFieldAlias)
{
    if (aMasterPipeline)
        SetMasterDataPipeline(aMasterPipeline);
    // Covers two cases: no master was given, or SetMasterDataPipeline ignored it because it is
    // this pipeline or one of its own details, direct or not.
    if (!aMasterPipeline || GetMasterDataPipeline() != aMasterPipeline)
        throw EDataError(QStringLiteral("TppCustomDataPipeline.AddLink: Unable to create link, "
                                        "MasterDataPipeline is nil"));
    auto owned = std::make_unique<TppMasterFieldLink>(nullptr);
    // Named while it is still held by the smart pointer, so a failure here frees it. SetParent
    // then hands it to the pipeline.
    owned->SetName(GetValidName(owned.get()));
    TppMasterFieldLink* link = owned.release();
    link->SetParent(this);
    // Each alias is translated by the pipeline it belongs to. An unknown alias leaves the field
    // name empty.
    link->SetDetailFieldName(FieldNameForFieldAlias(aDetailFieldAlias));
    link->SetMasterFieldName(aMasterPipeline->FieldNameForFieldAlias(aMasterFieldAlias));
    return link;
}

void TppCustomDataPipeline::FreeLinks()
{
    if (IsReadingOrLoading(this))
        return;
    // Works on a copy, because a link that is deleted takes itself out of FLinks.
    const std::vector<TppMasterFieldLink*> links = FLinks;
    for (auto link = links.rbegin(); link != links.rend(); ++link)
        delete *link;
    FLinks.clear();
    ResetLinkState();
}

// Forgets all that was learnt with the previous links. Linking stays off until StartOfMainReport
// or a completed search turns it on.
void TppCustomDataPipeline::ResetLinkState()
{
    SetRecordNoDirect(-1);
    SetLinkingEnabled(false);
    if (!IsLinked())
        return;
    SetNoLinkedData(false);
    TppLinkedDataInfoRec& info = LinkedDataInfo();
    info.FMasterRecordNo = -1;
    info.FDetailRecordNo = -1;
    // Without buffers CheckLinkedData makes no comparison. StartOfMainReport creates new ones in
    // the size of the current links.
    info.FDetailDataBuf.reset();
    info.FMasterDataBuf.reset();
    FreeLinkRangeIndex();
}

// Reads one value per link in the order of FLinks, so the same index in both buffers belongs to
// the same link.
void TppCustomDataPipeline::ReadKeys(TppDataPipeline* aPipeline, bool aMaster, std::vector<Variant>& aBuffer)
{
    aBuffer.resize(FLinks.size());
    for (size_t i = 0; i < FLinks.size(); ++i)
        aBuffer[i] = aPipeline->GetFieldValue(aMaster ? FLinks[i]->GetMasterFieldName()
                                                      : FLinks[i]->GetDetailFieldName());
}

// Tells where the current detail record lies: negative for before the master's keys, 0 for a
// match, positive for after. Keys are read again only when a record number has changed, so
// repeated calls on the same record cost little.
int32_t TppCustomDataPipeline::CheckLinkedData()
{
    TppDataPipeline* master = GetMasterDataPipeline();
    TppLinkedDataInfoRec& info = LinkedDataInfo();
    // Whenever no comparison is possible the answer is 0, so the record is treated as matching.
    if (!master || !GetActiveState() || !master->GetActive() || !info.FDetailDataBuf || !info.FMasterDataBuf ||
        master->GetRecordNo() == -1)
        return 0;
    bool refreshed = false;
    // Record 0 is read every time, because a restart leads back to that number, possibly with
    // different data behind it.
    if (GetRecordNo() != info.FDetailRecordNo || GetRecordNo() == 0) {
        info.FDetailRecordNo = GetRecordNo();
        // Values are read only while State holds no ppdaNoRecords.
        SetStateDirect({});
        ReadKeys(this, false, *info.FDetailDataBuf);
        refreshed = true;
    }
    if (master->GetRecordNo() != info.FMasterRecordNo || master->GetRecordNo() == 0) {
        info.FMasterRecordNo = master->GetRecordNo();
        // The master's state is lifted for the reading and put back afterwards, also when reading
        // throws, so the master's listeners do not notice.
        const TppDataPipelineStates saved = master->GetState();
        master->ExcludeState(saved);
        try {
            ReadKeys(master, true, *info.FMasterDataBuf);
        } catch (...) {
            master->IncludeState(saved);
            throw;
        }
        master->IncludeState(saved);
        refreshed = true;
    }
    // The last result stays valid as long as neither side was read again.
    if (refreshed)
        info.FCompareLinkedData = CompareLinkedData();
    return info.FCompareLinkedData;
}

int32_t TppCustomDataPipeline::CompareLinkValues(TppMasterFieldLink* aLink, const Variant& aDetail,
                                                 const Variant& aMaster)
{
    int32_t result = 0;
    // No value on both sides is a match. On one side only, the missing value comes first, so a
    // null detail gives -1, and ncNullsLast turns that into 1. This returns before the sort
    // direction is applied, so NullCollationType alone places the nulls.
    if (IsNoValue(aDetail) || IsNoValue(aMaster)) {
        result = IsNoValue(aDetail) && IsNoValue(aMaster) ? 0 : (IsNoValue(aDetail) ? -1 : 1);
        return aLink->GetNullCollationType() == ncNullsLast ? -result : result;
    }
    const TppGuidCollationType guidCollation = aLink->GetGuidCollationType();
    // GUIDs have their own order for these two settings, since one data source may sort them by
    // node bytes and another by value. The order chosen must be the one the detail data is sorted
    // in.
    if ((guidCollation == gcMSSQLServer || guidCollation == gcGuid) &&
        GetFieldDataType(aLink->GetDetailFieldName()) == dtGUID) {
        const QUuid detail(aDetail.AsString());
        const QUuid master(aMaster.AsString());
        result = guidCollation == gcMSSQLServer ? ppCompareGuidNodeBytes(detail, master)
                                                : ppCompareGuidValues(detail, master);
    } else if (ppVarIsString(aDetail) && ppVarIsString(aMaster)) {
        const QString detail = aDetail.AsString();
        const QString master = aMaster.AsString();
        const bool caseSensitive = aLink->GetIsCaseSensitive();
        switch (aLink->GetCollationType()) {
        case ctANSI:
            // The collation has to match the sorting of the detail data, or the scans would stop
            // at the wrong record.
            result = Sign(LocaleCompare(detail, master, caseSensitive, ppFormatSettings()));
            break;
        case ctASCII:
            result = Sign(caseSensitive ? CompareStr(detail, master) : CompareText(detail, master));
            break;
        case ctBinary:
            // Compares the Windows-1252 bytes of both texts, not their Unicode characters.
            result = ppCompareBinaryStr(EncodeWin1252(detail), EncodeWin1252(master), caseSensitive);
            break;
        case ctVariant:
            result = ppCompareVariants(aDetail, aMaster);
            break;
        }
    } else {
        // Values that cannot be ordered against each other count as "before".
        try {
            const TVariantRelationship relation = VarCompareValue(aDetail, aMaster);
            result = relation == vrEqual ? 0 : (relation == vrGreaterThan ? 1 : -1);
        } catch (const Exception&) {
            result = -1;
        }
    }
    // In descending data a larger value comes earlier. Detail 7 against master 5 gives 1, and -1
    // when descending: the record lies before the match.
    return aLink->GetDetailSortOrder() == soDescending ? -result : result;
}

int32_t TppCustomDataPipeline::CompareLinkedData()
{
    TppDataPipeline* master = GetMasterDataPipeline();
    const TppLinkedDataInfoRec& info = LinkedDataInfo();
    if (!master || !GetActiveState() || !master->GetActive() || !info.FDetailDataBuf || !info.FMasterDataBuf)
        return 0;
    int32_t result = 0;
    // The first link that differs decides, as in a sort over several columns. Keys (3, 9) against
    // (3, 4) give 0 and then 1, so the result is 1.
    for (size_t i = 0; i < FLinks.size() && result == 0; ++i) {
        // A buffer that is too short gives an empty value, which CompareLinkValues treats as no
        // value.
        const Variant detail = i < info.FDetailDataBuf->size() ? (*info.FDetailDataBuf)[i] : Variant();
        const Variant masterValue = i < info.FMasterDataBuf->size() ? (*info.FMasterDataBuf)[i] : Variant();
        result = CompareLinkValues(FLinks[i], detail, masterValue);
    }
    return result;
}

// Common end of both searches: records whether anything matched, refreshes the state and turns
// linking back on.
void TppCustomDataPipeline::FinishLocate(bool aAlwaysNotify)
{
    const bool noLinkedData =
        GetMasterDataPipeline()->GetState().Contains(ppdaNoRecords) || CheckLinkedData() != 0;
    SetNoLinkedData(noLinkedData);
    // Done after the flag is stored, since the BOF and EOF tests read it. With no linked data both
    // are true, which gives ppdaNoRecords.
    if (noLinkedData)
        UpdateState();
    // Must come before the notification, which RecordPositionChanged holds back while linking is
    // off.
    SetLinkingEnabled(true);
    if (aAlwaysNotify || !noLinkedData)
        RecordPositionChanged();
}

// Moves to the first detail record that matches the master. The scans expect the detail data to be
// sorted by the link fields, in the order and direction the links describe.
void TppCustomDataPipeline::LocateLinkedDataFirst()
{
    // Linking is off during a search, so a nested call ends here.
    if (!GetLinkingEnabled())
        return;
    SetLinkingEnabled(false);
    TppDataPipeline* master = GetMasterDataPipeline();
    if (!master->GetState().Contains(ppdaNoRecords)) {
        TppLinkRangeIndex* index = GetLinkRangeList();
        const int32_t masterRecNo = master->GetRecordNo();
        int32_t first = 0;
        if (index && index->GetBeginRecordNo(masterRecNo, first)) {
            // The group's begin is known from an earlier visit, so one relative move is enough:
            // from record 12 to 5 is -7.
            MoveRecordPosition(first - GetRecordNo());
        } else if (!index || !index->CheckNoLinkedData(masterRecNo)) {
            if (CheckLinkedData() < 0) {
                // Standing before the group, walk forward to the first record that is not before
                // it.
                while (!CheckEOF() && CheckLinkedData() < 0)
                    MoveRecordPosition(1);
            } else {
                // Standing in or after the group, walk back until a record before it or the start
                // of the data, then one step forward. With keys 1, 2, 2, 3, master 2 and the
                // position on 3, this stops at 1 and returns to the first 2.
                while (!CheckBOF() && CheckLinkedData() >= 0)
                    MoveRecordPosition(-1);
                if (CheckLinkedData() < 0)
                    MoveRecordPosition(1);
                // The forward step passed a gap: with keys 1 and 3 and master 2 it lands on 3, and
                // this goes back to 1. Neither matches, so the master record is marked as having
                // no details below.
                if (CheckLinkedData() > 0)
                    MoveRecordPosition(-1);
            }
            if (index) {
                if (CheckLinkedData() == 0)
                    index->SetBeginRecordNo(masterRecNo, GetRecordNo());
                else
                    index->SetNoLinkedData(masterRecNo);
            }
        }
    }
    FinishLocate(true);
}

// Counterpart for the last matching record, with the same demand on the sorting. It does not test
// whether linking is on.
void TppCustomDataPipeline::LocateLinkedDataLast()
{
    SetLinkingEnabled(false);
    TppDataPipeline* master = GetMasterDataPipeline();
    if (!master->GetState().Contains(ppdaNoRecords)) {
        TppLinkRangeIndex* index = GetLinkRangeList();
        const int32_t masterRecNo = master->GetRecordNo();
        int32_t last = 0;
        if (index && index->GetEndRecordNo(masterRecNo, last)) {
            MoveRecordPosition(last - GetRecordNo());
        } else if (!index || !index->CheckNoLinkedData(masterRecNo)) {
            if (CheckLinkedData() > 0) {
                while (!CheckBOF() && CheckLinkedData() > 0)
                    MoveRecordPosition(-1);
            } else {
                // Walks past the whole group and takes one step back. With keys 1, 2, 2, 3 and
                // master 2 it stops at 3 and returns to the second 2. If the data ends within the
                // group, it stays on that last record.
                while (!CheckEOF() && CheckLinkedData() <= 0)
                    MoveRecordPosition(1);
                if (CheckLinkedData() > 0)
                    MoveRecordPosition(-1);
                if (CheckLinkedData() < 0)
                    MoveRecordPosition(1);
            }
            if (index) {
                if (CheckLinkedData() == 0)
                    index->SetEndRecordNo(masterRecNo, GetRecordNo());
                else
                    index->SetNoLinkedData(masterRecNo);
            }
        }
    }
    // Here the position change is announced only if a match was found, whereas
    // LocateLinkedDataFirst announces it in either case.
    FinishLocate(false);
}

// Moves one record at a time, so that the end of the group is noticed whatever the increment. Each
// end reached is stored for the next visit to this master record.
void TppCustomDataPipeline::TraverseLinkedData(int32_t aIncrement)
{
    TppDataPipeline* master = GetMasterDataPipeline();
    const int32_t steps = aIncrement < 0 ? -aIncrement : aIncrement;
    for (int32_t i = 0; i < steps; ++i) {
        TppLinkRangeIndex* index = GetLinkRangeList();
        if (aIncrement > 0) {
            if (!GetEOF())
                MoveRecordPosition(1);
            // At the end of the data the current record is the last of the group. Otherwise the
            // move has gone one too far: with a group from 4 to 6, EOF shows at record 7 and the
            // end stored is 6.
            if (index && GetEOF())
                index->SetEndRecordNo(master->GetRecordNo(), CheckEOF() ? GetRecordNo() : GetRecordNo() - 1);
        } else {
            if (!GetBOF())
                MoveRecordPosition(-1);
            // The same going backwards: the group begins one after the record that showed BOF, or
            // at the current one where the data begins.
            if (index && GetBOF())
                index->SetBeginRecordNo(master->GetRecordNo(), CheckBOF() ? GetRecordNo() : GetRecordNo() + 1);
        }
    }
}

void TppCustomDataPipeline::MasterRecordPositionChanged()
{
    // The handlers for the master's move run first, while this pipeline is still at its old
    // position.
    inherited::MasterRecordPositionChanged();
    if (IsLinked() && GetActiveState()) {
        // The results for the previous master record are cleared, or First would leave at once
        // when that one had no details.
        SetStateDirect({});
        SetNoLinkedData(false);
        First();
    } else if (GetMasterDataPipeline() && GetActiveState()) {
        // A master without links does not move this pipeline, so refreshing the state is enough.
        UpdateState();
    }
}

// ---------------------------------------------------------------------------
// TppDataPipelineList

namespace {
// Shared by every TppDataPipelineList in the process. A list already filled takes notice of a
// change only at its next Refresh.
bool OwnedPipelinesOnlySwitch = false;
}

TppDataPipelineList::TppDataPipelineList(TppCustomReport* aReport) : FReport(aReport)
{
    Refresh();
}

TppDataPipelineList::~TppDataPipelineList() = default;

void TppDataPipelineList::OwnedPipelinesOnly(bool aValue)
{
    OwnedPipelinesOnlySwitch = aValue;
}

bool TppDataPipelineList::GetOwnedPipelinesOnly()
{
    return OwnedPipelinesOnlySwitch;
}

void TppDataPipelineList::SetReport(TppCustomReport* aReport)
{
    FReport = aReport;
    Refresh();
}

void TppDataPipelineList::AddComponentPipelines(TComponent* aComponent)
{
    // Looks at the components owned directly, not at those further down.
    for (int32_t i = 0; i < aComponent->GetComponentCount(); ++i)
        if (auto* pipeline = dynamic_cast<TppDataPipeline*>(aComponent->GetComponent(i)))
            AddDataPipeline(pipeline);
}

// Forms and data modules are looked at only where windows may be touched.
void TppDataPipelineList::AddApplicationPipelines(TComponent* aExcept)
{
    // With the switch on, or outside the main thread, the list holds just what the report's own
    // surroundings supply.
    if (OwnedPipelinesOnlySwitch || !ppInMainThread() || !TThread::IsMainThread())
        return;
    TScreen* screen = Screen();
    // aExcept is the report's owner, whose pipelines have already been added.
    for (int32_t i = 0; i < screen->GetDataModuleCount(); ++i)
        if (screen->GetDataModule(i) != aExcept)
            AddComponentPipelines(screen->GetDataModule(i));
    for (int32_t i = 0; i < screen->GetFormCount(); ++i)
        if (screen->GetForm(i) != aExcept)
            AddComponentPipelines(screen->GetForm(i));
}

// What the designer's form holds is what the user sees while designing.
void TppDataPipelineList::AddDesignerPipelines()
{
    FFormDesigner->GetComponentNames(TppDataPipeline::ClassInfo(), [this](const QString& aName) {
        AddDataPipeline(dynamic_cast<TppDataPipeline*>(FFormDesigner->GetComponent(aName)));
    });
}

// Fills the list anew. Data module pipelines come first, then those of the designer, or without
// one those of the owner and the application.
void TppDataPipelineList::Refresh()
{
    Clear();
    FFormDesigner = FReport ? FReport->GetFormDesigner() : nullptr;
    // Without a report the list stays empty.
    if (!FReport)
        return;
    FReport->GetVYDataModulePipelines(*this);
    if (FFormDesigner) {
        // While designing, the designer's form is the whole source, so the owner and the
        // application are not searched.
        AddDesignerPipelines();
        return;
    }
    TComponent* owner = FReport->GetOwner();
    if (owner)
        AddComponentPipelines(owner);
    AddApplicationPipelines(owner);
}

void TppDataPipelineList::AddDataPipeline(TppDataPipeline* aDataPipeline)
{
    // Takes null, which AddDesignerPipelines may pass after a failed cast. Invisible pipelines are
    // left out as well.
    if (!aDataPipeline || !aDataPipeline->GetVisible())
        return;
    // Duplicates are recognised by object, since the sources can overlap. Two different pipelines
    // with the same user name are both listed.
    for (int i = 0; i < GetCount(); ++i)
        if (GetObjects(i) == aDataPipeline)
            return;
    AddObject(aDataPipeline->GetUserName(), aDataPipeline);
}

// Searches by component name without regard to case. ResolvePipelineReferences uses it for the
// names found in a stream.
TppDataPipeline* TppDataPipelineList::GetPipelineForComponentName(const QString& aName) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetPipeline(i)->GetName().compare(aName, Qt::CaseInsensitive) == 0)
            return GetPipeline(i);
    return nullptr;
}

TppDataPipeline* TppDataPipelineList::GetPipelineForName(const QString& aName) const
{
    // The list's texts are user names, as taken when each pipeline was added, so a later change
    // shows only after a Refresh.
    const int index = IndexOf(aName);
    return index < 0 ? nullptr : GetPipeline(index);
}

TppDataPipeline* TppDataPipelineList::GetPipeline(int32_t aIndex) const
{
    // The plain cast relies on AddDataPipeline being what fills the list.
    return static_cast<TppDataPipeline*>(GetObjects(aIndex));
}

std::vector<TppDataPipeline*> TppDataPipelineList::Pipelines() const
{
    std::vector<TppDataPipeline*> pipelines;
    for (int i = 0; i < GetCount(); ++i)
        pipelines.push_back(GetPipeline(i));
    return pipelines;
}

// ---------------------------------------------------------------------------
// Registration

void RegisterDBClasses()
{
    // Makes both classes known by name, so that a stream can create fields and links.
    RegisterClasses({TppField::ClassInfo(), TppMasterFieldLink::ClassInfo()});
}
