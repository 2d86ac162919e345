#pragma once
// TMetafile: a picture held as the bytes of an enhanced metafile (EMF), the
// record format of Windows drawing calls. Pictures are made by recording
// canvas calls on a metafile canvas (MetafileCanvas.h) and drawn by replaying
// the records onto any canvas (MetafilePlayer.h), scaled into a rectangle.
//
// Files: enhanced metafiles are read and written as they stand. A placeable
// Windows metafile (the 16-bit format with the 22-byte header that carries
// its bounding box and units per inch) is converted on load: its records are
// played onto a metafile canvas, so from then on it is an enhanced metafile
// like any other (Enhanced reads false to tell where it came from) and it is
// saved as one.
//
// Sizes: the picture frame of the header, in hundredths of a millimetre, is
// MMWidth x MMHeight; Width x Height is the same frame in pixels of the
// reference device the picture was recorded for (the header's device size
// over its physical size). A metafile without records has the size last set:
// a size set in pixels becomes the frame of the next recording in pixels of
// that recording's reference device; a size set in hundredths of a
// millimetre is taken as it stands.

#include "platform/graphics/Graphics.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Record types of enhanced metafiles.
constexpr uint32_t EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4,
                   EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8,
                   EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11,
                   EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13, EMR_EOF = 14, EMR_SETPIXELV = 15,
                   EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19,
                   EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
                   EMR_SETCOLORADJUSTMENT = 23, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25,
                   EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27, EMR_SETMETARGN = 28, EMR_EXCLUDECLIPRECT = 29,
                   EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32,
                   EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
                   EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
                   EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42,
                   EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
                   EMR_SELECTPALETTE = 48, EMR_CREATEPALETTE = 49, EMR_SETPALETTEENTRIES = 50,
                   EMR_RESIZEPALETTE = 51, EMR_REALIZEPALETTE = 52, EMR_EXTFLOODFILL = 53, EMR_LINETO = 54,
                   EMR_ARCTO = 55, EMR_POLYDRAW = 56, EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58,
                   EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
                   EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_FLATTENPATH = 65, EMR_WIDENPATH = 66,
                   EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_GDICOMMENT = 70, EMR_FILLRGN = 71,
                   EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75,
                   EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_MASKBLT = 78, EMR_PLGBLT = 79,
                   EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
                   EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86,
                   EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89,
                   EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_POLYDRAW16 = 92,
                   EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95,
                   EMR_POLYTEXTOUTA = 96, EMR_POLYTEXTOUTW = 97, EMR_SETICMMODE = 98,
                   EMR_CREATECOLORSPACE = 99, EMR_SETCOLORSPACE = 100, EMR_DELETECOLORSPACE = 101,
                   EMR_SMALLTEXTOUT = 108, EMR_SETICMPROFILEW = 113, EMR_ALPHABLEND = 114, EMR_SETLAYOUT = 115,
                   EMR_TRANSPARENTBLT = 116, EMR_TRANSPARENTDIB = 117, EMR_GRADIENTFILL = 118,
                   EMR_SETLINKEDUFIS = 119, EMR_SETTEXTJUSTIFICATION = 120,
                   EMR_CREATECOLORSPACEW = 122;

// " EMF" at byte 40 of the header record.
constexpr uint32_t ENHMETA_SIGNATURE = 0x464D4520;
// The first four bytes of a placeable Windows metafile.
constexpr uint32_t PLACEABLE_WMF_KEY = 0x9AC6CDD7;
// Object indexes with this bit name stock objects.
constexpr uint32_t ENHMETA_STOCK_OBJECT = 0x80000000;
constexpr uint32_t WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
                   NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10,
                   ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14,
                   DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17, DC_BRUSH = 18,
                   DC_PEN = 19;

// Whether the first bytes are those of an enhanced or a placeable Windows
// metafile (the picture registry's content test).
bool IsMetafileContent(const QByteArray& head);

class TMetafile : public TGraphic {
    VELMIRA_CLASS(TMetafile, TGraphic)

public:
    TMetafile();
    ~TMetafile() override;

    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    // In pixels of the reference device; EInvalidGraphicOperation for a
    // negative size.
    void SetSize(int32_t width, int32_t height) override;
    bool GetEmpty() const override { return FContent.Data.isEmpty(); }

    int32_t GetMMWidth() const { return FContent.MMWidth; }
    void SetMMWidth(int32_t value);
    int32_t GetMMHeight() const { return FContent.MMHeight; }
    void SetMMHeight(int32_t value);
    // False for a picture read from a Windows metafile; it is written as an
    // enhanced metafile all the same.
    bool GetEnhanced() const { return FContent.Enhanced; }
    void SetEnhanced(bool value);
    // Units per inch of the placeable metafile it was read from; 0 otherwise.
    uint16_t GetInch() const { return FContent.Inch; }
    void SetInch(uint16_t value);
    // The two parts of the header's description: the program that made the
    // picture and the picture's title.
    QString GetCreatedBy() const;
    QString GetDescription() const;

    // The enhanced metafile's bytes, header first (empty for an empty picture).
    const QByteArray& GetData() const { return FContent.Data; }
    // Forgets the records; the size stays.
    void Clear();

    // EInvalidGraphic for bytes that are no metafile, or whose records do
    // not chain from the header to the end-of-file record.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // The picture as a placeable Windows metafile (WmfWriter.h).
    void SaveToWmfStream(TStream& stream) const;
    // Replays the records so that the picture frame fills the rectangle.
    void Draw(TCanvas& canvas, const TRect& rect) override;
    // From another metafile (a copy of its records and properties) or null
    // (empty).
    void Assign(TPersistent* source) override;

private:
    friend class TMetafileCanvas;
    // The frame a recording on a device of that resolution takes: the size
    // set, or none (0 x 0) when nothing was set.
    TSize RecordingFrame(double pixelsPerInchX, double pixelsPerInchY) const;
    void TakeData(QByteArray data, bool enhanced, uint16_t inch);
    void WriteFrame();

    struct TContent {
        QByteArray Data;
        int32_t MMWidth = 0;
        int32_t MMHeight = 0;
        // The reference device's pixels per millimetre (the display's while
        // nothing was recorded).
        double PixelsPerMMX = 96 / 25.4;
        double PixelsPerMMY = 96 / 25.4;
        // The size was set in pixels, and nothing recorded since.
        bool SizeInPixels = false;
        int32_t Width = 0;
        int32_t Height = 0;
        bool Enhanced = true;
        uint16_t Inch = 0;
    };
    TContent FContent;
};
