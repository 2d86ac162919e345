#pragma once
// A pull reader of XML documents held in memory, made for data packets, whose
// data all stand in attributes: it reports the start and the end of each
// element, with the attributes of a start, and passes over the XML
// declaration, comments, processing instructions, CDATA sections and text.
// It reads the bytes in place, in UTF-8 or Windows-1252, and decodes an
// attribute's value only when asked for it, so a large packet is read at the
// speed of a pass over its bytes. A document read from a file comes a window
// at a time: only the window stands in memory, grown when one piece of markup
// does not fit in it.
//
// Whatever is not well-formed XML raises EDBClient naming the line: bytes that
// are not valid in the encoding, characters XML does not allow, references to
// unknown entities, a '<' in a value, tags that do not match, a repeated
// attribute, text or a second element beside the root, and the document type
// declaration, which is refused so that no entity can be declared.

#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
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

    // Reads up to `size` bytes into `into`; answers how many, 0 at the end.
    using TInput = std::function<size_t(char* into, size_t size)>;
    static constexpr size_t DefaultWindow = size_t{128} << 10;

    // The bytes must outlive the scanner. A UTF-8 byte-order mark is skipped.
    TXmlScanner(std::string_view bytes, bool utf8);
    // The document's first bytes, `head`, and then what `input` gives.
    TXmlScanner(TInput input, std::string_view head, bool utf8, size_t window = DefaultWindow);

    // Whether the bytes are well-formed UTF-8.
    static bool IsUtf8(std::string_view bytes);

    // The next start or end of an element; an empty element gives both.
    TToken Next();
    // The element just started or ended, and the attributes of a start.
    std::string_view Name() const { return FName; }
    const std::vector<TAttribute>& Attributes() const { return FAttributes; }

    // Names and attributes hold until the next call of Next.
    // An attribute's value with its references replaced and its white space
    // normalised as XML wants: the view holds until the next call of View.
    QStringView View(const TAttribute& attribute);
    QString Text(const TAttribute& attribute);
    // How many characters the value has once decoded, as a person counts
    // them (an emoji's surrogate pair is one), counted without decoding it:
    // a value can be refused by its length before it is copied.
    qsizetype Length(const TAttribute& attribute);
    // Bytes of the document (a name) as text.
    QString Decode(std::string_view bytes) const;

    // Raises EDBClient with the message and the current line.
    [[noreturn]] void Fail(const QString& message);
    // Checks the bytes not yet checked, to the end of the document; raises
    // EDBClient for a bad one.
    void CheckRest();

private:
    // Thrown where a window ends before a piece of markup does: the piece is
    // read again once the window holds more.
    struct TNeedMore {};

    [[noreturn]] void Malformed(const char* what);
    void CheckAhead();
    void CheckUpTo(const char* until);
    void CheckRead();
    void Refill();
    int64_t LineOf(const char* at) const;
    [[noreturn]] void BadByte(const char* at) const;
    [[noreturn]] void Truncated();
    bool Step(TToken& token);
    bool SkipSpace();
    std::string_view ReadName();
    void Expect(char c);
    char32_t Reference(const char*& at);
    void SkipText();
    void SkipPast(std::string_view terminator);
    void ProcessingInstruction();
    void Markup();
    void StartTag();
    void EndTag();
    void Attribute();
    void CheckUniqueNames();
    void AppendBytes(std::string_view bytes);

    const char* FBegin;
    const char* FStart;  // after the byte-order mark; null once the window has passed it
    const char* FEnd;
    const char* FPos;
    const char* FChecked;  // the bytes before it are characters XML allows
    bool FUtf8;
    bool FRootSeen = false;
    bool FEmptyPending = false;
    // The names of the open elements one after another, and where each ends.
    std::string FOpenNames;
    std::vector<size_t> FOpenEnds;
    // A document read a window at a time: what is not read yet, and the
    // line ends in what the window has left behind.
    TInput FInput;
    std::unique_ptr<char[]> FWindow;
    size_t FWindowSize = 0;
    bool FMore = false;
    int64_t FLinesBefore = 0;
    const char* FMark = nullptr;  // where the piece being read began
    std::string_view FName;
    std::vector<TAttribute> FAttributes;
    QString FBuffer;
    QStringDecoder FDecoder{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
};
