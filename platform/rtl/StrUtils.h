#pragma once
// The platform's string routines. Positions count from 1 as the system's texts
// do; an index before the start or past the end behaves as the platform's
// routines behave rather than failing.

#include <QChar>
#include <QFlags>
#include <QString>

// Up to `count` characters from position `index`; an index below 1 counts as
// 1, a count below 1 or an index past the end gives "".
QString Copy(const QString& s, qsizetype index, qsizetype count);
// Position of the first `sub` in `s`, 0 when absent or when `sub` is empty.
qsizetype Pos(const QString& sub, const QString& s);
// As Pos, searching from position `offset`; 0 when `offset` is outside `s`.
qsizetype PosEx(const QString& sub, const QString& s, qsizetype offset = 1);
// Removes up to `count` characters at `index`; does nothing when `index` is
// outside `s` or `count` is below 1.
void Delete(QString& s, qsizetype index, qsizetype count);
// Inserts `source` before position `index`, clamped to the start and the end.
void Insert(const QString& source, QString& s, qsizetype index);

// Trimming removes every character up to and including the space, control
// characters as well.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// Only 'a'..'z' and 'A'..'Z' change case.
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);
// Every letter changes case.
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);

// Ordinal comparisons: negative, zero or positive. The "Text" forms ignore the
// case of 'a'..'z' only.
int CompareStr(const QString& a, const QString& b);
int CompareText(const QString& a, const QString& b);
bool SameText(const QString& a, const QString& b);
// A hash that agrees with SameText (texts SameText finds equal hash alike).
size_t SameTextHash(const QString& s, size_t seed);
// A text as a hash key compared as SameText compares it. It shares the text,
// so keeping one copies nothing.
struct TSameTextKey {
    QString Text;
    bool operator==(const TSameTextKey& other) const { return SameText(Text, other.Text); }
    friend size_t qHash(const TSameTextKey& key, size_t seed) { return SameTextHash(key.Text, seed); }
};
// Comparisons in the user's collation order; the "Text" forms ignore case.
int AnsiCompareStr(const QString& a, const QString& b);
int AnsiCompareText(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);
// The collation of the settings' locale (Qt's collator), with or without
// regard to case: negative, zero or positive.
struct TFormatSettings;
int LocaleCompare(const QString& a, const QString& b, bool caseSensitive, const TFormatSettings& settings);

// `s` between apostrophes (or `quote`), with embedded ones doubled.
QString QuotedStr(const QString& s);
QString AnsiQuotedStr(const QString& s, QChar quote);
// Reads the quoted text that starts at the 0-based `pos`: doubled quotes
// become one, reading stops after the closing quote (or at the end of `s`) and
// `pos` is left just past it. Gives "" and leaves `pos` when `s[pos]` is not
// `quote`.
QString AnsiExtractQuotedStr(const QString& s, qsizetype& pos, QChar quote);
// The text inside the quotes of `s`; `s` itself when it is not a properly
// quoted text.
QString AnsiDequotedStr(const QString& s, QChar quote);

enum TReplaceFlag { rfReplaceAll = 0x1, rfIgnoreCase = 0x2 };
Q_DECLARE_FLAGS(TReplaceFlags, TReplaceFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TReplaceFlags)

// Replaces the first `oldPattern` (every one with rfReplaceAll), left to right
// without overlapping; rfIgnoreCase ignores the case of every letter.
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags = {});
QString StringOfChar(QChar c, qsizetype count);
