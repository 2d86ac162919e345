#pragma once
// Makes the toolbar themes known: "Office2003" and "OfficeXP" by name, and
// "Default" as the class the themed layer registers before it first picks a
// theme; registers the scheme menu for streaming and the themes' glyph
// strip as a resource. Called by the program's start-up and the test
// programs; a second call changes nothing.

void RegisterThemesClasses();
