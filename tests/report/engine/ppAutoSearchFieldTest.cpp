// Search criteria: stored versus display form of values under the Brazilian
// and the invariant conventions, the SQL and filter texts (run through
// sqlite3 over a small customer table), descriptions and lookup lists.

#include "report/engine/ppAutoSearchField.h"

#include "report/engine/ppParameter.h"
#include "report/foundation/ppRTTI.h"
#include "tests/report/model/PipelineFixture.h"
#include "tests/support/TestOutput.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The format settings are global to the process, so every test here begins under the Brazilian
// conventions (decimal comma, point between thousands, day before month) and the earlier settings
// return afterwards. A test may therefore switch conventions in its body without switching back.
class ppAutoSearchFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The save has to come before the switch; the other way round, TearDown would hand the
        // Brazilian settings on to whichever test runs next.
        FSaved = FormatSettings();
        SetFormatSettings(TFormatSettings::PtBR());
    }
    void TearDown() override { SetFormatSettings(FSaved); }

    // The expression goes in last because its reading depends on the data type and the operator:
    // "1,5" is one number for soEqual but two entries for soInList. The criterion is created
    // without an owner, so the returned pointer is what frees it.
    static std::unique_ptr<TppAutoSearchField> Criterion(const QString& aField, TppDataType aDataType,
                                                         TppSearchOperatorType aOperator,
                                                         const QString& aExpression,
                                                         const QString& aDelimiter = QString())
    {
        auto field = std::make_unique<TppAutoSearchField>();
        field->SetFieldName(aField);
        field->SetDataType(aDataType);
        field->SetDelimiter(aDelimiter);
        field->SetSearchOperator(aOperator);
        field->SetSearchExpression(aExpression);
        return field;
    }

    // Reads the raw entries of the value list, one string for each value, whereas
    // GetSearchExpression turns them back into display text. Comparing the two shows on which side
    // a conversion took place.
    static QStringList Stored(const TppAutoSearchField& aField)
    {
        QStringList entries;
        for (int i = 0; i < aField.GetValueList().GetCount(); ++i)
            entries << aField.GetValueList()[i];
        return entries;
    }

private:
    TFormatSettings FSaved;
};

TEST_F(ppAutoSearchFieldTest, ConditionsFollowTheOperator)
{
    // The SQL text qualifies the field with the table, while the filter uses the bare name and
    // spells lists and ranges out as comparisons. Negation also swaps the connective: IN ('a','b')
    // becomes F='a' OR F='b', but NOT IN (1,2) becomes F<>1 AND F<>2. The wildcard is appended
    // only where the text has none, so "Rec" becomes 'Rec%' and "Re%c" stays as typed. Quotes
    // inside a value are doubled, and "1.234,5" reaches both texts as 1234.5.
    const struct {
        TppSearchOperatorType Operator;
        TppDataType DataType;
        const char* Expression;
        const char* Delimiter;
        const char* WildCard;
        const char* SQL;
        const char* Filter;
    } cases[] = {
        {soLike, dtString, "Rec", "'", "%", "T.F LIKE 'Rec%'", "(F = 'Rec%')"},
        {soLike, dtString, "Re%c", "'", "%", "T.F LIKE 'Re%c'", "(F = 'Re%c')"},
        {soNotLike, dtString, "Rec", "", "", "T.F NOT LIKE Rec", "(F <> Rec)"},
        {soInList, dtString, "a,b", "'", "", "T.F IN ('a','b')", "((F='a') OR (F='b'))"},
        {soNotInList, dtInteger, "1,2", "", "", "T.F NOT IN (1,2)", "((F<>1) AND (F<>2))"},
        {soInList, dtInteger, "", "", "", "T.F IN ()", "()"},
        {soBetween, dtInteger, "1,5", "", "", "T.F BETWEEN 1 AND 5", "((F >= 1) AND (F <= 5))"},
        {soNotBetween, dtInteger, "1,5", "", "", "T.F NOT BETWEEN 1 AND 5", "((F < 1) OR (F > 5))"},
        {soBetween, dtInteger, "1", "", "", "T.F BETWEEN ", "()"},
        {soEqual, dtString, "O'Brien", "'", "", "T.F = 'O''Brien'", "(F = 'O''Brien')"},
        {soBlank, dtString, "", "'", "", "T.F IS NULL", "(F IS NULL)"},
        {soNotBlank, dtInteger, "", "", "", "T.F IS NOT NULL", "(F IS NOT NULL)"},
        {soGreaterThan, dtDouble, "1.234,5", "", "", "T.F > 1234.5", "(F > 1234.5)"},
    };
    for (const auto& c : cases) {
        auto field = Criterion(QStringLiteral("F"), c.DataType, c.Operator, QString::fromUtf8(c.Expression),
                               QString::fromUtf8(c.Delimiter));
        // Table name and wildcard are set after the expression, so the expected texts also require
        // that later settings still take effect.
        field->SetTableName(QStringLiteral("T"));
        field->SetWildCard(QString::fromUtf8(c.WildCard));
        EXPECT_EQ(field->SQLString(), QString::fromUtf8(c.SQL)) << c.Expression;
        EXPECT_EQ(field->FilterString(), QString::fromUtf8(c.Filter)) << c.Expression;
    }
}

TEST_F(ppAutoSearchFieldTest, BooleansFormatAsSqlWords)
{
    // The criterion supplies just the data type here. The text to format is passed to FormatValue
    // directly, so the empty expression plays no part.
    auto field = Criterion(QStringLiteral("F"), dtBoolean, soEqual, QString());
    // The digits 0 and 1 pass through unchanged, words for true become TRUE, and the remaining
    // inputs, among them the empty text and "x", become FALSE instead of raising an error.
    const std::pair<const char*, const char*> cases[] = {
        {"yes", "TRUE"}, {"True", "TRUE"}, {"no", "FALSE"}, {"0", "0"}, {"1", "1"}, {"", "FALSE"}, {"x", "FALSE"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(field->FormatValue(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST_F(ppAutoSearchFieldTest, NumbersAreStoredWithAPointWhateverTheLocale)
{
    // The comma is both decimal sign and list separator. With soEqual the whole text is one value,
    // so "1,5" is stored as 1.5; with soInList it splits into 1 and 5 unless the entry is quoted.
    // The entry " 2" keeps its blank in storage and loses it on display, since display goes
    // through the number. Thousands points are dropped and not put back, and text that is no
    // number is stored as typed but shown as 0.
    const struct {
        TppDataType DataType;
        TppSearchOperatorType Operator;
        const char* Text;
        QStringList Stored;
        const char* Display;
    } cases[] = {
        {dtDouble, soEqual, "1,5", {"1.5"}, "1,5"},
        {dtDouble, soInList, "1,5", {"1", "5"}, "1,5"},
        {dtDouble, soInList, "\"1,5\",\"2,5\"", {"1.5", "2.5"}, "\"1,5\",\"2,5\""},
        {dtDouble, soInList, "1,5, 2", {"1", "5", " 2"}, "1,5,2"},
        {dtInteger, soEqual, "1.000", {"1000"}, "1000"},
        {dtCurrency, soEqual, "12,34", {"12.34"}, "12,34"},
        {dtInteger, soEqual, "abc", {"abc"}, "0"},
    };
    for (const auto& c : cases) {
        auto field = Criterion(QStringLiteral("F"), c.DataType, c.Operator, QString::fromUtf8(c.Text));
        EXPECT_EQ(Stored(*field), c.Stored) << c.Text;
        EXPECT_EQ(field->GetSearchExpression(), QString::fromUtf8(c.Display)) << c.Text;
    }

    // Under the other convention the input is typed with a point, yet the stored entry is the same
    // "1.5" that the first row above got from "1,5".
    SetFormatSettings(TFormatSettings::Invariant());
    auto field = Criterion(QStringLiteral("F"), dtDouble, soEqual, QStringLiteral("1.5"));
    EXPECT_EQ(Stored(*field), QStringList{QStringLiteral("1.5")});
    EXPECT_EQ(field->GetValue().AsDouble(), 1.5);
}

TEST_F(ppAutoSearchFieldTest, DatesAreStoredAsDayNumbersAndShownByTheirParts)
{
    // The stored number counts days, with the time of day as fraction: noon on 15/01/2024 is
    // 45306.5, and 06:00 alone is 0.25. 31/02/2024 does not exist, so it cannot be converted and
    // is both stored and shown as typed.
    const struct {
        TppDataType DataType;
        const char* Text;
        const char* Stored;
        const char* Display;
    } cases[] = {
        {dtDateTime, "15/01/2024 12:00:00", "45306.5", "15/01/2024 12:00:00"},
        {dtDate, "15/01/2024", "45306", "15/01/2024"},
        {dtTime, "06:00:00", "0.25", "06:00:00"},
        {dtDate, "31/02/2024", "31/02/2024", "31/02/2024"},
    };
    for (const auto& c : cases) {
        auto field = Criterion(QStringLiteral("F"), c.DataType, soEqual, QString::fromUtf8(c.Text));
        EXPECT_EQ(Stored(*field), QStringList{QString::fromUtf8(c.Stored)}) << c.Text;
        EXPECT_EQ(field->GetSearchExpression(), QString::fromUtf8(c.Display)) << c.Text;
    }

    // A stored day number beyond the calendar is shown as it stands.
    auto huge = Criterion(QStringLiteral("F"), dtDate, soEqual, QString());
    // This separate list takes its data type from the criterion passed to it. SetCommaText fills
    // in entries already in stored form, which is how a number no date input could produce gets
    // in.
    TppSearchValueList stored(huge.get());
    stored.SetCommaText(QStringLiteral("1e+20,45306"));
    EXPECT_EQ(stored.GetSearchExpression(), QStringLiteral("1e+20, 15/01/2024"));
    // Read as a value, the same entry falls back to 0.0, so display and value differ for a day
    // number out of range.
    EXPECT_EQ(stored.GetValues(0).AsDateTime(), 0.0);

    // The blank after the comma does not disturb the second bound. Day 45351 is 45292 plus the 31
    // days of January and 28 more to reach the 29th of February.
    auto range = Criterion(QStringLiteral("F"), dtDate, soBetween, QStringLiteral("01/01/2024, 29/02/2024"));
    EXPECT_EQ(Stored(*range), (QStringList{QStringLiteral("45292"), QStringLiteral("45351")}));
    EXPECT_EQ(range->GetSearchExpression(), QStringLiteral("01/01/2024, 29/02/2024"));
    // The display format decides how FormattedExpression writes the stored days, and the delimiter
    // encloses each bound separately, with AND between them.
    range->SetDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    range->SetDelimiter(QStringLiteral("'"));
    EXPECT_EQ(range->FormattedExpression(), QStringLiteral("'2024-01-01' AND '2024-02-29'"));
}

TEST_F(ppAutoSearchFieldTest, StoredFormDoesNotDependOnTheLocale)
{
    // The reader creates the component from the class name found in the stream, so the class must
    // be registered before ReadComponentFromStream runs below.
    RegisterClasses({TppAutoSearchField::ClassInfo()});
    // Builds and streams a criterion under the given settings. Field, type, operator and component
    // name are the same in each call, so a difference in the bytes could only come from the
    // expression.
    auto write = [](const TFormatSettings& aSettings, const QString& aExpression) {
        SetFormatSettings(aSettings);
        auto field = Criterion(QStringLiteral("VALOR"), dtDouble, soInList, aExpression);
        field->SetName(QStringLiteral("Criterio"));
        TBytesStream out;
        WriteComponentToStream(out, field.get());
        return out.GetBytes();
    };
    // Both texts mean 1.5 and 1002.25. An entry needs quotes where its own convention puts a comma
    // into it: both entries in the Brazilian text, just the second in the invariant one.
    const QByteArray brazilian = write(TFormatSettings::PtBR(), QStringLiteral("\"1,5\",\"1.002,25\""));
    const QByteArray invariant = write(TFormatSettings::Invariant(), QStringLiteral("1.5,\"1,002.25\""));
    EXPECT_EQ(brazilian, invariant);
    EXPECT_TRUE(ObjectBinaryToText(brazilian).contains("SearchExpression = '1.5,1002.25'"))
        << ObjectBinaryToText(brazilian).constData();

    // The second write left the invariant settings active. Going back to the Brazilian ones shows
    // that a stream with decimal points is displayed with commas again.
    SetFormatSettings(TFormatSettings::PtBR());
    TBytesStream in(brazilian);
    std::unique_ptr<TComponent> read(ReadComponentFromStream(in, nullptr));
    auto* field = dynamic_cast<TppAutoSearchField*>(read.get());
    ASSERT_TRUE(field);
    // The thousands point of the original input is gone, and the entries are quoted because their
    // decimal comma would otherwise split them.
    EXPECT_EQ(field->GetSearchExpression(), QStringLiteral("\"1,5\",\"1002,25\""));
    EXPECT_EQ(field->GetValues(1).AsDouble(), 1002.25);
}

TEST_F(ppAutoSearchFieldTest, MandatoryAndShowAllValuesExcludeEachOther)
{
    auto field = Criterion(QStringLiteral("CIDADE"), dtString, soEqual, QStringLiteral("Recife"));
    int changes = 0;
    // The handler is attached once the criterion is filled, so the counter starts at zero and
    // leaves out the setters called by Criterion.
    field->OnChange = [&changes](TObject*) { ++changes; };
    field->SetMandatory(true);
    field->SetShowAllValues(true);
    EXPECT_FALSE(field->GetMandatory());
    field->SetMandatory(true);
    EXPECT_FALSE(field->GetShowAllValues());
    // Three setter calls make three changes. Although the second and third also clear the opposite
    // flag, that does not fire an event of its own.
    EXPECT_EQ(changes, 3);
    field->SetMandatory(true);
    field->SetSearchExpression(QStringLiteral("Recife"));
    EXPECT_EQ(changes, 3) << "unchanged values fire nothing";
    field->SetSearchExpression(QStringLiteral("Olinda"));
    EXPECT_EQ(changes, 4);
}

TEST_F(ppAutoSearchFieldTest, TheAliasFollowsTheNameWhileTheyAreEqual)
{
    // Name and alias start out equal, so the first SetFieldName carries the alias along. "Cidade"
    // differs from "CIDADE" in case alone, and that is enough to detach it: the later change to UF
    // leaves the alias as it is.
    TppAutoSearchField field;
    field.SetFieldName(QStringLiteral("CIDADE"));
    EXPECT_EQ(field.GetFieldAlias(), QStringLiteral("CIDADE"));
    field.SetFieldAlias(QStringLiteral("Cidade"));
    field.SetFieldName(QStringLiteral("UF"));
    EXPECT_EQ(field.GetFieldAlias(), QStringLiteral("Cidade"));
}

TEST_F(ppAutoSearchFieldTest, DescriptionsReadAsPortugueseSentences)
{
    auto field = Criterion(QStringLiteral("CIDADE"), dtString, soEqual, QStringLiteral("Recife"));
    field->SetFieldAlias(QStringLiteral("Cidade"));
    // The first criterion opens the whole sentence; the later ones begin with their conjunction so
    // that the descriptions can be strung together.
    field->SetFirstField(true);
    EXPECT_EQ(field->Description(), QStringLiteral("Mostrar todos os dados onde Cidade é igual a Recife"));

    field->SetFirstField(false);
    // With all values shown, neither the operator nor the value "Recife" appears in the text,
    // although the expression is still set.
    field->SetShowAllValues(true);
    EXPECT_EQ(field->Description(), QStringLiteral("e Cidade tem qualquer valor"));

    auto date = Criterion(QStringLiteral("DATA"), dtDate, soLessThan, QStringLiteral("15/01/2024"));
    date->SetFieldAlias(QStringLiteral("Data"));
    // loOr replaces the default "e" by "ou". For a date, soLessThan is also worded as coming
    // before instead of being smaller.
    date->SetLogicalPrefix(TppLogicalOperatorTypes{loOr});
    EXPECT_EQ(date->Description(), QStringLiteral("ou o Data antecede a 15/01/2024"));

    auto states = Criterion(QStringLiteral("UF"), dtString, soInList, QStringLiteral("PE,SP"));
    states->SetFieldAlias(QStringLiteral("Estado"));
    // Lookup entries have the form name=value. The description looks up each stored value and
    // prints its name, so PE reads as Pernambuco; São Paulo is quoted in the list because of its
    // blank.
    states->GetLookupList().Add(QStringLiteral("Pernambuco=PE"));
    states->GetLookupList().Add(QStringLiteral("São Paulo=SP"));
    EXPECT_EQ(states->Description(),
              QStringLiteral("e Estado é igual a um dos valores da lista Pernambuco,\"São Paulo\""));
}

TEST_F(ppAutoSearchFieldTest, LookupListsSortDropDuplicatesAndShowNames)
{
    TppLookupList list;
    for (const char* entry : {"Recife=PE", "Belém=PA", "recife=XX", "Aracaju=SE"})
        list.Add(QString::fromUtf8(entry));
    TppLookupList unsorted;
    unsorted.Assign(list);
    unsorted.SetSortOrder(ppLookup::soNone);
    unsorted.Sort();
    EXPECT_EQ(unsorted.GetValueForIndex(0), QStringLiteral("PE")) << "soNone keeps the order";

    // Names compare without regard to case, so "recife=XX" counts as a repeat of "Recife=PE" and
    // the earlier entry survives. The order by name is then Aracaju, Belém, Recife.
    list.Sort();
    ASSERT_EQ(list.GetCount(), 3) << "an entry equal to an earlier one by name is dropped";
    EXPECT_EQ(list.GetDisplayNameForIndex(0), QStringLiteral("Aracaju"));
    EXPECT_EQ(list.GetDisplayNameForIndex(2), QStringLiteral("Recife"));
    // Ordered by value the same three entries become PA, PE, SE.
    list.SetSortOrder(ppLookup::soValue);
    list.Sort();
    EXPECT_EQ(list.GetValueForIndex(0), QStringLiteral("PA"));

    // The display type sets how name and value are joined, and searching by display text matches
    // against that joined form. With dtNameAndValue "Belém - PA" is found, and its value is PA.
    // Searching by value ignores case, as "pe" shows.
    list.SetDisplayType(dtValueAndName);
    EXPECT_EQ(list.GetDisplayNameForValue(QStringLiteral("pe")), QStringLiteral("PE - Recife"));
    list.SetDisplayType(dtNameAndValue);
    EXPECT_EQ(list.GetValueForDisplayName(QStringLiteral("Belém - PA")), QStringLiteral("PA"));
    // An index out of range gives an empty string, and a display text that is not found gives -1,
    // so callers can ask without checking first.
    EXPECT_EQ(list.GetValueForIndex(-1), QString());
    EXPECT_EQ(list.IndexOfDisplayName(QStringLiteral("Natal - RN")), -1);

    TppLookupList empty;
    EXPECT_EQ(empty.GetValueForDisplayName(QStringLiteral("x")), QString());
    EXPECT_EQ(empty.GetDisplayNameForValue(QStringLiteral("x")), QString());
}

// ---------------------------------------------------------------------------
// The SQL texts run in sqlite3

std::optional<QString> Sqlite(const QByteArray& aScript)
{
    // An empty result means that the program is not installed, which the caller turns into a
    // skipped test. Other trouble has to show in the returned text.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    // The database lives in memory, so each call starts without tables and leaves no file behind.
    process.start(program, {QStringLiteral(":memory:")});
    process.waitForStarted();
    process.write(aScript);
    // Closing the channel marks the end of the input. Without it sqlite3 would go on waiting for
    // statements and the next line would run into its 60 second limit.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // Error output is appended so that a rejected statement shows up in the result, where the
    // caller counts the lines and prints the whole text on a mismatch.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// The NULLs matter: a comparison with NULL is not true in SQL, so customer 3 is missing from
// conditions such as CIDADE <> 'Recife'. Dates are kept as year-month-day text, whose alphabetical
// order is also the order in time.
constexpr char cClientes[] =
    "CREATE TABLE CLIENTES(ID INTEGER, NOME TEXT, CIDADE TEXT, VALOR REAL, QTD INTEGER, DATA TEXT, "
    "ATIVO INTEGER);\n"
    "INSERT INTO CLIENTES VALUES (1,'Ana','Recife',10.5,3,'2024-01-15',1), "
    "(2,'O''Brien','Olinda',200,10,'2024-02-01',0), (3,'Bruno',NULL,35.25,0,'2023-12-31',1), "
    "(4,'Carla','Recife',NULL,7,NULL,0), (5,'Rec Center','Caruaru',99.99,12,'2024-03-10',1);\n";

TEST_F(ppAutoSearchFieldTest, SqlTextsSelectTheExpectedRowsInSqlite)
{
    // Ids holds the matching customers in ascending order, empty for none. The text x' OR '1'='1
    // must select nobody, because its quotes are doubled and it stays one literal. "%br%" finds
    // both O'Brien and Bruno, as LIKE in SQLite ignores the case of plain letters.
    const struct {
        TppSearchOperatorType Operator;
        const char* Field;
        TppDataType DataType;
        const char* WildCard;
        const char* Expression;
        const char* Ids;
    } cases[] = {
        {soEqual, "NOME", dtString, "", "O'Brien", "2"},
        {soEqual, "NOME", dtString, "", "x' OR '1'='1", ""},
        {soNotEqual, "CIDADE", dtString, "", "Recife", "2,5"},
        {soLessThan, "VALOR", dtDouble, "", "35,25", "1"},
        {soLessThanOrEqualTo, "VALOR", dtDouble, "", "35,25", "1,3"},
        {soGreaterThan, "QTD", dtInteger, "", "7", "2,5"},
        {soGreaterThanOrEqualTo, "DATA", dtDate, "", "01/02/2024", "2,5"},
        {soLike, "CIDADE", dtString, "%", "Rec", "1,4"},
        {soLike, "NOME", dtString, "%", "%br%", "2,3"},
        {soNotLike, "NOME", dtString, "%", "O'B", "1,3,4,5"},
        {soBetween, "QTD", dtInteger, "", "3,10", "1,2,4"},
        {soNotBetween, "DATA", dtDate, "", "01/01/2024, 29/02/2024", "3,5"},
        {soInList, "CIDADE", dtString, "", "Recife,Olinda", "1,2,4"},
        {soNotInList, "QTD", dtInteger, "", "0,3", "2,4,5"},
        {soBlank, "CIDADE", dtString, "", "", "3"},
        {soNotBlank, "VALOR", dtDouble, "", "", "1,2,3,5"},
        {soEqual, "ATIVO", dtBoolean, "", "yes", "1,3,5"},
    };
    QByteArray script = cClientes;
    QStringList lines;
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.Field);
        // The text columns, which here include the date, need quotes around their values; numbers
        // and the boolean word go in bare.
        auto field = Criterion(name, c.DataType, c.Operator, QString::fromUtf8(c.Expression),
                               name == u"NOME" || name == u"CIDADE" || name == u"DATA" ? QStringLiteral("'")
                                                                                        : QString());
        field->SetTableName(QStringLiteral("CLIENTES"));
        field->SetWildCard(QString::fromUtf8(c.WildCard));
        // The literal must have the form of the DATA column, since SQLite compares the two as
        // text. In day-first form the comparison would go by the day.
        if (name == u"DATA")
            field->SetDisplayFormat(QStringLiteral("yyyy-mm-dd"));
        // Each query has to print exactly one line, as results are matched to cases by position.
        // group_concat yields NULL when no row matches, so coalesce replaces it, and the prefix
        // keeps such a line from being empty and dropped by SkipEmptyParts below.
        script += "SELECT 'ids:' || coalesce(group_concat(ID), '') FROM (SELECT ID FROM CLIENTES WHERE " +
                  field->SQLString().toUtf8() + " ORDER BY ID);\n";
        // One tab-separated line for each case, ending with the stored entries. A range or list
        // has several of these, so the number of columns varies.
        lines << QStringList{GetEnumName(c.Operator), name, GetEnumName(c.DataType), field->GetWildCard(),
                             field->SQLString(), Stored(*field).join(u'\t')}
                     .join(u'\t');
    }
    // The file is written before sqlite3 is looked for, so it is there even when the rest of the
    // test is skipped.
    QFile out(TestOutput::FilePath(QStringLiteral("clientes.criteria.tsv")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    out.close();

    const std::optional<QString> result = Sqlite(script);
    if (!result)
        GTEST_SKIP() << "sqlite3 is not installed";
    const QStringList rows = result->split(u'\n', Qt::SkipEmptyParts);
    // The count is checked first, and fatally, because the loop indexes the rows by case. An error
    // message from sqlite3 changes the count and is printed here.
    ASSERT_EQ(rows.size(), std::ssize(cases)) << result->toStdString();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[int(i)], QStringLiteral("ids:") + QString::fromUtf8(cases[i].Ids)) << lines[int(i)].toStdString();
}

} // namespace

// ---------------------------------------------------------------------------
// Groups and lookup lists from pipelines

namespace {

TEST_F(ppAutoSearchFieldTest, GroupsListTheReportsCriteriaAndCopyTheirOwn)
{
    // Declared ahead of the criteria, the parent is destroyed after them, while the groups
    // declared later go first.
    TppRelative report(nullptr);
    auto city = Criterion(QStringLiteral("CIDADE"), dtString, soEqual, QStringLiteral("Recife"));
    auto value = Criterion(QStringLiteral("VALOR"), dtDouble, soBetween, QStringLiteral("\"1\",\"5\""));
    value->SetMandatory(true);
    city->SetParent(&report);
    value->SetParent(&report);
    TppAutoSearchGroups groups;
    // The groups list the criteria passed in and do not copy them, so city and value remain owned
    // by their pointers here.
    groups.AssignAutoSearchFields({city.get(), value.get()});
    ASSERT_EQ(groups.GetCount(), 1) << "criteria without data view share the group without description";
    EXPECT_EQ(groups.GetGroupForIndex(0)->GetFieldCount(), 2);
    EXPECT_TRUE(groups.HasMandatoryField());
    EXPECT_EQ(city->GetParent(), &report) << "a listed criterion keeps its parent";

    // Assign, in contrast, creates criteria of its own. Editing the copied one therefore leaves
    // city untouched until the values are transferred explicitly.
    TppAutoSearchGroups copy;
    copy.Assign(&groups);
    EXPECT_TRUE(copy.EqualTo(&groups));
    EXPECT_TRUE(copy.CompareStructure(&groups));
    TppAutoSearchField* copied = copy.GetGroupForIndex(0)->GetFieldForName(QStringLiteral("CIDADE"));
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, city.get());
    copied->SetSearchExpression(QStringLiteral("Olinda"));
    EXPECT_FALSE(copy.EqualTo(&groups));
    // Transfers the copy's search values to the listed criteria and reports whether something
    // changed. As the groups list the report's own criterion, Olinda arrives in city itself.
    EXPECT_TRUE(groups.AssignSearchValuesFromGroups(&copy));
    EXPECT_EQ(city->GetSearchExpression(), QStringLiteral("Olinda"));
    EXPECT_FALSE(groups.AssignSearchValuesFromGroups(&copy)) << "nothing left to change";

    // The criterion is destroyed while still listed. If its group did not let go of it,
    // GetAllFields below would return a dangling pointer.
    city.reset();
    EXPECT_EQ(groups.GetGroupForIndex(0)->GetFieldCount(), 1) << "a freed criterion leaves its group";
    std::vector<TppAutoSearchField*> all;
    groups.GetAllFields(all);
    EXPECT_EQ(all, std::vector<TppAutoSearchField*>{value.get()});
    groups.Clear();
    EXPECT_EQ(value->GetSearchOperator(), soBetween) << "clearing lets the report's criteria live";
}

TEST_F(ppAutoSearchFieldTest, LookupListsFillFromTheirPipeline)
{
    TPipelineForm form;
    // The first and third rows have names that differ in case alone but carry different values, so
    // the results show which of them was kept.
    TPipelineTable cities =
        form.AddTable(QStringLiteral("Cidades"), {{"NOME", ftString, 20}, {"UF", ftString, 2}},
                      {{Variant(QStringLiteral("Recife")), Variant(QStringLiteral("PE"))},
                       {Variant(QStringLiteral("Belém")), Variant(QStringLiteral("PA"))},
                       {Variant(QStringLiteral("recife")), Variant(QStringLiteral("XX"))}});
    TppAutoSearchField field;
    TppLookupList& list = field.GetLookupList();
    list.GetLookupSettings()->SetDataPipeline(cities.Pipeline);
    list.SetNameField(QStringLiteral("NOME"));
    list.SetValueField(QStringLiteral("UF"));
    // Initialize reads the pipeline into the list, with no separate call to BuildList. Each row
    // becomes one name=value entry.
    field.Initialize();
    ASSERT_EQ(list.GetCount(), 2) << "sorted by name, the second Recife dropped";
    EXPECT_EQ(list.GetStrings(0), QStringLiteral("Belém=PA"));

    // The list must be filled again after this change, since the entry dropped by the earlier sort
    // is no longer in it.
    list.SetSortOrder(ppLookup::soNone);
    field.Initialize();
    EXPECT_EQ(list.GetCount(), 3) << "the pipeline's order, nothing dropped";
    list.SetNameField(QString());
    list.BuildList();
    EXPECT_EQ(list.GetStrings(2), QStringLiteral("XX")) << "values only";

    // The lookup settings still refer to the pipeline when it is deleted, and must clear the
    // reference so that the BuildList call below does not follow it.
    delete cities.Pipeline;
    EXPECT_EQ(list.GetLookupSettings()->GetDataPipeline(), nullptr) << "a freed pipeline is dropped";
    // Without a pipeline the previous three entries stay; the list is not emptied.
    list.BuildList();
    EXPECT_EQ(list.GetCount(), 3) << "nothing to build from";
}

} // namespace

namespace {

TEST_F(ppAutoSearchFieldTest, AttributesCarriedForDataViewsStreamCopyAndCompare)
{
    auto field = Criterion(QStringLiteral("VALOR"), dtCurrency, soGreaterThan, QStringLiteral("10,5"));
    field->SetAlignment(taRightJustify);
    field->SetFieldLength(18);
    field->SetSortType(soDescending);
    field->SetTableAlias(QStringLiteral("C"));
    // Set on the original alone, the width stays 0 in the copy. EqualTo nevertheless holds, so the
    // comparison leaves the width out as well.
    field->SetColumnWidth(90);
    TppAutoSearchField copy;
    copy.Assign(field.get());
    EXPECT_TRUE(copy.EqualTo(field.get()));
    EXPECT_EQ(copy.GetSortType(), soDescending);
    EXPECT_EQ(copy.GetColumnWidth(), 0) << "not carried by copies";
    copy.SetTableAlias(QStringLiteral("D"));
    EXPECT_FALSE(copy.EqualTo(field.get()));

    TComponent owner(nullptr);
    // Created with an owner, the criterion is streamed as its child and freed along with it, so
    // there is no delete here. The name set next is what FindComponent uses after reading.
    auto* stored = new TppAutoSearchField(&owner);
    stored->SetName(QStringLiteral("Criterio1"));
    stored->Assign(field.get());
    TBytesStream out;
    WriteComponentToStream(out, &owner);
    const QByteArray text = ObjectBinaryToText(out.GetBytes());
    EXPECT_LT(text.indexOf("Alignment = taRightJustify"), text.indexOf("FieldAlias")) << text.constData();
    EXPECT_NE(text.indexOf("SortType = soDescending"), -1);
    EXPECT_EQ(text.indexOf("Linkable"), -1) << "defaults stay out";
    TBytesStream in(out.GetBytes());
    std::unique_ptr<TComponent> read(ReadComponentFromStream(in, nullptr));
    auto* readField = dynamic_cast<TppAutoSearchField*>(read->FindComponent(QStringLiteral("Criterio1")));
    ASSERT_TRUE(readField);
    // The comparison is against the original field, so it covers both the Assign and the trip
    // through the stream.
    EXPECT_TRUE(readField->EqualTo(field.get()));
}

TEST_F(ppAutoSearchFieldTest, ScriptsReachTheCriterionAndTheParametersValues)
{
    auto field = Criterion(QStringLiteral("QTD"), dtInteger, soInList, QStringLiteral("3,7"));
    // The adapter gives scripts access to the criterion by member name. The check on RefClass
    // makes sure that it belongs to this very class and not to an ancestor.
    TraRTTIClass adapter = TraRTTIClassRegistry::GetRTTIClass(TppAutoSearchField::ClassInfo());
    ASSERT_EQ(adapter->RefClass(), TppAutoSearchField::ClassInfo());
    Variant value;
    ASSERT_TRUE(adapter->GetPropValue(field.get(), QStringLiteral("ValueCount"), &value));
    EXPECT_EQ(value.AsInteger(), 2);
    int32_t index = 1;
    Variant result;
    std::unique_ptr<TraParamList> params = adapter->GetParams(QStringLiteral("Values"));
    // The parameters hold pointers to these two locals: the call reads the index from one and
    // writes its result to the other, so both must live until it returns. Index 1 counts from zero
    // and selects 7 out of "3,7".
    params->CreateValuePointer(0, &index);
    params->CreateValuePointer(1, &result);
    // The member name is given in lower case on purpose of matching: "values" reaches the same
    // member as "Values", so names are found regardless of case.
    ASSERT_TRUE(adapter->CallMethod(field.get(), QStringLiteral("values"), true, params.get()));
    EXPECT_EQ(result.AsInteger(), 7);
    // A method without parameters takes a null list, and its effect is checked on the criterion
    // itself.
    ASSERT_TRUE(adapter->CallMethod(field.get(), QStringLiteral("DisableCriteria"), false, nullptr));
    EXPECT_FALSE(field->GetEnabled());
    EXPECT_TRUE(ppFindEnumType(QStringLiteral("TppLookupListSortOrder")));
    EXPECT_TRUE(ppFindEnumType(QStringLiteral("TppLookupListDisplayType")));

    TppParameter parameter;
    parameter.SetDataType(dtInteger);
    parameter.GetAutoSearchSettings()->SetSearchOperator(soNotInList);
    parameter.GetAutoSearchSettings()->SetSearchExpression(QStringLiteral("4,8"));
    TraRTTIClass parameterAdapter = TraRTTIClassRegistry::GetRTTIClass(TppParameter::ClassInfo());
    // A new list is requested from the parameter's own adapter. It points to the same locals, so
    // the index is still 1, and result must change from 7 to 8, the second entry of "4,8" in the
    // parameter's search settings.
    params = parameterAdapter->GetParams(QStringLiteral("Values"));
    params->CreateValuePointer(0, &index);
    params->CreateValuePointer(1, &result);
    ASSERT_TRUE(parameterAdapter->CallMethod(&parameter, QStringLiteral("Values"), true, params.get()));
    EXPECT_EQ(result.AsInteger(), 8);
    ASSERT_TRUE(parameterAdapter->GetPropValue(&parameter, QStringLiteral("ValueCount"), &value));
    EXPECT_EQ(value.AsInteger(), 2);
}

} // namespace
