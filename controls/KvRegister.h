#pragma once
// Registers the enhanced controls for component streaming and their kind
// glyphs as program resources. The program's start-up and the test programs
// call it once; it is safe to call again.

void RegisterControlsClasses();
