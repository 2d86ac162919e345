/*
 * Checks how components travel through streams and files, and how a reader can be searched ahead
 * without losing its place. Input is written as readable object text and turned into the binary
 * form the readers expect; output is converted back to text for comparison. The relatives' tests
 * read a tree, check the order and ownership of its children and write it again. The remaining
 * tests cover truncated numbers, files left intact after a failed write, and bitmaps found among
 * registered resources.
 */
#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppFileUtils.h"
#include "report/foundation/ppHReaderUtils.h"
#include "report/foundation/ppRelatv.h"
#include "report/foundation/ppUtils.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

namespace {

// A relative that keeps its design position, publishes its kind and its
// position, and puts its children back into their stored places.
class TTestPlacedRelative : public TppRelative {
    VELMIRA_CLASS(TTestPlacedRelative, TppRelative)

public:
    // Set in the constructor, so an instance created by the stream reader already orders its
    // children when they arrive.
    explicit TTestPlacedRelative(TComponent* aOwner) : TppRelative(aOwner) { SetOrderedChildren(true); }

    // Makes the writer store Left and Top, which it leaves out for a plain TppRelative.
    bool HasDesignPosition() const override { return true; }
};

VELMIRA_CLASS_INFO(TTestPlacedRelative, table)
{
    // The default of 0 keeps an unset kind out of the stream; any other value is written, as the 3
    // in the test below is.
    table.Property("ChildType", &TTestPlacedRelative::GetChildType, &TTestPlacedRelative::SetChildType)
        .Default(0);
    table.Property("Position", &TTestPlacedRelative::GetPosition, &TTestPlacedRelative::SetPosition);
}

// The relative a text form describes, its class registered first.
std::unique_ptr<TComponent> ReadRelative(TClass aClass, const char* aText)
{
    // With no root passed in, the reader creates the component from the class name in the stream,
    // so the class has to be registered before reading. The caller owns the result.
    RegisterClass(aClass);
    TBytesStream stream(ObjectTextToBinary(QByteArray(aText)));
    return std::unique_ptr<TComponent>(ReadComponentFromStream(stream, nullptr));
}

// The text form of the component written at the design position (4, 5).
QString WrittenAtDesignPosition(TComponent* aComponent)
{
    // The low word is Left and the high word is Top: 0x0004 gives 4 and 0x0005 gives 5.
    aComponent->SetDesignInfo(0x00050004);
    TBytesStream binary;
    WriteComponentToStream(binary, aComponent);
    return ObjectBinaryToText(binary.GetBytes());
}

// A reader standing at the property list of the stream's component.
struct TReaderAtProperties {
    explicit TReaderAtProperties(const QByteArray& text) : Stream(ObjectTextToBinary(text)), Reader(Stream)
    {
        // The signature and the component header come before the properties and must be consumed
        // in this order. Their values are not needed, only the position after them.
        Reader.ReadSignature();
        TFilerFlags flags;
        int32_t childPos = 0;
        QString className, name;
        Reader.ReadComponentHeader(flags, childPos, className, name);
    }
    // Declared before Reader because members are initialized in declaration order and Reader is
    // built on this stream.
    TBytesStream Stream;
    TReader Reader;
};

// Each DataPipeline stands for one case: a qualified name on the root, one on a direct child, one
// on a grandchild and a quoted string in place of an identifier. Caption and Width come first or
// in between, so the search has to skip values of other types.
const QByteArray ReportText = "object Report: TppReport\r\n"
                              "  Caption = 'x'\r\n"
                              "  DataPipeline = Report.Pipeline1\r\n"
                              "  Width = 2.75\r\n"
                              "  object Band1: TppDetailBand\r\n"
                              "    DataPipeline = Form1.Pipeline2\r\n"
                              "    object Label1: TppLabel\r\n"
                              "      DataPipeline = Deep\r\n"
                              "    end\r\n"
                              "  end\r\n"
                              "  object Band2: TppFooterBand\r\n"
                              "    DataPipeline = 'not an identifier'\r\n"
                              "  end\r\n"
                              "end\r\n";

} // namespace

TEST(ppHReaderUtils, LooksAheadWithoutMovingTheReader)
{
    TReaderAtProperties at(ReportText);
    const int64_t start = at.Reader.GetPosition();
    // The name is matched without regard to case, Caption is skipped on the way, and the qualifier
    // is dropped: Report.Pipeline1 gives Pipeline1.
    EXPECT_EQ(TppHReaderUtils::ExtractIdentPropValue(&at.Reader, QStringLiteral("datapipeline")),
              QStringLiteral("Pipeline1"));
    EXPECT_EQ(at.Reader.GetPosition(), start);
    // A property holding a string gives the same empty result as a missing one, so the caller
    // cannot tell the two apart.
    EXPECT_EQ(TppHReaderUtils::ExtractIdentPropValue(&at.Reader, QStringLiteral("Caption")), QString());
    EXPECT_EQ(TppHReaderUtils::ExtractIdentPropValue(&at.Reader, QStringLiteral("Missing")), QString());
    EXPECT_EQ(at.Reader.GetPosition(), start);

    TStringList values;
    TppHReaderUtils::ExtractChildIdentValues(&at.Reader, QStringLiteral("DataPipeline"), values);
    // Only direct children with an identifier count. Band1 gives one entry without the "Form1."
    // qualifier, the label inside it is passed over, and Band2 holds a quoted string.
    ASSERT_EQ(values.GetCount(), 1);
    EXPECT_EQ(values[0], QStringLiteral("Band1=Pipeline2"));
    EXPECT_EQ(at.Reader.GetPosition(), start);
    // Reading goes on at the first property, as if no search had taken place.
    EXPECT_EQ(at.Reader.ReadPropName(), QStringLiteral("Caption"));
}

TEST(ppUtils, ReadRoundedIntegerTruncatesStoredFloats)
{
    // Despite the function's name, the fraction is cut off toward zero: 2.75 gives 2 and -7.9
    // gives -7, where rounding would give 3 and -8. The integer 12 passes unchanged, and the s
    // suffix stores 1.5 as a single, so another float format is covered.
    TReaderAtProperties at("object A: T\r\n  A = 2.75\r\n  B = -7.9\r\n  C = 12\r\n  D = 1.5s\r\nend\r\n");
    const int32_t expected[] = {2, -7, 12, 1};
    for (int32_t value : expected) {
        // The property name has to be read first to bring the reader to the value.
        at.Reader.ReadPropName();
        EXPECT_EQ(ppReadRoundedInteger(&at.Reader), value);
    }
    // 1E20 does not fit into 32 bits and raises EReadError instead of returning a wrapped number.
    TReaderAtProperties huge("object A: T\r\n  A = 1E20\r\nend\r\n");
    huge.Reader.ReadPropName();
    EXPECT_THROW(ppReadRoundedInteger(&huge.Reader), EReadError);
}

TEST(ppFileUtils, ComponentFileRoundTripKeepsTheOldFileOnFailure)
{
    // FileToComponent creates the object from the class name in the file, so even TComponent
    // itself must be registered.
    RegisterClass(TComponent::ClassInfo());
    const QString path = TestOutput::FilePath(QStringLiteral("component.txt"));
    TComponent component(nullptr);
    component.SetName(QStringLiteral("Keep1"));
    component.SetTag(7);
    TppFileUtils::ComponentToFile(&component, path);
    EXPECT_EQ(TppFileUtils::FileToString(path),
              QStringLiteral("object Keep1: TComponent\r\n  Tag = 7\r\nend\r\n"));
    const std::unique_ptr<TComponent> copy = TppFileUtils::FileToComponent(path);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetName(), QStringLiteral("Keep1"));
    EXPECT_EQ(copy->GetTag(), 7);

    // A null component is accepted and leaves the existing file as it was, which the comparison
    // below confirms together with the failed write.
    TppFileUtils::ComponentToFile(nullptr, path);
    // The folder in this path does not exist, so creating the file fails with EFCreateError.
    EXPECT_THROW(TppFileUtils::ComponentToFile(&component, path + QStringLiteral(".missing/x.txt")), EFCreateError);
    EXPECT_EQ(TppFileUtils::FileToString(path),
              QStringLiteral("object Keep1: TComponent\r\n  Tag = 7\r\nend\r\n"));
    // A missing file gives a null result and not an exception, so callers have to check the
    // pointer.
    EXPECT_FALSE(TppFileUtils::FileToComponent(path + QStringLiteral(".none")));
}

TEST(ppRelative, StreamsTheLegacyKindAndRestoresChildOrder)
{
    const std::unique_ptr<TComponent> read =
        ReadRelative(TppRelative::ClassInfo(), "object Parent: TppRelative\r\n"
                                               "  ChildType = 3\r\n"
                                               "  object Child1: TppRelative\r\n"
                                               "  end\r\n"
                                               "end\r\n");
    auto* parent = dynamic_cast<TppRelative*>(read.get());
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetChildType(), 3);
    ASSERT_EQ(parent->GetChildCount(), 1);
    EXPECT_EQ(parent->GetChildForIndex(0)->GetName(), QStringLiteral("Child1"));
    // The child belongs to the relative it was nested in, so deleting the parent also frees it.
    EXPECT_EQ(parent->GetChildForIndex(0)->GetOwner(), parent);

    // Written back: no kind (read-only), no design position (relatives have none).
    EXPECT_EQ(WrittenAtDesignPosition(parent).toStdString(), "object Parent: TppRelative\r\n"
                                                             "  object Child1: TppRelative\r\n"
                                                             "  end\r\n"
                                                             "end\r\n");
}

TEST(ppRelative, ReadChildrenGoBackToTheirStoredPositionsAndPublishedKindsStream)
{
    // The children are stored as C, A, B with the positions 2, 0 and 1. The position decides, not
    // the order of arrival, so the parent ends up with A, B, C.
    const std::unique_ptr<TComponent> read =
        ReadRelative(TTestPlacedRelative::ClassInfo(), "object Parent: TTestPlacedRelative\r\n"
                                                       "  ChildType = 3\r\n"
                                                       "  object C: TTestPlacedRelative\r\n"
                                                       "    Position = 2\r\n"
                                                       "  end\r\n"
                                                       "  object A: TTestPlacedRelative\r\n"
                                                       "    Position = 0\r\n"
                                                       "  end\r\n"
                                                       "  object B: TTestPlacedRelative\r\n"
                                                       "    Position = 1\r\n"
                                                       "  end\r\n"
                                                       "end\r\n");
    auto* parent = dynamic_cast<TppRelative*>(read.get());
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetChildType(), 3);
    QStringList order;
    for (int32_t i = 0; i < parent->GetChildCount(); ++i)
        order.append(parent->GetChildForIndex(i)->GetName());
    EXPECT_EQ(order, QStringList({"A", "B", "C"}));

    // Written back: the published kind and the design position.
    const QString text = WrittenAtDesignPosition(parent);
    // Left and Top come from the design position that WrittenAtDesignPosition sets just before
    // writing.
    for (const char* line : {"  ChildType = 3\r\n", "  Left = 4\r\n", "  Top = 5\r\n"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(text.contains(QLatin1String(line)));
    }
}

TEST(ppUtils, LoadBitmapDecodesARegisteredResource)
{
    TBitmap source(3, 2);
    TBytesStream bytes;
    source.SaveToStream(bytes);
    // The two names differ only in case and count as the same resource. The first registration
    // wins, so the lookup with the second spelling still returns the 3 by 2 bitmap and not the
    // unusable bytes.
    RegisterResource(QStringLiteral("PPTESTBITMAP"), bytes.GetBytes());
    RegisterResource(QStringLiteral("ppTestBitmap"), QByteArray("ignored: the first one wins"));
    RegisterResource(QStringLiteral("PPBROKEN"), QByteArray("no image"));
    const std::unique_ptr<TBitmap> bitmap = ppLoadBitmap(QStringLiteral("ppTestBitmap"));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetHeight(), 2);
    // Bytes that cannot be decoded and a name that is not registered both give a null pointer and
    // no exception.
    EXPECT_FALSE(ppLoadBitmap(QStringLiteral("PPBROKEN")));
    EXPECT_FALSE(ppLoadBitmap(QStringLiteral("PPNONE")));
}
