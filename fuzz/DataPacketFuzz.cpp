// Quotation files come from outside, in either packet form: whatever bytes
// they hold, loading must end in a packet or an error, never a crash, a hang or
// an unbounded allocation. A packet that loads is written in each form; what
// a writer refuses is refused with an error. What it wrote must load again,
// and after that one round (which may settle 16-digit floats) reading and
// writing must repeat the bytes exactly. The packet then goes into a client
// dataset's storage, which takes it or refuses it with an error, and what the
// storage took it gives back as a packet that every writer takes or refuses.
// Loading the bytes straight into storage, row by row as they are read, ends
// the same way as going through the whole packet: the same storage, or an
// error on both roads. Read from a stream that hands out a few bytes at a
// time (as a file may), a binary packet ends as read from its bytes; and the
// XML scanner, reading the bytes through a window far smaller than they are,
// reports what it reports reading them whole, or ends in the same error.

#include "platform/data/ClientPacket.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataPacketBinary.h"
#include "platform/data/XmlScanner.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

QByteArray RoundTrip(const QByteArray& written, TDataPacketFormat format)
{
    return SaveDataPacket(LoadDataPacket(written), format);
}

void SaveAndCheck(const TPacketTable& table, TDataPacketFormat format)
{
    QByteArray written;
    try {
        written = SaveDataPacket(table, format);
    } catch (const Exception&) {
        return;
    }
    const QByteArray settled = RoundTrip(written, format);
    if (RoundTrip(settled, format) != settled)
        std::abort();
}

// The binary form of a packet, empty when the writer refuses it; compared
// as bytes, since a float that is not a number never equals itself.
QByteArray BinaryForm(const TPacketTable& table)
{
    try {
        return SaveDataPacket(table, dfBinary);
    } catch (const Exception&) {
        return {};
    }
}

// The storage a packet loads into straight from its bytes, as a packet;
// false when it refuses them.
bool LoadedStraight(const QByteArray& bytes, TPacketTable& stored)
{
    try {
        TBytesStream stream(bytes);
        stored = TableToPacket(*LoadTable(stream));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// A stream over bytes that is not a memory stream, so a binary packet is read
// from it a window at a time; each read moves at most a few bytes.
class TPieceStream : public TStream {
public:
    explicit TPieceStream(const QByteArray& bytes) : FBytes(bytes) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t moved = std::min<int64_t>({count, FBytes.size() - FPosition, 7});
        std::memcpy(buffer, FBytes.constData() + FPosition, static_cast<size_t>(std::max<int64_t>(moved, 0)));
        FPosition += std::max<int64_t>(moved, 0);
        return std::max<int64_t>(moved, 0);
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == soBeginning ? 0 : (origin == soCurrent ? FPosition : FBytes.size());
        FPosition = std::clamp<int64_t>(base + offset, 0, FBytes.size());
        return FPosition;
    }
    void SetSize(int64_t) override {}

private:
    const QByteArray& FBytes;
    int64_t FPosition = 0;
};

// The packet read from a piece stream, in binary form, or its error's text.
QByteArray ReadInPieces(const QByteArray& bytes)
{
    try {
        TPieceStream stream(bytes);
        return BinaryForm(LoadDataPacket(stream));
    } catch (const Exception& error) {
        return error.Message().toUtf8();
    }
}

QByteArray ReadInPlace(const QByteArray& bytes)
{
    try {
        return BinaryForm(LoadDataPacket(bytes));
    } catch (const Exception& error) {
        return error.Message().toUtf8();
    }
}

// What the scanner reports to the end, or the error it ends in.
std::string Scanned(TXmlScanner& scanner)
{
    std::string events;
    try {
        for (TXmlScanner::TToken token; (token = scanner.Next()) != TXmlScanner::xtEndOfDocument;) {
            events += token == TXmlScanner::xtStartElement ? "<" : "</";
            events += scanner.Name();
            if (token != TXmlScanner::xtStartElement)
                continue;
            for (const TXmlScanner::TAttribute& attribute : scanner.Attributes())
                events += " " + std::string(attribute.Name) + "=" + scanner.View(attribute).toUtf8().toStdString();
        }
        return events;
    } catch (const Exception& error) {
        return "!" + error.Message().toStdString();
    }
}

std::string ScannedWhole(const QByteArray& bytes, bool utf8)
{
    try {
        TXmlScanner scanner(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), utf8);
        return Scanned(scanner);
    } catch (const Exception& error) {
        return "!" + error.Message().toStdString();
    }
}

std::string ScannedInWindows(const QByteArray& bytes, bool utf8)
{
    try {
        qsizetype at = 0;
        TXmlScanner scanner(
            [&bytes, &at](char* into, size_t size) {
                const auto moved = std::min<qsizetype>({static_cast<qsizetype>(size), bytes.size() - at, 7});
                std::memcpy(into, bytes.constData() + at, static_cast<size_t>(moved));
                at += moved;
                return static_cast<size_t>(moved);
            },
            {}, utf8, 16);
        return Scanned(scanner);
    } catch (const Exception& error) {
        return "!" + error.Message().toStdString();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (IsBinaryDataPacket(bytes) && ReadInPieces(bytes) != ReadInPlace(bytes))
        std::abort();
    for (const bool utf8 : {true, false})
        if (!IsBinaryDataPacket(bytes) && ScannedWhole(bytes, utf8) != ScannedInWindows(bytes, utf8))
            std::abort();
    TPacketTable straight;
    const bool loadsStraight = LoadedStraight(bytes, straight);
    TPacketTable table;
    try {
        table = LoadDataPacket(bytes);
    } catch (const Exception&) {
        if (loadsStraight)
            std::abort();
        return 0;
    }
    SaveAndCheck(table, dfBinary);
    SaveAndCheck(table, dfXML);
    SaveAndCheck(table, dfXMLUTF8);
    TPacketTable stored;
    try {
        stored = TableToPacket(*TableFromPacket(std::move(table)));
    } catch (const Exception&) {
        if (loadsStraight)
            std::abort();
        return 0;
    }
    if (!loadsStraight || BinaryForm(stored) != BinaryForm(straight))
        std::abort();
    SaveAndCheck(stored, dfBinary);
    SaveAndCheck(stored, dfXMLUTF8);
    return 0;
}
