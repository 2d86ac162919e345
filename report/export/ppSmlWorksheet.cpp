#include "report/export/ppSmlWorksheet.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Metafile.h"
#include "report/export/ppSmlUtils.h"
#include "report/export/ppXLSWorkbook.h"
#include "report/foundation/ppPrinterSetup.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace ns = ppSmlNamespaces;
using Sml = TppSmlUtils;

namespace {

void AddValue(TppXMLElementNode* aParent, const QString& aName, const QString& aAttribute,
              const QString& aValue)
{
    aParent->AddChildNode(aName)->AddAttribute(aAttribute, aValue);
}

void AddText(TppXMLElementNode* aParent, const QString& aName, const QString& aText)
{
    aParent->AddChildNode(aName)->AddTextNode(aText);
}

bool IsDate(TppDataType aType) { return aType == dtDate || aType == dtTime || aType == dtDateTime; }

void AppendNumber(QByteArray& aText, int64_t aValue)
{
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, aValue).ptr;
    aText.append(digits, end - digits);
}

// The numbers, names and indexes a row holds are ASCII.
void AppendAscii(QByteArray& aText, const QString& aValue)
{
    for (const QChar c : aValue)
        aText += static_cast<char>(c.unicode());
}

// Both 1-based.
void AppendCellName(QByteArray& aText, int32_t aCol, int32_t aRow)
{
    char letters[8];
    char* first = std::end(letters);
    for (int32_t col = aCol; col > 0; col = (col - 1) / 26)
        *--first = static_cast<char>('A' + (col - 1) % 26);
    aText.append(first, std::end(letters) - first);
    AppendNumber(aText, aRow);
}

// Appends the cell's value and answers its type ("" for a date, which has
// none); null when it holds nothing to write.
const char* AppendCellValue(QByteArray& aText, const TppXLSCell& aCell, TppStringTable& aStrings)
{
    const TppDataType type = ppXLSCellType(aCell);
    const bool hasValue = !VarIsNull(aCell.Value) && !VarIsEmpty(aCell.Value);
    if (type == dtBoolean) {
        if (!hasValue)
            return nullptr;
        aText += aCell.Value.AsBoolean() ? '1' : '0';
        return "b";
    }
    if (ppXLSIsNumericType(type)) {
        if (!hasValue)
            return nullptr;
        const char* numberType = IsDate(type) ? "" : "n";
        if (ppXLSIsIntegerType(type)) {
            AppendNumber(aText, aCell.Value.AsInt64());
            return numberType;
        }
        const double value = aCell.Value.AsDouble();
        if (!std::isfinite(value)) {
            // No number stands for NaN or an infinity.
            aText += "#NUM!";
            return "e";
        }
        AppendAscii(aText, Sml::FloatToStr(value));
        return numberType;
    }
    int32_t index = aCell.StringIndex;
    if (index < 0) {
        const QString text = hasValue ? aCell.Value.AsString() : QString();
        if (text.isEmpty())
            return nullptr;
        index = aStrings.Add(text);
    }
    AppendNumber(aText, index);
    return "s";
}

} // namespace

// ------------------------------------------------------------- relationships

void TppSmlWorksheetRels::Initialize()
{
    InitializeRelationships(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"));
}

void TppSmlDrawingRels::Initialize()
{
    InitializeRelationships(QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"));
}

TppXMLElementNode* TppSmlDrawingRels::AddRelationship(const QString& aType, const QString& aTarget)
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        auto* relationship = static_cast<TppXMLElementNode*>(GetXmlElement()->GetChildNodes(i));
        if (relationship->GetAttributeValues(QStringLiteral("Target")) == aTarget)
            return relationship;
    }
    return TppSmlRelationships::AddRelationship(aType, aTarget);
}

TppXMLElementNode* TppSmlDrawingRels::AddRelationship_Image(const QString& aTarget)
{
    return AddRelationship(ns::RelationshipType(QStringLiteral("image")), aTarget);
}

// ---------------------------------------------------------------- worksheet

void TppSmlWorksheet::Initialize()
{
    TppXMLElementNode* root = InitializeRoot(QStringLiteral("xl/worksheets/sheet1.xml"),
                                             QStringLiteral("worksheet"), ns::SpreadsheetML);
    root->AddAttribute(QStringLiteral("xmlns:r"), ns::Relationships);
    FDimension = root->AddChildNode(QStringLiteral("dimension"));
    TppXMLElementNode* view =
        root->AddChildNode(QStringLiteral("sheetViews"))->AddChildNode(QStringLiteral("sheetView"));
    view->AddAttribute(QStringLiteral("workbookViewId"), QStringLiteral("0"));
    view->AddAttribute(QStringLiteral("showOutlineSymbols"), QStringLiteral("0"));
    view->AddAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
    FSheetFormatPr = root->AddChildNode(QStringLiteral("sheetFormatPr"));
    FCols = root->AddChildNode(QStringLiteral("cols"));
    SetBodyElement(root->AddChildNode(QStringLiteral("sheetData")));
}

// Rows are written as text as they come, in the layout the tree would give
// them: a long listing would otherwise hold a node per row, cell and value.
void TppSmlWorksheet::AddRow(const TppXLSRow& aRow, TppStringTable& aStrings)
{
    QByteArray& text = Body();
    const int32_t rowNumber = aRow.RowIndex + 1;
    text += "    <row r=\"";
    AppendNumber(text, rowNumber);
    text += "\" customHeight=\"1\" ht=\"";
    if (aRow.Height != FRowHeight || FRowHeightText.isEmpty()) {
        FRowHeight = aRow.Height;
        FRowHeightText = Sml::TwipsToPoints(aRow.Height).toLatin1();
    }
    text += FRowHeightText;
    text += "\" spans=\"";
    AppendNumber(text, aRow.ColIndexFirst() + 1);
    text += ':';
    AppendNumber(text, aRow.ColIndexLast() + 1);
    text += '"';
    bool open = false;
    for (int32_t i = 0; i < aRow.GetCount() && !(aRow.GetCount() == 1 && aRow.GetCells(0)->IsBlank); ++i) {
        const TppXLSCell& cell = *aRow.GetCells(i);
        // The BIFF8 built-in formats below 21 (a filler's 15) have no style
        // here: such a blank cell is the sheet's own empty cell.
        const bool builtInFormat = cell.FormatIndex < 21;
        if (cell.IsBlank && builtInFormat)
            continue;
        if (!open)
            text += '>';
        open = true;
        text += "      <c r=\"";
        AppendCellName(text, cell.ColumnIndex + 1, rowNumber);
        text += '"';
        if (!builtInFormat) {
            text += " s=\"";
            AppendNumber(text, cell.FormatIndex - 21);
            text += '"';
        }
        FValue.resize(0);
        const char* type = cell.IsBlank ? nullptr : AppendCellValue(FValue, cell, aStrings);
        if (!type) {
            text += " />";
            continue;
        }
        if (*type) {
            text += " t=\"";
            text += type;
            text += '"';
        }
        text += ">        <v>";
        text += FValue;
        text += "</v>      </c>";
    }
    text += open ? "    </row>" : " />";
    PackBody();
}

void TppSmlWorksheet::AddDimension(int32_t aFirstCol, int32_t aFirstRow, int32_t aLastCol, int32_t aLastRow)
{
    // A sheet without columns or rows still names one cell.
    const QString last =
        Sml::CellIndexToName(std::max(aLastCol, aFirstCol + 1), std::max(aLastRow, aFirstRow + 1));
    FDimension->SetAttributeValues(QStringLiteral("ref"),
                                   Sml::CellIndexToName(aFirstCol + 1, aFirstRow + 1) + u':' + last);
}

void TppSmlWorksheet::AddDefRowHeight(int32_t aHeight)
{
    FSheetFormatPr->SetAttributeValues(QStringLiteral("defaultRowHeight"), Sml::TwipsToPoints(aHeight));
}

void TppSmlWorksheet::AddCol(int32_t aWidth, int32_t aFirstCol, int32_t aLastCol)
{
    TppXMLElementNode* col = FCols->AddChildNode(QStringLiteral("col"));
    col->AddAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
    col->AddAttribute(QStringLiteral("width"), Sml::XlsWidthToPoints(aWidth));
    col->AddAttribute(QStringLiteral("min"), QString::number(aFirstCol + 1));
    col->AddAttribute(QStringLiteral("max"), QString::number(aLastCol + 1));
}

void TppSmlWorksheet::AddMergeCell(int32_t aFirstCol, int32_t aFirstRow, int32_t aLastCol, int32_t aLastRow)
{
    if (!FMergeCells) {
        FMergeCells = GetXmlElement()->AddChildNode(QStringLiteral("mergeCells"));
        FMergeCells->AddAttribute(QStringLiteral("count"), QStringLiteral("0"));
    }
    FMergeCells->AddChildNode(QStringLiteral("mergeCell"))
        ->AddAttribute(QStringLiteral("ref"), Sml::CellIndexToName(aFirstCol + 1, aFirstRow + 1) + u':' +
                                                  Sml::CellIndexToName(aLastCol + 1, aLastRow + 1));
    FMergeCells->SetAttributeValues(QStringLiteral("count"),
                                    QString::number(FMergeCells->GetChildNodeCount()));
}

// The first page's number is firstPageNumber; no scale is written, as the
// format knows 10 to 400 only.
void TppSmlWorksheet::AddPageSetup(TppPrinterSetup& aPrinterSetup)
{
    aPrinterSetup.SetUnits(utInches);
    TppXMLElementNode* margins = GetXmlElement()->AddChildNode(QStringLiteral("pageMargins"));
    margins->AddAttribute(QStringLiteral("header"), QStringLiteral("0"));
    margins->AddAttribute(QStringLiteral("footer"), QStringLiteral("0"));
    margins->AddAttribute(QStringLiteral("left"), Sml::FloatToStr(aPrinterSetup.GetMarginLeft()));
    margins->AddAttribute(QStringLiteral("top"), Sml::FloatToStr(aPrinterSetup.GetMarginTop()));
    margins->AddAttribute(QStringLiteral("right"), QStringLiteral("0"));
    margins->AddAttribute(QStringLiteral("bottom"), Sml::FloatToStr(aPrinterSetup.GetMarginBottom()));
    TppXMLElementNode* setup = GetXmlElement()->AddChildNode(QStringLiteral("pageSetup"));
    setup->AddAttribute(QStringLiteral("firstPageNumber"), QStringLiteral("1"));
    setup->AddAttribute(QStringLiteral("orientation"), aPrinterSetup.GetOrientation() == poLandscape
                                                           ? QStringLiteral("landscape")
                                                           : QStringLiteral("portrait"));
}

TppSmlDrawing* TppSmlWorksheet::GetDrawing()
{
    if (!FDrawing) {
        FWorksheetRels = GetOmlPackage().CreatePart<TppSmlWorksheetRels>();
        FDrawing = GetOmlPackage().CreatePart<TppSmlDrawing>();
    }
    return FDrawing;
}

void TppSmlWorksheet::BeforeSave()
{
    if (FCols && FCols->GetChildNodeCount() == 0) {
        GetXmlElement()->RemoveChildNode(FCols);
        FCols = nullptr;
    }
    if (FDrawing)
        AddDrawing(*FDrawing);
}

void TppSmlWorksheet::AddDrawing(TppSmlDrawing& aDrawing)
{
    const QString name = QStringLiteral("drawing%1.xml").arg(FWorksheetRels->GetCount() + 1);
    TppXMLElementNode* relationship = FWorksheetRels->AddRelationship(
        ns::RelationshipType(QStringLiteral("drawing")), QStringLiteral("../drawings/") + name);
    GetXmlElement()
        ->AddChildNode(QStringLiteral("drawing"))
        ->AddAttribute(QStringLiteral("r:id"), relationship->GetAttributeValues(QStringLiteral("Id")));
    aDrawing.SetFileName(QStringLiteral("xl/drawings/") + name);
    GetContentTypes().AddContentType_Override(
        QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml"),
        u'/' + aDrawing.GetFileName());
}

// ------------------------------------------------------------------ drawing

QString ppSmlGraphicExtension(const TGraphic& aGraphic)
{
    if (auto* metafile = dynamic_cast<const TMetafile*>(&aGraphic); metafile && !metafile->GetEnhanced())
        return QStringLiteral("wmf");
    const std::vector<TGraphicFileFormat> formats = GraphicFileFormats();
    for (const TGraphicFileFormat& format : formats)
        if (format.GraphicClass == aGraphic.ClassType())
            return format.Extension;
    for (const TGraphicFileFormat& format : formats)
        if (aGraphic.InheritsFrom(format.GraphicClass))
            return format.Extension;
    return {};
}

void TppSmlDrawing::Initialize()
{
    TppXMLElementNode* root =
        InitializeRoot(QStringLiteral("xl/drawings/drawing1.xml"), QStringLiteral("xdr:wsDr"), {});
    root->AddAttribute(QStringLiteral("xmlns:xdr"), ns::SpreadsheetDrawing);
    root->AddAttribute(QStringLiteral("xmlns:a"), ns::DrawingML);
    SetBodyElement(root);
}

void TppSmlDrawing::AddShape(const TppXLSDrawingShape& aShape)
{
    auto* image = dynamic_cast<const TppXLSDrawingImage*>(&aShape);
    if (aShape.ShapeId == 0 || (image && (!image->GetGraphic() || image->GetGraphic()->GetEmpty())))
        return;
    // Each anchor is built apart and written as text at once: a report's
    // rules would otherwise keep a tree of thousands of shapes.
    TppXMLElementNode anchor(QStringLiteral("xdr:twoCellAnchor"));
    FAnchor = &anchor;
    const auto corner = [this](const char* aName, int32_t aCol, int32_t aDx, int32_t aRow, int32_t aDy) {
        TppXMLElementNode* point = FAnchor->AddChildNode(QString::fromLatin1(aName));
        AddText(point, QStringLiteral("xdr:col"), QString::number(aCol));
        AddText(point, QStringLiteral("xdr:colOff"), Sml::XlsWidthToEmu(aDx));
        AddText(point, QStringLiteral("xdr:row"), QString::number(aRow));
        AddText(point, QStringLiteral("xdr:rowOff"), Sml::TwipsToEmu(aDy));
    };
    corner("xdr:from", aShape.Col1, aShape.Dx1, aShape.Row1, aShape.Dy1);
    corner("xdr:to", aShape.Col2, aShape.Dx2, aShape.Row2, aShape.Dy2);
    TppXMLElementNode* clientData = nullptr;
    if (image) {
        FAnchor->AddAttribute(QStringLiteral("editAs"), QStringLiteral("oneCell"));
        AddPicture(*image);
        clientData = FAnchor->AddChildNode(QStringLiteral("xdr:clientData"));
        clientData->AddAttribute(QStringLiteral("fPrintsWithSheet"), QStringLiteral("1"));
    } else {
        AddSp(aShape);
        clientData = FAnchor->AddChildNode(QStringLiteral("xdr:clientData"));
        clientData->AddAttribute(QStringLiteral("fLocksWithSheet"), QStringLiteral("0"));
    }
    FAnchor = nullptr;
    FAnchorText.resize(0);
    anchor.AppendXMLText(FAnchorText, 1);
    Body() += FAnchorText.toUtf8();
    PackBody();
}

TppXMLElementNode* TppSmlDrawing::AddPicture(const TppXLSDrawingImage& aImage)
{
    TppXMLElementNode* picture = FAnchor->AddChildNode(QStringLiteral("xdr:pic"));
    TppXMLElementNode* names = picture->AddChildNode(QStringLiteral("xdr:nvPicPr"));
    TppXMLElementNode* properties = names->AddChildNode(QStringLiteral("xdr:cNvPr"));
    properties->AddAttribute(QStringLiteral("id"), QString::number(aImage.ShapeId));
    properties->AddAttribute(QStringLiteral("name"), aImage.ShapeName());
    AddValue(names->AddChildNode(QStringLiteral("xdr:cNvPicPr")), QStringLiteral("a:picLocks"),
             QStringLiteral("noChangeAspect"), QStringLiteral("1"));
    TppXMLElementNode* fill = picture->AddChildNode(QStringLiteral("xdr:blipFill"));
    TppXMLElementNode* blip = fill->AddChildNode(QStringLiteral("a:blip"));
    blip->AddAttribute(QStringLiteral("cstate"), QStringLiteral("print"));
    blip->AddAttribute(QStringLiteral("r:embed"), AddMedia(aImage));
    blip->AddAttribute(QStringLiteral("xmlns:r"), ns::Relationships);
    fill->AddChildNode(QStringLiteral("a:stretch"))->AddChildNode(QStringLiteral("a:fillRect"));
    AddShapeProperties(*picture, aImage, QStringLiteral("rect"), false);
    return picture;
}

TppXMLElementNode* TppSmlDrawing::AddSp(const TppXLSDrawingShape& aShape)
{
    TppXMLElementNode* sp = FAnchor->AddChildNode(QStringLiteral("xdr:sp"));
    sp->AddAttribute(QStringLiteral("macro"), QString());
    sp->AddAttribute(QStringLiteral("textlink"), QString());
    TppXMLElementNode* names = sp->AddChildNode(QStringLiteral("xdr:nvSpPr"));
    TppXMLElementNode* properties = names->AddChildNode(QStringLiteral("xdr:cNvPr"));
    properties->AddAttribute(QStringLiteral("id"), QString::number(aShape.ShapeId));
    properties->AddAttribute(QStringLiteral("name"), aShape.ShapeName());
    AddValue(names->AddChildNode(QStringLiteral("xdr:cNvSpPr")), QStringLiteral("a:spLocks"),
             QStringLiteral("noChangeShapeType"), QStringLiteral("1"));
    if (auto* line = dynamic_cast<const TppXLSDrawingLine*>(&aShape))
        // A line from the top right corner runs mirrored.
        AddShapeProperties(*sp, aShape, QStringLiteral("line"), line->Quadrant == 1);
    else if (auto* rectangle = dynamic_cast<const TppXLSDrawingRectangle*>(&aShape))
        AddShapeProperties(*sp, aShape,
                           dynamic_cast<const TppXLSDrawingOval*>(&aShape) ? QStringLiteral("ellipse")
                           : rectangle->RoundedCorners                     ? QStringLiteral("roundRect")
                                                                           : QStringLiteral("rect"),
                           false);
    return sp;
}

namespace {

void AddColor(TppXMLElementNode* aParent, const QString& aName, const QString& aRgb)
{
    AddValue(aParent->AddChildNode(aName), QStringLiteral("a:srgbClr"), QStringLiteral("val"), aRgb);
}

void AddFill(TppXMLElementNode* aParent, int32_t aPattern, TColor aColor)
{
    static const char* const presets[] = {"horz", "vert", "dnDiag", "upDiag", "cross", "diagCross"};
    if (aPattern == 1)
        AddColor(aParent, QStringLiteral("a:solidFill"), Sml::ColorToString6(aColor));
    else if (aPattern >= 11 && aPattern <= 16) {
        TppXMLElementNode* fill = aParent->AddChildNode(QStringLiteral("a:pattFill"));
        fill->AddAttribute(QStringLiteral("prst"), QString::fromLatin1(presets[aPattern - 11]));
        AddColor(fill, QStringLiteral("a:fgClr"), Sml::ColorToString6(aColor));
        AddColor(fill, QStringLiteral("a:bgClr"), QStringLiteral("FFFFFF"));
    } else
        aParent->AddChildNode(QStringLiteral("a:noFill"));
}

void AddOutline(TppXMLElementNode* aParent, int32_t aStyle, int32_t aWeight, TColor aColor)
{
    TppXMLElementNode* outline = aParent->AddChildNode(QStringLiteral("a:ln"));
    if (aStyle == psClear) {
        outline->AddChildNode(QStringLiteral("a:noFill"));
        return;
    }
    outline->AddAttribute(QStringLiteral("w"), Sml::TwipsToEmu(int64_t(aWeight) * 20));
    outline->AddAttribute(QStringLiteral("cap"), QStringLiteral("flat"));
    AddColor(outline, QStringLiteral("a:solidFill"), Sml::ColorToString6(aColor));
    const QString dash = aStyle == psDash         ? QStringLiteral("dash")
                         : aStyle == psDot        ? QStringLiteral("dot")
                         : aStyle == psDashDot    ? QStringLiteral("dashDot")
                         : aStyle == psDashDotDot ? QStringLiteral("sysDashDotDot")
                                                  : QStringLiteral("solid");
    AddValue(outline, QStringLiteral("a:prstDash"), QStringLiteral("val"), dash);
    outline->AddChildNode(QStringLiteral("a:round"));
    outline->AddChildNode(QStringLiteral("a:headEnd"));
    TppXMLElementNode* tail = outline->AddChildNode(QStringLiteral("a:tailEnd"));
    tail->AddAttribute(QStringLiteral("type"), QStringLiteral("none"));
    tail->AddAttribute(QStringLiteral("w"), QStringLiteral("sm"));
    tail->AddAttribute(QStringLiteral("len"), QStringLiteral("sm"));
}

} // namespace

void TppSmlDrawing::AddShapeProperties(TppXMLElementNode& aParent, const TppXLSDrawingShape& aShape,
                                       const QString& aGeometry, bool aFlipH)
{
    TppXMLElementNode* properties = aParent.AddChildNode(QStringLiteral("xdr:spPr"));
    properties->AddAttribute(QStringLiteral("bwMode"), QStringLiteral("auto"));
    TppXMLElementNode* transform = properties->AddChildNode(QStringLiteral("a:xfrm"));
    if (aFlipH)
        transform->AddAttribute(QStringLiteral("flipH"), QStringLiteral("1"));
    TppXMLElementNode* offset = transform->AddChildNode(QStringLiteral("a:off"));
    offset->AddAttribute(QStringLiteral("x"), Sml::XlsWidthToEmu(aShape.Bounds.Left));
    offset->AddAttribute(QStringLiteral("y"), Sml::TwipsToEmu(aShape.Bounds.Top));
    TppXMLElementNode* extent = transform->AddChildNode(QStringLiteral("a:ext"));
    extent->AddAttribute(QStringLiteral("cx"), Sml::XlsWidthToEmu(std::max(aShape.Bounds.Width(), 0)));
    extent->AddAttribute(QStringLiteral("cy"), Sml::TwipsToEmu(std::max(aShape.Bounds.Height(), 0)));
    TppXMLElementNode* geometry = properties->AddChildNode(QStringLiteral("a:prstGeom"));
    geometry->AddAttribute(QStringLiteral("prst"), aGeometry);
    geometry->AddChildNode(QStringLiteral("a:avLst"));
    if (auto* line = dynamic_cast<const TppXLSDrawingLine*>(&aShape)) {
        properties->AddChildNode(QStringLiteral("a:noFill"));
        AddOutline(properties, line->LineStyle, line->LineWeight, line->LineColor);
    } else if (auto* rectangle = dynamic_cast<const TppXLSDrawingRectangle*>(&aShape)) {
        AddFill(properties, rectangle->FillPattern, rectangle->FillColor);
        AddOutline(properties, rectangle->LineStyle, rectangle->LineWeight, rectangle->LineColor);
    } else {
        properties->AddChildNode(QStringLiteral("a:noFill"));
        properties->AddChildNode(QStringLiteral("a:ln"))->AddChildNode(QStringLiteral("a:noFill"));
    }
}

QString TppSmlDrawing::AddMedia(const TppXLSDrawingImage& aImage)
{
    TGraphic* graphic = aImage.GetGraphic();
    QString extension = ppSmlGraphicExtension(*graphic);
    // A graphic of a kind without a registered extension goes in as PNG.
    std::unique_ptr<TPngImage> png;
    if (extension.isEmpty()) {
        png = std::make_unique<TPngImage>();
        png->Assign(graphic);
        graphic = png.get();
        extension = QStringLiteral("png");
    }
    const QString fileName = aImage.ShapeName() + u'.' + extension;
    if (FExtensions.insert(extension).second)
        GetContentTypes().AddContentType_Default(QStringLiteral("image/") + extension, extension);
    if (!FDrawingRels)
        FDrawingRels = GetOmlPackage().CreatePart<TppSmlDrawingRels>();
    TppXMLElementNode* relationship =
        FDrawingRels->AddRelationship_Image(QStringLiteral("../media/") + fileName);
    TppSmlMedia* media = GetOmlPackage().CreatePart<TppSmlMedia>();
    media->SetFileName(QStringLiteral("xl/media/") + fileName);
    graphic->SaveToStream(media->GetMediaStream());
    return relationship->GetAttributeValues(QStringLiteral("Id"));
}
