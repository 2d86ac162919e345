#include "report/export/ppZipWriter.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <zip.h>

struct TppZipWriter::TState {
    TStream* Stream = nullptr;
    // Positions are told to the archive from here, so it stands on its own
    // wherever the stream was.
    int64_t Base = 0;
    zip_fileinfo Info{};
    zipFile Zip = nullptr;
    // What the stream raised while the archive wrote through it.
    QString StreamError;
};

namespace {

using TState = TppZipWriter::TState;

TState& StateOf(voidpf aOpaque)
{
    return *static_cast<TState*>(aOpaque);
}

voidpf ZCALLBACK OpenStream(voidpf aOpaque, const void*, int)
{
    return aOpaque;
}

uLong ZCALLBACK ReadStream(voidpf, voidpf, void*, uLong)
{
    return 0;
}

// A failing stream is noted and the archive told that all went well:
// minizip loses memory on some of its error paths, and every call checks
// the note anyway.
uLong ZCALLBACK WriteStream(voidpf aOpaque, voidpf, const void* aBuffer, uLong aSize)
{
    TState& state = StateOf(aOpaque);
    if (!state.StreamError.isEmpty())
        return aSize;
    try {
        if (state.Stream->Write(aBuffer, static_cast<int64_t>(aSize)) != static_cast<int64_t>(aSize))
            state.StreamError = QStringLiteral("a saída não aceitou todos os bytes");
    } catch (const std::exception& error) {
        state.StreamError = QString::fromUtf8(error.what());
    }
    return aSize;
}

ZPOS64_T ZCALLBACK TellStream(voidpf aOpaque, voidpf)
{
    TState& state = StateOf(aOpaque);
    try {
        return static_cast<ZPOS64_T>(state.Stream->GetPosition() - state.Base);
    } catch (const std::exception& error) {
        state.StreamError = QString::fromUtf8(error.what());
        return static_cast<ZPOS64_T>(-1);
    }
}

long ZCALLBACK SeekStream(voidpf aOpaque, voidpf, ZPOS64_T aOffset, int aOrigin)
{
    TState& state = StateOf(aOpaque);
    try {
        const int64_t offset = static_cast<int64_t>(aOffset);
        switch (aOrigin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            state.Stream->Seek(state.Base + offset, soBeginning);
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            state.Stream->Seek(offset, soCurrent);
            break;
        default:
            state.Stream->Seek(offset, soEnd);
        }
        return 0;
    } catch (const std::exception& error) {
        state.StreamError = QString::fromUtf8(error.what());
        return -1;
    }
}

int ZCALLBACK CloseStream(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK StreamErrorOf(voidpf aOpaque, voidpf)
{
    return StateOf(aOpaque).StreamError.isEmpty() ? 0 : 1;
}

tm_zip DosTime(TDateTime aTime)
{
    uint16_t year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
    // A time the format cannot hold (before 1980, or none) stands as its
    // first day.
    if (aTime >= EncodeDate(1980, 1, 1) && aTime < EncodeDate(2108, 1, 1)) {
        DecodeDate(aTime, year, month, day);
        DecodeTime(aTime, hour, minute, second, msec);
    }
    return tm_zip{second, minute, hour, day, uInt(month - 1), year};
}

} // namespace

TppZipWriter::TppZipWriter(TStream& aStream, TDateTime aTime) : FState(std::make_unique<TState>())
{
    FState->Stream = &aStream;
    FState->Base = aStream.GetPosition();
    FState->Info.tmz_date = DosTime(aTime);
    zlib_filefunc64_def functions{OpenStream, ReadStream,  WriteStream,   TellStream,
                                  SeekStream, CloseStream, StreamErrorOf, FState.get()};
    FState->Zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!FState->Zip)
        Fail(QString(), ZIP_ERRNO);
}

TppZipWriter::~TppZipWriter()
{
    if (FState->Zip)
        zipClose(FState->Zip, nullptr);
}

void TppZipWriter::Fail(const QString& aEntryName, int aError)
{
    QString message = QStringLiteral("TppZipWriter: não foi possível gravar ");
    message += aEntryName.isEmpty() ? QStringLiteral("o arquivo zip") : u'"' + aEntryName + u'"';
    message += QStringLiteral(" (erro %1)").arg(aError);
    if (!FState->StreamError.isEmpty())
        message += QStringLiteral(": ") + FState->StreamError;
    throw EWriteError(message);
}

void TppZipWriter::OpenEntry(const QString& aEntryName)
{
    const QByteArray name = aEntryName.toUtf8();
    const int error = zipOpenNewFileInZip64(FState->Zip, name.constData(), &FState->Info, nullptr, 0, nullptr,
                                            0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
    if (error != ZIP_OK)
        Fail(aEntryName, error);
}

void TppZipWriter::WriteEntry(const QString& aEntryName, const char* aData, int64_t aCount)
{
    constexpr int64_t chunk = 1 << 20;
    for (int64_t done = 0; done < aCount; done += chunk) {
        const int error = zipWriteInFileInZip(FState->Zip, aData + done,
                                              static_cast<unsigned>(std::min(chunk, aCount - done)));
        if (error != ZIP_OK || !FState->StreamError.isEmpty())
            Fail(aEntryName, error);
    }
}

void TppZipWriter::CloseEntry(const QString& aEntryName)
{
    const int error = zipCloseFileInZip(FState->Zip);
    if (error != ZIP_OK || !FState->StreamError.isEmpty())
        Fail(aEntryName, error);
}

void TppZipWriter::Add(const QString& aEntryName, std::initializer_list<QByteArrayView> aPieces)
{
    OpenEntry(aEntryName);
    for (const QByteArrayView piece : aPieces)
        WriteEntry(aEntryName, piece.data(), piece.size());
    CloseEntry(aEntryName);
}

void TppZipWriter::Add(const QString& aEntryName, TStream& aSource)
{
    OpenEntry(aEntryName);
    aSource.SetPosition(0);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    while (const int64_t count = aSource.Read(buffer.data(), buffer.size()))
        WriteEntry(aEntryName, buffer.constData(), count);
    CloseEntry(aEntryName);
}

void TppZipWriter::Close()
{
    const zipFile zip = std::exchange(FState->Zip, nullptr);
    const int error = zipClose(zip, nullptr);
    if (error != ZIP_OK || !FState->StreamError.isEmpty())
        Fail(QString(), error);
}
