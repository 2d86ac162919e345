// The data view base: the report it belongs to takes its first pipeline, it
// describes itself by that pipeline, and it follows its master view; the
// pipelines a report reaches are listed by user name.

#include "PipelineFixture.h"
#include "ReportFixture.h"

#include "platform/ui/Forms.h"
#include "tests/report/foundation/ppDesignerTestSupport.h"
#include "report/model/daDataView.h"
#include "report/foundation/ppMulticast.h"
#include "report/model/ppDB.h"

#include <gtest/gtest.h>

namespace {

// Only the pipeline count, the index lookup and AddDataPipeline work here; the other overrides do
// nothing or return fixed values. What the tests see of the report, the description and the edit
// options therefore comes from the TdaDataView base.
class TViewTestView : public TdaDataView {
    VELMIRA_CLASS(TViewTestView, TdaDataView)

public:
    using TdaDataView::TdaDataView;

    // In order of adding, so the first pipeline added has index 0. These are raw pointers that the
    // view does not delete.
    std::vector<TppDataPipeline*> Pipelines;

    int32_t GetDataPipelineCount() override { return static_cast<int32_t>(Pipelines.size()); }
    // There is no range check: aIndex must be at least 0 and below GetDataPipelineCount, and a
    // negative index would turn into a huge size_t.
    TppDataPipeline* GetDataPipelineForIndex(int32_t aIndex) override { return Pipelines[static_cast<size_t>(aIndex)]; }
    uint32_t GetLinkColor() override { return 0; }
    void SetLinkColor(uint32_t) override {}
    void Convert(int32_t) override {}
    void CreateAutoLink(TStringList&, TppDataDictionary*) override {}
    void CreateLink(TdaDataView*, const QString&, const QString&) override {}
    void DeleteLink(int32_t) override {}
    void Design() override {}
    uint32_t GetLinkColorForField(const QString&) override { return 0; }
    int32_t GetLinkCount() override { return 0; }
    QString GetLinkDescription() override { return {}; }
    void GetLinkFieldNames(int32_t, TStringList&, TStringList&) override {}
    int32_t GetMagicFieldCount() override { return 0; }
    void GetMagicSQL(TStringList&) override {}
    bool InMasterChain(TdaDataView*) override { return false; }
    bool IsLinkable() override { return true; }
    bool IsLinkableAsMaster() override { return true; }
    void Link(TStringList&) override {}
    void LinkChanged() override {}
    bool OutOfSync() override { return false; }
    void Preview() override {}
    void Sync() override {}
    void UpdateEnabledOptions(TStringList&) override {}
    void AddDataPipeline(TppDataPipeline* aDataPipeline) override { Pipelines.push_back(aDataPipeline); }
    void RemoveDataPipeline(TppDataPipeline*) override {}
};

// Counts the events a communicator hears.
class TEventCounter : public TppCommunicator {
public:
    explicit TEventCounter(TComponent* aOwner) : TppCommunicator(aOwner)
    {
        // Names the one event this communicator asks for; the set is built from byte-sized ids,
        // hence the cast.
        SetEventNotifies(TppEvents{static_cast<uint8_t>(ppevDataViewReportChange)});
    }
    void EventNotify(TppCommunicator*, int32_t aEventID, TraParamList*) override
    {
        if (aEventID == ppevDataViewReportChange)
            ++Changes;
    }
    // It is not reset between steps, so the numbers a test expects are running totals.
    int Changes = 0;
};

// A design form: names the components of the asked class it holds (a
// non-pipeline among them, which the list must pass over).
class TDesignForm : public TppFormDesigner {
public:
    TDesignForm()
    {
        // A plain component owned by Holder, so its name is handed out with the pipelines' names
        // and it is freed together with Holder.
        auto* label = new TComponent(&Holder);
        label->SetName(QStringLiteral("Rotulo"));
    }
    TComponent* CreateComponent(TComponentClass, TComponent*, int32_t, int32_t, int32_t, int32_t) override
    {
        return nullptr;
    }
    // The class is only recorded, not used as a filter: each component of Holder is named,
    // "Rotulo" too. Whoever asks has to sort out the ones that are not pipelines.
    void GetComponentNames(TClass aClass, const std::function<void(const QString&)>& aProc) override
    {
        AskedFor = aClass;
        for (int32_t i = 0; i < Holder.GetComponentCount(); ++i)
            aProc(Holder.GetComponent(i)->GetName());
    }
    bool MethodExists(const QString&) override { return false; }
    void Modified() override {}
    void Revert(TPersistent*, const TPropInfo*) override {}
    TMethod GetMethodAddress(const QString&) override { return {}; }
    // Turns a name given out by GetComponentNames back into its component.
    TComponent* GetComponent(const QString& aName) override { return Holder.FindComponent(aName); }
    TMethod CreateMethod(const QString&, const std::type_info&) override { return {}; }
    void GetMethods(const std::type_info&, const std::function<void(const QString&)>&) override {}
    QString UniqueName(const QString& aBaseName) override { return aBaseName; }

    // Public so that a test can make a pipeline with Holder as its owner, which is what places it
    // on the designed form.
    TComponent Holder{nullptr};
    TClass AskedFor = nullptr;
};

// Hears that a pipeline is gone.
class TFreeListener : public TObject {
    VELMIRA_CLASS(TFreeListener, TObject)

public:
    TFreeListener() = default;
    // Stores the address alone, since the sender is being destroyed when this is called.
    void Gone(TObject* Sender, TObject*) { Heard = Sender; }
    TObject* Heard = nullptr;
};

} // namespace

VELMIRA_CLASS_INFO(TFreeListener, table)
{
    // Registers the handler under its name; the test fetches its address by that name through
    // MethodAddress.
    table.Method("Gone", &TFreeListener::Gone);
}

VELMIRA_CLASS_INFO(TViewTestView, table) {}

TEST(DataView, ReportTakesTheFirstPipeline)
{
    TPipelineForm form;
    auto table = form.AddTable(QStringLiteral("Itens"), {{"N", ftInteger}}, {});
    table.Pipeline->SetUserName(QStringLiteral("Itens"));
    auto* view = new TViewTestView(form.Form());
    // Both directions are set by hand: this call fills only the vector of the test view, and
    // SetDataView tells the pipeline which view it belongs to.
    view->AddDataPipeline(table.Pipeline);
    table.Pipeline->SetDataView(view);
    EXPECT_EQ(table.Pipeline->GetDataView(), view);
    // The description is the user name given to the pipeline above.
    EXPECT_EQ(view->GetDescription(), QStringLiteral("Itens"));
    EXPECT_FALSE(view->GetEditOptions().Contains(ppemAll));
    EXPECT_FALSE(view->GetEditOptions().Contains(ppemLink));
    EXPECT_TRUE(view->GetEditOptions().Contains(ppemSort));

    TEventCounter counter(form.Form());
    // Attached before the first SetReport, so that this first change is already counted.
    view->AddEventNotify(&counter);
    auto* report = new TTestReport(form.Form());
    view->SetReport(report);
    EXPECT_EQ(report->GetDataPipeline(), table.Pipeline);
    EXPECT_EQ(counter.Changes, 1);

    // A report with a pipeline of its own, or one loading, keeps what it has.
    auto other = form.AddTable(QStringLiteral("Outra"), {{"N", ftInteger}}, {});
    auto* keeping = new TTestReport(form.Form());
    keeping->SetDataPipeline(other.Pipeline);
    view->SetReport(keeping);
    EXPECT_EQ(keeping->GetDataPipeline(), other.Pipeline);
    auto* templated = new TTestReport(form.Form());
    // Puts the report in the state of loading a template; it has no pipeline and must not be given
    // one now.
    templated->DSInclude({pppcTemplateLoading});
    view->SetReport(templated);
    EXPECT_EQ(templated->GetDataPipeline(), nullptr);
    // The fourth change: report, keeping, templated and report again make 4. The two deletions
    // below must add nothing, because the view has moved on from both.
    view->SetReport(report);
    delete keeping;
    delete templated;
    EXPECT_EQ(counter.Changes, 4) << "reports the view left behind are no longer heard";

    int optionChanges = 0;
    view->OnEditOptionChange = [&optionChanges](TObject*) { ++optionChanges; };
    view->SetEditOptions({ppemFields});
    EXPECT_EQ(optionChanges, 1);

    // This is the report the view still points to, so its death has to clear the pointer and
    // counts as the fifth change.
    delete report;
    EXPECT_EQ(view->GetReport(), nullptr);
    EXPECT_EQ(counter.Changes, 5);
    // The form is no data view, so the pipeline keeps the view it had.
    table.Pipeline->SetDataView(form.Form());
    EXPECT_EQ(table.Pipeline->GetDataView(), view);
}

TEST(DataView, PipelineListByUserNameAndDataModules)
{
    // Owns the report and two of the pipelines. It is declared before the list, so the list, which
    // refers to them, is destroyed first.
    TComponent owner(nullptr);
    auto* report = new TTestReport(&owner);
    auto* mine = new TppDBPipeline(&owner);
    mine->SetName(QStringLiteral("ppPrincipal"));
    mine->SetUserName(QStringLiteral("Principal"));
    auto* hidden = new TppDBPipeline(&owner);
    hidden->SetName(QStringLiteral("ppHidden"));
    hidden->SetVisible(false);
    // Nothing ties this module to the report or its owner, yet the list has to reach the pipeline
    // inside it.
    TDataModule module(nullptr);
    auto* shared = new TppDBPipeline(&module);
    shared->SetName(QStringLiteral("ppShared"));

    TppDataPipelineList list(report);
    // The list is filled on construction, without a Refresh. This lookup goes by user name, the
    // next ones by component name, where letter case does not matter: PPSHARED finds ppShared.
    EXPECT_EQ(list.GetPipelineForName(QStringLiteral("Principal")), mine);
    EXPECT_EQ(list.GetPipelineForComponentName(QStringLiteral("PPSHARED")), shared);
    // An invisible pipeline is left out although it has the same owner as the report.
    EXPECT_EQ(list.GetPipelineForComponentName(QStringLiteral("ppHidden")), nullptr);

    // The switch is static and holds for each list, so it is turned off again right after the one
    // Refresh that needs it. Of the three pipelines only mine counts: hidden is invisible and
    // shared belongs to the module.
    TppDataPipelineList::OwnedPipelinesOnly(true);
    list.Refresh();
    TppDataPipelineList::OwnedPipelinesOnly(false);
    EXPECT_EQ(list.GetCount(), 1);

    // While designed, the report reaches what the designer's form holds, and
    // only that.
    TDesignForm designed;
    auto* onForm = new TppDBPipeline(&designed.Holder);
    onForm->SetName(QStringLiteral("ppNoFormulario"));
    report->SetComponentDesigner(std::make_shared<TTestComponentDesigner>(&designed));
    list.Refresh();
    // The owner's and the module's pipelines are gone from the list, and the label on the form was
    // passed over.
    EXPECT_EQ(list.Pipelines(), std::vector<TppDataPipeline*>({onForm}));
    EXPECT_EQ(designed.AskedFor, TppDataPipeline::ClassInfo());
    // Drops the designer, which holds a pointer to the local form, before that form goes out of
    // scope.
    report->SetComponentDesigner(nullptr);
    list.SetReport(nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(DataView, FreeNotifyTellsHoldersOfTheDeath)
{
    TPipelineForm form;
    auto table = form.AddTable(QStringLiteral("T"), {{"N", ftInteger}}, {});
    TFreeListener listener;
    TppMulticastEvent* event = table.Pipeline->GetmcFreeNotify();
    // Asking twice must give the same event object, or a listener could be added to one that is
    // not the one fired.
    EXPECT_EQ(table.Pipeline->GetmcFreeNotify(), event);
    // A TMethod pairs the object with the code address found under the registered name.
    event->AddNotify(TMethod{&listener, TFreeListener::ClassInfo()->MethodAddress(QStringLiteral("Gone"))});
    // Taken while the pipeline is alive and in the type the listener stores; after the delete it
    // is only compared, not followed.
    TObject* pipeline = table.Pipeline;
    delete table.Pipeline;
    EXPECT_EQ(listener.Heard, pipeline);
}
