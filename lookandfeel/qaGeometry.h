#pragma once
// A streamable rectangle that tells of its changes, and the small rectangle
// and point routines painters, canvases and bitmaps use everywhere.

#include "lookandfeel/qeCore.h"
#include "lookandfeel/qeCoreClasses.h"

#include "platform/graphics/Region.h"

class TqaGeometryObject : public TqaOwnedPersistent {
    VELMIRA_CLASS(TqaGeometryObject, TqaOwnedPersistent)

public:
    using TqaOwnedPersistent::TqaOwnedPersistent;

    const void* GetData() const { return DoGetData(); }
    int32_t GetDataSize() const { return DoGetDataSize(); }

    TNotifyEvent OnChange;

protected:
    virtual const void* DoGetData() const { return nullptr; }
    virtual int32_t DoGetDataSize() const { return 0; }
    virtual void DoChange();
};

class TqaRect : public TqaGeometryObject {
    VELMIRA_CLASS(TqaRect, TqaGeometryObject)

public:
    explicit TqaRect(TPersistent* owner = nullptr) : TqaGeometryObject(owner) {}

    // Left, Top, Right for 0, 1, 2; Bottom for any other index.
    int32_t GetValue(int32_t index) const;
    // Indexes 0..3; any other changes nothing.
    void SetValue(int32_t index, int32_t value);
    int32_t GetLeft() const { return FRect.Left; }
    void SetLeft(int32_t value) { SetValue(0, value); }
    int32_t GetTop() const { return FRect.Top; }
    void SetTop(int32_t value) { SetValue(1, value); }
    int32_t GetRight() const { return FRect.Right; }
    void SetRight(int32_t value) { SetValue(2, value); }
    int32_t GetBottom() const { return FRect.Bottom; }
    void SetBottom(int32_t value) { SetValue(3, value); }
    int32_t GetWidth() const { return FRect.Right - FRect.Left; }
    void SetWidth(int32_t value);
    int32_t GetHeight() const { return FRect.Bottom - FRect.Top; }
    void SetHeight(int32_t value);
    // Corners 0..3: TopLeft, TopRight, BottomLeft, BottomRight.
    TPoint GetPoint(int32_t index) const;
    void SetPoint(int32_t index, const TPoint& value);
    const TRect& GetRect() const { return FRect; }
    // Stored (after AdjustRect) and told only when it differs.
    void SetRect(const TRect& value);

    bool IsEmpty() const;
    bool IsEqual(const TRect& rect) const { return FRect == rect; }
    bool IsEqual(const TqaRect* rect) const { return rect && FRect == rect->FRect; }

protected:
    void DoAssign(TPersistent* source) override;
    const void* DoGetData() const override { return &FRect; }
    int32_t DoGetDataSize() const override { return sizeof(FRect); }
    // May correct a new value before it is stored.
    virtual void AdjustRect(TRect& rect);

private:
    TRect FRect;
};

TRect RectInflateBy(const TRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool RectIsEmptyOrInverted(const TRect& r);
bool RectEquals(const TRect& r1, const TRect& r2);
TRect RectOffsetBy(const TRect& r, int32_t x, int32_t y, bool positive);
TRect RectTranspose(const TRect& r);
TRect RectFromPoints(const TPoint& p1, const TPoint& p2);
TRect RectWithHorzBounds(const TRect& r, int32_t left, int32_t width);
// The width x height rectangle centred in r, offsets rounded down (also for
// negative sums).
TRect RectCentered(const TRect& r, int32_t width, int32_t height);
TPoint PointOffsetBy(const TPoint& p, int32_t x, int32_t y, bool positive);
TPoint MakePoint(int32_t x, int32_t y);
// a div 2 rounded towards minus infinity.
int32_t FloorHalf(int64_t a);
