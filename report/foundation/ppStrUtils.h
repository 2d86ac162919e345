#pragma once
// Small text routines of the reporting library. Positions given back count
// from 1, as the system's texts do; the offsets taken count from 0.

#include <QString>

#include <cstdint>

class TppStrUtils {
public:
    TppStrUtils() = delete;

    // The position (from 1) of the last occurrence of the substring; with
    // aIndex 0 the whole text is searched, otherwise only occurrences that
    // end at or before the character at offset aIndex. 0 when there is none.
    static int32_t PosBack(const QString& aSubString, const QString& aString, int32_t aIndex = 0);
    // The characters up to offset aBeginIndex (inclusive), the substring,
    // then the characters from offset aEndIndex on.
    static QString ReplaceSubstring(const QString& aSubString, const QString& aString, int32_t aBeginIndex,
                                    int32_t aEndIndex);
    // The first aCount characters.
    static QString LeftString(const QString& aText, int32_t aCount);
};
