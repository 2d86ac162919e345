#pragma once
// Character tests and byte-order-mark detection.

#include "platform/core/TypInfo.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>

class TStream;

// A set of the 8-bit characters (32 bytes).
using TppAnsiCharSet = TSet<uint8_t>;

// Tests of one UTF-16 code unit by its Unicode category.
class TppCharacter {
public:
    static bool IsDigit(QChar aChar);
    static bool IsLetter(QChar aChar);
    static bool IsLetterOrDigit(QChar aChar);
    // Space separators, line and paragraph separators, tab to carriage
    // return, next line and the no-break space.
    static bool IsWhiteSpace(QChar aChar);
};

// False for code units of 256 and above.
bool ppCharInSet(QChar aChar, const TppAnsiCharSet& aSet);
bool ppIsSurrogate(QChar aChar);
// Bytes of a UTF-16 text: two per code unit.
int32_t ppByteLength(const QString& aText);
// A byte count as code units, rounded toward zero.
int32_t ppBytesToChars(int32_t aBytes);
// The low byte of each code unit, without code-page conversion (for texts
// known to be Latin-1).
QByteArray ppStringToRawAnsi(const QString& aText);

// The text encodings that a byte-order mark tells apart; Default is the
// platform's single-byte code page (Windows-1252).
enum class TppEncoding : uint8_t { Default, UTF8, Unicode, BigEndianUnicode };

class TppEncodingUtils {
public:
    // The encoding whose byte-order mark begins the (up to) 10 bytes at the
    // stream's position, else Default; the position is restored, also when
    // reading fails.
    static TppEncoding GetStreamEncoding(TStream& aStream);
    static TppEncoding GetBufferEncoding(const QByteArray& aBytes);
    // True when the encoding has a byte-order mark and the data begins with it.
    static bool ContainsBOM(const QByteArray& aBytes, TppEncoding aEncoding);
    static bool ContainsBOM(TStream& aStream, TppEncoding aEncoding);
    // 3 for UTF-8, 2 for UTF-16, 0 for the single-byte code page.
    static int32_t GetBOMLength(TppEncoding aEncoding);
    static TppEncoding GetDefaultEncoding();

private:
    static QByteArray Preamble(TppEncoding aEncoding);
    static QByteArray PeekBytes(TStream& aStream);
};
