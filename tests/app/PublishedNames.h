// The table of names the program's classes answer to: each library's rows
// live in a unit of their own, as the libraries' headers cannot all meet in
// one unit (their enumerations share value names).

#pragma once

#include "platform/core/System.h"

#include <span>

enum TNameKind { Published, Adapter };

struct TNameRow {
    TClass (*Class)();
    const char* Name;
    TNameKind Kind;
};

std::span<const TNameRow> AppNameRows();
std::span<const TNameRow> ControlsNameRows();
std::span<const TNameRow> LookAndFeelNameRows();
std::span<const TNameRow> PlatformNameRows();
std::span<const TNameRow> ReportNameRows();
std::span<const TNameRow> ToolbarNameRows();
