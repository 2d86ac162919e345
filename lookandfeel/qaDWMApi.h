#pragma once
// Desktop composition, bound by name on systems of version 6 or later: the
// platform's stand-in, on while an X compositing manager runs, unless the
// stand-ins are switched off. A library given to the loader (tests give
// fakes) binds as the platform's does.

#include "lookandfeel/qeUxTheme.h"

const std::vector<QString>& DwmEntryNames();
// Binds from the library (null: none) when the platform's major
// version is 6 or later; answers DwmAvailable.
bool LoadDwmApi(const TqeLibraryExports* library);
void UnloadDwmApi();
bool IsDwmAvailable();
// False unless available and the call reports composition on; a failing
// call counts as off.
bool IsDwmCompositionEnabled();
