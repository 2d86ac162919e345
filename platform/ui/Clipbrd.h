#pragma once
// Pictures on the desktop's clipboard. A metafile goes as its EMF bytes
// (what Windows programs paste as an enhanced metafile) and, for programs
// that only take images, as a bitmap of its pixels.

class TBitmap;
class TMetafile;

void ClipboardSetMetafile(TMetafile& aMetafile);
// A bitmap goes as an image (PNG with its alpha, BMP and the other image
// types the desktop asks for).
void ClipboardSetBitmap(TBitmap& bitmap);
// The clipboard's image in a 32-bit bitmap, alpha premultiplied; false, the
// bitmap untouched, when the clipboard holds none.
bool ClipboardGetBitmap(TBitmap& bitmap);
