#pragma once
// Accessibility answers for toolbars, menu bars, popup menus and their
// items, which the platform's accessibility carries to screen readers:
// child ids over the accessible viewers, roles, states, names with
// shortcuts, default actions, navigation and hit tests, and selections
// that run later, from the event loop. An object whose view or viewer is
// gone fails every request, and its readers are told it went.

#include "platform/ui/Accessibility.h"
#include "report/toolbar/ppWKDItem.h"

#include <memory>
#include <variant>

class TppWKViewAccObject;
class TppWKItemViewerAccObject;

// What a request answers with: nothing, the object itself, another
// object, or a window (a hosted control's or the view's own).
using TppWKAccAnswer = TAccAnswer;

// The objects of a view and of an item viewer, made on first request.
std::shared_ptr<TppWKViewAccObject> GetAccObject(TppWKView* view);
std::shared_ptr<TppWKItemViewerAccObject> GetAccObject(TppWKItemViewer* viewer);
// A window's answer to WM_GETOBJECT: the view's object for the client id
// while the platform's accessibility is there.
void AnswerAccObjectRequest(TppWKView* view, TMessage& message);

class TppWKViewAccObject : public IAccessible {
public:
    explicit TppWKViewAccObject(TppWKView* view);

    int32_t accDoDefaultAction(int32_t child) override;
    int32_t accHitTest(int32_t x, int32_t y, TppWKAccAnswer& answer) override;
    int32_t accLocation(TRect& rect) override;
    int32_t accNavigate(int32_t direction, TppWKAccAnswer& answer) override;
    int32_t accSelect(int32_t flags, int32_t child) override;
    int32_t get_accChild(int32_t id, TppWKAccAnswer& answer) override;
    int32_t get_accChildCount(int32_t& count) override;
    int32_t get_accDefaultAction(int32_t child, QString& action) override;
    int32_t get_accFocus(TppWKAccAnswer& answer) override;
    int32_t get_accKeyboardShortcut(int32_t child, QString& shortcut) override;
    int32_t get_accName(int32_t child, QString& name) override;
    int32_t get_accParent(TppWKAccAnswer& answer) override;
    int32_t get_accRole(int32_t child, int32_t& role) override;
    int32_t get_accState(int32_t child, uint32_t& state) override;
    int32_t get_accValue(int32_t child, QString& value) override;

    TppWKView* View() const;
    // The accessible viewers in display order (child ids 1, 2, ...).
    std::vector<TppWKItemViewer*> AccessibleViewers() const;

private:
    // The view while it lives (its window follows its freeing).
    TppWKView* FView;
};

class TppWKItemViewerAccObject : public IAccessible {
public:
    TppWKItemViewerAccObject(TppWKView* view, TppWKItemViewer* viewer);

    int32_t accDoDefaultAction(int32_t child) override;
    int32_t accHitTest(int32_t x, int32_t y, TppWKAccAnswer& answer) override;
    int32_t accLocation(TRect& rect) override;
    int32_t accNavigate(int32_t direction, TppWKAccAnswer& answer) override;
    int32_t accSelect(int32_t flags, int32_t child) override;
    int32_t get_accChild(int32_t id, TppWKAccAnswer& answer) override;
    int32_t get_accChildCount(int32_t& count) override;
    int32_t get_accDefaultAction(int32_t child, QString& action) override;
    int32_t get_accFocus(TppWKAccAnswer& answer) override;
    int32_t get_accKeyboardShortcut(int32_t child, QString& shortcut) override;
    int32_t get_accName(int32_t child, QString& name) override;
    int32_t get_accParent(TppWKAccAnswer& answer) override;
    int32_t get_accRole(int32_t child, int32_t& role) override;
    int32_t get_accState(int32_t child, uint32_t& state) override;
    int32_t get_accValue(int32_t child, QString& value) override;

    // Runs a queued selection: selects the viewer, and executes it (or
    // opens the toolbar's loop) as asked.
    void HandleAccSelect(bool aExecute);
    // The viewer while it is one of its view's viewers.
    TppWKItemViewer* Viewer() const;

private:
    bool WindowSelectable() const;
    bool Executable() const;
    void QueueSelect(bool aExecute);

    TppWKView* FView;
    TppWKItemViewer* FViewer;
};
