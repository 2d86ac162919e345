// The proposal's two designs printed from the form: the place-and-date line
// their preview-creation events write, and the PDF files of both samples
// read back with the poppler and qpdf tools (a missing tool skips).

#include "app/ProgramClasses.h"
#include "tests/app/PrincipalFixture.h"
#include "tests/app/ProposalPrinting.h"
#include "tests/app/SampleQuotations.h"
#include "tests/support/TestOutput.h"

#include "platform/rtl/FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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

// VYPrint has files opened after export, as a supplier saving the proposal
// from the preview expects; the tests' files open in nothing. A folder whose
// xdg-open does nothing, for the front of PATH.
QString SemVisualizador()
{
    const QString folder = TestOutput::FilePath(QStringLiteral("bin"));
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/xdg-open"));
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    script.write("#!/bin/sh\nexit 0\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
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
        if (aReport == Form->Relatorio)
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
    const struct {
        const char* Cidade;
        const char* Linha;
    } cases[] = {
        {"SÃO PAULO", "SÃO PAULO, 04 de abril de 2017."},
        {"", ", 04 de abril de 2017."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cidade);
        Form->cdsFornec->Edit();
        Form->cdsFornec->FieldByName(QStringLiteral("CIDADE"))->SetAsString(QString::fromUtf8(c.Cidade));
        Form->cdsFornec->FieldByName(QStringLiteral("DTPREENCHE"))->SetAsDateTime(EncodeDate(2017, 4, 4));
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
        const struct {
            TppReport* Report;
            const char* Name;
            QString Heading;
        } designs[] = {{Form->Relatorio, "Relatorio", Value(Form->cdsPrincipal, "NOME")},
                       {Form->Relatorio1, "Relatorio1", Value(Form->cdsFornec, "NOME")}};
        for (const auto& design : designs) {
            SCOPED_TRACE(design.Name);
            const QString path = ImprimePdf(design.Report, QLatin1String(sample) + u'.' + QLatin1String(design.Name));
            const QString text = ConfereProposta(path, design.Heading.trimmed(), codigos);
            EXPECT_TRUE(text.contains(Value(Form->cdsFornec, "RESPREENCHE").trimmed()));
            EXPECT_FALSE(Form->cdsItens->ControlsDisabled());
        }
    }
}
