/*
 * Writes the single worksheet of the zipped workbook, its drawing, the pictures and the
 * relationship parts that tie them together. Rows and shapes are appended as finished text to the
 * body of their part, while the smaller elements around them stay nodes of a tree. Texts without
 * an index join the shared-string table as their row is written, so that table is complete only
 * after the last row. The drawing parts come into being on first use and are linked to the sheet
 * when it is saved. Elements are appended in call order, and the format prescribes that order:
 * merged cells, page setup, drawing.
 */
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

bool IsDate(TppDataType aType) { return aType == dtDate || aType == dtTime || aType == dtDateTime; }

void AppendNumber(QByteArray& aText, int64_t aValue)
{
    // The longest 64-bit value takes 20 characters with its sign; to_chars writes no terminating
    // zero, hence the append by length.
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
    // Filled from the end, because the last letter is found first: column 28 stores 'B', then 'A'
    // before it. An int32_t needs at most seven letters.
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
    // The resolved type decides the form, not the variant's own type. Without a value, a boolean
    // or numeric cell yields null, and the caller then writes the cell with its style only.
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
        // A date is written as its plain number and the cell's number format makes it a date, so
        // it gets no type attribute.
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
    // An index already set wins over Value. Otherwise the text is added to the table now, which
    // means the shared strings have to be written after the rows; an empty text adds no entry.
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
    // Two requests for the same target share one relationship and so one Id. The type is not
    // compared, only the target.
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
    // SpreadsheetML fixes the order of a worksheet's children, so the nodes are created here in
    // that order, even those filled later. Whatever is added to the root afterwards lands behind
    // sheetData.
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
    // The text AddRow produces becomes the content of sheetData.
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
    // Neighbouring rows often share a height, so its text is kept from row to row. The test for an
    // empty text covers the first row, whose height may equal the initial FRowHeight.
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
    // A row whose one cell is blank skips the loop altogether, even if that cell has a style, and
    // keeps only its height.
    for (int32_t i = 0; i < aRow.GetCount() && !(aRow.GetCount() == 1 && aRow.GetCells(0)->IsBlank); ++i) {
        const TppXLSCell& cell = *aRow.GetCells(i);
        // The BIFF8 built-in formats below 21 (a filler's 15) have no style
        // here: such a blank cell is the sheet's own empty cell.
        const bool builtInFormat = cell.FormatIndex < 21;
        if (cell.IsBlank && builtInFormat)
            continue;
        // The row's start tag stays open until a first cell is really written; if none is, the row
        // ends below as an empty element with " />".
        if (!open)
            text += '>';
        open = true;
        text += "      <c r=\"";
        AppendCellName(text, cell.ColumnIndex + 1, rowNumber);
        text += '"';
        // Cell formats are numbered from 0 in the style sheet, so format 21 becomes s="0" and 24
        // becomes s="3". A cell with a lower index gets no s attribute and takes the default
        // format.
        if (!builtInFormat) {
            text += " s=\"";
            AppendNumber(text, cell.FormatIndex - 21);
            text += '"';
        }
        // The value is built apart from the row because its type, known only afterwards, has to
        // stand in the tag before it. One buffer serves all cells.
        FValue.resize(0);
        const char* type = cell.IsBlank ? nullptr : AppendCellValue(FValue, cell, aStrings);
        // A blank cell, or one with nothing to write, still appears when it gets this far, so that
        // its style shows.
        if (!type) {
            text += " />";
            continue;
        }
        // An empty type means a date: the value is written but the t attribute is left out.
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

// The first cell is 0-based, while the last column and row are one past the end, which equals
// their 1-based number: 0, 0, 5, 10 gives "A1:E10", and 0, 0, 0, 0 gives "A1:A1".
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
    // Twenty twips make a point, so 255 is written as "12.75".
    FSheetFormatPr->SetAttributeValues(QStringLiteral("defaultRowHeight"), Sml::TwipsToPoints(aHeight));
}

// Both columns are 0-based and inclusive: 0 to 2 becomes min="1" max="3". The width is in 1/256
// character, so 2560 is written as "10".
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
    // The element is created with the first merged range, since the format does not allow an empty
    // mergeCells. It goes to the end of the root, so merged cells must be added before the page
    // setup.
    if (!FMergeCells) {
        FMergeCells = GetXmlElement()->AddChildNode(QStringLiteral("mergeCells"));
        FMergeCells->AddAttribute(QStringLiteral("count"), QStringLiteral("0"));
    }
    // Unlike in AddDimension, the last column and row are 0-based and inclusive: 1, 2, 3, 2 gives
    // "B3:D3".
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
    // The format wants margins in inches. This switches the caller's object, which stays in inches
    // afterwards.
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
    // The drawing and the sheet's relationships are created together, so FDrawing being set also
    // means that FWorksheetRels is. A sheet that never asks for a drawing gets neither part.
    if (!FDrawing) {
        FWorksheetRels = GetOmlPackage().CreatePart<TppSmlWorksheetRels>();
        FDrawing = GetOmlPackage().CreatePart<TppSmlDrawing>();
    }
    return FDrawing;
}

void TppSmlWorksheet::BeforeSave()
{
    // An empty cols element is not valid, so it is taken out. The pointer is cleared to keep a
    // second call from removing it again; AddCol can't be used after this.
    if (FCols && FCols->GetChildNodeCount() == 0) {
        GetXmlElement()->RemoveChildNode(FCols);
        FCols = nullptr;
    }
    // The drawing element has to follow the page setup, which is why the link is made only now.
    if (FDrawing)
        AddDrawing(*FDrawing);
}

void TppSmlWorksheet::AddDrawing(TppSmlDrawing& aDrawing)
{
    // The number follows the relationships already present, so the first drawing is
    // "drawing1.xml". The relationship is made first because the drawing element refers to it by
    // Id.
    const QString name = QStringLiteral("drawing%1.xml").arg(FWorksheetRels->GetCount() + 1);
    TppXMLElementNode* relationship = FWorksheetRels->AddRelationship(
        ns::RelationshipType(QStringLiteral("drawing")), QStringLiteral("../drawings/") + name);
    GetXmlElement()
        ->AddChildNode(QStringLiteral("drawing"))
        ->AddAttribute(QStringLiteral("r:id"), relationship->GetAttributeValues(QStringLiteral("Id")));
    // The name has to be set before the content type is registered, which reads it back. Package
    // names carry no leading slash, whereas the override's part name needs one.
    aDrawing.SetFileName(QStringLiteral("xl/drawings/") + name);
    GetContentTypes().AddContentType_Override(
        QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml"),
        u'/' + aDrawing.GetFileName());
}

// ------------------------------------------------------------------ drawing

QString ppSmlGraphicExtension(const TGraphic& aGraphic)
{
    // Both kinds of metafile share the class TMetafile, so a lookup by class could not tell them
    // apart; the old kind is answered before it.
    if (auto* metafile = dynamic_cast<const TMetafile*>(&aGraphic); metafile && !metafile->GetEnhanced())
        return QStringLiteral("wmf");
    const std::vector<TGraphicFileFormat> formats = GraphicFileFormats();
    // An exact class match is looked for through the whole list first; otherwise an entry for an
    // ancestor that comes earlier could win over the graphic's own.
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
    // Shapes without an id and pictures without content are dropped here, so AddPicture and
    // AddMedia can rely on a graphic being present.
    auto* image = dynamic_cast<const TppXLSDrawingImage*>(&aShape);
    if (aShape.ShapeId == 0 || (image && (!image->GetGraphic() || image->GetGraphic()->GetEmpty())))
        return;
    // Each anchor is written as text at once: a report's rules would
    // otherwise keep a tree of thousands of shapes.
    FAnchorText.resize(0);
    TppXMLTextWriter xml(FAnchorText, 1);
    xml.Open(u"xdr:twoCellAnchor");
    // With "oneCell" a picture moves with its cells but keeps its size when they are resized.
    if (image)
        xml.Attribute(u"editAs", u"oneCell");
    // Columns and rows are 0-based here, unlike in cell names. The offsets differ in unit: across,
    // 256 column units give 12700 EMU; down, 20 twips give the same.
    const auto corner = [&xml](QStringView aName, int32_t aCol, int32_t aDx, int32_t aRow, int32_t aDy) {
        xml.Open(aName)
            .Text(u"xdr:col", QString::number(aCol))
            .Text(u"xdr:colOff", Sml::XlsWidthToEmu(aDx))
            .Text(u"xdr:row", QString::number(aRow))
            .Text(u"xdr:rowOff", Sml::TwipsToEmu(aDy))
            .Close();
    };
    corner(u"xdr:from", aShape.Col1, aShape.Dx1, aShape.Row1, aShape.Dy1);
    corner(u"xdr:to", aShape.Col2, aShape.Dx2, aShape.Row2, aShape.Dy2);
    if (image) {
        AddPicture(xml, *image);
        xml.Open(u"xdr:clientData").Attribute(u"fPrintsWithSheet", u"1").Close();
    } else {
        AddSp(xml, aShape);
        xml.Open(u"xdr:clientData").Attribute(u"fLocksWithSheet", u"0").Close();
    }
    xml.Close();
    // The anchor joins the body only when complete. For a picture, its media part and relationship
    // have been created by then.
    Body() += FAnchorText.toUtf8();
    PackBody();
}

void TppSmlDrawing::AddPicture(TppXMLTextWriter& aXml, const TppXLSDrawingImage& aImage)
{
    aXml.Open(u"xdr:pic").Open(u"xdr:nvPicPr");
    aXml.Open(u"xdr:cNvPr").Attribute(u"id", QString::number(aImage.ShapeId));
    aXml.Attribute(u"name", aImage.ShapeName()).Close();
    aXml.Open(u"xdr:cNvPicPr").Open(u"a:picLocks").Attribute(u"noChangeAspect", u"1").Close().Close();
    aXml.Close().Open(u"xdr:blipFill");
    // AddMedia runs in the middle of the element: it stores the picture and returns the Id that
    // r:embed needs.
    aXml.Open(u"a:blip").Attribute(u"cstate", u"print").Attribute(u"r:embed", AddMedia(aImage));
    // The drawing's root declares only the xdr and a prefixes, so r is declared on the one element
    // that uses it.
    aXml.Attribute(u"xmlns:r", ns::Relationships).Close();
    aXml.Open(u"a:stretch").Empty(u"a:fillRect").Close();
    aXml.Close();
    AddShapeProperties(aXml, aImage, u"rect", false);
    aXml.Close();
}

void TppSmlDrawing::AddSp(TppXMLTextWriter& aXml, const TppXLSDrawingShape& aShape)
{
    aXml.Open(u"xdr:sp").Attribute(u"macro", u"").Attribute(u"textlink", u"").Open(u"xdr:nvSpPr");
    aXml.Open(u"xdr:cNvPr").Attribute(u"id", QString::number(aShape.ShapeId));
    aXml.Attribute(u"name", aShape.ShapeName()).Close();
    aXml.Open(u"xdr:cNvSpPr").Open(u"a:spLocks").Attribute(u"noChangeShapeType", u"1").Close().Close();
    aXml.Close();
    // The test for an oval lies within the rectangle branch and precedes the one for rounded
    // corners, so an oval becomes "ellipse" whatever RoundedCorners says.
    if (auto* line = dynamic_cast<const TppXLSDrawingLine*>(&aShape))
        // A line from the top right corner runs mirrored.
        AddShapeProperties(aXml, aShape, u"line", line->Quadrant == 1);
    else if (auto* rectangle = dynamic_cast<const TppXLSDrawingRectangle*>(&aShape))
        AddShapeProperties(aXml, aShape,
                           dynamic_cast<const TppXLSDrawingOval*>(&aShape) ? u"ellipse"
                           : rectangle->RoundedCorners                     ? u"roundRect"
                                                                           : u"rect",
                           false);
    aXml.Close();
}

namespace {

void AddColor(TppXMLTextWriter& aXml, QStringView aName, QStringView aRgb)
{
    aXml.Open(aName).Open(u"a:srgbClr").Attribute(u"val", aRgb).Close().Close();
}

void AddFill(TppXMLTextWriter& aXml, int32_t aPattern, TColor aColor)
{
    // Patterns 11 to 16 index this table from 0, so 13 picks "dnDiag". They are drawn in the given
    // colour on white; pattern 1 is solid, and other values leave the shape unfilled.
    static const char16_t* const presets[] = {u"horz", u"vert", u"dnDiag", u"upDiag", u"cross", u"diagCross"};
    if (aPattern == 1) {
        AddColor(aXml, u"a:solidFill", Sml::ColorToString6(aColor));
    } else if (aPattern >= 11 && aPattern <= 16) {
        aXml.Open(u"a:pattFill").Attribute(u"prst", presets[aPattern - 11]);
        AddColor(aXml, u"a:fgClr", Sml::ColorToString6(aColor));
        AddColor(aXml, u"a:bgClr", u"FFFFFF");
        aXml.Close();
    } else {
        aXml.Empty(u"a:noFill");
    }
}

void AddOutline(TppXMLTextWriter& aXml, int32_t aStyle, int32_t aWeight, TColor aColor)
{
    aXml.Open(u"a:ln");
    // An invisible line still gets its a:ln element with an explicit noFill, as a missing outline
    // would leave the choice to the reader.
    if (aStyle == psClear) {
        aXml.Empty(u"a:noFill").Close();
        return;
    }
    // The weight is in points: times 20 gives twips, times 635 EMU, so weight 1 is written as
    // 12700. Attributes have to be written before the first child opens.
    aXml.Attribute(u"w", Sml::TwipsToEmu(int64_t(aWeight) * 20)).Attribute(u"cap", u"flat");
    AddColor(aXml, u"a:solidFill", Sml::ColorToString6(aColor));
    // Any style not listed is drawn solid. The children of a:ln have a prescribed order: fill,
    // dash, join, head end, tail end.
    const char16_t* dash = aStyle == psDash         ? u"dash"
                           : aStyle == psDot        ? u"dot"
                           : aStyle == psDashDot    ? u"dashDot"
                           : aStyle == psDashDotDot ? u"sysDashDotDot"
                                                    : u"solid";
    aXml.Open(u"a:prstDash").Attribute(u"val", dash).Close();
    aXml.Empty(u"a:round").Empty(u"a:headEnd");
    aXml.Open(u"a:tailEnd").Attribute(u"type", u"none").Attribute(u"w", u"sm").Attribute(u"len", u"sm").Close();
    aXml.Close();
}

} // namespace

void TppSmlDrawing::AddShapeProperties(TppXMLTextWriter& aXml, const TppXLSDrawingShape& aShape,
                                       QStringView aGeometry, bool aFlipH)
{
    // DrawingML prescribes the order of the children: transform, geometry, fill, outline. The
    // branches below therefore write the fill before the outline.
    aXml.Open(u"xdr:spPr").Attribute(u"bwMode", u"auto").Open(u"a:xfrm");
    if (aFlipH)
        aXml.Attribute(u"flipH", u"1");
    aXml.Open(u"a:off").Attribute(u"x", Sml::XlsWidthToEmu(aShape.Bounds.Left));
    aXml.Attribute(u"y", Sml::TwipsToEmu(aShape.Bounds.Top)).Close();
    // An extent may not be negative, so bounds that run backwards are written as 0. As in the
    // anchor, widths are in column units and heights in twips.
    aXml.Open(u"a:ext").Attribute(u"cx", Sml::XlsWidthToEmu(std::max(aShape.Bounds.Width(), 0)));
    aXml.Attribute(u"cy", Sml::TwipsToEmu(std::max(aShape.Bounds.Height(), 0))).Close();
    aXml.Close();
    aXml.Open(u"a:prstGeom").Attribute(u"prst", aGeometry).Empty(u"a:avLst").Close();
    if (auto* line = dynamic_cast<const TppXLSDrawingLine*>(&aShape)) {
        aXml.Empty(u"a:noFill");
        AddOutline(aXml, line->LineStyle, line->LineWeight, line->LineColor);
    } else if (auto* rectangle = dynamic_cast<const TppXLSDrawingRectangle*>(&aShape)) {
        AddFill(aXml, rectangle->FillPattern, rectangle->FillColor);
        AddOutline(aXml, rectangle->LineStyle, rectangle->LineWeight, rectangle->LineColor);
    } else {
        // A shape that is neither line nor rectangle gets an explicit "none" for both fill and
        // outline.
        aXml.Empty(u"a:noFill").Open(u"a:ln").Empty(u"a:noFill").Close();
    }
    aXml.Close();
}

QString TppSmlDrawing::AddMedia(const TppXLSDrawingImage& aImage)
{
    // The graphic still belongs to aImage. When it is replaced by the PNG below, the local pointer
    // png owns the copy and keeps it alive until it has been saved.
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
    // The file is named after the shape, so different pictures need different shape names.
    const QString fileName = aImage.ShapeName() + u'.' + extension;
    // insert reports true only for an extension not seen before, so each one is registered once,
    // "png" as "image/png".
    if (FExtensions.insert(extension).second)
        GetContentTypes().AddContentType_Default(QStringLiteral("image/") + extension, extension);
    // A drawing made only of lines and rectangles never gets here and so has no relationship part.
    if (!FDrawingRels)
        FDrawingRels = GetOmlPackage().CreatePart<TppSmlDrawingRels>();
    // The target is relative to the folder of the drawing, "xl/drawings", while the media part is
    // named from the package root; both have to lead to the same file.
    TppXMLElementNode* relationship =
        FDrawingRels->AddRelationship_Image(QStringLiteral("../media/") + fileName);
    TppSmlMedia* media = GetOmlPackage().CreatePart<TppSmlMedia>();
    media->SetFileName(QStringLiteral("xl/media/") + fileName);
    graphic->SaveToStream(media->GetMediaStream());
    return relationship->GetAttributeValues(QStringLiteral("Id"));
}
