#pragma once
// Copies of the pages of a PDF document, as a printer making copies gives
// them: collated (1 2 3 1 2 3) or not (1 1 2 2 3 3). The copies are an
// incremental update appended to the document: the pages repeated share
// their content with the first copy, so a hundred copies cost a few bytes
// each. It reads the documents our printer writes (a cross-reference table
// and a flat page tree); EPrinter for anything else.

#include <QByteArray>

#include <cstdint>

QByteArray PdfPageCopies(const QByteArray& pdf, int32_t copies, bool collate);

// Whether a document our printer wrote reached its file whole: it ends with
// its end marker and every object lies where its cross-reference table says.
// A write the disk refused part way (a full disk, a file-size limit) fails
// this, though the PDF writer never says so.
bool PdfIsWhole(const QByteArray& pdf);
