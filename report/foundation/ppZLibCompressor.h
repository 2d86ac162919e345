#pragma once
// One zlib compressor kept for the life of a file: each stream of the file
// starts it afresh (deflateReset) instead of building and freeing a new one.
// A compressor's working memory is about a quarter of a megabyte; freed per
// page, the C library hands it back to the system and the next page faults
// it in again, which costs more than the compression itself.

#include "report/foundation/ppDeflateWorker.h"
#include "report/foundation/ppPDFSettings.h"

#include <QByteArray>
#include <QString>

// zlib's level for the setting.
int ppZLibLevel(TCompressionLevel aLevel);
// EOutOfResources: zlib failed in what aWho names.
[[noreturn]] void ppCompressionFailed(const QString& aWho);

class TppZLibCompressor {
public:
    TppZLibCompressor();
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
    TppDeflateWorker FWorker;
};
