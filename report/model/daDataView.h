#pragma once
// TdaDataView: the abstract base of data views, objects that own data
// pipelines of a report, describe how they are linked as master and detail,
// and can be designed or previewed. The program has no concrete data view;
// the base keeps the report it belongs to, its master view and its edit
// options, and a pipeline whose parent is a data view answers it as its
// DataView.

#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class TppCustomReport;
class TppDataPipeline;
class TppDataDictionary;

class TdaDataView : public TppRelative {
    VELMIRA_CLASS(TdaDataView, TppRelative)

public:
    explicit TdaDataView(TComponent* aOwner);

    // ---- Concrete protocol
    // When the view has a report and a pipeline: the report's DataPipeline
    // becomes the view's first pipeline.
    virtual void AssignReportDataPipeline();
    virtual int32_t GetDataPipelineCount() = 0;
    // The only pipeline's user name, else the class description.
    virtual QString GetDescription();
    virtual TppDataPipeline* GetDataPipelineForIndex(int32_t aIndex) = 0;
    virtual uint32_t GetLinkColor() = 0;
    virtual void SetActive(bool aValue);
    virtual void SetAutoSearchTabOrder(int32_t aValue);
    virtual void SetEditOptions(const TppDataEditTypes& aValue);
    virtual void SetEnabledOptions(const TppDataEditTypes& aValue);
    virtual void SetLanguageIndex(int32_t aValue);
    virtual void SetLinkColor(uint32_t aValue) = 0;
    // Listens to the report's events (event 154 to the view's listeners);
    // outside reading and loading, a report without pipeline of its own that
    // is not loading takes the view's first pipeline.
    virtual void SetReport(TppCustomReport* aValue);
    virtual void SetMasterDataView(TdaDataView* aValue);
    virtual void Convert(int32_t aVersionNo) = 0;
    static QString ClassDescription();
    static bool IsTemplate();

    // ---- The protocol a concrete data view implements
    virtual void CreateAutoLink(TStringList& aDataViews, TppDataDictionary* aDataDictionary) = 0;
    virtual void CreateLink(TdaDataView* aMasterDataView, const QString& aMasterFieldAlias,
                            const QString& aDetailFieldAlias) = 0;
    virtual void DeleteLink(int32_t aIndex) = 0;
    virtual void Design() = 0;
    virtual uint32_t GetLinkColorForField(const QString& aFieldName) = 0;
    virtual int32_t GetLinkCount() = 0;
    virtual QString GetLinkDescription() = 0;
    virtual void GetLinkFieldNames(int32_t aIndex, TStringList& aMasterFieldNames,
                                   TStringList& aDetailFieldNames) = 0;
    virtual int32_t GetMagicFieldCount() = 0;
    virtual void GetMagicSQL(TStringList& aSQLText) = 0;
    virtual bool InMasterChain(TdaDataView* aDataView) = 0;
    virtual bool IsLinkable() = 0;
    virtual bool IsLinkableAsMaster() = 0;
    virtual void Link(TStringList& aLinkableDataViews) = 0;
    virtual void LinkChanged() = 0;
    virtual bool OutOfSync() = 0;
    virtual void Preview() = 0;
    virtual void Sync() = 0;
    virtual void UpdateEnabledOptions(TStringList& aLinkableDataViews) = 0;
    virtual void AddDataPipeline(TppDataPipeline* aDataPipeline) = 0;
    virtual void RemoveDataPipeline(TppDataPipeline* aDataPipeline) = 0;

    void Notify(TppCommunicator* aCommunicator, TppOperationType aOperation) override;
    // Reads, and ignores, the legacy "Report" identifier.
    void DefineProperties(TFiler* aFiler) override;

    int32_t GetAutoSearchTabOrder() const { return FAutoSearchTabOrder; }
    bool GetActive() const { return FActive; }
    TppDataEditType GetEditMode() const { return FEditMode; }
    void SetEditMode(TppDataEditType aValue) { FEditMode = aValue; }
    const TppDataEditTypes& GetEditOptions() const { return FEditOptions; }
    const TppDataEditTypes& GetEnabledOptions() const { return FEnabledOptions; }
    int32_t GetLanguageIndex() const { return FLanguageIndex; }
    TdaDataView* GetMasterDataView() const { return FMasterDataView; }
    bool GetNew() const { return FNew; }
    void SetNew(bool aValue) { FNew = aValue; }
    TppNextActionType GetNextAction() const { return FNextAction; }
    void SetNextAction(TppNextActionType aValue) { FNextAction = aValue; }
    TppCustomReport* GetReport() const { return FReport; }

    std::function<void(TObject* Sender)> OnDeleteLink;
    std::function<void(TObject* Sender)> OnLinkChange;
    std::function<void(TObject* Sender)> OnEditOptionChange;
    std::function<void(TObject* Sender)> OnNameChange;
    TppValidateNameEvent OnValidateName;

private:
    bool IsReadingOrLoading() const;
    bool ReportTakesPipeline() const;

    int32_t FAutoSearchTabOrder = 0;
    bool FActive = false;
    TppDataEditType FEditMode = ppemAll;
    TppDataEditTypes FEditOptions;
    TppDataEditTypes FEnabledOptions;
    int32_t FLanguageIndex = 0;
    TdaDataView* FMasterDataView = nullptr;
    bool FNew = false;
    TppNextActionType FNextAction = ppnaNone;
    TppCustomReport* FReport = nullptr;
};
