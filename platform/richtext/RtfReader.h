#pragma once
// Reading rich text. Data that starts with "{\rtf" is RTF; anything else is
// plain text (UTF-8 when it is valid UTF-8, else Windows-1252). A NUL byte
// ends the data either way.
//
// The RTF reader is as forgiving as a rich edit: unknown control words are
// skipped, unknown "\*" destinations with them, groups still open at the end
// are closed, a broken picture is left out. It gives up (EReadError) only
// past its fixed limits: groups nested deeper than RtfMaxNesting, "\bin"
// data past the end of the data, a picture larger than RtfMaxPictureBytes.
// Numbers are read as 32-bit values and larger ones are clamped.

#include "platform/richtext/RichTextDocument.h"

#include <QByteArray>

constexpr int32_t RtfMaxNesting = 1000;
constexpr int32_t RtfMaxPictureBytes = 64 * 1024 * 1024;

bool IsRtfData(const QByteArray& data);
// RTF or plain text; plain text takes the given format.
TRichTextDocument ReadRichText(const QByteArray& data, const TRichCharFormat& plainFormat = {});
TRichTextDocument ReadRtf(const QByteArray& data);
// Plain-text bytes: UTF-8 when valid, else Windows-1252; a NUL ends them.
QString DecodePlainText(const QByteArray& data);
// CR LF, CR and LF each end a paragraph.
TRichTextDocument PlainTextDocument(const QString& text, const TRichCharFormat& format);
