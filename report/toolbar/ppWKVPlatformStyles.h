#pragma once
// The platform's visual-styles library as the toolbar framework's painters
// call it: the loader the program gives SetVisualStylesLoader, so that the
// theme that follows the platform's visual styles draws through the
// desktop's style.

#include "report/toolbar/ppWKVUtils.h"

#include <memory>

// The platform's library, or null when it is switched off.
std::shared_ptr<IppWKVVisualStyles> LoadPlatformVisualStyles();
