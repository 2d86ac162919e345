#pragma once
// Windows-1252, the single-byte code page of the texts the program exchanges
// with Windows tools. Decoding never fails: every byte has a character, the
// five bytes Windows leaves unassigned included, so any byte sequence survives a
// decode/encode round trip. Encoding refuses characters outside the code page
// instead of replacing them, so no text is ever lost silently.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

QString DecodeWin1252(const QByteArray& bytes);
// The same, added to the end of `into`, so a reader can decode a long text
// piece by piece into the string it becomes.
void AppendDecodedWin1252(QString& into, const QByteArray& bytes);

// Raises EEncodingError naming the first character that has no byte.
QByteArray EncodeWin1252(const QString& text);

// False when a character has no byte; `badIndex` then receives its 0-based
// position in `text` and `out` is left unchanged.
bool TryEncodeWin1252(const QString& text, QByteArray& out, qsizetype* badIndex = nullptr);
// The same, the bytes added to the end of `out`, so a writer can encode into
// the buffer it fills without a buffer per text.
bool AppendWin1252(QStringView text, QByteArray& out, qsizetype* badIndex = nullptr);

bool IsWin1252(const QString& text);
// The text with each character Windows-1252 lacks replaced by "?", the code
// page's substitute, as EncodeSingleByte replaces it.
QString SubstituteWin1252(const QString& text);
// Whether SubstituteWin1252 writes a "?" for a character of the text that
// the page lacks; a letter it only composes, or a variation selector it only
// leaves out, is no such character.
bool LacksWin1252Character(const QString& text);
// The character a refusal of a text names, where Windows-1252 lacks a unit
// of it: the first character the page writes as "?", whole as the reader
// sees it (an emoji with its selector), or, where it writes none (a selector
// it leaves out, an accent it composes), the one that holds the first unit
// without a byte. `Code` is a code point of it the reader sees, never a
// selector, joiner or accent: the first the page lacks (the keycap U+20E3
// of "1️⃣"), else its letter as the page would keep it composed; `Start` is
// -1 where the page has a byte for every unit.
struct TRefusedCharacter {
    qsizetype Start = -1;
    qsizetype Units = 0;
    char32_t Code = 0;
};
TRefusedCharacter RefusedWin1252Character(QStringView text);
// "U+" and the code point's hexadecimal digits, four at least, as a message
// names a character.
QString CodePointName(char32_t codePoint);
// The bytes of the text as the page keeps it, as a box the user types in
// keeps it: a letter typed with a combining accent composed, a variation
// selector left out (SubstituteWin1252 without a "?"). False, `out`
// unchanged, where the page lacks a character of it (LacksWin1252Character).
bool TryEncodeWin1252AsKept(QStringView text, QByteArray& out);
// A variation selector chooses a form of the character before it and shows
// nothing of its own.
bool IsVariationSelector(char32_t codePoint);
// The code point at `index`, a surrogate pair joined: the character a
// message names as the user sees it.
char32_t CodePointAt(const QString& text, qsizetype index);

// Windows' other single-byte code pages, those of the fonts' character sets:
// 874 (Thai) and 1250 to 1258. Text for a device that shows bytes through
// such a code page (a PDF font's encoding) is converted here; any other code
// page is taken as Windows-1252.
// The characters of the bytes; a byte the code page leaves unassigned reads
// as U+FFFD.
QString DecodeSingleByte(const QByteArray& bytes, int32_t codePage);
// The bytes of the text. A character the code page has no byte for becomes
// "?", as the system's conversion writes it: one "?" for what the reader sees
// as one character, its combining marks, variation selectors and joined
// characters with it ("✔️", an emoji's surrogate pair, a family of joined
// emoji); a letter with a combining accent that the page holds composed is
// written composed; a variation selector after a character the page holds
// only chooses how it is shown, and is left out ("®️" is "®"). `units`, when
// given, receives for each byte the number of UTF-16 units of the text it
// stands for (a writer that gives each byte the advance of its characters);
// none is negative, and they add up to the text's units.
QByteArray EncodeSingleByte(QStringView text, int32_t codePage, std::vector<qsizetype>* units = nullptr);
// The number of bytes EncodeSingleByte writes for the text: its characters as
// the page keeps them.
qsizetype SingleByteLength(QStringView text, int32_t codePage);
// The UTF-16 units of the text's longest start whose bytes on the page are
// `bytes` at most: a text cut there keeps no part of a character.
qsizetype SingleByteUnits(QStringView text, int32_t codePage, qsizetype bytes);

// Whether every UTF-16 unit of the text is below `bound`, a power of two
// (0x80: ASCII, 0x100: Latin-1); reads four units a step.
bool AllUnitsBelow(QStringView text, char16_t bound);
