/*
 * Loads the sample through the main form's own load button, with a callback answering the dialogs,
 * then grows the item dataset to the size a benchmark asks for. The constructor does all the work
 * and the object owns the form; the report and the item count are read from that live form.
 */
#include "bench/SampleProposal.h"
#include "tests/support/SourceDir.h"

#include "app/uPrincipal.h"

#include <vector>

TSampleProposal::TSampleProposal(int aItems)
{
    const QString path = QString::fromUtf8(VelmiraSourceDir) + QStringLiteral("/samples/cotacao-desconto-lotes.xml");
    TDialogSeam::SetAnswerer([path](const TDialogRequest& request) {
        return request.Kind == dkOpenFile ? TDialogAnswer(mrOk, path) : TDialogAnswer(IDYES);
    });
    FForm = Application()->CreateForm<TFPrincipal>();
    FForm->BtnCarregar->Click();
    TDialogSeam::SetAnswerer(nullptr);
    TClientDataSet* itens = FForm->cdsItens;
    std::vector<std::vector<Variant>> sample;
    for (itens->First(); !itens->GetEOF(); itens->Next()) {
        itens->Edit();
        FForm->cdsItensVALOR->SetAsFloat(FForm->cdsItensVAMED1->GetAsFloat());
        itens->Post();
        sample.emplace_back();
        for (TField* field : itens->Fields())
            sample.back().push_back(field->GetAsVariant());
    }
    itens->SetTag(1);
    // With 3 sample rows, n starts at 4 and copies row (4 - 1) % 3 = 0, the first one. A count at
    // or below the sample's adds nothing.
    for (int n = static_cast<int>(sample.size()) + 1; n <= aItems; ++n) {
        itens->Append();
        const std::vector<Variant>& row = sample[(n - 1) % sample.size()];
        for (size_t f = 0; f < row.size(); ++f)
            itens->Fields()[f]->SetAsVariant(row[f]);
        // Set after the copy, which would otherwise overwrite them: n = 4 gets code G4.
        itens->FieldByName(QStringLiteral("ITEMORC"))->SetAsInteger(n);
        itens->FieldByName(QStringLiteral("CADPRO"))->SetAsString(QStringLiteral("G%1").arg(n));
        itens->Post();
    }
    itens->SetTag(0);
    itens->First();
}

TSampleProposal::~TSampleProposal()
{
    delete FForm;
}

TppReport* TSampleProposal::Report() const
{
    return FForm->Relatorio();
}

int TSampleProposal::Items() const
{
    return FForm->cdsItens->GetRecordCount();
}
