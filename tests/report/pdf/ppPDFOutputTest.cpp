#include "report/pdf/ppPDFOutput.h"

#include "report/foundation/ppZLibCompressor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr int64_t ppBlock = 1 << 20;

struct TStep {
    enum { Write, SeekTo, SeekFromEnd } Kind;
    int64_t Value;
};

const struct {
    const char* Name;
    std::vector<TStep> Steps;
} ppCases[] = {
    {"a length patched inside the block",
     {{TStep::Write, 10}, {TStep::Write, 100}, {TStep::SeekTo, 7}, {TStep::Write, 5}, {TStep::SeekFromEnd, 0},
      {TStep::Write, 20}}},
    {"a length patched behind bytes written out",
     {{TStep::Write, 1000}, {TStep::Write, ppBlock - 500}, {TStep::SeekTo, 6}, {TStep::Write, 9},
      {TStep::SeekFromEnd, 0}, {TStep::Write, 50}}},
    {"a write larger than the block",
     {{TStep::Write, 10}, {TStep::Write, ppBlock + 7}, {TStep::SeekTo, 12}, {TStep::Write, 3}, {TStep::SeekFromEnd, 0},
      {TStep::Write, 3}}},
    {"a seek past the end", {{TStep::Write, 10}, {TStep::SeekTo, 100}, {TStep::Write, 5}}},
    {"a write over the end", {{TStep::Write, 10}, {TStep::SeekFromEnd, -4}, {TStep::Write, 9}}},
};

QByteArray Bytes(TMemoryStream& aStream)
{
    return QByteArray(static_cast<const char*>(aStream.Memory()), aStream.GetSize());
}

// Plays the steps on the stream and on a memory stream alike, checking
// positions and sizes as it goes; aWrite writes to the stream.
template <class Write>
void Replay(const std::vector<TStep>& aSteps, TStream& aStream, TMemoryStream& aDirect, Write aWrite)
{
    uint8_t next = 0;
    for (const TStep& step : aSteps) {
        if (step.Kind == TStep::Write) {
            std::vector<char> bytes(static_cast<size_t>(step.Value));
            for (char& byte : bytes)
                byte = static_cast<char>(++next);
            aDirect.WriteBuffer(bytes.data(), step.Value);
            aWrite(bytes);
        } else {
            const TSeekOrigin origin = step.Kind == TStep::SeekTo ? soBeginning : soEnd;
            aDirect.Seek(step.Value, origin);
            aStream.Seek(step.Value, origin);
        }
        ASSERT_EQ(aStream.GetPosition(), aDirect.GetPosition());
        ASSERT_EQ(aStream.GetSize(), aDirect.GetSize());
    }
}

// Every sequence of writes and seeks leaves in the file the bytes that
// writing straight to it leaves, whether the position lies in the held
// block, in bytes already written out, or past the end.
TEST(PDFOutput, LeavesTheBytesThatWritingStraightToTheFileLeaves)
{
    for (const auto& c : ppCases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream direct;
        TMemoryStream file;
        // The file does not start empty: positions are the file's own.
        direct.WriteBuffer("head", 4);
        file.WriteBuffer("head", 4);
        TppPDFOutput output;
        output.SetTarget(&file);
        Replay(c.Steps, output, direct,
               [&](const std::vector<char>& aBytes) { output.WriteBuffer(aBytes.data(), int64_t(aBytes.size())); });
        output.Flush();
        EXPECT_EQ(Bytes(file), Bytes(direct));
    }
}

const TCompressionLevel ppLevels[] = {TCompressionLevel::clNone, TCompressionLevel::clFastest,
                                      TCompressionLevel::clDefault, TCompressionLevel::clMax};

std::vector<std::pair<TCompressionLevel, bool>> ppLevelsCompleted()
{
    std::vector<std::pair<TCompressionLevel, bool>> cases;
    for (const TCompressionLevel level : ppLevels)
        for (const bool complete : {false, true})
            cases.emplace_back(level, complete);
    return cases;
}

// A page's content holds what a memory stream holds, whether its lines are
// written or appended in place (only possible at the end), and compresses
// to what a compressor made for those bytes alone makes of them, even where
// bytes already compressed on the side were written over; a page started
// anew starts at nothing.
TEST(PDFOutput, AContentBufferHoldsWhatAMemoryStreamHolds)
{
    TppPDFContentBuffer content;
    for (const auto& c : ppCases) {
        SCOPED_TRACE(c.Name);
        for (const bool inPlace : {false, true}) {
            const TCompressionLevel level = ppLevels[(&c - ppCases + inPlace) % std::size(ppLevels)];
            content.Start(level);
            TMemoryStream direct;
            Replay(c.Steps, content, direct, [&](const std::vector<char>& aBytes) {
                QByteArray* target = inPlace ? content.AppendTarget() : nullptr;
                if (!target) {
                    content.WriteBuffer(aBytes.data(), int64_t(aBytes.size()));
                    return;
                }
                target->append(aBytes.data(), qsizetype(aBytes.size()));
                content.Appended();
            });
            EXPECT_EQ(Bytes(content), Bytes(direct));
            EXPECT_EQ(content.Compressed(), TppZLibCompressor().Compress(Bytes(direct), level));
            content.Start(level);
            EXPECT_EQ(content.GetPosition(), 0);
            EXPECT_EQ(content.GetSize(), 0);
        }
    }
}

// Pages of varied lines, many chunks long or shorter than one, at every
// level, one after the other in one buffer, completed before they are
// compressed or not: each compresses as if alone.
TEST(PDFOutput, AContentBufferCompressesEachPageAsIfAlone)
{
    TppPDFContentBuffer content;
    uint32_t seed = 1;
    for (const int64_t pageSize : {int64_t(300000), int64_t(0), int64_t(5000), int64_t(70000)}) {
        for (const auto& [level, complete] : ppLevelsCompleted()) {
            SCOPED_TRACE(testing::Message() << pageSize << " bytes at level " << int(level) << " complete "
                                            << complete);
            content.Start(level);
            while (content.GetSize() < pageSize) {
                seed = seed * 1103515245 + 12345;
                QByteArray* line = content.AppendTarget();
                *line += "BT /F" + QByteArray::number(seed % 7) + " 9 Tf " + QByteArray::number(seed % 100003) +
                         " 12.5 Td (ITEM " + QByteArray::number(seed >> 9) + ") Tj ET\r\n";
                content.Appended();
            }
            if (complete)
                content.Complete();
            EXPECT_EQ(content.Compressed(), TppZLibCompressor().Compress(Bytes(content), level));
        }
    }
}

} // namespace
