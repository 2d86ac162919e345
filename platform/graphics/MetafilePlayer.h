#pragma once
// Replaying metafiles onto a canvas.
//
// An enhanced metafile plays onto any canvas scaled so that its picture
// frame fills a rectangle of the canvas's logical space. The records draw
// through the canvas's own calls under a world transform that combines the
// metafile's mapping (map mode, window, viewport, world transform, layout)
// with the scaling into the rectangle and the canvas's own mapping; clip
// regions of the records (device units of the picture) are mapped the same
// way and never reach beyond the canvas's clip at the start. The canvas's
// state is saved before and restored after, so playing leaves it as it was.
//
// What plays: drawing objects and their table (pens, extended pens,
// brushes, hatches, DIB pattern and monochrome brushes, fonts, stock
// objects; palettes and colour spaces take their slot and are otherwise
// ignored), the device-context state, lines, polylines, polygons,
// poly-polygons, Béziers (32- and 16-bit forms, the "To" forms from the
// current position), rectangles, ellipses, rounded rectangles, arcs, chords,
// pies (clockwise too), pixels, flood fills, rectangle gradients, regions
// (fill, frame, invert, paint), clipping (region, rectangle, path, offset,
// meta region), bitmaps (BITBLT, STRETCHBLT, STRETCHDIBITS, TRANSPARENTBLT,
// ALPHABLEND; BITBLT without a bitmap is a pattern fill), text
// (EXTTEXTOUTW, EXTTEXTOUTA in Windows-1252, SMALLTEXTOUT) with the
// recorded advances, angle arcs, and paths (what is drawn between BEGINPATH
// and ENDPATH, collected by the canvas; filled by the fill mode, stroked
// with the pen at its device width, or selected as clip). The records are
// read through EmfRecords.h, as the report library's reader reads them. Records with nothing for
// this canvas to do are passed over by their size: comments (EMF+ drawing
// kept in comments included: the plain records beside them draw the same
// picture), colour management, palettes, the miter limit, mapper flags,
// text justification (the recorded advances carry it), and records of kinds
// not listed here (mask and parallelogram transfers, triangle gradients,
// text given as glyph indexes, whose glyphs belong to the writer's fonts).
// Text inside a path bracket is not drawn.
//
// Everything read from the bytes is bounds-checked: a record that does not
// fit its own size, counts that exceed their record, a bitmap larger than its
// data can describe, or records that do not chain to the end-of-file record
// raise EInvalidGraphic naming the record; invalid values of a well-formed
// record (a zero extent, an unknown mode, a singular transform) are ignored
// as the platform ignores such calls.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfRecords.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class TMetafile;

// Plays the records so that the picture frame fills the rectangle (a
// negative width or height mirrors).
void PlayEnhMetaFile(TCanvas& canvas, const QByteArray& emf, const TRect& rect);

// Reads a placeable Windows metafile and records it into the metafile as an
// enhanced metafile for the reference display, its frame the bounding box of
// the placeable header. EInvalidGraphic for bytes of another kind or records
// that do not fit.
void ConvertPlaceableWmf(const QByteArray& wmf, TMetafile& metafile);
