#pragma once
// The program's main form: the supplier opens the quotation file sent by the
// purchasing body, prices its items (the price rules keep VALOR and TOTAL
// consistent, in the unit-price mode or as a discount or surcharge on the
// estimated value), and confirms, which writes the answer as the "RET_"
// return file beside the received one.

#include "app/KELBDBGridConsulta.h"
#include "app/QuotationData.h"
#include "app/TravaArquivo.h"
#include "app/YDBDate.h"

#include "controls/KvButton.h"
#include "controls/KvPanel.h"
#include "controls/KvStatus.h"
#include "controls/KvTabs.h"

#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QHash>

#include <functional>
#include <utility>
#include <vector>

class TppDBPipeline;
class TppReport;
struct TDesenhoProposta;

// The quotation's tables (cdsPrincipal, cdsFornec, cdsItens, their fields
// and data sources, and the auxiliary tables) are the form's own members.
class TFPrincipal : public TForm, public TQuotationTables {
    VELMIRA_CLASS(TFPrincipal, TForm)

public:
    explicit TFPrincipal(TComponent* owner);
    // The title's and the heading's size handlers go first: the panels
    // outlive this part of the form while the form's components are freed.
    ~TFPrincipal() override;

    // The program's name.
    TKvPanel* pnTitulo;
    // The file chosen and the quotation's title.
    TPanel* pnArquivo;
    TLabel* lbArquivo;
    TEdit* EditCaminho;
    TKvBitBtn* BtnCarregar;
    TDBMemo* DBMemoTitulo;
    TOpenDialog* OpenDialog;
    // The purchasing body, the supplier, the quotation's number and the sum
    // of the items.
    TPanel* pnCabecalho;
    TLabel* lbCliente;
    TDBText* DBTextCliente;
    TLabel* lbEndereco;
    TDBText* DBTextEndereco;
    TLabel* lbContato;
    TDBText* DBTextContato;
    TBevel* BevelCabecalho;
    TLabel* lbFornecedor;
    TDBText* DBTextFornecedor;
    TLabel* lbNumOrc;
    TDBText* DBTextNumOrc;
    TLabel* lbRotuloTotal;
    TLabel* LbTotal;

    TKvPageControl* PageControl;
    TKvTabSheet* tsItem;
    TKvTabSheet* tsFor;
    TKvTabSheet* tsProposta;
    // The items page: the lot of the current item (height 0 while the
    // quotation has no lots), the items and the detailed description of the
    // current one.
    TPanel* pnLote;
    TLabel* lbLote;
    TDBEdit* DBEditLote;
    TLabel* lbValorLote;
    TDBEdit* DBEditValorLote;
    TKELBDBGridConsulta* GridEmpenho;
    TDBMemo* DBMemoDescricao;
    // The supplier page.
    TLabel* lbCodigo;
    TDBEdit* EditCodigo;
    TDBEdit* EditNome;
    TDBEdit* EditCNPJ;
    TDBEdit* EditInscricao;
    TDBEdit* EditEndereco;
    TDBEdit* EditComplemento;
    TDBEdit* EditCEP;
    TDBEdit* EditCidade;
    TDBEdit* EditUF;
    TDBEdit* EditTelefone;
    TDBEdit* EditFax;
    TDBEdit* EditContato;
    TDBEdit* EditEmail;
    TDBEdit* EditSite;
    TGroupBox* gbBanco;
    TDBEdit* EditBanco;
    TDBEdit* EditAgencia;
    TDBEdit* EditConta;
    // The proposal page.
    TDBEdit* EditValidade;
    TDBEdit* EditPrazoEntrega;
    TDBEdit* EditCondicaoEntrega;
    TDBEdit* EditPrazoPagamento;
    TDBEdit* EditFaturamento;
    TDBEdit* EditResponsavel;
    TYdDBDateEdit* YdDBDateEdit1;

    TPanel* pnBotoes;
    TKvBitBtn* BtnOk;
    TKvBitBtn* BtnCancelar;
    TKvBitBtn* BtnImprimir;
    TKvBitBtn* BtnSair;
    TKvStatusBar* StatusBar;
    TKvStatusPane* spMensagem;
    TKvStatusPane* spTeclas;

    // The written proposal: its pipelines, its two designs and the menu
    // that chooses between them. A design is built when first asked for:
    // a program started and closed without printing reads no printers.
    TppDBPipeline* ppPrincipal;
    TppDBPipeline* ppFornec;
    TppDBPipeline* ppItens;
    TppReport* Relatorio();
    TppReport* Relatorio1();
    TPopupMenu* PopupImprimir;
    TMenuItem* CabealhodaEntidade1;
    TMenuItem* CabealhodoFornecedor1;

    // The folder the program file is looked for in (the running
    // executable's); tests give their own.
    QString PastaPrograma;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void BtnCarregarClick(TObject* Sender);
    void BtnOkClick(TObject* Sender);
    void BtnCancelarClick(TObject* Sender);
    void BtnSairClick(TObject* Sender);
    void BtnImprimirClick(TObject* Sender);
    void CabealhodaEntidade1Click(TObject* Sender);
    void CabealhodoFornecedor1Click(TObject* Sender);
    void RelatorioPreviewFormCreate(TObject* Sender);
    void Relatorio1PreviewFormCreate(TObject* Sender);
    void EditCodigoKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void GridEmpenhoKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void GridEmpenhoKeyPress(TObject* Sender, QChar& Key);
    void tsItemShow(TObject* Sender);
    void tsForShow(TObject* Sender);
    void tsPropostaShow(TObject* Sender);
    void cdsItensQTDChange(TField* Sender);
    void cdsItensVALORChange(TField* Sender);
    void cdsItensTOTALChange(TField* Sender);
    void cdsItensPERCChange(TField* Sender);
    // Refuses a discount outside 0-100 % as it is typed.
    void cdsItensPERCValidate(TField* Sender);
    void EditCNPJEnter(TObject* Sender);
    void EditCNPJExit(TObject* Sender);

    // Prepares the design and runs it to its device (the preview unless a
    // caller chose another); the items' controls repaint again however it
    // ends.
    void VYPrint(TppReport* Report);

    // Answers typed since the last load or save: changes logged since then,
    // an edit not yet posted, or a text typed into the focused edit (or the
    // grid's cell) and not yet written into its field.
    bool AlteracoesPendentes() const;

    // What a load changed to hold the quotation in the code page: the fields
    // where a substitute shows ("DESCRICAO (item 3)") and the lots numbered
    // to stay apart, by their names as shown.
    struct TTrocas {
        QStringList Campos;
        QStringList Lotes;
    };

    // The fields a copy from one table into another assigns: (source, target).
    using TCamposCopiados = std::vector<std::pair<TField*, TField*>>;

    // The road a load takes. The quicker ones are taken only where they give
    // what the copy item by item through the fields and their rules gives;
    // tests choose each to compare them with it.
    enum TCaminhoDeCarga {
        // The form's tables take the loaded ones where they are already
        // what the copy makes of them; else as ccRegistrosInteiros.
        ccTabelasTomadas,
        // The items appended as whole records where their values pass as
        // they are stored; else item by item.
        ccRegistrosInteiros,
        ccItemAItem,
    };
    TCaminhoDeCarga CaminhoDeCarga = ccTabelasTomadas;

private:
    // The judgement type of the quotation, by TIPO_JULGAMENTO.
    enum TModoJulgamento { mjPreco, mjDesconto, mjAcrescimo };
    // An item's five price values, in the order of PrecosDoItem.
    enum TCampoPreco { lpQTD, lpVALOR, lpTOTAL, lpPERC, lpVAMED1 };
    // The price rules over an item's five price values as TLinha reads and
    // sets them: the form's fields, or a record being put together by the
    // copy.
    template <class TLinha> class TLinhaPreco;
    class TLinhaFormulario;
    class TLinhaCopiada;

    void CriaTitulo();
    void AjustaTitulo();
    void CriaCabecalho();
    void AjustaCabecalho();
    // The heading's rows one below the other, each as high as its value's
    // lines, and the heading as high as its taller column.
    void EmpilhaCabecalho();
    // The grid's columns and the heading fitted to the values the tables
    // hold.
    void AjustaAosValores();
    void CriaPaginas();
    void CriaItens();
    void CriaColunas();
    void CriaFornecedor();
    void CriaProposta();
    void CriaBotoes();
    void CriaStatus();
    void CriaRelatorios();
    // The design in relatorio, built into it on the first call in the
    // supplier mode the form shows.
    TppReport* Desenho(TppReport*& relatorio, const TDesenhoProposta& desenho);
    TppReport* FRelatorio = nullptr;
    TppReport* FRelatorio1 = nullptr;
    bool FFornecedorCadastrado = false;
    void LigaRegras();

    // The declared tables, empty.
    void EsqueceArquivoLido();
    void RecriaTabelas();
    void CarregaArquivo();
    // Raises again the failure of a load under way, a failure to get memory
    // as the file's refusal.
    [[noreturn]] void RecusaCarga() const;
    // A file's values are taken as the file holds them, unchecked.
    bool FCarregando = false;
    // Reads the file named in the path edit into cdsPrincipalAux; raises,
    // naming the file, when it is empty or no data packet.
    void LeArquivo();
    // Raises, naming the file and what it lacks, when the loaded packet is
    // no quotation, and naming how many it holds when it holds several.
    void ConfereCotacao() const;
    // The loaded quotation copied into the declared tables.
    void CopiaTabelasCarregadas();
    // Copies the current row of each source field into its target field;
    // raises, naming the file and the field, for a text longer than its
    // target field.
    void CopiaCampos(const TCamposCopiados& campos, const std::function<QString()>& onde) const;
    [[noreturn]] void RecusaTextoLongo(const QString& campo, qsizetype comprimento, int64_t largura) const;
    // Where the loaded quotation is what a copy would make of it (the
    // declared structure once the fields are renamed as the copy renames
    // them, one quotation, values that pass as they are stored, no rule but
    // the item's price rules), the declared tables take the loaded ones, the
    // price rules applied to the items in place; false, nothing changed,
    // otherwise.
    bool TomaTabelasCarregadas();
    void CopiaFornecedores(TDataSetField* source);
    void CopiaItens(TDataSetField* source);
    // Appends the items as whole records, the rules applied to their values
    // as the fields would apply them; false, with nothing appended, where a
    // value would not pass as it is stored (the copy item by item takes it).
    bool CopiaItensDeUmaVez(const TCamposCopiados& pares);
    TModoJulgamento ModoJulgamento() const;
    static TModoJulgamento ModoJulgamento(const QString& tipo);
    void ConfiguraColunas();
    // The item's field the user prices it by in the quotation's judgement.
    TField* CampoPrecificado() const;
    // Adapts the form to a supplier the purchasing body has registered (its
    // name and tax numbers are the body's, shown, not typed) or to a new one.
    void ConfiguraFornecedor(bool Registered);
    // The open dialog's folder and proposed name.
    void PreparaAbertura();
    // Holds the chosen quotation; false, with a word, when another window
    // of the program holds it.
    bool TravaEscolhido(const QString& arquivo);
    // The lock's Trava; where the file system keeps no locks, the user is
    // told, once a run, that another window is not kept out.
    TResultadoTrava Trava(TTravaArquivo& trava, const QString& arquivo);
    // The quotation shown, held while it is.
    TTravaArquivo FTrava;
    bool FSemTravasDito = false;
    // Columns, item order, total and supplier mode for what the tables hold.
    void PreparaFormulario();
    void HabilitaBotoes(bool enabled);
    // The buttons and the answers follow the quotation open: one without a
    // row has nothing to confirm, discard or print, and nothing to type into.
    void AcompanhaCotacao();
    // A text typed into the focused edit and not yet written into its field.
    bool EdicaoEmCurso() const;
    // Each loaded text becomes what the return file's code page writes, so
    // the quotation can be answered: a character the page lacks its
    // substitute, a letter typed with its accent composed, a variation
    // selector left out; a lot so named that would share its name with
    // another takes its number too. Answers, once per field
    // ("DESCRICAO (item 3)"), where a substitute shows (composing or leaving
    // out changes nothing shown), and the lots numbered.
    TTrocas TrocaCaracteresForaDaPagina();
    // Every lot's name once, in the quotation's order (the items' ITEMORC
    // order, where the items are left).
    QStringList LotesDaCotacao();
    // Selects the page when its tab is visible and enabled.
    void MostraPagina(TKvTabSheet* page);
    // The place and date line of the design's label of that user name.
    void EscreveCidadeData(const QString& userName);
    // The version compiled into the program, after the prefix in brackets.
    QString VersaoPrograma(const QString& Prefix) const;

    // The sum of QTD × VALOR over the items in the grid's order, accumulated
    // in TSum; the items are left on the first (an edit posted), their
    // controls' repainting suspended meanwhile.
    template <class TSum> TSum SomaItens();
    // The price rule of the value changed; its column, and those the rule
    // changed, widen to what the item now shows.
    void PrecoMudou(TCampoPreco campo);
    // The number columns widen to their widest value, over all the items
    // (left on the first) or over the item shown: a number shows whole,
    // never cut at the cell's edge.
    void AlargaColunasNumericas(bool todosOsItens);
    void MostraTotal();
    // The saved quotation's sum as an amount of four decimals, each product
    // rounded to them; a sum past what an amount holds (some 922 trillion)
    // is added as MostraTotal adds it, never refused after the file is
    // written.
    Extended TotalGravado();
    // Whether every answered lot's items (one of them priced) add up to the
    // lot's total, or the user chose to save anyway; false when the save is
    // to stop. Asked lot by lot in the quotation's order.
    bool ConfereLotes();
    // Writes the packet as the return file and answers its name.
    QString GravaRetorno(const QString& recebido, const QByteArray& pacote);
    void RecarregaGravado(const QString& retorno, const QByteArray& pacote);
    void ApagaRecebido(const QString& recebido, const QString& retorno);

    void PoeFornecedorEmEdicao();
    void MascaraCNPJ(const QString& mask);

    // The change log's length as the last load or save left it: the return
    // file carries its log, which comes back when the form rereads it after
    // saving.
    int32_t FAlteracoesGravadas = 0;
    // The packet the last save wrote; empty after a load.
    QByteArray FPacoteGravado;
    void MarcaGravado(const QByteArray& pacoteGravado = QByteArray());
    // The tables as the last load or save left them.
    void VoltaAoGravado();
};
