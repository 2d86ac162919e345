#pragma once
// Range formatting: lays a character range of a document out into a
// rectangle and, when asked, draws it.
//
// The text is measured by the platform's font engine at the measuring
// canvas's resolution (a printer, its information context, a raster canvas
// at the printer's resolution) and drawn on the target canvas with exactly
// those advances, each run by ExtTextOut clipped to its own box; the boxes
// of a line abut. So a page measured for the printer looks the same on the
// screen, in a metafile and in a PDF, only scaled. The rectangle is in twips
// of the target, as rich edits take it; lines break at spaces (a word wider
// than the line at a character), every line holds at least one character,
// and a line lower than the rest of the rectangle ends the range.

#include "platform/graphics/Region.h"
#include "platform/richtext/RichTextDocument.h"

#include <cstdint>

class TCanvas;

struct TRichFormatRange {
    TCanvas* Target = nullptr;  // drawn on when rendering (may be null otherwise)
    TCanvas* Measure = nullptr; // measured at; the target when null
    TRect Rect;                 // twips of the target
    int32_t Start = 0;
    int32_t End = -1; // -1: to the end of the text
};

struct TRichFormatResult {
    int32_t NextChar = 0; // the first character that did not fit
    int32_t Height = 0;   // pixels of the measuring canvas the lines took
};

TRichFormatResult FormatRichTextRange(const TRichTextDocument& document, const TRichFormatRange& range, bool render);

// The text a numbered paragraph's number shows ("3.", "c.", "iv.", a bullet).
QString RichNumberText(TRichNumbering numbering, int32_t number);
