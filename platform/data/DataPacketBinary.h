#pragma once
// The binary form of a data packet: a 24-byte header, the column descriptors
// (a nested table's descriptors and properties right after its column), the
// top table's properties, then the rows. Numbers are little-endian. The model
// and our coding of the kinds left open are described in DataPacket.h.

#include "platform/data/DataPacket.h"

#include <QByteArray>

// Whether the bytes begin with a binary packet's magic, 0xBDE01996 or the old
// 0xABCD; the version is checked by the reader.
bool IsBinaryDataPacket(const QByteArray& bytes);

// Raises EDBClient for a version above 3 and for a truncated or corrupt packet.
TPacketTable ReadBinaryDataPacket(const QByteArray& bytes);
void ReadBinaryDataPacket(const QByteArray& bytes, TPacketRowSink& sink);
// From the stream's position to its end, read once, a piece at a time: the
// whole packet never stands in memory.
void ReadBinaryDataPacket(TStream& stream, TPacketRowSink& sink);

// Raises EDBClient for a model this form cannot hold and EEncodingError for a
// single-byte text holding a character that Windows-1252 lacks.
QByteArray WriteBinaryDataPacket(const TPacketTable& table);
// The header's columns and properties with the source's rows.
QByteArray WriteBinaryDataPacket(const TPacketTable& header, TPacketRowSource& rows);
