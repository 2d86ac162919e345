#pragma once
// The XML form of a data packet: DATAPACKET with METADATA (FIELDS, PARAMS) and
// ROWDATA (one ROW per top-level row, nested rows as child elements). Numbers,
// dates and times are written the same in every locale. The model and our
// rules for what the form leaves open are described in DataPacket.h.
//
// Column names that cannot stand as XML attribute names are altered: space,
// "!", "#", "$", "%", "(", ")", "*" and "?" become "_"; a name that is still no
// valid XML name, that repeats an earlier column's altered name or is
// "RowState", and in the single-byte form any name outside plain ASCII,
// becomes "xF" followed by the column's position from 0. The real name then
// goes in the FIELD's fieldname attribute.
//
// Texts escape tab, line feed, carriage return, '"', '&', '\'', '<', '>' and
// '\\'. The single-byte form writes a character that Windows-1252 lacks as a
// decimal character reference. Control characters that XML cannot hold (below
// U+0020 other than tab, line feed and carriage return) and unpaired UTF-16
// surrogates raise EEncodingError.

#include "platform/data/DataPacket.h"

#include <QByteArray>

// Reads the single-byte form (a declaration without encoding) as
// Windows-1252 and a form that declares its encoding by that encoding.
// Raises EDBClient when the bytes are not well-formed XML whose first element
// is DATAPACKET, METADATA or ROWDATA, or when a value does not fit its field.
TPacketTable ReadXmlDataPacket(const QByteArray& bytes);
void ReadXmlDataPacket(const QByteArray& bytes, TPacketRowSink& sink);
// From the stream's position to its end, a window at a time when its first
// bytes tell the encoding (see XmlScanner), so a large file never stands
// whole in memory beside the table it fills.
void ReadXmlDataPacket(TStream& stream, TPacketRowSink& sink);

// The UTF-8 form, or the single-byte (Windows-1252) one.
QByteArray WriteXmlDataPacket(const TPacketTable& table, bool utf8);
// The header's columns and properties with the source's rows.
QByteArray WriteXmlDataPacket(const TPacketTable& header, TPacketRowSource& rows, bool utf8);
