#pragma once
// The code pages of RTF text: "\ansicpg" names the document's, a font's
// "\fcharset" may name another. Bytes are decoded through iconv, so every
// code page the C library knows is read; Windows-1252 has its own table.

#include <QByteArray>
#include <QString>

#include <cstdint>

// The code page of a font character set; ANSI and default fonts, and sets
// without a code page of their own, take the document's.
int32_t CodePageOfCharSet(uint8_t charSet, int32_t documentCodePage);
// Bytes that are not valid in the code page become U+FFFD; an unknown code
// page reads as Windows-1252.
QString DecodeCodePage(const QByteArray& bytes, int32_t codePage);
