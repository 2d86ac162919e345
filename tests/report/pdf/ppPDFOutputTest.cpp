#include "report/pdf/ppPDFOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t ppBlock = 1 << 20;

struct TStep {
    enum { Write, SeekTo, SeekFromEnd } Kind;
    int64_t Value;
};

// Every sequence of writes and seeks leaves in the file the bytes that
// writing straight to it leaves, whether the position lies in the held
// block, in bytes already written out, or past the end.
TEST(PDFOutput, LeavesTheBytesThatWritingStraightToTheFileLeaves)
{
    const struct {
        const char* Name;
        std::vector<TStep> Steps;
    } cases[] = {
        {"a length patched inside the block",
         {{TStep::Write, 10}, {TStep::Write, 100}, {TStep::SeekTo, 7}, {TStep::Write, 5}, {TStep::SeekFromEnd, 0},
          {TStep::Write, 20}}},
        {"a length patched behind bytes written out",
         {{TStep::Write, 1000}, {TStep::Write, ppBlock - 500}, {TStep::SeekTo, 6}, {TStep::Write, 9},
          {TStep::SeekFromEnd, 0}, {TStep::Write, 50}}},
        {"a write larger than the block",
         {{TStep::Write, 10}, {TStep::Write, ppBlock + 7}, {TStep::SeekTo, 12}, {TStep::Write, 3},
          {TStep::SeekFromEnd, 0}, {TStep::Write, 3}}},
        {"a seek past the end", {{TStep::Write, 10}, {TStep::SeekTo, 100}, {TStep::Write, 5}}},
    };
    for (const auto& c : cases) {
        TMemoryStream direct;
        TMemoryStream file;
        // The file does not start empty: positions are the file's own.
        for (TStream* stream : {static_cast<TStream*>(&direct), static_cast<TStream*>(&file)})
            stream->WriteBuffer("head", 4);
        TppPDFOutput output;
        output.SetTarget(&file);
        uint8_t next = 0;
        for (const TStep& step : c.Steps) {
            if (step.Kind == TStep::Write) {
                std::vector<uint8_t> bytes(static_cast<size_t>(step.Value));
                for (uint8_t& byte : bytes)
                    byte = ++next;
                direct.WriteBuffer(bytes.data(), step.Value);
                output.WriteBuffer(bytes.data(), step.Value);
            } else {
                const TSeekOrigin origin = step.Kind == TStep::SeekTo ? soBeginning : soEnd;
                direct.Seek(step.Value, origin);
                output.Seek(step.Value, origin);
            }
            ASSERT_EQ(output.GetPosition(), direct.GetPosition()) << c.Name;
            ASSERT_EQ(output.GetSize(), direct.GetSize()) << c.Name;
        }
        output.Flush();
        ASSERT_EQ(file.GetSize(), direct.GetSize()) << c.Name;
        EXPECT_EQ(QByteArray::fromRawData(static_cast<const char*>(file.Memory()), file.GetSize()),
                  QByteArray::fromRawData(static_cast<const char*>(direct.Memory()), direct.GetSize()))
            << c.Name;
    }
}

} // namespace
