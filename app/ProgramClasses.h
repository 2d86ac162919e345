#pragma once
// What the program's start-up makes known before its first form: every
// library's classes, renderers, devices and themes. A library reached only
// by name would otherwise be dropped by the linker with its registrations.

void RegisterProgramClasses();
