/*
 * Exercises the path from a command's hyperlink or form field to the bytes of the finished PDF.
 * The first test asks TppPDFActionUtils for an action directly; the others put commands on pages,
 * export them with WritePdf and count or search for annotation, destination and form entries in
 * the file. AddField builds on AddLink, so links and fields share the same placement code. Each
 * exported file must also pass ExpectQpdfClean, while pdfinfo is consulted only where it is
 * installed.
 */
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/pdf/ppPDFAction.h"
#include "tests/report/pdf/PdfTestSupport.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

namespace {

TppDrawText* AddLink(TppPage& aPage, int32_t aTop, const QString& aLink)
{
    auto* text = new TppDrawText(nullptr);
    text->SetLeft(20000);
    text->SetTop(aTop);
    text->SetWidth(80000);
    text->SetHeight(6000);
    text->GetFont()->SetName(QStringLiteral("Arial"));
    text->SetText(aLink);
    text->SetHyperlink(aLink);
    text->SetParent(&aPage);
    return text;
}

TEST(PDFAction, LinksChooseTheirKindByTheirText)
{
    const struct {
        const char* Link;
        const char* Kind;
        const char* Target;
    } cases[] = {
        {"12", "Nav", ""},
        {"file://C:\\dados\\Proposta (1).pdf", "File", "C:\\dados\\Proposta (1).pdf"},
        {"FiLe:///tmp/a.pdf", "File", "/tmp/a.pdf"},
        {"www.example.com", "URL", "www.example.com"},
        {"www.my-site.com", "URL", "http://www.my-site.com"},
        {"https://my-site.com", "URL", "https://my-site.com"},
        {"mailto:ana-maria@example.com", "URL", "mailto:ana-maria@example.com"},
    };
    for (const auto& c : cases) {
        TppDrawText text(nullptr);
        text.SetHyperlink(QString::fromUtf8(c.Link));
        const std::unique_ptr<TppPDFAction> action = TppPDFActionUtils::CreateAction(text);
        ASSERT_NE(action, nullptr) << c.Link;
        if (QByteArray(c.Kind) == "Nav") {
            // Casting to a reference throws std::bad_cast when the action is of another kind, so a
            // wrong choice fails the test instead of reading a foreign object.
            EXPECT_EQ(dynamic_cast<TppPDFActionNav&>(*action).PageNo, 12);
        } else if (QByteArray(c.Kind) == "File") {
            EXPECT_EQ(dynamic_cast<TppPDFActionPDFFile&>(*action).FilePath, QString::fromUtf8(c.Target));
        } else {
            EXPECT_EQ(dynamic_cast<TppPDFActionURL&>(*action).GetHyperLink(), QString::fromUtf8(c.Target));
        }
    }
    // A command without a link gives no action at all, so callers must expect null here.
    TppDrawText none(nullptr);
    EXPECT_EQ(TppPDFActionUtils::CreateAction(none), nullptr);
}

TEST(PDFAction, AnnotationsLinkPagesFilesAndAddresses)
{
    auto first = MakePdfPage(1);
    auto second = MakePdfPage(2);
    AddLink(*first, 20000, QStringLiteral("2"));
    AddLink(*first, 30000, QStringLiteral("7"));
    AddLink(*first, 40000, QStringLiteral("https://example.com/a(b)\\c"));
    AddLink(*second, 20000, QStringLiteral("FILE://C:\\dados\\x.pdf"));
    const QString fileName = TestOutput::FilePath(QStringLiteral("links.pdf"));
    WritePdf(fileName, {first.get(), second.get()});
    ExpectQpdfClean(fileName);
    const QByteArray file = ReadFile(fileName);
    // All four links become annotations, the one to the absent page 7 included; only its
    // destination is left out.
    EXPECT_EQ(file.count("/Type /Annot"), 4);
    // Page 2 is in the file and is the one destination; page 7 is not.
    EXPECT_EQ(file.count("/Dest ["), 1);
    EXPECT_EQ(file.count("/Fit]"), 1);
    // Hexadecimal link texts are not escaped.
    EXPECT_TRUE(file.contains("/URI <" + QByteArray("https://example.com/a(b)\\c").toHex() + ">"));
    EXPECT_TRUE(file.contains("/F <" + QByteArray("C:\\dados\\x.pdf").toHex() + ">"));
}

TppDrawText* AddField(TppPage& aPage, int32_t aTop, TppPDFFormFieldType aType, const QString& aText,
                      const QString& aTitle = {})
{
    // The empty link keeps the field from also counting as a hyperlink; the text AddLink set from
    // it is replaced on the next line.
    TppDrawText* field = AddLink(aPage, aTop, QString());
    field->SetText(aText);
    // The check kinds become squares, as 6000 equals the height given by AddLink.
    field->SetWidth(aType == fftText || aType == fftSignature ? 60000 : 6000);
    field->SetFormField(true);
    field->SetFormFieldType(aType);
    field->SetFormFieldTitle(aTitle);
    return field;
}

TEST(PDFAction, FormFieldsBecomeWidgetsOfOneForm)
{
    auto page = MakePdfPage(1);
    AddField(*page, 20000, fftCheck, QStringLiteral("x"));
    AddField(*page, 30000, fftXInBox, QStringLiteral("\u00A8"));
    AddField(*page, 40000, fftCheckInBox, QStringLiteral("S"), QStringLiteral("Aceite (sim)"));
    AddField(*page, 50000, fftText, QStringLiteral("Valor (R$) \\ 1.234,56"));
    AddField(*page, 60000, fftSignature, QString());
    const QString fileName = TestOutput::FilePath(QStringLiteral("fields.pdf"));
    WritePdf(fileName, {page.get()});
    ExpectQpdfClean(fileName);
    const QByteArray file = ReadFile(fileName);
    EXPECT_EQ(file.count("/Subtype /Widget"), 5);
    // Of the three check fields, with the texts x, U+00A8 and S, two must come out ticked and one
    // not.
    EXPECT_EQ(file.count("/AS/Yes"), 2);
    EXPECT_EQ(file.count("/AS/Off"), 1);
    EXPECT_TRUE(file.contains("/SigFlags 3"));
    EXPECT_TRUE(file.contains("/AcroForm "));
    // Untitled fields are told apart by their own numbers; literal strings
    // are escaped.
    EXPECT_EQ(file.count("/T(CheckBox"), 2);
    // Parentheses delimit a literal PDF string, so those inside a title or value need a backslash,
    // and a backslash is doubled.
    EXPECT_TRUE(file.contains("/T(Aceite \\(sim\\))"));
    EXPECT_TRUE(file.contains("/V (Valor \\(R$\\) \\\\ 1.234,56)"));
    const TToolResult info = RunTool(QStringLiteral("pdfinfo"), {fileName});
    if (info.Found) {
        EXPECT_TRUE(info.Output.contains(QStringLiteral("AcroForm"))) << info.Output.toStdString();
    }
}

} // namespace
