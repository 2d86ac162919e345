/*
 * Parses an edit mask into a list of places, each a literal or an input place, and converts
 * between the stored value, the edit text with one character per place, and the bare input
 * characters. The constructor fills the list once and the other public operations only read it.
 * InputChars takes the literals out of an edit text and Compose puts them back. Typed text and
 * cursor stay with the caller, who passes them to InputChar, DeleteRange and Validate.
 */
#include "platform/rtl/EditMask.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <algorithm>

namespace {

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsRequired(QChar maskChar)
{
    // These places must be filled, which Validate enforces; l, a, c, 9 and # may stay blank.
    return maskChar == u'L' || maskChar == u'A' || maskChar == u'C' || maskChar == u'0';
}

bool IsInputChar(QChar maskChar)
{
    return IsRequired(maskChar) || maskChar == u'l' || maskChar == u'a' || maskChar == u'c' ||
           maskChar == u'9' || maskChar == u'#';
}

} // namespace

TEditMask::TEditMask(const QString& editMask) : FEditMask(editMask)
{
    // The case mode applies to input places added after the mark that set it, until the next mark.
    TMaskCase mode = TMaskCase::mcNone;
    const qsizetype n = editMask.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = editMask[i];
        // The first unescaped semicolon ends the places; a backslash before it makes it a literal.
        if (ch == u';') {
            ParseFields(editMask.mid(i + 1));
            return;
        }
        if (ch == u'\\') {
            // A backslash at the very end has nothing to escape and shows itself.
            AddLiteral(i + 1 < n ? editMask[++i] : ch);
        } else if (ch == u'!') {
            FReverse = true;
        } else if (ch == u'>') {
            mode = TMaskCase::mcUpper;
        } else if (ch == u'<') {
            // "<>" is one mark that ends case conversion. Its second character must be skipped, or
            // it would switch to upper case.
            const bool stop = i + 1 < n && editMask[i + 1] == u'>';
            mode = stop ? TMaskCase::mcNone : TMaskCase::mcLower;
            i += stop ? 1 : 0;
        } else if (ch == u'/') {
            // Looked up now, so a mask keeps the separators in force when it was built.
            AddLiteral(FormatSettings().DateSeparator);
        } else if (ch == u':') {
            AddLiteral(FormatSettings().TimeSeparator);
        } else if (ch == u'_') {
            AddLiteral(u' ');
        } else if (IsInputChar(ch)) {
            AddInput(ch, mode);
        } else {
            AddLiteral(ch);
        }
    }
}

void TEditMask::ParseFields(const QString& fields)
{
    // For the mask "00-00;0;_" the text here is "0;_": literals are not stored and the blank is _.
    // An empty first field keeps the literals, and a missing second one leaves FBlank as it was.
    const qsizetype sep = fields.indexOf(u';');
    const QString save = sep < 0 ? fields : fields.left(sep);
    FSaveLiterals = save.isEmpty() || save[0] != u'0';
    if (sep >= 0 && sep + 1 < fields.size())
        FBlank = fields[sep + 1];
}

void TEditMask::AddInput(QChar maskChar, TMaskCase mode)
{
    FPositions.push_back({maskChar, false, IsRequired(maskChar), mode});
    ++FInputCount;
}

void TEditMask::AddLiteral(QChar ch)
{
    FPositions.push_back({ch, true, false, TMaskCase::mcNone});
}

// The position must be an input place, since literals are not told apart here. ch is changed only
// on success, so InputChar can still look for the typed character among the literals.
bool TEditMask::Accepts(int pos, QChar& ch) const
{
    bool ok = false;
    switch (FPositions[pos].Char.unicode()) {
    case u'0':
    case u'9':
        ok = IsDigit(ch);
        break;
    case u'#':
        ok = IsDigit(ch) || ch == u' ' || ch == u'+' || ch == u'-';
        break;
    case u'L':
    case u'l':
        ok = ch.isLetter();
        break;
    case u'A':
    case u'a':
        ok = ch.isLetter() || IsDigit(ch);
        break;
    default: // 'C' and 'c'
        ok = ch.isPrint();
        break;
    }
    if (ok)
        ch = Converted(pos, ch);
    return ok;
}

QChar TEditMask::Converted(int pos, QChar ch) const
{
    switch (FPositions[pos].Case) {
    case TMaskCase::mcUpper:
        return ch.toUpper();
    case TMaskCase::mcLower:
        return ch.toLower();
    case TMaskCase::mcNone:
        break;
    }
    return ch;
}

// A stored piece fitted to `width` places: kept from the left and padded on the
// right, or with '!' kept from the right and padded on the left.
QString TEditMask::Fit(const QString& text, int width, QChar blank) const
{
    // With width 5 and blank _, "123" becomes "123__", or "__123" with '!'; "1234567" becomes
    // "12345" or "34567".
    return FReverse ? text.right(width).rightJustified(width, blank)
                    : text.left(width).leftJustified(width, blank);
}

// The edit text with `inputs` (one character per input place) in the places;
// a blank is never case-converted, or it would no longer read as empty.
QString TEditMask::Compose(const QString& inputs, QChar blank) const
{
    // inputs is indexed without a check and must hold at least FInputCount characters; the callers
    // ensure this through Fit, InputChars or a string of blanks.
    QString result;
    result.reserve(Length());
    qsizetype next = 0;
    for (int pos = 0; pos < Length(); ++pos) {
        const TMaskPosition& p = FPositions[pos];
        if (p.IsLiteral) {
            result += p.Char;
            continue;
        }
        const QChar ch = inputs[next++];
        result += ch == blank ? ch : Converted(pos, ch);
    }
    return result;
}

QString TEditMask::EmptyText() const
{
    return Compose(QString(FInputCount, FBlank), FBlank);
}

QString TEditMask::FormatText(const QString& value, QChar blank) const
{
    // Without stored literals the value is one run over the input places; with them PadFields uses
    // the literals to find where each piece belongs.
    return FSaveLiterals ? PadFields(value, blank) : Compose(Fit(value, FInputCount, blank), blank);
}

// A stored value that keeps its literals: each run of places takes the value up
// to the literal that closes it (the rest of the value when that literal is
// missing). A literal that follows another literal, or opens the mask, closes
// no run: it is skipped in the value only where it stands.
QString TEditMask::PadFields(const QString& value, QChar blank) const
{
    QString inputs;
    qsizetype from = 0;
    int runLength = 0;
    // With mask "00-00-0000" and blank _, "1-2-2017" splits into "1_", "2_" and "2017" and comes
    // out as "1_-2_-2017".
    for (const TMaskPosition& p : FPositions) {
        if (!p.IsLiteral) {
            ++runLength;
            continue;
        }
        if (runLength == 0) {
            from += from < value.size() && value[from] == p.Char ? 1 : 0;
            continue;
        }
        const qsizetype at = value.indexOf(p.Char, from);
        const qsizetype end = at < 0 ? value.size() : at;
        inputs += Fit(value.mid(from, end - from), runLength, blank);
        // When the literal is missing the rest is used up, so later runs get blanks only.
        from = at < 0 ? end : at + 1;
        runLength = 0;
    }
    inputs += Fit(value.mid(from), runLength, blank);
    return Compose(inputs, blank);
}

QString TEditMask::InputChars(const QString& editText) const
{
    QString inputs;
    inputs.reserve(FInputCount);
    for (int pos = 0; pos < Length(); ++pos) {
        // Text shorter than the mask reads as blank from its end on, so the result has exactly
        // FInputCount characters.
        if (!FPositions[pos].IsLiteral)
            inputs += pos < editText.size() ? editText[pos] : FBlank;
    }
    return inputs;
}

QString TEditMask::StoredText(const QString& editText) const
{
    QString inputs = InputChars(editText);
    // Blanks are trimmed on the side where Fit pads them.
    if (FReverse) {
        const auto first =
            std::find_if(inputs.cbegin(), inputs.cend(), [this](QChar c) { return c != FBlank; });
        inputs.remove(0, first - inputs.cbegin());
    } else {
        while (!inputs.isEmpty() && inputs.back() == FBlank)
            inputs.chop(1);
    }
    // Inner blanks become spaces so that later characters keep their place: with mask "000-000"
    // and blank _, "12_-4__" without its literals is stored as "12 4".
    inputs.replace(FBlank, u' ');
    return FSaveLiterals ? Compose(Fit(inputs, FInputCount, u' '), u' ') : inputs;
}

QString TEditMask::Conform(const QString& editText) const
{
    return Compose(InputChars(editText), FBlank);
}

int TEditMask::NextInputPos(int pos) const
{
    // The place at pos itself counts, so callers that want a later one pass pos + 1.
    for (int i = std::max(pos, 0); i < Length(); ++i) {
        if (!FPositions[i].IsLiteral)
            return i;
    }
    return -1;
}

int TEditMask::PrevInputPos(int pos) const
{
    for (int i = std::min(pos, Length() - 1); i >= 0; --i) {
        if (!FPositions[i].IsLiteral)
            return i;
    }
    return -1;
}

int TEditMask::FindLiteral(int from, QChar ch) const
{
    for (int i = std::max(from, 0); i < Length(); ++i) {
        if (FPositions[i].IsLiteral && FPositions[i].Char == ch)
            return i;
    }
    return -1;
}

// Where the caret goes once `pos` is done with: the next input place, or the end.
int TEditMask::PosAfter(int pos) const
{
    const int next = NextInputPos(pos + 1);
    return next < 0 ? Length() : next;
}

bool TEditMask::InputChar(QString& editText, int& cursor, QChar ch) const
{
    const int caret = std::clamp(cursor, 0, Length());
    const int pos = NextInputPos(caret);
    if (pos >= 0 && Accepts(pos, ch)) {
        // Conform brings the text to the mask's length first, so that pos exists in it. The
        // character then overwrites its place; nothing is shifted.
        editText = Conform(editText);
        editText[pos] = ch;
        cursor = PosAfter(pos);
        return true;
    }
    // A character that does not fit may name a literal further on: in "00-00", typing - at cursor
    // 1 moves it to 3 and leaves the text alone.
    const int literal = FindLiteral(caret, ch);
    if (literal < 0)
        return false;
    cursor = PosAfter(literal);
    return true;
}

void TEditMask::DeleteRange(QString& editText, int start, int count) const
{
    editText = Conform(editText);
    // Added in 64 bits so that a huge count cannot overflow; a negative count gives an empty
    // range. Characters behind the range stay where they are.
    const int end = static_cast<int>(std::min<qint64>(Length(), qint64(start) + std::max(count, 0)));
    for (int pos = std::max(start, 0); pos < end; ++pos) {
        if (!FPositions[pos].IsLiteral)
            editText[pos] = FBlank;
    }
}

void TEditMask::Validate(const QString& editText, int& cursor) const
{
    // An empty text passes even when the mask has required places.
    if (editText.isEmpty())
        return;
    for (int pos = 0; pos < Length(); ++pos) {
        const TMaskPosition& p = FPositions[pos];
        if (!p.Required)
            continue;
        const QChar ch = pos < editText.size() ? editText[pos] : FBlank;
        // Only a place that takes any character may hold a typed space.
        if (ch == FBlank || (ch == u' ' && p.Char != u'C')) {
            // Set before the throw, so the caller can put the caret on the first unfilled place.
            cursor = pos;
            throw EDBEditError(
                QStringLiteral("Valor de entrada inválido. Use Esc para abandonar as alterações"));
        }
    }
}

QString FormatMaskText(const QString& editMask, const QString& value)
{
    const TEditMask mask(editMask);
    // Unfilled places show as spaces here, not as the mask's own blank.
    return mask.IsMasked() ? mask.FormatText(value, u' ') : value;
}
