/*
 * Turns a block of bytes into a zlib stream through one worker that successive calls share:
 * Compress starts it at zlib's level, passes all the data in one finishing step and returns its
 * output, so calls on one compressor must not overlap.
 */
#include "report/foundation/ppZLibCompressor.h"

#include "platform/rtl/Exceptions.h"

#include <zlib.h>

int ppZLibLevel(TCompressionLevel aLevel)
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

void ppCompressionFailed(const QString& aWho)
{
    throw EOutOfResources(aWho + QStringLiteral(": compression failed"));
}

TppZLibCompressor::TppZLibCompressor()
    : FWorker(TppDeflateWorker::TFormat::ZLib, QStringLiteral("TppZLibCompressor.Compress"))
{
}

QByteArray TppZLibCompressor::Compress(const char* aData, qsizetype aSize, TCompressionLevel aLevel)
{
    // Checked before the worker starts because QByteArrayView needs a size of 0 or more.
    if (aSize < 0)
        ppCompressionFailed(QStringLiteral("TppZLibCompressor.Compress"));
    FWorker.Start(ppZLibLevel(aLevel));
    FWorker.Finish(QByteArrayView(aData, aSize));
    return FWorker.Out();
}
