#include "platform/rtl/Characters.h"

#include "platform/rtl/CodePage.h"

namespace {

// The code page the program's texts are kept in.
constexpr int32_t CharactersKeptPage = 1252;

}  // namespace

qsizetype UnitsOfCharacters(QStringView text, qsizetype characters)
{
    return SingleByteUnits(text, CharactersKeptPage, characters);
}

qsizetype CharacterCount(QStringView text) { return SingleByteLength(text, CharactersKeptPage); }
