/*
 * Checks the foundation's enumerations, the registry that finds them by name, and the small
 * helpers for exceptions, points, event sets, characters and byte order marks. Type names, value
 * names and their order are spelled out as text and compared with the type information, so
 * renaming or moving a value fails here even when everything still compiles. The registry is
 * shared by the whole process, so a test that adds names to it also takes them out again. The
 * encoding tests check the stream position along with the result.
 */
#include "report/foundation/ppTypes.h"

#include "platform/rtl/Streams.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppCharacter.h"

#include <gtest/gtest.h>
#include <vector>

TEST(ppTypes, EnumerationsHaveTheStoredNamesInOrderInOneByte)
{
    // Pairs a descriptor with the type name and the value names expected of it, the names in one
    // string separated by a comma and a space.
    struct TCase {
        const TEnumInfo* Info;
        const char* TypeName;
        const char* Names;
    };
    // The order inside each string is part of the check, because a name's place is its ordinal.
    // Inserting a value in the middle shifts the numbers of those after it, so a change to an
    // enumeration has to be repeated here at the same place.
    const std::vector<TCase> cases = {
        {TypeInfo<TppCollationType>(), "TppCollationType", "ctANSI, ctASCII, ctBinary, ctVariant"},
        {TypeInfo<TppAlignHorizontalType>(), "TppAlignHorizontalType", "ahLeft, ahCenter, ahRight"},
        {TypeInfo<TppAlignVerticalType>(), "TppAlignVerticalType", "avTop, avCenter, avBottom"},
        {TypeInfo<TppDirectionType>(), "TppDirectionType", "dtUp, dtDown, dtLeft, dtRight"},
        {TypeInfo<TppAnchorType>(), "TppAnchorType", "atLeft, atTop, atRight, atBottom"},
        {TypeInfo<TppBandType>(), "TppBandType",
         "btHeader, btTitle, btColumnHeader, btGroupHeader, btDetail, btGroupFooter, btColumnFooter, "
         "btSummary, btFooter, btPageSummary, btPageStyle, btNotKnown"},
        {TypeInfo<TppBorderPositionType>(), "TppBorderPositionType", "bpLeft, bpTop, bpRight, bpBottom"},
        {TypeInfo<TppBarCodeType>(), "TppBarCodeType",
         "bcUPC_A, bcUPC_E, bcEAN_13, bcEAN_8, bcInt2of5, bcCode128, bcCode39, bcIntelligentMail, bcPostnet, "
         "bcFIM, bcCodabar, bcMSI"},
        {TypeInfo<TppBarCodeOrientation>(), "TppBarCodeOrientation",
         "orLeftToRight, orRightToLeft, orTopToBottom, orBottomToTop"},
        {TypeInfo<Tpp2DBarCodeType>(), "Tpp2DBarCodeType", "bcPDF417, bcMaxicode, bcQRCode, bcDataMatrix"},
        {TypeInfo<TppBreakType>(), "TppBreakType", "btDataField, btCustomField"},
        {TypeInfo<TppCacheType>(), "TppCacheType", "ppctMemory, ppctFile"},
        {TypeInfo<TppCalcType>(), "TppCalcType",
         "ctDate, ctDateTime, ctPrintDateTime, ctPageCount, ctPageSet, ctPageSetDesc, ctPageNo, "
         "ctPageNoDesc, ctTime, ctCustom"},
        {TypeInfo<TppGuidCollationType>(), "TppGuidCollationType",
         "gcMSSQLServer, gcMSAccess, gcGuid, gcString"},
        {TypeInfo<TppNullCollationType>(), "TppNullCollationType", "ncNullsFirst, ncNullsLast"},
        {TypeInfo<TppDatabaseType>(), "TppDatabaseType",
         "dtAdvantage, dtInterBase, dtMSAccess, dtMSSQLServer, dtSybaseASE, dtSybaseASA, dtOracle, "
         "dtParadox, dtElevateDB, dtDBISAM, dtFlashFiler, dtMySQL, dtSQLite, dtApollo, dtPostgreSQL, "
         "dtNexusDB, dtFirebird, dtInformix, dtOther"},
        {TypeInfo<TppDataPipelineStateType>(), "TppDataPipelineStateType",
         "ppdaFirstRecord, ppdaLastRecord, ppdaNoRecords"},
        {TypeInfo<TppDataType>(), "TppDataType",
         "dtBoolean, dtDate, dtTime, dtDateTime, dtInteger, dtSingle, dtDouble, dtExtended, dtCurrency, "
         "dtChar, dtString, dtLargeInt, dtVariant, dtLongint, dtBLOB, dtMemo, dtGraphic, dtNotKnown, dtGUID"},
        {TypeInfo<TppDataEditType>(), "TppDataEditType",
         "ppemAll, ppemPreview, ppemTables, ppemFields, ppemCalcs, ppemSearch, ppemGroup, ppemGroupSearch, "
         "ppemSort, ppemLink, ppemText"},
        {TypeInfo<TppDBCalcType>(), "TppDBCalcType", "dcCount, dcSum, dcMinimum, dcMaximum, dcAverage"},
        {TypeInfo<TppDesignStateType>(), "TppDesignStateType",
         "pppcDesigning, pppcDesignPreviewing, pppcDesignPrinting, pppcDisplayData, pppcCopying, "
         "pppcPasting, pppcLoading, pppcTemplateLoading, pppcTemplateSaving, pppcUpdating, pppcCreating, "
         "pppcEmpty"},
        {TypeInfo<TppDeviceType>(), "TppDeviceType", "dvPrinter, dvScreen, dvFile, dvArchive"},
        {TypeInfo<TppDialogType>(), "TppDialogType", "ppdtOpen, ppdtSave"},
        {TypeInfo<TppDuplexType>(), "TppDuplexType", "dpNone, dpVertical, dpHorizontal, dpDefault"},
        {TypeInfo<TppEngineStateType>(), "TppEngineStateType",
         "esInitialized, esFirstPass, esSecondPass, esNoData, esPrintingTitle, esPrintingSummary, "
         "esStartSection, esGenerateSection, esEndSection"},
        {TypeInfo<TppFileType>(), "TppFileType",
         "ftComma, ftTab, ftSemicolon, ftSpace, ftFixedLength, ftCustDelimiter, ftCustom"},
        {TypeInfo<TppFormatType>(), "TppFormatType", "ftBinary, ftASCII"},
        {TypeInfo<TppGradientStyle>(), "TppGradientStyle", "gsNone, gsHorizontal, gsVertical"},
        {TypeInfo<TppLanguageType>(), "TppLanguageType",
         "lgDefault, lgDanish, lgDutch, lgEnglish, lgFrench, lgGerman, lgItalian, lgPortugueseBrazil, "
         "lgPortuguese, lgSpanish, lgSpanishMexico, lgSwedish, lgNorwegian, lgCustom"},
        {TypeInfo<TppLinePositionType>(), "TppLinePositionType",
         "lpTop, lpBottom, lpLeft, lpRight, lpDiagLeft, lpDiagRight"},
        {TypeInfo<TppLineStyleType>(), "TppLineStyleType", "lsSingle, lsDouble"},
        {TypeInfo<TppLocateOption>(), "TppLocateOption", "pploCaseInsensitive, pploPartialKey"},
        {TypeInfo<TppNoDataBehaviorType>(), "TppNoDataBehaviorType",
         "ndMessageDialog, ndMessageOnPage, ndBlankPage, ndBlankReport"},
        {TypeInfo<TppOperationType>(), "TppOperationType",
         "ppopRemove, ppopActiveChange, ppopDataChange, ppopUserNameChange, ppopNew, ppopLanguageChange, "
         "ppopProgramChange, ppopSetValue"},
        {TypeInfo<TppOutlineNodeType>(), "TppOutlineNodeType",
         "ntRoot, ntReport, ntSubReport, ntGroup, ntPage, ntNoOutline, ntOther"},
        {TypeInfo<TppPageSettingType>(), "TppPageSettingType",
         "psAll, psPageList, psSinglePage, psFirstPage, psLastPage, psPageRange, psNone, psIncremental"},
        {TypeInfo<TppPageRangeType>(), "TppPageRangeType", "prAll, prOddPages, prEvenPages"},
        {TypeInfo<TppPassSettingType>(), "TppPassSettingType", "psOnePass, psTwoPass"},
        {TypeInfo<TppPDFEmbedFontOption>(), "TppPDFEmbedFontOption", "efAllFonts, efFontList, efUseSubset"},
        {TypeInfo<TppPDFFontType>(), "TppPDFFontType", "pfType0, pfType1, pfTrueType, pfCID"},
        {TypeInfo<TppKeyLengthType>(), "TppKeyLengthType", "kl40Bit, kl128Bit"},
        {TypeInfo<TppEncryptionType>(), "TppEncryptionType", "etRC4, etAES"},
        {TypeInfo<TppFontEncoding>(), "TppFontEncoding", "feAnsi, feUnicode"},
        {TypeInfo<TppPrintBehaviorType>(), "TppPrintBehaviorType", "pbChild, pbSection, pbFixed"},
        {TypeInfo<TppPrintConditionType>(), "TppPrintConditionType",
         "pppcStartOfReport, pppcEndOfReport, pppcStartOfPage, pppcEndOfPage, pppcStartOfColumn, "
         "pppcEndOfColumn, pppcStartOfGroup, pppcEndOfGroup, pppcOnTraversal"},
        {TypeInfo<TppPrintHeightType>(), "TppPrintHeightType", "phStatic, phDynamic"},
        {TypeInfo<TppPrintTimesType>(), "TppPrintTimesType", "ptZero, ptOne, ptRepeat, ptCount"},
        {TypeInfo<TppPropEditType>(), "TppPropEditType",
         "etAutoEdit, etEdit, etFieldList, etDataPipelineList, etValueList"},
        {TypeInfo<TppRangeBeginType>(), "TppRangeBeginType", "rbFirstRecord, rbLastRecord, rbCurrentRecord"},
        {TypeInfo<TppRangeEndType>(), "TppRangeEndType",
         "reFirstRecord, reLastRecord, reCurrentRecord, reCount"},
        {TypeInfo<TppResolutionType>(), "TppResolutionType", "pprtHorizontal, pprtVertical"},
        {TypeInfo<TppSaveToType>(), "TppSaveToType", "stDatabase, stFile"},
        {TypeInfo<TppSearchOperatorType>(), "TppSearchOperatorType",
         "soEqual, soNotEqual, soLessThan, soLessThanOrEqualTo, soGreaterThan, soGreaterThanOrEqualTo, "
         "soLike, soNotLike, soBetween, soNotBetween, soInList, soNotInList, soBlank, soNotBlank"},
        {TypeInfo<TppLogicalOperatorType>(), "TppLogicalOperatorType", "loAnd, loOr, loNot"},
        {TypeInfo<TppSortOrderType>(), "TppSortOrderType", "soAscending, soDescending, soNone"},
        {TypeInfo<TppUnitType>(), "TppUnitType",
         "utScreenPixels, utInches, utMillimeters, utPrinterPixels, utMMThousandths"},
        {TypeInfo<TppVarEventType>(), "TppVarEventType",
         "veTraversal, veDataPipelineTraversal, vePageStart, vePageEnd, veColumnStart, veColumnEnd, "
         "veReportStart, veReportEnd, veGroupStart, veGroupEnd, veGroupBeforeHeader, veGroupBeforeFooter"},
        {TypeInfo<TppVarType>(), "TppVarType",
         "vtDate, vtDateTime, vtDocumentName, vtPrintDateTime, vtPageCount, vtPageSet, vtPageSetDesc, "
         "vtPageNo, vtPageNoDesc, vtTime, vtCopyNo, vtCopyNoDesc, vtSearchDesc"},
        {TypeInfo<TppNextActionType>(), "TppNextActionType", "ppnaNone, ppnaDesign, ppnaPreview"},
        {TypeInfo<TppTextAlignment>(), "TppTextAlignment",
         "taLeftJustified, taRightJustified, taCentered, taFullJustified"},
        {TypeInfo<TppZoomSettingType>(), "TppZoomSettingType",
         "zsWholePage, zsPageWidth, zs100Percent, zsPercentage"},
        {TypeInfo<TppPreviewActionType>(), "TppPreviewActionType",
         "paPrint, paEmail, paAutoSearch, paTextSearch, paWholePage, paPageWidth, pa100Percent, paFirst, "
         "paPrior, paNext, paLast, paCancel, paClose, paGoToPage, paSingle, paTwoUp, paContinuous, "
         "paContinuousTwoUp"},
        {TypeInfo<TppVerticalScrollEventType>(), "TppVerticalScrollEventType",
         "vsLineUp, vsLineDown, vsPageUp, vsPageDown, vsThumbPos, vsThumbTrack, vsTop, vsBottom, "
         "vsEndScroll"},
        {TypeInfo<TppHorizontalScrollEventType>(), "TppHorizontalScrollEventType",
         "hsLineLeft, hsLineRight, hsPageLeft, hsPageRight, hsThumbPos, hsThumbTrack, hsLeft, hsRight, "
         "hsEndScroll"},
        {TypeInfo<TppTextSearchStateType>(), "TppTextSearchStateType",
         "seSearchingPage, seCancelled, seActiveSearch"},
        {TypeInfo<TppDeviceStateType>(), "TppDeviceStateType",
         "dsBeforeStartJob, dsAfterStartJob, dsBeforeEndJob, dsAfterEndJob, dsBeforeStartPage, "
         "dsAfterStartPage, dsBeforeEndPage, dsAfterEndPage, dsBeforeDrawCommand, dsAfterDrawCommand"},
        {TypeInfo<TppExportComponentType>(), "TppExportComponentType",
         "ecText, ecLine, ecShape, ecImage, ecRichText, ecBarCode, ecTable, ecOther"},
        {TypeInfo<TppPageDisplayType>(), "TppPageDisplayType",
         "pdSingle, pdTwoUp, pdContinuous, pdContinuousTwoUp"},
        {TypeInfo<TppBarCodeCharEncodingType>(), "TppBarCodeCharEncodingType", "bceANSI, bceUTF8"},
        {TypeInfo<Tpp2DBarCodeUnitType>(), "Tpp2DBarCodeUnitType", "buScreenPixels, buReportUnits"},
        {TypeInfo<TppPDFFormFieldType>(), "TppPDFFormFieldType",
         "fftNone, fftCheck, fftX, fftCheckInBox, fftXInBox, fftText, fftSignature"},
        {TypeInfo<TppViewerMouseMode>(), "TppViewerMouseMode", "vmmScroll, vmmZoom"},
    };
    // A row that is added or dropped without adjusting this count stops the test, so a type cannot
    // quietly leave the table.
    ASSERT_EQ(cases.size(), 72u);
    for (const TCase& c : cases) {
        // Adds the type name to any failure in this pass, since the checks below share the same
        // source lines for all rows.
        SCOPED_TRACE(c.TypeName);
        EXPECT_EQ(c.Info->Name(), QString::fromLatin1(c.TypeName));
        // Joining the names checks their number, spelling and order in a single comparison.
        EXPECT_EQ(c.Info->Names().join(QStringLiteral(", ")), QString::fromLatin1(c.Names));
        // otUByte stands for one unsigned byte. A type declared with a wider base, such as
        // TTestWideKind further down, would fail here.
        EXPECT_EQ(c.Info->OrdType(), otUByte);
    }
    // Ordinals count from 0 in that order, one byte wide.
    EXPECT_EQ(utMMThousandths, 4);
    EXPECT_EQ(ppopSetValue, 7);
    EXPECT_EQ(dtGUID, 18);
    EXPECT_EQ(sizeof(TppDataType), 1u);
    // GetEnumName gets the type from its argument, so no descriptor has to be passed.
    EXPECT_EQ(GetEnumName(pppcEmpty), QStringLiteral("pppcEmpty"));
}

TEST(ppTypes, EnumerationRegistryFindsNamesIgnoringCase)
{
    EXPECT_EQ(ppFindEnumType(QStringLiteral("tppunittype")), TypeInfo<TppUnitType>());
    EXPECT_EQ(ppEnumOrdType(QStringLiteral("tppunittype")), otUByte);
    // An unknown name gives a null descriptor, yet ppEnumOrdType still answers otUByte for it. To
    // find out whether a name is registered, use ppFindEnumType.
    EXPECT_EQ(ppFindEnumType(QStringLiteral("TNoSuchEnumeration")), nullptr);
    EXPECT_EQ(ppEnumOrdType(QStringLiteral("TNoSuchEnumeration")), otUByte);
    // The C++ type bool is found under the name "Boolean".
    EXPECT_EQ(ppFindEnumType(QStringLiteral("Boolean")), TypeInfo<bool>());
    // The index counts from 0, so 1 is the second name, after dsBeforeStartJob.
    EXPECT_EQ(ppEnumValueName(TypeInfo<TppDeviceStateType>(), 1), QStringLiteral("dsAfterStartJob"));

    // The list mixes platform types, such as TBrushStyle and TPenStyle, with the report's own.
    // Each must be found and must carry exactly the name it was looked up by.
    for (const char* name :
         {"TBrushStyle",           "TPenStyle",          "TAlignment",           "TppBarCodeType",
          "TppBarCodeOrientation", "Tpp2DBarCodeType",   "TppBreakType",         "TppCalcType",
          "TppDataType",           "TppDatabaseType",    "TppDBCalcType",        "TppDuplexType",
          "TppFileType",           "TppFormatType",      "TppLanguageType",      "TppLinePositionType",
          "TppLineStyleType",      "TppOutlineNodeType", "TppPassSettingType",   "TppPrintBehaviorType",
          "TppPrintHeightType",    "TppRangeBeginType",  "TppRangeEndType",      "TppSaveToType",
          "TppSearchOperatorType", "TShapeType",         "TppSortOrderType",     "TppTextAlignment",
          "TppUnitType",           "TppVarEventType",    "TppVarType",           "TPrinterOrientation",
          "TppDeviceStateType"}) {
        SCOPED_TRACE(name);
        // An assertion and not an expectation, because the next line uses the pointer.
        ASSERT_NE(ppFindEnumType(QString::fromLatin1(name)), nullptr);
        EXPECT_EQ(ppFindEnumType(QString::fromLatin1(name))->Name(), QString::fromLatin1(name));
    }
    // TppAnchorType has type information, as the first test shows, but that alone does not put it
    // into the registry.
    EXPECT_EQ(ppFindEnumType(QStringLiteral("TppAnchorType")), nullptr)
        << "only what scripts need is registered";
}

TEST(ppTypes, RegisteredPlatformEnumerationsKeepThePlatformsValueNames)
{
    struct TCase {
        const char* TypeName;
        const char* Names;
    };
    // The expected text holds the platform's own value names in order, since scripts see these
    // spellings and not those of the underlying library.
    const std::vector<TCase> cases = {
        {"TBrushStyle", "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross"},
        {"TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"},
        {"TAlignment", "taLeftJustify, taRightJustify, taCenter"},
        {"TShapeType", "stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle"},
        {"TPrinterOrientation", "poPortrait, poLandscape"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TypeName);
        // The lower-case name also exercises the search without regard to case, while the width
        // below is asked for with the usual spelling.
        const TEnumInfo* info = ppFindEnumType(QString::fromLatin1(c.TypeName).toLower());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Names().join(QStringLiteral(", ")), QString::fromLatin1(c.Names));
        EXPECT_EQ(ppEnumOrdType(QString::fromLatin1(c.TypeName)), otUByte);
    }
    // An unscoped value works as an index here: stCircle is the sixth name, so its ordinal is 5.
    EXPECT_EQ(ppEnumValueName(ppFindEnumType(QStringLiteral("TShapeType")), stCircle), QStringLiteral("stCircle"));
}

// Based on uint16_t so that there is a type whose width differs from otUByte, the answer given for
// unknown names. With a one-byte type the width check below could pass without the registration
// having worked.
VELMIRA_ENUM(TTestWideKind, uint16_t, wkFirst, wkSecond)

TEST(ppTypes, RegisteringANameTwiceKeepsTheSecondDescription)
{
    // Two descriptors of the same name, as two units declaring one type would give.
    static const TEnumInfo first(QStringLiteral("TTestTwice"), otUByte, "a, b");
    static const TEnumInfo second(QStringLiteral("TTestTwice"), otSLong, "x");
    RegisterEnumType(QStringLiteral("TTestTwice"), &first);
    // The other spelling refers to the same entry, so this replaces the first descriptor instead
    // of adding a second. The width then comes from the second one as well, otSLong in place of
    // otUByte.
    RegisterEnumType(QStringLiteral("ttesttwice"), &second);
    EXPECT_EQ(ppFindEnumType(QStringLiteral("TTestTwice")), &second);
    EXPECT_EQ(ppEnumOrdType(QStringLiteral("TTestTwice")), otSLong);
    // A single call removes the entry for good; the replaced first descriptor does not come back.
    UnregisterEnumType(QStringLiteral("TTestTwice"));
    EXPECT_EQ(ppFindEnumType(QStringLiteral("TTestTwice")), nullptr);
    UnregisterEnumType(QStringLiteral("TTestTwice")); // absent: nothing happens

    RegisterEnumType(QStringLiteral("TTestWideKind"), TypeInfo<TTestWideKind>());
    EXPECT_EQ(ppEnumOrdType(QStringLiteral("TTestWideKind")), otUWord);
    UnregisterEnumType(QStringLiteral("TTestWideKind"));

    // The name must be that of the descriptor, though case may differ, as "ttesttwice" showed
    // above. A different name or a null descriptor raises EArgumentException, and nothing is left
    // to unregister.
    EXPECT_THROW(RegisterEnumType(QStringLiteral("TOther"), TypeInfo<TTestWideKind>()), EArgumentException);
    EXPECT_THROW(RegisterEnumType(QStringLiteral("TOther"), nullptr), EArgumentException);
}

TEST(ppTypes, ExceptionsBelongToOneFamily)
{
    // The error is thrown as EParameterError and caught as its base. Were it not derived from
    // EFolioforgeError, it would pass this handler and gtest would report the test as failed.
    try {
        throw EParameterError(QStringLiteral("TppParameter.SetDataType: bad"));
    } catch (const EFolioforgeError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TppParameter.SetDataType: bad"));
    }
    // Checked at compile time, so a change in the class hierarchy breaks the build of this test
    // and not just its run.
    static_assert(std::is_base_of_v<Exception, EFolioforgeError>);
    static_assert(std::is_base_of_v<EFolioforgeError, EPrintError>);
    static_assert(std::is_base_of_v<EFolioforgeError, EEmailError>);
}

TEST(ppTypes, SmallPointsTravelThroughIntegersUnchanged)
{
    // The first coordinate fills the low word and the second the high word: -2 is 0xFFFE and 300
    // is 0x012C, which together make 0x012CFFFE.
    const TppSmallPoint point{-2, 300};
    const intptr_t native = TppTypeConverter::SmallPointToNativeInt(point);
    EXPECT_EQ(native, static_cast<int32_t>(0x012CFFFEu));
    EXPECT_EQ(TppTypeConverter::NativeIntToSmallPoint(native), point);
    // The detour through a pointer has to keep all 32 bits, including those of a negative
    // coordinate.
    EXPECT_EQ(TppTypeConverter::PointerToSmallPoint(TppTypeConverter::SmallPointToPointer(point)), point);
    // The -1 sets the top bit and gives 0xFFFF0005, which is -65531 as a signed 32-bit number.
    // Without sign extension a 64-bit intptr_t would hold a large positive number.
    const TppSmallPoint negative{5, -1};
    EXPECT_LT(TppTypeConverter::SmallPointToNativeInt(negative), 0) << "the 32-bit value is sign-extended";
    EXPECT_EQ(TppTypeConverter::NativeIntToSmallPoint(TppTypeConverter::SmallPointToNativeInt(negative)),
              negative);
}

TEST(ppTypes, EventSetsHoldIdsUpTo255)
{
    TppEvents events{ppevReportStart, ppevGroupKeptTogether};
    // 255 is the highest id the set can take: its 32 bytes give 256 bits, one for each id from 0
    // to 255.
    events.Include(255);
    EXPECT_TRUE(events.Contains(ppevReportStart));
    EXPECT_FALSE(events.Contains(ppevReportEnd));
    EXPECT_TRUE(events.Contains(255));
    EXPECT_EQ(sizeof(events), 32u);
}

TEST(ppCharacter, CharacterTests)
{
    // The set holds byte values, so the accented letter is given by its code 0xE9.
    TppAnsiCharSet set{'a', 0xE9};
    EXPECT_TRUE(ppCharInSet(QChar(u'a'), set));
    EXPECT_TRUE(ppCharInSet(QChar(0xE9), set));
    // The low byte of 0x1E9 is 0xE9, which is in the set. Cutting the code unit down to a byte
    // before the test would wrongly find it; the next line tries the same with 0x100 and 0.
    EXPECT_FALSE(ppCharInSet(QChar(0x1E9), set)) << "code units of 256 and above are never in the set";
    EXPECT_FALSE(ppCharInSet(QChar(0x100), TppAnsiCharSet{0}));
    // The surrogates run from 0xD800 to 0xDFFF. Both ends belong to the range, and the first code
    // unit after it does not.
    EXPECT_TRUE(ppIsSurrogate(QChar(0xD800)));
    EXPECT_TRUE(ppIsSurrogate(QChar(0xDFFF)));
    EXPECT_FALSE(ppIsSurrogate(QChar(0xE000)));
    // The length counts UTF-16 code units of two bytes each, so four letters give 8, accents
    // included.
    EXPECT_EQ(ppByteLength(QStringLiteral("ação")), 8);
    // Half a character is dropped, so 7 bytes make 3 characters. The division cuts toward zero,
    // hence -3 gives -1, where a right shift would give -2.
    EXPECT_EQ(ppBytesToChars(7), 3);
    EXPECT_EQ(ppBytesToChars(-3), -1);
    // Each code unit keeps just its low byte, without a code page: U+00E9 becomes 0xE9, and U+0141
    // becomes 0x41, the letter A.
    EXPECT_EQ(ppStringToRawAnsi(QStringLiteral("é\u0141")), QByteArray("\xE9\x41"));
    // The classification follows Unicode and not ASCII, so accented letters, digits of other
    // scripts and the no-break space 0xA0 count. The underscore is neither a letter nor a digit.
    EXPECT_TRUE(TppCharacter::IsLetter(QChar(u'ç')));
    EXPECT_TRUE(TppCharacter::IsDigit(QChar(0x0663))) << "Arabic-Indic three";
    EXPECT_FALSE(TppCharacter::IsLetterOrDigit(QChar(u'_')));
    EXPECT_TRUE(TppCharacter::IsWhiteSpace(QChar(0xA0)));
    EXPECT_TRUE(TppCharacter::IsWhiteSpace(QChar(u'\t')));
    EXPECT_FALSE(TppCharacter::IsWhiteSpace(QChar(u'x')));
}

TEST(ppCharacter, ByteOrderMarksAreFoundWithoutMovingTheStream)
{
    struct TCase {
        QByteArray Bytes;
        TppEncoding Expected;
    };
    // The UTF-16 rows pass a length of 4 because the bytes contain a zero, at which QByteArray
    // would otherwise stop. An incomplete mark, such as the first two of the three UTF-8 bytes,
    // counts as no mark and gives Default, as do empty and plain input.
    const std::vector<TCase> cases = {
        {QByteArray("\xEF\xBB\xBFtexto"), TppEncoding::UTF8},
        {QByteArray("\xFF\xFEt\0", 4), TppEncoding::Unicode},
        {QByteArray("\xFE\xFF\0t", 4), TppEncoding::BigEndianUnicode},
        {QByteArray("\xEF\xBB"), TppEncoding::Default},
        {QByteArray("\xFF"), TppEncoding::Default},
        {QByteArray(), TppEncoding::Default},
        {QByteArray("plain"), TppEncoding::Default},
    };
    for (const TCase& c : cases) {
        // Shown as hex, because the marks are not readable as text in a failure message.
        SCOPED_TRACE(c.Bytes.toHex().toStdString());
        TMemoryStream stream;
        // Two bytes in front put the mark at position 2 instead of 0. The functions must therefore
        // look from the current position and return to it, not to the start. For the empty row the
        // stream already stands at its end.
        stream.Write("xx", 2);
        stream.Write(c.Bytes.constData(), c.Bytes.size());
        stream.SetPosition(2);
        EXPECT_EQ(TppEncodingUtils::GetStreamEncoding(stream), c.Expected);
        EXPECT_EQ(stream.GetPosition(), 2);
        EXPECT_EQ(TppEncodingUtils::GetBufferEncoding(c.Bytes), c.Expected);
        // Default has no mark, so ContainsBOM answers false for it even where Default is the
        // detected encoding.
        EXPECT_EQ(TppEncodingUtils::ContainsBOM(stream, c.Expected), c.Expected != TppEncoding::Default);
        EXPECT_EQ(stream.GetPosition(), 2);
    }
    // These lengths tell a caller how many bytes to skip after detection, and 0 for Default means
    // that nothing is skipped.
    EXPECT_EQ(TppEncodingUtils::GetBOMLength(TppEncoding::UTF8), 3);
    EXPECT_EQ(TppEncodingUtils::GetBOMLength(TppEncoding::Unicode), 2);
    EXPECT_EQ(TppEncodingUtils::GetBOMLength(TppEncoding::BigEndianUnicode), 2);
    EXPECT_EQ(TppEncodingUtils::GetBOMLength(TppEncoding::Default), 0);
    EXPECT_EQ(TppEncodingUtils::GetDefaultEncoding(), TppEncoding::Default);
    // The mark has to be the one of the encoding asked for; a UTF-8 mark does not count as a
    // UTF-16 one.
    EXPECT_FALSE(TppEncodingUtils::ContainsBOM(QByteArray("\xEF\xBB\xBF"), TppEncoding::Unicode));
}
