#pragma once
// The layout of one report page as rich text. Texts flow as paragraphs
// ("rows"): a row gathers the texts that share a line of the page and tab
// stops put each text at its place; empty rows of computed heights stand for
// the vertical gaps. Everything else (and every text in the text-box mode)
// becomes a shape anchored to the page. All measures are twips.

#include "platform/core/System.h"
#include "platform/graphics/Canvas.h"

#include <cstdint>
#include <memory>
#include <vector>

class TFontInstance;
class TppDrawCommand;
class TppDrawRichText;
class TppDrawText;
class TppPage;
class TppRTFSettings;

// One draw command placed by the writer; the command is not owned.
class TppRTFObject {
public:
    TppRTFObject() = default;
    virtual ~TppRTFObject() = default;
    TppRTFObject(const TppRTFObject&) = delete;
    TppRTFObject& operator=(const TppRTFObject&) = delete;

    virtual int32_t GetBottom() const { return Top + Height; }
    virtual int32_t GetRight() const { return TabPosition + Width; }

    TppDrawCommand* GetDrawCommand() const { return FDrawCommand; }
    void SetDrawCommand(TppDrawCommand* aValue) { FDrawCommand = aValue; }

    // 1-based place in its row.
    int32_t ObjectIndex = 0;
    int32_t Top = 0;
    int32_t Height = 0;
    int32_t Width = 0;
    // In a row: from the left margin; on the page: the left edge on the paper.
    int32_t TabPosition = 0;
    // A tab is written before the object's text.
    bool UseTab = true;

private:
    TppDrawCommand* FDrawCommand = nullptr;
};

// A text, or one wrapped line of it (LineIndex -1: the whole text).
class TppRTFTextObject : public TppRTFObject {
public:
    TppRTFTextObject();
    ~TppRTFTextObject() override;

    // Where the text ends, whatever its alignment: a centred text's tab
    // position is already where its text starts, so the text after it keeps
    // its tab when its box starts where this one's ends.
    int32_t GetRight() const override;

    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* aValue) { FFont->Assign(aValue); }

    int32_t LineIndex = -1;
    bool Wrapped = false;
    int32_t TextWidth = 0;

private:
    std::unique_ptr<TFont> FFont;
};

class TppRTFObjectCollection {
public:
    TppRTFObjectCollection() = default;
    virtual ~TppRTFObjectCollection() = default;
    TppRTFObjectCollection(const TppRTFObjectCollection&) = delete;
    TppRTFObjectCollection& operator=(const TppRTFObjectCollection&) = delete;

    virtual TppRTFObject* Add(std::unique_ptr<TppRTFObject> aObject);
    // A new plain object.
    TppRTFObject* Add();
    int32_t GetCount() const { return static_cast<int32_t>(FObjects.size()); }
    TppRTFObject* GetObjects(int32_t aIndex) const { return FObjects.at(static_cast<size_t>(aIndex)).get(); }
    void Clear() { FObjects.clear(); }

protected:
    std::vector<std::unique_ptr<TppRTFObject>> FObjects;
};

// One paragraph of the page.
class TppRTFRow : public TppRTFObjectCollection {
public:
    TppRTFRow();
    ~TppRTFRow() override;

    // Numbers the object after those already in the row.
    TppRTFObject* Add(std::unique_ptr<TppRTFObject> aObject) override;
    using TppRTFObjectCollection::Add;
    // The first text object that shows a wrapped line, or -1.
    int32_t ContainsWrappedText() const;
    int32_t GetBottom() const { return Top + Height; }
    // The objects from left to right.
    void Sort();

    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* aValue) { FFont->Assign(aValue); }

    int32_t Height = 0;
    // Given when the row is appended to the page, not when inserted.
    int32_t RowIndex = 0;
    int32_t Top = 0;

private:
    std::unique_ptr<TFont> FFont;
};

class TppRTFRowCollection {
public:
    TppRTFRowCollection() = default;
    virtual ~TppRTFRowCollection() = default;
    TppRTFRowCollection(const TppRTFRowCollection&) = delete;
    TppRTFRowCollection& operator=(const TppRTFRowCollection&) = delete;

    virtual TppRTFRow* Add();
    virtual TppRTFRow* Insert(int32_t aIndex);
    int32_t GetCount() const { return static_cast<int32_t>(FRows.size()); }
    TppRTFRow* GetRows(int32_t aIndex) const { return FRows.at(static_cast<size_t>(aIndex)).get(); }
    virtual void Clear() { FRows.clear(); }
    // Rows from top to bottom, then each row's objects from left to right.
    void Sort();

private:
    std::vector<std::unique_ptr<TppRTFRow>> FRows;
};

// How a row is written: a line of fixed height, then space below it.
struct TppRTFRowSpacing {
    int32_t LineHeight = 1;
    int32_t SpaceAfter = 0;
};

class TppRTFPage : public TppRTFRowCollection {
public:
    TppRTFPage();
    ~TppRTFPage() override;

    // New rows take the settings' default font.
    TppRTFRow* Add() override;
    TppRTFRow* Insert(int32_t aIndex) override;
    // The rows and the page-anchored objects.
    void Clear() override;

    void SetReportPage(TppPage* aPage);
    TppPage* GetReportPage() const { return FReportPage; }
    // Measures the default row height with the settings' default font.
    void SetRTFSettings(TppRTFSettings* aSettings);
    TppRTFSettings* GetRTFSettings() const { return FRTFSettings; }
    int32_t GetDefaultRowHeight() const { return FDefaultRowHeight; }
    TppRTFObjectCollection* GetGraphicObjects() const { return FGraphicObjects.get(); }
    double GetFontError() const { return FFontError; }

    void AddDrawCommandToRow(TppDrawCommand* aDrawCommand);
    void AddRTFDrawCommandToRow(TppDrawRichText* aDrawCommand);
    // The rows take their final places: after Sort, in this order.
    void AdjustRowPositions();
    void AdjustTabPositions();
    void AllocateTopSpace();
    void AllocateRowSpace();
    // Every row's spacing, after the layout pass: each text row starts at
    // its top, its line as high as its tallest font.
    std::vector<TppRTFRowSpacing> RowSpacings() const;

    // A text object of the command's whole text (-1) or of one wrapped line.
    std::unique_ptr<TppRTFTextObject> CreateTextObject(TppDrawText* aDrawText, int32_t aLineIndex) const;
    // Puts the text object into the first row it belongs to, or a new one.
    void AddTextObjectToRow(std::unique_ptr<TppRTFTextObject> aObject);

private:
    int32_t TextWidthTwips(TFont* aFont, const QString& aText) const;
    // Ascent plus descent of the row's tallest text font.
    int32_t TextLineHeight(const TppRTFRow& aRow) const;
    void AddToGraphicObjects(std::unique_ptr<TppRTFObject> aObject, TppDrawCommand* aDrawCommand);
    static void AdjustRow(TppRTFRow& aRow, TppRTFObject& aObject);
    // n spacer rows from aIndex on, from aTop down, the first aRemainder high
    // when the precision lines ask for it.
    void InsertSpacerRows(int32_t aIndex, int32_t aTop, int32_t aCount, int32_t aRemainder);
    void SetSpacerFont(TppRTFRow& aRow, int32_t aHeight);
    // The spacer rows a gap needs, and the part of a row height left over.
    int32_t SpacerCount(int32_t aGap, int32_t& aRemainder) const;
    bool PrecisionRemainder(int32_t aRemainder) const;
    int32_t Twips(int32_t aMicrons) const;

    int32_t FDefaultRowHeight = 1;
    std::unique_ptr<TppRTFObjectCollection> FGraphicObjects;
    TppRTFSettings* FRTFSettings = nullptr;
    TppPage* FReportPage = nullptr;
    double FFontError = 0;
    // The plain texts made from rich texts, alive as long as the page.
    std::vector<std::unique_ptr<TppDrawCommand>> FOrphans;
};

// Texts are measured at a printer's resolution, on the writer's own
// measures: the export may run on a worker, and a screen's pixels would
// round every glyph to a whole pixel.
inline constexpr int32_t ppRTFMeasureResolution = 600;
// The font at the measuring resolution, keeping its point size.
std::shared_ptr<const TFontInstance> ppRTFMeasuredFont(const TFont& aFont);
int32_t ppRTFMeasuredTwips(int32_t aPixels);
