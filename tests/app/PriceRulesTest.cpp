#include "tests/app/PrincipalFixture.h"

#include "platform/rtl/FormatSettings.h"

#include <QScopeGuard>

namespace {

const QString Desconto = QStringLiteral("Maior Desconto");
const QString Acrescimo = QStringLiteral("Menor Acrescimo");
const QString Preco = QStringLiteral("Menor Preço por Item");

double Float(TDataSet* table, const char* field)
{
    return table->FieldByName(QString::fromLatin1(field))->GetAsFloat();
}

}  // namespace

// The user's changes in the grid: PERC sets VALOR, VALOR sets TOTAL.
TEST_F(PrincipalTest, APercentageTypedSetsThePriceAndTheTotalByTheJudgementType)
{
    struct Case {
        const QString& Tipo;
        double Valor;
        double Total;
    };
    const Case cases[] = {
        {Desconto, 8.5, 25.5},
        {Acrescimo, 11.5, 34.5},
        {Preco, 0, 0},  // no percentage mode: nothing follows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tipo.toStdString());
        WriteAndLoad(StandardQuotation(c.Tipo), QStringLiteral("c123.xml"));
        EditItem(3);  // VAMED1 3, QTD 4
        Form->cdsItens->FieldByName(QStringLiteral("VAMED1"))->SetAsFloat(10);
        Form->cdsItensQTD->SetAsFloat(3);
        Form->cdsItensPERC->SetAsFloat(15);
        EXPECT_EQ(Float(Form->cdsItens, "VALOR"), c.Valor);
        EXPECT_EQ(Float(Form->cdsItens, "TOTAL"), c.Total);
        Form->cdsItens->Post();
    }
}

TEST_F(PrincipalTest, ThePriceRulesKeepValorAndTotalConsistent)
{
    WriteAndLoad(StandardQuotation(Desconto), QStringLiteral("c123.xml"));
    EditItem(1);  // QTD 2, VAMED1 10
    TField* valor = Form->cdsItensVALOR;
    TField* total = Form->cdsItensTOTAL;

    valor->SetAsFloat(3.333333);
    EXPECT_EQ(total->GetAsFloat(), 6.66667);  // kept to five decimals
    Form->cdsItensQTD->SetAsFloat(0);
    EXPECT_EQ(total->GetAsFloat(), 0);
    valor->SetAsFloat(4);  // without a quantity the total stays
    EXPECT_EQ(total->GetAsFloat(), 0);
    Form->cdsItensQTD->SetAsFloat(2);
    EXPECT_EQ(total->GetAsFloat(), 8);

    // A total typed without a unit price gives the unit price.
    valor->SetAsFloat(0);
    total->SetAsFloat(10);
    EXPECT_EQ(valor->GetAsFloat(), 5);
    // With a unit price the total typed stays as typed.
    total->SetAsFloat(11);
    EXPECT_EQ(valor->GetAsFloat(), 5);

    // Without an estimated value a percentage changes nothing.
    Form->cdsItens->FieldByName(QStringLiteral("VAMED1"))->SetAsFloat(0);
    Form->cdsItensPERC->SetAsFloat(20);
    EXPECT_EQ(valor->GetAsFloat(), 5);
    Form->cdsItens->Post();
    // A unit price cleared is posted as zero.
    Form->cdsItens->Edit();
    valor->Clear();
    Form->cdsItens->Post();
    EXPECT_FALSE(valor->IsNull());
}

// The same rules run for the values read from the file, in its column order.
TEST_F(PrincipalTest, TheRulesRunForTheLoadedValues)
{
    struct Case {
        const QString& Tipo;
        int Row;  // ITEMORC 2, 1, 3 in the file's order
        const char* Field;
        double Value;
        double Valor;
        double Total;
        bool WithoutTotal = false;
    };
    const Case cases[] = {
        {Desconto, 1, "PERC", 15, 8.5, 17},     // VAMED1 10, QTD 2
        {Acrescimo, 1, "PERC", 15, 11.5, 23},
        {Preco, 1, "PERC", 15, 0, 0},
        // QTD 10 comes first; a TOTAL column after VALOR would then overwrite it.
        {Preco, 0, "VALOR", 2.5, 2.5, 25, true},
        {Preco, 0, "VALOR", 2.5, 2.5, 0},
        {Preco, 0, "TOTAL", 25, 2.5, 25},       // a total without a unit price
        {Preco, 2, "TOTAL", 10, 2.5, 10},       // QTD 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Tipo.toStdString() << ' ' << c.Field);
        TFixtureQuotation quotation = StandardQuotation(c.Tipo);
        quotation.Itens->At(static_cast<size_t>(c.Row), QString::fromLatin1(c.Field)) = c.Value;
        if (c.WithoutTotal) {
            quotation.Itens->Columns.erase(quotation.Itens->Columns.begin() + 10);
            for (std::vector<Variant>& row : quotation.Itens->Rows)
                row.erase(row.begin() + 10);
        }
        WriteAndLoad(quotation, QStringLiteral("c123.xml"));
        const int32_t itemOrc = c.Row == 0 ? 2 : c.Row == 1 ? 1 : 3;
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(itemOrc), TLocateOptions()));
        EXPECT_EQ(Float(Form->cdsItens, "VALOR"), c.Valor);
        EXPECT_EQ(Float(Form->cdsItens, "TOTAL"), c.Total);
    }
}

TEST_F(PrincipalTest, TheTotalShownSumsQuantityTimesPrice)
{
    TFixtureQuotation quotation = StandardQuotation(Preco);
    quotation.Itens->At(0, "VALOR") = 1234.5;   // × 10
    quotation.Itens->At(1, "VALOR") = 0.125;    // × 2
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 12.345,25"));
    EXPECT_EQ(Form->cdsItens->GetRecNo(), 1);
}

// A price still being typed counts in the total when confirming.
TEST_F(PrincipalTest, APriceStillBeingTypedCountsWhenConfirming)
{
    TFixtureQuotation quotation = StandardQuotation(Preco);
    quotation.Itens->At(0, "VALOR") = 1234.5;   // × 10
    quotation.Itens->At(1, "VALOR") = 0.125;    // × 2
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    EditItem(3);
    Form->cdsItensVALOR->SetAsFloat(1);
    App.Dialogs().Answer(IDOK);
    Confirm();
    EXPECT_EQ(Form->LbTotal->GetCaption(), QStringLiteral("R$ 12.349,25"));
    EXPECT_EQ(Form->cdsItens->GetState(), dsBrowse);
}

// A discount typed outside 0-100 % is refused with a clear word, the item
// as it was; a surcharge may pass 100 %. A file that holds one still loads,
// by every road.
TEST_F(PrincipalTest, ADiscountOutsideZeroToAHundredIsRefused)
{
    WriteAndLoad(StandardQuotation(Desconto), QStringLiteral("c123.xml"));
    EditItem(3);
    Form->cdsItens->FieldByName(QStringLiteral("VAMED1"))->SetAsFloat(10);
    Form->cdsItensQTD->SetAsFloat(3);
    Form->cdsItensPERC->SetText(QStringLiteral("15"));
    for (const char* typed : {"100,01", "150", "-5"}) {
        SCOPED_TRACE(typed);
        try {
            Form->cdsItensPERC->SetText(QString::fromLatin1(typed));
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("entre 0 e 100"))) << e.Message().toStdString();
        }
        EXPECT_EQ(Float(Form->cdsItens, "PERC"), 15);
        EXPECT_EQ(Float(Form->cdsItens, "VALOR"), 8.5);
        EXPECT_EQ(Float(Form->cdsItens, "TOTAL"), 25.5);
    }
    for (const double perc : {0.0, 100.0}) {
        Form->cdsItensPERC->SetAsFloat(perc);
        EXPECT_EQ(Float(Form->cdsItens, "VALOR"), 10 - perc / 10);
    }
    Form->cdsItens->Post();

    WriteAndLoad(StandardQuotation(Acrescimo), QStringLiteral("c123.xml"));
    EditItem(3);
    Form->cdsItens->FieldByName(QStringLiteral("VAMED1"))->SetAsFloat(10);
    Form->cdsItensPERC->SetAsFloat(150);
    EXPECT_EQ(Float(Form->cdsItens, "VALOR"), 25);
    Form->cdsItens->Post();

    for (const auto road : {TFPrincipal::ccTabelasTomadas, TFPrincipal::ccRegistrosInteiros, TFPrincipal::ccItemAItem}) {
        SCOPED_TRACE(road);
        Form->CaminhoDeCarga = road;
        TFixtureQuotation quotation = StandardQuotation(Desconto);
        quotation.Itens->At(1, "PERC") = 150.0;
        WriteAndLoad(quotation, QStringLiteral("c123.xml"));
        ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
        EXPECT_EQ(Float(Form->cdsItens, "PERC"), 150);
    }
}

// A price is typed as the form shows it (thousands separators, the currency
// sign), and a letter never reaches it.
TEST_F(PrincipalTest, PricesAreTypedAsTheFormShowsThem)
{
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings::PtBR());
    const auto restore = qScopeGuard([&] { SetFormatSettings(saved); });
    WriteAndLoad(StandardQuotation(Preco), QStringLiteral("c123.xml"));
    NewRequests();
    Focus(Form->GridEmpenho);
    Form->GridEmpenho->SetSelectedField(Form->cdsItensVALOR);
    UiTest::TypeText(QStringLiteral("x1.5o00,7k5"));
    UiTest::Key(Qt::Key_Return);
    UiTest::ProcessEvents();
    ASSERT_TRUE(Form->cdsItens->Locate(QStringLiteral("ITEMORC"), Variant(1), TLocateOptions()));
    EXPECT_EQ(Float(Form->cdsItens, "VALOR"), 1500.75);

    Form->cdsFornec->Edit();
    Focus(Form->EditFaturamento);
    Form->EditFaturamento->SelectAll();
    UiTest::TypeText(QStringLiteral("R$ 2.500,5abc"));
    Focus(Form->EditResponsavel);
    EXPECT_TRUE(NewRequests().empty());
    EXPECT_EQ(Float(Form->cdsFornec, "FATU_MINIMO"), 2500.5);
}
