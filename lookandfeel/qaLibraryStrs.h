#pragma once
// The look-and-feel library's own texts, registered with the strings
// repository under the product "Orvandel" so a translator can replace them.

#include "lookandfeel/qeCore.h"

extern TqeResourceString sqaCantCreateRegistryKey;
extern TqeResourceString sqaCantOpenRegistryKey;
extern TqeResourceString sqaErrorStoreObject;
extern TqeResourceString sqaConverterCantCreateStyleRepository;
extern TqeResourceString sqaLockedStateText;

// Registers the product (once); UnregisterLibraryStrings takes it away.
void RegisterLibraryStrings();
void UnregisterLibraryStrings();
