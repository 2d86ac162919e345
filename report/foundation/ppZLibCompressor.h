#pragma once
// One zlib compressor kept for the life of a file: each stream of the file
// starts it afresh (deflateReset) instead of building and freeing a new one.
// A compressor's working memory is about a quarter of a megabyte; freed per
// page, the C library hands it back to the system and the next page faults
// it in again, which costs more than the compression itself.

#include "report/foundation/ppPDFSettings.h"

#include <QByteArray>

#include <memory>

class TppZLibCompressor {
public:
    TppZLibCompressor();
    ~TppZLibCompressor();
    TppZLibCompressor(const TppZLibCompressor&) = delete;
    TppZLibCompressor& operator=(const TppZLibCompressor&) = delete;

    // The zlib stream (header and Adler-32) of the data at the level; clNone
    // stores. The bytes are those of a compressor made for this data alone.
    // EOutOfResources when zlib fails.
    QByteArray Compress(const char* aData, qsizetype aSize, TCompressionLevel aLevel);
    QByteArray Compress(const QByteArray& aData, TCompressionLevel aLevel)
    {
        return Compress(aData.constData(), aData.size(), aLevel);
    }

private:
    struct TState;
    // Ready for a new stream at the level: reset when the level is the one
    // it was made for, made anew otherwise.
    void Prepare(int aLevel);

    std::unique_ptr<TState> FState;
};
