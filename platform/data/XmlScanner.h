#pragma once
// A pull reader of XML documents held in memory, made for data packets, whose
// data all stand in attributes: it reports the start and the end of each
// element, with the attributes of a start, and passes over the XML
// declaration, comments, processing instructions, CDATA sections and text.
// It reads the bytes in place, in UTF-8 or Windows-1252, and decodes an
// attribute's value only when asked for it, so a large packet is read at the
// speed of a pass over its bytes.
//
// Whatever is not well-formed XML raises EDBClient naming the line: bytes that
// are not valid in the encoding, characters XML does not allow, references to
// unknown entities, a '<' in a value, tags that do not match, a repeated
// attribute, text or a second element beside the root, and the document type
// declaration, which is refused so that no entity can be declared.

#include <QString>
#include <QStringDecoder>

#include <string_view>
#include <vector>

class TXmlScanner {
public:
    enum TToken { xtStartElement, xtEndElement, xtEndOfDocument };

    struct TAttribute {
        std::string_view Name;
        std::string_view Raw;  // between the quotes, as the document has it
        bool Plain;            // holds no reference and no white space to normalise
    };

    // The bytes must outlive the scanner. A UTF-8 byte-order mark is skipped.
    TXmlScanner(std::string_view bytes, bool utf8);

    // Whether the bytes are well-formed UTF-8.
    static bool IsUtf8(std::string_view bytes);

    // The next start or end of an element; an empty element gives both.
    TToken Next();
    // The element just started or ended, and the attributes of a start.
    std::string_view Name() const { return FName; }
    const std::vector<TAttribute>& Attributes() const { return FAttributes; }
    // Where the scanner stands: the bytes before it are read.
    const char* Position() const { return FPos; }

    // An attribute's value with its references replaced and its white space
    // normalised as XML wants: the view holds until the next call of View.
    QStringView View(const TAttribute& attribute);
    QString Text(const TAttribute& attribute);
    // Bytes of the document (a name) as text.
    QString Decode(std::string_view bytes) const;

    // Raises EDBClient with the message and the current line.
    [[noreturn]] void Fail(const QString& message) const;
    // Checks the bytes not yet checked; raises EDBClient for a bad one.
    void CheckRest();

private:
    [[noreturn]] void Malformed(const char* what) const;
    void CheckAhead();
    void CheckUpTo(const char* until);
    [[noreturn]] void BadByte(const char* at) const;
    [[noreturn]] void Truncated() const;
    bool SkipSpace();
    std::string_view ReadName();
    void Expect(char c);
    char32_t Reference(const char*& at) const;
    void SkipText();
    void SkipPast(std::string_view terminator);
    void ProcessingInstruction();
    void Markup();
    void StartTag();
    void EndTag();
    void Attribute();
    void CheckUniqueNames() const;
    void AppendBytes(std::string_view bytes);

    const char* FBegin;
    const char* FStart;  // after the byte-order mark
    const char* FEnd;
    const char* FPos;
    const char* FChecked;  // the bytes before it are characters XML allows
    bool FUtf8;
    bool FRootSeen = false;
    bool FEmptyPending = false;
    std::vector<std::string_view> FOpen;
    std::string_view FName;
    std::vector<TAttribute> FAttributes;
    QString FBuffer;
    QStringDecoder FDecoder{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
};
