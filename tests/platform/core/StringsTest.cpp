/*
 * Checks TStrings as a persistent string list: created by class name, assigned from other lists,
 * and streamed as a property of a component. TLinesHolder publishes such a list, WriteHolder turns
 * a holder into binary, and ReadInto loads binary into an existing holder. The text form serves to
 * show what was written and to build faulty input by hand. The fixture registers the holder class
 * before each test.
 */
#include "TestClasses.h"
#include "platform/core/Classes.h"
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

namespace {

// A component with a string list property, as a memo publishes its Lines.
class TLinesHolder : public TComponent {
    VELMIRA_CLASS(TLinesHolder, TComponent)

public:
    explicit TLinesHolder(TComponent* owner) : TComponent(owner), FLines(std::make_unique<TStrings>()) {}

    TStrings* GetLines() const { return FLines.get(); }
    // Copies the contents and leaves ownership of value with the caller. The holder keeps the same
    // list object throughout its life, so a pointer from GetLines stays good.
    void SetLines(TStrings* value) { FLines->Assign(value); }

private:
    std::unique_ptr<TStrings> FLines;
};

} // namespace

VELMIRA_CLASS_INFO(TLinesHolder, table)
{
    table.Property("Lines", &TLinesHolder::GetLines, &TLinesHolder::SetLines);
}

namespace {

// Copies the list into a QStringList, so that whole lists can be compared in one expectation.
QStringList Lines(const TStringList& list)
{
    QStringList lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines.append(list.GetStrings(i));
    return lines;
}

// Without an ancestor the holder is written in full, as "object"; with one, only what differs from
// it is written, under "inherited".
QByteArray WriteHolder(TLinesHolder* holder, TLinesHolder* ancestor = nullptr)
{
    TBytesStream stream;
    TWriter writer(stream);
    writer.WriteDescendent(holder, ancestor);
    return stream.GetBytes();
}

// Reads into the holder given rather than creating one, so a test can fill it beforehand and see
// what reading replaces.
void ReadInto(TLinesHolder& holder, const QByteArray& binary)
{
    TBytesStream stream(binary);
    ReadComponentFromStream(stream, &holder);
}

class Strings : public ::testing::Test {
protected:
    void SetUp() override { RegisterClass(TLinesHolder::ClassInfo()); }
};

} // namespace

TEST_F(Strings, IsARegisteredPersistentStringList)
{
    EXPECT_EQ(GetClass(QStringLiteral("tstrings")), TStrings::ClassInfo());
    EXPECT_EQ(TStrings::ClassInfo()->ClassParent(), TPersistent::ClassInfo());
    std::unique_ptr<TObject> built = CreateObject(FindClass(QStringLiteral("TStrings")));
    auto* strings = dynamic_cast<TStrings*>(built.get());
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->ClassName(), QStringLiteral("TStrings"));
    // The list's own routines take it as a plain string list.
    TStringList& list = *strings;
    list.SetCommaText(QStringLiteral("a,b"));
    EXPECT_EQ(strings->GetCount(), 2);
}

TEST_F(Strings, AssignCopiesLinesAndObjectsAsOneChange)
{
    TStrings source;
    // Serves only as an object with an address of its own, to see the pointer copied next to its
    // line.
    TStrings marker;
    source.AddObject(QStringLiteral("um"), &marker);
    source.Add(QStringLiteral("dois"));
    TStrings target;
    target.Add(QStringLiteral("velho"));
    int changes = 0;
    // Attached after the old line went in, so that only the assignment is counted. Clearing and
    // adding two lines would give several calls if they were not held together as one update.
    target.OnChange = [&changes](TStringList*) { ++changes; };
    target.Assign(&source);
    EXPECT_EQ(Lines(target), QStringList({QStringLiteral("um"), QStringLiteral("dois")}));
    EXPECT_EQ(target.GetObjects(0), &marker);
    EXPECT_EQ(target.GetObjects(1), nullptr);
    EXPECT_EQ(changes, 1);

    // A plain clear and copy would empty the source before reading it.
    target.Assign(&target);
    EXPECT_EQ(target.GetCount(), 2) << "assigning a list to itself keeps it";

    TTestFont font;
    EXPECT_EQ(MessageOf<EConvertError>([&] { target.Assign(&font); }),
              QStringLiteral("Não é possível atribuir um TTestFont a um TStrings"));
    EXPECT_EQ(MessageOf<EConvertError>([&] { target.Assign(nullptr); }),
              QStringLiteral("Não é possível atribuir um nil a um TStrings"));
    EXPECT_EQ(target.GetCount(), 2);
}

TEST_F(Strings, FailedAssignEndsTheUpdate)
{
    TStringList source;
    // The same line twice: harmless in this unsorted source, but the sorted target refuses the
    // second one, so the assignment fails halfway.
    source.Add(QStringLiteral("b"));
    source.Add(QStringLiteral("b"));
    TStrings target;
    target.SetSorted(true);
    target.SetDuplicates(dupError);
    EXPECT_THROW(target.Assign(source), EStringListError);
    int changes = 0;
    target.OnChange = [&changes](TStringList*) { ++changes; };
    // Had the failed assignment left its update open, this change would be held back and the
    // counter would stay at 0.
    target.Add(QStringLiteral("c"));
    EXPECT_EQ(changes, 1) << "the list is no longer held in an update";
}

TEST_F(Strings, PublishedListRoundTripsThroughBinaryAndText)
{
    TLinesHolder holder(nullptr);
    holder.SetName(QStringLiteral("Memo1"));
    // Four lines, one of them empty and one with an apostrophe. In the text form the apostrophe
    // becomes #39 between two quoted pieces, and the empty line stays as '' so that it isn't lost.
    holder.GetLines()->SetText(QStringLiteral("a\nIt's\n\nfim"));
    const QByteArray binary = WriteHolder(&holder);
    const QByteArray text = ObjectBinaryToText(binary);
    EXPECT_EQ(text.toStdString(), "object Memo1: TLinesHolder\r\n"
                                  "  Lines.Strings = (\r\n"
                                  "    'a'\r\n"
                                  "    'It'#39's'\r\n"
                                  "    ''\r\n"
                                  "    'fim')\r\n"
                                  "end\r\n");
    EXPECT_EQ(ObjectTextToBinary(text), binary);

    TLinesHolder read(nullptr);
    // Reading has to replace this line, not append to it.
    read.GetLines()->Add(QStringLiteral("replaced"));
    ReadInto(read, binary);
    EXPECT_EQ(Lines(*read.GetLines()), Lines(*holder.GetLines()));

    TLinesHolder empty(nullptr);
    EXPECT_EQ(ObjectBinaryToText(WriteHolder(&empty)).toStdString(), "object TLinesHolder\r\nend\r\n")
        << "an empty list is not written";
}

TEST_F(Strings, AncestorListIsWrittenOnlyWhenTheLinesDiffer)
{
    TLinesHolder ancestor(nullptr);
    ancestor.GetLines()->SetText(QStringLiteral("a\nb"));
    TLinesHolder same(nullptr);
    same.GetLines()->SetText(QStringLiteral("a\nb"));
    // The two lists are different objects; only equal contents keep the property out.
    EXPECT_EQ(ObjectBinaryToText(WriteHolder(&same, &ancestor)).toStdString(), "inherited TLinesHolder\r\nend\r\n");

    // Empty again, but the ancestor has two lines, so leaving the list out would bring them back
    // on reading. It is therefore written as ().
    TLinesHolder cleared(nullptr);
    EXPECT_EQ(ObjectBinaryToText(WriteHolder(&cleared, &ancestor)).toStdString(), "inherited TLinesHolder\r\n"
                                                                      "  Lines.Strings = ()\r\n"
                                                                      "end\r\n");
    TLinesHolder read(nullptr);
    // The written empty list has to clear this line.
    read.GetLines()->Add(QStringLiteral("x"));
    ReadInto(read, WriteHolder(&cleared, &ancestor));
    EXPECT_EQ(read.GetLines()->GetCount(), 0);
}

TEST_F(Strings, BadStringsValueRaisesAndKeepsTheLines)
{
    struct TCase {
        const char* Name;
        QByteArray Text;
    };
    // In the first case a good line comes before the bad value, so the error strikes when part of
    // the list has already been read.
    const std::vector<TCase> cases = {
        {"number among the lines",
         "object TLinesHolder\r\n  Lines.Strings = (\r\n    'a'\r\n    5)\r\nend\r\n"},
        {"not a list", "object TLinesHolder\r\n  Lines.Strings = 'a'\r\nend\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLinesHolder holder(nullptr);
        holder.GetLines()->Add(QStringLiteral("kept"));
        EXPECT_THROW(ReadInto(holder, ObjectTextToBinary(c.Text)), EReadError);
        // The old line survives, so the new lines must not reach the list until the whole value
        // has been read.
        EXPECT_EQ(Lines(*holder.GetLines()), QStringList({QStringLiteral("kept")}));
    }

    // A list cut off in the middle of its lines.
    TLinesHolder source(nullptr);
    source.GetLines()->SetText(QStringLiteral("one\ntwo"));
    QByteArray binary = WriteHolder(&source);
    binary.chop(6);
    TLinesHolder holder(nullptr);
    EXPECT_THROW(ReadInto(holder, binary), EReadError);
    // The line "one" came through whole before the cut, yet it must not show up in the list.
    EXPECT_EQ(holder.GetLines()->GetCount(), 0);
}
