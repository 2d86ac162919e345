#include "report/foundation/ppZLibCompressor.h"

#include "platform/rtl/Exceptions.h"

#include <zlib.h>

#include <limits>

namespace {

int ZLibLevel(TCompressionLevel aLevel)
{
    switch (aLevel) {
    case TCompressionLevel::clNone:
        return Z_NO_COMPRESSION;
    case TCompressionLevel::clFastest:
        return Z_BEST_SPEED;
    case TCompressionLevel::clDefault:
        break;
    case TCompressionLevel::clMax:
        return Z_BEST_COMPRESSION;
    }
    return Z_DEFAULT_COMPRESSION;
}

[[noreturn]] void CompressionFailed()
{
    throw EOutOfResources(QStringLiteral("TppZLibCompressor.Compress: compression failed"));
}

} // namespace

struct TppZLibCompressor::TState {
    z_stream Stream{};
    bool Open = false;
    int Level = 0;

    ~TState()
    {
        if (Open)
            deflateEnd(&Stream);
    }
};

TppZLibCompressor::TppZLibCompressor() : FState(std::make_unique<TState>()) {}

TppZLibCompressor::~TppZLibCompressor() = default;

void TppZLibCompressor::Prepare(int aLevel)
{
    TState& state = *FState;
    if (state.Open && state.Level == aLevel) {
        if (deflateReset(&state.Stream) != Z_OK)
            CompressionFailed();
        return;
    }
    if (state.Open)
        deflateEnd(&state.Stream);
    state.Open = false;
    state.Stream = z_stream{};
    if (deflateInit(&state.Stream, aLevel) != Z_OK)
        CompressionFailed();
    state.Open = true;
    state.Level = aLevel;
}

QByteArray TppZLibCompressor::Compress(const char* aData, qsizetype aSize, TCompressionLevel aLevel)
{
    if (aSize < 0 || static_cast<unsigned long long>(aSize) > std::numeric_limits<uInt>::max())
        CompressionFailed();
    Prepare(ZLibLevel(aLevel));
    z_stream& stream = FState->Stream;
    const uLong bound = deflateBound(&stream, static_cast<uLong>(aSize));
    QByteArray result(static_cast<qsizetype>(bound), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aData));
    stream.avail_in = static_cast<uInt>(aSize);
    stream.next_out = reinterpret_cast<Bytef*>(result.data());
    stream.avail_out = static_cast<uInt>(bound);
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        CompressionFailed();
    result.truncate(static_cast<qsizetype>(stream.total_out));
    return result;
}
