#pragma once
// The print preview's one registration: the screen devices under "Screen",
// the viewer and scroll box for streaming, the print preview window, the
// print, cancel and no-data dialogs in the form registry, and the preview
// class with its zoom cursors. Called by the program's start-up and the
// test programs; a second call changes nothing.

void RegisterPreviewClasses();
