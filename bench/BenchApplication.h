#pragma once
// The Qt application object benchmarks that draw text need (fonts come from
// Qt's font machinery), made once on the offscreen platform.

void EnsureBenchApplication();
