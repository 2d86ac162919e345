#pragma once
// A class's published table as stored definitions and scripts meet it:
// names found by GetPropInfo, and values that a definition gives read into
// an object and written back as they were. Header only: the programs that
// use it link the object model themselves.

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/core/TypInfo.h"
#include "platform/rtl/Streams.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace PublishedTable {

inline void ExpectNames(TClass aClass, std::initializer_list<const char*> aNames)
{
    for (const char* name : aNames)
        EXPECT_NE(GetPropInfo(aClass, QString::fromUtf8(name)), nullptr)
            << aClass->ClassName().toStdString() << " does not publish " << name;
}

// One property line of a definition: "Caption = 'Maxi'" is {"Caption", "'Maxi'"}.
struct TLine {
    const char* Name;
    const char* Text;
};

// Where the lines go: the root's own definition ("Form1: TForm"), or the
// definition of one object the root holds ("Viewer1: TppViewer").
struct TPlace {
    const char* Root;
    const char* Child = nullptr;

    QByteArray Indent() const { return Child ? "    " : "  "; }
};

inline QByteArray Definition(const TPlace& aPlace, const std::vector<TLine>& aLines)
{
    QByteArray text = QByteArray("object ") + aPlace.Root + "\r\n";
    if (aPlace.Child)
        text += QByteArray("  object ") + aPlace.Child + "\r\n";
    for (const TLine& line : aLines)
        text += aPlace.Indent() + line.Name + " = " + line.Text + "\r\n";
    if (aPlace.Child)
        text += "  end\r\n";
    return text + "end\r\n";
}

// The root's definition as the writer makes it, in text.
inline QByteArray Written(TComponent* aRoot)
{
    TBytesStream binary;
    WriteComponentToStream(binary, aRoot);
    return ObjectBinaryToText(binary.GetBytes());
}

// Reads the definition into aRoot and expects each line back, the same, in
// what the root writes; answers what it wrote.
inline QByteArray ExpectReadBack(TComponent* aRoot, const TPlace& aPlace, const std::vector<TLine>& aLines)
{
    TBytesStream stream(ObjectTextToBinary(Definition(aPlace, aLines)));
    ReadComponentFromStream(stream, aRoot);
    const QByteArray written = Written(aRoot);
    for (const TLine& line : aLines)
        EXPECT_TRUE(written.contains("\n" + aPlace.Indent() + line.Name + " = " + line.Text + "\r\n"))
            << line.Name << " = " << line.Text << " is not written back in\n"
            << written.toStdString();
    return written;
}

// None of the names is written at the place's level.
inline void ExpectNotWritten(const QByteArray& aWritten, const TPlace& aPlace, std::initializer_list<const char*> aNames)
{
    for (const char* name : aNames)
        EXPECT_FALSE(aWritten.contains("\n" + aPlace.Indent() + name + " = ")) << name << " is written";
}

} // namespace PublishedTable
