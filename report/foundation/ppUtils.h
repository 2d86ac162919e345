#pragma once
// Common routines of the reporting library: name comparison and the naming
// of new components and user names, texts, conversions and comparisons, page
// lists, temporary files, system-variable texts, and the library's locale.

#include "platform/rtl/DateTime.h"
#include "report/foundation/ppTypes.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>
#include <memory>

class TComponent;
class TReader;
class TStringList;

// Equal ignoring the case of ASCII letters; every look-up of property, method
// and component names uses it.
bool ppSameText(const QString& a, const QString& b);

// The class name without its first character ("ppLabel" for TppLabel).
QString ppComponentNameBase(const TComponent* aComponent);
// The class name without its first three characters ("Label" for TppLabel);
// a leading "2" becomes "Two" ("TwoDBarCode" for Tpp2DBarCode).
QString ppUserNameBase(const TComponent* aComponent);
// The base followed by the lowest number that no other component of the
// owner of aComponent's class (or a descendant) carries after the base in its
// Name; the base alone without owner. The communicator compares the base
// ignoring case, other report code exactly.
QString ppGetUniqueName(const TComponent* aOwner, const QString& aBase, const TComponent* aComponent,
                        bool aIgnoreCase = false);
// When the component's Name begins with the base, aNumber receives the number
// that follows it (0 when the rest is no number); true when that is above 0.
bool ppGetNameNumber(const QString& aBase, const TComponent* aComponent, int32_t& aNumber,
                     bool aIgnoreCase = false);
// The lowest position k (from 1) whose entry, after sorting the list of
// numbers formatted "%8d", is not k; count + 1 when every entry matches.
int32_t ppFirstFreeNumber(TStringList& aList);

// ---------------------------------------------------------------------------
// The library's locale

struct TFormatSettings;

// The library's copy of the user's format settings (separators, currency,
// date and time formats), taken once, on first use; every locale-dependent
// routine of the reporting library formats and parses through it, so later
// changes of the process's settings never alter report output.
const TFormatSettings& ppFormatSettings();

// ---------------------------------------------------------------------------
// Texts

class TMemoryStream;
class TBitmap;
class TCanvas;
class TObject;
class IppDeviceResolution;
class Variant;
class QUuid;
struct TMethod;
struct TRect;

// The decimal text of the value padded with the character to the length, on
// the left or on the right; a longer text stays as it is.
QString ppIntToStrPadded(int32_t aValue, int32_t aLength, QChar aChar, bool aLeft);
// The text cut to the length or padded with blanks: on the right for left
// alignment, on the left for right alignment, centred with the odd blank
// after (full justification counts as left). The length counts characters
// as shown, a letter with its marks or an emoji with its selector one.
QString ppAlignToLength(const QString& aText, int32_t aLength, TppTextAlignment aAlignment);
// Where aCount characters as shown (each a letter with its marks, an emoji
// with its selector) from aFrom end in the text, at most its end; aFound,
// when given, receives how many there were.
qsizetype ppCharactersEnd(const QString& aText, qsizetype aFrom, qsizetype aCount, qsizetype* aFound = nullptr);
QString ppRemoveChar(QChar aChar, const QString& aText);
// Optionally lower-cases the text; then upper-cases its first character and
// every one after a blank, and, in the part after the last blank, every one
// after an underscore ("times new roman" gives "Times New Roman").
QString ppProperCase(const QString& aText, bool aLowerFirst);
// Clears the list and adds the pieces between commas as they stand; a
// trailing empty piece is not added.
void ppCommaTextToList(const QString& aText, TStringList& aList);
// Deletes the lines that are empty or a lone carriage return.
void ppRemoveEmptyLines(TStringList& aLines);
// The first "." of each line becomes the library's decimal separator.
void ppDotToDecimalSeparator(TStringList& aLines);
// Stored positions (whole or fractional thousandths of a millimetre) are
// written with a point on every machine, but a definition loaded here holds
// the library's decimal separator, and one saved where the separator was a
// comma holds that. The first of these separators in each line becomes ".".
void ppDecimalSeparatorToDot(TStringList& aLines);
// A stored position read with either separator and rounded to whole
// thousandths; false, leaving aValue, when the text is no number.
bool ppTryStrToThousandths(const QString& aText, int32_t& aValue);
// Clears the stream and writes the lines, each followed by CR LF, as UTF-16
// code units without terminator; nothing when either is missing.
void ppStringsToStream(const TStringList* aLines, TMemoryStream* aStream);
// The part of the name up to and including its last "\" or "/".
QString ppExtractFilePath(const QString& aFileName);
// A new GUID in registry form without braces ("3F2504E0-4F89-11D3-9A0C-0305E82C3301").
QString ppCreateGuidStr();
// A version text as a number: its leading digits and points (at most 19),
// the first point dropped and zeros appended to two places after it ("18.0"
// gives 18000, "4.21" 4210, "5" 50). EConvertError when it does not fit.
int32_t ppVersionToInt(const QString& aVersion);

// ---------------------------------------------------------------------------
// Conversions and comparisons

// The library's locale date (date-time) conversion, else the variant
// conversion of the text; EConvertError when neither reads it.
TDateTime ppStrToDate(const QString& aText);
TDateTime ppStrToDateTime(const QString& aText);
bool ppTryStrToDateTime(const QString& aText, TDateTime& aValue);
// ctCustom maps to vtDate.
TppVarType ppCalcTypeToVarType(TppCalcType aCalcType);
// The communicator event a variable's calculation waits for.
int32_t ppVarEventTypeToEventId(TppVarEventType aEventType);
TppDataType ppVarTypeToDataType(uint16_t aVarType);
bool ppVarIsString(const Variant& aValue);
// -1, 0 or 1; Null sorts first; values that cannot be ordered compare as 0.
int32_t ppCompareVariants(const Variant& aValue1, const Variant& aValue2);
// As four unsigned 32-bit values in order.
int32_t ppCompareGuidValues(const QUuid& aGuid1, const QUuid& aGuid2);
// Bytes 10 to 15, unsigned, in order.
int32_t ppCompareGuidNodeBytes(const QUuid& aGuid1, const QUuid& aGuid2);
// Windows-1252 texts: an empty one first; else (upper-cased unless case
// sensitive) by the first differing byte, unsigned, then the shorter first.
int32_t ppCompareBinaryStr(const QByteArray& aValue1, const QByteArray& aValue2, bool aCaseSensitive);
TppRect ppRect(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom);
// An integer property value from a component stream; a stored floating value
// is read and truncated (EReadError when that leaves the 32-bit range).
int32_t ppReadRoundedInteger(TReader* aReader);
// A length in tenths of a millimetre (printer paper sizes).
int32_t ppToTenthsOfMM(float aValue, TppUnitType aUnits, TppResolutionType aResolution = pprtHorizontal,
                       const IppDeviceResolution* aPrinter = nullptr);

// ---------------------------------------------------------------------------
// Published properties by name: nothing, 0 or empty when the object is
// missing or its class publishes no property of that name.

bool ppIsPublishedProp(const TObject* aObject, const QString& aPropName);
int64_t ppGetOrdProp(TObject* aObject, const QString& aPropName);
void ppSetOrdProp(TObject* aObject, const QString& aPropName, int64_t aValue);
QString ppGetStrProp(TObject* aObject, const QString& aPropName);
void ppSetMethodProp(TObject* aObject, const QString& aPropName, const TMethod& aMethod);
// The object with its published method of that name; unassigned when absent.
TMethod ppGetMethod(TObject* aObject, const QString& aMethodName);

// ---------------------------------------------------------------------------
// System and files

// The system's temporary folder, with a trailing "/".
QString ppGetTempPath();
// A new empty file in the folder named by the first three characters of the
// prefix, four hexadecimal digits and ".tmp"; its full name. EInOutError when
// none can be made.
QString ppGetTempFileName(const QString& aPath, const QString& aPrefix);
// Opens the file with the desktop's application for it (a program file is
// started with the parameters), in the folder; true when it was started.
bool ppShellExecute(const QString& aFile, const QString& aParameters, const QString& aDirectory);
// True: the program's single-byte code page is Windows-1252.
bool ppIsSupportedAnsiCodePage();
// A new bitmap decoded from the first resource registered under the name
// (see platform/graphics/Resources.h); none when there is no such resource
// or its bytes are no image.
std::unique_ptr<TBitmap> ppLoadBitmap(const QString& aName);
// True on the main thread, and on any thread while a library worker thread
// generates pages.
bool ppInMainThread();
// Whether the platform has the facilities of Windows XP (visual styles,
// layered windows ...) that callers test for; ours stands in for a newer
// system, so the answer is always yes.
bool ppIsWindowsXPOrLater();
void ppBeginThreadedGeneration();
// Never below 0.
void ppEndThreadedGeneration();

// ---------------------------------------------------------------------------
// Bitmaps on devices

// Stretched to the rectangle, the bitmap's transparent colour left out.
void ppDrawBitmap(TCanvas& aCanvas, const TRect& aRect, TBitmap& aBitmap, uint32_t aRop);
// Stretched to the rectangle through the raster operation.
void ppStretchDIB(TCanvas& aCanvas, const TRect& aRect, TBitmap& aBitmap, uint32_t aRop);
void ppDrawTransparentBitmap(TCanvas& aCanvas, const TRect& aRect, TBitmap& aBitmap);

// ---------------------------------------------------------------------------
// System variables and page lists

// The text of a system variable: dates and times in the library's locale,
// page texts with language strings 16 ("de") and 18 ("Página"); other kinds
// leave the text unchanged.
void ppGetVarTypeText(TppVarType aVarType, int32_t aPageNo, int32_t aPageCount, QString& aText,
                      bool aUsePrintDateTime, TDateTime aPrintDateTime);
void ppGetCalcTypeText(TppCalcType aCalcType, int32_t aPageNo, int32_t aPageCount, QString& aText,
                       bool aUsePrintDateTime, TDateTime aPrintDateTime);

// The highest page a page list names when the caller gives no page count.
constexpr int32_t ppMaxPageListPage = 100000;
// Parses a page list such as "1,3,5-12" into the pages it names, each once,
// ascending, formatted "%8d" (leading blanks removed when aTrim). A "-" after
// a number opens a range that the next number closes ("12-5" gives 5 and 12,
// "3-5-7" gives 3, 4, 5, 7); pages above aMaxPage are left out and ranges end
// there. Digits, blanks, "," ";" and "-" are all a list may hold: anything
// else, a page 0 or a number beyond 32 bits raises EConvertError.
void ppTextToPageList(const QString& aText, TStringList& aList, bool aTrim, int32_t aMaxPage = ppMaxPageListPage);
