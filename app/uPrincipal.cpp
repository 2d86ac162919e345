#include "app/uPrincipal.h"

#include "app/funcoes.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StrUtils.h"

namespace {

const QString Atencao = QStringLiteral("Atenção");
const QString FormatoTotal = QStringLiteral("R$ #,##0.00");
const QString MascaraDigitosCNPJ = QStringLiteral("99999999999999");

// Repainting of a dataset's controls held back for a walk over its records,
// and resumed however the walk ends.
class TControlsSuspended {
public:
    explicit TControlsSuspended(TDataSet* dataSet) : FDataSet(dataSet) { FDataSet->DisableControls(); }
    ~TControlsSuspended() { Resume(); }
    TControlsSuspended(const TControlsSuspended&) = delete;
    TControlsSuspended& operator=(const TControlsSuspended&) = delete;

    void Resume()
    {
        if (FDataSet)
            FDataSet->EnableControls();
        FDataSet = nullptr;
    }

private:
    TDataSet* FDataSet;
};

// The fields a copy from source into target assigns, in source's order: each
// of source's fields with the target field of the name targetName gives it
// (none for an empty name or a field target lacks). Found once per table, not
// once per row.
using TCamposCopiados = std::vector<std::pair<TField*, TField*>>;

TCamposCopiados CamposCopiados(TDataSet* source, TDataSet* target,
                               const std::function<QString(const QString&)>& targetName)
{
    TCamposCopiados campos;
    TFieldDefs* defs = source->GetFieldDefs();
    for (int32_t i = 0; i < defs->GetCount(); ++i) {
        const QString name = defs->GetItems(i)->GetName();
        const QString destination = targetName(name);
        if (destination.isEmpty())
            continue;
        if (TField* field = target->FindField(destination))
            campos.emplace_back(source->FieldByName(UpperCase(Trim(name))), field);
    }
    return campos;
}

// Copies the current row of the source into the current row of the target.
void CopiaCampos(const TCamposCopiados& campos)
{
    for (const auto& [source, target] : campos)
        target->SetValue(source->GetValue());
}

// The item table admits an append only while its tag is 1.
class TItemAppendAllowed {
public:
    explicit TItemAppendAllowed(TComponent* items) : FItems(items) { FItems->SetTag(1); }
    ~TItemAppendAllowed() { FItems->SetTag(0); }
    TItemAppendAllowed(const TItemAppendAllowed&) = delete;
    TItemAppendAllowed& operator=(const TItemAppendAllowed&) = delete;

private:
    TComponent* FItems;
};

template <class T> T* NewControl(TComponent* owner, TWinControl* parent, const char* name)
{
    auto* control = new T(owner);
    control->SetName(QString::fromLatin1(name));
    control->SetParent(parent);
    return control;
}

TLabel* NewLabel(TComponent* owner, TWinControl* parent, const char* name, const QString& caption, int32_t left,
                 int32_t top)
{
    auto* label = NewControl<TLabel>(owner, parent, name);
    label->SetCaption(caption);
    label->SetBounds(left, top, label->GetWidth(), label->GetHeight());
    return label;
}

TButton* NewButton(TComponent* owner, TWinControl* parent, const char* name, const QString& caption, int32_t left,
                   int32_t top, int32_t width)
{
    auto* button = NewControl<TButton>(owner, parent, name);
    button->SetBounds(left, top, width, 25);
    button->SetCaption(caption);
    return button;
}

TPanel* NewPanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align, int32_t height)
{
    auto* panel = NewControl<TPanel>(owner, parent, name);
    // Placed below what is there, so it stacks after the panels made before.
    panel->SetBounds(0, parent->GetClientHeight(), parent->GetClientWidth(), height);
    panel->SetAlign(align);
    panel->SetBevelOuter(bvNone);
    return panel;
}

template <class T> T* NewDBControl(TComponent* owner, TWinControl* parent, const char* name, TDataSource* source,
                                    const char* field)
{
    auto* control = NewControl<T>(owner, parent, name);
    control->SetDataSource(source);
    control->SetDataField(QString::fromLatin1(field));
    return control;
}

struct TColumnDef {
    const char* Field;
    const char* Title;
    int32_t Width;  // 0: the field's
    bool Visible;
    bool Editable;
    TAlignment TitleAlignment;
};

// The item grid's columns; columns 5 to 8 are switched by the judgement type.
const TColumnDef ItemColumns[] = {
    {"ITEMORC", "Item", 32, true, false, taCenter},
    {"CADPRO", "Código", 70, true, false, taCenter},
    {"DESCRICAO", "Descrição", 250, true, false, taLeftJustify},
    {"UNIDADE", "Unidade", 50, true, false, taLeftJustify},
    {"QTD", "Qtde", 50, true, false, taRightJustify},
    {"VAMED1", "Valor Estimado", 0, false, false, taCenter},
    {"VATOMED1", "Total Estimado", 0, false, false, taCenter},
    {"PERC", "% Desconto", 0, false, true, taCenter},
    {"VALOR", "Valor Unitário", 80, true, true, taRightJustify},
    {"TOTAL", "Valor Total", 90, true, false, taRightJustify},
    {"OBS", "Observação (Marca)", 244, true, true, taLeftJustify},
};

constexpr int32_t ColunaValorEstimado = 5;
constexpr int32_t ColunaPerc = 7;
constexpr int32_t ColunaValor = 8;

void SetEditable(TColumn* column, bool editable)
{
    column->SetReadOnly(!editable);
    column->SetColor(editable ? clMoneyGreen : clWindow);
}

// Older quotation files name five supplier fields differently.
QString NomeCampoFornecedor(const QString& name)
{
    static const std::pair<const char*, const char*> Renamed[] = {
        {"CONDICAO_ENTREGA", "CODICAO_ENTREGA"},
        {"CONDICAO_PAGTO", "PRAZO_PAG"},
        {"DATA_PREENCHIMENTO", "DTPREENCHE"},
        {"HORA_PREENCHIMENTO", "HRPREENCHE"},
        {"RESPONSAVEL", "RESPREENCHE"},
    };
    for (const auto& [oldName, newName] : Renamed)
        if (name == QLatin1String(oldName))
            return QString::fromLatin1(newName);
    return Trim(name);
}

QString Digitos(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

// "11.222.333/0001-81" from its fourteen digits.
QString PontuaCNPJ(const QString& text)
{
    return Copy(text, 1, 2) + u'.' + Copy(text, 3, 3) + u'.' + Copy(text, 6, 3) + u'/' + Copy(text, 9, 4) + u'-' +
           Copy(text, 13, 2);
}

QByteArray PacoteBinario(TClientDataSet* table)
{
    TMemoryStream stream;
    table->SaveToStream(stream, dfBinary);
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

}  // namespace

TFPrincipal::TFPrincipal(TComponent* owner) : TForm(owner)
{
    SetName(QStringLiteral("FPrincipal"));
    SetCaption(QStringLiteral("KELB 8.0 - MÓDULO COMPRAS - VELMIRA / PROPOSTA ESCRITA"));
    SetClientSize(880, 601);
    SetPosition(poScreenCenter);

    static_cast<TQuotationTables&>(*this) = CreateQuotationTables(this);

    CriaCabecalho();
    CriaBotoes();
    CriaItens();
    LigaRegras();
    HabilitaBotoes(false);
}

void TFPrincipal::CriaCabecalho()
{
    pnArquivo = NewPanel(this, this, "pnArquivo", alTop, 108);
    lbArquivo = NewLabel(this, pnArquivo, "lbArquivo", QStringLiteral("Selecione o Arquivo :"), 8, 8);
    EditCaminho = NewControl<TEdit>(this, pnArquivo, "EditCaminho");
    EditCaminho->SetBounds(8, 24, 700, 21);
    EditCaminho->SetReadOnly(true);
    EditCaminho->SetColor(clInfoBk);
    BtnCarregar = NewButton(this, pnArquivo, "BtnCarregar", QStringLiteral("&Carregar Arquivos"), 716, 22, 156);
    BtnCarregar->OnClick = [this](TObject* sender) { BtnCarregarClick(sender); };
    DBMemoTitulo = NewDBControl<TDBMemo>(this, pnArquivo, "DBMemoTitulo", dsPrincipal, "TITULO");
    DBMemoTitulo->SetBounds(8, 52, 864, 50);
    DBMemoTitulo->SetScrollBars(ssBoth);
    DBMemoTitulo->SetReadOnly(true);
    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName(QStringLiteral("OpenDialog"));

    pnCabecalho = NewPanel(this, this, "pnCabecalho", alTop, 28);
    lbRotuloTotal = NewLabel(this, pnCabecalho, "lbRotuloTotal", QStringLiteral("Total :"), 680, 8);
    LbTotal = NewLabel(this, pnCabecalho, "LbTotal", QString(), 720, 8);

    pnFornecedor = NewPanel(this, this, "pnFornecedor", alTop, 30);
    lbCNPJ = NewLabel(this, pnFornecedor, "lbCNPJ", QStringLiteral("CNPJ:"), 8, 8);
    EditCNPJ = NewDBControl<TDBEdit>(this, pnFornecedor, "EditCNPJ", dsFornec, "INSMF");
    EditCNPJ->SetBounds(48, 4, 140, 21);
    EditCNPJ->OnEnter = [this](TObject* sender) { EditCNPJEnter(sender); };
    EditCNPJ->OnExit = [this](TObject* sender) { EditCNPJExit(sender); };
}

void TFPrincipal::CriaBotoes()
{
    pnBotoes = NewPanel(this, this, "pnBotoes", alBottom, 41);
    BtnOk = NewButton(this, pnBotoes, "BtnOk", QStringLiteral("&Confirmar"), 572, 8, 92);
    BtnCancelar = NewButton(this, pnBotoes, "BtnCancelar", QStringLiteral("Cancela&r"), 672, 8, 92);
    BtnImprimir = NewButton(this, pnBotoes, "BtnImprimir", QStringLiteral("&Imprimir"), 772, 8, 92);
    BtnOk->OnClick = [this](TObject* sender) { BtnOkClick(sender); };
}

void TFPrincipal::CriaItens()
{
    pnLote = NewPanel(this, this, "pnLote", alTop, 0);
    lbLote = NewLabel(this, pnLote, "lbLote", QStringLiteral("Descrição do Lote"), 8, 0);
    DBEditLote = NewDBControl<TDBEdit>(this, pnLote, "DBEditLote", dsItens, "LOTE");
    DBEditLote->SetBounds(8, 15, 680, 21);
    lbValorLote = NewLabel(this, pnLote, "lbValorLote", QStringLiteral("Valor Total do Lote"), 696, 0);
    DBEditValorLote = NewDBControl<TDBEdit>(this, pnLote, "DBEditValorLote", dsItens, "VATOLOTE");
    DBEditValorLote->SetBounds(696, 15, 176, 21);

    DBMemoDescricao = NewDBControl<TDBMemo>(this, this, "DBMemoDescricao", dsItens, "DESCRICAO_DETALHADA");
    DBMemoDescricao->SetHeight(60);
    DBMemoDescricao->SetAlign(alBottom);
    DBMemoDescricao->SetScrollBars(ssVertical);
    DBMemoDescricao->SetReadOnly(true);

    GridEmpenho = NewControl<TDBGrid>(this, this, "GridEmpenho");
    GridEmpenho->SetAlign(alClient);
    GridEmpenho->SetDataSource(dsItens);
    // The items grid's look: white titles on a teal gradient.
    GridEmpenho->SetDrawingStyle(gdsGradient);
    GridEmpenho->SetFixedColor(10197760);
    GridEmpenho->SetGradientStartColor(8421440);
    GridEmpenho->SetGradientEndColor(10987091);
    GridEmpenho->GetTitleFont()->SetColor(clWhite);
    CriaColunas();
}

void TFPrincipal::CriaColunas()
{
    for (const TColumnDef& coluna : ItemColumns) {
        TColumn* column = GridEmpenho->GetColumns()->Add();
        column->SetFieldName(QString::fromLatin1(coluna.Field));
        column->GetTitle()->SetCaption(QString::fromUtf8(coluna.Title));
        column->GetTitle()->SetAlignment(coluna.TitleAlignment);
        column->GetTitle()->GetFont()->SetColor(clWhite);
        if (coluna.Width > 0)
            column->SetWidth(coluna.Width);
        column->SetVisible(coluna.Visible);
        column->SetReadOnly(!coluna.Editable);
        if (coluna.Editable)
            column->SetColor(clMoneyGreen);
    }
}

void TFPrincipal::LigaRegras()
{
    cdsItensQTD->OnChange = [this](TField* sender) { cdsItensQTDChange(sender); };
    cdsItensVALOR->OnChange = [this](TField* sender) { cdsItensVALORChange(sender); };
    cdsItensTOTAL->OnChange = [this](TField* sender) { cdsItensTOTALChange(sender); };
    cdsItensPERC->OnChange = [this](TField* sender) { cdsItensPERCChange(sender); };
}

void TFPrincipal::HabilitaBotoes(bool enabled)
{
    for (TButton* button : {BtnOk, BtnCancelar, BtnImprimir})
        button->SetEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Loading

void TFPrincipal::BtnCarregarClick(TObject* /*Sender*/)
{
    OpenDialog->SetInitialDir(Trim(ProgramPath()));
    const QString current = EditCaminho->GetText();
    if (!Trim(current).isEmpty() && DirectoryExists(Trim(ExtractFilePath(current))))
        OpenDialog->SetInitialDir(Trim(ExtractFilePath(current)));
    if (!OpenDialog->Execute())
        return;
    EditCaminho->SetText(OpenDialog->GetFileName());
    if (!FileExists(EditCaminho->GetText())) {
        MessageBox(QStringLiteral("Arquivo não encontrado. Favor verificar!!!"), Atencao, MB_OK | MB_ICONINFORMATION);
        return;
    }
    try {
        CarregaArquivo();
    } catch (...) {
        // Nothing of a file that failed half way stays; and with the tables
        // empty, confirming would write an empty answer and delete the
        // received file.
        RecriaTabelas();
        HabilitaBotoes(false);
        // The form shows the empty tables, not the quotation shown before.
        PreparaFormulario();
        throw;
    }
    PreparaFormulario();
    if (!cdsPrincipal->IsEmpty())
        HabilitaBotoes(true);
}

void TFPrincipal::PreparaFormulario()
{
    ConfiguraColunas();
    cdsItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
    MostraTotal();
    ConfiguraFornecedor(false);
    if (cdsFornec->GetActive() && !cdsFornec->IsEmpty())
        ConfiguraFornecedor(cdsFornec->FieldByName(QStringLiteral("CODIF"))->GetAsInteger() >= 0);
}

void TFPrincipal::RecriaTabelas()
{
    cdsPrincipal->Close();
    cdsPrincipal->GetFieldDefs()->Clear();
    cdsPrincipal->CreateDataSet();
}

void TFPrincipal::CarregaArquivo()
{
    // The bound controls hear of the copied quotation once, when it stands,
    // not of every field assigned on the way. The master's controls come
    // back first, so the nested tables follow its row before theirs do.
    TControlsSuspended itensSuspensos(cdsItens);
    TControlsSuspended fornecedoresSuspensos(cdsFornec);
    TControlsSuspended principalSuspenso(cdsPrincipal);
    RecriaTabelas();

    cdsPrincipalAux->Close();
    cdsPrincipalAux->LoadFromFile(EditCaminho->GetText());
    cdsPrincipalAux->Open();
    if (!cdsPrincipalAux->IsEmpty()) {
        cdsPrincipal->Append();
        TDataSetField* fornecedores = nullptr;
        TDataSetField* itens = nullptr;
        CopiaCampos(CamposCopiados(cdsPrincipalAux, cdsPrincipal, [&](const QString& name) {
            if (name == QLatin1String("DADOSFORNEC"))
                fornecedores = dynamic_cast<TDataSetField*>(cdsPrincipalAux->FieldByName(name));
            else if (name == QLatin1String("ITENSVELMIRA"))
                itens = dynamic_cast<TDataSetField*>(cdsPrincipalAux->FieldByName(name));
            else
                return name;
            return QString();
        }));
        CopiaFornecedores(fornecedores);
        CopiaItens(itens);
        cdsPrincipal->Post();
        // The loaded quotation is the base: only the supplier's own edits go
        // into the change log of the return file.
        cdsPrincipal->MergeChangeLog();
    }
    cdsPrincipal->First();
    cdsItens->First();
    cdsFornec->First();
}

void TFPrincipal::CopiaFornecedores(TDataSetField* source)
{
    cdsFornecAux->SetDataSetField(source);
    if (!cdsFornecAux->GetActive() || cdsFornecAux->IsEmpty())
        return;
    const TCamposCopiados campos = CamposCopiados(cdsFornecAux, cdsFornec, NomeCampoFornecedor);
    for (cdsFornecAux->First(); !cdsFornecAux->GetEOF(); cdsFornecAux->Next()) {
        cdsFornec->Append();
        CopiaCampos(campos);
        cdsFornec->Post();
    }
}

void TFPrincipal::CopiaItens(TDataSetField* source)
{
    cdsItensAux->SetDataSetField(source);
    if (!cdsItensAux->GetActive() || cdsItensAux->IsEmpty())
        return;
    const TCamposCopiados campos =
        CamposCopiados(cdsItensAux, cdsItens, [](const QString& name) { return UpperCase(Trim(name)); });
    for (cdsItensAux->First(); !cdsItensAux->GetEOF(); cdsItensAux->Next()) {
        TItemAppendAllowed allowed(cdsItens);
        cdsItens->Append();
        CopiaCampos(campos);
        cdsItens->Post();
    }
}

TFPrincipal::TModoJulgamento TFPrincipal::ModoJulgamento() const
{
    const QString tipo = cdsPrincipalTIPO_JULGAMENTO->GetAsString();
    if (tipo.contains(QLatin1String("Maior Desconto")))
        return mjDesconto;
    if (tipo.contains(QLatin1String("Menor Acrescimo")))
        return mjAcrescimo;
    return mjPreco;
}

void TFPrincipal::ConfiguraColunas()
{
    TDBGridColumns* columns = GridEmpenho->GetColumns();
    const TModoJulgamento modo = ModoJulgamento();
    const bool percentual = modo != mjPreco;
    for (int32_t i = ColunaValorEstimado; i <= ColunaPerc; ++i)
        columns->GetItems(i)->SetVisible(percentual);
    if (percentual)
        columns->GetItems(ColunaPerc)->GetTitle()->SetCaption(modo == mjDesconto ? QStringLiteral("% Desconto")
                                                                                 : QStringLiteral("% Acréscimo"));
    SetEditable(columns->GetItems(ColunaValor), !percentual);
}

void TFPrincipal::ConfiguraFornecedor(bool /*Registered*/)
{
    // The lot panel shows when the quotation's items come in lots.
    const bool lotes = cdsItens->GetActive() && !cdsItens->IsEmpty() &&
                       !Trim(cdsItens->FieldByName(QStringLiteral("LOTE"))->GetAsString()).isEmpty();
    pnLote->SetHeight(lotes ? 40 : 0);
}

// ---------------------------------------------------------------------------
// Prices and totals

void TFPrincipal::cdsItensQTDChange(TField* /*Sender*/)
{
    cdsItensTOTAL->SetAsFloat(
        static_cast<double>(Arredonda(static_cast<Extended>(cdsItensVALOR->GetAsFloat()) * cdsItensQTD->GetAsFloat(), 5)));
}

void TFPrincipal::cdsItensVALORChange(TField* Sender)
{
    if (cdsItensQTD->GetAsFloat() > 0)
        cdsItensQTDChange(Sender);
}

void TFPrincipal::cdsItensTOTALChange(TField* /*Sender*/)
{
    const double valor = cdsItensVALOR->GetAsFloat();
    const double total = cdsItensTOTAL->GetAsFloat();
    const double qtd = cdsItensQTD->GetAsFloat();
    if (valor == 0 && total != 0 && qtd != 0)
        cdsItensVALOR->SetAsFloat(static_cast<double>(Arredonda(static_cast<Extended>(total) / qtd, 5)));
}

void TFPrincipal::cdsItensPERCChange(TField* /*Sender*/)
{
    const Extended estimado = cdsItensVAMED1->GetAsFloat();
    const Extended perc = cdsItensPERC->GetAsFloat();
    if (estimado <= 0)
        return;
    switch (ModoJulgamento()) {
    case mjDesconto:
        cdsItensVALOR->SetAsFloat(static_cast<double>(Arredonda(estimado * ((100 - perc) / 100), 5)));
        break;
    case mjAcrescimo:
        cdsItensVALOR->SetAsFloat(static_cast<double>(Arredonda(estimado * ((perc + 100) / 100), 5)));
        break;
    case mjPreco:
        break;
    }
}

template <class TSum> TSum TFPrincipal::SomaItens()
{
    TControlsSuspended suspended(cdsItens);
    TSum sum{};
    for (cdsItens->First(); !cdsItens->GetEOF(); cdsItens->Next())
        sum = sum + TSum(static_cast<Extended>(cdsItensQTD->GetAsFloat()) * cdsItensVALOR->GetAsFloat());
    cdsItens->First();
    return sum;
}

void TFPrincipal::MostraTotal()
{
    LbTotal->SetCaption(FormatFloat(FormatoTotal, SomaItens<double>()));
}

QHash<QString, Extended> TFPrincipal::SomaLotes()
{
    // One walk over the items for every lot; each lot's items are added in
    // the grid's order, as a walk per lot would add them.
    TField* lote = cdsItens->FieldByName(QStringLiteral("LOTE"));
    QHash<QString, Extended> somas;
    for (cdsItens->First(); !cdsItens->GetEOF(); cdsItens->Next())
        somas[lote->GetAsString()] += Arredonda(cdsItensTOTAL->GetAsFloat(), 5);
    return somas;
}

bool TFPrincipal::ConfereLotes()
{
    // Each lot with its stated total, asked about in the order the items
    // were stored, read in place: a lot the stored order comes back to is
    // asked about again.
    struct TLoteConferido {
        QString Lote;
        Extended Total;
    };
    std::vector<TLoteConferido> lotes;
    TField* campoLote = cdsItens->FieldByName(QStringLiteral("LOTE"));
    TField* campoTotalLote = cdsItens->FieldByName(QStringLiteral("VATOLOTE"));
    cdsItens->ForEachStoredRecord([&] {
        const QString atual = campoLote->GetAsString();
        // An item without a lot belongs to none, wherever it stands.
        if (Trim(atual).isEmpty() || (!lotes.empty() && atual == lotes.back().Lote))
            return;
        lotes.push_back({atual, Arredonda(campoTotalLote->GetAsFloat(), 5)});
    });
    TControlsSuspended suspended(cdsItens);
    const QHash<QString, Extended> digitados = SomaLotes();
    for (const TLoteConferido& conferido : lotes) {
        const QString& atual = conferido.Lote;
        const Extended totalLote = conferido.Total;
        const Extended digitado = digitados.value(atual, 0);
        if (Arredonda(totalLote, 2) == Arredonda(digitado, 2))
            continue;
        // Show the lot in the grid while asking.
        cdsItens->Locate(QStringLiteral("LOTE"), Variant(atual), TLocateOptions());
        suspended.Resume();
        const QString pergunta =
            QStringLiteral("Valor Total dos Itens do Lote digitado, diferente do Valor Total do Lote!\r\r") +
            QStringLiteral("Lote: ") + atual + u'\r' + QStringLiteral("Valor Total do Lote: ") +
            FormatFloat(FormatoTotal, totalLote) + QStringLiteral("\r\r") +
            QStringLiteral("Valor Total dos Itens do Lote (Digitado): ") + FormatFloat(FormatoTotal, digitado) +
            QStringLiteral("\r\r") + QStringLiteral("Tem certeza que deseja salvar assim mesmo?");
        if (MessageBox(pergunta, Atencao, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            break;
        MessageBox(QStringLiteral("Arquivo não foi salvo! Preencha os dados corretamente!"), Atencao,
                   MB_OK | MB_ICONINFORMATION);
        return false;
    }
    cdsItens->First();
    return true;
}

// ---------------------------------------------------------------------------
// Saving

void TFPrincipal::BtnOkClick(TObject* /*Sender*/)
{
    MostraTotal();
    PoeFornecedorEmEdicao();
    cdsFornec->FieldByName(QStringLiteral("DTPREENCHE"))->SetAsDateTime(Date());
    cdsFornec->FieldByName(QStringLiteral("HRPREENCHE"))->SetAsDateTime(Time());
    cdsFornec->Post();
    if (pnLote->GetHeight() > 0 && !ConfereLotes())
        return;
    EditCaminho->SetText(GravaRetorno());

    cdsPrincipal->Close();
    cdsPrincipal->LoadFromFile(EditCaminho->GetText());
    cdsItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
    LbTotal->SetCaption(FormatCurr(FormatoTotal, SomaItens<Currency>()));
    if (!cdsPrincipal->IsEmpty())
        HabilitaBotoes(true);
    MessageBox(QStringLiteral("Arquivo salvo com sucesso!"), Atencao, MB_OK | MB_ICONINFORMATION);
}

QString TFPrincipal::GravaRetorno()
{
    // The folder and the received name stay as they are on disk; only the
    // new return file's name is upper case.
    const QString recebido = EditCaminho->GetText();
    const QString nome = UpperCase(ExtractFileName(recebido));
    const QByteArray pacote = PacoteBinario(cdsPrincipal);
    if (nome.left(3) == QLatin1String("RET")) {
        WriteFileAtomically(recebido, pacote);
        return recebido;
    }
    const QString retorno = ExtractFilePath(recebido) + QStringLiteral("RET_") + nome;
    WriteFileAtomically(retorno, pacote);
    if (!DeleteFile(recebido))
        throw EInOutError(QStringLiteral("O arquivo de retorno foi gravado em %1, mas o arquivo recebido %2 não "
                                         "pôde ser excluído")
                              .arg(retorno, recebido));
    return retorno;
}

// ---------------------------------------------------------------------------
// The supplier's CNPJ: bare digits while typed, punctuated when stored

void TFPrincipal::PoeFornecedorEmEdicao()
{
    if (cdsFornec->GetState() != dsEdit && cdsFornec->GetState() != dsInsert)
        cdsFornec->Edit();
}

void TFPrincipal::MascaraCNPJ(const QString& mask)
{
    // The edit takes the mask from its field.
    cdsFornec->FieldByName(QStringLiteral("INSMF"))->SetEditMask(mask);
}

void TFPrincipal::EditCNPJEnter(TObject* /*Sender*/)
{
    if (!cdsFornec->GetActive() || EditCNPJ->GetReadOnly()) {
        MascaraCNPJ(QString());
        return;
    }
    PoeFornecedorEmEdicao();
    const QString digits = Digitos(EditCNPJ->GetText());
    MascaraCNPJ(MascaraDigitosCNPJ);
    EditCNPJ->SetText(digits);
}

void TFPrincipal::EditCNPJExit(TObject* /*Sender*/)
{
    if (!cdsFornec->GetActive() || EditCNPJ->GetReadOnly()) {
        MascaraCNPJ(QString());
        return;
    }
    const QString text = Trim(EditCNPJ->GetText());
    if (text.isEmpty())
        return;
    if (text.size() < 14 || !CNPJValido(text)) {
        MessageBox(QStringLiteral("CNPJ Inválido !!!"), Atencao, MB_OK | MB_ICONERROR);
        EditCNPJ->Clear();
        PoeFornecedorEmEdicao();
        cdsFornec->FieldByName(QStringLiteral("INSMF"))->SetAsString(QString());
        MascaraCNPJ(QString());
        EditCNPJ->SetFocus();
        Abort();
    }
    PoeFornecedorEmEdicao();
    MascaraCNPJ(QString());
    EditCNPJ->SetText(PontuaCNPJ(text));
}

VELMIRA_CLASS_INFO(TFPrincipal, table) {}
