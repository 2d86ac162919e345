#pragma once
// Templates: the stored form of a definition owned by a report, a design
// layer or a module, written with all its children as a component stream
// (binary or text) to a file, a stream or a database record, and read back
// in place of the owner's whole content. A failed load gives the owner its
// previous content back.

#include "report/foundation/ppRTTINames.h"
#include "report/foundation/ppTypes.h"

#include "platform/core/Classes.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TOpenDialog;
class TReader;
class TStream;
class TMemoryStream;
class TppCustomReport;
class TppDataPipeline;
class TMethodInfo;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TppConvertEvent = std::function<void(TObject* Sender, int32_t aVersionNo)>;

// Where a template lives in a database: the table's pipeline, the record's
// name and the fields holding names and templates.
class TppTemplateDBSettings : public TPersistent {
    VELMIRA_CLASS(TppTemplateDBSettings, TPersistent)

public:
    TppTemplateDBSettings() = default;

    void Assign(TPersistent* aSource) override;

    TppDataPipeline* GetDataPipeline() const { return FDataPipeline; }
    void SetDataPipeline(TppDataPipeline* aValue);
    int32_t GetFolderId() const { return FFolderId; }
    void SetFolderId(int32_t aValue) { FFolderId = aValue; }
    const QString& GetName() const { return FName; }
    void SetName(const QString& aValue);
    const QString& GetNameField() const { return FNameField; }
    void SetNameField(const QString& aValue) { FNameField = aValue; }
    const QString& GetTemplateField() const { return FTemplateField; }
    void SetTemplateField(const QString& aValue) { FTemplateField = aValue; }

    TNotifyEvent OnNameChange;
    TNotifyEvent OnDataPipelineChange;

private:
    TppDataPipeline* FDataPipeline = nullptr;
    int32_t FFolderId = 0;
    QString FName;
    QString FNameField;
    QString FTemplateField;
};

class TppCustomTemplate : public TPersistent {
    VELMIRA_CLASS(TppCustomTemplate, TPersistent)

public:
    explicit TppCustomTemplate(TComponent* aOwner);
    ~TppCustomTemplate() override;

    void Assign(TPersistent* aSource) override;

    TComponent* GetOwner() const override { return FOwner; }
    TppTemplateDBSettings* GetDatabaseSettings() const { return FDatabaseSettings.get(); }
    virtual void SetDatabaseSettings(TppTemplateDBSettings* aValue);
    // The file name when saving to files, else the database name.
    virtual QString GetDescription() const;
    virtual void SetDescription(const QString& aValue);
    const QString& GetFileName() const { return FFileName; }
    virtual void SetFileName(const QString& aValue);
    TppFormatType GetFormat() const { return FFormat; }
    void SetFormat(TppFormatType aValue) { FFormat = aValue; }
    int32_t GetOffset() const { return FOffset; }
    void SetOffset(int32_t aValue) { FOffset = aValue; }
    TppSaveToType GetSaveTo() const { return FSaveTo; }
    void SetSaveTo(TppSaveToType aValue) { FSaveTo = aValue; }
    bool GetShowBusyCursor() const { return FShowBusyCursor; }
    void SetShowBusyCursor(bool aValue) { FShowBusyCursor = aValue; }
    // Pipeline, template field and name field are all set.
    virtual bool CheckDatabaseSettings();

protected:
    // Called after the database name or the file name changed.
    virtual void TemplateNameChanged() {}

private:
    std::unique_ptr<TppTemplateDBSettings> FDatabaseSettings;
    QString FFileName;
    TppFormatType FFormat = ftBinary;
    int32_t FOffset = 0;
    TppSaveToType FSaveTo = stFile;
    bool FShowBusyCursor = true;
    TComponent* FOwner;
};

class TppTemplate : public TppCustomTemplate {
    VELMIRA_CLASS(TppTemplate, TppCustomTemplate)

public:
    explicit TppTemplate(TComponent* aOwner);
    ~TppTemplate() override;

    // Copies the settings and, from another template, every event handler.
    void AssignWithEvents(TPersistent* aSource);
    // The same, keeping this template's database name, folder and file name.
    void InitializeSettings(TppTemplate* aTemplate);

    void Load();
    void Save();
    virtual void LoadFromStream(TStream& aStream);
    virtual void SaveToStream(TStream& aStream);
    virtual void LoadFromFile();
    virtual void SaveToFile();
    virtual void LoadFromDatabase();
    virtual void SaveToDatabase();
    virtual void New();
    // An older stored definition was read.
    virtual void Convert(int32_t aVersionNo);
    bool CheckDatabaseSettings() override;
    bool LocateFile() const;
    bool LocateRecord();
    // The reader's error hook: ignored errors are handled; otherwise the
    // user may ignore this one, all further ones of this load, or cancel.
    virtual void LoadError(TReader* aReader, const QString& aMessage, bool& aHandled);

    // The file dialog when saving to files, else the database dialog; true
    // when the user confirmed a name.
    bool ShowOpenDialog();
    bool ShowSaveDialog();
    // The platform's file dialogs over FileName, FileExtension and FileFilter.
    // Saving asks again while the chosen file is read-only; a cancelled save
    // leaves FileName as it was.
    bool ShowFileOpenDialog();
    bool ShowFileSaveDialog();
    // The registered template dialog over the database settings.
    bool ShowDBOpenDialog();
    bool ShowDBSaveDialog();

    // The file exists and cannot be written by this user.
    virtual bool GetReadOnly() const;
    const QString& GetFileExtension() const { return FFileExtension; }
    void SetFileExtension(const QString& aValue) { FFileExtension = aValue; }
    const QString& GetFileFilter() const { return FFileFilter; }
    void SetFileFilter(const QString& aValue) { FFileFilter = aValue; }
    bool GetIgnoreErrors() const { return FIgnoreErrors; }
    void SetIgnoreErrors(bool aValue) { FIgnoreErrors = aValue; }
    int32_t GetLanguageIndex() const { return FLanguageIndex; }
    void SetLanguageIndex(int32_t aValue) { FLanguageIndex = aValue; }
    TComponent* GetRoot() const { return FRoot; }
    void SetRoot(TComponent* aValue) { FRoot = aValue; }
    bool GetBroadcastReportExplorerEvents() const { return FBroadcastReportExplorerEvents; }
    void SetBroadcastReportExplorerEvents(bool aValue) { FBroadcastReportExplorerEvents = aValue; }
    bool GetSuppressErrorDialog() const { return FSuppressErrorDialog; }
    void SetSuppressErrorDialog(bool aValue) { FSuppressErrorDialog = aValue; }

    TppDialogEvent OnCreateDialog;
    TNotifyEvent OnLoadEnd;
    TppStreamEvent OnLoadStart;
    TppLocateEvent OnLocateRecord;
    TNotifyEvent OnNew;
    TppStreamEvent OnSaveEnd;
    TNotifyEvent OnSaveStart;
    TppConvertEvent OnConvert;
    TppDialogEvent reOnCreateDialog;
    TNotifyEvent reOnNew;
    TNotifyEvent reOnLoadEnd;
    TppLocateEvent reOnLocateRecord;
    TppStreamEvent reOnSaveEnd;

protected:
    // The steps adapted templates override.
    virtual void PrepareStream(TStream&) {}
    virtual void DoOnLoadStart(TStream& aStream);
    virtual void DoOnSaveEnd(TStream& aStream);
    virtual void ComponentRead(TComponent*) {}
    virtual void ReaderSetName(TReader* aReader, TComponent* aComponent, QString& aName);
    virtual void ReaderFindMethod(TReader*, const QString&, const TMethodInfo*&, bool&) {}
    virtual bool BeforeLoad();
    virtual void PrepareTextStream(TStream&) {}
    virtual void AfterLoad(bool aSuccess);
    virtual bool BeforeSave() { return true; }
    virtual void AfterSave(bool) {}
    virtual void DataPipelineChanged(TppDataPipeline*) {}
    virtual void ReaderReferenceName(TReader*, QString&) {}

    // During a load: components renamed to avoid a clash, by old name.
    QHash<QString, TComponent*>& ModifiedNames() { return FModifiedNames; }
    TComponent* GetCurrentComponent() const { return FCurrentComponent; }

private:
    // Finds the template in the stream (text or binary, at Offset, at 0 or
    // where the number at 0 points) and sets Format and Offset.
    QByteArray DetectedTemplate(const QByteArray& aBytes);
    void ReadTemplate(const QByteArray& aBinary);
    QByteArray WrittenTemplate();
    void WriteTemplate(TStream& aStream);
    QByteArray FetchDatabaseTemplate();
    void StoreDatabaseTemplate(const QByteArray& aTemplate);
    void EndLoad(bool aSuccess);
    void FireLocate(const TppLocateEvent& aHandler, bool& aFound, bool& aAnswered);
    void DialogCreated(TObject* aDialog);
    bool ExecuteFileDialog(TOpenDialog& aDialog);
    bool ShowDBDialog(TppDialogType aDialogType);

    TComponent* FCurrentComponent = nullptr;
    QString FFileExtension;
    QString FFileFilter;
    bool FIgnoreErrors = false;
    bool FInternalIgnoreAll = false;
    QHash<QString, TComponent*> FModifiedNames;
    int32_t FLanguageIndex = 0;
    TComponent* FRoot = nullptr;
    std::unique_ptr<TppTemplate> FSaveTemplate;
    bool FBroadcastReportExplorerEvents = true;
    bool FSuppressErrorDialog = false;
};

// A report's template (".rtm" files).
class TppReportTemplate : public TppTemplate {
    VELMIRA_CLASS(TppReportTemplate, TppTemplate)

public:
    explicit TppReportTemplate(TComponent* aOwner);
    ~TppReportTemplate() override;

    TppCustomReport* GetReport() const { return FReport; }
    void New() override;

protected:
    bool BeforeLoad() override;
    void ComponentRead(TComponent* aComponent) override;
    void ReaderSetName(TReader* aReader, TComponent* aComponent, QString& aName) override;
    void ReaderReferenceName(TReader* aReader, QString& aName) override;
    void AfterLoad(bool aSuccess) override;
    bool BeforeSave() override;
    void AfterSave(bool aSuccess) override;
    void TemplateNameChanged() override;
    void DataPipelineChanged(TppDataPipeline* aPipeline) override;

private:
    void SendDesignMessage(int32_t aMessage);

    TppCustomReport* FReport;
    TppCustomReport* FNewReport = nullptr;
    std::unique_ptr<TppCustomReport> FSaveReport;
};

// The scripting adapters of the templates.
class TraTppTemplateDBSettingsRTTI : public TraNamedRTTI<TraTPersistentRTTI, TppTemplateDBSettings> {
    VELMIRA_CLASS(TraTppTemplateDBSettingsRTTI, TraTPersistentRTTI)

public:
    TraTppTemplateDBSettingsRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

class TraTppCustomTemplateRTTI : public TraNamedRTTI<TraTPersistentRTTI, TppCustomTemplate> {
    VELMIRA_CLASS(TraTppCustomTemplateRTTI, TraTPersistentRTTI)

public:
    TraTppCustomTemplateRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

class TraTppTemplateRTTI : public TraNamedRTTI<TraTppCustomTemplateRTTI, TppTemplate> {
    VELMIRA_CLASS(TraTppTemplateRTTI, TraTppCustomTemplateRTTI)

public:
    TraTppTemplateRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
    bool GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const override;
    bool CallMethod(TObject* aObject, const QString& aMethodName, bool aGet, TraParamList* aParams) const override;
};

class TraTppReportTemplateRTTI : public TraNamedRTTI<TraTppTemplateRTTI, TppReportTemplate> {
    VELMIRA_CLASS(TraTppReportTemplateRTTI, TraTppTemplateRTTI)

public:
    TraTppReportTemplateRTTI();

    void GetPropList(TClass aClass, TraPropList& aPropList) const override;
    TClass RefClass() const override;
};

void RegisterTemplateClasses();
