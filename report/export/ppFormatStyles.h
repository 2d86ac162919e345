#pragma once
// Style tables of the document writers: each font, colour, border, fill,
// cell format and string is kept once and referred to by its position. Each
// table's Add answers the position of an equal entry or appends a copy;
// positions never change once given. The spreadsheet bundle also seeds the
// workbook's default font and cell format, defines the horizontal unit of
// the spreadsheet export (1/256 of the default font's "0") and turns report
// display formats into spreadsheet number formats.

#include "platform/graphics/Canvas.h"
#include "platform/rtl/StringList.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppTypes.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

class TppDrawCommand;

// The colours a workbook's palette holds.
inline constexpr int32_t XLSPaletteSize = 56;

class TppFontTable : public TppCollectionBase {
    VELMIRA_CLASS(TppFontTable, TppCollectionBase)
public:
    TppFontTable();
    int32_t Add(const TFont& aFont);
    virtual int32_t Find(const TFont& aFont) const;
    TFont* GetItemForIndex(int32_t aIndex) const;
};

class TppColorTable : public TObject {
    VELMIRA_CLASS(TppColorTable, TObject)
public:
    TppColorTable() = default;
    int32_t Add(TColor aColor);
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    TColor GetItemForIndex(int32_t aIndex) const;

private:
    std::vector<TColor> FItems;
    QHash<TColor, int32_t> FIndex;
};

// Position 0 holds a default border; every border that is not visible is it.
class TppBorderTable : public TppCollectionBase {
    VELMIRA_CLASS(TppBorderTable, TppCollectionBase)
public:
    TppBorderTable();
    int32_t Add(const TppBorder& aBorder);
    virtual int32_t Find(const TppBorder& aBorder) const;
    TppBorder* GetItemForIndex(int32_t aIndex) const;
};

// Position 0 holds the transparent fill (clNone).
class TppFillTable : public TppCollectionBase {
    VELMIRA_CLASS(TppFillTable, TppCollectionBase)
public:
    TppFillTable();
    int32_t Add(TColor aColor);
    virtual int32_t Find(TColor aColor) const;
    TBrush* GetItemForIndex(int32_t aIndex) const;
};

// The format of one cell, read from a draw command's published properties;
// a property the command lacks leaves its field as it was.
class TppElementFormat : public TObject {
    VELMIRA_CLASS(TppElementFormat, TObject)
public:
    TppElementFormat();
    explicit TppElementFormat(TppDrawCommand* aDrawCommand);
    ~TppElementFormat() override;

    // White text on a transparent command is kept black: a cell without
    // fill shows white paper.
    void AssignFromDrawCommand(TppDrawCommand* aDrawCommand);
    bool CompareToDrawCommand(TppDrawCommand* aDrawCommand) const;
    // Every field of the other format.
    void AssignFormat(const TppElementFormat& aSource);
    // Every field in one text: equal keys are equal formats.
    QString Key() const;
    // Whether every field is the same: the keys are equal, without building them.
    bool EqualTo(const TppElementFormat& aFormat) const;

    int32_t GetAngle() const { return FAngle; }
    void SetAngle(int32_t aValue) { FAngle = aValue; }
    TppBorder* GetBorder() const { return FBorder.get(); }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor aValue) { FColor = aValue; }
    const QString& GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& aValue) { FDisplayFormat = aValue; }
    TFont* GetFont() const { return FFont.get(); }
    TppTextAlignment GetTextAlignment() const { return FTextAlignment; }
    void SetTextAlignment(TppTextAlignment aValue) { FTextAlignment = aValue; }
    TppAlignVerticalType GetVerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TppAlignVerticalType aValue) { FVerticalAlignment = aValue; }
    bool GetWrapText() const { return FWrapText; }
    void SetWrapText(bool aValue) { FWrapText = aValue; }

private:
    int32_t FAngle = 0;
    std::unique_ptr<TppBorder> FBorder;
    TColor FColor = clNone;
    QString FDisplayFormat;
    std::unique_ptr<TFont> FFont;
    TppTextAlignment FTextAlignment = taLeftJustified;
    TppAlignVerticalType FVerticalAlignment = avTop;
    bool FWrapText = false;
};

class TppElementFormatTable : public TppCollectionBase {
    VELMIRA_CLASS(TppElementFormatTable, TppCollectionBase)
public:
    TppElementFormatTable();
    ~TppElementFormatTable() override;
    // The position of the format equal to the command's, appending it when new.
    int32_t Add(TppDrawCommand* aDrawCommand);
    // Adding answers whether the format was new.
    int32_t Add(TppDrawCommand* aDrawCommand, bool& aAdded);
    TppElementFormat* GetItemForIndex(int32_t aIndex) const;

private:
    // The position of a format read lately, as it was read: a table's
    // formats may be changed after they were added.
    struct TRecent {
        std::unique_ptr<TppElementFormat> Format;
        int32_t Index = 0;
    };
    void Remember(const TppElementFormat& aFormat, int32_t aIndex);

    QHash<QString, int32_t> FIndex;
    std::unique_ptr<TppElementFormat> FBlank;
    std::unique_ptr<TppElementFormat> FReading;
    std::vector<TRecent> FRecent;
    size_t FOldestRecent = 0;
};

// CharIndex: the character position (from 0) recorded for the run.
struct TppStringFormatRun {
    uint16_t CharIndex = 0;
    uint16_t FontIndex = 0;
    friend bool operator==(const TppStringFormatRun&, const TppStringFormatRun&) = default;
};
using TppStringFormatRuns = std::vector<TppStringFormatRun>;

class TppStringTableItem : public TObject {
    VELMIRA_CLASS(TppStringTableItem, TObject)
public:
    explicit TppStringTableItem(const QString& aText = QString()) : FText(aText) {}
    const QString& GetText() const { return FText; }
    TppStringFormatRuns& GetFormatRuns() { return FFormatRuns; }
    const TppStringFormatRuns& GetFormatRuns() const { return FFormatRuns; }
    bool IsRichText() const { return !FFormatRuns.empty(); }

private:
    QString FText;
    TppStringFormatRuns FFormatRuns;
};

// Texts compare case-sensitively; OccurenceCount counts every Add.
class TppStringTable : public TppCollectionBase {
    VELMIRA_CLASS(TppStringTable, TppCollectionBase)
public:
    TppStringTable();
    int32_t Add(const QString& aValue);
    int32_t IndexOf(const QString& aValue) const;
    void Clear() override;
    TppStringTableItem* GetItemForIndex(int32_t aIndex) const;
    int32_t GetOccurenceCount() const { return FOccurenceCount; }

private:
    // The texts' hashes are kept with them: the index grows by doubling,
    // and every text cell of an export looks its text up.
    struct TTextHash {
        size_t operator()(const QString& aText) const noexcept
        {
            return std::hash<std::u16string_view>()(
                std::u16string_view(reinterpret_cast<const char16_t*>(aText.utf16()), size_t(aText.size())));
        }
    };
    std::unordered_map<QString, int32_t, TTextHash> FIndex;
    int32_t FOccurenceCount = 0;
};

class TppFormatStyles : public TObject {
    VELMIRA_CLASS(TppFormatStyles, TObject)
public:
    TppFormatStyles();
    ~TppFormatStyles() override;

    // Registers everything the command's cell needs: its format, and with a
    // new format its border, font, display format and colours (font colour,
    // background, border colour: the palette's first-use order).
    virtual void Add(TppDrawCommand* aDrawCommand);

    TppBorderTable* GetBorders() const { return FBorders.get(); }
    TppColorTable* GetColors() const { return FColors.get(); }
    TStringList* GetDisplayFormats() const { return FDisplayFormats.get(); }
    TppElementFormatTable* GetElementFormats() const { return FElementFormats.get(); }
    TppFillTable* GetFills() const { return FFills.get(); }
    TppFontTable* GetFonts() const { return FFonts.get(); }

protected:
    // The element format's position and whether it was new.
    int32_t AddFormat(TppDrawCommand* aDrawCommand);

private:
    std::unique_ptr<TppBorderTable> FBorders;
    std::unique_ptr<TppColorTable> FColors;
    std::unique_ptr<TStringList> FDisplayFormats;
    std::unique_ptr<TppElementFormatTable> FElementFormats;
    std::unique_ptr<TppFillTable> FFills;
    std::unique_ptr<TppFontTable> FFonts;
};

// The default number formats of the kinds of value, from the user's locale.
class TppXLSDefaultFormats : public TObject {
    VELMIRA_CLASS(TppXLSDefaultFormats, TObject)
public:
    TppXLSDefaultFormats();

    QString Boolean;
    QString Currency;
    QString Date;
    QString DateTime;
    QString Decimal;
    QString Integer;
    QString Time;
};

class TppXLSFormatStyles : public TppFormatStyles {
    VELMIRA_CLASS(TppXLSFormatStyles, TppFormatStyles)
public:
    TppXLSFormatStyles();
    ~TppXLSFormatStyles() override;

    // Record indexes: the font record 4 is never used, palette colours start
    // at 8 (a colour past the palette's 56 takes the nearest of them), user
    // number formats at 164, cell formats after the 21 built-in ones.
    int32_t GetFontIndex(const TFont& aFont);
    int32_t GetColorIndex(TColor aColor);
    int32_t GetDisplayFormatIndex(const QString& aDisplayFormat) const;
    int32_t GetElementFormatIndex(TppDrawCommand* aDrawCommand);
    int32_t GetBorderIndex(const TppBorder& aBorder) { return GetBorders()->Add(aBorder); }
    int32_t GetFillIndex(TColor aColor) { return GetFills()->Add(aColor); }
    double GetDefaultFontWidthScale() const { return FDefaultFontWidthScale; }
    TFont* GetDefaultFont() const;
    TppXLSDefaultFormats* GetDefaultFormats() const { return FDefaultFormats.get(); }

    virtual QString GetDefaultDisplayFormat(TppDataType aDataType) const;
    virtual QString GetDefaultDisplayFormat(TppDrawCommand* aDrawCommand) const;
    static QString GetCompatibleNumericDisplayFormat(const QString& aDisplayFormat);
    static QString GetCompatibleDateTimeDisplayFormat(const QString& aDisplayFormat);

private:
    // GetCompatibleNumericDisplayFormat, remembered for the last format and
    // currency symbol: a column repeats its format cell after cell.
    const QString& CompatibleNumericFormat(const QString& aDisplayFormat) const;

    struct TNumericFormatMade {
        QString Format;
        QString Symbol;
        QString Made;
    };
    std::unique_ptr<TppXLSDefaultFormats> FDefaultFormats;
    double FDefaultFontWidthScale = 1;
    mutable std::optional<TNumericFormatMade> FLastNumericFormat;
};
