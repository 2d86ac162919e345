#pragma once
// TppDBPipeline: the data pipeline over a platform dataset reached through a
// data source. It maps the pipeline's primitives onto the dataset, converts
// field values by the pipeline's data types, keeps the bookmarks it hands
// out, follows the data source's activation and data changes through a data
// link, and takes as details the pipelines whose datasets name its data
// source as their master source.
//
// Moving the pipeline moves the dataset's current record, which every other
// user of the dataset sees; the pipeline never disables the dataset's
// controls.

#include "platform/data/DB.h"
#include "report/model/ppDB.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>

class TppDBPipeline;

using TppDataSetHook = std::function<void(TppDBPipeline* aDBPipeline, TDataSet* aDataSet)>;

// The data link of a pipeline: its notifications become three events.
class TppDBDataLink : public TDataLink {
    VELMIRA_CLASS(TppDBDataLink, TDataLink)

public:
    TppDBDataLink() = default;

    TNotifyEvent OnActiveChanged;
    TNotifyEvent OnDataSetChanged;
    TNotifyEvent OnLayoutChanged;

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void DataSetChanged() override;
    void LayoutChanged() override;
};

// The bookmarks a pipeline has handed out and not yet released. A handle is
// a positive number from the list's own counter, never reused in the list's
// life and within 32 bits, so a page record can keep it; when the numbers run
// out the list refuses rather than wrap.
class TppBookmarkList {
public:
    // The new handle.
    TppBookmark Add(const TBookmark& aBookmark);
    // Releases the handle; an unknown or released one does nothing (false).
    bool Remove(TppBookmark aKey);
    // Empty when absent.
    TBookmark GetItemForKey(TppBookmark aKey) const;
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    void Clear() { FItems.clear(); }
    // The largest handle given out; testing the refusal needs to start near it.
    static constexpr TppBookmark MaxKey = 0x7FFFFFFF;
    void SetLastKey(TppBookmark aValue) { FLastKey = aValue; }

private:
    QHash<TppBookmark, TBookmark> FItems;
    TppBookmark FLastKey = 0;
};

class TppDBPipeline : public TppCustomDataPipeline {
    VELMIRA_CLASS(TppDBPipeline, TppCustomDataPipeline)

public:
    explicit TppDBPipeline(TComponent* aOwner);
    // Closes first (with its events), then lets the data link, the field
    // lookup and the cached bookmarks go.
    ~TppDBPipeline() override;

    TDataSource* GetDataSource() const;
    void SetDataSource(TDataSource* aValue);
    // The dataset's "DataSource" (else "MasterSource") published property.
    TDataSource* GetMasterDataSource() const;
    void SetMasterDataSource(TDataSource* aValue);
    bool GetCloseDataSource() const { return FCloseDataSource; }
    void SetCloseDataSource(bool aValue) { FCloseDataSource = aValue; }
    bool GetOpenDataSource() const { return FOpenDataSource; }
    void SetOpenDataSource(bool aValue) { FOpenDataSource = aValue; }
    bool GetRefreshAfterPost() const { return FRefreshAfterPost; }
    void SetRefreshAfterPost(bool aValue) { FRefreshAfterPost = aValue; }
    TDataSet* GetDataSet() const { return FDataSet; }
    const TppBookmarkList& GetBookmarkCache() const { return FBookmarkCache; }
    TppBookmarkList& BookmarkCache() { return FBookmarkCache; }

    // Called after every Delete and Post of any dataset pipeline.
    static void RegisterDataSetUpdateHook(TppDataSetHook aDataSetHook);
    // String values lose their trailing blanks; off when the program starts.
    static void SetStringTrim(bool aValue);

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    void FindDetailPipelines(const std::vector<TppDataPipeline*>& aPipelines) override;
    bool CheckBOF() override;
    bool CheckEOF() override;
    void CloseDataSet() override;
    bool GetActiveState() override;
    void GotoFirstRecord() override;
    void GotoLastRecord() override;
    void OpenDataSet() override;
    int32_t MoveRecords(int32_t aCount) override;
    QString GetDefaultFieldAlias(const QString& aFieldName) override;
    bool GetFieldIsNull(const QString& aFieldName) override;
    void FreeBookmark(TppBookmark aBookmark) override;
    TppBookmark GetBookmark() override;
    QString GetDataSetName() override;
    using TppCustomDataPipeline::GetFieldNames;
    bool GetFieldNames(TStringList& aFieldNameList) override;
    TAlignment GetFieldAlignment(const QString& aFieldName) override;
    double GetFieldAsDouble(const QString& aFieldName) override;
    QUuid GetFieldAsGuid(const QString& aFieldName) override;
    TObject* GetFieldAsPicture(const QString& aFieldName) override;
    QString GetFieldAsString(const QString& aFieldName) override;
    TppDataType GetFieldDataType(const QString& aFieldName) override;
    int32_t GetFieldDisplayWidth(const QString& aFieldName) override;
    bool GetFieldIsCalculated(const QString& aFieldName) override;
    int32_t GetFieldSize(const QString& aFieldName) override;
    Variant GetFieldValue(const QString& aFieldName) override;
    // Through the dataset, while no OnGetFieldValue handler takes part.
    bool GetReadVersion(TppReadVersion& aVersion) override;
    void GotoBookmark(TppBookmark aBookmark) override;
    int32_t CompareBookmarks(TppBookmark aBookmark1, TppBookmark aBookmark2) override;
    void Append() override;
    void Edit() override;
    void GetFieldAsStream(const QString& aFieldName, TStream& aStream) override;
    void Insert() override;
    void Delete() override;
    // A string key longer than the field's Size is cut to it (never inside a
    // surrogate pair).
    bool Locate(const QString& aFieldName, const Variant& aKeyValue, TppLocateOptions aOptions) override;
    void Post() override;
    // Reads the 2-byte characters left after the stream's position; an odd
    // last byte is dropped.
    void SetFieldFromStream(const QString& aFieldName, TStream& aStream) override;
    void SetFieldValue(const QString& aFieldName, const Variant& aValue) override;
    void Cancel() override;
    virtual bool IsBookmarkUsable(TppBookmark aBookmark);

    // The platform's field type as a report data type.
    static TppDataType DataTypeOf(TFieldType aFieldType);

protected:
    void Notification(TComponent* aComponent, TOperation aOperation) override;
    bool DefaultFieldsStand() override;

private:
    // The dataset field of that name through the field lookup; null when the
    // lookup finds none (EDatabaseError counts as none).
    TField* LookupField(const QString& aFieldName);
    bool NoRecords() const { return GetState().Contains(ppdaNoRecords); }
    void ActiveChanged();
    // What building it from the dataset field of that name would make of it,
    // with nothing else bound to it (no listener, no free notification).
    bool DefaultFieldStands(TppField& aField, const QString& aFieldName);
    void RunUpdateHook();
    Variant ReadFieldValue(TField* aField, TppDataType aDataType) const;

    std::unique_ptr<TppDBDataLink> FDataLink;
    TDataSource* FDataSource = nullptr;
    TDataSet* FDataSet = nullptr;
    std::unique_ptr<TFieldDataLink> FFieldDataLink;
    bool FOpenDataSource = true;
    TppBookmarkList FBookmarkCache;
    bool FCloseDataSource = false;
    bool FRefreshAfterPost = false;
};

// A dataset pipeline streamed as a child of its parent component, owning the
// field objects it creates; its data source is not stored.
class TppChildDBPipeline : public TppDBPipeline {
    VELMIRA_CLASS(TppChildDBPipeline, TppDBPipeline)

public:
    explicit TppChildDBPipeline(TComponent* aOwner);

    bool HasParent() const override;
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* aValue) override;
    TComponent* GetChildOwner() override;

protected:
    void Notification(TComponent* aComponent, TOperation aOperation) override;

private:
    TComponent* FParentComponent = nullptr;
};

// A data source streamed as a child of its parent component.
class TppChildDataSource : public TDataSource {
    VELMIRA_CLASS(TppChildDataSource, TDataSource)

public:
    explicit TppChildDataSource(TComponent* aOwner);

    bool HasParent() const override;
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* aValue) override;

protected:
    void Notification(TComponent* aComponent, TOperation aOperation) override;

private:
    TComponent* FParentComponent = nullptr;
};

// Registers the dataset pipeline classes for streaming (once) and clears the
// update hook.
void RegisterDBPipeClasses();
