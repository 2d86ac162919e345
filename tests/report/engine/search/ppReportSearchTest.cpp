// The report's search step: the registered dialog gets the report's
// criteria (its parameters' among them) before printing; a cancelled dialog
// stops the print, an accepted one hands the answer back.

#include "report/engine/EngineClasses.h"
#include "report/engine/ppAutoSearchDialog.h"
#include "report/engine/ppParameter.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/foundation/ppRTTI.h"
#include "report/model/ModelClasses.h"

#include <gtest/gtest.h>

// Registers from the bottom layer up: foundation, model, then engine. It stands outside the
// unnamed namespace, so other sources of the test program can call it.
void RegisterEngineSearchClasses()
{
    RegisterReportFoundationClasses();
    RegisterModelClasses();
    RegisterEngineClasses();
}

namespace {

// Answers the report's search step without a window: takes the criteria and
// writes the answer into the first.
class TAnsweringSearchDialog : public TppCustomAutoSearchDialog {
    VELMIRA_CLASS(TAnsweringSearchDialog, TppCustomAutoSearchDialog)

public:
    explicit TAnsweringSearchDialog(TComponent* aOwner) : TppCustomAutoSearchDialog(aOwner) {}

    // Keeps the pointers and not copies of the fields, because ShowModal gives its answer by
    // writing into the first of them.
    void AssignAutoSearchFields(const std::vector<TppRelative*>& aFields) override { FFields = aFields; }
    void Init() override {}
    // Returns at once with the preset answer. On mrOk it first writes "Olinda" into the first
    // criterion, and at(0) throws if the report handed over none. On any other answer the criteria
    // stay as they were.
    TModalResult ShowModal() override
    {
        ++Shown;
        if (Answer == mrOk)
            static_cast<TppAutoSearchField*>(FFields.at(0))->SetSearchExpression(QStringLiteral("Olinda"));
        return Answer;
    }

    // Static because the report creates the dialog and frees it again, so the test never holds an
    // instance to set up or ask. Shown counts on from one dialog to the next.
    static inline TModalResult Answer = mrOk;
    static inline int Shown = 0;

private:
    std::vector<TppRelative*> FFields;
};

VELMIRA_CLASS_INFO(TAnsweringSearchDialog, table) {}

TEST(ppReportSearchTest, TheReportAsksForItsCriteriaBeforePrinting)
{
    // From here on the report gets this dialog wherever it asks for the search dialog's base
    // class. The last line of the test puts the standard dialog back for later tests.
    RegisterFormClass(TppCustomAutoSearchDialog::ClassInfo(), TAnsweringSearchDialog::ClassInfo());
    TComponent owner(nullptr);
    auto* report = new TppReport(&owner);
    report->SetName(QStringLiteral("ppReport1"));
    // The print stops right after the search step.
    int answered = 0;
    // The event comes after an accepted dialog, so the counter shows that the cancelled print
    // never got this far. The EAbort leaves through Print, which keeps the test from needing a
    // printer.
    report->OnGetAutoSearchValues = [&answered](TObject*) {
        ++answered;
        throw EAbort(QString());
    };
    TppParameter* parameter = report->GetParameters()->Add(QStringLiteral("Cidade"), dtString, QStringLiteral("Recife"));
    // The parameter takes part in the search step through these settings, and its criterion is the
    // one the dialog answers.
    parameter->GetAutoSearchSettings()->SetEnabled(true);
    QList<int32_t> events;
    TppCommunicator listener(nullptr);
    listener.SetEventNotifies(TppEvents{static_cast<uint8_t>(ppevBeforeAutoSearchDialogCreate),
                                        static_cast<uint8_t>(ppevAfterAutoSearchDialogCreate),
                                        static_cast<uint8_t>(ppevGetAutoSearchValues)});
    listener.OnEventNotify = [&](TObject*, TppCommunicator*, int32_t aEventID, TraParamList*) { events << aEventID; };
    report->AddEventNotify(&listener);

    TAnsweringSearchDialog::Answer = mrCancel;
    // Cancelling makes Print return normally, without an exception for the caller to handle.
    report->Print();
    EXPECT_EQ(TAnsweringSearchDialog::Shown, 1);
    EXPECT_EQ(parameter->GetValue().AsString(), QStringLiteral("Recife")) << "cancelled: nothing changes";
    EXPECT_EQ(report->GetAutoSearchDialog(), nullptr);

    TAnsweringSearchDialog::Answer = mrOk;
    EXPECT_THROW(report->Print(), EAbort);
    EXPECT_EQ(TAnsweringSearchDialog::Shown, 2);
    // The answer has reached the parameter even though the handler threw, so it is handed over
    // before the print itself begins.
    EXPECT_EQ(parameter->GetValue().AsString(), QStringLiteral("Olinda"));
    EXPECT_EQ(answered, 1);
    // Both prints give the same two notices in the same order, the cancelled one and the one ended
    // by the exception.
    EXPECT_EQ(events, (QList<int32_t>{72, 10, 72, 10}));
    EXPECT_EQ(report->GetAutoSearchDialog(), nullptr) << "freed on the way out";
    EXPECT_EQ(report->GetAutoSearchDescription().trimmed(),
              QStringLiteral("Mostrar todos os dados onde Cidade é igual a Olinda"));
    // The listener is taken off while both objects are alive. The report is then deleted ahead of
    // its owner, which drops it from its list.
    report->RemoveEventNotify(&listener);
    delete report;
    RegisterFormClass(TppCustomAutoSearchDialog::ClassInfo(), TppAutoSearchDialog::ClassInfo());
}

// A method's parameters, each bound to a variable of its own.
struct TBoundParams {
    TBoundParams(TraRTTIClass aAdapter, const char* aMethod)
        : Params(aAdapter->GetParams(QLatin1String(aMethod))), Values(Params ? Params->GetCount() : 0)
    {
        // Each parameter points straight at an element of Values, so the vector must not
        // reallocate. Assigning a list of the same length, as the tests do, reuses the storage; a
        // longer one could leave the parameters pointing at freed memory.
        for (int32_t i = 0; i < static_cast<int32_t>(Values.size()); ++i)
            Params->CreateValuePointer(i, &Values[static_cast<size_t>(i)]);
    }

    // Must stay declared before Values, which takes its size from it during construction. For an
    // unknown method it is null, Values is empty and the loop does not run.
    std::unique_ptr<TraParamList> Params;
    std::vector<TraValue> Values;
};

TEST(ppReportSearchTest, ScriptsReachTheReportsParametersAndCriteria)
{
    TComponent owner(nullptr);
    auto* report = new TppReport(&owner);
    report->SetName(QStringLiteral("ppReport1"));
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppReport::ClassInfo());
    ASSERT_NE(adapter, nullptr);

    TBoundParams create(adapter, "CreateAutoSearchCriteria");
    // Five arguments and the result, which takes the last place. The empty value assigned below
    // keeps that place for it.
    ASSERT_EQ(create.Values.size(), 6u);
    EXPECT_EQ(create.Params->GetParam(2)->EnumTypeName, QStringLiteral("TppSearchOperatorType"));
    create.Values = {TraValue(QStringLiteral("plClientes")), TraValue(QStringLiteral("Cidade")), TraValue(soEqual),
                     TraValue(QStringLiteral("Recife")), TraValue(false), TraValue()};
    ASSERT_TRUE(adapter->CallMethod(report, QStringLiteral("CreateAutoSearchCriteria"), false, create.Params.get()));
    auto* made = dynamic_cast<TppAutoSearchField*>(create.Values[5].AsObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetDataPipelineName(), QStringLiteral("plClientes"));

    TraValue count;
    ASSERT_TRUE(adapter->GetPropValue(report, QStringLiteral("AutoSearchFieldCount"), &count));
    EXPECT_EQ(count.AsOrdinal(), 1);

    // The names are given in another case than at creation, and the same criterion must still be
    // found.
    TBoundParams byName(adapter, "AutoSearchCriteriaByName");
    byName.Values = {TraValue(QStringLiteral("PLCLIENTES")), TraValue(QStringLiteral("cidade")), TraValue()};
    ASSERT_TRUE(adapter->CallMethod(report, QStringLiteral("AutoSearchCriteriaByName"), false, byName.Params.get()));
    EXPECT_EQ(byName.Values[2].AsObject(), made);

    TBoundParams indexed(adapter, "AutoSearchFields");
    // Index 0 is the one criterion. Both 1, just past the end, and -1 give a null object while the
    // call itself still succeeds, so a script can test the result.
    for (const auto& [index, expected] :
         std::vector<std::pair<int32_t, TObject*>>{{0, made}, {1, nullptr}, {-1, nullptr}}) {
        indexed.Values = {TraValue(index), TraValue()};
        ASSERT_TRUE(adapter->CallMethod(report, QStringLiteral("AutoSearchFields"), true, indexed.Params.get()));
        EXPECT_EQ(indexed.Values[1].AsObject(), expected) << index;
    }

    const QString description = QStringLiteral("Mostrar todos os dados onde Cidade é igual a Recife");
    for (const char* name : {"AutoSearchDescription", "GetAutoSearchDescriptionAsString"}) {
        TraValue text;
        ASSERT_TRUE(adapter->GetPropValue(report, QLatin1String(name), &text)) << name;
        EXPECT_EQ(text.AsString().trimmed(), description) << name;
    }
    TStrings lines;
    // A line left from before must be gone afterwards: the count is 1, not 2.
    lines.Add(QStringLiteral("old"));
    TBoundParams describe(adapter, "GetAutoSearchDescriptionLines");
    describe.Values = {TraValue(&lines)};
    ASSERT_TRUE(
        adapter->CallMethod(report, QStringLiteral("GetAutoSearchDescriptionLines"), false, describe.Params.get()));
    EXPECT_EQ(lines.GetCount(), 1);
    EXPECT_EQ(lines[0], description);

    report->SetShowAutoSearchDialog(false);
    TBoundParams display(adapter, "DisplayAutoSearchDialog");
    ASSERT_TRUE(adapter->CallMethod(report, QStringLiteral("DisplayAutoSearchDialog"), false, display.Params.get()));
    // The method takes no arguments, so its result is in the first place.
    EXPECT_TRUE(display.Values[0].AsOrdinal()) << "no dialog asked for: the print goes on";

    // Writing the parameters copies into the report's own list.
    TppParameterList* own = report->GetParameters();
    // Lives on the stack and is never given to the report, so the report must not keep a pointer
    // to it.
    TppParameterList other(nullptr);
    other.Add(QStringLiteral("Ano"), dtInteger, Variant(2024));
    ASSERT_TRUE(adapter->SetPropValue(report, QStringLiteral("Parameters"), TraValue(&other)));
    TraValue parameters;
    ASSERT_TRUE(adapter->GetPropValue(report, QStringLiteral("Parameters"), &parameters));
    // The report still has the list object it had before the write, now with the one parameter of
    // the other list.
    EXPECT_EQ(parameters.AsObject(), own);
    ASSERT_EQ(own->GetCount(), 1);
    EXPECT_EQ(own->GetValueForName(QStringLiteral("ano")).AsInteger(), 2024);

    // Read-only names refuse writing, as their records say.
    for (const auto& [name, readOnly] : std::vector<std::pair<const char*, bool>>{
             {"Parameters", false}, {"AutoSearchFieldCount", true}, {"AutoSearchDialog", true},
             {"PreviewForm", true}, {"AutoSearchDescription", true}}) {
        // The record describes a property without touching a report. The loop checks that its
        // read-only mark agrees with what SetPropValue really does.
        TraPropRec rec;
        ASSERT_TRUE(adapter->GetPropRec(TppReport::ClassInfo(), QLatin1String(name), rec)) << name;
        EXPECT_EQ(rec.IsReadOnly, readOnly) << name;
        if (readOnly) {
            EXPECT_FALSE(adapter->SetPropValue(report, QLatin1String(name), TraValue(0))) << name;
        }
    }
    TraPropRec fields;
    ASSERT_TRUE(adapter->GetPropRec(TppReport::ClassInfo(), QStringLiteral("AutoSearchFields"), fields));
    // Marks a property that is read with an index, which is why it was read through CallMethod
    // above. ClassType gives the class of its elements.
    EXPECT_TRUE(fields.IsAccessSpecifier);
    EXPECT_EQ(fields.ClassType, TppAutoSearchField::ClassInfo());
    delete report;
}

} // namespace
