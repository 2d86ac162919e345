#pragma once
// Data pipelines: the only way reports read records.
//
// TppDataPipeline turns a handful of primitives (open, close, first, last,
// move by n, beginning and end tests, bookmarks, field values) into the
// navigation reports need: ranges that begin and end at the first record,
// the last record, a remembered record or after a count; traversal in either
// direction with a traversal counter and a record number; a fixed list of
// bookmarks to visit instead of the data; master-detail linking; and the
// skipping of master records for which no detail has data.
//
// TppCustomDataPipeline adds the field objects (TppField) with their name and
// alias indexes, and the master-detail links (TppMasterFieldLink): a linked
// detail shows, for every master record, the run of its records whose keys
// compare equal to the master's. The run is found by comparing keys while
// moving, and the first and last record number of every run found is kept per
// master record (TppLinkRangeIndex), so a master record visited again jumps
// straight to its details.
//
// Bookmarks are integer handles given out by a pipeline, valid until freed;
// 0 means none.

#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppTypes.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TPicture;
class TStream;
class TppDataPipeline;
class TppCustomReport;
class TppDataPipelineList;
class TppField;
class TppFormDesigner;
class TppMasterFieldLink;
class TppMulticastEvent;
class TdaDataView;

// A bookmark handle; 0 is none.
using TppBookmark = intptr_t;
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TppOnGetFieldValueEvent = std::function<void(TObject* Sender, QString aFieldName, Variant& Value)>;

// ---------------------------------------------------------------------------
// Link ranges

// The detail records of one master record: -1 not yet known; both -99 when
// the master record has none.
class TppLinkRange {
public:
    int32_t BeginRecordNo = -1;
    int32_t EndRecordNo = -1;
};

// Link ranges by master record number. A master record is found through a
// hash of its number, so a long report finds its ranges in constant time.
class TppLinkRangeIndex {
public:
    static constexpr int32_t NoLinkedData = -99;

    // Index of the master record number; -1 when absent.
    int32_t GetPosition(int32_t aMasterRecNo) const;
    // Appends a range (-1, -1) for the number; its index.
    int32_t AddLinkRange(int32_t aMasterRecNo);
    // Null when absent.
    TppLinkRange* GetLinkRangeValue(int32_t aMasterRecNo);
    // True with the number when the range exists and the number is >= 0.
    bool GetBeginRecordNo(int32_t aMasterRecNo, int32_t& aRecordNo) const;
    bool GetEndRecordNo(int32_t aMasterRecNo, int32_t& aRecordNo) const;
    // Finds or appends the range, then stores the number when aMasterRecNo >= 0.
    void SetBeginRecordNo(int32_t aMasterRecNo, int32_t aRecordNo);
    void SetEndRecordNo(int32_t aMasterRecNo, int32_t aRecordNo);
    void SetNoLinkedData(int32_t aMasterRecNo);
    bool CheckNoLinkedData(int32_t aMasterRecNo) const;
    void ClearValues();
    int32_t GetCount() const { return static_cast<int32_t>(FLinkRanges.size()); }

private:
    TppLinkRange& FindOrAdd(int32_t aMasterRecNo);

    std::vector<TppLinkRange> FLinkRanges;
    // Master record number -> index of its range.
    QHash<int32_t, int32_t> FPositions;
};

// ---------------------------------------------------------------------------
// The abstract pipeline

// The pipeline's own version and its data's: the same pair, the same reads.
using TppReadVersion = std::pair<uint64_t, uint64_t>;

class TppDataPipeline : public TppRelative {
    VELMIRA_CLASS(TppDataPipeline, TppRelative)

public:
    explicit TppDataPipeline(TComponent* aOwner);
    // Fires mcFreeNotify with the pipeline, so holders of references drop them.
    ~TppDataPipeline() override;

    // ---- Navigation and state
    void Open();
    void Close();
    void First();
    void Last();
    void Next();
    void Prior();
    // Move without counting or events (look-ahead and skipping).
    void Skip();
    void SkipBack();
    // Whether the record is the last of the range; the position stays.
    bool IsLastRecord();
    bool GetBOF();
    bool GetEOF();
    void UpdateState();
    void IncludeState(const TppDataPipelineStates& aStates);
    void ExcludeState(const TppDataPipelineStates& aStates);
    const TppDataPipelineStates& GetState() const { return FState; }
    void DoOnTraversal();

    // ---- Bookmark list: while one exists, navigation visits exactly its
    // records in list order and ignores the range.
    void AddBookmark(TppBookmark aBookmark);
    void SetBookmark();
    void RemoveBookmark(TppBookmark aBookmark);
    // Releases every listed handle, then drops the list.
    void FreeBookmarks();
    // Drops the list without releasing the handles.
    void ClearBookmarkList();
    const std::vector<TppBookmark>* GetBookmarkList() const { return FBookmarks.get(); }

    // ---- Fields by alias
    // Null and empty values are replaced by the default of the field's type.
    Variant GetFieldValueForAlias(const QString& aFieldAlias);
    TppField* GetFieldObjectForAlias(const QString& aFieldAlias);
    // The field names, prefixed with the data set name and "." when it has one.
    void GetQualifiedFieldNames(TStringList& aFieldNameList);

    // When no master is set and a master name was read from a stream: the
    // list's pipeline of that component Name (none when absent).
    void ResolvePipelineReferences(TppDataPipelineList* aPipelineList);

    // ---- Properties
    bool GetActive() { return GetActiveState(); }
    // Whether the fields read the same while the version stays the same (no
    // handler takes part in reading them), and the version.
    virtual bool GetReadVersion(TppReadVersion& aVersion);
    // What the fields read may have changed: the field objects, the data.
    void AdvanceReadVersion() { ++FReadVersion; }
    uint64_t GetOwnReadVersion() const { return FReadVersion; }
    TppBookmark GetCurrentBookmark() const { return FCurrentBookmark; }
    void SetCurrentBookmark(TppBookmark aValue) { FCurrentBookmark = aValue; }
    bool GetDataTraversed() const { return FDataTraversed; }
    void SetDataTraversed(bool aValue) { FDataTraversed = aValue; }
    TppDataPipeline* GetMasterDataPipeline() const { return FMasterDataPipeline; }
    // Ignores the pipeline itself and a pipeline whose master chain holds
    // this one; clearing a master frees the links.
    void SetMasterDataPipeline(TppDataPipeline* aValue);
    const QString& GetMasterDataPipelineName() const { return FMasterDataPipelineName; }
    const QString& GetMasterFieldLinks() const { return FMasterFieldLinksPlaceHolder; }
    void SetMasterFieldLinks(const QString& aValue) { FMasterFieldLinksPlaceHolder = aValue; }
    int32_t GetMoveBy() const { return FMoveBy; }
    void SetMoveBy(int32_t aValue);
    TppRangeBeginType GetRangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(TppRangeBeginType aValue);
    TppRangeEndType GetRangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(TppRangeEndType aValue);
    int32_t GetRangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int32_t aValue);
    bool GetSkipWhenNoRecords() const { return FSkipWhenNoRecords; }
    void SetSkipWhenNoRecords(bool aValue);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool aValue) { FVisible = aValue; }
    int32_t GetTraversalCount() const { return FTraversalCount; }
    void SetTraversalCount(int32_t aValue) { FTraversalCount = aValue; }
    int32_t GetRecordNo() const { return FRecordNo; }
    // Ignored while the pipeline is linked and State holds ppdaLastRecord.
    void SetRecordNo(int32_t aValue);
    // Records in the range once its end was reached; -1 while unknown.
    int32_t GetRecordCount() const { return FRecordCount; }
    bool GetNoLinkedData() const { return FNoLinkedData; }
    bool GetLinkingEnabled() const { return FLinkingEnabled; }
    TppLinkRangeIndex* GetLinkRangeList() const { return FLinkRangeIndex.get(); }
    const QString& GetStreamedUserName() const { return FStreamedUserName; }
    // Created on first use.
    TppMulticastEvent* GetmcFreeNotify();
    TdaDataView* GetDataView() const;
    // Only a data view is taken; other values are ignored.
    void SetDataView(TComponent* aValue);
    TObject* GetSQL() { return DoGetSQL(); }
    int32_t GetFieldCount() { return DoGetFieldCount(); }
    int32_t GetLinkCount() { return DoGetLinkCount(); }
    TppField* GetCurrentField() { return DoGetCurrentField(); }
    // The pipelines that are detail of this one for the running report.
    const std::vector<TppDataPipeline*>* GetDetailPipelines() const { return FDetailPipelines.get(); }

    void SetUserName(const QString& aValue) override;
    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void EventNotify(TppCommunicator* aCommunicator, int32_t aEventID, TraParamList* aParams) override;
    bool HasDesignPosition() const override;
    void DefineProperties(TFiler* aFiler) override;
    void ReadState(TReader* aReader) override;

    // ---- Virtual operations
    virtual void FindDetailPipelines(const std::vector<TppDataPipeline*>& aPipelines);
    virtual bool CheckBOF() = 0;
    virtual bool CheckEOF() = 0;
    virtual void CloseDataSet() = 0;
    virtual bool GetActiveState() = 0;
    virtual TObject* DoGetSQL();
    virtual void DoAfterClose();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoBeforeOpen();
    virtual void GotoFirstRecord();
    virtual void GotoLastRecord();
    virtual void OpenDataSet() = 0;
    // The records actually moved (the sign is ignored).
    virtual int32_t MoveRecords(int32_t aCount) = 0;
    virtual bool GetAutoCreateFields() = 0;
    virtual void SetAutoCreateFields(bool aValue) = 0;
    virtual TppField* DoGetCurrentField() = 0;
    virtual bool IsCreatingDefaultFields() = 0;
    virtual QString GetDefaultFieldAlias(const QString& aFieldName);
    virtual int32_t DoGetFieldCount() = 0;
    virtual TppField* GetFieldForIndex(int32_t aIndex) = 0;
    virtual int32_t DoGetLinkCount() = 0;
    virtual TppMasterFieldLink* GetLinkForIndex(int32_t aIndex) = 0;
    virtual int32_t FindField(const QString& aFieldName) = 0;
    virtual bool GetFieldIsNull(const QString& aFieldName) = 0;
    virtual void RecordPositionChanged();
    virtual void MasterRecordPositionChanged();
    virtual void StartOfMainReport(const std::vector<TppDataPipeline*>& aPipelines);
    virtual void EndOfMainReport(const std::vector<TppDataPipeline*>& aPipelines);
    virtual void FreeBookmark(TppBookmark aBookmark) = 0;
    virtual TppBookmark GetBookmark() = 0;
    virtual QString GetDataSetName() = 0;
    virtual bool GetFieldNames(TStringList& aFieldNameList) = 0;
    virtual bool GetFieldNames(TStringList& aFieldNameList, bool aVisibleFieldsOnly) = 0;
    virtual TAlignment GetFieldAlignment(const QString& aFieldName) = 0;
    virtual double GetFieldAsDouble(const QString& aFieldName) = 0;
    virtual QUuid GetFieldAsGuid(const QString& aFieldName) = 0;
    virtual TObject* GetFieldAsPicture(const QString& aFieldName) = 0;
    virtual QString GetFieldAsString(const QString& aFieldName) = 0;
    // dtNotKnown for an unknown field.
    virtual TppDataType GetFieldDataType(const QString& aFieldName) = 0;
    virtual int32_t GetFieldDisplayWidth(const QString& aFieldName) = 0;
    virtual bool GetFieldIsCalculated(const QString& aFieldName) = 0;
    virtual int32_t GetFieldSize(const QString& aFieldName) = 0;
    // Null when there is no value.
    virtual Variant GetFieldValue(const QString& aFieldName) = 0;
    // Descendants position the data first, then call this one.
    virtual void GotoBookmark(TppBookmark aBookmark);
    virtual int32_t CompareBookmarks(TppBookmark aBookmark1, TppBookmark aBookmark2);
    virtual void Append();
    virtual void Edit();
    virtual void GetFieldAsStream(const QString& aFieldName, TStream& aStream);
    virtual void Insert();
    virtual void Delete();
    virtual bool Locate(const QString& aFieldName, const Variant& aKeyValue, TppLocateOptions aOptions);
    virtual void Post();
    virtual void SetFieldFromStream(const QString& aFieldName, TStream& aStream);
    virtual void SetFieldValue(const QString& aFieldName, const Variant& aValue);
    virtual void AddField(TppField* aField) = 0;
    virtual void CreateDefaultFields() = 0;
    virtual int32_t DefineField(const QString& aFieldName, TppDataType aDataType, int32_t aFieldLength) = 0;
    virtual void FreeFields() = 0;
    virtual int32_t RemoveField(TppField* aField) = 0;
    virtual QString FieldAliasForFieldName(const QString& aFieldName) = 0;
    virtual QString FieldNameForFieldAlias(const QString& aFieldAlias) = 0;
    virtual bool GetFieldAliases(TStringList& aFieldAliasList) = 0;
    virtual bool GetFieldAliases(TStringList& aFieldAliasList, bool aVisibleFieldsOnly) = 0;
    virtual TppField* GetFieldForAlias(const QString& aFieldAlias) = 0;
    virtual TppField* GetFieldForName(const QString& aFieldName) = 0;
    virtual int32_t IndexOfFieldName(const QString& aFieldName) = 0;
    virtual int32_t IndexOfField(TppField* aField) = 0;
    virtual bool IsValidDataType(TppDataType aDataType) = 0;
    virtual void InsertField(int32_t aPosition, TppField* aField) = 0;
    virtual TppMasterFieldLink* AddLink(TppDataPipeline* aMasterPipeline, const QString& aMasterFieldAlias,
                                        const QString& aDetailFieldAlias) = 0;
    virtual void Cancel();
    // A master is set and at least one link exists.
    virtual bool IsLinked() = 0;
    virtual void FreeLinks() = 0;
    // Negative when the detail's key sorts before the master's, 0 when equal.
    virtual int32_t CheckLinkedData() = 0;
    virtual void LocateLinkedDataFirst() = 0;
    virtual void LocateLinkedDataLast() = 0;
    virtual void TraverseLinkedData(int32_t aIncrement) = 0;

    TNotifyEvent AfterClose;
    TNotifyEvent AfterOpen;
    TNotifyEvent BeforeClose;
    TNotifyEvent BeforeOpen;
    TNotifyEvent OnDataChange;
    TNotifyEvent OnFirst;
    TNotifyEvent OnGotoBookmark;
    TNotifyEvent OnLast;
    TNotifyEvent OnMasterRecordPositionChange;
    TNotifyEvent OnNext;
    TNotifyEvent OnPrior;
    TNotifyEvent OnRecordPositionChange;
    TNotifyEvent OnTraversal;

protected:
    // The key buffers of the link comparison: none until prepared.
    struct TppLinkedDataInfoRec {
        int32_t FMasterRecordNo = -1;
        int32_t FDetailRecordNo = -1;
        int32_t FCompareLinkedData = 0;
        std::optional<std::vector<Variant>> FDetailDataBuf;
        std::optional<std::vector<Variant>> FMasterDataBuf;
    };

    // Moves by aIncrement (0 on a fresh pipeline: to the first record),
    // counting RecordNo in the traversal direction; the notifications follow
    // even when the move raises.
    void MoveRecordPosition(int32_t aIncrement);
    void DataChange();
    void ActiveChange();
    // Read, loaded or destroyed (and the other states that hold
    // notifications back).
    bool NotificationsHeld() const;
    bool DetailDataExists();
    bool LinkedBOF();
    bool LinkedEOF();
    void SetNoLinkedData(bool aValue) { FNoLinkedData = aValue; }
    void SetLinkingEnabled(bool aValue) { FLinkingEnabled = aValue; }
    void SetRecordCount(int32_t aValue) { FRecordCount = aValue; }
    void SetRecordNoDirect(int32_t aValue) { FRecordNo = aValue; }
    TppLinkedDataInfoRec& LinkedDataInfo() { return FLinkedDataInfo; }
    TppLinkRangeIndex* EnsureLinkRangeIndex();
    void FreeLinkRangeIndex() { FLinkRangeIndex.reset(); }
    void SetStateDirect(const TppDataPipelineStates& aState) { FState = aState; }
    std::vector<TppDataPipeline*>& EnsureDetailPipelines();
    void AddDetailPipeline(TppDataPipeline* aPipeline);

private:
    uint64_t FReadVersion = 0;
    bool CurrentRecordOnly() const;
    void Step(int32_t aIncrement);
    void SkipForwardToDetailData();
    void SkipBackwardToDetailData();
    void GotoListedBookmark(int32_t aIndex);
    bool ComputeBOF();
    bool ComputeEOF();
    bool CurrentBeforeOrAfter(bool aAfter);
    void RangeChanged();
    void ReadMasterDataPipelineName(TReader* aReader);
    void WriteMasterDataPipelineName(TWriter* aWriter);
    void ReadLegacyEvent(TReader* aReader, TNotifyEvent& aEvent);
    bool MasterNameDiffersFromAncestor(TFiler* aFiler) const;

    std::unique_ptr<std::vector<TppBookmark>> FBookmarks;
    TppBookmark FCurrentBookmark = 0;
    bool FDataTraversed = false;
    std::unique_ptr<std::vector<TppDataPipeline*>> FDetailPipelines;
    bool FDetailSkip = false;
    QString FMasterFieldLinksPlaceHolder;
    TppDataPipeline* FMasterDataPipeline = nullptr;
    QString FMasterDataPipelineName;
    int32_t FMoveBy = 1;
    TppRangeEndType FRangeEnd = reLastRecord;
    int32_t FRangeEndCount = 0;
    TppRangeBeginType FRangeBegin = rbFirstRecord;
    bool FSkipWhenNoRecords = true;
    TppDataPipelineStates FState;
    int32_t FTraversalCount = 0;
    bool FVisible = true;
    bool FNoLinkedData = false;
    bool FLinkingEnabled = false;
    int32_t FRecordNo = 0;
    int32_t FRecordCount = 0;
    TppLinkedDataInfoRec FLinkedDataInfo;
    std::unique_ptr<TppLinkRangeIndex> FLinkRangeIndex;
    bool FInternalTraversing = false;
    QString FStreamedUserName;
    std::unique_ptr<TppMulticastEvent> FmcFreeNotify;
};

// ---------------------------------------------------------------------------
// Field objects

class TppField : public TppRelative {
    VELMIRA_CLASS(TppField, TppRelative)

public:
    explicit TppField(TComponent* aOwner);

    void Assign(TPersistent* aSource) override;
    // All the streamed properties equal (strings exactly).
    bool EqualTo(TppField* aSource);
    // Every setting equal, the ones not streamed too (the alias as read);
    // name, owner and parent aside.
    bool SameSettings(const TppField& aOther) const;

    TppDataPipeline* GetDataPipeline() const;
    void SetDataPipeline(TppDataPipeline* aValue);

    // Values through the pipeline; without one 0, the zero GUID, none, "",
    // True and Null.
    double GetAsDouble();
    QUuid GetAsGuid();
    TObject* GetAsPicture();
    QString GetAsString();
    bool GetIsNull();
    Variant GetValue();

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment aValue) { FAlignment = aValue; }
    bool GetAutoSearch() const { return FAutoSearch; }
    void SetAutoSearch(bool aValue) { FAutoSearch = aValue; }
    int32_t GetColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(int32_t aValue) { FColumnWidth = aValue; }
    TppDataType GetDataType() const { return FDataType; }
    // EInvalidPropertyError when the pipeline rejects the type.
    void SetDataType(TppDataType aValue);
    const QString& GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& aValue) { FDisplayFormat = aValue; }
    int32_t GetDisplayWidth() const { return FDisplayWidth; }
    void SetDisplayWidth(int32_t aValue) { FDisplayWidth = aValue; }
    // An empty alias reads as (and becomes) the field name.
    const QString& GetFieldAlias();
    void SetFieldAlias(const QString& aValue);
    int32_t GetFieldLength() const { return FFieldLength; }
    void SetFieldLength(int32_t aValue) { FFieldLength = aValue; }
    const QString& GetFieldName() const { return FFieldName; }
    // An alias equal to the old name follows the new one.
    void SetFieldName(const QString& aValue);
    bool GetFirstField() const { return FFirstField; }
    void SetFirstField(bool aValue) { FFirstField = aValue; }
    int32_t GetGroupOrder() const { return FGroupOrder; }
    void SetGroupOrder(int32_t aValue) { FGroupOrder = aValue; }
    bool GetIsDetail() const { return FIsDetail; }
    void SetIsDetail(bool aValue) { FIsDetail = aValue; }
    bool GetLinkable() const { return FLinkable; }
    void SetLinkable(bool aValue) { FLinkable = aValue; }
    bool GetMandatory() const { return FMandatory; }
    void SetMandatory(bool aValue);
    TppCommunicator* GetReportComponent() const { return FReportComponent; }
    void SetReportComponent(TppCommunicator* aValue) { FReportComponent = aValue; }
    TppCommunicator* GetReportLabel() const { return FReportLabel; }
    void SetReportLabel(TppCommunicator* aValue) { FReportLabel = aValue; }
    bool GetSelectable() const { return FSelectable; }
    void SetSelectable(bool aValue) { FSelectable = aValue; }
    int32_t GetSelectOrder() const { return FSelectOrder; }
    void SetSelectOrder(int32_t aValue) { FSelectOrder = aValue; }
    bool GetSearchable() const { return FSearchable; }
    void SetSearchable(bool aValue) { FSearchable = aValue; }
    bool GetSearch() const { return FSearch; }
    void SetSearch(bool aValue) { FSearch = aValue; }
    const QString& GetSearchExpression() const { return FSearchExpression; }
    void SetSearchExpression(const QString& aValue);
    int32_t GetSearchOrder() const { return FSearchOrder; }
    void SetSearchOrder(int32_t aValue) { FSearchOrder = aValue; }
    int32_t GetSelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int32_t aValue) { FSelectedIndex = aValue; }
    bool GetShowAllValues() const { return FShowAllValues; }
    void SetShowAllValues(bool aValue);
    bool GetSortable() const { return FSortable; }
    void SetSortable(bool aValue) { FSortable = aValue; }
    bool GetSort() const { return FSort; }
    void SetSort(bool aValue) { FSort = aValue; }
    const QString& GetSortExpression() const { return FSortExpression; }
    void SetSortExpression(const QString& aValue) { FSortExpression = aValue; }
    int32_t GetSortOrder() const { return FSortOrder; }
    void SetSortOrder(int32_t aValue) { FSortOrder = aValue; }
    TppSortOrderType GetSortType() const { return FSortType; }
    void SetSortType(TppSortOrderType aValue) { FSortType = aValue; }
    const QString& GetTableAlias() const { return FTableAlias; }
    void SetTableAlias(const QString& aValue) { FTableAlias = aValue; }
    const QString& GetTableName() const { return FTableName; }
    void SetTableName(const QString& aValue) { FTableName = aValue; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool aValue) { FVisible = aValue; }

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSearch = false;
    int32_t FColumnWidth = 0;
    TppDataType FDataType = dtString;
    QString FDisplayFormat;
    int32_t FDisplayWidth = 10;
    QString FFieldAlias;
    int32_t FFieldLength = 10;
    QString FFieldName;
    bool FFirstField = false;
    int32_t FGroupOrder = -1;
    bool FIsDetail = false;
    bool FLinkable = true;
    bool FMandatory = false;
    TppCommunicator* FReportComponent = nullptr;
    TppCommunicator* FReportLabel = nullptr;
    bool FSelectable = true;
    int32_t FSelectOrder = -1;
    bool FSearchable = true;
    bool FSearch = false;
    QString FSearchExpression;
    int32_t FSearchOrder = -1;
    int32_t FSelectedIndex = -1;
    bool FShowAllValues = false;
    bool FSortable = true;
    TppSortOrderType FSortOrderType = soAscending;
    bool FSort = false;
    QString FSortExpression;
    int32_t FSortOrder = -1;
    TppSortOrderType FSortType = soAscending;
    QString FTableAlias;
    QString FTableName;
    bool FVisible = true;
};

// A pair of key fields: one of the master, one of the detail (the parent).
class TppMasterFieldLink : public TppRelative {
    VELMIRA_CLASS(TppMasterFieldLink, TppRelative)

public:
    explicit TppMasterFieldLink(TComponent* aOwner);

    TppDataPipeline* GetDetailDataPipeline() const;
    TppDataPipeline* GetMasterDataPipeline() const;
    // Null when absent.
    TppField* GetDetailField() const;
    TppField* GetMasterField() const;

    const QString& GetMasterFieldName() const { return FMasterFieldName; }
    void SetMasterFieldName(const QString& aValue) { FMasterFieldName = aValue; }
    TppCollationType GetCollationType() const { return FCollationType; }
    void SetCollationType(TppCollationType aValue) { FCollationType = aValue; }
    TppGuidCollationType GetGuidCollationType() const { return FGuidCollationType; }
    void SetGuidCollationType(TppGuidCollationType aValue) { FGuidCollationType = aValue; }
    const QString& GetDetailFieldName() const { return FDetailFieldName; }
    void SetDetailFieldName(const QString& aValue) { FDetailFieldName = aValue; }
    TppSortOrderType GetDetailSortOrder() const { return FDetailSortOrder; }
    void SetDetailSortOrder(TppSortOrderType aValue) { FDetailSortOrder = aValue; }
    bool GetIsCaseSensitive() const { return FIsCaseSensitive; }
    void SetIsCaseSensitive(bool aValue) { FIsCaseSensitive = aValue; }
    TppNullCollationType GetNullCollationType() const { return FNullCollationType; }
    void SetNullCollationType(TppNullCollationType aValue) { FNullCollationType = aValue; }

private:
    QString FMasterFieldName;
    TppCollationType FCollationType = ctANSI;
    TppGuidCollationType FGuidCollationType = gcString;
    QString FDetailFieldName;
    TppSortOrderType FDetailSortOrder = soAscending;
    bool FIsCaseSensitive = false;
    TppNullCollationType FNullCollationType = ncNullsFirst;
};

// The pipeline's field objects by upper-cased name (the key index) and by
// upper-cased alias (a hash beside it); it owns none of them.
class TppFieldCollection : public TppIndexedCollectionBase {
    VELMIRA_CLASS(TppFieldCollection, TppIndexedCollectionBase)

public:
    TppFieldCollection();

    void Add(TppField* aField) { InnerAdd(aField); }
    void Insert(int32_t aPosition, TppField* aField) { InsertObject(aPosition, aField); }
    // Absent items are ignored.
    void RemoveObject(TObject* aItem) { InnerRemove(aItem); }
    void NameChanged(TppField* aField);
    void AliasChanged(TppField* aField);
    TppField* GetItemByFieldName(const QString& aFieldName);
    int32_t IndexOfFieldName(const QString& aFieldName);
    TppField* GetItemByFieldAlias(const QString& aFieldAlias);
    TppField* GetItems(int32_t aIndex) const;

protected:
    QString GetItemKey(TObject* aItem) const override;
    void InnerAdd(TObject* aItem) override;
    void InnerRemove(TObject* aItem) override;
    void RebuildIndex() override;

private:
    void Invalidate();

    TppHashTable FFieldAliasIndex{256};
    bool FAliasIndexValid = false;
};

// Upper case by the locale's rules, as field names and aliases are keyed.
QString ppFieldKey(const QString& aText);

// ---------------------------------------------------------------------------
// Pipelines with field objects and links

class TppCustomDataPipeline : public TppDataPipeline {
    VELMIRA_CLASS(TppCustomDataPipeline, TppDataPipeline)

public:
    explicit TppCustomDataPipeline(TComponent* aOwner);
    // Frees the links, then the field objects, then the collection.
    ~TppCustomDataPipeline() override;

    // ---- Field objects
    bool GetAutoCreateFields() override { return FAutoCreateFields; }
    void SetAutoCreateFields(bool aValue) override;
    TppField* DoGetCurrentField() override { return FCurrentField; }
    bool IsCreatingDefaultFields() override { return FCreatingDefaultFields; }
    int32_t DoGetFieldCount() override;
    TppField* GetFieldForIndex(int32_t aIndex) override;
    int32_t FindField(const QString& aFieldName) override;
    bool GetFieldNames(TStringList& aFieldNameList) override;
    bool GetFieldNames(TStringList& aFieldNameList, bool aVisibleFieldsOnly) override;
    TAlignment GetFieldAlignment(const QString& aFieldName) override;
    TppDataType GetFieldDataType(const QString& aFieldName) override;
    int32_t GetFieldDisplayWidth(const QString& aFieldName) override;
    int32_t GetFieldSize(const QString& aFieldName) override;
    void AddField(TppField* aField) override;
    void CreateDefaultFields() override;
    int32_t DefineField(const QString& aFieldName, TppDataType aDataType, int32_t aFieldLength) override;
    void FreeFields() override;
    int32_t RemoveField(TppField* aField) override;
    QString FieldAliasForFieldName(const QString& aFieldName) override;
    QString FieldNameForFieldAlias(const QString& aFieldAlias) override;
    bool GetFieldAliases(TStringList& aFieldAliasList) override;
    bool GetFieldAliases(TStringList& aFieldAliasList, bool aVisibleFieldsOnly) override;
    TppField* GetFieldForAlias(const QString& aFieldAlias) override;
    TppField* GetFieldForName(const QString& aFieldName) override;
    int32_t IndexOfFieldName(const QString& aFieldName) override;
    int32_t IndexOfField(TppField* aField) override;
    bool IsValidDataType(TppDataType aDataType) override;
    void InsertField(int32_t aPosition, TppField* aField) override;
    // Unless being read, loaded or destroyed: rebuilt on the next access.
    void MarkFieldsOutOfSync();
    bool GetFieldsOutOfSync() const { return FFieldsOutOfSync; }

    // ---- Links
    int32_t DoGetLinkCount() override { return static_cast<int32_t>(FLinks.size()); }
    TppMasterFieldLink* GetLinkForIndex(int32_t aIndex) override;
    TppMasterFieldLink* AddLink(TppDataPipeline* aMasterPipeline, const QString& aMasterFieldAlias,
                                const QString& aDetailFieldAlias) override;
    bool IsLinked() override;
    void FreeLinks() override;
    int32_t CheckLinkedData() override;
    void LocateLinkedDataFirst() override;
    void LocateLinkedDataLast() override;
    void TraverseLinkedData(int32_t aIncrement) override;
    void MasterRecordPositionChanged() override;

    // ---- Children: field objects in the child list, links in the link list
    void AddChild(TppRelative* aChild) override;
    void InsertChild(int32_t aPosition, TppRelative* aChild) override;
    int32_t IndexOfChild(const TppRelative* aChild) const override;
    int32_t RemoveChild(TppRelative* aChild) override;
    // The pipeline's Name, the class name without its first letter and the
    // lowest number free among the components of that class.
    QString GetValidName(TComponent* aComponent) override;

    // ---- Virtual operations added here
    virtual int32_t CompareLinkedData();
    virtual void FieldAdded(TppField* aField);
    virtual void FieldInserted(int32_t aPosition, TppField* aField);
    virtual void FieldRemoved(TppField* aField);
    virtual void FieldNameChanged(TppField* aField);
    virtual void FieldAliasChanged(TppField* aField);
    virtual bool FindCurrentField(const QString& aFieldName);
    virtual void DoOnGetFieldValue(const QString& aFieldName, Variant& aValue);

    TppOnGetFieldValueEvent OnGetFieldValue;

    // How many names CreateDefaultFields tries for one field before it gives up.
    static constexpr int32_t MaxNameAttempts = 1000;

protected:
    void GetOtherChildren(const TppGetChildProc& aProc, TComponent* aRoot) override;
    // The owner of the field objects it creates: its child owner, else its owner.
    TComponent* FieldOwner();
    // What building the default fields finds out about a field of the data.
    struct TppDefaultField {
        QString FieldName;
        QString FieldAlias;
        int32_t FieldLength = 0;
        int32_t DisplayWidth = 0;
        TppDataType DataType = dtNotKnown;
    };
    // Gives a new field object the settings building the default fields does.
    static void ApplyDefaultField(TppField& aField, const TppDefaultField& aDefault);
    static void ApplyDefaultOrdering(TppField& aField);
    // Whether each field object stands, in order, as building the default
    // fields now would make it, apart from its name and user name. A pipeline
    // that cannot tell without building them says no.
    virtual bool DefaultFieldsStand();

private:
    void EnsureFieldsInSync();
    void ResetLinkState();
    void AdoptChild(TppRelative* aChild);
    int32_t LinkIndex(const TppRelative* aChild) const;
    void NameField(TppField* aField, const QString& aName);
    QString FirstFieldName(TppField* aField);
    void NameNextField(TppField* aField, const QString& aBase, int32_t& aCounter);
    void CreateFieldsFromNames(const TStringList& aNames);
    // Frees the fields and builds them from the data's field names; false
    // (and none) when the data names none.
    bool BuildDefaultFields();
    // The owner's components as they are, for telling whether building the
    // fields again would name them otherwise or place them elsewhere.
    struct TppOwnedComponent {
        const TComponent* Component;
        TClass Class;
        // The component as a communicator, or null.
        const TppCommunicator* Communicator;
        QString Name;
        QString UserName;
    };
    std::vector<TppOwnedComponent> OwnedComponents();
    void RecordBuiltFields();
    bool BuiltFieldsStand();
    void ReadKeys(TppDataPipeline* aPipeline, bool aMaster, std::vector<Variant>& aBuffer);
    int32_t CompareLinkValues(TppMasterFieldLink* aLink, const Variant& aDetail, const Variant& aMaster);
    void FinishLocate(bool aAlwaysNotify);

    bool FAutoCreateFields = true;
    bool FCreatingDefaultFields = false;
    TppField* FCurrentField = nullptr;
    bool FFieldsOutOfSync = true;
    // The field owner and its components just after the default fields were
    // last built; empty when they were not built or were freed since.
    TComponent* FBuiltFieldOwner = nullptr;
    QString FBuiltName;
    std::vector<TppOwnedComponent> FBuiltAmong;
    std::vector<TppMasterFieldLink*> FLinks;
    std::unique_ptr<TppFieldCollection> FFields;
};

// ---------------------------------------------------------------------------
// The pipelines a report can reach by user name

class TppDataPipelineList : public TStringList {
public:
    // Built for the report (none gives an empty list).
    explicit TppDataPipelineList(TppCustomReport* aReport);
    ~TppDataPipelineList();
    TppDataPipelineList(const TppDataPipelineList&) = delete;
    TppDataPipelineList& operator=(const TppDataPipelineList&) = delete;

    TppCustomReport* GetReport() const { return FReport; }
    void SetReport(TppCustomReport* aReport);
    // The report's data module first; then what the report's form designer
    // holds, or without one the pipelines of the report's owner and (on the
    // main thread, unless switched off) of the application's data modules
    // and forms.
    void Refresh();
    // Under its user name, when visible and not yet listed.
    void AddDataPipeline(TppDataPipeline* aDataPipeline);
    // By component Name, ignoring case; null when none.
    TppDataPipeline* GetPipelineForComponentName(const QString& aName) const;
    // By user name; null when none.
    TppDataPipeline* GetPipelineForName(const QString& aName) const;
    TppDataPipeline* GetPipeline(int32_t aIndex) const;
    std::vector<TppDataPipeline*> Pipelines() const;

    // Off when the program starts: only the report owner's pipelines.
    static void OwnedPipelinesOnly(bool aValue);
    static bool GetOwnedPipelinesOnly();

private:
    void AddComponentPipelines(TComponent* aComponent);
    void AddApplicationPipelines(TComponent* aExcept);
    void AddDesignerPipelines();

    TppCustomReport* FReport = nullptr;
    TppFormDesigner* FFormDesigner = nullptr;
};

// Registers the pipeline, field and link classes for streaming (once).
void RegisterDBClasses();
