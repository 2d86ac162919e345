#pragma once
// The spreadsheet export's model of one workbook with one worksheet: the
// workbook-wide tables (styles, shared strings, drawing group with its
// picture store, country codes, document summary), the worksheet's columns,
// merged ranges, links, page setup and drawing, and per page a TppXLSPage of
// rows, cells and drawing shapes. The devices build it; the writers read it.
// Rows and pages are handed to the writer and freed; the rest lives until
// the workbook is saved.

#include "platform/graphics/Region.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"
#include "report/export/ppFormatStyles.h"
#include "report/export/ppYKRmd4.h"
#include "report/foundation/ppCollectionBase.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TGraphic;
class TppPrinterSetup;
class TppXLSWorkbookInfo;

class TppXLSCountryInfo : public TObject {
    VELMIRA_CLASS(TppXLSCountryInfo, TObject)
public:
    TppXLSCountryInfo();
    int32_t ccExcel = 1;
    int32_t ccRegionalSettings = 1;
};

class TppDocSummaryInfo : public TPersistent {
    VELMIRA_CLASS(TppDocSummaryInfo, TPersistent)
public:
    TppDocSummaryInfo();
    void Assign(TPersistent* aSource) override;

    QString AppName;
    QString Author;
    TDateTime Created = 0;
    QString LastSaveBy;
    TDateTime LastSaved = 0;
    int32_t Security = 0;
    QString Subject;
    QString Title;
};

// A cell's fields with a new cell's values.
struct TppXLSCellFields {
    int32_t ColumnIndex = 0;
    int32_t ColumnRange = 1;
    TppDataType DataType = dtString;
    int32_t FormatIndex = 0;
    QString HyperLink;
    bool IsBlank = false;
    int32_t RowIndex = 0;
    int32_t RowRange = 1;
    int32_t StringIndex = -1;
    Variant Value;
};

class TppXLSCell : public TObject, public TppXLSCellFields {
    VELMIRA_CLASS(TppXLSCell, TObject)
public:
    TppXLSCell() = default;

    // Every field back to a new cell's.
    void Clear() { static_cast<TppXLSCellFields&>(*this) = TppXLSCellFields(); }
};

class TppXLSCellCollection : public TppCollectionBase {
    VELMIRA_CLASS(TppXLSCellCollection, TppCollectionBase)
public:
    TppXLSCellCollection();
    virtual TppXLSCell* Add(TppXLSCell* aCell);
    virtual TppXLSCell* Insert(int32_t aIndex, TppXLSCell* aCell);
    TppXLSCell* GetCells(int32_t aIndex) const;
    // Null when no cell has that column.
    TppXLSCell* GetCellForColumnIndex(int32_t aColumnIndex) const;
    int32_t IndexOf(TppXLSCell* aCell) const;
};

class TppXLSRow : public TppXLSCellCollection {
    VELMIRA_CLASS(TppXLSRow, TppXLSCellCollection)
public:
    TppXLSRow() = default;

    // A new cell at the end: its column is its position.
    TppXLSCell* Add();
    // These give the cell the row's index.
    TppXLSCell* Add(TppXLSCell* aCell) override;
    TppXLSCell* Insert(int32_t aIndex, TppXLSCell* aCell) override;
    TppXLSCell* Insert(int32_t aIndex);

    // Empties the row, keeping its cells for the next Add and Insert to
    // reuse: a report's pages fill rows of the same cells again and again.
    void Recycle();

    // -1 for a row without cells.
    int32_t ColIndexFirst() const;
    int32_t ColIndexLast() const;
    // No cell, or one blank cell.
    bool IsEmpty() const;

    int32_t Height = 0;
    int32_t RowIndex = 0;
    int32_t Top = 0;

private:
    // A new cell, or a kept one made new again.
    TppXLSCell* NewCell();

    std::vector<std::unique_ptr<TppXLSCell>> FSpareCells;
};

class TppXLSRowCollection : public TppCollectionBase {
    VELMIRA_CLASS(TppXLSRowCollection, TppCollectionBase)
public:
    TppXLSRowCollection();
    TppXLSRow* Add(TppXLSRow* aRow);
    TppXLSRow* Add();
    TppXLSRow* GetRows(int32_t aIndex) const;
    // The row at Index less the first row's worksheet index.
    TppXLSRow* GetByAbsoluteIndex(int32_t aIndex) const;
    void Remove(TppXLSRow* aRow);
    // The last row, no longer the collection's; none when it is empty.
    std::unique_ptr<TppXLSRow> ExtractLast();
};

class TppXLSCellRange : public TObject {
    VELMIRA_CLASS(TppXLSCellRange, TObject)
public:
    TppXLSCellRange() = default;
    int32_t ColIndexFirst = 0;
    int32_t ColIndexLast = 0;
    int32_t RowIndexFirst = 0;
    int32_t RowIndexLast = 0;
};

class TppXLSCellRangeCollection : public TppCollectionBase {
    VELMIRA_CLASS(TppXLSCellRangeCollection, TppCollectionBase)
public:
    TppXLSCellRangeCollection();
    TppXLSCellRange* Add();
    TppXLSCellRange* GetItems(int32_t aIndex) const;
};

class TppXLSHyperLink : public TObject {
    VELMIRA_CLASS(TppXLSHyperLink, TObject)
public:
    TppXLSHyperLink();
    ~TppXLSHyperLink() override;
    TppXLSCellRange* GetCellRange() const { return FCellRange.get(); }
    QString HyperLink;

private:
    std::unique_ptr<TppXLSCellRange> FCellRange;
};

class TppXLSHyperLinkCollection : public TppCollectionBase {
    VELMIRA_CLASS(TppXLSHyperLinkCollection, TppCollectionBase)
public:
    TppXLSHyperLinkCollection();
    // A link over the cell's columns on its row.
    TppXLSHyperLink* Add(const TppXLSCell& aCell);
    TppXLSHyperLink* GetItems(int32_t aIndex) const;
};

// A shape's anchor: the cell of each corner and the offset inside it. The
// model keeps the offsets in twips (down) and column units (across); the
// binary writer turns them into the format's fractions of a cell.
class TppXLSDrawingShape : public TObject {
    VELMIRA_CLASS(TppXLSDrawingShape, TObject)
public:
    TppXLSDrawingShape() = default;
    virtual QString ShapeName() const;

    TRect Bounds{};
    int32_t Col1 = 0;
    int32_t Col2 = 0;
    int32_t Dx1 = 0;
    int32_t Dx2 = 0;
    int32_t Dy1 = 0;
    int32_t Dy2 = 0;
    int32_t Row1 = 0;
    int32_t Row2 = 0;
    int32_t ObjectId = 0;
    int32_t ShapeId = 0;
};

class TppXLSDrawingImage : public TppXLSDrawingShape {
    VELMIRA_CLASS(TppXLSDrawingImage, TppXLSDrawingShape)
public:
    TppXLSDrawingImage() = default;
    ~TppXLSDrawingImage() override;
    QString ShapeName() const override;

    TGraphic* GetGraphic() const { return FGraphic; }
    // The image frees the graphic only when it owns it.
    void SetGraphic(TGraphic* aGraphic, bool aOwnsGraphic);

    int32_t ImageIndex = 0;
    QString ImageName;

private:
    TGraphic* FGraphic = nullptr;
    bool FOwnsGraphic = false;
};

class TppXLSDrawingLine : public TppXLSDrawingShape {
    VELMIRA_CLASS(TppXLSDrawingLine, TppXLSDrawingShape)
public:
    TppXLSDrawingLine() = default;
    QString ShapeName() const override;

    TColor LineColor = clBlack;
    int32_t LineColorIndex = 8;
    int32_t LineStyle = 0;
    int32_t LineWeight = 0;
    // Which corner the line starts from: 0 top left to bottom right, 1 the
    // other diagonal.
    int32_t Quadrant = 0;
};

class TppXLSDrawingRectangle : public TppXLSDrawingShape {
    VELMIRA_CLASS(TppXLSDrawingRectangle, TppXLSDrawingShape)
public:
    TppXLSDrawingRectangle() = default;
    QString ShapeName() const override;

    TColor FillColor = clWhite;
    int32_t FillColorIndex = 9;
    int32_t FillPattern = 0;
    TColor LineColor = clBlack;
    int32_t LineColorIndex = 8;
    int32_t LineStyle = 0;
    int32_t LineWeight = 0;
    bool RoundedCorners = false;
};

class TppXLSDrawingOval : public TppXLSDrawingRectangle {
    VELMIRA_CLASS(TppXLSDrawingOval, TppXLSDrawingRectangle)
public:
    TppXLSDrawingOval() = default;
};

class TppXLSDrawingShapeCollection : public TppCollectionBase {
    VELMIRA_CLASS(TppXLSDrawingShapeCollection, TppCollectionBase)
public:
    TppXLSDrawingShapeCollection();
    TppXLSDrawingShape* Add(TppXLSDrawingShape* aShape);
    TppXLSDrawingShape* GetItems(int32_t aIndex) const;
};

class TppXLSPage : public TObject {
    VELMIRA_CLASS(TppXLSPage, TObject)
public:
    TppXLSPage();
    ~TppXLSPage() override;
    void Clear();
    TppXLSDrawingShapeCollection* GetShapes() const { return FShapes.get(); }
    TppXLSRowCollection* GetRows() const { return FRows.get(); }

private:
    std::unique_ptr<TppXLSDrawingShapeCollection> FShapes;
    std::unique_ptr<TppXLSRowCollection> FRows;
};

class TppXLSSpIdCluster : public TObject {
    VELMIRA_CLASS(TppXLSSpIdCluster, TObject)
public:
    TppXLSSpIdCluster() = default;
    int32_t DrawingId = 0;
    int32_t ShapeCount = 0;
};

class TppXLSSpidClusterCollection : public TppCollectionBase {
    VELMIRA_CLASS(TppXLSSpidClusterCollection, TppCollectionBase)
public:
    TppXLSSpidClusterCollection();
    TppXLSSpIdCluster* Add();
    TppXLSSpIdCluster* GetItems(int32_t aIndex) const;
};

class TppXLSDrawingContainerInfo : public TObject {
    VELMIRA_CLASS(TppXLSDrawingContainerInfo, TObject)
public:
    TppXLSDrawingContainerInfo() = default;
    int32_t DrawingID = 0;
    int32_t MaxShapeID = 0;
    int32_t PatriarchShapeID = 0;
    int32_t ShapeCount = 0;
    // Bytes of drawing records written for the worksheet so far.
    int32_t StreamedSize = 0;
};

class TppXLSBStoreEntry : public TObject {
    VELMIRA_CLASS(TppXLSBStoreEntry, TObject)
public:
    TppXLSBStoreEntry();
    ~TppXLSBStoreEntry() override;
    TGraphic* GetBlip() const { return FBlip.get(); }
    void SetBlip(std::unique_ptr<TGraphic> aBlip);

    TppMD4Type IdMD4{};
    int32_t Index = 0;
    QString Name;
    int32_t RefCount = 0;

private:
    std::unique_ptr<TGraphic> FBlip;
};

// The picture store: one entry per picture name (case-sensitive), holding
// a copy of the picture in a kind the workbook can name: bitmaps become
// JPEG images, JPEG, PNG and metafiles stay as they are, every other raster
// kind becomes PNG.
class TppXLSBStore : public TppCollectionBase {
    VELMIRA_CLASS(TppXLSBStore, TppCollectionBase)
public:
    TppXLSBStore();
    // The entry's index; a known name only counts one more reference.
    int32_t Add(const QString& aImageName, TGraphic* aGraphic);
    int32_t IndexOf(const QString& aImageName) const;
    TppXLSBStoreEntry* GetItems(int32_t aIndex) const;

    static std::unique_ptr<TGraphic> StoredCopy(TGraphic* aGraphic);
};

class TppXLSDrawingGroupInfo : public TObject {
    VELMIRA_CLASS(TppXLSDrawingGroupInfo, TObject)
public:
    TppXLSDrawingGroupInfo();
    ~TppXLSDrawingGroupInfo() override;

    // Numbers the shape; the worksheet's first shape starts its drawing, a
    // picture also enters the store. The result is the picture's store index
    // (0 for other shapes); a picture without graphic is left out.
    int32_t AddShape(TppXLSDrawingShape* aShape, TppXLSDrawingContainerInfo* aDrawingContainer);

    TppXLSBStore* GetBStore() const { return FBStore.get(); }
    TppXLSSpidClusterCollection* GetSpIdClusters() const { return FSpIdClusters.get(); }
    int32_t GetDrawingCount() const { return FDrawingCount; }
    int32_t GetMaxObjectId() const { return FMaxObjectId; }
    int32_t GetMaxShapeId() const { return FMaxShapeId; }
    int32_t GetShapeCount() const { return FShapeCount; }

private:
    std::unique_ptr<TppXLSBStore> FBStore;
    std::unique_ptr<TppXLSSpidClusterCollection> FSpIdClusters;
    int32_t FDrawingCount = 0;
    int32_t FMaxObjectId = 0;
    int32_t FMaxShapeId = 1024;
    int32_t FShapeCount = 0;
};

class TppXLSWorksheetInfo : public TObject {
    VELMIRA_CLASS(TppXLSWorksheetInfo, TObject)
public:
    explicit TppXLSWorksheetInfo(TppXLSWorkbookInfo* aWorkbookInfo);
    ~TppXLSWorksheetInfo() override;

    std::vector<int32_t>& GetColWidths() { return FColWidths; }
    const std::vector<int32_t>& GetColWidths() const { return FColWidths; }
    int32_t GetColCount() const { return static_cast<int32_t>(FColWidths.size()); }
    // New columns have width 0.
    void SetColCount(int32_t aValue);
    int32_t GetDefaultColWidth() const { return FDefaultColWidth; }
    int32_t GetDefaultRowHeight() const { return FDefaultRowHeight; }
    TppXLSDrawingContainerInfo* GetDrawingContainerInfo() const { return FDrawingContainerInfo.get(); }
    TppXLSHyperLinkCollection* GetHyperLinks() const { return FHyperLinks.get(); }
    TppXLSCellRangeCollection* GetMergedCells() const { return FMergedCells.get(); }
    const QString& GetName() const { return FName; }
    // Made valid as a worksheet name (see ppValidWorksheetName).
    void SetName(const QString& aValue);
    TppPrinterSetup* GetPrinterSetup() const { return FPrinterSetup.get(); }
    void SetPrinterSetup(TppPrinterSetup* aValue);
    int32_t GetRowCount() const { return FRowCount; }
    void SetRowCount(int32_t aValue) { FRowCount = aValue; }
    TppXLSWorkbookInfo* GetWorkbookInfo() const { return FWorkbookInfo; }

private:
    std::vector<int32_t> FColWidths;
    int32_t FDefaultColWidth = 6;
    int32_t FDefaultRowHeight = 0;
    std::unique_ptr<TppXLSDrawingContainerInfo> FDrawingContainerInfo;
    std::unique_ptr<TppXLSHyperLinkCollection> FHyperLinks;
    std::unique_ptr<TppXLSCellRangeCollection> FMergedCells;
    QString FName;
    std::unique_ptr<TppPrinterSetup> FPrinterSetup;
    int32_t FRowCount = 0;
    TppXLSWorkbookInfo* FWorkbookInfo;
};

class TppXLSWorkbookInfo : public TObject {
    VELMIRA_CLASS(TppXLSWorkbookInfo, TObject)
public:
    TppXLSWorkbookInfo();
    ~TppXLSWorkbookInfo() override;

    TppXLSCountryInfo* GetCountryInfo() const { return FCountryInfo.get(); }
    TppDocSummaryInfo* GetDocSummaryInfo() const { return FDocSummaryInfo.get(); }
    void SetDocSummaryInfo(TppDocSummaryInfo* aValue) { FDocSummaryInfo->Assign(aValue); }
    TppXLSDrawingGroupInfo* GetDrawingGroupInfo() const { return FDrawingGroupInfo.get(); }
    TppXLSFormatStyles* GetFormatStyles() const { return FFormatStyles.get(); }
    TppStringTable* GetStringTable() const { return FStringTable.get(); }
    TppXLSWorksheetInfo* GetWorksheetInfo() const { return FWorksheetInfo.get(); }

private:
    std::unique_ptr<TppXLSCountryInfo> FCountryInfo;
    std::unique_ptr<TppDocSummaryInfo> FDocSummaryInfo;
    std::unique_ptr<TppXLSDrawingGroupInfo> FDrawingGroupInfo;
    std::unique_ptr<TppXLSFormatStyles> FFormatStyles;
    std::unique_ptr<TppStringTable> FStringTable;
    std::unique_ptr<TppXLSWorksheetInfo> FWorksheetInfo;
};

// The writer of a workbook: rows (data export) or pages (report export)
// arrive during the job, SaveToStream writes the whole workbook at its end.
class TppXLSWriterBase : public TObject {
    VELMIRA_CLASS(TppXLSWriterBase, TObject)
public:
    TppXLSWriterBase();
    ~TppXLSWriterBase() override;

    virtual void SaveToFile(const QString& aFileName) = 0;
    virtual void SaveToStream(TStream& aStream) = 0;
    virtual void WritePage(TppXLSPage* aExcelPage) = 0;
    virtual void WriteRow(TppXLSRow* aRow) = 0;

    bool GetCacheToFile() const { return FCacheToFile; }
    void SetCacheToFile(bool aValue) { FCacheToFile = aValue; }
    TppXLSWorkbookInfo* GetWorkbookInfo() const { return FWorkbookInfo.get(); }

private:
    bool FCacheToFile = false;
    std::unique_ptr<TppXLSWorkbookInfo> FWorkbookInfo;
};

// ------------------------------------------------------ shared value rules

// The type a cell is written by: a variant cell's is its value's.
TppDataType ppXLSCellType(const TppXLSCell& aCell);
// Numbers, dates and times: written as numbers.
bool ppXLSIsNumericType(TppDataType aType);
bool ppXLSIsIntegerType(TppDataType aType);

// A worksheet name the spreadsheet programs accept: the forbidden
// characters : \ / ? * [ ] become "_", the name is cut to 31 characters
// (never inside a surrogate pair), and an empty name becomes "Sheet1".
QString ppValidWorksheetName(const QString& aName);
// Lone surrogates become U+FFFD, so every text is valid UTF-16.
QString ppValidText(const QString& aText);
// A text cut to at most aLength UTF-16 units, never inside a surrogate pair.
QString ppCutText(const QString& aText, int32_t aLength);
// The cell-format rotation of a counter-clockwise angle in degrees: 1-90 as
// is, 270-359 as 90 + (360 - a) (downwards), 91-180 as 90, 181-269 as 180.
int32_t ppXLSRotation(int32_t aAngle);
