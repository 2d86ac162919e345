#pragma once
// The tests call the visual-styles library as the binding does: by the name
// of an entry point, typed as the binding types it.

#include "platform/ui/VisualStyles.h"

#include <any>

template <class F> const F& VisualStylesEntry(const char* name)
{
    return std::any_cast<const F&>(VisualStylesExports().at(QString::fromLatin1(name)));
}
