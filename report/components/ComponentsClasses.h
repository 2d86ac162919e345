#pragma once
// The special components library's one registration: what its units
// contribute at start-up: the QR Code tables as named resources, and the
// barcode components with their draw command, adapter and palette entries. The
// program's start-up and every test main call it; calling it again does
// nothing.

void RegisterComponentsClasses();
