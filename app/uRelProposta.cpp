/*
 * Builds the written proposal's report in code and runs it. CriaPipelinesProposta comes first,
 * because CriaRelatorioProposta binds texts to its three pipelines while one function per band
 * lays out title, page header, detail, footer and summary. Positions are thousandths of a
 * millimetre, and small helpers such as Rotulo, Campo and Regra place the components. Labels whose
 * text depends on the run carry user names ending in the design's suffix, by which
 * ConfiguraFornecedorNaProposta and DefineLegenda find them later. ImprimeProposta sorts the items
 * and holds the dataset's controls while the report prints.
 */
#include "app/uRelProposta.h"

#include "app/funcoes.h"

#include "report/engine/ppReport.h"
#include "report/model/ppDBPipe.h"

#include "report/foundation/ppComm.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPreviewFormSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppMemo.h"
#include "report/model/ppOutlineSettings.h"
#include "report/model/ppRegion.h"
#include "report/model/ppRichTx.h"
#include "report/model/ppVar.h"

#include "platform/data/DB.h"
#include "platform/data/DBClient.h"
#include "platform/graphics/Graphics.h"
#include "platform/printing/PdfPrinter.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>

namespace {

// Where the page's printable width ends (A4 less both margins).
constexpr int32_t LarguraUtil = 210000 - 2 * 6350;
// With the length below, a full rule ends at 2646 + 191030 = 193676, inside the 197300 of
// LarguraUtil.
constexpr int32_t LinhaEsquerda = 2646;
constexpr int32_t LinhaLargura = 191030;
// Unit prices and item totals ask for at least two decimals and at most five; the part after the
// semicolon is for negatives. Sums use the two-decimal format below.
const QString FormatoValor = QStringLiteral("#,0.00###;-#,0.00###");
const QString FormatoSoma = QStringLiteral("#,0.00;-#,0.00");

// The height a line of text of that size takes.
int32_t AlturaTexto(int32_t pontos)
{
    // A point is about 353 thousandths of a millimetre, so 430 leaves some air around the letters:
    // 8 points give 3440, 12 points give 5160.
    return pontos * 430;
}

struct TFonte {
    int32_t Pontos;
    bool Negrito;
};

// Places a component on its band (and in its region) with its font.
template <class T> T* Coloca(TComponent* owner, TppBand* band, TppRegion* region, int32_t left, int32_t top,
                             int32_t width, int32_t height)
{
    // The owner frees the component, so callers may drop the pointer. Coordinates are the band's
    // even inside a region: the supplier region starts at 28575 and its first caption at 29898,
    // not at 1323.
    auto* component = new T(owner);
    component->SetBand(band);
    component->mmSetBounds(left, top, width, height);
    if (region)
        region->AddObject(component);
    return component;
}

void Fonte(TppPrintable* component, const TFonte& fonte, const QString& nome = QStringLiteral("Arial"))
{
    TFont* font = component->GetFont();
    font->SetName(nome);
    font->SetSize(fonte.Pontos);
    // The style set is replaced, not added to, so a font that is not bold also loses any style it
    // had.
    font->SetStyle(fonte.Negrito ? TFontStyles{fsBold} : TFontStyles{});
}

// Makes settings that size an auto-sized text and keeps the component's box:
// a stored design gives the box after such settings, so its texts keep the
// box they were designed with until their text changes at run time.
void MantemCaixa(TppPrintable* component, const std::function<void()>& settings)
{
    // The box is read before the settings run, so the component must already have its final bounds
    // when it is handed in.
    const int32_t left = component->GetmmLeft();
    const int32_t top = component->GetmmTop();
    const int32_t width = component->GetmmWidth();
    const int32_t height = component->GetmmHeight();
    settings();
    component->mmSetBounds(left, top, width, height);
}

TppLabel* Rotulo(TComponent* owner, TppBand* band, TppRegion* region, const QString& caption, int32_t left,
                 int32_t top, int32_t width, const TFonte& fonte, TppTextAlignment alignment = taLeftJustified)
{
    // The box must stand before MantemCaixa runs, since that is the box it puts back. Labels
    // created with an empty caption, to be filled at run time, keep their given width this way.
    auto* label = Coloca<TppLabel>(owner, band, region, left, top, width, AlturaTexto(fonte.Pontos));
    MantemCaixa(label, [&] {
        Fonte(label, fonte);
        label->SetCaption(caption);
        label->SetTextAlignment(alignment);
    });
    return label;
}

// A number wider than its box prints in a smaller type, down to a least
// one still read on paper; wider still, it prints as "#" marks across the
// box. Never cut at the box's edge into another number.
void NumeroInteiro(TObject* /*Sender*/, TObject* aDrawCommand)
{
    // Drawing commands of other kinds and empty texts are left as they are.
    auto* text = dynamic_cast<TppDrawText*>(aDrawCommand);
    if (!text || text->GetText().isEmpty())
        return;
    constexpr int32_t Resolucao = 600;
    constexpr int32_t MenorCorpo = 4;
    // Devices measure a little apart from one another: the text fits with
    // room to spare.
    const int64_t caixa = int64_t(text->GetWidth()) * 97 / 100;
    // Measures on a copy of the font, so the command's own font is untouched until a size has been
    // chosen.
    const auto largura = [text](const QString& texto, int32_t pontos) {
        TFont medida;
        medida.Assign(text->GetFont());
        medida.SetPixelsPerInch(Resolucao);
        medida.SetSize(pontos);
        // Pixels become thousandths of a millimetre, 25400 to the inch: 300 pixels at 600 per inch
        // are 12700. The 64-bit product keeps long texts from overflowing.
        return int64_t(medida.Instance()->TextWidth(texto)) * 25400 / Resolucao;
    };
    // Sizes are tried from the drawn one downwards, so the largest that fits wins and a number
    // that already fits keeps its size. For a box 20108 wide the limit is 20108 * 97 / 100 =
    // 19504.
    const int32_t desenhado = text->GetFont()->GetSize();
    for (int32_t pontos = desenhado; pontos >= MenorCorpo; --pontos)
        if (largura(text->GetText(), pontos) <= caixa) {
            text->GetFont()->SetSize(pontos);
            return;
        }
    // No size fitted, and the font still has its drawn size, so the marks are counted at that
    // size. The division rounds down to stay inside the box: with marks 1570 wide, 19504 holds 12.
    // At least one mark prints even in a tiny box.
    text->SetText(QString(qsizetype(std::max<int64_t>(caixa / largura(QStringLiteral("#"), desenhado), 1)), u'#'));
}

// Numbers print as the form shows them (FormataNumero): the same text as on
// the screen, no digit the binary form of a double adds.
void NumeroComoNaTela(TObject* /*Sender*/, QString DisplayFormat, TppDataType /*DataType*/, const Variant& Value,
                      QString& Text)
{
    // A text that arrives empty stays empty, so a blank value does not turn into a formatted zero.
    if (!Text.isEmpty())
        Text = FormataNumero(DisplayFormat, Value.AsDouble());
}

TppDBText* Campo(TComponent* owner, TppBand* band, TppRegion* region, TppDataPipeline* pipeline,
                 const char* field, int32_t left, int32_t top, int32_t width, const TFonte& fonte,
                 TppTextAlignment alignment = taLeftJustified, const QString& format = QString())
{
    // The format parameter also marks the field as a number. Text fields must leave it empty, or
    // their value would be converted to a double when printed.
    auto* text = Coloca<TppDBText>(owner, band, region, left, top, width, AlturaTexto(fonte.Pontos));
    Fonte(text, fonte);
    text->SetDataPipeline(pipeline);
    text->SetDataField(QString::fromLatin1(field));
    text->SetTextAlignment(alignment);
    // Only numbers have a display format here.
    if (!format.isEmpty()) {
        text->SetDisplayFormat(format);
        // The two handlers share the work: this one settles the digits, the next one fits the
        // resulting text to the box.
        text->OnFormat = NumeroComoNaTela;
        text->OnDrawCommandCreate = NumeroInteiro;
    }
    return text;
}

TppLine* Regra(TComponent* owner, TppBand* band, TppRegion* region, int32_t left, int32_t top, int32_t width,
               bool pontilhada, float peso = 0.75f)
{
    auto* line = Coloca<TppLine>(owner, band, region, left, top, width, 265);
    // The line is drawn along the top of its box, so the rule lies at the given top and the box
    // height of 265 does not move it.
    line->SetPosition(lpTop);
    line->SetWeight(peso);
    if (pontilhada)
        line->GetPen()->SetStyle(psDot);
    return line;
}

// The rule closing a region: drawn along the bottom of a text-high box, so it
// lies on the region's bottom edge and under the last row's values.
TppLine* RegraFinal(TComponent* owner, TppBand* band, TppRegion* region, int32_t top)
{
    // Callers choose top so that the box ends with the region: 56885 + 3440 = 60325, which is
    // 28575 + 31750 for the supplier region. A change to the region's height or to AlturaTexto
    // means a new top.
    auto* line = Coloca<TppLine>(owner, band, region, LinhaEsquerda, top, LinhaLargura, AlturaTexto(8));
    line->SetPosition(lpBottom);
    line->SetWeight(0.75f);
    return line;
}

// A vertical dotted rule of the item table, from top to the band's height.
TppLine* Coluna(TComponent* owner, TppBand* band, int32_t left, int32_t top, int32_t height, bool estica)
{
    auto* line = Coloca<TppLine>(owner, band, nullptr, left, top, 265, height);
    line->SetPosition(lpLeft);
    line->SetWeight(0.75f);
    line->GetPen()->SetStyle(psDot);
    // A stretching rule follows a band that grows with its memos; a fixed one keeps the height
    // given here.
    line->SetStretchWithParent(estica);
    return line;
}

TppRegion* Regiao(TComponent* owner, TppBand* band, int32_t top, int32_t height, TppRegion* abaixoDe)
{
    // The region spans the printable width and draws nothing itself, having a clear pen and brush.
    // It serves to move and stretch its contents together.
    auto* region = Coloca<TppRegion>(owner, band, nullptr, 0, top, LarguraUtil, height);
    region->GetPen()->SetStyle(psClear);
    region->GetBrush()->SetStyle(bsClear);
    region->SetStretch(true);
    // Tied to the region above, this one moves down when that one grows instead of being
    // overprinted. The first region of a chain passes null.
    if (abaixoDe)
        region->SetShiftRelativeTo(abaixoDe);
    return region;
}

void Configura(TppReport* report)
{
    // Every change of the printer setup takes the report's units back into
    // it: the report's come first, or the margins are read as inches.
    report->SetUnits(utMMThousandths);
    // The four margins of 6350 are the ones LarguraUtil subtracts from the A4 width, 210000 -
    // 12700 = 197300. Paper, orientation, margins and that constant must change together.
    TppPrinterSetup* setup = report->GetPrinterSetup();
    setup->SetPrinterName(QStringLiteral("Default"));
    setup->SetBinName(QStringLiteral("Default"));
    setup->SetDocumentName(QStringLiteral("Report"));
    setup->SetPaperName(QStringLiteral("A4"));
    setup->SetOrientation(poPortrait);
    setup->SetDuplex(dpNone);
    setup->SetSaveDeviceSettings(false);
    setup->SetMarginTop(6350);
    setup->SetMarginBottom(6350);
    setup->SetMarginLeft(6350);
    setup->SetMarginRight(6350);
    report->SetDeviceType(QStringLiteral("Screen"));
    report->SetDefaultFileDeviceType(QStringLiteral("PDF"));
    report->SetArchiveFileName(QStringLiteral("($MyDocuments)\\ReportArchive.raf"));
    report->SetTextFileName(QStringLiteral("($MyDocuments)\\Report.pdf"));
    report->SetAutoStop(false);
    // Title, headers and the sum print for a quotation without items too.
    report->SetNoDataBehaviors({ndBlankReport});
    // Off in the bare design; PreparaProposta switches the outline on for a run.
    report->GetOutlineSettings()->SetEnabled(false);
    report->GetThumbnailSettings()->SetEnabled(true);
    report->GetThumbnailSettings()->SetVisible(true);
    report->GetThumbnailSettings()->SetDeadSpace(30);
    TppPDFSettings* pdf = report->GetPDFSettings();
    // Subsets of every font: without them the proposal reads in whatever
    // face the reader's machine substitutes.
    pdf->SetEmbedFontOptions({efAllFonts, efUseSubset});
    pdf->SetFontEncoding(feAnsi);
    pdf->SetImageCompressionLevel(25);
    report->GetPreviewFormSettings()->SetWindowState(wsMaximized);
    report->GetPreviewFormSettings()->SetZoomPercentage(100);
    TFont arial;
    arial.SetName(QStringLiteral("Arial"));
    arial.SetSize(10);
    report->GetRTFSettings()->SetDefaultFont(&arial);
    report->GetTextSearchSettings()->SetEnabled(true);
    report->GetTextSearchSettings()->SetDefaultString(QStringLiteral("<Texto a localizar>"));
    TppXLSSettings* xls = report->GetXLSSettings();
    xls->SetAppName(QStringLiteral("Folioforge"));
    xls->SetAuthor(QStringLiteral("Folioforge"));
    xls->SetSubject(QStringLiteral("Report"));
    xls->SetTitle(QStringLiteral("Report"));
    xls->SetWorksheetName(QStringLiteral("Report"));
}

// One caption and the field printed under it, sharing a left edge. No width is stored: CriaTitulo
// derives it from the next column's left edge. Rotulo is read as UTF-8 because of its accents,
// Campo as Latin-1.
struct TColunaFornecedor {
    const char* Rotulo;
    const char* Campo;
    int32_t Esquerda;
};

// The heading sits directly on the band; below it come three regions, supplier, proposal terms and
// quotation data, each shifting with the one before. The rich text in the last one can stretch,
// and the dynamic band height lets the title grow with it.
void CriaTitulo(TComponent* owner, TppReport* report, const TPipelinesProposta& p, const TDesenhoProposta& d)
{
    auto* band = new TppTitleBand(owner);
    band->SetReport(report);
    band->SetPrintHeight(phDynamic);
    // The last region ends exactly here: 88371 + 12965 = 101336.
    band->SetmmHeight(101336);

    // Chooses the source of the heading alone; the supplier region below reads ppFornec in both
    // cases. The tax number has a different field name in each dataset, hence the second choice
    // further down.
    TppDataPipeline* cabecalho = d.CabecalhoDoFornecedor ? p.ppFornec : p.ppPrincipal;
    auto* nome = Campo(owner, band, nullptr, cabecalho, "NOME", 8731, 1323, 180000, {12, true});
    MantemCaixa(nome, [nome] { nome->SetAutoSize(true); });
    Campo(owner, band, nullptr, cabecalho, d.CabecalhoDoFornecedor ? "INSMF" : "CNPJ", 8731, 7408, 180000,
          {10, true});
    Campo(owner, band, nullptr, cabecalho, "ENDERECO", 8731, 12700, 180000, {10, true});
    // Created empty and filled by ConfiguraFornecedorNaProposta, which finds it by this user name.
    // If the two names stop matching, the label just stays blank, with no error.
    Rotulo(owner, band, nullptr, QString(), 47201, 20108, 101389, {12, true}, taCentered)
        ->SetUserName(QStringLiteral("lbDesc") + d.Sufixo);
    Regra(owner, band, nullptr, LinhaEsquerda, 28046, LinhaLargura, d.RegraPontilhada);

    auto* fornecedor = Regiao(owner, band, 28575, 31750, nullptr);
    // Each row gives the top of its captions, the top of its values and its columns. The columns
    // must stand in rising order of left edge, since a column's width is taken from its right-hand
    // neighbour.
    const struct {
        int32_t Rotulo;
        int32_t Valor;
        std::vector<TColunaFornecedor> Colunas;
    } linhas[] = {
        {29898,
         33337,
         {{"Código", "CODIF", 4498},
          {"Nome da Empresa", "NOME", 18521},
          {"CNPJ", "INSMF", 121444},
          {"Inscrição Estadual", "INEST", 160073}}},
        {37042,
         40481,
         {{"Endereço", "ENDERECO", 4498},
          {"Complemento", "COMPL", 70644},
          {"CEP", "CEP", 102659},
          {"Cidade", "CIDADE", 121444},
          {"UF", "UF", 187325}}},
        {44185,
         47625,
         {{"Telefone", "TELEF", 4498},
          {"Fax", "FAX", 24606},
          {"Contato", "CONTATO", 46038},
          {"Email", "EMAIL", 92604},
          {"Site", "SITE", 144198}}},
        {51329, 54769, {{"Banco", "BANCO", 4498}, {"Agência", "AGENC", 24606}, {"Conta", "CONTA", 46038}}},
    };
    for (const auto& linha : linhas) {
        for (size_t i = 0; i < linha.Colunas.size(); ++i) {
            const TColunaFornecedor& coluna = linha.Colunas[i];
            // A column ends 1000 before the next one starts, and the last one at 194205. Código
            // runs from 4498 to 18521 - 1000 = 17521, so it is 13023 wide; UF gets 194205 - 187325
            // = 6880.
            const int32_t fim = i + 1 < linha.Colunas.size() ? linha.Colunas[i + 1].Esquerda - 1000 : 194205;
            auto* rotulo = Rotulo(owner, band, fornecedor, QString::fromUtf8(coluna.Rotulo), coluna.Esquerda,
                                  linha.Rotulo, fim - coluna.Esquerda, {8, true});
            auto* valor = Campo(owner, band, fornecedor, p.ppFornec, coluna.Campo, coluna.Esquerda, linha.Valor,
                                fim - coluna.Esquerda, {8, false});
            // Compared as text, because == on the two char pointers would compare addresses. Just
            // this caption and value get user names, as they are shown or hidden depending on the
            // supplier.
            if (QLatin1String(coluna.Campo) == QLatin1String("CODIF")) {
                rotulo->SetUserName(QStringLiteral("lbCodigo") + d.Sufixo);
                valor->SetUserName(QStringLiteral("txCodigo") + d.Sufixo);
            }
        }
    }
    // Its top places the rule on the region's lower edge; see RegraFinal.
    RegraFinal(owner, band, fornecedor, 56885);

    auto* proposta = Regiao(owner, band, 59267, 30163, fornecedor);
    // Terms printed one below the other, the value 3175 under its caption. The last one shares its
    // line with the minimum billing, whose field starts at 160073, so a LarguraPrazoPagamento
    // above 160073 - 4498 = 155575 would run into it.
    const struct {
        const char* Rotulo;
        const char* Campo;
        int32_t Topo;
        int32_t Largura;
    } condicoes[] = {
        {"Validade da Proposta", "VALIDADE_PROPOSTA", 60590, 189707},
        {"Prazo de Entrega / Execução", "PRAZO_ENTREGA", 67469, 189707},
        {"Condições de Entrega / Execução", "CODICAO_ENTREGA", 74348, 189707},
        {"Prazo e Condições de Pagamento", "PRAZO_PAG", 80963, d.LarguraPrazoPagamento},
    };
    for (const auto& condicao : condicoes) {
        Rotulo(owner, band, proposta, QString::fromUtf8(condicao.Rotulo), 4498, condicao.Topo, condicao.Largura,
               {8, true});
        Campo(owner, band, proposta, p.ppFornec, condicao.Campo, 4498, condicao.Topo + 3175, condicao.Largura,
              {8, false});
    }
    // Placed apart from the table since it stands to the right of the payment terms: same caption
    // top, 80963, and value top 80963 + 3175 = 84138.
    Rotulo(owner, band, proposta, QStringLiteral("Faturamento Mínimo:"), 160602, 80963, 33603, {8, true});
    Campo(owner, band, proposta, p.ppFornec, "FATU_MINIMO", 160073, 84138, 34131, {8, false}, taRightJustified,
          FormatoSoma);
    RegraFinal(owner, band, proposta, 85990);

    auto* dados = Regiao(owner, band, 88371, 12965, proposta);
    Rotulo(owner, band, dados, QStringLiteral("VELMIRA / PROC. LICITATÓRIO:"), 4498, 89694, 55000, {10, true});
    Campo(owner, band, dados, p.ppItens, "NUMORC", 60590, 89694, 60000, {10, true});
    auto* titulo = Coloca<TppDBRichText>(owner, band, dados, 4498, 94986, 189707, 4233);
    Fonte(titulo, {8, false}, QStringLiteral("Roman 6cpi"));
    titulo->SetDataPipeline(p.ppPrincipal);
    titulo->SetDataField(QStringLiteral("TITULO"));
    // A long title makes the rich text grow; its region stretches too, and the band after it.
    titulo->SetStretch(true);
}

void CriaCabecalhoDePagina(TComponent* owner, TppReport* report)
{
    auto* band = new TppHeaderBand(owner);
    band->SetReport(report);
    // The closing rule's box starts at 8202 and is 265 high, which gives 8467. A lower band would
    // cut into it.
    band->SetmmHeight(8467);
    const TFonte negrito{8, true};
    // The first row of captions heads the item's values, the second its two memos. The positions
    // are written out separately from those in CriaDetalhe, so a column moved there must be moved
    // here too.
    const struct {
        const char* Texto;
        int32_t Esquerda;
        int32_t Topo;
        int32_t Largura;
        TppTextAlignment Alinhamento;
    } titulos[] = {
        {"Item", 2646, 794, 7144, taRightJustified},
        {"Código", 10583, 794, 20638, taLeftJustified},
        {"Descrição", 32015, 794, 76465, taLeftJustified},
        {"Unidade", 109273, 794, 12171, taRightJustified},
        {"Qtde", 125370, 794, 8000, taCentered},
        {"%", 140494, 794, 6350, taRightJustified},
        {"Valor Unitário", 147902, 794, 20108, taCentered},
        {"Valor Total", 173975, 794, 19000, taCentered},
        {"Descrição Detalhada", 10583, 4763, 135732, taLeftJustified},
        {"Observação ", 148432, 4763, 44979, taLeftJustified},
    };
    for (const auto& titulo : titulos)
        Rotulo(owner, band, nullptr, QString::fromUtf8(titulo.Texto), titulo.Esquerda, titulo.Topo, titulo.Largura,
               negrito, titulo.Alinhamento);
    Regra(owner, band, nullptr, 2381, 265, LinhaLargura, true);
    Regra(owner, band, nullptr, 2381, 8202, LinhaLargura, true);
}

void CriaDetalhe(TComponent* owner, TppReport* report, const TPipelinesProposta& p)
{
    // The detail band is taken from the report rather than created, unlike the other four bands.
    TppDetailBand* band = report->GetDetailBand();
    band->SetPrintHeight(phDynamic);
    band->SetmmHeight(8202);
    const TFonte normal{8, false};
    Campo(owner, band, nullptr, p.ppItens, "ITEMORC", 2646, 529, 7144, normal, taCentered);
    Campo(owner, band, nullptr, p.ppItens, "CADPRO", 10583, 529, 20638, normal, taCentered);
    Campo(owner, band, nullptr, p.ppItens, "DESCRICAO", 32015, 529, 76465, normal);
    Campo(owner, band, nullptr, p.ppItens, "UNIDADE", 109273, 529, 12171, normal);
    // Quantity and percentage print decimals only where there are some, up to five and two: a
    // quantity of 12 asks for none, 2.5 for one.
    Campo(owner, band, nullptr, p.ppItens, "QTD", 122502, 529, 12171, normal, taRightJustified,
          QStringLiteral("#,0.#####;-#,0.#####"));
    Campo(owner, band, nullptr, p.ppItens, "PERC", 135467, 529, 11377, normal, taRightJustified,
          QStringLiteral("#,0.##;-#,0.##"));
    Campo(owner, band, nullptr, p.ppItens, "VALOR", 147902, 529, 20108, normal, taRightJustified, FormatoValor);
    Campo(owner, band, nullptr, p.ppItens, "TOTAL", 168805, 529, 24606, normal, taRightJustified, FormatoValor);
    // The two memos lie side by side under the values and end just short of the vertical rules:
    // 10583 + 135732 = 146315 before 147638, and 147902 + 45508 = 193410 before 193411.
    for (const auto& [field, left, width] :
         {std::tuple{"DESCRICAO_DETALHADA", 10583, 135732}, std::tuple{"OBS", 147902, 45508}}) {
        auto* memo = Coloca<TppDBMemo>(owner, band, nullptr, left, 4763, width, AlturaTexto(8));
        Fonte(memo, normal);
        memo->SetDataPipeline(p.ppItens);
        memo->SetDataField(QString::fromLatin1(field));
        memo->SetCharWrap(false);
        // Growth starts here: a long memo stretches the dynamic band, and the stretching vertical
        // rules follow it.
        memo->SetStretch(true);
    }
    // One rule above the item and one between its values and its memos. None is drawn below the
    // memos: the next item's upper rule closes the row, and after the last item the summary's
    // first rule does.
    Regra(owner, band, nullptr, 2381, 265, LinhaLargura, true);
    Regra(owner, band, nullptr, 2381, 4233, LinhaLargura, true);
    // The outer frame and the divider between the memos run the full band, 265 + 7937 = 8202, and
    // stretch. The right edge is 2381 + 191030 = 193411, where the horizontal rules end.
    Coluna(owner, band, 2381, 265, 7937, true);
    Coluna(owner, band, 193411, 265, 7937, true);
    Coluna(owner, band, 147638, 265, 7937, true);
    // These part the values alone, so they stop at the middle rule, 265 + 3968 = 4233, and must
    // not stretch, or they would cut through the memos.
    for (int32_t left : {10319, 31750, 109009, 122238, 134938, 168540})
        Coluna(owner, band, left, 265, 3968, false);
}

void CriaRodape(TComponent* owner, TppReport* report)
{
    auto* band = new TppFooterBand(owner);
    band->SetReport(report);
    band->SetmmHeight(13229);
    Regra(owner, band, nullptr, LinhaEsquerda, 265, LinhaLargura, false);
    // "Página n de m": the page count makes the report run two passes.
    auto* pagina = Coloca<TppSystemVariable>(owner, band, nullptr, 135996, 1323, 57415, AlturaTexto(8));
    MantemCaixa(pagina, [pagina] {
        Fonte(pagina, {8, true});
        pagina->SetVarType(vtPageSetDesc);
        pagina->SetTextAlignment(taRightJustified);
    });
}

void CriaSumario(TComponent* owner, TppReport* report, const TPipelinesProposta& p, const TDesenhoProposta& d)
{
    auto* band = new TppSummaryBand(owner);
    band->SetReport(report);
    band->SetmmHeight(28840);
    // Same left edge and top as the rule above an item, so it also closes the table under the last
    // one.
    Regra(owner, band, nullptr, 2381, 265, LinhaLargura, true);
    Rotulo(owner, band, nullptr, QStringLiteral("Total:"), 156369, 2117, 7938, {8, true}, taRightJustified);
    // Wired by hand because Campo makes plain data texts, not calculations; a change to the number
    // handlers there belongs here too. The box ends at 164836 + 28575 = 193411 like the TOTAL
    // column, but starts further left to leave room for a longer sum.
    auto* soma = Coloca<TppDBCalc>(owner, band, nullptr, 164836, 2117, 28575, AlturaTexto(8));
    Fonte(soma, {8, true});
    soma->SetDataPipeline(p.ppItens);
    soma->SetDataField(QStringLiteral("TOTAL"));
    soma->SetDBCalcType(dcSum);
    soma->SetDisplayFormat(FormatoSoma);
    soma->OnFormat = NumeroComoNaTela;
    soma->SetTextAlignment(taRightJustified);
    soma->OnDrawCommandCreate = NumeroInteiro;
    // Left empty by the design; a caller can fill it through DefineLegenda with this user name.
    Rotulo(owner, band, nullptr, QString(), LinhaEsquerda, 12700, LinhaLargura, {8, false}, taCentered)
        ->SetUserName(QStringLiteral("lbCidadeData") + d.Sufixo);
    Regra(owner, band, nullptr, 92604, 24077, 101071, false);
    // Prints the name right-aligned just below the signature rule drawn at 24077.
    auto* responsavel =
        Campo(owner, band, nullptr, p.ppFornec, "RESPREENCHE", 92604, 24606, 100806, {8, false}, taRightJustified);
    MantemCaixa(responsavel, [responsavel] { responsavel->SetAutoSize(true); });
}

// For each report user name, the first of the owner's components, in
// creation order, of the class given with it; found in one walk: a form owns
// a couple of hundred components.
template <class... T>
std::tuple<T*...> Componentes(TComponent* owner, const std::array<QString, sizeof...(T)>& userNames)
{
    // Starts with null pointers, and a name that is not found leaves its place null, so callers
    // must check before use.
    std::tuple<T*...> found{};
    for (int32_t i = 0; i < owner->GetComponentCount(); ++i) {
        // The owner may also hold components that are not part of a report; they give null here
        // and are passed over.
        TppCommunicator* communicator = ppCommunicatorOf(owner->GetComponent(i));
        if (!communicator)
            continue;
        // The name first: only the one that bears it is asked its class.
        const QString userName = communicator->GetUserName();
        // The slot is taken by reference so the result tuple is filled in place. A filled slot is
        // not overwritten, which makes the first match win; a component of the right name but the
        // wrong class leaves the slot null, open to a later one.
        const auto take = [&](auto*& component, const QString& wanted) {
            if (!component && userName == wanted)
                component = dynamic_cast<std::remove_reference_t<decltype(component)>>(communicator);
        };
        std::apply(
            [&](auto*&... component) {
                // The comma fold runs left to right, so the counter pairs the first name with the
                // first type, the second with the second, and so on.
                size_t name = 0;
                (take(component, userNames[name++]), ...);
            },
            found);
    }
    return found;
}

// Each change on its own: one that fails leaves the others made.
template <class F> void Tenta(F&& change)
{
    // Swallows Exception and what derives from it, with no report to the caller. Anything else
    // thrown passes through.
    try {
        change();
    } catch (const Exception&) {
    }
}

// Repainting of a dataset's controls held back, and resumed however the
// holder ends.
class TControlesSuspensos {
public:
    // The dataset must not be null and must outlive the holder, which keeps a plain pointer and
    // does not own it.
    explicit TControlesSuspensos(TDataSet* dataSet) : FDataSet(dataSet) { FDataSet->DisableControls(); }
    ~TControlesSuspensos() { FDataSet->EnableControls(); }
    // A copy would resume the controls twice for a single suspension.
    TControlesSuspensos(const TControlesSuspensos&) = delete;
    TControlesSuspensos& operator=(const TControlesSuspensos&) = delete;

private:
    TDataSet* FDataSet;
};

// The items in their number order while the proposal is made, whatever
// order the grid's title clicks gave the table: the printed proposal is the
// quotation's, not the screen's. The grid's order and its current item come
// back however the run ends.
class TItensPorNumero {
public:
    // Order, index name and current item are all read in the initialiser list, before the body
    // replaces the order; read later, they would describe the number order instead.
    explicit TItensPorNumero(TClientDataSet* itens)
        : FItens(itens), FCampos(itens->GetIndexFieldNames()), FIndice(itens->GetIndexName()),
          FAtual(itens->GetBookmark())
    {
        FItens->SetIndexFieldNames(QStringLiteral("ITEMORC"));
    }
    ~TItensPorNumero()
    {
        // An exception leaving a destructor would end the program, so it stops here. An index name
        // takes precedence over field names, which are put back even when empty, meaning no order
        // was set. The bookmark comes last, once the former order is in place.
        try {
            if (!FIndice.isEmpty())
                FItens->SetIndexName(FIndice);
            else
                FItens->SetIndexFieldNames(FCampos);
            FItens->GotoBookmark(FAtual);
        } catch (const Exception&) {
            // The grid keeps the number order: nothing of the quotation is lost.
        }
    }
    TItensPorNumero(const TItensPorNumero&) = delete;
    TItensPorNumero& operator=(const TItensPorNumero&) = delete;

private:
    TClientDataSet* FItens;
    QString FCampos;
    QString FIndice;
    TBookmark FAtual;
};

}  // namespace

TPipelinesProposta CriaPipelinesProposta(TComponent* owner, TDataSource* principal, TDataSource* fornec,
                                         TDataSource* itens)
{
    // The owner frees the pipelines, so the returned struct holds plain pointers that are valid
    // while the owner lives.
    const auto pipeline = [owner](const char* name, const char* userName, TDataSource* source) {
        auto* p = new TppDBPipeline(owner);
        p->SetName(QString::fromLatin1(name));
        p->SetUserName(QString::fromLatin1(userName));
        p->SetOpenDataSource(false);
        p->SetDataSource(source);
        return p;
    };
    // The struct is filled by position and its three fields share a type, so a swapped pair would
    // compile and feed the texts from the wrong dataset.
    return {pipeline("ppPrincipal", "Principal", principal), pipeline("ppFornec", "Fornec", fornec),
            pipeline("ppItens", "Itens", itens)};
}

TppReport* CriaRelatorioProposta(TComponent* owner, const TPipelinesProposta& pipelines,
                                 const TDesenhoProposta& desenho)
{
    auto* report = new TppReport(owner);
    report->SetName(desenho.Nome);
    Configura(report);
    // The items drive the report, one detail band per item. ImprimeProposta also reaches the
    // dataset to sort and suspend through this pipeline.
    report->SetDataPipeline(pipelines.ppItens);
    report->OnPreviewFormCreate = desenho.AoCriarVisualizacao;
    CriaTitulo(owner, report, pipelines, desenho);
    CriaCabecalhoDePagina(owner, report);
    CriaDetalhe(owner, report, pipelines);
    CriaRodape(owner, report);
    CriaSumario(owner, report, pipelines, desenho);
    return report;
}

// Called again on each ImprimeProposta, so preview, outline and export settings a caller made
// earlier are overwritten. The device type is not touched, which lets a caller choose another
// device beforehand.
void PreparaProposta(TppReport* report)
{
    report->GetPreviewFormSettings()->SetPageDisplay(pdContinuous);
    report->GetPreviewFormSettings()->SetZoomPercentage(100);
    TppOutlineReportSettings* outline = report->GetOutlineSettings();
    outline->SetCreateNode(true);
    outline->SetCreatePageNodes(true);
    outline->SetEnabled(true);
    outline->SetVisible(true);
    report->SetDefaultFileDeviceType(QStringLiteral("PDF"));
    report->GetXLSSettings()->SetExportComponents({ecText, ecImage, ecRichText, ecBarCode, ecOther});
    report->GetXLSSettings()->SetOpenXLSFile(true);
}

void ImprimeProposta(TppReport* report)
{
    // The order of these two matters: they are destroyed in reverse, so the item order and current
    // record come back while the controls are still held, and the screen is not redrawn for the
    // steps in between.
    std::optional<TControlesSuspensos> suspensos;
    std::optional<TItensPorNumero> porNumero;
    // A missing pipeline, source or dataset, or an empty dataset, just skips the holding and
    // sorting; the report prints in any case.
    if (auto* pipeline = dynamic_cast<TppDBPipeline*>(report->GetDataPipeline()))
        if (TDataSource* source = pipeline->GetDataSource())
            if (TDataSet* dataSet = source->GetDataSet(); dataSet && !dataSet->IsEmpty()) {
                suspensos.emplace(dataSet);
                // Sorting needs an active client dataset. Another kind keeps its own order and has
                // its controls held all the same.
                if (auto* itens = dynamic_cast<TClientDataSet*>(dataSet); itens && itens->GetActive())
                    porNumero.emplace(itens);
            }
    PreparaProposta(report);
    // Both holders must still be alive here, and they undo their work on return or when printing
    // throws.
    report->Print();
}

void NomeiaDocumento(TppReport* report, const QString& arquivo)
{
    // Set on every call, so a run without a file does not inherit the folder of an earlier one.
    SetPdfPrinterFolder(arquivo.isEmpty() ? QString() : ExtractFileDir(arquivo));
    // A file named "cotacao15.dat" gives the document name "cotacao15".
    if (!arquivo.isEmpty())
        report->GetPrinterSetup()->SetDocumentName(ChangeFileExt(ExtractFileName(arquivo), QString()));
}

void ConfiguraFornecedorNaProposta(TComponent* owner, const QString& sufixo, bool registered)
{
    // Named apart, not bound: the lambdas below take them, which a
    // structured binding cannot be before C++20 compilers caught up.
    TppLabel* desc = nullptr;
    // These two stay null in a design without the supplier code, and the checks below then skip
    // them.
    TppLabel* legendaCodigo = nullptr;
    TppDBText* codigo = nullptr;
    // Types and names are matched by position: two labels, then the data text. The suffix must be
    // the Sufixo the design was built with.
    std::tie(desc, legendaCodigo, codigo) = Componentes<TppLabel, TppLabel, TppDBText>(
        owner, {QStringLiteral("lbDesc") + sufixo, QStringLiteral("lbCodigo") + sufixo,
                QStringLiteral("txCodigo") + sufixo});
    Tenta([&] {
        if (desc)
            desc->SetCaption(registered ? QStringLiteral("Velmira / Proposta Escrita / Atualização Cadastral")
                                        : QStringLiteral("Velmira / Proposta Escrita"));
    });
    // Caption and value are hidden separately, so each must follow the same flag or one would
    // print without the other.
    Tenta([&] {
        if (legendaCodigo)
            legendaCodigo->SetVisible(registered);
    });
    Tenta([&] {
        if (codigo)
            codigo->SetVisible(registered);
    });
}

void DefineLegenda(TComponent* owner, const QString& userName, const QString& caption)
{
    // The search runs inside Tenta as well, so a failure while walking the components is swallowed
    // like one from the caption.
    Tenta([&] {
        if (auto* label = std::get<0>(Componentes<TppLabel>(owner, {userName})))
            label->SetCaption(caption);
    });
}
