/*
 * Turns a text or image instruction into a div placed absolutely on the page, with an optional
 * link around its content. The creator picks the builder by the instruction's actual type, and
 * both builders share the same positioning and anchor helpers. For texts, font and border go to
 * the style sheet as classes when there is one and into the div's inline style otherwise, while
 * position and background stay inline. The caller owns the finished node.
 */
#include "report/export/ppXHTMLInstruction.h"

#include "platform/graphics/FontEngine.h"
#include "platform/rtl/CodePage.h"
#include "report/export/ppXHTMLLinkCreator.h"
#include "report/export/ppXHTMLPage.h"
#include "report/export/ppXHTMLStyles.h"
#include "report/export/ppXHTMLUtils.h"
#include "report/export/ppXMLNode.h"
#include "report/foundation/ppCharacter.h"

#include <algorithm>

namespace {

TppXHTMLCSSStyle PositionStyle(const TppXHTMLInstruction& aInstruction, int32_t aXOffset, int32_t aYOffset,
                               int32_t aZIndex)
{
    TppXHTMLCSSStyle style;
    // The creator's offsets shift the instruction's own corner: an offset of 10 and a Left of 25
    // place the box at 35. Width and height stay as they are.
    style.SetAbsoluteBox(aXOffset + aInstruction.Left, aYOffset + aInstruction.Top, aInstruction.Width,
                         aInstruction.Height);
    style.SetAttribute(QStringLiteral("z-index"), QString::number(aZIndex));
    return style;
}

// The key enters the call as a script string: its quotes, backslashes and
// line breaks could otherwise end the string or the call.
QString QuotedScriptString(const QString& aText)
{
    QString text;
    for (const QChar c : aText)
        switch (c.unicode()) {
        case u'\\':
        case u'\'':
        case u'"':
            text += u'\\';
            text += c;
            break;
        case u'\n':
            text += QLatin1String("\\n");
            break;
        case u'\r':
            text += QLatin1String("\\r");
            break;
        default:
            text += c;
        }
    // With the escapes above, O'Neil comes out as 'O\'Neil', still one argument of the call.
    return u'\'' + text + u'\'';
}

// The anchor of the instruction's expansion key, else of its hyperlink,
// appended to aParent; aParent itself without either.
TppXMLElementNode* AddAnchor(TppXMLElementNode* aParent, const TppXHTMLInstruction& aInstruction)
{
    if (aInstruction.ExpansionKey.isEmpty() && aInstruction.GetHyperlink().isEmpty())
        return aParent;
    TppXMLElementNode* anchor = aParent->AddChildNode(QStringLiteral("a"));
    // The expansion key wins when an instruction has both, as one anchor can either drill down or
    // follow a link.
    if (!aInstruction.ExpansionKey.isEmpty()) {
        // The empty href makes browsers treat the element as a link. The "return false" in the
        // handler stops them from following it, which would load the page again.
        anchor->AddAttribute(QStringLiteral("href"), QString());
        anchor->AddAttribute(
            QStringLiteral("onclick"),
            QStringLiteral("parent.frmNavBar.DrillDownClick(") +
                QuotedScriptString(TppHTMLStringEncoding::ValidXMLText(aInstruction.ExpansionKey.trimmed())) +
                QStringLiteral("); return false;"));
    } else {
        anchor->AddAttribute(QStringLiteral("href"),
                             TppHTMLStringEncoding::ValidXMLText(aInstruction.GetHyperlink()));
        anchor->AddAttribute(QStringLiteral("target"), QStringLiteral("_blank"));
    }
    return anchor;
}

QString MarkupText(const TppXHTMLInstructionText& aInstruction)
{
    const QString text =
        TppHTMLStringEncoding::EncodeHTML(TppHTMLStringEncoding::ValidXMLText(aInstruction.Text));
    if (aInstruction.GetFont().GetCharset() != SYMBOL_CHARSET)
        return text;
    // Symbol fonts place their glyphs at single-byte codes.
    return TppHTMLStringEncoding::ValidXMLText(DecodeWin1252(ppStringToRawAnsi(text)));
}

} // namespace

void TppXHTMLInstruction::SetHyperlink(const QString& aValue)
{
    // Without a scheme, a browser would take such a link for a path relative to the page.
    FHyperlink = aValue.startsWith(QLatin1String("www.")) ? QStringLiteral("http://") + aValue : aValue;
}

void TppXHTMLInstruction::Assign(const TppXHTMLInstruction& aSource)
{
    AutoSize = aSource.AutoSize;
    Left = aSource.Left;
    Top = aSource.Top;
    Width = aSource.Width;
    Height = aSource.Height;
    // The field is copied directly, as the source's setter has already completed the link.
    FHyperlink = aSource.FHyperlink;
    ExpansionKey = aSource.ExpansionKey;
}

void TppXHTMLInstructionImage::Assign(const TppXHTMLInstruction& aSource)
{
    TppXHTMLInstruction::Assign(aSource);
    // A source of another kind hands over just the shared fields and leaves the image as it was.
    if (const auto* image = dynamic_cast<const TppXHTMLInstructionImage*>(&aSource))
        Image = image->Image;
}

TppXHTMLInstructionText::TppXHTMLInstructionText() : FBorder(std::make_unique<TppBorder>(nullptr)) {}

void TppXHTMLInstructionText::SetFont(const TFont& aValue)
{
    // Assign takes a non-const pointer, hence the cast. The instruction keeps a font of its own
    // rather than pointing at the source's.
    FFont.Assign(const_cast<TFont*>(&aValue));
}

void TppXHTMLInstructionText::SetBorder(const TppBorder& aValue)
{
    FBorder->Assign(const_cast<TppBorder*>(&aValue));
}

void TppXHTMLInstructionText::Assign(const TppXHTMLInstruction& aSource)
{
    TppXHTMLInstruction::Assign(aSource);
    const auto* text = dynamic_cast<const TppXHTMLInstructionText*>(&aSource);
    // The shared fields are already copied at this point, so an image as source still passes on
    // its box and links.
    if (!text)
        return;
    Text = text->Text;
    SetFont(text->FFont);
    SetBorder(*text->FBorder);
    BGColor = text->BGColor;
    TextOffset = text->TextOffset;
    TextVOffset = text->TextVOffset;
}

std::unique_ptr<TppXMLElementNode>
TppXHTMLInstructionDivCreator::CreateDivElement(const TppXHTMLInstruction& aInstruction,
                                                int32_t aZIndex) const
{
    if (const auto* image = dynamic_cast<const TppXHTMLInstructionImage*>(&aInstruction))
        return CreateImageDiv(*image, aZIndex);
    if (const auto* text = dynamic_cast<const TppXHTMLInstructionText*>(&aInstruction))
        return CreateTextDiv(*text, aZIndex);
    // Other kinds of instruction have no div, so the caller must be ready for null.
    return nullptr;
}

std::unique_ptr<TppXMLElementNode>
TppXHTMLInstructionDivCreator::CreateImageDiv(const TppXHTMLInstructionImage& aInstruction,
                                              int32_t aZIndex) const
{
    auto div = std::make_unique<TppXMLElementNode>(QStringLiteral("div"));
    div->AddAttribute(QStringLiteral("style"),
                      PositionStyle(aInstruction, XOffset, YOffset, aZIndex).GetInlineText());
    // The helper returns the div itself when there is no link, so the picture lands in the right
    // parent either way.
    TppXMLElementNode* img = AddAnchor(div.get(), aInstruction)->AddChildNode(QStringLiteral("img"));
    img->AddAttribute(QStringLiteral("src"), FLinkCreator.CreateContentLink(aInstruction.Image, false));
    img->AddAttribute(QStringLiteral("width"), QString::number(aInstruction.Width));
    img->AddAttribute(QStringLiteral("height"), QString::number(aInstruction.Height));
    // Older browsers draw a frame around a linked picture unless told not to.
    img->AddAttribute(QStringLiteral("border"), QStringLiteral("0"));
    img->AddAttribute(QStringLiteral("alt"), QString());
    return div;
}

std::unique_ptr<TppXMLElementNode>
TppXHTMLInstructionDivCreator::CreateTextDiv(const TppXHTMLInstructionText& aInstruction,
                                             int32_t aZIndex) const
{
    auto div = std::make_unique<TppXMLElementNode>(QStringLiteral("div"));
    TppXHTMLCSSStyle style = PositionStyle(aInstruction, XOffset, YOffset, aZIndex);
    // A text of fixed size is cut off at its box as on paper; one that sizes itself may run over
    // when the browser's font is wider.
    if (!aInstruction.AutoSize)
        style.SetAttribute(QStringLiteral("overflow"), QStringLiteral("hidden"));
    TppXMLElementNode* content = div.get();
    // The offsets need an inner div, since moving the outer one would move its border and
    // background too. The outer div is itself absolutely placed, so left and top here count from
    // its box.
    if (aInstruction.TextOffset != 0 || aInstruction.TextVOffset != 0) {
        TppXHTMLCSSStyle inner;
        inner.SetAttribute(QStringLiteral("position"), QStringLiteral("absolute"));
        inner.SetAttribute(QStringLiteral("left"), TppXHTMLCSSStyle::Pixels(aInstruction.TextOffset));
        inner.SetAttribute(QStringLiteral("top"), TppXHTMLCSSStyle::Pixels(aInstruction.TextVOffset));
        // An empty framed text may start a pixel past its box; CSS takes no
        // negative width.
        inner.SetAttribute(QStringLiteral("width"),
                           TppXHTMLCSSStyle::Pixels(std::max(aInstruction.Width - aInstruction.TextOffset, 0)));
        // CSS does not carry an underline into absolutely placed children. The font style sits on
        // the outer div, so the inner one has to inherit the decoration expressly.
        if (aInstruction.GetFont().GetStyle().Contains(fsUnderline))
            inner.SetAttribute(QStringLiteral("text-decoration"), QStringLiteral("inherit"));
        content = div->AddChildNode(QStringLiteral("div"));
        content->AddAttribute(QStringLiteral("style"), inner.GetInlineText());
    }
    AddAnchor(content, aInstruction)->AddTextNode(MarkupText(aInstruction));
    if (aInstruction.BGColor != clNone)
        style.SetAttribute(QStringLiteral("background-color"),
                           TppXHTMLUtilities::ColorToString(aInstruction.BGColor));
    std::unique_ptr<TppXHTMLCSSStyle> font = TppXHTMLUtilities::FontToCSSStyle(aInstruction.GetFont());
    std::unique_ptr<TppXHTMLCSSStyle> border;
    if (aInstruction.GetBorder().GetVisible())
        border = TppXHTMLUtilities::BorderToCSSStyle(aInstruction.GetBorder());
    // The sheet takes over both style objects, so they must not be used after the moves. The names
    // it returns are joined with a space, which gives the div two classes when there is a visible
    // border.
    if (CSSSheet) {
        QString classes = CSSSheet->AddStyle(std::move(font));
        if (border)
            classes += u' ' + CSSSheet->AddStyle(std::move(border));
        div->AddAttribute(QStringLiteral("class"), classes);
    } else {
        style.CombineStyle(*font);
        if (border)
            style.CombineStyle(*border);
    }
    // The attribute is written last because the background and, without a sheet, the font and
    // border are still being added to the style up to here.
    div->AddAttribute(QStringLiteral("style"), style.GetInlineText());
    return div;
}
