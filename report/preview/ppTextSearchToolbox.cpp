/*
 * Gives text search its basic operations and keeps the single toolbox object that offers them.
 * SearchLine and StringReplace upper-case both texts with FoldCase when case does not matter, look
 * for the match in the folded copies and apply its position to the original. Whole-word search
 * goes through FindWholeWord, which asks IsGrammaticalMark about the characters beside a match.
 * The registry's functions share one static slot with a class and its instance, which is created
 * on first use.
 */
#include "report/preview/ppTextSearchToolbox.h"

#include "platform/core/Classes.h"
#include "platform/core/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppTypes.h"
#include "report/foundation/ppUnits.h"

#include <cmath>
#include <memory>

VELMIRA_CLASS_INFO(TppTextSearchToolbox, table) {}

namespace {

// Whole words end at these and at the line's ends; tabs, digits and letters
// belong to the word.
constexpr char16_t GrammaticalMarks[] = {u' ', u'"', u'.', u'\'', u',', u'?', u';', u':', u'(', u')',
                                         u'!', u'@', u'#', u'$',  u'%', u'^', u'&', u'*', u'-', u'+',
                                         u'=', u'{', u'}', u'[',  u']', u'/', u'~', u'`', u'|', u'\\'};

// Instance is made from Class on demand and owned here. It is null after another class was
// registered, until the next GetToolboxPlugin.
struct TToolboxSlot {
    TClass Class = nullptr;
    std::unique_ptr<TObject> Instance;
};

TToolboxSlot& ToolboxSlot()
{
    // A local static is built on the first call, so registering works even during another file's
    // static initialisation.
    static TToolboxSlot slot;
    return slot;
}

int32_t ScreenPixelsFromMMThousandthsTruncated(int32_t aValue)
{
    // An inch is 25400 thousandths of a millimetre: at 96 pixels per inch a value of 5000 gives
    // 18.9, cut to 18.
    return static_cast<int32_t>(std::trunc(aValue * double(ppScreenPixelsPerInch()) / 25400.0));
}

// The 0-based index of the first whole-word occurrence, -1 for none. A
// rejected occurrence is skipped whole, so one overlapping it never counts.
qsizetype FindWholeWord(const QString& aLine, const QString& aSearchText)
{
    const qsizetype length = aSearchText.size();
    qsizetype from = 0;
    // The search text must not be empty, or from would not advance; SearchLine sees to that. For
    // "cat" in "concat cat" the match at 3 follows an "n" and is refused, the search goes on from
    // 6, and the match at 7 is returned.
    while (from <= aLine.size() - length) {
        const qsizetype found = aLine.indexOf(aSearchText, from);
        if (found < 0)
            return -1;
        const qsizetype end = found + length;
        const bool startsWord = found == 0 || TppTextSearchToolbox::IsGrammaticalMark(aLine[found - 1]);
        // The test for the line's end comes first, so no character past the last one is read.
        const bool endsWord = end == aLine.size() || TppTextSearchToolbox::IsGrammaticalMark(aLine[end]);
        if (startsWord && endsWord)
            return found;
        from = end;
    }
    return -1;
}

} // namespace

void TppTextSearchToolbox::PopulateGrammaticalMarksList(TStringList& aGrammaticalMarks) const
{
    aGrammaticalMarks.Clear();
    for (char16_t mark : GrammaticalMarks)
        aGrammaticalMarks.Add(QString(QChar(mark)));
}

bool TppTextSearchToolbox::IsGrammaticalMark(QChar aChar)
{
    for (char16_t mark : GrammaticalMarks)
        if (aChar.unicode() == mark)
            return true;
    return false;
}

QString TppTextSearchToolbox::FoldCase(const QString& aText)
{
    QString folded = aText;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar unit = folded[i];
        if (unit.isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(unit, folded[i + 1]));
            // The pair is written back only when its upper case is a pair too; otherwise it stays
            // as it was, since one unit in place of two would shorten the text.
            if (QChar::requiresSurrogates(upper)) {
                folded[i] = QChar(QChar::highSurrogate(upper));
                folded[i + 1] = QChar(QChar::lowSurrogate(upper));
            }
            ++i;
            continue;
        }
        const char32_t upper = QChar::toUpper(char32_t(unit.unicode()));
        if (!QChar::requiresSurrogates(upper))
            folded[i] = QChar(char16_t(upper));
    }
    return folded;
}

int32_t TppTextSearchToolbox::CalculateLineHeight(TppDrawText& aDrawText, TCanvas* aCanvas, double aScaleY) const
{
    if (!aCanvas || !aCanvas->GetFont())
        throw ESearchError(QStringLiteral(
            "TppTextMetrics.CalculateLineHeight: Must assign current canvas before calling this routine."));

    // The canvas's own font is overwritten and stays that way after the call.
    TFont* font = aCanvas->GetFont();
    font->Assign(aDrawText.GetFont());
    font->SetName(TppDeviceSubstitutions::SubstituteFont(aDrawText.GetFont()->GetName()));
    font->SetHeight(static_cast<int32_t>(std::nearbyint(aDrawText.GetFont()->GetHeight() * aScaleY)));
    const TTextMetric metrics = aCanvas->GetTextMetrics();

    const bool multiLine = aDrawText.GetIsMultiLine();
    // Both branches give pixels: a multi-line text brings its own leading, a single line takes the
    // font's.
    const int32_t leading =
        multiLine ? ScreenPixelsFromMMThousandthsTruncated(aDrawText.GetLeading()) : metrics.tmExternalLeading;

    double drawnLineHeight = aDrawText.GetDrawBottom() - aDrawText.GetDrawTop();
    const int32_t lineCount = aDrawText.GetWrappedText()->GetCount();
    if (multiLine && lineCount > 0)
        drawnLineHeight /= lineCount;
    const int32_t drawnPitch = static_cast<int32_t>(std::nearbyint(drawnLineHeight));

    int32_t pitch = leading + metrics.tmHeight;
    // With 5 lines drawn over 100 pixels the drawn pitch is 20. A font pitch of 19 is off by 5 %
    // and gives way to 20; one of 17 is off by 18 % and stays. The test for a positive pitch keeps
    // the division from zero.
    if (pitch > 0 && std::abs(drawnPitch - pitch) / double(pitch) <= 0.1)
        pitch = drawnPitch;
    return ppToMMThousandths(float(pitch), utScreenPixels, pprtVertical);
}

int32_t TppTextSearchToolbox::CalculateTextWidth(const QString& aText, TCanvas& aCanvas) const
{
    return TppPlainText::GetTabbedTextWidth(aCanvas, aText, 0, TppTabStopPos{});
}

int32_t TppTextSearchToolbox::SearchLine(const QString& aFullText, const QString& aSearchText, bool aCaseSensitive,
                                         bool aWholeWord, int32_t& aPosition) const
{
    aPosition = 0;
    if (aSearchText.isEmpty() || aSearchText.size() > aFullText.size())
        return aPosition;
    const QString line = aCaseSensitive ? aFullText : FoldCase(aFullText);
    const QString searchText = aCaseSensitive ? aSearchText : FoldCase(aSearchText);
    // A single mark is searched plainly even as a whole word: the comma in "a,b" has letters on
    // both sides and would otherwise be refused.
    const bool plain = !aWholeWord || (searchText.size() == 1 && IsGrammaticalMark(searchText[0]));
    const qsizetype found = plain ? line.indexOf(searchText) : FindWholeWord(line, searchText);
    // Adding 1 turns the 0-based index into a 1-based position and the -1 of a failed search into
    // 0.
    aPosition = static_cast<int32_t>(found + 1);
    return aPosition;
}

int32_t TppTextSearchToolbox::SearchRichText(const TCustomRichEdit& aRichEdit, const QString& aSearchText,
                                             int32_t aStartPos, int32_t aLength, TSearchTypes aOptions) const
{
    return aRichEdit.FindText(aSearchText, aStartPos, aLength, aOptions);
}

QString TppTextSearchToolbox::StringReplace(const QString& aFullText, const QString& aSearchText,
                                            const QString& aNewPattern, bool aReplaceAll, bool aIgnoreCase) const
{
    // An empty search text would match at the same place again and again, and the loop below would
    // not end.
    if (aSearchText.isEmpty())
        return aFullText;
    const QString text = aIgnoreCase ? FoldCase(aFullText) : aFullText;
    const QString searchText = aIgnoreCase ? FoldCase(aSearchText) : aSearchText;
    QString result;
    qsizetype from = 0;
    for (qsizetype found = text.indexOf(searchText); found >= 0; found = text.indexOf(searchText, from)) {
        // Matches are found in the possibly folded text, but the pieces kept are cut from the
        // original, so their case survives. The new pattern goes only into result and is not
        // searched itself: "foo" to "x" in "Foo foo", ignoring case, gives "x x".
        result += QStringView(aFullText).mid(from, found - from);
        result += aNewPattern;
        from = found + searchText.size();
        if (!aReplaceAll)
            break;
    }
    result += QStringView(aFullText).mid(from);
    return result;
}

void TppTextSearchToolboxRegistry::Register(TClass aTextSearchToolboxClass)
{
    if (!aTextSearchToolboxClass || !aTextSearchToolboxClass->InheritsFrom(TppTextSearchToolbox::ClassInfo()))
        throw ESearchError(QStringLiteral("TppTextSearchToolboxRegistry.Register: %1 is no text search toolbox.")
                               .arg(aTextSearchToolboxClass ? aTextSearchToolboxClass->ClassName()
                                                            : QStringLiteral("nil")));
    TToolboxSlot& slot = ToolboxSlot();
    // Registering the same class again keeps the instance. Another class destroys it, and with it
    // the object behind references GetToolboxPlugin gave out earlier.
    if (slot.Class != aTextSearchToolboxClass) {
        slot.Class = aTextSearchToolboxClass;
        slot.Instance.reset();
    }
}

void TppTextSearchToolboxRegistry::UnRegister(TClass)
{
    ToolboxSlot() = {};
}

TppTextSearchToolbox& TppTextSearchToolboxRegistry::GetToolboxPlugin()
{
    TToolboxSlot& slot = ToolboxSlot();
    if (!slot.Class)
        slot.Class = TppTextSearchToolbox::ClassInfo();
    if (!slot.Instance)
        slot.Instance = CreateObject(slot.Class);
    // The cast holds because Register accepts only descendants of TppTextSearchToolbox and the
    // fallback is that class itself.
    return static_cast<TppTextSearchToolbox&>(*slot.Instance);
}

void ppRegisterTextSearchToolbox()
{
    TppTextSearchToolboxRegistry::Register(TppTextSearchToolbox::ClassInfo());
}
