#pragma once
// Makes the preview library's forms known: the print, cancel and no-data
// dialogs take their places in the form registry. Called by the program's
// start-up and the test programs; a second call changes nothing.

void RegisterPreviewClasses();
