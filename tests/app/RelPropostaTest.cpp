// The proposal's place-and-date line, written by both designs' preview-creation
// events from the supplier's city and filling-in date.

#include "app/ProgramClasses.h"
#include "tests/app/PrincipalFixture.h"
#include "tests/app/SampleQuotations.h"
#include "tests/app/ProposalPrinting.h"

#include "platform/rtl/FormatSettings.h"

class RelPropostaTest : public PrincipalTest {
protected:
    void SetUp() override
    {
        PrincipalTest::SetUp();
        RegisterProgramClasses();
        FSettings = FormatSettings();
        SetFormatSettings(TFormatSettings::PtBR());
    }
    void TearDown() override
    {
        SetFormatSettings(FSettings);
        PrincipalTest::TearDown();
    }

private:
    TFormatSettings FSettings;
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
