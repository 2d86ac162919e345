/*
 * Declares two persistent option objects, the encryption options being a part of the general ones.
 * Plain accessors store and return fields; the setters declared without a body also adjust their
 * value or other fields, so they must not be bypassed when a single option changes. The general
 * object owns its nested objects, and their setters copy contents in instead of taking over the
 * pointer. The report is merely referred to and takes part in reading and setting OpenPDFFile.
 */
#pragma once
// Every option of the PDF writer: compression, images, fonts, document
// information, PDF/A and encryption. The producer, the print dialog and the
// PDF device each hold one and copy between them.

#include "platform/core/Classes.h"
#include "report/foundation/ppTypes.h"

#include <QString>

#include <cstdint>
#include <memory>

// Scoped, because clNone and clDefault name colours too; streamed by the
// plain names.
enum class TCompressionLevel : uint8_t { clNone, clFastest, clDefault, clMax };
// Found by overload on the type tag, so the property table can learn the enum's names from its
// type alone.
inline const TEnumInfo* EnumTypeInfo(TTypeTag<TCompressionLevel>)
{
    // The names must stand in the order of the enumerators, as the text is all that ties a name to
    // its value: clDefault is third in both and has the value 2. The static gives every caller the
    // same object.
    static const TEnumInfo info(QStringLiteral("TCompressionLevel"), otUByte, "clNone, clFastest, clDefault, clMax");
    return &info;
}

// Holds the permissions, passwords and cipher choice as plain values. Everything is permitted and
// encryption is off until changed, and the permissions do not influence one another or Enabled.
class TppPDFEncryptSettings : public TPersistent {
    VELMIRA_CLASS(TppPDFEncryptSettings, TPersistent)

public:
    TppPDFEncryptSettings() = default;

    void Assign(TPersistent* aSource) override;

    bool GetAllowCopy() const { return FAllowCopy; }
    void SetAllowCopy(bool aValue) { FAllowCopy = aValue; }
    bool GetAllowInteract() const { return FAllowInteract; }
    void SetAllowInteract(bool aValue) { FAllowInteract = aValue; }
    bool GetAllowModify() const { return FAllowModify; }
    void SetAllowModify(bool aValue) { FAllowModify = aValue; }
    bool GetAllowPrint() const { return FAllowPrint; }
    void SetAllowPrint(bool aValue) { FAllowPrint = aValue; }
    bool GetAllowExtract() const { return FAllowExtract; }
    void SetAllowExtract(bool aValue) { FAllowExtract = aValue; }
    bool GetAllowAssemble() const { return FAllowAssemble; }
    void SetAllowAssemble(bool aValue) { FAllowAssemble = aValue; }
    bool GetAllowQualityPrint() const { return FAllowQualityPrint; }
    void SetAllowQualityPrint(bool aValue) { FAllowQualityPrint = aValue; }
    bool GetEnabled() const { return FEnabled; }
    // TppPDFSettings::SetPDFA calls this with false. The passwords and permissions are kept, so
    // they are still there if encryption is switched on again.
    void SetEnabled(bool aValue) { FEnabled = aValue; }
    const QString& GetOwnerPassword() const { return FOwnerPassword; }
    void SetOwnerPassword(const QString& aValue) { FOwnerPassword = aValue; }
    const QString& GetUserPassword() const { return FUserPassword; }
    void SetUserPassword(const QString& aValue) { FUserPassword = aValue; }
    TppKeyLengthType GetKeyLength() const { return FKeyLength; }
    void SetKeyLength(TppKeyLengthType aValue) { FKeyLength = aValue; }
    TppEncryptionType GetEncryptionType() const { return FEncryptionType; }
    // AES needs the long key.
    void SetEncryptionType(TppEncryptionType aValue);

private:
    bool FAllowCopy = true;
    bool FAllowInteract = true;
    bool FAllowModify = true;
    bool FAllowPrint = true;
    bool FAllowExtract = true;
    bool FAllowAssemble = true;
    bool FAllowQualityPrint = true;
    bool FEnabled = false;
    QString FOwnerPassword;
    QString FUserPassword;
    // Starts out matching etRC4 below; SetEncryptionType raises it when AES is chosen.
    TppKeyLengthType FKeyLength = kl40Bit;
    TppEncryptionType FEncryptionType = etRC4;
};

// The unique_ptr members leave this class without a copy constructor, so one set of options is
// transferred to another through Assign.
class TppPDFSettings : public TPersistent {
    VELMIRA_CLASS(TppPDFSettings, TPersistent)

public:
    TppPDFSettings();
    ~TppPDFSettings() override;

    // Everything but UniqueFile and Report.
    void Assign(TPersistent* aSource) override;
    // Older templates kept "OpenPDFFile"; it is read, never written.
    void DefineProperties(TFiler* aFiler) override;

    const QString& GetAuthor() const { return FAuthor; }
    void SetAuthor(const QString& aValue) { FAuthor = aValue; }
    bool GetCanvasInitOrigin() const { return FCanvasInitOrigin; }
    void SetCanvasInitOrigin(bool aValue) { FCanvasInitOrigin = aValue; }
    bool GetCacheImages() const { return FCacheImages; }
    void SetCacheImages(bool aValue) { FCacheImages = aValue; }
    TCompressionLevel GetCompressionLevel() const { return FCompressionLevel; }
    void SetCompressionLevel(TCompressionLevel aValue) { FCompressionLevel = aValue; }
    const QString& GetCreator() const { return FCreator; }
    void SetCreator(const QString& aValue) { FCreator = aValue; }
    const TppPDFEmbedFontOptions& GetEmbedFontOptions() const { return FEmbedFontOptions; }
    // All fonts and a font list exclude each other: the one asked for
    // replaces the other.
    void SetEmbedFontOptions(const TppPDFEmbedFontOptions& aValue);
    // The list stays owned by this object. Callers may change its contents but must not delete it.
    TStrings* GetEmbedFontList() const { return FEmbedFontList.get(); }
    // Copies the strings; the caller keeps its own list. SetForceAsciiFonts works the same way.
    void SetEmbedFontList(TStrings* aValue) { FEmbedFontList->Assign(aValue); }
    TppPDFEncryptSettings* GetEncryptSettings() const { return FEncryptSettings.get(); }
    // Copies field by field through TppPDFEncryptSettings::Assign, so the passed object can be
    // freed afterwards.
    void SetEncryptSettings(TppPDFEncryptSettings* aValue) { FEncryptSettings->Assign(aValue); }
    bool GetExportRTFAsBitmap() const { return FExportRTFAsBitmap; }
    void SetExportRTFAsBitmap(bool aValue) { FExportRTFAsBitmap = aValue; }
    bool GetExportMetaFileAsBitmap() const { return FExportMetaFileAsBitmap; }
    void SetExportMetaFileAsBitmap(bool aValue) { FExportMetaFileAsBitmap = aValue; }
    int32_t GetMetafileToBitmapQuality() const { return FMetafileToBitmapQuality; }
    // Held within 1..10.
    void SetMetafileToBitmapQuality(int32_t aValue);
    TppFontEncoding GetFontEncoding() const { return FFontEncoding; }
    void SetFontEncoding(TppFontEncoding aValue) { FFontEncoding = aValue; }
    int32_t GetImageCompressionLevel() const { return FImageCompressionLevel; }
    // Held within 1..100.
    void SetImageCompressionLevel(int32_t aValue);
    const QString& GetKeywords() const { return FKeywords; }
    void SetKeywords(const QString& aValue) { FKeywords = aValue; }
    bool GetOptimizeImageExport() const { return FOptimizeImageExport; }
    void SetOptimizeImageExport(bool aValue) { FOptimizeImageExport = aValue; }
    bool GetUseJPEGCompression() const { return FUseJPEGCompression; }
    void SetUseJPEGCompression(bool aValue) { FUseJPEGCompression = aValue; }
    bool GetPDFA() const { return FPDFA; }
    // PDF/A embeds all fonts and allows neither encryption nor JPEG.
    void SetPDFA(bool aValue);
    bool GetScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool aValue) { FScaleImages = aValue; }
    const QString& GetSubject() const { return FSubject; }
    void SetSubject(const QString& aValue) { FSubject = aValue; }
    const QString& GetTitle() const { return FTitle; }
    void SetTitle(const QString& aValue) { FTitle = aValue; }
    // The report is typed as a plain TObject here; the helpers behind OpenPDFFile receive it in
    // that form.
    TObject* GetReport() const { return FReport; }
    void SetReport(TObject* aValue) { FReport = aValue; }
    // Returns what the last SetUniqueFile call worked out; the getter itself does not look at
    // encryption or PDF/A.
    bool GetUniqueFile() const { return FUniqueFile; }
    // Encrypted and PDF/A files always get a file identifier.
    void SetUniqueFile(bool aValue);
    TStrings* GetForceAsciiFonts() const { return FForceAsciiFonts.get(); }
    void SetForceAsciiFonts(TStrings* aValue) { FForceAsciiFonts->Assign(aValue); }
    // Passes both the report and the stored flag to ppGetOpenFile, so the answer need not be
    // FOpenPDFFile itself.
    bool GetOpenPDFFile() const;
    void SetOpenPDFFile(bool aValue);

private:
    QString FAuthor;
    bool FCanvasInitOrigin = true;
    bool FCacheImages = true;
    TCompressionLevel FCompressionLevel = TCompressionLevel::clDefault;
    QString FCreator;
    // Neither all fonts nor a font list is chosen at first, so the first choice of one of them is
    // stored as given, without a swap.
    TppPDFEmbedFontOptions FEmbedFontOptions{efUseSubset};
    std::unique_ptr<TStrings> FEmbedFontList;
    std::unique_ptr<TppPDFEncryptSettings> FEncryptSettings;
    bool FExportRTFAsBitmap = false;
    bool FExportMetaFileAsBitmap = false;
    // Must start within the 1..10 its setter enforces, because the initialiser is not clamped. The
    // same holds for FImageCompressionLevel and its 1..100.
    int32_t FMetafileToBitmapQuality = 3;
    TppFontEncoding FFontEncoding = feAnsi;
    int32_t FImageCompressionLevel = 25;
    QString FKeywords;
    bool FOptimizeImageExport = true;
    // SetPDFA(true) clears this, and it stays cleared until SetUseJPEGCompression sets it again.
    bool FUseJPEGCompression = true;
    bool FPDFA = false;
    bool FScaleImages = true;
    QString FSubject;
    QString FTitle;
    // Not owned: the destructor leaves the report alone, so whoever sets it must keep it alive or
    // set null before it goes. Assign leaves this pointer as it is, which keeps each object with
    // its own report.
    TObject* FReport = nullptr;
    bool FUniqueFile = false;
    std::unique_ptr<TStrings> FForceAsciiFonts;
    // Used only by way of the report helpers and Assign; it is handed to ppSetOpenFile along with
    // the report.
    bool FOpenPDFFile = false;
};

// Registers both classes for streaming; safe to call again.
void ppRegisterPDFSettingsClasses();
