#pragma once
// The program's main form: the supplier opens the quotation file sent by the
// purchasing body, prices its items (the price rules keep VALOR and TOTAL
// consistent, in the unit-price mode or as a discount or surcharge on the
// estimated value), and confirms, which writes the answer as the "RET_"
// return file beside the received one.

#include "app/QuotationData.h"

#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QHash>

// The quotation's tables (cdsPrincipal, cdsFornec, cdsItens, their fields
// and data sources, and the auxiliary tables) are the form's own members.
class TFPrincipal : public TForm, public TQuotationTables {
    VELMIRA_CLASS(TFPrincipal, TForm)

public:
    explicit TFPrincipal(TComponent* owner);

    // The file chosen and the quotation's title.
    TPanel* pnArquivo;
    TLabel* lbArquivo;
    TEdit* EditCaminho;
    TButton* BtnCarregar;
    TDBMemo* DBMemoTitulo;
    TOpenDialog* OpenDialog;
    // The sum of the items.
    TPanel* pnCabecalho;
    TLabel* lbRotuloTotal;
    TLabel* LbTotal;
    // The supplier's tax number.
    TPanel* pnFornecedor;
    TLabel* lbCNPJ;
    TDBEdit* EditCNPJ;
    // The lot of the current item (height 0 while the quotation has no lots).
    TPanel* pnLote;
    TLabel* lbLote;
    TDBEdit* DBEditLote;
    TLabel* lbValorLote;
    TDBEdit* DBEditValorLote;
    // The items and the detailed description of the current one.
    TDBGrid* GridEmpenho;
    TDBMemo* DBMemoDescricao;
    TPanel* pnBotoes;
    TButton* BtnOk;
    TButton* BtnCancelar;
    TButton* BtnImprimir;

    void BtnCarregarClick(TObject* Sender);
    void BtnOkClick(TObject* Sender);
    void cdsItensQTDChange(TField* Sender);
    void cdsItensVALORChange(TField* Sender);
    void cdsItensTOTALChange(TField* Sender);
    void cdsItensPERCChange(TField* Sender);
    void EditCNPJEnter(TObject* Sender);
    void EditCNPJExit(TObject* Sender);

private:
    // The judgement type of the quotation, by TIPO_JULGAMENTO.
    enum TModoJulgamento { mjPreco, mjDesconto, mjAcrescimo };

    void CriaCabecalho();
    void CriaItens();
    void CriaColunas();
    void CriaBotoes();
    void LigaRegras();

    // The declared tables, empty.
    void RecriaTabelas();
    void CarregaArquivo();
    void CopiaFornecedores(TDataSetField* source);
    void CopiaItens(TDataSetField* source);
    TModoJulgamento ModoJulgamento() const;
    void ConfiguraColunas();
    // Sets the form up for the quotation and its supplier: the lot panel
    // shows when the current item belongs to a lot. Whether the supplier is
    // registered changes nothing on this layout, which has no supplier page.
    void ConfiguraFornecedor(bool Registered);
    // Columns, item order, total and supplier mode for what the tables hold.
    void PreparaFormulario();
    void HabilitaBotoes(bool enabled);

    // The sum of QTD × VALOR over the items, accumulated in TSum; the items
    // are walked with the controls' repainting suspended and left on the first.
    template <class TSum> TSum SomaItens();
    void MostraTotal();
    // Every lot's typed sum (Arredonda(TOTAL, 5) of its items), by lot text.
    QHash<QString, Extended> SomaLotes();
    // Whether every lot's items add up to the lot's total, or the user chose
    // to save anyway; false when the save is to stop.
    bool ConfereLotes();
    // Writes the return file and answers its name.
    QString GravaRetorno();

    void PoeFornecedorEmEdicao();
    void MascaraCNPJ(const QString& mask);
};
