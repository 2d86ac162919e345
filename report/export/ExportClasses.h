#pragma once
// The export library's one registration: the spreadsheet renderers by
// draw-command class. The program's start-up and the test programs call it.

void RegisterExportClasses();
