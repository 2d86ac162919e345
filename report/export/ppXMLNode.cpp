/*
 * Holds an XML tree in memory and renders it as text, and also provides a writer that puts
 * elements into a string without building nodes. An element owns its children, and each child
 * points back to its parent; levels, siblings and the document-order walk all rest on that link.
 * Searches by name follow the walk, and a dotted path chains several searches. Rendering is
 * recursive and appends to one shared string, with the level growing by one per depth. The tree
 * and the writer share the same attribute escaping and indentation.
 */
#include "report/export/ppXMLNode.h"

#include <QStringList>

#include <algorithm>

// ------------------------------------------------------------------- node

TppXMLNode::~TppXMLNode() = default;

// Counts the ancestors, so a node without a parent is at level 0.
int32_t TppXMLNode::GetLevel() const
{
    int32_t level = 0;
    for (const TppXMLNode* node = FParent; node; node = node->FParent)
        ++level;
    return level;
}

QString TppXMLNode::GetXMLText() const
{
    QString text;
    // Starting at the node's own level gives a subtree the same indentation it has within the
    // whole document.
    AppendXMLText(text, GetLevel());
    return text;
}

TppXMLNode* TppXMLNode::GetNextSibling() const
{
    if (!FParent)
        return nullptr;
    // The position is looked up among the parent's children each time, so the cost grows with
    // their number.
    const int32_t index = FParent->IndexOfChildNode(this);
    return index + 1 < FParent->GetChildNodeCount() ? FParent->GetChildNodes(index + 1) : nullptr;
}

// Steps through the tree in document order: first child, else next sibling, else the next sibling
// of the nearest ancestor that has one. For a root with children a and c, where a holds b, the
// order is root, a, b, c, and then null.
TppXMLNode* TppXMLNode::GetNext() const
{
    if (!FChildren.empty())
        return FChildren.front().get();
    for (const TppXMLNode* node = this; node; node = node->FParent)
        if (TppXMLNode* sibling = node->GetNextSibling())
            return sibling;
    return nullptr;
}

// ------------------------------------------------------------------- text

void TppXMLTextNode::AppendXMLText(QString& aText, int32_t) const
{
    aText += FText;
}

// ---------------------------------------------------------------- element

namespace {

void AppendIndent(QString& aText, int32_t aLevel)
{
    // Two blanks per level and no line break: level 3 adds six blanks.
    if (aLevel > 0)
        aText.resize(aText.size() + 2 * qsizetype(aLevel), u' ');
}

} // namespace

// Takes ownership, sets the parent link and returns the node in its own type. The plain pointer is
// read before the move, which empties aNode. An index out of range is clamped: with three
// children, 10 appends and -1 inserts at the front.
template <class TNode> TNode* TppXMLElementNode::Adopt(int32_t aIndex, std::unique_ptr<TNode> aNode)
{
    TNode* node = aNode.get();
    node->FParent = this;
    FChildren.insert(FChildren.begin() + std::clamp<int32_t>(aIndex, 0, GetChildNodeCount()),
                     std::move(aNode));
    return node;
}

TppXMLElementNode* TppXMLElementNode::AddChildNode(const QString& aName)
{
    return InsertChildNode(GetChildNodeCount(), aName);
}

TppXMLElementNode* TppXMLElementNode::InsertChildNode(int32_t aIndex, const QString& aName)
{
    return Adopt(aIndex, std::make_unique<TppXMLElementNode>(aName));
}

TppXMLTextNode* TppXMLElementNode::AddTextNode(const QString& aText)
{
    return Adopt(GetChildNodeCount(), std::make_unique<TppXMLTextNode>(aText));
}

// The node must not be null, since Adopt sets its parent link without a check.
TppXMLNode* TppXMLElementNode::AdoptChildNode(std::unique_ptr<TppXMLNode> aNode)
{
    return Adopt(GetChildNodeCount(), std::move(aNode));
}

int32_t TppXMLElementNode::IndexOfChildNode(const TppXMLNode* aChild) const
{
    const auto found =
        std::find_if(FChildren.begin(), FChildren.end(),
                     [aChild](const std::unique_ptr<TppXMLNode>& aNode) { return aNode.get() == aChild; });
    return found == FChildren.end() ? -1 : static_cast<int32_t>(found - FChildren.begin());
}

// Erasing the entry destroys the child with its whole subtree, so pointers into it are invalid
// afterwards. A node that is not a child of this element is ignored.
void TppXMLElementNode::RemoveChildNode(TppXMLNode* aChild)
{
    const int32_t index = IndexOfChildNode(aChild);
    if (index >= 0)
        FChildren.erase(FChildren.begin() + index);
}

// Attribute names match without regard to case, unlike element names, and the first match wins.
int32_t TppXMLElementNode::FindAttribute(const QString& aName) const
{
    for (size_t i = 0; i < FAttributes.size(); ++i)
        if (FAttributes[i].first.compare(aName, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TppXMLElementNode::AddAttribute(const QString& aName, const QString& aValue)
{
    // There is no check for an existing name. A second attribute of the same name would stay
    // hidden from lookups by name, which stop at the first.
    FAttributes.emplace_back(aName, aValue);
    return GetAttributesCount() - 1;
}

QString TppXMLElementNode::GetAttributeValues(const QString& aName) const
{
    const int32_t index = FindAttribute(aName);
    // A missing attribute gives an empty string, so callers who must tell it from an empty value
    // need FindAttribute.
    return index >= 0 ? FAttributes[size_t(index)].second : QString();
}

void TppXMLElementNode::SetAttributeValues(const QString& aName, const QString& aValue)
{
    const int32_t index = FindAttribute(aName);
    // Setting an empty value removes the attribute. An existing one keeps its place and the
    // spelling of its name.
    if (aValue.isEmpty()) {
        if (index >= 0)
            DeleteAttribute(index);
    } else if (index >= 0)
        FAttributes[size_t(index)].second = aValue;
    else
        AddAttribute(aName, aValue);
}

QString TppXMLElementNode::GetAttributes(int32_t aIndex) const
{
    // The at() call throws std::out_of_range for a bad index; a negative one turns into a huge
    // size_t and is caught as well.
    const auto& [name, value] = FAttributes.at(size_t(aIndex));
    return name + u'=' + value;
}

void TppXMLElementNode::SetAttributes(int32_t aIndex, const QString& aEntry)
{
    // Only the first equals sign separates: a=b=c gives the name a and the value b=c. An entry
    // without one becomes a name with an empty value.
    const qsizetype equal = aEntry.indexOf(u'=');
    FAttributes.at(size_t(aIndex)) =
        equal < 0 ? std::pair(aEntry, QString()) : std::pair(aEntry.left(equal), aEntry.mid(equal + 1));
}

void TppXMLElementNode::DeleteAttribute(int32_t aIndex)
{
    if (aIndex >= 0 && aIndex < GetAttributesCount())
        FAttributes.erase(FAttributes.begin() + aIndex);
}

void TppXMLElementNode::RemoveAttribute(const QString& aName)
{
    // An unknown name arrives as -1, which DeleteAttribute ignores.
    DeleteAttribute(FindAttribute(aName));
}

TppXMLElementNode* TppXMLElementNode::FindElementNode(const QString& aName) const
{
    // The walk begins with this element, so the result can be the element itself.
    for (const TppXMLNode* node = this; node; node = node->GetNext())
        if (auto* element = dynamic_cast<const TppXMLElementNode*>(node);
            element && element->FElementName == aName)
            return const_cast<TppXMLElementNode*>(element);
    return nullptr;
}

TppXMLElementNode* TppXMLElementNode::FindElementNodeForPath(const QString& aPath) const
{
    QStringList names = aPath.split(u'.');
    // One trailing dot is tolerated. An empty path splits into a single empty name, which is
    // dropped here and leads to null.
    if (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    if (names.isEmpty())
        return nullptr;
    const TppXMLElementNode* element = this;
    // Each search starts at the element found before, itself included. A path may therefore begin
    // with this element's own name, and its steps need not be direct children.
    for (const QString& name : names)
        if (!(element = element->FindElementNode(name)))
            return nullptr;
    return const_cast<TppXMLElementNode*>(element);
}

// A value in double quotes, or in apostrophes when it holds a double quote.
// The characters that would end or break the value are written as
// references, and so are the line breaks and tabs a reader would turn into
// blanks.
void TppXMLElementNode::AppendAttribute(QString& aText, QStringView aName, QStringView aValue)
{
    // A value holding both kinds of quotes is put in apostrophes: its double quotes stay as they
    // are and its apostrophes become references.
    const QChar quote = aValue.contains(u'"') ? u'\'' : u'"';
    aText += u' ';
    aText += aName;
    aText += u'=';
    aText += quote;
    for (const QChar c : aValue)
        switch (c.unicode()) {
        case u'&':
            aText += QLatin1String("&amp;");
            break;
        case u'<':
            aText += QLatin1String("&lt;");
            break;
        case u'\t':
            aText += QLatin1String("&#9;");
            break;
        case u'\n':
            aText += QLatin1String("&#10;");
            break;
        case u'\r':
            aText += QLatin1String("&#13;");
            break;
        default:
            if (c == quote)
                aText += quote == u'"' ? QLatin1String("&quot;") : QLatin1String("&apos;");
            else
                aText += c;
        }
    aText += quote;
}

void TppXMLElementNode::AppendAttributesText(QString& aText) const
{
    for (const auto& [name, value] : FAttributes)
        AppendAttribute(aText, name, value);
}

QString TppXMLElementNode::GetAttributesText() const
{
    QString text;
    AppendAttributesText(text);
    return text;
}

QString TppXMLElementNode::GetOpenTag() const
{
    return u'<' + FElementName + GetAttributesText() + u'>';
}

QString TppXMLElementNode::GetCloseTag() const
{
    return TppXMLMarkups::BuildCloseTag(FElementName);
}

QString TppXMLElementNode::GetChildNodesText() const
{
    QString text;
    const int32_t level = GetLevel() + 1;
    for (const auto& child : FChildren)
        child->AppendXMLText(text, level);
    return text;
}

void TppXMLElementNode::AppendXMLText(QString& aText, int32_t aLevel) const
{
    AppendIndent(aText, aLevel);
    aText += u'<';
    aText += FElementName;
    AppendAttributesText(aText);
    // An element without children is written in the short form and needs no close tag.
    if (FChildren.empty()) {
        aText += QLatin1String(" />");
        return;
    }
    aText += u'>';
    // A lone text child gets no blanks before the close tag, as they would become part of the
    // element's text.
    const bool inlineText =
        FChildren.size() == 1 && dynamic_cast<const TppXMLTextNode*>(FChildren.front().get());
    for (const auto& child : FChildren)
        child->AppendXMLText(aText, aLevel + 1);
    if (!inlineText)
        AppendIndent(aText, aLevel);
    aText += QLatin1String("</");
    aText += FElementName;
    aText += u'>';
}

// ----------------------------------------------------------------- writer

TppXMLTextWriter& TppXMLTextWriter::Open(QStringView aName)
{
    // The start tag of the enclosing element stays unfinished until its first child arrives, which
    // is what lets Attribute add to it after Open. Attributes therefore have to come before any
    // child.
    if (!FOpen.empty() && !FOpen.back().HasChildren) {
        FText += u'>';
        FOpen.back().HasChildren = true;
    }
    AppendIndent(FText, FLevel + static_cast<int32_t>(FOpen.size()));
    FText += u'<';
    FText += aName;
    FOpen.push_back({aName});
    return *this;
}

TppXMLTextWriter& TppXMLTextWriter::Attribute(QStringView aName, QStringView aValue)
{
    TppXMLElementNode::AppendAttribute(FText, aName, aValue);
    return *this;
}

TppXMLTextWriter& TppXMLTextWriter::Text(QStringView aName, QStringView aText)
{
    Open(aName);
    // The element is finished within this call, so it leaves the list of open ones at once; Open
    // was needed for the parent's tag and the indentation. The text is added unchanged and has to
    // be encoded beforehand.
    FOpen.pop_back();
    FText += u'>';
    FText += aText;
    FText += QLatin1String("</");
    FText += aName;
    FText += u'>';
    return *this;
}

TppXMLTextWriter& TppXMLTextWriter::Close()
{
    // Needs an open element, as back() on an empty list is undefined. The entry is copied because
    // pop_back would invalidate a reference to it.
    const TOpen element = FOpen.back();
    FOpen.pop_back();
    if (!element.HasChildren) {
        FText += QLatin1String(" />");
        return *this;
    }
    // With the element already taken off the list, the count matches the one Open used, so both
    // tags get the same indentation.
    AppendIndent(FText, FLevel + static_cast<int32_t>(FOpen.size()));
    FText += QLatin1String("</");
    FText += element.Name;
    FText += u'>';
    return *this;
}

// ---------------------------------------------------------------- markups

QString TppXMLMarkups::BuildTaggedValue(const QString& aName, const QString& aValue)
{
    // An empty name gives the bare value without tags.
    return aName.isEmpty() ? aValue : BuildOpenTag(aName) + aValue + BuildCloseTag(aName);
}

QString TppXMlTextEncoding::Encode(const QString& aText)
{
    const auto reserved = [](QChar c) {
        return c == u'"' || c == u'&' || c == u'\'' || c == u'<' || c == u'>';
    };
    // Text without reserved characters is returned as it is, without building a new string.
    if (std::none_of(aText.begin(), aText.end(), reserved))
        return aText;
    QString result;
    result.reserve(aText.size() + 16);
    // One pass over the source, so the ampersands it inserts are not encoded again. Text that was
    // encoded before would be encoded a second time.
    for (const QChar c : aText)
        switch (c.unicode()) {
        case u'"':
            result += QLatin1String("&quot;");
            break;
        case u'&':
            result += QLatin1String("&amp;");
            break;
        case u'\'':
            result += QLatin1String("&apos;");
            break;
        case u'<':
            result += QLatin1String("&lt;");
            break;
        case u'>':
            result += QLatin1String("&gt;");
            break;
        default:
            result += c;
        }
    return result;
}
