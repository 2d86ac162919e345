#pragma once
// The style sheet ("xl/styles.xml") and the shared-string table
// ("xl/sharedStrings.xml") of the zipped XML workbook, written from the
// format style tables and the string table the export collected. Cells
// refer to both by position, so the order of the entries is the numbering:
// fonts by their table position, number formats from 164, fills two after
// their table position (two fixed fills come first), cell formats by the
// element-format table.

#include "report/export/ppOmlPackage.h"

class TBrush;
class TFont;
class TppBorder;
class TppElementFormat;
class TppFontTable;
class TppStringTable;
class TppStringTableItem;
class TppXLSFormatStyles;

class TppSmlStyles : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    void Initialize() override;
    // The whole style sheet; once, when the package is saved.
    void Add(TppXLSFormatStyles& aFormatStyles);
    // An empty list of cell formats is left out.
    void BeforeSave() override;

private:
    void AddFont(const TFont& aFont);
    void AddCellFormat(TppXLSFormatStyles& aFormatStyles, const TppElementFormat& aFormat);
    void AddBorder(const TppBorder& aBorder);
    void AddFill(TppXLSFormatStyles& aFormatStyles, const TBrush& aFill);

    TppXMLElementNode* FNumFmts = nullptr;
    TppXMLElementNode* FFonts = nullptr;
    TppXMLElementNode* FFills = nullptr;
    TppXMLElementNode* FBorders = nullptr;
    TppXMLElementNode* FCellStyleXfs = nullptr;
    TppXMLElementNode* FCellXfs = nullptr;
    TppXMLElementNode* FCellStyles = nullptr;
    TppXMLElementNode* FIndexedColors = nullptr;
};

class TppSmlSharedStrings : public TppSmlPart {
public:
    using TppSmlPart::TppSmlPart;
    void Initialize() override;
    // One entry per string, rich texts as runs; once, when the package is
    // saved.
    void Add(const TppStringTable& aStringTable, const TppFontTable& aFontTable);

    int32_t GetCount() const;
    void SetCount(int32_t aValue);
    int32_t GetUniqueCount() const;
    void SetUniqueCount(int32_t aValue);

private:
    void AddRichText(TppXMLElementNode& aItem, const TppStringTableItem& aString,
                     const TppFontTable& aFontTable);
};

// The number format of a display format: a blank outside quoted text is
// written as a backslash and the blank.
QString ppSmlNumberFormat(const QString& aDisplayFormat);
