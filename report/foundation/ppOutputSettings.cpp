/*
 * Holds the behaviour behind the settings objects of a report producer and hooks them into
 * streaming. Each class publishes a property table whose defaults repeat the values a new object
 * starts with, and an Assign that copies field by field from a source of its own class. The
 * open-after-export choice of the rich-text and spreadsheet settings runs through two shared
 * helpers, which prefer the switch of the attached report over the local field. The classes become
 * known to the streaming system once ppRegisterOutputSettingsClasses has been called.
 */
#include "report/foundation/ppOutputSettings.h"

#include "platform/core/ComponentStream.h"
#include "report/foundation/ppResourceManager.h"

IppOpenFileSwitch::~IppOpenFileSwitch() = default;

bool ppGetOpenFile(const TObject* aReport, bool aStored)
{
    // The cast gives null both for a null aReport and for an object without the switch, so either
    // case falls back to aStored.
    const auto* producer = dynamic_cast<const IppOpenFileSwitch*>(aReport);
    return producer ? producer->GetOpenFile() : aStored;
}

void ppSetOpenFile(TObject* aReport, bool& aStored, bool aValue)
{
    // Stored before the cast, so the field holds the last value set even with a producer attached.
    // With true set and Report later cleared, ppGetOpenFile still answers true.
    aStored = aValue;
    if (auto* producer = dynamic_cast<IppOpenFileSwitch*>(aReport))
        producer->SetOpenFile(aValue);
}

TppExportComponents ppAllExportComponents()
{
    // Constructors and property tables both take their set from here, so a kind added or removed
    // changes the starting value and the streamed default together.
    return {ecText, ecLine, ecShape, ecImage, ecRichText, ecBarCode, ecTable, ecOther};
}

void ppDefineLegacyBoolean(TFiler* aFiler, const char* aName, std::function<void(bool)> aSetter)
{
    // The null writer and the false flag keep the property out of new streams. The inner lambda
    // holds its own copy of aSetter, so it doesn't depend on the parameter outliving this call.
    aFiler->DefineProperty(
        QString::fromLatin1(aName), [aSetter](TReader* aReader) { aSetter(aReader->ReadBoolean()); }, nullptr,
        false);
}

// ---------------------------------------------------------------------------
// TppTextSearchSettings

VELMIRA_CLASS_INFO(TppTextSearchSettings, table)
{
    using S = TppTextSearchSettings;
    // Each Default must equal the field's initialiser in the header; change one and the other has
    // to follow. DefaultString names none, as its starting text comes from a loaded resource.
    table.Property("CaseSensitive", &S::GetCaseSensitive, &S::SetCaseSensitive).Default(false);
    table.Property("DefaultString", &S::GetDefaultString, &S::SetDefaultString);
    table.Property("Enabled", &S::GetEnabled, &S::SetEnabled).Default(true);
    table.Property("SearchFromCurrentPage", &S::GetSearchFromCurrentPage, &S::SetSearchFromCurrentPage)
        .Default(false);
    table.Property("ShowAll", &S::GetShowAll, &S::SetShowAll).Default(false);
    table.Property("Visible", &S::GetVisible, &S::SetVisible).Default(false);
    table.Property("WholeWord", &S::GetWholeWord, &S::SetWholeWord).Default(false);
}

// The communicator gets a null owner because the unique_ptr already owns it; a component owner as
// well would mean two parties freeing it.
TppTextSearchSettings::TppTextSearchSettings()
    : FDefaultString(ppLoadStr(1069)), FWalkieTalkie(std::make_unique<TppCommunicator>(nullptr))
{
}

TppTextSearchSettings::~TppTextSearchSettings() = default;

void TppTextSearchSettings::Assign(TPersistent* aSource)
{
    // A null source or one of another class goes to the inherited Assign. Fields are copied
    // directly rather than through setters, so Visible arrives as the source holds it. The
    // communicator isn't copied: each object keeps its own.
    auto* source = dynamic_cast<TppTextSearchSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FCaseSensitive = source->FCaseSensitive;
    FDefaultString = source->FDefaultString;
    FEnabled = source->FEnabled;
    FSearchFromCurrentPage = source->FSearchFromCurrentPage;
    FSearchWhenPreview = source->FSearchWhenPreview;
    FShowAll = source->FShowAll;
    FVisible = source->FVisible;
    FWholeWord = source->FWholeWord;
}

void TppTextSearchSettings::LanguageChanged()
{
    // Replaces the current text whatever it is, including one given through SetDefaultString. The
    // resource id must stay the same as in the constructor.
    FDefaultString = ppLoadStr(1069);
}

void TppTextSearchSettings::SetSearchWhenPreview(bool aValue)
{
    // Only true touches FVisible; switching the option off again leaves the panel's visibility as
    // it was.
    FSearchWhenPreview = aValue;
    if (aValue)
        FVisible = true;
}

void TppTextSearchSettings::SetVisible(bool aValue)
{
    // The request isn't remembered: with FEnabled false, SetVisible(true) stores false, and
    // enabling later doesn't bring the panel up.
    FVisible = FEnabled && aValue;
}

// ---------------------------------------------------------------------------
// TppBackgroundPrintSettings

VELMIRA_CLASS_INFO(TppBackgroundPrintSettings, table)
{
    using S = TppBackgroundPrintSettings;
    table.Property("Active", &S::GetActive, &S::SetActive).Default(false);
    table.Property("Enabled", &S::GetEnabled, &S::SetEnabled).Default(false);
}

void TppBackgroundPrintSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppBackgroundPrintSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FActive = source->FActive;
    FEnabled = source->FEnabled;
}

void TppBackgroundPrintSettings::SetActive(bool aValue)
{
    // FEnabled starts false, so on a new object SetActive(true) leaves FActive false; after
    // SetEnabled(true) the same call stores true.
    FActive = FEnabled && aValue;
}

// ---------------------------------------------------------------------------
// TppRTFSettings

VELMIRA_CLASS_INFO(TppRTFSettings, table)
{
    using S = TppRTFSettings;
    table.Property("CacheToFile", &S::GetCacheToFile, &S::SetCacheToFile).Default(false);
    table.Property("DefaultFont", &S::GetDefaultFont, &S::SetDefaultFont);
    table.Property("ExportComponents", &S::GetExportComponents, &S::SetExportComponents)
        .Default(ppAllExportComponents());
    table.Property("MergeRichText", &S::GetMergeRichText, &S::SetMergeRichText).Default(true);
    table.Property("RichTextAsMemo", &S::GetRichTextAsMemo, &S::SetRichTextAsMemo).Default(false);
    table.Property("UsePrecisionLines", &S::GetUsePrecisionLines, &S::SetUsePrecisionLines).Default(true);
    table.Property("UseTextBoxes", &S::GetUseTextBoxes, &S::SetUseTextBoxes).Default(false);
}

// The font has to exist before the body names and sizes it, and it stays the same object for life:
// SetDefaultFont and Assign copy into it.
TppRTFSettings::TppRTFSettings() : FExportComponents(ppAllExportComponents()), FDefaultFont(std::make_unique<TFont>())
{
    FDefaultFont->SetName(QStringLiteral("Arial"));
    FDefaultFont->SetSize(10);
}

TppRTFSettings::~TppRTFSettings() = default;

void TppRTFSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppRTFSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FCacheToFile = source->FCacheToFile;
    FMergeRichText = source->FMergeRichText;
    FExportComponents = source->FExportComponents;
    // Copies the font's contents, not the pointer, so the two settings objects never share a font.
    FDefaultFont->Assign(source->FDefaultFont.get());
    FUsePrecisionLines = source->FUsePrecisionLines;
    FShiftThreshold = source->FShiftThreshold;
    FUseTextBoxes = source->FUseTextBoxes;
    FRichTextAsMemo = source->FRichTextAsMemo;
    // Takes the source's stored field, not its getter, so no producer's switch is asked or set.
    // FReport is left out too: the target stays with its own report.
    FOpenRTFFile = source->FOpenRTFFile;
}

void TppRTFSettings::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // Goes through the setter, so a value read from an older template also reaches the producer's
    // switch if Report is already set.
    ppDefineLegacyBoolean(aFiler, "OpenRTFFile", [this](bool aValue) { SetOpenRTFFile(aValue); });
}

// ---------------------------------------------------------------------------
// TppXLSSettings

VELMIRA_CLASS_INFO(TppXLSSettings, table)
{
    using S = TppXLSSettings;
    table.Property("AppName", &S::GetAppName, &S::SetAppName);
    table.Property("Author", &S::GetAuthor, &S::SetAuthor);
    table.Property("CacheToFile", &S::GetCacheToFile, &S::SetCacheToFile).Default(false);
    // Matches the header's initialiser of FDefaultBands, the detail band alone.
    table.Property("DefaultBands", &S::GetDefaultBands, &S::SetDefaultBands).Default(TppBandTypes{btDetail});
    table.Property("ExportComponents", &S::GetExportComponents, &S::SetExportComponents)
        .Default(ppAllExportComponents());
    table.Property("ExportFormattedStrings", &S::GetExportFormattedStrings, &S::SetExportFormattedStrings)
        .Default(false);
    table.Property("IgnorePageHeight", &S::GetIgnorePageHeight, &S::SetIgnorePageHeight).Default(false);
    table.Property("IncludeSingleFooter", &S::GetIncludeSingleFooter, &S::SetIncludeSingleFooter).Default(false);
    table.Property("IncludeSingleHeader", &S::GetIncludeSingleHeader, &S::SetIncludeSingleHeader).Default(false);
    table.Property("MergeAdjacentCells", &S::GetMergeAdjacentCells, &S::SetMergeAdjacentCells).Default(true);
    table.Property("PreserveLineBreaks", &S::GetPreserveLineBreaks, &S::SetPreserveLineBreaks).Default(false);
    table.Property("ScaleToPageWidth", &S::GetScaleToPageWidth, &S::SetScaleToPageWidth).Default(false);
    table.Property("Subject", &S::GetSubject, &S::SetSubject);
    table.Property("Title", &S::GetTitle, &S::SetTitle);
    table.Property("WorksheetName", &S::GetWorksheetName, &S::SetWorksheetName);
}

// FExportComponents has no initialiser in the header, so it must be filled here to agree with the
// table's default.
TppXLSSettings::TppXLSSettings() : FExportComponents(ppAllExportComponents()) {}

void TppXLSSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppXLSSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FAppName = source->FAppName;
    FAuthor = source->FAuthor;
    FMergeAdjacentCells = source->FMergeAdjacentCells;
    FCacheToFile = source->FCacheToFile;
    FDefaultBands = source->FDefaultBands;
    FExportComponents = source->FExportComponents;
    FExportFormattedStrings = source->FExportFormattedStrings;
    FExportRTFAsBitmap = source->FExportRTFAsBitmap;
    FIgnorePageHeight = source->FIgnorePageHeight;
    FIncludeSingleFooter = source->FIncludeSingleFooter;
    FIncludeSingleHeader = source->FIncludeSingleHeader;
    FScaleToPageWidth = source->FScaleToPageWidth;
    FSubject = source->FSubject;
    FTitle = source->FTitle;
    // As in the rich-text settings, the stored field is copied and FReport stays behind.
    FOpenXLSFile = source->FOpenXLSFile;
    FPreserveLineBreaks = source->FPreserveLineBreaks;
    FWorksheetName = source->FWorksheetName;
}

void TppXLSSettings::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    ppDefineLegacyBoolean(aFiler, "OpenXLSFile", [this](bool aValue) { SetOpenXLSFile(aValue); });
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// Ties registration to a lifetime: the constructor registers the four classes, the destructor
// removes the same four. A new settings class belongs in both lists.
struct TppOutputSettingsUnit {
    TppOutputSettingsUnit()
    {
        RegisterClasses({TppTextSearchSettings::ClassInfo(), TppBackgroundPrintSettings::ClassInfo(),
                         TppRTFSettings::ClassInfo(), TppXLSSettings::ClassInfo()});
    }
    ~TppOutputSettingsUnit()
    {
        for (TClass cls : {TppTextSearchSettings::ClassInfo(), TppBackgroundPrintSettings::ClassInfo(),
                           TppRTFSettings::ClassInfo(), TppXLSSettings::ClassInfo()})
            UnRegisterClass(cls);
    }
    // A copy's destructor would unregister the classes while the first object still counts on
    // them.
    TppOutputSettingsUnit(const TppOutputSettingsUnit&) = delete;
    TppOutputSettingsUnit& operator=(const TppOutputSettingsUnit&) = delete;
};

} // namespace

void ppRegisterOutputSettingsClasses()
{
    // A function-local static is built on the first call only, even with several threads calling,
    // so later calls do nothing. Its destructor runs at normal program exit.
    static const TppOutputSettingsUnit unit;
}
