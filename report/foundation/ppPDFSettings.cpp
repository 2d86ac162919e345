/*
 * Publishes the PDF options to the class tables, copies one set of options into another, and keeps
 * options that depend on each other in step. The setters written here do more than store a value:
 * they clamp a number, swap one font option for another, or switch off what PDF/A rules out.
 * Assign writes the fields directly, so it takes over the source's combination without running
 * those rules again. OpenPDFFile is read and set together with the report in FReport, through
 * shared helpers. Both classes are registered on the first call of ppRegisterPDFSettingsClasses
 * and unregistered when the program ends.
 */
#include "report/foundation/ppPDFSettings.h"

#include "platform/core/ComponentStream.h"
#include "report/foundation/ppOutputSettings.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TppPDFEncryptSettings

VELMIRA_CLASS_INFO(TppPDFEncryptSettings, table)
{
    using E = TppPDFEncryptSettings;
    // Each default in this table equals the initialiser of its field in the header. Change the two
    // together, or a new object and the table disagree about what the default is.
    table.Property("AllowCopy", &E::GetAllowCopy, &E::SetAllowCopy).Default(true);
    table.Property("AllowInteract", &E::GetAllowInteract, &E::SetAllowInteract).Default(true);
    table.Property("AllowModify", &E::GetAllowModify, &E::SetAllowModify).Default(true);
    table.Property("AllowPrint", &E::GetAllowPrint, &E::SetAllowPrint).Default(true);
    table.Property("AllowExtract", &E::GetAllowExtract, &E::SetAllowExtract).Default(true);
    table.Property("AllowAssemble", &E::GetAllowAssemble, &E::SetAllowAssemble).Default(true);
    table.Property("AllowQualityPrint", &E::GetAllowQualityPrint, &E::SetAllowQualityPrint).Default(true);
    table.Property("Enabled", &E::GetEnabled, &E::SetEnabled).Default(false);
    table.Property("OwnerPassword", &E::GetOwnerPassword, &E::SetOwnerPassword);
    table.Property("UserPassword", &E::GetUserPassword, &E::SetUserPassword);
    table.Property("KeyLength", &E::GetKeyLength, &E::SetKeyLength).Default(kl40Bit);
    table.Property("EncryptionType", &E::GetEncryptionType, &E::SetEncryptionType).Default(etRC4);
}

void TppPDFEncryptSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppPDFEncryptSettings*>(aSource);
    // Null and objects of any other class both fail the cast and are left to the base class.
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FAllowCopy = source->FAllowCopy;
    FAllowInteract = source->FAllowInteract;
    FAllowModify = source->FAllowModify;
    FAllowPrint = source->FAllowPrint;
    FAllowExtract = source->FAllowExtract;
    FAllowAssemble = source->FAllowAssemble;
    FAllowQualityPrint = source->FAllowQualityPrint;
    FEnabled = source->FEnabled;
    FOwnerPassword = source->FOwnerPassword;
    FUserPassword = source->FUserPassword;
    FKeyLength = source->FKeyLength;
    FEncryptionType = source->FEncryptionType;
}

// Choosing etAES while the length is kl40Bit raises it to kl128Bit; any other length is kept.
// Going back to etRC4 does not lower it again, so 40 bits, then AES, then RC4 ends at 128 bits.
void TppPDFEncryptSettings::SetEncryptionType(TppEncryptionType aValue)
{
    FEncryptionType = aValue;
    if (aValue == etAES && FKeyLength == kl40Bit)
        FKeyLength = kl128Bit;
}

// ---------------------------------------------------------------------------
// TppPDFSettings

VELMIRA_CLASS_INFO(TppPDFSettings, table)
{
    using P = TppPDFSettings;
    // CanvasInitOrigin, the RTF and metafile bitmap options, OptimizeImageExport,
    // UseJPEGCompression, UniqueFile and Report have no entry in this table; code reaches them
    // through their accessors.
    table.Property("Author", &P::GetAuthor, &P::SetAuthor);
    table.Property("CacheImages", &P::GetCacheImages, &P::SetCacheImages).Default(true);
    table.Property("CompressionLevel", &P::GetCompressionLevel, &P::SetCompressionLevel).Default(TCompressionLevel::clDefault);
    table.Property("Creator", &P::GetCreator, &P::SetCreator);
    table.Property("EmbedFontList", &P::GetEmbedFontList, &P::SetEmbedFontList);
    table.Property("EmbedFontOptions", &P::GetEmbedFontOptions, &P::SetEmbedFontOptions)
        .Default(TppPDFEmbedFontOptions{efUseSubset});
    table.Property("EncryptSettings", &P::GetEncryptSettings, &P::SetEncryptSettings);
    table.Property("FontEncoding", &P::GetFontEncoding, &P::SetFontEncoding).Default(feAnsi);
    table.Property("ForceAsciiFonts", &P::GetForceAsciiFonts, &P::SetForceAsciiFonts);
    table.Property("ImageCompressionLevel", &P::GetImageCompressionLevel, &P::SetImageCompressionLevel)
        .Default(25);
    table.Property("Keywords", &P::GetKeywords, &P::SetKeywords);
    table.Property("PDFA", &P::GetPDFA, &P::SetPDFA).Default(false);
    table.Property("ScaleImages", &P::GetScaleImages, &P::SetScaleImages).Default(true);
    table.Property("Subject", &P::GetSubject, &P::SetSubject);
    table.Property("Title", &P::GetTitle, &P::SetTitle);
}

// The two lists and the encryption options are made here and kept for the object's whole life,
// which is why the getters can hand out plain pointers that are not null.
TppPDFSettings::TppPDFSettings()
    : FEmbedFontList(std::make_unique<TStrings>()), FEncryptSettings(std::make_unique<TppPDFEncryptSettings>()),
      FForceAsciiFonts(std::make_unique<TStrings>())
{
}

TppPDFSettings::~TppPDFSettings() = default;

void TppPDFSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppPDFSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    FAuthor = source->FAuthor;
    FCanvasInitOrigin = source->FCanvasInitOrigin;
    FCacheImages = source->FCacheImages;
    FCompressionLevel = source->FCompressionLevel;
    FCreator = source->FCreator;
    FEmbedFontOptions = source->FEmbedFontOptions;
    // Contents are copied into this object's own list, and the same goes for the encryption
    // options and the ASCII fonts below. Pointers handed out earlier stay valid.
    FEmbedFontList->Assign(source->FEmbedFontList.get());
    FEncryptSettings->Assign(source->FEncryptSettings.get());
    FExportRTFAsBitmap = source->FExportRTFAsBitmap;
    FExportMetaFileAsBitmap = source->FExportMetaFileAsBitmap;
    FMetafileToBitmapQuality = source->FMetafileToBitmapQuality;
    FFontEncoding = source->FFontEncoding;
    FImageCompressionLevel = source->FImageCompressionLevel;
    FKeywords = source->FKeywords;
    FOptimizeImageExport = source->FOptimizeImageExport;
    FUseJPEGCompression = source->FUseJPEGCompression;
    FPDFA = source->FPDFA;
    FScaleImages = source->FScaleImages;
    FSubject = source->FSubject;
    FTitle = source->FTitle;
    FForceAsciiFonts->Assign(source->FForceAsciiFonts.get());
    // Copies the stored flag alone; the report of neither object is consulted.
    FOpenPDFFile = source->FOpenPDFFile;
}

void TppPDFSettings::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // The value goes through the setter, so a choice read from an old template reaches the report
    // helper just as one made in code does.
    ppDefineLegacyBoolean(aFiler, "OpenPDFFile", [this](bool aValue) { SetOpenPDFFile(aValue); });
}

void TppPDFSettings::SetEmbedFontOptions(const TppPDFEmbedFontOptions& aValue)
{
    TppPDFEmbedFontOptions result = aValue;
    // On a swap the rest of the set comes from the current options, not from aValue: with
    // {efAllFonts, efUseSubset} held and {efFontList} asked for, the result is {efUseSubset,
    // efFontList}. Without a swap aValue is taken whole.
    if (FEmbedFontOptions.Contains(efAllFonts) && aValue.Contains(efFontList))
        result = FEmbedFontOptions - TppPDFEmbedFontOptions{efAllFonts} + TppPDFEmbedFontOptions{efFontList};
    else if (FEmbedFontOptions.Contains(efFontList) && aValue.Contains(efAllFonts))
        result = FEmbedFontOptions - TppPDFEmbedFontOptions{efFontList} + TppPDFEmbedFontOptions{efAllFonts};
    FEmbedFontOptions = result;
}

void TppPDFSettings::SetMetafileToBitmapQuality(int32_t aValue)
{
    // 0 is stored as 1 and 50 as 10.
    FMetafileToBitmapQuality = std::clamp(aValue, 1, 10);
}

void TppPDFSettings::SetImageCompressionLevel(int32_t aValue)
{
    // 0 is stored as 1 and 250 as 100.
    FImageCompressionLevel = std::clamp(aValue, 1, 100);
}

void TppPDFSettings::SetPDFA(bool aValue)
{
    FPDFA = aValue;
    // Switching PDF/A off restores nothing: the font, encryption and JPEG options stay as
    // switching it on left them.
    if (!aValue)
        return;
    // Only efUseSubset survives from the old set: {efFontList, efUseSubset} becomes {efAllFonts,
    // efUseSubset}, and {efFontList} becomes {efAllFonts}.
    FEmbedFontOptions = FEmbedFontOptions.Contains(efUseSubset) ? TppPDFEmbedFontOptions{efAllFonts, efUseSubset}
                                                                : TppPDFEmbedFontOptions{efAllFonts};
    FEncryptSettings->SetEnabled(false);
    FUseJPEGCompression = false;
}

void TppPDFSettings::SetUniqueFile(bool aValue)
{
    // Encryption and PDF/A are looked at during this call only, so call it after they have been
    // set. With either of them on, passing false still stores true.
    FUniqueFile = FEncryptSettings->GetEnabled() || FPDFA || aValue;
}

bool TppPDFSettings::GetOpenPDFFile() const
{
    return ppGetOpenFile(FReport, FOpenPDFFile);
}

void TppPDFSettings::SetOpenPDFFile(bool aValue)
{
    ppSetOpenFile(FReport, FOpenPDFFile, aValue);
}

namespace {

// Ties registration to an object's life: the constructor registers both classes, the destructor
// takes them out again.
struct TppPDFSettingsUnit {
    TppPDFSettingsUnit() { RegisterClasses({TppPDFSettings::ClassInfo(), TppPDFEncryptSettings::ClassInfo()}); }
    ~TppPDFSettingsUnit()
    {
        UnRegisterClass(TppPDFSettings::ClassInfo());
        UnRegisterClass(TppPDFEncryptSettings::ClassInfo());
    }
    // A copy would unregister the classes a second time when it was destroyed, so copying is ruled
    // out.
    TppPDFSettingsUnit(const TppPDFSettingsUnit&) = delete;
    TppPDFSettingsUnit& operator=(const TppPDFSettingsUnit&) = delete;
};

} // namespace

void ppRegisterPDFSettingsClasses()
{
    // A local static is built on the first call only, even when several threads arrive at once, so
    // later calls do nothing.
    static const TppPDFSettingsUnit unit;
}
