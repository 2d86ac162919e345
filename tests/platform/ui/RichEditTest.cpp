// The rich edit: lines, selection, attributes, search, streams, and use off
// the main thread without a window.

#include "platform/ui/Forms.h"
#include "platform/ui/RichEdit.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/graphics/PainterCanvas.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/TestOutput.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Returns a copy of the bytes, since the stream's memory goes away with the stream. The format is
// RTF unless the edit is set to plain text.
QByteArray Saved(const TRichEdit& edit)
{
    TMemoryStream stream;
    edit.GetLines()->SaveToStream(stream);
    return QByteArray(static_cast<const char*>(stream.Memory()), qsizetype(stream.GetSize()));
}

void Load(TRichEdit& edit, const QByteArray& data)
{
    TBytesStream stream(data);
    edit.GetLines()->LoadFromStream(stream);
}

} // namespace

TEST(RichEdit, LinesAreParagraphs)
{
    TRichEdit edit(nullptr);
    TRichEditStrings& lines = *edit.GetLines();
    EXPECT_EQ(lines.GetCount(), 0);
    lines.Add("one");
    lines.Add("two");
    lines.Insert(1, "between");
    // Each line added this way is closed by CR LF, the last one included.
    EXPECT_EQ(lines.GetText(), "one\r\nbetween\r\ntwo\r\n");
    lines.Delete(0);
    lines.SetStrings(1, "TWO");
    EXPECT_EQ(lines.GetText(), "between\r\nTWO\r\n");
    edit.SetText("a\r\nb");
    EXPECT_EQ(lines.GetCount(), 2);
    lines.Add("c");
    // The text set above did not end in a line break, so Add first has to close "b"; otherwise the
    // result would be "bc".
    EXPECT_EQ(edit.GetText(), "a\r\nb\r\nc\r\n");
    // Deleting from the end keeps the lower index valid for the next call.
    lines.Delete(2);
    lines.Delete(1);
    EXPECT_EQ(edit.GetText(), "a\r\n");
    EXPECT_THROW(lines.GetStrings(1), EStringListError);
    // None of the line operations may create a window, which is what lets the edit work without
    // one.
    EXPECT_FALSE(edit.HandleAllocated());
}

TEST(RichEdit, SelectionAttributesAndParagraph)
{
    TRichEdit edit(nullptr);
    edit.SetText("plain bold");
    // "plain " takes six characters, so the selection covers positions 6 to 9. That is why
    // position 5 is checked below as not bold.
    edit.SetSelStart(6);
    edit.SetSelLength(4);
    EXPECT_EQ(edit.GetSelText(), "bold");
    edit.GetSelAttributes()->SetStyle(TFontStyles{fsBold});
    edit.GetSelAttributes()->SetSize(16);
    edit.GetSelAttributes()->SetColor(clRed);
    edit.GetParagraph()->SetAlignment(taCenter);
    edit.GetParagraph()->SetLeftIndent(36);
    edit.GetParagraph()->SetTabCount(300); // no more stops than a paragraph keeps
    EXPECT_EQ(edit.GetParagraph()->GetTabCount(), RichMaxTabStops);
    EXPECT_TRUE(edit.Document().CharFormat(6).Bold);
    EXPECT_FALSE(edit.Document().CharFormat(5).Bold);
    // The document stores sizes in half-points, so 16 points become 32. Indents are stored in
    // twentieths of a point: 36 * 20 = 720.
    EXPECT_EQ(edit.Document().CharFormat(9).HalfPoints, 32);
    EXPECT_EQ(edit.Document().ParaFormat(0).LeftIndent, 720);
    TFont font;
    edit.GetSelAttributes()->AssignTo(&font);
    EXPECT_EQ(font.GetSize(), 16);
    EXPECT_EQ(font.GetColor(), clRed);
    // What was set reads back from RTF.
    TRichEdit copy(nullptr);
    Load(copy, Saved(edit));
    EXPECT_TRUE(copy.Document() == edit.Document());
    EXPECT_EQ(copy.GetParagraph()->GetAlignment(), taCenter);
}

TEST(RichEdit, FindTextByRangeWordAndCase)
{
    TRichEdit edit(nullptr);
    edit.SetText("Cat concat CAT cat");
    struct TCase {
        int32_t Start, Length;
        TSearchTypes Options;
        int32_t Found;
    };
    // The matches in the text start at 0, 7 (inside "concat"), 11 and 15. A length of -1 searches
    // to the end. In the last row the range covers positions 1 to 8, while the match at 7 ends at
    // 9.
    const TCase cases[] = {
        {0, -1, {}, 0},
        {1, -1, {}, 7},
        {1, -1, {stWholeWord}, 11},
        {1, -1, {stWholeWord, stMatchCase}, 15},
        {0, -1, {stMatchCase}, 7},
        {1, 8, {}, -1}, // the match would end past the range
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(edit.FindText("cat", c.Start, c.Length, c.Options), c.Found) << c.Start << " " << c.Length;
    }
}

TEST(RichEdit, UnreadableStreamKeepsTheDocument)
{
    TRichEdit edit(nullptr);
    Load(edit, "{\\rtf1 {\\b kept}}");
    // The \bin count promises far more bytes than follow, so reading fails. The text and its bold
    // format must survive, so a failed load may not leave a half-read document.
    EXPECT_THROW(Load(edit, "{\\rtf1 \\bin99999 x}"), EInvalidOperation);
    EXPECT_EQ(edit.GetText(), "kept");
    EXPECT_TRUE(edit.Document().CharFormat(0).Bold);
    // Plain text comes in as it is, with PlainText even when it looks like RTF.
    edit.SetPlainText(true);
    Load(edit, "{\\rtf1 x}");
    EXPECT_EQ(edit.GetText(), "{\\rtf1 x}");
    // Saving closes the last line with CR LF even though the loaded text had none.
    EXPECT_EQ(Saved(edit), "{\\rtf1 x}\r\n");
}

TEST(RichEdit, ProtectedTextAndMaxLength)
{
    TRichEdit edit(nullptr);
    Load(edit, "{\\rtf1 open {\\protect locked}}");
    // "open " takes five characters, so this selects "loc" in the protected word, and a permitted
    // replacement leaves "Xked".
    edit.SetSelStart(5);
    edit.SetSelLength(3);
    edit.SetSelText("X");
    EXPECT_EQ(edit.GetText(), "open locked"); // no handler: protected text stays
    edit.OnProtectChange = [](TObject*, int32_t, int32_t, bool& allow) { allow = true; };
    // The refused attempt must leave the selection in place, since it is not set again before this
    // call.
    edit.SetSelText("X");
    EXPECT_EQ(edit.GetText(), "open Xked");
    edit.SetMaxLength(10);
    edit.SetSelStart(0);
    edit.SetSelText("abc");
    // The text has 9 characters and the limit is 10, so just the first letter of "abc" fits.
    EXPECT_EQ(edit.GetText(), "aopen Xked");
}

TEST(RichEdit, WorksOnAnyThreadWithoutAWindow)
{
    QByteArray saved;
    // The starting values differ, so the comparison after the join cannot pass unless the worker
    // has filled them in.
    int32_t fitted = 0, length = -1;
    std::thread worker([&] {
        TRichEdit edit(nullptr);
        Load(edit, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Worker {\\i thread} text\\par second}");
        // Its own raster canvas at a printer's resolution.
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        TDeviceCaps caps;
        caps.LogPixelsX = caps.LogPixelsY = 300;
        TPainterCanvas canvas(&image, caps);
        // The rectangle is in twips, 1440 to the inch, so the area is one inch square, or 300 by
        // 300 pixels here. NextChar equal to the text length means the whole text fitted.
        fitted = edit.FormatRange(TRichFormatRange{&canvas, &canvas, TRect{0, 0, 1440, 1440}, 0, -1}, true).NextChar;
        length = edit.GetTextLength();
        saved = Saved(edit);
    });
    // The results are plain variables shared with the worker, so they may be read only after the
    // join.
    worker.join();
    EXPECT_EQ(fitted, length);
    EXPECT_TRUE(saved.startsWith("{\\rtf1"));
}

TEST(RichEdit, PaintsTheDocumentInItsWindow)
{
    UiTest::TUiApp app;
    TForm* form = app.App().CreateForm<TForm>();
    auto* edit = new TRichEdit(form);
    edit->SetParent(form);
    edit->SetBounds(8, 8, 240, 80);
    Load(*edit, "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs20 Hello "
                "{\\b\\cf1 rich} text\\par\\qc centred}");
    UiTest::ShowForm(form);
    const QImage shot = UiTest::Grab(edit);
    shot.save(TestOutput::FilePath("richedit.png"));
    bool red = false;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // The thresholds allow for smoothed glyph edges around the colour 200, 0, 0. The green
            // limit rules out the white background, whose red is high too.
            red = red || (qRed(shot.pixel(x, y)) > 150 && qGreen(shot.pixel(x, y)) < 80);
        }
    }
    EXPECT_TRUE(red);
}
