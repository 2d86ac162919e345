// The sample quotations of samples/, opened and answered through the form as
// a supplier would.

#include "tests/app/PrincipalFixture.h"
#include "tests/app/SampleQuotations.h"

#include "platform/rtl/Files.h"

#include <QFile>

namespace {

struct TSample {
    const char* File;
    TFixtureQuotation (*Data)();
    TDataPacketFormat Format;
    bool Discount;
    const char* FirstLot;  // "" without lots
    const char* TotalLoaded;
    // A price the supplier gives item 1 and the form's total after saving.
    const char* PriceField;
    double Price;
    const char* TotalAfterSaving;
    std::vector<int32_t> SaveAnswers;
};

const std::vector<TSample>& Samples()
{
    static const std::vector<TSample> samples = {
        // Loading prices every item at its estimate (no discount yet); 10%
        // off item 1 takes 155,60 off lot 01's total, and the supplier saves
        // anyway at the question.
        {"cotacao-desconto-lotes.xml", SampleDiscountLots, dfXML, true, "LOTE 01", "R$ 13.047,75", "PERC", 10,
         "R$ 12.892,15", {IDYES, IDOK}},
        {"cotacao-preco-unitario.cds", SampleUnitPrice, dfBinary, false, "", "R$ 0,00", "VALOR", 27.5,
         "R$ 4.950,00", {IDOK}},
    };
    return samples;
}

}  // namespace

class SamplesTest : public PrincipalTest {};

TEST_F(SamplesTest, EachSampleOpensInItsJudgementModeAndSavesAnAnswer)
{
    for (const TSample& sample : Samples()) {
        SCOPED_TRACE(sample.File);
        const QString name = QString::fromLatin1(sample.File);
        // The committed file still holds the sample's data.
        WriteQuotation(sample.Data(), PathOf(QStringLiteral("gerado")), sample.Format);
        Load(PathOf(QStringLiteral("gerado")));
        const QStringList generated = TableContents();
        ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("gerado"))));

        Load(SamplePath(name));
        EXPECT_EQ(TableContents(), generated);
        EXPECT_TRUE(Form->BtnOk->GetEnabled());
        TDBGridColumns* columns = Form->GridEmpenho->GetColumns();
        for (int32_t i : {5, 6, 7})
            EXPECT_EQ(columns->GetItems(i)->GetVisible(), sample.Discount) << i;
        EXPECT_EQ(columns->GetItems(7)->GetTitle()->GetCaption(), QStringLiteral("% Desconto"));
        EXPECT_EQ(columns->GetItems(8)->GetReadOnly(), sample.Discount);
        const bool lots = *sample.FirstLot != '\0';
        EXPECT_EQ(Form->pnLote->GetHeight(), lots ? 40 : 0);
        EXPECT_EQ(Form->DBEditLote->GetText(), QString::fromLatin1(sample.FirstLot));
        EXPECT_EQ(Form->LbTotal->GetCaption(), QString::fromUtf8(sample.TotalLoaded));
        UiTest::SaveScreenshot(Form, name);

        // Answered from a copy, so the sample stays as it is (the one it was
        // shown from is the test's own already).
        ASSERT_TRUE(QFile::exists(PathOf(name)));
        Load(PathOf(name));
        EditItem(1);
        Form->cdsItens->FieldByName(QString::fromLatin1(sample.PriceField))->SetAsFloat(sample.Price);
        Form->cdsItens->Post();
        NewRequests();
        for (int32_t answer : sample.SaveAnswers)
            App.Dialogs().Answer(answer);
        Confirm();
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), sample.SaveAnswers.size());
        EXPECT_EQ(asked.back().Text, QStringLiteral("Arquivo salvo com sucesso!"));
        const QString answer = QStringLiteral("RET_") + name.toUpper();
        EXPECT_EQ(Files(), QStringList({answer}));
        EXPECT_EQ(Form->EditCaminho->GetText(), PathOf(answer));
        EXPECT_EQ(Form->LbTotal->GetCaption(), QString::fromUtf8(sample.TotalAfterSaving));
        EXPECT_TRUE(FileExists(SamplePath(name)));
        ASSERT_TRUE(QFile::remove(PathOf(answer)));
    }
}

// The committed samples are exactly what their data writes, so the tests
// above check the files the README offers. After changing the data, run
// with VELMIRA_WRITE_SAMPLES=1 to write the samples into the source tree.
TEST(Samples, TheCommittedFilesAreWhatTheirDataWrites)
{
    const bool write = qEnvironmentVariableIsSet("VELMIRA_WRITE_SAMPLES");
    for (const TSample& sample : Samples()) {
        SCOPED_TRACE(sample.File);
        const QString path = SamplePath(QString::fromLatin1(sample.File));
        const QByteArray expected = QuotationPacket(sample.Data(), sample.Format);
        if (write)
            WriteFileAtomically(path, expected);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), expected);
    }
}
