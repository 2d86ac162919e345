/*
 * Pins down the string list: positions and object pointers, sorting and duplicates, name and value
 * lines, its text forms, change events and files. The usual check fills a list, flattens it with
 * Items and Joined, and compares one string, so content and order are tested together. That string
 * is the same for no items and for a single empty item, so where this matters GetCount is checked
 * as well. Refusals go through ExpectListError, which compares the whole message. Only the file
 * test touches the disk, and its cases rewrite one path in turn.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/TestOutput.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Copies the list through GetCount and operator[], so each comparison also exercises reading by
// index.
QStringList Items(const TStringList& list)
{
    QStringList items;
    for (int i = 0; i < list.GetCount(); ++i)
        items << list[i];
    return items;
}

// The bar makes empty items visible: a, an empty string and b give a||b.
std::string Joined(const QStringList& items) { return items.join(u'|').toStdString(); }

// Adds one item at a time, so on a sorted list each one passes through the ordering and duplicate
// rules.
void Fill(TStringList& list, const QStringList& items)
{
    for (const QString& s : items)
        list.Add(s);
}

// Stand-ins for objects: the list only keeps the pointers.
int gFirst = 0;
int gSecond = 0;
// These pointers may only be compared, not followed: the addresses hold plain ints, not a TObject.
TObject* const kFirst = reinterpret_cast<TObject*>(&gFirst);
TObject* const kSecond = reinterpret_cast<TObject*>(&gSecond);

// Passes only if the call raises EStringListError with exactly this message. A normal return is
// recorded as a failure and the test goes on; an exception of another class leaves the helper and
// ends the test.
void ExpectListError(const std::function<void()>& call, const QString& message)
{
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message().toStdString(), message.toStdString());
    }
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The assertion leaves only this function, so after a failed open the calling test still runs on.
// The bytes are flushed when the QFile is destroyed on return.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(StringList, AddInsertDeleteKeepStringsAndObjectsTogether)
{
    TStringList list;
    EXPECT_EQ(list.Add(u"b"_qs), 0);
    EXPECT_EQ(list.AddObject(u"c"_qs, kSecond), 1);
    list.Insert(0, u"a"_qs);
    // Index 3 equals the count at this moment, so Insert appends.
    list.Insert(3, u"d"_qs);
    EXPECT_EQ(Joined(Items(list)), "a|b|c|d");
    // The insert at 0 moved "c" from 1 to 2, and its pointer must have moved with it.
    EXPECT_EQ(list.GetObjects(2), kSecond);
    EXPECT_EQ(list.GetObjects(0), nullptr);
    list.SetObjects(0, kFirst);
    list.SetStrings(1, u"B"_qs);
    list.Delete(2);
    EXPECT_EQ(Joined(Items(list)), "a|B|d");
    EXPECT_EQ(list.GetObjects(0), kFirst);
    list.Exchange(0, 2);
    EXPECT_EQ(Joined(Items(list)), "d|B|a");
    EXPECT_EQ(list.GetObjects(2), kFirst);
    // Move takes the item out and puts it back at the new index, shifting those between: d|B|a
    // becomes a|d|B, where an exchange would give a|B|d.
    list.Move(2, 0);
    EXPECT_EQ(Joined(Items(list)), "a|d|B");
    // The target index counts after the removal: without "a" the list is d|B, and 2 is its end.
    list.Move(0, 2);
    EXPECT_EQ(Joined(Items(list)), "d|B|a");
    EXPECT_EQ(list.GetObjects(2), kFirst);
    EXPECT_EQ(list.IndexOf(u"b"_qs), 1);  // case-insensitive by default
    EXPECT_EQ(list.IndexOf(u"x"_qs), -1);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(StringList, IndexesOutsideTheListRaise)
{
    TStringList list;
    Fill(list, {u"a"_qs, u"b"_qs, u"c"_qs});
    // The index field is the number the message must name; for calls with two indexes it is the
    // one out of range.
    struct Case {
        const char* label;
        std::function<void()> call;
        int index;
    };
    // Insert accepts an index equal to the count, so its first refused one is 4. Move needs an
    // existing place as its target, so it already refuses 3.
    const std::vector<Case> cases = {
        {"GetStrings -1", [&] { list.GetStrings(-1); }, -1},
        {"GetStrings Count", [&] { list.GetStrings(3); }, 3},
        {"SetStrings", [&] { list.SetStrings(3, u"x"_qs); }, 3},
        {"GetObjects", [&] { list.GetObjects(3); }, 3},
        {"SetObjects", [&] { list.SetObjects(-1, nullptr); }, -1},
        {"Delete", [&] { list.Delete(-1); }, -1},
        {"Insert past Count", [&] { list.Insert(4, u"x"_qs); }, 4},
        {"Exchange", [&] { list.Exchange(0, 5); }, 5},
        {"Move to Count", [&] { list.Move(0, 3); }, 3},
        {"Move from -1", [&] { list.Move(-1, 0); }, -1},
        {"GetNames", [&] { list.GetNames(7); }, 7},
        {"GetValueFromIndex", [&] { list.GetValueFromIndex(3); }, 3},
        {"SetValueFromIndex", [&] { list.SetValueFromIndex(3, u"v"_qs); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectListError(c.call, QStringLiteral("Índice da lista fora dos limites (%1)").arg(c.index));
    }
    // Refused calls must change nothing. A Move that removed its item before checking the target,
    // for instance, would have lost "a".
    EXPECT_EQ(Joined(Items(list)), "a|b|c");
}

TEST(StringList, SortedListKeepsOrderAndFindsByBinarySearch)
{
    TStringList list;
    Fill(list, {u"pera"_qs, u"Banana"_qs, u"uva"_qs, u"abacate"_qs});
    // Switching sorting on orders the items already there, ignoring case. From then on Add picks
    // the place and returns it: "caju" lands between "Banana" and "pera" at 2.
    list.SetSorted(true);
    EXPECT_EQ(Joined(Items(list)), "abacate|Banana|pera|uva");
    EXPECT_EQ(list.Add(u"caju"_qs), 2);
    EXPECT_EQ(list.Add(u"Zimbro"_qs), 5);
    int index = -1;
    EXPECT_TRUE(list.Find(u"BANANA"_qs, index));
    EXPECT_EQ(index, 1);
    // A failed search still sets the index: "laranja" belongs between "caju" at 2 and "pera" at 3.
    EXPECT_FALSE(list.Find(u"laranja"_qs, index));
    EXPECT_EQ(index, 3);  // where it would go
    EXPECT_EQ(list.IndexOf(u"UVA"_qs), 4);
    EXPECT_EQ(list.IndexOf(u"laranja"_qs), -1);

    const QString refused = u"Operação não permitida em lista de strings ordenada"_qs;
    // Calls that choose a place or replace a string could break the order, so a sorted list
    // refuses them, SetValues included, even for a name it does not hold.
    ExpectListError([&] { list.Insert(0, u"x"_qs); }, refused);
    ExpectListError([&] { list.SetStrings(0, u"x"_qs); }, refused);
    ExpectListError([&] { list.Move(0, 1); }, refused);
    ExpectListError([&] { list.SetValues(u"x"_qs, u"1"_qs); }, refused);
    EXPECT_EQ(Joined(Items(list)), "abacate|Banana|caju|pera|uva|Zimbro");

    list.CustomSort([](const TStringList&, int, int) { return 0; });  // in order already: untouched
    // Switching sorting off lifts the refusal, so "zz" may now stand in front.
    list.SetSorted(false);
    list.Insert(0, u"zz"_qs);
    EXPECT_EQ(list[0], u"zz"_qs);
}

TEST(StringList, DuplicatesRuleSortedListsOnly)
{
    struct Case {
        TDuplicates duplicates;
        bool caseSensitive;
        int addedIndex;  // of a second "Maçã"; -1: where the collation puts it
        int count;
    };
    // Ignoring case, the new string equals the one at index 1. dupIgnore returns that index and
    // keeps 3 items; dupAccept puts the new string at 1 and has 4. When case counts, both are kept
    // in an order left to the collation, so the index is not checked.
    const std::vector<Case> cases = {
        {dupIgnore, false, 1, 3},
        {dupAccept, false, 1, 4},
        {dupIgnore, true, -1, 4},  // "MAÇÃ" is another string when case counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duplicates << c.caseSensitive);
        TStringList list;
        list.SetSorted(true);
        // The duplicates rule and the case flag are set before filling, because they decide what
        // each Add does.
        list.SetDuplicates(c.duplicates);
        list.SetCaseSensitive(c.caseSensitive);
        Fill(list, {u"kiwi"_qs, u"Maçã"_qs, u"uva"_qs});
        const int added = list.Add(u"MAÇÃ"_qs);
        if (c.addedIndex >= 0) {
            EXPECT_EQ(added, c.addedIndex);
        }
        EXPECT_EQ(list.GetCount(), c.count);
    }
    TStringList strict;
    strict.SetSorted(true);
    strict.SetDuplicates(dupError);
    Fill(strict, {u"a"_qs, u"b"_qs});
    // "B" equals "b" here because case is ignored by default.
    ExpectListError([&] { strict.Add(u"B"_qs); }, u"Lista de strings não permite duplicatas"_qs);
    EXPECT_EQ(Joined(Items(strict)), "a|b");

    TStringList unsorted;
    // On an unsorted list the rule has no effect, so even dupError lets the second "a" in.
    unsorted.SetDuplicates(dupError);
    Fill(unsorted, {u"a"_qs, u"a"_qs});
    EXPECT_EQ(unsorted.GetCount(), 2);
}

TEST(StringList, SortAndCustomSortCarryObjects)
{
    TStringList list;
    list.AddObject(u"ccc"_qs, kFirst);
    list.AddObject(u"a"_qs, kSecond);
    list.Add(u"BB"_qs);
    // Case is ignored; by character code "BB" would come before "a".
    list.Sort();
    EXPECT_EQ(Joined(Items(list)), "a|BB|ccc");
    EXPECT_EQ(list.GetObjects(0), kSecond);
    EXPECT_EQ(list.GetObjects(2), kFirst);
    // The callback gets indexes, not strings, and a negative result puts the first one in front.
    // Subtracting the lengths this way round sorts the longest first: 3, 2, 1.
    list.CustomSort([](const TStringList& l, int i, int j) { return int(l[j].size() - l[i].size()); });
    EXPECT_EQ(Joined(Items(list)), "ccc|BB|a");
    EXPECT_EQ(list.GetObjects(0), kFirst);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(u"bb"_qs), -1);
    EXPECT_EQ(list.IndexOf(u"BB"_qs), 1);
}

TEST(StringList, NamesAndValues)
{
    TStringList list;
    // The lines cover the odd shapes: no separator, two separators, and an empty name.
    Fill(list, {u"Nome=Ana"_qs, u"idade=30"_qs, u"solto"_qs, u"expr=a=b"_qs, u"=vazio"_qs});
    EXPECT_EQ(list.GetNames(0), u"Nome"_qs);
    EXPECT_EQ(list.GetNames(2), QString());
    EXPECT_EQ(list.GetValues(u"NOME"_qs), u"Ana"_qs);
    // Only the first separator splits a line; the rest belongs to the value.
    EXPECT_EQ(list.GetValues(u"expr"_qs), u"a=b"_qs);
    EXPECT_EQ(list.GetValues(u"solto"_qs), QString());
    // The empty name finds the line that begins with the separator. It must not match "solto",
    // which stands earlier but has no separator and therefore no name.
    EXPECT_EQ(list.GetValues(QString()), u"vazio"_qs);
    EXPECT_EQ(list.IndexOfName(u"idade"_qs), 1);
    EXPECT_EQ(list.IndexOfName(u"ausente"_qs), -1);
    EXPECT_EQ(list.GetValueFromIndex(2), QString());
    // -1 is what IndexOfName returns for an absent name, so it is accepted here and reads as
    // empty, while an index past the end raises.
    EXPECT_EQ(list.GetValueFromIndex(-1), QString());

    // A known name keeps its line and gets the new value; an unknown one is appended at the end.
    list.SetValues(u"idade"_qs, u"31"_qs);
    list.SetValues(u"cidade"_qs, u"Recife"_qs);
    list.SetValues(u"expr"_qs, QString());  // an empty value removes the line
    list.SetValues(u"ausente"_qs, QString());
    list.SetValueFromIndex(0, u"Bia"_qs);
    // Writing to -1 appends a line with an empty name, hence the final "=novo".
    list.SetValueFromIndex(-1, u"novo"_qs);
    EXPECT_EQ(Joined(Items(list)), "Nome=Bia|idade=31|solto|=vazio|cidade=Recife|=novo");

    list.SetNameValueSeparator(u':');
    list.Add(u"hora:10:30"_qs);
    EXPECT_EQ(list.GetValues(u"hora"_qs), u"10:30"_qs);
}

TEST(StringList, TextWritesLineFeedsAndReadsAnyLineBreak)
{
    TStringList list;
    EXPECT_EQ(list.GetText(), QString());
    Fill(list, {u"a"_qs, QString(), u"b"_qs});
    // Each item ends with a line feed, the last one too, so the empty item shows as two in a row.
    EXPECT_EQ(list.GetText(), u"a\n\nb\n"_qs);
    struct Case {
        QString text;
        std::string items;
    };
    // CR LF, LF and CR each end a line. In "a\n\r\nb" the LF ends "a" and the CR LF ends an empty
    // line. A break at the very end adds no item, and blanks are kept.
    const std::vector<Case> cases = {
        {u"a\r\nb"_qs, "a|b"},    {u"a\nb\n"_qs, "a|b"},    {u"a\n\nb"_qs, "a||b"},  {u"a\rb"_qs, "a|b"},
        {u"a\n\r\nb"_qs, "a||b"}, {u"\n"_qs, ""},           {QString(), ""},         {u" x \r\n"_qs, " x "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        list.SetText(c.text);
        EXPECT_EQ(Joined(Items(list)), c.items);
    }
    list.SetText(u"\n"_qs);
    EXPECT_EQ(list.GetCount(), 1);  // one empty line
}

TEST(StringList, CommaTextQuotesWhatWouldNotReadBack)
{
    struct Case {
        QStringList items;
        QString text;
    };
    // A lone empty item is written as two quotes, since an empty text reads back as no items at
    // all. Blanks, tabs, commas and quotes force quoting, with inner quotes doubled; semicolons
    // and accented letters do not.
    const std::vector<Case> cases = {
        {{}, QString()},
        {{QString()}, u"\"\""_qs},
        {{u"a"_qs, u"b"_qs}, u"a,b"_qs},
        {{u"a"_qs, QString(), u"b"_qs}, u"a,,b"_qs},
        {{u"a b"_qs, u"c,d"_qs, u"diz \"oi\""_qs, u"tab\t"_qs}, u"\"a b\",\"c,d\",\"diz \"\"oi\"\"\",\"tab\t\""_qs},
        {{u"ação"_qs, u"x;y"_qs}, u"ação,x;y"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.items));
        TStringList list;
        Fill(list, c.items);
        EXPECT_EQ(list.GetCommaText().toStdString(), c.text.toStdString());
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Joined(Items(back)), Joined(c.items));
        EXPECT_EQ(back.GetCount(), c.items.size());
    }
}

TEST(StringList, CommaTextReadsBlanksAsSeparators)
{
    struct Case {
        QString text;
        std::string items;
        int count;
    };
    // Blanks around items are dropped, and a blank alone separates. "a," ends with an empty item
    // but "a, " does not. An unclosed quote runs to the end, text right behind a closing quote
    // starts a new item, and a zero character counts as a blank.
    const std::vector<Case> cases = {
        {u" a , b "_qs, "a|b", 2},
        {u"a b"_qs, "a|b", 2},
        {u"a,"_qs, "a|", 2},
        {u"a, "_qs, "a", 1},
        {u",a"_qs, "|a", 2},
        {u"\"unterminated"_qs, "unterminated", 1},
        {u"\"a\"b,c"_qs, "a|b|c", 3},
        {QString(QChar(0)) + u"a"_qs, "a", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TStringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(Joined(Items(list)), c.items);
        EXPECT_EQ(list.GetCount(), c.count);
    }
}

TEST(StringList, DelimitedTextWithOwnDelimiterQuoteAndStrictness)
{
    TStringList list;
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'\'');
    // Outside quotes a blank still separates, so "a b" becomes two items; the quotes protect the
    // semicolon, and a doubled quote stands for one.
    list.SetDelimitedText(u"a b; 'c;d' ;'it''s'"_qs);
    EXPECT_EQ(Joined(Items(list)), "a|b|c;d|it's");
    EXPECT_EQ(list.GetDelimitedText(), u"a;b;'c;d';'it''s'"_qs);
    // In strict mode only the delimiter splits and blanks are content: "a b; c;;" gives "a b", "
    // c" and two empty items.
    list.SetStrictDelimiter(true);
    list.SetDelimitedText(u"a b; c;;"_qs);
    EXPECT_EQ(Joined(Items(list)), "a b| c||");
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetDelimitedText(), u"a b; c;;"_qs);
    EXPECT_EQ(list.GetCommaText(), u"\"a b\",\" c\",,"_qs);  // CommaText keeps its own rules
}

TEST(StringList, ChangeEventsBracketEveryModification)
{
    TStringList list;
    std::vector<std::string> events;
    // The handlers record the count they see, which proves the order: OnChanging still sees 0
    // items, OnChange already sees 1.
    list.OnChanging = [&](TStringList* sender) {
        EXPECT_EQ(sender, &list);
        events.push_back("changing:" + std::to_string(sender->GetCount()));
    };
    list.OnChange = [&](TStringList* sender) { events.push_back("change:" + std::to_string(sender->GetCount())); };
    list.Add(u"a"_qs);
    EXPECT_EQ(events, (std::vector<std::string>{"changing:0", "change:1"}));

    struct Case {
        const char* label;
        std::function<void()> call;
        size_t events;
    };
    // The cases share one list and depend on their order: the Clear case leaves it empty for the
    // two after it, and the nested case leaves three items. An expected 2 means one OnChanging and
    // one OnChange.
    const std::vector<Case> cases = {
        {"SetStrings", [&] { list.SetStrings(0, u"b"_qs); }, 2},
        {"SetObjects", [&] { list.SetObjects(0, kFirst); }, 2},
        {"SetText, once", [&] { list.SetText(u"x\ny\nz"_qs); }, 2},
        {"SetCommaText, once", [&] { list.SetCommaText(u"x,y"_qs); }, 2},
        {"Exchange", [&] { list.Exchange(0, 1); }, 2},
        {"Sort", [&] { list.Sort(); }, 2},
        {"Delete", [&] { list.Delete(0); }, 2},
        {"Clear", [&] { list.Clear(); }, 2},
        {"Clear of an empty list", [&] { list.Clear(); }, 0},
        {"failed Delete", [&] { EXPECT_THROW(list.Delete(0), EStringListError); }, 0},
        {"nested updates, once", [&] {
             // Only the outermost pair notifies, so three Adds and an inner pair still give two
             // events.
             list.BeginUpdate();
             list.Add(u"1"_qs);
             list.BeginUpdate();
             list.Add(u"2"_qs);
             list.EndUpdate();
             list.Add(u"3"_qs);
             list.EndUpdate();
         }, 2},
        {"empty update still notifies", [&] {
             list.BeginUpdate();
             list.EndUpdate();
         }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        c.call();
        EXPECT_EQ(events.size(), c.events);
    }
    // No update is open any more, so a further EndUpdate has nothing to close.
    EXPECT_THROW(list.EndUpdate(), EInvalidOperation);

    // A failure inside a bulk change still ends the update.
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    // Drops what the setup recorded, so that only the events of SetText are compared.
    events.clear();
    // SetText replaces the three items, adds "a" and fails on the second one. OnChange still fires
    // and sees the single item that got in.
    EXPECT_THROW(list.SetText(u"a\na"_qs), EStringListError);
    EXPECT_EQ(events, (std::vector<std::string>{"changing:3", "change:1"}));
}

TEST(StringList, FilesRoundTripAsUtf8AndReadWindows1252)
{
    const QString path = TestOutput::FilePath(u"lines.txt"_qs);
    TStringList list;
    Fill(list, {u"ação"_qs, u"€ 10"_qs, u"\U0001F600"_qs});
    list.SaveToFile(path);
    // The bytes show UTF-8 without a byte order mark and with plain line feeds. The last character
    // lies outside the 16-bit range and must become one four-byte sequence.
    EXPECT_EQ(ReadAll(path), QByteArray("a\xC3\xA7\xC3\xA3o\n\xE2\x82\xAC 10\n\xF0\x9F\x98\x80\n"));
    TStringList back;
    back.LoadFromFile(QString(path).replace(u'/', u'\\'));  // either separator
    EXPECT_EQ(Joined(Items(back)), Joined(Items(list)));

    struct Case {
        const char* label;
        QByteArray bytes;
        std::string items;
    };
    // Valid UTF-8 is read as such and its mark dropped. Otherwise the bytes count as Windows-1252:
    // 80 becomes the euro sign, and the C3 of a cut sequence becomes "Ã" and is not lost.
    const std::vector<Case> cases = {
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF\xC3\xA7\r\nb"), "ç|b"},
        {"Windows-1252", QByteArray("a\xE7\xE3o\r\n\x80"), "ação|€"},
        {"cut UTF-8 sequence", QByteArray("abc\xC3"), "abcÃ"},
        {"empty", QByteArray(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteAll(path, c.bytes);
        // The list still holds the previous case's lines, so loading must replace them.
        back.LoadFromFile(path);
        EXPECT_EQ(Joined(Items(back)), c.items);
    }

    EXPECT_THROW(back.LoadFromFile(TestOutput::FilePath(u"absent.txt"_qs)), EFOpenError);
    // A folder is refused in the same way as an absent file.
    EXPECT_THROW(back.LoadFromFile(TestOutput::Folder()), EFOpenError);
    EXPECT_THROW(list.SaveToFile(TestOutput::FilePath(u"no/such/folder/x.txt"_qs)), EFCreateError);
}
