#include "report/foundation/ppStrUtils.h"

#include <algorithm>

int32_t TppStrUtils::PosBack(const QString& aSubString, const QString& aString, int32_t aIndex)
{
    if (aSubString.isEmpty() || aIndex < 0)
        return 0;
    // The last offset at which an occurrence may start; an index beyond the
    // text limits nothing (QString finds nothing when asked to start there).
    const qsizetype last = aString.size() - aSubString.size();
    const qsizetype from = aIndex == 0 ? last : std::min(qsizetype(aIndex) + 1 - aSubString.size(), last);
    if (from < 0)
        return 0;
    return static_cast<int32_t>(aString.lastIndexOf(aSubString, from) + 1);
}

QString TppStrUtils::ReplaceSubstring(const QString& aSubString, const QString& aString, int32_t aBeginIndex,
                                      int32_t aEndIndex)
{
    const qsizetype head = std::clamp<qsizetype>(qsizetype(aBeginIndex) + 1, 0, aString.size());
    return aString.left(head) + aSubString + aString.mid(std::clamp<qsizetype>(aEndIndex, 0, aString.size()));
}

QString TppStrUtils::LeftString(const QString& aText, int32_t aCount)
{
    return aText.left(std::max(aCount, 0));
}
