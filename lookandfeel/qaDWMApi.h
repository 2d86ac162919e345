#pragma once
// Desktop composition, bound by name on systems of version 6 or later. No
// composition library exists here: the loader finds none, and composition
// is never on, so buffered painting is never used. A library given to the
// loader (tests give fakes) binds as the real one would.

#include "lookandfeel/qeUxTheme.h"

// The entry point IsDwmCompositionEnabled calls: its result code and the
// flag it fills.
using TDwmIsCompositionEnabled = std::function<int32_t(bool& enabled)>;

const std::vector<QString>& DwmEntryNames();
// Binds from the library (null: none, as here) when the platform's major
// version is 6 or later; answers DwmAvailable.
bool LoadDwmApi(const TqeLibraryExports* library);
void UnloadDwmApi();
bool IsDwmAvailable();
// False unless available and the call reports composition on; a failing
// call counts as off.
bool IsDwmCompositionEnabled();
