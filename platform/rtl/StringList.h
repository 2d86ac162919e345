#pragma once
// TStringList: an ordered list of strings, each with an optional object
// pointer, as the platform's string lists behave. Indexes count from 0.
//
// A sorted list keeps its order by the list's comparison (locale-aware,
// ignoring case unless CaseSensitive), finds by binary search, and refuses
// operations that would break the order (Insert, SetStrings, Move ...).
// Duplicates matters for sorted lists only; unsorted lists accept any string.
// OnChanging fires before and OnChange after every modification, once around
// a BeginUpdate/EndUpdate pair however much changed inside it.

#include <QChar>
#include <QString>
#include <functional>
#include <vector>

class TObject;
class TStringList;

enum TDuplicates { dupIgnore, dupAccept, dupError };

using TStringListNotifyEvent = std::function<void(TStringList* Sender)>;
// Negative, zero or positive as the string at index1 sorts before, with or
// after the one at index2.
using TStringListSortCompare = std::function<int(const TStringList& list, int index1, int index2)>;

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int GetCount() const { return int(FItems.size()); }
    QString GetStrings(int index) const;
    void SetStrings(int index, const QString& s);
    QString operator[](int index) const { return GetStrings(index); }
    // Objects are the caller's; the list never frees them.
    TObject* GetObjects(int index) const;
    void SetObjects(int index, TObject* object);

    // The index of the new string. A sorted list places it in order, and for
    // a string already present gives the present one's index (dupIgnore),
    // raises (dupError) or adds it next to it (dupAccept).
    int Add(const QString& s);
    int AddObject(const QString& s, TObject* object);
    void Insert(int index, const QString& s);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);

    int IndexOf(const QString& s) const;
    // Binary search of a list in order (Sorted, or after Sort): true when
    // found; `index` receives the position of the string or where it would go.
    bool Find(const QString& s, int& index) const;

    // "name=value" lines.
    int IndexOfName(const QString& name) const;
    QString GetNames(int index) const;
    QString GetValues(const QString& name) const;
    // Replaces the value of `name`, adding the line when absent; an empty
    // value removes the line.
    void SetValues(const QString& name, const QString& value);
    QString GetValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString& value);
    QChar GetNameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar separator) { FNameValueSeparator = separator; }

    // Every line followed by a line feed; setting splits at CR LF, LF or CR.
    QString GetText() const;
    void SetText(const QString& text);
    // Items separated by commas, quoted when they hold a blank, comma or quote.
    QString GetCommaText() const;
    void SetCommaText(const QString& text);
    // As CommaText with this list's Delimiter, QuoteChar and StrictDelimiter;
    // without StrictDelimiter blanks separate items too.
    QString GetDelimitedText() const;
    void SetDelimitedText(const QString& text);
    QChar GetDelimiter() const { return FDelimiter; }
    void SetDelimiter(QChar delimiter) { FDelimiter = delimiter; }
    QChar GetQuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar quote) { FQuoteChar = quote; }
    bool GetStrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool strict) { FStrictDelimiter = strict; }

    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    bool GetSorted() const { return FSorted; }
    void SetSorted(bool sorted);
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
    // Sorting leaves a Sorted list alone: it is in order already.
    void Sort();
    void CustomSort(const TStringListSortCompare& compare);

    void BeginUpdate();
    void EndUpdate();

    TStringListNotifyEvent OnChange;
    TStringListNotifyEvent OnChanging;

private:
    struct TItem {
        QString String;
        TObject* Object = nullptr;
    };

    int CompareStrings(const QString& a, const QString& b) const;
    void CheckIndex(int index, int count) const;
    void CheckUnsorted() const;
    void Changing();
    void Changed();
    void InsertItem(int index, const QString& s, TObject* object);
    void PutValue(int index, const QString& name, const QString& value);
    void Updating(const std::function<void()>& change);
    QString JoinDelimited(QChar delimiter, QChar quote, bool strict) const;
    void SplitDelimited(const QString& text, QChar delimiter, QChar quote, bool strict);

    std::vector<TItem> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
    QChar FNameValueSeparator = u'=';
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    bool FStrictDelimiter = false;
    int FUpdateCount = 0;
};
