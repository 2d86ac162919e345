/*
 * Builds CSS text from ordered lists of name and value pairs. A style writes its list inline, as a
 * one-line rule or as a rule of several lines, and the sheet strings together the rules of its
 * styles in stored order. Order matters: in CSS a later declaration overrides an earlier one, and
 * the sheet compares anonymous styles by their inline text, so equal declarations in another order
 * count as a different style.
 */
#include "report/export/ppXHTMLStyles.h"

#include "report/export/ppXHTMLPage.h"
#include "report/export/ppXMLNode.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kNewLine = QStringLiteral("\r\n");

} // namespace

QString TppXHTMLCSSStyle::GetAttribute(const QString& aName) const
{
    for (const auto& [name, value] : FAttributes)
        if (name == aName)
            return value;
    return QString();
}

void TppXHTMLCSSStyle::SetAttribute(const QString& aName, const QString& aValue)
{
    if (aValue.isEmpty()) {
        RemoveAttribute(aName);
        return;
    }
    for (auto& [name, value] : FAttributes)
        if (name == aName) {
            value = aValue;
            return;
        }
    FAttributes.emplace_back(aName, aValue);
}

void TppXHTMLCSSStyle::RemoveAttribute(const QString& aName)
{
    std::erase_if(FAttributes, [&](const auto& aEntry) { return aEntry.first == aName; });
}

// A name held by both styles then stands twice, and browsers apply the later entry, so the added
// style wins. GetAttribute and SetAttribute stop at the first entry, while RemoveAttribute drops
// both.
void TppXHTMLCSSStyle::CombineStyle(const TppXHTMLCSSStyle& aStyle)
{
    FAttributes.insert(FAttributes.end(), aStyle.FAttributes.begin(), aStyle.FAttributes.end());
}

void TppXHTMLCSSStyle::SetAbsoluteBox(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight)
{
    SetAttribute(QStringLiteral("position"), QStringLiteral("absolute"));
    SetAttribute(QStringLiteral("left"), Pixels(aLeft));
    SetAttribute(QStringLiteral("top"), Pixels(aTop));
    SetAttribute(QStringLiteral("width"), Pixels(aWidth));
    SetAttribute(QStringLiteral("height"), Pixels(aHeight));
}

QString TppXHTMLCSSStyle::Pixels(int32_t aValue)
{
    return QString::number(aValue) + QStringLiteral("px");
}

QString TppXHTMLCSSStyle::GetInlineText() const
{
    QStringList declarations;
    for (const auto& [name, value] : FAttributes)
        declarations << name + QStringLiteral(": ") + value + u';';
    return declarations.join(u' ');
}

QString TppXHTMLCSSStyle::GetEmbeddedText() const
{
    return u'.' + FName + QStringLiteral(" {") + GetInlineText() + u'}' + kNewLine;
}

QString TppXHTMLCSSStyle::GetFileText() const
{
    QString text = u'.' + FName + QStringLiteral(" {") + kNewLine;
    for (const auto& [name, value] : FAttributes)
        text += QStringLiteral("  ") + name + QStringLiteral(": ") + value + u';' + kNewLine;
    return text + u'}' + kNewLine;
}

// A named style replaces its namesake and moves to the end. An anonymous one is compared with the
// stored styles, named ones included, and takes the name of the first match; otherwise it gets a
// fresh name before it is stored.
QString TppXHTMLCSSSheet::AddStyle(std::unique_ptr<TppXHTMLCSSStyle> aStyle)
{
    if (!aStyle->GetName().isEmpty()) {
        RemoveStyle(aStyle->GetName());
    } else {
        const QString text = aStyle->GetInlineText();
        for (const auto& style : FStyles)
            if (style->GetInlineText() == text)
                return style->GetName();
        aStyle->SetName(NextStyleName());
    }
    FStyles.push_back(std::move(aStyle));
    return FStyles.back()->GetName();
}

void TppXHTMLCSSSheet::RemoveStyle(const QString& aName)
{
    std::erase_if(FStyles, [&](const auto& aStyle) { return aStyle->GetName() == aName; });
}

bool TppXHTMLCSSSheet::HasStyle(const QString& aName) const
{
    return std::any_of(FStyles.begin(), FStyles.end(),
                       [&](const auto& aStyle) { return aStyle->GetName() == aName; });
}

// Padded to four digits: style0000, style0001 and, after style9999, style10000. The counter only
// moves forward, and the loop passes over names already in the sheet.
QString TppXHTMLCSSSheet::NextStyleName()
{
    QString name;
    do
        name = QStringLiteral("style%1").arg(FNextNumber++, 4, 10, QChar(u'0'));
    while (HasStyle(name));
    return name;
}

QString TppXHTMLCSSSheet::GetEmbeddedText() const
{
    QString text;
    for (const auto& style : FStyles)
        text += style->GetEmbeddedText();
    return text;
}

QString TppXHTMLCSSSheet::GetFileText() const
{
    QStringList rules;
    for (const auto& style : FStyles)
        rules << style->GetFileText();
    // Each rule already ends its last line, so the joining line end leaves one blank line between
    // rules.
    return rules.join(kNewLine);
}

std::unique_ptr<TppXMLElementNode> TppXHTMLCSSSheet::CreateStyleElement() const
{
    auto element = std::make_unique<TppXMLElementNode>(QStringLiteral("style"));
    // The document type requires the sheet's type. Browsers read the rules
    // as raw text, where an entity would stay as written: quotes are left as
    // they are, and the markup characters font names may carry are CSS
    // escapes already; "&" and "<" are escaped only should a rule hold one.
    element->AddAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
    // The ampersand goes first: in the other order, the one that begins the entity for the
    // less-than sign would itself be escaped.
    element->AddTextNode(TppHTMLStringEncoding::ValidXMLText(GetEmbeddedText())
                             .replace(u'&', QLatin1String("&amp;"))
                             .replace(u'<', QLatin1String("&lt;")));
    return element;
}
