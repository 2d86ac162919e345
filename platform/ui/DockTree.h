#pragma once
// A dock site's layout of the controls docked on it, standing in for the
// window system's dock tree: each docked control has a zone of the site,
// one after another down the site (across it for a site aligned to the top
// or bottom), and a grabber strip in its zone that carries its caption and
// a close glyph. Pressing the close glyph hides the control; dragging the
// grabber, or FloatControl, takes the control out into a floating window of
// its own. The site hands its layout, painting and left-button presses to
// the tree; a descendant draws its own grabbers (AdjustDockRect,
// PaintDockFrame).

#include "platform/ui/Forms.h"

#include <vector>

// Puts a control into a floating window of its caption and its size, at
// the screen point; answers the window, which the application owns.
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
    // it hides that control, on a grabber it floats it; true when the press
    // was the tree's.
    bool MouseDown(const TPoint& point);

    // The control's zone, its grabber included; empty for a control not
    // shown.
    TRect ZoneOf(const TControl* control) const;
    // Where the grabber's close glyph lies in a zone.
    virtual TRect CloseRect(const TRect& zone) const;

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
