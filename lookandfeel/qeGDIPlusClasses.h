#pragma once
// The GDI+ canvas and image classes. Without GDI+ (always, here) they are
// not registered with the streaming or the picture formats, and creating
// one raises EqeGdipException: form resources of this program hold no such
// picture. The format mapping and the encoder choice work without GDI+.

#include "lookandfeel/qeGDIPlusAPI.h"

VELMIRA_ENUM(TqeImageDataFormat, uint8_t, qeImageUnknown, qeImageBitmap, qeImageJpeg, qeImagePng, qeImageTiff,
             qeImageGif)

// The raw-format identifiers GDI+ gives its images.
QUuid GPRawFormatMemoryBmp();
QUuid GPRawFormatBmp();
QUuid GPRawFormatEmf();
QUuid GPRawFormatWmf();
QUuid GPRawFormatJpeg();
QUuid GPRawFormatPng();
QUuid GPRawFormatGif();
QUuid GPRawFormatTiff();
QUuid GPRawFormatIcon();

// BMP, memory bitmap, EMF, WMF and icon are bitmaps; JPEG, PNG, TIFF and GIF
// their own; anything else unknown.
TqeImageDataFormat GPImageFormatFromRawFormat(const QUuid& formatID);
// The encoder class of a format (empty until GDI+ initialised the encoders);
// EqeException "qeGetImageEncoder fails" for qeImageUnknown.
QUuid qeGetImageEncoder(TqeImageDataFormat format);

class TqeGPCanvas : public TqeGPBase {
    VELMIRA_CLASS(TqeGPCanvas, TqeGPBase)
};

class TqeGPGraphics : public TqeGPCanvas {
    VELMIRA_CLASS(TqeGPGraphics, TqeGPCanvas)
};

class TqeGPCustomPaintCanvas : public TqeGPGraphics {
    VELMIRA_CLASS(TqeGPCustomPaintCanvas, TqeGPGraphics)
};

class TqeGPPaintCanvas : public TqeGPCustomPaintCanvas {
    VELMIRA_CLASS(TqeGPPaintCanvas, TqeGPCustomPaintCanvas)
};

class TqeGPAlphaBlendAttributes : public TqeGPBase {
    VELMIRA_CLASS(TqeGPAlphaBlendAttributes, TqeGPBase)
};

// Registers the GDI+ picture classes when GDI+ is available (never here).
void InitializeGDIPlusClasses();
