#pragma once
// Where the PDF writer's bytes gather. The file's output: the writer makes
// many short writes (a line, a number) and patches a stream's length once
// the stream is written, so the bytes gather in one kept block of memory
// that goes to the file in large writes. Positions are the file's own; a
// patch inside the block costs no file access. A page's content: the canvas
// builds its lines in place at the end of it rather than copying each one in.

#include "platform/rtl/Streams.h"

#include <QByteArray>

#include <vector>

class TppPDFOutput : public TStream {
public:
    TppPDFOutput() = default;
    ~TppPDFOutput() override;

    // Writes what is held to the stream there was, then writes through to
    // the new one (none stops output) from its current position.
    void SetTarget(TStream* aTarget);
    TStream* GetTarget() const { return FTarget; }
    // Writes what is held; the block stays for the next writes.
    void Flush();
    // Forgets what is held, for a file that is thrown away.
    void Discard();

    int64_t Read(void* aBuffer, int64_t aCount) override;
    int64_t Write(const void* aBuffer, int64_t aCount) override;
    int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
    void SetSize(int64_t aNewSize) override;
    int64_t GetSize() override;

private:
    int64_t HeldEnd() const { return FBase + static_cast<int64_t>(FHeld.size()); }

    TStream* FTarget = nullptr;
    // The held bytes belong at FBase on; the file's own position is
    // FTargetPosition, so a write that follows the last needs no seek.
    std::vector<char> FHeld;
    int64_t FBase = 0;
    int64_t FPosition = 0;
    int64_t FTargetPosition = 0;
};

class TppPDFContentBuffer : public TStream {
public:
    TppPDFContentBuffer() = default;

    int64_t Read(void* aBuffer, int64_t aCount) override;
    int64_t Write(const void* aBuffer, int64_t aCount) override;
    int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override;
    // A smaller size keeps the memory for the next page.
    void SetSize(int64_t aNewSize) override;
    int64_t GetSize() override { return FData.size(); }

    const char* Memory() const { return FData.constData(); }
    // The bytes to append to in place while the position is at the end,
    // else none; Appended moves the position past what was appended.
    QByteArray* AppendTarget() { return FPosition == FData.size() ? &FData : nullptr; }
    void Appended() { FPosition = FData.size(); }

private:
    QByteArray FData;
    int64_t FPosition = 0;
};
