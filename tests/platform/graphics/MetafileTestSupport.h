#pragma once
// Metafiles for tests: pictures recorded on a metafile canvas, enhanced
// metafiles written record by record (for records our canvas never writes,
// and for broken ones), and a look at the records of a metafile.

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/rtl/Streams.h"

#include <QtEndian>

#include <bit>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// A picture of width x height display pixels drawn by draw.
inline std::unique_ptr<TMetafile> Record(int32_t width, int32_t height,
                                         const std::function<void(TCanvas&)>& draw)
{
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetSize(width, height);
    {
        TMetafileCanvas canvas(metafile.get());
        draw(canvas);
    }
    return metafile;
}

inline std::unique_ptr<TMetafile> LoadMetafile(const QByteArray& bytes)
{
    auto metafile = std::make_unique<TMetafile>();
    TBytesStream stream(bytes);
    metafile->LoadFromStream(stream);
    return metafile;
}

// An enhanced metafile of width x height pixels at 96 pixels per inch, its
// records given one by one; Bytes() adds the end-of-file record.
class TEmfBuilder {
public:
    explicit TEmfBuilder(int32_t width = 100, int32_t height = 100) : FWidth(width), FHeight(height) {}

    // A record of 32-bit values.
    TEmfBuilder& Add(uint32_t type, std::initializer_list<int32_t> values)
    {
        QByteArray body;
        for (int32_t v : values)
            Append(body, uint32_t(v));
        return Add(type, body);
    }
    TEmfBuilder& Add(uint32_t type, const QByteArray& body)
    {
        Append(FRecords, type);
        Append(FRecords, uint32_t(8 + body.size()));
        FRecords.append(body);
        ++FCount;
        return *this;
    }

    QByteArray Bytes() const
    {
        QByteArray records = FRecords;
        for (uint32_t v : {uint32_t(EMR_EOF), 20u, 0u, 16u, 20u})
            Append(records, v);
        QByteArray header;
        const auto mm = [](int32_t px) { return uint32_t(px * 2540 / 96); };
        for (uint32_t v : {uint32_t(EMR_HEADER),
                           108u,
                           0u,
                           0u,
                           uint32_t(FWidth - 1),
                           uint32_t(FHeight - 1),
                           0u,
                           0u,
                           mm(FWidth),
                           mm(FHeight),
                           ENHMETA_SIGNATURE,
                           0x10000u,
                           uint32_t(108 + records.size()),
                           FCount + 2,
                           16u /* handles, 16-bit, and a reserved word */,
                           0u,
                           0u,
                           0u,
                           1920u,
                           1080u,
                           508u,
                           286u,
                           0u,
                           0u,
                           0u,
                           508000u,
                           285750u})
            Append(header, v);
        return header + records;
    }

    static void Append(QByteArray& bytes, uint32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    static void Append16(QByteArray& bytes, uint16_t v)
    {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    }
    static QByteArray Values(std::initializer_list<int32_t> values)
    {
        QByteArray bytes;
        for (int32_t v : values)
            Append(bytes, uint32_t(v));
        return bytes;
    }
    static QByteArray Floats(std::initializer_list<float> values)
    {
        QByteArray bytes;
        for (float v : values)
            Append(bytes, std::bit_cast<uint32_t>(v));
        return bytes;
    }

private:
    int32_t FWidth;
    int32_t FHeight;
    QByteArray FRecords;
    uint32_t FCount = 0;
};

// A placeable Windows metafile whose box is width x height units at inch
// units per inch, its records of 16-bit words given one by one; Bytes()
// adds the end-of-file record.
class TWmfBuilder {
public:
    TWmfBuilder(int16_t width, int16_t height, uint16_t inch) : FWidth(width), FHeight(height), FInch(inch) {}

    TWmfBuilder& Add(uint16_t function, std::initializer_list<int32_t> words)
    {
        QByteArray body;
        for (int32_t w : words)
            TEmfBuilder::Append16(body, uint16_t(w));
        return Add(function, body);
    }
    TWmfBuilder& Add(uint16_t function, const QByteArray& body)
    {
        TEmfBuilder::Append(FRecords, uint32_t(3 + (body.size() + 1) / 2));
        TEmfBuilder::Append16(FRecords, function);
        FRecords.append(body);
        if (body.size() % 2)
            FRecords.append('\0');
        return *this;
    }

    QByteArray Bytes() const
    {
        QByteArray bytes;
        TEmfBuilder::Append(bytes, PLACEABLE_WMF_KEY);
        for (uint16_t w : {uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(FWidth), uint16_t(FHeight), FInch,
                           uint16_t(0), uint16_t(0), uint16_t(0)})
            TEmfBuilder::Append16(bytes, w);
        QByteArray records = FRecords;
        TEmfBuilder::Append(records, 3);
        TEmfBuilder::Append16(records, 0);
        for (uint16_t w : {uint16_t(1), uint16_t(9), uint16_t(0x300)})
            TEmfBuilder::Append16(bytes, w);
        TEmfBuilder::Append(bytes, uint32_t(9 + records.size() / 2));
        TEmfBuilder::Append16(bytes, 8); // objects
        TEmfBuilder::Append(bytes, 64);  // largest record
        TEmfBuilder::Append16(bytes, 0);
        return bytes + records;
    }

private:
    int16_t FWidth;
    int16_t FHeight;
    uint16_t FInch;
    QByteArray FRecords;
};

// The record types of a metafile, in order.
inline std::vector<uint32_t> RecordTypes(const TMetafile& metafile)
{
    std::vector<uint32_t> types;
    for (const TEmfRecord& record : EnhMetaFileRecords(metafile.GetData()))
        types.push_back(record.Type);
    return types;
}

// The 32-bit value at offset of a record.
inline uint32_t Field(const TEmfRecord& record, size_t offset)
{
    return qFromLittleEndian<uint32_t>(record.Data + offset);
}
