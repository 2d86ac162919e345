/*
 * Builds the styles and shared strings parts of an XLSX workbook from the tables gathered for the
 * XLS export. Entries refer to each other by position, so every table is written in its own order
 * and the ids in a cell format are table indexes, shifted where fixed entries come first.
 * Initialize must run before Add, since it creates the lists Add fills, and BeforeSave comes after
 * the last Add. Within TppSmlStyles::Add the order matters too, because writing one table can add
 * to another. Shared strings are mostly appended as UTF-8 text to the part's body, with nodes used
 * just for rich text.
 */
#include "report/export/ppSmlStyles.h"

#include "report/export/ppFormatStyles.h"
#include "report/export/ppSmlUtils.h"
#include "report/export/ppXLSWorkbook.h"

#include <algorithm>

namespace ns = ppSmlNamespaces;

namespace {

// An entry of a list element whose count follows its children.
TppXMLElementNode* AddEntry(TppXMLElementNode* aList, const QString& aName)
{
    TppXMLElementNode* entry = aList->AddChildNode(aName);
    // Counted after the child is in, so the third entry sets the count to 3. It replaces the 0
    // that AddList wrote.
    aList->SetAttributeValues(QStringLiteral("count"), QString::number(aList->GetChildNodeCount()));
    return entry;
}

TppXMLElementNode* AddList(TppXMLElementNode* aRoot, const QString& aName)
{
    TppXMLElementNode* list = aRoot->AddChildNode(aName);
    // Gives a list that gets no entries a valid count all the same.
    list->AddAttribute(QStringLiteral("count"), QStringLiteral("0"));
    return list;
}

void AddValue(TppXMLElementNode* aParent, const QString& aName, const QString& aAttribute,
              const QString& aValue)
{
    aParent->AddChildNode(aName)->AddAttribute(aAttribute, aValue);
}

// The font's children from the size on; the name comes first under the
// caller's element name.
void AddFontProperties(TppXMLElementNode* aFont, const TFont& aSource, const QString& aColor)
{
    AddValue(aFont, QStringLiteral("sz"), QStringLiteral("val"), QString::number(aSource.GetSize()));
    AddValue(aFont, QStringLiteral("charset"), QStringLiteral("val"), QString::number(aSource.GetCharset()));
    // The color comes as text because the two callers format it differently: ColorToString for the
    // font list, ColorToString6 for rich text runs.
    AddValue(aFont, QStringLiteral("color"), QStringLiteral("rgb"), aColor);
    const TFontStyles& style = aSource.GetStyle();
    // In SpreadsheetML these elements mean "on" by being there, so a style that is off writes
    // nothing.
    for (const auto& [flag, name] :
         {std::pair(fsBold, "b"), std::pair(fsItalic, "i"), std::pair(fsUnderline, "u")})
        if (style.Contains(flag))
            aFont->AddChildNode(QString::fromLatin1(name));
}

QString HorizontalAlignment(TppTextAlignment aAlignment)
{
    switch (aAlignment) {
    case taRightJustified:
        return QStringLiteral("right");
    case taCentered:
        return QStringLiteral("center");
    case taFullJustified:
        return QStringLiteral("justify");
    // Left alignment and any value without a case end here.
    default:
        return QStringLiteral("left");
    }
}

QString VerticalAlignment(TppAlignVerticalType aAlignment)
{
    switch (aAlignment) {
    case avCenter:
        return QStringLiteral("center");
    case avBottom:
        return QStringLiteral("bottom");
    default:
        return QStringLiteral("top");
    }
}

QString BorderStyle(TPenStyle aStyle)
{
    switch (aStyle) {
    case psDash:
        return QStringLiteral("dashed");
    case psDot:
        return QStringLiteral("dotted");
    case psDashDot:
        return QStringLiteral("dashDot");
    case psDashDotDot:
        return QStringLiteral("dashDotDot");
    // A solid pen and any style without a case become a thin line; the pen's width plays no part.
    default:
        return QStringLiteral("thin");
    }
}

} // namespace

QString ppSmlNumberFormat(const QString& aDisplayFormat)
{
    QString result;
    bool quoted = false;
    for (const QChar c : aDisplayFormat) {
        if (c == u'"')
            quoted = !quoted;
        if (c == u' ' && !quoted)
            result += u'\\';
        result += c;
    }
    return result;
}

// ------------------------------------------------------------------ styles

void TppSmlStyles::Initialize()
{
    TppXMLElementNode* root =
        InitializeRoot(QStringLiteral("xl/styles.xml"), QStringLiteral("styleSheet"), ns::SpreadsheetML);
    GetContentTypes().AddContentType_Override(
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"),
        QStringLiteral("/xl/styles.xml"));
    root->AddAttribute(QStringLiteral("xmlns:mc"), ns::MarkupCompatibility);
    // The styleSheet schema fixes the order of these children, so the lists are created in that
    // order here, even those that are filled much later.
    FNumFmts = AddList(root, QStringLiteral("numFmts"));
    FFonts = AddList(root, QStringLiteral("fonts"));
    FFills = AddList(root, QStringLiteral("fills"));
    // Spreadsheet programs reserve the first two fills for these patterns. The workbook's own
    // fills therefore start at 2, which AddCellFormat allows for.
    for (const char* pattern : {"none", "gray125"})
        AddValue(AddEntry(FFills, QStringLiteral("fill")), QStringLiteral("patternFill"),
                 QStringLiteral("patternType"), QString::fromLatin1(pattern));
    FBorders = AddList(root, QStringLiteral("borders"));
    FCellStyleXfs = AddList(root, QStringLiteral("cellStyleXfs"));
    // The one base format, at index 0. Both the Normal style below and every cell format name it
    // with xfId 0.
    TppXMLElementNode* xf = AddEntry(FCellStyleXfs, QStringLiteral("xf"));
    for (const char* name : {"numFmtId", "borderId", "fillId", "fontId"})
        xf->AddAttribute(QString::fromLatin1(name), QStringLiteral("0"));
    xf->AddAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
    xf->AddAttribute(QStringLiteral("applyFont"), QStringLiteral("1"));
    TppXMLElementNode* alignment = xf->AddChildNode(QStringLiteral("alignment"));
    alignment->AddAttribute(QStringLiteral("vertical"), QStringLiteral("top"));
    alignment->AddAttribute(QStringLiteral("horizontal"), QStringLiteral("left"));
    FCellXfs = AddList(root, QStringLiteral("cellXfs"));
    FCellStyles = AddList(root, QStringLiteral("cellStyles"));
    TppXMLElementNode* style = AddEntry(FCellStyles, QStringLiteral("cellStyle"));
    style->AddAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
    style->AddAttribute(QStringLiteral("builtinId"), QStringLiteral("0"));
    style->AddAttribute(QStringLiteral("name"), QStringLiteral("Normal"));
    // This list has no count attribute, so its colors are added with AddValue rather than
    // AddEntry.
    FIndexedColors =
        root->AddChildNode(QStringLiteral("colors"))->AddChildNode(QStringLiteral("indexedColors"));
}

// Meant for one call after Initialize. A second call would append the tables again behind the
// first entries and restart the number format ids at 164, so ids would no longer match positions.
void TppSmlStyles::Add(TppXLSFormatStyles& aFormatStyles)
{
    // The fonts are written before AddCellFormat asks the font table for its ids, so a font that
    // was first added to the table there would miss this loop. The cell formats' fonts have to be
    // in the table beforehand.
    const TppFontTable& fonts = *aFormatStyles.GetFonts();
    for (int32_t i = 0; i < fonts.GetCount(); ++i)
        AddFont(*fonts.GetItemForIndex(i));
    const TStringList& formats = *aFormatStyles.GetDisplayFormats();
    for (int32_t i = 0; i < formats.GetCount(); ++i) {
        TppXMLElementNode* format = AddEntry(FNumFmts, QStringLiteral("numFmt"));
        format->AddAttribute(QStringLiteral("formatCode"),
                             TppSmlUtils::ValidText(ppSmlNumberFormat(formats.GetStrings(i))));
        // Ids below 164 belong to the built-in formats. The first format gets 164 and the third
        // 166; AddCellFormat works out its ids by the same sum.
        format->AddAttribute(QStringLiteral("numFmtId"), QString::number(164 + i));
    }
    // Runs before the borders and fills are written, because AddCellFormat calls Add on both of
    // those tables. Anything it adds is then still picked up by the loops below.
    const TppElementFormatTable& cellFormats = *aFormatStyles.GetElementFormats();
    for (int32_t i = 0; i < cellFormats.GetCount(); ++i)
        AddCellFormat(aFormatStyles, *cellFormats.GetItemForIndex(i));
    const TppBorderTable& borders = *aFormatStyles.GetBorders();
    for (int32_t i = 0; i < borders.GetCount(); ++i)
        AddBorder(*borders.GetItemForIndex(i));
    // Has to come before the colors, since AddFill puts each solid fill's color into the color
    // table.
    const TppFillTable& fills = *aFormatStyles.GetFills();
    for (int32_t i = 0; i < fills.GetCount(); ++i)
        AddFill(aFormatStyles, *fills.GetItemForIndex(i));
    // These eight take palette places 0 to 7, so the table's own colors start at 8.
    for (TColor color : {clBlack, clWhite, clRed, clLime, clBlue, clYellow, clFuchsia, clAqua})
        AddValue(FIndexedColors, QStringLiteral("rgbColor"), QStringLiteral("rgb"),
                 TppSmlUtils::ColorToString(color));
    const TppColorTable& colors = *aFormatStyles.GetColors();
    for (int32_t i = 0; i < colors.GetCount(); ++i)
        AddValue(FIndexedColors, QStringLiteral("rgbColor"), QStringLiteral("rgb"),
                 TppSmlUtils::ColorToString(colors.GetItemForIndex(i)));
}

void TppSmlStyles::AddFont(const TFont& aFont)
{
    TppXMLElementNode* font = AddEntry(FFonts, QStringLiteral("font"));
    AddValue(font, QStringLiteral("name"), QStringLiteral("val"), TppSmlUtils::ValidText(aFont.GetName()));
    AddFontProperties(font, aFont, TppSmlUtils::ColorToString(aFont.GetColor()));
}

void TppSmlStyles::AddCellFormat(TppXLSFormatStyles& aFormatStyles, const TppElementFormat& aFormat)
{
    // -1 stands for no format, whether the text is empty or not in the table, and leads to id 0,
    // the General format. A format at index 1 gets 165.
    const int32_t displayFormat =
        aFormat.GetDisplayFormat().isEmpty()
            ? -1
            : aFormatStyles.GetDisplayFormats()->IndexOf(aFormat.GetDisplayFormat());
    const int32_t numFmtId = displayFormat < 0 ? 0 : 164 + displayFormat;
    // The border list starts empty, so the table index is the id as it stands.
    const int32_t borderId = aFormatStyles.GetBorders()->Add(*aFormat.GetBorder());
    const int32_t fontId = aFormatStyles.GetFonts()->Add(*aFormat.GetFont());
    // No color means fill 0, the "none" pattern. Otherwise the two reserved fills shift the index:
    // the table's first fill is fill 2.
    const int32_t fillId =
        aFormat.GetColor() == clNone ? 0 : aFormatStyles.GetFills()->Add(aFormat.GetColor()) + 2;
    TppXMLElementNode* xf = AddEntry(FCellXfs, QStringLiteral("xf"));
    TppXMLElementNode* alignment = xf->AddChildNode(QStringLiteral("alignment"));
    alignment->AddAttribute(QStringLiteral("horizontal"), HorizontalAlignment(aFormat.GetTextAlignment()));
    alignment->AddAttribute(QStringLiteral("vertical"), VerticalAlignment(aFormat.GetVerticalAlignment()));
    if (aFormat.GetWrapText())
        alignment->AddAttribute(QStringLiteral("wrapText"), QStringLiteral("1"));
    // The format knows 0 to 90 upwards and 91 to 180 downwards.
    if (const int32_t rotation = aFormat.GetAngle() != 0 ? ppXLSRotation(aFormat.GetAngle()) : 0;
        rotation != 0)
        alignment->AddAttribute(QStringLiteral("textRotation"), QString::number(rotation));
    const std::pair<const char*, int32_t> ids[] = {
        {"numFmtId", numFmtId}, {"borderId", borderId}, {"fillId", fillId}, {"fontId", fontId}};
    for (const auto& [name, id] : ids)
        xf->AddAttribute(QString::fromLatin1(name), QString::number(id));
    xf->AddAttribute(QStringLiteral("applyProtection"), QStringLiteral("1"));
    xf->AddAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
    xf->AddAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
    // An id of 0 is the default and needs no flag. A cell with border 3 and 0 for the other ids
    // gets applyBorder alone.
    const std::pair<const char*, int32_t> applied[] = {{"applyFont", fontId},
                                                       {"applyNumberFormat", numFmtId},
                                                       {"applyBorder", borderId},
                                                       {"applyFill", fillId}};
    for (const auto& [name, id] : applied)
        if (id != 0)
            xf->AddAttribute(QString::fromLatin1(name), QStringLiteral("1"));
}

// Only a visible border has sides: the table's first entry, the border of
// every cell without one, stays empty whatever its positions.
void TppSmlStyles::AddBorder(const TppBorder& aBorder)
{
    TppXMLElementNode* border = AddEntry(FBorders, QStringLiteral("border"));
    const std::pair<TppBorderPositionType, const char*> sides[] = {
        {bpLeft, "left"}, {bpRight, "right"}, {bpTop, "top"}, {bpBottom, "bottom"}};
    for (const auto& [position, name] : sides) {
        // The side element is added before the test, so a side without a line is present but empty
        // and the order the schema asks for is kept.
        TppXMLElementNode* side = border->AddChildNode(QString::fromLatin1(name));
        if (!aBorder.GetVisible() || !aBorder.GetBorderPositions().Contains(position))
            continue;
        side->AddAttribute(QStringLiteral("style"), BorderStyle(aBorder.GetStyle()));
        AddValue(side, QStringLiteral("color"), QStringLiteral("rgb"),
                 TppSmlUtils::ColorToString(aBorder.GetColor()));
    }
    // The schema places the diagonal after the four sides; it is left empty.
    border->AddChildNode(QStringLiteral("diagonal"));
}

// The table's transparent fill (clNone) is no pattern, whatever its brush.
void TppSmlStyles::AddFill(TppXLSFormatStyles& aFormatStyles, const TBrush& aFill)
{
    // The entry is added even for a fill without a pattern, because a missing one would shift the
    // ids of all fills after it.
    TppXMLElementNode* pattern =
        AddEntry(FFills, QStringLiteral("fill"))->AddChildNode(QStringLiteral("patternFill"));
    if (aFill.GetStyle() == bsClear || aFill.GetColor() == clNone) {
        pattern->AddAttribute(QStringLiteral("patternType"), QStringLiteral("none"));
        // Leaves before the color is registered, so a transparent fill adds nothing to the
        // palette.
        return;
    }
    pattern->AddAttribute(QStringLiteral("patternType"), QStringLiteral("solid"));
    // In a solid pattern the foreground color is the one that fills the cell.
    AddValue(pattern, QStringLiteral("fgColor"), QStringLiteral("rgb"),
             TppSmlUtils::ColorToString(aFill.GetColor()));
    AddValue(pattern, QStringLiteral("bgColor"), QStringLiteral("rgb"), QStringLiteral("00FFFFFF"));
    // Registers the color for the palette, which Add writes after all the fills.
    aFormatStyles.GetColors()->Add(aFill.GetColor());
}

void TppSmlStyles::BeforeSave()
{
    // The schema wants at least one xf in cellXfs, so an empty list is taken out instead of saved.
    // Clearing the pointer lets BeforeSave run again without touching the removed node; no cell
    // format can be added after that.
    if (FCellXfs && FCellXfs->GetChildNodeCount() == 0) {
        GetXmlElement()->RemoveChildNode(FCellXfs);
        FCellXfs = nullptr;
    }
}

// ---------------------------------------------------------- shared strings

void TppSmlSharedStrings::Initialize()
{
    TppXMLElementNode* root =
        InitializeRoot(QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("sst"), ns::SpreadsheetML);
    GetContentTypes().AddContentType_Override(
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"),
        QStringLiteral("/xl/sharedStrings.xml"));
    root->AddAttribute(QStringLiteral("count"), QStringLiteral("0"));
    root->AddAttribute(QStringLiteral("uniqueCount"), QStringLiteral("0"));
    // Makes the root the element whose content Add writes as text through Body.
    SetBodyElement(root);
}

// The number is kept in the root's attribute itself, so what is read back here is what gets saved.
// Text that is not a number reads as 0.
int32_t TppSmlSharedStrings::GetCount() const
{
    return GetXmlElement()->GetAttributeValues(QStringLiteral("count")).toInt();
}

void TppSmlSharedStrings::SetCount(int32_t aValue)
{
    GetXmlElement()->SetAttributeValues(QStringLiteral("count"), QString::number(aValue));
}

int32_t TppSmlSharedStrings::GetUniqueCount() const
{
    return GetXmlElement()->GetAttributeValues(QStringLiteral("uniqueCount")).toInt();
}

void TppSmlSharedStrings::SetUniqueCount(int32_t aValue)
{
    GetXmlElement()->SetAttributeValues(QStringLiteral("uniqueCount"), QString::number(aValue));
}

void TppSmlSharedStrings::Add(const TppStringTable& aStringTable, const TppFontTable& aFontTable)
{
    // A listing's strings go straight into text; only a rich text's runs
    // are built as nodes first.
    QByteArray& text = Body();
    for (int32_t i = 0; i < aStringTable.GetCount(); ++i) {
        // Called between items, so the body ends on a whole item each time.
        PackBody();
        const TppStringTableItem& string = *aStringTable.GetItemForIndex(i);
        if (string.IsRichText()) {
            TppXMLElementNode item(QStringLiteral("si"));
            AddRichText(item, string, aFontTable);
            // The item is built apart from the document and turned into text, so its nodes are
            // freed at the end of the pass.
            QString xml;
            item.AppendXMLText(xml, 1);
            text += xml.toUtf8();
            continue;
        }
        // The blanks lie outside the t element and so do not become part of the string. Cells
        // refer to a string by its position, so one item has to be written for each table entry,
        // in table order.
        text += "  <si>    <t>";
        text += TppSmlUtils::EncodeString(string.GetText()).toUtf8();
        text += "</t>  </si>";
    }
    // In SpreadsheetML count is the number of uses in cells and uniqueCount the number of items:
    // one text used in three cells makes 3 and 1.
    SetCount(aStringTable.GetOccurenceCount());
    SetUniqueCount(aStringTable.GetCount());
}

// A run's character index is the last character of the piece before it:
// the piece before the first run keeps the cell's font, each later piece
// the font of the run that starts it.
void TppSmlSharedStrings::AddRichText(TppXMLElementNode& aItem, const TppStringTableItem& aString,
                                      const TppFontTable& aFontTable)
{
    const QString& text = aString.GetText();
    const TppStringFormatRuns& runs = aString.GetFormatRuns();
    qsizetype start = 0;
    const TFont* font = nullptr;
    // One pass more than there are runs, for the piece after the last one. With "Hello world" and
    // a single run at index 4, the first pass writes "Hello" without a font and the second "
    // world" in the run's font.
    for (size_t i = 0; i <= runs.size(); ++i) {
        // The end is the index after the run's character, 5 for index 4. The clamp holds it
        // between start and the text's length, so a run that is out of order gives an empty piece
        // instead of repeating text, and one past the end stops at the end.
        const qsizetype end =
            i < runs.size() ? std::clamp<qsizetype>(runs[i].CharIndex + 1, start, text.size()) : text.size();
        TppXMLElementNode* run = aItem.AddChildNode(QStringLiteral("r"));
        // Without properties the piece takes the cell's font.
        if (font) {
            TppXMLElementNode* properties = run->AddChildNode(QStringLiteral("rPr"));
            AddValue(properties, QStringLiteral("rFont"), QStringLiteral("val"),
                     TppSmlUtils::ValidText(font->GetName()));
            AddFontProperties(properties, *font, TppSmlUtils::ColorToString6(font->GetColor()));
        }
        const QString piece = text.mid(start, end - start);
        TppXMLElementNode* pieceText = run->AddChildNode(QStringLiteral("t"));
        // Without this attribute a reader may drop spaces at the ends of the piece, and the words
        // of neighboring pieces would run together.
        if (piece.contains(u' '))
            pieceText->AddAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        pieceText->AddTextNode(TppSmlUtils::EncodeString(piece));
        start = end;
        if (i < runs.size()) {
            // XLS font numbering leaves out index 4, so higher numbers are one ahead of the table:
            // 5 is table entry 4, while 3 stays 3.
            const int32_t index = runs[i].FontIndex > 4 ? runs[i].FontIndex - 1 : runs[i].FontIndex;
            // An index past the table gives no font, and the next piece falls back to the cell's
            // own.
            font = index < aFontTable.GetCount() ? aFontTable.GetItemForIndex(index) : nullptr;
        }
    }
}
