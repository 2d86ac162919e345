#pragma once
// What every writer of the PDF file shares: lines and bytes to a stream, the
// number, colour and hexadecimal formats, unit conversions, dash patterns,
// compression, the encryption hooks, font names and the border of a command.
// Numbers are always written with "." whatever the user's locale.

#include "platform/graphics/Canvas.h"
#include "report/foundation/ppPDFSettings.h"
#include "report/foundation/ppTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <cstring>

class TStream;
class TppBorder;
class TppPDFCanvas;

// The key an object encrypts its strings and streams with; empty when the
// document is not encrypted.
struct TppPDFKey {
    QByteArray EncryptionKey;
    TppKeyLengthType KeyLength = kl40Bit;
    TppEncryptionType EncryptionType = etRC4;
};

// A command's box: left, top, width and height, in the page's thousandths
// of a millimetre (top-down) or in points, as the caller says.
struct TppPDFBox {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};

class TppPDFUtils {
public:
    // The bytes followed by CR LF / as they are.
    static void WriteLine(TStream& aOutputStream, const QByteArray& aLine);
    static void WriteMem(TStream& aOutputStream, const QByteArray& aBuffer);
    // Windows-1252 bytes of a text; a character the code page lacks becomes
    // "?", as the system's conversion does.
    static QByteArray AnsiBytes(const QString& aText);
    // The character is its own Windows-1252 code: ASCII and the Latin-1
    // letters and signs from U+00A0.
    static bool IsOwnAnsiCode(char16_t aChar) { return aChar < 0x80 || (aChar >= 0xA0 && aChar <= 0xFF); }

    // Bytes added to a line being built: QByteArray's own append goes
    // through its general insertion, a cost that counts at a few dozen
    // appends a command.
    static void AppendBytes(QByteArray& aLine, const char* aBytes, qsizetype aCount)
    {
        const qsizetype at = aLine.size();
        aLine.resize(at + aCount);
        std::memcpy(aLine.data() + at, aBytes, static_cast<size_t>(aCount));
    }
    static void AppendBytes(QByteArray& aLine, const QByteArray& aBytes)
    {
        AppendBytes(aLine, aBytes.constData(), aBytes.size());
    }

    // At least one and at most aDecimals decimals, rounded, no grouping:
    // 612 gives 612.0, 1/3 gives 0.33333 (five decimals).
    static QByteArray FormatValue(double aValue, int32_t aDecimals = 5);
    // The same digits appended to a line being built.
    static void AppendValue(QByteArray& aLine, double aValue, int32_t aDecimals = 5);
    // Two decimals, halves to even.
    static double R2(double aValue);
    // "1.0 0.502 0.0": red, green and blue over 255, three decimals.
    static QByteArray ConvertRGB(TColor aColor);
    static void AppendRGB(QByteArray& aLine, TColor aColor);
    // The date's offset from UTC at that moment, summer time included: sign,
    // two digits of hours, the separator, two digits of minutes.
    static QString UtcOffset(const QDateTime& aDate, QChar aSeparator);

    static double MicronsToPoints(double aMicrons);
    static double PixelsToPoints(double aPixels, double aPixelsPerInch);
    static int32_t MicronsToPixels(double aMicrons);
    static int32_t PointsToPixels(double aPoints);
    static double ScreenPixelsToPoints(double aPixels);

    // The dash-pattern operator of a pen style.
    static const char* PenStyle(TPenStyle aStyle);
    // Each character's Windows-1252 byte as two lower-case hex digits.
    static QByteArray StrToHex(const QString& aText);
    // Four upper-case hex digits: a two-byte code.
    static QByteArray Hex4(uint32_t aValue);
    // Each UTF-16 code unit as four upper-case hex digits.
    static QByteArray Utf16Hex(const QString& aText);

    // The data under a key of 5, 10 or 16 bytes: RC4 keeps its length, AES
    // gives a random 16-byte vector and the padded data in CBC mode.
    static QByteArray Encrypt(const QByteArray& aData, const QByteArray& aKey, TppEncryptionType aEncryptionType);
    // The key of one object: the document key's MD5 with the object's number.
    static QByteArray ObjectKey(const TppPDFKey& aKey, int32_t aObjectNumber);
    // Encryption of an object's strings and streams: without a key, or
    // without data, the data comes back as it is.
    static QByteArray EncryptString(const QByteArray& aData, const TppPDFKey& aKey, int32_t aObjectNumber);
    static QByteArray EncryptStream(const QByteArray& aData, const TppPDFKey& aKey, int32_t aObjectNumber);

    // The PDF base font name: for TrueType fonts the name without spaces with
    // its style suffix (TimesNewRoman,Bold), else a standard Type 1 name.
    static QString ProcessFontName(const TFont& aFont, bool aIsTrueType);
    static bool IsStandardFont(const TFont& aFont);
    // "(", ")" and "\" escaped for a literal string.
    static QString ProcessText(const QString& aText);
    // "Bold Italic", "Bold", "Italic" or empty.
    static QString FontStyleAsString(const TFont& aFont);
    // A character of the text runs right to left.
    static bool IsBidiText(const QString& aText);

    // Strokes the border's edges inside the box (thousandths of a
    // millimetre) into the page's content.
    static void DrawBorder(TStream& aStream, const TppBorder& aBorder, const TppPDFBox& aBox,
                           TppPDFCanvas& aPDFCanvas);
};
