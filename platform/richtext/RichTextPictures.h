#pragma once
// The pictures of rich text as graphics of the platform: EMF and PNG, JPEG as
// they stand, a Windows metafile behind a placeable header made from the
// picture's size, a DIB behind a bitmap file header.

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Region.h"
#include "platform/richtext/RichTextDocument.h"

#include <memory>

class TCanvas;

// Null when the bytes are not a picture the platform reads.
std::unique_ptr<TGraphic> RichPictureGraphic(const TRichPicture& picture);
// Stretched into the rectangle; a picture that cannot be read draws nothing.
void DrawRichPicture(TCanvas& canvas, const TRichPicture& picture, const TRect& rect);
