// The report's search step: the registered dialog gets the report's
// criteria (its parameters' among them) before printing; a cancelled dialog
// stops the print, an accepted one hands the answer back.

#include "report/engine/EngineClasses.h"
#include "report/engine/ppAutoSearchDialog.h"
#include "report/engine/ppParameter.h"
#include "report/engine/ppReport.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppFoundationClasses.h"
#include "report/model/ModelClasses.h"

#include <gtest/gtest.h>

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

    void AssignAutoSearchFields(const std::vector<TppRelative*>& aFields) override { FFields = aFields; }
    void Init() override {}
    TModalResult ShowModal() override
    {
        ++Shown;
        if (Answer == mrOk)
            static_cast<TppAutoSearchField*>(FFields.at(0))->SetSearchExpression(QStringLiteral("Olinda"));
        return Answer;
    }

    static inline TModalResult Answer = mrOk;
    static inline int Shown = 0;

private:
    std::vector<TppRelative*> FFields;
};

VELMIRA_CLASS_INFO(TAnsweringSearchDialog, table) {}

TEST(ppReportSearchTest, TheReportAsksForItsCriteriaBeforePrinting)
{
    RegisterFormClass(TppCustomAutoSearchDialog::ClassInfo(), TAnsweringSearchDialog::ClassInfo());
    TComponent owner(nullptr);
    auto* report = new TppReport(&owner);
    report->SetName(QStringLiteral("ppReport1"));
    // The print stops right after the search step.
    int answered = 0;
    report->OnGetAutoSearchValues = [&answered](TObject*) {
        ++answered;
        throw EAbort(QString());
    };
    TppParameter* parameter = report->GetParameters()->Add(QStringLiteral("Cidade"), dtString, QStringLiteral("Recife"));
    parameter->GetAutoSearchSettings()->SetEnabled(true);
    QList<int32_t> events;
    TppCommunicator listener(nullptr);
    listener.SetEventNotifies(TppEvents{static_cast<uint8_t>(ppevBeforeAutoSearchDialogCreate),
                                        static_cast<uint8_t>(ppevAfterAutoSearchDialogCreate),
                                        static_cast<uint8_t>(ppevGetAutoSearchValues)});
    listener.OnEventNotify = [&](TObject*, TppCommunicator*, int32_t aEventID, TraParamList*) { events << aEventID; };
    report->AddEventNotify(&listener);

    TAnsweringSearchDialog::Answer = mrCancel;
    report->Print();
    EXPECT_EQ(TAnsweringSearchDialog::Shown, 1);
    EXPECT_EQ(parameter->GetValue().AsString(), QStringLiteral("Recife")) << "cancelled: nothing changes";
    EXPECT_EQ(report->GetAutoSearchDialog(), nullptr);

    TAnsweringSearchDialog::Answer = mrOk;
    EXPECT_THROW(report->Print(), EAbort);
    EXPECT_EQ(TAnsweringSearchDialog::Shown, 2);
    EXPECT_EQ(parameter->GetValue().AsString(), QStringLiteral("Olinda"));
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(events, (QList<int32_t>{72, 10, 72, 10}));
    EXPECT_EQ(report->GetAutoSearchDialog(), nullptr) << "freed on the way out";
    EXPECT_EQ(report->GetAutoSearchDescription().trimmed(),
              QStringLiteral("Mostrar todos os dados onde Cidade é igual a Olinda"));
    report->RemoveEventNotify(&listener);
    delete report;
    RegisterFormClass(TppCustomAutoSearchDialog::ClassInfo(), TppAutoSearchDialog::ClassInfo());
}

} // namespace
