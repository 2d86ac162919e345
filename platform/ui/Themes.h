#pragma once
// The style services: the class library's one view of the visual styles.
// They stand on the platform's visual-styles library (VisualStyles.h):
//
//   Available()  the library is there (VELMIRA_VISUAL_STYLES=off: it is not)
//   Enabled()    it is there, the application is themed and a style active;
//                the controls then let the style paint (their themed road),
//                else they take their classic road
//   DrawElement, DrawText, DrawParentBackground
//                an element's background and text, and the parent's
//                background under the pixels an element leaves uncovered,
//                through the library's classes ("BUTTON", "STATUS"); each
//                answers false, drawing nothing, when no style paints.
//
// The style itself is the system's own, named "Windows": its colours are
// the system colours (whose values come from the platform's fixed table):
//
//   GetSystemColor(c)      c itself: the system style maps nothing.
//   GetStyleColor(sc)      the system colour that paints that element in the
//                          classic look (table below).
//   GetStyleFontColor(sf)  the system colour of that element's text in the
//                          classic look (table below); never clNone, which
//                          would hide every caption drawn with it.
//
// Element colours:
//   scButtonNormal, scButtonHot, scButtonPressed, scButtonFocused,
//   scButtonDisabled, scPanel, scPanelDisabled, scGenericBackground,
//   scGenericGradientBase, scGenericGradientEnd, scToolBarGradientBase,
//   scToolBarGradientEnd, scSplitter, scCategoryButtons,
//   scCategoryButtonsGradientBase, scCategoryButtonsGradientEnd   clBtnFace
//   scEdit, scListBox, scComboBox, scGrid, scTreeView, scWindow    clWindow
//   scEditDisabled, scListBoxDisabled, scComboBoxDisabled          clBtnFace
//   scBorder                                                       clWindowFrame
//   scCategoryPanelGroup                                           clBtnShadow
//
// Font colours:
//   every "Normal", "Focused" and "Hot" text                       the element's text:
//       buttons, tabs, panels, status panels, check and radio       clBtnText
//       edits, list and combo boxes, grid cells, tree items         clWindowText
//       menu items, popup menu items                                clMenuText
//       window captions                                             clCaptionText
//   sfCaptionTextInactive                                           clInactiveCaptionText
//   every "Disabled" text                                           clGrayText
//   "Selected" and "Pressed" texts                                  clHighlightText
//   (but button, tab, header and fixed grid cell texts stay clBtnText: they
//   sit on the face, not on the highlight)
//
// A test can install other services (SetStyleServices): over another
// library (a fake that records what it is asked), or another named style to
// drive the code that reacts to a style's name or colours.

#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/ui/VisualStyles.h"

#include <QString>

#include <functional>
#include <memory>

VELMIRA_ENUM(TStyleColor, uint8_t, scBorder, scButtonDisabled, scButtonFocused, scButtonHot, scButtonNormal,
             scButtonPressed, scCategoryButtons, scCategoryButtonsGradientBase, scCategoryButtonsGradientEnd,
             scCategoryPanelGroup, scComboBox, scComboBoxDisabled, scEdit, scEditDisabled, scGrid,
             scGenericBackground, scGenericGradientBase, scGenericGradientEnd, scListBox, scListBoxDisabled,
             scPanel, scPanelDisabled, scSplitter, scToolBarGradientBase, scToolBarGradientEnd, scTreeView,
             scWindow)

VELMIRA_ENUM(TStyleFont, uint8_t, sfButtonTextDisabled, sfButtonTextFocused, sfButtonTextHot,
             sfButtonTextNormal, sfButtonTextPressed, sfCaptionTextInactive, sfCaptionTextNormal,
             sfCategoryPanelGroupHeaderHot, sfCategoryPanelGroupHeaderNormal, sfCheckBoxTextDisabled,
             sfCheckBoxTextFocused, sfCheckBoxTextHot, sfCheckBoxTextNormal, sfCheckBoxTextPressed,
             sfComboBoxItemDisabled, sfComboBoxItemFocused, sfComboBoxItemHot, sfComboBoxItemNormal,
             sfComboBoxItemSelected, sfEditBoxTextDisabled, sfEditBoxTextFocused, sfEditBoxTextHot,
             sfEditBoxTextNormal, sfEditBoxTextSelected, sfGridItemFixedHot, sfGridItemFixedNormal,
             sfGridItemFixedPressed, sfGridItemNormal, sfGridItemSelected, sfGroupBoxTextDisabled,
             sfGroupBoxTextNormal, sfHeaderSectionTextDisabled, sfHeaderSectionTextHot,
             sfHeaderSectionTextNormal, sfHeaderSectionTextPressed, sfListItemTextDisabled,
             sfListItemTextFocused, sfListItemTextHot, sfListItemTextNormal, sfListItemTextSelected,
             sfMenuItemTextDisabled, sfMenuItemTextHot, sfMenuItemTextNormal, sfMenuItemTextSelected,
             sfPanelTextDisabled, sfPanelTextNormal, sfPopupMenuItemTextDisabled, sfPopupMenuItemTextHot,
             sfPopupMenuItemTextNormal, sfPopupMenuItemTextSelected, sfRadioButtonTextDisabled,
             sfRadioButtonTextFocused, sfRadioButtonTextHot, sfRadioButtonTextNormal,
             sfRadioButtonTextPressed, sfStatusPanelTextDisabled, sfStatusPanelTextNormal,
             sfTabTextActiveDisabled, sfTabTextActiveHot, sfTabTextActiveNormal, sfTabTextInactiveDisabled,
             sfTabTextInactiveHot, sfTabTextInactiveNormal, sfTreeItemTextDisabled, sfTreeItemTextFocused,
             sfTreeItemTextHot, sfTreeItemTextNormal, sfTreeItemTextSelected, sfWindowTextDisabled,
             sfWindowTextNormal)

// The panel elements a style draws, and the colours it may give an element.
VELMIRA_ENUM(TThemedPanel, uint8_t, tpPanelBackground, tpPanelBevel)
VELMIRA_ENUM(TElementColor, uint8_t, ecEdgeHighLightColor, ecEdgeShadowColor, ecFillColor, ecTextColor)

// The kinds of element the style draws for the controls, each a class of
// the visual-styles library.
VELMIRA_ENUM(TThemedElement, uint8_t, teButton, teStatus)
// The push button in each of its looks.
VELMIRA_ENUM(TThemedButton, uint8_t, tbPushButtonNormal, tbPushButtonHot, tbPushButtonPressed,
             tbPushButtonDisabled, tbPushButtonDefaulted)
// The status bar itself, a pane, the pane under the grip and the grip.
VELMIRA_ENUM(TThemedStatus, uint8_t, tsStatusRoot, tsPane, tsGripperPane, tsGripper)

// An element as the library knows it: its class, part and state.
struct TThemedElementDetails {
    TThemedElement Element = teButton;
    int32_t Part = 0;
    int32_t State = 0;
    bool operator==(const TThemedElementDetails&) const = default;
};
TThemedElementDetails GetElementDetails(TThemedButton button);
TThemedElementDetails GetElementDetails(TThemedStatus status);
// The library's class name of the element kind: "BUTTON", "STATUS".
QString ThemedElementClass(TThemedElement element);

class TWinControl;

class TCustomStyleServices {
public:
    // Over the platform's library, as its switch says at each question.
    TCustomStyleServices();
    // Over the library given (null: none); for tests.
    explicit TCustomStyleServices(const TLibraryExports* library);
    virtual ~TCustomStyleServices();

    // The system style: "Windows".
    virtual QString Name() const;
    // Whether a style paints the controls (false: the classic road).
    virtual bool Enabled() const;
    // Whether the platform can paint with visual styles at all.
    virtual bool Available() const;
    // Whether the active style is the system's own (true for "Windows").
    virtual bool IsSystemStyle() const;
    virtual TColor GetSystemColor(TColor color) const;
    virtual TColor GetStyleColor(TStyleColor color) const;
    virtual TColor GetStyleFontColor(TStyleFont font) const;
    // The colour of that kind the style gives the element; false when it
    // gives none (the stand-in gives none, so the classic colours stand).
    virtual bool GetElementColor(TThemedPanel element, TElementColor kind, TColor& color) const;
    // The element's text in the colour, drawn or (DT_CALCRECT) measured as
    // DrawText (TextDraw.h) does, with its answer; the stand-in is DrawText
    // in that colour.
    virtual int32_t DrawText(TCanvas& canvas, TThemedPanel element, const QString& text, TRect& rect,
                             uint32_t flags, TColor color) const;

    // The element over rect, clipped to clip when given.
    virtual bool DrawElement(TCanvas& canvas, const TThemedElementDetails& details, const TRect& rect,
                             const TRect* clip = nullptr) const;
    // The text in rect as the style writes the element's text, with the
    // DrawText flags (TextDraw.h).
    virtual bool DrawText(TCanvas& canvas, const TThemedElementDetails& details, const QString& text,
                          const TRect& rect, uint32_t flags) const;
    // What the control's parent shows under rect (the control's client
    // coordinates; null: all of it), to go under an element that may leave
    // pixels uncovered.
    virtual bool DrawParentBackground(TWinControl* control, TCanvas& canvas, const TRect* rect) const;
    // The style's file, colour and size names; false when no style paints
    // or the library does not answer.
    virtual bool GetCurrentThemeName(QString& fileName, QString& colorName, QString& sizeName) const;

private:
    const TLibraryExports* Library() const;
    template <class F> const F* Entry(const char* name) const;
    // Opens the element's class for draw and closes it again; false when
    // no style paints or the library refuses.
    bool WithTheme(TThemedElement element, const std::function<int32_t(uintptr_t theme)>& draw) const;

    bool FFollowPlatform;
    const TLibraryExports* FLibrary;
};

// The active style services: over the platform's library unless a test
// installed others.
TCustomStyleServices& StyleServices();
// Installs style services (null puts the stand-in back); for tests.
void SetStyleServices(std::unique_ptr<TCustomStyleServices> services);
