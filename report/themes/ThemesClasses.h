#pragma once
// Makes the toolbar themes known: "Office2003", "OfficeXP", "Office2007",
// "Whidbey", "Aluminum" and "Outlook2007" by name, and
// "Default" as the class the themed layer registers before it first picks a
// theme; registers the scheme menus for streaming and the themes' glyph
// strip as a resource. Called by the program's start-up and the test
// programs; a second call changes nothing.

void RegisterThemesClasses();
