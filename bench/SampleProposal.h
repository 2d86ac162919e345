#pragma once
// The main form with the program's sample quotation loaded through
// "&Carregar Arquivos", every item priced at its estimate and the items
// repeated (each with its own number and code) up to the count asked for.
// Kept apart from the report's headers: the form's enhanced controls share
// some of their enumerations' value names.

class TFPrincipal;
class TppReport;

class TSampleProposal {
public:
    explicit TSampleProposal(int aItems);
    ~TSampleProposal();
    TSampleProposal(const TSampleProposal&) = delete;
    TSampleProposal& operator=(const TSampleProposal&) = delete;

    // The design headed with the purchasing body's name.
    TppReport* Report() const;
    int Items() const;

private:
    TFPrincipal* FForm;
};
