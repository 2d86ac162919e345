/*
 * Produces XHTML pages either from fixed markup snippets or from an element tree. A page object
 * builds its whole skeleton on construction; callers then hang their nodes under the head and body
 * pointers, and GetXHTMLText writes the tree behind the prolog, which reuses the XML version and
 * doctype snippets. The string helpers stand apart and keep no state. The page's title passes
 * through one of them, which drops forbidden characters, before its markup is escaped.
 */
#include "report/export/ppXHTMLPage.h"

#include "report/export/ppXMLNode.h"

#include <algorithm>
#include <utility>

namespace {

const QString kNewLine = QStringLiteral("\r\n");

QString Doctype(const QString& aKind, const QString& aFile)
{
    return QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 %1//EN\"").arg(aKind) + kNewLine +
           QStringLiteral("    \"http://www.w3.org/TR/xhtml1/DTD/%1\">").arg(aFile) + kNewLine;
}

QString Meta(const QString& aElement)
{
    // Four blanks set the element one level below the head tag, which is indented by two.
    return QStringLiteral("    ") + aElement + kNewLine;
}

bool XmlForbids(char16_t aChar)
{
    // Tab, line feed and carriage return are the only characters below 0x20 that pass. The test
    // sees one UTF-16 unit at a time.
    return (aChar < 0x20 && aChar != 0x09 && aChar != 0x0A && aChar != 0x0D) || aChar == 0xFFFE ||
           aChar == 0xFFFF;
}

} // namespace

QString TppXHTMLTemplateMarkups::XMLVersion()
{
    return TppXMLMarkups::XMLVersion();
}

QString TppXHTMLTemplateMarkups::DoctypeTransitional()
{
    return Doctype(QStringLiteral("Transitional"), QStringLiteral("xhtml1-transitional.dtd"));
}

QString TppXHTMLTemplateMarkups::DoctypeFrameset()
{
    return Doctype(QStringLiteral("Frameset"), QStringLiteral("xhtml1-frameset.dtd"));
}

QString TppXHTMLTemplateMarkups::HTMLOpenTag()
{
    return QStringLiteral(
               "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en-us\" lang=\"en-us\"> ") +
           kNewLine;
}

QString TppXHTMLTemplateMarkups::HeadOpenTag()
{
    return QStringLiteral("  <head>") + kNewLine;
}

QString TppXHTMLTemplateMarkups::MetaContentType()
{
    return Meta(QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />"));
}

QString TppXHTMLTemplateMarkups::MetaGenerator()
{
    return Meta(QStringLiteral("<meta name=\"generator\" content=\"Folioforge\" />"));
}

QString TppXHTMLTemplateMarkups::MetaExpires()
{
    return Meta(QStringLiteral("<meta http-equiv=\"expires\" content=\"-1\" />"));
}

QString TppXHTMLTemplateMarkups::MetaNoCache()
{
    return Meta(QStringLiteral("<meta http-equiv=\"pragma\" content=\"no-cache\" />"));
}

QString TppXHTMLTemplateMarkups::TitleElement(const QString& aTitle)
{
    return Meta(QStringLiteral("<title>") + aTitle + QStringLiteral("</title>"));
}

QString TppHTMLStringEncoding::EncodeHTML(const QString& aText)
{
    QString text = aText;
    // The pairs run one after another over the whole text, so "&" has to stay first: later, it
    // would escape the entities the other pairs have just made. "a < b" becomes
    // "a&nbsp;&lt;&nbsp;b".
    for (const auto& [from, to] : {std::pair("&", "&amp;"), std::pair(" ", "&nbsp;"), std::pair("<", "&lt;"),
                                   std::pair(">", "&gt;"), std::pair("\"", "&quot;")})
        text.replace(QLatin1String(from), QLatin1String(to));
    return text;
}

QString TppHTMLStringEncoding::DecodeHTML(const QString& aText)
{
    // One pass, so an encoded entity ("&amp;lt;") comes back as written.
    static const std::pair<QLatin1String, QChar> entities[] = {{QLatin1String("&amp;"), u'&'},
                                                               {QLatin1String("&nbsp;"), u' '},
                                                               {QLatin1String("&lt;"), u'<'},
                                                               {QLatin1String("&gt;"), u'>'},
                                                               {QLatin1String("&quot;"), u'"'}};
    QString text;
    text.reserve(aText.size());
    for (qsizetype i = 0; i < aText.size();) {
        // Looks for an entity that starts exactly at i. In "&amp;lt;" the first five characters
        // give "&" and the scan goes on behind them, so "lt;" is copied as plain text and the
        // result is "&lt;".
        const auto entity = std::find_if(std::begin(entities), std::end(entities), [&](const auto& aEntry) {
            return QStringView(aText).sliced(i).startsWith(aEntry.first);
        });
        if (entity == std::end(entities)) {
            // A lone "&" or an entity outside the table, such as "&copy;", is kept character by
            // character.
            text += aText[i++];
        } else {
            // "&nbsp;" turns into an ordinary blank, not a no-break space, because EncodeHTML
            // makes it from one.
            text += entity->second;
            i += entity->first.size();
        }
    }
    return text;
}

QString TppHTMLStringEncoding::ValidXMLText(const QString& aText)
{
    QString text = aText;
    text.removeIf([](QChar aChar) { return XmlForbids(aChar.unicode()); });
    return text;
}

TppXHTMLPage::TppXHTMLPage(const QString& aTitle)
{
    Build(aTitle);
}

// Defined here because the header only forward-declares the node class, and the unique_ptr needs
// the complete type to delete the tree.
TppXHTMLPage::~TppXHTMLPage() = default;

void TppXHTMLPage::Build(const QString& aTitle)
{
    FHTMLNode = std::make_unique<TppXMLElementNode>(QStringLiteral("html"));
    FHTMLNode->AddAttribute(QStringLiteral("xmlns"), GetNamespace());
    FHTMLNode->AddAttribute(QStringLiteral("xml:lang"), GetXMLLang());
    FHTMLNode->AddAttribute(QStringLiteral("lang"), GetLang());
    // Head and body are plain pointers into the tree under FHTMLNode, so they are valid only as
    // long as the page lives. The head is added first because child order is document order.
    FHeadNode = FHTMLNode->AddChildNode(QStringLiteral("head"));
    const std::pair<const char*, const char*> metas[] = {{"name", "generator"},
                                                         {"http-equiv", "pragma"},
                                                         {"http-equiv", "expires"},
                                                         {"http-equiv", "content-type"}};
    const char* contents[] = {"Folioforge", "no-cache", "-1", "text/html; charset=utf-8"};
    // The two arrays are paired by index and the bound comes from metas, so a new meta element
    // needs an entry at the same place in both.
    for (size_t i = 0; i < std::size(metas); ++i) {
        TppXMLElementNode* meta = FHeadNode->AddChildNode(QStringLiteral("meta"));
        meta->AddAttribute(QLatin1String(metas[i].first), QLatin1String(metas[i].second));
        meta->AddAttribute(QStringLiteral("content"), QLatin1String(contents[i]));
    }
    // A report title may hold markup characters; the tree writes text as given.
    FHeadNode->AddChildNode(QStringLiteral("title"))
        ->AddTextNode(TppXMlTextEncoding::Encode(TppHTMLStringEncoding::ValidXMLText(aTitle)));
    FBodyNode = FHTMLNode->AddChildNode(QStringLiteral("body"));
}

QString TppXHTMLPage::GetXHTMLText() const
{
    // The prolog is asked for on each call, so a derived page can replace it without touching the
    // tree.
    return GetPrologText() + FHTMLNode->GetXMLText();
}

QString TppXHTMLPage::GetPrologText() const
{
    return TppXHTMLTemplateMarkups::XMLVersion() + TppXHTMLTemplateMarkups::DoctypeTransitional();
}

QString TppXHTMLPage::GetNamespace() const
{
    return QStringLiteral("http://www.w3.org/1999/xhtml");
}

QString TppXHTMLPage::GetXMLLang() const
{
    return QStringLiteral("en-us");
}

QString TppXHTMLPage::GetLang() const
{
    return QStringLiteral("en-us");
}
