/*
 * Converts a component stream between its binary form and its text form, in both directions. One
 * class walks the binary through a reader and gathers the text in memory; the other splits the
 * text into tokens, one ahead of the parser, and passes what it recognises to a writer. Both are
 * recursive and follow the same grammar: an object holds properties, then child objects, and a
 * value may hold further values. Whatever one side spells, such as number suffixes, "#" codes or "
 * +", the other must read, so the two have to change together.
 */
#include "platform/core/ObjectText.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"

#include <QStringDecoder>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Objects and values count together towards this limit, which bounds the recursion so that deeply
// nested input ends in an exception and not in an exhausted stack.
constexpr int MaxNesting = 200;
// Counted in UTF-16 units of the source string, not in characters written: "#13" counts as one.
constexpr int StringLineLength = 64;
constexpr int BytesPerLine = 32;
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Works on a copy of the current settings, so the user's own separators stay as they are while the
// text gets a fixed decimal point.
TFormatSettings DotSettings()
{
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = QLatin1Char('.');
    settings.ThousandSeparator = QLatin1Char(',');
    return settings;
}

bool IsAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// Counts one level of recursion for the lifetime of a scope. Both converters place it at the top
// of their object and value methods.
class TNestingGuard {
public:
    TNestingGuard(int& depth, const std::function<void()>& fail) : FDepth(depth)
    {
        if (++FDepth > MaxNesting) {
            // A constructor that throws gets no destructor call, so the count is taken back here.
            // For the same reason fail has to throw: if it returned, the destructor would lower
            // the depth a second time.
            --FDepth;
            fail();
        }
    }
    ~TNestingGuard() { --FDepth; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

private:
    int& FDepth;
};

// ---------------------------------------------------------------------------
// Binary to text

class TBinaryToText {
public:
    explicit TBinaryToText(TStream& input) : FInput(input), FReader(input), FSettings(DotSettings()) {}

    QByteArray Convert()
    {
        FReader.ReadSignature();
        ConvertObject();
        // Whether the mark is needed is known only at the end, since a name deep inside may be the
        // first beyond ASCII. This is why the text is collected first and not written as it is
        // produced.
        return FNonAscii ? Utf8Bom + FText : FText;
    }

private:
    void Write(const QString& text) { FText += text.toUtf8(); }
    // Names and identifiers, which decide the byte-order mark.
    void WriteName(const QString& name)
    {
        FNonAscii = FNonAscii || !IsAscii(name);
        Write(name);
    }
    void WriteIndent() { FText += QByteArray(2 * FLevel, ' '); }
    void NewLine()
    {
        FText += "\r\n";
        WriteIndent();
    }

    // Writes the header line, the properties one level deeper, then the children by recursion,
    // then "end". The binary holds properties and children as two lists, each with its own end,
    // and both ends must be consumed even when a list is empty.
    void ConvertObject()
    {
        TNestingGuard guard(FDepth,
                            [] { throw EReadError(QStringLiteral("Aninhamento excessivo no fluxo")); });
        TFilerFlags flags;
        int32_t childPos = 0;
        QString className;
        // Children overwrite FObjectName, but an object's properties are read before its children,
        // so an error in a value still names the object it belongs to.
        FReader.ReadComponentHeader(flags, childPos, className, FObjectName);
        WriteIndent();
        if (flags.Contains(ffInherited))
            Write(QStringLiteral("inherited "));
        else if (flags.Contains(ffInline))
            Write(QStringLiteral("inline "));
        else
            Write(QStringLiteral("object "));
        // An unnamed object is written without the colon, as "object TLabel"; the parser takes a
        // lone name for the class.
        if (!FObjectName.isEmpty()) {
            WriteName(FObjectName);
            Write(QStringLiteral(": "));
        }
        WriteName(className);
        if (flags.Contains(ffChildPos))
            Write(QStringLiteral(" [%1]").arg(childPos));
        FText += "\r\n";
        ++FLevel;
        while (!FReader.EndOfList())
            ConvertProperty();
        FReader.ReadListEnd();
        while (!FReader.EndOfList())
            ConvertObject();
        FReader.ReadListEnd();
        --FLevel;
        WriteIndent();
        FText += "end\r\n";
    }

    void ConvertProperty()
    {
        WriteIndent();
        FPropName = FReader.ReadPropName();
        WriteName(FPropName);
        Write(QStringLiteral(" = "));
        ConvertValue();
        FText += "\r\n";
    }

    // Looks at the type byte of the next value and steps back, so that the reader method chosen
    // afterwards finds it again. A byte above vaDouble is refused here, before ConvertValue could
    // pass it to its default branch as an identifier.
    uint8_t PeekType()
    {
        const uint8_t type = FInput.ReadUInt8();
        FInput.Seek(-1, soCurrent);
        if (type > vaDouble)
            throw EReadError(QStringLiteral("Error reading %1%2%3: %4")
                                 .arg(FObjectName, QStringLiteral("."), FPropName, QString::number(type)));
        return type;
    }

    // Chooses the spelling by the stored type. The suffixes "s", "c" and "d" keep single, currency
    // and date apart from a plain float, so that the way back writes the same type again.
    void ConvertValue()
    {
        TNestingGuard guard(FDepth,
                            [] { throw EReadError(QStringLiteral("Aninhamento excessivo no fluxo")); });
        switch (PeekType()) {
        case vaList:
            ConvertList();
            return;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            Write(QString::number(FReader.ReadInt64()));
            return;
        case vaExtended:
        case vaDouble:
            Write(FloatToStrF(FReader.ReadFloat(), ffFixed, 16, 18, FSettings));
            return;
        case vaSingle:
            // The suffix is what makes ReadNumberToken treat even a whole number as a float: "2s"
            // comes back as a single, "2" as an integer.
            Write(FloatToStr(FReader.ReadSingle(), FSettings) + QLatin1Char('s'));
            return;
        case vaCurrency:
            // The text carries the amount in ten-thousandths, as the binary does.
            Write(FloatToStr(static_cast<long double>(FReader.ReadCurrency().Raw()), FSettings) +
                  QLatin1Char('c'));
            return;
        case vaDate:
            Write(FloatToStr(FReader.ReadDate(), FSettings) + QLatin1Char('d'));
            return;
        case vaString:
        case vaLString:
            // For these two types, characters beyond ASCII stay readable inside the quotes as
            // UTF-8. They do not set FNonAscii, so such a text can lack the mark; DecodeText then
            // recognises it by its valid UTF-8.
            ConvertString(FReader.ReadString(), false);
            return;
        case vaWString:
        case vaUTF8String:
            ConvertString(FReader.ReadString(), true);
            return;
        case vaBinary:
            ConvertBinary(FReader.ReadBinary());
            return;
        case vaSet:
            // Consumes the type byte, after which the names follow.
            FReader.ReadValue();
            Write(QStringLiteral("["));
            for (const QString& name : FReader.ReadSetNames()) {
                // Right after the opening bracket no comma is due; any later name finds the end of
                // the previous one here.
                if (FText.back() != '[')
                    Write(QStringLiteral(", "));
                WriteName(name);
            }
            Write(QStringLiteral("]"));
            return;
        case vaCollection:
            ConvertCollection();
            return;
        default:
            // The remaining types up to vaDouble are left to ReadIdent, which supplies the word to
            // write.
            WriteName(FReader.ReadIdent());
            return;
        }
    }

    // Elements stand on lines of their own without commas, and the closing parenthesis follows the
    // last element directly. An empty list gives "()".
    void ConvertList()
    {
        FReader.ReadValue();
        Write(QStringLiteral("("));
        ++FLevel;
        while (!FReader.EndOfList()) {
            NewLine();
            ConvertValue();
        }
        FReader.ReadListEnd();
        --FLevel;
        Write(QStringLiteral(")"));
    }

    // Items are property lists between "item" and "end". They have no class or name and do not
    // pass through ConvertObject.
    void ConvertCollection()
    {
        FReader.ReadValue();
        Write(QStringLiteral("<"));
        ++FLevel;
        while (!FReader.EndOfList()) {
            NewLine();
            Write(QStringLiteral("item"));
            // An item may start with an integer, written as "item [3]", or directly with its list.
            // The type byte tells which.
            const uint8_t next = PeekType();
            if (next == vaInt8 || next == vaInt16 || next == vaInt32 || next == vaInt64)
                Write(QStringLiteral(" [%1]").arg(FReader.ReadInt64()));
            FText += "\r\n";
            FReader.ReadListBegin();
            ++FLevel;
            while (!FReader.EndOfList())
                ConvertProperty();
            FReader.ReadListEnd();
            --FLevel;
            WriteIndent();
            Write(QStringLiteral("end"));
        }
        FReader.ReadListEnd();
        --FLevel;
        Write(QStringLiteral(">"));
    }

    // Quoted runs; control characters and the quote as "#" and their code,
    // and so every character beyond 7-bit ASCII of a wide string. Texts over
    // 64 characters start on a new line and continue with " +" every 64
    // characters.
    void ConvertString(const QString& text, bool wide)
    {
        if (text.isEmpty()) {
            Write(QStringLiteral("''"));
            return;
        }
        const auto plain = [wide](QChar c) {
            return c.unicode() >= 32 && (!wide || c.unicode() <= 127) && c != QLatin1Char('\'');
        };
        // The deeper level indents the continuation lines. It matters only where NewLine is
        // called.
        ++FLevel;
        if (text.size() > StringLineLength)
            NewLine();
        qsizetype i = 0;
        qsizetype lineStart = 0;
        while (i < text.size()) {
            if (plain(text[i])) {
                const qsizetype start = i;
                // A run ends at a special character, at the end or at the line limit. Two runs
                // never touch, because at the limit " +" comes between them; touching ones would
                // be read back as a doubled quote.
                while (i < text.size() && plain(text[i]) && i - lineStart < StringLineLength)
                    ++i;
                Write(QLatin1Char('\'') + text.mid(start, i - start) + QLatin1Char('\''));
            } else {
                Write(QLatin1Char('#') + QString::number(text[i].unicode()));
                ++i;
            }
            // With 70 plain characters this writes 64, then " +" and a new line, then the other 6.
            // With exactly 64 nothing is left, so no " +" is written that would lack its second
            // part.
            if (i - lineStart >= StringLineLength && i < text.size()) {
                Write(QStringLiteral(" +"));
                NewLine();
                lineStart = i;
            }
        }
        --FLevel;
    }

    // Fewer than 32 bytes stay on the property's line. From 32 on, the blocks get lines of their
    // own: 40 bytes give one line of 64 digits and one of 16. No bytes give "{}".
    void ConvertBinary(const QByteArray& bytes)
    {
        Write(QStringLiteral("{"));
        ++FLevel;
        for (qsizetype start = 0; start < bytes.size(); start += BytesPerLine) {
            if (bytes.size() >= BytesPerLine)
                NewLine();
            FText += bytes.mid(start, BytesPerLine).toHex().toUpper();
        }
        --FLevel;
        Write(QStringLiteral("}"));
    }

    TStream& FInput;
    TReader FReader;
    TFormatSettings FSettings;
    QByteArray FText;
    bool FNonAscii = false;
    // Indentation only. It also rises inside strings and binary data, so it is not the recursion
    // depth, which FDepth counts.
    int FLevel = 0;
    int FDepth = 0;
    QString FObjectName;
    // The property name read last, kept for the message in PeekType.
    QString FPropName;
};

// ---------------------------------------------------------------------------
// Text to binary

enum TToken { toEOF, toSymbol, toString, toInteger, toFloat, toChar };

// Parses the text by recursive descent and writes the binary as it goes. FToken is the token not
// yet used: a parsing method starts with it on its own first token and leaves it on the one after
// its last. Output is written during parsing, so a late error can leave a partial result in the
// stream.
class TTextToBinary {
public:
    // Loads the first token, which ConvertObject expects to find. An error in that token is
    // therefore thrown from the constructor, before the signature is written.
    TTextToBinary(QString text, TStream& output) : FText(std::move(text)), FWriter(output) { Next(); }

    void Convert()
    {
        FWriter.WriteSignature();
        ConvertObject();
    }

private:
    [[noreturn]] void Fail(const QString& message) const
    {
        throw EParserError(QStringLiteral("%1 na linha %2").arg(message).arg(FLine));
    }
    [[noreturn]] static void InvalidValue() { throw EParserError(QStringLiteral("Invalid property value")); }

    // Gives a null character past the end, so callers can look ahead without checking the length
    // themselves.
    QChar At(qsizetype i) const { return i < FText.size() ? FText[i] : QChar(); }
    bool IsSymbolStart(QChar c) const { return c == QLatin1Char('_') || c.isLetter(); }
    bool IsSymbolChar(QChar c) const { return IsSymbolStart(c) || (c.unicode() < 128 && c.isDigit()); }
    // Accepts ASCII digits only, where QChar::isDigit would also take those of other scripts,
    // which from_chars cannot read.
    bool IsDigit(QChar c) const { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    void SkipBlanks()
    {
        while (FPos < FText.size() && FText[FPos].unicode() <= 32) {
            // Line breaks need counting only here, since a quoted text may not contain one.
            if (FText[FPos] == QLatin1Char('\n'))
                ++FLine;
            ++FPos;
        }
    }

    // Scans the next token and replaces the current one, so a caller that needs FTokenText or a
    // number must take it before calling this.
    void Next()
    {
        SkipBlanks();
        FTokenText.clear();
        const QChar c = At(FPos);
        if (FPos >= FText.size()) {
            FToken = toEOF;
        } else if (IsSymbolStart(c)) {
            const qsizetype start = FPos;
            while (FPos < FText.size() && IsSymbolChar(FText[FPos]))
                ++FPos;
            FTokenText = FText.mid(start, FPos - start);
            FToken = toSymbol;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            ReadStringToken();
        } else if (IsDigit(c) || (c == QLatin1Char('-') && IsDigit(At(FPos + 1)))) {
            ReadNumberToken();
        } else if (c == QLatin1Char('$')) {
            ReadHexToken();
        } else {
            FTokenText = c;
            FToken = toChar;
            ++FPos;
        }
    }

    // Joins adjoining quoted runs and character codes into one token: 'a'#13#10'b' gives four
    // characters. A blank between them ends the token.
    void ReadStringToken()
    {
        FToken = toString;
        for (;;) {
            if (At(FPos) == QLatin1Char('\'')) {
                ++FPos;
                for (;;) {
                    if (FPos >= FText.size() || FText[FPos] == QLatin1Char('\n'))
                        Fail(QStringLiteral("Texto sem fim"));
                    if (FText[FPos] == QLatin1Char('\'')) {
                        ++FPos;
                        // A second quote directly after the first is a quote within the text, so
                        // it falls through and is appended: 'It''s' gives It's. Any other
                        // character means the run is closed.
                        if (At(FPos) != QLatin1Char('\''))
                            break;
                    }
                    FTokenText += FText[FPos++];
                }
            } else if (At(FPos) == QLatin1Char('#')) {
                ++FPos;
                FTokenText += QChar(static_cast<char16_t>(ReadCharCode()));
            } else {
                return;
            }
        }
    }

    // Reads the code after "#", decimal or with "$" hexadecimal: "#65" and "#$41" are both "A".
    // One code is one UTF-16 unit, hence the limit of 0xFFFF; a character beyond it takes two
    // codes in a row.
    uint32_t ReadCharCode()
    {
        const bool hex = At(FPos) == QLatin1Char('$');
        if (hex)
            ++FPos;
        const qsizetype start = FPos;
        while (FPos < FText.size() && FText[FPos].unicode() < 128 && std::isxdigit(FText[FPos].unicode()) &&
               (hex || IsDigit(FText[FPos])))
            ++FPos;
        bool ok = false;
        const uint32_t code = FText.mid(start, FPos - start).toUInt(&ok, hex ? 16 : 10);
        if (!ok || code > 0xFFFF)
            Fail(QStringLiteral("Código de caractere inválido"));
        return code;
    }

    // Takes every character that can occur in a number and leaves the check of their order to
    // from_chars, which does not depend on the locale.
    void ReadNumberToken()
    {
        const qsizetype start = FPos;
        // Skips the first character unseen: Next has established that it is a digit, or a minus
        // with a digit behind it.
        ++FPos;
        while (IsDigit(At(FPos)))
            ++FPos;
        FToken = toInteger;
        while (IsDigit(At(FPos)) || At(FPos) == QLatin1Char('.') || At(FPos) == QLatin1Char('e') ||
               At(FPos) == QLatin1Char('E') || At(FPos) == QLatin1Char('+') || At(FPos) == QLatin1Char('-')) {
            ++FPos;
            FToken = toFloat;
        }
        // Taken before the suffix, which from_chars would not accept.
        FTokenText = FText.mid(start, FPos - start);
        const std::string digits = FTokenText.toStdString();
        // Cleared for each number, or a plain float would inherit the suffix of an earlier one.
        FFloatType = QChar();
        const QChar suffix = At(FPos).toLower();
        if (suffix == QLatin1Char('c') || suffix == QLatin1Char('d') || suffix == QLatin1Char('s')) {
            FFloatType = suffix;
            FToken = toFloat;
            ++FPos;
        }
        const char* first = digits.data();
        const char* last = first + digits.size();
        const auto result = FToken == toInteger ? std::from_chars(first, last, FTokenInteger)
                                                : std::from_chars(first, last, FTokenFloat);
        // Parsing must reach the last character: "1.5.2" stops after "1.5" and fails. An integer
        // beyond 64 bits fails through ec.
        if (result.ec != std::errc() || result.ptr != last)
            Fail(QStringLiteral("Número inválido %1").arg(FTokenText));
    }

    void ReadHexToken()
    {
        const qsizetype start = ++FPos;
        while (FPos < FText.size() && FText[FPos].unicode() < 128 && std::isxdigit(FText[FPos].unicode()))
            ++FPos;
        bool ok = false;
        const qulonglong value = FText.mid(start, FPos - start).toULongLong(&ok, 16);
        if (!ok)
            Fail(QStringLiteral("Número hexadecimal inválido"));
        // All 64 bits are allowed and taken as two's complement, so $FFFFFFFFFFFFFFFF becomes -1.
        FTokenInteger = static_cast<int64_t>(value);
        FToken = toInteger;
    }

    bool IsChar(char c) const { return FToken == toChar && FTokenText == QLatin1Char(c); }
    // Keywords match in any letter case.
    bool IsSymbol(const char* word) const
    {
        return FToken == toSymbol && SameText(FTokenText, QLatin1String(word));
    }
    bool IsObjectKeyword() const { return IsSymbol("object") || IsSymbol("inherited") || IsSymbol("inline"); }
    // Checks the token without moving on, unlike ExpectChar, which also consumes it.
    void Expect(TToken token, const char* what) const
    {
        if (FToken != token)
            Fail(QStringLiteral("%1 esperado").arg(QLatin1String(what)));
    }
    void ExpectChar(char c)
    {
        if (!IsChar(c))
            Fail(QStringLiteral("'%1' esperado").arg(QLatin1Char(c)));
        Next();
    }
    QString TakeSymbol()
    {
        Expect(toSymbol, "Identificador");
        const QString symbol = FTokenText;
        Next();
        return symbol;
    }
    // A name with its dotted parts ("Font.Name", "Report.Pipeline1").
    QString TakeDottedSymbol()
    {
        QString name = TakeSymbol();
        while (IsChar('.')) {
            Next();
            name += QLatin1Char('.') + TakeSymbol();
        }
        return name;
    }
    int64_t TakeInteger()
    {
        Expect(toInteger, "Número inteiro");
        const int64_t value = FTokenInteger;
        Next();
        return value;
    }

    // Reads from the object keyword through "end". The prefix can be written only once the "[n]"
    // part has been read, since that part adds a flag.
    void ConvertObject()
    {
        TNestingGuard guard(FDepth, [this] { Fail(QStringLiteral("Aninhamento excessivo")); });
        TFilerFlags flags;
        if (IsSymbol("inherited"))
            flags.Include(ffInherited);
        else if (IsSymbol("inline"))
            flags.Include(ffInline);
        else if (!IsSymbol("object"))
            Fail(QStringLiteral("object esperado"));
        Next();
        QString name;
        // Class names may be qualified with their unit ("ppReport.TppReport").
        QString className = TakeDottedSymbol();
        if (IsChar(':')) {
            Next();
            // The first name turns out to be the object's name only when a colon follows. In the
            // binary the class comes first, so the two are written in the opposite order to the
            // text.
            name = className;
            className = TakeDottedSymbol();
        }
        int32_t childPos = 0;
        if (IsChar('[')) {
            Next();
            const int64_t position = TakeInteger();
            if (position < std::numeric_limits<int32_t>::min() ||
                position > std::numeric_limits<int32_t>::max())
                InvalidValue();
            childPos = static_cast<int32_t>(position);
            flags.Include(ffChildPos);
            ExpectChar(']');
        }
        FWriter.WritePrefix(flags, childPos);
        FWriter.WriteStr(className);
        FWriter.WriteStr(name);
        // The first object keyword ends the properties. From then on only objects are accepted up
        // to "end", so a property after a child fails. At the end of the text TakeSymbol fails,
        // which ends the loop.
        while (!IsSymbol("end") && !IsObjectKeyword())
            ConvertProperty();
        FWriter.WriteListEnd();
        while (!IsSymbol("end"))
            ConvertObject();
        FWriter.WriteListEnd();
        Next();
    }

    void ConvertProperty()
    {
        FWriter.WriteStr(TakeDottedSymbol());
        ExpectChar('=');
        ConvertValue();
    }

    // Numbers, strings and names are told by their token, the compound values by their opening
    // bracket.
    void ConvertValue()
    {
        TNestingGuard guard(FDepth, [this] { Fail(QStringLiteral("Aninhamento excessivo")); });
        switch (FToken) {
        case toInteger:
            FWriter.WriteInteger(FTokenInteger);
            Next();
            return;
        case toFloat:
            WriteFloatToken();
            Next();
            return;
        case toString:
            FWriter.WriteString(TakeJoinedString());
            return;
        case toSymbol:
            FWriter.WriteIdent(TakeDottedSymbol());
            return;
        default:
            break;
        }
        if (IsChar('['))
            ConvertSet();
        else if (IsChar('('))
            ConvertList();
        else if (IsChar('{'))
            ConvertBinary();
        else if (IsChar('<'))
            ConvertCollection();
        else
            InvalidValue();
    }

    // The currency amount is the raw count of ten-thousandths.
    void WriteFloatToken()
    {
        if (FFloatType == QLatin1Char('s'))
            FWriter.WriteSingle(static_cast<float>(InRange(FTokenFloat, FLT_MAX)));
        else if (FFloatType == QLatin1Char('c'))
            FWriter.WriteCurrency(Currency::FromRaw(
                static_cast<int64_t>(InRange(std::nearbyint(FTokenFloat), 9223372036854775807.0L))));
        else if (FFloatType == QLatin1Char('d'))
            FWriter.WriteDate(static_cast<double>(InRange(FTokenFloat, DBL_MAX)));
        else
            FWriter.WriteFloat(FTokenFloat);
    }

    long double InRange(long double value, long double limit) const
    {
        // The negated comparison also refuses NaN, for which any ordering comparison is false.
        if (!(std::fabs(value) <= limit))
            Fail(QStringLiteral("Número fora do intervalo %1").arg(FTokenText));
        return value;
    }

    // Puts together the parts that ConvertString separated with " +". A plus must be followed by
    // another string.
    QString TakeJoinedString()
    {
        QString text = FTokenText;
        Next();
        while (IsChar('+')) {
            Next();
            Expect(toString, "Texto");
            text += FTokenText;
            Next();
        }
        return text;
    }

    // Elements are names or integers, which are passed on as decimal text. A comma is required
    // between them and refused before the closing bracket; "[]" gives an empty set.
    void ConvertSet()
    {
        Next();
        QStringList names;
        while (!IsChar(']')) {
            if (!names.isEmpty())
                ExpectChar(',');
            if (FToken == toInteger)
                names.append(QString::number(TakeInteger()));
            else
                names.append(TakeSymbol());
        }
        Next();
        FWriter.WriteSet(names);
    }

    void ConvertList()
    {
        Next();
        FWriter.WriteListBegin();
        while (!IsChar(')')) {
            // Without this check the end of the text would be reported as an invalid value, with
            // no line number.
            if (FToken == toEOF)
                Fail(QStringLiteral("')' esperado"));
            ConvertValue();
        }
        Next();
        FWriter.WriteListEnd();
    }

    // The hexadecimal digits between the braces, blanks and line breaks
    // ignored.
    void ConvertBinary()
    {
        QByteArray digits;
        for (;;) {
            SkipBlanks();
            if (FPos >= FText.size())
                Fail(QStringLiteral("'}' esperado"));
            const QChar c = FText[FPos++];
            if (c == QLatin1Char('}'))
                break;
            if (c.unicode() >= 128 || !std::isxdigit(c.unicode()))
                Fail(QStringLiteral("Dígito hexadecimal inválido"));
            // The test before it confines the character to ASCII, so the narrowing loses nothing.
            digits += static_cast<char>(c.unicode());
        }
        if (digits.size() % 2 != 0)
            Fail(QStringLiteral("Número ímpar de dígitos hexadecimais"));
        FWriter.WriteBinary(QByteArray::fromHex(digits));
        Next();
    }

    // Writes the optional number of an item before its property list, the order in which the other
    // direction expects them. The final list end closes the collection itself.
    void ConvertCollection()
    {
        Next();
        FWriter.WriteValue(vaCollection);
        while (!IsChar('>')) {
            if (!IsSymbol("item"))
                Fail(QStringLiteral("item esperado"));
            Next();
            if (IsChar('[')) {
                Next();
                FWriter.WriteInteger(TakeInteger());
                ExpectChar(']');
            }
            FWriter.WriteListBegin();
            while (!IsSymbol("end"))
                ConvertProperty();
            Next();
            FWriter.WriteListEnd();
        }
        Next();
        FWriter.WriteListEnd();
    }

    QString FText;
    TWriter FWriter;
    qsizetype FPos = 0;
    // The line the scanner has reached, which may lie beyond the construct an error concerns,
    // since one token is read ahead.
    int FLine = 1;
    int FDepth = 0;
    TToken FToken = toEOF;
    QString FTokenText;
    int64_t FTokenInteger = 0;
    long double FTokenFloat = 0;
    // The suffix in lower case, or null without one. Meaningful only while FToken is toFloat.
    QChar FFloatType;
};

// UTF-8 (with or without byte-order mark); text that is no valid UTF-8 is
// taken as Windows-1252, as older files were written.
QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith(Utf8Bom))
        return QString::fromUtf8(bytes.mid(Utf8Bom.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder returns a proxy, and the conversion to QString does the decoding, so hasError
    // has to be asked afterwards.
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? DecodeWin1252(bytes) : text;
}

QByteArray ReadRest(TStream& input)
{
    const int64_t size = input.GetSize() - input.GetPosition();
    // A position beyond the end would give a negative size, which is taken as nothing to read.
    QByteArray bytes(static_cast<qsizetype>(std::max<int64_t>(size, 0)), Qt::Uninitialized);
    input.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

// Output is written only after the whole conversion has succeeded, so a corrupt input leaves it
// untouched.
void ObjectBinaryToText(TStream& input, TStream& output)
{
    const QByteArray text = TBinaryToText(input).Convert();
    output.WriteBuffer(text.constData(), text.size());
}

// Consumes the input to its end, though one object is converted: of text after its final "end"
// just the first token is scanned.
void ObjectTextToBinary(TStream& input, TStream& output)
{
    TTextToBinary(DecodeText(ReadRest(input)), output).Convert();
}

namespace {

// Runs a stream conversion on memory; its exceptions pass through to the caller.
QByteArray Converted(const QByteArray& input, void (*convert)(TStream&, TStream&))
{
    TBytesStream in(input);
    TBytesStream out;
    convert(in, out);
    return out.GetBytes();
}

}  // namespace

QByteArray ObjectBinaryToText(const QByteArray& binary)
{
    // The parameter type of Converted selects the stream overload, so this does not call itself.
    return Converted(binary, ObjectBinaryToText);
}

QByteArray ObjectTextToBinary(const QByteArray& text)
{
    return Converted(text, ObjectTextToBinary);
}
