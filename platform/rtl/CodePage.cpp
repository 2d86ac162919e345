#include "platform/rtl/CodePage.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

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

struct TCodePageTable {
    int32_t CodePage;
    std::array<char16_t, 128> High;
};

#include "platform/rtl/CodePageTables.inc"

constexpr char16_t kUnassigned = 0xFFFD;

// The table of a code page other than 1252; none for 1252 and unknown pages.
const TCodePageTable* SingleByteTable(int32_t codePage)
{
    for (const TCodePageTable& table : kCodePageTables)
        if (table.CodePage == codePage)
            return &table;
    return nullptr;
}

int ByteIn(const TCodePageTable& table, char16_t c)
{
    if (c < 0x80)
        return c;
    if (c == kUnassigned)
        return kNoByte;
    for (int i = 0; i < int(table.High.size()); ++i)
        if (table.High[i] == c)
            return 0x80 + i;
    return kNoByte;
}

int ByteFor(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < int(kHighControls.size()); ++i)
        if (kHighControls[i] == c)
            return 0x80 + i;
    return kNoByte;
}

qsizetype FirstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (ByteFor(text[i].unicode()) == kNoByte)
            return i;
    return -1;
}

// Whether any byte lies in 0x80..0x9F, eight bytes a step: a byte of the
// range is one whose top three bits are 100, so it becomes zero below.
bool HasHighControl(const QByteArray& bytes)
{
    constexpr uint64_t Ones = 0x0101010101010101;
    constexpr uint64_t Highs = 0x8080808080808080;
    const char* data = bytes.constData();
    const auto size = static_cast<size_t>(bytes.size());
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        const uint64_t marked = (word & 0xE0E0E0E0E0E0E0E0) ^ Highs;
        if ((marked - Ones) & ~marked & Highs)
            return true;
    }
    for (; i < size; ++i)
        if ((static_cast<unsigned char>(data[i]) & 0xE0) == 0x80)
            return true;
    return false;
}

// Appends the byte of every unit of the piece; nothing, and false, when the
// code page lacks one.
template <class TByteOf> bool AppendUnits(QStringView piece, const TByteOf& byteOf, QByteArray& out)
{
    const qsizetype start = out.size();
    for (const QChar c : piece) {
        const int byte = byteOf(c.unicode());
        if (byte == kNoByte) {
            out.truncate(start);
            return false;
        }
        out += static_cast<char>(byte);
    }
    return true;
}


// The code point at `index` of the text, a surrogate pair joined, and the
// units it takes.
struct TCodePoint {
    char32_t Value;
    qsizetype Units;
};

TCodePoint CodePointIn(QStringView text, qsizetype index)
{
    const QChar c = text[index];
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[index + 1]), 2};
    return {c.unicode(), 1};
}

constexpr char32_t ZeroWidthJoiner = 0x200D;
constexpr char32_t ZeroWidthNonJoiner = 0x200C;

bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Whether the code point belongs to the character before it: a combining
// mark, a variation selector, a joiner, an emoji's skin tone or tag.
bool BelongsToThePrevious(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return IsVariationSelector(c) || c == ZeroWidthNonJoiner || c == ZeroWidthJoiner ||
               (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
    }
}

// A joiner joins two pictures into one (a family, a kiss); between letters
// it only asks how they are drawn, and each stays a character of its own.
bool IsPicture(char32_t c) { return QChar::category(c) == QChar::Symbol_Other; }

// The parts of a Hangul syllable typed as jamo: a leading consonant, a
// vowel, a trailing consonant; a syllable written whole ends in a vowel
// (LV) or a consonant (LVT).
enum THangulPart { hpNone, hpLeading, hpVowel, hpTrailing, hpSyllableLV, hpSyllableLVT };

THangulPart HangulPart(char32_t c)
{
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97C))
        return hpLeading;
    if ((c >= 0x1160 && c <= 0x11A7) || (c >= 0xD7B0 && c <= 0xD7C6))
        return hpVowel;
    if ((c >= 0x11A8 && c <= 0x11FF) || (c >= 0xD7CB && c <= 0xD7FB))
        return hpTrailing;
    if (c >= 0xAC00 && c <= 0xD7A3)
        return (c - 0xAC00) % 28 == 0 ? hpSyllableLV : hpSyllableLVT;
    return hpNone;
}

// Whether a jamo continues the syllable whose last part is `before`.
bool ContinuesSyllable(THangulPart before, THangulPart next)
{
    switch (before) {
    case hpLeading:
        return next != hpNone && next != hpTrailing;
    case hpVowel:
    case hpSyllableLV:
        return next == hpVowel || next == hpTrailing;
    case hpTrailing:
    case hpSyllableLVT:
        return next == hpTrailing;
    default:
        return false;
    }
}

// Where the character the reader sees that starts at `start` ends: a code
// point with what belongs to it, the picture a joiner joins to a picture,
// the second half of a flag, the jamo of one syllable; a line break's CR LF
// is one. It is told by the text from `start` on alone, so a text cut where
// one ends reads the same up to the cut.
qsizetype CharacterEnd(QStringView text, qsizetype start)
{
    const TCodePoint first = CodePointIn(text, start);
    qsizetype end = start + first.Units;
    if (first.Value == u'\r' && end < text.size() && text[end] == u'\n')
        return end + 1;
    bool flagOpen = IsRegionalIndicator(first.Value);
    char32_t base = first.Value;
    THangulPart syllable = HangulPart(first.Value);
    while (end < text.size()) {
        const TCodePoint next = CodePointIn(text, end);
        const THangulPart part = HangulPart(next.Value);
        if (!(flagOpen && IsRegionalIndicator(next.Value)) && !ContinuesSyllable(syllable, part) &&
            !BelongsToThePrevious(next.Value))
            break;
        if (next.Value == ZeroWidthJoiner && end + 1 < text.size() && IsPicture(base)) {
            const TCodePoint joined = CodePointIn(text, end + 1);
            if (IsPicture(joined.Value)) {
                base = joined.Value;
                end += joined.Units;
            }
        }
        flagOpen = false;
        syllable = part;
        end += next.Units;
    }
    return end;
}

// The character without what only chooses how it is drawn: its variation
// selectors, and a joiner that joins nothing to it (one before a letter, or
// at its end).
QString WithoutSelectors(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const TCodePoint c = CodePointIn(text, i);
        const bool joins = c.Value == ZeroWidthJoiner && i + 1 < text.size() &&
                           !BelongsToThePrevious(CodePointIn(text, i + 1).Value);
        const bool drawing = IsVariationSelector(c.Value) || c.Value == ZeroWidthNonJoiner ||
                             (c.Value == ZeroWidthJoiner && !joins);
        if (!drawing)
            kept += text.sliced(i, c.Units);
        i += c.Units;
    }
    return kept;
}

// The code point's canonical decomposition, whole, added to `into`.
void AppendDecomposed(char32_t c, std::vector<char32_t>& into)
{
    if (QChar::decompositionTag(c) != QChar::Canonical) {
        into.push_back(c);
        return;
    }
    for (const char32_t part : QChar::decomposition(c).toUcs4())
        AppendDecomposed(part, into);
}

// The text composed (NFC). Its marks are put in their canonical order first,
// each run of them sorted by combining class: the framework orders them a
// swap at a time, which over a letter followed by thousands of marks of two
// classes takes time growing with the square of the run.
QString Composed(QStringView text)
{
    std::vector<char32_t> points;
    points.reserve(size_t(text.size()));
    for (const char32_t c : text.toUcs4())
        AppendDecomposed(c, points);
    const auto byClass = [](char32_t a, char32_t b) { return QChar::combiningClass(a) < QChar::combiningClass(b); };
    for (auto run = points.begin(); run != points.end();) {
        const auto marks = std::find_if(run, points.end(), [](char32_t c) { return QChar::combiningClass(c) == 0; });
        std::stable_sort(run, marks, byClass);
        run = marks == points.end() ? marks : marks + 1;
    }
    return QString::fromUcs4(points.data(), qsizetype(points.size())).normalized(QString::NormalizationForm_C);
}

// Appends the bytes of what the reader sees as one character: its units,
// or, with its variation selectors left out (a choice of how it is shown,
// no character of its own), the units themselves or composed (a letter
// typed with a combining accent the page holds only composed); one "?" for
// all of it when the page lacks it. False for that "?".
template <class TByteOf> bool AppendPageCharacter(QStringView character, const TByteOf& byteOf, QByteArray& out)
{
    if (AppendUnits(character, byteOf, out))
        return true;
    const QString chosen = WithoutSelectors(character);
    if (!chosen.isEmpty() && (AppendUnits(chosen, byteOf, out) ||
                              AppendUnits(Composed(chosen), byteOf, out)))
        return true;
    out += '?';
    return false;
}

// Encodes the text on the page a character at a time into `bytes`, telling
// `step` each character's units, the bytes written for it and whether the
// page holds it; stops where `step` answers false. The encoding and every
// count of it go this one way, so that they never disagree.
template <class TStep> void WalkPageCharacters(QStringView text, int32_t codePage, QByteArray& bytes, const TStep& step)
{
    const TCodePageTable* table = SingleByteTable(codePage);
    const auto byteOf = [table](char16_t c) { return table ? ByteIn(*table, c) : ByteFor(c); };
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = CharacterEnd(text, start);
        const qsizetype before = bytes.size();
        const bool held = AppendPageCharacter(text.sliced(start, end - start), byteOf, bytes);
        if (!step(end - start, bytes.size() - before, held))
            return;
        start = end;
    }
}

// The units each byte of a character stands for, added to `units`: the
// first byte takes what the character has beyond its bytes; where it has
// more bytes than units (a presentation form the page writes as a letter
// and its marks), the bytes past its units stand for none, so no count is
// ever negative and the counts add up to the character's units.
void AppendByteUnits(std::vector<qsizetype>& units, qsizetype characterUnits, qsizetype bytes)
{
    units.push_back(std::max<qsizetype>(1, characterUnits - bytes + 1));
    for (qsizetype i = 1; i < bytes; ++i)
        units.push_back(i < characterUnits ? 1 : 0);
}

// Whether the code point shows nothing of its own: a variation selector, a
// joiner, an accent over the letter before it, an emoji's tag.
bool ShowsNothing(char32_t c)
{
    return IsVariationSelector(c) || c == ZeroWidthJoiner || c == ZeroWidthNonJoiner ||
           QChar::category(c) == QChar::Mark_NonSpacing || (c >= 0xE0020 && c <= 0xE007F);
}

// The first code point of the text that shows something, of those the page
// has no byte for when `lacking`.
std::optional<char32_t> FirstShown(QStringView text, bool lacking)
{
    for (qsizetype i = 0; i < text.size();) {
        const TCodePoint c = CodePointIn(text, i);
        const bool hasByte = c.Units == 1 && ByteFor(char16_t(c.Value)) != kNoByte;
        if (!ShowsNothing(c.Value) && !(lacking && hasByte))
            return c.Value;
        i += c.Units;
    }
    return std::nullopt;
}

// The code point a refusal names the character by: one the reader sees
// (the keycap of "1️⃣", the emoji of "👍️"), never the selector, joiner or
// accent that the page lacks a byte for. The first such code point the
// page lacks, as typed or composed ("ệ" typed as e and two accents); else
// the letter that shows, composed ("ç" for a c and its cedilla, "®" for
// "®️"); a character of nothing shown alone (a lone selector) is named by
// its first code point without a byte.
char32_t ShownCodePoint(QStringView character)
{
    const QString composed = Composed(WithoutSelectors(character));
    for (const QStringView seen : {character, QStringView(composed)})
        if (const std::optional<char32_t> lacked = FirstShown(seen, true))
            return *lacked;
    if (const std::optional<char32_t> shown = FirstShown(composed, false))
        return *shown;
    return CodePointIn(character, FirstUnencodable(character)).Value;
}

}  // namespace

bool IsVariationSelector(char32_t codePoint)
{
    return (codePoint >= 0xFE00 && codePoint <= 0xFE0F) || (codePoint >= 0xE0100 && codePoint <= 0xE01EF);
}

char32_t CodePointAt(const QString& text, qsizetype index) { return CodePointIn(text, index).Value; }

QString SubstituteWin1252(const QString& text)
{
    return DecodeWin1252(EncodeSingleByte(text, 1252));
}

QString DecodeWin1252(const QByteArray& bytes)
{
    QString text;
    AppendDecodedWin1252(text, bytes);
    return text;
}

void AppendDecodedWin1252(QString& into, const QByteArray& bytes)
{
    // Texts without a byte of 0x80..0x9F read as Latin-1 does, which the
    // framework converts many bytes at a time.
    if (!HasHighControl(bytes)) {
        into.append(QLatin1StringView(bytes));
        return;
    }
    const qsizetype start = into.size();
    into.resize(start + bytes.size());
    QChar* out = into.data() + start;
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        *out++ = (byte >= 0x80 && byte <= 0x9F) ? QChar(kHighControls[byte - 0x80]) : QChar(byte);
    }
}

bool AppendWin1252(QStringView text, QByteArray& out, qsizetype* badIndex)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* bytes = out.data() + start;
    // Below U+0080 every character is its own byte: no look-up a character.
    if (AllUnitsBelow(text, 0x80)) {
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[i] = static_cast<char>(text[i].unicode());
        return true;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = ByteFor(text[i].unicode());
        if (byte == kNoByte) {
            out.truncate(start);
            if (badIndex)
                *badIndex = i;
            return false;
        }
        bytes[i] = static_cast<char>(byte);
    }
    return true;
}

bool TryEncodeWin1252(const QString& text, QByteArray& out, qsizetype* badIndex)
{
    QByteArray bytes;
    if (!AppendWin1252(text, bytes, badIndex))
        return false;
    out = std::move(bytes);
    return true;
}

QByteArray EncodeWin1252(const QString& text)
{
    QByteArray out;
    if (!TryEncodeWin1252(text, out)) {
        const TRefusedCharacter refused = RefusedWin1252Character(text);
        throw EEncodingError(QStringLiteral("O caractere %1 na posição %2 não existe no código Windows-1252")
                                 .arg(CodePointName(refused.Code))
                                 .arg(refused.Start + 1));
    }
    return out;
}

bool IsWin1252(const QString& text) { return FirstUnencodable(text) < 0; }

bool LacksWin1252Character(const QString& text)
{
    if (IsWin1252(text))
        return false;
    bool lacks = false;
    QByteArray scratch;
    WalkPageCharacters(text, 1252, scratch, [&](qsizetype, qsizetype, bool held) {
        scratch.clear();
        lacks = !held;
        return held;
    });
    return lacks;
}

TRefusedCharacter RefusedWin1252Character(QStringView text)
{
    const qsizetype bad = FirstUnencodable(text);
    if (bad < 0)
        return {};
    TRefusedCharacter holding;
    TRefusedCharacter lacked;
    qsizetype start = 0;
    QByteArray scratch;
    WalkPageCharacters(text, 1252, scratch, [&](qsizetype characterUnits, qsizetype, bool held) {
        scratch.clear();
        const TRefusedCharacter character{start, characterUnits};
        if (holding.Start < 0 && bad < start + characterUnits)
            holding = character;
        if (!held)
            lacked = character;
        start += characterUnits;
        return held;
    });
    TRefusedCharacter named = lacked.Start >= 0 ? lacked : holding;
    named.Code = ShownCodePoint(text.sliced(named.Start, named.Units));
    return named;
}

bool TryEncodeWin1252AsKept(QStringView text, QByteArray& out)
{
    QByteArray bytes;
    if (!AppendWin1252(text, bytes)) {
        bool held = true;
        WalkPageCharacters(text, 1252, bytes, [&held](qsizetype, qsizetype, bool characterHeld) {
            held = characterHeld;
            return held;
        });
        if (!held)
            return false;
    }
    out = std::move(bytes);
    return true;
}

QString CodePointName(char32_t codePoint)
{
    return QStringLiteral("U+") + QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0');
}

QString DecodeSingleByte(const QByteArray& bytes, int32_t codePage)
{
    const TCodePageTable* table = SingleByteTable(codePage);
    if (!table)
        return DecodeWin1252(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        *out++ = QChar(byte < 0x80 ? char16_t(byte) : table->High[byte - 0x80]);
    }
    return text;
}

QByteArray EncodeSingleByte(QStringView text, int32_t codePage, std::vector<qsizetype>* units)
{
    QByteArray bytes;
    if (!SingleByteTable(codePage) && AppendWin1252(text, bytes)) {
        if (units)
            units->assign(size_t(bytes.size()), 1);
        return bytes;
    }
    bytes.reserve(text.size());
    if (units)
        units->clear();
    WalkPageCharacters(text, codePage, bytes, [&](qsizetype characterUnits, qsizetype written, bool) {
        if (units)
            AppendByteUnits(*units, characterUnits, written);
        return true;
    });
    return bytes;
}

qsizetype SingleByteLength(QStringView text, int32_t codePage)
{
    // Below the combining marks every unit is a character of its own (a line
    // break's CR LF two), one byte or one "?" on every page.
    if (AllUnitsBelow(text, 0x300))
        return text.size();
    qsizetype length = 0;
    QByteArray scratch;
    WalkPageCharacters(text, codePage, scratch, [&](qsizetype, qsizetype written, bool) {
        length += written;
        scratch.clear();
        return true;
    });
    return length;
}

qsizetype SingleByteUnits(QStringView text, int32_t codePage, qsizetype bytes)
{
    qsizetype units = 0;
    qsizetype length = 0;
    QByteArray scratch;
    WalkPageCharacters(text, codePage, scratch, [&](qsizetype characterUnits, qsizetype written, bool) {
        scratch.clear();
        if (length + written > bytes)
            return false;
        length += written;
        units += characterUnits;
        return true;
    });
    return units;
}

bool AllUnitsBelow(QStringView text, char16_t bound)
{
    const uint64_t above = uint64_t{0x0001000100010001} * static_cast<uint16_t>(~(bound - 1));
    const auto* units = reinterpret_cast<const char*>(text.data());
    const size_t size = static_cast<size_t>(text.size()) * sizeof(char16_t);
    uint64_t all = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, units + i, sizeof word);
        all |= word;
    }
    for (; i < size; i += 2) {
        uint16_t unit = 0;
        std::memcpy(&unit, units + i, sizeof unit);
        all |= unit;
    }
    return (all & above) == 0;
}
