#pragma once
// Texts counted in characters as the program's code page, Windows-1252,
// keeps them: as many as the bytes it writes for them. A letter typed with a
// combining accent is one, written composed; a character the page lacks is
// one "?" with its marks, variation selectors and joined characters (an
// emoji, a flag, a joined family); a variation selector after a character
// the page holds counts for nothing.

#include <QStringView>

// How many characters the text has.
qsizetype CharacterCount(QStringView text);
// The UTF-16 units of the text's first `characters` characters: a text cut
// there keeps no part of a character (no half of a pair, no accent without
// its letter).
qsizetype UnitsOfCharacters(QStringView text, qsizetype characters);
