#include "platform/rtl/CodePage.h"

#include "platform/rtl/Exceptions.h"

#include <array>

namespace {

// Characters of bytes 0x80..0x9F. The five bytes Windows leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as
// Windows' own conversion does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

constexpr int kNoByte = -1;

int ByteFor(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < int(kHighControls.size()); ++i)
        if (kHighControls[i] == c)
            return 0x80 + i;
    return kNoByte;
}

qsizetype FirstUnencodable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (ByteFor(text[i].unicode()) == kNoByte)
            return i;
    return -1;
}

// The code point at `index`, joining a surrogate pair so the message names the
// character the user sees.
char32_t CodePointAt(const QString& text, qsizetype index)
{
    const QChar c = text[index];
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[index + 1]);
    return c.unicode();
}

}  // namespace

QString DecodeWin1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        *out++ = (byte >= 0x80 && byte <= 0x9F) ? QChar(kHighControls[byte - 0x80]) : QChar(byte);
    }
    return text;
}

bool TryEncodeWin1252(const QString& text, QByteArray& out, qsizetype* badIndex)
{
    const qsizetype bad = FirstUnencodable(text);
    if (bad >= 0) {
        if (badIndex)
            *badIndex = bad;
        return false;
    }
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(ByteFor(text[i].unicode()));
    out = std::move(bytes);
    return true;
}

QByteArray EncodeWin1252(const QString& text)
{
    QByteArray out;
    qsizetype bad = 0;
    if (!TryEncodeWin1252(text, out, &bad)) {
        const QString code = QString::number(uint(CodePointAt(text, bad)), 16).toUpper().rightJustified(4, u'0');
        throw EEncodingError(QStringLiteral("O caractere U+%1 na posição %2 não existe no código Windows-1252")
                                 .arg(code)
                                 .arg(bad + 1));
    }
    return out;
}

bool IsWin1252(const QString& text) { return FirstUnencodable(text) < 0; }
