#pragma once
// The worksheet part of the zipped XML workbook with its rows and cells,
// column widths, merged ranges and page setup, and the drawing part that
// holds the report's lines, shapes and pictures as shapes anchored to cells,
// each picture's file a media part of its own.

#include "report/export/ppOmlPackage.h"

#include <set>

class TGraphic;
class TppPrinterSetup;
class TppStringTable;
class TppXLSDrawingImage;
class TppXLSDrawingLine;
class TppXLSDrawingRectangle;
class TppXLSDrawingShape;
class TppXLSRow;
class TppSmlDrawing;
class TppXMLTextWriter;

class TppSmlWorksheetRels : public TppSmlRelationships {
public:
    using TppSmlRelationships::TppSmlRelationships;
    void Initialize() override;
};

// A relationship to a target already related is the one there is.
class TppSmlDrawingRels : public TppSmlRelationships {
public:
    using TppSmlRelationships::TppSmlRelationships;
    void Initialize() override;
    TppXMLElementNode* AddRelationship(const QString& aType, const QString& aTarget) override;
    TppXMLElementNode* AddRelationship_Image(const QString& aTarget);
};

class TppSmlWorksheet : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    void Initialize() override;

    // Text cells without a string of their own enter the string table here.
    void AddRow(const TppXLSRow& aRow, TppStringTable& aStrings);
    // The first corner 0-based, the last 1-based (the column and row counts).
    void AddDimension(int32_t aFirstCol, int32_t aFirstRow, int32_t aLastCol, int32_t aLastRow);
    void AddDefRowHeight(int32_t aHeight);
    // Columns 0-based; the width in column units.
    void AddCol(int32_t aWidth, int32_t aFirstCol, int32_t aLastCol);
    void AddMergeCell(int32_t aFirstCol, int32_t aFirstRow, int32_t aLastCol, int32_t aLastRow);
    // Switches the setup to inches.
    void AddPageSetup(TppPrinterSetup& aPrinterSetup);
    // Made with the worksheet's relationships on first use.
    TppSmlDrawing* GetDrawing();
    // An empty column list is left out; a drawing is linked.
    void BeforeSave() override;

private:
    void AddDrawing(TppSmlDrawing& aDrawing);

    TppXMLElementNode* FDimension = nullptr;
    TppXMLElementNode* FSheetFormatPr = nullptr;
    TppXMLElementNode* FCols = nullptr;
    TppXMLElementNode* FMergeCells = nullptr;
    TppSmlWorksheetRels* FWorksheetRels = nullptr;
    TppSmlDrawing* FDrawing = nullptr;
    // The last row height and its text; the buffer a cell's value is
    // written into, kept from cell to cell.
    int32_t FRowHeight = 0;
    QByteArray FRowHeightText;
    QByteArray FValue;
};

class TppSmlDrawing : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    void Initialize() override;
    // A shape never numbered (a picture without graphic) is left out.
    void AddShape(const TppXLSDrawingShape& aShape);

private:
    void AddPicture(TppXMLTextWriter& aXml, const TppXLSDrawingImage& aImage);
    void AddSp(TppXMLTextWriter& aXml, const TppXLSDrawingShape& aShape);
    void AddShapeProperties(TppXMLTextWriter& aXml, const TppXLSDrawingShape& aShape, QStringView aGeometry,
                            bool aFlipH);
    // The relationship Id of the picture's media part.
    QString AddMedia(const TppXLSDrawingImage& aImage);

    // The text of the last anchor, kept from shape to shape.
    QString FAnchorText;
    TppSmlDrawingRels* FDrawingRels = nullptr;
    std::set<QString> FExtensions;
};

// The extension registered for the graphic's class ("png", "jpg", "bmp",
// "emf" ...), "wmf" for a metafile in the older form; empty when none is.
QString ppSmlGraphicExtension(const TGraphic& aGraphic);
