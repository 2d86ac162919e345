/*
 * Packs small points into integers and serves enumerations by type name from the platform's
 * registry. A file-level object fills that registry during static initialisation and empties it at
 * exit, so a lookup made from another source's static initialiser can come too early.
 */
#include "report/foundation/ppTypes.h"

#include "platform/core/Classes.h"
#include "platform/graphics/Canvas.h"
#include "platform/printing/Printers.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/ExtCtrls.h"

#include <vector>

namespace {

uint32_t PackSmallPoint(TppSmallPoint point)
{
    // Each half goes through uint16_t first, or a negative x would sign-extend over y. For x = -1,
    // y = 2 the result is 0x0002FFFF.
    return static_cast<uint16_t>(point.x) | (static_cast<uint32_t>(static_cast<uint16_t>(point.y)) << 16);
}

TppSmallPoint UnpackSmallPoint(uint32_t packed)
{
    return {static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)};
}

} // namespace

intptr_t TppTypeConverter::SmallPointToNativeInt(TppSmallPoint aSmallPoint)
{
    // Going through int32_t makes a 64-bit result negative when y is negative: x = 0, y = -1 gives
    // -65536.
    return static_cast<int32_t>(PackSmallPoint(aSmallPoint));
}

uintptr_t TppTypeConverter::SmallPointToPointer(TppSmallPoint aSmallPoint)
{
    return static_cast<uintptr_t>(SmallPointToNativeInt(aSmallPoint));
}

TppSmallPoint TppTypeConverter::NativeIntToSmallPoint(intptr_t aValue)
{
    // Cutting to 32 bits drops the sign extension, so the round trip restores both coordinates.
    return UnpackSmallPoint(static_cast<uint32_t>(aValue));
}

TppSmallPoint TppTypeConverter::PointerToSmallPoint(uintptr_t aValue)
{
    return UnpackSmallPoint(static_cast<uint32_t>(aValue));
}

void RegisterEnumType(const QString& aTypeName, const TEnumInfo* aTypeInfo)
{
    // The null test comes first because the name is read from the descriptor.
    if (!aTypeInfo || !SameText(aTypeName, aTypeInfo->Name()))
        throw EArgumentException(
            QStringLiteral("RegisterEnumType: no enumeration named %1 given").arg(aTypeName));
    RegisterEnumInfo(aTypeInfo);
}

void UnregisterEnumType(const QString& aTypeName)
{
    UnregisterEnumInfo(aTypeName);
}

const TEnumInfo* ppFindEnumType(const QString& aTypeName)
{
    return FindEnumInfo(aTypeName);
}

TOrdType ppEnumOrdType(const QString& aTypeName)
{
    const TEnumInfo* info = ppFindEnumType(aTypeName);
    // The fallback equals the answer for a real unsigned one-byte enumeration, so callers who must
    // know whether the name exists use ppFindEnumType.
    return info ? info->OrdType() : otUByte;
}

QString ppEnumValueName(const TEnumInfo* aTypeInfo, int32_t aValue)
{
    return GetEnumName(aTypeInfo, aValue);
}

namespace {

// The enumerations that scripting and report parameters look up by name.
// Boolean the platform keeps registered itself.
const std::vector<const TEnumInfo*>& ScriptEnumerations()
{
    // Built on first use, which happens inside the constructor of ppTypesUnit. The list is
    // therefore complete before that object is, and is destroyed after it, so the destructor can
    // still walk it.
    static const std::vector<const TEnumInfo*> list = {
        TypeInfo<TBrushStyle>(),           TypeInfo<TPenStyle>(),             TypeInfo<TAlignment>(),
        TypeInfo<TppBarCodeType>(),        TypeInfo<TppBarCodeOrientation>(), TypeInfo<Tpp2DBarCodeType>(),
        TypeInfo<TppBreakType>(),          TypeInfo<TppCalcType>(),           TypeInfo<TppDataType>(),
        TypeInfo<TppDatabaseType>(),       TypeInfo<TppDBCalcType>(),         TypeInfo<TppDuplexType>(),
        TypeInfo<TppFileType>(),           TypeInfo<TppFormatType>(),         TypeInfo<TppLanguageType>(),
        TypeInfo<TppLinePositionType>(),   TypeInfo<TppLineStyleType>(),      TypeInfo<TppOutlineNodeType>(),
        TypeInfo<TppPassSettingType>(),    TypeInfo<TppPrintBehaviorType>(),  TypeInfo<TppPrintHeightType>(),
        TypeInfo<TppRangeBeginType>(),     TypeInfo<TppRangeEndType>(),       TypeInfo<TppSaveToType>(),
        TypeInfo<TppSearchOperatorType>(), TypeInfo<TShapeType>(),            TypeInfo<TppSortOrderType>(),
        TypeInfo<TppTextAlignment>(),      TypeInfo<TppUnitType>(),           TypeInfo<TppVarEventType>(),
        TypeInfo<TppVarType>(),            TypeInfo<TPrinterOrientation>(),   TypeInfo<TppDeviceStateType>(),
    };
    return list;
}

// The unit's start-up registers the enumerations; its end removes them.
struct TppTypesUnit {
    TppTypesUnit()
    {
        for (const TEnumInfo* info : ScriptEnumerations())
            RegisterEnumType(info->Name(), info);
    }
    ~TppTypesUnit()
    {
        for (const TEnumInfo* info : ScriptEnumerations())
            UnregisterEnumType(info->Name());
    }
    TppTypesUnit(const TppTypesUnit&) = delete;
    TppTypesUnit& operator=(const TppTypesUnit&) = delete;
};

const TppTypesUnit ppTypesUnit;

} // namespace
