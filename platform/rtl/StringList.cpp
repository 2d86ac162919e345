/*
 * Keeps strings with their object pointers in one vector and builds lookup, name=value editing,
 * text splitting and joining, and sorting on top of it. Additions end in InsertItem, whether they
 * come from Add, Insert or the two parsers, so parsed text obeys the same sorting and duplicate
 * rules as single additions. FSorted decides whether a search is binary or linear and blocks edits
 * guarded by CheckUnsorted. Edits report through Changing and Changed, which stay silent while
 * FUpdateCount is above zero; Updating uses that to make a bulk reload count as one change.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RegularFile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

#include <QStringDecoder>
#include <algorithm>
#include <numeric>

namespace {

// Lines are written with the platform's line break.
constexpr char16_t kLineBreak = u'\n';

// Tabs, line breaks and the other control characters count as blank along with the space; a
// no-break space (U+00A0) does not.
bool IsBlank(QChar c) { return c.unicode() <= u' '; }

// Text files are UTF-8 when they start with its byte-order mark or when their
// bytes are valid UTF-8 (plain ASCII included); anything else was written by an
// older Windows program and is read as Windows-1252.
QString DecodeFileText(const QByteArray& bytes)
{
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(utf8Bom))
        return QString::fromUtf8(bytes.constData() + utf8Bom.size(), bytes.size() - utf8Bom.size());
    // Stateless makes a sequence cut off at the end of the bytes an error instead of input held
    // back for a later call. A file ending in a lone 0xE9 therefore falls through to Windows-1252
    // and reads as "é".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? DecodeWin1252(bytes) : text;
}

}  // namespace

QString TStringList::GetStrings(int index) const
{
    CheckIndex(index, GetCount());
    return FItems[index].String;
}

void TStringList::SetStrings(int index, const QString& s)
{
    CheckUnsorted();
    CheckIndex(index, GetCount());
    Changing();
    FItems[index].String = s;
    Changed();
}

TObject* TStringList::GetObjects(int index) const
{
    CheckIndex(index, GetCount());
    return FItems[index].Object;
}

void TStringList::SetObjects(int index, TObject* object)
{
    // There is no CheckUnsorted here because objects take no part in the order.
    CheckIndex(index, GetCount());
    Changing();
    FItems[index].Object = object;
    Changed();
}

int TStringList::Add(const QString& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const QString& s, TObject* object)
{
    // Unsorted lists append at this index. On a sorted list Find overwrites it, with the match or
    // with the insertion point: adding "b" to "a", "c" gives 1. With dupIgnore the existing item
    // keeps its own object and the one passed in is dropped; with dupAccept the new item lands in
    // front of its equals.
    int index = GetCount();
    if (FSorted && Find(s, index)) {
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EStringListError(u"Lista de strings não permite duplicatas"_qs);
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Insert(int index, const QString& s)
{
    CheckUnsorted();
    // The extra one allows an index equal to the count, which appends.
    CheckIndex(index, GetCount() + 1);
    InsertItem(index, s, nullptr);
}

void TStringList::InsertItem(int index, const QString& s, TObject* object)
{
    Changing();
    FItems.insert(FItems.begin() + index, TItem{s, object});
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index, GetCount());
    Changing();
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list is no change, so it fires no events.
    if (FItems.empty())
        return;
    Changing();
    FItems.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1, GetCount());
    CheckIndex(index2, GetCount());
    Changing();
    std::swap(FItems[index1], FItems[index2]);
    Changed();
}

// newIndex is the item's final position, and the items between shift by one to close the gap. With
// A B C D, moving 0 to 2 gives B C A D, and moving 2 to 0 gives C A B D. A move onto itself
// returns before the sorted check, so it never raises for that.
void TStringList::Move(int curIndex, int newIndex)
{
    CheckIndex(curIndex, GetCount());
    CheckIndex(newIndex, GetCount());
    if (curIndex == newIndex)
        return;
    CheckUnsorted();
    Changing();
    const auto cur = FItems.begin() + curIndex;
    const auto dest = FItems.begin() + newIndex;
    if (curIndex < newIndex)
        std::rotate(cur, cur + 1, dest + 1);
    else
        std::rotate(dest, cur, cur + 1);
    Changed();
}

int TStringList::IndexOf(const QString& s) const
{
    if (FSorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(FItems[i].String, s) == 0)
            return i;
    return -1;
}

// Keeps two facts true while halving the range: items before low sort before s, and items from
// high on do not. Searching "d" in "a", "c", "e" tries 1 (low becomes 2), then 2 (high becomes 2),
// and returns false with index 2. Among equal strings it lands on the first. On a list that is out
// of order the result means nothing.
bool TStringList::Find(const QString& s, int& index) const
{
    int low = 0;
    int high = GetCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareStrings(FItems[middle].String, s) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    index = low;
    return low < GetCount() && CompareStrings(FItems[low].String, s) == 0;
}

int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const QString& s = FItems[i].String;
        const qsizetype separator = s.indexOf(FNameValueSeparator);
        // Lines without a separator are skipped, so they never match, not even an empty name.
        if (separator >= 0 && CompareStrings(s.left(separator), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::GetNames(int index) const
{
    const QString s = GetStrings(index);
    // The first separator splits the line: "a=b=c" has the name "a" and the value "b=c".
    const qsizetype separator = s.indexOf(FNameValueSeparator);
    return separator >= 0 ? s.left(separator) : QString();
}

QString TStringList::GetValues(const QString& name) const
{
    const int index = IndexOfName(name);
    return index >= 0 ? GetValueFromIndex(index) : QString();
}

void TStringList::SetValues(const QString& name, const QString& value) { PutValue(IndexOfName(name), name, value); }

QString TStringList::GetValueFromIndex(int index) const
{
    if (index < 0)
        return QString();
    const QString s = GetStrings(index);
    const qsizetype separator = s.indexOf(FNameValueSeparator);
    return separator >= 0 ? s.mid(separator + 1) : QString();
}

void TStringList::SetValueFromIndex(int index, const QString& value)
{
    // A negative index adds a line with an empty name, such as "=x"; the test keeps GetNames from
    // raising on it.
    PutValue(index, index < 0 ? QString() : GetNames(index), value);
}

// Sets the line at `index` (a new one when negative) to name=value, or
// removes it when the value is empty.
void TStringList::PutValue(int index, const QString& name, const QString& value)
{
    // Removal comes before CheckUnsorted because deleting a line cannot break the order, so it
    // also works on a sorted list, where setting a value raises.
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    CheckUnsorted();
    const QString line = name + FNameValueSeparator + value;
    if (index < 0)
        Add(line);
    else
        SetStrings(index, line);
}

QString TStringList::GetText() const
{
    QString text;
    for (const TItem& item : FItems) {
        text += item.String;
        text += kLineBreak;
    }
    return text;
}

// Each pass takes one line and then its CR, LF or CR LF, so "a\r\n\nb" gives "a", "" and "b". A
// break at the very end adds no empty item, which lets GetText's output, with its final line feed,
// read back with the same count.
void TStringList::SetText(const QString& text)
{
    Updating([&] {
        Clear();
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            const qsizetype start = i;
            while (i < n && text[i] != u'\r' && text[i] != u'\n')
                ++i;
            Add(text.mid(start, i - start));
            if (i < n && text[i] == u'\r')
                ++i;
            if (i < n && text[i] == u'\n')
                ++i;
        }
    });
}

// Fixed comma, double quote and non-strict mode, whatever delimiter settings the list holds.
QString TStringList::GetCommaText() const { return JoinDelimited(u',', u'"', false); }
void TStringList::SetCommaText(const QString& text) { SplitDelimited(text, u',', u'"', false); }
QString TStringList::GetDelimitedText() const { return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter); }

void TStringList::SetDelimitedText(const QString& text)
{
    SplitDelimited(text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

QString TStringList::JoinDelimited(QChar delimiter, QChar quote, bool strict) const
{
    // A lone empty item must still read back as one item.
    if (FItems.size() == 1 && FItems.front().String.isEmpty())
        return QString(2, quote);
    // Blanks need quotes only in non-strict mode, since a strict split keeps them as part of the
    // item.
    const auto needsQuotes = [&](QChar c) { return c == quote || c == delimiter || (!strict && IsBlank(c)); };
    QString out;
    for (const TItem& item : FItems) {
        // Compares addresses, not text, so a later item equal to the first still gets its
        // delimiter.
        if (&item != &FItems.front())
            out += delimiter;
        const QString& s = item.String;
        out += std::any_of(s.begin(), s.end(), needsQuotes) ? AnsiQuotedStr(s, quote) : s;
    }
    return out;
}

// Without strict, "a b,,c" splits into "a", "b", "" and "c"; with strict, into "a b", "" and "c".
void TStringList::SplitDelimited(const QString& text, QChar delimiter, QChar quote, bool strict)
{
    const qsizetype n = text.size();
    qsizetype p = 0;
    const auto skipBlanks = [&] {
        while (!strict && p < n && IsBlank(text[p]))
            ++p;
    };
    Updating([&] {
        Clear();
        skipBlanks();
        while (p < n) {
            if (text[p] == quote) {
                // The loop relies on this call moving p past the quoted item; if p stayed put, the
                // same quote would be read again without end.
                Add(AnsiExtractQuotedStr(text, p, quote));
            } else {
                const qsizetype start = p;
                while (p < n && text[p] != delimiter && (strict || !IsBlank(text[p])))
                    ++p;
                Add(text.mid(start, p - start));
            }
            skipBlanks();
            if (p < n && text[p] == delimiter) {
                if (p + 1 == n)
                    Add(QString());  // a trailing delimiter ends with an empty item
                ++p;
                skipBlanks();
            }
        }
    });
}

void TStringList::LoadFromFile(const QString& fileName)
{
    // Reading and decoding finish before SetText clears anything, so a file that cannot be read
    // leaves the list as it was.
    SetText(DecodeFileText(ReadFileBytes(fileName)));
}

// Written as UTF-8 without a byte-order mark: every character survives, and
// LoadFromFile reads it back as UTF-8.
void TStringList::SaveToFile(const QString& fileName) const
{
    WriteFileAtomically(fileName, GetText().toUtf8());
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == FSorted)
        return;
    // The flag is set after sorting because CustomSort returns at once on a list marked sorted.
    // Duplicates already present stay.
    if (sorted)
        Sort();
    FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == FCaseSensitive)
        return;
    FCaseSensitive = caseSensitive;
    if (FSorted) {
        // Dropping the flag gets past the early returns in SetSorted and CustomSort, so the items
        // are really reordered under the new comparison.
        FSorted = false;
        SetSorted(true);
    }
}

void TStringList::Sort()
{
    CustomSort([](const TStringList& list, int index1, int index2) {
        return list.CompareStrings(list.FItems[index1].String, list.FItems[index2].String);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare)
{
    if (FSorted || FItems.size() < 2)
        return;
    // Orders positions, leaving the list as it is while `compare` reads it.
    std::vector<int> order(FItems.size());
    std::iota(order.begin(), order.end(), 0);
    // For C, A, B the order becomes 1, 2, 0. Being stable, the sort keeps equal strings in their
    // previous sequence, and an exception from compare leaves the items untouched.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<TItem> sorted;
    sorted.reserve(FItems.size());
    for (const int index : order)
        sorted.push_back(std::move(FItems[index]));
    Changing();
    FItems = std::move(sorted);
    Changed();
}

void TStringList::BeginUpdate()
{
    // Must run before the count rises, as Changing is silent once it is above zero; EndUpdate
    // lowers the count before Changed for the same reason. In nested pairs only the outermost one
    // notifies.
    if (FUpdateCount == 0)
        Changing();
    ++FUpdateCount;
}

void TStringList::EndUpdate()
{
    if (FUpdateCount == 0)
        throw EInvalidOperation(u"TStringList.EndUpdate: no BeginUpdate to end"_qs);
    --FUpdateCount;
    if (FUpdateCount == 0)
        Changed();
}

void TStringList::Updating(const std::function<void()>& change)
{
    // Stays outside the try: if OnChanging throws, the count was not raised and must not be
    // lowered. After that, both paths call EndUpdate, so a failing change cannot leave
    // notifications switched off.
    BeginUpdate();
    try {
        change();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Sorting and searching both compare through here; Find works only while they agree.
int TStringList::CompareStrings(const QString& a, const QString& b) const
{
    return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::CheckIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw EStringListError(u"Índice da lista fora dos limites (%1)"_qs.arg(index));
}

void TStringList::CheckUnsorted() const
{
    if (FSorted)
        throw EStringListError(u"Operação não permitida em lista de strings ordenada"_qs);
}

void TStringList::Changing()
{
    // An unset handler must be tested for, since calling an empty std::function throws.
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}
