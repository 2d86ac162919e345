// The proposal's two designs printed from the form: the place-and-date line
// their preview-creation events write, and the PDF files of both samples
// read back with the poppler and qpdf tools (a missing tool skips).

#include "app/ProgramClasses.h"
#include "tests/app/GeneratedQuotation.h"
#include "tests/app/PrincipalFixture.h"
#include "tests/app/ProposalPrinting.h"
#include "tests/app/SampleQuotations.h"
#include "tests/support/SpoolerQueues.h"
#include "tests/support/TestOutput.h"

#include "platform/printing/FilePrinter.h"
#include "platform/printing/PdfPrinter.h"
#include "platform/rtl/FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A number as the designs print it ("12.892,15") back to a value.
double Valor(QString aText)
{
    return aText.remove(u'.').replace(u',', u'.').toDouble();
}

// An item's first line as pdftotext -layout lays it out: ITEMORC, CADPRO,
// ..., TOTAL last.
struct TLinhaItem {
    QString Codigo;
    double Total;
};

std::vector<TLinhaItem> LinhasItens(const QString& aText)
{
    static const QRegularExpression linha(QStringLiteral(R"(^\s*\d+\s+(\S+)\s.*\s(\d{1,3}(?:\.\d{3})*,\d{2,5})\s*$)"),
                                          QRegularExpression::MultilineOption);
    std::vector<TLinhaItem> linhas;
    for (auto match = linha.globalMatch(aText); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        linhas.push_back({m.captured(1), Valor(m.captured(2))});
    }
    return linhas;
}

// The words of each page with their top-left corners in points, from
// pdftotext -bbox.
struct TPalavra {
    QString Texto;
    double X;
    double Y;
};

std::vector<std::vector<TPalavra>> Palavras(const QString& aPdf)
{
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    std::vector<std::vector<TPalavra>> pages;
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), aPdf, u"-"_qs})->Output;
    for (const QString& page : html.split(QStringLiteral("<page ")).mid(1)) {
        pages.emplace_back();
        for (auto match = word.globalMatch(page); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            pages.back().push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
        }
    }
    return pages;
}

}  // namespace

class RelPropostaTest : public PrincipalTest {
protected:
    void SetUp() override
    {
        PrincipalTest::SetUp();
        RegisterProgramClasses();
        FSettings = FormatSettings();
        SetFormatSettings(TFormatSettings::PtBR());
        FPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(SemVisualizador()) + ':' + FPath);
    }
    void TearDown() override
    {
        qputenv("PATH", FPath);
        SetFormatSettings(FSettings);
        PrincipalTest::TearDown();
    }

    // The loaded items' codes in ITEMORC order.
    QStringList Codigos()
    {
        QStringList codigos;
        for (Form->cdsItens->First(); !Form->cdsItens->GetEOF(); Form->cdsItens->Next())
            codigos << Value(Form->cdsItens, "CADPRO");
        Form->cdsItens->First();
        return codigos;
    }

    // The design printed to a PDF file as VYPrint starts it, with the
    // place-and-date line its preview would have written.
    QString ImprimePdf(TppReport* aReport, const QString& aName)
    {
        const QString path = TestOutput::FilePath(aName + QStringLiteral(".pdf"));
        QFile::remove(path);
        if (aReport == Form->Relatorio())
            Form->RelatorioPreviewFormCreate(Form);
        else
            Form->Relatorio1PreviewFormCreate(Form);
        SendToPdf(aReport, path);
        Form->VYPrint(aReport);
        return path;
    }

    // Reads the file back: the heading first, every item in order, "Total:"
    // the sum of the printed totals, "Página n de m" on page n of m, A4,
    // every font embedded, a clean file. The text, for more checks.
    QString ConfereProposta(const QString& aPath, const QString& aHeading, const QStringList& aCodigos)
    {
        EXPECT_TRUE(QFile::exists(aPath));
        const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), aPath, u"-"_qs})->Output;
        EXPECT_TRUE(text.trimmed().startsWith(aHeading)) << text.left(300).toStdString();

        QStringList impressos;
        double soma = 0;
        for (const TLinhaItem& linha : LinhasItens(text)) {
            impressos << linha.Codigo;
            soma += linha.Total;
        }
        EXPECT_EQ(impressos, aCodigos);
        const QRegularExpressionMatch total = QRegularExpression(QStringLiteral(R"(Total:\s+([\d.,]+))")).match(text);
        EXPECT_TRUE(total.hasMatch());
        EXPECT_NEAR(Valor(total.captured(1)), soma, 0.005);

        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-l"), QStringLiteral("9999"), aPath})->Output;
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages.size()))))
            << info.toStdString();
        EXPECT_EQ(info.count(QStringLiteral("(A4)")), pages.size()) << info.toStdString();
        for (qsizetype page = 1; page <= pages.size(); ++page)
            EXPECT_TRUE(pages[page - 1].contains(QStringLiteral("Página %1 de %2").arg(page).arg(pages.size())))
                << "page " << page;

        // Under "emb" (the fourth column from the right) every font says yes.
        const QStringList fonts =
            RunTool(QStringLiteral("pdffonts"), {aPath})->Output.split(u'\n', Qt::SkipEmptyParts).mid(2);
        EXPECT_FALSE(fonts.isEmpty());
        for (const QString& font : fonts) {
            const QStringList columns = font.split(u' ', Qt::SkipEmptyParts);
            EXPECT_EQ(columns.value(columns.size() - 5), QStringLiteral("yes")) << font.toStdString();
        }
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), aPath})->ExitCode, 0);
        return text;
    }

    // Each design with the heading it prints first: the body's name, the
    // supplier's.
    struct TDesenho {
        TppReport* Report;
        const char* Name;
        QString Heading;
    };
    std::vector<TDesenho> Desenhos()
    {
        return {{Form->Relatorio(), "Relatorio", Value(Form->cdsPrincipal, "NOME")},
                {Form->Relatorio1(), "Relatorio1", Value(Form->cdsFornec, "NOME")}};
    }

    static QStringList Ferramentas()
    {
        return {QStringLiteral("pdftotext"), QStringLiteral("pdfinfo"), QStringLiteral("pdffonts"), QStringLiteral("qpdf")};
    }

private:
    TFormatSettings FSettings;
    QByteArray FPath;
};

TEST_F(RelPropostaTest, PlaceAndDateLineInBothPreviewCreationEvents)
{
    Load(SamplePath(QStringLiteral("cotacao-desconto-lotes.xml")));
    // The events are the designs': they run once a design makes its preview.
    Form->Relatorio();
    Form->Relatorio1();
    // Without a city the line is the date alone; without a date the line of
    // the case before must not stay.
    const struct {
        const char* Cidade;
        bool Data;
        const char* Linha;
    } cases[] = {
        {"SÃO PAULO", true, "SÃO PAULO, 04 de abril de 2017."},
        {"", true, "04 de abril de 2017."},
        {"   ", true, "04 de abril de 2017."},
        {"SÃO PAULO", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cidade);
        Form->cdsFornec->Edit();
        Form->cdsFornec->FieldByName(QStringLiteral("CIDADE"))->SetAsString(QString::fromUtf8(c.Cidade));
        if (c.Data)
            Form->cdsFornec->FieldByName(QStringLiteral("DTPREENCHE"))->SetAsDateTime(EncodeDate(2017, 4, 4));
        else
            Form->cdsFornec->FieldByName(QStringLiteral("DTPREENCHE"))->Clear();
        Form->cdsFornec->Post();
        Form->RelatorioPreviewFormCreate(nullptr);
        Form->Relatorio1PreviewFormCreate(nullptr);
        for (const char* name : {"lbCidadeData", "lbCidadeData1"})
            EXPECT_EQ(ReportLabelCaption(Form, QLatin1String(name)), QString::fromUtf8(c.Linha)) << name;
    }
}

// One sample after the other in the same form: each load rebuilds the
// tables the pipelines read.
TEST_F(RelPropostaTest, BothSamplesPrintEveryItemWithTheirTotalAndPageNumbers)
{
    if (const QStringList missing = MissingTools(Ferramentas()); !missing.isEmpty())
        GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed";
    for (const char* sample : {"cotacao-desconto-lotes.xml", "cotacao-preco-unitario.cds"}) {
        SCOPED_TRACE(sample);
        Load(SamplePath(QLatin1String(sample)));
        const QStringList codigos = Codigos();
        for (const TDesenho& design : Desenhos()) {
            SCOPED_TRACE(design.Name);
            const QString path = ImprimePdf(design.Report, QLatin1String(sample) + u'.' + QLatin1String(design.Name));
            const QString text = ConfereProposta(path, design.Heading.trimmed(), codigos);
            EXPECT_TRUE(text.contains(Value(Form->cdsFornec, "RESPREENCHE").trimmed()));
            EXPECT_FALSE(Form->cdsItens->ControlsDisabled());
        }
    }
}

// More items than a page holds, priced, from the same state to a PDF file and
// to the file printer: the same pages in one layout, numbered n of m.
TEST_F(RelPropostaTest, AQuotationOfManyItemsPrintsTheSameToPdfAndToThePrinter)
{
    QStringList tools = Ferramentas();
    tools << QStringLiteral("pdftoppm") << QStringLiteral("compare");
    if (const QStringList missing = MissingTools(tools); !missing.isEmpty())
        GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed";
    constexpr int32_t itens = 65;
    WriteAndLoad(GeneratedQuotation(itens), QStringLiteral("gerada.xml"));
    const QStringList codigos = GeneratedCodes(itens);
    const QString impressora = TestOutput::FilePath(QStringLiteral("impressora"));
    SetFilePrinterFolder(impressora);
    RereadPrinters();
    for (const TDesenho& design : Desenhos()) {
        SCOPED_TRACE(design.Name);
        const QString pdf = ImprimePdf(design.Report, QLatin1String(design.Name));
        const QString text = ConfereProposta(pdf, design.Heading.trimmed(), codigos);
        EXPECT_GE(text.count(u'\f'), 3);
        EXPECT_TRUE(text.contains(QStringLiteral("SÃO PAULO, 04 de abril de 2017.")));
        EXPECT_TRUE(text.contains(QStringLiteral("JOÃO PEREIRA")));

        QDir(impressora).removeRecursively();
        QDir().mkpath(impressora);
        SendToPrinter(design.Report, FilePrinterName());
        Form->VYPrint(design.Report);
        // The job is named after the return file.
        const QString printed = impressora + QStringLiteral("/RET_GERADA.pdf");
        const QString copy = TestOutput::FilePath(QLatin1String(design.Name) + QStringLiteral("-impressora.pdf"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(printed, copy));
        ConfereProposta(copy, design.Heading.trimmed(), codigos);

        // One layout: every word of the PDF within 8 points of the same word
        // on the printer's page (the printer spaces letters a little
        // differently; a row is 12 points high).
        const std::vector<std::vector<TPalavra>> naTela = Palavras(pdf);
        const std::vector<std::vector<TPalavra>> noPapel = Palavras(copy);
        ASSERT_GE(naTela.size(), 3u);
        ASSERT_EQ(naTela.size(), noPapel.size());
        for (size_t page = 0; page < naTela.size(); ++page)
            for (const TPalavra& palavra : naTela[page])
                EXPECT_TRUE(std::any_of(noPapel[page].begin(), noPapel[page].end(), [&](const TPalavra& outra) {
                    return outra.Texto == palavra.Texto && std::abs(outra.X - palavra.X) + std::abs(outra.Y - palavra.Y) < 8;
                })) << palavra.Texto.toStdString() << " on page " << page + 1;
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                                             QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, pdf.chopped(4)});
    }
    // Below the heading both designs lay out their pages alike, pixel for pixel.
    const std::optional<TToolRun> diff = RunTool(
        QStringLiteral("compare"),
        {QStringLiteral("-metric"), QStringLiteral("AE"), TestOutput::FilePath(QStringLiteral("Relatorio.png")),
         TestOutput::FilePath(QStringLiteral("Relatorio1.png")), QStringLiteral("null:")});
    EXPECT_EQ(diff->Errors.trimmed(), QStringLiteral("0"));
    SetFilePrinterFolder(QString());
    RereadPrinters();
}

// Titles of 400 characters, plain and as rich text, and a quotation without
// items: every band still prints, the title wrapped, nothing of the rich
// text's markup.
TEST_F(RelPropostaTest, LongTitlesAndNoItemsStillPrintEveryBand)
{
    if (const QStringList missing = MissingTools(Ferramentas()); !missing.isEmpty())
        GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed";
    QString palavras;
    for (int32_t n = 1; palavras.size() < 400; ++n)
        palavras += QStringLiteral("PALAVRA%1 ").arg(n, 3, 10, QLatin1Char('0'));
    palavras = palavras.left(400);
    // The title field's 400 characters, the RTF's own words and marks among them.
    const QString rtfInicio = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs16 ");
    const QString rtfFim = QStringLiteral("\\par}");
    const struct {
        const char* Name;
        QString Titulo;
        int32_t Itens;
    } cases[] = {
        {"titulo-longo", palavras, 5},
        {"titulo-rtf", rtfInicio + palavras.left(400 - rtfInicio.size() - rtfFim.size()) + rtfFim, 5},
        {"sem-itens", QStringLiteral("COTAÇÃO SEM ITENS"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixtureQuotation quotation = GeneratedQuotation(c.Itens);
        quotation.Top.At(0, QStringLiteral("TITULO")) = Variant(c.Titulo);
        WriteAndLoad(quotation, QLatin1String(c.Name) + QStringLiteral(".xml"));
        const QStringList codigos = GeneratedCodes(c.Itens);
        for (const TDesenho& design : Desenhos()) {
            SCOPED_TRACE(design.Name);
            const QString text = ConfereProposta(
                ImprimePdf(design.Report, QLatin1String(c.Name) + u'.' + QLatin1String(design.Name)),
                design.Heading.trimmed(), codigos);
            EXPECT_TRUE(text.contains(c.Titulo.startsWith(u'{') ? palavras.left(30) : c.Titulo.left(12)));
            EXPECT_FALSE(text.contains(QStringLiteral("rtf1")));
            EXPECT_TRUE(text.contains(QStringLiteral("Valor Unitário")));
            EXPECT_TRUE(text.contains(QStringLiteral("SÃO PAULO, 04 de abril de 2017.")));
        }
    }
}

// Two thousand items: every one printed, in order, page n of m to the last.
TEST_F(RelPropostaTest, TwoThousandItemsPrintEveryOneToTheLastPage)
{
    if (const QStringList missing = MissingTools(Ferramentas()); !missing.isEmpty())
        GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed";
    constexpr int32_t itens = 2000;
    WriteAndLoad(GeneratedQuotation(itens), QStringLiteral("grande.cds"));
    const QStringList codigos = GeneratedCodes(itens);
    const TDesenho design = Desenhos().front();
    const QString text = ConfereProposta(ImprimePdf(design.Report, QStringLiteral("grande")), design.Heading.trimmed(), codigos);
    EXPECT_GE(text.count(u'\f'), 60);
}

// Item totals that add up to a half cent (11.467,845, whose sum of doubles
// falls just below it): the total the form shows after saving and the
// printed "Total:" both round it up.
TEST_F(RelPropostaTest, AHalfCentInTheItemsSumPrintsAsTheFormShowsIt)
{
    if (const QStringList missing = MissingTools({QStringLiteral("pdftotext")}); !missing.isEmpty())
        GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed";
    ASSERT_TRUE(QFile::copy(SamplePath(QStringLiteral("cotacao-desconto-lotes.xml")), PathOf(QStringLiteral("meio.xml"))));
    Load(PathOf(QStringLiteral("meio.xml")));
    for (int32_t item = 1; item <= 8; ++item) {
        EditItem(item);
        Form->cdsItensPERC->SetAsFloat(item == 5 ? 12.5 : 12);
        Form->cdsItens->Post();
    }
    const QString soma = QStringLiteral("11.467,85");
    App.Dialogs().Answer(IDYES);
    App.Dialogs().Answer(IDOK);
    Confirm();
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ ") + soma);

    const QString text = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), ImprimePdf(Form->Relatorio(), QStringLiteral("meio-centavo")),
                                  u"-"_qs})->Output;
    double itens = 0;
    for (const TLinhaItem& linha : LinhasItens(text))
        itens += linha.Total;
    EXPECT_NEAR(itens, 11467.845, 1e-6);
    const QRegularExpressionMatch total = QRegularExpression(QStringLiteral(R"(Total:\s+([\d.,]+))")).match(text);
    EXPECT_EQ(total.captured(1), soma);
}

// "Imprimir em PDF" asks for the file in the quotation's folder under the
// name of its return file, before and after the answer is confirmed; never
// in the folder the program was started from under the design's name.
TEST_F(RelPropostaTest, ThePdfPrinterProposesTheReturnFileInTheQuotationsFolder)
{
    {
        // The PDF printer lists with the machine's printers.
        const TSpoolerQueues shown(false);
        RereadPrinters();
        WriteAndLoad(StandardQuotation(QStringLiteral("Menor Preço")), QStringLiteral("c123.xml"));
        NewRequests();
        const QString pdf = PathOf(QStringLiteral("proposta.pdf"));
        for (const bool confirmed : {false, true}) {
            SCOPED_TRACE(confirmed ? "confirmed" : "loaded");
            if (confirmed) {
                App.Dialogs().Answer(IDOK);
                Confirm();
                ASSERT_TRUE(QFile::exists(PathOf(QStringLiteral("RET_C123.XML"))));
                NewRequests();
            }
            for (const TDesenho& design : Desenhos()) {
                SCOPED_TRACE(design.Name);
                QFile::remove(pdf);
                App.Dialogs().AnswerFile(pdf);
                SendToPrinter(design.Report, PdfPrinterName());
                Form->VYPrint(design.Report);
                const std::vector<TDialogRequest> asked = NewRequests();
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked[0].Kind, dkSaveFile);
                EXPECT_EQ(asked[0].InitialDir, Folder);
                EXPECT_EQ(asked[0].FileName, QStringLiteral("RET_C123.pdf"));
                EXPECT_TRUE(QFile::exists(pdf));
            }
        }
    }
    RereadPrinters();
}

// A click on a column title sorts the grid; the printed proposal still lists
// the items by their number, and the grid keeps its order and its item.
TEST_F(RelPropostaTest, TheProposalPrintsTheItemsByNumberWhateverOrderTheGridShows)
{
    if (const QStringList missing = MissingTools(Ferramentas()); !missing.isEmpty())
        GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed";
    Load(SamplePath(QStringLiteral("cotacao-preco-unitario.cds")));
    const QStringList porNumero = Codigos();
    UiTest::ShowForm(Form);
    const TRect descricao = Form->GridEmpenho->CellRect(1 + 2, 0);  // "Descrição"
    UiTest::Click(Form->GridEmpenho, TPoint(descricao.Left + descricao.Width() / 2, descricao.Top + 2));
    ASSERT_EQ(Form->cdsItens->GetIndexName(), QStringLiteral("idxDESCRICAOAsc"));
    Form->cdsItens->Last();
    const QString atual = Value(Form->cdsItens, "CADPRO");
    QStringList naGrade;
    for (Form->cdsItens->First(); !Form->cdsItens->GetEOF(); Form->cdsItens->Next())
        naGrade << Value(Form->cdsItens, "CADPRO");
    ASSERT_NE(naGrade, porNumero);
    Form->cdsItens->Last();
    for (const TDesenho& design : Desenhos()) {
        SCOPED_TRACE(design.Name);
        const QString path = ImprimePdf(design.Report, QStringLiteral("ordem.") + QLatin1String(design.Name));
        ConfereProposta(path, design.Heading.trimmed(), porNumero);
        EXPECT_EQ(Form->cdsItens->GetIndexName(), QStringLiteral("idxDESCRICAOAsc"));
        EXPECT_EQ(Value(Form->cdsItens, "CADPRO"), atual);
    }
}

// Numbers wider than their box print whole, in a smaller type, on both
// designs printed to a PDF file: a quantity of
// 12.345,6789, a price and a total of 100.001.209.450.019,00, the largest
// total the field takes. The largest quantity, too wide for its box in any
// legible type, prints as "#" marks, never cut into another number.
TEST_F(RelPropostaTest, NumbersWiderThanTheirBoxPrintWholeOrMarked)
{
    if (const QStringList missing = MissingTools({QStringLiteral("pdftotext")}); !missing.isEmpty())
        GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed";
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Menor Preço"));
    // Stored as items 2, 1 and 3.
    quotation.Itens->At(1, "QTD") = 1.0;
    quotation.Itens->At(1, "VALOR") = 100001209450019.0;
    quotation.Itens->At(1, "TOTAL") = 100001209450019.0;
    quotation.Itens->At(0, "QTD") = 12345.6789;
    WriteAndLoad(quotation, QStringLiteral("grandes.xml"));
    const QString soma = QStringLiteral("100.001.209.450.019,00");
    // Each number printed as a word of its own, whole.
    const auto palavras = [](const QString& aText) {
        return aText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    };
    for (const TDesenho& design : Desenhos()) {
        SCOPED_TRACE(design.Name);
        const QString path = ImprimePdf(design.Report, QStringLiteral("grandes.") + QLatin1String(design.Name));
        const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, u"-"_qs})->Output;
        const QStringList words = palavras(text);
        EXPECT_TRUE(words.contains(QStringLiteral("12.345,6789"))) << text.toStdString();
        // The item's price and total, and the sum.
        EXPECT_EQ(words.count(soma), 3) << text.toStdString();
    }

    // The largest quantity: too wide for its narrow box in any legible
    // type; its total still prints whole.
    EditItem(1);
    Form->cdsItensQTD->SetAsFloat(123456789012345678.0);
    Form->cdsItensVALOR->SetAsFloat(1);
    Form->cdsItens->Post();
    const QString quantidade = Form->cdsItensQTD->GetDisplayText();
    const QString total = Form->cdsItensTOTAL->GetDisplayText();
    const QString path = ImprimePdf(Form->Relatorio(), QStringLiteral("maior"));
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, u"-"_qs})->Output;
    const QStringList words = palavras(text);
    for (const QString& word : words)
        EXPECT_FALSE(word.size() > 1 && quantidade.endsWith(word)) << word.toStdString();
    EXPECT_TRUE(words.contains(QRegularExpression(QStringLiteral("^#+$")))) << text.toStdString();
    EXPECT_TRUE(words.contains(total)) << text.toStdString();
    // The sum, added in its own precision, has the total's digits.
    const QRegularExpressionMatch impressa = QRegularExpression(QStringLiteral(R"(Total:\s+(\S+))")).match(text);
    EXPECT_EQ(impressa.captured(1).size(), total.size()) << text.toStdString();
}

// Numbers show and print with no more significant digits than a double
// holds, the same on the screen and on paper: a price typed, a total worked
// out, the heading's sum before and after saving, and a sum past 10^18 with
// its currency sign. A number typed with more digits is refused, saying so.
TEST_F(RelPropostaTest, NumbersShowAndPrintTheDigitsADoubleHolds)
{
    if (const QStringList missing = MissingTools({QStringLiteral("pdftotext")}); !missing.isEmpty())
        GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed";
    const auto palavras = [](const QString& aText) {
        return aText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    };
    const auto impresso = [&](const QString& aName) {
        return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ImprimePdf(Form->Relatorio(), aName),
                                                     u"-"_qs})->Output;
    };
    const auto totalImpresso = [](const QString& aText) {
        return QRegularExpression(QStringLiteral(R"(Total:\s+(\S+))")).match(aText).captured(1);
    };
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Menor Preço"));
    // Item 2 (stored first): 12.000 × 123.456.789,12345, exactly 1.481.481.469.481,40.
    quotation.Itens->At(0, "QTD") = 12000.0;
    quotation.Itens->At(0, "VALOR") = 123456789.12345;
    quotation.Itens->At(0, "TOTAL") = 12000.0 * 123456789.12345;
    quotation.Itens->At(1, "QTD") = 1.0;
    WriteAndLoad(quotation, QStringLiteral("digitos.xml"));
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 1.481.481.469.481,40"));
    NewRequests();
    // Item 1's price typed.
    Focus(Form->GridEmpenho);
    Form->GridEmpenho->SetSelectedField(Form->cdsItensVALOR);
    UiTest::TypeText(QStringLiteral("99.999.999.999,99"));
    UiTest::Key(Qt::Key_Return);
    UiTest::ProcessEvents();
    std::vector<TDialogRequest> asked = NewRequests();
    EXPECT_TRUE(asked.empty()) << Texts(asked);

    const struct {
        int32_t Item;
        const char* Field;
        const char* Shown;
    } cells[] = {{1, "VALOR", "99.999.999.999,99"},
                 {1, "TOTAL", "99.999.999.999,99"},
                 {2, "VALOR", "123.456.789,12345"},
                 {2, "TOTAL", "1.481.481.469.481,40"}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(std::to_string(cell.Item) + cell.Field);
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(cell.Item), TLocateOptions()));
        EXPECT_EQ(Form->cdsItens->FieldByName(QString::fromLatin1(cell.Field))->GetDisplayText(),
                  QString::fromLatin1(cell.Shown));
    }
    const QString soma = QStringLiteral("1.581.481.469.481,39");
    QString text = impresso(QStringLiteral("digitos"));
    const QStringList words = palavras(text);
    for (const auto& cell : cells)
        EXPECT_TRUE(words.contains(QString::fromLatin1(cell.Shown))) << cell.Shown << "\n" << text.toStdString();
    EXPECT_EQ(totalImpresso(text), soma) << text.toStdString();
    // Saved, the heading adds the items as an amount: the printed digits.
    App.Dialogs().Answer(IDOK);
    Confirm();
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ ") + soma);

    // Past 10^18 the sum still shows with its currency sign; saving it (past what an amount of four decimals holds) succeeds, and
    // the saved file shows it the same when opened again.
    EditItem(3);
    Form->cdsItensQTD->SetAsFloat(1000);
    Form->cdsItensVALOR->SetAsFloat(201247126887943000.0);
    Form->cdsItens->Post();
    const QString enorme = QStringLiteral("201.247.128.469.424.000.000,00");
    NewRequests();
    App.Dialogs().Answer(IDOK);
    Confirm();
    asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u) << Texts(asked);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Arquivo salvo com sucesso!"));
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ ") + enorme);
    Load(Form->EditCaminho->GetText());
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ ") + enorme);
    NewRequests();

    // Typed with more significant digits than a double holds: refused as
    // typed, the cell keeping the text and the field its value.
    Focus(Form->GridEmpenho);
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
    Form->GridEmpenho->SetSelectedField(Form->cdsItensVALOR);
    const QString typed = QStringLiteral("123.456.789.012.345.678,12345");
    App.Dialogs().Answer(IDOK);
    UiTest::TypeText(typed);
    UiTest::Key(Qt::Key_Return);
    UiTest::ProcessEvents();
    asked = NewRequests();
    ASSERT_EQ(asked.size(), 1u) << Texts(asked);
    EXPECT_EQ(asked[0].Text, QStringLiteral("\"%1\" tem 23 algarismos significativos, e um número guarda no máximo 15: "
                                            "digite-o com menos algarismos.")
                                 .arg(typed));
    EXPECT_TRUE(Form->GridEmpenho->GetEditorMode());
    EXPECT_EQ(Form->GridEmpenho->GetInplaceEditor()->GetText(), typed);
    EXPECT_EQ(Form->cdsItensVALOR->GetAsFloat(), 99999999999.99);
    UiTest::Key(Qt::Key_Escape);
}
