#pragma once
// A zip archive written straight into a stream: each entry is deflated and
// written when it is added, in the order of the calls, with the DOS time
// given at the start. Entries are plain (no zip64 fields, no folders); the
// archive starts at the stream's position when it is opened.

#include "platform/rtl/DateTime.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <memory>

class TStream;

// A long piece of an entry deflated as it is written and kept compressed
// until the entry is added: a listing's sheet is held in a fraction of its
// size, in one compressor kept for it, instead of as text that is touched
// as a whole again when the archive is written.
class TppDeflatedPiece {
public:
    TppDeflatedPiece();
    ~TppDeflatedPiece();
    TppDeflatedPiece(const TppDeflatedPiece&) = delete;
    TppDeflatedPiece& operator=(const TppDeflatedPiece&) = delete;

    // Copies the bytes and returns; a thread of the piece's own deflates them.
    void Write(QByteArrayView aBytes);
    // Everything written so far, inflated again.
    QByteArray Inflated();

    struct TState;

private:
    friend class TppZipWriter;
    std::unique_ptr<TState> FState;
};

class TppZipWriter {
public:
    TppZipWriter(TStream& aStream, TDateTime aTime);
    // An archive still open is closed without a word: the error that left
    // it open is already on its way.
    ~TppZipWriter();
    TppZipWriter(const TppZipWriter&) = delete;
    TppZipWriter& operator=(const TppZipWriter&) = delete;

    // EWriteError naming the entry when the archive or the stream fails.
    void Add(const QString& aEntryName, const QByteArray& aBytes) { Add(aEntryName, {QByteArrayView(aBytes)}); }
    // The pieces one after the other as one entry.
    void Add(const QString& aEntryName, std::initializer_list<QByteArrayView> aPieces);
    // The source's whole content.
    void Add(const QString& aEntryName, TStream& aSource);
    // The head, the piece's bytes and the tail as one entry; the piece is
    // left as it was.
    void Add(const QString& aEntryName, QByteArrayView aHead, TppDeflatedPiece& aBody, QByteArrayView aTail);
    // Writes the central directory; EWriteError when that fails.
    void Close();

    struct TState;

private:
    void OpenEntry(const QString& aEntryName, bool aRaw = false);
    void WriteEntry(const QString& aEntryName, const char* aData, int64_t aCount);
    void CloseEntry(const QString& aEntryName);
    [[noreturn]] void Fail(const QString& aEntryName, int aError);

    std::unique_ptr<TState> FState;
};
