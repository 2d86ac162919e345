#pragma once
// The strings of a string list, for comparing lists in one expectation.

#include "platform/rtl/StringList.h"

#include <QStringList>

inline QStringList Items(const TStringList& aList)
{
    QStringList items;
    for (int i = 0; i < aList.GetCount(); ++i)
        items << aList[i];
    return items;
}
