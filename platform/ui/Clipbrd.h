#pragma once
// Pictures on the desktop's clipboard. A metafile goes as its EMF bytes
// (what Windows programs paste as an enhanced metafile) and, for programs
// that only take images, as a bitmap of its pixels.

class TMetafile;

void ClipboardSetMetafile(TMetafile& aMetafile);
