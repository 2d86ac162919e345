#pragma once
// Plain-text layout: the one word wrap of the library. A report text is cut
// into the lines that fit a rectangle of the page, measured with the output
// font on the printer (on a screen-resolution bitmap when there is none), so
// lines break where the printed text breaks. Tab stops are kept, paragraph
// ends are marked for full justification, and a text that runs out of room
// says where it continues. Lengths are thousandths of a millimetre unless a
// parameter says otherwise.

#include "platform/core/Classes.h"
#include "platform/graphics/Region.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TBitmap;
class TCanvas;
class TFont;
class TStringList;
class TStrings;
class TppPrinter;

// Tab stops in device pixels: the size of TppTabStopPos.
constexpr int32_t ppMaxTabStops = static_cast<int32_t>(std::tuple_size_v<TppTabStopPos>);

// The characters and markers of plain text.
class TppTextMarkups {
public:
    static QString Tab() { return QStringLiteral("\t"); }
    static QString CR() { return QStringLiteral("\r"); }
    static QString LF() { return QStringLiteral("\n"); }
    // A hard line break.
    static QString CRLF() { return QStringLiteral("\r\n"); }
    static QString Null() { return QString(QChar(0)); }
    // The end of a paragraph in fully justified text.
    static QString EOP() { return QStringLiteral("$\u00B6"); }
    static QString Empty() { return QString(); }
    static QString Space() { return QStringLiteral(" "); }
    // A line end made by wrapping.
    static QString SoftReturn() { return QStringLiteral("\r\r\n"); }
    // A line end made by breaking inside a word.
    static QString SoftReturnForCharWrap() { return QStringLiteral("\r\r\r\n"); }
};

// Reads a text as words, single spaces, single tabs and line breaks (CR LF,
// a lone CR, a lone LF and the paragraph marker all read as one CR LF).
// A NUL character ends the text.
class TppPlainTextParser : public TObject {
    VELMIRA_CLASS(TppPlainTextParser, TObject)

public:
    TppPlainTextParser() = default;

    // Characters consumed so far; the next is the one after them.
    int32_t GetCharPos() const { return FCharPos; }
    void SetCharPos(int32_t aValue);
    bool GetEndOfText() const { return FCharPos >= FTextLength; }
    QString NextChar();
    QString NextWord();
    QString PeekNextChar();
    QString PeekNextWord();
    const QString& GetText() const { return FText; }
    void SetText(const QString& aValue);
    int32_t GetTextLength() const { return FTextLength; }

private:
    friend class TppPlainTextWrapper; // reads words where they stand

    // A word as the piece of the text it is; any line break is one piece.
    // Empty at the end of the text.
    struct TWordPiece {
        QStringView Text;
        bool Break = false;
    };
    TWordPiece ReadPiece();
    QString ReadWord();
    QChar CharAt(int32_t aIndex) const { return FText[aIndex - 1]; }
    // Whether the character at the 1-based index starts a paragraph marker,
    // or ends the word before it.
    bool IsParagraphEnd(int32_t aIndex) const;
    bool EndsWord(int32_t aIndex) const;

    int32_t FCharPos = 0;
    bool FAllWordsParsed = false;
    QString FText;
    int32_t FTextLength = 0;
};

// One wrapping job; set the properties, then Wrap.
class TppPlainTextWrapper : public TObject {
    VELMIRA_CLASS(TppPlainTextWrapper, TObject)

public:
    TppPlainTextWrapper();
    ~TppPlainTextWrapper() override;

    void Wrap();

    TppTextAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TppTextAlignment aValue) { FAlignment = aValue; }
    const TppRect& GetAreaAvailable() const { return FAreaAvailable; }
    void SetAreaAvailable(const TppRect& aValue) { FAreaAvailable = aValue; }
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool aValue) { FAutoSize = aValue; }
    bool GetBottomless() const { return FBottomless; }
    void SetBottomless(bool aValue) { FBottomless = aValue; }
    int32_t GetCharPos() const { return FCharPos; }
    void SetCharPos(int32_t aValue) { FCharPos = aValue; }
    bool GetCharWrap() const { return FCharWrap; }
    void SetCharWrap(bool aValue) { FCharWrap = aValue; }
    TFont* GetFont() const { return FFont; }
    void SetFont(TFont* aValue) { FFont = aValue; }
    int32_t GetLeading() const { return FLeading; }
    void SetLeading(int32_t aValue) { FLeading = aValue; }
    TppPrinter* GetPrinter() const { return FPrinter; }
    void SetPrinter(TppPrinter* aValue) { FPrinter = aValue; }
    const QString& GetText() const { return FText; }
    void SetText(const QString& aValue) { FText = aValue; }
    bool GetWantReturns() const { return FWantReturns; }
    void SetWantReturns(bool aValue) { FWantReturns = aValue; }
    // Takes a copy of the first list with lines; later lists are ignored.
    void SetTabs(TStrings* aValue);
    int32_t GetMaxLineWidth() const { return FMaxLineWidth; }
    TStrings* GetWrappedText() const { return FWrappedText.get(); }

private:
    void PrepareWrap(TCanvas& aCanvas);
    void WrapLines();
    QString NextLine();
    // Whether a line break ended the line.
    bool ReadLineWords(QString& aLine);
    void FillLineByChars(QString& aLine);
    // The line's width: the one the wrap added up when the line is still
    // what was measured, else measured anew.
    void AddLine(const QString& aLine);
    int32_t MeasureWidth(const QString& aText) const;
    int32_t ToLayoutWidth(int32_t aDeviceWidth) const;
    bool Fits(const QString& aText) const { return MeasureWidth(aText) <= FWidthAvailable; }
    // Whether the word fits after the line, whose device width so far is
    // aLineWidth (kept up to date while it is known).
    bool WordFits(QStringView aLine, QStringView aWord, std::optional<int32_t>& aLineWidth) const;

    TppTextAlignment FAlignment = taLeftJustified;
    TppRect FAreaAvailable;
    bool FAutoSize = false;
    bool FBottomless = false;
    int32_t FCharPos = 0;
    bool FCharWrap = false;
    TFont* FFont = nullptr;
    int32_t FLeading = 0;
    int32_t FMaxLines = 0;
    int32_t FMaxLineWidth = 0;
    TppPrinter* FPrinter = nullptr;
    std::unique_ptr<TStrings> FTabs;
    QString FText;
    bool FWantReturns = false;
    std::unique_ptr<TStrings> FWrappedText;
    TCanvas* FCanvas = nullptr;
    TppUnitType FDeviceUnits = utScreenPixels;
    int32_t FLineHeight = 0;
    TppTabStopPos FTabStopArray{};
    int32_t FTabStopCount = 0;
    std::unique_ptr<TppPlainTextParser> FTextParser;
    bool FTrimLeadingSpaces = false;
    int32_t FWidthAvailable = 0;
    // The device width the wrap added up for the line's first
    // FMeasuredLength characters; -1 when it is not known.
    int32_t FMeasuredWidth = 0;
    qsizetype FMeasuredLength = -1;
};

using TppAnsiCharSet = std::vector<char16_t>;

// The entry points of the layout and its measuring and word helpers.
class TppPlainText {
public:
    // Wraps the text into the rectangle from aCharPos on; aCharPos returns
    // where the text continues, aWrappedText the lines. aPrinter measures
    // when it is a printer; otherwise the screen's resolution does.
    static void WordWrap(const QString& aText, const TppRect& aRect, TppTextAlignment aTextAlignment,
                         bool aAutoSize, TFont* aFont, bool aCharWrap, int32_t aLeading, TStrings* aTabStops,
                         TObject* aPrinter, int32_t& aCharPos, TStrings* aWrappedText);
    // How many lines of the font fit into the height; aLineHeight gets the
    // line height.
    static int32_t MaxLinesFit(TFont* aFont, int32_t aLeading, int32_t aSpaceAvailable, TObject* aPrinter,
                               int32_t& aLineHeight);
    // Tab positions (one integer a line, others skipped) to device pixels;
    // at most ppMaxTabStops of them.
    static void ConvertTabStopPos(TppUnitType aUnits, TStrings* aTabList, TppTabStopPos& aTabArray,
                                  int32_t& aSize, TObject* aPrinter);
    static int32_t GetTabbedTextWidth(TCanvas& aCanvas, const QString& aString, int32_t aTabStopCount,
                                      const TppTabStopPos& aTabStopArray);
    // Places the words of one line across the rectangle, the free width
    // spread evenly between them.
    static void JustifyText(TCanvas& aCanvas, const QString& aText, const TRect& aRect, TStringList& aWordList,
                            TppRectArray& aRectArray);
    // Sets the canvas's text justification so that the next output of the
    // line fills the rectangle; the line comes back cut to its inked part.
    static void SetCanvasToJustify(TCanvas& aCanvas, const TRect& aRect, QString& aString, int32_t aTabStopCount,
                                   const TppTabStopPos& aTabStopArray);
    static QString StringStrip(const QString& aString, const QString& aStripString);
    static int32_t WordCount(const QString& aString);
    static int32_t WordCountByDelimiter(const QString& aString, const TppAnsiCharSet& aDelimiters);
    // 1-based; empty when there is no such word.
    static QString WordByIndex(const QString& aString, int32_t aIndex);
    static QString WordByIndexByDelimiter(const QString& aString, int32_t aIndex, const TppAnsiCharSet& aDelimiters);
    // The 1-based position of the word, 0 when there is none.
    static int32_t WordPosition(int32_t aWordIndex, const QString& aString, const TppAnsiCharSet& aDelimiters);

private:
    static bool IsDelimiter(QChar aChar, const TppAnsiCharSet& aDelimiters);
};

// The canvas a text is measured on: the printer's when one is given and it
// can make a device context, else a bitmap's at the screen's resolution
// (kept alive by this object), with the font set.
class TppMeasuringCanvas {
public:
    TppMeasuringCanvas(TppPrinter* aPrinter, TFont* aFont);
    ~TppMeasuringCanvas();
    TppMeasuringCanvas(const TppMeasuringCanvas&) = delete;
    TppMeasuringCanvas& operator=(const TppMeasuringCanvas&) = delete;

    TCanvas& Canvas() const { return *FCanvas; }
    TppUnitType Units() const { return FUnits; }
    TppPrinter* Printer() const { return FPrinter; }

private:
    std::unique_ptr<TBitmap> FBitmap;
    TCanvas* FCanvas = nullptr;
    TppUnitType FUnits = utScreenPixels;
    TppPrinter* FPrinter = nullptr;
};
