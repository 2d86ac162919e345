#pragma once
// Makes the toolbar framework's classes known by name (component streams
// create items, popup menus, docks and toolbars through the registry).
// Called once by the program's start-up and by the test programs.

void RegisterToolbarClasses();
