#pragma once
// Between the client dataset's storage and the data-packet model: a table
// tree with its change logs becomes a packet (every stored row, numbered) and
// a packet becomes a new table tree. Outside input is checked: a packet the
// storage cannot hold raises EDBClient and builds nothing.
//
// Every kind of column loads. Structures, arrays and offset timestamps are
// stored as their text (IsPacketValueType); they, and decimals or SQL
// timestamps whose digits, scale or parts the stored value cannot give back,
// keep their packet value beside the row (TPacketHeldValue), which is
// written back while the stored value is unchanged: a packet loaded and saved
// holds the same values, in either form.

#include "platform/data/ClientTable.h"
#include "platform/data/DataPacket.h"

#include <memory>

TPacketTable TableToPacket(const TClientTable& table);
// The table written as a packet of the form, each row converted only as it
// is written: no copy of the whole table stands beside it.
QByteArray SaveTable(const TClientTable& table, TDataPacketFormat format);
// The packet is consumed: its values move into the storage as they are read.
std::unique_ptr<TClientTable> TableFromPacket(TPacketTable packet);
// Reads a packet of either form from the stream's position to its end
// straight into new storage: each row is stored as the reader hands it on,
// so no whole packet model stands beside the table.
// With ptlWithinWidth a string value longer than its column's declared
// WIDTH (or, where it declares none, the width ownWidths gives it) raises
// EPacketTextTooLong before it is copied.
std::unique_ptr<TClientTable> LoadTable(TStream& stream, TPacketTextLength textLength = ptlAny,
                                        const TPacketOwnWidths& ownWidths = {});
