/*
 * Classifies single UTF-16 code units, converts between text and byte sizes, and finds a text's
 * encoding from its byte-order mark. Stream checks first peek at the leading bytes and then follow
 * the same path as buffer checks, with Preamble as the one source of the marks.
 */
#include "report/foundation/ppCharacter.h"

#include "platform/rtl/Streams.h"

#include <array>

bool TppCharacter::IsDigit(QChar aChar)
{
    return aChar.isDigit();
}

bool TppCharacter::IsLetter(QChar aChar)
{
    return aChar.isLetter();
}

bool TppCharacter::IsLetterOrDigit(QChar aChar)
{
    return IsLetter(aChar) || IsDigit(aChar);
}

bool TppCharacter::IsWhiteSpace(QChar aChar)
{
    return aChar.isSpace();
}

bool ppCharInSet(QChar aChar, const TppAnsiCharSet& aSet)
{
    // The range test must come before the cast, which would otherwise turn U+0141 into 0x41 and
    // find it as the letter A.
    return aChar.unicode() < 256 && aSet.Contains(static_cast<uint8_t>(aChar.unicode()));
}

bool ppIsSurrogate(QChar aChar)
{
    return aChar.isSurrogate();
}

int32_t ppByteLength(const QString& aText)
{
    return static_cast<int32_t>(aText.size() * 2);
}

int32_t ppBytesToChars(int32_t aBytes)
{
    // An odd last byte is dropped: 5 bytes give 2 code units.
    return aBytes / 2;
}

QByteArray ppStringToRawAnsi(const QString& aText)
{
    // The result has one byte per code unit; U+20AC, for example, becomes 0xAC.
    QByteArray bytes(aText.size(), '\0');
    for (qsizetype i = 0; i < aText.size(); ++i)
        bytes[i] = static_cast<char>(aText[i].unicode() & 0xFF);
    return bytes;
}

QByteArray TppEncodingUtils::Preamble(TppEncoding aEncoding)
{
    switch (aEncoding) {
    case TppEncoding::UTF8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case TppEncoding::Unicode:
        return QByteArray("\xFF\xFE", 2);
    case TppEncoding::BigEndianUnicode:
        return QByteArray("\xFE\xFF", 2);
    case TppEncoding::Default:
        break;
    }
    return {};
}

// Up to 10 bytes at the position; the missing ones of a short stream count as zero.
QByteArray TppEncodingUtils::PeekBytes(TStream& aStream)
{
    constexpr int64_t peekSize = 10;
    const int64_t position = aStream.GetPosition();
    // The zero filling cannot imitate a mark, since none of the marks contains a zero byte.
    std::array<char, peekSize> buffer{};
    try {
        aStream.Read(buffer.data(), peekSize);
    } catch (...) {
        aStream.SetPosition(position);
        throw;
    }
    aStream.SetPosition(position);
    return QByteArray(buffer.data(), peekSize);
}

TppEncoding TppEncodingUtils::GetStreamEncoding(TStream& aStream)
{
    return GetBufferEncoding(PeekBytes(aStream));
}

TppEncoding TppEncodingUtils::GetBufferEncoding(const QByteArray& aBytes)
{
    // The three marks begin with different bytes, so at most one can match and the order does not
    // matter.
    for (TppEncoding encoding : {TppEncoding::UTF8, TppEncoding::Unicode, TppEncoding::BigEndianUnicode})
        if (ContainsBOM(aBytes, encoding))
            return encoding;
    return GetDefaultEncoding();
}

bool TppEncodingUtils::ContainsBOM(const QByteArray& aBytes, TppEncoding aEncoding)
{
    const QByteArray preamble = Preamble(aEncoding);
    // Default has an empty preamble, which any data would begin with, so it is ruled out first.
    return !preamble.isEmpty() && aBytes.startsWith(preamble);
}

bool TppEncodingUtils::ContainsBOM(TStream& aStream, TppEncoding aEncoding)
{
    return ContainsBOM(PeekBytes(aStream), aEncoding);
}

int32_t TppEncodingUtils::GetBOMLength(TppEncoding aEncoding)
{
    return static_cast<int32_t>(Preamble(aEncoding).size());
}

TppEncoding TppEncodingUtils::GetDefaultEncoding()
{
    return TppEncoding::Default;
}
