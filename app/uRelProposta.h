#pragma once
// The written proposal's two designs, built by one builder: one headed with
// the purchasing body's name, tax number and address, the other with the
// supplier's. Both run over the quotation's three pipelines, the items in
// the item table's order, and differ only in what the parameters below say.

// The report library's names are kept out of this header: the main form
// includes it beside the enhanced controls, whose enumerations share some
// of their value names.

#include <QString>

#include <cstdint>
#include <functional>

class TComponent;
class TDataSource;
class TObject;
class TppDBPipeline;
class TppReport;

// The three pipelines the designs read, owned by the form. None opens its
// dataset: the form opens the tables when it loads a quotation.
struct TPipelinesProposta {
    TppDBPipeline* ppPrincipal = nullptr;
    TppDBPipeline* ppFornec = nullptr;
    TppDBPipeline* ppItens = nullptr;
};

TPipelinesProposta CriaPipelinesProposta(TComponent* owner, TDataSource* principal, TDataSource* fornec,
                                         TDataSource* itens);

// What sets one design apart from the other.
struct TDesenhoProposta {
    QString Nome;                 // "Relatorio", "Relatorio1"
    QString Sufixo;               // appended to the user names: "lbDesc" + Sufixo
    bool CabecalhoDoFornecedor;   // heading from the supplier instead of the body
    bool RegraPontilhada;         // the rule under the title dotted instead of solid
    int32_t LarguraPrazoPagamento;
    // The report's preview-creation event.
    std::function<void(TObject*)> AoCriarVisualizacao;
};

// The design, owned by owner, its components too.
TppReport* CriaRelatorioProposta(TComponent* owner, const TPipelinesProposta& pipelines,
                                 const TDesenhoProposta& desenho);

// The settings a run from the form gives the design: the preview continuous
// at 100 percent, the outline with report and page nodes, PDF as the file
// device, the spreadsheet export's kinds of component.
void PreparaProposta(TppReport* report);

// Runs the design, prepared as above, to its device: the preview, as
// designed, unless a caller chose another. The main pipeline's controls are not repainted meanwhile,
// and repaint again however the run ends.
void ImprimeProposta(TppReport* report);

// The proposal printed from the quotation file arquivo (the answer's return
// file): the printed document takes the file's name without its extension,
// as the spooler lists it and as the PDF printer proposes it with ".pdf",
// and the PDF printer's question starts in the file's folder. Without a file
// the design's name stays and the question starts in the user's home.
void NomeiaDocumento(TppReport* report, const QString& arquivo);

// The supplier mode in the designs owned by owner: the title label
// ("lbDesc" + suffix) gets its caption, the supplier code and its caption
// show only for a registered supplier. A design that lacks them is left as
// it is.
void ConfiguraFornecedorNaProposta(TComponent* owner, const QString& sufixo, bool registered);

// The caption of the first label of that user name among owner's components,
// in creation order; nothing when there is none or it refuses.
void DefineLegenda(TComponent* owner, const QString& userName, const QString& caption);
