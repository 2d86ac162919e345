/*
 * Gathers the helpers the report code shares: names for components, text and number parsing,
 * comparisons, published properties, files, bitmaps and page lists. Most stand alone, but some
 * work in pairs: ppGetUniqueName collects the numbers in use and ppFirstFreeNumber finds the gap,
 * and the date conversions try the locale first and the variant conversion second. Two things are
 * shared between calls: the format settings, copied once at their first use, and the count of
 * threaded generations, which ppInMainThread reads and which needs a matching end for each begin.
 */
#include "report/foundation/ppUtils.h"

#include "platform/core/Classes.h"
#include "platform/core/ComponentStream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Resources.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/Variant.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUnits.h"

#include <QFileInfo>
#include <QProcess>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>

bool ppSameText(const QString& a, const QString& b)
{
    return SameText(a, b);
}

// Drops the first letter of the class name: TButton gives Button.
QString ppComponentNameBase(const TComponent* aComponent)
{
    return aComponent->ClassName().mid(1);
}

// Drops the first three letters, so TppLabel gives Label. A base starting with 2 gets the word
// instead, so that it starts with a letter: Tpp2DBarCode gives TwoDBarCode.
QString ppUserNameBase(const TComponent* aComponent)
{
    QString base = aComponent->ClassName().mid(3);
    if (base.startsWith(u'2'))
        base.replace(0, 1, QStringLiteral("Two"));
    return base;
}

// With the base Label, Label12 gives 12. Label alone and LabelX set aNumber to 0 and return false;
// a name with another beginning returns false and leaves aNumber as it was.
bool ppGetNameNumber(const QString& aBase, const TComponent* aComponent, int32_t& aNumber, bool aIgnoreCase)
{
    const QString& name = aComponent->GetName();
    if (!name.startsWith(aBase, aIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive))
        return false;
    aNumber = StrToIntDef(name.mid(aBase.size()), 0);
    return aNumber > 0;
}

// Counts the siblings of the component's class or a class derived from it, leaving out the
// component itself, so that its present number is free to be given again. Without an owner the
// base comes back with no number. With an owner that has components, aComponent must not be null.
QString ppGetUniqueName(const TComponent* aOwner, const QString& aBase, const TComponent* aComponent,
                        bool aIgnoreCase)
{
    if (!aOwner)
        return aBase;
    TStringList numbers;
    for (int32_t i = 0; i < aOwner->GetComponentCount(); ++i) {
        const TComponent* sibling = aOwner->GetComponent(i);
        int32_t number = 0;
        if (sibling != aComponent && sibling->InheritsFrom(aComponent->ClassType()) &&
            ppGetNameNumber(aBase, sibling, number, aIgnoreCase))
            numbers.Add(QStringLiteral("%1").arg(number, 8));
    }
    return aBase + QString::number(ppFirstFreeNumber(numbers));
}

// Sorts the caller's list in place, then returns the first place whose entry is not its own
// number: 1, 2, 4 gives 3, and an empty list gives 1. The entries must be padded to one width and
// hold no number twice, since a repeated one shifts those after it and ends the search early.
int32_t ppFirstFreeNumber(TStringList& aList)
{
    // The fixed width makes the order of the characters the order of the numbers.
    aList.CustomSort([](const TStringList& list, int a, int b) { return CompareStr(list[a], list[b]); });
    for (int32_t k = 1; k <= aList.GetCount(); ++k) {
        int32_t entry = 0;
        // The padding is trimmed before parsing; an entry that is no number ends the search like a
        // gap.
        if (!TryStrToInt(aList[k - 1].trimmed(), entry) || entry != k)
            return k;
    }
    return aList.GetCount() + 1;
}

const TFormatSettings& ppFormatSettings()
{
    // A copy made at the first call, so later changes to the global settings do not reach the
    // library, and texts it wrote can be read back with the same separators.
    static const TFormatSettings settings = FormatSettings();
    return settings;
}

// ---------------------------------------------------------------------------
// Texts

QString ppIntToStrPadded(int32_t aValue, int32_t aLength, QChar aChar, bool aLeft)
{
    const QString digits = QString::number(aValue);
    // aLeft puts the padding on the left: 5 to length 3 with zeros gives 005. A number longer than
    // aLength is kept whole.
    return aLeft ? digits.rightJustified(aLength, aChar) : digits.leftJustified(aLength, aChar);
}

// Returns the index in code units after up to aCount visible characters. For an e, a combining
// accent and an x, one character from 0 ends at 2. When the text runs out first, aFound tells how
// many there were.
qsizetype ppCharactersEnd(const QString& aText, qsizetype aFrom, qsizetype aCount, qsizetype* aFound)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, aText);
    // A start outside the text is brought to its nearest end, so the finder gets a valid position.
    graphemes.setPosition(std::clamp<qsizetype>(aFrom, 0, aText.size()));
    qsizetype end = graphemes.position();
    qsizetype found = 0;
    // At the end of the text toNextBoundary gives -1, which is not beyond end and stops the loop.
    for (qsizetype next = 0; found < aCount && (next = graphemes.toNextBoundary()) > end; ++found)
        end = next;
    if (aFound)
        *aFound = found;
    return end;
}

QString ppAlignToLength(const QString& aText, int32_t aLength, TppTextAlignment aAlignment)
{
    // Characters as the reader sees them: one column, and one byte (or one
    // "?") in a single-byte file, so fixed-length fields stay in line; nor
    // is any of them ever cut apart.
    const qsizetype length = std::max(aLength, 0);
    qsizetype count = 0;
    const qsizetype end = ppCharactersEnd(aText, 0, length, &count);
    // Something is left after the allowed characters, so the text is too long and loses its end,
    // whatever the alignment.
    if (end < aText.size())
        return aText.left(end);
    const qsizetype blanks = length - count;
    switch (aAlignment) {
    case taRightJustified:
        return QString(blanks, u' ') + aText;
    case taCentered:
        // An odd blank goes to the right: "ab" centred in 5 gets one blank before it and two
        // after.
        return QString(blanks / 2, u' ') + aText + QString(blanks - blanks / 2, u' ');
    case taLeftJustified:
    case taFullJustified:
        break;
    }
    return aText + QString(blanks, u' ');
}

QString ppRemoveChar(QChar aChar, const QString& aText)
{
    QString result = aText;
    result.remove(aChar);
    return result;
}

// Raises the first letter and those after a space, then those after an underscore, but the latter
// only from the last space on: "first_name last_name" becomes "First_name Last_Name". Without
// aLowerFirst the other letters keep their case.
QString ppProperCase(const QString& aText, bool aLowerFirst)
{
    QString result = aLowerFirst ? AnsiLowerCase(aText) : aText;
    const auto raiseAfter = [&result](qsizetype aFrom, QChar aMark) {
        // The bound i + 1 keeps a mark at the very end from reaching past the text.
        for (qsizetype i = aFrom; i + 1 < result.size(); ++i)
            if (result[i] == aMark)
                result[i + 1] = result[i + 1].toUpper();
    };
    if (!result.isEmpty())
        result[0] = result[0].toUpper();
    raiseAfter(0, u' ');
    raiseAfter(std::max<qsizetype>(result.lastIndexOf(u' '), 0), u'_');
    return result;
}

void ppCommaTextToList(const QString& aText, TStringList& aList)
{
    aList.Clear();
    QStringList pieces = aText.split(u',');
    // One empty piece after a final comma is dropped, while those between commas stay: "a,,b,"
    // gives a, an empty line and b. An empty text splits into a single empty piece and so gives an
    // empty list.
    if (pieces.last().isEmpty())
        pieces.removeLast();
    for (const QString& piece : pieces)
        aList.Add(piece);
}

void ppRemoveEmptyLines(TStringList& aLines)
{
    // Runs backwards, so that deleting a line does not shift those still to be looked at.
    for (int32_t i = aLines.GetCount() - 1; i >= 0; --i)
        if (aLines[i].isEmpty() || aLines[i] == u"\r")
            aLines.Delete(i);
}

// Replaces the first point of a line and leaves later ones alone.
void ppDotToDecimalSeparator(TStringList& aLines)
{
    const QChar separator = ppFormatSettings().DecimalSeparator;
    for (int32_t i = 0; i < aLines.GetCount(); ++i) {
        QString line = aLines[i];
        const qsizetype dot = line.indexOf(u'.');
        if (dot >= 0) {
            line[dot] = separator;
            aLines.SetStrings(i, line);
        }
    }
}

namespace {

// The text with the first decimal separator a stored position may hold (a
// point, a comma or the library's own) made a point.
QString StoredPositionWithDot(QString aText)
{
    const QChar local = ppFormatSettings().DecimalSeparator;
    const auto separator = std::find_if(aText.begin(), aText.end(),
                                        [local](QChar c) { return c == u'.' || c == u',' || c == local; });
    if (separator != aText.end())
        *separator = u'.';
    return aText;
}

} // namespace

void ppDecimalSeparatorToDot(TStringList& aLines)
{
    for (int32_t i = 0; i < aLines.GetCount(); ++i) {
        const QString line = StoredPositionWithDot(aLines[i]);
        if (line != aLines[i])
            aLines.SetStrings(i, line);
    }
}

// Takes a point, a comma or the library's separator alike by turning it into a point and parsing
// with invariant settings: "12,5" reads as 12.5 and rounds to the even 12. On failure aValue is
// left untouched, which ppFromMMThousandthsList relies on.
bool ppTryStrToThousandths(const QString& aText, int32_t& aValue)
{
    Extended value = 0;
    if (!TryStrToFloat(StoredPositionWithDot(aText.trimmed()), value, TFormatSettings::Invariant()))
        return false;
    aValue = ppRoundToInt32(value);
    return true;
}

// Writes each line as UTF-16 code units followed by CR and LF, the last line too, with no byte
// order mark. If either pointer is null the stream keeps its old contents.
void ppStringsToStream(const TStringList* aLines, TMemoryStream* aStream)
{
    if (!aLines || !aStream)
        return;
    aStream->Clear();
    for (int32_t i = 0; i < aLines->GetCount(); ++i) {
        const QString line = (*aLines)[i] + QStringLiteral("\r\n");
        for (const QChar c : line)
            aStream->WriteUInt16(c.unicode());
    }
}

QString ppExtractFilePath(const QString& aFileName)
{
    // The separator is kept at the end of the path. Without one the search gives -1, the length
    // becomes 0 and the result is empty.
    return aFileName.left(std::max(aFileName.lastIndexOf(u'\\'), aFileName.lastIndexOf(u'/')) + 1);
}

QString ppCreateGuidStr()
{
    const QUuid guid = QUuid::createUuid();
    return guid.isNull() ? QString() : guid.toString(QUuid::WithoutBraces).toUpper();
}

// Reads the leading digits and points, at most 19 characters, and makes three decimals of the part
// after the point: "7.0" loses its point to give 70 and is filled up to 7000, and "16.03" gives
// 16030. Without a point the text is filled to two digits, so "7" gives 70, and a text with no
// leading digits gives 0.
int32_t ppVersionToInt(const QString& aVersion)
{
    QString digits;
    for (const QChar c : aVersion) {
        if ((!c.isDigit() && c != u'.') || digits.size() == 19)
            break;
        digits += c;
    }
    const qsizetype point = digits.indexOf(u'.') + 1;  // 1-based, 0 without a point
    if (point > 0)
        digits.remove(point - 1, 1);
    // With the point at 1-based place p there are p - 1 digits before it, so a length of p + 2
    // leaves three after it.
    while (digits.size() < point + 2)
        digits += u'0';
    return StrToInt(digits);
}

// ---------------------------------------------------------------------------
// Conversions and comparisons

namespace {

// The variant conversion of a text to a date-time, false when it has none.
bool VariantToDateTime(const QString& aText, TDateTime& aValue)
{
    try {
        aValue = Variant(aText).AsDateTime();
        return true;
    } catch (const EVariantError&) {
        return false;
    } catch (const EConvertError&) {
        return false;
    }
}

// The conversion passed in is what sets dates apart from date-times; the fallback to the variant
// and the error are common to both.
TDateTime StrToDateWith(const QString& aText, bool (*aLocaleConversion)(const QString&, TDateTime&,
                                                                           const TFormatSettings&))
{
    TDateTime value = 0;
    if (aLocaleConversion(aText, value, ppFormatSettings()) || VariantToDateTime(aText, value))
        return value;
    throw EConvertError(QStringLiteral("\"%1\" não é uma data válida.").arg(aText));
}

// The GUID's 16 bytes in the order the platform keeps them in memory.
std::array<uint8_t, 16> GuidBytes(const QUuid& aGuid)
{
    std::array<uint8_t, 16> bytes{};
    const auto put32 = [&bytes](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, aGuid.data1);
    put32(4, aGuid.data2 | (uint32_t(aGuid.data3) << 16));
    std::copy(std::begin(aGuid.data4), std::end(aGuid.data4), bytes.begin() + 8);
    return bytes;
}

template <typename T> int32_t Sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

TDateTime ppStrToDate(const QString& aText) { return StrToDateWith(aText, &TryStrToDate); }

TDateTime ppStrToDateTime(const QString& aText) { return StrToDateWith(aText, &TryStrToDateTime); }

bool ppTryStrToDateTime(const QString& aText, TDateTime& aValue)
{
    return TryStrToDateTime(aText, aValue, ppFormatSettings()) || VariantToDateTime(aText, aValue);
}

TppVarType ppCalcTypeToVarType(TppCalcType aCalcType)
{
    switch (aCalcType) {
    case ctDate: return vtDate;
    case ctDateTime: return vtDateTime;
    case ctPrintDateTime: return vtPrintDateTime;
    case ctPageCount: return vtPageCount;
    case ctPageSet: return vtPageSet;
    case ctPageSetDesc: return vtPageSetDesc;
    case ctPageNo: return vtPageNo;
    case ctPageNoDesc: return vtPageNoDesc;
    case ctTime: return vtTime;
    // A custom type has no counterpart and falls through to the date.
    case ctCustom: break;
    }
    return vtDate;
}

int32_t ppVarEventTypeToEventId(TppVarEventType aEventType)
{
    switch (aEventType) {
    case veTraversal: return 35;
    case veDataPipelineTraversal: return 39;
    case vePageStart: return 21;
    case vePageEnd: return 17;
    case veColumnStart: return 19;
    case veColumnEnd: return 15;
    case veReportStart: return 13;
    case veReportEnd: return 14;
    case veGroupStart: return 28;
    case veGroupEnd: return 27;
    case veGroupBeforeHeader: return 29;
    case veGroupBeforeFooter: return 30;
    }
    return 0;
}

TppDataType ppVarTypeToDataType(uint16_t aVarType)
{
    switch (aVarType) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord: return dtInteger;
    case varSingle: return dtSingle;
    case varDouble: return dtDouble;
    case varCurrency: return dtCurrency;
    case varDate: return dtDateTime;
    case varString: return dtString;
    case varBoolean: return dtBoolean;
    case varInt64: return dtLargeInt;
    default: return dtNotKnown;
    }
}

bool ppVarIsString(const Variant& aValue) { return VarType(aValue) == varString; }

// Null sorts before any value, and two nulls are equal. Values that have no order or cannot be
// converted to each other also give 0, so a 0 does not prove that they are equal.
int32_t ppCompareVariants(const Variant& aValue1, const Variant& aValue2)
{
    const bool null1 = VarIsNull(aValue1);
    const bool null2 = VarIsNull(aValue2);
    if (null1 || null2)
        return null1 && null2 ? 0 : (null1 ? -1 : 1);
    try {
        const std::partial_ordering order = aValue1 <=> aValue2;
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    } catch (const EVariantError&) {
        return 0;
    } catch (const EConvertError&) {
        return 0;
    }
}

// Orders GUIDs as four 32-bit numbers read lowest byte first from the memory layout, not as their
// text reads. In the second number data3 therefore outweighs data2, and bytes 8 to 11 of 01 00 00
// 02 count as 0x02000001.
int32_t ppCompareGuidValues(const QUuid& aGuid1, const QUuid& aGuid2)
{
    const std::array<uint8_t, 16> a = GuidBytes(aGuid1);
    const std::array<uint8_t, 16> b = GuidBytes(aGuid2);
    for (int part = 0; part < 4; ++part) {
        uint32_t va = 0;
        uint32_t vb = 0;
        for (int i = 3; i >= 0; --i) {
            va = (va << 8) | a[part * 4 + i];
            vb = (vb << 8) | b[part * 4 + i];
        }
        if (va != vb)
            return Sign(va, vb);
    }
    return 0;
}

// Looks at the last six bytes alone, so GUIDs that differ only before them compare as equal.
int32_t ppCompareGuidNodeBytes(const QUuid& aGuid1, const QUuid& aGuid2)
{
    const std::array<uint8_t, 16> a = GuidBytes(aGuid1);
    const std::array<uint8_t, 16> b = GuidBytes(aGuid2);
    for (int i = 10; i < 16; ++i)
        if (a[i] != b[i])
            return Sign(a[i], b[i]);
    return 0;
}

int32_t ppCompareBinaryStr(const QByteArray& aValue1, const QByteArray& aValue2, bool aCaseSensitive)
{
    // An empty value sorts before any other and needs no preparing.
    if (aValue1.isEmpty() || aValue2.isEmpty())
        return aValue1.isEmpty() && aValue2.isEmpty() ? 0 : (aValue1.isEmpty() ? -1 : 1);
    // Raises the case by way of Unicode and back to the code page. When the encoding fails, the
    // whole value is compared as it came.
    const auto prepared = [aCaseSensitive](const QByteArray& value) {
        if (aCaseSensitive)
            return value;
        QByteArray upper;
        // Letters whose capital lies outside the code page stay as they are.
        return TryEncodeWin1252(AnsiUpperCase(DecodeWin1252(value)), upper) ? upper : value;
    };
    const QByteArray a = prepared(aValue1);
    const QByteArray b = prepared(aValue2);
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        if (a[i] != b[i])
            return Sign(static_cast<uint8_t>(a[i]), static_cast<uint8_t>(b[i]));
    // With the common part equal the shorter value comes first: "ab" before "abc".
    return Sign(a.size(), b.size());
}

TppRect ppRect(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom)
{
    return TppRect{aLeft, aTop, aRight, aBottom};
}

// Accepts an integer property that was stored as a floating-point number. The fraction is cut off
// and not rounded: 12.9 gives 12.
int32_t ppReadRoundedInteger(TReader* aReader)
{
    switch (aReader->NextValue()) {
    case vaExtended:
    case vaDouble:
    case vaSingle:
    case vaCurrency:
    case vaDate: {
        const long double value = std::trunc(aReader->ReadFloat());
        // Written as a negated range test so that NaN, which fails each comparison, is refused as
        // well.
        if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
            throw EReadError(QStringLiteral("ppReadRoundedInteger: valor fora do intervalo"));
        return static_cast<int32_t>(value);
    }
    default:
        return aReader->ReadInteger();
    }
}

// The way to tenths depends on the unit: inches snap to whole screen pixels first, millimetres and
// thousandths round to the nearest, and pixels are cut off. A unit outside the list gives 0.
int32_t ppToTenthsOfMM(float aValue, TppUnitType aUnits, TppResolutionType aResolution,
                       const IppDeviceResolution* aPrinter)
{
    switch (aUnits) {
    case utInches: {
        // One inch at 96 pixels per inch is 96 pixels, back to 25400 thousandths, and so 254
        // tenths.
        const int32_t pixels = ppToScreenPixels(aValue, utInches, aResolution, aPrinter);
        const float thousandths = ppFromScreenPixels(static_cast<float>(pixels), utMMThousandths, aResolution, aPrinter);
        return static_cast<int32_t>(std::trunc(thousandths / 100));
    }
    case utMillimeters:
        // The limits keep the value within 32 bits before the cast; 2.54 mm gives 25.
        return static_cast<int32_t>(std::clamp<double>(std::rint(static_cast<double>(aValue) * 10), -2e9, 2e9));
    case utMMThousandths:
        return static_cast<int32_t>(std::clamp<double>(std::rint(static_cast<double>(aValue) / 100), -2e9, 2e9));
    case utScreenPixels:
    case utPrinterPixels:
        // Integer division drops the remainder toward zero: 1299 thousandths give 12.
        return ppToMMThousandths(aValue, aUnits, aResolution, aPrinter) / 100;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Published properties by name

bool ppIsPublishedProp(const TObject* aObject, const QString& aPropName)
{
    // The null test comes first, so the property helpers below can take a null object.
    return aObject && IsPublishedProp(aObject, aPropName);
}

// A null object or an unpublished property reads as 0; the string getter answers with an empty
// text and the setters do nothing.
int64_t ppGetOrdProp(TObject* aObject, const QString& aPropName)
{
    return ppIsPublishedProp(aObject, aPropName) ? GetOrdProp(aObject, aPropName) : 0;
}

void ppSetOrdProp(TObject* aObject, const QString& aPropName, int64_t aValue)
{
    if (ppIsPublishedProp(aObject, aPropName))
        SetOrdProp(aObject, aPropName, aValue);
}

QString ppGetStrProp(TObject* aObject, const QString& aPropName)
{
    return ppIsPublishedProp(aObject, aPropName) ? GetStrProp(aObject, aPropName) : QString();
}

void ppSetMethodProp(TObject* aObject, const QString& aPropName, const TMethod& aMethod)
{
    if (ppIsPublishedProp(aObject, aPropName))
        SetMethodProp(aObject, aPropName, aMethod);
}

// Binds the object to its method found by name. A null object or an unknown name gives an empty
// TMethod.
TMethod ppGetMethod(TObject* aObject, const QString& aMethodName)
{
    const TMethodInfo* code = aObject ? aObject->MethodAddress(aMethodName) : nullptr;
    return code ? TMethod{aObject, code} : TMethod{};
}

// ---------------------------------------------------------------------------
// System and files

namespace {

std::atomic<int32_t> GThreadedGenerations{0};

} // namespace

QString ppGetTempPath() { return GetTempPath(); }

QString ppGetTempFileName(const QString& aPath, const QString& aPrefix) { return GetTempFileName(aPath, aPrefix); }

// An executable file is started with the parameters split as on a command line. Anything else goes
// to xdg-open, which picks the program, and the parameters are then not used. Both run detached,
// so true means started and not finished.
bool ppShellExecute(const QString& aFile, const QString& aParameters, const QString& aDirectory)
{
    const QFileInfo file(NativePath(aFile));
    if (file.isFile() && file.isExecutable())
        return QProcess::startDetached(file.absoluteFilePath(), QProcess::splitCommand(aParameters),
                                       NativePath(aDirectory));
    return QProcess::startDetached(QStringLiteral("xdg-open"), {NativePath(aFile)}, NativePath(aDirectory));
}

bool ppIsSupportedAnsiCodePage() { return true; }

// Null stands both for a missing resource and for one that cannot be read as a bitmap, so callers
// have one case to test.
std::unique_ptr<TBitmap> ppLoadBitmap(const QString& aName)
{
    const std::optional<QByteArray> bytes = FindResource(aName);
    if (!bytes)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    try {
        TBytesStream stream(*bytes);
        bitmap->LoadFromStream(stream);
    } catch (const Exception&) {
        return nullptr;
    }
    return bitmap;
}

bool ppIsWindowsXPOrLater() { return true; }

// While a threaded generation is counted, every thread passes as the main one, not just the
// generating thread.
bool ppInMainThread() { return TThread::IsMainThread() || GThreadedGenerations > 0; }

void ppBeginThreadedGeneration() { ++GThreadedGenerations; }

void ppEndThreadedGeneration()
{
    // Takes one off without going below zero, so an end with no begin changes nothing. A failed
    // exchange loads the present count into count, and the loop tests it again before retrying; a
    // plain decrement after a test could let two threads pass zero.
    int32_t count = GThreadedGenerations;
    while (count > 0 && !GThreadedGenerations.compare_exchange_weak(count, count - 1)) {
    }
}

// ---------------------------------------------------------------------------
// Bitmaps on devices

void ppDrawBitmap(TCanvas& aCanvas, const TRect& aRect, TBitmap& aBitmap, uint32_t aRop)
{
    // Every canvas of this platform stretches bitmaps itself.
    (void)aRop;
    // Pixels in the bitmap's transparent colour are therefore left out here too.
    ppDrawTransparentBitmap(aCanvas, aRect, aBitmap);
}

void ppStretchDIB(TCanvas& aCanvas, const TRect& aRect, TBitmap& aBitmap, uint32_t aRop)
{
    // A monochrome bitmap is stretched in the canvas's own mode.
    const int32_t mode = aCanvas.GetStretchBltMode();
    if (aBitmap.GetDib().BitCount() > 1)
        aCanvas.SetStretchBltMode(COLORONCOLOR);
    aCanvas.StretchBlt(aRect, aBitmap.GetDib(), {0, 0, aBitmap.GetWidth(), aBitmap.GetHeight()}, aRop);
    // The canvas belongs to the caller, so its own mode is put back.
    aCanvas.SetStretchBltMode(mode);
}

void ppDrawTransparentBitmap(TCanvas& aCanvas, const TRect& aRect, TBitmap& aBitmap)
{
    aCanvas.TransparentBlt(aRect, aBitmap.GetDib(), {0, 0, aBitmap.GetWidth(), aBitmap.GetHeight()},
                           aBitmap.GetTransparentColor());
}

// ---------------------------------------------------------------------------
// System variables and page lists

void ppGetVarTypeText(TppVarType aVarType, int32_t aPageNo, int32_t aPageCount, QString& aText,
                      bool aUsePrintDateTime, TDateTime aPrintDateTime)
{
    const TFormatSettings& settings = ppFormatSettings();
    const QString pageSet = QStringLiteral("%1 %2 %3").arg(aPageNo).arg(ppLoadStr(16)).arg(aPageCount);
    switch (aVarType) {
    case vtDate: aText = DateToStr(Date(), settings); break;
    case vtDateTime: aText = DateTimeToStr(Now(), settings); break;
    // The caller's print time is used only when aUsePrintDateTime is set; otherwise the present
    // moment stands in.
    case vtPrintDateTime: aText = DateTimeToStr(aUsePrintDateTime ? aPrintDateTime : Now(), settings); break;
    case vtPageCount: aText = QString::number(aPageCount); break;
    case vtPageSet: aText = pageSet; break;
    case vtPageSetDesc: aText = ppLoadStr(18) + u' ' + pageSet; break;
    case vtPageNo: aText = QString::number(aPageNo); break;
    case vtPageNoDesc: aText = ppLoadStr(18) + u' ' + QString::number(aPageNo); break;
    case vtTime: aText = TimeToStr(Time(), settings); break;
    // These types have no text here and leave aText as the caller passed it.
    case vtDocumentName:
    case vtCopyNo:
    case vtCopyNoDesc:
    case vtSearchDesc: break;
    }
}

void ppGetCalcTypeText(TppCalcType aCalcType, int32_t aPageNo, int32_t aPageCount, QString& aText,
                       bool aUsePrintDateTime, TDateTime aPrintDateTime)
{
    ppGetVarTypeText(ppCalcTypeToVarType(aCalcType), aPageNo, aPageCount, aText, aUsePrintDateTime, aPrintDateTime);
}

namespace {

[[noreturn]] void PageListError(const QString& aText)
{
    throw EConvertError(QStringLiteral("A lista de páginas \"%1\" não é válida. %2").arg(aText, ppLoadStr(11)));
}

} // namespace

// Reads lists such as "1-3,5" into ascending pages without repeats. The 1 is entered and the "-"
// opens a range at 2; the 3 is entered and fills in 2. A range left open adds nothing, so "3-" is
// page 3. The list is emptied first and filled last, so an error leaves it empty.
void ppTextToPageList(const QString& aText, TStringList& aList, bool aTrim, int32_t aMaxPage)
{
    aList.Clear();
    std::set<int32_t> pages;
    // 64 bits: the page after the largest 32-bit page is a range start too.
    int64_t number = -1;  // the number being read, -1 between numbers
    int64_t rangeStart = 0;  // 0: no range open
    int64_t nextStart = 0;  // where a range opened now would start
    // Closes the number just read; between numbers it does nothing, so separators may follow one
    // another.
    const auto endNumber = [&]() {
        if (number < 0)
            return;
        if (number == 0)
            PageListError(aText);
        const int64_t page = number;
        if (page <= aMaxPage)
            pages.insert(static_cast<int32_t>(page));
        if (rangeStart > 0) {
            // Cut at aMaxPage, so "8-20" with a maximum of 10 gives 8, 9 and 10 and a huge end
            // costs no time. A falling range such as "5-3" fills in nothing and gives 3 and 5.
            for (int64_t p = rangeStart; p < std::min<int64_t>(page, int64_t(aMaxPage) + 1); ++p)
                pages.insert(static_cast<int32_t>(p));
            rangeStart = 0;
            nextStart = 0;  // a "-" right after a range's end opens no range
        } else {
            nextStart = page + 1;
        }
        number = -1;
    };
    for (const QChar c : aText) {
        // isDigit also accepts the digits of other scripts, for which subtracting '0' would give a
        // wrong value.
        if (c.isDigit() && c.unicode() < 128) {
            number = std::max<int64_t>(number, 0) * 10 + (c.unicode() - u'0');
            // Tested after each digit, so the 64-bit number cannot overflow however long the run
            // of digits is.
            if (number > std::numeric_limits<int32_t>::max())
                throw EConvertError(QStringLiteral("A página \"%1...\" da lista \"%2\" é grande demais.")
                                        .arg(number)
                                        .arg(aText));
            continue;
        }
        if (c != u'-' && c != u',' && c != u';' && c != u' ' && c != u'\t')
            PageListError(aText);
        // Must be read before endNumber resets the number. A "-" opens a range only directly after
        // a number: "1- 3" is a range, "1 - 3" is the two pages 1 and 3.
        const bool followsNumber = number >= 0;
        endNumber();
        if (c == u'-' && followsNumber && nextStart > 0)
            rangeStart = nextStart;
    }
    // The last number has no separator behind it to close it.
    endNumber();
    for (const int32_t page : pages) {
        // Padded to eight places unless aTrim is set, so that the entries sort as text in page
        // order.
        const QString entry = QStringLiteral("%1").arg(page, 8);
        aList.Add(aTrim ? entry.trimmed() : entry);
    }
}
