#include "report/foundation/ppZLibCompressor.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

namespace {

// What zlib's one-shot call makes of the data: a compressor made for it
// alone.
QByteArray OneShot(const QByteArray& aData, int aLevel)
{
    uLongf size = compressBound(static_cast<uLong>(aData.size()));
    QByteArray result(static_cast<qsizetype>(size), '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(result.data()), &size,
                        reinterpret_cast<const Bytef*>(aData.constData()), static_cast<uLong>(aData.size()), aLevel),
              Z_OK);
    result.truncate(static_cast<qsizetype>(size));
    return result;
}

// A page's worth of content that deflate finds matches in, different from
// stream to stream.
QByteArray Content(int aSeed)
{
    QByteArray content;
    for (int line = 0; line < 400; ++line)
        content += "BT /F1 8 Tf " + QByteArray::number(line * 7 + aSeed) + " 700 Td (ITEM " +
                   QByteArray::number(line ^ aSeed) + ") Tj ET\r\n";
    return content;
}

TEST(ZLibCompressor, EveryStreamIsWhatAFreshCompressorMakes)
{
    struct Stream {
        QByteArray Data;
        TCompressionLevel Level;
        int ZLibLevel;
    };
    const std::vector<Stream> streams = {
        {Content(1), TCompressionLevel::clDefault, Z_DEFAULT_COMPRESSION},
        {Content(2), TCompressionLevel::clDefault, Z_DEFAULT_COMPRESSION},
        {QByteArray(), TCompressionLevel::clDefault, Z_DEFAULT_COMPRESSION},
        {Content(3), TCompressionLevel::clMax, Z_BEST_COMPRESSION},
        {Content(4), TCompressionLevel::clFastest, Z_BEST_SPEED},
        {Content(5), TCompressionLevel::clNone, Z_NO_COMPRESSION},
        {Content(6), TCompressionLevel::clDefault, Z_DEFAULT_COMPRESSION},
        {QByteArray(300000, 'x') + Content(7), TCompressionLevel::clDefault, Z_DEFAULT_COMPRESSION},
        {Content(8), TCompressionLevel::clDefault, Z_DEFAULT_COMPRESSION},
    };
    // One compressor for them all, as a file keeps it: nothing of a stream
    // (its window, its checksum, its level) may reach the next.
    TppZLibCompressor compressor;
    for (size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray packed = compressor.Compress(streams[i].Data, streams[i].Level);
        EXPECT_EQ(packed, OneShot(streams[i].Data, streams[i].ZLibLevel));
        // qUncompress wants the size, big-endian, first.
        QByteArray sized = packed;
        const auto size = static_cast<uint32_t>(streams[i].Data.size());
        sized.prepend(char(size & 0xFF)).prepend(char((size >> 8) & 0xFF)).prepend(char((size >> 16) & 0xFF))
            .prepend(char(size >> 24));
        EXPECT_EQ(qUncompress(sized), streams[i].Data);
    }
}

} // namespace
