/*
 * Failures surface only when the producer drains: rows handed over before any start end in an
 * exception from Drain. After Start, the rows plus a closing "tail" must inflate back to the same
 * text.
 */
#include "report/foundation/ppDeflateWorker.h"

#include "platform/rtl/Exceptions.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// aSize must be the full inflated length. The output buffer is fixed and inflate runs once with
// Z_FINISH, so a longer text never gives Z_STREAM_END.
QByteArray Inflated(const QByteArray& aRaw, qsizetype aSize)
{
    QByteArray text(aSize, '\0');
    z_stream stream{};
    // Negative window bits make zlib read raw deflate data, without header or checksum.
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aRaw.data()));
    stream.avail_in = static_cast<uInt>(aRaw.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = static_cast<uInt>(text.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    inflateEnd(&stream);
    return text;
}

// A failure, wherever it happened, reaches the producer when it drains and
// names the owner; starting again leaves it behind.
TEST(DeflateWorker, AFailureReachesTheProducerAndAFreshStartClearsIt)
{
    TppDeflateWorker worker(TppDeflateWorker::TFormat::Raw, QStringLiteral("Owner"), true);
    // Never started: zlib refuses the stream, on the thread or when drained.
    for (int i = 0; i < 20; ++i)
        worker.Hand("row of a listing\n");
    try {
        worker.Drain();
        FAIL() << "no failure raised";
    } catch (const EOutOfResources& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Owner: compression failed"));
    }

    worker.Start(Z_DEFAULT_COMPRESSION);
    QByteArray text;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray row = "row " + QByteArray::number(i * 37) + " of a listing\n";
        text += row;
        worker.Hand(row);
    }
    const QByteArray ending = worker.FinishedCopy("tail");
    // The 4 is the length of "tail". The checksum below covers the handed rows alone, not the
    // ending.
    EXPECT_EQ(Inflated(worker.Out() + ending, text.size() + 4), text + "tail");
    EXPECT_EQ(worker.Crc(), crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.constData()),
                                    size_t(text.size())));
}

} // namespace
