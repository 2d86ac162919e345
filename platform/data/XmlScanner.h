#pragma once
// A pull reader of XML documents held in memory, made for data packets, whose
// data all stand in attributes: it reports the start and the end of each
// element, with the attributes of a start, and passes over the XML
// declaration, comments, processing instructions, CDATA sections and text.
// It reads the bytes in place, in UTF-8 or Windows-1252, and decodes an
// attribute's value only when asked for it, so a large packet is read at the
// speed of a pass over its bytes. A document read from a file comes a window
// at a time: only the window stands in memory, grown when one piece of markup
// does not fit in it. A value longer than half a window is decoded as the
// window passes over it, so that a memo of many megabytes never stands in
// memory both as bytes and as text; one longer than its width (SetWidths) is
// only counted.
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
        std::string_view Raw; // between the quotes, as the document has it; of a long value, its last piece
        bool Plain;           // holds no reference and no white space to normalise, and is not long
        int Long = -1;        // a long value's place among the element's long values
    };

    // Reads up to `size` bytes into `into`; answers how many, 0 at the end.
    using TInput = std::function<size_t(char* into, size_t size)>;
    // The width in characters of the values of an attribute of the element
    // being read, by its name; 0 for no bound.
    using TWidthOf = std::function<int64_t(std::string_view name)>;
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
    // A long value past its width is not kept: View and Text then fail,
    // Length and Size still answer.
    void SetWidths(TWidthOf widthOf) { FWidthOf = std::move(widthOf); }
    // How many bytes the input has left to give, when it is known: a long
    // value's text is given room for them at once, so that it is never
    // moved to grow, which would hold it twice for a moment.
    void ExpectBytes(uint64_t bytes) { FUnread = bytes; }

    // Names and attributes hold until the next call of Next.
    // An attribute's value with its references replaced and its white space
    // normalised as XML wants: the view holds until the next call of View.
    QStringView View(const TAttribute& attribute);
    QString Text(const TAttribute& attribute);
    // How many characters the value has once decoded, as a person counts
    // them (an emoji's surrogate pair is one), counted without decoding it:
    // a value can be refused by its length before it is copied.
    qsizetype Length(const TAttribute& attribute);
    // The value's size in the document's bytes.
    size_t Size(const TAttribute& attribute) const;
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
    void Fill();
    bool Spill(std::string_view name, size_t at, const char* start);
    int LongValueAt(size_t at) const;
    qsizetype Characters(std::string_view raw);
    void AppendValue(QString& into, std::string_view raw);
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
    void AppendBytes(QString& into, std::string_view bytes);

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
    // The values of the element being read that are longer than half a
    // window: each by where it starts from the element's start (FMark),
    // decoded as far as the window has passed it.
    struct TLongValue {
        size_t At;
        int64_t Width;
        QString Text;
        size_t Bytes = 0;
        qsizetype Characters = 0;
        bool Dropped = false; // past its width: counted, not kept
        bool Whole = false;   // its last piece decoded too
    };
    std::vector<TLongValue> FLongValues;
    TWidthOf FWidthOf;
    uint64_t FUnread = 0;
    QStringDecoder FDecoder{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
};
