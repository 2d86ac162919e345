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
    // Writes the central directory; EWriteError when that fails.
    void Close();

    struct TState;

private:
    void OpenEntry(const QString& aEntryName);
    void WriteEntry(const QString& aEntryName, const char* aData, int64_t aCount);
    void CloseEntry(const QString& aEntryName);
    [[noreturn]] void Fail(const QString& aEntryName, int aError);

    std::unique_ptr<TState> FState;
};
