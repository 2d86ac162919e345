#pragma once
// Buttons with glyphs: TBitBtn (a push button with a picture beside its
// caption) and TSpeedButton (a windowless tool button that can be flat and
// stay down in a group).
//
// A glyph is a bitmap holding NumGlyphs pictures side by side, each the
// bitmap's width divided by NumGlyphs: the normal one, then the disabled,
// the pressed and the down ones; a missing one falls back to the normal picture (the disabled look
// then is the picture's shape embossed). The bottom-left pixel's colour is
// the glyph's transparent colour.

#include "platform/graphics/Bitmap.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

VELMIRA_ENUM(TButtonState, uint8_t, bsUp, bsDisabled, bsDown, bsExclusive)
// Where a button's glyph sits beside its caption.
VELMIRA_ENUM(TButtonLayout, uint8_t, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
// The standard kinds of bitmap buttons: each sets caption, glyph, role and
// modal result together.
VELMIRA_ENUM(TBitBtnKind, uint8_t, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry,
             bkIgnore, bkAll)

// The glyph of a button and how a button face lays out its glyph and
// caption: the two centred side by side, 4 pixels apart.
class TButtonGlyph {
public:
    TButtonGlyph();
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;

    TBitmap* GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* value) { FGlyph->Assign(value); }
    // 1 to 4; EInvalidOperation otherwise.
    int32_t GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int32_t value);
    // Draws the glyph and the caption in the client rectangle for the state.
    void Draw(TCanvas& canvas, const TRect& client, const QString& caption, TButtonState state) const;

    std::function<void()> OnChange;

private:
    void DrawGlyph(TCanvas& canvas, int32_t x, int32_t y, TButtonState state) const;
    int32_t GlyphWidth() const;

    std::unique_ptr<TBitmap> FGlyph;
    int32_t FNumGlyphs = 1;
};

class TBitBtn : public TButton {
    VELMIRA_CLASS(TBitBtn, TButton)

public:
    explicit TBitBtn(TComponent* owner);

    TBitmap* GetGlyph() const { return FGlyph.GetGlyph(); }
    void SetGlyph(TBitmap* value) { FGlyph.SetGlyph(value); }
    int32_t GetNumGlyphs() const { return FGlyph.GetNumGlyphs(); }
    void SetNumGlyphs(int32_t value) { FGlyph.SetNumGlyphs(value); }

protected:
    void Paint() override;

private:
    TButtonGlyph FGlyph;
};

// TSpeedButton: pressed while the mouse holds it; with a GroupIndex it
// stays Down when clicked and releases the other buttons of its group
// (same parent, same index), and with AllowAllUp a second click raises it.
// A Flat button shows its edge only under the mouse or when down.
class TSpeedButton : public TGraphicControl {
    VELMIRA_CLASS(TSpeedButton, TGraphicControl)

public:
    // 23 x 22.
    explicit TSpeedButton(TComponent* owner);

    TBitmap* GetGlyph() const { return FGlyph.GetGlyph(); }
    void SetGlyph(TBitmap* value) { FGlyph.SetGlyph(value); }
    int32_t GetNumGlyphs() const { return FGlyph.GetNumGlyphs(); }
    void SetNumGlyphs(int32_t value) { FGlyph.SetNumGlyphs(value); }
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool value);
    int32_t GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t value);
    bool GetDown() const { return FDown; }
    // Only a button of a group stays down, and it goes up by itself only
    // with AllowAllUp (otherwise ignored).
    void SetDown(bool value);
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value) { FAllowAllUp = value; }

    void Click() override;

protected:
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    // The others of the group go up.
    void ReleaseGroup();
    void SetPressed(bool value);

    TButtonGlyph FGlyph;
    bool FFlat = false;
    int32_t FGroupIndex = 0;
    bool FDown = false;
    bool FAllowAllUp = false;
    bool FPressed = false;
    bool FMouseInside = false;
};
