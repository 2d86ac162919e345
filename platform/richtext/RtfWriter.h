#pragma once
// Writing a document as RTF. The output depends on the document alone (fonts
// and colours in order of first use, one paragraph a line), so equal
// documents give equal bytes, and reading the output gives the document back.
// Characters outside ASCII are written as "\u" with a Windows-1252 stand-in.

#include "platform/richtext/RichTextDocument.h"

#include <QByteArray>

QByteArray WriteRtf(const TRichTextDocument& document);
