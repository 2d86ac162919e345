#pragma once
// The small persistent drawing attributes that report objects publish:
// borders, page borders with a shadow, gradient fills and fonts. Their
// setters announce each change to the owner's design event hub as
// "<kind>.<property>" ("Border.Color") and then tell OnChange.

#include "platform/core/Classes.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ExtCtrls.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class IppDeviceResolution;

class TppPersistent : public TPersistent {
    VELMIRA_CLASS(TppPersistent, TPersistent)
public:
    using TCreateArg = TComponent*;

    explicit TppPersistent(TComponent* aOwner);

    // Tells the owner's design event hub that the property is about to
    // change; nothing without owner or hub, or when the owner is no
    // communicator.
    virtual void BeforePropertyChange(const QString& aPropertyName);
    // Fires OnChange.
    virtual void PropertyChange();
    // From another TppPersistent: its owner; anything else is refused with
    // EConvertError.
    void Assign(TPersistent* aSource) override;

    TPersistent* GetOwner() const override;

    std::function<void(TObject*)> OnChange;

protected:
    // The owner is being read or loaded from a stream: setters only store.
    bool OwnerLoading() const;
    // Announces the property, stores the value and tells of the change.
    template <class T> void ChangeProperty(const QString& aPropertyName, T& aField, const T& aValue)
    {
        BeforePropertyChange(aPropertyName);
        aField = aValue;
        PropertyChange();
    }

private:
    TComponent* FOwner = nullptr;
};

class TppBorder : public TppPersistent {
    VELMIRA_CLASS(TppBorder, TppPersistent)
public:
    explicit TppBorder(TComponent* aOwner);

    const TppBorderPositions& GetBorderPositions() const { return FBorderPositions; }
    // Keeps the previous sides; makes the border visible exactly when a side
    // is left, unless the owner is loading.
    void SetBorderPositions(const TppBorderPositions& aValue);
    const TppBorderPositions& GetPreviousBorderPositions() const { return FPreviousBorderPositions; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor aValue);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle aValue);
    bool GetVisible() const { return FVisible; }
    // Making a border without sides visible selects all four.
    virtual void SetVisible(bool aValue);
    // Points (1/72 inch).
    float GetWeight() const { return FWeight; }
    void SetWeight(float aValue);

    // All four sides; setting true selects them, false does nothing.
    bool GetAll() const;
    void SetAll(bool aValue);
    // No side; setting true clears them, false does nothing.
    bool GetNone() const { return FBorderPositions.Empty(); }
    void SetNone(bool aValue);
    // The weight in thousandths of a millimetre.
    int32_t GetMMWeight() const;
    void SetMMWeight(int32_t aValue);
    // The weight in screen pixels, truncated, at least 1.
    int32_t GetSPWeight() const;
    void SetSPWeight(int32_t aValue);

    // From a border: sides, colour, style, visibility and weight, through the
    // setters.
    void Assign(TPersistent* aSource) override;
    bool EqualTo(const TppBorder& aBorder) const;

    // The sides as runs of one-pixel lines inside the rectangle's edges, as
    // thick as the pen width (in points; 0 takes the border's weight rounded
    // to whole points) at the canvas's resolution, at least one line.
    static void DrawBorder(TCanvas& aCanvas, const TRect& aRect, const TppBorder& aBorder);
    static void DrawBorder(TCanvas& aCanvas, const TRect& aRect, int32_t aPenWidth, const TppBorder& aBorder);
    // The origin of a text rotated by aAngle degrees moved off the border
    // lines it starts on; the border's width in pixels comes from the printer
    // when there is one, else from the screen.
    static void AdjustRotatedText(const TppBorder& aBorder, double aAngle,
                                  const IppDeviceResolution* aPrinter, int32_t& aLeft, int32_t& aTop);

protected:
    void StoreVisible(bool aValue);

private:
    TppBorderPositions FBorderPositions;
    TppBorderPositions FPreviousBorderPositions;
    TColor FColor = clBlack;
    TPenStyle FStyle = psSolid;
    bool FVisible = false;
    float FWeight = 0;
};

class TppPageBorder : public TppBorder {
    VELMIRA_CLASS(TppPageBorder, TppBorder)
public:
    explicit TppPageBorder(TComponent* aOwner);

    // As a border's; a border made visible with weight 0 gets one screen pixel.
    void SetVisible(bool aValue) override;
    bool GetShadow() const { return FShadow; }
    virtual void SetShadow(bool aValue);

    // As a border's, then the shadow of a page border (false from a plain
    // border).
    void Assign(TPersistent* aSource) override;

    // Each side a bevelled band, bx = pen width x X / 72 wide (rounded, at
    // least 1), filled with a gradient between aColor and the border colour
    // that spreads over five band widths; left, right, top, bottom in turn.
    static void DrawShadowBorder(TCanvas& aCanvas, const TRect& aRect, int32_t aPenWidth, TColor aColor,
                                 const TppBorder& aBorder);

private:
    bool FShadow = false;
};

class TppGradient : public TppPersistent {
    VELMIRA_CLASS(TppGradient, TppPersistent)
public:
    explicit TppGradient(TComponent* aOwner);

    TColor GetStartColor() const { return FStartColor; }
    void SetStartColor(TColor aValue);
    TColor GetEndColor() const { return FEndColor; }
    void SetEndColor(TColor aValue);
    TppGradientStyle GetStyle() const { return FStyle; }
    void SetStyle(TppGradientStyle aValue);

    // Copies the three values of another gradient without announcing them.
    void Assign(TPersistent* aSource) override;
    bool IsEqualTo(const TppGradient& aGradient) const;

    // Fills the area of a shape in the rectangle (rounded shapes with the
    // corner's ellipse width and height; squares and circles are not made
    // square) with a linear gradient from StartColor to EndColor, left to
    // right for gsHorizontal, top to bottom otherwise. The canvas's brush
    // becomes clear and its clip region is removed afterwards.
    static void FillGradient(TCanvas& aCanvas, const TppGradient& aGradient, const TRect& aRect);
    static void FillGradient(TCanvas& aCanvas, const TppGradient& aGradient, const TPoint& aCorner,
                             const TRect& aRect, TShapeType aShapeType);
    // The same over a polygon, the gradient laid over the rectangle.
    static void FillGradient(TCanvas& aCanvas, const TppGradient& aGradient, const TRect& aRect,
                             const TppPointArray& aPoints);

private:
    TColor FEndColor = clWhite;
    TColor FStartColor = clWhite;
    TppGradientStyle FStyle = gsNone;
};

class TppFont : public TFont {
    VELMIRA_CLASS(TppFont, TFont)
public:
    TppFont() = default;

    // A new font with the description of the given one.
    static std::unique_ptr<TFont> Clone(const TFont& aFont);
    // Name (exactly), height, colour, character set, style, pitch and
    // orientation equal.
    static bool Compare(const TFont& aFont1, const TFont& aFont2);
    bool EqualTo(const TFont& aFont) const { return Compare(*this, aFont); }
};
