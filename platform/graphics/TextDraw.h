#pragma once
// DrawText: a text formatted in a rectangle by the platform's DT_* flags, on
// any canvas (each line becomes one ExtTextOut, so a metafile records it as
// text). The lines are:
// - the text cut at every CR LF, CR or LF, unless DT_SINGLELINE;
// - with DT_WORDBREAK, cut further at spaces so each fits the width: the
//   spaces at a cut are dropped, and a word wider than the rectangle stands
//   alone on its line, or with DT_EDITCONTROL is cut between characters;
// - with DT_EXPANDTABS, tabs advance to the next multiple of 8 average
//   character widths (bits 8-15 give the count with DT_TABSTOP);
// - unless DT_NOPREFIX, "&x" shows x underlined and "&&" shows "&"
//   (DT_HIDEPREFIX drops the underline, DT_PREFIXONLY draws only it);
// - a line wider than the rectangle ends in "..." with DT_END_ELLIPSIS (for
//   word-broken text only the text's last line, or with DT_EDITCONTROL the
//   last line that fits the height when more text follows), is cut at a word
//   with DT_WORD_ELLIPSIS, or keeps the part after its last path separator
//   with DT_PATH_ELLIPSIS;
// - with DT_RTLREADING, each line shows in right-to-left reading order:
//   its first character at the right, runs of left-to-right letters and
//   numbers spelled left to right inside it, and brackets read right to left
//   mirrored (the line's place still follows DT_LEFT, DT_CENTER, DT_RIGHT).
// Each line is tmHeight high (plus the external leading with
// DT_EXTERNALLEADING), aligned by DT_CENTER or DT_RIGHT; a single line is
// placed by DT_VCENTER or DT_BOTTOM. Output is clipped to the rectangle
// unless DT_NOCLIP. The canvas's text alignment is taken as TA_LEFT |
// TA_TOP while drawing.

#include "platform/graphics/Canvas.h"

#include <QString>

// Draws the text and answers its height (with DT_VCENTER or DT_BOTTOM on a
// single line: from the rectangle's top to the bottom of the text). With
// DT_CALCRECT nothing is drawn: the rectangle's right and bottom move to
// bound the lines (an empty text is one empty line).
int32_t DrawText(TCanvas& canvas, const QString& text, TRect& rect, uint32_t format);

// What DrawCaption draws.
constexpr uint32_t DC_ACTIVE = 0x0001, DC_SMALLCAP = 0x0002, DC_TEXT = 0x0008, DC_GRADIENT = 0x0020;

// A window's caption band over the rectangle in the system's caption
// colours, active with DC_ACTIVE, else inactive; with DC_GRADIENT shading
// from the caption colour on the left to its gradient colour on the right;
// with DC_TEXT the text in the font given (the small-caption font for
// DC_SMALLCAP), two pixels in, centred vertically and cut with an ellipsis.
// The canvas keeps its own font and brush. False for an empty rectangle.
bool DrawCaption(TCanvas& canvas, const TRect& rect, const QString& text, const TFont* font, uint32_t flags);
