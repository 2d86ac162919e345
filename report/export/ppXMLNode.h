#pragma once
// A small in-memory XML tree that only writes: the spreadsheet package and
// the web pages build their documents as element and text nodes and ask the
// root for its text once, when the document is saved. A document is one
// line; each element follows the previous tag after two blanks per level.
//
// Text nodes are written as stored, so callers escape texts (Encode) before
// they put them in; attribute values are escaped as they are written.
//
// The nodes are a light tree of their own rather than report components:
// nothing names, streams or scripts them.

#include <QString>
#include <QVarLengthArray>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TppXMLElementNode;

class TppXMLNode {
public:
    TppXMLNode() = default;
    virtual ~TppXMLNode();
    TppXMLNode(const TppXMLNode&) = delete;
    TppXMLNode& operator=(const TppXMLNode&) = delete;

    TppXMLElementNode* GetParentNode() const { return FParent; }
    // The number of ancestors: 0 for a root.
    int32_t GetLevel() const;
    int32_t GetIndentation() const { return GetLevel() * 2; }
    QString GetIndentString() const { return QString(GetIndentation(), u' '); }
    // Built afresh on every call, in one pass into one buffer.
    QString GetXMLText() const;
    // Appends the node's text as if it stood at aLevel.
    virtual void AppendXMLText(QString& aText, int32_t aLevel) const = 0;

    int32_t GetChildNodeCount() const { return static_cast<int32_t>(FChildren.size()); }
    TppXMLNode* GetChildNodes(int32_t aIndex) const { return FChildren[static_cast<size_t>(aIndex)].get(); }
    // Depth-first pre-order: the first child, else the next sibling, else
    // the next sibling of the nearest ancestor that has one; null at the end.
    TppXMLNode* GetNext() const;
    TppXMLNode* GetNextSibling() const;
    virtual bool IsTextNode() const { return false; }

protected:
    friend class TppXMLElementNode;
    TppXMLElementNode* FParent = nullptr;
    std::vector<std::unique_ptr<TppXMLNode>> FChildren;
};

class TppXMLTextNode : public TppXMLNode {
public:
    explicit TppXMLTextNode(const QString& aText = QString()) : FText(aText) {}

    const QString& GetText() const { return FText; }
    void SetText(const QString& aValue) { FText = aValue; }
    // The text exactly as stored.
    void AppendXMLText(QString& aText, int32_t aLevel) const override;
    bool IsTextNode() const override { return true; }

private:
    QString FText;
};

class TppXMLElementNode : public TppXMLNode {
public:
    explicit TppXMLElementNode(const QString& aElementName = QString()) : FElementName(aElementName) {}

    const QString& GetElementName() const { return FElementName; }
    void SetElementName(const QString& aValue) { FElementName = aValue; }

    TppXMLElementNode* AddChildNode(const QString& aName);
    // A child element at aIndex of the child list.
    TppXMLElementNode* InsertChildNode(int32_t aIndex, const QString& aName);
    TppXMLTextNode* AddTextNode(const QString& aText);
    // Takes a node built apart (with its subtree) as the last child.
    TppXMLNode* AdoptChildNode(std::unique_ptr<TppXMLNode> aNode);
    // Frees the child (and its children) and takes it out of the list.
    void RemoveChildNode(TppXMLNode* aChild);
    int32_t IndexOfChildNode(const TppXMLNode* aChild) const;

    // Attributes keep their order; names compare without regard to case and
    // Add does not look for an existing name. The entry's index.
    int32_t AddAttribute(const QString& aName, const QString& aValue);
    int32_t GetAttributesCount() const { return static_cast<int32_t>(FAttributes.size()); }
    bool HasAttribute(const QString& aName) const { return FindAttribute(aName) >= 0; }
    // Empty when there is none.
    QString GetAttributeValues(const QString& aName) const;
    // Replaces the first entry's value or appends one; an empty value
    // deletes the entry.
    void SetAttributeValues(const QString& aName, const QString& aValue);
    QString GetAttributeNames(int32_t aIndex) const { return FAttributes.at(size_t(aIndex)).first; }
    // The whole "name=value" entry.
    QString GetAttributes(int32_t aIndex) const;
    // Split at the first "=".
    void SetAttributes(int32_t aIndex, const QString& aEntry);
    void DeleteAttribute(int32_t aIndex);
    void RemoveAttribute(const QString& aName);

    // From this node on, in pre-order past its own subtree: the first element
    // of that name (case-sensitive); null when none.
    TppXMLElementNode* FindElementNode(const QString& aName) const;
    // A "."-separated path, each name found from the element found before;
    // an empty last piece is dropped.
    TppXMLElementNode* FindElementNodeForPath(const QString& aPath) const;

    // One attribute as an element's text holds it, after a blank.
    static void AppendAttribute(QString& aText, QStringView aName, QStringView aValue);
    QString GetOpenTag() const;
    QString GetCloseTag() const;
    QString GetAttributesText() const;
    QString GetChildNodesText() const;
    void AppendXMLText(QString& aText, int32_t aLevel) const override;

private:
    int32_t FindAttribute(const QString& aName) const;
    void AppendAttributesText(QString& aText) const;
    template <class TNode> TNode* Adopt(int32_t aIndex, std::unique_ptr<TNode> aNode);

    QString FElementName;
    std::vector<std::pair<QString, QString>> FAttributes;
};

// Writes elements straight into a text, in the layout a tree of nodes
// gives them, for many small documents that need no tree: a report's
// thousands of shapes.
class TppXMLTextWriter {
public:
    // Elements opened first stand at aLevel.
    TppXMLTextWriter(QString& aText, int32_t aLevel) : FText(aText), FLevel(aLevel) {}

    // Opens an element inside the open one; the names are kept as views.
    TppXMLTextWriter& Open(QStringView aName);
    // Of the element just opened, before anything inside it.
    TppXMLTextWriter& Attribute(QStringView aName, QStringView aValue);
    // An element holding only the text, written as stored.
    TppXMLTextWriter& Text(QStringView aName, QStringView aText);
    TppXMLTextWriter& Close();
    TppXMLTextWriter& Empty(QStringView aName) { return Open(aName).Close(); }

private:
    struct TOpen {
        QStringView Name;
        bool HasChildren = false;
    };
    QString& FText;
    int32_t FLevel;
    // A shape's elements nest a few deep: their stack needs no allocation.
    QVarLengthArray<TOpen, 16> FOpen;
};

// Markup characters and tag builders offered to the writers.
class TppXMLMarkups {
public:
    static QChar TagStart() { return u'<'; }
    static QChar TagEnd() { return u'>'; }
    static QChar CloseTag() { return u'/'; }
    static QChar TagEqual() { return u'='; }
    static QChar Quote() { return u'"'; }
    static QChar SingleQuote() { return u'\''; }
    static QChar Space() { return u' '; }
    static QChar LineFeed() { return QChar(10); }
    static QChar CarriageReturn() { return QChar(13); }
    static QString NewLine() { return QStringLiteral("\r\n"); }
    static QString WhiteSpace() { return QStringLiteral(" \n\r"); }
    static QString ReservedSpace() { return QStringLiteral("<>\"'=/"); }
    static QString InvalidNameChars() { return ReservedSpace(); }
    static QString BuildOpenTag(const QString& aName) { return u'<' + aName + u'>'; }
    static QString BuildCloseTag(const QString& aName) { return QStringLiteral("</") + aName + u'>'; }
    // The value alone for an empty name.
    static QString BuildTaggedValue(const QString& aName, const QString& aValue);
    static QString XMLVersion() { return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"); }
};

class TppXMlTextEncoding {
public:
    // The five characters XML reserves become entities; nothing else changes.
    static QString Encode(const QString& aText);
};
