/*
 * Derives every band kind from one generation cycle in TppCustomBand, whose steps are virtual so
 * that a descendant can replace a single step and leave the rest alone. What the steps share is
 * one TppBandGenerationState record, which the accessors reach through the virtual State(). The
 * detail band redirects State() to a separate engine object, known here just by the interface
 * IppBandEngine, and that engine must exist before values written to the record can last.
 * Positions that have to survive a return to an earlier page travel through the cache record
 * methods. The adapters at the end describe the bands' properties by name.
 */
#pragma once
// The bands. TppCustomBand generates itself on the engine's current page:
// it lays its components out at the engine's print position, list by list
// (statics, stretchables, stretchers, shifters), tells the engine how much
// space it used and whether it ran out of space, and continues on the next
// page where it stopped. The band kinds change only when they print, where
// and a few steps of that cycle: title and summary (once per report), page
// header, footer and summary (once per page), detail (once per record,
// through a band engine of a higher unit), group header and footer, column
// header and footer, and the page style behind every page.

#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppTypes.h"
#include "report/model/ppClass.h"
#include "report/model/ppStrtch.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Declared, not defined, because this header only handles pointers to these types. A unique_ptr
// needs the complete type where it is destroyed, so the classes owning a TBrush, TppGradient,
// TppBorder or TStrings declare their destructors here and define them in a source file that knows
// the type.
class TBrush;
class TStrings;
class TppBorder;
class TppDrawCommand;
class TppDrawShape;
class TppGradient;
class TppPage;

// The two values run parallel to the two classes given to ppSetBandEngineClasses, the vertical
// engine for ctTopToBottom and the horizontal one for ctLeftToRight.
VELMIRA_ENUM(TppColumnTraversalType, uint8_t, ctTopToBottom, ctLeftToRight)

// The background of a band: a brush (clear unless chosen) and a gradient; a
// gradient makes the brush solid.
class TppBandBackgroundSettings : public TPersistent {
    // The macro repeats the class name and its base, so both must be changed together with the
    // class head whenever the hierarchy changes.
    VELMIRA_CLASS(TppBandBackgroundSettings, TPersistent)

public:
    using TCreateArg = TComponent*;

    explicit TppBandBackgroundSettings(TComponent* aOwner);
    ~TppBandBackgroundSettings() override;

    void Assign(TPersistent* aSource) override;
    // The owner is only referred to, never deleted through this pointer; the component has to
    // outlive the settings.
    TPersistent* GetOwner() const override { return FOwner; }

    // The pointer is lent: the settings keep ownership, so a caller must neither delete it nor
    // hold it longer than the settings object lives. The same goes for GetGradient.
    TBrush* GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush* aValue);
    TppGradient* GetGradient() const { return FGradient.get(); }
    void SetGradient(TppGradient* aValue);

private:
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TppGradient> FGradient;
    TComponent* FOwner = nullptr;
};

// What one band generation keeps: the band's own for most bands, its band
// engine's for the detail band.
struct TppBandGenerationState {
    // The initial values describe a generation that has not begun: no flag set, no component noted
    // and every position at zero. A field added here needs such an initial value too, since the
    // band and the band engine each start from a plain record.
    bool AllObjectsPrinted = false;
    int32_t Count = 0;
    int32_t CurrentPosition = 0;
    int32_t CumulativeCurrentPosition = 0;
    bool Generating = false;
    bool GenerationComplete = false;
    // Refers to a component without owning it. The record does not notice when that component goes
    // away, so the pointer is meaningful only while the components it was taken from exist.
    TppStretchable* MaxStretchable = nullptr;
    // List index and object index form one place and must be read and written as a pair. With
    // ObjectListIndex 1 and ObjectIndex 4 the generation stands at entry 4 of list 1; changing
    // only the list index would apply the 4 to a different list, which may be shorter.
    int32_t ObjectListIndex = 0;
    int32_t ObjectIndex = 0;
    // OutOfSpace and OverFlow are independent: each setter changes its own flag and leaves the
    // other as it was. Code that starts, ends or resets a generation has to consider both.
    bool OutOfSpace = false;
    bool OverFlow = false;
    int32_t PageBottom = 0;
    bool PartialGeneration = false;
    int32_t PartialAdjustment = 0;
    bool PrintingSection = false;
    bool PrintPositionBreak = false;
    TppRect PrintPosRect;
    int32_t SpaceUsed = 0;
    int32_t StartingPosition = 0;
    // Working values of one pass.
    int32_t CurrentPartialAdjustment = 0;
    int32_t MaxStretchablePosition = 0;
    bool ObjectListSaved = false;
    bool ObjectSaved = false;
    bool ObjectOverFlow = false;
};

// ---------------------------------------------------------------------------
// TppCustomBand

class TppCustomBand : public TppBand {
    VELMIRA_CLASS(TppCustomBand, TppBand)

public:
    // 20 bytes per page; hears the draw commands its components create.
    explicit TppCustomBand(TComponent* aOwner);
    ~TppCustomBand() override;

    virtual void CheckPrintPosition();
    // Empty here, so a band without closing work needs no override. The title, detail and group
    // footer bands supply one.
    virtual void EndGeneration() {}
    virtual void DoAfterPrint();
    virtual void DoAfterGenerate();
    // Also empty here. The column bands and the page style keep it so, while header and footer get
    // theirs from TppPageBand. An override below TppPageBand, such as the page summary's, hides
    // that version and has to call it explicitly if its work is still wanted.
    virtual void BeginGeneration() {}
    virtual void DoBeforeGenerate();
    virtual void DoBeforePrint();
    // Footer, page summary, summary, detail, column footer and page style compute their own
    // position; the other bands depend on this version. PlaceAt is the shared helper for an
    // override that does no fit test.
    virtual void CalcPrintPosition();
    virtual void SendDrawCommands(TppPage* aPage);
    // The bands that answer true are title, page header, column header and page style, all of
    // which print at the start of something.
    virtual bool RequiresDataSync() { return false; }
    // Only the detail band, which has its engine do it, and the page style replace this step, so a
    // change here reaches the other bands alike.
    virtual void UpdateSpaceUsed();
    // The background command for the band's area on this pass; none for a
    // clear or hatched brush without gradient.
    virtual std::unique_ptr<TppDrawShape> CreateBackgroundDrawCommand();
    // The generation state: the band's own here.
    virtual TppBandGenerationState& State() { return FState; }
    // Virtual, like the other two setters below, although the objects themselves are created and
    // owned by this class. A descendant can react to a new value but cannot take over the
    // ownership.
    virtual void SetBackground(TppBandBackgroundSettings* aValue);
    virtual void SetBackground2(TppBandBackgroundSettings* aValue);
    virtual void SetBorder(TppBorder* aValue);

    // ---- Generation state (read and written through State)
    bool GetAllObjectsPrinted() { return State().AllObjectsPrinted; }
    // Each accessor asks State() anew instead of keeping a reference, so it follows the detail
    // band when its engine is replaced. Since State() is not const, the getters are not const
    // either and cannot be used on a const band.
    void SetAllObjectsPrinted(bool aValue) { State().AllObjectsPrinted = aValue; }
    int32_t GetCount() { return State().Count; }
    void SetCount(int32_t aValue) { State().Count = aValue; }
    int32_t GetCurrentPosition() { return State().CurrentPosition; }
    void SetCurrentPosition(int32_t aValue) { State().CurrentPosition = aValue; }
    int32_t GetCumulativeCurrentPosition() { return State().CumulativeCurrentPosition; }
    void SetCumulativeCurrentPosition(int32_t aValue) { State().CumulativeCurrentPosition = aValue; }
    bool GetGenerating() { return State().Generating; }
    void SetGenerating(bool aValue) { State().Generating = aValue; }
    bool GetGenerationComplete() { return State().GenerationComplete; }
    void SetGenerationComplete(bool aValue) { State().GenerationComplete = aValue; }
    TppStretchable* GetMaxStretchable() { return State().MaxStretchable; }
    void SetMaxStretchable(TppStretchable* aValue) { State().MaxStretchable = aValue; }
    int32_t GetObjectListIndex() { return State().ObjectListIndex; }
    void SetObjectListIndex(int32_t aValue) { State().ObjectListIndex = aValue; }
    int32_t GetObjectIndex() { return State().ObjectIndex; }
    void SetObjectIndex(int32_t aValue) { State().ObjectIndex = aValue; }
    bool GetOutOfSpace() { return State().OutOfSpace; }
    void SetOutOfSpace(bool aValue) { State().OutOfSpace = aValue; }
    bool GetOverFlow() { return State().OverFlow; }
    void SetOverFlow(bool aValue) { State().OverFlow = aValue; }
    int32_t GetPageBottom() { return State().PageBottom; }
    void SetPageBottom(int32_t aValue) { State().PageBottom = aValue; }
    bool GetPartialGeneration() { return State().PartialGeneration; }
    void SetPartialGeneration(bool aValue) { State().PartialGeneration = aValue; }
    int32_t GetPartialAdjustment() { return State().PartialAdjustment; }
    void SetPartialAdjustment(int32_t aValue) { State().PartialAdjustment = aValue; }
    bool GetPrintingSection() { return State().PrintingSection; }
    void SetPrintingSection(bool aValue) { State().PrintingSection = aValue; }
    bool GetPrintPositionBreak() { return State().PrintPositionBreak; }
    void SetPrintPositionBreak(bool aValue) { State().PrintPositionBreak = aValue; }
    // The reference leads into the record State() returns at this moment. Copy the rectangle if it
    // is needed after the next SetPrintPosRect or after the detail band has changed its engine.
    const TppRect& GetPrintPosRect() { return State().PrintPosRect; }
    void SetPrintPosRect(const TppRect& aValue) { State().PrintPosRect = aValue; }
    int32_t GetSpaceUsed() { return State().SpaceUsed; }
    void SetSpaceUsed(int32_t aValue) { State().SpaceUsed = aValue; }
    int32_t GetStartingPosition() { return State().StartingPosition; }
    void SetStartingPosition(int32_t aValue) { State().StartingPosition = aValue; }
    // The component where an unfinished generation stopped; none unless the
    // report prints.
    TppComponent* GetCurrentObject();

    TppBandBackgroundSettings* GetBackground() const { return FBackground.get(); }
    TppBandBackgroundSettings* GetBackground2() const { return FBackground2.get(); }
    TppBorder* GetBorder() const { return FBorder.get(); }
    // Returns the live list, not a copy. Adding or clearing commands while looping over it can
    // invalidate the iterators, so take a copy first if the loop may trigger such a change.
    const std::vector<TppDrawCommand*>& GetDrawCommands() const { return FDrawCommands; }
    void SetDrawCommands(const std::vector<TppDrawCommand*>& aValue);
    const TppGenerationLists& GetObjectLists() const { return FObjectLists; }
    const TppPrintQueue& GetPrintQueue() const { return FPrintQueue; }
    // The engine of the band's report, or none.
    TppCustomEngine* GetEngine() const;

    QString GetUserName() const override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    // Saving and restoring belong together: what goes into a page's record comes back when
    // generation returns to that page. Descendants normally extend the record through
    // WriteRecordFields and ReadRecordFields and leave these two methods alone; the detail band
    // replaces them altogether.
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void Generate() override;
    void Init() override;
    void PageStart() override;

    TppPageEvent OnCreateDrawCommand;

protected:
    // The record's fields; descendants with a longer record add theirs
    // (the buffer is CacheRecordSize long).
    virtual void WriteRecordFields(uint8_t* aRecord);
    // Has to read the same fields from the same offsets that WriteRecordFields used. The base
    // record takes 20 bytes, so a descendant's field starts at offset 20 or later: one added byte
    // makes the record 21 bytes long, and CacheRecordSize must say so or the field falls outside
    // the buffer.
    virtual void ReadRecordFields(const uint8_t* aRecord);
    void BuildObjectLists();
    void GenerateObjects(int32_t aListIndex, int32_t aObjectIndex);
    void GenerateObjectList(const TppGenerationList& aList, int32_t aIndex);
    // The band's print rectangle from its starting position: the band's
    // height down, for bands without fit test.
    void PlaceAt(int32_t aStartingPosition, int32_t aPageBottom);
    // The bottom of the printable area of the engine's page.
    int32_t PaperPageBottom() const;
    // Moves (or frees) the band's commands on the page.
    void MoveDrawCommands(int32_t aDistance);
    // The list holds plain pointers, so freeing commands and emptying the list are different
    // matters. After a command has been freed, no copied list may be used to reach it.
    void FreeDrawCommands();
    void ClearDrawCommands();
    // Takes the settings as an argument so that one routine can serve both FBackground and
    // FBackground2. The caller owns the result and has to expect an empty pointer when there is
    // nothing to draw.
    std::unique_ptr<TppDrawShape> CreateBackgroundFor(TppBandBackgroundSettings* aBackground);

private:
    bool Done();
    void GeneratePass();
    void PlaceOnPage();
    void AddDrawCommand(TppDrawCommand* aDrawCommand);
    void TrackStretch(TppComponent* aComponent);
    void SectionStep(const TppGenerationList& aList, int32_t aIndex, TppComponent* aComponent);

    std::unique_ptr<TppBandBackgroundSettings> FBackground;
    std::unique_ptr<TppBandBackgroundSettings> FBackground2;
    std::unique_ptr<TppBorder> FBorder;
    std::vector<TppComponent*> FCalcList;
    // Plain pointers: destroying or clearing the vector deletes no command. Whoever removes an
    // entry must know whether the command still lives on a page.
    std::vector<TppDrawCommand*> FDrawCommands;
    TppGenerationLists FObjectLists;
    TppPrintQueue FPrintQueue;
    // Used through State(), not directly. Code in this class that read FState itself would work
    // for most bands but miss the detail band, whose values are in its engine's record.
    TppBandGenerationState FState;
};

// The base of every band but the group bands: described by the language
// text of its caption.
class TppBasicBand : public TppCustomBand {
    VELMIRA_CLASS(TppBasicBand, TppCustomBand)

public:
    explicit TppBasicBand(TComponent* aOwner);

    // The page summary replaces this language text with a fixed string; the group bands do not
    // derive from this class and build their own description.
    QString GetDescription() override;
};

// ---------------------------------------------------------------------------
// Page and report bands

class TppPageBand : public TppBasicBand {
    VELMIRA_CLASS(TppPageBand, TppBasicBand)

public:
    explicit TppPageBand(TComponent* aOwner);

    bool GetPrintOnFirstPage() const { return FPrintOnFirstPage; }
    void SetPrintOnFirstPage(bool aValue);
    bool GetPrintOnLastPage() const { return FPrintOnLastPage; }
    void SetPrintOnLastPage(bool aValue);

    // Page bands, report bands and the page style answer false; the detail, group and column bands
    // keep the inherited answer.
    bool IsColumnar() const override { return false; }
    void BeginGeneration() override;

private:
    // Both settings start true, so a new band is held back neither on the first page nor on the
    // last. In a report of one page that page is first and last at once, so both settings concern
    // it.
    bool FPrintOnFirstPage = true;
    bool FPrintOnLastPage = true;
};

class TppHeaderBand : public TppPageBand {
    VELMIRA_CLASS(TppHeaderBand, TppPageBand)

public:
    explicit TppHeaderBand(TComponent* aOwner);

    QString GetUserName() const override { return QStringLiteral("Header"); }
    QString GetRank() override;
    TppPrintConditions GetPrintCondition() override { return {pppcStartOfPage}; }
    bool RequiresDataSync() override { return true; }
    TppBandType GetBandType() const override { return btHeader; }
};

class TppFooterBand : public TppPageBand {
    VELMIRA_CLASS(TppFooterBand, TppPageBand)

public:
    explicit TppFooterBand(TComponent* aOwner);

    QString GetUserName() const override { return QStringLiteral("Footer"); }
    QString GetRank() override;
    TppPrintConditions GetPrintCondition() override { return {pppcEndOfPage}; }
    TppBandType GetBandType() const override { return btFooter; }
    // Always static.
    void SetPrintHeight(TppPrintHeightType) override {}
    void CalcPrintPosition() override;
};

class TppPageSummaryBand : public TppPageBand {
    VELMIRA_CLASS(TppPageSummaryBand, TppPageBand)

public:
    explicit TppPageSummaryBand(TComponent* aOwner);

    bool GetAlignToBottom() const { return FAlignToBottom; }
    void SetAlignToBottom(bool aValue);

    QString GetUserName() const override { return QStringLiteral("PageSummary"); }
    QString GetDescription() override { return QStringLiteral("PageSummary"); }
    QString GetRank() override;
    // Names two occasions where the footer names one. On the last page the end of the report and
    // the end of the page come together, so code that decides about printing must not treat the
    // two as separate pages.
    TppPrintConditions GetPrintCondition() override { return {pppcEndOfReport, pppcEndOfPage}; }
    TppBandType GetBandType() const override { return btPageSummary; }
    // Drops the value without any message, as the footer and the column footer do; the band keeps
    // the height type it has. For access by name the same rule is expressed in TraTppPageBandRTTI.
    void SetPrintHeight(TppPrintHeightType) override {}
    void BeginGeneration() override;
    void CalcPrintPosition() override;
    void DoAfterPrint() override;
    void PageStart() override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;

private:
    bool FAlignToBottom = false;
    bool FPageSummarized = false;
};

class TppReportBand : public TppBasicBand {
    VELMIRA_CLASS(TppReportBand, TppBasicBand)

public:
    explicit TppReportBand(TComponent* aOwner);

    bool GetNewPage() const { return FNewPage; }
    void SetNewPage(bool aValue);
    // Run-time state, unlike NewPage, which is a setting. The group header keeps a flag of the
    // same name for itself, since it does not derive from this class.
    bool GetAlreadyPageBreak() const override { return FAlreadyPageBreak; }
    void SetAlreadyPageBreak(bool aValue) override { FAlreadyPageBreak = aValue; }

    bool IsColumnar() const override { return false; }
    void Init() override;

protected:
    // An override should let the base write its fields first and place its own behind them.
    // ReadRecordFields must follow the same order, otherwise a flag is read from bytes that belong
    // to a position.
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;

private:
    bool FAlreadyPageBreak = false;
    bool FNewPage = false;
};

class TppTitleBand : public TppReportBand {
    VELMIRA_CLASS(TppTitleBand, TppReportBand)

public:
    explicit TppTitleBand(TComponent* aOwner);

    QString GetUserName() const override { return QStringLiteral("Title"); }
    QString GetRank() override;
    TppPrintConditions GetPrintCondition() override { return {pppcStartOfReport}; }
    bool RequiresDataSync() override { return true; }
    TppBandType GetBandType() const override { return btTitle; }
    void BeginGeneration() override;
    void EndGeneration() override;
};

class TppSummaryBand : public TppReportBand {
    VELMIRA_CLASS(TppSummaryBand, TppReportBand)

public:
    explicit TppSummaryBand(TComponent* aOwner);

    // Page summary, summary and column footer each hold this setting in a field of their own,
    // because they have no common base that could carry it. A true value is a wish only;
    // ppAlignToBottomAllowed tells whether the band's report permits it.
    bool GetAlignToBottom() const { return FAlignToBottom; }
    void SetAlignToBottom(bool aValue);

    QString GetUserName() const override { return QStringLiteral("Summary"); }
    QString GetRank() override;
    TppPrintConditions GetPrintCondition() override { return {pppcEndOfReport}; }
    TppBandType GetBandType() const override { return btSummary; }
    void FinishPage() override;
    void BeginGeneration() override;
    void CalcPrintPosition() override;
    void DoAfterPrint() override;

private:
    bool FAlignToBottom = false;
};

// Whether aligning to the bottom is allowed: not for a band of a child
// report printed as a child or fixed subreport.
bool ppAlignToBottomAllowed(TppBand* aBand);

// ---------------------------------------------------------------------------
// Detail band

// The operations the detail band hands to its band engine; the engine's
// unit derives the vertical and horizontal engines and installs their
// classes at start-up (ppSetBandEngineClasses).
struct TppBandEngineEvents {
    TNotifyEvent BeforePrint;
    TNotifyEvent AfterPrint;
    TNotifyEvent BeforeGenerate;
    TNotifyEvent AfterGenerate;
    TNotifyEvent AfterGenerateLastEvent;
    // Empty until assigned. Calling an empty std::function throws std::bad_function_call, so an
    // engine has to test it before the call.
    std::function<void(TppPage* aPage)> OnCreateDrawCommand;
};

// Lets the detail band work without knowing the engine classes. Their unit can include this header
// and derive from the interface, while nothing here depends on that unit, which keeps the two from
// including each other.
class IppBandEngine {
public:
    virtual ~IppBandEngine() = default;

    virtual void SetBand(TppCustomBand* aBand) = 0;
    virtual void Init() = 0;
    virtual void Generate() = 0;
    virtual void FinishPage() = 0;
    // Returns a reference, so the engine must keep the record as a member that lives as long as
    // the engine. The detail band's accessors read and write this very object, and a copy would
    // separate the two.
    virtual TppBandGenerationState& GetGenerationState() = 0;
    virtual int32_t GetBandsPerRecordCount() const = 0;
    virtual void SetBandsPerRecordCount(int32_t aValue) = 0;
    virtual void SetEvents(const TppBandEngineEvents& aEvents) = 0;
    // The steps of the band's generation the engine takes over; it reaches
    // the band's own steps by qualified calls.
    virtual void BeginGeneration() = 0;
    // These steps need qualified calls for the way back to the band. An ordinary virtual call
    // would enter the detail band's override, which hands the step to the engine again, and the
    // two would call each other without end.
    virtual void EndGeneration() = 0;
    virtual void BeforePrint() = 0;
    virtual void BeforeGenerate() = 0;
    virtual void AfterGenerate() = 0;
    virtual void AfterPrint() = 0;
    virtual void CalcPrintPosition() = 0;
    virtual void ApplyPrintPosition() = 0;
    virtual void UpdateSpaceUsed() = 0;
};

// The engine classes (communicators implementing IppBandEngine) detail
// bands create: top to bottom and left to right.
void ppSetBandEngineClasses(TClass aVerticalEngine, TClass aHorizontalEngine);

class TppDetailBand : public TppBasicBand {
    VELMIRA_CLASS(TppDetailBand, TppBasicBand)

public:
    explicit TppDetailBand(TComponent* aOwner);
    ~TppDetailBand() override;
    // Within a C++ destructor a virtual call reaches no further than the class being destroyed.
    // Cleanup that relies on this class's overrides therefore belongs here, ahead of the
    // destructors. The group header and group footer follow the same pattern.
    void BeforeDestruction() override;

    virtual void DoOnAfterGenerateLastDetail();

    int32_t GetBandsPerRecord() const { return FBandsPerRecord; }
    void SetBandsPerRecord(int32_t aValue);
    // Not the same as GetBandsPerRecord, which returns the stored setting. The interface gives the
    // engine a count of its own with a separate setter, so the two numbers should not be used
    // interchangeably.
    int32_t GetBandsPerRecordCount() const;
    bool GetColumnBalancing() const { return FColumnBalancing; }
    void SetColumnBalancing(bool aValue);
    TppColumnTraversalType GetColumnTraversal() const { return FColumnTraversal; }
    void SetColumnTraversal(TppColumnTraversalType aValue);
    TppDataPipeline* GetDataPipeline() const { return FDataPipeline; }
    void SetDataPipeline(TppDataPipeline* aValue);
    const QString& GetDataSource() const { return FDataSource; }
    // A second name for the object GetBackground returns, not a third background: a change made
    // through either getter shows in both.
    TppBandBackgroundSettings* GetBackground1() const { return GetBackground(); }
    void SetBackground1(TppBandBackgroundSettings* aValue);
    // The engine of the current run; none before the first Init.
    TComponent* GetBandEngine() const { return FBandEngine.get(); }

    QString GetUserName() const override { return QStringLiteral("Detail"); }
    QString GetRank() override;
    TppPrintConditions GetPrintCondition() override { return {pppcOnTraversal}; }
    TppPrintTimesType DefaultPrintTimes() const override { return ptRepeat; }
    TppBandType GetBandType() const override { return btDetail; }
    bool IsDataAware() const override { return true; }
    TppDataPipeline* GetADataPipeline() const override;
    // With an engine this is the engine's record, without one the stand-by record FNoEngineState.
    // A SetCount(3) made before the first Init therefore does not reach the engine: once Init has
    // brought one, GetCount reads that engine's own value.
    TppBandGenerationState& State() override;
    std::unique_ptr<TppDrawShape> CreateBackgroundDrawCommand() override;
    void SetPrintHeight(TppPrintHeightType aValue) override;
    void Init() override;
    void Generate() override;
    void FinishPage() override;
    void BeginGeneration() override;
    void EndGeneration() override;
    void DoBeforePrint() override;
    void DoBeforeGenerate() override;
    void DoAfterGenerate() override;
    void DoAfterPrint() override;
    void CalcPrintPosition() override;
    void CheckPrintPosition() override;
    void UpdateSpaceUsed() override;
    // Replaces the whole method instead of adding record fields, because the detail band's
    // generation state is kept by its engine and not in the base class's record.
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void DefineProperties(TFiler* aFiler) override;
    void ResolvePipelineReferences(TppDataPipelineList* aPipelineList) override;
    void FixupPipelineReferences(TppDataPipeline* aDataPipeline, const QString& aOldUserName) override;
    // Definitions older than version 3000 spaced the rows by the report's
    // row spacing; it becomes the band's bottom offset.
    void Convert(int32_t aVersionNo) override;

    TNotifyEvent AfterGenerateLastDetail;

private:
    void Release();
    IppBandEngine* Engine() const { return FEngine; }
    void SetBandEngine(TComponent* aEngine);
    void RebindComponents(TppDataPipeline* aOld, TppDataPipeline* aNew);

    // Owns the engine; FEngine is a second pointer to the same object, seen through an interface
    // that is not related to TComponent. Both have to change together, which is the task of
    // SetBandEngine: resetting this one alone would leave FEngine pointing to a destroyed object.
    std::unique_ptr<TComponent> FBandEngine;
    IppBandEngine* FEngine = nullptr; // FBandEngine as an engine
    int32_t FBandsPerRecord = 1;
    bool FColumnBalancing = false;
    TppColumnTraversalType FColumnTraversal = ctTopToBottom;
    // Not owned, and not cleared by itself when the pipeline is destroyed. The name below is a
    // separate field, so a method that changes the pointer has to consider the name as well.
    TppDataPipeline* FDataPipeline = nullptr;
    QString FDataPipelineName;
    QString FDataSource;
    // Answers reads without an engine; writes into it are lost.
    TppBandGenerationState FNoEngineState;
    bool FReleased = false;
};

// ---------------------------------------------------------------------------
// Group bands

class TppGroupBand : public TppCustomBand {
    VELMIRA_CLASS(TppGroupBand, TppCustomBand)

public:
    explicit TppGroupBand(TComponent* aOwner);

    virtual void SetGroup(TppGroup* aGroup);

    TppGroup* GetGroup() const override { return FGroup; }
    bool GetGeneration() const override { return FGeneration; }
    void SetGeneration(bool aValue) override { FGeneration = aValue; }
    bool GetSaveGeneration() const { return FSaveGeneration; }
    void SetSaveGeneration(bool aValue) { FSaveGeneration = aValue; }

    // Declared for both group bands at once, so a change to the reaction affects header and footer
    // alike.
    void GroupChanged() override;
    QString GetDescription() override;
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* aValue) override;
    void PropertyChange() override;
    void Init() override;

protected:
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;
    // Joins the group as its header or footer (or leaves it).
    virtual void AttachToGroup(TppGroup* aGroup, bool aAttach) = 0;
    // Refers to the group without owning it. Since AttachToGroup is pure virtual, changes of this
    // pointer have to be matched by a call that reaches the header's or footer's version, or band
    // and group disagree about their connection.
    TppGroup* FGroup = nullptr;

private:
    bool FGeneration = false;
    bool FSaveGeneration = false;
};

class TppGroupHeaderBand : public TppGroupBand {
    VELMIRA_CLASS(TppGroupHeaderBand, TppGroupBand)

public:
    explicit TppGroupHeaderBand(TComponent* aOwner);
    ~TppGroupHeaderBand() override;
    void BeforeDestruction() override;

    bool GetAlreadyPageBreak() const override { return FAlreadyPageBreak; }
    void SetAlreadyPageBreak(bool aValue) override { FAlreadyPageBreak = aValue; }
    // Has no public setter, unlike the page break flag above, so outside code can ask whether the
    // column break was made but cannot change it.
    bool GetAlreadyColumnBreak() const { return FAlreadyColumnBreak; }

    QString GetRank() override;
    // The other bands return a fixed condition inline; this one is worked out in its body, so
    // callers should ask each time and not assume a constant answer.
    TppPrintConditions GetPrintCondition() override;
    TppBandType GetBandType() const override { return btGroupHeader; }
    void Init() override;
    void BeginGeneration() override;
    void DoBeforePrint() override;
    void DoBeforeGenerate() override;
    void DoAfterPrint() override;
    void PageStart() override;

protected:
    // Third level of the record: the fields of TppCustomBand come first, then those of
    // TppGroupBand, then these. Lengthening either lower level moves the offsets used here.
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;
    // Once the destructor of TppGroupBand runs, this override can no longer be reached. Leaving
    // the group must therefore be finished by this class, at the latest in its own destructor.
    void AttachToGroup(TppGroup* aGroup, bool aAttach) override;

private:
    bool PrintsOnThisCall();
    void BreakDecisions();
    void StartNewFile();
    TppBand* ReportBand(TppBandType aBandType) const;

    bool FAlreadyColumnBreak = false;
    bool FAlreadyPageBreak = false;
    // These three flags concern other bands of the report, not the visibility of this header.
    bool FPageFooterVisible = false;
    bool FPageHeaderVisible = false;
    bool FPageStyleVisible = false;
};

class TppGroupFooterBand : public TppGroupBand {
    VELMIRA_CLASS(TppGroupFooterBand, TppGroupBand)

public:
    explicit TppGroupFooterBand(TComponent* aOwner);
    ~TppGroupFooterBand() override;
    void BeforeDestruction() override;

    bool GetHideWhenOneDetail() const { return FHideWhenOneDetail; }
    void SetHideWhenOneDetail(bool aValue);

    QString GetRank() override;
    TppPrintConditions GetPrintCondition() override { return {pppcEndOfGroup}; }
    TppBandType GetBandType() const override { return btGroupFooter; }
    void BeginGeneration() override;
    void DoBeforeGenerate() override;
    void DoBeforePrint() override;
    void DoAfterPrint() override;
    void EndGeneration() override;

protected:
    // The counterpart of the header's version. The group has to learn which of its two bands joins
    // or leaves, and only the concrete class knows that.
    void AttachToGroup(TppGroup* aGroup, bool aAttach) override;

private:
    bool FHideWhenOneDetail = false;
};

// ---------------------------------------------------------------------------
// Column bands and page style

class TppColumnHeaderBand : public TppBasicBand {
    VELMIRA_CLASS(TppColumnHeaderBand, TppBasicBand)

public:
    explicit TppColumnHeaderBand(TComponent* aOwner);

    QString GetUserName() const override { return QStringLiteral("ColumnHeader"); }
    QString GetRank() override;
    TppPrintConditions GetPrintCondition() override { return {pppcStartOfColumn}; }
    bool RequiresDataSync() override { return true; }
    TppBandType GetBandType() const override { return btColumnHeader; }
};

class TppColumnFooterBand : public TppBasicBand {
    VELMIRA_CLASS(TppColumnFooterBand, TppBasicBand)

public:
    explicit TppColumnFooterBand(TComponent* aOwner);

    bool GetAlignToBottom() const { return FAlignToBottom; }
    void SetAlignToBottom(bool aValue);

    QString GetUserName() const override { return QStringLiteral("ColumnFooter"); }
    QString GetRank() override;
    TppPrintConditions GetPrintCondition() override { return {pppcEndOfColumn}; }
    TppBandType GetBandType() const override { return btColumnFooter; }
    void SetPrintHeight(TppPrintHeightType) override {}
    void CalcPrintPosition() override;
    // Never fires AfterGenerate.
    void DoAfterGenerate() override;
    // As in the detail band, an override for definitions from older versions; the inherited
    // conversion runs only if the override calls it.
    void Convert(int32_t aVersionNo) override;

private:
    bool FAlignToBottom = false;
};

class TppPageStyle : public TppBasicBand {
    VELMIRA_CLASS(TppPageStyle, TppBasicBand)

public:
    explicit TppPageStyle(TComponent* aOwner);
    ~TppPageStyle() override;

    // Whether the page style prints on the main report's current page.
    bool IsActive();

    // Start page, end page, single page and page list exist side by side, and PageSetting chooses
    // among the ways to select pages. Storing a number does not change PageSetting, so a value of
    // 5 in SinglePage has no say while the setting is psAll.
    int32_t GetEndPage() const { return FEndPage; }
    void SetEndPage(int32_t aValue);
    int32_t GetStartPage() const { return FStartPage; }
    void SetStartPage(int32_t aValue);
    int32_t GetSinglePage() const { return FSinglePage; }
    void SetSinglePage(int32_t aValue);
    TppPageSettingType GetPageSetting() const { return FPageSetting; }
    void SetPageSetting(TppPageSettingType aValue);
    // The list stays the property of the page style; the caller may work with it but must not
    // delete it. Being non-const and defined out of line, this getter should not be taken for a
    // plain field read.
    TStrings* GetPageList();
    void SetPageList(TStrings* aValue);
    bool GetUsePageSpace() const { return FUsePageSpace; }
    void SetUsePageSpace(bool aValue);
    const QString& GetValidPages() const { return FValidPages; }
    void SetValidPages(const QString& aValue);

    QString GetUserName() const override { return QStringLiteral("PageStyle"); }
    QString GetRank() override;
    TppPrintConditions GetPrintCondition() override { return {pppcStartOfPage}; }
    bool RequiresDataSync() override { return true; }
    bool IsDataAware() const override { return true; }
    bool IsColumnar() const override { return false; }
    TppBandType GetBandType() const override { return btPageStyle; }
    // Answers from the page style's own field. There is no public setter for it here, in contrast
    // to the detail band.
    TppDataPipeline* GetADataPipeline() const override { return FDataPipeline; }
    void SetReport(TppCustomReport* aValue) override;
    void Init() override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void DoBeforePrint() override;
    void CalcPrintPosition() override;
    void UpdateSpaceUsed() override;
    void DoAfterPrint() override;

private:
    // Stores a page number setting unless the report prints.
    void StoreSetting(int32_t& aField, int32_t aValue);

    TppDataPipeline* FDataPipeline = nullptr;
    int32_t FEndPage = 0;
    std::unique_ptr<TStrings> FPageList;
    TppPageSettingType FPageSetting = psAll;
    // Separate from the PrintPosRect in the generation state: setting one leaves the other
    // unchanged, so a value kept here survives a new print position.
    TppRect FSavePrintPos;
    int32_t FSinglePage = 0;
    int32_t FStartPage = 0;
    bool FTraverseData = false;
    bool FUsePageSpace = true;
    QString FValidPages;
};

// ---------------------------------------------------------------------------
// Adapters

class TraTppCustomBandRTTI : public TraNamedRTTI<TraTppBandRTTI, TppCustomBand> {
    VELMIRA_CLASS(TraTppCustomBandRTTI, TraTppBandRTTI)

public:
    TraTppCustomBandRTTI();

    // Receives the list by reference and hands back nothing else. An override that omits the
    // inherited call leaves out the properties its base adapters contribute.
    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    // Ownership of the list passes to the caller. An empty pointer has to be expected for a name
    // that is not known.
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
};

// "PrintHeight" read-only: the page bands' and the column footer's.
class TraTppPageBandRTTI : public TraTppCustomBandRTTI {
    VELMIRA_CLASS(TraTppPageBandRTTI, TraTppCustomBandRTTI)

public:
    TraTppPageBandRTTI() = default;

    TClass RefClass() const override;
    // The read-only rule takes two overrides that must agree: this one describes the property,
    // SetPropValue decides what happens on an attempt to write it. Changing only one would make
    // the description contradict the behaviour.
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool SetPropValue(TObject* aObject, const QString& aPropName, const TraValue& aValue) const override;
};

class TraTppFooterBandRTTI : public TraTppPageBandRTTI {
    VELMIRA_CLASS(TraTppFooterBandRTTI, TraTppPageBandRTTI)

public:
    TraTppFooterBandRTTI() = default;

    TClass RefClass() const override;
};

// Derives from the page band adapter to share the PrintHeight rule, although TppColumnFooterBand
// is no TppPageBand. Code in the shared adapter must therefore not cast its object to TppPageBand.
class TraTppColumnFooterBandRTTI : public TraTppPageBandRTTI {
    VELMIRA_CLASS(TraTppColumnFooterBandRTTI, TraTppPageBandRTTI)

public:
    TraTppColumnFooterBandRTTI() = default;

    TClass RefClass() const override;
};

// The first template argument is the adapter to build on, the second the band class described.
// TppBasicBand has no adapter here, so the chain leads straight to the one for TppCustomBand.
class TraTppReportBandRTTI : public TraNamedRTTI<TraTppCustomBandRTTI, TppReportBand> {
    VELMIRA_CLASS(TraTppReportBandRTTI, TraTppCustomBandRTTI)

public:
    TraTppReportBandRTTI();

    TClass RefClass() const override;
};

class TraTppDetailBandRTTI : public TraNamedRTTI<TraTppCustomBandRTTI, TppDetailBand> {
    VELMIRA_CLASS(TraTppDetailBandRTTI, TraTppCustomBandRTTI)

public:
    TraTppDetailBandRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

class TraTppGroupBandRTTI : public TraNamedRTTI<TraTppCustomBandRTTI, TppGroupBand> {
    VELMIRA_CLASS(TraTppGroupBandRTTI, TraTppCustomBandRTTI)

public:
    TraTppGroupBandRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

// Builds on the group adapter, as the band class builds on TppGroupBand, so properties described
// for groups need no repetition here.
class TraTppGroupHeaderBandRTTI : public TraNamedRTTI<TraTppGroupBandRTTI, TppGroupHeaderBand> {
    VELMIRA_CLASS(TraTppGroupHeaderBandRTTI, TraTppGroupBandRTTI)

public:
    TraTppGroupHeaderBandRTTI();

    TClass RefClass() const override;
};

// An ordinary function, not a static initializer, so its caller decides when registration takes
// place.
void RegisterBandClasses();
