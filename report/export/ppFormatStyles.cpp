/*
 * Gathers the distinct fonts, colours, borders, fills, display formats and whole cell formats of
 * an export's draw commands and gives each an index in order of first appearance. TppFormatStyles
 * passes a command to the element format table and registers the parts of the format only when
 * that table reports it as new. TppXLSFormatStyles adds the fixed offsets of the spreadsheet's
 * numbering to these indexes and rewrites display formats into the spreadsheet's syntax. Adding
 * appends at the end, so indexes already given out keep their meaning. The string table stands
 * apart and numbers the cell texts.
 */
#include "report/export/ppFormatStyles.h"

#include "platform/core/TypInfo.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrUtils.h"
#include "report/foundation/ppCharacter.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppUtils.h"

#include <array>
#include <charconv>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>

VELMIRA_CLASS_INFO(TppFontTable, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppColorTable, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppBorderTable, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppFillTable, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppElementFormat, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppElementFormatTable, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppStringTableItem, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppStringTable, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppFormatStyles, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSDefaultFormats, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppXLSFormatStyles, table) { Q_UNUSED(table); }

namespace {

constexpr TColor clWhiteText = 0xFFFFFF;

// The properties a cell format reads, found once per command class: the
// lookup by name is the dearest part of reading them, and every cell of
// an export reads them.
struct TFormatProperties {
    explicit TFormatProperties(TClass aClass)
        : Angle(GetPropInfo(aClass, QStringLiteral("Angle"))), Border(GetPropInfo(aClass, QStringLiteral("Border"))),
          Transparent(GetPropInfo(aClass, QStringLiteral("Transparent"))),
          Color(GetPropInfo(aClass, QStringLiteral("Color"))),
          DisplayFormat(GetPropInfo(aClass, QStringLiteral("DisplayFormat"))),
          Font(GetPropInfo(aClass, QStringLiteral("Font"))),
          TextAlignment(GetPropInfo(aClass, QStringLiteral("TextAlignment"))),
          VerticalAlignment(GetPropInfo(aClass, QStringLiteral("VerticalAlignment"))),
          IsMultiLine(GetPropInfo(aClass, QStringLiteral("IsMultiLine")))
    {
    }
    // Null where the class has no such property. ReadFormat tests each pointer before use and then
    // leaves that part of the reading empty, or Transparent false.
    const TPropInfo* Angle;
    const TPropInfo* Border;
    const TPropInfo* Transparent;
    const TPropInfo* Color;
    const TPropInfo* DisplayFormat;
    const TPropInfo* Font;
    const TPropInfo* TextAlignment;
    const TPropInfo* VerticalAlignment;
    const TPropInfo* IsMultiLine;
};

const TFormatProperties& FormatProperties(TClass aClass)
{
    // The lock covers both the lookup and the filling of a new slot. The reference returned
    // outlives it: each entry sits behind its own unique_ptr, so a rehash moves the pointer and
    // not the object, and nothing erases entries. If making an entry throws, the slot stays null
    // and the next call tries again.
    static std::mutex lock;
    static std::unordered_map<TClass, std::unique_ptr<TFormatProperties>> known;
    const std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<TFormatProperties>& properties = known[aClass];
    if (!properties)
        properties = std::make_unique<TFormatProperties>(aClass);
    return *properties;
}

// Key fields are appended where they go, each followed by its separator:
// a key is read per cell, and a text made per field costs more than the
// lookup itself.
void AppendField(QString& aKey, const QString& aText) { aKey += aText; }
// The shortest text that reads back as the same number.
void AppendField(QString& aKey, double aValue)
{
    // The longest shortest-form double takes 24 characters, so to_chars can't run out of room and
    // its error code need not be read. It also ignores the locale: a half is 0.5 everywhere.
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, aValue).ptr;
    aKey += QLatin1StringView(digits, end - digits);
}
// Enums and flags must be cast to int by the caller, since enums are not integral types and
// std::to_chars accepts no bool. A 64-bit value needs at most 20 characters, sign included, out of
// the 24.
template <class T>
    requires std::is_integral_v<T>
void AppendField(QString& aKey, T aValue)
{
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, aValue).ptr;
    aKey += QLatin1StringView(digits, end - digits);
}

// The comma fold runs from left to right, so the fields keep their order and the last one also
// gets a separator: 3 and 0 with a slash give 3/0/.
template <class... T> void AppendFields(QString& aKey, char16_t aSeparator, const T&... aFields)
{
    ((AppendField(aKey, aFields), aKey += aSeparator), ...);
}

// Writes positions, colour, style, visibility and weight in that order. Position bits 15, colour
// 0, style 0, visible and weight 1.5 give 15/0/0/1/1.5/.
void AppendBorderKey(QString& aKey, const TppBorder& aBorder)
{
    AppendFields(aKey, u'/', aBorder.GetBorderPositions().Bits().to_ullong(), int64_t(aBorder.GetColor()),
                 int(aBorder.GetStyle()), int(aBorder.GetVisible()), double(aBorder.GetWeight()));
}

// Fonts that agree in these seven attributes get the same key text, so an attribute that should
// tell two formats apart has to be written here as well.
void AppendFontKey(QString& aKey, const TFont& aFont)
{
    AppendFields(aKey, u'/', aFont.GetName(), int64_t(aFont.GetHeight()), int64_t(aFont.GetColor()),
                 int64_t(aFont.GetCharset()), aFont.GetStyle().Bits().to_ullong(), int(aFont.GetPitch()),
                 int64_t(aFont.GetOrientation()));
}

}  // namespace

// ---------------------------------------------------------------- tables

TppFontTable::TppFontTable() { FInnerList.SetOwnsObjects(true); }

// Scans from the start and gives the first match, or -1 when there is none.
int32_t TppFontTable::Find(const TFont& aFont) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (TppFont::Compare(*GetItemForIndex(i), aFont))
            return i;
    return -1;
}

// The table stores a clone and its list takes ownership of it through release, so the caller keeps
// its own font and may change or free it afterwards.
int32_t TppFontTable::Add(const TFont& aFont)
{
    const int32_t found = Find(aFont);
    return found >= 0 ? found : FInnerList.Add(TppFont::Clone(aFont).release());
}

TFont* TppFontTable::GetItemForIndex(int32_t aIndex) const { return static_cast<TFont*>(FInnerList.GetItem(aIndex)); }

// FItems gives the colour for an index and FIndex the index for a colour; both must grow together.
// After the push the new entry is the last one, so a third distinct colour gets index 2, and
// adding it again gives 2 without growing either.
int32_t TppColorTable::Add(TColor aColor)
{
    const auto found = FIndex.constFind(aColor);
    if (found != FIndex.constEnd())
        return found.value();
    FItems.push_back(aColor);
    FIndex.insert(aColor, GetCount() - 1);
    return GetCount() - 1;
}

TColor TppColorTable::GetItemForIndex(int32_t aIndex) const
{
    // The index is checked here because the subscript below does no range check of its own.
    if (aIndex < 0 || aIndex >= GetCount())
        ppListIndexError(aIndex);
    return FItems[static_cast<size_t>(aIndex)];
}

TppBorderTable::TppBorderTable()
{
    FInnerList.SetOwnsObjects(true);
    // Entry 0 is a fresh default border. Find answers 0 for a border that isn't visible without
    // looking at the list, so this entry must be present and stay first.
    FInnerList.Add(new TppBorder(nullptr));
}

int32_t TppBorderTable::Find(const TppBorder& aBorder) const
{
    // Invisible borders share entry 0 whatever their colour, style or weight, so they never add
    // entries of their own.
    if (!aBorder.GetVisible())
        return 0;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetItemForIndex(i)->EqualTo(aBorder))
            return i;
    return -1;
}

int32_t TppBorderTable::Add(const TppBorder& aBorder)
{
    const int32_t found = Find(aBorder);
    if (found >= 0)
        return found;
    auto* copy = new TppBorder(nullptr);
    // Assign takes a pointer to a non-const source, hence the cast. The copy has no owner
    // component; the list frees it.
    copy->Assign(const_cast<TppBorder*>(&aBorder));
    return FInnerList.Add(copy);
}

TppBorder* TppBorderTable::GetItemForIndex(int32_t aIndex) const
{
    return static_cast<TppBorder*>(FInnerList.GetItem(aIndex));
}

TppFillTable::TppFillTable()
{
    FInnerList.SetOwnsObjects(true);
    // Makes clNone fill 0. A transparent element format has the colour clNone, so its later Add
    // finds this entry instead of making another.
    Add(clNone);
}

int32_t TppFillTable::Find(TColor aColor) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetItemForIndex(i)->GetColor() == aColor)
            return i;
    return -1;
}

int32_t TppFillTable::Add(TColor aColor)
{
    const int32_t found = Find(aColor);
    if (found >= 0)
        return found;
    auto* brush = new TBrush();
    brush->SetColor(aColor);
    return FInnerList.Add(brush);
}

TBrush* TppFillTable::GetItemForIndex(int32_t aIndex) const { return static_cast<TBrush*>(FInnerList.GetItem(aIndex)); }

// --------------------------------------------------------- element format

TppElementFormat::TppElementFormat() : FBorder(std::make_unique<TppBorder>(nullptr)), FFont(std::make_unique<TppFont>())
{
}

// Delegates first, so the border and font objects exist before the command is read, and a property
// the command lacks keeps its default.
TppElementFormat::TppElementFormat(TppDrawCommand* aDrawCommand) : TppElementFormat()
{
    AssignFromDrawCommand(aDrawCommand);
}

TppElementFormat::~TppElementFormat() = default;

namespace {

// What a command tells of its format; what it has no property for stays
// empty.
struct TFormatReading {
    // An empty optional means the command has no such property, which differs from a property that
    // reads as 0. Border and Font are pointers borrowed from the command, so a reading must not
    // outlive it.
    std::optional<int64_t> Angle;
    std::optional<TPersistent*> Border;
    bool Transparent = false;
    std::optional<int64_t> Color;
    std::optional<QString> DisplayFormat;
    std::optional<TPersistent*> Font;
    std::optional<int64_t> TextAlignment;
    std::optional<int64_t> VerticalAlignment;
    std::optional<bool> IsMultiLine;
};

TFormatReading ReadFormat(TppDrawCommand& aDrawCommand)
{
    TFormatReading reading;
    // A plain text, nearly every cell, answers through its own getters, the
    // ones its properties read.
    if (aDrawCommand.ClassType() == TppDrawText::ClassInfo()) {
        const auto& text = static_cast<const TppDrawText&>(aDrawCommand);
        reading.Angle = text.GetAngle();
        reading.Border = text.GetBorder();
        reading.Transparent = text.GetTransparent();
        reading.Color = text.GetColor();
        reading.DisplayFormat = text.GetDisplayFormat();
        reading.Font = text.GetFont();
        reading.TextAlignment = text.GetTextAlignment();
        reading.VerticalAlignment = text.GetVerticalAlignment();
        reading.IsMultiLine = text.GetIsMultiLine();
        return reading;
    }
    // A class derived from the plain text also comes this way, because the test above asks for the
    // exact class.
    const TFormatProperties& has = FormatProperties(aDrawCommand.ClassType());
    const auto ordinal = [&aDrawCommand](std::optional<int64_t>& aValue, const TPropInfo* aProperty) {
        if (aProperty)
            aValue = GetOrdProp(&aDrawCommand, aProperty);
    };
    const auto object = [&aDrawCommand](std::optional<TPersistent*>& aValue, const TPropInfo* aProperty) {
        if (aProperty)
            aValue = dynamic_cast<TPersistent*>(GetObjectProp(&aDrawCommand, aProperty));
    };
    ordinal(reading.Angle, has.Angle);
    object(reading.Border, has.Border);
    // A command without the property counts as opaque, so its Color, if it has one, is used as the
    // fill.
    reading.Transparent = has.Transparent && GetOrdProp(&aDrawCommand, has.Transparent) != 0;
    ordinal(reading.Color, has.Color);
    if (has.DisplayFormat)
        reading.DisplayFormat = GetStrProp(&aDrawCommand, has.DisplayFormat);
    object(reading.Font, has.Font);
    ordinal(reading.TextAlignment, has.TextAlignment);
    ordinal(reading.VerticalAlignment, has.VerticalAlignment);
    if (has.IsMultiLine)
        reading.IsMultiLine = GetOrdProp(&aDrawCommand, has.IsMultiLine) != 0;
    return reading;
}

// Whether a plain text reads as the format, found without a reading: the
// fields compared as AssignFromDrawCommand would set them. White text on a
// transparent text, which the reading turns black, is never found here.
bool PlainTextHasFormat(const TppDrawText& aText, const TppElementFormat& aFormat)
{
    const bool transparent = aText.GetTransparent();
    const TFont& font = *aText.GetFont();
    if (transparent && font.GetColor() == clWhiteText)
        return false;
    // Must stay in step with AssignFromDrawCommand: a field added there but not here would let a
    // text match a format that differs in it. The text's own colour is ignored when it is
    // transparent, since the reading stores clNone then.
    return aFormat.GetAngle() == static_cast<int32_t>(aText.GetAngle()) &&
           aFormat.GetBorder()->EqualTo(*aText.GetBorder()) &&
           aFormat.GetColor() == (transparent ? clNone : aText.GetColor()) &&
           aFormat.GetDisplayFormat() == aText.GetDisplayFormat() && TppFont::Compare(*aFormat.GetFont(), font) &&
           aFormat.GetTextAlignment() == aText.GetTextAlignment() &&
           aFormat.GetVerticalAlignment() == aText.GetVerticalAlignment() &&
           aFormat.GetWrapText() == aText.GetIsMultiLine();
}

} // namespace

// Overwrites the fields the command has a property for and leaves the others as they were, so the
// result depends on what the format held before. The fill colour is the exception and is set each
// time.
void TppElementFormat::AssignFromDrawCommand(TppDrawCommand* aDrawCommand)
{
    const TFormatReading read = ReadFormat(*aDrawCommand);
    if (read.Angle)
        FAngle = static_cast<int32_t>(*read.Angle);
    if (read.Border)
        FBorder->Assign(*read.Border);
    // Reset first, so that a transparent command, or one without a Color, never keeps a fill from
    // an earlier reading.
    FColor = clNone;
    if (!read.Transparent && read.Color)
        FColor = static_cast<TColor>(*read.Color);
    if (read.DisplayFormat)
        FDisplayFormat = *read.DisplayFormat;
    if (read.Font) {
        FFont->Assign(*read.Font);
        // White text with no fill of its own is turned black, as it would not show on a white
        // sheet. The same white font on an opaque blue cell stays white.
        if (read.Transparent && FFont->GetColor() == clWhiteText)
            FFont->SetColor(clBlack);
    }
    if (read.TextAlignment)
        FTextAlignment = static_cast<TppTextAlignment>(*read.TextAlignment);
    if (read.VerticalAlignment)
        FVerticalAlignment = static_cast<TppAlignVerticalType>(*read.VerticalAlignment);
    if (read.IsMultiLine)
        FWrapText = *read.IsMultiLine;
}

// True when reading the command over a copy changes nothing; this format itself is not touched. A
// command without a Color reads as clNone, so it can match only a format that has no fill.
bool TppElementFormat::CompareToDrawCommand(TppDrawCommand* aDrawCommand) const
{
    // The command's reading starts from this format's fields, as a property
    // the command lacks leaves a field unchanged.
    TppElementFormat other;
    other.AssignFormat(*this);
    other.AssignFromDrawCommand(aDrawCommand);
    return other.EqualTo(*this);
}

// Copies the contents of the border and font into this format's own objects rather than sharing
// pointers, so either format can be changed or freed alone.
void TppElementFormat::AssignFormat(const TppElementFormat& aSource)
{
    FAngle = aSource.FAngle;
    FBorder->Assign(aSource.FBorder.get());
    FColor = aSource.FColor;
    FDisplayFormat = aSource.FDisplayFormat;
    FFont->Assign(aSource.FFont.get());
    FTextAlignment = aSource.FTextAlignment;
    FVerticalAlignment = aSource.FVerticalAlignment;
    FWrapText = aSource.FWrapText;
}

// Joins the fields into one text for the hash lookup of TppElementFormatTable. It covers the same
// fields as EqualTo and AssignFormat; a new field belongs in all three, or differing formats would
// share an index.
QString TppElementFormat::Key() const
{
    QString key;
    key.reserve(160);
    AppendFields(key, u'|', int64_t(FAngle));
    AppendBorderKey(key, *FBorder);
    key += u'|';
    AppendFields(key, u'|', int64_t(FColor), FDisplayFormat);
    AppendFontKey(key, *FFont);
    key += u'|';
    AppendFields(key, u'|', int(FTextAlignment), int(FVerticalAlignment), int(FWrapText));
    return key;
}

bool TppElementFormat::EqualTo(const TppElementFormat& aFormat) const
{
    return FAngle == aFormat.FAngle && FBorder->EqualTo(*aFormat.FBorder) && FColor == aFormat.FColor &&
           FDisplayFormat == aFormat.FDisplayFormat && TppFont::Compare(*FFont, *aFormat.FFont) &&
           FTextAlignment == aFormat.FTextAlignment && FVerticalAlignment == aFormat.FVerticalAlignment &&
           FWrapText == aFormat.FWrapText;
}

TppElementFormatTable::TppElementFormatTable() { FInnerList.SetOwnsObjects(true); }

TppElementFormatTable::~TppElementFormatTable() = default;

int32_t TppElementFormatTable::Add(TppDrawCommand* aDrawCommand)
{
    bool added = false;
    return Add(aDrawCommand, added);
}

// Tries the cheap ways first: a plain text against the recent formats without a reading, then a
// full reading against the same formats, and last the key in the hash index. aAdded is true only
// when the table gained an entry, which tells the caller to register its parts.
int32_t TppElementFormatTable::Add(TppDrawCommand* aDrawCommand, bool& aAdded)
{
    // A format is read per cell: the reading goes into a format kept from
    // one call to the next, started afresh from a blank one, and only a new
    // format leaves it to the table.
    aAdded = false;
    // Nearly every cell is a plain text in one of the last formats read:
    // it is found without reading its format into one.
    if (aDrawCommand->ClassType() == TppDrawText::ClassInfo()) {
        const auto& text = static_cast<const TppDrawText&>(*aDrawCommand);
        for (const TRecent& recent : FRecent)
            if (PlainTextHasFormat(text, *recent.Format))
                return recent.Index;
    }
    if (!FBlank)
        FBlank = std::make_unique<TppElementFormat>();
    if (!FReading)
        FReading = std::make_unique<TppElementFormat>();
    // Reading leaves fields without a property unchanged, so without this reset a cell could
    // inherit, say, the angle of the cell before it.
    FReading->AssignFormat(*FBlank);
    FReading->AssignFromDrawCommand(aDrawCommand);
    // A report's cells cycle through a few formats: one of the last read
    // is found by comparing fields, dearer only than building a key.
    for (const TRecent& recent : FRecent)
        if (recent.Format->EqualTo(*FReading))
            return recent.Index;
    const QString key = FReading->Key();
    const auto found = FIndex.constFind(key);
    if (found != FIndex.constEnd()) {
        // The format had dropped out of the recent ones or was never among them. Noting it again
        // lets the next cell in this format stop at the comparisons above.
        Remember(*FReading, found.value());
        return found.value();
    }
    aAdded = true;
    // The list takes over the object and FReading becomes null, so a later call makes a new one.
    // The key had to be built before this point.
    TppElementFormat* format = FReading.release();
    const int32_t index = FInnerList.Add(format);
    FIndex.insert(key, index);
    Remember(*format, index);
    return index;
}

// Keeps copies of the last 16 formats noted. Once full, it overwrites the slots in turn, slot 15
// being followed by slot 0 as (15 + 1) % 16 is 0. A match in Add does not move a format, so the
// order is that of noting, not of last use.
void TppElementFormatTable::Remember(const TppElementFormat& aFormat, int32_t aIndex)
{
    constexpr size_t kept = 16;
    if (FRecent.size() < kept) {
        FRecent.push_back({std::make_unique<TppElementFormat>(), aIndex});
        FRecent.back().Format->AssignFormat(aFormat);
        return;
    }
    TRecent& oldest = FRecent[FOldestRecent];
    FOldestRecent = (FOldestRecent + 1) % kept;
    oldest.Format->AssignFormat(aFormat);
    oldest.Index = aIndex;
}

TppElementFormat* TppElementFormatTable::GetItemForIndex(int32_t aIndex) const
{
    return static_cast<TppElementFormat*>(FInnerList.GetItem(aIndex));
}

// ------------------------------------------------------------ string table

TppStringTable::TppStringTable() { FInnerList.SetOwnsObjects(true); }

// Counts each call, repeats included, while a text is stored once: adding a, b, a returns 0, 1, 0
// and raises the occurrence count by 3.
int32_t TppStringTable::Add(const QString& aValue)
{
    ++FOccurenceCount;
    // One lookup finds a known text or makes its slot.
    const auto [slot, added] = FIndex.try_emplace(aValue, 0);
    if (!added)
        return slot->second;
    try {
        slot->second = FInnerList.Add(new TppStringTableItem(aValue));
    } catch (...) {
        // The slot was made with a placeholder index of 0. Left in place after a failure, it would
        // make the next Add of this text return the first text's index.
        FIndex.erase(slot);
        throw;
    }
    return slot->second;
}

int32_t TppStringTable::IndexOf(const QString& aValue) const
{
    const auto found = FIndex.find(aValue);
    return found == FIndex.end() ? -1 : found->second;
}

void TppStringTable::Clear()
{
    inherited::Clear();
    // The map has to go with the list, or a text added later would be found at an index the
    // emptied list no longer has.
    FIndex.clear();
    FOccurenceCount = 0;
}

TppStringTableItem* TppStringTable::GetItemForIndex(int32_t aIndex) const
{
    return static_cast<TppStringTableItem*>(FInnerList.GetItem(aIndex));
}

// ------------------------------------------------------------ format styles

TppFormatStyles::TppFormatStyles()
    : FBorders(std::make_unique<TppBorderTable>()), FColors(std::make_unique<TppColorTable>()),
      FDisplayFormats(std::make_unique<TStringList>()), FElementFormats(std::make_unique<TppElementFormatTable>()),
      FFills(std::make_unique<TppFillTable>()), FFonts(std::make_unique<TppFontTable>())
{
}

TppFormatStyles::~TppFormatStyles() = default;

void TppFormatStyles::Add(TppDrawCommand* aDrawCommand) { AddFormat(aDrawCommand); }

// An existing format's parts were registered when it was new.
int32_t TppFormatStyles::AddFormat(TppDrawCommand* aDrawCommand)
{
    bool added = false;
    const int32_t index = FElementFormats->Add(aDrawCommand, added);
    if (!added)
        return index;
    const TppElementFormat* format = FElementFormats->GetItemForIndex(index);
    // The format's border, font and colours are copied into separate tables, each with its own
    // numbering; the number returned is that of the whole format.
    FBorders->Add(*format->GetBorder());
    FFonts->Add(*format->GetFont());
    // The string list is searched first so that a display format is listed once. An empty one
    // means no format and is not listed.
    if (!format->GetDisplayFormat().isEmpty() && FDisplayFormats->IndexOf(format->GetDisplayFormat()) < 0)
        FDisplayFormats->Add(format->GetDisplayFormat());
    // The order here decides the colour numbers: font first, then fill, then border. It matters
    // because the spreadsheet palette takes the colours that come first. A transparent format
    // registers clNone as its fill colour.
    FColors->Add(format->GetFont()->GetColor());
    FColors->Add(format->GetColor());
    FFills->Add(format->GetColor());
    // The colour of a hidden border is left out, so it takes up no place in the colour table.
    if (format->GetBorder()->GetVisible())
        FColors->Add(format->GetBorder()->GetColor());
    return index;
}

// ------------------------------------------------------ spreadsheet styles

TppXLSDefaultFormats::TppXLSDefaultFormats()
{
    static const char* const Positive[] = {"$#,0.00", "#,0.00$", "$ #,0.00", "#,0.00 $"};
    static const char* const Negative[] = {"($#,0.00)",  "-$#,0.00",   "$-#,0.00",  "$#,0.00-",
                                           "(#,0.00$)",  "-#,0.00$",   "#,0.00-$",  "#,0.00$-",
                                           "-#,0.00 $",  "-$ #,0.00",  "#,0.00 $-", "$ #,0.00-",
                                           "$ -#,0.00",  "#,0.00- $",  "($ #,0.00)", "(#,0.00 $)"};
    // The two settings pick a pattern for positive and one for negative amounts, and the remainder
    // keeps each within its array. CurrencyFormat 3 and NegCurrFormat 8 give #,0.00 $;-#,0.00 $,
    // and with the symbol kr the conversion makes that #,0.00 "kr";-#,0.00 "kr".
    const TFormatSettings& settings = FormatSettings();
    Currency = TppXLSFormatStyles::GetCompatibleNumericDisplayFormat(
        QString::fromLatin1(Positive[settings.CurrencyFormat % 4]) + QLatin1Char(';') +
        QString::fromLatin1(Negative[settings.NegCurrFormat % 16]));
    // The report's pictures name minutes "nn"; the spreadsheet's "mm".
    Date = TppXLSFormatStyles::GetCompatibleDateTimeDisplayFormat(settings.ShortDateFormat);
    // Works on a copy, since replace changes the string it is called on and the settings must stay
    // as they are.
    Time = TppXLSFormatStyles::GetCompatibleDateTimeDisplayFormat(
        QString(settings.ShortTimeFormat).replace(QStringLiteral("AMPM"), QStringLiteral("AM/PM")));
    DateTime = Date + QLatin1Char(' ') + Time;
}

// The spreadsheet's default font is Calibri 11 (Carlito here, with the same
// metrics); element format 0 is a plain transparent text.
TppXLSFormatStyles::TppXLSFormatStyles() : FDefaultFormats(std::make_unique<TppXLSDefaultFormats>())
{
    TppFont font;
    font.SetName(QStringLiteral("Calibri"));
    font.SetSize(11);
    font.SetColor(clBlack);
    // Must be the first font added, because GetDefaultFont returns entry 0. The base constructor
    // has already made the tables, with the font table still empty.
    GetFonts()->Add(font);
    const int32_t zeroWidth = ppGetTextWidth(font, QStringLiteral("0"));
    // Turns the width of a zero from pixels to twips, 1440 to the inch. A zero 7 pixels wide at 96
    // per inch is 105 twips, so the scale is 256 / 105, about 2.44, and one zero's width comes to
    // 256 units. A width of 0 falls back to a scale of 1 instead of dividing by zero.
    const double twips = double(zeroWidth) * 1440.0 / ppScreenPixelsPerInch();
    FDefaultFontWidthScale = twips > 0 ? 256.0 / twips : 1.0;
    TppDrawText text(nullptr);
    text.SetTransparent(true);
    // The text lives on the stack, which is fine as the table keeps a format of its own and not
    // the command.
    Add(&text);
}

TppXLSFormatStyles::~TppXLSFormatStyles() = default;

TFont* TppXLSFormatStyles::GetDefaultFont() const
{
    return GetFonts()->GetCount() > 0 ? GetFonts()->GetItemForIndex(0) : nullptr;
}

// Adds the font if it is new. The XLS numbering of fonts leaves out 4, so entries 0 to 3 keep
// their number and entry 4 becomes 5.
int32_t TppXLSFormatStyles::GetFontIndex(const TFont& aFont)
{
    const int32_t index = GetFonts()->Add(aFont);
    return index > 3 ? index + 1 : index;
}

// The palette holds the table's first 56 colours; a later colour takes the
// nearest of them, so no index leaves the palette.
int32_t TppXLSFormatStyles::GetColorIndex(TColor aColor)
{
    const int32_t index = GetColors()->Add(aColor);
    // Palette entries are numbered from 8 in the file, so the first colour is 8 and the 56th is
    // 63.
    if (index < XLSPaletteSize)
        return index + 8;
    const auto channels = [](TColor aValue) {
        // Resolves system colours to real ones before the split. Red is in the lowest byte, then
        // green, then blue.
        const TColor rgb = ColorToRGB(aValue);
        return std::array<int32_t, 3>{rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
    };
    const auto wanted = channels(aColor);
    int32_t nearest = 0;
    int64_t nearestDistance = INT64_MAX;
    for (int32_t i = 0; i < XLSPaletteSize; ++i) {
        const auto entry = channels(GetColors()->GetItemForIndex(i));
        int64_t distance = 0;
        for (int c = 0; c < 3; ++c)
            distance += int64_t(entry[c] - wanted[c]) * (entry[c] - wanted[c]);
        // The distance is the sum of the squared channel differences, so one that is off by 10 in
        // red alone scores 100. Being strict, the test keeps the earlier entry on a tie.
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = i;
        }
    }
    return nearest + 8;
}

// The first listed format gets 164, where the numbers for custom formats begin. This lookup adds
// nothing, so the format has to be registered through AddFormat beforehand.
int32_t TppXLSFormatStyles::GetDisplayFormatIndex(const QString& aDisplayFormat) const
{
    return GetDisplayFormats()->IndexOf(aDisplayFormat) + 164;
}

// Registers the format if it is new. Element format 0, added by the constructor, becomes 21.
int32_t TppXLSFormatStyles::GetElementFormatIndex(TppDrawCommand* aDrawCommand) { return AddFormat(aDrawCommand) + 21; }

QString TppXLSFormatStyles::GetDefaultDisplayFormat(TppDataType aDataType) const
{
    switch (aDataType) {
    case dtBoolean:
        return FDefaultFormats->Boolean;
    case dtDate:
        return FDefaultFormats->Date;
    case dtTime:
        return FDefaultFormats->Time;
    case dtDateTime:
        return FDefaultFormats->DateTime;
    case dtInteger:
    case dtLargeInt:
    case dtLongint:
        return FDefaultFormats->Integer;
    case dtSingle:
    case dtDouble:
    case dtExtended:
        return FDefaultFormats->Decimal;
    case dtCurrency:
        return FDefaultFormats->Currency;
    default:
        return QString();
    }
}

QString TppXLSFormatStyles::GetDefaultDisplayFormat(TppDrawCommand* aDrawCommand) const
{
    TppDataType dataType = aDrawCommand->GetDataType();
    const Variant value = aDrawCommand->GetValue();
    // A variant field is judged by the value it holds; with a null value it stays dtVariant, which
    // has no default format.
    if (dataType == dtVariant && !VarIsNull(value))
        dataType = ppVarTypeToDataType(VarType(value));
    const QString& format = aDrawCommand->GetDisplayFormat();
    if (!format.isEmpty()) {
        switch (dataType) {
        case dtDate:
        case dtTime:
        case dtDateTime:
            return GetCompatibleDateTimeDisplayFormat(format);
        case dtInteger:
        case dtDouble:
        case dtExtended:
        case dtCurrency:
        case dtLargeInt:
        case dtLongint:
            return CompatibleNumericFormat(format);
        default:
            return format;
        }
    }
    // Reached only when the command has no format of its own. The fraction of the serial number is
    // the time of day, so a whole number such as 45000.0 is shown as a date alone, while 45000.5,
    // noon, keeps date and time.
    if (dataType == dtDateTime && !VarIsNull(value) && !VarIsEmpty(value)) {
        const double serial = value.AsDouble();
        if (serial == static_cast<double>(static_cast<int64_t>(serial)))
            dataType = dtDate;
    }
    return GetDefaultDisplayFormat(dataType);
}

const QString& TppXLSFormatStyles::CompatibleNumericFormat(const QString& aDisplayFormat) const
{
    // Keeps the last conversion, as neighbouring cells tend to share a format. The currency symbol
    // is part of the comparison because the conversion puts it into the text. The reference
    // returned points into this cache and changes with the next different format.
    const QString& symbol = FormatSettings().CurrencyString;
    if (!FLastNumericFormat || FLastNumericFormat->Format != aDisplayFormat || FLastNumericFormat->Symbol != symbol)
        FLastNumericFormat = TNumericFormatMade{aDisplayFormat, symbol, GetCompatibleNumericDisplayFormat(aDisplayFormat)};
    return FLastNumericFormat->Made;
}

QString TppXLSFormatStyles::GetCompatibleDateTimeDisplayFormat(const QString& aDisplayFormat)
{
    QString result = aDisplayFormat;
    // The double letters must go first: replacing :n before :nn would turn h:nn into h:mn. An n
    // counts as minutes only beside a colon, so hh:nn:ss becomes hh:mm:ss and other letters n
    // stay.
    for (const auto& [from, to] : {std::pair{":nn", ":mm"}, {"nn:", "mm:"}, {":n", ":m"}, {"n:", "m:"}})
        result = StringReplace(result, QString::fromLatin1(from), QString::fromLatin1(to), rfIgnoreCase);
    return result.replace(QLatin1Char('\''), QLatin1Char('"'));
}

namespace {

// Report formats quote with ' and take % as the percent operator; the
// spreadsheet quotes with " and the percent sign stays a literal.
QString ConvertQuotes(const QString& aFormat)
{
    // Three states tell plain format text from the two kinds of literal. Outside, 0.0% becomes
    // 0.0"%", while a percent sign already inside a literal is copied unchanged.
    enum { Outside, InDouble, InSingle } state = Outside;
    QString result;
    for (QChar c : aFormat) {
        switch (state) {
        case Outside:
            if (c == u'"') {
                result += c;
                state = InDouble;
            } else if (c == u'%') {
                result += QStringLiteral("\"%\"");
            } else if (c == u'\'') {
                result += u'"';
                state = InSingle;
            } else {
                result += c;
            }
            break;
        case InDouble:
            result += c;
            if (c == u'"')
                state = Outside;
            break;
        case InSingle:
            // A double quote inside a single-quoted literal would end the converted literal too
            // early, so it becomes a single quote: 'a"b' gives "a'b".
            if (c == u'"') {
                result += u'\'';
            } else if (c == u'\'') {
                result += u'"';
                state = Outside;
            } else {
                result += c;
            }
            break;
        }
    }
    // Closes a literal the format left open, so 0 'kg gives 0 "kg".
    if (state != Outside)
        result += u'"';
    return result;
}

QString QuoteLetterRuns(const QString& aFormat)
{
    QString result;
    bool inRun = false;
    for (QChar c : aFormat) {
        const bool letter = TppCharacter::IsLetter(c);
        // A quote goes in wherever letters begin or end, so 0 kg h becomes 0 "kg" "h". A run that
        // reaches the end of the text is closed after the loop.
        if (letter != inRun)
            result += u'"';
        inRun = letter;
        result += c;
    }
    if (inRun)
        result += u'"';
    return result;
}

}  // namespace

QString TppXLSFormatStyles::GetCompatibleNumericDisplayFormat(const QString& aDisplayFormat)
{
    QString result = aDisplayFormat;
    // Puts a digit place before a leading comma, here and at the start of the negative section
    // below: ,0.00;-,0.00 becomes #,0.00;-#,0.00.
    if (result.startsWith(u','))
        result.prepend(u'#');
    result = StringReplace(result, QStringLiteral(";-,"), QStringLiteral(";-#,"), {});
    const QString symbol = FormatSettings().CurrencyString;
    if (symbol != QStringLiteral("$") && result.contains(u'$')) {
        QStringList sections = result.split(u';');
        // The symbol is put in only where the format has exactly a positive and a negative
        // section; other formats keep their dollar sign.
        if (sections.size() == 2) {
            for (QString& section : sections)
                section = section.replace(u'$', symbol).trimmed();
            result = sections.join(u';');
        }
    }
    // Has to follow the symbol replacement, so that letters brought in by a symbol such as kr can
    // still be quoted.
    result = ConvertQuotes(result);
    // Letters are quoted only in a format that has no quotes at this point; otherwise a run inside
    // an existing literal would get a second pair, which would break it up.
    if (!result.contains(u'"'))
        result = QuoteLetterRuns(result);
    return result;
}
