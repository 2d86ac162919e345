// The XML scanner under the packet reader: the elements it reports, the
// values it decodes in both encodings, and the documents it must refuse.

#include "platform/data/XmlScanner.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Qt::StringLiterals;

// The scanner's reports as text: "<A x=1 y=2>", "</A>", and "." at the end.
std::string Events(std::string_view document)
{
    TXmlScanner scanner(document, true);
    std::string events;
    for (;;) {
        switch (scanner.Next()) {
        case TXmlScanner::xtStartElement:
            events += "<" + std::string(scanner.Name());
            for (const TXmlScanner::TAttribute& attribute : scanner.Attributes())
                events += " " + std::string(attribute.Name) + "=" + scanner.View(attribute).toString().toStdString();
            events += ">";
            break;
        case TXmlScanner::xtEndElement:
            events += "</" + std::string(scanner.Name()) + ">";
            break;
        case TXmlScanner::xtEndOfDocument:
            return events + ".";
        }
    }
}

TEST(XmlScanner, ReportsElementsAndPassesOverTheRest)
{
    EXPECT_EQ(Events("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- c --><A x=\"1\" y='2'>text &amp; more"
                     "<B/><?pi data?><![CDATA[<X>&bogus;]]><C\r\n></C ></A><!-- end -->\n"),
              "<A x=1 y=2><B></B><C></C></A>.");
}

TEST(XmlScanner, DecodesValuesInBothEncodings)
{
    struct TCase {
        std::string Raw;
        bool Utf8;
        QString Text;
    };
    const std::vector<TCase> cases = {
        {"plain", true, u"plain"_s},
        {"", true, u""_s},
        {"a&amp;b &lt;&gt;&quot;&apos;", true, u"a&b <>\"'"_s},
        {"&#233;&#xE9;&#x1F600;", true, u"éé😀"_s},
        {"a\tb\nc\r\nd\re", true, u"a b c d e"_s},
        {"&#13;&#10;&#9;", true, u"\r\n\t"_s},
        {"a\xC3\xA7\xC3\xA3o \xE2\x82\xAC", true, u"ação €"_s},
        {"a\xE7\xE3o \x80\x81", false, u"ação €\u0081"_s},
        {"\xE7&amp;\r\n\xE3", false, u"ç& ã"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Raw);
        const std::string document = "<A v=\"" + c.Raw + "\"/>";
        TXmlScanner scanner(document, c.Utf8);
        ASSERT_EQ(scanner.Next(), TXmlScanner::xtStartElement);
        const TXmlScanner::TAttribute& attribute = scanner.Attributes().front();
        EXPECT_EQ(scanner.View(attribute), c.Text);
        EXPECT_EQ(scanner.Text(attribute), c.Text);
    }
}

TEST(XmlScanner, RefusesDocumentsThatAreNotWellFormed)
{
    std::string manyAttributes = "<A";
    for (int i = 0; i < 20; ++i)
        manyAttributes += " a" + std::to_string(i) + "=\"\"";
    const std::string repeatedAmongMany = manyAttributes + " a7=\"\"/>";
    struct TCase {
        std::string Document;
        bool Utf8 = true;
    };
    const std::vector<TCase> cases = {
        {""},
        {"<"},
        {"<A>"},
        {"<A></B>"},
        {"</A>"},
        {"<A/><B/>"},
        {"text<A/>"},
        {"<A/>text"},
        {"<A x='1' x='2'/>"},
        {repeatedAmongMany},
        {"<A x='<'/>"},
        {"<A x='1'y='2'/>"},
        {"<A x=1/>"},
        {"<A x='1/>"},
        {"<A x='&bogus;'/>"},
        {"<A x='&amp'/>"},
        {"<A x='&;'/>"},
        {"<A x='&#;'/>"},
        {"<A x='&#x;'/>"},
        {"<A x='&#-1;'/>"},
        {"<A x='&#0;'/>"},
        {"<A x='&#xD800;'/>"},
        {"<A x='&#x110000;'/>"},
        {"<A>&bogus;</A>"},
        {"<1A/>"},
        {"<!DOCTYPE A><A/>"},
        {"<A><?xml version='1.0'?></A>"},
        {"<![CDATA[x]]><A/>"},
        {"<A><!-- open</A>"},
        {"<A><!ELEMENT A></A>"},
        {"<A>\x01</A>"},
        {"<A>\x01</A>", false},
        {"<A x='\xC3'/>"},
        {"<A x='\xC0\xAF'/>"},
        {"<A x='\xED\xA0\x80'/>"},
        {"<A x='\xEF\xBF\xBF'/>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Document);
        EXPECT_THROW(
            {
                TXmlScanner scanner(c.Document, c.Utf8);
                while (scanner.Next() != TXmlScanner::xtEndOfDocument) {
                }
            },
            EDBClient);
    }
}

TEST(XmlScanner, ErrorsNameTheLine)
{
    TXmlScanner scanner("<A>\r\n\r\n<B></A>", true);
    try {
        while (scanner.Next() != TXmlScanner::xtEndOfDocument) {
        }
        FAIL() << "mismatched tags were accepted";
    } catch (const EDBClient& error) {
        EXPECT_TRUE(error.Message().contains(u"linha 3"_s)) << error.Message().toStdString();
    }
}

}  // namespace
