/*
 * Marks found text on a page, either by building a new draw text that lies over the occurrence or
 * by recolouring a rich text in its own stream. The registry picks a highlighter by the draw
 * command's class and keeps the object, so the fields filled by one CreateHighlight call are
 * reused by the next. For plain text the order matters: the canvas font is set, the occurrence is
 * found again in the text, its offset and size are measured at the device's scale, and these are
 * divided back to page units before the new command is placed.
 */
#include "report/preview/ppTextSearchHighlighter.h"

#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/RichEdit.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppRTFEngine.h"
#include "report/foundation/ppRichTxDrwCmd.h"
#include "report/foundation/ppUnits.h"
#include "report/preview/ppTextSearchPage.h"
#include "report/preview/ppTextSearchToolbox.h"

#include <cmath>
#include <mutex>

VELMIRA_CLASS_INFO(TppTextSearchDrawCommandHighlighter, table) {}
VELMIRA_CLASS_INFO(TppTextSearchHighlighter, table) {}
VELMIRA_CLASS_INFO(TppTextSearchSelectionHighlighter, table) {}
VELMIRA_CLASS_INFO(TppTextSearchRichTextHighlighter, table) {}

namespace {

int32_t Round(double aValue)
{
    // By default nearbyint takes a tie to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(aValue));
}

} // namespace

// ---------------------------------------------------------------------------
// TppTextSearchDrawCommandHighlighter

void TppTextSearchDrawCommandHighlighter::CheckArguments(TppDrawCommand* aDrawCommand,
                                                         TppTextSearchOccurrence* aOccurrence) const
{
    if (!aDrawCommand)
        throw ESearchHighlightError(QStringLiteral(
            "TppTextSearchDrawCommandHighlighter.CreateHighlight: Must pass a non nil draw command object."));
    if (!aOccurrence)
        throw ESearchHighlightError(QStringLiteral("TppTextSearchDrawCommandHighlighter.CreateHighlight: Must pass "
                                                   "a non nil draw command search Artifact object."));
}

std::unique_ptr<TppDrawCommand> TppTextSearchDrawCommandHighlighter::CreateHighlight(
    TppDrawCommand* aDrawCommand, TppTextSearchOccurrence* aOccurrence, TCanvas* aCanvas, const QString&)
{
    CheckArguments(aDrawCommand, aOccurrence);
    if (!aCanvas)
        throw ESearchHighlightError(QStringLiteral(
            "TppTextSearchDrawCommandHighlighter.CreateHighlight: Must pass a non nil TCanvas object."));
    // The base makes no highlight of its own; overrides call it for its argument checks and go on
    // from there.
    return nullptr;
}

void TppTextSearchDrawCommandHighlighter::EraseHighlight(TppDrawCommand* aDrawCommand,
                                                         TppTextSearchOccurrence* aOccurrence, TCanvas*,
                                                         const QString&)
{
    CheckArguments(aDrawCommand, aOccurrence);
}

// ---------------------------------------------------------------------------
// TppTextSearchHighlighter

TppTextSearchHighlighter::TppTextSearchHighlighter() : FOriginalDrawCommandFont(std::make_unique<TFont>()) {}

TppTextSearchHighlighter::~TppTextSearchHighlighter() = default;

std::unique_ptr<TppDrawCommand> TppTextSearchHighlighter::CreateHighlight(TppDrawCommand* aDrawCommand,
                                                                          TppTextSearchOccurrence* aOccurrence,
                                                                          TCanvas* aCanvas,
                                                                          const QString& aSearchText)
{
    inherited::CreateHighlight(aDrawCommand, aOccurrence, aCanvas, aSearchText);
    auto* drawText = dynamic_cast<TppDrawText*>(aDrawCommand);
    if (!drawText)
        throw ESearchHighlightError(
            QStringLiteral("TppTextSearchHighlighter.HighlightText: Must pass a TppDrawText object."));
    // Kept in fields for the helpers below, which measure on this canvas. Both pointers are
    // borrowed and meant for the current call.
    FDrawText = drawText;
    FCanvas = aCanvas;
    // The colours are saved in the occurrence and not here, because this object serves other
    // commands as well.
    aOccurrence->SetOriginalBackgroundColor(drawText->GetColor());
    aOccurrence->SetOriginalTextColor(drawText->GetFont()->GetColor());

    // Assign takes over the whole font, so the substituted name and the device height have to come
    // after it.
    aCanvas->GetFont()->Assign(drawText->GetFont());
    aCanvas->GetFont()->SetName(TppDeviceSubstitutions::SubstituteFont(drawText->GetFont()->GetName()));
    // CreateHighlightDrawText starts from this copy, which still has the font name from before the
    // substitution.
    FOriginalDrawCommandFont->Assign(drawText->GetFont());
    // A height of 0 means that no screen device has prepared the text, so there is no size to
    // measure with.
    if (drawText->GetDeviceFontHeight() == 0)
        throw ESearchHighlightError(
            QStringLiteral("TppTextSearchHighlighter.CreateHighlight: Must use a screen device to generate "
                           "highlights. ") +
            drawText->ClassName());
    aCanvas->GetFont()->SetHeight(drawText->GetDeviceFontHeight());

    // Either branch leaves the offset, the size and the text in the fields that
    // CreateHighlightDrawText and PositionHighlight read, so this must come before them.
    if (drawText->GetIsMultiLine())
        MultiLinePosition(*aOccurrence, aSearchText);
    else
        SingleLinePosition(*aOccurrence, aSearchText);

    std::unique_ptr<TppDrawText> highlight = CreateHighlightDrawText();
    if (!highlight)
        throw ESearchHighlightError(
            QStringLiteral("TppTextSearchHighlighter.Highlight: Cannot create a draw command to highligh the text."));
    PositionHighlight(*highlight);

    if (drawText->GetTextAlignment() == taFullJustified && drawText->GetIsMemo()) {
        // A justified line spreads its words: only the whole line, spread the
        // same way, lies over them.
        const QString eop = TppTextMarkups::EOP();
        // Only this copy loses the paragraph mark; FFullLineText keeps it for the test below.
        QString line = FFullLineText;
        highlight->SetText(line.remove(eop));
        int32_t position = 0;
        // A result of 0 means the line has no paragraph mark and is spread over the full width. A
        // line with the mark ends its paragraph and is not spread, so its highlight is not
        // justified either.
        if (TppTextSearchToolboxRegistry::GetToolboxPlugin().SearchLine(FFullLineText, eop, GetCaseSensitive(),
                                                                        GetWholeWord(), position) == 0)
            highlight->SetTextAlignment(taFullJustified);
    }
    return highlight;
}

int32_t TppTextSearchHighlighter::FindNextOccurrence(const QString& aSearchText, QString& aRemaining,
                                                     QString& aConsumed, int32_t aSearchLength, int32_t& aPosition)
{
    // In "the cat, the dog" the first call for "the" finds 1 and consumes 3 characters. The second
    // finds 7 in the remainder and consumes 9, so aPosition grows from 3 to 12, the end of that
    // hit in the whole line. A miss returns 0 and leaves the strings and the position untouched.
    int32_t found = 0;
    TppTextSearchToolboxRegistry::GetToolboxPlugin().SearchLine(aRemaining, aSearchText, GetCaseSensitive(),
                                                                GetWholeWord(), found);
    if (found == 0)
        return 0;
    const int32_t consumed = found + aSearchLength - 1;
    aConsumed += aRemaining.left(consumed);
    aRemaining.remove(0, consumed);
    aPosition += consumed;
    return found;
}

void TppTextSearchHighlighter::SingleLinePosition(TppTextSearchOccurrence& aOccurrence, const QString& aSearchText)
{
    if (aOccurrence.GetOccurrenceIndex() <= 0)
        return;
    const QString text = FDrawText->GetText();
    QString remaining = text;
    QString consumed;
    int32_t position = 0;
    for (int32_t index = 0; index < aOccurrence.GetOccurrenceIndex(); ++index)
        FindNextOccurrence(aSearchText, remaining, consumed, int32_t(aSearchText.size()), position);
    // This has to precede CalculateSize, which measures the FSearchText set here.
    CalculateLeftPosition(position, int32_t(aSearchText.size()), text);
    FFullLineText = text;
    FTopPosition = 0;
    CalculateSize();
    // Each call pairs a horizontal value with a vertical one, because ScaleToPage divides its
    // first argument by the X scale and its second by the Y scale.
    ScaleToPage(FLeftPosition, FTopPosition);
    ScaleToPage(FTextWidth, FTextHeight);
}

void TppTextSearchHighlighter::MultiLinePosition(TppTextSearchOccurrence& aOccurrence, const QString& aSearchText)
{
    FSearchText = TppTextSearchToolbox::FoldCase(aSearchText);
    TStrings* lines = FDrawText->GetWrappedText();
    const int32_t lineIndex = aOccurrence.GetLineNumber() - 1;
    // The line number was stored during the search. If the text now wraps into fewer lines, this
    // raises an error instead of reading beyond the list.
    if (lineIndex < 0 || lineIndex >= lines->GetCount())
        throw ESearchHighlightError(
            QStringLiteral("TppTextSearchHighlighter.CreateHighlight: The text has no line %1.")
                .arg(aOccurrence.GetLineNumber()));
    const QString line = lines->GetStrings(lineIndex);
    QString remaining = line;
    QString consumed;
    int32_t position = 0;
    int32_t foundCount = 0;
    // The count ends at a miss, so a line with fewer hits than the index asks for yields its last
    // one: index 3 in a line with two hits marks the second.
    while (foundCount < aOccurrence.GetOccurrenceIndex() &&
           FindNextOccurrence(aSearchText, remaining, consumed, int32_t(aSearchText.size()), position) != 0)
        ++foundCount;
    if (foundCount == 0)
        return;
    CalculateLeftPosition(position, int32_t(aSearchText.size()), line);
    CalculateSize();
    ScaleToPage(FLeftPosition, FTopPosition);
    ScaleToPage(FTextWidth, FTextHeight);
    FTopPosition = lineIndex * FTextHeight;
    FFullLineText = line;
}

int32_t TppTextSearchHighlighter::WidthInMMThousandths(const QString& aText) const
{
    // The canvas carries the font at device height, so the result is still at the device's scale
    // and needs ScaleToPage later. On a 96 dpi screen 96 pixels give 25400.
    const int32_t pixels = TppTextSearchToolbox().CalculateTextWidth(aText, *FCanvas);
    return ppToMMThousandths(float(pixels), utScreenPixels, pprtHorizontal);
}

void TppTextSearchHighlighter::CalculateLeftPosition(int32_t aEndPosition, int32_t aLength, const QString& aText)
{
    // The end position counts the characters up to and including the hit: 12 with a length of 3
    // starts at index 9, just after "the cat, ".
    const int32_t start = aEndPosition - aLength; // 0-based
    // Taken from the line and not from the search text, so the highlight repeats the letters as
    // printed: a search for "the" that also accepts "The" shows "The".
    FSearchText = aText.mid(start, aLength);
    const int32_t before = WidthInMMThousandths(aText.left(start));
    const int32_t occurrence = WidthInMMThousandths(FSearchText);
    const int32_t after = WidthInMMThousandths(aText.mid(start + aLength));
    switch (FDrawText->GetTextAlignment()) {
    case taLeftJustified:
        // The line begins at the left edge, so the width before the hit is its offset.
        FLeftPosition = before;
        break;
    case taRightJustified: {
        // Measured on the device, where the text's box is as wide as its
        // page width at the device's scale.
        const int32_t boxPixels =
            Round(Round(ppFromMMThousandths(FDrawText->GetWidth(), utScreenPixels, pprtHorizontal)) * GetScaleX());
        // Counted back from the right edge: a box of 50000 with a hit of 8000 and 12000 of text
        // after it puts the hit at 30000.
        FLeftPosition =
            ppToMMThousandths(float(boxPixels), utScreenPixels, pprtHorizontal) - occurrence - after;
        break;
    }
    case taCentered:
        // The free width is halved and added in front. With a line width of 10000 and parts of
        // 2000, 1000 and 3001, 3999 is free; half of it less 0.5 is 1999, so the hit starts at
        // 3999.
        FLeftPosition = before + Round((FDrawText->GetDeviceLineWidth() - before - occurrence - after) / 2.0 - 0.5);
        break;
    case taFullJustified:
        // The highlight of a justified line covers the whole line and so starts at its left edge.
        FLeftPosition = 0;
        break;
    }
}

void TppTextSearchHighlighter::CalculateSize()
{
    // Spread or rotated text is covered over the full line width, as the measured width of the
    // word alone does not tell which stretch it takes up.
    const bool measured = FDrawText->GetTextAlignment() != taFullJustified && FDrawText->GetAngle() == 0;
    // The allowance added next is multiplied by the scale because ScaleToPage divides it out
    // again: 750 at scale 2 is 1500 here and 750 on the page.
    FTextWidth = measured ? WidthInMMThousandths(FSearchText) : FDrawText->GetDeviceLineWidth();
    // The slant of an italic face reaches beyond its advances.
    FTextWidth += Round((FDrawText->GetFont()->GetStyle().Contains(fsItalic) ? 750 : 100) * GetScaleX());
    FTextHeight = FDrawText->GetDeviceLineHeight();
    // With a height of 0 the highlight would have no area, and MultiLinePosition would put the
    // hits of different lines at the same top.
    if (FTextHeight == 0)
        throw ESearchHighlightError(QStringLiteral(
            "TppTextSearchHighlighter.CalculateSize: Must use a screen device to generate highlights."));
}

void TppTextSearchHighlighter::ScaleToPage(int32_t& aX, int32_t& aY) const
{
    // Goes from device scale to page scale, so a width of 3000 at a scale of 1.5 becomes 2000.
    // Neither scale may be 0.
    aX = Round(aX / GetScaleX());
    aY = Round(aY / GetScaleY());
}

void TppTextSearchHighlighter::PositionHighlight(TppDrawText& aHighlight) const
{
    // The offsets are measured along an unrotated line, so a rotated text is covered as a whole,
    // from its own corner and with its full text in place of the hit.
    if (FDrawText->GetAngle() != 0) {
        aHighlight.SetLeft(FDrawText->GetLeft());
        aHighlight.SetTop(FDrawText->GetTop());
        aHighlight.SetText(FDrawText->GetText());
    } else {
        aHighlight.SetLeft(FDrawText->GetLeft() + FLeftPosition);
        aHighlight.SetTop(FDrawText->GetTop() + FTopPosition);
    }
    aHighlight.SetWidth(FTextWidth);
    aHighlight.SetHeight(FTextHeight);
}

std::unique_ptr<TppDrawText> TppTextSearchHighlighter::CreateHighlightDrawText()
{
    auto highlight = std::make_unique<TppDrawText>(nullptr);
    highlight->SetAngle(FDrawText->GetAngle());
    highlight->SetRotatedOrigin(FDrawText->GetRotatedOrigin());
    highlight->SetRedrawPage(true);
    highlight->SetColor(GetColor());
    TFont* font = highlight->GetFont();
    // The copied font comes first, since Assign would undo the colour, name and height set after
    // it.
    font->Assign(FOriginalDrawCommandFont.get());
    font->SetColor(GetTextColor());
    font->SetName(TppDeviceSubstitutions::SubstituteFont(FOriginalDrawCommandFont->GetName()));
    // The device height goes back to scale 1 with its fraction dropped: -25 at a scale of 1.5
    // gives -16.
    font->SetHeight(static_cast<int32_t>(std::trunc(FDrawText->GetDeviceFontHeight() / GetScaleY())));
    highlight->SetText(FSearchText);
    highlight->SetTransparent(GetTransparent());
    return highlight;
}

TppTextSearchSelectionHighlighter::TppTextSearchSelectionHighlighter()
{
    // These are the system's colours for selected items, so a hit looks like a selection in the
    // user's own colour scheme.
    SetColor(clHighlight);
    SetTextColor(clHighlightText);
}

// ---------------------------------------------------------------------------
// TppTextSearchRichTextHighlighter

std::unique_ptr<TppDrawCommand> TppTextSearchRichTextHighlighter::CreateHighlight(
    TppDrawCommand* aDrawCommand, TppTextSearchOccurrence* aOccurrence, TCanvas* aCanvas, const QString& aSearchText)
{
    inherited::CreateHighlight(aDrawCommand, aOccurrence, aCanvas, aSearchText);
    auto* richText = dynamic_cast<TppDrawRichText*>(aDrawCommand);
    if (!richText)
        throw ESearchHighlightError(QStringLiteral("TppTextSearchRichTextHighlighter.CreateHighlight: Must pass a "
                                                   "TppDrawRichText object to highlight, not a ") +
                                    aDrawCommand->ClassName());
    ChangeRichTextColors(*richText, *aOccurrence, aSearchText, FRichTextColor, FRichBackgroundColor);
    // The highlight consists of the changed colours in the command's own stream, so there is no
    // new command to hand back.
    return nullptr;
}

void TppTextSearchRichTextHighlighter::EraseHighlight(TppDrawCommand* aDrawCommand,
                                                      TppTextSearchOccurrence* aOccurrence, TCanvas* aCanvas,
                                                      const QString& aSearchText)
{
    inherited::EraseHighlight(aDrawCommand, aOccurrence, aCanvas, aSearchText);
    auto* richText = dynamic_cast<TppDrawRichText*>(aDrawCommand);
    if (!richText)
        throw ERichTextHighlightError(QStringLiteral("TppTextSearchRichTextHighlighter.EraseHighlight: Must pass a "
                                                     "TppDrawRichText object, not a ") +
                                      aDrawCommand->ClassName());
    // The saved colours are passed by value, because ChangeRichTextColors writes the colours it
    // replaces into the same occurrence. They are there to restore only after a highlight has been
    // made.
    ChangeRichTextColors(*richText, *aOccurrence, aSearchText, aOccurrence->GetOriginalTextColor(),
                         aOccurrence->GetOriginalBackgroundColor());
}

void TppTextSearchRichTextHighlighter::ChangeRichTextColors(TppDrawRichText& aDrawCommand,
                                                            TppTextSearchOccurrence& aOccurrence,
                                                            const QString& aSearchText, TColor aTextColor,
                                                            TColor aBackgroundColor)
{
    // Colours inside a rich text stream cannot be patched in place, so the text is loaded into an
    // offscreen edit, changed there and written back.
    std::unique_ptr<TppRichEdit> richEdit(ppCreateOffscreenRichEdit(nullptr));
    richEdit->SetColor(aDrawCommand.GetColor());
    TMemoryStream* stream = aDrawCommand.GetRichTextStream();
    try {
        // An earlier reader may have left the stream at its end, so loading starts from 0.
        stream->SetPosition(0);
        richEdit->GetLines()->LoadFromStream(*stream);
    } catch (const Exception& error) {
        throw ERichTextHighlightError(
            QStringLiteral("TppTextSearchRichTextHighlighter.ChangeRichTextColors: ") + error.Message());
    }
    // The range is selected before the format is read, as both the saved and the changed colours
    // are those of the selection.
    richEdit->SetSelStart(aOccurrence.GetStartCharPosition());
    richEdit->SetSelLength(int32_t(aSearchText.size()));
    // The exact colours go into the occurrence, "no background" included:
    // putting back a guessed white would cover whatever lies under the text.
    const TRichCharFormat replaced = richEdit->GetSelCharFormat();
    aOccurrence.SetOriginalTextColor(replaced.Color);
    aOccurrence.SetOriginalBackgroundColor(replaced.BackColor);
    // The callback sets the two colours and leaves the other fields of the format as they came.
    richEdit->ChangeSelCharFormat([aTextColor, aBackgroundColor](TRichCharFormat& format) {
        format.Color = aTextColor;
        format.BackColor = aBackgroundColor;
    });
    // Without clearing, a shorter new text would leave the tail of the old one in the stream.
    stream->Clear();
    richEdit->GetLines()->SaveToStream(*stream);
    // Rewound so that the next reader begins at the start of the text.
    stream->SetPosition(0);
}

// ---------------------------------------------------------------------------
// TppTextSearchDrawCommandHighlightRegistry

namespace {

struct THighlightEntry {
    TClass DrawCommandClass;
    TClass HighlighterClass;
};

// Highlighters owns the objects made so far, which are shared by the commands they serve. Entries
// keeps its pairs in the order of registration.
struct THighlightRegistryList {
    std::vector<std::unique_ptr<TObject>> Highlighters;
    std::vector<THighlightEntry> Entries;

    // The most general listed ancestor of the class from aStartingIndex
    // on, the last of equal entries; -1 for none.
    int32_t IndexOfDrawCommandClass(TClass aClass, size_t aStartingIndex) const
    {
        int32_t taken = -1;
        for (size_t index = aStartingIndex; index < Entries.size(); ++index) {
            const TClass listed = Entries[index].DrawCommandClass;
            if (!aClass->InheritsFrom(listed))
                continue;
            // A class counts as inheriting from itself, so a later equal entry replaces an earlier
            // one. If a derived class is listed first and its base second, a command of the
            // derived class ends up with the base's entry.
            if (taken < 0 || Entries[size_t(taken)].DrawCommandClass->InheritsFrom(listed))
                taken = int32_t(index);
        }
        return taken;
    }
};

THighlightRegistryList& RegistryList()
{
    // A local static is built at its first use, so a registration made during static
    // initialisation finds the list ready.
    static THighlightRegistryList list;
    return list;
}

} // namespace

void TppTextSearchDrawCommandHighlightRegistry::Register(TClass aDrawCommandClass,
                                                         TClass aDrawCommandHighlighterClass)
{
    // Pairs are not checked for duplicates; of two entries for one class the later one wins the
    // lookup.
    RegistryList().Entries.push_back({aDrawCommandClass, aDrawCommandHighlighterClass});
}

void TppTextSearchDrawCommandHighlightRegistry::UnRegister(TClass aDrawCommandClass,
                                                           TClass aDrawCommandHighlighterClass)
{
    THighlightRegistryList& list = RegistryList();
    size_t start = 0;
    for (int32_t index = list.IndexOfDrawCommandClass(aDrawCommandClass, start); index >= 0;
         index = list.IndexOfDrawCommandClass(aDrawCommandClass, start)) {
        if (list.Entries[size_t(index)].HighlighterClass == aDrawCommandHighlighterClass) {
            list.Entries.erase(list.Entries.begin() + index);
            return;
        }
        start = size_t(index) + 1;
    }
}

bool TppTextSearchDrawCommandHighlightRegistry::IsRegistered(TClass aDrawCommandClass)
{
    // A null class answers false here, before the lookup calls a method on it.
    return aDrawCommandClass && RegistryList().IndexOfDrawCommandClass(aDrawCommandClass, 0) >= 0;
}

TppTextSearchDrawCommandHighlighter& TppTextSearchDrawCommandHighlightRegistry::GetHighlighterForDrawCommand(
    const TppDrawCommand& aDrawCommand)
{
    THighlightRegistryList& list = RegistryList();
    const int32_t index = list.IndexOfDrawCommandClass(aDrawCommand.ClassType(), 0);
    if (index < 0)
        throw ESearchError(QStringLiteral("TppTextSearchHighlightRegistry.GetHighlighterForDrawCommand: Unable to "
                                          "find highlighter class for: %1.")
                               .arg(aDrawCommand.ClassName()));
    const TClass highlighterClass = list.Entries[size_t(index)].HighlighterClass;
    // An object of the wanted class, or of one derived from it, is reused. A highlighter must
    // therefore set its fields afresh for each command.
    for (const auto& highlighter : list.Highlighters)
        if (highlighter->InheritsFrom(highlighterClass))
            return static_cast<TppTextSearchDrawCommandHighlighter&>(*highlighter);
    // The object is made at the first need. The casts are unchecked, so a registered class has to
    // derive from TppTextSearchDrawCommandHighlighter. The reference stays valid as the vector
    // grows, because the vector holds pointers and not the objects.
    list.Highlighters.push_back(CreateObject(highlighterClass));
    return static_cast<TppTextSearchDrawCommandHighlighter&>(*list.Highlighters.back());
}

void ppRegisterTextSearchHighlighters()
{
    static std::once_flag once;
    // A second run would list both classes again. Until they are registered, and unless another
    // entry covers them, IsRegistered answers false and the engine passes over their commands
    // without searching them.
    std::call_once(once, [] {
        TppTextSearchDrawCommandHighlightRegistry::Register(TppDrawText::ClassInfo(),
                                                            TppTextSearchSelectionHighlighter::ClassInfo());
        TppTextSearchDrawCommandHighlightRegistry::Register(TppDrawRichText::ClassInfo(),
                                                            TppTextSearchRichTextHighlighter::ClassInfo());
    });
}
