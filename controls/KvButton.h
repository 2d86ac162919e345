#pragma once
// Push buttons of the enhanced controls.
//
// TKvCustomButton draws a caption with vertical alignment and three text
// effects, tracks the mouse for hot tracking and the pressed look, and raises
// its clicks itself (a press released inside, Space released). TKvButton is
// the push button: default and cancel roles (Enter and Escape), a modal
// result, toggle buttons grouped by GroupIndex, and the looks: hot-track
// (gradient face), classic 3-D, and tinted for a face colour of its own.
// TKvBitBtn adds a glyph bitmap of one to four cells or an image list
// picture, and the eleven standard kinds.
//
// Group protocol: a button of group g that goes down, or whose GroupIndex or
// AllowAllUp changes, sends CM_KVBUTTONPRESSED (WParam g, LParam the button)
// to every control of its parent; the others of the group go up and take its
// AllowAllUp.

#include "controls/KvCommon.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImgList.h"

#include <memory>

constexpr uint32_t CM_KVBUTTONPRESSED = 0x2421;

class TKvCustomButton : public TCustomControl {
    VELMIRA_CLASS(TKvCustomButton, TCustomControl)

public:
    explicit TKvCustomButton(TComponent* owner);

    TAlignmentVertical GetAlignmentVertical() const { return FAlignmentVertical; }
    void SetAlignmentVertical(TAlignmentVertical value) { Store(FAlignmentVertical, value); }
    bool GetHotTrack() const { return FHotTrack; }
    virtual void SetHotTrack(bool value) { Store(FHotTrack, value); }
    TColor GetHotTrackColor() const { return FHotTrackColor; }
    void SetHotTrackColor(TColor value) { Store(FHotTrackColor, value); }
    TKvHotTrackColorType GetHotTrackColorType() const { return FHotTrackColorType; }
    void SetHotTrackColorType(TKvHotTrackColorType value) { Store(FHotTrackColorType, value); }
    TColor GetHighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor value) { Store(FHighlightColor, value); }
    bool GetLightTextStyle() const { return FLightTextStyle; }
    void SetLightTextStyle(bool value) { Store(FLightTextStyle, value); }
    TTextStyle GetTextStyle() const { return FTextStyle; }
    void SetTextStyle(TTextStyle value) { Store(FTextStyle, value); }
    TColor GetTextHighlightColor() const { return FTextHighlightColor; }
    void SetTextHighlightColor(TColor value) { Store(FTextHighlightColor, value); }
    TColor GetTextShadowColor() const { return FTextShadowColor; }
    void SetTextShadowColor(TColor value) { Store(FTextShadowColor, value); }
    int32_t GetTextShadowDepth() const { return FTextShadowDepth; }
    void SetTextShadowDepth(int32_t value) { Store(FTextShadowDepth, value); }
    bool GetThemeAware() const { return FThemeAware; }
    void SetThemeAware(bool value) { Store(FThemeAware, value); }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value) { Store(FTransparent, value); }

    // Drawn pressed now, and the mouse over it now.
    bool ShowingDownVersion() const { return FShowDownVersion; }
    bool MouseOverButton() const { return FMouseOverButton; }

protected:
    virtual void PaintTransparentBackground(TCanvas& dc);
    virtual void RefreshFace();
    virtual TRect GetHotTrackRect() const;
    // A visual style paints the face: ThemeAware, and the style services
    // enabled.
    virtual bool ThemedPainting() const;
    virtual TColor StyledTextColor(bool enabled) const;
    virtual void DrawCaption(TCanvas& canvas, TRect rect, uint32_t flags);
    virtual void ButtonClicked() = 0;
    // The keyboard cues are hidden now (the window's UI state says so).
    bool AcceleratorsHidden();
    bool FocusCuesHidden();

    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyUp(uint16_t& key, TShiftState shift) override;

    template <class T> void Store(T& field, const T& value) { StoreAndInvalidate(*this, field, value); }

    bool FDragging = false;
    bool FHotTrack = false;
    bool FMouseOverButton = false;
    bool FShowDownVersion = false;
    bool FTransparent = false;
    bool FThemeAware = true;
    bool FKeyToggle = false;

private:
    TAlignmentVertical FAlignmentVertical = avCenter;
    TColor FHotTrackColor = 0x00149BF0;
    TKvHotTrackColorType FHotTrackColorType = htctActual;
    TColor FHighlightColor = clHighlight;
    bool FLightTextStyle = false;
    TTextStyle FTextStyle = tsNormal;
    TColor FTextHighlightColor = clBtnHighlight;
    TColor FTextShadowColor = clBtnShadow;
    int32_t FTextShadowDepth = 2;
};

class TKvButton : public TKvCustomButton {
    VELMIRA_CLASS(TKvButton, TKvCustomButton)

public:
    explicit TKvButton(TComponent* owner);

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value) { Store(FAlignment, value); }
    bool GetDefault() const { return FDefault; }
    virtual void SetDefault(bool value);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    // A button outside a group is never down; the last button down in a
    // group without AllowAllUp stays down.
    bool GetDown() const { return FDown; }
    void SetDown(bool value);
    int32_t GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t value);
    bool GetShowDownPattern() const { return FShowDownPattern; }
    void SetShowDownPattern(bool value) { Store(FShowDownPattern, value); }
    bool GetShowFocusRect() const { return FShowFocusRect; }
    void SetShowFocusRect(bool value) { Store(FShowFocusRect, value); }
    bool GetDropDownOnEnter() const { return FDropDownOnEnter; }
    void SetDropDownOnEnter(bool value) { FDropDownOnEnter = value; }
    TColor GetFrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor value) { Store(FFrameColor, value); }
    // Also makes the button transparent (or not), so its corners show the parent.
    void SetHotTrack(bool value) override;

    // Drawn (and answering Enter) as the default button now.
    bool GetActive() const { return FActive; }
    TButtonState GetState() const { return FState; }
    // Sets the form's modal result, then OnClick.
    void Click() override;

protected:
    virtual TRect GetCaptionRect();
    virtual void DrawContent();
    // The 8 x 8 pattern of a grouped button that is down.
    std::unique_ptr<TBitmap> CreateDownPattern() const;

    void PaintTransparentBackground(TCanvas& dc) override;
    void RefreshFace() override;
    void ButtonClicked() override;
    void Paint() override;
    void CreateWnd() override;
    void DefineProperties(TFiler* filer) override;
    void Dispatch(TMessage& message) override;

    bool Pressed() const;
    bool Grouped() const { return FGroupIndex != 0; }

    TButtonState FState = bsUp;
    bool FKeyWasPressed = false;

private:
    void BroadcastGroup();
    // The style's look of the button now.
    TThemedButton ThemedLook(bool drawnDefault) const;
    // The face in each look; b is left as the room inside the face.
    void PaintThemedFace(TCanvas& canvas, const TRect& b, bool drawnDefault);
    void PaintHotTrackFace(TCanvas& canvas, TRect& b, bool drawnDefault);
    void PaintClassicFace(TCanvas& canvas, TRect& b, bool drawnDefault);
    void PaintHotTrackFrame(TCanvas& canvas, TRect& b);
    void PaintHotFace(TCanvas& canvas, TRect& b);

    TAlignment FAlignment = taCenter;
    bool FClicking = false;
    bool FDefault = false;
    bool FCancel = false;
    bool FActive = false;
    TModalResult FModalResult = mrNone;
    bool FAllowAllUp = false;
    bool FDown = false;
    int32_t FGroupIndex = 0;
    bool FShowDownPattern = true;
    bool FShowFocusRect = true;
    bool FDropDownOnEnter = true;
    TColor FFrameColor = cl3DDkShadow;
};

class TKvBitBtn : public TKvButton {
    VELMIRA_CLASS(TKvBitBtn, TKvButton)

public:
    explicit TKvBitBtn(TComponent* owner);
    ~TKvBitBtn() override;

    TBitmap* GetGlyph() const { return FGlyph.get(); }
    // Copies the bitmap; the glyph counts as the user's own.
    void SetGlyph(TBitmap* value);
    // A standard kind reads back bkCustom once its role, modal result or
    // glyph no longer match it.
    TBitBtnKind GetKind() const;
    void SetKind(TBitBtnKind value);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout value) { Store(FLayout, value); }
    // -1 centres; smaller values are refused.
    int32_t GetMargin() const { return FMargin; }
    void SetMargin(int32_t value);
    int32_t GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int32_t value);
    int32_t GetSpacing() const { return FSpacing; }
    void SetSpacing(int32_t value) { Store(FSpacing, value); }
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value) { Store(FImageIndex, value); }
    int32_t GetDisabledIndex() const { return FDisabledIndex; }
    void SetDisabledIndex(int32_t value) { Store(FDisabledIndex, value); }
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* value);

    // The caption of a kind, as the button shows it.
    static QString KindCaption(TBitBtnKind kind);

protected:
    TPoint GetGlyphSize() const;
    TRect GetGlyphRect();
    void DrawImageListGlyph(const TRect& rect);
    void DrawBitmapGlyph(const TRect& rect);
    TRect GetCaptionRect() override;
    void DrawContent() override;
    void Notification(TComponent* component, TOperation operation) override;
    // A custom action gives its image index too, with checkDefaults only
    // to a button without one.
    void ActionChange(TObject* sender, bool checkDefaults) override;
    // Margin and Spacing scale with the button.
    void ChangeScale(int32_t M, int32_t D) override;

private:
    friend void RegisterKvButtonClasses();
    void GlyphChanged();
    TButtonLayout EffectiveLayout() const;
    bool HasPicture() const;
    int32_t MeasureCaptionHeight();
    bool StoredForCustomKind() const { return GetKind() == bkCustom; }

    std::unique_ptr<TBitmap> FGlyph;
    TBitBtnKind FKind = bkCustom;
    TButtonLayout FLayout = blGlyphLeft;
    int32_t FMargin = 2;
    int32_t FSpacing = 4;
    int32_t FNumGlyphs = 1;
    bool FModifiedGlyph = false;
    int32_t FImageIndex = -1;
    int32_t FDisabledIndex = -1;
    TCustomImageList* FImages = nullptr;
    std::unique_ptr<TChangeLink> FImagesChangeLink;
};

// The kind glyphs as program resources ("KVCOMMON_OK" ...), drawn here.
void RegisterKvButtonClasses();
