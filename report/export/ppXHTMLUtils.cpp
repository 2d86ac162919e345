/*
 * Turns report borders, fonts and colours into CSS declarations, builds small parts of a page as
 * node trees, and writes the redirection page and bitmap resources to files. The builders return
 * new objects that the caller owns, and nothing is kept between calls except constant tables.
 * Border and font conversion share ColorToString, so a colour is spelled the same way in both.
 * Both file-writing methods end in ppWriteXHTMLFile, which reports a failed write as an
 * EPrintError naming the file.
 */
#include "report/export/ppXHTMLUtils.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/rtl/Files.h"
#include "report/export/ppSmlUtils.h"
#include "report/export/ppXHTMLPage.h"
#include "report/export/ppXHTMLStyles.h"
#include "report/export/ppXMLNode.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppTypes.h"
#include "report/foundation/ppUtils.h"

#include <QStringList>
#include <QUrl>

namespace {

// CSS has no dash-dot patterns, so psDashDot becomes dashed and psDashDotDot dotted. A pen style
// not listed here gives none, with which browsers draw no border whatever its width.
QString LineStyle(TPenStyle aStyle)
{
    switch (aStyle) {
    case psSolid:
        return QStringLiteral("solid");
    case psDash:
    case psDashDot:
        return QStringLiteral("dashed");
    case psDot:
    case psDashDotDot:
        return QStringLiteral("dotted");
    default:
        return QStringLiteral("none");
    }
}

// A CSS string between apostrophes: its own quote and escape character
// would end it early. Markup characters become CSS escapes rather than
// entities: browsers read a page's style element as raw text, so an entity
// there would stay in the font name.
QString QuotedFontName(const QString& aName)
{
    QString name = TppHTMLStringEncoding::ValidXMLText(aName);
    // Backslashes are doubled first, since the later steps add backslashes of their own that must
    // stay single. The blank after each hex escape ends it and is swallowed by the browser: A&B
    // becomes A\26 B, whereas without the blank the B would be read as another hex digit.
    name.replace(u'\\', QLatin1String("\\\\"))
        .replace(u'\'', QLatin1String("\\'"))
        .replace(u'&', QLatin1String("\\26 "))
        .replace(u'<', QLatin1String("\\3C "))
        .replace(u'>', QLatin1String("\\3E "));
    return u'\'' + name + u'\'';
}

// The colours Windows keeps in every palette: the sixteen of the standard
// set and its four extra greys and pastels.
const std::vector<QRgb>& WindowsPalette()
{
    static const std::vector<QRgb> colors = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),   qRgb(0, 0, 128),
        qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(192, 220, 192), qRgb(166, 202, 240),
        qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),
        qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};
    return colors;
}

} // namespace

// A weight of zero still gives a line one pixel wide. With all sides set, one border declaration
// covers them; otherwise each side in the set gets its own with the same value, and an empty set
// returns a style without declarations.
std::unique_ptr<TppXHTMLCSSStyle> TppXHTMLUtilities::BorderToCSSStyle(const TppBorder& aBorder)
{
    auto style = std::make_unique<TppXHTMLCSSStyle>();
    const QString width =
        aBorder.GetWeight() != 0 ? TppXHTMLCSSStyle::Pixels(aBorder.GetSPWeight()) : QStringLiteral("1px");
    const QString value =
        width + u' ' + LineStyle(aBorder.GetStyle()) + u' ' + ColorToString(aBorder.GetColor());
    if (aBorder.GetAll()) {
        style->SetAttribute(QStringLiteral("border"), value);
        return style;
    }
    const std::pair<TppBorderPositionType, const char*> sides[] = {{bpLeft, "border-left"},
                                                                   {bpTop, "border-top"},
                                                                   {bpRight, "border-right"},
                                                                   {bpBottom, "border-bottom"}};
    for (const auto& [side, name] : sides)
        if (aBorder.GetBorderPositions().Contains(side))
            style->SetAttribute(QLatin1String(name), value);
    return style;
}

// Declarations are added in a fixed order, so equal fonts give equal inline text, which the sheet
// needs to share one class between them. Black is left out, and such text takes the colour of the
// element around it.
std::unique_ptr<TppXHTMLCSSStyle> TppXHTMLUtilities::FontToCSSStyle(const TFont& aFont)
{
    auto style = std::make_unique<TppXHTMLCSSStyle>();
    style->SetAttribute(QStringLiteral("font-family"), QuotedFontName(aFont.GetName()));
    style->SetAttribute(QStringLiteral("font-size"), QString::number(aFont.GetSize()) + QStringLiteral("pt"));
    const QString color = ColorToString(aFont.GetColor());
    if (color != QLatin1String("#000000"))
        style->SetAttribute(QStringLiteral("color"), color);
    const TFontStyles& fontStyle = aFont.GetStyle();
    if (fontStyle.Contains(fsBold))
        style->SetAttribute(QStringLiteral("font-weight"), QStringLiteral("bold"));
    if (fontStyle.Contains(fsItalic))
        style->SetAttribute(QStringLiteral("font-style"), QStringLiteral("italic"));
    if (fontStyle.Contains(fsUnderline))
        style->SetAttribute(QStringLiteral("text-decoration"), QStringLiteral("underline"));
    // Keeps the text on one line; the browser would otherwise break it at blanks when its box is
    // too narrow.
    style->SetAttribute(QStringLiteral("white-space"), QStringLiteral("nowrap"));
    return style;
}

QString TppXHTMLUtilities::ColorToString(TColor aColor)
{
    return u'#' + TppSmlUtils::ColorToString6(aColor);
}

// The whole name must match, ignoring case: ARIAL is found, Arial Narrow is not. New entries must
// be in lower case, as the name is lowered before the search.
bool TppXHTMLUtilities::IsStandardWebFont(const TFont& aFont)
{
    static const QStringList webFonts = {
        QStringLiteral("arial"),        QStringLiteral("arial black"),     QStringLiteral("courier new"),
        QStringLiteral("comic sans"),   QStringLiteral("comic sans ms"),   QStringLiteral("georgia"),
        QStringLiteral("impact"),       QStringLiteral("times new roman"), QStringLiteral("trebuchet"),
        QStringLiteral("trebuchet ms"), QStringLiteral("verdana")};
    return webFonts.contains(aFont.GetName().toLower());
}

QString TppXHTMLUtilities::GenerateRedirectionPage(const QString& aLink)
{
    TppXHTMLPage page(QStringLiteral("Folioforge"));
    TppXMLElementNode* script = page.GetHeadNode()->AddChildNode(QStringLiteral("script"));
    script->AddAttribute(QStringLiteral("language"), QStringLiteral("javascript"));
    script->AddAttribute(QStringLiteral("type"), QStringLiteral("text/javascript"));
    // Browsers read script text raw, so the link carries no quote, backslash,
    // markup or entity character: those are percent-encoded.
    const QByteArray link = QUrl::toPercentEncoding(aLink, QByteArrayLiteral("/:?#=%+,;@"));
    // Percent-encoding leaves only ASCII characters, so the Latin-1 conversion loses nothing.
    script->AddTextNode(QStringLiteral("window.location=\"") + QString::fromLatin1(link) +
                        QStringLiteral("\";"));
    return page.GetXHTMLText();
}

// With aStaged the bytes go to the staged set, otherwise straight to the file in one atomic write.
// Either way an Exception is rethrown as EPrintError with the file name and the original message.
void ppWriteXHTMLFile(const QString& aFileName, const QByteArray& aBytes, TppStagedFiles* aStaged)
{
    try {
        if (aStaged)
            aStaged->Write(aFileName, aBytes);
        else
            WriteFileAtomically(aFileName, aBytes);
    } catch (const Exception& e) {
        throw EPrintError(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(aFileName, e.Message()));
    }
}

void TppXHTMLUtilities::CreateRedirectionPage(const QString& aFileName, const QString& aLink)
{
    ppWriteXHTMLFile(aFileName, GenerateRedirectionPage(aLink).toUtf8());
}

// An absolutely placed div around a table of one cell, with the size repeated on the div, the
// table and the cell. An empty aColor leaves out the background, so what lies below shows through.
// The table and cell pointers refer to nodes within the returned div.
std::unique_ptr<TppXMLElementNode> TppXHTMLUtilities::CreateRectangle(int32_t aLeft, int32_t aTop,
                                                                      int32_t aWidth, int32_t aHeight,
                                                                      int32_t aZIndex, const QString& aColor)
{
    TppXHTMLCSSStyle position;
    position.SetAbsoluteBox(aLeft, aTop, aWidth, aHeight);
    position.SetAttribute(QStringLiteral("z-index"), QString::number(aZIndex));
    auto div = std::make_unique<TppXMLElementNode>(QStringLiteral("div"));
    div->AddAttribute(QStringLiteral("style"), position.GetInlineText());
    TppXMLElementNode* table = div->AddChildNode(QStringLiteral("table"));
    const QString width = QString::number(aWidth);
    const QString height = QString::number(aHeight);
    // A braced list in a range loop needs elements of one type, so each value is a QString, the
    // constants too.
    for (const auto& [name, value] :
         {std::pair(QStringLiteral("cellspacing"), QStringLiteral("0")),
          std::pair(QStringLiteral("cellpadding"), QStringLiteral("0")),
          std::pair(QStringLiteral("border"), QStringLiteral("0")), std::pair(QStringLiteral("width"), width),
          std::pair(QStringLiteral("height"), height)})
        table->AddAttribute(name, value);
    TppXMLElementNode* cell = table->AddChildNode(QStringLiteral("tr"))->AddChildNode(QStringLiteral("td"));
    cell->AddAttribute(QStringLiteral("width"), width);
    cell->AddAttribute(QStringLiteral("height"), height);
    if (!aColor.isEmpty())
        cell->AddAttribute(QStringLiteral("bgcolor"), aColor);
    // Keeps the cell from being empty, as some browsers do not paint the background of an empty
    // cell.
    cell->AddTextNode(QStringLiteral("&nbsp;"));
    return div;
}

// The path becomes the href as given; any encoding it needs must be done by the caller.
std::unique_ptr<TppXMLElementNode> TppXHTMLUtilities::CreateLinkElement(const QString& aPath)
{
    auto link = std::make_unique<TppXMLElementNode>(QStringLiteral("link"));
    link->AddAttribute(QStringLiteral("href"), aPath);
    link->AddAttribute(QStringLiteral("rel"), QStringLiteral("stylesheet"));
    link->AddAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
    return link;
}

// A missing or empty bitmap raises EPrintError before anything is written, so an existing file of
// that name stays untouched. Alpha is ignored, and the picture is written with the fixed palette
// above.
void TppXHTMLUtilities::ResourceBitmapToGIF(const QString& aResourceName, const QString& aFileName)
{
    const std::unique_ptr<TBitmap> bitmap = ppLoadBitmap(aResourceName);
    if (!bitmap || bitmap->GetEmpty())
        throw EPrintError(
            QStringLiteral("TppXHTMLUtilities.ResourceBitmapToGIF: no bitmap resource \"%1\"").arg(aResourceName));
    ppWriteXHTMLFile(aFileName, WriteGif(bitmap->GetDib(), TDibAlpha::Ignored, WindowsPalette()));
}
