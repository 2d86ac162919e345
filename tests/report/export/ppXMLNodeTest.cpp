// The write-only XML tree: the one-line layout with two blanks a level,
// empty elements, inline text, the attribute quote, attribute lookups,
// escaping, and the pre-order search that runs past a node's own subtree.

#include "report/export/ppXMLNode.h"

#include <gtest/gtest.h>

TEST(ppXMLNode, LayoutOfElementsTextsAndAttributes)
{
    TppXMLElementNode root(QStringLiteral("root"));
    // An element with neither children nor text closes itself, and the root level has no blanks in
    // front.
    EXPECT_EQ(TppXMLElementNode(QStringLiteral("diagonal")).GetXMLText(), QStringLiteral("<diagonal />"));
    TppXMLElementNode* child = root.AddChildNode(QStringLiteral("a"));
    TppXMLElementNode* leaf = child->AddChildNode(QStringLiteral("b"));
    leaf->AddAttribute(QStringLiteral("x"), QStringLiteral("1"));
    // An attribute added with an empty value is kept and written as empty=""; setting an existing
    // one to empty removes it instead, as the attribute list test shows.
    leaf->AddAttribute(QStringLiteral("empty"), QString());
    TppXMLElementNode* text = child->AddChildNode(QStringLiteral("t"));
    text->AddTextNode(QStringLiteral("line\nbreak"));
    // b is two levels below the root, so 2 * 2 = 4 blanks.
    EXPECT_EQ(leaf->GetIndentation(), 4);
    EXPECT_EQ(leaf->GetXMLText(), QStringLiteral("    <b x=\"1\" empty=\"\" />"));
    EXPECT_EQ(text->GetXMLText(), QStringLiteral("    <t>line\nbreak</t>"));
    // Blanks go in front of a child element and of a close tag that follows child elements, with
    // no line breaks between. Around a text nothing is added, since blanks there would become part
    // of the value.
    EXPECT_EQ(root.GetXMLText(),
              QStringLiteral("<root>  <a>    <b x=\"1\" empty=\"\" />    <t>line\nbreak</t>  </a></root>"));
    // Mixed children are each written in turn, the close tag indented.
    child->AddTextNode(QStringLiteral("tail"));
    EXPECT_EQ(child->GetXMLText(),
              QStringLiteral("  <a>    <b x=\"1\" empty=\"\" />    <t>line\nbreak</t>tail  </a>"));
    EXPECT_EQ(child->GetOpenTag(), QStringLiteral("<a>"));
    EXPECT_EQ(child->GetCloseTag(), QStringLiteral("</a>"));
}

// A value holding a double quote goes in apostrophes; what would end or
// break a value is written as a reference, so every value reads back as it
// was given.
TEST(ppXMLNode, AttributeValuesAreQuotedAndEscapedAsWritten)
{
    struct TCase {
        const char16_t* Value;
        const char16_t* Written;
    };
    // Apostrophes are escaped where they also enclose the value, as in the third case. > may stand
    // in a value and stays. Tab, line feed and carriage return become references because an XML
    // reader turns the bare characters into blanks.
    const TCase cases[] = {
        {u"plain", u" v=\"plain\""},
        {u"say \"hi\"", u" v='say \"hi\"'"},
        {u"it's \"x\"", u" v='it&apos;s \"x\"'"},
        {u"a&b<c>d", u" v=\"a&amp;b&lt;c>d\""},
        {u"tab\there\nline\r", u" v=\"tab&#9;here&#10;line&#13;\""},
    };
    for (const TCase& item : cases) {
        TppXMLElementNode node(QStringLiteral("e"));
        node.AddAttribute(QStringLiteral("v"), QString::fromUtf16(item.Value));
        EXPECT_EQ(node.GetAttributesText(), QString::fromUtf16(item.Written))
            << QString::fromUtf16(item.Value).toStdString();
    }
}

TEST(ppXMLNode, AttributeListOperations)
{
    TppXMLElementNode node(QStringLiteral("e"));
    EXPECT_EQ(node.GetAttributesCount(), 0);
    EXPECT_FALSE(node.HasAttribute(QStringLiteral("a")));
    EXPECT_EQ(node.AddAttribute(QStringLiteral("Name"), QStringLiteral("1")), 0);
    EXPECT_EQ(node.AddAttribute(QStringLiteral("other"), QStringLiteral("x=y")), 1);
    EXPECT_EQ(node.GetAttributeValues(QStringLiteral("NAME")), QStringLiteral("1"))
        << "names compare without case";
    EXPECT_EQ(node.GetAttributeValues(QStringLiteral("absent")), QString());
    // An attribute is read back as one name=value text, so the value's own = must not be taken for
    // the separator.
    EXPECT_EQ(node.GetAttributes(1), QStringLiteral("other=x=y"));
    node.SetAttributes(1, QStringLiteral("other=a=b"));
    EXPECT_EQ(node.GetAttributeNames(1), QStringLiteral("other"));
    EXPECT_EQ(node.GetAttributeValues(QStringLiteral("other")), QStringLiteral("a=b"))
        << "split at the first =";
    // The name is found without regard to case and keeps its place and its first spelling, Name; a
    // name not in the list is appended.
    node.SetAttributeValues(QStringLiteral("name"), QStringLiteral("2"));
    node.SetAttributeValues(QStringLiteral("new"), QStringLiteral("3"));
    EXPECT_EQ(node.GetAttributesText(), QStringLiteral(" Name=\"2\" other=\"a=b\" new=\"3\""));
    // An empty value deletes the attribute, and removing a name that is not there changes nothing.
    node.SetAttributeValues(QStringLiteral("NAME"), QString());
    node.RemoveAttribute(QStringLiteral("new"));
    node.RemoveAttribute(QStringLiteral("missing"));
    EXPECT_EQ(node.GetAttributesText(), QStringLiteral(" other=\"a=b\""));
    node.DeleteAttribute(0);
    EXPECT_EQ(node.GetAttributesCount(), 0);
}

TEST(ppXMLNode, EncodeMapsExactlyFiveCharacters)
{
    EXPECT_EQ(TppXMlTextEncoding::Encode(QStringLiteral("plain text\t\x01")),
              QStringLiteral("plain text\t\x01"));
    EXPECT_EQ(TppXMlTextEncoding::Encode(QStringLiteral("&")), QStringLiteral("&amp;"));
    // The & that starts each reference is not encoded a second time, so & has to be replaced first
    // or everything in one pass.
    EXPECT_EQ(TppXMlTextEncoding::Encode(QStringLiteral("\"'<>&")),
              QStringLiteral("&quot;&apos;&lt;&gt;&amp;"));
}

TEST(ppXMLNode, FindElementWalksOnPastItsSubtreeAndPathsDropAnEmptyLastPiece)
{
    TppXMLElementNode root(QStringLiteral("root"));
    TppXMLElementNode* first = root.AddChildNode(QStringLiteral("first"));
    TppXMLElementNode* inner = first->AddChildNode(QStringLiteral("inner"));
    TppXMLElementNode* second = root.AddChildNode(QStringLiteral("second"));
    TppXMLElementNode* deep =
        second->AddChildNode(QStringLiteral("inner"))->AddChildNode(QStringLiteral("deep"));
    EXPECT_EQ(first->FindElementNode(QStringLiteral("first")), first) << "the node itself first";
    // second lies outside inner's subtree; the search goes on in document order from the starting
    // node, so a caller who wants a descendant must check where the result lies.
    EXPECT_EQ(inner->FindElementNode(QStringLiteral("second")), second) << "past its own subtree";
    EXPECT_EQ(root.FindElementNode(QStringLiteral("Second")), nullptr) << "names are case-sensitive";
    // A path starts at the root's children and is split at the dots. The final dot leaves an empty
    // last piece, which is ignored, so deep is found.
    EXPECT_EQ(root.FindElementNodeForPath(QStringLiteral("second.inner.deep.")), deep);
    EXPECT_EQ(root.FindElementNodeForPath(QStringLiteral("first.inner")), inner);
    EXPECT_EQ(root.FindElementNodeForPath(QStringLiteral("first.missing")), nullptr);
    EXPECT_EQ(root.FindElementNodeForPath(QString()), nullptr);
    // Freeing a child takes its subtree out of the document.
    root.RemoveChildNode(first);
    // first and inner point to freed nodes from here on; second and deep are still valid.
    EXPECT_EQ(root.GetChildNodeCount(), 1);
    EXPECT_EQ(root.FindElementNode(QStringLiteral("first")), nullptr);
}

TEST(ppXMLNode, Markups)
{
    EXPECT_EQ(TppXMLMarkups::BuildTaggedValue(QStringLiteral("b"), QStringLiteral("x")),
              QStringLiteral("<b>x</b>"));
    // Without a tag name the value is returned bare rather than inside empty brackets.
    EXPECT_EQ(TppXMLMarkups::BuildTaggedValue(QString(), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(TppXMLMarkups::XMLVersion(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ(TppXMLMarkups::ReservedSpace(), QStringLiteral("<>\"'=/"));
}
