/*
 * Reads RTF in one pass over the bytes and builds a TRichTextDocument, with a plain-text path for
 * data that is not RTF. Read splits the input into groups, control words and text bytes; a stack
 * holds the state of the open groups, and the destination on its top decides what a word or byte
 * means. Text gathers in buffers and reaches the document in Flush, which has to run before the
 * formatting it was read under changes. Font, colour and list tables are filled as they pass and
 * looked up later, so they have to stand before the text that uses them.
 */
#include "platform/richtext/RtfReader.h"

#include "platform/richtext/RtfCodePages.h"
#include "platform/rtl/Exceptions.h"

#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <string_view>

namespace {

// A rich text comes from a user's document or data: its refusal says in the
// user's words what is wrong with it.
[[noreturn]] void RaiseDamagedRtf(const QString& what)
{
    throw EReadError(QStringLiteral("O texto RTF está danificado: %1.").arg(what));
}

[[noreturn]] void RaisePictureTooLarge()
{
    RaiseDamagedRtf(QStringLiteral("uma imagem passa de %1 bytes").arg(RtfMaxPictureBytes));
}

// Where the content of a group goes. An inner group starts with the destination of the outer one,
// and Skip is kept by all groups inside it.
enum class TDest : uint8_t { Text, Skip, FontTable, ColorTable, Picture, ListTable, ListOverrides, Numbering };

// PushGroup copies the whole state for an inner group and PopGroup drops the copy, so in "{\b x}y"
// the y is as bold as it was before the brace. What must outlive a group, such as the tables and
// the open picture, lives in TRtfReader instead.
struct TGroupState {
    TDest Dest = TDest::Text;
    TRichCharFormat Char;
    // A number in the font table, not a name; ResolvedChar looks the name up when text is
    // appended.
    int32_t Font = -1;
    TRichParaFormat Para;
    // The \ls number; zero or less means that the paragraph is in no list.
    int32_t ListOverride = 0;
    int32_t ListLevel = 0;
    bool OldNumbering = false; // \pn set the numbering
    int32_t UnicodeSkip = 1;
};

struct TFontEntry {
    QString Name;
    uint8_t CharSet = 0;
};

struct TListLevel {
    TRichNumbering Numbering = TRichNumbering::rnArabic;
    int32_t Start = 1;
};

// The picture being read. It starts afresh at \pict and goes into the document when the group that
// holds it closes.
struct TPictureState {
    TRichPicture Picture;
    // Set once a word has named the picture's kind; without it CommitPicture drops the data.
    bool Known = false;
    int32_t ScaleX = 100;
    int32_t ScaleY = 100;
    // The first hex digit of a byte whose second has not come yet, or -1; it is kept here because
    // a line break may part the two.
    int32_t HalfByte = -1;
};

int32_t ClampedNumber(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

TRichNumbering NumberingOfLevelFormat(int32_t nfc)
{
    switch (nfc) {
    case 1: return TRichNumbering::rnUcRoman;
    case 2: return TRichNumbering::rnLcRoman;
    case 3: return TRichNumbering::rnUcLetter;
    case 4: return TRichNumbering::rnLcLetter;
    case 23: return TRichNumbering::rnBullet;
    case 255: return TRichNumbering::rnNone;
    default: return TRichNumbering::rnArabic;
    }
}

// Twips of a picture's own size: metafiles count hundredths of a
// millimetre, bitmaps pixels at 96 per inch.
int32_t PictureTwips(const TRichPicture& picture, int32_t size)
{
    if (picture.Kind == TRichPictureKind::rpEmf || picture.Kind == TRichPictureKind::rpWmf) {
        // The product is taken in 64 bits, as size * 1440 can pass 32; a size of 5080 gives 2880
        // twips, two inches.
        return int32_t(int64_t(size) * 1440 / 2540);
    }
    return int32_t(std::min<int64_t>(int64_t(size) * 15, INT32_MAX));
}

// Serves for a single Read, which moves the document out at its end.
class TRtfReader {
public:
    explicit TRtfReader(const QByteArray& data) : FData(data) {}

    TRichTextDocument Read();

private:
    TGroupState& State() { return FStack.back(); }
    bool AtEnd() const { return FPos >= FData.size(); }
    void PushGroup();
    void PopGroup();
    void ReadControl();
    int64_t ReadNumber(bool& has);
    void ControlWord(std::string_view word, bool hasParam, int32_t param);
    bool CharacterWord(std::string_view word, bool hasParam, int32_t param);
    bool ParagraphWord(std::string_view word, bool hasParam, int32_t param);
    bool SpecialCharWord(std::string_view word, bool hasParam, int32_t param);
    bool DestinationWord(std::string_view word);
    void TableWord(std::string_view word, bool hasParam, int32_t param);
    void PictureWord(std::string_view word, bool hasParam, int32_t param);
    void ListWord(std::string_view word, int32_t param);
    void NumberingWord(std::string_view word, int32_t param);
    void Binary(int32_t count);
    void TextByte(char byte);
    void TextChar(QChar ch);
    void Flush();
    void EndParagraph();
    void CommitPicture();
    TRichCharFormat ResolvedChar() const;
    TRichParaFormat ResolvedPara() const;
    void SetSkip(TDest dest);

    // A reference, not a copy: the caller's bytes must live as long as the reader, and control
    // words are views into them.
    const QByteArray& FData;
    qsizetype FPos = 0;
    // The bottom entry stands for the space outside the document's group and is not popped, so
    // State always has an entry to return.
    std::vector<TGroupState> FStack{TGroupState{}};
    TRichTextDocument FDocument;
    // Raw bytes not decoded yet, all of the code page in FPendingCodePage. They follow
    // FPendingText in reading order, so they must be decoded onto its end before anything else is
    // added there.
    QByteArray FPending;
    int32_t FPendingCodePage = 1252;
    QString FPendingText;
    int32_t FSkipChars = 0;
    int32_t FDefaultFont = 0;
    int32_t FCodePage = 1252;
    std::map<int32_t, TFontEntry> FFonts;
    // The font table entry being read, or -1 between entries, when bytes of the table are ignored.
    int32_t FFontNumber = -1;
    QByteArray FFontName;
    QString FFontNameText;
    std::vector<TColor> FColors;
    // Parts of the colour being read; -1 means not given, which differs from 0.
    int32_t FRed = -1, FGreen = -1, FBlue = -1;
    std::vector<std::pair<int32_t, std::vector<TListLevel>>> FLists; // list id -> levels
    std::map<int32_t, int32_t> FOverrides;                          // \ls -> list id
    int32_t FOverrideList = 0;
    TPictureState FPicture;
    // A cell has ended but its tab is not written yet: it appears only if something follows in the
    // row.
    bool FPendingCellTab = false;
    // "\*" was just read, so the next control word names an optional destination.
    bool FStarred = false;
};

TRichTextDocument TRtfReader::Read()
{
    while (!AtEnd()) {
        const char c = FData[FPos];
        if (c == '{') {
            ++FPos;
            PushGroup();
        } else if (c == '}') {
            ++FPos;
            // Two entries are the bottom one and the document's group. That group is left on the
            // stack, since the formats set at the end of Read come from it.
            if (FStack.size() == 2) {
                break; // the document's own group closes; what follows is not its
            }
            PopGroup();
        } else if (c == '\\') {
            ReadControl();
        } else {
            ++FPos;
            TextByte(c);
        }
    }
    // Text that ends too early still closes its open groups, so a picture in one of them is
    // committed.
    while (FStack.size() > 2) {
        PopGroup();
    }
    Flush();
    FDocument.SetLastParaFormat(ResolvedPara());
    FDocument.SetEndFormat(ResolvedChar());
    return std::move(FDocument);
}

void TRtfReader::PushGroup()
{
    // Flush first, while the text's own group is on top; the star belongs to the group it was read
    // in and must not reach the inner one.
    Flush();
    if (int32_t(FStack.size()) > RtfMaxNesting) {
        RaiseDamagedRtf(QStringLiteral("grupos aninhados em mais de %1 níveis").arg(RtfMaxNesting));
    }
    FStack.push_back(FStack.back());
    FStarred = false;
}

void TRtfReader::PopGroup()
{
    // Pending text takes its format from the top of the stack, so it has to go out before the
    // group is popped.
    Flush();
    const TDest dest = State().Dest;
    if (FStack.size() == 1) {
        return;
    }
    const TGroupState popped = FStack.back();
    FStack.pop_back();
    // Groups nested inside \pict close with the picture still open around them; it is committed on
    // leaving the outermost one, after the pop, so that it takes the format of the surrounding
    // text.
    if (dest == TDest::Picture && State().Dest != TDest::Picture) {
        CommitPicture();
    }
    if (dest == TDest::Numbering && State().Dest != TDest::Numbering) {
        // The numbering group describes the paragraph it stands in.
        State().Para.Numbering = popped.Para.Numbering;
        State().Para.NumberingStart = popped.Para.NumberingStart;
        State().OldNumbering = true;
    }
    if (dest == TDest::FontTable && FFontNumber >= 0 && State().Dest != TDest::FontTable) {
        FFontNumber = -1; // a table whose last entry lacks its ";"
    }
}

// Reads an optional minus and digits. Digits after the twelfth are consumed but not counted, which
// keeps the value far from overflowing 64 bits; ClampedNumber then brings it into 32. Fourteen
// nines are read as 999999999999 and end as INT32_MAX.
int64_t TRtfReader::ReadNumber(bool& has)
{
    bool negative = false;
    if (!AtEnd() && FData[FPos] == '-') {
        negative = true;
        ++FPos;
    }
    int64_t value = 0;
    int32_t digits = 0;
    while (!AtEnd() && FData[FPos] >= '0' && FData[FPos] <= '9') {
        if (digits < 12) {
            value = value * 10 + (FData[FPos] - '0');
        }
        ++digits;
        ++FPos;
    }
    has = digits > 0;
    return negative ? -value : value;
}

void TRtfReader::ReadControl()
{
    ++FPos; // the backslash
    if (AtEnd()) {
        return;
    }
    const char c = FData[FPos];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        ++FPos;
        // A hex byte goes the way of a plain one and does not flush, so that the bytes of one
        // character stay together: \'82\'a0 in code page 932 decodes as the single character
        // U+3042.
        if (c == '\'') {
            const QByteArray hex = FData.mid(FPos, 2);
            FPos += hex.size();
            bool ok = false;
            const int value = hex.toInt(&ok, 16);
            if (ok) {
                TextByte(char(value));
            }
            return;
        }
        Flush();
        if (c == '*') {
            FStarred = true;
            return;
        }
        switch (c) {
        case '\\': case '{': case '}': TextChar(QChar(u'\0' + char16_t(uint8_t(c)))); break;
        case '~': TextChar(QChar(0x00A0)); break;
        case '_': TextChar(QChar(0x2011)); break;
        case '\r': case '\n': EndParagraph(); break;
        case '\t': TextChar(u'\t'); break;
        default: break; // \- and the rest show nothing
        }
        return;
    }
    const qsizetype start = FPos;
    // A word is limited to 32 letters.
    while (!AtEnd() && FPos - start < 32 &&
           ((FData[FPos] >= 'a' && FData[FPos] <= 'z') || (FData[FPos] >= 'A' && FData[FPos] <= 'Z'))) {
        ++FPos;
    }
    const std::string_view word(FData.constData() + start, size_t(FPos - start));
    bool hasParam = false;
    const int32_t param = ClampedNumber(ReadNumber(hasParam));
    // One space ends the word and belongs to it; a second one is text.
    if (!AtEnd() && FData[FPos] == ' ') {
        ++FPos;
    }
    // Handled before anything else can look at the input, since braces and backslashes in the
    // counted bytes are data, not RTF.
    if (word == "bin") {
        Binary(hasParam ? param : 0);
        return;
    }
    // The word may change the formatting, so the text before it goes out first. Inside a picture
    // there is no text to flush.
    if (word != "u" && State().Dest != TDest::Picture) {
        Flush();
    }
    ControlWord(word, hasParam, param);
    // The star holds for one word only.
    FStarred = false;
}

// Takes count raw bytes, or steps over them outside a picture. The count is checked against what
// is left before FPos moves, so a negative or too large one raises instead of reading past the
// end.
void TRtfReader::Binary(int32_t count)
{
    if (count < 0 || count > FData.size() - FPos) {
        RaiseDamagedRtf(QStringLiteral("dados binários passam do fim do texto"));
    }
    if (State().Dest == TDest::Picture) {
        if (FPicture.Picture.Data.size() + count > RtfMaxPictureBytes) {
            RaisePictureTooLarge();
        }
        FPicture.Picture.Data.append(FData.constData() + FPos, count);
    }
    FPos += count;
}

// Enters a destination unless the group is already skipped, so a table inside a skipped group is
// not read.
void TRtfReader::SetSkip(TDest dest)
{
    State().Dest = State().Dest == TDest::Skip ? TDest::Skip : dest;
}

// Returns true when the word is a destination known here, even if it changes nothing; ControlWord
// then stops, and a star before it has no effect.
bool TRtfReader::DestinationWord(std::string_view word)
{
    // Some of these would repeat what is shown by other means: "pntext" and "listtext" hold the
    // number already written out, "nonshppict" a second form of the picture in "shppict".
    static const std::string_view skipped[] = {
        "stylesheet", "info", "fldinst", "pntext", "listtext", "header", "footer", "headerl", "headerr",
        "headerf", "footerl", "footerr", "footerf", "footnote", "nonshppict", "xe", "tc", "objdata",
        "themedata", "colorschememapping", "latentstyles", "datastore", "rsidtbl", "generator", "pgdsctbl",
        "revtbl", "filetbl", "template", "userprops", "docvar", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc",
        "pntxta", "pntxtb", "leveltext", "levelnumbers", "listname", "blipuid", "bkmkstart", "bkmkend",
        "mmathPr", "xmlnstbl", "wgrffmtfilter", "pgptbl", "company", "operator", "title", "subject"};
    if (word == "fonttbl") {
        SetSkip(TDest::FontTable);
    } else if (word == "colortbl") {
        SetSkip(TDest::ColorTable);
        FColors.clear();
    } else if (word == "pict") {
        // Inside a skipped group the picture state is left alone and the hex digits are ignored
        // with the rest.
        if (State().Dest != TDest::Skip) {
            FPicture = TPictureState{};
            State().Dest = TDest::Picture;
        }
    } else if (word == "listtable") {
        SetSkip(TDest::ListTable);
    } else if (word == "listoverridetable") {
        SetSkip(TDest::ListOverrides);
    } else if (word == "pn") {
        SetSkip(TDest::Numbering);
        // Arabic is the starting kind, which NumberingWord may replace; PopGroup carries the
        // result to the surrounding group.
        if (State().Dest == TDest::Numbering) {
            State().OldNumbering = true;
            State().Para.Numbering = TRichNumbering::rnArabic;
        }
    } else if (word == "fldrslt" || word == "field" || word == "shppict" || word == "result" ||
               word == "object") {
        // Fields show their result, objects their picture.
    } else if (std::find(std::begin(skipped), std::end(skipped), word) != std::end(skipped)) {
        State().Dest = TDest::Skip;
    } else {
        return false;
    }
    return true;
}

// Acts on a word in three steps: a known destination, then an unknown starred one, then the
// meaning the word has in the current destination. The order matters, since "{\*\shppict" must be
// read although it is starred, while "{\*\falt" in a font table is skipped and keeps the other
// name out of the font's own.
void TRtfReader::ControlWord(std::string_view word, bool hasParam, int32_t param)
{
    if (DestinationWord(word)) {
        return;
    }
    if (FStarred) {
        State().Dest = TDest::Skip; // an optional destination we do not know
        return;
    }
    switch (State().Dest) {
    case TDest::Skip: return;
    case TDest::Picture: PictureWord(word, hasParam, param); return;
    case TDest::ListTable:
    case TDest::ListOverrides: ListWord(word, param); return;
    case TDest::Numbering: NumberingWord(word, param); return;
    case TDest::FontTable:
        if (word == "f") {
            FFontNumber = param;
            FFontName.clear();
            FFontNameText.clear();
            // A font defined twice starts again with an empty entry.
            FFonts[param] = TFontEntry{};
        } else if (word == "u" && FFontNumber >= 0) {
            // The bytes before the character are decoded first, to keep the name in order.
            FFontNameText += DecodeCodePage(FFontName, FCodePage);
            FFontName.clear();
            // Codes above 32767 are written as negative numbers: -4064 stands for 61472, U+F020.
            const char16_t ch = char16_t(param < 0 ? param + 65536 : param);
            if (ch >= 0x20) {
                FFontNameText += QChar(ch);
            }
            FSkipChars = State().UnicodeSkip;
        } else if (word == "fcharset" && FFontNumber >= 0) {
            FFonts[FFontNumber].CharSet = uint8_t(std::clamp(param, 0, 255));
        }
        return;
    case TDest::ColorTable:
        if (word == "red") FRed = std::clamp(param, 0, 255);
        if (word == "green") FGreen = std::clamp(param, 0, 255);
        if (word == "blue") FBlue = std::clamp(param, 0, 255);
        return;
    case TDest::Text: break;
    }
    if (word == "ansicpg") {
        FCodePage = param;
    } else if (word == "deff") {
        FDefaultFont = param;
        // Text that comes before any \f uses the default font too.
        State().Font = param;
    } else if (word == "uc") {
        State().UnicodeSkip = std::clamp(param, 0, 10);
    } else if (word == "u") {
        Flush();
        TextChar(QChar(char16_t(param < 0 ? param + 65536 : param)));
        FSkipChars = State().UnicodeSkip;
    } else if (!CharacterWord(word, hasParam, param) && !ParagraphWord(word, hasParam, param) &&
               !SpecialCharWord(word, hasParam, param)) {
        TableWord(word, hasParam, param);
    }
}

bool TRtfReader::CharacterWord(std::string_view word, bool hasParam, int32_t param)
{
    TGroupState& s = State();
    // A switch without a number turns on, with 0 it turns off: \b and \b0.
    const bool on = !hasParam || param != 0;
    // Index 0, an index outside the table and an entry without a colour all give the fallback:
    // black for text, none for the background.
    auto color = [this](int32_t index, TColor absent) {
        return index > 0 && size_t(index) < FColors.size() && FColors[size_t(index)] != clNone
                   ? FColors[size_t(index)]
                   : absent;
    };
    if (word == "plain") {
        s.Char = TRichCharFormat{};
        s.Font = FDefaultFont;
    } else if (word == "f") {
        s.Font = param;
    } else if (word == "fs") {
        // Half-points: \fs20 is 10 points, and \fs without a number is 12.
        s.Char.HalfPoints = std::clamp(hasParam ? param : 24, 2, RichMaxHalfPoints);
    } else if (word == "b") {
        s.Char.Bold = on;
    } else if (word == "i") {
        s.Char.Italic = on;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "uldash" || word == "ulw" ||
               word == "ulth" || word == "uldashd" || word == "ulwave" || word == "uldashdd") {
        s.Char.Underline = on;
    } else if (word == "ulnone") {
        s.Char.Underline = false;
    } else if (word == "strike" || word == "striked") {
        s.Char.StrikeOut = on;
    } else if (word == "protect") {
        s.Char.Protected = on;
    } else if (word == "cf") {
        s.Char.Color = color(param, clBlack);
    } else if (word == "highlight" || word == "chcbpat" || word == "cb") {
        s.Char.BackColor = color(param, clNone);
    } else {
        return false;
    }
    return true;
}

// Changes the paragraph properties of the group. They are applied when the paragraph ends, so a
// word in the middle of its text still counts for all of it.
bool TRtfReader::ParagraphWord(std::string_view word, bool hasParam, int32_t param)
{
    TGroupState& s = State();
    TRichParaFormat& p = s.Para;
    auto twips = [param] { return std::clamp(param, -31680, 31680); }; // 22 inches either way
    if (word == "pard") {
        // The list fields lie outside TRichParaFormat and need their own reset, or the next
        // paragraph would stay in the list.
        p = TRichParaFormat{};
        s.ListOverride = 0;
        s.ListLevel = 0;
        s.OldNumbering = false;
    } else if (word == "ql") {
        p.Alignment = TRichAlignment::raLeft;
    } else if (word == "qr") {
        p.Alignment = TRichAlignment::raRight;
    } else if (word == "qc") {
        p.Alignment = TRichAlignment::raCenter;
    } else if (word == "qj" || word == "qd") {
        p.Alignment = TRichAlignment::raJustify;
    } else if (word == "li" || word == "lin") {
        p.LeftIndent = twips();
    } else if (word == "ri" || word == "rin") {
        p.RightIndent = twips();
    } else if (word == "fi") {
        p.FirstIndent = twips();
    } else if (word == "sb") {
        p.SpaceBefore = std::clamp(param, 0, 31680);
    } else if (word == "sa") {
        p.SpaceAfter = std::clamp(param, 0, 31680);
    } else if (word == "sl") {
        // The sign chooses the rule: \sl-240 is exactly 240 twips, \sl240 at least 240, and 0 or
        // no number is single spacing.
        const int32_t value = hasParam ? twips() : 0;
        p.LineSpacing = std::abs(value);
        p.LineSpacingRule = value == 0 ? TRichLineSpacing::lsSingle
                                       : (value < 0 ? TRichLineSpacing::lsExactly : TRichLineSpacing::lsAtLeast);
    } else if (word == "slmult") {
        // Reinterprets the value \sl left, so it depends on \sl coming first. With 240 as one
        // line, \sl360\slmult1 becomes one and a half lines with the number cleared, while
        // \sl276\slmult1 stays a multiple and keeps 276. Exact spacing is not touched.
        if (param == 1 && p.LineSpacingRule == TRichLineSpacing::lsAtLeast) {
            p.LineSpacingRule = p.LineSpacing == 240   ? TRichLineSpacing::lsSingle
                                : p.LineSpacing == 360 ? TRichLineSpacing::lsOneAndHalf
                                : p.LineSpacing == 480 ? TRichLineSpacing::lsDouble
                                                       : TRichLineSpacing::lsMultiple;
            if (p.LineSpacingRule != TRichLineSpacing::lsMultiple) {
                p.LineSpacing = 0;
            }
        }
    } else if (word == "tx" || word == "tb") {
        if (int32_t(p.Tabs.size()) < RichMaxTabStops && param > 0) {
            // Inserting at the upper bound keeps the stops in ascending order whatever order they
            // are written in.
            p.Tabs.insert(std::upper_bound(p.Tabs.begin(), p.Tabs.end(), param), param);
        }
    } else if (word == "ls") {
        s.ListOverride = param;
    } else if (word == "ilvl") {
        // Nine levels, as many as ListWord stores for a list.
        s.ListLevel = std::clamp(param, 0, 8);
    } else {
        return false;
    }
    return true;
}

// Handles the words that stand for a character. Page and section breaks have no form of their own
// here and end the paragraph as \par does.
bool TRtfReader::SpecialCharWord(std::string_view word, bool, int32_t)
{
    static const std::pair<std::string_view, char16_t> symbols[] = {
        {"tab", u'\t'},       {"line", u'\v'},      {"emdash", 0x2014},    {"endash", 0x2013},
        {"bullet", 0x2022},   {"lquote", 0x2018},   {"rquote", 0x2019},    {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002},   {"qmspace", 0x2005}};
    if (word == "par" || word == "page" || word == "sect") {
        EndParagraph();
        return true;
    }
    for (const auto& [name, ch] : symbols) {
        if (word == name) {
            TextChar(QChar(ch));
            return true;
        }
    }
    return false;
}

// The tab of a cell is put off until more content comes, so the last cell leaves none behind:
// "a\cell b\cell\row" becomes a, tab, b and a paragraph end. It is the last handler tried, and a
// word it does not know is ignored.
void TRtfReader::TableWord(std::string_view word, bool, int32_t)
{
    // Table rows become paragraphs whose cells are parted by tabs.
    if (word == "cell" || word == "nestcell") {
        FPendingCellTab = true;
    } else if (word == "row" || word == "nestrow") {
        FPendingCellTab = false;
        EndParagraph();
    } else if (word == "trowd") {
        FPendingCellTab = false;
    }
}

// \picw and \pich are in the units of the picture's kind, the goal sizes in twips; CommitPicture
// settles which are used once the whole group is read, so the words may come in any order.
void TRtfReader::PictureWord(std::string_view word, bool, int32_t param)
{
    TRichPicture& p = FPicture.Picture;
    auto kind = [this, &p](TRichPictureKind k) {
        p.Kind = k;
        FPicture.Known = true;
    };
    if (word == "emfblip") kind(TRichPictureKind::rpEmf);
    else if (word == "pngblip") kind(TRichPictureKind::rpPng);
    else if (word == "jpegblip") kind(TRichPictureKind::rpJpeg);
    else if (word == "wmetafile") kind(TRichPictureKind::rpWmf);
    else if (word == "dibitmap") kind(TRichPictureKind::rpDib);
    else if (word == "picw") p.Width = std::max(param, 0);
    else if (word == "pich") p.Height = std::max(param, 0);
    else if (word == "picwgoal") p.WidthTwips = std::clamp(param, 0, 31680);
    else if (word == "pichgoal") p.HeightTwips = std::clamp(param, 0, 31680);
    else if (word == "picscalex") FPicture.ScaleX = std::clamp(param, 1, 1000);
    else if (word == "picscaley") FPicture.ScaleY = std::clamp(param, 1, 1000);
}

// Serves both list tables. In the list table, \list opens an entry with id 0 and later words fill
// the last entry and its last level, so the id may follow the levels. In the override table,
// \listid is remembered until \ls ties a number to it.
void TRtfReader::ListWord(std::string_view word, int32_t param)
{
    if (State().Dest == TDest::ListTable) {
        if (word == "list") {
            FLists.emplace_back(0, std::vector<TListLevel>{});
        } else if (FLists.empty()) {
            return;
        } else if (word == "listid") {
            // List words before the first \list have been turned away above, so there is a last
            // entry here.
            FLists.back().first = param;
        } else if (word == "listlevel" && FLists.back().second.size() < 9) {
            FLists.back().second.emplace_back();
        } else if ((word == "levelnfc" || word == "levelnfcn") && !FLists.back().second.empty()) {
            FLists.back().second.back().Numbering = NumberingOfLevelFormat(param);
        } else if (word == "levelstartat" && !FLists.back().second.empty()) {
            FLists.back().second.back().Start = param;
        }
        return;
    }
    if (word == "listid") {
        FOverrideList = param;
    } else if (word == "ls") {
        FOverrides[param] = FOverrideList;
    }
}

// Writes to the numbering group's own copy of the paragraph format, which PopGroup hands to the
// group around it. A word not listed leaves the kind as it was.
void TRtfReader::NumberingWord(std::string_view word, int32_t param)
{
    static const std::pair<std::string_view, TRichNumbering> kinds[] = {
        {"pnlvlblt", TRichNumbering::rnBullet}, {"pndec", TRichNumbering::rnArabic},
        {"pnlcltr", TRichNumbering::rnLcLetter}, {"pnucltr", TRichNumbering::rnUcLetter},
        {"pnlcrm", TRichNumbering::rnLcRoman},  {"pnucrm", TRichNumbering::rnUcRoman}};
    for (const auto& [name, kind] : kinds) {
        if (word == name) {
            State().Para.Numbering = kind;
        }
    }
    if (word == "pnstart") {
        State().Para.NumberingStart = param;
    }
}

// Takes one byte of content, plain or from \'hh, and treats it as the destination asks. Fallback
// bytes are dropped before that, so they are passed over in a font name as well as in text.
void TRtfReader::TextByte(char byte)
{
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    switch (State().Dest) {
    case TDest::Text:
        // Line breaks in the source only wrap it; paragraphs end by control words.
        if (byte == '\r' || byte == '\n') {
            return;
        }
        if (byte == '\t') {
            TextChar(u'\t');
            return;
        }
        if (uint8_t(byte) < 0x20) {
            return;
        }
        // TextChar clears the flag as it writes the tab, so this happens once, and before the new
        // cell's first byte.
        if (FPendingCellTab) {
            TextChar(u'\t');
        }
        {
            const TFontEntry* font = FFonts.count(State().Font) ? &FFonts[State().Font] : nullptr;
            const int32_t codePage = font ? CodePageOfCharSet(font->CharSet, FCodePage) : FCodePage;
            // Bytes of two code pages cannot share the buffer, so the older ones are decoded by
            // their own page first.
            if (!FPending.isEmpty() && codePage != FPendingCodePage) {
                FPendingText.append(DecodeCodePage(FPending, FPendingCodePage));
                FPending.clear();
            }
            FPendingCodePage = codePage;
            FPending.append(byte);
        }
        return;
    case TDest::FontTable:
        if (byte == ';') {
            if (FFontNumber >= 0) {
                // The name is stored only at the ";"; until then the entry's name is empty and
                // ResolvedChar passes it over.
                FFonts[FFontNumber].Name = (FFontNameText + DecodeCodePage(FFontName, FCodePage)).trimmed();
            }
            FFontNumber = -1;
        } else if (FFontNumber >= 0 && uint8_t(byte) >= 0x20) {
            FFontName.append(byte);
        }
        return;
    case TDest::ColorTable:
        if (byte == ';') {
            // A lone ";" is an entry without a colour, as the first one usually is, and still
            // takes an index. Red is the lowest byte: 255, 128, 0 gives 0x0080FF.
            FColors.push_back(FRed < 0 && FGreen < 0 && FBlue < 0
                                  ? clNone
                                  : TColor(std::max(FRed, 0) | (std::max(FGreen, 0) << 8) | (std::max(FBlue, 0) << 16)));
            FRed = FGreen = FBlue = -1;
        }
        return;
    case TDest::Picture: {
        const char c = byte;
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
        // Spaces and line breaks between the digits are passed over without losing a half-read
        // byte.
        if (value < 0) {
            return;
        }
        if (FPicture.HalfByte < 0) {
            FPicture.HalfByte = value;
        } else {
            if (FPicture.Picture.Data.size() >= RtfMaxPictureBytes) {
                RaisePictureTooLarge();
            }
            // The first digit is the high half: "4" and "D" make 0x4D.
            FPicture.Picture.Data.append(char(FPicture.HalfByte << 4 | value));
            FPicture.HalfByte = -1;
        }
        return;
    }
    default: return;
    }
}

void TRtfReader::TextChar(QChar ch)
{
    // Control characters from "\u" would end or break the text: only the
    // tab and the line break stand in a paragraph.
    if (State().Dest != TDest::Text || (ch.unicode() < 0x20 && ch != u'\t' && ch != RichLineBreak)) {
        return;
    }
    // A tab that comes right after a cell end counts as the cell's own, so the two give one tab.
    if (FPendingCellTab && ch != u'\t') {
        FPendingCellTab = false;
        FPendingText.append(u'\t');
    }
    FPendingCellTab = false;
    if (!FPending.isEmpty()) {
        FPendingText.append(DecodeCodePage(FPending, FPendingCodePage));
        FPending.clear();
    }
    FPendingText.append(ch);
}

// Sends the gathered text to the document as one run in the current group's format. Nothing
// pending means nothing appended, so it may be called at any time.
void TRtfReader::Flush()
{
    if (!FPending.isEmpty()) {
        FPendingText.append(DecodeCodePage(FPending, FPendingCodePage));
        FPending.clear();
    }
    if (!FPendingText.isEmpty()) {
        FDocument.Append(FPendingText, ResolvedChar());
        FPendingText.clear();
    }
}

void TRtfReader::EndParagraph()
{
    if (State().Dest != TDest::Text) {
        return;
    }
    // The text goes out before the paragraph end, and the paragraph takes the properties in force
    // here.
    Flush();
    FPendingCellTab = false;
    FDocument.SetLastParaFormat(ResolvedPara());
    FDocument.Append(QString(RichParagraphEnd), ResolvedChar());
}

// Joins the group's format with the font's name and character set. A number missing from the
// table, or a font without a name, leaves the format's own face.
TRichCharFormat TRtfReader::ResolvedChar() const
{
    TRichCharFormat format = FStack.back().Char;
    const auto font = FFonts.find(FStack.back().Font);
    if (font != FFonts.end() && !font->second.Name.isEmpty()) {
        format.FaceName = font->second.Name;
        format.CharSet = font->second.CharSet;
    }
    return format;
}

// Works out the numbering of a paragraph: \pn wins over \ls, and \ls leads through the override to
// a list and by \ilvl to its level. If no list or level matches, the kind in the paragraph format
// stays and the start is 1.
TRichParaFormat TRtfReader::ResolvedPara() const
{
    const TGroupState& s = FStack.back();
    TRichParaFormat format = s.Para;
    if (s.OldNumbering || s.ListOverride <= 0) {
        return format;
    }
    format.NumberingStart = 1;
    const auto listId = FOverrides.find(s.ListOverride);
    // Without an override entry the \ls number itself is tried as the list id.
    const int32_t id = listId == FOverrides.end() ? s.ListOverride : listId->second;
    for (const auto& [lid, levels] : FLists) {
        if (lid == id && size_t(s.ListLevel) < levels.size()) {
            format.Numbering = levels[size_t(s.ListLevel)].Numbering;
            if (format.Numbering != TRichNumbering::rnNone) {
                format.NumberingStart = levels[size_t(s.ListLevel)].Start;
            }
        }
    }
    return format;
}

// Settles the size and appends the picture. A goal size wins over the picture's own, and the scale
// applies to either: a PNG 200 pixels wide without a goal is 3000 twips, and 1500 at \picscalex50.
void TRtfReader::CommitPicture()
{
    TRichPicture& p = FPicture.Picture;
    if (!FPicture.Known || p.Data.isEmpty()) {
        return;
    }
    if (p.WidthTwips <= 0) p.WidthTwips = std::min(PictureTwips(p, p.Width), 31680);
    if (p.HeightTwips <= 0) p.HeightTwips = std::min(PictureTwips(p, p.Height), 31680);
    p.WidthTwips = int32_t(std::min<int64_t>(int64_t(p.WidthTwips) * FPicture.ScaleX / 100, 31680));
    p.HeightTwips = int32_t(std::min<int64_t>(int64_t(p.HeightTwips) * FPicture.ScaleY / 100, 31680));
    if (State().Dest == TDest::Text) {
        FDocument.AppendPicture(p, ResolvedChar());
    }
    FPicture = TPictureState{};
}

// Cuts at the first zero byte, so a terminator stored with the text does not become part of it.
QByteArray UpToNul(const QByteArray& data)
{
    const qsizetype nul = data.indexOf('\0');
    return nul < 0 ? data : data.left(nul);
}

} // namespace

bool IsRtfData(const QByteArray& data)
{
    return data.startsWith("{\\rtf");
}

TRichTextDocument ReadRtf(const QByteArray& data)
{
    // A named local, because the reader keeps a reference to it until Read returns.
    const QByteArray bytes = UpToNul(data);
    // The opening brace of the document's group is read like any other.
    return TRtfReader(bytes).Read();
}

TRichTextDocument PlainTextDocument(const QString& text, const TRichCharFormat& format)
{
    const QString normal = RichDocumentText(text);
    TRichTextDocument document;
    document.SetEndFormat(format);
    document.Append(normal, format);
    document.SetEndFormat(format);
    return document;
}

// Tries UTF-8 and falls back to Windows-1252 for the whole text, not only for the bad bytes: an E9
// followed by a space is not valid UTF-8, so the text is read again and the byte becomes é.
QString DecodePlainText(const QByteArray& data)
{
    const QByteArray bytes = UpToNul(data);
    auto toUtf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString makes the decoder run here; hasError has nothing to report before
    // that.
    QString text = toUtf8(bytes);
    if (toUtf8.hasError()) {
        text = DecodeCodePage(bytes, 1252);
    }
    return text;
}

// Only the opening bytes decide; the format given applies to plain text, as RTF brings its own.
TRichTextDocument ReadRichText(const QByteArray& data, const TRichCharFormat& plainFormat)
{
    return IsRtfData(data) ? ReadRtf(data) : PlainTextDocument(DecodePlainText(data), plainFormat);
}
