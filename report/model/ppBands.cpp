/*
 * Decides where and when the sections of a report print, and carries a section that does not fit
 * over to the next page. Init builds the object lists; Generate then asks BeginGeneration whether
 * to print and repeats GeneratePass until Done. A pass fixes the position, generates the objects,
 * charges the space to the engine and sends draw commands to the page. The resume point lies in
 * TppBandGenerationState and is saved in a per-page cache record. Subclasses replace single steps,
 * and the detail band hands its steps and state to a separate band engine. The adapters at the end
 * expose band values by name.
 */
#include "report/model/ppBands.h"

#include "platform/core/Classes.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppDB.h"

#include <algorithm>

namespace {

// Pads the number with spaces on the left to eight characters, so that ranks compared as text sort
// like numbers: 2 becomes seven spaces and "2", which sorts before six spaces and "10". Without
// the padding "10" would come before "2". Group bands join two such fields, and because the width
// is fixed the second field only decides between equal first ones.
QString RankOf(int32_t aNumber)
{
    return QStringLiteral("%1").arg(aNumber, 8);
}

// True while the component is being filled from a stream. Setters use it to keep the values that
// the stream brings instead of deriving new ones.
bool ReadingOrLoadingBand(const TComponent* aComponent)
{
    const TComponentState& state = aComponent->GetComponentState();
    return state.Contains(csReading) || state.Contains(csLoading);
}

} // namespace

// ---------------------------------------------------------------------------
// TppBandBackgroundSettings

VELMIRA_CLASS_INFO(TppBandBackgroundSettings, table)
{
    table.Property("Brush", &TppBandBackgroundSettings::GetBrush, &TppBandBackgroundSettings::SetBrush);
    table.Property("Gradient", &TppBandBackgroundSettings::GetGradient, &TppBandBackgroundSettings::SetGradient);
}

// Starts with a clear brush, so a new band draws no background. The gradient's change handler
// turns the brush solid as soon as a gradient style is set; going back to gsNone leaves the brush
// as it then is. The handler captures this, which holds because the gradient is a member and ends
// with this object.
TppBandBackgroundSettings::TppBandBackgroundSettings(TComponent* aOwner)
    : FBrush(std::make_unique<TBrush>()), FGradient(std::make_unique<TppGradient>(aOwner)), FOwner(aOwner)
{
    FBrush->SetStyle(bsClear);
    FGradient->OnChange = [this](TObject*) {
        if (FGradient->GetStyle() != gsNone)
            FBrush->SetStyle(bsSolid);
    };
}

TppBandBackgroundSettings::~TppBandBackgroundSettings() = default;

// A source of another class goes to the inherited Assign. The gradient is copied after the brush,
// so that if its change handler runs, it has the last word on the brush style.
void TppBandBackgroundSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppBandBackgroundSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    SetBrush(source->GetBrush());
    SetGradient(source->GetGradient());
}

// Copies the contents and keeps the band's own brush object, so the caller keeps ownership of
// aValue. SetGradient works the same way.
void TppBandBackgroundSettings::SetBrush(TBrush* aValue)
{
    FBrush->Assign(aValue);
}

void TppBandBackgroundSettings::SetGradient(TppGradient* aValue)
{
    FGradient->Assign(aValue);
}

// ---------------------------------------------------------------------------
// TppCustomBand

VELMIRA_CLASS_INFO(TppCustomBand, table)
{
    table.Property("OnCreateDrawCommand", &TppCustomBand::OnCreateDrawCommand, &TppCustomBand::OnCreateDrawCommand).TypeName("TppPageEvent");
}

// The record size of 20 covers the fields that WriteRecordFields puts at offsets 0 to 17 and
// leaves two bytes for a subclass. Adding ppevDrawCommandCreate to the notified events is what
// lets EventNotify hear of new draw commands.
TppCustomBand::TppCustomBand(TComponent* aOwner)
    : TppBand(aOwner), FBackground(std::make_unique<TppBandBackgroundSettings>(this)),
      FBackground2(std::make_unique<TppBandBackgroundSettings>(this)), FBorder(std::make_unique<TppBorder>(this))
{
    SetCacheRecordSize(20);
    TppEvents events = GetEventNotifies();
    events.Include(static_cast<uint8_t>(ppevDrawCommandCreate));
    SetEventNotifies(events);
}

// Only unlinks the draw commands. They belong to their page and may well outlive the band.
TppCustomBand::~TppCustomBand()
{
    ClearDrawCommands();
}

// Gives null for a band outside a report. The generation steps below mostly use the result
// unchecked, so they need a band that sits in a report with an engine.
TppCustomEngine* TppCustomBand::GetEngine() const
{
    return GetReport() ? GetReport()->GetEngine() : nullptr;
}

// A band without a name of its own shows its default one. The const_cast is needed because
// GetDefaultUserName is not const.
QString TppCustomBand::GetUserName() const
{
    const QString name = inherited::GetUserName();
    return name.isEmpty() ? const_cast<TppCustomBand*>(this)->GetDefaultUserName() : name;
}

void TppCustomBand::SetBackground(TppBandBackgroundSettings* aValue)
{
    FBackground->Assign(aValue);
}

void TppCustomBand::SetBackground2(TppBandBackgroundSettings* aValue)
{
    FBackground2->Assign(aValue);
}

void TppCustomBand::SetBorder(TppBorder* aValue)
{
    FBorder->Assign(aValue);
}

// Gives the object at the saved resume point, that is the first unfinished one, or the first
// object of the first list when nothing is pending. Both indices are checked against the lists,
// since a restored record or a removed component can leave them out of range; the answer is then
// null.
TppComponent* TppCustomBand::GetCurrentObject()
{
    if (!GetReport() || !GetReport()->GetPrinting())
        return nullptr;
    const int32_t list = GetObjectListIndex();
    const int32_t index = GetObjectIndex();
    if (list < 0 || list >= static_cast<int32_t>(FObjectLists.size()))
        return nullptr;
    const auto& objects = FObjectLists[static_cast<std::size_t>(list)].Objects;
    return index >= 0 && index < static_cast<int32_t>(objects.size()) ? objects[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

// ---- Draw commands of the band (the page owns them; the band hears when
// one is freed)

void TppCustomBand::AddDrawCommand(TppDrawCommand* aDrawCommand)
{
    // Every listed command is linked, so an unlinked one needs no search.
    if (!aDrawCommand ||
        (IsNotifying(aDrawCommand) && std::ranges::find(FDrawCommands, aDrawCommand) != FDrawCommands.end()))
        return;
    // Listing and linking go together: the link is what brings the ppopRemove call to Notify,
    // which takes the pointer out of the list before it dangles.
    FDrawCommands.push_back(aDrawCommand);
    AddNotify(aDrawCommand);
}

// Forgets the commands without freeing them, so they stay on their page. Unlinking runs over a
// reversed copy of the list. Compare FreeDrawCommands, which also deletes them.
void TppCustomBand::ClearDrawCommands()
{
    // The latest first: each then leaves from the end of the notify list.
    for (TppDrawCommand* command : std::vector<TppDrawCommand*>(FDrawCommands.rbegin(), FDrawCommands.rend()))
        RemoveNotify(command);
    FDrawCommands.clear();
}

// Replaces the whole list. The old list is emptied before aValue is read, so aValue has to be a
// list other than the band's own; duplicates in it are taken once, by the check in AddDrawCommand.
void TppCustomBand::SetDrawCommands(const std::vector<TppDrawCommand*>& aValue)
{
    ClearDrawCommands();
    for (TppDrawCommand* command : aValue)
        AddDrawCommand(command);
}

// Shifts what the band has already put on the page, down for a positive distance and up for a
// negative one. The bands that align to the bottom print at the running position first and are
// moved here afterwards, when their size is known.
void TppCustomBand::MoveDrawCommands(int32_t aDistance)
{
    for (TppDrawCommand* command : FDrawCommands)
        command->SetTop(command->GetTop() + aDistance);
}

// Takes the commands off the page by deleting them. The list is copied and unlinked first, so that
// the deletions do not come back through Notify and change a list that is being walked.
void TppCustomBand::FreeDrawCommands()
{
    const std::vector<TppDrawCommand*> commands = FDrawCommands;
    ClearDrawCommands();
    for (TppDrawCommand* command : commands)
        delete command;
}

// Picks up draw commands created for this band elsewhere. The new command arrives as the first
// parameter; an event without parameters, or with an object of another class, is ignored.
void TppCustomBand::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    if (aEventID != ppevDrawCommandCreate || !aParams || aParams->GetParamCount() == 0)
        return;
    // The class is checked through InheritsFrom before the static_cast below, so a null or foreign
    // object never reaches the list.
    TObject* command = aParams->GetParam(0)->Value.Read().AsObject();
    if (command && command->InheritsFrom(TppDrawCommand::ClassInfo()))
        AddDrawCommand(static_cast<TppDrawCommand*>(command));
}

// Drops each pointer the band holds to something that is being removed: first the draw commands,
// then the stretchable, the object lists, the calc list and the print queue. A pointer missed here
// would be used again by the next pass.
void TppCustomBand::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove || !aCommunicator)
        return;
    // A page frees its commands latest first, and a command is listed once:
    // the search starts at the end and a command found is no component.
    const auto command = std::find(FDrawCommands.rbegin(), FDrawCommands.rend(), aCommunicator);
    // A reverse iterator's base() points one element further on, so the iterator is advanced once
    // before it is converted. With three commands and a match on the last one, base() alone would
    // be the end of the list, while next(...).base() is the third element.
    if (command != FDrawCommands.rend()) {
        FDrawCommands.erase(std::next(command).base());
        return;
    }
    if (aCommunicator == FState.MaxStretchable)
        FState.MaxStretchable = nullptr;
    // A component is listed in at most one generation list but may be in the calc list as well, so
    // all of them are searched.
    if (auto* component = dynamic_cast<TppComponent*>(aCommunicator)) {
        for (TppGenerationList& list : FObjectLists)
            std::erase(list.Objects, component);
        std::erase(FCalcList, component);
        FPrintQueue.Remove(component);
    }
}

// ---- Per-page record

void TppCustomBand::WriteRecordFields(uint8_t* aRecord)
{
    // Record layout: integers at 0, 4 and 12, flags at 8, 9, 16 and 17. Bytes 10 and 11 stay
    // unused. Subclasses continue at 18. An offset changed here has to change in ReadRecordFields
    // too, and a larger record needs a larger SetCacheRecordSize.
    TppBandGenerationState& state = State();
    ppPutRecordInt(aRecord, 0, state.ObjectListIndex);
    ppPutRecordInt(aRecord, 4, state.ObjectIndex);
    ppPutRecordFlag(aRecord, 8, state.OverFlow);
    ppPutRecordFlag(aRecord, 9, state.PartialGeneration);
    ppPutRecordInt(aRecord, 12, state.PartialAdjustment);
    ppPutRecordFlag(aRecord, 16, state.PrintPositionBreak);
    ppPutRecordFlag(aRecord, 17, state.PrintingSection);
}

// Mirror of WriteRecordFields. It brings back the resume point and the continuation flags, so that
// a page can be generated again from where it started.
void TppCustomBand::ReadRecordFields(const uint8_t* aRecord)
{
    TppBandGenerationState& state = State();
    state.ObjectListIndex = ppGetRecordInt(aRecord, 0);
    state.ObjectIndex = ppGetRecordInt(aRecord, 4);
    state.OverFlow = aRecord[8] != 0;
    state.PartialGeneration = aRecord[9] != 0;
    state.PartialAdjustment = ppGetRecordInt(aRecord, 12);
    state.PrintPositionBreak = aRecord[16] != 0;
    state.PrintingSection = aRecord[17] != 0;
}

// Subclasses write their extra fields into the same buffer through WriteRecordFields, so the size
// set in their constructor must cover their last offset. The buffer is at least 20 bytes, whatever
// size is set, and starts zeroed, so unused bytes have a fixed value.
void TppCustomBand::SaveToCache(int32_t aCachePageNo)
{
    std::vector<uint8_t> record(static_cast<std::size_t>(std::max(GetCacheRecordSize(), 20)));
    WriteRecordFields(record.data());
    WriteCacheRecord(aCachePageNo, record.data());
}

// When there is no record for the page, the state stays as it is.
void TppCustomBand::RestoreFromCache(int32_t aCachePageNo)
{
    std::vector<uint8_t> record(static_cast<std::size_t>(std::max(GetCacheRecordSize(), 20)));
    if (ReadCacheRecord(aCachePageNo, record.data()))
        ReadRecordFields(record.data());
}

// ---- Run and page

void TppCustomBand::BuildObjectLists()
{
    // Rebuilds the lists that generation walks. The index in the object array becomes the Z-order.
    // Calc components are collected even when they sit inside another component, while the
    // generation lists take only direct children of the band, grouped by the key of
    // ppObjectListKey.
    FObjectLists.clear();
    FCalcList.clear();
    for (int32_t i = 0; i < GetObjectCount(); ++i) {
        TppComponent* component = GetObject(i);
        component->SetZOrder(i);
        if (component->IsCalc())
            FCalcList.push_back(component);
        if (component->GetParent() != this)
            continue;
        if (const int32_t key = ppObjectListKey(component); key != ppolNone)
            ppAddToObjectList(FObjectLists, key, component);
    }
}

// Puts the band at the start of a run: no resume point and nothing carried over. A
// PartialAdjustment equal to the full height stands for "no object left over", the value
// GenerateObjects also restores once everything has printed. Generation needs the lists built
// here.
void TppCustomBand::Init()
{
    inherited::Init();
    TppBandGenerationState& state = State();
    state.ObjectIndex = 0;
    state.ObjectListIndex = 0;
    state.OverFlow = false;
    state.PartialGeneration = false;
    state.PartialAdjustment = GetmmHeight();
    BuildObjectLists();
}

void TppCustomBand::PageStart()
{
    inherited::PageStart();
    State().SpaceUsed = 0;
}

// ---- Generation

bool TppCustomBand::Done()
{
    // Ends the loop in Generate. The band stops when a step declared it complete, when there is no
    // engine or printing was cancelled, or when the page is full; the rest continues with the next
    // call.
    TppBandGenerationState& state = State();
    TppCustomEngine* engine = GetEngine();
    if (state.GenerationComplete || !engine || engine->GetStopPrinting() || state.OutOfSpace)
        return true;
    // Counts the occurrences of this Generate call, since Generate resets Count. With ptCount and
    // a print count of 0 the band is done before its first pass.
    if (GetPrintTimes() == ptOne && state.Count == 1)
        return true;
    if (GetPrintTimes() == ptCount && state.Count == GetPrintCount())
        return true;
    // The asterisk is set intersection: the band goes on as long as the engine's current
    // conditions share at least one member with its own. A group header, for example, has
    // pppcStartOfGroup among its conditions and stops when the engine no longer reports it.
    return (GetPrintCondition() * engine->GetPrintCondition()).Empty();
}

// One call prints as many occurrences as fit on the page. BeginGeneration can end the call before
// the first pass by setting GenerationComplete or OutOfSpace, because Done is tested first. The
// old draw commands are forgotten at the start, so that later moves shift only what this call has
// placed.
void TppCustomBand::Generate()
{
    TppBandGenerationState& state = State();
    state.Generating = true;
    state.GenerationComplete = false;
    state.OutOfSpace = false;
    state.Count = 0;
    ClearDrawCommands();
    BeginGeneration();
    state.SpaceUsed = 0;
    while (!Done())
        GeneratePass();
    EndGeneration();
    State().Generating = false;
}

// One occurrence of the band, or the next piece of one that goes on from the previous page. The
// flags about objects describe this pass only and are therefore reset here, while the resume
// point, OverFlow and PartialGeneration are inputs from the previous page and must survive.
void TppCustomBand::GeneratePass()
{
    TppBandGenerationState& state = State();
    TppCustomEngine* engine = GetEngine();
    state.AllObjectsPrinted = true;
    state.MaxStretchable = nullptr;
    state.ObjectSaved = false;
    state.ObjectListSaved = false;
    state.ObjectOverFlow = false;
    FPrintQueue.Clear();
    state.SpaceUsed = 0;
    // A fresh occurrence draws everything; a continuation keeps what the
    // previous page left.
    if (!state.OverFlow && !state.PartialGeneration)
        for (int32_t i = 0; i < GetObjectCount(); ++i)
            GetObject(i)->SetDrawComponent(true);
    // Runs before the position is worked out and before visibility is read, since the handlers
    // called here may change the band's height or hide it.
    DoBeforePrint();
    CalcPrintPosition();
    if (GetVisible() && !engine->GetStopPrinting()) {
        if (!state.OutOfSpace) {
            // The pieces of a band that goes on over pages are one band of
            // the report.
            if (!state.OverFlow && !state.PartialGeneration)
                engine->SetReportBandCount(engine->GetReportBandCount() + 1);
            engine->SetPageBandCount(engine->GetPageBandCount() + 1);
            // Raised before the handlers and the objects run, so they see the number of the
            // current occurrence, beginning with 1.
            ++state.Count;
            DoBeforeGenerate();
            GenerateObjects(state.ObjectListIndex, state.ObjectIndex);
            DoAfterGenerate();
            UpdateSpaceUsed();
        }
        // Comes after UpdateSpaceUsed, because the background and border of a dynamic band take
        // their height from SpaceUsed. With an empty print queue it does nothing.
        PlaceOnPage();
    }
    // A hidden band raises no Count and moves no position, so without this the loop in Generate
    // could go on for ever. For a visible band the line also clears the flag that SectionStep sets
    // merely to stop the object loop. It must stay before DoAfterPrint, where a subclass may
    // declare the band complete for good.
    state.GenerationComplete = !GetVisible();
    DoAfterPrint();
    GetReport()->ProcessMessages();
}

// Order matters: the data is brought up to date first, then each object prepares itself, and the
// band's own event comes last and can override what the objects did.
void TppCustomBand::DoBeforePrint()
{
    if (RequiresDataSync())
        if (TppCustomEngine* engine = GetEngine())
            engine->SyncData();
    for (int32_t i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->BeforePrint();
    DoOnBeforePrint();
}

void TppCustomBand::DoBeforeGenerate()
{
    DoOnBeforeGenerate();
}

void TppCustomBand::DoAfterGenerate()
{
    DoOnAfterGenerate();
}

// The objects hear of the end of each pass, but the band's own event only when its occurrence has
// finished or a stretched part was placed. A band that moves on because it found no room stays
// silent until it has really printed.
void TppCustomBand::DoAfterPrint()
{
    for (int32_t i = 0; i < GetObjectCount(); ++i)
        GetObject(i)->AfterPrint();
    // A dynamic band that found no room moves to the next page whole: what
    // was calculated for it here must not count on this page.
    TppCustomEngine* engine = GetEngine();
    if (engine && GetPrintHeight() == phDynamic && GetOutOfSpace() && GetSpaceUsed() == 0)
        engine->SendEventNotify(engine, ppevBandOutOfSpace, nullptr);
    if (!GetOutOfSpace() || GetOverFlow())
        DoOnAfterPrint();
}

// Sets the printing area without testing whether the band fits. Left and right come from the
// engine; with a start of 1000 and a height of 500 the area runs from 1000 to 1500. The adjustment
// carried over from the previous page becomes the starting value for this pass.
void TppCustomBand::PlaceAt(int32_t aStartingPosition, int32_t aPageBottom)
{
    TppBandGenerationState& state = State();
    const TppRect& engineRect = GetEngine()->GetPrintPosRect();
    state.PageBottom = aPageBottom;
    state.StartingPosition = aStartingPosition;
    state.PrintPosRect = TppRect{engineRect.Left, aStartingPosition, engineRect.Right, aStartingPosition + GetmmHeight()};
    state.CurrentPosition = aStartingPosition;
    state.MaxStretchablePosition = 0;
    state.CurrentPartialAdjustment = state.PartialAdjustment;
}

// Bottom of the paper inside the margin, for bands that print in the space the engine keeps out of
// its own page bottom. A page height of 297000 with a bottom margin of 10000 gives 287000. Without
// a page definition the engine's value is used.
int32_t TppCustomBand::PaperPageBottom() const
{
    TppCustomEngine* engine = GetEngine();
    TppPage* page = engine->GetPage();
    TppPageDef* pageDef = page ? page->GetPageDef() : nullptr;
    return pageDef ? pageDef->GetmmHeight() - pageDef->GetmmMarginBottom() : engine->GetPageBottom();
}

void TppCustomBand::CalcPrintPosition()
{
    TppBandGenerationState& state = State();
    TppCustomEngine* engine = GetEngine();
    // The bottom offset is taken off here and added to the used space in UpdateSpaceUsed, so the
    // blank strip under the band counts in the fit test as well.
    state.PageBottom = engine->GetPageBottom() - GetmmBottomOffset();
    state.StartingPosition = engine->GetPrintPosRect().Top;
    // May move StartingPosition down to the band's fixed print position, or find that it has
    // already been passed and set OutOfSpace.
    CheckPrintPosition();
    if (state.OutOfSpace || engine->GetStopPrinting())
        return;
    const bool dynamic = GetPrintHeight() == phDynamic;
    // A dynamic band needs no minimum room, since it can break between or inside its objects; a
    // static one has to fit whole. Start 9000 plus height 1500 against a bottom of 10000 gives
    // 10500, so the band waits for the next page. Ending exactly on the bottom still fits, and a
    // hidden band is not tested.
    const int32_t needed = dynamic ? 0 : GetmmHeight();
    if (GetVisible() && state.StartingPosition + needed > state.PageBottom) {
        state.OutOfSpace = true;
        return;
    }
    const int32_t pageBottom = state.PageBottom;
    PlaceAt(state.StartingPosition, pageBottom);
    // A dynamic band offers its objects everything down to the page bottom, not just its design
    // height.
    if (dynamic)
        state.PrintPosRect.Bottom = pageBottom;
}

// Handles a fixed print position; 0 means there is none. If the position is still ahead and the
// band fits there, the band starts at it. Otherwise it goes to the next page once.
void TppCustomBand::CheckPrintPosition()
{
    const int32_t position = GetmmPrintPosition();
    if (position == 0)
        return;
    TppBandGenerationState& state = State();
    // A position at or below the page bottom could not be reached on a page of this size, so it is
    // reported as an error instead of breaking page after page.
    if (position >= state.PageBottom) {
        GetReport()->RaisePrintError(ppLoadStr(415) + u'.');
        return;
    }
    if (position >= state.StartingPosition &&
        (GetPrintHeight() == phDynamic || position + GetmmHeight() <= state.PageBottom)) {
        state.PrintPositionBreak = false;
        state.StartingPosition = position;
    } else if (state.PrintPositionBreak) {
        // The break was taken on the previous page: print where we are.
        state.PrintPositionBreak = false;
    } else {
        // Example: position 3000 with the engine already at 5000 sets the flag and breaks. If the
        // next page starts at 1000, the band prints at 3000; if that page is already at 3500, the
        // flag makes it print there instead of breaking again. The flag is part of the cached
        // record, so it survives between pages.
        state.OutOfSpace = true;
        state.PrintPositionBreak = true;
    }
}

// Walks the object lists from the resume point and then turns the result into the state for the
// next page. Exactly one of three outcomes holds at the end: all objects printed, OverFlow (a
// stretching object goes on) or PartialGeneration (objects remain to be printed).
void TppCustomBand::GenerateObjects(int32_t aListIndex, int32_t aObjectIndex)
{
    TppBandGenerationState& state = State();
    const bool dynamic = GetPrintHeight() == phDynamic;
    // When the resume list is 0 the loop below starts with the first list anyway, so the extra
    // printing of the statics is limited to continuations that start at a later list.
    const int32_t statics = ppIndexOfObjectList(FObjectLists, ppolStatics);
    // Statics print again on every continuation page of an overflowing band.
    if (state.OverFlow && statics >= 0 && !state.PrintingSection && aListIndex != 0 && !state.PartialGeneration)
        GenerateObjectList(FObjectLists[static_cast<std::size_t>(statics)], 0);
    // Lists before the resume point are skipped. Only the first list visited starts at the saved
    // object; the following ones start at 0.
    for (int32_t i = std::max(aListIndex, 0); i < static_cast<int32_t>(FObjectLists.size()); ++i) {
        const TppGenerationList& list = FObjectLists[static_cast<std::size_t>(i)];
        GenerateObjectList(list, i == aListIndex ? aObjectIndex : 0);
        // Only the first list with an unfinished object is kept as the resume point; later lists
        // must not overwrite it.
        if (!state.AllObjectsPrinted && !state.ObjectListSaved) {
            state.ObjectListSaved = true;
            state.ObjectListIndex = i;
        }
        GetReport()->ProcessMessages();
        // Nothing stretched onto the page: stretchers and shifters wait. (A
        // static band stretches nothing and measures its space afterwards.)
        if (state.PrintingSection || (dynamic && list.Key == ppolStretchables && state.SpaceUsed == 0))
            break;
    }
    // An overflow that placed nothing on this page is none.
    state.OverFlow = state.ObjectOverFlow && !FPrintQueue.Empty();
    // Whatever remains unfinished without being an overflow is partial. An unfinished object that
    // does not stretch leads here, and so does an overflow that placed nothing.
    state.PartialGeneration = !(state.AllObjectsPrinted || state.OverFlow);
    state.PartialAdjustment = state.CurrentPartialAdjustment;
    // The adjustment for the next page is the Top of the highest unfinished object, but 0 if
    // nothing at all was placed, because then the whole band is still to come. If the band is not
    // partial, it goes back to the full height, the value set by Init.
    if (state.PartialGeneration && FPrintQueue.Empty())
        state.PartialAdjustment = 0;
    else if (!state.PartialGeneration)
        state.PartialAdjustment = GetmmHeight();
    // Everything printed: the next occurrence starts with the first object of the first list.
    if (state.AllObjectsPrinted) {
        state.ObjectListIndex = 0;
        state.ObjectIndex = 0;
    }
    // Anything left over ends the loop in Generate through Done, so that the rest is printed on
    // the next page instead of over the piece just placed.
    if (state.PartialGeneration || state.OverFlow)
        state.OutOfSpace = true;
}

// Keeps the lowest bottom edge reached so far and the stretchable that reached it. If two objects
// end at 3200 and 4100, the band extends to 4100 and the second one becomes MaxStretchable. The
// first stretchable is taken as a default, even if it used no space.
void TppCustomBand::TrackStretch(TppComponent* aComponent)
{
    TppBandGenerationState& state = State();
    TppStretchable* stretchable = aComponent->AsStretchable();
    if (!state.MaxStretchable && stretchable)
        state.MaxStretchable = stretchable;
    if (aComponent->GetSpaceUsed() == 0)
        return;
    const int32_t bottom = aComponent->GetPrintPosRect().Top + aComponent->GetSpaceUsed();
    state.CumulativeCurrentPosition = std::max(state.CumulativeCurrentPosition, bottom);
    if (stretchable && bottom > state.MaxStretchablePosition) {
        state.MaxStretchablePosition = bottom;
        state.MaxStretchable = stretchable;
    }
}

// Called after each object while a section prints. An unfinished object keeps the page for itself;
// a finished one either hands over to a following section or closes the page.
void TppCustomBand::SectionStep(const TppGenerationList& aList, int32_t aIndex, TppComponent* aComponent)
{
    TppBandGenerationState& state = State();
    // The object continues on the next page. The flag only stops the object loop; GeneratePass
    // gives it its real value afterwards.
    if (!aComponent->GetGenerationComplete()) {
        state.GenerationComplete = true;
        return;
    }
    // If the next object is a section as well, the page is left to it and only the space used is
    // noted.
    const int32_t next = aIndex + 1;
    TppComponent* following = next < static_cast<int32_t>(aList.Objects.size())
                                   ? aList.Objects[static_cast<std::size_t>(next)]
                                   : nullptr;
    if (following && ppInheritsFromName(following, "TppSubReport") &&
        ppGetOrdProp(following, QStringLiteral("PrintBehavior")) == pbSection) {
        if (aComponent->GetVisible() && aComponent->GetSpaceUsed() > 0)
            state.SpaceUsed = aComponent->GetSpaceUsed();
        return;
    }
    // The section ends: the band closes the page.
    state.CurrentPosition = state.CumulativeCurrentPosition = state.PageBottom;
    // Must be worked out before the next line moves the top of the area. With a top of 2000 and a
    // page bottom of 10000 the band uses 8000, the rest of the page. Both positions were set to
    // the page bottom just above, so GenerateObjectList finds them equal and does not recompute
    // the space from the moved top.
    state.SpaceUsed = state.CurrentPosition - state.PrintPosRect.Top;
    state.PrintPosRect.Top = state.PrintPosRect.Bottom = state.PageBottom;
    state.PrintingSection = false;
    state.PartialGeneration = false;
    if (GetPrintHeight() == phDynamic)
        state.PartialAdjustment = -1;
}

// Generates one list from aIndex on, queues what has to be drawn and notes the first object that
// did not finish. The position moves on only after the whole list: its objects start from the same
// CurrentPosition, and the next list starts below the lowest of them.
void TppCustomBand::GenerateObjectList(const TppGenerationList& aList, int32_t aIndex)
{
    TppBandGenerationState& state = State();
    // Both values are taken before the loop changes the state. The correction at the end of the
    // method needs to know how things stood when the list began.
    const bool wasPartial = state.PartialGeneration;
    const bool allBefore = state.AllObjectsPrinted;
    // Only a dynamic band grows with its contents. In a section the positions are set by
    // SectionStep instead.
    const bool tracking = GetPrintHeight() == phDynamic && !state.PrintingSection;
    state.CumulativeCurrentPosition = state.CurrentPosition;
    // A copy, so that a component removed while messages are processed, which Notify erases from
    // the band's lists, does not shift the indices of this loop.
    const std::vector<TppComponent*> objects = aList.Objects;
    const int32_t count = static_cast<int32_t>(objects.size());
    for (int32_t i = std::max(aIndex, 0); i < count && !state.GenerationComplete; ++i) {
        TppComponent* component = objects[static_cast<std::size_t>(i)];
        component->Generate();
        // Objects that used no space are not queued. An empty queue therefore means that nothing
        // was placed, which GenerateObjects, UpdateSpaceUsed and PlaceOnPage all rely on.
        if (component->GetSpaceUsed() > 0)
            FPrintQueue.Add(component);
        if (!component->GetGenerationComplete()) {
            // The first unfinished object of the pass becomes the resume point and decides the
            // kind of continuation: a stretching one means overflow, any other a partial band.
            // Later unfinished objects only lower the adjustment below.
            if (!state.ObjectSaved) {
                state.ObjectSaved = true;
                state.ObjectIndex = i;
                TppStretchable* stretchable = component->AsStretchable();
                state.ObjectOverFlow = stretchable && stretchable->GetStretch();
                state.AllObjectsPrinted = false;
            }
            // 0 would win each minimum and hide the real value, so it is replaced by the band
            // height first. With unfinished objects at Top 700 and 200 and a height of 1000 the
            // adjustment goes from 1000 to 700 and then to 200.
            if (state.CurrentPartialAdjustment == 0)
                state.CurrentPartialAdjustment = GetmmHeight();
            state.CurrentPartialAdjustment = std::min(state.CurrentPartialAdjustment, component->GetmmTop());
        }
        if (tracking)
            TrackStretch(component);
        if (state.PrintingSection)
            SectionStep(aList, i, component);
        GetReport()->ProcessMessages();
    }
    // Nothing is recomputed when no object went further down, so a static band, which is not
    // tracked, keeps its SpaceUsed until UpdateSpaceUsed.
    if (state.CumulativeCurrentPosition != state.CurrentPosition) {
        state.CurrentPosition = state.CumulativeCurrentPosition;
        state.SpaceUsed = state.CurrentPosition - state.PrintPosRect.Top;
    }
    // On a partial band that goes on, the minimum above may still be the value carried over from
    // the previous page. If that was 200 and the first object left now has Top 700, the minimum
    // would stay at 200; this sets it to 700.
    if (wasPartial && !state.AllObjectsPrinted && allBefore && state.ObjectIndex >= 0 && state.ObjectIndex < count)
        state.CurrentPartialAdjustment = objects[static_cast<std::size_t>(state.ObjectIndex)]->GetmmTop();
}

// Charges the band to the engine and moves the engine's position below it. The next band starts
// from there.
void TppCustomBand::UpdateSpaceUsed()
{
    TppBandGenerationState& state = State();
    TppCustomEngine* engine = GetEngine();
    // A band that ran out of space without placing anything used nothing:
    // the engine must see that no progress was made.
    if (state.OutOfSpace && FPrintQueue.Empty()) {
        state.SpaceUsed = 0;
        return;
    }
    // A static band takes its design height, whatever its objects used; a dynamic one keeps the
    // space measured while its objects were generated.
    if (GetPrintHeight() == phStatic)
        state.SpaceUsed = GetmmHeight();
    state.SpaceUsed += GetmmBottomOffset();
    // Example: top 2000, height 500 and bottom offset 100 give 600 used and a new engine position
    // of 2600. The rectangle handed over has no height, as only its top serves as the start for
    // the next band.
    const int32_t top = state.PrintPosRect.Top + state.SpaceUsed;
    engine->SetPrintPosition(state.PrintPosRect.Left, top, state.PrintPosRect.Right, top);
    engine->SetSpaceUsed(engine->GetSpaceUsed() + state.SpaceUsed);
}

// ---- Placing on the page

void TppCustomBand::PlaceOnPage()
{
    // Only bands that placed an object are drawn, so an empty band shows neither background nor
    // border.
    if (!GetDrawPage() || FPrintQueue.Empty())
        return;
    TppPage* page = GetEngine()->GetPage();
    // The band's own shape and lines are sent before its objects, so that the background does not
    // come after the objects it belongs behind.
    SendDrawCommands(page);
    FPrintQueue.Print(page);
}

// A separate step so that a subclass can choose another background; the detail band uses it to
// alternate between two.
std::unique_ptr<TppDrawShape> TppCustomBand::CreateBackgroundDrawCommand()
{
    return CreateBackgroundFor(FBackground.get());
}

// Returns null when there is nothing to fill: neither a solid brush nor a gradient. The caller
// owns the shape. Needs the position and, for a dynamic band, the space used to be final.
std::unique_ptr<TppDrawShape> TppCustomBand::CreateBackgroundFor(TppBandBackgroundSettings* aBackground)
{
    TBrush* brush = aBackground->GetBrush();
    const bool gradient = aBackground->GetGradient()->GetStyle() != gsNone;
    if (brush->GetStyle() != bsSolid && !gradient)
        return nullptr;
    auto shape = std::make_unique<TppDrawShape>(nullptr);
    shape->SetShapeType(stRectangle);
    shape->SetBrush(brush);
    shape->SetGradient(aBackground->GetGradient());
    shape->SetBand(this);
    shape->SetBandType(GetBandType());
    const TppRect& rect = GetPrintPosRect();
    shape->SetLeft(rect.Left);
    shape->SetTop(rect.Top);
    shape->SetWidth(rect.Right - rect.Left);
    shape->SetHeight(GetPrintHeight() == phDynamic ? GetSpaceUsed() : GetmmHeight());
    // A gradient gets no outline. A plain fill gets one in its own colour, so that the edge does
    // not stand out.
    TPen pen;
    if (gradient) {
        pen.SetStyle(psClear);
    } else {
        pen.SetStyle(psSolid);
        pen.SetWidth(0);
        pen.SetColor(brush->GetColor());
    }
    shape->SetPen(&pen);
    return shape;
}

// Lets handlers and listeners add their own commands to the page first, then creates the
// background and the border lines and lists them, so they can be moved or freed later with the
// rest.
void TppCustomBand::SendDrawCommands(TppPage* aPage)
{
    if (OnCreateDrawCommand)
        OnCreateDrawCommand(this, aPage);
    // The listeners get the page as a parameter named "aPage". The parameter points at the local
    // variable, so the list must not be kept beyond this call. TraTppCustomBandRTTI::GetParams
    // describes the same signature and has to stay in step.
    TraParamList params;
    TObject* page = aPage;
    params.AddParam(QStringLiteral("aPage"), daClass, false, false, QString(), TObject::ClassInfo());
    params.CreateValuePointer(0, &page);
    SendEventNotify(this, ppevCreateDrawCommand, &params);
    std::vector<std::unique_ptr<TppDrawCommand>> commands;
    std::unique_ptr<TppDrawShape> background = CreateBackgroundDrawCommand();
    if (background)
        commands.push_back(std::move(background));
    if (FBorder->GetVisible() && !FBorder->GetNone()) {
        // One line command for each chosen side. Each covers the rectangle of the whole band, and
        // its line position says which edge is drawn.
        const std::pair<TppBorderPositionType, TppLinePositionType> sides[] = {
            {bpLeft, lpLeft}, {bpTop, lpTop}, {bpRight, lpRight}, {bpBottom, lpBottom}};
        const TppRect& rect = GetPrintPosRect();
        TPen pen;
        pen.SetColor(FBorder->GetColor());
        pen.SetStyle(FBorder->GetStyle());
        for (const auto& [side, position] : sides) {
            if (!FBorder->GetBorderPositions().Contains(side))
                continue;
            auto line = std::make_unique<TppDrawLine>(nullptr);
            line->SetPen(&pen);
            line->SetWeight(FBorder->GetWeight());
            line->SetBand(this);
            line->SetBandType(GetBandType());
            line->SetLeft(rect.Left);
            line->SetTop(rect.Top);
            line->SetWidth(rect.Right - rect.Left);
            line->SetHeight(GetPrintHeight() == phDynamic ? GetSpaceUsed() : GetmmHeight());
            line->SetLinePosition(position);
            commands.push_back(std::move(line));
        }
    }
    // The page owns a command given to it, so it is released from the unique_ptr only when there
    // is a page. Without one the pointer stays here and the command is freed on return, whereupon
    // Notify takes it off the list again.
    for (std::unique_ptr<TppDrawCommand>& command : commands) {
        command->SetPage(aPage);
        AddDrawCommand(aPage ? command.release() : command.get());
    }
}

// ---------------------------------------------------------------------------
// TppBasicBand

VELMIRA_CLASS_INFO(TppBasicBand, table) {}

TppBasicBand::TppBasicBand(TComponent* aOwner) : TppCustomBand(aOwner) {}

// The caption index that the constructors set is the number of a resource string, so the text
// follows the loaded resources.
QString TppBasicBand::GetDescription()
{
    return ppLoadStr(GetCaptionIndex());
}

// ---------------------------------------------------------------------------
// Page bands

#define VELMIRA_BAND_COMMON_PROPERTIES(T)                                                                        \
    table.Property("Background", &T::GetBackground, &T::SetBackground);                                          \
    table.Property("Border", &T::GetBorder, &T::SetBorder);                                                      \
    table.Property("PrintHeight", &T::GetPrintHeight, &T::SetPrintHeight).Default(phStatic)

VELMIRA_CLASS_INFO(TppPageBand, table)
{
    table.Property("PrintOnFirstPage", &TppPageBand::GetPrintOnFirstPage, &TppPageBand::SetPrintOnFirstPage)
        .Default(true);
    table.Property("PrintOnLastPage", &TppPageBand::GetPrintOnLastPage, &TppPageBand::SetPrintOnLastPage)
        .Default(true);
}

TppPageBand::TppPageBand(TComponent* aOwner) : TppBasicBand(aOwner) {}

// Without a report the new value is not stored at all. A change resets the report, since it can
// alter what earlier pages held. SetPrintOnLastPage does the same.
void TppPageBand::SetPrintOnFirstPage(bool aValue)
{
    if (!GetReport() || aValue == FPrintOnFirstPage)
        return;
    FPrintOnFirstPage = aValue;
    GetReport()->Reset();
    PropertyChange();
}

void TppPageBand::SetPrintOnLastPage(bool aValue)
{
    if (!GetReport() || aValue == FPrintOnLastPage)
        return;
    FPrintOnLastPage = aValue;
    GetReport()->Reset();
    PropertyChange();
}

// Keeps the band off the first or last page by declaring it complete before the first pass.
// Without an engine it is suppressed too.
void TppPageBand::BeginGeneration()
{
    TppCustomEngine* engine = GetEngine();
    bool suppress = !engine;
    if (engine) {
        // During the first pass the number of pages is not known, so the last page is recognised
        // by the last band having been generated or the summary being printed. In the second pass
        // the page number is compared with the count. With PrintOnLastPage off and 5 pages, page 5
        // is suppressed there.
        const TppEngineStates& state = engine->GetState();
        const int32_t page = engine->GetAbsolutePageNo();
        // A one-page report's first page is also its last: PrintOnLastPage
        // rules it alone.
        suppress = (!FPrintOnFirstPage && page == 1 && !engine->GetLastBandGenerated()) ||
                   (!FPrintOnLastPage && state.Contains(esFirstPass) &&
                    (engine->GetLastBandGenerated() || state.Contains(esPrintingSummary))) ||
                   (!FPrintOnLastPage && state.Contains(esSecondPass) && page == engine->GetAbsolutePageCount());
    }
    if (suppress)
        SetGenerationComplete(true);
}

VELMIRA_CLASS_INFO(TppHeaderBand, table)
{
    VELMIRA_BAND_COMMON_PROPERTIES(TppHeaderBand);
    table.Property("BottomOffset", &TppHeaderBand::GetBottomOffset, &TppHeaderBand::SetBottomOffset);
    table.Property("PrintPosition", &TppHeaderBand::GetPrintPosition, &TppHeaderBand::SetPrintPosition);
}

TppHeaderBand::TppHeaderBand(TComponent* aOwner) : TppPageBand(aOwner)
{
    SetCaptionIndex(193);
}

// The ranks give the order of the bands: title 1, header 2, column header 3, group header 4,
// detail 5, group footer 6, column footer 7, page summary 8, footer 9, summary 10. The page style
// is 0 or 11.
QString TppHeaderBand::GetRank()
{
    return RankOf(2);
}

VELMIRA_CLASS_INFO(TppFooterBand, table)
{
    VELMIRA_BAND_COMMON_PROPERTIES(TppFooterBand);
}

TppFooterBand::TppFooterBand(TComponent* aOwner) : TppPageBand(aOwner)
{
    SetCaptionIndex(190);
}

QString TppFooterBand::GetRank()
{
    return RankOf(9);
}

// The footer prints at the bottom margin, with no fit test.
void TppFooterBand::CalcPrintPosition()
{
    // With a bottom of 287000 and a height of 13000 the footer starts at 274000, wherever the
    // other bands have stopped. As no test can fail here, the footer does not cause a page break.
    const int32_t bottom = PaperPageBottom();
    PlaceAt(bottom - GetmmHeight(), bottom);
}

VELMIRA_CLASS_INFO(TppPageSummaryBand, table)
{
    VELMIRA_BAND_COMMON_PROPERTIES(TppPageSummaryBand);
    table.Property("AlignToBottom", &TppPageSummaryBand::GetAlignToBottom, &TppPageSummaryBand::SetAlignToBottom)
        .Default(false);
}

TppPageSummaryBand::TppPageSummaryBand(TComponent* aOwner) : TppPageBand(aOwner) {}

QString TppPageSummaryBand::GetRank()
{
    return RankOf(8);
}

// A band may be aligned to the page bottom in a main report, and in a child report only if its
// subreport prints as a section. Child reports whose parent is not a subreport are allowed as
// well.
bool ppAlignToBottomAllowed(TppBand* aBand)
{
    TppCustomReport* report = aBand->GetReport();
    if (!report || !ppInheritsFromName(report, "TppChildReport"))
        return true;
    auto* subReport = dynamic_cast<TppComponent*>(report->GetParent());
    return !subReport || !ppInheritsFromName(subReport, "TppSubReport") ||
           ppGetOrdProp(subReport, QStringLiteral("PrintBehavior")) == pbSection;
}

// A request that is not allowed is turned into false without an error, so the property can read
// false after true was set.
void TppPageSummaryBand::SetAlignToBottom(bool aValue)
{
    aValue = aValue && ppAlignToBottomAllowed(this);
    if (aValue == FAlignToBottom)
        return;
    FAlignToBottom = aValue;
    PropertyChange();
    Reset();
}

// Applies the first and last page rules of the page bands, then its own: once a page, and not
// after the data has run out when the last page is excluded.
void TppPageSummaryBand::BeginGeneration()
{
    inherited::BeginGeneration();
    if (GetGenerationComplete())
        return;
    TppCustomEngine* engine = GetEngine();
    if (FPageSummarized || (engine->GetAllDataTraversed() && !GetPrintOnLastPage())) {
        SetGenerationComplete(true);
        return;
    }
    // Asks the summary band to report when it has printed, as it may land on this page after the
    // page summary. EventNotify then removes or moves what was drawn. The event has to be in the
    // notified set as well as being linked.
    if (TppBand* summary = GetReport()->GetBand(btSummary)) {
        TppEvents events = GetEventNotifies();
        events.Include(static_cast<uint8_t>(ppevBandAfterPrint));
        SetEventNotifies(events);
        summary->AddEventNotify(this);
    }
}

// Starts right below the last band and may go down to the paper margin. There is no fit test, so
// it does not break the page.
void TppPageSummaryBand::CalcPrintPosition()
{
    PlaceAt(GetEngine()->GetPrintPosRect().Top, PaperPageBottom());
}

// The band prints at the running position and is then moved so that its top lies on the engine's
// page bottom: with a bottom of 9000 and a top of 4000 the commands go down by 5000. The earlier
// value is read first, so that a page already summarised is not moved again.
void TppPageSummaryBand::DoAfterPrint()
{
    const bool printedBefore = FPageSummarized;
    inherited::DoAfterPrint();
    if (FAlignToBottom && !printedBefore)
        MoveDrawCommands(GetEngine()->GetPageBottom() - GetPrintPosRect().Top);
    FPageSummarized = GetCount() > 0;
}

// Allows the next page its own summary. Without this only the first page would get one.
void TppPageSummaryBand::PageStart()
{
    inherited::PageStart();
    FPageSummarized = false;
}

void TppPageSummaryBand::EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams)
{
    inherited::EventNotify(aCommunicator, aEventID, aParams);
    auto* summary = dynamic_cast<TppSummaryBand*>(aCommunicator);
    // Only the summary band of the same report counts; other bands, and the summary of another
    // report, are ignored.
    if (aEventID != ppevBandAfterPrint || !summary || !GetReport() || summary != GetReport()->GetBand(btSummary))
        return;
    // The summary printed on this page: the page summary gives way or sits
    // directly above it.
    if (!GetPrintOnLastPage())
        FreeDrawCommands();
    else if (FAlignToBottom && summary->GetAlignToBottom())
        MoveDrawCommands(-summary->GetSpaceUsed());
}

// ---------------------------------------------------------------------------
// Report bands

VELMIRA_CLASS_INFO(TppReportBand, table)
{
    table.Property("NewPage", &TppReportBand::GetNewPage, &TppReportBand::SetNewPage).Default(false);
}

TppReportBand::TppReportBand(TComponent* aOwner) : TppBasicBand(aOwner)
{
    SetCacheRecordSize(20);
}

// Not stored without a report. The report is reset because a page break more or less moves
// everything after it.
void TppReportBand::SetNewPage(bool aValue)
{
    if (!GetReport() || aValue == FNewPage)
        return;
    FNewPage = aValue;
    PropertyChange();
    GetReport()->Reset();
}

// FAlreadyPageBreak remembers that the break asked for by NewPage has been taken. It is cleared
// for each run and otherwise travels with the page record.
void TppReportBand::Init()
{
    inherited::Init();
    FAlreadyPageBreak = false;
}

// Uses byte 18, the first one free after the base fields. Group bands use the same offset for
// another flag, which is no conflict, since neither class derives from the other.
void TppReportBand::WriteRecordFields(uint8_t* aRecord)
{
    inherited::WriteRecordFields(aRecord);
    ppPutRecordFlag(aRecord, 18, FAlreadyPageBreak);
}

void TppReportBand::ReadRecordFields(const uint8_t* aRecord)
{
    inherited::ReadRecordFields(aRecord);
    FAlreadyPageBreak = aRecord[18] != 0;
}

VELMIRA_CLASS_INFO(TppTitleBand, table)
{
    VELMIRA_BAND_COMMON_PROPERTIES(TppTitleBand);
    table.Property("BottomOffset", &TppTitleBand::GetBottomOffset, &TppTitleBand::SetBottomOffset);
    table.Property("PrintPosition", &TppTitleBand::GetPrintPosition, &TppTitleBand::SetPrintPosition);
}

TppTitleBand::TppTitleBand(TComponent* aOwner) : TppReportBand(aOwner)
{
    SetCaptionIndex(195);
}

QString TppTitleBand::GetRank()
{
    return RankOf(1);
}

// With NewPage the title ends its page by reporting that it is out of space, and is then called
// again on the next page. The flag tells this second call that the title is done, and only then
// does the report leave the printing-title state.
void TppTitleBand::BeginGeneration()
{
    if (GetNewPage() && GetVisible() && GetAlreadyPageBreak()) {
        SetGenerationComplete(true);
        GetReport()->ESExclude(TppEngineStates{esPrintingTitle});
    } else {
        GetReport()->ESInclude(TppEngineStates{esPrintingTitle});
    }
}

// First call with NewPage: the flag is set and the page is declared full, while esPrintingTitle
// stays on through the break. Without NewPage, or on the second call, the state ends here.
void TppTitleBand::EndGeneration()
{
    if (GetNewPage() && GetVisible() && !GetAlreadyPageBreak()) {
        SetAlreadyPageBreak(true);
        SetOutOfSpace(true);
    } else {
        GetReport()->ESExclude(TppEngineStates{esPrintingTitle});
    }
    inherited::EndGeneration();
}

VELMIRA_CLASS_INFO(TppSummaryBand, table)
{
    VELMIRA_BAND_COMMON_PROPERTIES(TppSummaryBand);
    table.Property("AlignToBottom", &TppSummaryBand::GetAlignToBottom, &TppSummaryBand::SetAlignToBottom)
        .Default(false);
    table.Property("BottomOffset", &TppSummaryBand::GetBottomOffset, &TppSummaryBand::SetBottomOffset);
    table.Property("PrintPosition", &TppSummaryBand::GetPrintPosition, &TppSummaryBand::SetPrintPosition);
}

TppSummaryBand::TppSummaryBand(TComponent* aOwner) : TppReportBand(aOwner)
{
    SetCaptionIndex(194);
}

QString TppSummaryBand::GetRank()
{
    return RankOf(10);
}

void TppSummaryBand::SetAlignToBottom(bool aValue)
{
    aValue = aValue && ppAlignToBottomAllowed(this);
    if (aValue == FAlignToBottom)
        return;
    FAlignToBottom = aValue;
    PropertyChange();
    Reset();
}

// Switches off the state that BeginGeneration switched on, which the page bands read to recognise
// the last page.
void TppSummaryBand::FinishPage()
{
    if (GetReport())
        GetReport()->ESExclude(TppEngineStates{esPrintingSummary});
}

void TppSummaryBand::BeginGeneration()
{
    ClearDrawCommands();
    GetReport()->ESInclude(TppEngineStates{esPrintingSummary});
    // A second call after the break for NewPage must not lower the group's break number again. For
    // the same reason the next test leaves out overflowing and partial continuations: it is
    // lowered once for each summary.
    if (GetAlreadyPageBreak())
        return;
    if (TppGroup* group = GetEngine()->GetControlGroup(); group && !GetOverFlow() && !GetPartialGeneration())
        group->SetBreakNo(group->GetBreakNo() - 1);
}

// Takes the page break asked for by NewPage. Without NewPage, or once the break has been taken,
// the normal position rules apply.
void TppSummaryBand::CalcPrintPosition()
{
    if (!GetNewPage() || GetAlreadyPageBreak()) {
        inherited::CalcPrintPosition();
        return;
    }
    // The flag is set before the state is saved, so that the record of this page already holds it
    // and a restored page does not break a second time.
    SetAlreadyPageBreak(true);
    SaveToCache(GetReport()->GetAbsolutePageNo());
    // On a page where nothing printed yet the summary stands alone already:
    // breaking again would only add a blank page.
    if (GetVisible() && GetEngine()->GetPageStarted())
        SetOutOfSpace(true);
    else
        inherited::CalcPrintPosition();
}

void TppSummaryBand::DoAfterPrint()
{
    inherited::DoAfterPrint();
    // Moves the summary so that it ends on the page bottom: with a bottom of 10000, a top of 4000
    // and 1500 used, it goes down by 4500 and covers 8500 to 10000. A piece that overflows stays
    // where it was generated.
    if (FAlignToBottom && !GetOverFlow())
        MoveDrawCommands(GetEngine()->GetPageBottom() - GetPrintPosRect().Top - GetSpaceUsed());
}

// ---------------------------------------------------------------------------
// TppDetailBand

namespace {

// A function-local slot, returned by reference so that ppSetBandEngineClasses can fill it. It
// exists from the first call on, whatever the order of static initialisation, and is null until
// set.
TClass& VerticalEngineClass()
{
    static TClass engineClass = nullptr;
    return engineClass;
}

TClass& HorizontalEngineClass()
{
    static TClass engineClass = nullptr;
    return engineClass;
}

} // namespace

// Supplies the two engine classes from outside, so this code need not name them. It has to run
// before a detail band's Init; with no class set, Init leaves the band without an engine and
// Generate prints nothing.
void ppSetBandEngineClasses(TClass aVerticalEngine, TClass aHorizontalEngine)
{
    VerticalEngineClass() = aVerticalEngine;
    HorizontalEngineClass() = aHorizontalEngine;
}

VELMIRA_CLASS_INFO(TppDetailBand, table)
{
    table.Property("AfterGenerateLastDetail", &TppDetailBand::AfterGenerateLastDetail, &TppDetailBand::AfterGenerateLastDetail).TypeName("TNotifyEvent");
    table.Property("Background1", &TppDetailBand::GetBackground1, &TppDetailBand::SetBackground1);
    table.Property("Background2", &TppDetailBand::GetBackground2, &TppDetailBand::SetBackground2);
    table.Property("BandsPerRecord", &TppDetailBand::GetBandsPerRecord, &TppDetailBand::SetBandsPerRecord).Default(1);
    table.Property("Border", &TppDetailBand::GetBorder, &TppDetailBand::SetBorder);
    table.Property("BottomOffset", &TppDetailBand::GetBottomOffset, &TppDetailBand::SetBottomOffset);
    table.Property("ColumnBalancing", &TppDetailBand::GetColumnBalancing, &TppDetailBand::SetColumnBalancing)
        .Default(false);
    table.Property("ColumnTraversal", &TppDetailBand::GetColumnTraversal, &TppDetailBand::SetColumnTraversal)
        .Default(ctTopToBottom);
    table.Property("PrintCount", &TppDetailBand::GetPrintCount, &TppDetailBand::SetPrintCount).Default(0);
    table.Property("PrintHeight", &TppDetailBand::GetPrintHeight, &TppDetailBand::SetPrintHeight).Default(phStatic);
    table.Property("PrintPosition", &TppDetailBand::GetPrintPosition, &TppDetailBand::SetPrintPosition);
}

// Four bytes more than the base record hold the count of bands for the current record. The detail
// repeats until its conditions end instead of printing once.
TppDetailBand::TppDetailBand(TComponent* aOwner) : TppBasicBand(aOwner)
{
    SetCacheRecordSize(24);
    SetCaptionIndex(189);
    SetPrintTimes(ptRepeat);
}

TppDetailBand::~TppDetailBand()
{
    Release();
}

void TppDetailBand::BeforeDestruction()
{
    Release();
    inherited::BeforeDestruction();
}

// Lets go of the band engine and, if the band had a pipeline of its own, drops the report's cached
// pages. BeforeDestruction and the destructor both call it; the flag makes the second call do
// nothing.
void TppDetailBand::Release()
{
    if (FReleased)
        return;
    FReleased = true;
    SetBandEngine(nullptr);
    if (FDataPipeline && GetReport())
        GetReport()->DumpCache();
}

QString TppDetailBand::GetRank()
{
    return RankOf(5);
}

// The band asks its engine for the generation state at every step: the
// cross cast is made once, when the engine changes.
void TppDetailBand::SetBandEngine(TComponent* aEngine)
{
    // Set first: the engine going away may still ask the band for its state.
    FEngine = dynamic_cast<IppBandEngine*>(aEngine);
    // Deletes the previous engine. FEngine is only a second view of the object owned here and is
    // null if that object does not implement the engine interface.
    FBandEngine.reset(aEngine);
}

// The generation state of a detail band lives in its engine. Without one each call hands out a
// freshly reset stand-by state, so what is written to it is gone at the next call, and nothing
// from an earlier run can leak in.
TppBandGenerationState& TppDetailBand::State()
{
    if (IppBandEngine* engine = Engine())
        return engine->GetGenerationState();
    FNoEngineState = TppBandGenerationState{};
    return FNoEngineState;
}

int32_t TppDetailBand::GetBandsPerRecordCount() const
{
    IppBandEngine* engine = Engine();
    return engine ? engine->GetBandsPerRecordCount() : 0;
}

// Creates a new engine for each run, as traversal or the number of columns may have changed since
// the last one.
void TppDetailBand::Init()
{
    // Unlinks before deleting. Otherwise the removal would reach Notify, which gives up ownership
    // of an engine that is already being deleted here.
    if (FBandEngine)
        RemoveNotify(dynamic_cast<TppCommunicator*>(FBandEngine.get()));
    SetBandEngine(nullptr);
    // Left to right makes sense only with two or more columns; a report with one column uses the
    // vertical engine whatever the setting.
    const bool leftToRight = FColumnTraversal == ctLeftToRight && GetReport() && GetReport()->GetColumns() >= 2;
    TClass engineClass = leftToRight ? HorizontalEngineClass() : VerticalEngineClass();
    if (!engineClass)
        return;
    // Created without an owner, so the band's unique_ptr alone decides when it is freed.
    SetBandEngine(dynamic_cast<TComponent*>(CreateComponent(engineClass, nullptr)));
    IppBandEngine* engine = Engine();
    // The class given was not a band engine: the object is freed and the band is left without one.
    if (!engine) {
        SetBandEngine(nullptr);
        return;
    }
    AddNotify(dynamic_cast<TppCommunicator*>(FBandEngine.get()));
    engine->SetBand(this);
    engine->Init();
    // The engine runs the steps but raises the band's own events and drawing through these
    // callbacks. They capture this, which holds because the band owns the engine.
    TppBandEngineEvents events;
    events.BeforePrint = [this](TObject*) { DoOnBeforePrint(); };
    events.AfterPrint = [this](TObject*) { DoOnAfterPrint(); };
    events.BeforeGenerate = [this](TObject*) { DoOnBeforeGenerate(); };
    events.AfterGenerate = [this](TObject*) { DoOnAfterGenerate(); };
    events.AfterGenerateLastEvent = [this](TObject*) { DoOnAfterGenerateLastDetail(); };
    events.OnCreateDrawCommand = [this](TppPage* aPage) { SendDrawCommands(aPage); };
    engine->SetEvents(events);
}

// The engine runs the whole loop in place of the base class version. The detail band prints
// nothing without it.
void TppDetailBand::Generate()
{
    if (IppBandEngine* engine = Engine())
        engine->Generate();
}

void TppDetailBand::FinishPage()
{
    if (IppBandEngine* engine = Engine())
        engine->FinishPage();
}

// Each step goes to the band engine, which adds the detail band's part and
// calls the band's own step; without an engine the band's own step runs.
#define VELMIRA_DETAIL_STEP(Step, EngineStep)                                                               \
    void TppDetailBand::Step()                                                                               \
    {                                                                                                        \
        if (IppBandEngine* engine = Engine())                                                                \
            engine->EngineStep();                                                                            \
        else                                                                                                 \
            inherited::Step();                                                                               \
    }
VELMIRA_DETAIL_STEP(BeginGeneration, BeginGeneration)
VELMIRA_DETAIL_STEP(EndGeneration, EndGeneration)
VELMIRA_DETAIL_STEP(DoBeforePrint, BeforePrint)
VELMIRA_DETAIL_STEP(DoBeforeGenerate, BeforeGenerate)
VELMIRA_DETAIL_STEP(DoAfterGenerate, AfterGenerate)
VELMIRA_DETAIL_STEP(DoAfterPrint, AfterPrint)
VELMIRA_DETAIL_STEP(CalcPrintPosition, CalcPrintPosition)
VELMIRA_DETAIL_STEP(CheckPrintPosition, ApplyPrintPosition)
VELMIRA_DETAIL_STEP(UpdateSpaceUsed, UpdateSpaceUsed)
#undef VELMIRA_DETAIL_STEP

void TppDetailBand::DoOnAfterGenerateLastDetail()
{
    // The assigned handler runs first, then the listeners are told.
    if (AfterGenerateLastDetail)
        AfterGenerateLastDetail(this);
    SendEventNotify(this, ppevAfterGenerateLastDetail, nullptr);
}

// The state to save belongs to the engine, so without one there is nothing to write. The buffer
// has to match the record size of 24 set in the constructor; the last four bytes hold the number
// of bands printed for the current record, so a record split over two pages keeps its count.
void TppDetailBand::SaveToCache(int32_t aCachePageNo)
{
    IppBandEngine* engine = Engine();
    if (!engine)
        return;
    uint8_t record[24] = {};
    WriteRecordFields(record);
    ppPutRecordInt(record, 20, engine->GetBandsPerRecordCount());
    WriteCacheRecord(aCachePageNo, record);
}

void TppDetailBand::RestoreFromCache(int32_t aCachePageNo)
{
    IppBandEngine* engine = Engine();
    uint8_t record[24] = {};
    // Without an engine, or without a record for the page, nothing is restored.
    if (!engine || !ReadCacheRecord(aCachePageNo, record))
        return;
    ReadRecordFields(record);
    engine->SetBandsPerRecordCount(ppGetRecordInt(record, 20));
}

// The first record uses Background1, the second Background2, and so on.
std::unique_ptr<TppDrawShape> TppDetailBand::CreateBackgroundDrawCommand()
{
    return CreateBackgroundFor(GetCount() % 2 == 1 ? GetBackground() : GetBackground2());
}

// Dynamic height is refused silently while columns run from left to right or are balanced. The
// setters of those two properties keep the same rule from their side by switching a dynamic band
// back to static.
void TppDetailBand::SetPrintHeight(TppPrintHeightType aValue)
{
    if (aValue == phDynamic && (FColumnTraversal == ctLeftToRight || FColumnBalancing))
        return;
    inherited::SetPrintHeight(aValue);
}

// Calls the inherited setter to force static height, past the check in this class's own version.
void TppDetailBand::SetColumnTraversal(TppColumnTraversalType aValue)
{
    FColumnTraversal = aValue;
    PropertyChange();
    Reset();
    if (GetPrintHeight() == phDynamic && aValue == ctLeftToRight)
        inherited::SetPrintHeight(phStatic);
}

// Balancing rules out dynamic height and a fixed number of details for each page, so switching it
// on resets both. Switching it off does not bring the old values back.
void TppDetailBand::SetColumnBalancing(bool aValue)
{
    if (aValue == FColumnBalancing)
        return;
    FColumnBalancing = aValue;
    PropertyChange();
    Reset();
    if (!aValue)
        return;
    // With left to right the height is already static, so only the other direction has to be
    // changed.
    if (GetPrintHeight() == phDynamic && FColumnTraversal == ctTopToBottom)
        inherited::SetPrintHeight(phStatic);
    if (GetPrintCount() > 0)
        SetPrintCount(0);
}

// Values below 1 become 1: both 0 and -3 give one band for each record.
void TppDetailBand::SetBandsPerRecord(int32_t aValue)
{
    FBandsPerRecord = aValue > 0 ? aValue : 1;
    PropertyChange();
    Reset();
}

// Background1 is the background of the base class under another name, used for the odd records;
// Background2 serves the even ones.
void TppDetailBand::SetBackground1(TppBandBackgroundSettings* aValue)
{
    SetBackground(aValue);
    PropertyChange();
    Reset();
}

// The band's own pipeline wins; otherwise the report's is used. SetDataPipeline relies on this
// fallback.
TppDataPipeline* TppDetailBand::GetADataPipeline() const
{
    if (FDataPipeline)
        return FDataPipeline;
    return GetReport() ? GetReport()->GetDataPipeline() : nullptr;
}

void TppDetailBand::SetDataPipeline(TppDataPipeline* aValue)
{
    // The report's pipeline reaches the band through GetADataPipeline anyway, so it is not stored
    // as the band's own.
    if (GetReport() && aValue && aValue == GetReport()->GetDataPipeline())
        return;
    TppDataPipeline* old = FDataPipeline;
    // The links move with the pointer: the old pipeline must no longer report here, and the new
    // one has to, so that Notify can clear the pointer when it is removed.
    if (old)
        RemoveNotify(old);
    FDataPipeline = aValue;
    if (aValue)
        AddNotify(aValue);
    Reset();
    // While loading, the name read from the stream has to stay for ResolvePipelineReferences, and
    // the components still bring their own bindings.
    if (ReadingOrLoadingBand(this) || GetDesignState().Contains(pppcTemplateLoading))
        return;
    FDataPipelineName = aValue ? aValue->GetName() : QString();
    RebindComponents(old, aValue);
}

// Moves the data-aware components to the band's new pipeline. Those that do not follow the
// parent's pipeline are left alone.
void TppDetailBand::RebindComponents(TppDataPipeline* aOld, TppDataPipeline* aNew)
{
    for (int32_t i = 0; i < GetObjectCount(); ++i) {
        TppComponent* component = GetObject(i);
        if (!component->IsDataAware() || !component->GetParentDataPipeline())
            continue;
        // A component bound to the old pipeline moves along, even to none. An unbound one joins
        // only if it has no field yet or the new pipeline knows its field. One bound to a third
        // pipeline keeps it.
        TppDataPipeline* bound = component->GetDataPipeline();
        if ((bound && bound == aOld) ||
            (!bound && aNew && (component->GetDataField().isEmpty() || aNew->FindField(component->GetDataField()) != -1)))
            component->SetDataPipeline(aNew);
    }
}

void TppDetailBand::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    // A removed pipeline makes the cached pages worthless, since they came from its data; changed
    // data only needs a reset.
    if (aCommunicator && aCommunicator == FDataPipeline) {
        if (aOperation == ppopRemove) {
            if (GetReport())
                GetReport()->DumpCache();
            FDataPipeline = nullptr;
            Reset();
        } else if (aOperation == ppopDataChange) {
            Reset();
        }
    }
    // The engine is being destroyed by someone else. Ownership is given up without deleting, as a
    // delete here would free it twice.
    if (aOperation == ppopRemove && FBandEngine && aCommunicator == FBandEngine.get()) {
        (void)FBandEngine.release();
        FEngine = nullptr;
    }
}

// The pipeline is stored by name, because the object may live elsewhere and not be loaded yet.
// Reading only notes the name; ResolvePipelineReferences looks it up later.
void TppDetailBand::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    auto* ancestor = dynamic_cast<TppDetailBand*>(aFiler->GetAncestor());
    const QString name = FDataPipeline ? FDataPipeline->GetName() : QString();
    // With an ancestor the name is written only when it differs from the inherited one, so a
    // descendant that changes nothing stores nothing. An unbound band still writes an empty name
    // if its ancestor is bound.
    const bool store = ancestor ? (ancestor->GetDataPipeline() ? ancestor->GetDataPipeline()->GetName() : QString()) != name
                                : FDataPipeline != nullptr;
    aFiler->DefineProperty(
        QStringLiteral("DataPipeline"), [this](TReader* r) { FDataPipelineName = r->ReadIdent(); },
        [name](TWriter* w) { w->WriteIdent(name); }, store);
    // Read but not written: it has no writer and its store flag is false. The two entries after it
    // are read and dropped, so that a stream that contains them still loads.
    aFiler->DefineProperty(
        QStringLiteral("DataSource"), [this](TReader* r) { FDataSource = r->ReadIdent(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("NoRecordsAction"), [](TReader* r) { r->ReadIdent(); }, nullptr, false);
    aFiler->DefineProperty(QStringLiteral("SkipWhenNoRecords"), [](TReader* r) { r->ReadBoolean(); }, nullptr, false);
}

// Second half of loading: turns the stored name into a pipeline. A band that is already bound is
// not touched, and a name that is not found stays for a later attempt.
void TppDetailBand::ResolvePipelineReferences(TppDataPipelineList* aPipelineList)
{
    if (!FDataPipeline && !FDataPipelineName.isEmpty() && aPipelineList)
        if (TppDataPipeline* pipeline = aPipelineList->GetPipelineForComponentName(FDataPipelineName))
            SetDataPipeline(pipeline);
    inherited::ResolvePipelineReferences(aPipelineList);
}

// Swaps in another pipeline for the one with the given user name, and leaves the band alone if it
// is bound to something else.
void TppDetailBand::FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName)
{
    if (FDataPipeline && FDataPipeline->GetUserName() == aOldUserName)
        SetDataPipeline(aDataPipeline);
    inherited::FixupPipelineReferences(aDataPipeline, aOldUserName);
}

// Reports saved before version 3000 may carry a row spacing on the report itself; it is moved to
// the detail band, where the bottom offset has the same effect of leaving space below each detail.
void TppDetailBand::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    TppCustomReport* report = GetReport();
    if (aVersionNo < 3000 && report && report->GetRowSpacing() != 0)
        SetBottomOffset(report->GetRowSpacing());
}

// ---------------------------------------------------------------------------
// Group bands

VELMIRA_CLASS_INFO(TppGroupBand, table) {}

TppGroupBand::TppGroupBand(TComponent* aOwner) : TppCustomBand(aOwner)
{
    SetCacheRecordSize(20);
}

// Leaves the old group before joining the new one, and sets FGroup in between, so that the caption
// can be built and the new group finds the pointer in place when it takes the band. Null detaches
// the band.
void TppGroupBand::SetGroup(TppGroup* aGroup)
{
    if (FGroup && FGroup != aGroup)
        AttachToGroup(FGroup, false);
    FGroup = aGroup;
    if (FGroup)
        SetCaption(ppLoadStr(GetCaptionIndex()));
    GroupChanged();
    if (FGroup)
        AttachToGroup(FGroup, true);
}

// Refreshes the caption when the group's description changes, but not during destruction.
void TppGroupBand::GroupChanged()
{
    if (FGroup && !GetComponentState().Contains(csDestroying))
        SetCaption(GetDescription());
}

// Takes the group's description and replaces the first occurrence of resource string 204 by the
// band's own caption. An empty resource string is skipped, because a search for an empty text
// succeeds at position 0 and the caption would be put in front.
QString TppGroupBand::GetDescription()
{
    if (!FGroup)
        return QString();
    QString description = FGroup->GetDescription();
    const QString group = ppLoadStr(204);
    if (const qsizetype at = group.isEmpty() ? -1 : description.indexOf(group); at >= 0)
        description.replace(at, group.size(), ppLoadStr(GetCaptionIndex()));
    return description;
}

// Makes the group the band's parent in the stream, so the band is stored beneath it;
// SetParentComponent restores the link on loading. A parent of another class is ignored there.
TComponent* TppGroupBand::GetParentComponent() const
{
    return FGroup;
}

void TppGroupBand::SetParentComponent(TComponent* aValue)
{
    if (auto* group = dynamic_cast<TppGroup*>(aValue))
        SetGroup(group);
}

// A band without a group reports no change, since it does not print anywhere.
void TppGroupBand::PropertyChange()
{
    if (FGroup)
        inherited::PropertyChange();
}

// FGeneration means that an occurrence for the current group is still due. The group header sets
// it to true again in its own Init; the footer starts without one.
void TppGroupBand::Init()
{
    inherited::Init();
    FGeneration = false;
    FSaveGeneration = false;
}

void TppGroupBand::WriteRecordFields(uint8_t* aRecord)
{
    inherited::WriteRecordFields(aRecord);
    ppPutRecordFlag(aRecord, 18, FGeneration);
}

void TppGroupBand::ReadRecordFields(const uint8_t* aRecord)
{
    inherited::ReadRecordFields(aRecord);
    FGeneration = aRecord[18] != 0;
}

VELMIRA_CLASS_INFO(TppGroupHeaderBand, table)
{
    VELMIRA_BAND_COMMON_PROPERTIES(TppGroupHeaderBand);
    table.Property("BottomOffset", &TppGroupHeaderBand::GetBottomOffset, &TppGroupHeaderBand::SetBottomOffset);
    table.Property("PrintPosition", &TppGroupHeaderBand::GetPrintPosition, &TppGroupHeaderBand::SetPrintPosition);
}

// The record grows to 24 bytes for the five flags this class adds at 19 to 23.
TppGroupHeaderBand::TppGroupHeaderBand(TComponent* aOwner) : TppGroupBand(aOwner)
{
    SetCacheRecordSize(24);
    SetCaptionIndex(192);
    SetmmHeight(0);
}

// Has to be done in this class: AttachToGroup is overridden here, and in the base destructor the
// call would no longer reach this version. It is harmless after BeforeDestruction, as
// AttachToGroup clears the group's pointer only if it still refers to this band.
TppGroupHeaderBand::~TppGroupHeaderBand()
{
    if (FGroup)
        AttachToGroup(FGroup, false);
}

void TppGroupHeaderBand::BeforeDestruction()
{
    if (FGroup)
        AttachToGroup(FGroup, false);
    inherited::BeforeDestruction();
}

// Detaching checks the pointer first, so that a band that has already been replaced does not
// remove its successor.
void TppGroupHeaderBand::AttachToGroup(TppGroup* aGroup, bool aAttach)
{
    if (aAttach)
        aGroup->SetHeaderBand(this);
    else if (aGroup->GetHeaderBand() == this)
        aGroup->SetHeaderBand(nullptr);
}

// Rank 4 followed by the group number, so the outer group 0 prints its header before group 1.
// Without a group there is no rank.
QString TppGroupHeaderBand::GetRank()
{
    return FGroup ? RankOf(4) + RankOf(FGroup->GetGroupNo()) : QString();
}

// Start of page and start of column are added only when the group asks for reprinting, the column
// only if there is more than one. Done compares the result with the engine's conditions.
TppPrintConditions TppGroupHeaderBand::GetPrintCondition()
{
    TppPrintConditions conditions{pppcStartOfGroup};
    if (FGroup && FGroup->GetReprintOnSubsequentPage())
        conditions.Include(pppcStartOfPage);
    if (FGroup && FGroup->GetReprintOnSubsequentColumn() && GetReport() && GetReport()->GetColumns() > 1)
        conditions.Include(pppcStartOfColumn);
    return conditions;
}

TppBand* TppGroupHeaderBand::ReportBand(TppBandType aBandType) const
{
    return GetReport() ? GetReport()->GetBand(aBandType) : nullptr;
}

// The first header of a run on an untouched page counts as already broken, so that a group with
// NewPage does not leave an empty page in front of it.
void TppGroupHeaderBand::Init()
{
    inherited::Init();
    TppCustomEngine* engine = GetEngine();
    FAlreadyPageBreak = !(engine && engine->GetPageStarted());
    FAlreadyColumnBreak = true;
    SetGeneration(true);
    SetSaveGeneration(true);
    // Remembers which page bands are visible now. PageStart hides them on a blank page and needs
    // these values to bring them back.
    const auto visible = [this](TppBandType aBandType) {
        TppBand* band = ReportBand(aBandType);
        return band && band->GetVisible();
    };
    FPageHeaderVisible = visible(btHeader);
    FPageFooterVisible = visible(btFooter);
    FPageStyleVisible = visible(btPageStyle);
}

// Tells a reprint, where no new group is pending, from the header of a new group. A reprint on a
// page needs the group's first page to have been reached, one in a column a later column or page.
bool TppGroupHeaderBand::PrintsOnThisCall()
{
    TppCustomEngine* engine = GetEngine();
    const TppPrintConditions& condition = engine->GetPrintCondition();
    const int32_t page = engine->GetAbsolutePageNo();
    if (!GetGeneration() && condition.Contains(pppcStartOfPage) && FGroup->GetReprintOnSubsequentPage() &&
        page >= FGroup->GetFirstPageNo())
        return true;
    // Example with first page 3 and first column 2: page 3 column 3 reprints, page 3 column 2 does
    // not, and page 4 does in any column.
    if (!GetGeneration() && condition.Contains(pppcStartOfColumn) && FGroup->GetReprintOnSubsequentColumn() &&
        (page > FGroup->GetFirstPageNo() ||
         (page == FGroup->GetFirstPageNo() && engine->GetCurrentColumn() > FGroup->GetFirstColumn())))
        return true;
    // No new header starts while the title or the summary prints. The reprint tests above come
    // first, so they are not affected by this.
    if (engine->GetState().Contains(esPrintingTitle) || engine->GetState().Contains(esPrintingSummary))
        return false;
    // Either a new group is due, or its header has overflowed and must go on.
    return GetGeneration() || GetOverFlow();
}

// Decides whether the group moves to a new column or page before its header prints. A break sets
// OutOfSpace and a flag; when the band is called again, the flag skips all tests, so one break is
// not followed by another. Needs the positions from CalcPrintPosition.
void TppGroupHeaderBand::BreakDecisions()
{
    const bool columns = GetReport()->GetColumns() > 1;
    const int32_t spaceLeft = GetPageBottom() - GetStartingPosition();
    if (FAlreadyPageBreak || (columns && FAlreadyColumnBreak)) {
        // The break is behind us, so this is the page on which the group really starts, and only
        // here can a new output file begin.
        if (GetGeneration() && FGroup->GetGroupFileSettings() && FGroup->GetGroupFileSettings()->GetNewFile())
            StartNewFile();
    } else if (columns && GetGeneration() && FGroup->GetNewColumn()) {
        FAlreadyColumnBreak = true;
        SetOutOfSpace(true);
    } else if (GetGeneration() && FGroup->GetNewPage()) {
        // On an odd page a group that starts on odd pages breaks twice.
        FAlreadyPageBreak = !(FGroup->GetStartOnOddPage() && GetEngine()->GetAbsolutePageNo() % 2 == 1);
        // Example: from page 3 the flag stays false, so page 4 breaks once more and the group
        // starts on page 5. From page 4 the flag is set at once and the group starts on page 5 as
        // well.
        SetOutOfSpace(true);
    } else if (columns && spaceLeft < FGroup->GetmmNewColumnThreshold()) {
        // Less room than the threshold also moves the header on, here to the next column and below
        // to the next page: with 900 left and a threshold of 1000 it breaks.
        FAlreadyColumnBreak = true;
        SetOutOfSpace(true);
    } else if (spaceLeft < FGroup->GetmmNewPageThreshold()) {
        FAlreadyPageBreak = true;
        SetOutOfSpace(true);
    }
}

// Without a group or an engine the band has nothing to print. Otherwise it tells the group that a
// new occurrence begins, checks whether a header is due and settles the breaks before the first
// pass.
void TppGroupHeaderBand::BeginGeneration()
{
    TppCustomEngine* engine = GetEngine();
    if (!FGroup || !engine) {
        SetGenerationComplete(true);
        return;
    }
    if (GetGeneration())
        FGroup->GroupHeaderBeforeGenerate();
    if (!PrintsOnThisCall()) {
        SetGenerationComplete(true);
        return;
    }
    // Worked out early, because BreakDecisions needs the remaining space. GeneratePass does it
    // again for the real printing.
    CalcPrintPosition();
    if (GetOutOfSpace())
        return;
    BreakDecisions();
    if (GetOutOfSpace() || GetOverFlow() || GetPartialGeneration())
        return;
    // Notes where the group starts, after all breaks have been taken. PrintsOnThisCall compares
    // later pages and columns with these values. A continuation has returned above and does not
    // overwrite them.
    if (GetGeneration() || engine->GetPrintCondition().Contains(pppcStartOfReport)) {
        FGroup->SetFirstPageNo(engine->GetAbsolutePageNo());
        FGroup->SetFirstColumn(engine->GetCurrentColumn());
        engine->SyncData();
    }
}

// Marks the current page as the start of a new output file with its own suffix, and prepares the
// e-mail settings if the group's files are to be sent.
void TppGroupHeaderBand::StartNewFile()
{
    const QString suffix = FGroup->DoOnGetFileSuffix();
    TppPage* page = GetEngine()->GetPage();
    if (!page)
        return;
    TppGroupFileSettings* settings = FGroup->GetGroupFileSettings();
    // Works on a local copy of the report's settings, so that the recipient and subject of one
    // group do not add up in the report. The recipient comes from the current record, the subject
    // gets the suffix, and the group's event runs last and can change both.
    if (settings->GetEmailFile()) {
        TppEmailSettings email;
        if (TppEmailSettings* reportEmail = GetReport()->GetEmailSettings())
            email.Assign(reportEmail);
        TppDataPipeline* pipeline = GetReport()->GetDataPipeline();
        if (!settings->GetEmailField().isEmpty() && pipeline)
            email.GetRecipients()->Add(pipeline->GetFieldValueForAlias(settings->GetEmailField()).AsString());
        email.SetSubject(email.GetSubject() + u' ' + suffix);
        FGroup->DoOnGetEmailSettings(&email);
        page->SetEmailSettings(&email);
        page->SetEmailFile(true);
    }
    page->SetNewJob(true);
    page->SetFileSuffix(suffix);
}

void TppGroupHeaderBand::DoBeforePrint()
{
    if (FGroup)
        FGroup->GroupHeaderBeforePrint();
    inherited::DoBeforePrint();
}

// The group hears of the start of its header only once, not again for the pieces on following
// pages. The footer does the same with BeforeFooter.
void TppGroupHeaderBand::DoBeforeGenerate()
{
    if (FGroup && !GetOverFlow() && !GetPartialGeneration())
        FGroup->BeforeHeader();
    inherited::DoBeforeGenerate();
}

// Ends the occurrence only when the header has printed completely; while it still overflows or
// waits for room, the flags stay for the next page. Clearing both break flags allows the next
// group to break again.
void TppGroupHeaderBand::DoAfterPrint()
{
    inherited::DoAfterPrint();
    if (!GetGeneration() || GetOverFlow() || GetOutOfSpace())
        return;
    SetGeneration(false);
    if (FGroup)
        FGroup->SetBreaking(false);
    FAlreadyPageBreak = false;
    FAlreadyColumnBreak = false;
}

// Clears the new-file mark, which StartNewFile sets again later if a group starts on this page,
// and then deals with the blank page before an odd start.
void TppGroupHeaderBand::PageStart()
{
    inherited::PageStart();
    TppCustomEngine* engine = GetEngine();
    if (!engine)
        return;
    if (TppPage* page = engine->GetPage())
        page->SetNewJob(false);
    // The rest matters only while a group that wants an odd page is still waiting for its header.
    if (!GetGeneration() || !FGroup || !FGroup->GetNewPage() || !FGroup->GetStartOnOddPage())
        return;
    // The blank page before a run that starts on an odd page carries no
    // page bands.
    const bool odd = engine->GetAbsolutePageNo() % 2 == 1;
    const std::pair<TppBandType, bool> bands[] = {
        {btHeader, FPageHeaderVisible}, {btFooter, FPageFooterVisible}, {btPageStyle, FPageStyleVisible}};
    // Example: a group pending on page 4 hides header, footer and page style there; on page 5 each
    // gets back the visibility noted in Init, so a band that was hidden from the start stays
    // hidden.
    for (const auto& [bandType, remembered] : bands)
        if (TppBand* band = ReportBand(bandType))
            band->SetVisible(odd && remembered);
}

// Continues the record at byte 19, as the base class uses 18. The last flag at 23 is the reason
// for the record size of 24.
void TppGroupHeaderBand::WriteRecordFields(uint8_t* aRecord)
{
    inherited::WriteRecordFields(aRecord);
    ppPutRecordFlag(aRecord, 19, FAlreadyColumnBreak);
    ppPutRecordFlag(aRecord, 20, FAlreadyPageBreak);
    ppPutRecordFlag(aRecord, 21, FPageHeaderVisible);
    ppPutRecordFlag(aRecord, 22, FPageFooterVisible);
    ppPutRecordFlag(aRecord, 23, FPageStyleVisible);
}

void TppGroupHeaderBand::ReadRecordFields(const uint8_t* aRecord)
{
    inherited::ReadRecordFields(aRecord);
    FAlreadyColumnBreak = aRecord[19] != 0;
    FAlreadyPageBreak = aRecord[20] != 0;
    FPageHeaderVisible = aRecord[21] != 0;
    FPageFooterVisible = aRecord[22] != 0;
    FPageStyleVisible = aRecord[23] != 0;
}

VELMIRA_CLASS_INFO(TppGroupFooterBand, table)
{
    VELMIRA_BAND_COMMON_PROPERTIES(TppGroupFooterBand);
    table.Property("BottomOffset", &TppGroupFooterBand::GetBottomOffset, &TppGroupFooterBand::SetBottomOffset);
    table.Property("HideWhenOneDetail", &TppGroupFooterBand::GetHideWhenOneDetail,
                   &TppGroupFooterBand::SetHideWhenOneDetail)
        .Default(false);
    table.Property("PrintPosition", &TppGroupFooterBand::GetPrintPosition, &TppGroupFooterBand::SetPrintPosition);
}

TppGroupFooterBand::TppGroupFooterBand(TComponent* aOwner) : TppGroupBand(aOwner)
{
    SetCaptionIndex(191);
    SetmmHeight(0);
}

TppGroupFooterBand::~TppGroupFooterBand()
{
    if (FGroup)
        AttachToGroup(FGroup, false);
}

void TppGroupFooterBand::BeforeDestruction()
{
    if (FGroup)
        AttachToGroup(FGroup, false);
    inherited::BeforeDestruction();
}

void TppGroupFooterBand::AttachToGroup(TppGroup* aGroup, bool aAttach)
{
    if (aAttach)
        aGroup->SetFooterBand(this);
    else if (aGroup->GetFooterBand() == this)
        aGroup->SetFooterBand(nullptr);
}

void TppGroupFooterBand::SetHideWhenOneDetail(bool aValue)
{
    FHideWhenOneDetail = aValue;
    PropertyChange();
    Reset();
}

// The number still fills all eight characters: group 0 gives 99999998 and group 1 gives 99999997.
// The first field, 6, places the footers after the detail.
QString TppGroupFooterBand::GetRank()
{
    // Counting down, an inner group's footer sorts before its outer group's.
    return FGroup ? RankOf(6) + RankOf(99999998 - FGroup->GetGroupNo()) : QString();
}

// Prints when a footer is pending, when one goes on from the previous page, or at the end of the
// report, where the open groups have to be closed.
void TppGroupFooterBand::BeginGeneration()
{
    TppCustomEngine* engine = GetEngine();
    if (!FGroup || !engine) {
        SetGenerationComplete(true);
        return;
    }
    if (!GetGeneration() && !GetOverFlow() && !engine->GetPrintCondition().Contains(pppcEndOfReport))
        SetGenerationComplete(true);
}

void TppGroupFooterBand::DoBeforeGenerate()
{
    if (FGroup && !GetOverFlow() && !GetPartialGeneration())
        FGroup->BeforeFooter();
    inherited::DoBeforeGenerate();
}

// Set after the inherited step, so it overrides a visibility chosen in the event handlers, and
// before GeneratePass reads it. With one detail the footer is hidden, from two on it shows.
void TppGroupFooterBand::DoBeforePrint()
{
    inherited::DoBeforePrint();
    if (FHideWhenOneDetail && FGroup)
        SetVisible(FGroup->GetDetailCount() > 1);
}

// Tells the group that its footer is finished, but not while part of it is still to come.
void TppGroupFooterBand::DoAfterPrint()
{
    inherited::DoAfterPrint();
    if (!GetGeneration() || GetOverFlow() || GetOutOfSpace())
        return;
    SetGeneration(false);
    if (FGroup)
        FGroup->GroupFooterAfterPrint();
}

// Group 0 is the outermost one and its footer the last of a break, as the inner ones sort before
// it. Only after it may the engine go on to the next record; earlier, the remaining footers would
// already see the data of the next group. At the end of the data there is nothing to advance to.
void TppGroupFooterBand::EndGeneration()
{
    TppCustomEngine* engine = GetEngine();
    if (FGroup && engine && FGroup->GetGroupNo() == 0 && !GetOutOfSpace() && !engine->GetAllDataTraversed() &&
        engine->GetPrintCondition().Contains(pppcEndOfGroup))
        engine->SetAdvanceRecord(true);
    inherited::EndGeneration();
}

// ---------------------------------------------------------------------------
// Column bands

VELMIRA_CLASS_INFO(TppColumnHeaderBand, table)
{
    VELMIRA_BAND_COMMON_PROPERTIES(TppColumnHeaderBand);
    table.Property("BottomOffset", &TppColumnHeaderBand::GetBottomOffset, &TppColumnHeaderBand::SetBottomOffset);
    table.Property("PrintPosition", &TppColumnHeaderBand::GetPrintPosition, &TppColumnHeaderBand::SetPrintPosition);
}

TppColumnHeaderBand::TppColumnHeaderBand(TComponent* aOwner) : TppBasicBand(aOwner)
{
    SetCaptionIndex(188);
    SetmmHeight(0);
}

QString TppColumnHeaderBand::GetRank()
{
    return RankOf(3);
}

VELMIRA_CLASS_INFO(TppColumnFooterBand, table)
{
    VELMIRA_BAND_COMMON_PROPERTIES(TppColumnFooterBand);
    table.Property("AlignToBottom", &TppColumnFooterBand::GetAlignToBottom, &TppColumnFooterBand::SetAlignToBottom)
        .Default(false);
}

TppColumnFooterBand::TppColumnFooterBand(TComponent* aOwner) : TppBasicBand(aOwner)
{
    SetCaptionIndex(187);
    SetmmHeight(0);
}

QString TppColumnFooterBand::GetRank()
{
    return RankOf(7);
}

void TppColumnFooterBand::SetAlignToBottom(bool aValue)
{
    if (aValue == FAlignToBottom)
        return;
    FAlignToBottom = aValue;
    PropertyChange();
    if (GetReport())
        GetReport()->Reset();
}

// Aligned footers start on the engine's page bottom, the others right below the last band. As with
// the page footer there is no fit test.
void TppColumnFooterBand::CalcPrintPosition()
{
    TppCustomEngine* engine = GetEngine();
    PlaceAt(FAlignToBottom ? engine->GetPageBottom() : engine->GetPrintPosRect().Top, PaperPageBottom());
}

void TppColumnFooterBand::DoAfterGenerate()
{
    TppCustomReport* report = GetReport();
    // Inside a subreport a footer that has measured no space so far takes the engine's current
    // position instead. This happens before UpdateSpaceUsed, which starts from the rectangle set
    // here. A static band usually gets here with 0, since its height is only counted in that later
    // step.
    if (GetSpaceUsed() == 0 && report &&
        (ppInheritsFromName(report, "TppChildReport") || report->GetPrintingAsSubReport()))
        SetPrintPosRect(GetEngine()->GetPrintPosRect());
}

// Older reports always printed column footers at the bottom.
void TppColumnFooterBand::Convert(int32_t aVersionNo)
{
    inherited::Convert(aVersionNo);
    if (aVersionNo < 14000)
        FAlignToBottom = true;
}

// ---------------------------------------------------------------------------
// TppPageStyle

VELMIRA_CLASS_INFO(TppPageStyle, table)
{
    table.Property("Background", &TppPageStyle::GetBackground, &TppPageStyle::SetBackground);
    table.Property("Border", &TppPageStyle::GetBorder, &TppPageStyle::SetBorder);
    table.Property("EndPage", &TppPageStyle::GetEndPage, &TppPageStyle::SetEndPage).Default(0);
    table.Property("PageList", &TppPageStyle::GetPageList, &TppPageStyle::SetPageList);
    table.Property("PageSetting", &TppPageStyle::GetPageSetting, &TppPageStyle::SetPageSetting).Default(psAll);
    table.Property("SinglePage", &TppPageStyle::GetSinglePage, &TppPageStyle::SetSinglePage).Default(0);
    table.Property("StartPage", &TppPageStyle::GetStartPage, &TppPageStyle::SetStartPage).Default(0);
    table.Property("UsePageSpace", &TppPageStyle::GetUsePageSpace, &TppPageStyle::SetUsePageSpace).Default(true);
    table.Property("ValidPages", &TppPageStyle::GetValidPages, &TppPageStyle::SetValidPages);
}

TppPageStyle::TppPageStyle(TComponent* aOwner) : TppBasicBand(aOwner)
{
    SetCaptionIndex(691);
}

TppPageStyle::~TppPageStyle() = default;

// While printing, the page style comes before the other bands, so it lies behind them; otherwise
// it sorts last, after the summary.
QString TppPageStyle::GetRank()
{
    return RankOf(Printing() ? 0 : 11);
}

// Shared by the page number setters. A change during printing is ignored, because pages already
// made would not match it.
void TppPageStyle::StoreSetting(int32_t& aField, int32_t aValue)
{
    if (Printing() || aValue == aField)
        return;
    aField = aValue;
    PropertyChange();
    Reset();
}

void TppPageStyle::SetEndPage(int32_t aValue)
{
    StoreSetting(FEndPage, aValue);
}

void TppPageStyle::SetStartPage(int32_t aValue)
{
    StoreSetting(FStartPage, aValue);
}

void TppPageStyle::SetSinglePage(int32_t aValue)
{
    StoreSetting(FSinglePage, aValue);
}

void TppPageStyle::SetPageSetting(TppPageSettingType aValue)
{
    if (Printing() || aValue == FPageSetting)
        return;
    FPageSetting = aValue;
    PropertyChange();
    Reset();
}

// Created on first use, so the list exists whenever it is asked for and the caller never gets
// null.
TStrings* TppPageStyle::GetPageList()
{
    if (!FPageList)
        FPageList = std::make_unique<TStrings>();
    return FPageList.get();
}

void TppPageStyle::SetPageList(TStrings* aValue)
{
    if (Printing())
        return;
    GetPageList()->Assign(aValue);
    PropertyChange();
    Reset();
}

// Sets the pages from a text and switches the page setting to the list.
void TppPageStyle::SetValidPages(const QString& aValue)
{
    if (Printing() || aValue == FValidPages)
        return;
    // The text goes into a local list first, so that the band keeps its old pages if the parsing
    // throws.
    TStrings pages;
    ppTextToPageList(aValue, pages, true);
    FValidPages = aValue;
    GetPageList()->Assign(&pages);
    FPageSetting = psPageList;
    PropertyChange();
    Reset();
}

void TppPageStyle::SetUsePageSpace(bool aValue)
{
    if (aValue == FUsePageSpace)
        return;
    FUsePageSpace = aValue;
    PropertyChange();
    Reset();
}

// A page style covers the printable height of the page, so it takes that height when it joins a
// report. While loading, the stored height is kept.
void TppPageStyle::SetReport(TppCustomReport* aValue)
{
    inherited::SetReport(aValue);
    if (aValue && !ReadingOrLoadingBand(this) && aValue->GetPrinterSetup())
        SetmmHeight(aValue->GetPrinterSetup()->GetPageDef()->GetmmPrintableHeight());
}

// True when the page style has a pipeline but the report has none. The band then moves through the
// data itself, one record each time it prints.
void TppPageStyle::Init()
{
    inherited::Init();
    FTraverseData = FDataPipeline && GetReport() && !GetReport()->GetDataPipeline();
}

void TppPageStyle::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation == ppopRemove && aCommunicator && aCommunicator == FDataPipeline) {
        FDataPipeline = nullptr;
        Reset();
    }
}

// Answers for the current page of the main report, so a page style in a child report follows the
// page numbers of the whole.
bool TppPageStyle::IsActive()
{
    TppCustomReport* main = GetReport() ? GetReport()->GetMainReport() : nullptr;
    if (!main)
        return false;
    const int32_t page = main->GetAbsolutePageNo();
    switch (FPageSetting) {
    case psAll:
        return GetVisible();
    // The list holds page numbers as plain text, so page 3 matches an entry "3".
    case psPageList:
        return GetPageList()->IndexOf(QString::number(page)) >= 0;
    case psSinglePage:
        return page == FSinglePage;
    case psFirstPage:
        return page == 1;
    // The last page is known only once a first pass has counted the pages; before that the answer
    // is no.
    case psLastPage:
        return main->GetEngine() && main->GetEngine()->GetFirstPassCompleted() &&
               page == main->GetAbsolutePageCount();
    // Both ends belong to the range: 2 to 4 prints on pages 2, 3 and 4. With both at the default 0
    // no page matches.
    case psPageRange:
        return FStartPage <= page && page <= FEndPage;
    default:
        return false;
    }
}

// Visibility is decided anew for each page, before the inherited step, so that a handler called
// there can still change it. GeneratePass reads it afterwards.
void TppPageStyle::DoBeforePrint()
{
    SetVisible(IsActive());
    inherited::DoBeforePrint();
}

// Starts at the top margin, whatever has printed already, and keeps the engine's position so that
// DoAfterPrint can put it back.
void TppPageStyle::CalcPrintPosition()
{
    TppCustomEngine* engine = GetEngine();
    FSavePrintPos = engine->GetPrintPosRect();
    TppPage* page = engine->GetPage();
    TppPageDef* pageDef = page ? page->GetPageDef() : nullptr;
    PlaceAt(pageDef ? pageDef->GetmmMarginTop() : FSavePrintPos.Top, PaperPageBottom());
}

// The engine's space and print position are the page style's own business
// (DoAfterPrint): the band only measures itself.
void TppPageStyle::UpdateSpaceUsed()
{
    if (GetPrintHeight() == phStatic)
        SetSpaceUsed(GetmmHeight());
    SetSpaceUsed(GetSpaceUsed() + GetmmBottomOffset());
}

// Prints once for each call: GeneratePass has just cleared GenerationComplete, so it is set here
// to end the loop. An overflowing band is left to the OutOfSpace flag.
void TppPageStyle::DoAfterPrint()
{
    inherited::DoAfterPrint();
    TppCustomEngine* engine = GetEngine();
    if (!GetOverFlow()) {
        SetGenerationComplete(true);
        // When the band drives the data itself, it goes on to the next record after each finished
        // page, and at the end of the data tells the report that it is done.
        if (FTraverseData) {
            FDataPipeline->Next();
            if (FDataPipeline->GetEOF())
                GetReport()->DataTraversalCompleted();
        }
    }
    // Replaces the engine's value instead of adding to it: the area above the band's bottom counts
    // as used, and without UsePageSpace the page style costs nothing.
    if (GetVisible() && FUsePageSpace)
        engine->SetSpaceUsed(GetPrintPosRect().Bottom);
    // The bands after the page style start where they would have without it.
    engine->SetPrintPosition(FSavePrintPos.Left, FSavePrintPos.Top, FSavePrintPos.Right, FSavePrintPos.Top);
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

// The class functions are stored as pointers in the tables below and called when a class is
// needed, so building a table does not depend on the class data being ready.
TClass ComponentClass()
{
    return TppComponent::ClassInfo();
}

TClass StretchableClassRef()
{
    return TppStretchable::ClassInfo();
}

TClass GroupClass()
{
    return TppGroup::ClassInfo();
}

TClass PipelineClass()
{
    return TppDataPipeline::ClassInfo();
}

// Connects the event name with its event number. The table is built at the first call and then
// shared, as are the ones below.
const std::vector<TAdapterEvent>& BandEvents()
{
    static const std::vector<TAdapterEvent> events = {{"OnCreateDrawCommand", ppevCreateDrawCommand, true}};
    return events;
}

const std::vector<TAdapterName<TppCustomBand>>& BandNames()
{
    using T = TppCustomBand;
    // Each row gives a name, a type, a function for the class if the value is an object, a getter
    // and a setter. An empty setter makes the value read-only, which holds for each row here,
    // since this is state that generation alone may change.
    static const std::vector<TAdapterName<T>> names = {
        {"AllObjectsPrinted", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetAllObjectsPrinted()); }, {}},
        {"Generating", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetGenerating()); }, {}},
        {"GenerationComplete", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetGenerationComplete()); },
         {}},
        {"OutOfSpace", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetOutOfSpace()); }, {}},
        {"OverFlow", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetOverFlow()); }, {}},
        {"PartialGeneration", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetPartialGeneration()); },
         {}},
        {"PrintingSection", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetPrintingSection()); }, {}},
        {"PrintPositionBreak", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetPrintPositionBreak()); },
         {}},
        {"Count", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetCount()); }, {}},
        {"CurrentPosition", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetCurrentPosition()); }, {}},
        {"CumulativeCurrentPosition", daInteger, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetCumulativeCurrentPosition()); }, {}},
        {"PageBottom", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetPageBottom()); }, {}},
        {"PartialAdjustment", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetPartialAdjustment()); },
         {}},
        {"SpaceUsed", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetSpaceUsed()); }, {}},
        {"StartingPosition", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetStartingPosition()); }, {}},
        {"CurrentObject", daClass, nullptr, &ComponentClass,
         [](T& t) { return TraValue(static_cast<TObject*>(t.GetCurrentObject())); }, {}},
        {"MaxStretchable", daClass, nullptr, &StretchableClassRef,
         [](T& t) { return TraValue(static_cast<TObject*>(t.GetMaxStretchable())); }, {}},
    };
    return names;
}

const std::vector<TAdapterName<TppReportBand>>& ReportBandNames()
{
    using T = TppReportBand;
    // Has a setter that goes through SetNewPage, so a change made by name also resets the report.
    static const std::vector<TAdapterName<T>> names = {
        {"NewPage", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetNewPage()); },
         [](T& t, const TraValue& v) { t.SetNewPage(AsBool(v)); }},
    };
    return names;
}

const std::vector<TAdapterEvent>& DetailEvents()
{
    static const std::vector<TAdapterEvent> events = {
        {"AfterGenerateLastDetail", ppevAfterGenerateLastDetail, false}};
    return events;
}

const std::vector<TAdapterName<TppDetailBand>>& DetailNames()
{
    using T = TppDetailBand;
    // Writes go through the band's setters, so their limits hold here as well. The pipeline setter
    // casts dynamically: an object of another class becomes null and removes the band's own
    // pipeline.
    static const std::vector<TAdapterName<T>> names = {
        {"BandsPerRecord", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetBandsPerRecord()); },
         [](T& t, const TraValue& v) { t.SetBandsPerRecord(static_cast<int32_t>(v.AsOrdinal())); }},
        {"PrintCount", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetPrintCount()); },
         [](T& t, const TraValue& v) { t.SetPrintCount(static_cast<int32_t>(v.AsOrdinal())); }},
        {"BandsPerRecordCount", daInteger, nullptr, nullptr,
         [](T& t) { return TraValue(t.GetBandsPerRecordCount()); }, {}},
        {"DataPipeline", daClass, nullptr, &PipelineClass,
         [](T& t) { return TraValue(static_cast<TObject*>(t.GetDataPipeline())); },
         [](T& t, const TraValue& v) { t.SetDataPipeline(dynamic_cast<TppDataPipeline*>(v.AsObject())); }},
    };
    return names;
}

const std::vector<TAdapterName<TppGroupBand>>& GroupBandNames()
{
    using T = TppGroupBand;
    // Only Group can be written; it goes through SetGroup, so the band changes groups properly,
    // and an object of another class detaches it.
    static const std::vector<TAdapterName<T>> names = {
        {"Description", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetDescription()); }, {}},
        {"Generation", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetGeneration()); }, {}},
        {"SaveGeneration", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetSaveGeneration()); }, {}},
        {"Group", daClass, nullptr, &GroupClass, [](T& t) { return TraValue(static_cast<TObject*>(t.GetGroup())); },
         [](T& t, const TraValue& v) { t.SetGroup(dynamic_cast<TppGroup*>(v.AsObject())); }},
    };
    return names;
}

const std::vector<TAdapterName<TppGroupHeaderBand>>& GroupHeaderNames()
{
    using T = TppGroupHeaderBand;
    static const std::vector<TAdapterName<T>> names = {
        {"AlreadyPageBreak", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetAlreadyPageBreak()); }, {}},
    };
    return names;
}

} // namespace

VELMIRA_CLASS_INFO(TraTppCustomBandRTTI, table) {}

TraTppCustomBandRTTI::TraTppCustomBandRTTI() : TraNamedRTTI(BandNames(), BandEvents()) {}

// Adds only Count and OverFlow to the listed properties; the other names of the table are not
// added here. The detail and group adapters add one name each in the same way.
void TraTppCustomBandRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("Count"));
    aPropList.AddProp(QStringLiteral("OverFlow"));
}

TClass TraTppCustomBandRTTI::RefClass() const
{
    return TppCustomBand::ClassInfo();
}

// Describes the parameter of OnCreateDrawCommand exactly as SendDrawCommands passes it: name,
// class and number must agree. Other methods are left to the base class.
std::unique_ptr<TraParamList> TraTppCustomBandRTTI::GetParams(const QString& aMethodName) const
{
    if (!FindEvent(BandEvents(), aMethodName))
        return inherited::GetParams(aMethodName);
    auto params = std::make_unique<TraParamList>();
    params->AddParam(QStringLiteral("aPage"), daClass, false, false, QString(), TObject::ClassInfo());
    return params;
}

VELMIRA_CLASS_INFO(TraTppPageBandRTTI, table) {}

TClass TraTppPageBandRTTI::RefClass() const
{
    return TppPageBand::ClassInfo();
}

// Describes PrintHeight for page bands as an enumerated property; other names take the inherited
// way. SetPropValue goes with it.
bool TraTppPageBandRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    if (ppSameText(aPropName, QStringLiteral("PrintHeight"))) {
        aPropRec = EnumPropToRec(QStringLiteral("PrintHeight"), QStringLiteral("TppPrintHeightType"), true);
        return true;
    }
    return inherited::GetPropRec(aClass, aPropName, aPropRec);
}

// Refuses to set PrintHeight by name and returns false, so for page bands it can be read this way
// but not changed.
bool TraTppPageBandRTTI::SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const
{
    return !ppSameText(aPropName, QStringLiteral("PrintHeight")) && inherited::SetPropValue(aObject, aPropName, aValue);
}

VELMIRA_CLASS_INFO(TraTppFooterBandRTTI, table) {}

TClass TraTppFooterBandRTTI::RefClass() const
{
    return TppFooterBand::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppColumnFooterBandRTTI, table) {}

TClass TraTppColumnFooterBandRTTI::RefClass() const
{
    return TppColumnFooterBand::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppReportBandRTTI, table) {}

TraTppReportBandRTTI::TraTppReportBandRTTI() : TraNamedRTTI(ReportBandNames()) {}

TClass TraTppReportBandRTTI::RefClass() const
{
    return TppReportBand::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppDetailBandRTTI, table) {}

TraTppDetailBandRTTI::TraTppDetailBandRTTI() : TraNamedRTTI(DetailNames(), DetailEvents()) {}

void TraTppDetailBandRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("BandsPerRecordCount"));
}

TClass TraTppDetailBandRTTI::RefClass() const
{
    return TppDetailBand::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppGroupBandRTTI, table) {}

TraTppGroupBandRTTI::TraTppGroupBandRTTI() : TraNamedRTTI(GroupBandNames()) {}

void TraTppGroupBandRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    aPropList.AddProp(QStringLiteral("Group"));
}

TClass TraTppGroupBandRTTI::RefClass() const
{
    return TppGroupBand::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppGroupHeaderBandRTTI, table) {}

TraTppGroupHeaderBandRTTI::TraTppGroupHeaderBandRTTI() : TraNamedRTTI(GroupHeaderNames()) {}

TClass TraTppGroupHeaderBandRTTI::RefClass() const
{
    return TppGroupHeaderBand::ClassInfo();
}

// Registers the eleven concrete bands, so that they can be created by name, then the adapters and
// the traversal type. The work sits in the initialiser of a local static, which C++ runs only
// once, even when several threads call in; later calls do nothing.
void RegisterBandClasses()
{
    static const bool registered = [] {
        RegisterClasses({TppHeaderBand::ClassInfo(), TppTitleBand::ClassInfo(), TppDetailBand::ClassInfo(),
                         TppPageSummaryBand::ClassInfo(), TppSummaryBand::ClassInfo(), TppFooterBand::ClassInfo(),
                         TppGroupHeaderBand::ClassInfo(), TppGroupFooterBand::ClassInfo(),
                         TppColumnHeaderBand::ClassInfo(), TppColumnFooterBand::ClassInfo(),
                         TppPageStyle::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTppCustomBandRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppPageBandRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppReportBandRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppFooterBandRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppDetailBandRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppColumnFooterBandRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppGroupBandRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppGroupHeaderBandRTTI>());
        RegisterEnumType(QStringLiteral("TppColumnTraversalType"), TypeInfo<TppColumnTraversalType>());
        return true;
    }();
    (void)registered;
}
