#pragma once
// The look-and-feel library's drawing ground: the canvas wrapper every
// painter draws through, regions, bitmaps with an update lock and the
// compressed "QKBM" data form, 32-bit alpha bitmaps with their pixel
// transformations, the image list that keeps every glyph losslessly beside
// the platform's list, and the shared graphics routines (alpha blending,
// Lanczos resampling, glyph drawing with modes, text flags, colour mixing).

#include "lookandfeel/qaGeometry.h"
#include "lookandfeel/qeCore.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImgList.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

class TqaBitmap;
class TqaBitmap32;
class TqaAlphaBitmap;
class TqaImageList;

VELMIRA_ENUM(TqaRotationAngle, uint8_t, ra0, raPlus90, raMinus90, ra180)
VELMIRA_ENUM(TqaAlignmentVert, uint8_t, vaTop, vaBottom, vaCenter)
VELMIRA_ENUM(TqaGlyphDrawMode, uint8_t, gdmNormal, gdmDisabled, gdmFaded, gdmGrayScale, gdmDingy, gdmShadowed)
VELMIRA_ENUM(TqaBitmapTransformationMode, uint8_t, btmDingy, btmDirty, btmGrayScale, btmSetOpaque, btmMakeMask,
             btmFade, btmDisable, btmCorrectBlend, btmHatch, btmClear, btmResetAlpha)
VELMIRA_ENUM(TqaRegionOperation, uint8_t, roSet, roAdd, roSubtract, roIntersect)
VELMIRA_ENUM(TqaBorder, uint8_t, bLeft, bTop, bRight, bBottom)
using TqaBorders = TSet<TqaBorder, 8>;
inline const TqaBorders qaAllBorders{bLeft, bTop, bRight, bBottom};

// The library's text flags.
constexpr uint16_t qaAlignLeft = 0x0001, qaAlignRight = 0x0002, qaAlignHCenter = 0x0004, qaAlignTop = 0x0008,
                   qaAlignBottom = 0x0010, qaAlignVCenter = 0x0020, qaSingleLine = 0x0040, qaDontClip = 0x0080,
                   qaExpandTabs = 0x0100, qaShowPrefix = 0x0200, qaWordBreak = 0x0400, qaShowEndEllipsis = 0x0800,
                   qaCalcRect = 0x1000, qaShowPathEllipsis = 0x2000, qaDontBreakChars = 0x4000,
                   qaNoFullWidthCharBreak = 0x8000;

// Raster operations of the bitmap transfers below.
constexpr uint32_t qaRopMaskShadow = 0x00200F09; // destination AND pattern AND NOT source
constexpr uint32_t qaRopFilter = 0x00220326;     // destination AND NOT source
constexpr uint32_t qaRopInvertMask = 0x005A0049; // pattern XOR destination
constexpr uint32_t qaRopShade = 0x00E20746;      // destination XOR (pattern AND (source XOR destination))

// ------------------------------------------------------------ the QKBM stream

// The compressed data form of a bitmap: a 10-byte header (payload size,
// "QKBM", version) and block-wise runs over the plain form. Decoding never
// reads outside the bytes given and stops at this many output bytes.
constexpr int64_t QkbmMaxDecodedSize = int64_t(1) << 26;
constexpr uint32_t QkbmMagic = 0x4D424B51; // "QKBM" read as a little-endian word
// The whole stream (header and payload, version 2) for plain data compressed
// in blocks of blockSize bytes (1 or more).
QByteArray QkbmCompress(const QByteArray& plain, int blockSize);
// The plain data of a whole stream; a version other than 1 or 2 gives none.
// EInvalidGraphic for bytes that are no QKBM stream, block size 0, a shift
// past the payload or output beyond QkbmMaxDecodedSize. A payload cut short
// decodes as far as its bytes go.
QByteArray QkbmDecompress(const QByteArray& stream);

// ------------------------------------------------------------ regions

class TqaRegion : public TObject {
    VELMIRA_CLASS(TqaRegion, TObject)

public:
    // Empty.
    TqaRegion() = default;
    explicit TqaRegion(TRegion handle) : FHandle(std::move(handle)) {}
    explicit TqaRegion(const TRect& bounds) : FHandle(bounds) {}
    TqaRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) : FHandle(Rect(left, top, right, bottom)) {}
    // A rounded rectangle from (left + 1, top + 1) to (right, bottom).
    static std::unique_ptr<TqaRegion> CreateRoundCorners(const TRect& bounds, int32_t widthEllipse,
                                                         int32_t heightEllipse);

    const TRegion& GetHandle() const { return FHandle; }
    void SetHandle(TRegion value) { FHandle = std::move(value); }
    // (0, 0, 0, 0) when empty.
    TRect GetBoundsRect() const;
    bool GetIsEmpty() const { return FHandle.IsEmpty(); }

    void Combine(const TqaRegion& region, TqaRegionOperation operation);
    void Combine(std::unique_ptr<TqaRegion> region, TqaRegionOperation operation) { Combine(*region, operation); }
    bool IsEqual(const TqaRegion* region) const;
    bool IsEqual(const TRegion& region) const { return FHandle == region; }
    void Offset(int32_t dx, int32_t dy) { FHandle.Offset(dx, dy); }
    void Offset(const TPoint& p) { Offset(p.X, p.Y); }
    bool PtInRegion(int32_t x, int32_t y) const { return FHandle.Contains(x, y); }
    bool RectInRegion(const TRect& r) const { return FHandle.Intersects(r); }

private:
    TRegion FHandle;
};

// ------------------------------------------------------------ canvas

struct TqaViewParams {
    TBitmap* Bitmap = nullptr;
    TColor Color = clNone;
    TFont* Font = nullptr;
    TColor TextColor = clNone;
};

// A thin wrapper over a platform canvas (not owned) with colour-keyed fills,
// per-side frames, clip-region arithmetic with a save stack, device-state and
// drawing-object stacks, the library's text drawing and glyph and bitmap
// operations.
class TqaCanvas : public TObject {
    VELMIRA_CLASS(TqaCanvas, TObject)

public:
    explicit TqaCanvas(TCanvas* canvas);
    ~TqaCanvas() override;

    TCanvas* GetCanvas() const { return FCanvas; }
    void SetCanvas(TCanvas* value) { FCanvas = value; }
    // The device context: this platform's canvas itself.
    TCanvas* GetHandle() const { return FCanvas; }
    TBrush* GetBrush() const { return FCanvas->GetBrush(); }
    TFont* GetFont() const { return FCanvas->GetFont(); }
    TPen* GetPen() const { return FCanvas->GetPen(); }
    TCopyMode GetCopyMode() const { return FCanvas->GetCopyMode(); }
    void SetCopyMode(TCopyMode value) { FCanvas->SetCopyMode(value); }
    // Viewport origin minus window origin.
    TPoint GetDCOrigin() const;
    TPoint GetViewportOrg() const { return FCanvas->GetViewportOrg(); }
    void SetViewportOrg(const TPoint& p) { FCanvas->SetViewportOrg(p); }
    TPoint GetWindowOrg() const { return FCanvas->GetWindowOrg(); }
    void SetWindowOrg(const TPoint& p) { FCanvas->SetWindowOrg(p); }

    // clNone draws nothing; clDefault keeps the brush colour.
    void FillRect(const TRect& r, TColor color);
    // Tiles the bitmap over r from the canvas origin (a plain brush fill
    // without one); then takes r out of the clip region when asked.
    void FillRect(const TRect& r, TBitmap* bitmap, bool excludeRect);
    void FillRect(TRect r, const TqaViewParams& params, const TqaBorders& borders, TColor borderColor,
                  int32_t lineWidth, bool excludeRect);
    // Strips lineWidth thick (never wider than r) on the sides given, in the
    // order left, right, top, bottom.
    void FrameRect(const TRect& r, TColor color, int32_t lineWidth = 1, const TqaBorders& borders = qaAllBorders,
                   bool excludeFrame = false);
    void ExcludeFrameRect(const TRect& r, int32_t lineWidth = 1, const TqaBorders& borders = qaAllBorders);
    void DrawComplexFrame(const TRect& r, TColor leftTopColor, TColor rightBottomColor,
                          const TqaBorders& borders = qaAllBorders, int32_t borderWidth = 1);
    void DrawEdge(const TRect& r, bool sunken, bool outer, const TqaBorders& borders = qaAllBorders);
    void DrawFocusRect(const TRect& r);
    void DrawFocusRectEx(const TRect& r, const TqaBorders& borders, bool exclude = false);
    void DrawDesignSelection(TRect r, int32_t width);
    void InvertRect(const TRect& r);
    void InvertFrame(const TRect& r, int32_t borderSize);
    void FillRegion(const TqaRegion& region, TColor color);
    void FrameRegion(const TqaRegion& region, TColor color, int32_t borderWidth = 1, int32_t borderHeight = 1);
    void DrawRegion(const TqaRegion& region, TColor contentColor, TColor borderColor, int32_t borderWidth = 1,
                    int32_t borderHeight = 1);

    void Draw(int32_t x, int32_t y, TGraphic* graphic) { FCanvas->Draw(x, y, graphic); }
    void CopyRect(const TRect& dest, TCanvas& canvas, const TRect& source) { FCanvas->CopyRect(dest, canvas, source); }
    void LineTo(int32_t x, int32_t y) { FCanvas->LineTo(x, y); }
    void MoveTo(int32_t x, int32_t y) { FCanvas->MoveTo(x, y); }
    void Polygon(const std::vector<TPoint>& points) { FCanvas->Polygon(points); }
    void Polyline(const std::vector<TPoint>& points) { FCanvas->Polyline(points); }
    void Rectangle(const TRect& r) { FCanvas->Rectangle(r); }
    void SetPixel(int32_t x, int32_t y, TColor value) { FCanvas->SetPixel(x, y, value); }
    void Pie(const TRect& r, const TPoint& radial1, const TPoint& radial2);

    void SaveDC();
    void RestoreDC();
    void SaveClipRegion();
    void RestoreClipRegion();
    void SaveState();
    void RestoreState();
    int32_t SavedDCCount() const { return static_cast<int32_t>(FSavedDCs.size()); }
    void GetParams(TqaViewParams& params) const;
    void SetParams(const TqaViewParams& params);
    void SetBrushColor(TColor value) { FCanvas->GetBrush()->SetColor(value); }

    void BeginPath() { FCanvas->BeginPath(); }
    void EndPath() { FCanvas->EndPath(); }
    void WidenPath() { FCanvas->WidenPath(); }
    std::unique_ptr<TqaRegion> PathToRegion(bool considerOrigin = true);

    void ExcludeClipRect(const TRect& r) { FCanvas->ExcludeClipRect(r); }
    void IntersectClipRect(const TRect& r) { FCanvas->IntersectClipRect(r); }
    // The clip region, or 0, 0, 30000, 30000 without one; moved by minus
    // DCOrigin when considerOrigin.
    std::unique_ptr<TqaRegion> GetClipRegion(bool considerOrigin = true) const;
    void SetClipRegion(const TqaRegion& region, TqaRegionOperation operation, bool considerOrigin = true);
    bool RectVisible(const TRect& r) const { return FCanvas->RectVisible(r); }
    bool RectFullyVisible(const TRect& r) const;

    // --- text and image operations
    void DrawGlyph(int32_t x, int32_t y, TBitmap* glyph, bool enabled = true, TColor backgroundColor = clNone);
    void DrawImage(TCustomImageList* images, int32_t x, int32_t y, int32_t index, bool enabled = true);
    // Angles in degrees, counter-clockwise from the positive x axis.
    void Pie(const TRect& r, int32_t startAngle, int32_t sweepAngle);
    static void FlipHorizontally(TBitmap* bitmap);
    static void RotateBitmap(TBitmap* bitmap, TqaRotationAngle angle, bool flipVertically = false);
    void TransparentDraw(int32_t x, int32_t y, TBitmap* bitmap, uint8_t alpha, TBitmap* background = nullptr);
    void DrawTexT(const QString& text, TRect r, uint16_t flags, bool enabled = true,
                  TqaRotationAngle angle = ra0);
    void DrawTexT(const QString& text, const TRect& r, TAlignment alignmentHorz, TqaAlignmentVert alignmentVert,
                  bool multiLine, bool showEndEllipsis);
    TSize TextExtent(const QString& text);
    void TextExtent(const QString& text, TRect& r, uint16_t flags);
    int32_t TextHeight(const QString& text) { return TextExtent(text).cy; }
    int32_t TextWidth(const QString& text) { return TextExtent(text).cx; }
    int32_t FontHeight(TFont* font);
    void AlignMultiLineTextRectVertically(TRect& r, const QString& text, TqaAlignmentVert alignmentVert,
                                          bool wordBreak, bool showPrefix, bool enabled = true,
                                          bool dontBreakChars = false, bool endEllipsis = false);
    void GetTextStringsBounds(QString text, TRect r, uint16_t flags, bool enabled, std::vector<TRect>& bounds);
    void SetFontAngle(int32_t value);

private:
    struct TqaDCState {
        TCanvas* Handle = nullptr;
        int32_t State = 0;
    };
    struct TqaCanvasState {
        std::unique_ptr<TFont> Font;
        std::unique_ptr<TBrush> Brush;
        std::unique_ptr<TPen> Pen;
    };
    void FillBrushStrip(const TRect& strip, bool exclude);

    TCanvas* FCanvas;
    std::vector<TqaDCState> FSavedDCs;
    std::vector<std::unique_ptr<TqaRegion>> FSavedRegions;
    std::vector<TqaCanvasState> FSavedStates;
};

// A canvas over the whole screen: a raster canvas at the screen's resolution,
// ready from creation. The raster holds no device handle, so Dormant has
// nothing to give back.
class TqaScreenCanvas : public TqaCanvas {
    VELMIRA_CLASS(TqaScreenCanvas, TqaCanvas)

public:
    TqaScreenCanvas();
    ~TqaScreenCanvas() override;
    void Dormant();

private:
    std::unique_ptr<TBitmap> FScreen;
};

// A canvas re-pointed at a stack of canvases during nested painting.
class TqaPaintCanvas : public TqaCanvas {
    VELMIRA_CLASS(TqaPaintCanvas, TqaCanvas)

public:
    TqaPaintCanvas();
    ~TqaPaintCanvas() override;
    void BeginPaint(TCanvas* canvas);
    void EndPaint();
    int32_t GetCounter() const { return static_cast<int32_t>(FSavedStates.size()); }

private:
    std::vector<TCanvas*> FSavedStates;
};

// ------------------------------------------------------------ bitmaps

class TqaBitmap : public TBitmap {
    VELMIRA_CLASS(TqaBitmap, TBitmap)

public:
    // 0 x 0, 24 bits.
    TqaBitmap();
    // 24 bits.
    TqaBitmap(int32_t width, int32_t height);
    TqaBitmap(int32_t width, int32_t height, TPixelFormat pixelFormat);
    explicit TqaBitmap(const TRect& r) : TqaBitmap(r.Width(), r.Height()) {}
    TqaBitmap(const TRect& r, TPixelFormat pixelFormat) : TqaBitmap(r.Width(), r.Height(), pixelFormat) {}
    ~TqaBitmap() override;

    bool GetCompressData() const { return FCompressData; }
    void SetCompressData(bool value) { FCompressData = value; }
    // The wrapper over the bitmap's own canvas, made on first use.
    TqaCanvas* GetqaCanvas();
    TRect GetClientRect() const { return Rect(0, 0, GetWidth(), GetHeight()); }
    int32_t GetLockCount() const { return FLockCount; }

    void BeginUpdate() { ++FLockCount; }
    void CancelUpdate() { --FLockCount; }
    void EndUpdate(bool forceUpdate = true);
    void Changed(TObject* sender) override;
    // Negative sizes count as 0; one notification for a new size, none for
    // the same.
    void SetSize(int32_t width, int32_t height) override;
    void SetSize(const TRect& r) { SetSize(r.Width(), r.Height()); }
    void CopyBitmap(TBitmap* srcBitmap, uint32_t copyMode = SRCCOPY);
    // A raster transfer of the destination rectangle's size from the source
    // at srcTopLeft, evaluated on all 32 bits of every pixel (the brush
    // colour is the pattern).
    void CopyBitmap(TBitmap* srcBitmap, const TRect& destRect, const TPoint& srcTopLeft,
                    uint32_t copyMode = SRCCOPY);
    void Rotate(TqaRotationAngle angle, bool flipVertically = false);

    // Plain data or the QKBM form, told apart by the magic.
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) override;

protected:
    // After every unlocked change notification.
    virtual void AfterChange();
    // Reads the plain data form.
    virtual void ReadPlainData(TStream& stream);
    // Format and size under one forced notification.
    void PrepareBitmap(int32_t width, int32_t height, TPixelFormat pixelFormat);

private:
    bool FCompressData = false;
    std::unique_ptr<TqaCanvas> FqaCanvas;
    int32_t FLockCount = 0;
    bool FModified = false;
};

class TqaBitmap32 : public TqaBitmap {
    VELMIRA_CLASS(TqaBitmap32, TqaBitmap)

public:
    TqaBitmap32() : TqaBitmap32(0, 0) {}
    TqaBitmap32(int32_t width, int32_t height, bool clear = false);
    TqaBitmap32(const TRect& r, bool clear = false) : TqaBitmap32(r.Width(), r.Height(), clear) {}

    bool GetIsAlphaUsed() { return BitmapUsesAlpha(this); }
    void GetBitmapColors(TRGBColors& colors) { ReadBitmapPixels(this, colors, false); }
    void SetBitmapColors(const TRGBColors& colors) { WriteBitmapPixels(this, colors, false); }
    void AlphaBlend(TqaBitmap32* destBitmap, const TRect& r, bool smoothImage, uint8_t constantAlpha = 255);
    virtual void Clear();
    void Darken(uint8_t percent);
    void Lighten(uint8_t percent);
    void Invert() { CopyBitmap(this, NOTSRCCOPY); }
    void Filter(TqaBitmap32* maskBitmap) { CopyBitmap(maskBitmap, qaRopFilter); }
    void LoadFromStream(TStream& stream) override;
    void MakeOpaque() { SetAlphaChannel(255); }
    void SetAlphaChannel(uint8_t alpha);
    void RecoverTransparency(TColor transparentColor);

protected:
    void AfterChange() override;
    void ReadPlainData(TStream& stream) override;

private:
    // Loads under a lock and ends 32-bit whatever happened.
    template <class F> void LoadAs32(F&& load);
    template <class F> void ForEachPixel(F&& rule);
};

// Transparent colours, kept as their blue, green and red bytes.
class TqaColorList : public TObject {
    VELMIRA_CLASS(TqaColorList, TObject)

public:
    int32_t Add(TColor color);
    void Clear() { FItems.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    bool Contains(const TRGBQuad& pixel) const;

private:
    std::vector<uint32_t> FItems;
};

struct TqaHatchData {
    TRGBQuad Color1;
    uint8_t Alpha1 = 0;
    TRGBQuad Color2;
    uint8_t Alpha2 = 0;
    uint8_t Step = 0;
};

class TqaAlphaBitmap : public TqaBitmap32 {
    VELMIRA_CLASS(TqaAlphaBitmap, TqaBitmap32)

public:
    TqaAlphaBitmap() : TqaAlphaBitmap(0, 0) {}
    TqaAlphaBitmap(int32_t width, int32_t height) : TqaBitmap32(width, height) {}
    TqaAlphaBitmap(int32_t width, int32_t height, const TRGBQuad& transparentBkColor);

    const TRGBQuad& GetTransparentBkColor() const { return FTransparentBkColor; }
    void SetTransparentBkColor(const TRGBQuad& value) { FTransparentBkColor = value; }
    TqaColorList& GetTransparentPixels() { return FTransparentPixels; }
    TPoint GetCurrentColorIndex() const { return FCurrentColorIndex; }

    void Clear() override;
    void RefreshImage(int32_t width, int32_t height);
    void RefreshImage(const TRect& r) { RefreshImage(r.Width(), r.Height()); }
    void RecoverAlphaChannel(TColor transparentColor);
    void DrawHatch(const TqaHatchData& hatchData);
    void DrawHatch(TColor color1, TColor color2, uint8_t step, uint8_t alpha1, uint8_t alpha2);
    void DrawShadow(TqaAlphaBitmap* maskBitmap, int32_t shadowSize, TColor shadowColor, bool inflateSize);
    void Shade(TqaAlphaBitmap* maskBitmap);
    void TransformBitmap(TqaBitmapTransformationMode mode);

private:
    bool IsTransparent(const TRGBQuad& pixel) const;
    void TransformPixel(TqaBitmapTransformationMode mode, TRGBQuad& pixel);

    TRGBQuad FTransparentBkColor;
    TqaColorList FTransparentPixels;
    TPoint FCurrentColorIndex;
    TqaHatchData FHatchData;
};

// ------------------------------------------------------------ image list

// One stored image: the bitmap, an optional mask and the mask colour,
// exactly as they were added.
class TqaImageInfo : public TPersistent {
    VELMIRA_CLASS(TqaImageInfo, TPersistent)

public:
    TqaImageInfo();
    ~TqaImageInfo() override;

    TqaBitmap* GetImage() const { return FImage.get(); }
    TqaBitmap* GetMask() const { return FMask.get(); }
    // Copies of the pictures given.
    virtual void SetImage(TBitmap* value);
    virtual void SetMask(TBitmap* value);
    TColor GetMaskColor() const { return FMaskColor; }
    void SetMaskColor(TColor value) { FMaskColor = value; }
    // A mask read from the native list for an item that has none.
    TqaBitmap* GetInternalMask() const { return FInternalMask.get(); }
    void Assign(TPersistent* source) override;

private:
    std::unique_ptr<TqaBitmap> FImage;
    std::unique_ptr<TqaBitmap> FMask;
    TColor FMaskColor = clNone;
    std::unique_ptr<TqaBitmap> FInternalMask;
};

class TqaImageInfoItem : public TCollectionItem {
    VELMIRA_CLASS(TqaImageInfoItem, TCollectionItem)

public:
    explicit TqaImageInfoItem(TCollection* collection);
    TqaImageInfoItem(TCollection* collection, TBitmap* image, TBitmap* mask, TColor maskColor);
    ~TqaImageInfoItem() override;

    TqaImageInfo* GetImageInfo() const { return FImageInfo.get(); }
    TBitmap* GetImage() const { return FImageInfo->GetImage(); }
    void SetImage(TBitmap* value) { FImageInfo->SetImage(value); }
    TBitmap* GetMask() const { return FImageInfo->GetMask(); }
    void SetMask(TBitmap* value) { FImageInfo->SetMask(value); }
    TColor GetMaskColor() const { return FImageInfo->GetMaskColor(); }
    void SetMaskColor(TColor value) { FImageInfo->SetMaskColor(value); }
    bool GetCompressData() const;
    void SetCompressData(bool value);
    void Assign(TPersistent* source) override;

private:
    std::unique_ptr<TqaImageInfo> FImageInfo;
};

class TqaImageInfoCollection : public TCollection {
    VELMIRA_CLASS(TqaImageInfoCollection, TCollection)

public:
    explicit TqaImageInfoCollection(TqaImageList* imageList);

    TPersistent* GetOwner() const override;
    TqaImageInfoItem* Item(int32_t index) const { return static_cast<TqaImageInfoItem*>(GetItem(index)); }
    bool GetCompressData() const { return FCompressData; }
    void SetCompressData(bool value);

private:
    bool FCompressData = false;
    TqaImageList* FImageList;
};

// The look-and-feel image list: the platform's list (the "native" images)
// with a lossless copy of every image beside it, which is what the list
// stores and what draws 32-bit images with their alpha.
class TqaImageList : public TDragImageList {
    VELMIRA_CLASS(TqaImageList, TDragImageList)

public:
    explicit TqaImageList(TComponent* owner);
    ~TqaImageList() override;

    bool GetAlphaBlending() const { return FAlphaBlending; }
    void SetAlphaBlending(bool value) { FAlphaBlending = value; }
    bool GetCompressData() const { return FImages->GetCompressData(); }
    void SetCompressData(bool value) { FImages->SetCompressData(value); }
    int32_t GetFormatVersion() const { return FFormatVersion; }
    TqaImageInfoCollection* GetImageInfoCollection() const { return FImages.get(); }

    // Native indexes; -1 when the native add fails.
    int32_t Add(TBitmap* image, TBitmap* mask);
    int32_t AddMasked(TBitmap* image, TColor maskColor);
    int32_t AddBitmap(TBitmap* image, TBitmap* mask, TColor maskColor, bool stretch, bool smooth);
    int32_t AddImage(TCustomImageList* value, int32_t index);
    void AddImages(TCustomImageList* images);
    void CopyImages(TCustomImageList* images, int32_t startIndex = 0, int32_t endIndex = -1);
    void Insert(int32_t index, TBitmap* image, TBitmap* mask);
    void InsertMasked(int32_t index, TBitmap* image, TColor maskColor);
    void Replace(int32_t index, TBitmap* image, TBitmap* mask);
    void ReplaceMasked(int32_t index, TBitmap* image, TColor maskColor);
    int32_t AddIcon(TIcon* icon);
    void InsertIcon(int32_t index, TIcon* icon);
    void ReplaceIcon(int32_t index, TIcon* icon);
    // Appends the images of a bitmap resource cut `width` wide; false when
    // there is none.
    bool LoadImage(uintptr_t instance, const QString& resourceName, TColor maskColor, int32_t width,
                   TLoadResources flags);
    // The platform list's loaders, which replace the images; the stored
    // images follow.
    bool FileLoad(TResType resType, const QString& name, TColor maskColor);
    bool GetResource(TResType resType, const QString& name, int32_t width, TLoadResources loadFlags,
                     TColor maskColor);
    bool GetInstRes(uintptr_t instance, TResType resType, const QString& name, int32_t width,
                    TLoadResources loadFlags, TColor maskColor);
    bool GetInstRes(uintptr_t instance, TResType resType, uint32_t resId, int32_t width, TLoadResources loadFlags,
                    TColor maskColor);
    bool ResourceLoad(TResType resType, const QString& name, TColor maskColor);
    bool ResInstLoad(uintptr_t instance, TResType resType, const QString& name, TColor maskColor);
    // Neighbour swaps from curIndex to newIndex; EListError (and nothing
    // changed) for an index outside the list.
    void Move(int32_t curIndex, int32_t newIndex);
    // -1 deletes all; EListError (and nothing changed) outside the list.
    void Delete(int32_t index);
    void Clear() { Delete(-1); }
    // Sizes below 1 count as 1; a new size removes all images.
    void SetSize(int32_t width, int32_t height);
    void SetWidth(int32_t value) { SetSize(value, GetHeight()); }
    void SetHeight(int32_t value) { SetSize(GetWidth(), value); }
    void Assign(TPersistent* source) override;
    // Takes a platform list over: this list becomes a copy of it, which is
    // then freed.
    void SetHandle(std::unique_ptr<TCustomImageList> nativeList) { Assign(nativeList.get()); }

    void BeginUpdate() { ++FLockCount; }
    void CancelUpdate() { --FLockCount; }
    void EndUpdate();

    void GetImageInfo(int32_t index, TBitmap* image, TBitmap* mask);
    void GetImage(int32_t index, TBitmap* image) { GetImageInfo(index, image, nullptr); }
    void GetMask(int32_t index, TBitmap* mask) { GetImageInfo(index, nullptr, mask); }
    // The lossless road for a look-and-feel list, the native one otherwise.
    static void GetImageInfo(TCustomImageList* images, int32_t index, TBitmap* image, TBitmap* mask);
    static int32_t GetPixelFormat(TCustomImageList* images);

    using TDragImageList::Draw;
    void Draw(TCanvas& canvas, const TRect& r, int32_t index, bool stretch, bool smoothResize, bool enabled);
    void DrawImageRect(int32_t index, TCanvas& canvas, const TRect& r, uint32_t style, bool stretch, bool smooth,
                       bool enabled);

    void DefineProperties(TFiler* filer) override;

protected:
    // A list kept in the legacy form gets its stored images from the
    // platform's images it read.
    void ReadData(TStream& stream) override;
    void Change() override;
    void DoDraw(int32_t index, TCanvas& canvas, int32_t x, int32_t y, uint32_t style, bool enabled) const override;

private:
    int32_t NativeAdd(TBitmap* image, TBitmap* mask);
    void AppendImageInfo(TBitmap* image, TBitmap* mask, TColor maskColor);
    int32_t AddFromImageInfo(TqaImageInfo* info);
    void RebuildImageInfo();
    void RebuildNativeList();
    // Moves k images added at from to index.
    void MoveAdded(int32_t from, int32_t index, TBitmap* image);
    bool SameNativeImages(TqaImageList* ancestor) const;
    template <class F> void Locked(F&& change);
    // Runs a platform loader under the lock and rebuilds the stored images.
    template <class F> bool Reloaded(F&& load);

    bool FAlphaBlending = true;
    int32_t FFormatVersion = 0;
    std::unique_ptr<TqaImageInfoCollection> FImages;
    int32_t FLockCount = 0;
    bool FSynchronization = false;
};

// ------------------------------------------------------------ routines

void ScreenPixelsPerInch(TSize& size);
// The screen's resolution as read at start (96 x 96 here); tests set others.
void SetScreenPixelsPerInch(const TSize& size);
int32_t CurrentScreenDpi();
int32_t ScaleByScreenDpi(int32_t value);
TRect ScaleRectByScreenDpi(const TRect& r);
void DeflateRectBy(TRect& r, const TRect& margins);
bool RectSizeEqual(const TRect& r1, const TRect& r2);
bool BitmapHasImage(TBitmap* bitmap);
bool ImageIndexValid(TCustomImageList* images, int32_t index);
int32_t ClampChannel(int32_t value);
// This platform's screen shows every colour as it is.
TColor NearestScreenColor(TColor color);
bool AlphaBlendAvailable();
void SwapIntegers(int32_t& a, int32_t& b);
uint32_t TextFlagsToDrawTextFlags(uint16_t flags);
TColor MixSystemColors(int8_t faceWeight, int8_t highlightWeight, int8_t windowWeight);
TColor ButtonHighlightMixColor();
TColor WindowHighlightMixColor();

std::unique_ptr<TBitmap> NewBitmap(int32_t width, int32_t height, TPixelFormat pixelFormat = pfDevice);
void BlackenBitmap(TBitmap* bitmap);
void PaintBitmapOnto(TBitmap* dest, TBitmap* source);
std::unique_ptr<TBitmap> DuplicateBitmap(TBitmap* bitmap);
// A device-independent copy of a platform bitmap (every bitmap here is one,
// so the copy keeps the pixel format); none for none.
std::unique_ptr<TBitmap> CopyBitmapHandle(TBitmap* handle);
// A new 32-bit bitmap of the rectangle's pixels.
std::unique_ptr<TqaBitmap32> CopyDCArea(TCanvas& dc, const TRect& r);
void StretchBitmapPlain(TBitmap* dest, TBitmap* source);
void BitBltRect(TCanvas& destDC, TCanvas& srcDC, const TRect& destRect, uint32_t rop, const TPoint& srcTopLeft);
void DrawBitmapToDC(TCanvas& destDC, TBitmap* bitmap, const TRect& destRect, uint32_t rop,
                    const TPoint& srcPoint = TPoint{});
// Separable Lanczos-3 over all four channels, or a half-tone stretch unless
// forceLanczos.
void ResizeBitmapSmooth(TBitmap* source, TBitmap* dest, bool forceLanczos);
void FitBitmapToSize(TBitmap* bitmap, int32_t width, int32_t height, bool stretch, bool smooth, TColor fillColor);

bool SystemAlphaBlend(TCanvas& destDC, TCanvas& srcDC, const TRect& destRect, const TRect& srcRect,
                      uint8_t alpha);
// The source pixels drawn by a GDI+ paint canvas into the destination
// rectangle with the constant alpha, low-quality or (smooth) high-quality
// bicubic interpolation: AlphaBlendDC's road under WOW64.
void GdiPlusAlphaBlend(TCanvas& destDC, TBitmap* source, const TRect& destRect, bool smooth, uint8_t alpha);
void AlphaBlendDC(TCanvas& destDC, TCanvas& srcDC, const TRect& destRect, const TRect& srcRect, bool smooth,
                  uint8_t alpha);
void AlphaBlendBitmap(TBitmap* dest, TBitmap* source, const TRect& destRect, const TRect& srcRect, bool smooth,
                      uint8_t alpha);
// The colour (pre-multiplied by its own alpha) over the pixel at alpha.
void BlendQuadPixel(const TRGBQuad& color, TRGBQuad& pixel, uint8_t alpha);

void DrawImageWithMode(TCanvas& dc, const TRect& glyphRect, const TRect& backgroundRect, TBitmap* glyph,
                       TCustomImageList* images, int32_t imageIndex, TqaGlyphDrawMode drawMode, bool smooth,
                       TBrush* brush, TColor transparentColor, bool useBottomLeftPixel);

bool TextExtentOf(TCanvas& dc, const QString& text, TSize& size, int32_t length = -1);
int32_t DrawTextOn(TCanvas& dc, const QString& text, TRect& r, int32_t bkMode, TColor color, int32_t length,
                   uint32_t flags);
int32_t DrawTextTransparent(TCanvas& canvas, const QString& text, const TRect& r, TColor color, uint32_t flags);
int32_t DrawTextRotated(TqaCanvas& canvas, const QString& text, TRect& r, TqaRotationAngle angle, TColor color,
                        uint32_t flags);
void ExtTextOutString(TCanvas& dc, const QString& text, const TPoint& p, int32_t length, uint32_t options,
                      const TRect& r);
int32_t TextMetricHeight(TCanvas& dc);
void SetFontNonAntialiased(TFont* font);

// A bitmap as the platform describes it.
struct TqaBitmapDescription {
    int32_t Type = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t WidthBytes = 0; // a row's bytes, rounded up to 16 bits
    uint16_t Planes = 1;
    uint16_t BitsPixel = 0;
    const uint8_t* Bits = nullptr;
};

// The platform's descriptions of graphics objects; false for none.
bool BitmapInfoOf(TBitmap* bitmap, TqaBitmapDescription& info);
bool BrushInfoOf(const TBrush* brush, TLogBrush& info);
bool FontInfoOf(const TFont* font, TLogFont& info);
bool PenInfoOf(const TPen* pen, TLogPen& info);
void InvalidateWindowRect(TWinControl* window, const TRect& r, bool erase);
void InvalidateWindow(TWinControl* window, bool erase);

// Paints a control's parent under the control's rectangle (never the same
// parent twice at once).
void PaintParentBackground(TControl* control, TqaCanvas& canvas, const TRect& r, bool withChildren = false);
void PaintControlToCanvas(TWinControl* control, TqaCanvas& canvas, const TPoint& origin, TControl* excluded,
                          bool nonClient, bool withChildren, const TRect& r);
// The parent's background under the control. Without visual styles there is
// no themed parent background to ask for, so the parent paints itself.
void DrawControlBackground(TControl* control, TqaCanvas& paintCanvas, const TRect& r);
// The windowed controls whose direct parent is the parent, in z order.
void CollectChildWindows(TWinControl* parent, std::vector<TWinControl*>& list);

// The bytes of a 4-bit bitmap file with the standard 16-colour palette, the
// rows given from the top, one character a pixel: 'x' black, '.' white,
// 'n' navy, 's' silver, 'g' grey. The library's small built-in pictures
// are registered as program resources in this form.
QByteArray FourBitBitmapFile(const std::vector<const char*>& rows);

// Shared objects (made on first request, gone after the library's end).
TqaScreenCanvas* qaScreenCanvas();
TqaPaintCanvas* qaPaintCanvas();
TqaAlphaBitmap* qaDrawBitmap(int32_t width, int32_t height);
TqaAlphaBitmap* qaImageBitmap(int32_t width, int32_t height);
TqaAlphaBitmap* qaMaskBitmap(int32_t width, int32_t height);
TBrush* qaSystemBrush(int32_t index);
TBrush* qaHalftoneBrush();
// Ends the unit: frees the shared objects; none are made afterwards.
void FinalizeGraphics();
