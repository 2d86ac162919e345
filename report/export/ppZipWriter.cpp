#include "report/export/ppZipWriter.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/foundation/ppDeflateWorker.h"

#include <algorithm>
#include <stdexcept>
#include <zip.h>
#include <zlib.h>

struct TppZipWriter::TState {
    TStream* Stream = nullptr;
    // Positions are told to the archive from here, so it stands on its own
    // wherever the stream was.
    int64_t Base = 0;
    zip_fileinfo Info{};
    zipFile Zip = nullptr;
    // What the stream raised while the archive wrote through it.
    QString StreamError;
    // The stream raised it: its text is whole (a file's says which and why).
    bool StreamRaised = false;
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
        state.StreamRaised = true;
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
        state.StreamRaised = true;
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
        state.StreamRaised = true;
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

// ---------------------------------------------------------- deflated piece

// The piece is deflated on a thread of its own, in the order the bytes
// came, while the export goes on building rows: a listing's compression
// then costs it little more than a copy.
struct TppDeflatedPiece::TState {
    TppDeflateWorker Worker{TppDeflateWorker::TFormat::Raw, QStringLiteral("TppDeflatedPiece"), true};
    int64_t Size = 0;
};

TppDeflatedPiece::TppDeflatedPiece() : FState(std::make_unique<TState>())
{
    // The level the archive's own entries are made at.
    FState->Worker.Start(Z_DEFAULT_COMPRESSION);
}

TppDeflatedPiece::~TppDeflatedPiece() = default;

void TppDeflatedPiece::Write(QByteArrayView aBytes)
{
    FState->Size += aBytes.size();
    FState->Worker.Hand(aBytes);
}

QByteArray TppDeflatedPiece::Inflated()
{
    const QByteArray ending = FState->Worker.FinishedCopy({});
    const QByteArray deflated = FState->Worker.Out() + ending;
    QByteArray text(FState->Size, Qt::Uninitialized);
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = static_cast<uInt>(text.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::logic_error("TppDeflatedPiece: the kept text does not inflate");
    return text;
}

// ---------------------------------------------------------------- archive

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
    // A file's own failure names the user's file and the system's reason;
    // the entry and minizip's code would say nothing more to a user.
    if (FState->StreamRaised)
        throw EWriteError(FState->StreamError);
    QString message = QStringLiteral("Não foi possível gravar ");
    message += aEntryName.isEmpty() ? QStringLiteral("o arquivo zip") : u'"' + aEntryName + u'"';
    message += FState->StreamError.isEmpty() ? QStringLiteral(" (erro %1)").arg(aError)
                                             : QStringLiteral(": ") + FState->StreamError;
    throw EWriteError(message);
}

void TppZipWriter::OpenEntry(const QString& aEntryName, bool aRaw)
{
    const QByteArray name = aEntryName.toUtf8();
    const int error = zipOpenNewFileInZip2_64(FState->Zip, name.constData(), &FState->Info, nullptr, 0, nullptr,
                                              0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, aRaw ? 1 : 0, 0);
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

// The head is deflated on its own, ending on a byte boundary, so that the
// piece's stream can follow it; the crc of the whole is joined from the two.
void TppZipWriter::Add(const QString& aEntryName, QByteArrayView aHead, TppDeflatedPiece& aBody,
                       QByteArrayView aTail)
{
    TppDeflatedPiece::TState& body = *aBody.FState;
    TppDeflateWorker headStream(TppDeflateWorker::TFormat::Raw, QStringLiteral("TppZipWriter"));
    headStream.Start(Z_DEFAULT_COMPRESSION);
    headStream.SyncFlush(aHead);
    const QByteArray& head = headStream.Out();
    const QByteArray ending = body.Worker.FinishedCopy(aTail);
    uLong crc = crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(aHead.data()), size_t(aHead.size()));
    const uLong bodyCrc =
        crc32_z(body.Worker.Crc(), reinterpret_cast<const Bytef*>(aTail.data()), size_t(aTail.size()));
    const int64_t bodySize = body.Size + aTail.size();
    crc = crc32_combine64(crc, bodyCrc, bodySize);
    OpenEntry(aEntryName, true);
    WriteEntry(aEntryName, head.constData(), head.size());
    WriteEntry(aEntryName, body.Worker.Out().constData(), body.Worker.Out().size());
    WriteEntry(aEntryName, ending.constData(), ending.size());
    const int error = zipCloseFileInZipRaw64(FState->Zip, static_cast<ZPOS64_T>(aHead.size() + bodySize), crc);
    if (error != ZIP_OK || !FState->StreamError.isEmpty())
        Fail(aEntryName, error);
}

void TppZipWriter::Close()
{
    const zipFile zip = std::exchange(FState->Zip, nullptr);
    const int error = zipClose(zip, nullptr);
    if (error != ZIP_OK || !FState->StreamError.isEmpty())
        Fail(QString(), error);
}
