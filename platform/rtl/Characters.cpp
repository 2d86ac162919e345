#include "platform/rtl/Characters.h"

namespace {

// The units of the character at `index`: two for a surrogate pair.
qsizetype CharacterUnits(QStringView text, qsizetype index)
{
    return text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate() ? 2 : 1;
}

}  // namespace

qsizetype UnitsOfCharacters(QStringView text, qsizetype characters)
{
    qsizetype units = 0;
    for (qsizetype counted = 0; counted < characters && units < text.size(); ++counted)
        units += CharacterUnits(text, units);
    return units;
}

qsizetype CharacterCount(QStringView text)
{
    qsizetype characters = 0;
    for (qsizetype units = 0; units < text.size(); ++characters)
        units += CharacterUnits(text, units);
    return characters;
}
