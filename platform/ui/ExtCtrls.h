#pragma once
// Timers, panels, bevels, shapes and images.

#include "platform/core/Classes.h"
#include "platform/graphics/Picture.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

#include <algorithm>
#include <functional>
#include <memory>

class QTimer;

// Runs OnTimer every Interval milliseconds while Enabled and Interval is not
// 0, from the event loop; what OnTimer raises goes to the application's
// exception handling.
class TTimer : public TComponent {
    VELMIRA_CLASS(TTimer, TComponent)

public:
    // Enabled, 1000 ms.
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    uint32_t GetInterval() const { return FInterval; }
    void SetInterval(uint32_t value);

    std::function<void(TObject*)> OnTimer;

protected:
    virtual void Timer();

private:
    // Starts or stops the timer as the properties say.
    void UpdateTimer();

    bool FEnabled = true;
    uint32_t FInterval = 1000;
    std::unique_ptr<QTimer> FTimer;
};

VELMIRA_ENUM(TBevelCut, uint8_t, bvNone, bvLowered, bvRaised, bvSpace)

// TCustomPanel: a container drawn with an outer and an inner bevel (BevelWidth
// pixels each) and BorderWidth pixels of face between them, its caption in
// the middle of the height, aligned by Alignment. Children sit inside the
// bevels and the border.
class TCustomPanel : public TCustomControl {
    VELMIRA_CLASS(TCustomPanel, TCustomControl)

public:
    // 185 x 41, raised outer bevel, button-face colour.
    explicit TCustomPanel(TComponent* owner);

    TBevelCut GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int32_t GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int32_t value);
    int32_t GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int32_t value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // Kept for the panels that publish them: every resize repaints the
    // whole panel here, and no embedded server ever takes a panel's place.
    bool GetFullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool value) { FFullRepaint = value; }
    bool GetLocked() const { return FLocked; }
    void SetLocked(bool value) { FLocked = value; }

protected:
    void AdjustClientRect(TRect& rect) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;

private:
    // The whole depth of the frame on each side.
    int32_t FrameWidth() const;
    void FrameChanged();

    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int32_t FBevelWidth = 1;
    int32_t FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    TAlignment FAlignment = taCenter;
    bool FFullRepaint = true;
    bool FLocked = false;
};

// TPanel publishes the panel's properties.
class TPanel : public TCustomPanel {
    VELMIRA_CLASS(TPanel, TCustomPanel)

public:
    using TCustomPanel::TCustomPanel;
};

VELMIRA_ENUM(TBevelShape, uint8_t, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
VELMIRA_ENUM(TBevelStyle, uint8_t, bsLowered, bsRaised)

// TBevel: a sunken or raised box, etched frame or line, drawn on the parent.
class TBevel : public TGraphicControl {
    VELMIRA_CLASS(TBevel, TGraphicControl)

public:
    // 50 x 50, a lowered box.
    explicit TBevel(TComponent* owner);

    TBevelShape GetShape() const { return FShape; }
    void SetShape(TBevelShape value);
    TBevelStyle GetStyle() const { return FStyle; }
    void SetStyle(TBevelStyle value);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// Draws a frame of width pixels, the top and left in topColor and the bottom
// and right in bottomColor, and moves rect inside it.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int32_t width);

VELMIRA_ENUM(TShapeType, uint8_t, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)

// TShape: a rectangle, square, rounded rectangle or square, ellipse or
// circle drawn with its Pen and Brush inside its bounds (the square kinds
// centred, as large as the smaller side allows).
class TShape : public TGraphicControl {
    VELMIRA_CLASS(TShape, TGraphicControl)

public:
    // 65 x 65, a white rectangle with a black outline.
    explicit TShape(TComponent* owner);
    ~TShape() override;

    TShapeType GetShape() const { return FShape; }
    void SetShape(TShapeType value);
    TPen* GetPen() const { return FPen.get(); }
    void SetPen(TPen* value) { FPen->Assign(value); }
    TBrush* GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush* value) { FBrush->Assign(value); }

protected:
    void Paint() override;

private:
    TShapeType FShape = stRectangle;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
};

// TImage: shows its Picture at the top-left corner or centred (Center),
// stretched to the bounds with Stretch. Proportional keeps the aspect when
// stretching and shrinks a picture too large even without Stretch. AutoSize
// takes the picture's size.
class TImage : public TGraphicControl {
    VELMIRA_CLASS(TImage, TGraphicControl)

public:
    // 105 x 105.
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture* value) { FPicture->Assign(value); }
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool value);
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool value);
    bool GetProportional() const { return FProportional; }
    void SetProportional(bool value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // Where the picture is drawn, in client coordinates.
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    void PictureChanged();

    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FProportional = false;
    bool FAutoSize = false;
};

// A graphic control that leaves its painting to OnPaint, which draws on its
// Canvas; the preview shows its page images on one.
class TPaintBox : public TGraphicControl {
    VELMIRA_CLASS(TPaintBox, TGraphicControl)

public:
    // 105 x 105.
    explicit TPaintBox(TComponent* owner);

    std::function<void(TObject*)> OnPaint;

protected:
    void Paint() override;
};

// A bar the user drags to resize the control aligned beside it: the last
// sibling before it in the alignment order that has the same alignment and
// touches it. MinSize keeps that control from vanishing.
class TSplitter : public TGraphicControl {
    VELMIRA_CLASS(TSplitter, TGraphicControl)

public:
    // Aligned left, 3 pixels across, minimum size 30, the size cursor.
    explicit TSplitter(TComponent* owner);

    int32_t GetMinSize() const { return FMinSize; }
    void SetMinSize(int32_t value) { FMinSize = std::max(value, 1); }
    // The control the splitter resizes now; null when none touches it.
    TControl* FindControl() const;

    // After a drag changed the control's size.
    std::function<void(TObject*)> OnMoved;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void Paint() override;

private:
    bool Vertical() const;
    // The mouse position along the drag direction, in the parent's coordinates.
    int32_t ParentPos(int32_t x, int32_t y) const;

    int32_t FMinSize = 30;
    TControl* FControl = nullptr;
    int32_t FDownPos = 0;
    int32_t FDownSize = 0;
};

