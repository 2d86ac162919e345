/*
 * Gives report code its common types and constants; the little behaviour declared here is the
 * point converter and a thin layer over the platform's enumeration registry. Sets use an
 * enumeration's ordinal as the bit number, so moving a value changes the meaning of stored sets as
 * well as stored bytes. The two save records must stay free of members that own memory, since they
 * are copied as raw bytes. Communicator event ids and design messages are separate number spaces:
 * the first must fit the 0..255 set TppEvents, the second start above 1000 and cannot be held in
 * it.
 */
#pragma once
// The reporting library's shared vocabulary: the enumerations and sets that
// report objects publish, the small records that travel between units, the
// signatures of the event handlers, the communicator's event ids and the
// exception family. Enumeration values are stored by name in report templates
// and by ordinal in the page cache, so names, orders and widths never change.

#include "platform/core/TypInfo.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

// Forward declarations are enough because the handler signatures below use these classes through
// pointers. A source that calls their methods must include the class's own header.
class TObject;
class TStream;
class TStringList;

// ---------------------------------------------------------------------------
// Exceptions

VELMIRA_EXCEPTION(EFolioforgeError, Exception);
// This and the following exceptions derive directly from EFolioforgeError, so one handler for that
// base catches them together. When a specific handler is wanted too, it must stand before the
// handler for the base.
VELMIRA_EXCEPTION(EPrintError, EFolioforgeError);
VELMIRA_EXCEPTION(EDataError, EFolioforgeError);
VELMIRA_EXCEPTION(EInvalidPropertyError, EFolioforgeError);
// The template errors are siblings, not a chain: a handler for ETemplateLoadError does not catch
// EInvalidTemplateError. Code that wants both names both, or catches EFolioforgeError.
VELMIRA_EXCEPTION(ETemplateLoadError, EFolioforgeError);
VELMIRA_EXCEPTION(ETemplateSaveError, EFolioforgeError);
VELMIRA_EXCEPTION(EInvalidTemplateError, EFolioforgeError);
VELMIRA_EXCEPTION(EOutlineError, EFolioforgeError);
VELMIRA_EXCEPTION(EBackgroundPrintError, EFolioforgeError);
VELMIRA_EXCEPTION(EParameterError, EFolioforgeError);
VELMIRA_EXCEPTION(EEmailError, EFolioforgeError);
// The base of the preview's text-search errors.
VELMIRA_EXCEPTION(ESearchError, EFolioforgeError);

// ---------------------------------------------------------------------------
// Enumerations (every one stored in one byte)

VELMIRA_ENUM(TppCollationType, uint8_t, ctANSI, ctASCII, ctBinary, ctVariant)
VELMIRA_ENUM(TppAlignHorizontalType, uint8_t, ahLeft, ahCenter, ahRight)
VELMIRA_ENUM(TppAlignVerticalType, uint8_t, avTop, avCenter, avBottom)
VELMIRA_ENUM(TppDirectionType, uint8_t, dtUp, dtDown, dtLeft, dtRight)
VELMIRA_ENUM(TppAnchorType, uint8_t, atLeft, atTop, atRight, atBottom)
VELMIRA_ENUM(TppBandType, uint8_t, btHeader, btTitle, btColumnHeader, btGroupHeader, btDetail, btGroupFooter,
             btColumnFooter, btSummary, btFooter, btPageSummary, btPageStyle, btNotKnown)
VELMIRA_ENUM(TppBorderPositionType, uint8_t, bpLeft, bpTop, bpRight, bpBottom)
VELMIRA_ENUM(TppBarCodeType, uint8_t, bcUPC_A, bcUPC_E, bcEAN_13, bcEAN_8, bcInt2of5, bcCode128, bcCode39,
             bcIntelligentMail, bcPostnet, bcFIM, bcCodabar, bcMSI)
VELMIRA_ENUM(TppBarCodeOrientation, uint8_t, orLeftToRight, orRightToLeft, orTopToBottom, orBottomToTop)
VELMIRA_ENUM(Tpp2DBarCodeType, uint8_t, bcPDF417, bcMaxicode, bcQRCode, bcDataMatrix)
VELMIRA_ENUM(TppBreakType, uint8_t, btDataField, btCustomField)
VELMIRA_ENUM(TppCacheType, uint8_t, ppctMemory, ppctFile)
VELMIRA_ENUM(TppCalcType, uint8_t, ctDate, ctDateTime, ctPrintDateTime, ctPageCount, ctPageSet, ctPageSetDesc,
             ctPageNo, ctPageNoDesc, ctTime, ctCustom)
VELMIRA_ENUM(TppGuidCollationType, uint8_t, gcMSSQLServer, gcMSAccess, gcGuid, gcString)
VELMIRA_ENUM(TppNullCollationType, uint8_t, ncNullsFirst, ncNullsLast)
VELMIRA_ENUM(TppDatabaseType, uint8_t, dtAdvantage, dtInterBase, dtMSAccess, dtMSSQLServer, dtSybaseASE,
             dtSybaseASA, dtOracle, dtParadox, dtElevateDB, dtDBISAM, dtFlashFiler, dtMySQL, dtSQLite,
             dtApollo, dtPostgreSQL, dtNexusDB, dtFirebird, dtInformix, dtOther)
VELMIRA_ENUM(TppDataPipelineStateType, uint8_t, ppdaFirstRecord, ppdaLastRecord, ppdaNoRecords)
VELMIRA_ENUM(TppDataType, uint8_t, dtBoolean, dtDate, dtTime, dtDateTime, dtInteger, dtSingle, dtDouble,
             dtExtended, dtCurrency, dtChar, dtString, dtLargeInt, dtVariant, dtLongint, dtBLOB, dtMemo,
             dtGraphic, dtNotKnown, dtGUID)
VELMIRA_ENUM(TppDataEditType, uint8_t, ppemAll, ppemPreview, ppemTables, ppemFields, ppemCalcs, ppemSearch,
             ppemGroup, ppemGroupSearch, ppemSort, ppemLink, ppemText)
VELMIRA_ENUM(TppDBCalcType, uint8_t, dcCount, dcSum, dcMinimum, dcMaximum, dcAverage)
VELMIRA_ENUM(TppDesignStateType, uint8_t, pppcDesigning, pppcDesignPreviewing, pppcDesignPrinting,
             pppcDisplayData, pppcCopying, pppcPasting, pppcLoading, pppcTemplateLoading, pppcTemplateSaving,
             pppcUpdating, pppcCreating, pppcEmpty)
VELMIRA_ENUM(TppDeviceType, uint8_t, dvPrinter, dvScreen, dvFile, dvArchive)
VELMIRA_ENUM(TppDialogType, uint8_t, ppdtOpen, ppdtSave)
VELMIRA_ENUM(TppDuplexType, uint8_t, dpNone, dpVertical, dpHorizontal, dpDefault)
VELMIRA_ENUM(TppEngineStateType, uint8_t, esInitialized, esFirstPass, esSecondPass, esNoData, esPrintingTitle,
             esPrintingSummary, esStartSection, esGenerateSection, esEndSection)
VELMIRA_ENUM(TppFileType, uint8_t, ftComma, ftTab, ftSemicolon, ftSpace, ftFixedLength, ftCustDelimiter,
             ftCustom)
VELMIRA_ENUM(TppFormatType, uint8_t, ftBinary, ftASCII)
VELMIRA_ENUM(TppGradientStyle, uint8_t, gsNone, gsHorizontal, gsVertical)
VELMIRA_ENUM(TppLanguageType, uint8_t, lgDefault, lgDanish, lgDutch, lgEnglish, lgFrench, lgGerman, lgItalian,
             lgPortugueseBrazil, lgPortuguese, lgSpanish, lgSpanishMexico, lgSwedish, lgNorwegian, lgCustom)
VELMIRA_ENUM(TppLinePositionType, uint8_t, lpTop, lpBottom, lpLeft, lpRight, lpDiagLeft, lpDiagRight)
VELMIRA_ENUM(TppLineStyleType, uint8_t, lsSingle, lsDouble)
VELMIRA_ENUM(TppLocateOption, uint8_t, pploCaseInsensitive, pploPartialKey)
VELMIRA_ENUM(TppNoDataBehaviorType, uint8_t, ndMessageDialog, ndMessageOnPage, ndBlankPage, ndBlankReport)
VELMIRA_ENUM(TppOperationType, uint8_t, ppopRemove, ppopActiveChange, ppopDataChange, ppopUserNameChange,
             ppopNew, ppopLanguageChange, ppopProgramChange, ppopSetValue)
VELMIRA_ENUM(TppOutlineNodeType, uint8_t, ntRoot, ntReport, ntSubReport, ntGroup, ntPage, ntNoOutline,
             ntOther)
VELMIRA_ENUM(TppPageSettingType, uint8_t, psAll, psPageList, psSinglePage, psFirstPage, psLastPage,
             psPageRange, psNone, psIncremental)
VELMIRA_ENUM(TppPageRangeType, uint8_t, prAll, prOddPages, prEvenPages)
VELMIRA_ENUM(TppPassSettingType, uint8_t, psOnePass, psTwoPass)
VELMIRA_ENUM(TppPDFEmbedFontOption, uint8_t, efAllFonts, efFontList, efUseSubset)
VELMIRA_ENUM(TppPDFFontType, uint8_t, pfType0, pfType1, pfTrueType, pfCID)
VELMIRA_ENUM(TppKeyLengthType, uint8_t, kl40Bit, kl128Bit)
VELMIRA_ENUM(TppEncryptionType, uint8_t, etRC4, etAES)
VELMIRA_ENUM(TppFontEncoding, uint8_t, feAnsi, feUnicode)
VELMIRA_ENUM(TppPrintBehaviorType, uint8_t, pbChild, pbSection, pbFixed)
VELMIRA_ENUM(TppPrintConditionType, uint8_t, pppcStartOfReport, pppcEndOfReport, pppcStartOfPage,
             pppcEndOfPage, pppcStartOfColumn, pppcEndOfColumn, pppcStartOfGroup, pppcEndOfGroup,
             pppcOnTraversal)
VELMIRA_ENUM(TppPrintHeightType, uint8_t, phStatic, phDynamic)
VELMIRA_ENUM(TppPrintTimesType, uint8_t, ptZero, ptOne, ptRepeat, ptCount)
VELMIRA_ENUM(TppPropEditType, uint8_t, etAutoEdit, etEdit, etFieldList, etDataPipelineList, etValueList)
VELMIRA_ENUM(TppRangeBeginType, uint8_t, rbFirstRecord, rbLastRecord, rbCurrentRecord)
VELMIRA_ENUM(TppRangeEndType, uint8_t, reFirstRecord, reLastRecord, reCurrentRecord, reCount)
VELMIRA_ENUM(TppResolutionType, uint8_t, pprtHorizontal, pprtVertical)
VELMIRA_ENUM(TppSaveToType, uint8_t, stDatabase, stFile)
VELMIRA_ENUM(TppSearchOperatorType, uint8_t, soEqual, soNotEqual, soLessThan, soLessThanOrEqualTo,
             soGreaterThan, soGreaterThanOrEqualTo, soLike, soNotLike, soBetween, soNotBetween, soInList,
             soNotInList, soBlank, soNotBlank)
VELMIRA_ENUM(TppLogicalOperatorType, uint8_t, loAnd, loOr, loNot)
VELMIRA_ENUM(TppSortOrderType, uint8_t, soAscending, soDescending, soNone)
VELMIRA_ENUM(TppUnitType, uint8_t, utScreenPixels, utInches, utMillimeters, utPrinterPixels, utMMThousandths)
VELMIRA_ENUM(TppVarEventType, uint8_t, veTraversal, veDataPipelineTraversal, vePageStart, vePageEnd,
             veColumnStart, veColumnEnd, veReportStart, veReportEnd, veGroupStart, veGroupEnd,
             veGroupBeforeHeader, veGroupBeforeFooter)
VELMIRA_ENUM(TppVarType, uint8_t, vtDate, vtDateTime, vtDocumentName, vtPrintDateTime, vtPageCount, vtPageSet,
             vtPageSetDesc, vtPageNo, vtPageNoDesc, vtTime, vtCopyNo, vtCopyNoDesc, vtSearchDesc)
VELMIRA_ENUM(TppNextActionType, uint8_t, ppnaNone, ppnaDesign, ppnaPreview)
VELMIRA_ENUM(TppTextAlignment, uint8_t, taLeftJustified, taRightJustified, taCentered, taFullJustified)
VELMIRA_ENUM(TppZoomSettingType, uint8_t, zsWholePage, zsPageWidth, zs100Percent, zsPercentage)
VELMIRA_ENUM(TppPreviewActionType, uint8_t, paPrint, paEmail, paAutoSearch, paTextSearch, paWholePage,
             paPageWidth, pa100Percent, paFirst, paPrior, paNext, paLast, paCancel, paClose, paGoToPage,
             paSingle, paTwoUp, paContinuous, paContinuousTwoUp)
VELMIRA_ENUM(TppVerticalScrollEventType, uint8_t, vsLineUp, vsLineDown, vsPageUp, vsPageDown, vsThumbPos,
             vsThumbTrack, vsTop, vsBottom, vsEndScroll)
VELMIRA_ENUM(TppHorizontalScrollEventType, uint8_t, hsLineLeft, hsLineRight, hsPageLeft, hsPageRight,
             hsThumbPos, hsThumbTrack, hsLeft, hsRight, hsEndScroll)
VELMIRA_ENUM(TppTextSearchStateType, uint8_t, seSearchingPage, seCancelled, seActiveSearch)
VELMIRA_ENUM(TppDeviceStateType, uint8_t, dsBeforeStartJob, dsAfterStartJob, dsBeforeEndJob, dsAfterEndJob,
             dsBeforeStartPage, dsAfterStartPage, dsBeforeEndPage, dsAfterEndPage, dsBeforeDrawCommand,
             dsAfterDrawCommand)
VELMIRA_ENUM(TppExportComponentType, uint8_t, ecText, ecLine, ecShape, ecImage, ecRichText, ecBarCode,
             ecTable, ecOther)
VELMIRA_ENUM(TppPageDisplayType, uint8_t, pdSingle, pdTwoUp, pdContinuous, pdContinuousTwoUp)
VELMIRA_ENUM(TppBarCodeCharEncodingType, uint8_t, bceANSI, bceUTF8)
VELMIRA_ENUM(Tpp2DBarCodeUnitType, uint8_t, buScreenPixels, buReportUnits)
VELMIRA_ENUM(TppPDFFormFieldType, uint8_t, fftNone, fftCheck, fftX, fftCheckInBox, fftXInBox, fftText,
             fftSignature)
VELMIRA_ENUM(TppViewerMouseMode, uint8_t, vmmScroll, vmmZoom)

// ---------------------------------------------------------------------------
// Sets (bit n stands for ordinal n)

using TppAnchors = TSet<TppAnchorType>;
using TppBandTypes = TSet<TppBandType>;
using TppBorderPositions = TSet<TppBorderPositionType>;
using TppDataPipelineStates = TSet<TppDataPipelineStateType>;
using TppDataEditTypes = TSet<TppDataEditType>;
using TppDesignStates = TSet<TppDesignStateType>;
using TppEngineStates = TSet<TppEngineStateType>;
// The communicator event ids a listener wants: 0..255, bit n = id n.
using TppEvents = TSet<uint8_t>;
using TppLocateOptions = TSet<TppLocateOption>;
using TppNoDataBehaviors = TSet<TppNoDataBehaviorType>;
using TppPDFEmbedFontOptions = TSet<TppPDFEmbedFontOption>;
using TppPrintConditions = TSet<TppPrintConditionType>;
using TppLogicalOperatorTypes = TSet<TppLogicalOperatorType>;
using TppExportComponents = TSet<TppExportComponentType>;

// ---------------------------------------------------------------------------
// Records

// As a rule in thousandths of a millimetre.
struct TppRect {
    // The four values are edges, so a width is Right - Left. In thousandths of a millimetre 10 mm
    // is 10000, and int32_t reaches a little over two kilometres, but products such as an area
    // overflow quickly: 100 mm by 100 mm is already 10,000,000,000 and needs 64 bits.
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    // Compares the four edges exactly; rectangles of the same size at different places are
    // unequal.
    friend bool operator==(const TppRect&, const TppRect&) = default;
};

// The same area as a TppRect, held as a corner and an extent: edges 10, 20, 110, 70 become 10, 20,
// 100, 50. Both records are four int32_t in a row, so a braced list of numbers compiles for
// either, and passing edges where extents are meant gives no compile error.
struct TppSizeRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    friend bool operator==(const TppSizeRect&, const TppSizeRect&) = default;
};

// Edges as in TppRect but in floating point, so fractions survive scaling until the caller rounds.
// No unit is fixed by the type.
struct TppDoubleRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    // The comparison is exact, with no tolerance. Edges reached by different arithmetic can differ
    // in the last bits, as 0.1 + 0.2 and 0.3 do, and then count as unequal.
    friend bool operator==(const TppDoubleRect&, const TppDoubleRect&) = default;
};

// The per-page state of a report variable, copied whole into the page cache.
struct TppVariableSaveRec {
    // The record has one slot for each kind of value but no field telling which slot is in use, so
    // whoever restores it must already know the variable's data type. There is no slot for text: a
    // QString member would break the byte-wise copy.
    bool FDrawComponent = false;
    bool FResetOnCompute = false;
    bool FPriorValueSame = false;
    int32_t FFirstPage = 0;
    int32_t FFirstColumn = 0;
    bool FAlreadyPrinted = false;
    bool FBoolean = false;
    char16_t FChar = 0;
    // Has no initialiser here and relies on the type's own default constructor. The type must
    // itself be trivially copyable, or the assertion below fails.
    Currency FCurrency;
    int32_t FInteger = 0;
    int64_t FInt64 = 0;
    TDateTime FDateTime = 0;
    double FDouble = 0;
    // The size of long double depends on the platform and compiler, and so do the record's size
    // and the offsets after this field. Bytes written by one build are therefore readable just by
    // builds with the same layout.
    long double FExtended = 0;
    float FSingle = 0;
};

// The per-page state of a data pipeline, copied whole into the page cache.
struct TppDataPipelineSaveRec {
    // The flags are independent booleans and nothing in the record keeps them consistent. First
    // and last may both be set, as with a dataset of a single record, so test them separately and
    // not as alternatives.
    bool FNoRecords = false;
    bool FLastRecord = false;
    bool FFirstRecord = false;
    bool FBookmarked = false;
    // A plain number as wide as a pointer, 4 or 8 bytes depending on the build. Copying the record
    // copies the key and nothing it may refer to.
    intptr_t FBookmark = 0; // the dataset's bookmark key
    int32_t FTraversalCount = 0;
    int32_t FRecordNo = 0;
};

// Trivial copyability rules out members such as QString, Variant or std::vector, whose raw bytes
// would be duplicated without their copy constructors running. The check does not watch the
// layout: reordering or widening a field still compiles, yet changes the bytes that go into the
// cache.
static_assert(std::is_trivially_copyable_v<TppVariableSaveRec>, "the page cache copies records byte by byte");
// The same guard for the pipeline record, checked separately because a member added to one record
// says nothing about the other.
static_assert(std::is_trivially_copyable_v<TppDataPipelineSaveRec>,
              "the page cache copies records byte by byte");

using TppPointArray = std::vector<QPoint>;
using TppRectArray = std::vector<TppRect>;
using TppTabStopPos = std::array<int32_t, 100>;
// Eight-bit text in code page 1252.
using CP1252String = QByteArray;

// ---------------------------------------------------------------------------
// Event handler signatures

using TppDialogEvent = std::function<void(TObject* Sender, TObject* aDialog)>;
using TppDrawCommandEvent = std::function<void(TObject* Sender, TObject* aDrawCommand)>;
using TppEmailErrorEvent = std::function<void(TObject* Sender, QString aErrorText)>;
using TppFormatEvent = std::function<void(TObject* Sender, QString DisplayFormat, TppDataType DataType,
                                          const Variant& Value, QString& Text)>;
using TppGetBreakValueEvent = std::function<void(TObject* Sender, QString& aBreakValue)>;
using TppGetEmailSettingsEvent = std::function<void(TObject* Sender, TObject* aEmailSettings)>;
using TppGetLastPageCachedEvent = std::function<void(TObject* Sender, int32_t& aPageNo)>;
using TppGetTextEvent = std::function<void(TObject* Sender, QString& Text)>;
using TppHorizontalScrollEvent =
    std::function<void(TObject* Sender, int16_t aPosition, TppHorizontalScrollEventType aEventType)>;
using TppNoDataEvent = std::function<void(TObject* Sender, TObject* aDialog, bool& aShowDialog,
                                          TObject* aDrawCommand, bool& aAddDrawCommand)>;
using TppLocateEvent = std::function<bool(TObject* Sender, const QString& aReportName)>;
using TppMemoEvent = std::function<void(TObject* Sender, TStringList* aLines)>;
using TppPageDefChangeQueryEvent =
    std::function<void(TObject* Sender, TObject* aNewPageDef, bool& CanChange)>;
using TppPageEvent = std::function<void(TObject* Sender, TObject* aPage)>;
using TppPageRequestEvent = std::function<void(TObject* Sender, TObject* aPageRequest)>;
using TppSaveImageEvent = std::function<void(TObject* Sender, QString aFileName)>;
using TppSaveTextEvent = std::function<void(TObject* Sender, QString& Text)>;
using TppStreamEvent = std::function<void(TObject* Sender, TStream* Stream)>;
using TppTextDeviceSaveEvent = std::function<void(TObject* aTextDevice, TObject* aComponent, QString& aText)>;
using TppValidateNameEvent = std::function<void(TObject* Sender, const QString& aName, bool& aNameValid)>;
using TppVarCalcEvent = std::function<void(TObject* Sender, Variant& Value)>;
using TppVerticalScrollEvent =
    std::function<void(TObject* Sender, int16_t aPosition, TppVerticalScrollEventType aEventType)>;
using TppReportInitializeEvent = std::function<void(TObject* Sender, bool& aCancel)>;
using TppPrinterDeviceStateChangeEvent =
    std::function<void(TObject* Sender, TppDeviceStateType aStateChange)>;
using TppHyperLinkClickEvent = std::function<void(TObject* Sender, QString& aWebAddress, bool& Handled)>;

// ---------------------------------------------------------------------------
// Communicator event ids (delivered only for 0..255)

constexpr int32_t ppevAfterPrint = 0;
// The ids are int32_t while TppEvents holds uint8_t elements. An id past the limit would wrap when
// converted: 256 becomes 0 and would be taken for ppevAfterPrint.
constexpr int32_t ppevBeforePrint = 1;
constexpr int32_t ppevCancel = 2;
constexpr int32_t ppevCancelDialogCreate = 3;
constexpr int32_t ppevCancelDialogClose = 4;
constexpr int32_t ppevPreviewFormCreate = 5;
constexpr int32_t ppevPreviewFormClose = 6;
constexpr int32_t ppevPrintDialogCreate = 7;
constexpr int32_t ppevPrintDialogClose = 8;
// The number alone does not tell a handler's signature. Each event has its own function type
// above, and for this one TppSaveTextEvent takes the text by reference so that the handler can
// replace it.
constexpr int32_t ppevSaveText = 9;
constexpr int32_t ppevAfterAutoSearchDialogCreate = 10;
constexpr int32_t ppevAutoSearchDialogClose = 11;
constexpr int32_t ppevGetAutoSearchValues = 12;
constexpr int32_t ppevReportStart = 13;
constexpr int32_t ppevReportEnd = 14;
// Numbers do not follow the order in which things happen: the end events here, 15 to 18, lie below
// their start events, 19 to 22. Compare ids for equality and do not sort or range-test them to
// find out what comes first.
constexpr int32_t ppevEndColumn = 15;
constexpr int32_t ppevEndFirstPass = 16;
constexpr int32_t ppevEndPage = 17;
constexpr int32_t ppevEndSecondPass = 18;
constexpr int32_t ppevStartColumn = 19;
constexpr int32_t ppevStartFirstPass = 20;
constexpr int32_t ppevStartPage = 21;
constexpr int32_t ppevStartSecondPass = 22;
// The after id is one below the before id here, and again for 25 and 26. Use the names, since
// swapping the two numbers compiles and notifies listeners at the wrong moment.
constexpr int32_t ppevBandAfterPrint = 23;
constexpr int32_t ppevBandBeforePrint = 24;
constexpr int32_t ppevBandAfterGenerate = 25;
constexpr int32_t ppevBandBeforeGenerate = 26;
constexpr int32_t ppevGroupAfterBreak = 27;
constexpr int32_t ppevGroupBeforeBreak = 28;
constexpr int32_t ppevGroupBeforeHeader = 29;
constexpr int32_t ppevGroupBeforeFooter = 30;
// The matching handler type, TppGetBreakValueEvent, passes the value as a QString reference, so
// break values reach it as text whatever the field's data type.
constexpr int32_t ppevGetBreakValue = 31;
constexpr int32_t ppevPrint = 32;
constexpr int32_t ppevCalc = 33;
constexpr int32_t ppevReset = 34;
constexpr int32_t ppevTraversal = 35;
constexpr int32_t ppevActiveChange = 36;
constexpr int32_t ppevRecordPositionChange = 37;
// Separate from ppevRecordPositionChange, so a listener that follows both its own and the master's
// position sets bits 37 and 38.
constexpr int32_t ppevMasterRecordPositionChange = 38;
constexpr int32_t ppevDataPipelineTraversal = 39;
constexpr int32_t ppevGotoBookmark = 40;
constexpr int32_t ppevDataChange = 41;
// Four separate ids for the moves, so a listener that reacts to any of them needs bits 42 to 45 in
// its set.
constexpr int32_t ppevFirst = 42;
constexpr int32_t ppevNext = 43;
constexpr int32_t ppevPrior = 44;
constexpr int32_t ppevLast = 45;
// The numbering has gaps from here on, such as 46, 47 and 50 to 52. A table indexed by id must be
// sized by the highest id and not by the number of constants, and must cope with empty places.
constexpr int32_t ppevCacheSwitch = 48;
constexpr int32_t ppevCacheError = 49;
constexpr int32_t ppevGetText = 53;
constexpr int32_t ppevAutoSearchCriteriaCreate = 66;
constexpr int32_t ppevLookAhead = 67;
constexpr int32_t ppevGroupBreak = 68;
constexpr int32_t ppevGetPicture = 69;
constexpr int32_t ppevCodeModuleCreate = 70;
constexpr int32_t ppevCodeModuleDestroy = 71;
// Its counterparts sit far away, at 10 for after creation and 11 for closing. A listener that
// follows the dialog from start to finish needs bits 10, 11 and 72.
constexpr int32_t ppevBeforeAutoSearchDialogCreate = 72;
constexpr int32_t ppevDrawCommandCreate = 84;
constexpr int32_t ppevDrawCommandClick = 85;
constexpr int32_t ppevGetMemo = 86;
constexpr int32_t ppevNoData = 87;
constexpr int32_t ppevOutlineNodeCreate = 88;
constexpr int32_t ppevProducingComplete = 89;
constexpr int32_t ppevAfterSendPage = 90;
constexpr int32_t ppevBeforeGenerate = 91;
constexpr int32_t ppevPageDrawStart = 92;
constexpr int32_t ppevPageDrawEnd = 93;
constexpr int32_t ppevPageChange = 94;
// Not the same event as ppevPrinterDeviceStateChange, 145; wanting one does not bring the other.
constexpr int32_t ppevPrintStateChange = 95;
constexpr int32_t ppevStatusChange = 96;
constexpr int32_t ppevViewerReset = 97;
constexpr int32_t ppevDevicePageReceive = 98;
constexpr int32_t ppevPublisherPageReceive = 99;
// Page requests are spread over three ids: this one, ppevProducerPageRequest at 140 and
// ppevPageRequestBackward at 141. Each has its own bit, so code that wants to see them together
// must include the three.
constexpr int32_t ppevPageRequest = 100;
constexpr int32_t ppevOutlineVisibilityChange = 101;
constexpr int32_t ppevSearchPanelVisibilityChange = 102;
constexpr int32_t ppevSearchToggle = 103;
constexpr int32_t ppevSearchPageAdded = 104;
constexpr int32_t ppevAssignPreviewFormSettings = 105;
constexpr int32_t ppevPublisherReset = 109;
constexpr int32_t ppevNameChange = 111;
constexpr int32_t ppevBoundsChange = 113;
constexpr int32_t ppevSizeChange = 114;
constexpr int32_t ppevParentWidthChange = 117;
constexpr int32_t ppevParentHeightChange = 118;
// Differs from the next name by its ending alone, and both are plain int32_t constants, so the
// compiler does not notice a mix-up. A listener that wants both needs bits 119 and 120.
constexpr int32_t ppevBandHeightChanging = 119;
constexpr int32_t ppevBandHeightChange = 120;
constexpr int32_t ppevBandGetTop = 121;
constexpr int32_t ppevBandSetTop = 122;
constexpr int32_t ppevBandAdd = 123;
constexpr int32_t ppevBandRemove = 124;
constexpr int32_t ppevBandResize = 125;
// Not interchangeable with ppDesignMessageObjectAdd, 1151, which is too large for an event set;
// adding this id to a listener's set does not subscribe it to the design message.
constexpr int32_t ppevObjectAdd = 126;
constexpr int32_t ppevObjectRemove = 127;
constexpr int32_t ppevBandCaptionChange = 128;
constexpr int32_t ppevViewerMouseDown = 129;
// In this group each before id is even and its after id is one higher: 130 and 131, 132 and 133,
// 134 and 135. Bands number theirs the other way round, so a partner id cannot be calculated by a
// general rule.
constexpr int32_t ppevBeforeOpen = 130;
constexpr int32_t ppevAfterOpen = 131;
constexpr int32_t ppevBeforeClose = 132;
constexpr int32_t ppevAfterClose = 133;
constexpr int32_t ppevBeforeOpenDataPipelines = 134;
constexpr int32_t ppevAfterOpenDataPipelines = 135;
constexpr int32_t ppevInitializeParameters = 136;
constexpr int32_t ppevBandOutOfSpace = 139;
constexpr int32_t ppevProducerPageRequest = 140;
constexpr int32_t ppevPageRequestBackward = 141;
constexpr int32_t ppevMailMerge = 142;
constexpr int32_t ppevFileDeviceCreate = 143;
constexpr int32_t ppevPrinterDeviceCreate = 144;
// One id covers ten device states, from dsBeforeStartJob to dsAfterDrawCommand.
// TppPrinterDeviceStateChangeEvent carries the state as an argument, and a handler has to test it,
// or its work runs for each state reported.
constexpr int32_t ppevPrinterDeviceStateChange = 145;
constexpr int32_t ppevParameterValueChange = 153;
constexpr int32_t ppevDataViewReportChange = 154;
constexpr int32_t ppevGetFileSuffix = 156;
// The handler type receives the settings as a TObject pointer and returns nothing, so changes are
// made on that object and need a cast to its real class first.
constexpr int32_t ppevGetEmailSettings = 157;
constexpr int32_t ppevBeforeEmail = 158;
constexpr int32_t ppevAfterEmail = 159;
constexpr int32_t ppevPageControlScroll = 160;
// A different event from ppevDrawCommandCreate, 84, although the names contain the same words.
// Check which of the two the sender raises before adding a bit to a set.
constexpr int32_t ppevCreateDrawCommand = 201;
constexpr int32_t ppevViewerPaint = 202;
constexpr int32_t ppevPagesGenerated = 203;
constexpr int32_t ppevPagesChange = 204;
constexpr int32_t ppevAfterGenerateLastDetail = 205;
constexpr int32_t ppevTableGridBoundsChange = 206;
// The highest id in use in this list. The numbers 208 to 255 still fit the event set; anything
// larger cannot be expressed in it.
constexpr int32_t ppevGroupKeptTogether = 207;

// Design messages of the report model; every one carries the word
// parameter ppDesignMessageWParam.
constexpr intptr_t ppDesignMessageWParam = 5050;
// These numbers are compared together with the word parameter, which has pointer width while the
// ids are int32_t. Checking both values tells a design message from another message that happens
// to share its number.
constexpr int32_t ppDesignMessageNameChange = 1124;
constexpr int32_t ppDesignMessageReportDestroy = 1126;
constexpr int32_t ppDesignMessageColumnLayout = 1127;
constexpr int32_t ppDesignMessageComponentDestroy = 1128;
constexpr int32_t ppDesignMessageUnits = 1129;
constexpr int32_t ppDesignMessageDataPipeline = 1132;
constexpr int32_t ppDesignMessageLanguage = 1134;
// Reports, components and bands announce their destruction under three numbers, 1126, 1128 and
// 1140. A receiver that keeps pointers to more than one of these kinds has to handle each number
// it depends on, or it keeps a pointer to a destroyed object.
constexpr int32_t ppDesignMessageBandDestroy = 1140;
constexpr int32_t ppDesignMessageAttach = 1142;
constexpr int32_t ppDesignMessageDetach = 1143;
constexpr int32_t ppDesignMessageReportPipeline = 1145;
// Start and end are two messages, not one with a flag. A receiver that suspends work at 1146 must
// resume it at 1147, so the pair has to be handled together.
constexpr int32_t ppDesignMessageTemplateLoadStart = 1146;
constexpr int32_t ppDesignMessageTemplateLoadEnd = 1147;
// Another pair to be handled together. If updates can nest for a receiver, it needs a counter and
// not a flag, since the first end message would otherwise resume work too early.
constexpr int32_t ppDesignMessageBeginUpdate = 1148;
constexpr int32_t ppDesignMessageEndUpdate = 1149;
constexpr int32_t ppDesignMessageObjectAdd = 1151;
constexpr int32_t ppDesignMessageObjectRemove = 1152;
constexpr int32_t ppDesignMessageOrder = 1153;
constexpr int32_t ppDesignMessageTemplateNewStart = 1154;
constexpr int32_t ppDesignMessageTemplateNewEnd = 1155;
constexpr int32_t ppDesignMessageTemplateSaveStart = 1156;

// ---------------------------------------------------------------------------
// Passing points through message parameters

// Two signed 16-bit coordinates packed into one 32-bit value: x in the low
// half, y in the high half.
struct TppSmallPoint {
    // The range is -32768 to 32767, and a larger coordinate loses its upper bits when narrowed:
    // 40000 turns into -25536. Check the range before building a point. The order of the members
    // matters too, because unpacking fills them by position, x first.
    int16_t x = 0;
    int16_t y = 0;
    friend bool operator==(const TppSmallPoint&, const TppSmallPoint&) = default;
};

// Moves a small point into a native integer or a pointer-sized value and back
// without changing its bits (the 32-bit value, sign-extended).
class TppTypeConverter {
public:
    // The point 100, 50 becomes 50 * 65536 + 100 = 3276900. A negative y makes the result
    // negative, so the sign must not be used as an error mark.
    static intptr_t SmallPointToNativeInt(TppSmallPoint aSmallPoint);
    // The same bits seen as unsigned. The result is a number in pointer width and not an address,
    // so it must never be dereferenced.
    static uintptr_t SmallPointToPointer(TppSmallPoint aSmallPoint);
    // Only the low 32 bits carry the point.
    static TppSmallPoint NativeIntToSmallPoint(intptr_t aValue);
    // The exact inverse of SmallPointToPointer. The upper half of a 64-bit value is ignored, so
    // zero-extended and sign-extended forms of the same 32 bits give the same point.
    static TppSmallPoint PointerToSmallPoint(uintptr_t aValue);
};

// ---------------------------------------------------------------------------
// Enumerations by type name, for the scripting adapters and parameters. The
// names live in the platform's enumeration registry (ignoring case), which
// the component streaming reads too; the name given must be the descriptor's.

// An existing name gets the new descriptor; EArgumentException when the
// descriptor is missing or carries another name.
void RegisterEnumType(const QString& aTypeName, const TEnumInfo* aTypeInfo);
// Works by name alone and does not ask which descriptor is registered, so it also removes one that
// a later registration put under that name. Afterwards ppFindEnumType gives null and ppEnumOrdType
// falls back to otUByte.
void UnregisterEnumType(const QString& aTypeName);
// Null when the name is not registered.
const TEnumInfo* ppFindEnumType(const QString& aTypeName);
// The storage of the registered enumeration; otUByte when it is not registered.
TOrdType ppEnumOrdType(const QString& aTypeName);
// Hands both arguments straight to the platform's GetEnumName without checking them. A descriptor
// from ppFindEnumType may be null, so test it before calling.
QString ppEnumValueName(const TEnumInfo* aTypeInfo, int32_t aValue);
