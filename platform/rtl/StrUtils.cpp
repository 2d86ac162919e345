/*
 * Searches, cuts, folds, compares, quotes and replaces texts. Positions from callers count from 1
 * and are turned into Qt's 0-based ones inside, except in the quoted-text reader. The plain case
 * and comparison routines and the hash share one ASCII mapping, so texts that compare equal
 * without case also hash alike; the Ansi ones use Qt's Unicode case and a locale's collator
 * instead. Collators are kept per thread and remade when the locale asked for changes.
 */
#include "platform/rtl/StrUtils.h"

#include "platform/rtl/FormatSettings.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <memory>

namespace {

bool IsBlank(QChar c) { return c.unicode() <= u' '; }

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c; }
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c; }

// A text that `map` leaves as it is comes back shared, without a copy: most
// texts a caller folds are already in the case asked for.
template <typename Map>
QString MapAscii(const QString& s, Map map)
{
    const auto changes = [&](QChar c) { return map(c.unicode()) != c.unicode(); };
    const auto first = std::find_if(s.cbegin(), s.cend(), changes);
    if (first == s.cend())
        return s;
    QString out = s;
    // The offset is carried over rather than the iterator, because begin() gives out its own
    // buffer and leaves s as it was.
    for (auto c = out.begin() + (first - s.cbegin()); c != out.end(); ++c)
        *c = QChar(map(c->unicode()));
    return out;
}

// The difference of the first differing characters after `map`, else of the
// lengths.
template <typename Map>
int CompareMapped(const QString& a, const QString& b, Map map)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // CompareText maps both sides to upper case, which places the signs between the two cases
        // after the letters: _ (95) against a (mapped to 65) gives 30.
        const int diff = int(map(a[i].unicode())) - int(map(b[i].unicode()));
        if (diff != 0)
            return diff;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

char16_t Same(char16_t c) { return c; }

}  // namespace

QString Copy(const QString& s, qsizetype index, qsizetype count)
{
    // An index below 1 does not shorten the count: Copy of abc from -1 for 2 gives ab.
    const qsizetype start = std::max<qsizetype>(index, 1) - 1;
    if (count < 1 || start >= s.size())
        return QString();
    return s.mid(start, std::min(count, s.size() - start));
}

qsizetype Pos(const QString& sub, const QString& s) { return PosEx(sub, s, 1); }

qsizetype PosEx(const QString& sub, const QString& s, qsizetype offset)
{
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    // indexOf gives -1 for absent, which becomes 0, and a 0-based place otherwise: b in abcb from
    // offset 3 is found at 3 and returned as 4.
    return s.indexOf(sub, offset - 1) + 1;
}

void Delete(QString& s, qsizetype index, qsizetype count)
{
    if (index < 1 || index > s.size() || count < 1)
        return;
    s.remove(index - 1, std::min(count, s.size() - index + 1));
}

void Insert(const QString& source, QString& s, qsizetype index)
{
    s.insert(std::clamp<qsizetype>(index - 1, 0, s.size()), source);
}

QString TrimLeft(const QString& s)
{
    qsizetype start = 0;
    while (start < s.size() && IsBlank(s[start]))
        ++start;
    return s.mid(start);
}

QString TrimRight(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && IsBlank(s[end - 1]))
        --end;
    return s.left(end);
}

QString Trim(const QString& s) { return TrimLeft(TrimRight(s)); }

QString UpperCase(const QString& s) { return MapAscii(s, AsciiUpper); }
QString LowerCase(const QString& s) { return MapAscii(s, AsciiLower); }
QString AnsiUpperCase(const QString& s) { return s.toUpper(); }
QString AnsiLowerCase(const QString& s) { return s.toLower(); }

int CompareStr(const QString& a, const QString& b) { return CompareMapped(a, b, Same); }
int CompareText(const QString& a, const QString& b) { return CompareMapped(a, b, AsciiUpper); }
bool SameText(const QString& a, const QString& b) { return CompareText(a, b) == 0; }

size_t SameTextHash(const QString& s, size_t seed)
{
    // Letters are folded exactly as CompareText folds them; changing one without the other would
    // let equal keys land in different slots.
    size_t hash = seed ^ static_cast<size_t>(s.size());
    for (const QChar c : s)
        hash = hash * 31 + AsciiUpper(c.unicode());
    // Hash tables pick a slot from the low bits, which the last letters alone
    // would decide: names of one family (Label1, Label2 ...) differ only there.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    return hash ^ (hash >> 33);
}

namespace {

// The default locale's collator of the calling thread. Qt's own default
// collator outlives worker threads that Qt did not start; this one goes
// with its thread.
QCollator& ThreadCollator()
{
    thread_local std::unique_ptr<QCollator> collator;
    // Made anew on each call, so a change of the default locale is noticed at the next comparison.
    const QLocale locale;
    if (!collator || collator->locale() != locale)
        collator = std::make_unique<QCollator>(locale);
    return *collator;
}

} // namespace

int AnsiCompareStr(const QString& a, const QString& b) { return ThreadCollator().compare(a, b); }

int AnsiCompareText(const QString& a, const QString& b)
{
    // Folding both texts first lets the one cached collator serve both kinds of comparison.
    return ThreadCollator().compare(a.toCaseFolded(), b.toCaseFolded());
}

bool AnsiSameText(const QString& a, const QString& b) { return AnsiCompareText(a, b) == 0; }

int LocaleCompare(const QString& a, const QString& b, bool caseSensitive, const TFormatSettings& settings)
{
    // A collator is costly to make; each thread keeps the last one it used.
    struct TCachedCollator {
        QString LocaleName;
        bool CaseSensitive = true;
        std::unique_ptr<QCollator> Collator;
    };
    thread_local TCachedCollator cached;
    // One collator is kept, so a caller that alternates between two locales or case modes pays for
    // a new one each time.
    if (!cached.Collator || cached.LocaleName != settings.LocaleName || cached.CaseSensitive != caseSensitive) {
        cached.Collator = std::make_unique<QCollator>(QLocale(settings.LocaleName));
        cached.Collator->setCaseSensitivity(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        cached.LocaleName = settings.LocaleName;
        cached.CaseSensitive = caseSensitive;
    }
    return cached.Collator->compare(a, b);
}

QString QuotedStr(const QString& s) { return AnsiQuotedStr(s, u'\''); }

QString AnsiQuotedStr(const QString& s, QChar quote)
{
    QString out;
    out.reserve(s.size() + 2);
    out += quote;
    for (QChar c : s) {
        out += c;
        if (c == quote)
            out += c;
    }
    out += quote;
    return out;
}

QString AnsiExtractQuotedStr(const QString& s, qsizetype& pos, QChar quote)
{
    if (pos < 0 || pos >= s.size() || s[pos] != quote)
        return QString();
    QString out;
    qsizetype i = pos + 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            // Text 'a''b' read from 0 gives a'b and leaves pos at 6. Unterminated text ends the
            // loop with pos at the size.
            if (i + 1 < s.size() && s[i + 1] == quote) {
                out += quote;
                i += 2;
                continue;
            }
            ++i;  // the closing quote
            break;
        }
        out += s[i++];
    }
    pos = i;
    return out;
}

QString AnsiDequotedStr(const QString& s, QChar quote)
{
    qsizetype pos = 0;
    const QString inner = AnsiExtractQuotedStr(s, pos, quote);
    // Text after the closing quote is dropped; an unquoted or unterminated
    // text comes back as it was.
    const bool enclosed = !s.isEmpty() && s.front() == quote && s.back() == quote;
    // 'ab'x gives ab; 'ab ends unclosed with pos at the size and comes back whole; '' has an empty
    // inner text but is enclosed, so it gives an empty text.
    if ((inner.isEmpty() || pos == s.size()) && !enclosed)
        return s;
    return inner;
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags)
{
    // An empty pattern would match without moving from forward, and with rfReplaceAll the loop
    // would not end.
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = flags.testFlag(rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString out;
    qsizetype from = 0;
    qsizetype found;
    // The search goes on in s, not in the result, so inserted text is not replaced again: a to aa
    // in aba gives aabaa.
    while ((found = s.indexOf(oldPattern, from, cs)) >= 0) {
        out += QStringView(s).mid(from, found - from);
        out += newPattern;
        from = found + oldPattern.size();
        if (!flags.testFlag(rfReplaceAll))
            break;
    }
    out += QStringView(s).mid(from);
    return out;
}

QString StringOfChar(QChar c, qsizetype count) { return count > 0 ? QString(count, c) : QString(); }
