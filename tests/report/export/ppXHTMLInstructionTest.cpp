// Positioned divs of the web export: text and picture instructions with and
// without a class sheet, inner offsets, anchors for links and expansion keys
// (hostile ones included), and the link creator's folders and links.

#include "report/export/ppXHTMLInstruction.h"

#include "platform/graphics/FontEngine.h"
#include "report/export/ppXHTMLLinkCreator.h"
#include "report/export/ppXHTMLStyles.h"
#include "report/export/ppXMLNode.h"
#include "report/foundation/ppTypes.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The declarations made from the font that Text() sets. They stand inline when the creator has no
// sheet and form the body of style0000 when it has one, so both expectations share this string.
const QString kArial = QStringLiteral("font-family: 'Arial'; font-size: 10pt; white-space: nowrap;");

// Builds the instruction that the text tests vary: a 100 by 15 box at (10, 20) in 10-point Arial.
// These numbers come back in the expected strings, for example as left 11px after an XOffset of 1,
// so a change here must be carried over there.
std::unique_ptr<TppXHTMLInstructionText> Text(const QString& aText)
{
    auto text = std::make_unique<TppXHTMLInstructionText>();
    text->Left = 10;
    text->Top = 20;
    text->Width = 100;
    text->Height = 15;
    text->Text = aText;
    TFont font;
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10);
    text->SetFont(font);
    return text;
}

// Dereferences the created element without a check, so pass only texts and pictures; for a plain
// TppXHTMLInstruction CreateDivElement gives nullptr.
QString Div(const TppXHTMLInstructionDivCreator& aCreator, const TppXHTMLInstruction& aInstruction,
            int32_t aZIndex = 3)
{
    return aCreator.CreateDivElement(aInstruction, aZIndex)->GetXMLText();
}

} // namespace

TEST(ppXHTMLInstruction, TextDivsWithAndWithoutSheet)
{
    TppXHTMLLinkCreatorLocal links;
    TppXHTMLInstructionDivCreator creator(links);
    const std::unique_ptr<TppXHTMLInstructionText> text = Text(QStringLiteral("A & B"));
    const QString position =
        QStringLiteral("position: absolute; left: 10px; top: 20px; width: 100px; height: 15px; z-index: 3;");
    // Without a sheet the position, the clipping and the font all end up in the one style
    // attribute. Spaces of the text become &nbsp; and the ampersand becomes &amp;.
    EXPECT_EQ(Div(creator, *text), QStringLiteral("<div style=\"") + position +
                                       QStringLiteral(" overflow: hidden; ") + kArial +
                                       QStringLiteral("\">A&nbsp;&amp;&nbsp;B</div>"));
    // With a sheet the class comes before the style; a visible border adds its
    // own class; the offsets move every div.
    TppXHTMLCSSSheet sheet;
    // The creator is given the address of the sheet and adds classes to it while it makes divs, so
    // the sheet must outlive every CreateDivElement call, and its text is complete only after the
    // last one.
    creator.CSSSheet = &sheet;
    creator.XOffset = 1;
    creator.YOffset = 1000;
    text->AutoSize = true;
    text->BGColor = clYellow;
    TppBorder border(nullptr);
    border.SetBorderPositions(TppBorderPositions{bpTop});
    text->SetBorder(border);
    // The offsets are added to the position: 10 + 1 = 11 and 20 + 1000 = 1020. The font is
    // registered before the border, hence style0000 and style0001, while position and background
    // stay inline. With AutoSize set the div no longer hides overflow.
    EXPECT_EQ(Div(creator, *text, 0),
              QStringLiteral(
                  "<div class=\"style0000 style0001\" style=\"position: absolute; left: 11px; top: 1020px; "
                  "width: 100px; height: 15px; z-index: 0; background-color: #FFFF00;\">"
                  "A&nbsp;&amp;&nbsp;B</div>"));
    // Only the side of the border was set, so the 1px solid black line comes from the defaults of
    // TppBorder.
    EXPECT_EQ(sheet.GetEmbeddedText(),
              QStringLiteral(".style0000 {") + kArial +
                  QStringLiteral("}\r\n.style0001 {border-top: 1px solid #000000;}\r\n"));
}

TEST(ppXHTMLInstruction, InnerDivAnchorsAndSymbolText)
{
    TppXHTMLLinkCreatorLocal links;
    TppXHTMLInstructionDivCreator creator(links);
    TppXHTMLCSSSheet sheet;
    creator.CSSSheet = &sheet;
    const std::unique_ptr<TppXHTMLInstructionText> text = Text(QStringLiteral("x"));
    text->TextOffset = 4;
    TFont font;
    // The font is changed on a copy and handed back through SetFont. The cast only serves Assign,
    // which does not alter its source here.
    font.Assign(const_cast<TFont*>(&text->GetFont()));
    font.SetStyle(TFontStyles{fsUnderline});
    text->SetFont(font);
    text->SetHyperlink(QStringLiteral("www.example.com/?a=1&b=2"));
    EXPECT_EQ(text->GetHyperlink(), QStringLiteral("http://www.example.com/?a=1&b=2"));
    // A text offset moves the text into an inner div at left 4px that keeps the rest of the width,
    // 100 - 4 = 96. The underline sits on the outer class, so the inner div has to inherit it.
    EXPECT_TRUE(
        Div(creator, *text)
            .endsWith(QStringLiteral(
                "overflow: hidden;\">  <div style=\"position: absolute; left: 4px; top: 0px; width: 96px; "
                "text-decoration: inherit;\">    <a href=\"http://www.example.com/?a=1&amp;b=2\" "
                "target=\"_blank\">x</a>  </div></div>")));
    // A text placed past its narrow box (an empty framed text) gets an
    // inner width of 0, never a negative one.
    const int32_t width = text->Width;
    // With a box of 3 and an offset of 4 the rest would be 3 - 4 = -1; the width is raised to 0
    // while the offset stays 4px.
    text->Width = 3;
    EXPECT_TRUE(Div(creator, *text).contains(QStringLiteral("left: 4px; top: 0px; width: 0px;")))
        << Div(creator, *text).toStdString();
    text->Width = width;
    // The expansion key wins over the link and enters the call as a script
    // string, whatever it holds.
    text->TextOffset = 0;
    // The key is trimmed, then its apostrophe, quote and backslash each get a backslash for the
    // script string, and last the whole call is escaped for XML. As the call now holds a double
    // quote, the attribute is delimited by apostrophes and those inside it become &apos;.
    text->ExpansionKey = QStringLiteral(" K'1\"\\ ");
    EXPECT_TRUE(Div(creator, *text)
                    .endsWith(QStringLiteral(
                        "overflow: hidden;\">  <a href=\"\" onclick='parent.frmNavBar.DrillDownClick("
                        "&apos;K\\&apos;1\\\"\\\\&apos;); return false;'>x</a></div>")));
    text->SetHyperlink(QStringLiteral("mailto:a@b"));
    EXPECT_EQ(text->GetHyperlink(), QStringLiteral("mailto:a@b"));
    // Symbol fonts: each character's low byte, read in the ANSI code page.
    text->ExpansionKey.clear();
    // With key, link and offset all gone, the text stands directly in the outer div, which the
    // short ending expected below relies on.
    text->SetHyperlink(QString());
    // The low byte of U+F0B7 is B7, which Windows-1252 reads as the middle dot U+00B7.
    text->Text = QString(QChar(0xF0B7));
    font.SetCharset(SYMBOL_CHARSET);
    text->SetFont(font);
    EXPECT_TRUE(Div(creator, *text).endsWith(QStringLiteral("\">\u00B7</div>")));
}

TEST(ppXHTMLInstruction, ImageDivsAndAssign)
{
    TppXHTMLLinkCreatorLocal links;
    TppXHTMLInstructionDivCreator creator(links);
    TppXHTMLInstructionImage image;
    image.Left = 5;
    image.Width = 40;
    image.Height = 30;
    image.Image = QStringLiteral("T1_Z100_0001.gif");
    image.ExpansionKey = QStringLiteral(" K ");
    // The link creator puts the images folder before the file name. The trimmed key holds no
    // double quote, so here the onclick attribute keeps double quotes and its apostrophes stay
    // raw.
    EXPECT_EQ(
        Div(creator, image, 7),
        QStringLiteral("<div style=\"position: absolute; left: 5px; top: 0px; width: 40px; height: 30px; "
                       "z-index: 7;\">  <a href=\"\" onclick=\"parent.frmNavBar.DrillDownClick('K'); "
                       "return false;\">    <img src=\"images/T1_Z100_0001.gif\" width=\"40\" height=\"30\" "
                       "border=\"0\" alt=\"\" />  </a></div>"));
    TppXHTMLInstructionImage copy;
    copy.Assign(image);
    EXPECT_EQ(copy.Image, image.Image);
    EXPECT_EQ(copy.ExpansionKey, image.ExpansionKey);
    // A text copies the shared fields only from a picture; other kinds give no div.
    TppXHTMLInstructionText text;
    text.Assign(image);
    EXPECT_EQ(text.Width, 40);
    TppXHTMLInstruction plain;
    EXPECT_EQ(creator.CreateDivElement(plain, 0), nullptr);
}

TEST(ppXHTMLLinkCreator, FoldersAndLinks)
{
    TppXHTMLLinkCreatorLocal links;
    // Leftovers of an earlier run are removed, so that the existence check further down proves
    // that CreateContentDirectory made the folders.
    const QString folder = TestOutput::Folder() + QStringLiteral("/links");
    QDir(folder).removeRecursively();
    // Only the last extension is cut off, so my.report.htm gets the content folder my.report and
    // not my.
    links.SetFileName(folder + QStringLiteral("/my.report.htm"));
    EXPECT_EQ(links.GetContentPath(), folder + QStringLiteral("/my.report/"));
    EXPECT_EQ(links.GetImagePath(), folder + QStringLiteral("/my.report/images/"));
    EXPECT_EQ(links.CreatePageLink(12), QStringLiteral("0012.htm"));
    // The extension, whatever its case, decides whether a file belongs to the image folder. The
    // flag asks for a link from beside the main file, which needs the content folder in front;
    // without it the link is relative to that folder.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"a.GIF", false, "images/a.GIF"},
        {"a.jpg", true, "my.report/images/a.jpg"},
        {"0001.htm", true, "my.report/0001.htm"},
        {"style.css", false, "style.css"},
    };
    for (const auto& [file, fromRoot, expected] : cases)
        EXPECT_EQ(links.CreateContentLink(QString::fromLatin1(file), fromRoot),
                  QString::fromLatin1(expected));
    links.CreateContentDirectory();
    EXPECT_TRUE(QDir(links.GetImagePath()).exists());
    // An empty image folder name puts pictures directly into the content folder, so paths and
    // links both lose the images part.
    links.SetImageFolderName(QString());
    EXPECT_EQ(links.GetImagePath(), links.GetContentPath());
    EXPECT_EQ(links.CreateContentLink(QStringLiteral("a.gif"), false), QStringLiteral("a.gif"));
    // A plain file standing where the folder should be is a clear error.
    QFile blocker(folder + QStringLiteral("/blocked"));
    // The name must match the content folder derived from blocked.htm below. The parent folder
    // exists only because CreateContentDirectory ran before this point.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    links.SetFileName(folder + QStringLiteral("/blocked.htm"));
    EXPECT_THROW(links.CreateContentDirectory(), EPrintError);
}
