#pragma once
// The report foundation's registrations (streaming classes, scripting
// adapters, devices, forms), made once; the program's start-up and the test
// programs call it before they stream or look anything up by name.

void RegisterReportFoundationClasses();
