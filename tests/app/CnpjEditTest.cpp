/*
 * With a quotation loaded, entering the CNPJ box shows bare digits under a fourteen-place mask and
 * puts cdsFornec in edit. Leaving it checks the digits, then either writes the punctuated form to
 * INSMF or reports the error, empties the box and takes the focus back. The tests drive this by
 * moving the focus between EditCNPJ and EditContato and post the dataset themselves. NewRequests
 * is called before a step to drop earlier dialogs, so that the next call returns only what that
 * step asked.
 */
#include "tests/app/PrincipalFixture.h"

#include "platform/rtl/StrUtils.h"

TEST_F(PrincipalTest, TheCnpjIsTypedAsDigitsAndStoredPunctuated)
{
    // Without a quotation there is nothing to edit.
    Focus(Form->EditCNPJ);
    Focus(Form->EditContato);
    EXPECT_TRUE(Form->EditCNPJ->GetEditMask().isEmpty());

    WriteAndLoad(NewSupplierQuotation(), QStringLiteral("c123.xml"));
    NewRequests();
    Focus(Form->EditCNPJ);
    EXPECT_EQ(Form->EditCNPJ->GetText(), QStringLiteral("11222333000181"));
    EXPECT_EQ(Form->EditCNPJ->GetEditMask(), QStringLiteral("99999999999999"));
    // Entering the box is enough to start the edit, before any digit is typed.
    EXPECT_EQ(Form->cdsFornec->GetState(), dsEdit);

    Focus(Form->EditContato);
    EXPECT_EQ(Form->EditCNPJ->GetText(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(Form->EditCNPJ->GetEditMask().isEmpty());
    Form->cdsFornec->Post();
    EXPECT_EQ(Value(Form->cdsFornec, "INSMF"), QStringLiteral("11.222.333/0001-81"));

    // Other digits are punctuated the same way.
    Focus(Form->EditCNPJ);
    // The check digits 10 fit this number, so leaving the box punctuates it instead of refusing
    // it.
    Form->EditCNPJ->SetText(QStringLiteral("04252011000110"));
    Focus(Form->EditContato);
    Form->cdsFornec->Post();
    EXPECT_EQ(Value(Form->cdsFornec, "INSMF"), QStringLiteral("04.252.011/0001-10"));
    EXPECT_TRUE(NewRequests().empty());
}

TEST_F(PrincipalTest, AnInvalidCnpjIsClearedAndKeepsTheFocus)
{
    WriteAndLoad(NewSupplierQuotation(), QStringLiteral("c123.xml"));
    // The first has all fourteen digits but ends in 80 where 81 would fit; the others are one and
    // seven digits short.
    for (const char* typed : {"11222333000180", "1122233300018", "1122233"}) {
        SCOPED_TRACE(typed);
        NewRequests();
        Focus(Form->EditCNPJ);
        Form->EditCNPJ->SetText(QString::fromLatin1(typed));
        // The answer is queued beforehand because the message comes up during the focus change
        // below.
        App.Dialogs().Answer(IDOK);
        Focus(Form->EditContato);
        const std::vector<TDialogRequest> asked = NewRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Text, QStringLiteral("CNPJ Inválido !!!"));
        EXPECT_EQ(asked[0].Caption, QStringLiteral("Atenção"));
        EXPECT_EQ(asked[0].Flags, MB_OK | MB_ICONERROR);
        // The focus came back, so the edit waits for the digits again.
        EXPECT_TRUE(Form->EditCNPJ->Focused());
        EXPECT_EQ(Form->EditCNPJ->GetEditMask(), QStringLiteral("99999999999999"));
        EXPECT_TRUE(Trim(Form->EditCNPJ->GetText()).isEmpty());
        // The number loaded from the file is gone from the field too, not only from the box.
        EXPECT_TRUE(Value(Form->cdsFornec, "INSMF").isEmpty());
    }
    // An empty CNPJ is left empty without a word.
    Focus(Form->EditCNPJ);
    Focus(Form->EditContato);
    EXPECT_TRUE(NewRequests().empty());
    Form->cdsFornec->Post();
    // (the masked box's blank places: nothing typed)
    EXPECT_TRUE(Trim(Value(Form->cdsFornec, "INSMF")).isEmpty());
}

TEST_F(PrincipalTest, ScreenshotOfALoadedQuotation)
{
    TFixtureQuotation quotation = StandardQuotation(QStringLiteral("Maior Desconto"), true);
    quotation.Itens->At(0, "PERC") = 10.0;
    quotation.Itens->At(1, "PERC") = 5.0;
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    const QString shot = UiTest::SaveScreenshot(Form, QStringLiteral("carregado"));
    // Only the existence of a picture is checked; its pixels are compared with nothing.
    EXPECT_FALSE(UiTest::Grab(Form).isNull());
    EXPECT_FALSE(shot.isEmpty());
}

// A click anywhere in the empty CNPJ box starts the digits at its first
// place: the digits typed are the CNPJ, not blanks before them.
TEST_F(PrincipalTest, AClickIntoTheEmptyCnpjStartsAtItsFirstPlace)
{
    TFixtureQuotation quotation = NewSupplierQuotation();
    WriteAndLoad(quotation, QStringLiteral("c123.xml"));
    UiTest::ShowForm(Form);
    // The loaded supplier already has a CNPJ, so the field is emptied through the dataset before
    // the box is entered.
    Form->cdsFornec->Edit();
    Form->cdsFornec->FieldByName(QStringLiteral("INSMF"))->SetAsString(QString());
    Form->cdsFornec->Post();
    Focus(Form->EditContato);
    NewRequests();
    // Four pixels from the right edge, well away from the first place, so a caret left where the
    // click fell would not be at 0.
    UiTest::Click(Form->EditCNPJ, TPoint(Form->EditCNPJ->GetClientWidth() - 4, Form->EditCNPJ->GetClientHeight() / 2));
    ASSERT_TRUE(Form->EditCNPJ->Focused());
    EXPECT_EQ(Form->EditCNPJ->GetSelStart(), 0);
    // Typed key by key, since SetText would replace the whole text wherever the caret stood.
    UiTest::TypeText(QStringLiteral("11222333000181"));
    EXPECT_EQ(Form->EditCNPJ->GetText(), QStringLiteral("11222333000181"));
    Focus(Form->EditContato);
    EXPECT_TRUE(NewRequests().empty());
    EXPECT_EQ(Form->EditCNPJ->GetText(), QStringLiteral("11.222.333/0001-81"));
}
