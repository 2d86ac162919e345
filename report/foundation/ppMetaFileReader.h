#pragma once
// Reading enhanced metafiles as vector graphics: the reader walks a metafile
// record by record and replays each record as a call on an abstract
// graphics target, IppMetaGraphics (a canvas, a recorder of draw commands,
// the PDF writer's page content). Records the target cannot take are listed
// in the error log and skipped; the replay always runs to the end.

#include "platform/core/Classes.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfRecords.h"
#include "platform/rtl/StringList.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;
class TMetafile;

// The answer of an interface query for an interface the object lacks.
constexpr int32_t E_NOINTERFACE = int32_t(0x80004002);

// A base for objects that implement interfaces without reference counting:
// the owner frees the object, never its interface references.
class TppInterfacedObject : public TObject {
    VELMIRA_CLASS(TppInterfacedObject, TObject)

public:
    int32_t _AddRef() { return -1; }
    int32_t _Release() { return -1; }
    // 0 and the interface when the object implements it, E_NOINTERFACE
    // (and null) otherwise.
    template <class I> int32_t QueryInterface(I*& aObj)
    {
        aObj = dynamic_cast<I*>(this);
        return aObj ? 0 : E_NOINTERFACE;
    }
};

// The RGNDATAHEADER of a clip region record.
struct TppRegionDataHeader {
    uint32_t dwSize = 32;
    uint32_t iType = 1; // RDH_RECTANGLES
    uint32_t nCount = 0;
    uint32_t nRgnSize = 0;
    TRect rcBound;
};

// The graphics target of a replay. The order of the operations is the
// interface's layout: every implementation keeps it. Coordinates are the
// metafile's logical coordinates as recorded; mapping them onto the target
// is the implementation's business (InitializeView and the window and
// viewport operations).
class IppMetaGraphics {
public:
    virtual ~IppMetaGraphics() = default;

    virtual int32_t GetArcDirection() = 0;
    virtual TBrush* GetBrush() = 0;
    virtual TCopyMode GetCopyMode() = 0;
    virtual TFont* GetFont() = 0;
    virtual int32_t GetFontAngle() = 0;
    virtual uint32_t GetFontMapperFlags() = 0;
    virtual int32_t GetMapMode() = 0;
    virtual TPen* GetPen() = 0;
    virtual int32_t GetPolyFillMode() = 0;
    virtual int32_t GetStretchBltMode() = 0;
    virtual uint32_t GetTextAlignmentFlags() = 0;
    virtual TColor GetTextColor() = 0;
    virtual uint32_t GetTextFlags() = 0;

    virtual void SetArcDirection(int32_t aValue) = 0;
    virtual void SetBrush(TBrush* aValue) = 0;
    virtual void SetCopyMode(TCopyMode aValue) = 0;
    virtual void SetFont(TFont* aValue) = 0;
    virtual void SetFontAngle(int32_t aValue) = 0;
    virtual void SetFontMapperFlags(uint32_t aValue) = 0;
    virtual void SetMapMode(int32_t aValue) = 0;
    virtual void SetPen(TPen* aValue) = 0;
    virtual void SetPolyFillMode(int32_t aValue) = 0;
    virtual void SetTextAlignmentFlags(uint32_t aValue) = 0;
    virtual void SetTextFlags(uint32_t aValue) = 0;
    virtual void SetStretchBltMode(int32_t aValue) = 0;

    // aRegion in the picture's device units; null with RGN_COPY: no clip.
    virtual void ExtSelectClipRgn(const TRegion* aRegion, const TppRegionDataHeader& aHeader,
                                  const std::vector<TRect>& aRects, uint32_t aMode) = 0;
    virtual void IntersectClipRect(const TRect& aRect) = 0;
    virtual void ModifyWorldTransform(const TXForm& aXForm, uint32_t aMode) = 0;

    virtual void OffsetClipRegion(int32_t aX, int32_t aY) = 0;
    virtual void RestoreDC() = 0;
    virtual void SaveDC() = 0;
    virtual void SetBrushOrg(const TPoint& aPoint) = 0;
    virtual void SetBkMode(int32_t aMode) = 0;
    virtual void SetBkColor(TColor aColor) = 0;
    virtual void SetMetaRgn() = 0;
    virtual void SetPixelColor(const TPoint& aPoint, TColor aColor) = 0;
    virtual void InitializeView(const TRect& aBoundsRect, float aScaleX, float aScaleY) = 0;

    virtual void SelectClipPath(int32_t aMode) = 0;
    virtual void SetTextColor(TColor aValue) = 0;
    virtual void SetViewportExt(const TSize& aExtent) = 0;
    virtual void SetViewportOrg(const TPoint& aPoint) = 0;
    virtual void SetWindowExt(const TSize& aExtent) = 0;
    virtual void SetWindowOrg(const TPoint& aPoint) = 0;
    virtual void ScaleWindowExt(int32_t aXNum, int32_t aXDenom, int32_t aYNum, int32_t aYDenom) = 0;
    virtual void SetWorldTransform(const TXForm& aXForm) = 0;

    virtual void AngleArc(const TPoint& aCenterPoint, uint32_t aRadius, double aStartAngle, double aSweepAngle) = 0;
    virtual void Arc(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint) = 0;
    virtual void BeginPath() = 0;
    virtual void CloseFigure() = 0;
    virtual void Chord(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint) = 0;
    virtual void Draw(int32_t aX, int32_t aY, TBitmap* aBitmap) = 0;
    virtual void StretchDraw(const TRect& aRect, TBitmap* aBitmap) = 0;
    virtual void EndPath() = 0;
    virtual void Ellipse(const TRect& aRect) = 0;
    virtual void FillPath() = 0;
    virtual void StrokePath() = 0;
    virtual void FillRect(const TRect& aRect) = 0;

    virtual void FloodFill(const TPoint& aStartPoint, TColor aColor, uint32_t aMode) = 0;
    virtual void GradientFill(const TRect& aRect, TColor aStartColor, uint32_t aMode, TColor aEndColor) = 0;
    virtual void LineTo(int32_t aX, int32_t aY) = 0;
    virtual void MoveTo(int32_t aX, int32_t aY) = 0;
    virtual void PatBlt(const TRect& aRect, uint32_t aMode) = 0;
    virtual void Pie(const TRect& aRect, const TPoint& aStartPoint, const TPoint& aEndPoint) = 0;
    virtual void PolyBezier(const std::vector<TPoint>& aPoints) = 0;
    virtual void PolyBezierTo(const std::vector<TPoint>& aPoints) = 0;
    virtual void Polygon(const std::vector<TPoint>& aPoints) = 0;
    virtual void PolyLine(const std::vector<TPoint>& aPoints) = 0;
    virtual void PolyLineTo(const std::vector<TPoint>& aPoints) = 0;
    virtual void PolyPolygon(const std::vector<TPoint>& aPoints, const std::vector<int32_t>& aCounts) = 0;
    virtual void Rectangle(const TRect& aRect) = 0;
    virtual void RoundRect(const TRect& aRect, const TSize& aCornerSize) = 0;
    virtual void TextRect(const TRect& aRect, int32_t aX, int32_t aY, const std::vector<int32_t>& aAdvances,
                          const QString& aText) = 0;
};

VELMIRA_ENUM(TppGDIObjectType, uint8_t, gdiBrush, gdiFont, gdiPen)

// One object of a metafile's object table: a brush, a font or a pen. The
// platform keeps drawing objects as descriptions, so the object holds the
// description where the system held a device handle.
class TppMetaGDIObject : public TObject {
    VELMIRA_CLASS(TppMetaGDIObject, TObject)

public:
    explicit TppMetaGDIObject(const TBrushData& aBrush);
    explicit TppMetaGDIObject(const TFontData& aFont);
    explicit TppMetaGDIObject(const TPenData& aPen);
    ~TppMetaGDIObject() override;

    TBrush* GetBrush() const { return FBrush.get(); }
    TFont* GetFont() const { return FFont.get(); }
    int32_t GetFontAngle() const { return FFontAngle; }
    void SetFontAngle(int32_t aValue) { FFontAngle = aValue; }
    TppGDIObjectType GetGDIObjectType() const { return FGDIObjectType; }
    TPen* GetPen() const { return FPen.get(); }

private:
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TFont> FFont;
    int32_t FFontAngle = 0;
    TppGDIObjectType FGDIObjectType = gdiBrush;
    std::unique_ptr<TPen> FPen;
};

// Reading the values of records.
class TppEmrUtils {
public:
    static void InitializeBrushData(TBrush* aBrush, const TBrushData& aHBrush);
    static void InitializePenData(TPen* aPen, const TPenData& aHPen);
    // aCount 32-bit (or 16-bit) point pairs at the offset of the record.
    static std::vector<TPoint> InitializePointArray(const TEmfFields& aRecord, size_t aOffset, uint32_t aCount);
    static std::vector<TPoint> InitializePointArray16(const TEmfFields& aRecord, size_t aOffset, uint32_t aCount);
    // aCount 32-bit values at the offset of the record.
    static std::vector<int32_t> InitializeCountarray(const TEmfFields& aRecord, size_t aOffset, uint32_t aCount);
    static std::vector<int32_t> InitializeIntegerArray(const TEmfFields& aRecord, size_t aOffset, uint32_t aCount);
};

class TppMetaFileReader : public TObject {
    VELMIRA_CLASS(TppMetaFileReader, TObject)

public:
    TppMetaFileReader();
    ~TppMetaFileReader() override;

    // Replays the whole metafile into the target for the rectangle: the
    // header maps the picture frame onto it (a header with no frame or no
    // device size replays nothing and is logged as "EMR_HEADER"); every
    // other record is one or more calls on the target, or a line in the
    // error log (the record's name when it cannot be replayed, its number
    // when it is of no known kind). A record whose values do not fit it is
    // logged by name and skipped. EInvalidGraphic for bytes whose records do
    // not chain from the header to the end-of-file record: nothing is
    // replayed then.
    void Execute(IppMetaGraphics* aMetaGraphics, const TRect& aRect);
    // The records' names in order, each once with aUniqueCommandOnly.
    void BuildCommandLog(bool aUniqueCommandOnly = false);

    TStringList* GetCommandLog() const { return FCommandLog.get(); }
    TStringList* GetErrorLog() const { return FErrorLog.get(); }
    TMetafile* GetMetafile() const { return FMetafile; }
    void SetMetafile(TMetafile* aValue) { FMetafile = aValue; }

private:
    // False when the record could not be replayed.
    bool Dispatch(const TEmfRecord& aRecord);
    bool Header();
    bool CreateObject(uint32_t aIndex, std::unique_ptr<TppMetaGDIObject> aObject);
    bool DeleteObject(uint32_t aIndex);
    void SelectObject(uint32_t aIndex);
    bool Blit(uint32_t aType, const TEmfFields& f);
    bool StretchDIBits(const TEmfFields& f);
    void Text(const TEmfFields& f, bool aWide);
    void ClipRegion(const TEmfFields& f);
    bool Gradient(const TEmfFields& f);
    void ReplayAll(const std::vector<TEmfRecord>& aRecords);

    std::unique_ptr<TStringList> FCommandLog;
    int32_t FCount = 0;
    TEnhMetaHeader FEnhMetaHeader;
    std::unique_ptr<TStringList> FErrorLog;
    std::vector<std::unique_ptr<TppMetaGDIObject>> FGDIObjects;
    TMetafile* FMetafile = nullptr;
    IppMetaGraphics* FMetaGraphics = nullptr;
    TRect FRect;
    bool FUniqueCommandsOnly = false;
    // A header that maps the picture nowhere stops the replay.
    bool FStopped = false;
};
