#pragma once
// Start and end of the look-and-feel library: the program's start-up and the
// test programs call RegisterLookAndFeelClasses once, before any form
// resource that names the library's classes is read.

void RegisterLookAndFeelClasses();
