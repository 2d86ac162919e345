// The web-page building blocks: the skeleton and its prolog, the CSS texts
// and class sharing of the sheet, fonts and borders as declarations, the HTML
// escaping, and pages with hostile texts read back by xmllint against the
// XHTML 1.0 Transitional document type.

#include "report/export/ppXHTMLPage.h"

#include "XhtmlTestSupport.h"

#include "report/export/ppXHTMLInstruction.h"
#include "report/export/ppXHTMLLinkCreator.h"
#include "report/export/ppXHTMLStyles.h"
#include "report/export/ppXHTMLUtils.h"
#include "report/export/ppXMLNode.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppTypes.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Streams.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Written out in full instead of being taken from TppXHTMLTemplateMarkups, so that the snippets
// are checked against an independent text. The prolog has CRLF line ends, while the elements after
// it follow one another with indents only.
const QString kProlog =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                   "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\r\n"
                   "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n");

// Stops behind the title and leaves the head element open, because callers add either the closing
// tag or a script first. The title goes in as it is, so a caller must pass text that is already
// escaped.
QString Head(const QString& aTitle)
{
    return QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en-us\" lang=\"en-us\">"
                          "  <head>"
                          "    <meta name=\"generator\" content=\"Folioforge\" />"
                          "    <meta http-equiv=\"pragma\" content=\"no-cache\" />"
                          "    <meta http-equiv=\"expires\" content=\"-1\" />"
                          "    <meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />"
                          "    <title>") +
           aTitle + QStringLiteral("</title>");
}

// Adds the declarations in list order, which matters because the texts and the class sharing of
// the sheet depend on it. Without a name the style is left for the sheet to name.
std::unique_ptr<TppXHTMLCSSStyle>
Style(std::initializer_list<std::pair<const char*, const char*>> aDeclarations,
      const QString& aName = QString())
{
    auto style = std::make_unique<TppXHTMLCSSStyle>(aName);
    for (const auto& [name, value] : aDeclarations)
        style->SetAttribute(QLatin1String(name), QLatin1String(value));
    return style;
}

// Must return void, since ASSERT_TRUE leaves the function with a plain return; a failure therefore
// ends this helper and not the calling test. The file is closed on return, so another process can
// read the whole text afterwards.
void WriteFile(const QString& aFileName, const QString& aText)
{
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aText.toUtf8());
}

} // namespace

TEST(ppXHTMLPage, SkeletonAndPrologExactly)
{
    TppXHTMLPage page(QStringLiteral("T"));
    // A body without children is written as a single empty tag. The hostile page test below needs
    // the other form, with a closing tag.
    EXPECT_EQ(page.GetXHTMLText(),
              kProlog + Head(QStringLiteral("T")) + QStringLiteral("  </head>  <body /></html>"));
    EXPECT_EQ(page.GetBodyNode()->GetElementName(), QStringLiteral("body"));
    // Titles are report text: markup and characters XML forbids never reach the file raw.
    TppXHTMLPage hostile(QStringLiteral("a<b> & \"c\"\x01"));
    // The character 01 is dropped, as XML 1.0 allows it not even as a reference; markup becomes
    // entities. Spaces stay plain here, unlike in the output of EncodeHTML.
    EXPECT_TRUE(
        hostile.GetXHTMLText().contains(QStringLiteral("<title>a&lt;b&gt; &amp; &quot;c&quot;</title>")));
}

TEST(ppXHTMLPage, TemplateSnippets)
{
    // Unlike the elements written from the node tree, each snippet ends with CRLF. The html tag
    // also has a space before its line end, which the comparison includes.
    const std::pair<QString, QString> cases[] = {
        {TppXHTMLTemplateMarkups::XMLVersion() + TppXHTMLTemplateMarkups::DoctypeTransitional(), kProlog},
        {TppXHTMLTemplateMarkups::DoctypeFrameset(),
         QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\"\r\n"
                        "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">\r\n")},
        {TppXHTMLTemplateMarkups::HTMLOpenTag(),
         QStringLiteral(
             "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en-us\" lang=\"en-us\"> \r\n")},
        {TppXHTMLTemplateMarkups::HeadOpenTag(), QStringLiteral("  <head>\r\n")},
        {TppXHTMLTemplateMarkups::MetaContentType(),
         QStringLiteral("    <meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />\r\n")},
        {TppXHTMLTemplateMarkups::MetaGenerator(),
         QStringLiteral("    <meta name=\"generator\" content=\"Folioforge\" />\r\n")},
        {TppXHTMLTemplateMarkups::MetaExpires(),
         QStringLiteral("    <meta http-equiv=\"expires\" content=\"-1\" />\r\n")},
        {TppXHTMLTemplateMarkups::MetaNoCache(),
         QStringLiteral("    <meta http-equiv=\"pragma\" content=\"no-cache\" />\r\n")},
        {TppXHTMLTemplateMarkups::TitleElement(QStringLiteral("X")),
         QStringLiteral("    <title>X</title>\r\n")},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(ppXHTMLCSSStyle, DeclarationsAndTheirTexts)
{
    auto style = Style({{"left", "1px"}, {"top", "2px"}, {"width", "3px"}}, QStringLiteral("box"));
    style->SetAttribute(QStringLiteral("left"), QStringLiteral("9px")); // in place
    style->SetAttribute(QStringLiteral("width"), QString());            // removed
    // A removed declaration reads as an empty string, the same value that removes it when set.
    EXPECT_EQ(style->GetAttribute(QStringLiteral("width")), QString());
    // The same two declarations in three forms: bare for a style attribute, as a one-line rule for
    // a style element, and as an indented rule for a CSS file. The last two need the class name.
    EXPECT_EQ(style->GetInlineText(), QStringLiteral("left: 9px; top: 2px;"));
    EXPECT_EQ(style->GetEmbeddedText(), QStringLiteral(".box {left: 9px; top: 2px;}\r\n"));
    EXPECT_EQ(style->GetFileText(), QStringLiteral(".box {\r\n  left: 9px;\r\n  top: 2px;\r\n}\r\n"));
    // Combining appends without merging.
    style->CombineStyle(*Style({{"left", "5px"}}));
    // Both left declarations are kept; in CSS the later one wins, so the combined style overrides
    // without looking for duplicates.
    EXPECT_EQ(style->GetInlineText(), QStringLiteral("left: 9px; top: 2px; left: 5px;"));
}

TEST(ppXHTMLCSSSheet, ClassNamesSharingAndNamedStyles)
{
    TppXHTMLCSSSheet sheet;
    // A named style already bearing the next generated name makes it skipped.
    EXPECT_EQ(sheet.AddStyle(Style({{"top", "0px"}}, QStringLiteral("style0001"))),
              QStringLiteral("style0001"));
    // Unnamed styles are numbered from 0000. This takes the first number, and 0001 is already used
    // by the named style above.
    EXPECT_EQ(sheet.AddStyle(Style({{"a", "1"}, {"b", "2"}})), QStringLiteral("style0000"));
    // Equal declarations in equal order share the class that exists, so the returned name is the
    // one to use and the count does not grow.
    EXPECT_EQ(sheet.AddStyle(Style({{"a", "1"}, {"b", "2"}})), QStringLiteral("style0000"));
    // The same declarations in another order count as a different style. The next number would be
    // 0001, which is taken, so the class becomes style0002.
    EXPECT_EQ(sheet.AddStyle(Style({{"b", "2"}, {"a", "1"}})), QStringLiteral("style0002"));
    // Four styles were added, but the repeated one was shared: style0001, style0000 and style0002
    // remain.
    EXPECT_EQ(sheet.GetStyleCount(), 3);
    // A named style replaces its namesakes and goes to the end.
    EXPECT_EQ(sheet.AddStyle(Style({{"top", "5px"}}, QStringLiteral("style0001"))),
              QStringLiteral("style0001"));
    EXPECT_EQ(sheet.GetEmbeddedText(), QStringLiteral(".style0000 {a: 1; b: 2;}\r\n"
                                                      ".style0002 {b: 2; a: 1;}\r\n"
                                                      ".style0001 {top: 5px;}\r\n"));
    sheet.RemoveStyle(QStringLiteral("style0002"));
    // In the file form a blank line separates the rules, but none follows the last one.
    EXPECT_EQ(sheet.GetFileText(), QStringLiteral(".style0000 {\r\n  a: 1;\r\n  b: 2;\r\n}\r\n\r\n"
                                                  ".style0001 {\r\n  top: 5px;\r\n}\r\n"));
    EXPECT_EQ(sheet.CreateStyleElement()->GetXMLText(),
              QStringLiteral(
                  "<style type=\"text/css\">.style0000 {a: 1; b: 2;}\r\n.style0001 {top: 5px;}\r\n</style>"));
    // Quotes stay as they are: browsers read the rules raw.
    sheet.AddStyle(Style({{"font-family", "'Arial'"}}));
    EXPECT_TRUE(sheet.CreateStyleElement()->GetXMLText().contains(QStringLiteral("{font-family: 'Arial';}")));
}

TEST(ppXHTMLUtilities, FontDeclarations)
{
    struct Case {
        const char* Name;
        int32_t Size;
        TColor Color;
        TFontStyles Style;
        const char* Expected;
    };
    // Black adds no colour declaration, and strikeout adds none either. In the last row the space
    // after each hex escape belongs to the escape and ends it: without it, the B after \26 would
    // be read as a further hex digit. Apostrophes and backslashes only need a backslash in front.
    const Case cases[] = {
        {"Arial", 10, clBlack, {}, "font-family: 'Arial'; font-size: 10pt; white-space: nowrap;"},
        {"Times New Roman", 12, clWhite, TFontStyles{fsBold, fsItalic, fsUnderline},
         "font-family: 'Times New Roman'; font-size: 12pt; color: #FFFFFF; font-weight: bold; "
         "font-style: italic; text-decoration: underline; white-space: nowrap;"},
        {"O'Brien\\", 8, clRed, TFontStyles{fsStrikeOut},
         "font-family: 'O\\'Brien\\\\'; font-size: 8pt; color: #FF0000; white-space: nowrap;"},
        // Markup characters as CSS escapes: the same for a browser reading
        // the style element raw and for an XML reader.
        {"A&B</style>", 9, clBlack, {},
         "font-family: 'A\\26 B\\3C /style\\3E '; font-size: 9pt; white-space: nowrap;"},
    };
    for (const Case& c : cases) {
        TFont font;
        font.SetName(QString::fromLatin1(c.Name));
        font.SetSize(c.Size);
        font.SetColor(c.Color);
        font.SetStyle(c.Style);
        EXPECT_EQ(TppXHTMLUtilities::FontToCSSStyle(font)->GetInlineText(), QString::fromLatin1(c.Expected));
    }
    TFont font;
    // The name is compared without regard to case.
    for (const char* name : {"Arial", "COMIC SANS MS", "verdana"}) {
        font.SetName(QString::fromLatin1(name));
        EXPECT_TRUE(TppXHTMLUtilities::IsStandardWebFont(font)) << name;
    }
    // The whole name has to match, so Arial Narrow does not pass as Arial, and an empty name is
    // not a standard font.
    for (const char* name : {"Tahoma", "Arial Narrow", ""}) {
        font.SetName(QString::fromLatin1(name));
        EXPECT_FALSE(TppXHTMLUtilities::IsStandardWebFont(font)) << name;
    }
}

TEST(ppXHTMLUtilities, BorderDeclarations)
{
    struct Case {
        TppBorderPositions Sides;
        float Weight;
        TPenStyle Style;
        TColor Color;
        const char* Expected;
    };
    // The widths fit a factor of 4/3 with a minimum of 1px: 3 gives 4, 1.5 gives 2, 1 gives 1 and
    // 0 is raised to 1. Four sides shrink to the border shorthand; fewer are written in the order
    // left, top, right, bottom, however the set lists them. Dash-dot becomes dashed, dash-dot-dot
    // dotted and a clear pen none. No sides give an empty text.
    const Case cases[] = {
        {TppBorderPositions{bpLeft}, 0, psDot, clBlue, "border-left: 1px dotted #0000FF;"},
        {TppBorderPositions{bpLeft, bpTop, bpRight, bpBottom}, 3, psSolid, clBlack,
         "border: 4px solid #000000;"},
        {TppBorderPositions{bpBottom, bpLeft}, 1.5, psDashDot, clRed,
         "border-left: 2px dashed #FF0000; border-bottom: 2px dashed #FF0000;"},
        {TppBorderPositions{bpTop, bpRight}, 1, psDashDotDot, clGreen,
         "border-top: 1px dotted #008000; border-right: 1px dotted #008000;"},
        {TppBorderPositions{bpRight}, 1, psClear, clBlack, "border-right: 1px none #000000;"},
        {TppBorderPositions{}, 1, psSolid, clBlack, ""},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh border, so no side or colour carries over from the row before.
        TppBorder border(nullptr);
        border.SetBorderPositions(c.Sides);
        border.SetWeight(c.Weight);
        border.SetStyle(c.Style);
        border.SetColor(c.Color);
        EXPECT_EQ(TppXHTMLUtilities::BorderToCSSStyle(border)->GetInlineText(),
                  QString::fromLatin1(c.Expected));
    }
}

TEST(ppHTMLStringEncoding, EncodeAndDecode)
{
    // Every pair is checked in both directions. The second one guards against decoding twice:
    // &amp;lt; must give back the text &lt; and not go on to a bare less-than sign. A non-breaking
    // space decodes to an ordinary space.
    const std::pair<const char*, const char*> cases[] = {
        {"a b", "a&nbsp;b"},
        {"&lt;", "&amp;lt;"},
        {"<\"x\">", "&lt;&quot;x&quot;&gt;"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(TppHTMLStringEncoding::EncodeHTML(QString::fromLatin1(text)), QString::fromLatin1(encoded));
        EXPECT_EQ(TppHTMLStringEncoding::DecodeHTML(QString::fromLatin1(encoded)), QString::fromLatin1(text));
    }
    // Of the control characters XML 1.0 permits only tab, CR and LF, so these stay while 01, 1F
    // and the noncharacter U+FFFE are dropped without a replacement.
    EXPECT_EQ(TppHTMLStringEncoding::ValidXMLText(QStringLiteral("a\x01\tb\x1f\r\nc\uFFFE")),
              QStringLiteral("a\tb\r\nc"));
}

TEST(ppXHTMLUtilities, ElementsAndRedirection)
{
    // The size is repeated on the div, the table and the cell, and the cell holds a &nbsp; so that
    // it is not empty.
    EXPECT_EQ(
        TppXHTMLUtilities::CreateRectangle(1, 2, 30, 40, 5, QStringLiteral("#FF0000"))->GetXMLText(),
        QStringLiteral("<div style=\"position: absolute; left: 1px; top: 2px; width: 30px; height: 40px; "
                       "z-index: 5;\">  <table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" width=\"30\" "
                       "height=\"40\">    <tr>      <td width=\"30\" height=\"40\" bgcolor=\"#FF0000\">&nbsp;"
                       "</td>    </tr>  </table></div>"));
    // An empty colour leaves the attribute out altogether instead of writing it empty.
    EXPECT_FALSE(
        TppXHTMLUtilities::CreateRectangle(0, 0, 1, 1, 0, QString())->GetXMLText().contains(u"bgcolor"));
    EXPECT_EQ(TppXHTMLUtilities::CreateLinkElement(QStringLiteral("a&b.css"))->GetXMLText(),
              QStringLiteral("<link href=\"a&amp;b.css\" rel=\"stylesheet\" type=\"text/css\" />"));
    // The script goes into the head after the title, and the slash of the link stays a slash, so
    // links into a folder keep working.
    EXPECT_EQ(TppXHTMLUtilities::GenerateRedirectionPage(QStringLiteral("report/0001.htm")),
              kProlog + Head(QStringLiteral("Folioforge")) +
                  QStringLiteral("    <script language=\"javascript\" type=\"text/javascript\">"
                                 "window.location=\"report/0001.htm\";</script>  </head>  <body /></html>"));
    // Script text is read raw by browsers: quotes, backslashes and markup
    // characters of the link are percent-encoded.
    EXPECT_TRUE(TppXHTMLUtilities::GenerateRedirectionPage(QStringLiteral("a b\"<&>\\.htm"))
                    .contains(QStringLiteral("window.location=\"a%20b%22%3C%26%3E%5C.htm\";")));
    // The folder is not created on the way: a target that cannot be written raises EPrintError.
    EXPECT_THROW(TppXHTMLUtilities::CreateRedirectionPage(
                     TestOutput::Folder() + QStringLiteral("/missing/r.htm"), QStringLiteral("x.htm")),
                 EPrintError);
}

TEST(ppXHTMLUtilities, ResourceBitmapsBecomeGIFsOfTheWindowsColours)
{
    TBitmap bitmap(4, 1);
    // At 24 bits the bitmap holds the four colours exactly, so any change seen in the GIF comes
    // from the conversion.
    bitmap.SetPixelFormat(pf24bit);
    // A TColor holds blue in the high byte and red in the low one, so 0x0080FF is red FF, green
    // 80, blue 00, and 0xF0CAA6 comes back below as A6CAF0.
    const TColor colours[] = {clRed, 0x0080FF /* orange */, 0xF0CAA6 /* sky blue */, 0x303030};
    for (int x = 0; x < 4; ++x)
        bitmap.GetCanvas()->SetPixel(x, 0, colours[x]);
    TBytesStream bytes;
    bitmap.SaveToStream(bytes);
    // Registered in capitals and asked for in small letters below, so the lookup must ignore case.
    RegisterResource(QStringLiteral("XHTMLTESTBITMAP"), bytes.GetBytes());
    const QString fileName = TestOutput::FilePath(QStringLiteral("resource.gif"));
    TppXHTMLUtilities::ResourceBitmapToGIF(QStringLiteral("xhtmltestbitmap"), fileName);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TDib gif = ReadGif(file.readAll());
    // Kept; orange's nearest of the twenty, olive; kept; the nearest grey.
    const uint32_t expected[] = {0xFFFF0000u, 0xFF808000u, 0xFFA6CAF0u, 0xFF000000u};
    // PixelArgb gives alpha, red, green, blue. In plain RGB distance orange FF8000 is 127 away
    // from both olive 808000 and yellow FFFF00, and 128 from red, so the expected olive also fixes
    // which of the two is taken. The dark grey 303030 is 48 per channel from black but 80 from
    // 808080.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(gif.PixelArgb(x, 0), expected[x]) << x;
    // A name that was never registered raises EPrintError.
    EXPECT_THROW(TppXHTMLUtilities::ResourceBitmapToGIF(QStringLiteral("NOSUCHBITMAP"), fileName), EPrintError);
}

TEST(ppXHTMLPage, HostilePagesAreValidXhtml)
{
    TppXHTMLPage page(QStringLiteral("<&> \"quoted\" \x02 title"));
    TppXHTMLCSSSheet sheet;
    TFont font;
    // Written raw, this name would close the style element early and break the page;
    // FontToCSSStyle has to turn its markup characters into CSS escapes.
    font.SetName(QStringLiteral("</style><b>'"));
    const QString fontClass = sheet.AddStyle(TppXHTMLUtilities::FontToCSSStyle(font));
    TppBorder border(nullptr);
    border.SetBorderPositions(TppBorderPositions{bpLeft, bpBottom});
    const QString borderClass = sheet.AddStyle(TppXHTMLUtilities::BorderToCSSStyle(border));
    // The style element is handed over to the head, where it follows the title.
    page.GetHeadNode()->AdoptChildNode(sheet.CreateStyleElement());
    TppXMLElementNode* div = page.GetBodyNode()->AddChildNode(QStringLiteral("div"));
    div->AddAttribute(QStringLiteral("class"), fontClass + u' ' + borderClass);
    // Characters that XML forbids are dropped first, since no entity can stand for them; the
    // markup that is left is then encoded.
    div->AddTextNode(TppHTMLStringEncoding::EncodeHTML(
        TppHTMLStringEncoding::ValidXMLText(QStringLiteral("R$ 1.000 & <tag> \"q\" \x07 çã"))));
    // Divs of hostile instructions: texts, links and keys of any content.
    TppXHTMLLinkCreatorLocal links;
    // This creator gets no sheet, so its divs carry font and position inline and do not depend on
    // the classes above.
    TppXHTMLInstructionDivCreator creator(links);
    TppXHTMLInstructionText text;
    text.Text = QStringLiteral("<&>\"'\x0b\\ end");
    // A non-zero offset brings in the inner div, so the nesting of div and link is validated as
    // well.
    text.TextOffset = 2;
    text.SetHyperlink(QStringLiteral("www.a.com/?x=\"<1>&y='2'\x01"));
    TppXHTMLInstructionImage image;
    image.Image = QStringLiteral("a&b<c>.gif");
    image.ExpansionKey = QStringLiteral("k'\"</a>\\\n\x02");
    QString divs;
    // The casts give both pointers the same type, without which the braced list could not be
    // deduced.
    for (const TppXHTMLInstruction* instruction :
         {static_cast<TppXHTMLInstruction*>(&text), static_cast<TppXHTMLInstruction*>(&image)})
        divs += creator.CreateDivElement(*instruction, 1)->GetXMLText();
    const QString pageFile = TestOutput::FilePath(QStringLiteral("hostile.htm"));
    // The divs are put in as text before the closing body tag. This works only because the body
    // already has a child: an empty one would be written as a single tag, and the replacement
    // would find nothing.
    WriteFile(pageFile,
              page.GetXHTMLText().replace(QStringLiteral("  </body>"), divs + QStringLiteral("  </body>")));
    const QString redirectionFile = TestOutput::FilePath(QStringLiteral("redirection.htm"));
    TppXHTMLUtilities::CreateRedirectionPage(redirectionFile, QStringLiteral("x y/\"&'<>.htm"));
    QFile written(redirectionFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A UTF-8 byte-order mark would take up exactly these three bytes, so reading the start of the
    // XML declaration here rules it out.
    EXPECT_TRUE(written.read(3) == QByteArrayLiteral("<?x")) << "no byte-order mark";
    for (const QString& file : {pageFile, redirectionFile}) {
        // No value means that the check could not run; an empty string means that it ran and found
        // no errors.
        const std::optional<QString> errors = XhtmlErrors(file);
        // The skip leaves the whole test at once, so the second file is not tried either; the
        // checks made before the loop have already run.
        if (!errors)
            GTEST_SKIP() << "xmllint or the XHTML 1.0 document types (w3c-sgml-lib) are not installed";
        EXPECT_EQ(*errors, QString()) << file.toStdString();
    }
}
