#pragma once
// Spreadsheet rows from a page's text commands: the cell rules both
// spreadsheet exports share, and the data export's rows (one spreadsheet row
// per data row of the report, one column per component). Commands first get
// their device rectangle: twips down, column units (1/256 of the default
// font's "0") across from the left margin.

#include "report/export/ppXLSWorkbook.h"

#include <cstdint>
#include <optional>

class TppDrawCommand;
class TppDrawText;
class TppPageDef;
class TppXLSSettings;
class TStringList;

// Sorts the commands by their keys, numbers in fixed-width fields (behind a
// letter): code unit by code unit, the order the collation gives such keys,
// at a fraction of its cost. The sort is stable.
void ppXLSSortDrawCommands(TStringList& aDrawCommands);
// A key field: the number right-aligned in eight characters, as "%8d"
// writes it; the longest takes eleven.
constexpr qsizetype MaxKeyFieldLength = 11;
void ppXLSAppendKeyField(QString& aKey, int32_t aValue);
// Writes the field at aField, answering its length.
qsizetype ppXLSWriteKeyField(char16_t* aField, int32_t aValue);

// The command's device rectangle; aShrinkToPageWidth narrows it by 0.93
// (the report export's "scale to page width").
void ppXLSScaleDrawCommandVertices(TppDrawCommand* aDrawCommand, const TppPageDef& aPageDef, double aWidthScale,
                                   bool aShrinkToPageWidth);

// A text command's cell value by the rules both exports share: a Null
// number without border makes no cell, Null is an empty text, Booleans and
// GUIDs are their display text, formatted strings on request; texts and
// memos hold their wrapped lines. The command takes the spreadsheet form
// of its display format and enters the style tables.
struct TppXLSCellValue {
    TppDataType DataType = dtString;
    Variant Value;
    // The command's cell format, found while the value was made.
    int32_t FormatIndex = 0;
};
std::optional<TppXLSCellValue> ppXLSCellValue(TppDrawText* aDrawText, const TppXLSSettings& aSettings,
                                              TppXLSFormatStyles& aStyles);
// Appends the cell to the row: its format, shared string and link. The
// cell takes the next column unless a column is given.
TppXLSCell* ppXLSAppendCell(TppXLSRow& aRow, TppDrawText* aDrawText, const TppXLSCellValue& aValue,
                            TppXLSWorkbookInfo& aWorkbookInfo, int32_t aColumn = -1, int32_t aColumnRange = 1);

class TppXLSRowBuilderBase : public TObject {
    VELMIRA_CLASS(TppXLSRowBuilderBase, TObject)
public:
    TppXLSRowBuilderBase(TppXLSSettings* aXLSSettings, TppXLSWorkbookInfo* aWorkbookInfo);
    ~TppXLSRowBuilderBase() override;

    // The page's commands, sorted, as objects of the list (not owned).
    void Initialize(TStringList* aDrawCommands);
    // The cell of a text command on the current row, or none (a Null number
    // without border makes no cell).
    virtual TppXLSCell* AddCell(TppDrawText* aDrawText);

    TppXLSSettings* GetXLSSettings() const { return FXLSSettings; }
    TppXLSRow* GetXLSRow() const { return FXLSRow; }
    TppXLSWorkbookInfo* GetWorkbookInfo() const { return FWorkbookInfo; }
    TppXLSWorksheetInfo* GetWorkSheetInfo() const { return FWorkSheetInfo; }

    // The text of a command's wrapped lines: each ended by a line break
    // (aPreserveLineBreaks), or joined by blanks, an empty line giving a
    // line feed.
    static QString CellText(TppDrawText* aDrawText, bool aPreserveLineBreaks);

protected:
    TppDrawCommand* CommandAt(int32_t aIndex) const;

    int32_t FDrawCommandIndex = 0;
    TStringList* FDrawCommands = nullptr;
    TppXLSSettings* FXLSSettings;
    // The row being built, owned by its builder's caller once handed out.
    TppXLSRow* FXLSRow = nullptr;
    TppXLSWorkbookInfo* FWorkbookInfo;
    TppXLSWorksheetInfo* FWorkSheetInfo;
};

class TppXLSDataRowBuilder : public TppXLSRowBuilderBase {
    VELMIRA_CLASS(TppXLSDataRowBuilder, TppXLSRowBuilderBase)
public:
    using TppXLSRowBuilderBase::TppXLSRowBuilderBase;

    // The next data row: every following command of the same band, report
    // and row save numbers; none past the list. The caller owns the row.
    std::unique_ptr<TppXLSRow> BuildRow();
    // A row of one blank cell, for a worksheet that got no rows.
    std::unique_ptr<TppXLSRow> AddBlankRow();
    // Components land in the column of their save number; data cells are
    // always top-aligned.
    TppXLSCell* AddCell(TppDrawText* aDrawText) override;

private:
    std::unique_ptr<TppXLSRow> NewRow();

    int32_t FBandSaveNo = 0;
    int64_t FReportSaveNo = 0;
    int32_t FRowSaveNo = 0;
};
