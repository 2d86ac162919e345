#pragma once
// Stretchables: components whose printed height follows their content and
// may run past the page. TppStretchable gives what memos, rich texts,
// regions and subreports share: stretching down to the page bottom (never
// below the minimum height), overflow onto the next page, shift chains (an
// object placed directly below the printed bottom of another, however far
// that one stretched; the chain head generates the whole chain), the bottom
// offset and the stop position. TppStretchableContainer holds children and
// generates them in the band's four lists (statics, stretchables,
// stretchers, shifters); it can keep itself together on one page.
//
// The helpers at the top are shared with the band, which generates its own
// components the same way: the object lists, the print queue and what a
// component reads from the band or container it hangs in.

#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppRTTINames.h"
#include "report/model/ppClass.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TBrush;
class TPen;
class TppCustomBand;
class TppStretchable;
class TppStretchableContainer;

// ---------------------------------------------------------------------------
// Object lists and print queue

// The generation lists of a band or container, keyed 1 (statics),
// 2 (stretchables), 3 (stretchers) and 4 (shifters); a list exists only
// with a member, and the lists stay in key order.
enum : int32_t { ppolNone = 0, ppolStatics = 1, ppolStretchables = 2, ppolStretchers = 3, ppolShifters = 4 };

struct TppGenerationList {
    int32_t Key = ppolNone;
    std::vector<TppComponent*> Objects;
};
using TppGenerationLists = std::vector<TppGenerationList>;

// The list a component of a band or container belongs in: chain members
// (they hang on their target) go nowhere.
int32_t ppObjectListKey(TppComponent* aComponent);
// Appends the component to the list of the key, making the list when it is
// the first, in key order.
void ppAddToObjectList(TppGenerationLists& aLists, int32_t aKey, TppComponent* aComponent);
// The index of the list of the key; -1 when it has no member.
int32_t ppIndexOfObjectList(const TppGenerationLists& aLists, int32_t aKey);

// The components that used space in one generation, printed in stacking
// order: the key is the stacking place eight characters wide, so that the
// text order is the number order.
class TppPrintQueue {
public:
    void Add(TppComponent* aComponent);
    void Clear() { FItems.clear(); }
    bool Empty() const { return FItems.empty(); }
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    const QString& GetKey(int32_t aIndex) const { return FItems.at(static_cast<std::size_t>(aIndex)).first; }
    TppComponent* GetComponent(int32_t aIndex) const { return FItems.at(static_cast<std::size_t>(aIndex)).second; }
    // Sorted by key, each queued component prints, then the report's
    // messages are processed.
    void Print(TppPage* aPage);
    void Remove(TppComponent* aComponent);

private:
    std::vector<std::pair<QString, TppComponent*>> FItems;
};

// What a component reads from its parent while it places itself: the band
// it lies in, or the container that holds it.
struct TppParentPlacement {
    bool Found = false;
    int32_t Left = 0;        // the band's left edge on the page
    int32_t Current = 0;     // the parent's current position
    int32_t Bottom = 0;      // the parent's page bottom
    bool Partial = false;    // the parent continues from a previous page
    int32_t Adjustment = 0;  // how far the parent's layout moves up then
    int32_t Top = 0;         // the component's designed top on the page
    int32_t Minimum = 0;     // the parent's top on the page
    TppStretchable* Reference = nullptr;  // the lowest stretched object
    int32_t Growth = 0;      // how far the parent grew past its design
    bool OverFlow = false;   // the parent overflows
    bool Dynamic = false;    // the parent's height follows its content
};
TppParentPlacement ppGetParentPlacement(TppComponent* aComponent);

// ---------------------------------------------------------------------------
// TppStretchable

class TppStretchable : public TppComponent {
    VELMIRA_CLASS(TppStretchable, TppComponent)

public:
    // 185 x 89 screen pixels, not stretching, 12 bytes per page.
    explicit TppStretchable(TComponent* aOwner);

    TppStretchable* AsStretchable() override { return this; }

    virtual int32_t CalcLeft();
    virtual void CalcPrintPosRect();
    // The top on the page; sets CurrentPosition and PageBottom.
    virtual int32_t CalcCurrentPosition();
    // Descendants measure their content here: SpaceUsed (without the bottom
    // offset), OverFlow and their continuation state.
    virtual void CalcSpaceUsed() {}
    virtual void SetShiftRelativeTo(TppStretchable* aValue);
    virtual void SetStretch(bool aValue);
    virtual void AddShifter(TppStretchable* aShifter);
    virtual void RemoveShifter(TppStretchable* aShifter);

    // A stop position, or stretching inside a dynamic band (directly or in
    // a stretching container).
    bool CanStretch();
    // The designed top of the chain's head.
    int32_t GetChainTop();
    // Whether the keep-together attempt can help: something precedes the
    // object on the page.
    bool CanKeepTogether();

    bool GetStretch() const { return FStretch; }
    // A target that is no longer among the band's components is dropped.
    TppStretchable* GetShiftRelativeTo();
    int32_t GetShifterCount() const { return static_cast<int32_t>(FShifters.size()); }
    TppStretchable* GetShifter(int32_t aIndex) const { return FShifters.at(static_cast<std::size_t>(aIndex)); }
    bool GetKeepTogether() const { return FKeepTogether; }
    void SetKeepTogether(bool aValue);
    bool GetKeptTogether() const { return FKeptTogether; }
    void SetKeptTogether(bool aValue) { FKeptTogether = aValue; }
    int32_t GetmmBottomOffset() const { return FBottomOffset; }
    int32_t GetmmOverFlowOffset() const { return FOverFlowOffset; }
    int32_t GetmmStopPosition() const { return FStopPosition; }
    int32_t GetmmMinHeight() const { return FMinHeight; }
    void SetmmMinHeight(int32_t aValue);
    // In Units, on the vertical axis.
    float GetBottomOffset() const;
    void SetBottomOffset(float aValue);
    float GetOverFlowOffset() const;
    void SetOverFlowOffset(float aValue);
    float GetStopPosition() const;
    void SetStopPosition(float aValue);
    float GetMinHeight() const;
    void SetMinHeight(float aValue);

    int32_t GetCurrentPosition() const { return FCurrentPosition; }
    void SetCurrentPosition(int32_t aValue) { FCurrentPosition = aValue; }
    int32_t GetPageBottom() const { return FPageBottom; }
    void SetPageBottom(int32_t aValue) { FPageBottom = aValue; }
    int32_t GetPartialAdjustment() const { return FPartialAdjustment; }
    void SetPartialAdjustment(int32_t aValue) { FPartialAdjustment = aValue; }
    bool GetPartialGeneration() const { return FPartialGeneration; }
    void SetPartialGeneration(bool aValue) { FPartialGeneration = aValue; }
    bool GetAllObjectsPrinted() const { return FAllObjectsPrinted; }
    bool GetDrawShifter() const { return FDrawShifter; }
    int32_t GetObjectIndex() const { return FObjectIndex; }
    const TppPrintQueue& GetPrintQueue() const { return FPrintQueue; }

    void SetReprintOnOverFlow(bool aValue) override;
    void SetShiftWithParent(bool aValue) override;
    void SetStretchWithParent(bool aValue) override;
    void SetAnchors(const TppAnchors& aValue) override;
    void SetRegion(TppComponent* aValue) override;
    void SetUserName(const QString& aValue) override;
    QString GetDescription() override;
    void DefineProperties(TFiler* aFiler) override;
    void Init() override;
    void BeforePrint() override;
    void Generate() override;
    void Print(TppPage* aPage) override;
    void AfterPrint() override;
    void SaveToCache(int32_t aCachePageNo) override;
    void RestoreFromCache(int32_t aCachePageNo) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;

protected:
    void BoundsChanged() override;
    // The fields of the per-page record; descendants with a longer record
    // add theirs behind (the buffer is CacheRecordSize long).
    virtual void WriteRecordFields(uint8_t* aRecord);
    virtual void ReadRecordFields(const uint8_t* aRecord);
    // Whether the band or container above is in overflow.
    bool ParentOverFlow();
    // Records the first child or shifter that did not complete.
    void SaveUnfinished(TppComponent* aComponent, int32_t aIndex, int32_t aAdjustmentTop);
    void SetDrawShifter(bool aValue) { FDrawShifter = aValue; }
    void SetObjectIndex(int32_t aValue) { FObjectIndex = aValue; }
    void SetAllObjectsPrinted(bool aValue) { FAllObjectsPrinted = aValue; }
    bool GetObjectSaved() const { return FObjectSaved; }
    bool GetObjectOverFlow() const { return FObjectOverFlow; }
    TppPrintQueue& PrintQueue() { return FPrintQueue; }
    // The switches that exclude chains and stretching, without the
    // exclusions this class adds.
    void ClearParentFollowing();
    // The stop position a generation sets for itself: no change notices.
    void SetmmStopPosition(int32_t aValue) { FStopPosition = aValue; }
    // Stretching a generation switches on for itself: the anchors, the
    // other stretch switches and the band's print height stay as they are.
    void SetStretchForGeneration() { FStretch = true; }

private:
    void GenerateShifters();
    int32_t ToVertical(float aValue) const;
    void StoreVertical(int32_t& aField, int32_t aValue);
    float FromVertical(int32_t aValue) const;

    int32_t FBottomOffset = 0;
    bool FKeepTogether = false;
    bool FKeptTogether = false;
    int32_t FOverFlowOffset = 0;
    std::vector<TppStretchable*> FShifters;
    TppStretchable* FShiftRelativeTo = nullptr;
    int32_t FStopPosition = 0;
    bool FStretch = false;
    int32_t FMinHeight = 0;
    bool FAllObjectsPrinted = true;
    int32_t FCurrentPosition = 0;
    bool FDrawShifter = false;
    int32_t FObjectIndex = 0;
    bool FObjectOverFlow = false;
    bool FObjectSaved = false;
    int32_t FPageBottom = 0;
    int32_t FPartialAdjustment = 0;
    bool FPartialGeneration = false;
    TppPrintQueue FPrintQueue;
};

// ---------------------------------------------------------------------------
// TppStretchableContainer

class TppStretchableContainer : public TppStretchable, public IppContainer {
    VELMIRA_CLASS(TppStretchableContainer, TppStretchable)

public:
    // A clear-outlined rectangle drawn as a TppDrawShape, 20 bytes per page.
    explicit TppStretchableContainer(TComponent* aOwner);
    ~TppStretchableContainer() override;
    void BeforeDestruction() override;

    virtual void SetBrush(TBrush* aValue);
    virtual void SetPen(TPen* aValue);
    virtual void PenBrushChanged();
    virtual void UpdateChildBounds();
    virtual void BuildObjectLists();
    virtual void GenerateObjectLists(int32_t aListIndex, int32_t aObjectIndex);
    TppRect GetmmContainerRect() const override;
    virtual void GenerateObjectList(const TppGenerationList& aList, int32_t aIndex);
    virtual void AddObject(TObject* aObject);
    virtual void AlignChild(TppComponent*) {}
    // The part of the container at a screen point: a child component, or
    // another relative of the container's (a grid's column); none here.
    virtual TppRelative* GetObjectAtPos(int32_t, int32_t) { return nullptr; }
    bool IsValidChildType(TppComponent* aComponent) override;

    // Its former index; -1 for anything but a child component.
    int32_t RemoveObject(TObject* aObject);
    TppComponent* GetObject(int32_t aIndex) const;
    int32_t FindObject(const TppComponent* aComponent) const;
    int32_t GetObjectCount() const { return GetChildCount(); }
    void MoveObject(int32_t aCurIndex, int32_t aNewIndex) override;
    // Depth first through nested containers, without regard to case.
    TppComponent* FindUserObjectInContainer(const QString& aUserName) const;

    TBrush* GetBrush() const { return FBrush.get(); }
    TPen* GetPen() const { return FPen.get(); }
    TShapeType GetShapeType() const { return FShapeType; }
    void SetShapeType(TShapeType aValue) { FShapeType = aValue; }
    TppStretchable* GetMaxStretchable() const { return FMaxStretchable; }
    const TppSizeRect& GetPrevRect() const override { return FPrevRect; }
    void SetPrevRect(const TppSizeRect& aValue) { FPrevRect = aValue; }
    const TppGenerationLists& GetObjectLists() const { return FObjectLists; }
    int32_t GetObjectListIndex() const { return FObjectListIndex; }

    void AddChild(TppRelative* aChild) override;
    int32_t RemoveChild(TppRelative* aChild) override;
    void SetIndex(int32_t aValue) override;
    int32_t GetIndex() const override;
    void SetBand(TppBand* aValue) override;
    void SetDesignLayer(TppCommunicator* aValue) override;
    void SetRegion(TppComponent* aValue) override;
    void SetTransparent(bool aValue) override;
    bool HasFont() const override { return false; }
    void CalcSpaceUsed() override;
    void PropertiesToDrawCommand(TppDrawCommand* aDrawCommand) override;
    void PrepareReprint() override;
    void Init() override;
    void BeforePrint() override;
    void FreeCache(int32_t aCachePageNo) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void Loaded() override;

    void GetBackgroundColor(TColor& aColor, bool& aIsClear) const override;
    void SetBackgroundColor(TColor aColor, bool aIsClear) override;
    void GetForegroundColor(TColor& aColor, bool& aIsClear) const override;
    void SetForegroundColor(TColor aColor, bool aIsClear) override;
    void SetPenWidth(int32_t aValue) override;

protected:
    void BoundsChanged() override;
    void WriteRecordFields(uint8_t* aRecord) override;
    void ReadRecordFields(const uint8_t* aRecord) override;

private:
    void Release();
    void ForEachChild(const std::function<void(TppComponent*)>& aProc) const;
    void SaveChildState();
    void RestoreChildState();
    void MarkChildrenToRedo();
    void TrackStretch(TppComponent* aChild, int32_t& aPosition, int32_t& aLowest);

    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TppCacheManager> FCacheManager;
    TppStretchable* FMaxStretchable = nullptr;
    TppGenerationLists FObjectLists;
    std::unique_ptr<TPen> FPen;
    TppSizeRect FPrevRect;
    TShapeType FShapeType = stRectangle;
    int32_t FObjectListIndex = 0;
    bool FObjectListSaved = false;
    int32_t FPageCommandCount = -1;
    bool FReleased = false;
};

// The adapters of the stretchable and the container.
class TraTppStretchableRTTI : public TraNamedRTTI<TraTppComponentRTTI, TppStretchable> {
    VELMIRA_CLASS(TraTppStretchableRTTI, TraTppComponentRTTI)

public:
    TraTppStretchableRTTI();

    TClass RefClass() const override;
};

class TraTppStretchableContainerRTTI : public TraNamedRTTI<TraTppStretchableRTTI, TppStretchableContainer> {
    VELMIRA_CLASS(TraTppStretchableContainerRTTI, TraTppStretchableRTTI)

public:
    TraTppStretchableContainerRTTI();

    TClass RefClass() const override;
    std::unique_ptr<TraParamList> GetParams(const QString& aMethodName) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

void RegisterStretchableClasses();
