#pragma once
// The text form of a component stream, as people read and edit it:
//
//   object Form1: TForm1
//     Caption = 'Vendas'
//     object Label1: TLabel
//       Font.Name = 'Arial'
//     end
//   end
//
// Lines end with CR LF and each level is indented by two spaces. Numbers are
// written and read with "." as decimal separator whatever the user's locale.
// Names and identifiers are UTF-8, with a byte-order mark in front when any
// holds a character beyond 7-bit ASCII; wide strings spell such characters
// as "#" and their UTF-16 code.

#include <QByteArray>

class TStream;

// Reads the signature and one component from the input's position and
// writes its text. EReadError for a corrupt stream, among it "Error reading
// Object.Property: N" for an unknown value type N.
void ObjectBinaryToText(TStream& input, TStream& output);
// Reads one object's text from the input's position to its end and writes
// the signature and the component. EParserError for text that is no
// component ("Invalid property value" for a value of no known form).
void ObjectTextToBinary(TStream& input, TStream& output);
// The same for a whole stream held in memory.
QByteArray ObjectBinaryToText(const QByteArray& binary);
QByteArray ObjectTextToBinary(const QByteArray& text);
