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

// A reader standing at the property list of the stream's component.
struct TReaderAtProperties {
    explicit TReaderAtProperties(const QByteArray& text) : Stream(ObjectTextToBinary(text)), Reader(Stream)
    {
        Reader.ReadSignature();
        TFilerFlags flags;
        int32_t childPos = 0;
        QString className, name;
        Reader.ReadComponentHeader(flags, childPos, className, name);
    }
    TBytesStream Stream;
    TReader Reader;
};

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
    EXPECT_EQ(TppHReaderUtils::ExtractIdentPropValue(&at.Reader, QStringLiteral("datapipeline")),
              QStringLiteral("Pipeline1"));
    EXPECT_EQ(at.Reader.GetPosition(), start);
    EXPECT_EQ(TppHReaderUtils::ExtractIdentPropValue(&at.Reader, QStringLiteral("Caption")), QString());
    EXPECT_EQ(TppHReaderUtils::ExtractIdentPropValue(&at.Reader, QStringLiteral("Missing")), QString());
    EXPECT_EQ(at.Reader.GetPosition(), start);

    TStringList values;
    TppHReaderUtils::ExtractChildIdentValues(&at.Reader, QStringLiteral("DataPipeline"), values);
    ASSERT_EQ(values.GetCount(), 1);
    EXPECT_EQ(values[0], QStringLiteral("Band1=Pipeline2"));
    EXPECT_EQ(at.Reader.GetPosition(), start);
    EXPECT_EQ(at.Reader.ReadPropName(), QStringLiteral("Caption"));
}

TEST(ppUtils, ReadRoundedIntegerTruncatesStoredFloats)
{
    TReaderAtProperties at("object A: T\r\n  A = 2.75\r\n  B = -7.9\r\n  C = 12\r\n  D = 1.5s\r\nend\r\n");
    const int32_t expected[] = {2, -7, 12, 1};
    for (int32_t value : expected) {
        at.Reader.ReadPropName();
        EXPECT_EQ(ppReadRoundedInteger(&at.Reader), value);
    }
    TReaderAtProperties huge("object A: T\r\n  A = 1E20\r\nend\r\n");
    huge.Reader.ReadPropName();
    EXPECT_THROW(ppReadRoundedInteger(&huge.Reader), EReadError);
}

TEST(ppFileUtils, ComponentFileRoundTripKeepsTheOldFileOnFailure)
{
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

    TppFileUtils::ComponentToFile(nullptr, path);
    EXPECT_THROW(TppFileUtils::ComponentToFile(&component, path + QStringLiteral(".missing/x.txt")), EFCreateError);
    EXPECT_EQ(TppFileUtils::FileToString(path),
              QStringLiteral("object Keep1: TComponent\r\n  Tag = 7\r\nend\r\n"));
    EXPECT_FALSE(TppFileUtils::FileToComponent(path + QStringLiteral(".none")));
}

TEST(ppRelative, StreamsTheLegacyKindAndRestoresChildOrder)
{
    RegisterClass(TppRelative::ClassInfo());
    TBytesStream stream(ObjectTextToBinary("object Parent: TppRelative\r\n"
                                 "  ChildType = 3\r\n"
                                 "  object Child1: TppRelative\r\n"
                                 "  end\r\n"
                                 "end\r\n"));
    std::unique_ptr<TComponent> read(ReadComponentFromStream(stream, nullptr));
    auto* parent = dynamic_cast<TppRelative*>(read.get());
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetChildType(), 3);
    ASSERT_EQ(parent->GetChildCount(), 1);
    EXPECT_EQ(parent->GetChildForIndex(0)->GetName(), QStringLiteral("Child1"));
    EXPECT_EQ(parent->GetChildForIndex(0)->GetOwner(), parent);

    // Written back: no kind (read-only), no design position (relatives have none).
    parent->SetDesignInfo(0x00050004);
    TBytesStream binary;
    WriteComponentToStream(binary, parent);
    EXPECT_EQ(ObjectBinaryToText(binary.GetBytes()).toStdString(), "object Parent: TppRelative\r\n"
                                             "  object Child1: TppRelative\r\n"
                                             "  end\r\n"
                                             "end\r\n");
}

TEST(ppUtils, LoadBitmapDecodesARegisteredResource)
{
    TBitmap source(3, 2);
    TBytesStream bytes;
    source.SaveToStream(bytes);
    RegisterResource(QStringLiteral("PPTESTBITMAP"), bytes.GetBytes());
    RegisterResource(QStringLiteral("ppTestBitmap"), QByteArray("ignored: the first one wins"));
    RegisterResource(QStringLiteral("PPBROKEN"), QByteArray("no image"));
    const std::unique_ptr<TBitmap> bitmap = ppLoadBitmap(QStringLiteral("ppTestBitmap"));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetHeight(), 2);
    EXPECT_FALSE(ppLoadBitmap(QStringLiteral("PPBROKEN")));
    EXPECT_FALSE(ppLoadBitmap(QStringLiteral("PPNONE")));
}
