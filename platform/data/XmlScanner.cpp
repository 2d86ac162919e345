#include "platform/data/XmlScanner.h"

#include "platform/data/DataPacket.h"
#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

enum : uint8_t { ccNameStart = 1, ccName = 2, ccSpace = 4, ccValue = 8 };

// What each byte can be: non-ASCII bytes are taken as name characters, so
// names outside ASCII pass whatever their script.
constexpr std::array<uint8_t, 256> Classes = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        if (letter)
            classes[c] |= ccNameStart | ccName;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            classes[c] |= ccName;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            classes[c] |= ccSpace;
        if (c == '"' || c == '\'' || c == '<' || c == '&' || c == '\t' || c == '\n' || c == '\r')
            classes[c] |= ccValue;
    }
    return classes;
}();

uint8_t ClassOf(char c)
{
    return Classes[static_cast<uint8_t>(c)];
}

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The first byte from which the text is no longer made of characters XML
// allows (in UTF-8 also: no longer well-formed UTF-8); `end` when none is.
const char* FirstBadByte(const char* p, const char* end, bool utf8)
{
    constexpr uint64_t Ones = 0x0101010101010101;
    constexpr uint64_t Highs = 0x8080808080808080;
    while (p < end) {
        // Eight ASCII bytes that hold no control character pass at once.
        if (end - p >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if (((word | ((word - 0x20 * Ones) & ~word)) & Highs) == 0) {
                p += 8;
                continue;
            }
        }
        const auto byte = static_cast<uint8_t>(*p);
        if (byte < 0x80 || !utf8) {
            if (byte < 0x20 && !(ClassOf(*p) & ccSpace))
                return p;
            ++p;
            continue;
        }
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        if (byte < 0xC2 || byte > 0xF4 || end - p < length)
            return p;
        char32_t code = byte & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<uint8_t>(p[i]);
            if ((next & 0xC0) != 0x80)
                return p;
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < lowest || !IsXmlChar(code))
            return p;
        p += length;
    }
    return end;
}

// Line ends are few in a data packet: they are found, not counted byte by byte.
int64_t LineEnds(const char* p, const char* end)
{
    int64_t count = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
        ++count;
        ++p;
    }
    return count;
}

}  // namespace

TXmlScanner::TXmlScanner(std::string_view bytes, bool utf8)
    : FBegin(bytes.data()), FStart(FBegin), FEnd(FBegin + bytes.size()), FPos(FBegin), FUtf8(utf8)
{
    if (utf8 && bytes.starts_with("\xEF\xBB\xBF"))
        FStart = FPos = FBegin + 3;
    FChecked = FStart;
    CheckAhead();
}

TXmlScanner::TXmlScanner(TInput input, std::string_view head, bool utf8, size_t window)
    : FUtf8(utf8), FInput(std::move(input)), FWindowSize(std::max(window, head.size())), FMore(true)
{
    FWindow = std::make_unique_for_overwrite<char[]>(FWindowSize);
    std::copy(head.begin(), head.end(), FWindow.get());
    FBegin = FStart = FPos = FChecked = FWindow.get();
    FEnd = FBegin + head.size();
    Refill();
    if (utf8 && std::string_view(FBegin, static_cast<size_t>(FEnd - FBegin)).starts_with("\xEF\xBB\xBF"))
        FStart = FPos = FBegin + 3;
}

// Drops the bytes before FPos and fills the window after the rest, growing
// it when nothing can be dropped: a piece of markup never stands across two
// windows.
void TXmlScanner::Refill()
{
    // Bytes not checked yet stay, even where the scanner has passed them.
    const char* from = std::min(FPos, FChecked);
    char* begin = FWindow.get();
    const auto kept = static_cast<size_t>(FEnd - from);
    FLinesBefore += LineEnds(FBegin, from);
    if (kept == FWindowSize) {
        FWindowSize *= 2;
        auto grown = std::make_unique_for_overwrite<char[]>(FWindowSize);
        std::memcpy(grown.get(), from, kept);
        FWindow = std::move(grown);
        begin = FWindow.get();
    } else {
        std::memmove(begin, from, kept);
    }
    FChecked = begin + (FChecked - from);
    FPos = begin + (FPos - from);
    FStart = FStart && FStart >= from ? begin + (FStart - from) : nullptr;
    FBegin = begin;
    FEnd = begin + kept;
    Fill();
}

// Reads into the room the window has left after FEnd.
void TXmlScanner::Fill()
{
    char* begin = FWindow.get();
    char* end = begin + (FEnd - FBegin);
    while (FMore && end < begin + FWindowSize) {
        const size_t read = FInput(end, FWindowSize - static_cast<size_t>(end - begin));
        FMore = read > 0;
        FUnread -= std::min<uint64_t>(FUnread, read);
        end += read;
    }
    FEnd = end;
    CheckRead();
}

// The long value starting `at` bytes into the element: its bytes from
// `start` to where the scanner has read and checked them are decoded (or,
// past its width, counted) and taken out of the window, which is filled
// again behind them. A CR stays with the LF that may follow it. False when
// nothing could be taken.
bool TXmlScanner::Spill(std::string_view name, size_t at, const char* start)
{
    const char* cut = std::min(FPos, FChecked);
    if (cut > start && cut[-1] == '\r')
        --cut;
    if (cut <= start)
        return false;
    int place = LongValueAt(at);
    if (place < 0) {
        place = static_cast<int>(FLongValues.size());
        TLongValue& added = FLongValues.emplace_back();
        added.At = at;
        added.Width = FWidthOf ? FWidthOf(name) : 0;
        // No encoding gives more UTF-16 units than bytes; the room not
        // written is never touched, and is given back once the value ends.
        constexpr uint64_t MostRoom = uint64_t{1} << 30;
        if (FUnread > 0 && added.Width == 0)
            added.Text.reserve(
                static_cast<qsizetype>(std::min(FUnread + static_cast<uint64_t>(FEnd - start), MostRoom)));
    }
    TLongValue& value = FLongValues[static_cast<size_t>(place)];
    const std::string_view piece(start, static_cast<size_t>(cut - start));
    value.Characters += Characters(piece);
    value.Bytes += piece.size();
    if (value.Width > 0 && value.Characters > value.Width && !value.Dropped) {
        value.Dropped = true;
        value.Text = QString();
    }
    if (!value.Dropped)
        AppendValue(value.Text, piece);
    FLinesBefore += LineEnds(start, cut);
    char* into = FWindow.get() + (start - FBegin);
    std::memmove(into, cut, static_cast<size_t>(FEnd - cut));
    const ptrdiff_t gap = cut - start;
    FEnd -= gap;
    FPos -= gap;
    FChecked -= gap;
    Fill();
    return true;
}

int TXmlScanner::LongValueAt(size_t at) const
{
    for (size_t i = 0; i < FLongValues.size(); ++i)
        if (FLongValues[i].At == at)
            return static_cast<int>(i);
    return -1;
}

// The bytes just read are checked at once; a character cut by the window's
// end is checked whole after the next read.
void TXmlScanner::CheckRead()
{
    const char* bad = FirstBadByte(FChecked, FEnd, FUtf8);
    if (bad != FEnd && !(FMore && FEnd - bad < 4))
        BadByte(bad);
    FChecked = bad;
}

// The bytes are checked a stretch ahead of the scanner, not all at once, so
// that a large document is passed over while its bytes are still in the
// processor's cache. Any error checks the rest first: a bad byte anywhere
// is the error, whatever else is wrong, as if the whole had been checked
// at the start.
void TXmlScanner::CheckAhead()
{
    constexpr ptrdiff_t Stretch = ptrdiff_t{64} << 10;
    if (FChecked - FPos > Stretch)
        return;
    const char* from = std::max(FPos, FChecked);
    if (FEnd - from <= 2 * Stretch) {
        CheckRest();
        return;
    }
    // Ends at the start of a character.
    const char* until = from + 2 * Stretch;
    while (FUtf8 && until > FChecked && (static_cast<uint8_t>(*until) & 0xC0) == 0x80)
        --until;
    CheckUpTo(until);
}

void TXmlScanner::CheckRest()
{
    if (!FInput) {
        CheckUpTo(FEnd);
        return;
    }
    CheckRead();
    while (FMore) {
        FPos = FChecked;
        Refill();
    }
}

void TXmlScanner::CheckUpTo(const char* until)
{
    const char* bad = FirstBadByte(FChecked, until, FUtf8);
    if (bad != until)
        BadByte(bad);
    FChecked = until;
}

int64_t TXmlScanner::LineOf(const char* at) const
{
    return 1 + FLinesBefore + LineEnds(FBegin, at);
}

void TXmlScanner::BadByte(const char* at) const
{
    const auto line = LineOf(at);
    RaisePacketError(QStringLiteral("XML malformado: %1 (linha %2 do XML)")
                         .arg(QString::fromUtf8(FUtf8 ? "caractere inválido ou fora do UTF-8" : "caractere inválido"))
                         .arg(line));
}

bool TXmlScanner::IsUtf8(std::string_view bytes)
{
    return FirstBadByte(bytes.data(), bytes.data() + bytes.size(), true) == bytes.data() + bytes.size();
}

void TXmlScanner::Fail(const QString& message)
{
    const auto line = LineOf(FPos);
    CheckRest();
    RaisePacketError(QStringLiteral("%1 (linha %2 do XML)").arg(message).arg(line));
}

void TXmlScanner::Malformed(const char* what)
{
    Fail(QStringLiteral("XML malformado: ") + QString::fromUtf8(what));
}

void TXmlScanner::Truncated()
{
    if (FMore)
        throw TNeedMore();
    Fail(QStringLiteral("o documento termina antes do esperado"));
}

bool TXmlScanner::SkipSpace()
{
    const char* start = FPos;
    while (FPos < FEnd && (ClassOf(*FPos) & ccSpace))
        ++FPos;
    return FPos != start;
}

std::string_view TXmlScanner::ReadName()
{
    if (FPos == FEnd)
        Truncated();
    if (!(ClassOf(*FPos) & ccNameStart))
        Malformed("nome esperado");
    const char* start = FPos;
    while (FPos < FEnd && (ClassOf(*FPos) & ccName))
        ++FPos;
    // Something follows every name; one that meets the window's end may go
    // on in the bytes not read yet ("xml" of "xml-stylesheet").
    if (FPos == FEnd)
        Truncated();
    return {start, static_cast<size_t>(FPos - start)};
}

void TXmlScanner::Expect(char c)
{
    if (FPos == FEnd)
        Truncated();
    if (*FPos != c)
        Fail(QStringLiteral("XML malformado: '%1' esperado").arg(QLatin1Char(c)));
    ++FPos;
}

// The character of the reference at `at` ("&amp;", "&#233;", "&#xE9;"), and
// `at` moved past it.
char32_t TXmlScanner::Reference(const char*& at)
{
    constexpr ptrdiff_t Longest = 32;
    const auto* semicolon = static_cast<const char*>(std::memchr(at, ';', std::min(FEnd - at, Longest)));
    if (!semicolon && FEnd - at < Longest)
        Truncated();
    if (!semicolon)
        Malformed("referência inválida");
    const std::string_view name(at + 1, static_cast<size_t>(semicolon - at - 1));
    char32_t c = 0;
    if (name == "lt") {
        c = '<';
    } else if (name == "gt") {
        c = '>';
    } else if (name == "amp") {
        c = '&';
    } else if (name == "quot") {
        c = '"';
    } else if (name == "apos") {
        c = '\'';
    } else if (name.starts_with('#')) {
        const bool hex = name.starts_with("#x");
        const std::string_view digits = name.substr(hex ? 2 : 1);
        uint32_t value = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size() ||
            !IsXmlChar(value))
            Malformed("referência inválida");
        c = value;
    } else {
        Malformed("referência inválida");
    }
    at = semicolon + 1;
    return c;
}

void TXmlScanner::SkipText()
{
    const auto* found = static_cast<const char*>(std::memchr(FPos, '<', static_cast<size_t>(FEnd - FPos)));
    const char* stop = found ? found : FEnd;
    if (FOpenEnds.empty()) {
        for (; FPos < stop; ++FPos)
            if (!(ClassOf(*FPos) & ccSpace))
                Malformed("texto fora do elemento raiz");
        return;
    }
    // A long text need not fit in one window: what is passed is read.
    while (const auto* amp = static_cast<const char*>(std::memchr(FPos, '&', static_cast<size_t>(stop - FPos)))) {
        FPos = FMark = amp;
        Reference(FPos);
    }
    FPos = stop;
}

void TXmlScanner::SkipPast(std::string_view terminator)
{
    const std::string_view rest(FPos, static_cast<size_t>(FEnd - FPos));
    const size_t at = rest.find(terminator);
    if (at == std::string_view::npos) {
        FPos = FEnd;
        Truncated();
    }
    FPos += at + terminator.size();
}

void TXmlScanner::ProcessingInstruction()
{
    const char* start = FPos;
    FPos += 2;
    const std::string_view target = ReadName();
    const bool declaration = target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
                             (target[2] | 0x20) == 'l';
    if (declaration && start != FStart)
        Malformed("declaração XML fora do início do documento");
    SkipPast("?>");
}

// "<!": a comment, a CDATA section or a refused document type declaration.
void TXmlScanner::Markup()
{
    const std::string_view rest(FPos, static_cast<size_t>(FEnd - FPos));
    if (rest.size() < std::string_view("<![CDATA[").size())
        Truncated();
    if (rest.starts_with("<!--")) {
        FPos += 4;
        SkipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
        if (FOpenEnds.empty())
            Malformed("seção CDATA fora do elemento raiz");
        FPos += 9;
        SkipPast("]]>");
    } else if (rest.starts_with("<!DOCTYPE")) {
        Fail(QStringLiteral("declaração de tipo de documento não aceita"));
    } else {
        Malformed("marcação desconhecida");
    }
}

void TXmlScanner::StartTag()
{
    if (FOpenEnds.empty() && FRootSeen)
        Malformed("elemento depois do elemento raiz");
    ++FPos;
    FName = ReadName();
    FAttributes.clear();
    for (;;) {
        const bool spaced = SkipSpace();
        if (FPos == FEnd)
            Truncated();
        if (*FPos == '>') {
            ++FPos;
            FOpenNames += FName;
            FOpenEnds.push_back(FOpenNames.size());
            break;
        }
        if (*FPos == '/') {
            ++FPos;
            Expect('>');
            FEmptyPending = true;
            break;
        }
        if (!spaced)
            Malformed("espaço esperado antes do atributo");
        Attribute();
    }
    FRootSeen = true;
    CheckUniqueNames();
}

void TXmlScanner::Attribute()
{
    TAttribute attribute{ReadName(), {}, true};
    SkipSpace();
    Expect('=');
    SkipSpace();
    if (FPos == FEnd)
        Truncated();
    const char quote = *FPos;
    if (quote != '"' && quote != '\'')
        Malformed("valor de atributo sem aspas");
    const char* start = ++FPos;
    // Where the value starts from the element's start stays the same when
    // the window moves and the element is read again.
    const auto at = static_cast<size_t>(start - FMark);
    // Room enough after FPos for a reference whole.
    constexpr ptrdiff_t Room = 64;
    for (;;) {
        while (FPos < FEnd && !(ClassOf(*FPos) & ccValue))
            ++FPos;
        if (FMore && FEnd - FPos < Room &&
            (static_cast<size_t>(FPos - start) >= FWindowSize / 2 || LongValueAt(at) >= 0) &&
            Spill(attribute.Name, at, start))
            continue;
        if (FPos == FEnd)
            Truncated();
        const char c = *FPos;
        if (c == quote)
            break;
        if (c == '<')
            Malformed("'<' em valor de atributo");
        if (c == '&') {
            attribute.Plain = false;
            Reference(FPos);
            continue;
        }
        if (ClassOf(c) & ccSpace)
            attribute.Plain = false;
        ++FPos;
    }
    // A long value's last piece leaves the window too, so that the window
    // never holds more than the start of an element and a few short values.
    if (LongValueAt(at) >= 0)
        Spill(attribute.Name, at, start);
    attribute.Raw = {start, static_cast<size_t>(FPos - start)};
    attribute.Long = LongValueAt(at);
    attribute.Plain = attribute.Plain && attribute.Long < 0;
    ++FPos;
    FAttributes.push_back(attribute);
}

void TXmlScanner::CheckUniqueNames()
{
    // Few attributes are compared in pairs; many are sorted, so that no
    // element can make the check quadratic.
    constexpr size_t FewAttributes = 16;
    bool repeated = false;
    if (FAttributes.size() <= FewAttributes) {
        for (size_t i = 0; i < FAttributes.size() && !repeated; ++i)
            for (size_t j = i + 1; j < FAttributes.size() && !repeated; ++j)
                repeated = FAttributes[i].Name == FAttributes[j].Name;
    } else {
        std::vector<std::string_view> names;
        names.reserve(FAttributes.size());
        for (const TAttribute& attribute : FAttributes)
            names.push_back(attribute.Name);
        std::sort(names.begin(), names.end());
        repeated = std::adjacent_find(names.begin(), names.end()) != names.end();
    }
    if (repeated)
        Malformed("atributo repetido");
}

void TXmlScanner::EndTag()
{
    FPos += 2;
    const std::string_view name = ReadName();
    SkipSpace();
    Expect('>');
    const size_t start = FOpenEnds.size() > 1 ? FOpenEnds[FOpenEnds.size() - 2] : 0;
    if (FOpenEnds.empty() || std::string_view(FOpenNames).substr(start) != name)
        Malformed("marca de fim sem a marca de início correspondente");
    FOpenNames.resize(start);
    FOpenEnds.pop_back();
    FName = name;
}

// Reads the piece of the document at FPos: answers true, with the token, for
// an element's start or end.
bool TXmlScanner::Step(TToken& token)
{
    if (*FPos != '<') {
        SkipText();
        return false;
    }
    if (FEnd - FPos < 2)
        Truncated();
    switch (FPos[1]) {
    case '/':
        EndTag();
        token = xtEndElement;
        return true;
    case '?':
        ProcessingInstruction();
        return false;
    case '!':
        Markup();
        return false;
    default:
        StartTag();
        token = xtStartElement;
        return true;
    }
}

TXmlScanner::TToken TXmlScanner::Next()
{
    FAttributes.clear();
    FLongValues.clear();
    if (!FInput && FChecked != FEnd)
        CheckAhead();
    if (FEmptyPending) {
        FEmptyPending = false;
        return xtEndElement;
    }
    // The window is filled again before it runs short, so that a piece
    // seldom has to be read twice.
    const auto low = static_cast<ptrdiff_t>(FWindowSize / 64);
    for (;;) {
        if (FMore && FEnd - FPos <= low)
            Refill();
        if (FPos == FEnd)
            break;
        FMark = FPos;
        try {
            TToken token = xtEndOfDocument;
            if (Step(token))
                return token;
        } catch (const TNeedMore&) {
            FPos = FMark;
            Refill();
        }
    }
    if (!FOpenEnds.empty() || !FRootSeen)
        Truncated();
    CheckRest();
    return xtEndOfDocument;
}

QString TXmlScanner::Decode(std::string_view bytes) const
{
    const auto size = static_cast<qsizetype>(bytes.size());
    return FUtf8 ? QString::fromUtf8(bytes.data(), size) : DecodeWin1252(QByteArray::fromRawData(bytes.data(), size));
}

void TXmlScanner::AppendBytes(QString& into, std::string_view bytes)
{
    // No encoding makes more UTF-16 units than bytes.
    const qsizetype old = into.size();
    into.resize(old + static_cast<qsizetype>(bytes.size()));
    QChar* out = into.data() + old;
    size_t i = 0;
    for (; i < bytes.size() && static_cast<uint8_t>(bytes[i]) < 0x80; ++i)
        *out++ = QLatin1Char(bytes[i]);
    if (i < bytes.size()) {
        const std::string_view rest = bytes.substr(i);
        if (FUtf8) {
            out = FDecoder.appendToBuffer(out, QByteArrayView(rest.data(), static_cast<qsizetype>(rest.size())));
        } else {
            const QString decoded = Decode(rest);
            out = std::copy(decoded.cbegin(), decoded.cend(), out);
        }
    }
    into.resize(out - into.constData());
}

// Appends the value's bytes with their references replaced and their white
// space normalised as XML wants.
void TXmlScanner::AppendValue(QString& into, std::string_view raw)
{
    const char* p = raw.data();
    const char* end = p + raw.size();
    const char* run = p;
    while (p < end) {
        const char c = *p;
        if (c != '&' && !(ClassOf(c) & ccSpace)) {
            ++p;
            continue;
        }
        AppendBytes(into, {run, static_cast<size_t>(p - run)});
        if (c == '&') {
            const char32_t code = Reference(p);
            if (code > 0xFFFF) {
                into += QChar(QChar::highSurrogate(code));
                into += QChar(QChar::lowSurrogate(code));
            } else {
                into += QChar(static_cast<char16_t>(code));
            }
        } else {
            // Line ends count once: "\r\n" is one space.
            into += u' ';
            p += c == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
        }
        run = p;
    }
    AppendBytes(into, {run, static_cast<size_t>(end - run)});
}

QStringView TXmlScanner::View(const TAttribute& attribute)
{
    if (attribute.Long >= 0) {
        TLongValue& value = FLongValues[static_cast<size_t>(attribute.Long)];
        // Raised without reading on: the reader refuses such a value by
        // its length and never asks for it.
        if (value.Dropped)
            RaisePacketError(QStringLiteral("XML: valor longo demais para a sua coluna"));
        if (!value.Whole) {
            AppendValue(value.Text, attribute.Raw);
            // The room the file's later values would have taken is given
            // back; a little left over is not worth a reallocation, which
            // some allocators make a copy.
            if (value.Text.capacity() - value.Text.size() > value.Text.size() / 4)
                value.Text.squeeze();
            value.Whole = true;
        }
        return value.Text;
    }
    FBuffer.resize(0);
    if (attribute.Plain)
        AppendBytes(FBuffer, attribute.Raw);
    else
        AppendValue(FBuffer, attribute.Raw);
    return FBuffer;
}

// The bytes of a document checked well-formed: a UTF-8 character is counted
// at its lead byte, continuation bytes not; a single-byte character and a
// reference are one character each.
qsizetype TXmlScanner::Characters(std::string_view raw)
{
    qsizetype units = 0;
    const auto count = [&](const char* from, const char* to) {
        if (!FUtf8) {
            units += to - from;
            return;
        }
        for (const char* c = from; c < to; ++c) {
            const auto byte = static_cast<uint8_t>(*c);
            units += (byte & 0xC0) == 0x80 ? 0 : 1;
        }
    };
    const char* p = raw.data();
    const char* end = p + raw.size();
    const char* run = p;
    while (p < end) {
        const char c = *p;
        if (c != '&' && c != '\r') {
            ++p;
            continue;
        }
        count(run, p);
        if (c == '&') {
            Reference(p);
            ++units;
        } else {
            ++units;
            p += p + 1 < end && p[1] == '\n' ? 2 : 1;
        }
        run = p;
    }
    count(run, end);
    return units;
}

qsizetype TXmlScanner::Length(const TAttribute& attribute)
{
    const qsizetype before =
        attribute.Long >= 0 ? FLongValues[static_cast<size_t>(attribute.Long)].Characters : 0;
    return before + Characters(attribute.Raw);
}

size_t TXmlScanner::Size(const TAttribute& attribute) const
{
    return attribute.Raw.size() +
           (attribute.Long >= 0 ? FLongValues[static_cast<size_t>(attribute.Long)].Bytes : 0);
}

QString TXmlScanner::Text(const TAttribute& attribute)
{
    if (attribute.Long >= 0) {
        View(attribute);
        return FLongValues[static_cast<size_t>(attribute.Long)].Text;
    }
    return attribute.Plain ? Decode(attribute.Raw) : View(attribute).toString();
}
