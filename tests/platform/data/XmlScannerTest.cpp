// The XML scanner under the packet reader: the elements it reports, the
// values it decodes in both encodings, and the documents it must refuse.

#include "platform/data/XmlScanner.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// The scanner's reports as text: "<A x=1 y=2>", "</A>", and "." at the end;
// or "!" and the error it ends in.
std::string Outcome(TXmlScanner& scanner)
{
    std::string events;
    try {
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
    } catch (const EDBClient& error) {
        return "!" + error.Message().toStdString();
    }
}

std::string Events(std::string_view document)
{
    TXmlScanner scanner(document, true);
    return Outcome(scanner);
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

// The error a document ends in, read to its end; empty when it is read whole.
QString ScanError(std::string_view document, bool utf8)
{
    try {
        TXmlScanner scanner(document, utf8);
        while (scanner.Next() != TXmlScanner::xtEndOfDocument) {
        }
        return {};
    } catch (const EDBClient& error) {
        return error.Message();
    }
}

// A large document is checked a stretch at a time as it is read, yet a bad
// byte anywhere is still the error it ends in, before any other fault and
// wherever the bad byte stands: past a long attribute value, in a long
// comment after the root, or a UTF-8 sequence cut by where a stretch ends.
TEST(XmlScanner, ABadByteAnywhereInALargeDocumentIsTheError)
{
    std::string rows;
    for (int i = 0; i < 20000; ++i)
        rows += "<R a=\"" + std::to_string(i) + "\" b=\"ação\"/>\n";
    const std::string good = "<A>\n" + rows + "</A>";
    ASSERT_EQ(ScanError(good, true), QString());
    const QString badUtf8 = u"Pacote de dados inválido: XML malformado: caractere inválido ou fora do UTF-8 (linha 20002 do XML)"_s;
    const QString badByte = u"Pacote de dados inválido: XML malformado: caractere inválido (linha 20002 do XML)"_s;
    const std::string tail = "<X/>\x01</A>";
    const std::string longValue = "<A>\n" + rows + "<V v=\"" + std::string(300000, 'v') + "\x02\"/></A>";
    const std::string cutSequence = "<A>\n" + rows + "</A><!--" + std::string(150000, ' ') + "\xC3-->";
    for (const auto& [document, error] : std::vector<std::pair<std::string, QString>>{
             {"<A>\n" + rows + tail, badUtf8},
             // A wrong end tag near the start: the bad byte is still the error.
             {"<A>\n</B>" + rows + tail, badUtf8},
             {longValue, badUtf8},
             {"<A>\n" + rows + "</A><!--" + std::string(300000, ' ') + "\x03-->", badUtf8},
         }) {
        EXPECT_EQ(ScanError(document, true), error);
    }
    EXPECT_EQ(ScanError("<A>\n" + rows + tail, false), badByte);
    EXPECT_EQ(ScanError(cutSequence, true), badUtf8);
    // Every place a stretch may end in a two-byte character reads whole.
    for (int shift = 0; shift < 4; ++shift)
        EXPECT_EQ(ScanError(std::string(static_cast<size_t>(shift), ' ') + good, true), QString()) << shift;
}

std::string WholeOutcome(const std::string& document, bool utf8)
{
    try {
        TXmlScanner scanner(document, utf8);
        return Outcome(scanner);
    } catch (const EDBClient& error) {
        return "!" + error.Message().toStdString();
    }
}

// The document given in pieces of at most five bytes after its first
// `head` bytes, read through a window of `window` bytes.
std::string WindowedOutcome(const std::string& document, bool utf8, size_t window, size_t head)
{
    head = std::min(head, document.size());
    try {
        TXmlScanner scanner(
            [document, at = head](char* into, size_t size) mutable {
                const size_t count = std::min({size, document.size() - at, size_t{5}});
                document.copy(into, count, at);
                at += count;
                return count;
            },
            std::string_view(document).substr(0, head), utf8, window);
        return Outcome(scanner);
    } catch (const EDBClient& error) {
        return "!" + error.Message().toStdString();
    }
}

// A document read a window at a time, through windows far smaller than its
// pieces of markup, reports what the whole document does, and every cut or
// bad byte ends it in the same error on the same line.
TEST(XmlScanner, ADocumentReadAWindowAtATimeReadsAsAWholeOne)
{
    const std::string longValue(40, 'v');
    const std::vector<std::pair<std::string, bool>> documents = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- a comment longer than a window --><A x=\"1\" y='2'>"
         "text &amp; more &#233;<B/>\r\n<?pi data?><![CDATA[<X>&bogus;]]><C\r\n></C ></A><!-- end -->\n",
         true},
        {"<A>\n<ROWITEMS a=\"" + longValue + "\" b=\"a\xC3\xA7\xC3\xA3o &quot;&#x1F600;\r\nz\"/>\n"
         "<ROWITEMS a=\"&lt;&gt;\"><N v=\"\xE2\x82\xAC\"/></ROWITEMS></A>",
         true},
        {"<?xml version=\"1.0\"?><A b=\"\xE7\xE3o \x80\" c=\"" + longValue + "\">\r\n<B/></A>", false},
        // Processing instructions whose names begin as the declaration's
        // does: a name cut by a window's end is no declaration.
        {"<A><?xml-stylesheet href=\"a.xsl\"?>\n<?xmlDATA?><?XMLx?><B/></A>", true},
    };
    for (const auto& [document, utf8] : documents) {
        ASSERT_EQ(WholeOutcome(document, utf8).front(), '<');
        std::vector<std::string> variants;
        for (size_t size = 0; size <= document.size(); ++size)
            variants.push_back(document.substr(0, size));
        for (size_t at = 0; at < document.size(); ++at) {
            for (const char bad : {'\x01', '\xFF', '<'}) {
                variants.push_back(document);
                variants.back()[at] = bad;
            }
        }
        for (const std::string& variant : variants) {
            const std::string whole = WholeOutcome(variant, utf8);
            for (const auto& [window, head] : {std::pair<size_t, size_t>{8, 0}, {13, 5}, {64, 64}}) {
                ASSERT_EQ(WindowedOutcome(variant, utf8, window, head), whole)
                    << variant << " window " << window << " head " << head;
            }
        }
    }
}

// Each attribute of each element as text: its name, its decoded value (or
// "!" where View raises an error), its length in characters and its size in
// the document's bytes.
std::string AttributeValues(TXmlScanner& scanner)
{
    std::string values;
    while (scanner.Next() != TXmlScanner::xtEndOfDocument) {
        for (const TXmlScanner::TAttribute& attribute : scanner.Attributes()) {
            values += std::string(attribute.Name) + "=";
            try {
                values += scanner.View(attribute).toString().toStdString();
            } catch (const EDBClient&) {
                values += "!";
            }
            values += " " + std::to_string(scanner.Length(attribute)) + " " +
                      std::to_string(scanner.Size(attribute)) + "\n";
        }
    }
    return values;
}

// Where two long texts first differ, and a stretch of each from there.
std::string Difference(const std::string& got, const std::string& expected)
{
    const auto [a, b] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    const auto at = static_cast<size_t>(a - got.begin());
    if (a == got.end() && b == expected.end())
        return {};
    return "at " + std::to_string(at) + ": \"" + got.substr(at, 60) + "\" against \"" +
           expected.substr(at, 60) + "\"";
}

// The document given `most` bytes a read at the most, from `at` on; the
// largest read asked for is kept in `largest`.
TXmlScanner::TInput Reading(const std::string& document, size_t& at, size_t most, size_t& largest)
{
    return [&document, &at, most, &largest](char* into, size_t size) {
        largest = std::max(largest, size);
        const size_t count = std::min({size, document.size() - at, most});
        document.copy(into, count, at);
        at += count;
        return count;
    };
}

// A value many windows long is decoded as the window passes over it: the
// window never grows to hold it (the input is never asked for more than a
// window), and what is read is what the whole document gives, a character
// cut by a window's end, a reference, a CR LF and the attributes after it
// among them. One past the width its attribute's name gives is counted, not
// kept.
TEST(XmlScanner, AValueLongerThanAWindowIsDecodedAsTheWindowPassesOverIt)
{
    const auto repeated = [](const std::string& piece, size_t bytes) {
        std::string value;
        while (value.size() < bytes)
            value += piece;
        return value;
    };
    const struct {
        const char* Name;
        std::string Piece;
        bool Utf8;
    } kinds[] = {
        {"ascii", "Material de consumo ", true},
        {"utf-8", "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC\xF0\x9F\x98\x80 ", true},
        {"references", "x &amp; &#233;&#x1F600; &lt;", true},
        {"line ends", "linha\r\n\r\rfim\n\t", true},
        {"windows-1252", "a\xE7\xE3o \x80 ", false},
    };
    for (const auto& kind : kinds) {
        const std::string first = repeated(kind.Piece, 3000);
        const std::string second = repeated(kind.Piece, 1500) + "z";
        const std::string document = "<A><R a=\"" + first + "\" s=\"1\" b=\"" + second + "\" t=\"" +
                                     kind.Piece + "\"/><R b=\"" + second + "\"/></A>";
        TXmlScanner whole(document, kind.Utf8);
        const std::string expected = AttributeValues(whole);
        for (const size_t window : {64, 256}) {
            SCOPED_TRACE(std::string(kind.Name) + " window " + std::to_string(window));
            size_t at = 0;
            size_t largest = 0;
            TXmlScanner scanner(Reading(document, at, 7, largest), {}, kind.Utf8, window);
            EXPECT_EQ(Difference(AttributeValues(scanner), expected), "");
            EXPECT_LE(largest, 4 * window) << "the window grew";
        }
        // Bounded: "b" to 100 characters, "a" to more than it has.
        size_t at = 0;
        size_t largest = 0;
        TXmlScanner bounded(Reading(document, at, document.size(), largest), {}, kind.Utf8, 64);
        bounded.SetWidths([](std::string_view name) -> int64_t {
            return name == "b" ? 100 : name == "a" ? 100000 : 0;
        });
        const std::string values = AttributeValues(bounded);
        EXPECT_NE(values.find("b=!"), std::string::npos) << kind.Name;
        std::string kept = expected;
        for (size_t line = 0; (line = kept.find("b=", line)) != std::string::npos; ++line) {
            const size_t value = line + 2;
            const size_t end = kept.rfind(' ', kept.rfind(' ', kept.find('\n', value) - 1) - 1);
            kept.replace(value, end - value, "!");
        }
        EXPECT_EQ(Difference(values, kept), "") << kind.Name;
    }
}

}  // namespace
