#pragma once
// Texts counted in characters as a person counts them and as the
// single-byte code page keeps them: a surrogate pair (an emoji) is one
// character, as it becomes one "?" there; a lone surrogate is one too.

#include <QStringView>

// How many characters the text has.
qsizetype CharacterCount(QStringView text);
// The UTF-16 units of the text's first `characters` characters: a text cut
// there keeps no half of a pair.
qsizetype UnitsOfCharacters(QStringView text, qsizetype characters);
