#pragma once
// A dock site's layout of the controls docked on it, standing in for the
// window system's dock tree: each docked control has a zone of the site,
// one after another down the site (across it for a site aligned to the top
// or bottom), and a grabber strip in its zone that carries its caption and
// a close glyph. Pressing the close glyph hides the control; dragging the
// grabber drags the control as a dock drag (TDragDockObject) to wherever it
// is dropped, another site or, where none takes it, a floating window of
// its own (TCustomDockForm, as FloatControl makes); the floating window's
// own caption drags it again. The site hands its layout, painting and
// left-button presses to the tree; a descendant draws its own grabbers
// (AdjustDockRect, PaintDockFrame).

#include "platform/ui/Forms.h"

#include <functional>
#include <memory>
#include <vector>

class QRubberBand;
class TDockSite;

// A drag that docks a control: it carries the rectangle the control would
// take on the site under the pointer (screen coordinates) and shows it as a
// frame while a site would take the drop. A release where no site takes it
// floats the control there (a floating one's window moves as far as the
// pointer did); a cancel leaves it where it was.
class TDragDockObject : public TDragControlObject {
    VELMIRA_CLASS(TDragDockObject, TDragControlObject)

public:
    explicit TDragDockObject(TControl* control);
    ~TDragDockObject() override;

    const TRect& GetDockRect() const { return FDockRect; }
    void SetDockRect(const TRect& value) { FDockRect = value; }
    // The frame of the dock rectangle on the screen.
    void ShowDockFrame(bool show);
    bool DockFrameShown() const;
    // The nearest dock site around the control under the pointer.
    TControl* FindTarget(TControl* underPointer) override;
    // A dock site hears of the drag through its dock road instead.
    void DragOverTarget(TControl* target, TControl* source, int32_t x, int32_t y, TDragState state,
                        bool& accept) override;
    void DropOnTarget(TControl* target, TControl* source, int32_t x, int32_t y) override;
    void Finished(TObject* target, int32_t x, int32_t y, bool accepted) override;

private:
    TRect FDockRect;
    // Where the pointer was when the drag began (screen coordinates).
    TPoint FStart;
    std::unique_ptr<QRubberBand> FFrame;
};

// Starts a dock drag of the control, which takes the mouse; it begins once
// the pointer has moved a few pixels.
void BeginDock(TControl* control);

// A control that takes docked controls. A dock drag over the site asks it
// here rather than through its DragOver and DragDrop: GetSiteInfo says whether the site takes the
// control (OnGetSiteInfo may refuse), DockOver sets the dock rectangle
// (OnDockOver may refuse), and the drop undocks the control from where it
// was (its site's OnUnDock may keep it) and docks it here (OnDockDrop).
class TDockSite {
public:
    TDockSite(const TDockSite&) = delete;
    TDockSite& operator=(const TDockSite&) = delete;

    std::function<void(TObject*, TControl*, TRect&, TPoint, bool&)> OnGetSiteInfo;
    std::function<void(TObject*, TDragDockObject*, int32_t, int32_t, TDragState, bool&)> OnDockOver;
    std::function<void(TObject*, TDragDockObject*, int32_t, int32_t)> OnDockDrop;
    std::function<void(TObject*, TControl*, TWinControl*, bool&)> OnUnDock;

    TWinControl* GetSiteControl() const { return FSiteControl; }
    // The site the control is docked on, if any.
    static TDockSite* HostOf(TControl* control);
    // Takes the control out for the new parent (a floating window when
    // none); false when OnUnDock keeps it.
    bool UnDock(TControl* control, TWinControl* newTarget);

protected:
    explicit TDockSite(TWinControl* siteControl);
    virtual ~TDockSite();

    virtual bool IsDockSite() const = 0;
    virtual bool HoldsDocked(const TControl* control) const = 0;
    // Where the control would lie, docked here (screen coordinates).
    virtual TRect DockRectFor(TControl* control) const = 0;
    virtual void DockClient(TControl* control) = 0;
    // The control leaves the site for the new parent, or floats when none.
    virtual void ReleaseClient(TControl* control, TWinControl* newTarget) = 0;

private:
    friend class TDragDockObject;
    static TDockSite* SiteOf(const TControl* control);
    void DockDragOver(TDragDockObject* source, int32_t x, int32_t y, TDragState state, bool& accept);
    void DockDragDrop(TDragDockObject* source, int32_t x, int32_t y);
    void GetSiteInfo(TControl* client, TRect& influenceRect, const TPoint& mousePos, bool& canDock);
    void DockOver(TDragDockObject* source, int32_t x, int32_t y, TDragState state, bool& accept);

    TWinControl* FSiteControl;
};

// The window a floating control lives in. Its frame and small caption (the
// control's caption and a close glyph) are its own, drawn and hit-tested
// here rather than by the window manager, so a press on the caption drags
// the control as a dock drag, as a grabber does, and the close glyph hides
// the control. The window follows its control's caption and visibility.
class TCustomDockForm : public TForm {
    VELMIRA_CLASS(TCustomDockForm, TForm)

public:
    explicit TCustomDockForm(TComponent* owner);
    void BeforeDestruction() override;

    // The control floating in it, if any.
    TControl* GetDockedControl() const;
    // The caption strip and its close glyph (window coordinates).
    TRect CaptionRect() const;
    TRect CloseRect() const;

protected:
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void Activate() override;
    void Deactivate() override;

private:
    intptr_t HitTest(const TPoint& windowPoint) const;
    void PaintFrame(TCanvas& canvas);
    // The control no longer tells this window of its changes.
    void Forget(TControl* control);
};

// Puts a control into a floating window (TCustomDockForm) of its caption
// with a client area of its size, the window's corner at the screen point;
// answers the window, which the application owns.
TForm* FloatControl(TControl* control, const TPoint& screenPoint);

class TDockTree {
public:
    explicit TDockTree(TWinControl* site);
    virtual ~TDockTree();
    TDockTree(const TDockTree&) = delete;
    TDockTree& operator=(const TDockTree&) = delete;

    TWinControl* GetDockSite() const { return FSite; }
    // The docked controls, in their zones' order, hidden ones included.
    const std::vector<TControl*>& GetDockClients() const { return FClients; }
    // Docks the control on the site (its parent becomes the site) after the
    // zones there are, and lays the zones out again.
    void InsertControl(TControl* control);
    // The control leaves the tree (not its parent); the zones close up.
    void RemoveControl(TControl* control);
    // Takes the control out into a floating window of its caption and its
    // size, at the screen point; answers the window, which its owner (the
    // application) frees.
    TForm* FloatControl(TControl* control, const TPoint& screenPoint);

    // Gives each shown docked control its zone of the rectangle, less its
    // grabber.
    void ResetBounds(const TRect& clientRect);
    // Draws the shown controls' grabbers.
    void PaintSite(TCanvas& canvas);
    // A left-button press at a client point of the site: on a close glyph
    // it hides that control, on a grabber it starts a dock drag of it, which
    // takes the control off the site only when it ends past the drag
    // threshold (its site's OnUnDock may still keep it); true when the press
    // was the tree's.
    bool MouseDown(const TPoint& point);

    // The control's zone, its grabber included; empty for a control not
    // shown.
    TRect ZoneOf(const TControl* control) const;
    // Where the grabber's close glyph lies in a zone.
    virtual TRect CloseRect(const TRect& zone) const;
    // The zone a control docked next would take (client coordinates).
    TRect NextZone() const;

protected:
    // Takes the grabber's strip off a docked control's zone: a strip of 12
    // pixels on top.
    virtual void AdjustDockRect(TControl* control, TRect& rect);
    // Draws the grabber in the zone's strip: two raised lines and a close
    // glyph.
    virtual void PaintDockFrame(TCanvas& canvas, TControl* control, const TRect& rect);
    // The zones run across the site: it is aligned to the top or bottom.
    bool Horizontal() const;

private:
    struct TZone {
        TControl* Control;
        TRect Rect;
    };
    TWinControl* FSite;
    std::vector<TControl*> FClients;
    std::vector<TZone> FZones;
};
