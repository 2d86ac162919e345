#pragma once
// Visual styles. Linux has no style engine, so the style services the
// controls ask are one stand-in: the classic system style, named "Windows",
// disabled and unavailable, so every control that would let a style paint
// takes its classic road. The stand-in still answers colour questions, from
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
// A test can install another named style (SetStyleServices) to drive the
// code that reacts to a style's name or colours; nothing else changes styles,
// so the theme-changed and style-changed messages never come.

#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"

#include <QString>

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

class TCustomStyleServices {
public:
    virtual ~TCustomStyleServices();

    // The stand-in: "Windows".
    virtual QString Name() const;
    // Whether a style paints the controls (false: the classic road).
    virtual bool Enabled() const;
    // Whether the platform could paint with visual styles at all (false).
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
};

// The active style services: the stand-in unless a test installed another.
TCustomStyleServices& StyleServices();
// Installs style services (null puts the stand-in back); for tests.
void SetStyleServices(std::unique_ptr<TCustomStyleServices> services);
