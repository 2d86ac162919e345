/*
 * Holds the four size limits and brings a size within them. The four setters share SetLimit, which
 * checks a value, stores it and reports it through OnChange; Assign takes over a whole set of
 * limits and reports once. Apply reads the limits and changes just the two variables it is given.
 */
#include "platform/ui/SizeConstraints.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>

VELMIRA_CLASS_INFO(TSizeConstraints, table)
{
    table.Property("MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
    table.Property("MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
    table.Property("MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight).Default(0);
    table.Property("MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

void TSizeConstraints::SetMinWidth(int32_t value)
{
    SetLimit(FMinWidth, value, "SetMinWidth");
}

void TSizeConstraints::SetMinHeight(int32_t value)
{
    SetLimit(FMinHeight, value, "SetMinHeight");
}

void TSizeConstraints::SetMaxWidth(int32_t value)
{
    SetLimit(FMaxWidth, value, "SetMaxWidth");
}

void TSizeConstraints::SetMaxHeight(int32_t value)
{
    SetLimit(FMaxHeight, value, "SetMaxHeight");
}

void TSizeConstraints::SetLimit(int32_t& limit, int32_t value, const char* name)
{
    // Tested before the store, so a refused value leaves the old limit standing and sends no
    // notice.
    if (value < 0)
        throw ERangeError(QStringLiteral("TSizeConstraints.%1: a size limit cannot be negative (%2)")
                              .arg(QLatin1String(name))
                              .arg(value));
    if (value == limit)
        return;
    limit = value;
    Changed();
}

void TSizeConstraints::Assign(TPersistent* source)
{
    const auto* other = dynamic_cast<const TSizeConstraints*>(source);
    if (!other) {
        inherited::Assign(source);
        return;
    }
    // Written straight to the fields: going through the setters could call OnChange up to four
    // times, with the limits half copied.
    FMinWidth = other->FMinWidth;
    FMinHeight = other->FMinHeight;
    FMaxWidth = other->FMaxWidth;
    FMaxHeight = other->FMaxHeight;
    Changed();
}

void TSizeConstraints::Apply(int32_t& width, int32_t& height) const
{
    // With a least width of 100 and a greatest of 80, a width of 50 becomes 100 here and 80 below.
    width = std::max(width, FMinWidth);
    height = std::max(height, FMinHeight);
    if (FMaxWidth > 0)
        width = std::min(width, FMaxWidth);
    if (FMaxHeight > 0)
        height = std::min(height, FMaxHeight);
}

void TSizeConstraints::Changed()
{
    if (OnChange)
        OnChange(this);
}
