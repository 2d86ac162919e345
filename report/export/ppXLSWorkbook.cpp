#include "report/export/ppXLSWorkbook.h"

#include "platform/core/TypInfo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/FormatSettings.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <QDateTime>

VELMIRA_CLASS_INFO(TppXLSCountryInfo, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppDocSummaryInfo, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSCell, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSCellCollection, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRow, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSRowCollection, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSCellRange, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSCellRangeCollection, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSHyperLink, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSHyperLinkCollection, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDrawingShape, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDrawingImage, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDrawingLine, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDrawingRectangle, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDrawingOval, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDrawingShapeCollection, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSPage, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSSpIdCluster, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSSpidClusterCollection, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDrawingContainerInfo, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSBStoreEntry, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSBStore, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDrawingGroupInfo, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSWorksheetInfo, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSWorkbookInfo, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSWriterBase, table) { Q_UNUSED(table); }

// ---------------------------------------------------------------- summary

// The system has one locale here: the default and the thread's are the same.
TppXLSCountryInfo::TppXLSCountryInfo()
    : ccExcel(FormatSettings().CountryCode), ccRegionalSettings(FormatSettings().CountryCode)
{
}

TppDocSummaryInfo::TppDocSummaryInfo()
    : AppName(QStringLiteral("Folioforge")), Author(QStringLiteral("Folioforge")), Created(Now()),
      LastSaveBy(QStringLiteral("Folioforge")), LastSaved(Created), Subject(QStringLiteral("Report")),
      Title(QStringLiteral("Report"))
{
}

void TppDocSummaryInfo::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppDocSummaryInfo*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    AppName = source->AppName;
    Author = source->Author;
    Created = source->Created;
    LastSaveBy = source->LastSaveBy;
    LastSaved = source->LastSaved;
    Security = source->Security;
    Subject = source->Subject;
    Title = source->Title;
}

// ------------------------------------------------------------ rows, cells

TppXLSCellCollection::TppXLSCellCollection() { FInnerList.SetOwnsObjects(true); }

TppXLSCell* TppXLSCellCollection::Add(TppXLSCell* aCell)
{
    FInnerList.Add(aCell);
    return aCell;
}

TppXLSCell* TppXLSCellCollection::Insert(int32_t aIndex, TppXLSCell* aCell)
{
    FInnerList.Insert(aIndex, aCell);
    return aCell;
}

TppXLSCell* TppXLSCellCollection::GetCells(int32_t aIndex) const
{
    return static_cast<TppXLSCell*>(FInnerList.GetItem(aIndex));
}

TppXLSCell* TppXLSCellCollection::GetCellForColumnIndex(int32_t aColumnIndex) const
{
    for (TObject* item : FInnerList.Items())
        if (static_cast<TppXLSCell*>(item)->ColumnIndex == aColumnIndex)
            return static_cast<TppXLSCell*>(item);
    return nullptr;
}

int32_t TppXLSCellCollection::IndexOf(TppXLSCell* aCell) const { return FInnerList.IndexOf(aCell); }

TppXLSCell* TppXLSRow::NewCell()
{
    if (FSpareCells.empty())
        return new TppXLSCell();
    TppXLSCell* cell = FSpareCells.back().release();
    FSpareCells.pop_back();
    cell->Clear();
    return cell;
}

void TppXLSRow::Recycle()
{
    FSpareCells.reserve(FSpareCells.size() + size_t(GetCount()));
    while (GetCount() > 0)
        FSpareCells.emplace_back(static_cast<TppXLSCell*>(FInnerList.Extract(GetCount() - 1)));
}

TppXLSCell* TppXLSRow::Add()
{
    TppXLSCell* cell = NewCell();
    cell->ColumnIndex = GetCount();
    return Add(cell);
}

TppXLSCell* TppXLSRow::Add(TppXLSCell* aCell)
{
    aCell->RowIndex = RowIndex;
    return TppXLSCellCollection::Add(aCell);
}

TppXLSCell* TppXLSRow::Insert(int32_t aIndex, TppXLSCell* aCell)
{
    aCell->RowIndex = RowIndex;
    return TppXLSCellCollection::Insert(aIndex, aCell);
}

TppXLSCell* TppXLSRow::Insert(int32_t aIndex) { return Insert(aIndex, NewCell()); }

int32_t TppXLSRow::ColIndexFirst() const { return GetCount() > 0 ? GetCells(0)->ColumnIndex : -1; }

int32_t TppXLSRow::ColIndexLast() const { return GetCount() > 0 ? GetCells(GetCount() - 1)->ColumnIndex : -1; }

bool TppXLSRow::IsEmpty() const { return GetCount() == 0 || (GetCount() == 1 && GetCells(0)->IsBlank); }

TppXLSRowCollection::TppXLSRowCollection() { FInnerList.SetOwnsObjects(true); }

TppXLSRow* TppXLSRowCollection::Add(TppXLSRow* aRow)
{
    FInnerList.Add(aRow);
    return aRow;
}

TppXLSRow* TppXLSRowCollection::Add() { return Add(new TppXLSRow()); }

TppXLSRow* TppXLSRowCollection::GetRows(int32_t aIndex) const
{
    return static_cast<TppXLSRow*>(FInnerList.GetItem(aIndex));
}

TppXLSRow* TppXLSRowCollection::GetByAbsoluteIndex(int32_t aIndex) const
{
    return GetRows(aIndex - GetRows(0)->RowIndex);
}

void TppXLSRowCollection::Remove(TppXLSRow* aRow) { FInnerList.Remove(aRow); }

std::unique_ptr<TppXLSRow> TppXLSRowCollection::ExtractLast()
{
    if (GetCount() == 0)
        return nullptr;
    return std::unique_ptr<TppXLSRow>(static_cast<TppXLSRow*>(FInnerList.Extract(GetCount() - 1)));
}

TppXLSCellRangeCollection::TppXLSCellRangeCollection() { FInnerList.SetOwnsObjects(true); }

TppXLSCellRange* TppXLSCellRangeCollection::Add()
{
    auto* range = new TppXLSCellRange();
    FInnerList.Add(range);
    return range;
}

TppXLSCellRange* TppXLSCellRangeCollection::GetItems(int32_t aIndex) const
{
    return static_cast<TppXLSCellRange*>(FInnerList.GetItem(aIndex));
}

TppXLSHyperLink::TppXLSHyperLink() : FCellRange(std::make_unique<TppXLSCellRange>()) {}

TppXLSHyperLink::~TppXLSHyperLink() = default;

TppXLSHyperLinkCollection::TppXLSHyperLinkCollection() { FInnerList.SetOwnsObjects(true); }

TppXLSHyperLink* TppXLSHyperLinkCollection::Add(const TppXLSCell& aCell)
{
    auto* link = new TppXLSHyperLink();
    link->HyperLink = aCell.HyperLink;
    link->GetCellRange()->ColIndexFirst = aCell.ColumnIndex;
    link->GetCellRange()->ColIndexLast = aCell.ColumnIndex + aCell.ColumnRange - 1;
    link->GetCellRange()->RowIndexFirst = aCell.RowIndex;
    link->GetCellRange()->RowIndexLast = aCell.RowIndex;
    FInnerList.Add(link);
    return link;
}

TppXLSHyperLink* TppXLSHyperLinkCollection::GetItems(int32_t aIndex) const
{
    return static_cast<TppXLSHyperLink*>(FInnerList.GetItem(aIndex));
}

// ----------------------------------------------------------------- shapes

QString TppXLSDrawingShape::ShapeName() const { return QString(); }

TppXLSDrawingImage::~TppXLSDrawingImage()
{
    if (FOwnsGraphic)
        delete FGraphic;
}

void TppXLSDrawingImage::SetGraphic(TGraphic* aGraphic, bool aOwnsGraphic)
{
    if (FOwnsGraphic && aGraphic != FGraphic)
        delete FGraphic;
    FGraphic = aGraphic;
    FOwnsGraphic = aOwnsGraphic;
}

QString TppXLSDrawingImage::ShapeName() const { return QStringLiteral("image%1").arg(ObjectId); }

QString TppXLSDrawingLine::ShapeName() const { return QStringLiteral("Line %1").arg(ObjectId); }

QString TppXLSDrawingRectangle::ShapeName() const { return QStringLiteral("Shape %1").arg(ObjectId); }

TppXLSDrawingShapeCollection::TppXLSDrawingShapeCollection() { FInnerList.SetOwnsObjects(true); }

TppXLSDrawingShape* TppXLSDrawingShapeCollection::Add(TppXLSDrawingShape* aShape)
{
    FInnerList.Add(aShape);
    return aShape;
}

TppXLSDrawingShape* TppXLSDrawingShapeCollection::GetItems(int32_t aIndex) const
{
    return static_cast<TppXLSDrawingShape*>(FInnerList.GetItem(aIndex));
}

TppXLSPage::TppXLSPage()
    : FShapes(std::make_unique<TppXLSDrawingShapeCollection>()), FRows(std::make_unique<TppXLSRowCollection>())
{
}

TppXLSPage::~TppXLSPage() = default;

void TppXLSPage::Clear()
{
    FShapes->Clear();
    FRows->Clear();
}

// ------------------------------------------------------ drawing bookkeeping

TppXLSSpidClusterCollection::TppXLSSpidClusterCollection() { FInnerList.SetOwnsObjects(true); }

TppXLSSpIdCluster* TppXLSSpidClusterCollection::Add()
{
    auto* cluster = new TppXLSSpIdCluster();
    FInnerList.Add(cluster);
    return cluster;
}

TppXLSSpIdCluster* TppXLSSpidClusterCollection::GetItems(int32_t aIndex) const
{
    return static_cast<TppXLSSpIdCluster*>(FInnerList.GetItem(aIndex));
}

TppXLSBStoreEntry::TppXLSBStoreEntry() = default;

TppXLSBStoreEntry::~TppXLSBStoreEntry() = default;

void TppXLSBStoreEntry::SetBlip(std::unique_ptr<TGraphic> aBlip) { FBlip = std::move(aBlip); }

TppXLSBStore::TppXLSBStore() { FInnerList.SetOwnsObjects(true); }

int32_t TppXLSBStore::IndexOf(const QString& aImageName) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetItems(i)->Name == aImageName)
            return i;
    return -1;
}

TppXLSBStoreEntry* TppXLSBStore::GetItems(int32_t aIndex) const
{
    return static_cast<TppXLSBStoreEntry*>(FInnerList.GetItem(aIndex));
}

std::unique_ptr<TGraphic> TppXLSBStore::StoredCopy(TGraphic* aGraphic)
{
    std::unique_ptr<TGraphic> copy;
    if (dynamic_cast<TBitmap*>(aGraphic))
        copy = std::make_unique<TJPEGImage>();
    else if (dynamic_cast<TJPEGImage*>(aGraphic) || dynamic_cast<TPngImage*>(aGraphic) ||
             dynamic_cast<TMetafile*>(aGraphic))
        copy = CreateGraphic(aGraphic->ClassType());
    else {
        // Any other kind is stored as PNG, so the record's type names the
        // bytes it holds.
        TBitmap bitmap;
        bitmap.Assign(aGraphic);
        auto png = std::make_unique<TPngImage>();
        png->Assign(&bitmap);
        return png;
    }
    copy->Assign(aGraphic);
    return copy;
}

int32_t TppXLSBStore::Add(const QString& aImageName, TGraphic* aGraphic)
{
    const int32_t found = IndexOf(aImageName);
    if (found >= 0) {
        ++GetItems(found)->RefCount;
        return found;
    }
    auto* entry = new TppXLSBStoreEntry();
    entry->Name = aImageName;
    entry->RefCount = 1;
    entry->SetBlip(StoredCopy(aGraphic));
    entry->Index = FInnerList.Add(entry);
    return entry->Index;
}

TppXLSDrawingGroupInfo::TppXLSDrawingGroupInfo()
    : FBStore(std::make_unique<TppXLSBStore>()), FSpIdClusters(std::make_unique<TppXLSSpidClusterCollection>())
{
}

TppXLSDrawingGroupInfo::~TppXLSDrawingGroupInfo() = default;

// Every shape is a drawing shape of the worksheet (lines, rectangles and
// ovals too: in the older object layout spreadsheet programs drop the whole
// drawing), so any first shape starts the drawing; pictures also enter the
// store.
int32_t TppXLSDrawingGroupInfo::AddShape(TppXLSDrawingShape* aShape, TppXLSDrawingContainerInfo* aDrawingContainer)
{
    auto* image = dynamic_cast<TppXLSDrawingImage*>(aShape);
    if (image && !image->GetGraphic())
        return 0;
    if (aDrawingContainer->ShapeCount == 0) {
        // The worksheet's drawing starts with its group shape.
        ++FDrawingCount;
        ++FMaxShapeId;
        ++FShapeCount;
        aDrawingContainer->DrawingID = FDrawingCount;
        aDrawingContainer->PatriarchShapeID = FMaxShapeId;
        aDrawingContainer->ShapeCount = FShapeCount;
        FSpIdClusters->Add();
        FSpIdClusters->GetItems(0)->DrawingId = FDrawingCount;
        FSpIdClusters->GetItems(0)->ShapeCount = 1;
    }
    aShape->ObjectId = ++FMaxObjectId;
    ++FShapeCount;
    aShape->ShapeId = ++FMaxShapeId;
    if (image)
        image->ImageIndex = FBStore->Add(image->ImageName, image->GetGraphic());
    aDrawingContainer->MaxShapeID = FMaxShapeId;
    ++aDrawingContainer->ShapeCount;
    FSpIdClusters->GetItems(0)->ShapeCount = aDrawingContainer->ShapeCount;
    return image ? image->ImageIndex : 0;
}

// --------------------------------------------------------------- worksheet

TppXLSWorksheetInfo::TppXLSWorksheetInfo(TppXLSWorkbookInfo* aWorkbookInfo)
    : FDefaultRowHeight(ppRoundToInt32(20.0L * 1440 / ppScreenPixelsPerInch())),
      FDrawingContainerInfo(std::make_unique<TppXLSDrawingContainerInfo>()),
      FHyperLinks(std::make_unique<TppXLSHyperLinkCollection>()),
      FMergedCells(std::make_unique<TppXLSCellRangeCollection>()), FName(ppValidWorksheetName(ppLoadStr(1076))),
      FPrinterSetup(std::make_unique<TppPrinterSetup>(nullptr)), FWorkbookInfo(aWorkbookInfo)
{
}

TppXLSWorksheetInfo::~TppXLSWorksheetInfo() = default;

void TppXLSWorksheetInfo::SetColCount(int32_t aValue) { FColWidths.resize(static_cast<size_t>(std::max(aValue, 0)), 0); }

void TppXLSWorksheetInfo::SetName(const QString& aValue) { FName = ppValidWorksheetName(aValue); }

void TppXLSWorksheetInfo::SetPrinterSetup(TppPrinterSetup* aValue) { FPrinterSetup->Assign(aValue); }

TppXLSWorkbookInfo::TppXLSWorkbookInfo()
    : FCountryInfo(std::make_unique<TppXLSCountryInfo>()), FDocSummaryInfo(std::make_unique<TppDocSummaryInfo>()),
      FDrawingGroupInfo(std::make_unique<TppXLSDrawingGroupInfo>()),
      FFormatStyles(std::make_unique<TppXLSFormatStyles>()), FStringTable(std::make_unique<TppStringTable>()),
      FWorksheetInfo(std::make_unique<TppXLSWorksheetInfo>(this))
{
}

TppXLSWorkbookInfo::~TppXLSWorkbookInfo() = default;

TppXLSWriterBase::TppXLSWriterBase() : FWorkbookInfo(std::make_unique<TppXLSWorkbookInfo>()) {}

TppXLSWriterBase::~TppXLSWriterBase() = default;

// ------------------------------------------------------------ value rules

TppDataType ppXLSCellType(const TppXLSCell& aCell)
{
    if (aCell.DataType == dtVariant && !VarIsNull(aCell.Value) && !VarIsEmpty(aCell.Value))
        return ppVarTypeToDataType(VarType(aCell.Value));
    return aCell.DataType;
}

bool ppXLSIsNumericType(TppDataType aType)
{
    switch (aType) {
    case dtInteger:
    case dtLargeInt:
    case dtLongint:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtDate:
    case dtTime:
    case dtDateTime:
        return true;
    default:
        return false;
    }
}

bool ppXLSIsIntegerType(TppDataType aType) { return aType == dtInteger || aType == dtLargeInt || aType == dtLongint; }

QString ppValidText(const QString& aText)
{
    // Nearly every text is whole: it is read through, not copied.
    const QChar* chars = aText.constData();
    const qsizetype size = aText.size();
    qsizetype i = 0;
    for (; i < size; ++i) {
        if (chars[i].isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate())
            ++i;
        else if (chars[i].isSurrogate())
            break;
    }
    if (i == size)
        return aText;
    QString result = aText;
    for (; i < size; ++i) {
        const QChar c = result[i];
        if (c.isHighSurrogate() && i + 1 < size && result[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            result[i] = QChar(0xFFFD);
    }
    return result;
}

QString ppCutText(const QString& aText, int32_t aLength)
{
    if (aText.size() <= aLength)
        return aText;
    qsizetype length = aLength;
    if (length > 0 && aText[length - 1].isHighSurrogate() && aText[length].isLowSurrogate())
        --length;
    return aText.left(length);
}

QString ppValidWorksheetName(const QString& aName)
{
    QString name = ppValidText(aName);
    for (QChar& c : name)
        if (QStringLiteral(":\\/?*[]").contains(c))
            c = u'_';
    name = ppCutText(name, 31);
    if (name.isEmpty())
        name = ppCutText(ppLoadStr(1076), 31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

int32_t ppXLSRotation(int32_t aAngle)
{
    const int32_t angle = ((aAngle % 360) + 360) % 360;
    if (angle <= 90)
        return angle;
    if (angle <= 180)
        return 90;
    if (angle < 270)
        return 180;
    return 90 + (360 - angle);
}
