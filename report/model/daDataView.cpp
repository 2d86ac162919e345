/*
 * Keeps a data view's links to its report and its master view, both held as plain pointers that
 * are not owned. The setters subscribe the view to the linked object's notifications, and Notify
 * clears a link when that object is removed. Once loading is over, attaching a report can also
 * hand it the view's first pipeline.
 */
#include "report/model/daDataView.h"

#include "platform/core/ComponentStream.h"
#include "report/model/ppClass.h"
#include "report/model/ppDB.h"

namespace {

// Starts from every value of the enumeration and takes out ppemAll and ppemLink, so an edit type
// added later is on by default.
TppDataEditTypes DefaultEditOptions()
{
    TppDataEditTypes options;
    for (int32_t i = 0; i <= TypeInfo<TppDataEditType>()->MaxValue(); ++i)
        options.Include(static_cast<TppDataEditType>(i));
    options.Exclude(ppemAll);
    options.Exclude(ppemLink);
    return options;
}

} // namespace

VELMIRA_CLASS_INFO(TdaDataView, table)
{
    table.Property("UserName", &TdaDataView::GetUserName, &TdaDataView::SetUserName);
}

TdaDataView::TdaDataView(TComponent* aOwner)
    : TppRelative(aOwner), FEditOptions(DefaultEditOptions()), FEnabledOptions(DefaultEditOptions())
{
}

bool TdaDataView::IsReadingOrLoading() const
{
    const TComponentState& state = GetComponentState();
    return state.Contains(csReading) || state.Contains(csLoading);
}

void TdaDataView::AssignReportDataPipeline()
{
    // Replaces a pipeline the report already has; SetReport avoids that by asking
    // ReportTakesPipeline first.
    if (FReport && GetDataPipelineCount() > 0)
        FReport->SetDataPipeline(GetDataPipelineForIndex(0));
}

QString TdaDataView::GetDescription()
{
    if (GetDataPipelineCount() == 1)
        return GetDataPipelineForIndex(0)->GetUserName();
    // Reached with no pipeline or with several. ClassDescription is static, so a descendant's own
    // version is not called from here.
    return ClassDescription();
}

void TdaDataView::SetActive(bool aValue)
{
    FActive = aValue;
}

void TdaDataView::SetAutoSearchTabOrder(int32_t aValue)
{
    FAutoSearchTabOrder = aValue;
}

void TdaDataView::SetEditOptions(const TppDataEditTypes& aValue)
{
    FEditOptions = aValue;
    // Options set while streaming are stored without raising the event.
    if (!IsReadingOrLoading() && OnEditOptionChange)
        OnEditOptionChange(this);
}

void TdaDataView::SetEnabledOptions(const TppDataEditTypes& aValue)
{
    FEnabledOptions = aValue;
}

void TdaDataView::SetLanguageIndex(int32_t aValue)
{
    FLanguageIndex = aValue;
}

// The report takes the view's pipeline only when it is settled and has none.
bool TdaDataView::ReportTakesPipeline() const
{
    return FReport && !FReport->GetComponentState().Contains(csLoading) &&
           !FReport->GetDesignState().Contains(pppcTemplateLoading) && !FReport->GetDataPipeline();
}

void TdaDataView::SetReport(TppCustomReport* aValue)
{
    // Unsubscribes before the pointer changes, or the old report would go on notifying this view.
    if (FReport)
        FReport->RemoveEventNotify(this);
    FReport = aValue;
    if (FReport)
        FReport->AddEventNotify(this);
    // Sent on every call, even for a null or unchanged report, and before the pipeline is
    // assigned.
    SendEventNotify(this, ppevDataViewReportChange, nullptr);
    if (!IsReadingOrLoading() && ReportTakesPipeline())
        AssignReportDataPipeline();
}

void TdaDataView::SetMasterDataView(TdaDataView* aValue)
{
    if (FMasterDataView)
        FMasterDataView->RemoveEventNotify(this);
    FMasterDataView = aValue;
    if (FMasterDataView)
        FMasterDataView->AddEventNotify(this);
}

QString TdaDataView::ClassDescription()
{
    return {};
}

bool TdaDataView::IsTemplate()
{
    return false;
}

void TdaDataView::Notify(TppCommunicator* aCommunicator, TppOperationType aOperation)
{
    inherited::Notify(aCommunicator, aOperation);
    if (aOperation != ppopRemove)
        return;
    if (aCommunicator == FReport) {
        // The base has already dropped the links to the dying report.
        FReport = nullptr;
        // With FReport already null, this skips RemoveEventNotify on the dying report but still
        // tells listeners of the change.
        SetReport(nullptr);
    }
    if (aCommunicator == FMasterDataView)
        FMasterDataView = nullptr;
}

void TdaDataView::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // The null writer and the false flag keep the property out of saved streams.
    aFiler->DefineProperty(QStringLiteral("Report"), [](TReader* aReader) { aReader->SkipValue(); }, nullptr,
                           false);
}
