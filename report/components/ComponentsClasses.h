#pragma once
// The special components library's one registration: what its units
// contribute at start-up (today the QR Code tables as named resources). The
// program's start-up and every test main call it; calling it again does
// nothing.

void RegisterComponentsClasses();
