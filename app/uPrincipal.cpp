#include "app/uPrincipal.h"

#include "app/UImg.h"
#include "app/funcoes.h"
#include "app/uRelProposta.h"

#include "platform/data/ClientTable.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/TextDraw.h"
#include "platform/rtl/Characters.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StrUtils.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <utility>


namespace {

const QString Atencao = QStringLiteral("Atenção");
const QString CaptionProjetada = QStringLiteral("KELB 8.0 - MÓDULO COMPRAS - VELMIRA / PROPOSTA ESCRITA");
const QString TituloCadastro = QStringLiteral(" Velmira / Proposta Escrita / Atualização Cadastral");
const QString TituloNovo = QStringLiteral(" Velmira / Proposta Escrita");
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
using TCamposCopiados = TFPrincipal::TCamposCopiados;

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

// The stored row of a client dataset's current record, read in place.
const TClientRow& LinhaAtual(const TClientDataSet& tabela)
{
    return tabela.StoredTable().Row(tabela.ViewRows().at(static_cast<size_t>(tabela.GetRecNo() - 1)));
}

// The characters of the field's text in its client dataset's current
// record, as a person counts them and the field keeps them (an emoji is
// one). A text stored a byte a character is measured where it is stored: a
// huge text is not copied to be measured.
qsizetype ComprimentoDoTexto(const TField& campo)
{
    const auto* tabela = dynamic_cast<const TClientDataSet*>(campo.GetDataSet());
    std::string_view bytes;
    if (tabela && tabela->GetState() == dsBrowse && tabela->GetRecNo() > 0 && campo.GetFieldNo() > 0 &&
        tabela->StoredTable().Latin1Text(LinhaAtual(*tabela), static_cast<size_t>(campo.GetFieldNo() - 1), bytes))
        return static_cast<qsizetype>(bytes.size());
    return CharacterCount(campo.GetAsString());
}

// Whether the field's text is stored a byte a character with none of the
// bytes the code page reads otherwise (0x80-0x9F): then the code page has
// every character of it, and the text need not be copied to be looked at.
bool GuardadoNaPagina(const TClientDataSet& tabela, const TField& campo)
{
    std::string_view bytes;
    return tabela.GetState() == dsBrowse && tabela.GetRecNo() > 0 && campo.GetFieldNo() > 0 &&
           tabela.StoredTable().Latin1Text(LinhaAtual(tabela), static_cast<size_t>(campo.GetFieldNo() - 1), bytes) &&
           std::none_of(bytes.begin(), bytes.end(), [](char byte) {
               return static_cast<uint8_t>(byte) >= 0x80 && static_cast<uint8_t>(byte) <= 0x9F;
           });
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

TKvBitBtn* NewBotao(TComponent* owner, TWinControl* parent, const char* name, const QString& caption,
                    int32_t left, int32_t top, int32_t width)
{
    auto* button = NewControl<TKvBitBtn>(owner, parent, name);
    button->SetBounds(left, top, width, 30);
    button->SetCaption(caption);
    button->SetHotTrack(true);
    return button;
}

void Glifos(TKvBitBtn* button, TCustomImageList* images, int32_t index, int32_t disabledIndex)
{
    button->SetImages(images);
    button->SetImageIndex(index);
    button->SetDisabledIndex(disabledIndex);
}

TKvTabSheet* NewPagina(TComponent* owner, TKvPageControl* pages, const char* name, const QString& caption)
{
    auto* sheet = new TKvTabSheet(owner);
    sheet->SetName(QString::fromLatin1(name));
    sheet->SetCaption(caption);
    sheet->SetPageControl(pages);
    return sheet;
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

TDBText* NewDBText(TComponent* owner, TWinControl* parent, const char* name, TDataSource* source,
                   const char* field, int32_t left, int32_t top, int32_t width)
{
    auto* text = NewDBControl<TDBText>(owner, parent, name, source, field);
    text->SetBounds(left, top, width, 13);
    return text;
}

// An edit of a typed answer under its caption, in capitals as the body's
// files keep them.
TDBEdit* NewCampo(TComponent* owner, TWinControl* parent, const char* name, const QString& caption,
                  TDataSource* source, const char* field, int32_t left, int32_t top, int32_t width)
{
    const QString nome = QString::fromLatin1(name);
    NewLabel(owner, parent, ("lbCampo" + nome.mid(4)).toLatin1().constData(), caption, left, top);
    auto* edit = NewDBControl<TDBEdit>(owner, parent, name, source, field);
    edit->SetBounds(left, top + 14, width, 21);
    edit->SetCharCase(ecUpperCase);
    return edit;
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

// The name a loaded column goes by in the declared tables, as the copy
// finds its field: given the master's nested column holding its table
// (empty for the master's own columns).
QString NomeNoFormulario(const QString& aninhada, const QString& name)
{
    if (aninhada == QLatin1String("DADOSFORNEC"))
        return NomeCampoFornecedor(name);
    if (aninhada == QLatin1String("ITENSVELMIRA"))
        return UpperCase(Trim(name));
    return name;
}

// An item is named by its number in every refusal and notice, whichever
// road found it.
QString NoItem(const QString& numero)
{
    return QStringLiteral(" (item %1)").arg(numero);
}

// The name each lot whose name the code page cannot hold takes, by that
// name (`lotes`: every lot's name, once, in the quotation's order). It is
// the name's substitute; where that is the name of another lot of the
// quotation, or of none (blank), the substitute followed by " (N)", the
// lot's number among the lots so named, in the quotation's order, cut to
// the field's width where needed: two lots of the body's file stay two
// lots in the check, on the screen and in the return file.
struct TNomesDosLotes {
    QHash<QString, QString> Nomes;
    // The names given a number, in the quotation's order.
    QStringList Numerados;
};

TNomesDosLotes NomesDosLotes(const QStringList& lotes, qsizetype largura)
{
    QHash<QString, qsizetype> porSubstituto;
    // The names given so far, and those lots keep as they are.
    QSet<QString> tomados;
    for (const QString& lote : lotes) {
        const bool naPagina = IsWin1252(lote);
        ++porSubstituto[naPagina ? lote : SubstituteWin1252(lote)];
        if (naPagina)
            tomados.insert(lote);
    }
    TNomesDosLotes nomes;
    QHash<QString, int32_t> numerados;
    for (const QString& lote : lotes) {
        if (IsWin1252(lote))
            continue;
        const QString substituto = SubstituteWin1252(lote);
        const auto numerado = [&] {
            const QString numero = QStringLiteral(" (%1)").arg(++numerados[substituto]);
            return substituto.left(largura - numero.size()) + numero;
        };
        QString nome = porSubstituto.value(substituto) > 1 || Trim(substituto).isEmpty() ? numerado() : substituto;
        while (tomados.contains(nome))
            nome = numerado();
        tomados.insert(nome);
        if (nome != substituto)
            nomes.Numerados += nome;
        nomes.Nomes.insert(lote, nome);
    }
    return nomes;
}

// The load's notice of what it changed to hold the quotation in the code
// page: the first fields and lots of each list, the rest counted, so the
// box fits the screen whatever the quotation holds. A lot's name may be
// long (up to 500 characters): fewer of them are named.
QString AvisoDeTrocas(const TFPrincipal::TTrocas& trocas)
{
    QStringList paragrafos;
    if (!trocas.Campos.isEmpty())
        paragrafos += QStringLiteral("Caracteres que não existem na página de código Windows-1252 são mostrados como "
                                     "\"?\" em: ") +
                      ListaResumida(trocas.Campos, 10) + u'.';
    if (!trocas.Lotes.isEmpty()) {
        QStringList lotes;
        for (const QString& lote : trocas.Lotes)
            lotes += u'"' + lote + u'"';
        paragrafos += QStringLiteral("Lotes cujos nomes só se distinguem por caracteres que não existem na página de "
                                     "código continuam separados, numerados na ordem da cotação: ") +
                      ListaResumida(lotes, 3) + u'.';
    }
    return paragrafos.join(QStringLiteral("\n\n"));
}

// The width of the form's text field a loaded column goes into, 0 where
// none takes it: given the form's table of the master's nested column.
int64_t LarguraNoFormulario(const TDataSet* tabela, const QString& aninhada, const QString& name)
{
    const auto* texto =
        dynamic_cast<const TStringField*>(tabela ? tabela->FindField(NomeNoFormulario(aninhada, name)) : nullptr);
    return texto ? texto->GetSize() : 0;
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

// The return file of a received one: beside it, "RET_" and its name in
// upper case (the folder stays as it is on disk). A file whose name begins
// with "RET" is a return file, answered in place.
QString ArquivoRetorno(const QString& recebido)
{
    const QString nome = UpperCase(ExtractFileName(recebido));
    if (nome.left(3) == QLatin1String("RET"))
        return recebido;
    return ExtractFilePath(recebido) + QStringLiteral("RET_") + nome;
}

QByteArray PacoteBinario(TClientDataSet* table)
{
    TMemoryStream stream;
    table->SaveToStream(stream, dfBinary);
    return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

// What a packet's top table lacks to be a quotation; empty when it has the
// item table with its key. The names are compared as the copy compares them.
QString FaltaNaCotacao(const TFieldDefs& defs)
{
    for (int32_t i = 0; i < defs.GetCount(); ++i) {
        TFieldDef* itens = defs.GetItems(i);
        if (itens->GetName() != QLatin1String("ITENSVELMIRA") || itens->GetDataType() != ftDataSet)
            continue;
        const TFieldDefs* colunas = itens->GetChildDefs();
        for (int32_t j = 0; j < colunas->GetCount(); ++j)
            if (UpperCase(Trim(colunas->GetItems(j)->GetName())) == QLatin1String("ITEMORC"))
                return QString();
        return QStringLiteral("sua tabela de itens (ITENSVELMIRA) não tem a coluna ITEMORC");
    }
    return QStringLiteral("não tem a tabela de itens (ITENSVELMIRA)");
}

}  // namespace

TFPrincipal::TFPrincipal(TComponent* owner) : TForm(owner), PastaPrograma(ProgramPath())
{
    SetName(QStringLiteral("FPrincipal"));
    SetCaption(CaptionProjetada);
    SetClientSize(880, 601);
    SetPosition(poScreenCenter);
    SetColor(14215660);
    SetKeyPreview(true);

    static_cast<TQuotationTables&>(*this) = CreateQuotationTables(this);

    CriaTitulo();
    CriaCabecalho();
    CriaStatus();
    CriaBotoes();
    CriaPaginas();
    CriaRelatorios();
    LigaRegras();
    HabilitaBotoes(false);

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnKeyDown = [this](TObject* sender, uint16_t& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
}

TFPrincipal::~TFPrincipal()
{
    pnTitulo->OnResize = nullptr;
    pnCabecalho->OnResize = nullptr;
}

void TFPrincipal::CriaTitulo()
{
    pnTitulo = NewControl<TKvPanel>(this, this, "pnTitulo");
    pnTitulo->SetBounds(0, 0, GetClientWidth(), 40);
    pnTitulo->SetAlign(alTop);
    pnTitulo->SetBorderOuter(fsBump);
    pnTitulo->SetBorderInner(fsNone);
    pnTitulo->SetGradientColorStyle(gcsCustom);
    pnTitulo->SetGradientColorStart(8421440);
    pnTitulo->SetGradientColorStop(10987091);
    pnTitulo->SetGradientDirection(gdHorizontalEnd);
    pnTitulo->SetVisualStyle(vsGradient);
    pnTitulo->SetAlignment(taLeftJustify);
    TFont* font = pnTitulo->GetFont();
    font->SetName(QStringLiteral("Arial"));
    font->SetHeight(-27);
    font->SetStyle({fsBold, fsItalic});
    font->SetColor(clWhite);
    pnTitulo->SetWordWrap(false);
    pnTitulo->OnResize = [this](TObject*) { AjustaTitulo(); };
    pnTitulo->SetCaption(TituloCadastro);
}

// The title stays one whole line: where the window is too narrow for the
// designed 27-pixel font, the largest smaller font whose caption fits the
// panel within its frame (at the narrowest, 12 pixels, cut at the right).
void TFPrincipal::AjustaTitulo()
{
    constexpr int32_t Desenhada = 27;
    constexpr int32_t Menor = 12;
    constexpr int32_t Moldura = 4;
    TBitmap medida;
    TCanvas* canvas = medida.GetCanvas();
    canvas->GetFont()->Assign(pnTitulo->GetFont());
    const int32_t largura = pnTitulo->GetClientWidth() - 2 * Moldura;
    int32_t altura = Desenhada;
    auto cabe = [&] {
        canvas->GetFont()->SetHeight(-altura);
        return canvas->TextWidth(pnTitulo->GetCaption()) <= largura;
    };
    while (altura > Menor && !cabe())
        --altura;
    pnTitulo->GetFont()->SetHeight(-altura);
}

void TFPrincipal::CriaCabecalho()
{
    pnArquivo = NewPanel(this, this, "pnArquivo", alTop, 108);
    lbArquivo = NewLabel(this, pnArquivo, "lbArquivo", QStringLiteral("Selecione o Arquivo :"), 8, 8);
    EditCaminho = NewControl<TEdit>(this, pnArquivo, "EditCaminho");
    EditCaminho->SetBounds(8, 24, 692, 21);
    EditCaminho->SetReadOnly(true);
    EditCaminho->SetColor(clInfoBk);
    BtnCarregar = NewBotao(this, pnArquivo, "BtnCarregar", QStringLiteral("&Carregar Arquivos"), 708, 19, 164);
    BtnCarregar->OnClick = [this](TObject* sender) { BtnCarregarClick(sender); };
    DBMemoTitulo = NewDBControl<TDBMemo>(this, pnArquivo, "DBMemoTitulo", dsPrincipal, "TITULO");
    DBMemoTitulo->SetBounds(8, 52, 864, 50);
    DBMemoTitulo->SetScrollBars(ssBoth);
    DBMemoTitulo->SetReadOnly(true);
    // The path and the title take the width the window gives; the button
    // keeps to the right edge.
    EditCaminho->SetAnchors({akLeft, akTop, akRight});
    DBMemoTitulo->SetAnchors({akLeft, akTop, akRight});
    BtnCarregar->SetAnchors({akTop, akRight});
    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName(QStringLiteral("OpenDialog"));

    pnCabecalho = NewPanel(this, this, "pnCabecalho", alTop, 49);
    lbCliente = NewLabel(this, pnCabecalho, "lbCliente", QStringLiteral("Cliente :"), 8, 4);
    DBTextCliente = NewDBText(this, pnCabecalho, "DBTextCliente", dsPrincipal, "NOME", 64, 4, 380);
    lbEndereco = NewLabel(this, pnCabecalho, "lbEndereco", QStringLiteral("Endereço :"), 8, 18);
    DBTextEndereco = NewDBText(this, pnCabecalho, "DBTextEndereco", dsPrincipal, "ENDERECO", 64, 18, 380);
    lbContato = NewLabel(this, pnCabecalho, "lbContato", QStringLiteral("Contato :"), 8, 32);
    DBTextContato = NewDBText(this, pnCabecalho, "DBTextContato", dsPrincipal, "CONTATO", 64, 32, 380);
    BevelCabecalho = NewControl<TBevel>(this, pnCabecalho, "BevelCabecalho");
    BevelCabecalho->SetBounds(452, 3, 2, 43);
    BevelCabecalho->SetShape(bsLeftLine);
    lbFornecedor = NewLabel(this, pnCabecalho, "lbFornecedor", QStringLiteral("Fornecedor :"), 462, 4);
    DBTextFornecedor = NewDBText(this, pnCabecalho, "DBTextFornecedor", dsFornec, "NOME", 532, 4, 340);
    lbNumOrc = NewLabel(this, pnCabecalho, "lbNumOrc", QStringLiteral("Velmira / Proc. Licitatório :"), 462, 18);
    DBTextNumOrc = NewDBText(this, pnCabecalho, "DBTextNumOrc", dsItens, "NUMORC", 612, 18, 260);
    lbRotuloTotal = NewLabel(this, pnCabecalho, "lbRotuloTotal", QStringLiteral("Total :"), 462, 32);
    LbTotal = NewLabel(this, pnCabecalho, "LbTotal", QString(), 500, 32);
    for (TLabel* valor : {static_cast<TLabel*>(DBTextCliente), static_cast<TLabel*>(DBTextEndereco),
                          static_cast<TLabel*>(DBTextContato), static_cast<TLabel*>(DBTextFornecedor),
                          static_cast<TLabel*>(DBTextNumOrc), LbTotal}) {
        valor->GetFont()->SetColor(clNavy);
        valor->GetFont()->SetStyle({fsBold});
    }
    for (TDBText* valor : {DBTextCliente, DBTextEndereco, DBTextContato, DBTextFornecedor, DBTextNumOrc})
        valor->SetWordWrap(true);
    pnCabecalho->OnResize = [this](TObject*) { AjustaCabecalho(); };
}

// The heading's two columns share the width the window gives: as drawn at
// the designed width and above; narrower, the rule between them moves left
// in proportion and both columns' values shorten, so the right one (the
// supplier, the quotation's number, the total) is never cut off. A value
// longer than its width wraps onto the lines it needs, the rows below it
// move down and the heading grows to hold the taller column.
void TFPrincipal::AjustaCabecalho()
{
    constexpr int32_t Projetada = 880;
    constexpr int32_t RegraProjetada = 452;
    constexpr int32_t Margem = 8;
    const int32_t largura = pnCabecalho->GetClientWidth();
    const int32_t regra = std::min(RegraProjetada, largura * RegraProjetada / Projetada);
    for (TControl* valor : {static_cast<TControl*>(DBTextCliente), static_cast<TControl*>(DBTextEndereco),
                            static_cast<TControl*>(DBTextContato)})
        valor->SetWidth(std::max(regra - Margem - valor->GetLeft(), 0));
    BevelCabecalho->SetLeft(regra);
    const int32_t direita = regra + 10;
    for (TControl* rotulo : {static_cast<TControl*>(lbFornecedor), static_cast<TControl*>(lbNumOrc),
                             static_cast<TControl*>(lbRotuloTotal)})
        rotulo->SetLeft(direita);
    LbTotal->SetLeft(direita + 38);
    const std::pair<TControl*, int32_t> valores[] = {{DBTextFornecedor, 70}, {DBTextNumOrc, 150}};
    for (const auto& [valor, recuo] : valores) {
        valor->SetLeft(direita + recuo);
        valor->SetWidth(std::max(std::min(largura, Projetada) - Margem - valor->GetLeft(), 0));
    }
    EmpilhaCabecalho();
}

void TFPrincipal::EmpilhaCabecalho()
{
    constexpr int32_t Topo = 4;
    constexpr int32_t Linha = 14;
    constexpr int32_t AlturaProjetada = 49;
    constexpr int32_t MargemDaRegra = 3;
    TBitmap medida;
    TCanvas& canvas = *medida.GetCanvas();
    // Each row as high as its value's lines; a hidden row keeps its place.
    const auto empilha = [&](std::initializer_list<std::pair<TControl*, TLabel*>> linhas) {
        int32_t topo = Topo;
        for (const auto& [rotulo, valor] : linhas) {
            canvas.SetFont(valor->GetFont());
            TRect texto(0, 0, valor->GetWidth(), 0);
            DrawText(canvas, valor->GetCaption(), texto, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
            rotulo->SetTop(topo);
            valor->SetBounds(valor->GetLeft(), topo, valor->GetWidth(), std::max(texto.Bottom, Linha - 1));
            topo += std::max(texto.Bottom + 1, Linha);
        }
        return topo;
    };
    const int32_t fundo = std::max(empilha({{lbCliente, DBTextCliente},
                                            {lbEndereco, DBTextEndereco},
                                            {lbContato, DBTextContato}}),
                                   empilha({{lbFornecedor, DBTextFornecedor},
                                            {lbNumOrc, DBTextNumOrc},
                                            {lbRotuloTotal, LbTotal}}));
    const int32_t altura = std::max(AlturaProjetada, fundo + MargemDaRegra);
    BevelCabecalho->SetHeight(altura - 2 * MargemDaRegra);
    pnCabecalho->SetHeight(altura);
}

void TFPrincipal::CriaStatus()
{
    StatusBar = NewControl<TKvStatusBar>(this, this, "StatusBar");
    spMensagem = NewControl<TKvStatusPane>(this, StatusBar, "spMensagem");
    spMensagem->SetBounds(0, 0, 533, StatusBar->GetClientHeight());
    spMensagem->SetAlign(alLeft);
    spMensagem->SetAlignment(taCenter);
    spMensagem->GetFont()->SetStyle({fsBold});
    spTeclas = NewControl<TKvStatusPane>(this, StatusBar, "spTeclas");
    spTeclas->SetBounds(533, 0, StatusBar->GetClientWidth() - 533, StatusBar->GetClientHeight());
    spTeclas->SetAlign(alClient);
    spTeclas->SetCaption(QStringLiteral("F5 Itens · F6 Fornecedor · F7 Proposta · Esc Sair"));
}

void TFPrincipal::CriaBotoes()
{
    pnBotoes = NewControl<TPanel>(this, this, "pnBotoes");
    // Above the status bar, which stays at the very bottom.
    pnBotoes->SetBounds(0, StatusBar->GetTop() - 41, GetClientWidth(), 41);
    pnBotoes->SetAlign(alBottom);
    pnBotoes->SetBevelOuter(bvNone);
    BtnOk = NewBotao(this, pnBotoes, "BtnOk", QStringLiteral("&Confirmar"), 408, 5, 112);
    BtnCancelar = NewBotao(this, pnBotoes, "BtnCancelar", QStringLiteral("Cancela&r"), 524, 5, 112);
    BtnImprimir = NewBotao(this, pnBotoes, "BtnImprimir", QStringLiteral("&Imprimir"), 640, 5, 112);
    BtnSair = NewBotao(this, pnBotoes, "BtnSair", QStringLiteral("&Sair (Esc)"), 756, 5, 116);
    // Escape is "&Sair (Esc)"; "Cancela&r" asks before it discards and is
    // no cancel button, so Escape never reaches it first.
    BtnSair->SetCancel(true);
    // Right-aligned, so a narrow window cuts none of them.
    for (TKvBitBtn* button : {BtnOk, BtnCancelar, BtnImprimir, BtnSair})
        button->SetAnchors({akTop, akRight});
    BtnOk->OnClick = [this](TObject* sender) { BtnOkClick(sender); };
    BtnCancelar->OnClick = [this](TObject* sender) { BtnCancelarClick(sender); };
    BtnSair->OnClick = [this](TObject* sender) { BtnSairClick(sender); };
    BtnImprimir->OnClick = [this](TObject* sender) { BtnImprimirClick(sender); };
    if (DMImg) {
        Glifos(BtnCarregar, ListaDeImagens(DMImg->ImgGeral26x26), 27, 28);
        Glifos(BtnSair, ListaDeImagens(DMImg->ImgGeral26x26), 2, 3);
        Glifos(BtnOk, ListaDeImagens(DMImg->ImgCadastro26x26), 0, 1);
        Glifos(BtnCancelar, ListaDeImagens(DMImg->ImgCadastro26x26), 2, 3);
        Glifos(BtnImprimir, ListaDeImagens(DMImg->Img24x24), 2, 3);
    }
}

void TFPrincipal::CriaPaginas()
{
    PageControl = NewControl<TKvPageControl>(this, this, "PageControl");
    PageControl->SetAlign(alClient);
    PageControl->SetBoldCurrentTab(true);
    tsItem = NewPagina(this, PageControl, "tsItem", QStringLiteral("&Itens (F5)"));
    tsFor = NewPagina(this, PageControl, "tsFor", QStringLiteral("&Dados Cadastrais do Fornecedor (F6)"));
    tsProposta = NewPagina(this, PageControl, "tsProposta", QStringLiteral("Dados da &Proposta (F7)"));
    // Shown before it is filled, so it has its size: the lot panel's
    // anchored edits take their distances from it.
    PageControl->SetActivePage(tsItem);
    tsItem->OnShow = [this](TObject* sender) { tsItemShow(sender); };
    tsFor->OnShow = [this](TObject* sender) { tsForShow(sender); };
    tsProposta->OnShow = [this](TObject* sender) { tsPropostaShow(sender); };
    CriaItens();
    CriaFornecedor();
    CriaProposta();
}

void TFPrincipal::CriaItens()
{
    pnLote = NewPanel(this, tsItem, "pnLote", alTop, 0);
    lbLote = NewLabel(this, pnLote, "lbLote", QStringLiteral("Descrição do Lote"), 8, 0);
    DBEditLote = NewDBControl<TDBEdit>(this, pnLote, "DBEditLote", dsItens, "LOTE");
    DBEditLote->SetBounds(8, 15, 672, 21);
    lbValorLote = NewLabel(this, pnLote, "lbValorLote", QStringLiteral("Valor Total do Lote"), 688, 0);
    DBEditValorLote = NewDBControl<TDBEdit>(this, pnLote, "DBEditValorLote", dsItens, "VATOLOTE");
    DBEditValorLote->SetBounds(688, 15, 176, 21);
    DBEditLote->SetAnchors({akLeft, akTop, akRight});
    lbValorLote->SetAnchors({akTop, akRight});
    DBEditValorLote->SetAnchors({akTop, akRight});
    // The lot and its total are the purchasing body's: shown, never typed,
    // so the lot check compares against the body's own amount.
    for (TDBEdit* lote : {DBEditLote, DBEditValorLote}) {
        lote->SetReadOnly(true);
        lote->SetTabStop(false);
        lote->SetColor(clBtnFace);
    }

    DBMemoDescricao = NewDBControl<TDBMemo>(this, tsItem, "DBMemoDescricao", dsItens, "DESCRICAO_DETALHADA");
    DBMemoDescricao->SetHeight(60);
    DBMemoDescricao->SetAlign(alBottom);
    DBMemoDescricao->SetScrollBars(ssVertical);
    DBMemoDescricao->SetReadOnly(true);

    GridEmpenho = NewControl<TKELBDBGridConsulta>(this, tsItem, "GridEmpenho");
    GridEmpenho->SetAlign(alClient);
    GridEmpenho->SetDataSource(dsItens);
    // The items grid's look: white titles on a teal gradient.
    GridEmpenho->SetDrawingStyle(gdsGradient);
    GridEmpenho->SetFixedColor(10197760);
    GridEmpenho->SetGradientStartColor(8421440);
    GridEmpenho->SetGradientEndColor(10987091);
    GridEmpenho->GetTitleFont()->SetColor(clWhite);
    GridEmpenho->OnKeyDown = [this](TObject* sender, uint16_t& key, TShiftState shift) {
        GridEmpenhoKeyDown(sender, key, shift);
    };
    GridEmpenho->OnKeyPress = [this](TObject* sender, QChar& key) { GridEmpenhoKeyPress(sender, key); };
    CriaColunas();
}

void TFPrincipal::CriaFornecedor()
{
    const auto campo = [this](const char* name, const QString& caption, const char* field, int32_t left,
                              int32_t top, int32_t width) {
        return NewCampo(this, tsFor, name, caption, dsFornec, field, left, top, width);
    };
    lbCodigo = NewLabel(this, tsFor, "lbCodigo", QStringLiteral("Código:"), 8, 8);
    EditCodigo = NewDBControl<TDBEdit>(this, tsFor, "EditCodigo", dsFornec, "CODIF");
    EditCodigo->SetBounds(8, 22, 60, 21);
    EditCodigo->SetReadOnly(true);
    EditCodigo->SetTabStop(false);
    EditCodigo->SetColor(clMenu);
    EditNome = campo("EditNome", QStringLiteral("Nome da Empresa:"), "NOME", 76, 8, 420);
    EditCNPJ = campo("EditCNPJ", QStringLiteral("CNPJ:"), "INSMF", 504, 8, 140);
    EditCNPJ->OnEnter = [this](TObject* sender) { EditCNPJEnter(sender); };
    EditCNPJ->OnExit = [this](TObject* sender) { EditCNPJExit(sender); };
    EditInscricao = campo("EditInscricao", QStringLiteral("Inscrição Estadual:"), "INEST", 652, 8, 212);
    EditEndereco = campo("EditEndereco", QStringLiteral("Endereço:"), "ENDERECO", 8, 50, 400);
    EditComplemento = campo("EditComplemento", QStringLiteral("Complemento:"), "COMPL", 416, 50, 150);
    EditCEP = campo("EditCEP", QStringLiteral("CEP:"), "CEP", 574, 50, 80);
    EditCidade = campo("EditCidade", QStringLiteral("Cidade:"), "CIDADE", 662, 50, 160);
    EditUF = campo("EditUF", QStringLiteral("UF:"), "UF", 830, 50, 34);
    EditTelefone = campo("EditTelefone", QStringLiteral("Telefone:"), "TELEF", 8, 92, 130);
    EditFax = campo("EditFax", QStringLiteral("Fax:"), "FAX", 146, 92, 130);
    EditContato = campo("EditContato", QStringLiteral("Contato:"), "CONTATO", 284, 92, 300);
    EditEmail = campo("EditEmail", QStringLiteral("Email:"), "EMAIL", 8, 134, 424);
    EditSite = campo("EditSite", QStringLiteral("Site:"), "SITE", 440, 134, 424);
    EditEmail->SetCharCase(ecLowerCase);
    EditSite->SetCharCase(ecLowerCase);
    gbBanco = NewControl<TGroupBox>(this, tsFor, "gbBanco");
    gbBanco->SetBounds(8, 176, 424, 62);
    gbBanco->SetCaption(QStringLiteral(" Dados Bancários "));
    EditBanco = NewCampo(this, gbBanco, "EditBanco", QStringLiteral("Banco:"), dsFornec, "BANCO", 8, 16, 60);
    EditAgencia = NewCampo(this, gbBanco, "EditAgencia", QStringLiteral("Agência:"), dsFornec, "AGENC", 76, 16, 110);
    EditConta = NewCampo(this, gbBanco, "EditConta", QStringLiteral("Conta:"), dsFornec, "CONTA", 194, 16, 160);
    for (TDBEdit* edit : {EditNome, EditCNPJ, EditInscricao, EditEndereco, EditComplemento, EditCEP, EditCidade,
                          EditUF, EditTelefone, EditFax, EditContato, EditEmail, EditSite, EditBanco, EditAgencia,
                          EditConta})
        edit->OnKeyDown = [this](TObject* sender, uint16_t& key, TShiftState shift) {
            EditCodigoKeyDown(sender, key, shift);
        };
}

void TFPrincipal::CriaProposta()
{
    const auto campo = [this](const char* name, const QString& caption, const char* field, int32_t left,
                              int32_t top, int32_t width) {
        TDBEdit* edit = NewCampo(this, tsProposta, name, caption, dsFornec, field, left, top, width);
        edit->OnKeyDown = [this](TObject* sender, uint16_t& key, TShiftState shift) {
            EditCodigoKeyDown(sender, key, shift);
        };
        return edit;
    };
    EditValidade = campo("EditValidade", QStringLiteral("Validade da Proposta:"), "VALIDADE_PROPOSTA", 8, 8, 424);
    EditPrazoEntrega =
        campo("EditPrazoEntrega", QStringLiteral("Prazo de Entrega / Execução:"), "PRAZO_ENTREGA", 8, 50, 424);
    EditCondicaoEntrega = campo("EditCondicaoEntrega", QStringLiteral("Condições de Entrega / Execução:"),
                                "CODICAO_ENTREGA", 8, 92, 424);
    EditPrazoPagamento =
        campo("EditPrazoPagamento", QStringLiteral("Prazo e Condições de Pagamento:"), "PRAZO_PAG", 8, 134, 424);
    // Wide enough for the widest amount the currency shows in full.
    EditFaturamento = campo("EditFaturamento", QStringLiteral("Faturamento Mínimo:"), "FATU_MINIMO", 440, 134, 160);
    EditResponsavel =
        campo("EditResponsavel", QStringLiteral("Responsável pelo Preenchimento:"), "RESPREENCHE", 8, 176, 424);
    NewLabel(this, tsProposta, "lbDataPreenchimento", QStringLiteral("Data de Preenchimento:"), 440, 176);
    YdDBDateEdit1 = NewDBControl<TYdDBDateEdit>(this, tsProposta, "YdDBDateEdit1", dsFornec, "DTPREENCHE");
    YdDBDateEdit1->SetBounds(440, 190, 110, 21);
    YdDBDateEdit1->SetShowButton(true);
    YdDBDateEdit1->OnKeyDown = [this](TObject* sender, uint16_t& key, TShiftState shift) {
        EditCodigoKeyDown(sender, key, shift);
    };
}

void TFPrincipal::CriaRelatorios()
{
    const TPipelinesProposta pipelines = CriaPipelinesProposta(this, dsPrincipal, dsFornec, dsItens);
    ppPrincipal = pipelines.ppPrincipal;
    ppFornec = pipelines.ppFornec;
    ppItens = pipelines.ppItens;

    PopupImprimir = new TPopupMenu(this);
    PopupImprimir->SetName(QStringLiteral("PopupImprimir"));
    PopupImprimir->SetAutoPopup(false);
    CabealhodaEntidade1 = new TMenuItem(this);
    CabealhodaEntidade1->SetName(QStringLiteral("CabealhodaEntidade1"));
    CabealhodaEntidade1->SetCaption(QStringLiteral("Usando o Cabeçalho do Cliente"));
    CabealhodaEntidade1->OnClick = [this](TObject* sender) { CabealhodaEntidade1Click(sender); };
    CabealhodoFornecedor1 = new TMenuItem(this);
    CabealhodoFornecedor1->SetName(QStringLiteral("CabealhodoFornecedor1"));
    CabealhodoFornecedor1->SetCaption(QStringLiteral("Usando o Cabeçalho do Fornecedor"));
    CabealhodoFornecedor1->OnClick = [this](TObject* sender) { CabealhodoFornecedor1Click(sender); };
    PopupImprimir->GetItems()->Add(CabealhodaEntidade1);
    PopupImprimir->GetItems()->Add(CabealhodoFornecedor1);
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
    cdsItensPERC->OnValidate = [this](TField* sender) { cdsItensPERCValidate(sender); };
}

void TFPrincipal::HabilitaBotoes(bool enabled)
{
    for (TKvBitBtn* button : {BtnOk, BtnCancelar, BtnImprimir})
        button->SetEnabled(enabled);
}

void TFPrincipal::AcompanhaCotacao()
{
    const bool aberta = cdsPrincipal->GetActive() && !cdsPrincipal->IsEmpty();
    HabilitaBotoes(aberta);
    for (TDataSource* respostas : {dsFornec, dsItens})
        respostas->SetAutoEdit(aberta);
}

// ---------------------------------------------------------------------------
// Loading

void TFPrincipal::BtnCarregarClick(TObject* /*Sender*/)
{
    // Another file takes the place of the answers shown.
    if (AlteracoesPendentes() &&
        MessageBox(QStringLiteral("Existem alterações não gravadas. Deseja carregar outro arquivo mesmo assim?"),
                   Atencao, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    PreparaAbertura();
    if (!OpenDialog->Execute())
        return;
    // A name that is no file leaves the quotation shown under its own name
    // and lock: confirming it then answers that file, never the missing one.
    if (!FileExists(OpenDialog->GetFileName())) {
        MessageBox(QStringLiteral("Arquivo não encontrado. Favor verificar!!!"), Atencao, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!TravaEscolhido(OpenDialog->GetFileName()))
        return;
    EditCaminho->SetText(OpenDialog->GetFileName());
    try {
        CarregaArquivo();
    } catch (...) {
        // Nothing of a file that failed half way stays; and with the tables
        // empty, confirming would write an empty answer and delete the
        // received file.
        EsqueceArquivoLido();
        RecriaTabelas();
        // The form shows the empty tables, not the quotation shown before.
        PreparaFormulario();
        MarcaGravado();
        RecusaCarga();
    }
    const TTrocas trocas = TrocaCaracteresForaDaPagina();
    PreparaFormulario();
    MarcaGravado();
    if (!trocas.Campos.isEmpty() || !trocas.Lotes.isEmpty())
        MessageBox(AvisoDeTrocas(trocas), Atencao, MB_OK | MB_ICONINFORMATION);
}

// A file the machine has not the memory to read is refused as that file,
// like any other it cannot read, not by the failed allocation's own words;
// the memory it asked for was never given, so the program goes on.
void TFPrincipal::RecusaCarga() const
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw EDatabaseError(QStringLiteral("O arquivo %1 não pôde ser lido: não há memória suficiente para lê-lo.")
                                 .arg(EditCaminho->GetText()));
    }
}

// The dialog opens where the user keeps quotations: the folder of the one
// shown, else the documents folder, else home (never the program's own
// folder and its binaries). It proposes no name: the last file chosen may be
// the received file a save has since deleted.
void TFPrincipal::PreparaAbertura()
{
    const QString atual = Trim(EditCaminho->GetText());
    QString pasta = atual.isEmpty() ? QString() : Trim(ExtractFilePath(atual));
    if (pasta.isEmpty() || !DirectoryExists(pasta))
        pasta = GetSpecialFolderPath(sfMyDocuments);
    if (pasta.isEmpty() || !DirectoryExists(pasta))
        pasta = QDir::homePath();
    OpenDialog->SetInitialDir(pasta);
    OpenDialog->SetFileName(QString());
}

// The quotation chosen is held while it is shown. One another window of the
// program holds is not opened: the quotation shown stays, and neither
// window writes over the other's answers.
bool TFPrincipal::TravaEscolhido(const QString& arquivo)
{
    if (FTrava.Segura(arquivo))
        return true;
    TTravaArquivo trava;
    if (Trava(trava, arquivo) == TResultadoTrava::EmUso) {
        MessageBox(MensagemArquivoEmUso(arquivo), Atencao, MB_OK | MB_ICONWARNING);
        return false;
    }
    FTrava = std::move(trava);
    return true;
}

TResultadoTrava TFPrincipal::Trava(TTravaArquivo& trava, const QString& arquivo)
{
    const TResultadoTrava resultado = trava.Trava(arquivo);
    if (resultado == TResultadoTrava::SemTravas && !std::exchange(FSemTravasDito, true))
        MessageBox(MensagemSemTravas(arquivo), Atencao, MB_OK | MB_ICONWARNING);
    return resultado;
}

void TFPrincipal::PreparaFormulario()
{
    AcompanhaCotacao();
    ConfiguraColunas();
    cdsItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
    MostraTotal();
    AjustaAosValores();
    ConfiguraFornecedor(cdsFornec->GetActive() && !cdsFornec->IsEmpty() &&
                        cdsFornec->FieldByName(QStringLiteral("CODIF"))->GetAsInteger() >= 0);
}

// The refused file's packet is let go at once, not at the next load: it may
// be the largest thing the program holds.
void TFPrincipal::EsqueceArquivoLido()
{
    cdsPrincipalAux->Close();
    cdsPrincipalAux->GetFieldDefs()->Clear();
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
    FCarregando = true;
    const auto carregado = qScopeGuard([this] { FCarregando = false; });
    cdsPrincipalAux->Close();
    // The quotation shown goes whatever the file holds (a file that fails
    // leaves the tables empty): let go before the file is read, its memory
    // serves the new one.
    cdsPrincipal->Close();
    LeArquivo();
    cdsPrincipalAux->Open();
    ConfereCotacao();
    if (CaminhoDeCarga != ccTabelasTomadas || !TomaTabelasCarregadas())
        CopiaTabelasCarregadas();
    cdsPrincipal->First();
    cdsItens->First();
    cdsFornec->First();
}

// The chosen file read into cdsPrincipalAux. Every refusal names the file,
// in the user's words: an empty file as such; one the packet reader cannot
// read as damaged or no quotation, the reader's own account after it for
// whoever looks further.
void TFPrincipal::LeArquivo()
{
    const QString arquivo = EditCaminho->GetText();
    TFileStream stream(arquivo, fmOpenRead | fmShareDenyWrite);
    if (stream.GetSize() == 0)
        throw EDatabaseError(QStringLiteral("O arquivo %1 está vazio: não é uma cotação.").arg(arquivo));
    // A text longer than its column's declared width is refused by the
    // reader before it is copied: a file of a few huge values would
    // otherwise take their size in memory, and the time to copy them, only
    // to be refused by the copy. A column that declares no width is bounded
    // by the field it goes into.
    const auto tabela = [this](const QString& aninhada) -> const TDataSet* {
        return aninhada.isEmpty()                          ? cdsPrincipal
               : aninhada == QLatin1String("DADOSFORNEC")  ? cdsFornec
               : aninhada == QLatin1String("ITENSVELMIRA") ? cdsItens
                                                           : nullptr;
    };
    const auto larguras = [&tabela](const QString& aninhada, const QString& coluna) {
        return LarguraNoFormulario(tabela(aninhada), aninhada, coluna);
    };
    try {
        cdsPrincipalAux->LoadFromStream(stream, ptlWithinWidth, larguras);
    } catch (const EPacketTextTooLong& longo) {
        // Named as the copy names it: by the form's field, and an item by its
        // number, which the reader found in the rest of the row.
        const TDataSet* destino = tabela(longo.Table);
        const TField* campo =
            destino ? destino->FindField(NomeNoFormulario(longo.Table, longo.Field)) : nullptr;
        QString onde;
        if (longo.Table == QLatin1String("DADOSFORNEC"))
            onde = QStringLiteral(" (fornecedor)");
        else if (longo.Table == QLatin1String("ITENSVELMIRA"))
            for (const auto& [coluna, valor] : longo.Row)
                if (NomeNoFormulario(longo.Table, coluna) == QLatin1String("ITEMORC"))
                    onde = NoItem(valor);
        RecusaTextoLongo((campo ? campo->GetFieldName() : longo.Field) + onde, longo.Length, longo.Width);
    } catch (const EDBClient& e) {
        throw EDatabaseError(QStringLiteral("O arquivo %1 não pôde ser lido: está danificado ou não é uma cotação. "
                                            "Detalhe: %2")
                                 .arg(arquivo, e.Message()));
    }
}

// A quotation is known by its structure: every one a purchasing body sends
// holds its items in the nested table ITENSVELMIRA, keyed by ITEMORC. A
// packet without them holds nothing to answer (a client or supplier list
// sharing a column name with a quotation among them), and would show as an
// empty quotation that Confirmar writes as the answer, deleting the file.
void TFPrincipal::ConfereCotacao() const
{
    const QString falta = FaltaNaCotacao(*cdsPrincipalAux->GetFieldDefs());
    if (!falta.isEmpty())
        throw EDatabaseError(
            QStringLiteral("O arquivo %1 não é uma cotação: %2.").arg(EditCaminho->GetText(), falta));
    // The form answers one quotation: of a file holding more, the first
    // would be answered and the others lost when the answer takes the
    // received file's place.
    if (const int32_t cotacoes = cdsPrincipalAux->GetRecordCount(); cotacoes > 1)
        throw EDatabaseError(QStringLiteral("O arquivo %1 não foi carregado: contém %2 cotações, e cada arquivo "
                                            "deve conter uma só.")
                                 .arg(EditCaminho->GetText())
                                 .arg(cotacoes));
}

// A text longer than its field would be cut by it without a word: the file
// is refused instead, naming the field (`onde` tells where it stands). So is
// a value its field does not take (a text in a number's column), naming the
// file and the field before the field's own account, or, for a text that
// is no number or date, by its words.
void TFPrincipal::CopiaCampos(const TCamposCopiados& campos, const std::function<QString()>& onde) const
{
    for (const auto& [source, target] : campos) {
        const auto* texto = dynamic_cast<const TStringField*>(target);
        if (texto && texto->GetSize() > 0 && !source->IsNull()) {
            const qsizetype comprimento = ComprimentoDoTexto(*source);
            if (comprimento > texto->GetSize())
                RecusaTextoLongo(target->GetFieldName() + onde(), comprimento, texto->GetSize());
        }
        try {
            target->AssignValue(*source);
        } catch (const EAbort&) {
            throw;
        } catch (const EVariantTypeCastError& e) {
            // A text in a number's or a date's column, said by its words
            // ("doze mil" não é um número).
            throw EDatabaseError(
                QStringLiteral("O arquivo %1 não foi carregado: no campo %2, %3.")
                    .arg(EditCaminho->GetText(), target->GetFieldName() + onde(), e.Message()));
        } catch (const Exception& e) {
            throw EDatabaseError(QStringLiteral("O arquivo %1 não foi carregado: o valor de %2 não é aceito pelo "
                                                "campo. Detalhe: %3")
                                     .arg(EditCaminho->GetText(), target->GetFieldName() + onde(), e.Message()));
        }
    }
}

void TFPrincipal::RecusaTextoLongo(const QString& campo, qsizetype comprimento, int64_t largura) const
{
    // A value too long to be read whole was refused without its characters
    // counted as the page keeps them: only that it passes the field is told.
    if (comprimento < 0)
        throw EDatabaseError(QStringLiteral("O arquivo %1 não foi carregado: o valor de %2 passa dos %3 "
                                            "caracteres do campo.")
                                 .arg(EditCaminho->GetText(), campo)
                                 .arg(largura));
    throw EDatabaseError(QStringLiteral("O arquivo %1 não foi carregado: o valor de %2 tem %3 caracteres, "
                                        "mais que os %4 do campo.")
                             .arg(EditCaminho->GetText(), campo)
                             .arg(comprimento)
                             .arg(largura));
}

void TFPrincipal::CopiaTabelasCarregadas()
{
    RecriaTabelas();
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
        }), [] { return QString(); });
        CopiaFornecedores(fornecedores);
        CopiaItens(itens);
        cdsPrincipal->Post();
        // The loaded quotation is the base: only the supplier's own edits go
        // into the change log of the return file.
        cdsPrincipal->MergeChangeLog();
    }
}

void TFPrincipal::CopiaFornecedores(TDataSetField* source)
{
    cdsFornecAux->SetDataSetField(source);
    if (!cdsFornecAux->GetActive() || cdsFornecAux->IsEmpty())
        return;
    const TCamposCopiados campos = CamposCopiados(cdsFornecAux, cdsFornec, NomeCampoFornecedor);
    for (cdsFornecAux->First(); !cdsFornecAux->GetEOF(); cdsFornecAux->Next()) {
        cdsFornec->Append();
        CopiaCampos(campos, [] { return QStringLiteral(" (fornecedor)"); });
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
    if (CaminhoDeCarga != ccItemAItem && CopiaItensDeUmaVez(campos))
        return;
    for (cdsItensAux->First(); !cdsItensAux->GetEOF(); cdsItensAux->Next()) {
        TItemAppendAllowed allowed(cdsItens);
        cdsItens->Append();
        CopiaCampos(campos, [this] {
            const TField* item = cdsItensAux->FindField(QStringLiteral("ITEMORC"));
            return NoItem(item ? item->GetAsString() : QString());
        });
        cdsItens->Post();
    }
}

TFPrincipal::TTrocas TFPrincipal::TrocaCaracteresForaDaPagina()
{
    TTrocas trocas;
    bool alterado = false;
    TField* campoLote = cdsItens->FieldByName(QStringLiteral("LOTE"));
    const TNomesDosLotes lotes = NomesDosLotes(LotesDaCotacao(), campoLote->GetSize());
    trocas.Lotes = lotes.Numerados;
    const auto trocaNaTabela = [&](TClientDataSet* tabela, const std::function<QString()>& onde) {
        TControlsSuspended suspenso(tabela);
        for (tabela->First(); !tabela->GetEOF(); tabela->Next())
            for (TField* campo : tabela->Fields()) {
                if ((campo->GetDataType() != ftString && campo->GetDataType() != ftMemo) ||
                    GuardadoNaPagina(*tabela, *campo))
                    continue;
                const QString texto = campo->GetAsString();
                if (IsWin1252(texto))
                    continue;
                tabela->Edit();
                campo->SetAsString(campo == campoLote ? lotes.Nomes.value(texto) : SubstituteWin1252(texto));
                tabela->Post();
                alterado = true;
                if (LacksWin1252Character(texto))
                    trocas.Campos += campo->GetFieldName() + onde();
            }
        tabela->First();
    };
    trocaNaTabela(cdsPrincipal, [] { return QString(); });
    trocaNaTabela(cdsFornec, [] { return QStringLiteral(" (fornecedor)"); });
    trocaNaTabela(cdsItens,
                  [this] { return NoItem(cdsItens->FieldByName(QStringLiteral("ITEMORC"))->GetAsString()); });
    // What is shown is the quotation as loaded: the return file's change log
    // holds the supplier's answers alone.
    if (alterado)
        cdsPrincipal->MergeChangeLog();
    return trocas;
}

QStringList TFPrincipal::LotesDaCotacao()
{
    TControlsSuspended suspenso(cdsItens);
    cdsItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
    TField* lote = cdsItens->FieldByName(QStringLiteral("LOTE"));
    QStringList lotes;
    for (cdsItens->First(); !cdsItens->GetEOF(); cdsItens->Next())
        lotes += lote->GetAsString();
    lotes.removeDuplicates();
    return lotes;
}

TFPrincipal::TModoJulgamento TFPrincipal::ModoJulgamento() const
{
    return ModoJulgamento(cdsPrincipalTIPO_JULGAMENTO->GetAsString());
}

TFPrincipal::TModoJulgamento TFPrincipal::ModoJulgamento(const QString& tipo)
{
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

void TFPrincipal::ConfiguraFornecedor(bool Registered)
{
    pnTitulo->SetCaption(Registered ? TituloCadastro : TituloNovo);
    AjustaTitulo();
    for (TControl* control : {static_cast<TControl*>(lbFornecedor), static_cast<TControl*>(DBTextFornecedor),
                              static_cast<TControl*>(lbCodigo), static_cast<TControl*>(EditCodigo)})
        control->SetVisible(Registered);
    // A registered supplier's name and tax numbers are the body's records.
    for (TDBEdit* edit : {EditNome, EditCNPJ, EditInscricao}) {
        edit->SetReadOnly(Registered);
        edit->SetTabStop(!Registered);
        edit->SetColor(Registered ? clMenu : clWindow);
    }
    PageControl->SetActivePage(tsItem);
    // The lot panel shows when the quotation's items come in lots.
    // Its height is set once: each change lays the page out again.
    const bool emLotes = cdsItens->GetActive() && !cdsItens->IsEmpty() &&
                         !Trim(cdsItens->FieldByName(QStringLiteral("LOTE"))->GetAsString()).isEmpty();
    pnLote->SetHeight(emLotes ? 40 : 0);
    FFornecedorCadastrado = Registered;
    for (const QString& sufixo : {QString(), QStringLiteral("1")})
        ConfiguraFornecedorNaProposta(this, sufixo, Registered);
}

// ---------------------------------------------------------------------------
// Start-up, pages and keys

void TFPrincipal::FormCreate(TObject* /*Sender*/)
{
    Application()->SetTitle(VersaoPrograma(QStringLiteral("Velmira / Proposta Escrita")));
    ConfiguraFornecedor(false);
    // No delete confirmation: the item table refuses deletes and inserts
    // silently, so the grid has nothing to ask.
    GridEmpenho->SetOptions({dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgTabs, dgCancelOnExit,
                             dgTitleClick, dgTitleHotTrack});
    GridEmpenho->SetReadOnly(false);
}

void TFPrincipal::FormShow(TObject* /*Sender*/)
{
    TDateTime atualizado;
    const QString programa = PastaPrograma + QStringLiteral("velmira");
    if (FileExists(programa) && FileAge(programa, atualizado))
        SetCaption(CaptionProjetada + QStringLiteral(" - Atualizado dia ") +
                   FormatDateTime(QStringLiteral("DD/MM/YYYY HH:MM:SS"), atualizado) + QStringLiteral(" - Versão: ") +
                   VersaoPrograma(QString()));
    HabilitaBotoes(false);
    LbTotal->SetCaption(QString());
}

QString TFPrincipal::VersaoPrograma(const QString& Prefix) const
{
    const QString versao = QStringLiteral("%1.%2.%3.%4")
                               .arg(VELMIRA_VERSION_MAJOR)
                               .arg(VELMIRA_VERSION_MINOR)
                               .arg(VELMIRA_VERSION_RELEASE)
                               .arg(VELMIRA_VERSION_BUILD);
    if (Trim(Prefix).isEmpty())
        return versao;
    return Prefix + QStringLiteral(" (") + versao + u')';
}

void TFPrincipal::MostraPagina(TKvTabSheet* page)
{
    if (page->GetTabVisible() && page->GetTabEnabled())
        PageControl->SetActivePage(page);
}

void TFPrincipal::FormKeyDown(TObject* /*Sender*/, uint16_t& Key, TShiftState /*Shift*/)
{
    switch (Key) {
    case VK_F5:
        MostraPagina(tsItem);
        break;
    case VK_F6:
        MostraPagina(tsFor);
        break;
    case VK_F7:
        MostraPagina(tsProposta);
        break;
    default:
        break;
    }
}

void TFPrincipal::EditCodigoKeyDown(TObject* Sender, uint16_t& Key, TShiftState /*Shift*/)
{
    auto* edit = dynamic_cast<TWinControl*>(Sender);
    if (!edit)
        return;
    if (Key == VK_RETURN || Key == VK_DOWN) {
        Key = 0;
        SelectNext(edit, true, true);
    } else if (Key == VK_UP) {
        Key = 0;
        SelectNext(edit, false, true);
    }
}

void TFPrincipal::GridEmpenhoKeyDown(TObject* /*Sender*/, uint16_t& Key, TShiftState /*Shift*/)
{
    if (Key != VK_RETURN || !cdsItens->GetActive() || cdsItens->IsEmpty())
        return;
    Key = 0;
    if (cdsItens->GetState() == dsEdit || cdsItens->GetState() == dsInsert)
        cdsItens->Post();
    cdsItens->Next();
    // On the last item there is no next one to go to: the editor closes as
    // it does when the grid moves on, so the next key starts a new answer
    // instead of landing inside the one just saved.
    if (cdsItens->GetEOF())
        GridEmpenho->SetEditorMode(false);
    GridEmpenho->SetSelectedField(CampoPrecificado());
}

void TFPrincipal::GridEmpenhoKeyPress(TObject* /*Sender*/, QChar& Key)
{
    if (Key != u'\r' || !cdsItens->GetActive() || cdsItens->IsEmpty())
        return;
    GridEmpenho->SetSelectedField(CampoPrecificado());
}

// The item's answer is typed into PERC in the percentage modes (VALOR is
// read-only there, worked out from it) and into VALOR otherwise.
TField* TFPrincipal::CampoPrecificado() const
{
    return ModoJulgamento() == mjPreco ? static_cast<TField*>(cdsItensVALOR) : cdsItensPERC;
}

namespace {

// The page's first choice of focus when it can take it, else the second.
void FocaPrimeiro(std::initializer_list<TWinControl*> controls)
{
    for (TWinControl* control : controls) {
        auto* edit = dynamic_cast<TCustomEdit*>(control);
        const bool readOnly = edit ? edit->GetReadOnly() : false;
        if (control->GetVisible() && control->GetEnabled() && !readOnly && control->CanFocus()) {
            control->SetFocus();
            return;
        }
    }
}

}  // namespace

void TFPrincipal::tsItemShow(TObject* /*Sender*/)
{
    if (!GridEmpenho->GetReadOnly())
        FocaPrimeiro({GridEmpenho});
}

void TFPrincipal::tsForShow(TObject* /*Sender*/)
{
    FocaPrimeiro({EditCNPJ, EditContato});
}

void TFPrincipal::tsPropostaShow(TObject* /*Sender*/)
{
    FocaPrimeiro({EditValidade});
}

// ---------------------------------------------------------------------------
// Printing the proposal

void TFPrincipal::BtnImprimirClick(TObject* /*Sender*/)
{
    const TPoint corner = BtnImprimir->ClientToScreen(TPoint(0, BtnImprimir->GetHeight()));
    PopupImprimir->Popup(corner.X, corner.Y);
}

TppReport* TFPrincipal::Relatorio()
{
    return Desenho(FRelatorio, {QStringLiteral("Relatorio"), QString(), false, false, 103717,
                                [this](TObject* sender) { RelatorioPreviewFormCreate(sender); }});
}

TppReport* TFPrincipal::Relatorio1()
{
    return Desenho(FRelatorio1, {QStringLiteral("Relatorio1"), QStringLiteral("1"), true, true, 121973,
                                 [this](TObject* sender) { Relatorio1PreviewFormCreate(sender); }});
}

TppReport* TFPrincipal::Desenho(TppReport*& relatorio, const TDesenhoProposta& desenho)
{
    if (!relatorio) {
        relatorio = CriaRelatorioProposta(this, {ppPrincipal, ppFornec, ppItens}, desenho);
        ConfiguraFornecedorNaProposta(this, desenho.Sufixo, FFornecedorCadastrado);
    }
    return relatorio;
}

void TFPrincipal::CabealhodaEntidade1Click(TObject* /*Sender*/)
{
    VYPrint(Relatorio());
}

void TFPrincipal::CabealhodoFornecedor1Click(TObject* /*Sender*/)
{
    VYPrint(Relatorio1());
}

void TFPrincipal::VYPrint(TppReport* Report)
{
    const QString arquivo = Trim(EditCaminho->GetText());
    NomeiaDocumento(Report, arquivo.isEmpty() ? QString() : ArquivoRetorno(arquivo));
    ImprimeProposta(Report);
}

void TFPrincipal::EscreveCidadeData(const QString& userName)
{
    try {
        const TDateTime data = YdDBDateEdit1->GetDateValue();
        // Without a filling-in date the line is empty: the line written for
        // a quotation printed before must not sign this one. Without a city
        // the line is the date alone.
        if (data == DataVazia) {
            DefineLegenda(this, userName, QString());
            return;
        }
        const QString cidade = Trim(EditCidade->GetText());
        const QString dataPorExtenso = FormatDateTime(QString::fromUtf8(R"(dd "de" mmmmmmmm "de" yyyy)"), data) + u'.';
        DefineLegenda(this, userName, cidade.isEmpty() ? dataPorExtenso : cidade + QStringLiteral(", ") + dataPorExtenso);
    } catch (const Exception&) {
    }
}

void TFPrincipal::RelatorioPreviewFormCreate(TObject* /*Sender*/)
{
    EscreveCidadeData(QStringLiteral("lbCidadeData"));
}

void TFPrincipal::Relatorio1PreviewFormCreate(TObject* /*Sender*/)
{
    EscreveCidadeData(QStringLiteral("lbCidadeData1"));
}

// ---------------------------------------------------------------------------
// Leaving and discarding

bool TFPrincipal::EdicaoEmCurso() const
{
    TWinControl* ativo = GetActiveControl();
    if (ativo == GridEmpenho && GridEmpenho->GetEditorMode())
        ativo = GridEmpenho->GetInplaceEditor();
    const auto* edit = dynamic_cast<const TCustomEdit*>(ativo);
    return edit && !edit->GetReadOnly() && edit->GetModified();
}

bool TFPrincipal::AlteracoesPendentes() const
{
    if (!cdsPrincipal->GetActive())
        return false;
    if (EdicaoEmCurso())
        return true;
    for (TClientDataSet* table : {cdsPrincipal, cdsFornec, cdsItens})
        if ((table->GetState() == dsEdit || table->GetState() == dsInsert) && table->GetModified())
            return true;
    return cdsPrincipal->GetChangeCount() != FAlteracoesGravadas;
}

void TFPrincipal::MarcaGravado(const QByteArray& pacoteGravado)
{
    FAlteracoesGravadas = cdsPrincipal->GetActive() ? cdsPrincipal->GetChangeCount() : 0;
    FPacoteGravado = pacoteGravado;
}

void TFPrincipal::VoltaAoGravado()
{
    // A loaded quotation's log was merged, so undoing the log goes back to
    // it. A saved answer's log holds the saved answers themselves (the
    // return file carries them as changes): undoing it would lose them, so
    // the form goes back to the packet it wrote.
    if (FPacoteGravado.isEmpty()) {
        cdsPrincipal->CancelUpdates();
        return;
    }
    TBytesStream gravado(FPacoteGravado);
    cdsPrincipal->LoadFromStream(gravado);
    cdsItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
}

void TFPrincipal::BtnSairClick(TObject* /*Sender*/)
{
    Close();
}

void TFPrincipal::FormCloseQuery(TObject* /*Sender*/, bool& CanClose)
{
    CanClose = !AlteracoesPendentes() ||
               MessageBox(QStringLiteral("Existem alterações não gravadas. Deseja sair mesmo assim?"), Atencao,
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void TFPrincipal::BtnCancelarClick(TObject* /*Sender*/)
{
    if (!AlteracoesPendentes())
        return;
    if (MessageBox(QStringLiteral("Descartar as alterações feitas desde a última gravação?"), Atencao,
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    for (TClientDataSet* table : {cdsItens, cdsFornec, cdsPrincipal})
        if (table->GetState() == dsEdit || table->GetState() == dsInsert)
            table->Cancel();
    VoltaAoGravado();
    MascaraCNPJ(QString());
    MostraTotal();
}

// ---------------------------------------------------------------------------
// Prices and totals

namespace {

constexpr int32_t CamposDePreco = 5;
using TPrecosDoItem = std::array<TFloatField*, CamposDePreco>;

TPrecosDoItem PrecosDoItem(const TQuotationTables& tables)
{
    return {tables.cdsItensQTD, tables.cdsItensVALOR, tables.cdsItensTOTAL, tables.cdsItensPERC,
            tables.cdsItensVAMED1};
}

}  // namespace

// The price rules, each run when its value changes, over the live fields or
// a record being copied: setting a value runs that value's rule in turn.
template <class TLinha> class TFPrincipal::TLinhaPreco {
public:
    // The rule of that value (VAMED1 has none).
    void Mudou(TCampoPreco campo)
    {
        switch (campo) {
        case lpQTD:
            QtdMudou();
            break;
        case lpVALOR:
            if (Valor(lpQTD) > 0)
                QtdMudou();
            break;
        case lpTOTAL:
            TotalMudou();
            break;
        case lpPERC:
            PercMudou();
            break;
        case lpVAMED1:
            break;
        }
    }

protected:
    TLinhaPreco() = default;
    ~TLinhaPreco() = default;

private:
    // As GetAsFloat reads it: null reads as 0.
    double Valor(TCampoPreco campo) const { return static_cast<const TLinha&>(*this).Valor(campo); }
    // As SetAsFloat stores it, running the value's rule.
    void Define(TCampoPreco campo, double valor) { static_cast<TLinha&>(*this).Define(campo, valor); }
    TModoJulgamento Modo() const { return static_cast<const TLinha&>(*this).Modo(); }

    void QtdMudou()
    {
        Define(lpTOTAL, static_cast<double>(Arredonda(static_cast<Extended>(Valor(lpVALOR)) * Valor(lpQTD), 5)));
    }

    void TotalMudou()
    {
        const double valor = Valor(lpVALOR);
        const double total = Valor(lpTOTAL);
        const double qtd = Valor(lpQTD);
        if (valor == 0 && total != 0 && qtd != 0)
            Define(lpVALOR, static_cast<double>(Arredonda(static_cast<Extended>(total) / qtd, 5)));
    }

    void PercMudou()
    {
        const Extended estimado = Valor(lpVAMED1);
        const Extended perc = Valor(lpPERC);
        if (estimado <= 0)
            return;
        switch (Modo()) {
        case mjDesconto:
            Define(lpVALOR, static_cast<double>(Arredonda(estimado * ((100 - perc) / 100), 5)));
            break;
        case mjAcrescimo:
            Define(lpVALOR, static_cast<double>(Arredonda(estimado * ((perc + 100) / 100), 5)));
            break;
        case mjPreco:
            break;
        }
    }
};

// The item's fields: a value set fires the field's OnChange, which runs its rule.
class TFPrincipal::TLinhaFormulario final : public TLinhaPreco<TLinhaFormulario> {
public:
    explicit TLinhaFormulario(TFPrincipal* form) : FForm(form), FCampos(PrecosDoItem(*form)) {}

private:
    friend class TLinhaPreco<TLinhaFormulario>;
    double Valor(TCampoPreco campo) const { return FCampos[campo]->GetAsFloat(); }
    void Define(TCampoPreco campo, double valor) { FCampos[campo]->SetAsFloat(valor); }
    TModoJulgamento Modo() const { return FForm->ModoJulgamento(); }

    TFPrincipal* FForm;
    TPrecosDoItem FCampos;
};

namespace {

// A copied field with its columns in both tables, and which price value it
// is (CamposDePreco for none).
struct TCampoCopiado {
    const TField* Source;
    const TField* Target;
    size_t Origem;
    size_t Destino;
    int32_t Preco;
};

}  // namespace

// An item's price values while its record is put together, in the judgement
// mode of the whole copy.
class TFPrincipal::TLinhaCopiada final : public TLinhaPreco<TLinhaCopiada> {
public:
    explicit TLinhaCopiada(TModoJulgamento modo) : FModo(modo) {}

    // The price fields among the copied ones, in their order.
    static std::vector<TCampoCopiado> SoPrecos(const std::vector<TCampoCopiado>& campos)
    {
        std::vector<TCampoCopiado> precos;
        std::copy_if(campos.begin(), campos.end(), std::back_inserter(precos),
                     [](const TCampoCopiado& campo) { return campo.Preco < CamposDePreco; });
        return precos;
    }
    // The stored item's price values assigned in the order of the copied
    // price fields (SoPrecos), and then the item table's rule before a post.
    void Calcula(const TClientTable& tabela, const TClientRow& item, const std::vector<TCampoCopiado>& precos)
    {
        FNulo.fill(true);
        FValor.fill(0.0);
        FNuloLido.fill(true);
        FLido.fill(0.0);
        const TStoredValues valores(tabela, item);
        for (const TCampoCopiado& campo : precos)
            Atribui(static_cast<TCampoPreco>(campo.Preco), valores.Plain<double>(campo.Origem));
        AntesDeGravar();
    }
    std::optional<double> Dado(int32_t campo) const
    {
        return FNulo[campo] ? std::nullopt : std::optional<double>(FValor[campo]);
    }
    // Whether the rules left the value other than Calcula read it (a value
    // not copied as null), bit for bit; whether they left any value so.
    bool Alterado(int32_t campo) const
    {
        return FNulo[campo] != FNuloLido[campo] ||
               std::bit_cast<uint64_t>(FValor[campo]) != std::bit_cast<uint64_t>(FLido[campo]);
    }
    bool Alterado() const
    {
        return FNulo != FNuloLido || std::memcmp(FValor.data(), FLido.data(), sizeof FValor) != 0;
    }

private:
    // A copied value, its rule run as OnChange would.
    void Atribui(TCampoPreco campo, std::optional<double> dado)
    {
        FNulo[campo] = FNuloLido[campo] = !dado;
        FValor[campo] = FLido[campo] = dado.value_or(0.0);
        Mudou(campo);
    }
    // The item table's rule before a post: an empty price or total is zero.
    void AntesDeGravar()
    {
        if (FNulo[lpVALOR])
            Define(lpVALOR, 0);
        if (FNulo[lpTOTAL])
            Define(lpTOTAL, 0);
    }

    friend class TLinhaPreco<TLinhaCopiada>;
    // A null value is kept as zero, which is how it reads.
    double Valor(TCampoPreco campo) const { return FValor[campo]; }
    void Define(TCampoPreco campo, double valor)
    {
        FNulo[campo] = false;
        FValor[campo] = valor;
        Mudou(campo);
    }
    TModoJulgamento Modo() const { return FModo; }

    TModoJulgamento FModo;
    std::array<double, CamposDePreco> FValor{};
    std::array<bool, CamposDePreco> FNulo{};
    // As read, before the rules ran.
    std::array<double, CamposDePreco> FLido{};
    std::array<bool, CamposDePreco> FNuloLido{};
};

void TFPrincipal::AjustaAosValores()
{
    AlargaColunasNumericas(true);
    EmpilhaCabecalho();
}

void TFPrincipal::PrecoMudou(TCampoPreco campo)
{
    TLinhaFormulario(this).Mudou(campo);
    // A loading file's values are measured once it is in.
    if (!FCarregando)
        AlargaColunasNumericas(false);
}

void TFPrincipal::cdsItensQTDChange(TField* /*Sender*/)
{
    PrecoMudou(lpQTD);
}

void TFPrincipal::cdsItensVALORChange(TField* /*Sender*/)
{
    PrecoMudou(lpVALOR);
}

void TFPrincipal::cdsItensTOTALChange(TField* /*Sender*/)
{
    PrecoMudou(lpTOTAL);
}

void TFPrincipal::cdsItensPERCChange(TField* /*Sender*/)
{
    PrecoMudou(lpPERC);
}

void TFPrincipal::AlargaColunasNumericas(bool todosOsItens)
{
    // Beside the text, the cell's margins and its raised edge.
    constexpr int32_t Margens = 8;
    TCanvas* canvas = GridEmpenho->GetCanvas();
    std::vector<std::pair<TColumn*, int32_t>> colunas;
    TDBGridColumns* columns = GridEmpenho->GetColumns();
    for (int32_t i = 0; i < columns->GetCount(); ++i)
        if (dynamic_cast<TNumericField*>(columns->GetItems(i)->GetField()))
            colunas.emplace_back(columns->GetItems(i), 0);
    const auto mede = [&] {
        for (auto& [coluna, largura] : colunas) {
            canvas->SetFont(coluna->GetFont());
            largura = std::max(largura, canvas->TextWidth(coluna->GetField()->GetDisplayText()) + Margens);
        }
    };
    if (todosOsItens) {
        TControlsSuspended suspended(cdsItens);
        for (cdsItens->First(); !cdsItens->GetEOF(); cdsItens->Next())
            mede();
        cdsItens->First();
    } else {
        mede();
    }
    for (const auto& [coluna, largura] : colunas)
        if (largura > coluna->GetWidth())
            coluna->SetWidth(largura);
}

// A discount beyond the whole price would print a negative price; one below
// zero is a surcharge in disguise. What a file brings is the file's: it loads.
void TFPrincipal::cdsItensPERCValidate(TField* Sender)
{
    if (FCarregando || Sender->IsNull() || ModoJulgamento() != mjDesconto)
        return;
    const double perc = Sender->GetAsFloat();
    if (!(perc >= 0 && perc <= 100))
        DatabaseError(QStringLiteral("O percentual de desconto deve estar entre 0 e 100 % (digitado: %1).")
                          .arg(Sender->GetAsString()));
}

namespace {

// Whether the field reacts to an assignment only as the loader knows: no
// check of its own, no rule besides the price rules.
// The price fields' checks are the form's own, which hold back while a file
// loads.
bool CampoSemRegrasProprias(const TField* field, bool regraDePreco)
{
    return !field->GetReadOnly() && !field->GetRequired() &&
           (regraDePreco || (!field->OnValidate && !field->OnChange));
}

// Whether appending and posting a record runs no rule of the table's own,
// but for the item table's, which the loader applies itself: an append only
// while the loader allows it, an empty price stored as zero.
bool TabelaSemRegrasProprias(const TDataSet* table, bool itens)
{
    return !table->AfterInsert && !table->OnNewRecord && !table->AfterPost && !table->BeforeScroll &&
           !table->AfterScroll && (itens || (!table->BeforeInsert && !table->BeforePost));
}

// A copied column and what its field answers of the values of each kind:
// all pass, none does, or each is asked; an integer or a text asked is
// compared to the range (of integers, of lengths) the field keeps, where it
// keeps one.
class TColunaPerguntada {
public:
    explicit TColunaPerguntada(const TCampoCopiado& campo)
        : FCampo(campo), FInteiros(campo.Target->IntegersPassingAsStored(*campo.Source)),
          FComprimentos(campo.Target->TextLengthsPassingAsStored(*campo.Source))
    {
        for (size_t tipo = 0; tipo < FTipos.size(); ++tipo)
            FTipos[tipo] = campo.Target->PassesKindAsStored(*campo.Source, tipo);
    }

    std::optional<bool> TipoPassa(uint8_t tipo) const { return FTipos[tipo]; }
    // The range an asked value of the kind is compared to; none where the
    // field is asked.
    std::optional<std::pair<int64_t, int64_t>> Faixa(uint8_t tipo) const
    {
        if (tipo == FieldDataKind<int64_t>)
            return FInteiros;
        if (tipo == FieldDataKind<QString>)
            return FComprimentos;
        return std::nullopt;
    }
    bool ValorPassa(const TClientTable& origem, const TClientRow& linha) const
    {
        return FCampo.Target->PassesAsStored(*FCampo.Source, origem.Value(linha, FCampo.Origem));
    }
    size_t Origem() const { return FCampo.Origem; }

private:
    const TCampoCopiado& FCampo;
    std::optional<std::pair<int64_t, int64_t>> FInteiros;
    std::optional<std::pair<int64_t, int64_t>> FComprimentos;
    std::array<std::optional<bool>, std::variant_size_v<TFieldData>> FTipos;
};

// Whether two rows hold the same kind of value in each of `colunas` columns,
// compared eight at a time: past the last whole eight, the last eight
// columns are compared again.
bool MesmosTipos(const uint8_t* a, const uint8_t* b, size_t colunas)
{
    const auto oito = [a, b](size_t i) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        return x == y;
    };
    if (colunas < sizeof(uint64_t))
        return std::memcmp(a, b, colunas) == 0;
    for (size_t i = 0; i + sizeof(uint64_t) <= colunas; i += sizeof(uint64_t))
        if (!oito(i))
            return false;
    return colunas % sizeof(uint64_t) == 0 || oito(colunas - sizeof(uint64_t));
}

// What a row's values are asked, by the kinds it holds: the columns whose
// text lengths and integers are compared to a range, and those asked of
// their field.
struct TPerguntasDaLinha {
    struct TFaixa {
        size_t Coluna;
        int64_t Menor;
        int64_t Maior;
    };
    std::vector<TFaixa> Textos;
    std::vector<TFaixa> Inteiros;
    std::vector<const TColunaPerguntada*> Campos;

    // False where a value of the row's kinds never passes.
    bool Monta(const std::vector<TColunaPerguntada>& colunas, const uint8_t* tipos)
    {
        Textos.clear();
        Inteiros.clear();
        Campos.clear();
        for (const TColunaPerguntada& coluna : colunas) {
            const uint8_t tipo = tipos[coluna.Origem()];
            const std::optional<bool> passa = coluna.TipoPassa(tipo);
            if (passa) {
                if (!*passa)
                    return false;
            } else if (const auto faixa = coluna.Faixa(tipo)) {
                (tipo == FieldDataKind<QString> ? Textos : Inteiros)
                    .push_back({coluna.Origem(), faixa->first, faixa->second});
            } else {
                Campos.push_back(&coluna);
            }
        }
        return true;
    }
    bool Passam(const TClientTable& origem, const TClientRow& linha, const TStoredValues& valores) const
    {
        for (const TFaixa& texto : Textos)
            if (const qsizetype comprimento = valores.TextLength(texto.Coluna);
                comprimento < texto.Menor || comprimento > texto.Maior)
                return false;
        for (const TFaixa& inteiro : Inteiros)
            if (const int64_t valor = *valores.Plain<int64_t>(inteiro.Coluna);
                valor < inteiro.Menor || valor > inteiro.Maior)
                return false;
        return std::ranges::all_of(Campos,
                                   [&](const TColunaPerguntada* coluna) { return coluna->ValorPassa(origem, linha); });
    }
};

// Whether every source value passes into its target field as it is stored.
// Most kinds of value pass or fail whatever the value: that is asked once
// per column, and only the others (a text by its length, an integer by its
// range, or any value of its field) are looked at one by one. Rows mostly
// hold the kinds of values the row before held: what they are asked is kept
// while they do.
// Each row whose values pass is then handed to porLinha.
template <class TPorLinha>
bool ValoresPassamComoGuardados(const TClientTable& origem, const std::vector<int32_t>& linhas,
                                const std::vector<TCampoCopiado>& campos, TPorLinha&& porLinha)
{
    const std::vector<TColunaPerguntada> colunas(campos.begin(), campos.end());
    const auto todas = static_cast<size_t>(origem.ColumnCount());
    // A freed slot's values are all null.
    const std::vector<uint8_t> nulos(todas, 0);
    const uint8_t* tiposAnteriores = nullptr;
    TPerguntasDaLinha perguntas;
    for (const int32_t numero : linhas) {
        const TClientRow& linha = origem.Row(numero);
        const TStoredValues valores(origem, linha);
        const uint8_t* tipos = valores.Kinds() ? valores.Kinds() : nulos.data();
        if (!tiposAnteriores || !MesmosTipos(tipos, tiposAnteriores, todas)) {
            if (!perguntas.Monta(colunas, tipos))
                return false;
            tiposAnteriores = tipos;
        }
        if (!perguntas.Passam(origem, linha, valores))
            return false;
        porLinha(linha);
    }
    return true;
}

// Which price value the field is (CamposDePreco for none).
int32_t CampoDePreco(const TField* field, const TPrecosDoItem& precos)
{
    return static_cast<int32_t>(std::find(precos.begin(), precos.end(), field) - precos.begin());
}

// Whether storing whole records runs no rule of the table's or its fields'
// own but those the loader applies itself.
bool SemRegrasProprias(const TClientDataSet* destino, const TPrecosDoItem& precos)
{
    if (!TabelaSemRegrasProprias(destino, destino == precos[0]->GetDataSet()))
        return false;
    return std::ranges::all_of(destino->Fields(), [&precos](const TField* field) {
        return field->GetFieldKind() != fkData || field->GetDataType() == ftDataSet ||
               CampoSemRegrasProprias(field, CampoDePreco(field, precos) < CamposDePreco);
    });
}

std::optional<std::vector<TCampoCopiado>> CamposDeRegistrosInteiros(const TClientDataSet* origem,
                                                                    const TClientDataSet* destino,
                                                                    const TCamposCopiados& pares,
                                                                    const TPrecosDoItem& precos)
{
    if (!SemRegrasProprias(destino, precos))
        return std::nullopt;
    std::vector<TCampoCopiado> campos;
    for (const auto& [source, target] : pares)
        if (target->GetDataType() != ftDataSet)
            campos.push_back({source, target, static_cast<size_t>(source->GetFieldNo() - 1),
                              static_cast<size_t>(target->GetFieldNo() - 1), CampoDePreco(target, precos)});
    if (!ValoresPassamComoGuardados(origem->StoredTable(), origem->ViewRows(), campos, [](const TClientRow&) {}))
        return std::nullopt;
    return campos;
}

// Whether the field is of the class a loaded dataset's field of its type
// would be.
bool ComoOCarregado(const TField& field)
{
    return field.ClassType() == FieldClassOf(field.GetDataType());
}

// The columns of a loaded table of the target's structure, each read by its
// target field: such a table has a column for each data field, in the
// fields' order. A loaded dataset's field would be of the class its type
// makes: where the target's field is of that class, it answers for the
// source's.
std::optional<std::vector<TCampoCopiado>> CamposTomados(const TClientDataSet* destino, const TPrecosDoItem& precos)
{
    if (!SemRegrasProprias(destino, precos))
        return std::nullopt;
    std::vector<TCampoCopiado> campos;
    size_t coluna = 0;
    for (const TField* field : destino->Fields()) {
        if (field->GetFieldKind() != fkData)
            continue;
        if (field->GetDataType() != ftDataSet) {
            if (!ComoOCarregado(*field))
                return std::nullopt;
            campos.push_back({field, field, coluna, coluna, CampoDePreco(field, precos)});
        }
        ++coluna;
    }
    return campos;
}

}  // namespace

bool TFPrincipal::CopiaItensDeUmaVez(const TCamposCopiados& pares)
{
    const TPrecosDoItem precos = PrecosDoItem(*this);
    const std::optional<std::vector<TCampoCopiado>> campos =
        CamposDeRegistrosInteiros(cdsItensAux, cdsItens, pares, precos);
    if (!campos)
        return false;
    const TClientTable& origem = cdsItensAux->StoredTable();
    const std::vector<int32_t>& linhas = cdsItensAux->ViewRows();
    TLinhaCopiada linha(ModoJulgamento());
    const std::vector<TCampoCopiado> camposDePreco = TLinhaCopiada::SoPrecos(*campos);
    cdsItens->AppendRecords(linhas.size(), [&](size_t i, TClientRecord& record) {
        const TClientRow& fonte = origem.Row(linhas[i]);
        for (const TCampoCopiado& campo : *campos)
            if (campo.Preco == CamposDePreco)
                origem.CopyValue(fonte, campo.Origem, record, campo.Destino);
        linha.Calcula(origem, fonte, camposDePreco);
        for (int32_t preco = 0; preco < CamposDePreco; ++preco) {
            const auto coluna = static_cast<size_t>(precos[static_cast<size_t>(preco)]->GetFieldNo() - 1);
            if (const std::optional<double> valor = linha.Dado(preco))
                record.SetReal(coluna, *valor);
            else
                record.Set(coluna, TFieldData());
        }
    });
    return true;
}

bool TFPrincipal::TomaTabelasCarregadas()
{
    if (cdsPrincipalAux->GetRecordCount() != 1)
        return false;
    const TPrecosDoItem precos = PrecosDoItem(*this);
    TModoJulgamento modo = mjPreco;
    // The price rules run on each item as its values are checked; only
    // where they change a value are the items revised once taken.
    std::vector<TCampoCopiado> camposDePreco;
    bool revisar = false;
    // Asked only of loaded tables of the form's structure.
    const auto passam = [&] {
        // The nested tables are read where they are stored, with no dataset
        // opened on them.
        const auto* fornecedores =
            dynamic_cast<TDataSetField*>(cdsPrincipalAux->FieldByName(cdsPrincipalDADOSFORNEC->GetFieldName()));
        const auto* itens =
            dynamic_cast<TDataSetField*>(cdsPrincipalAux->FieldByName(cdsPrincipalITENSVELMIRA->GetFieldName()));
        if (!fornecedores || !itens)
            return false;
        modo = ModoJulgamento(cdsPrincipalAux->FieldByName(cdsPrincipalTIPO_JULGAMENTO->GetFieldName())->GetAsString());
        TLinhaCopiada linha(modo);
        const struct {
            const TClientTable& Tabela;
            std::vector<int32_t> Linhas;
            const TClientDataSet* Destino;
        } tabelas[] = {
            {cdsPrincipalAux->StoredTable(), cdsPrincipalAux->ViewRows(), cdsPrincipal},
            {cdsPrincipalAux->NestedStoredTable(*fornecedores), cdsPrincipalAux->NestedStoredRows(*fornecedores),
             cdsFornec},
            {cdsPrincipalAux->NestedStoredTable(*itens), cdsPrincipalAux->NestedStoredRows(*itens), cdsItens}};
        for (const auto& tabela : tabelas) {
            const std::optional<std::vector<TCampoCopiado>> campos = CamposTomados(tabela.Destino, precos);
            if (!campos)
                return false;
            const std::vector<TCampoCopiado> daTabela = TLinhaCopiada::SoPrecos(*campos);
            const bool passa =
                ValoresPassamComoGuardados(tabela.Tabela, tabela.Linhas, *campos, [&](const TClientRow& item) {
                    if (daTabela.empty() || revisar)
                        return;
                    linha.Calcula(tabela.Tabela, item, daTabela);
                    revisar = linha.Alterado();
                });
            if (!passa)
                return false;
            if (!daTabela.empty())
                camposDePreco = daTabela;
        }
        return true;
    };
    if (!cdsPrincipal->TakeData(*cdsPrincipalAux, NomeNoFormulario, passam))
        return false;
    if (revisar) {
        TLinhaCopiada linha(modo);
        cdsItens->ReviseStoredRecords([&](TClientTable& tabela, TClientRow& item) {
            linha.Calcula(tabela, item, camposDePreco);
            for (const TCampoCopiado& campo : camposDePreco)
                if (linha.Alterado(campo.Preco))
                    tabela.PutReal(item, campo.Origem, linha.Dado(campo.Preco));
        });
    }
    return true;
}

template <class TSum> TSum TFPrincipal::SomaItens()
{
    TControlsSuspended suspended(cdsItens);
    // On the first item, an item being edited posted, as a walk from the
    // first would leave them; the items are then read in the grid's order
    // where they are stored.
    cdsItens->First();
    const TClientTable& itens = cdsItens->StoredTable();
    const auto qtd = static_cast<size_t>(cdsItensQTD->GetFieldNo() - 1);
    const auto valor = static_cast<size_t>(cdsItensVALOR->GetFieldNo() - 1);
    TSum sum{};
    for (const int32_t linha : cdsItens->ViewRows()) {
        // As GetAsFloat reads them: a null counts 0 (a float field stores
        // nothing but doubles and nulls).
        const TStoredValues item(itens, itens.Row(linha));
        sum = sum + TSum(static_cast<Extended>(item.Plain<double>(qtd).value_or(0.0)) *
                         item.Plain<double>(valor).value_or(0.0));
    }
    return sum;
}

Extended TFPrincipal::TotalGravado()
{
    try {
        return SomaItens<Currency>().ToExtended();
    } catch (const EOverflow&) {
        return SomaItens<double>();
    }
}

void TFPrincipal::MostraTotal()
{
    LbTotal->SetCaption(FormataNumero(FormatoTotal, SomaItens<double>()));
}

bool TFPrincipal::ConfereLotes()
{
    // Each lot once, where the quotation shows it first, with the total of
    // that item and the sum the supplier typed. A lot none of whose items is
    // priced is no answer to check: asked about first, its "Sim" would save
    // the priced lots unchecked.
    struct TLoteConferido {
        QString Lote;
        Extended Total;
        Extended Digitado;
        bool Respondido;
    };
    std::vector<TLoteConferido> lotes;
    QHash<QString, size_t> posicoes;
    TField* campoLote = cdsItens->FieldByName(QStringLiteral("LOTE"));
    TField* campoTotalLote = cdsItens->FieldByName(QStringLiteral("VATOLOTE"));
    TControlsSuspended suspended(cdsItens);
    for (cdsItens->First(); !cdsItens->GetEOF(); cdsItens->Next()) {
        const QString atual = campoLote->GetAsString();
        // An item without a lot belongs to none, wherever it stands.
        if (Trim(atual).isEmpty())
            continue;
        auto posicao = posicoes.constFind(atual);
        if (posicao == posicoes.cend()) {
            posicao = posicoes.insert(atual, lotes.size());
            lotes.push_back({atual, Arredonda(campoTotalLote->GetAsFloat(), 5), 0, false});
        }
        TLoteConferido& lote = lotes[*posicao];
        const Extended total = Arredonda(cdsItensTOTAL->GetAsFloat(), 5);
        lote.Digitado += total;
        lote.Respondido = lote.Respondido || total != 0;
    }
    for (const TLoteConferido& lote : lotes) {
        if (!lote.Respondido || Arredonda(lote.Total, 2) == Arredonda(lote.Digitado, 2))
            continue;
        // Show the lot in the grid while asking.
        cdsItens->Locate(QStringLiteral("LOTE"), Variant(lote.Lote), TLocateOptions());
        suspended.Resume();
        const QString pergunta =
            QStringLiteral("Valor Total dos Itens do Lote digitado, diferente do Valor Total do Lote!\r\r") +
            QStringLiteral("Lote: ") + lote.Lote + u'\r' + QStringLiteral("Valor Total do Lote: ") +
            FormataNumero(FormatoTotal, lote.Total) + QStringLiteral("\r\r") +
            QStringLiteral("Valor Total dos Itens do Lote (Digitado): ") + FormataNumero(FormatoTotal, lote.Digitado) +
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
    // A quotation without a row has no answer to write, and the received
    // file must not go for it.
    if (cdsPrincipal->GetActive() && cdsPrincipal->IsEmpty())
        return;
    MostraTotal();
    PoeFornecedorEmEdicao();
    cdsFornec->FieldByName(QStringLiteral("DTPREENCHE"))->SetAsDateTime(Date());
    cdsFornec->FieldByName(QStringLiteral("HRPREENCHE"))->SetAsDateTime(Time());
    cdsFornec->Post();
    if (pnLote->GetHeight() > 0 && !ConfereLotes())
        return;
    const QByteArray pacote = PacoteBinario(cdsPrincipal);
    const QString recebido = EditCaminho->GetText();
    const QString retorno = GravaRetorno(recebido, pacote);
    RecarregaGravado(retorno, pacote);
    EditCaminho->SetText(retorno);
    LbTotal->SetCaption(FormataNumero(FormatoTotal, TotalGravado()));
    if (!cdsPrincipal->IsEmpty())
        HabilitaBotoes(true);
    ApagaRecebido(recebido, retorno);
    MessageBox(QStringLiteral("Arquivo salvo com sucesso!"), Atencao, MB_OK | MB_ICONINFORMATION);
}

// The answers are written beside the received file and read back: only an
// answer known to be whole on disk may take the received file's place.
QString TFPrincipal::GravaRetorno(const QString& recebido, const QByteArray& pacote)
{
    const QString retorno = ArquivoRetorno(recebido);
    // An earlier answer another window shows is that window's to write.
    TTravaArquivo anterior;
    if (!FTrava.Segura(retorno) && Trava(anterior, retorno) == TResultadoTrava::EmUso)
        throw EInOutError(MensagemArquivoEmUso(retorno) + QStringLiteral(" As respostas não foram gravadas; continuam "
                                                                         "nesta janela."));
    WriteFileAtomically(retorno, pacote);
    QFile gravado(NativePath(retorno));
    if (!gravado.open(QIODevice::ReadOnly) || gravado.readAll() != pacote)
        throw EInOutError(QStringLiteral("O arquivo de retorno %1 não confere com as respostas depois de gravado; o "
                                         "arquivo recebido %2 foi mantido.")
                              .arg(retorno, recebido));
    // The answer is the quotation shown from now on.
    Trava(FTrava, retorno);
    return retorno;
}

// Shows the answers as the return file holds them. Should it not load, the
// same answers come back from memory: nothing typed leaves the screen.
void TFPrincipal::RecarregaGravado(const QString& retorno, const QByteArray& pacote)
{
    cdsPrincipal->Close();
    try {
        cdsPrincipal->LoadFromFile(retorno);
    } catch (...) {
        TBytesStream gravado(pacote);
        cdsPrincipal->LoadFromStream(gravado);
        cdsItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
        throw;
    }
    MarcaGravado(pacote);
    cdsItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
}

// A received file already gone (moved or deleted meanwhile) is no failure:
// the answers are in the return file either way.
void TFPrincipal::ApagaRecebido(const QString& recebido, const QString& retorno)
{
    if (recebido == retorno || DeleteFile(recebido))
        return;
    const int motivo = errno;
    if (!FileExists(recebido))
        return;
    throw EInOutError(QStringLiteral("O arquivo de retorno foi gravado em %1, mas o arquivo recebido %2 não pôde ser "
                                     "excluído. %3")
                          .arg(retorno, recebido, SysErrorMessage(motivo)));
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
