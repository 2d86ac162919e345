#pragma once
// The library's own button glyphs (print, e-mail, searches, zooms, page
// navigation and layouts, outline, new, and the "PPNOBITMAP" fallback):
// 16 x 16 bitmaps registered as named resources, where the tool image list
// loads them by name.

#include <QStringList>

// Registers each glyph once (a name already registered keeps its bytes).
void RegisterToolGlyphs();
// The glyph names, the fallback last.
QStringList ToolGlyphNames();
