#pragma once
// Conversions every part of the zipped XML workbook uses: cell names,
// colours, numbers written the same whatever the user's locale, the
// workbook's units (twips, column units of 1/256 character) in points and
// English Metric Units, and the texts XML cannot carry as they stand.

#include "platform/graphics/Colors.h"

#include <QString>

#include <cstdint>

class TppSmlUtils {
public:
    // Both 1-based.
    static QString CellIndexToName(int32_t aCol, int32_t aRow);
    // Bijective base 26: 1 "A", 26 "Z", 27 "AA"; empty below 1.
    static QString ColIndexToName(int32_t aCol);
    // Red, green, blue as six upper-case hexadecimal digits (a system colour
    // as its value in the colour table).
    static QString ColorToString6(TColor aColor);
    // The same behind an alpha byte "00".
    static QString ColorToString(TColor aColor);
    // Up to 15 significant digits, "." as the decimal separator.
    static QString FloatToStr(double aValue);
    static QString TwipsToEmu(int64_t aValue) { return QString::number(aValue * 635); }
    static QString TwipsToPoints(int64_t aValue) { return FloatToStr(double(aValue) / 20); }
    static QString XlsWidthToEmu(int64_t aValue) { return QString::number(aValue * 12700 / 256); }
    static QString XlsWidthToPoints(int64_t aValue) { return FloatToStr(double(aValue) / 256); }

    // A text of a string table entry: the characters XML forbids (and the
    // carriage return, which readers would fold into a line feed) as
    // "_xHHHH_", a literal "_xHHHH_" kept by escaping its underscore, lone
    // surrogates as U+FFFD; then the five reserved characters as entities.
    static QString EncodeString(const QString& aText);
    // A text placed in the markup elsewhere (names, formats, author): lone
    // surrogates and the characters XML forbids become U+FFFD. Attribute
    // values take it as it is (the tree escapes them); text nodes through
    // EncodeText, which also turns the reserved characters into entities.
    static QString ValidText(const QString& aText);
    static QString EncodeText(const QString& aText);
};

class TppSmlMarkups {
public:
    // The declaration in front of every part, ending in one line feed.
    static QString XmlVersion()
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    }
};

// The namespaces and relationship types of the package.
namespace ppSmlNamespaces {
inline const QString ContentTypes =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
inline const QString PackageRelationships =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
inline const QString CoreProperties =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
inline const QString ExtendedProperties =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
inline const QString DocPropsVTypes =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
inline const QString Relationships =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
inline const QString SpreadsheetML =
    QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
inline const QString MarkupCompatibility =
    QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");
inline const QString SpreadsheetDrawing =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing");
inline const QString DrawingML = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
inline const QString DublinCore = QStringLiteral("http://purl.org/dc/elements/1.1/");
inline const QString DcTerms = QStringLiteral("http://purl.org/dc/terms/");
inline const QString DcmiType = QStringLiteral("http://purl.org/dc/dcmitype/");
inline const QString XmlSchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// A relationship type of the office document: "styles", "worksheet" ...
inline QString RelationshipType(const QString& aName)
{
    return Relationships + u'/' + aName;
}
inline const QString CorePropertiesType = Relationships + QStringLiteral("/metadata/core-properties");
} // namespace ppSmlNamespaces
