/*
 * Loads and saves a report as a template, in a file, a stream or a database field, in binary or
 * text form. A load runs BeforeLoad, detection of the format, the reader and EndLoad. The report's
 * old content waits in a spare report and the template's settings in a spare template, so a failed
 * load can put both back. A save is framed by BeforeSave and AfterSave in the same way and
 * produces its bytes in memory before any target is touched. The database settings report changes
 * through callbacks that the template routes to the report. The adapters at the end expose
 * properties and methods by name.
 */
#include "report/model/ppTmplat.h"

#include "platform/core/ComponentStream.h"
#include "platform/core/ObjectText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"
#include "report/model/ppBands.h"
#include "report/model/ppClass.h"
#include "report/model/ppDB.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Database settings

VELMIRA_CLASS_INFO(TppTemplateDBSettings, table)
{
    using S = TppTemplateDBSettings;
    // The folder id is not published in this table; it travels through Assign and is reachable by
    // name through the adapter further down.
    table.Property("DataPipeline", &S::GetDataPipeline, &S::SetDataPipeline);
    table.Property("Name", &S::GetName, &S::SetName);
    table.Property("NameField", &S::GetNameField, &S::SetNameField);
    table.Property("TemplateField", &S::GetTemplateField, &S::SetTemplateField);
}

// Pipeline and name go through their setters so that the callbacks of this object fire; the other
// fields are copied silently. The callbacks themselves are not copied, so the settings keep
// reporting to their own template and not to that of the source.
void TppTemplateDBSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppTemplateDBSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    SetDataPipeline(source->FDataPipeline);
    SetName(source->FName);
    FNameField = source->FNameField;
    FTemplateField = source->FTemplateField;
    FFolderId = source->FFolderId;
}

// The callback runs before the field changes. A handler can therefore still read the old pipeline
// from the settings and receives the new one as its argument; DataPipelineChanged of the report
// template depends on this order to detach from the old one.
void TppTemplateDBSettings::SetDataPipeline(TppDataPipeline* aValue)
{
    if (OnDataPipelineChange)
        OnDataPipelineChange(aValue);
    FDataPipeline = aValue;
}

// Unlike the pipeline, the name is stored first, so a handler that reads it back sees the new
// value. The callback fires even when the name stays the same.
void TppTemplateDBSettings::SetName(const QString& aValue)
{
    FName = aValue;
    if (OnNameChange)
        OnNameChange(this);
}

// ---------------------------------------------------------------------------
// Custom template

VELMIRA_CLASS_INFO(TppCustomTemplate, table) {}

// The settings object lives as long as the template and is not replaced afterwards: assigning
// settings copies values into it, which keeps the callbacks installed on it working.
TppCustomTemplate::TppCustomTemplate(TComponent* aOwner)
    : FDatabaseSettings(std::make_unique<TppTemplateDBSettings>()), FOwner(aOwner)
{
}

TppCustomTemplate::~TppCustomTemplate() = default;

// Only settings are copied here, no event handlers; AssignWithEvents adds those. The file name
// goes through its setter, so TemplateNameChanged is called even for an equal name.
void TppCustomTemplate::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppCustomTemplate*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    SetDatabaseSettings(source->GetDatabaseSettings());
    SetFileName(source->FFileName);
    FOffset = source->FOffset;
    FSaveTo = source->FSaveTo;
    FFormat = source->FFormat;
    FShowBusyCursor = source->FShowBusyCursor;
}

void TppCustomTemplate::SetDatabaseSettings(TppTemplateDBSettings* aValue)
{
    FDatabaseSettings->Assign(aValue);
}

// The description is whichever name the current SaveTo uses. Changing SaveTo therefore changes the
// description without any name being altered.
QString TppCustomTemplate::GetDescription() const
{
    return FSaveTo == stFile ? FFileName : FDatabaseSettings->GetName();
}

void TppCustomTemplate::SetDescription(const QString& aValue)
{
    if (FSaveTo == stFile)
        SetFileName(aValue);
    else
        FDatabaseSettings->SetName(aValue);
}

void TppCustomTemplate::SetFileName(const QString& aValue)
{
    FFileName = aValue;
    TemplateNameChanged();
}

// Tests only that a pipeline and both field names are set. An empty template name passes, and the
// type of the template field is left to the override in TppTemplate.
bool TppCustomTemplate::CheckDatabaseSettings()
{
    return FDatabaseSettings->GetDataPipeline() && !FDatabaseSettings->GetTemplateField().isEmpty() &&
           !FDatabaseSettings->GetNameField().isEmpty();
}

// ---------------------------------------------------------------------------
// Template

VELMIRA_CLASS_INFO(TppTemplate, table)
{
    using T = TppTemplate;
    table.Property("DatabaseSettings", &T::GetDatabaseSettings, &T::SetDatabaseSettings);
    table.Property("FileName", &T::GetFileName, &T::SetFileName);
    table.Property("Offset", &T::GetOffset, &T::SetOffset).Default(0);
    table.Property("SaveTo", &T::GetSaveTo, &T::SetSaveTo).Default(stFile);
    table.Property("ShowBusyCursor", &T::GetShowBusyCursor, &T::SetShowBusyCursor).Default(true);
    table.Property("Format", &T::GetFormat, &T::SetFormat).Default(ftBinary);
}

// The root is the owner of the owner, typically the form a report lies on, because names and
// references in a template are resolved against it. The two callbacks capture this template and
// reach the overrides of descendants when they fire.
TppTemplate::TppTemplate(TComponent* aOwner) : TppCustomTemplate(aOwner)
{
    FRoot = aOwner ? aOwner->GetOwner() : nullptr;
    GetDatabaseSettings()->OnNameChange = [this](TObject*) { TemplateNameChanged(); };
    GetDatabaseSettings()->OnDataPipelineChange = [this](TObject* aPipeline) {
        DataPipelineChanged(dynamic_cast<TppDataPipeline*>(aPipeline));
    };
}

TppTemplate::~TppTemplate() = default;

// Handlers follow only when the source is a TppTemplate; any other source gets no further than
// Assign. Root, file extension, file filter and the broadcast switch are not part of the copy,
// which is why BeforeLoad carries some of them over itself.
void TppTemplate::AssignWithEvents(TPersistent* aSource)
{
    Assign(aSource);
    auto* source = dynamic_cast<TppTemplate*>(aSource);
    if (!source)
        return;
    OnCreateDialog = source->OnCreateDialog;
    OnLoadEnd = source->OnLoadEnd;
    OnLoadStart = source->OnLoadStart;
    OnLocateRecord = source->OnLocateRecord;
    OnNew = source->OnNew;
    OnSaveEnd = source->OnSaveEnd;
    OnSaveStart = source->OnSaveStart;
    OnConvert = source->OnConvert;
    reOnCreateDialog = source->reOnCreateDialog;
    reOnNew = source->reOnNew;
    reOnLoadEnd = source->reOnLoadEnd;
    reOnLocateRecord = source->reOnLocateRecord;
    reOnSaveEnd = source->reOnSaveEnd;
}

// Takes everything from another template but stays the same document: name, folder and file name
// are put aside first, because the assignment overwrites them. Their setters fire during the copy
// and again on the way back, so a listener sees the foreign names in passing.
void TppTemplate::InitializeSettings(TppTemplate* aTemplate)
{
    const QString name = GetDatabaseSettings()->GetName();
    const int32_t folderId = GetDatabaseSettings()->GetFolderId();
    const QString fileName = GetFileName();
    AssignWithEvents(aTemplate);
    GetDatabaseSettings()->SetName(name);
    GetDatabaseSettings()->SetFolderId(folderId);
    SetFileName(fileName);
}

// A file that does not exist yet counts as writable, so that saving under a new name is not
// refused. The file system is asked on each call; nothing is remembered.
bool TppTemplate::GetReadOnly() const
{
    if (GetFileName().isEmpty() || !FileExists(GetFileName()))
        return false;
    return !QFileInfo(NativePath(GetFileName())).isWritable();
}

// The handler gets the caller's stream before a byte of it is read. LoadFromStream reads from the
// position the handler leaves, so a handler may consume a header of its own.
void TppTemplate::DoOnLoadStart(TStream& aStream)
{
    if (OnLoadStart)
        OnLoadStart(this, &aStream);
}

// The same stream goes to both handlers in turn, so the second sees what the first did to it.
void TppTemplate::DoOnSaveEnd(TStream& aStream)
{
    if (OnSaveEnd)
        OnSaveEnd(this, &aStream);
    if (FBroadcastReportExplorerEvents && reOnSaveEnd)
        reOnSaveEnd(this, &aStream);
}

// Only remembers which component is being named; the name is left as it was read. The report's
// override adds the renaming.
void TppTemplate::ReaderSetName(TReader*, TComponent* aComponent, QString&)
{
    FCurrentComponent = aComponent;
}

// Takes a snapshot of the settings and handlers, because a load changes them: detection alone
// overwrites Offset and Format. Returning false from here or an override cancels the load before
// any event or EndLoad.
bool TppTemplate::BeforeLoad()
{
    FSaveTemplate = std::make_unique<TppTemplate>(GetOwner());
    FSaveTemplate->AssignWithEvents(this);
    FSaveTemplate->FRoot = FRoot;
    FSaveTemplate->FFileExtension = FFileExtension;
    FSaveTemplate->FFileFilter = FFileFilter;
    return true;
}

// The result of the load is ignored, since the settings go back in either case. Offset and Format
// found by detection thus last for one load only: a template set to ftBinary that reads a text
// file is ftBinary again afterwards.
void TppTemplate::AfterLoad(bool)
{
    if (!FSaveTemplate)
        return;
    AssignWithEvents(FSaveTemplate.get());
    FRoot = FSaveTemplate->FRoot;
    FSaveTemplate.reset();
}

void TppTemplate::Convert(int32_t aVersionNo)
{
    if (OnConvert)
        OnConvert(this, aVersionNo);
}

void TppTemplate::New()
{
    if (OnNew)
        OnNew(this);
    if (FBroadcastReportExplorerEvents && reOnNew)
        reOnNew(this);
}

// ---- Format detection

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray Utf16Bom("\xFF\xFE");
// The length is given because the literal contains zero bytes; without it the array would end
// after the first letter. Each of the six letters takes two bytes, the low one first, which makes
// 12.
const QByteArray Utf16Object("o\0b\0j\0e\0c\0t\0", 12);

enum TTemplateStart { tsNone, tsText, tsUtf16Text, tsBinary };

// The comparison of sizes is signed, so data shorter than the pattern fails instead of being read
// past its end: with 3 bytes and a pattern of 6 the limit is -3, and no position from 0 upwards
// passes.
bool BytesAt(const QByteArray& aBytes, qsizetype aPos, const QByteArray& aExpected)
{
    return aPos >= 0 && aPos <= aBytes.size() - aExpected.size() &&
           std::memcmp(aBytes.constData() + aPos, aExpected.constData(), static_cast<size_t>(aExpected.size())) == 0;
}

// What begins at the position: a text template (an "object" after an
// optional byte-order mark, 8-bit or UTF-16), a binary one ("TPF0") or none.
TTemplateStart TemplateStartAt(const QByteArray& aBytes, int64_t aPos)
{
    // A position equal to the size is let through and simply matches nothing. The check also makes
    // the narrowing to qsizetype below harmless, as the value is now within the array.
    if (aPos < 0 || aPos > aBytes.size())
        return tsNone;
    const qsizetype pos = static_cast<qsizetype>(aPos);
    // The byte-order mark is optional, so the word is looked for behind it when it is there: with
    // a mark at 0 the comparison starts at 3, without one at 0.
    const qsizetype text = BytesAt(aBytes, pos, Utf8Bom) ? pos + Utf8Bom.size() : pos;
    if (BytesAt(aBytes, text, QByteArrayLiteral("object")))
        return tsText;
    const qsizetype wide = BytesAt(aBytes, pos, Utf16Bom) ? pos + Utf16Bom.size() : pos;
    if (BytesAt(aBytes, wide, Utf16Object))
        return tsUtf16Text;
    if (BytesAt(aBytes, pos, QByteArrayLiteral("TPF0")))
        return tsBinary;
    return tsNone;
}

// UTF-16 little-endian text as UTF-8; a last odd byte has no character.
QByteArray Utf16ToUtf8(const QByteArray& aBytes)
{
    // Counts whole units only. For 15 bytes that begin with the mark, start is 2 and (15 - 2) / 2
    // gives 6 units, so 12 bytes are copied and the last one is dropped.
    const qsizetype start = aBytes.startsWith(Utf16Bom) ? Utf16Bom.size() : 0;
    const qsizetype units = (aBytes.size() - start) / 2;
    QString text(units, Qt::Uninitialized);
    std::memcpy(text.data(), aBytes.constData() + start, static_cast<size_t>(units) * 2);
    return text.toUtf8();
}

QByteArray RemainingBytes(TStream& aStream)
{
    // A position beyond the end yields an empty array rather than a negative size. The read leaves
    // the stream at its end.
    const int64_t size = std::max<int64_t>(0, aStream.GetSize() - aStream.GetPosition());
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    aStream.ReadBuffer(bytes.data(), size);
    return bytes;
}

// Rewinds first, so the result does not depend on where a hook or handler left the position.
QByteArray StreamBytes(TStream& aStream)
{
    aStream.SetPosition(0);
    return RemainingBytes(aStream);
}

// Without an owner the list is empty, which lets ReadTemplate take its snapshot for a null root
// too.
std::vector<TComponent*> OwnedComponents(const TComponent* aOwner)
{
    std::vector<TComponent*> owned;
    for (int32_t i = 0; aOwner && i < aOwner->GetComponentCount(); ++i)
        owned.push_back(aOwner->GetComponent(i));
    return owned;
}

// A component read under a parent that does not take it (a table cell
// straight under its grid) belongs to the owner alone: freeing what the read
// made leaves it behind. Each deletion may take others with it, so the list
// is looked at afresh every time.
void FreeComponentsOwnedSince(const TComponent* aOwner, const std::vector<TComponent*>& aBefore)
{
    // Each round deletes one component that was not in the earlier list, and a deleted component
    // leaves its owner, so the list shrinks until no new one is found. Components are told apart
    // by address alone.
    for (;;) {
        const std::vector<TComponent*> owned = OwnedComponents(aOwner);
        const auto added = std::find_if(owned.begin(), owned.end(), [&](TComponent* aComponent) {
            return std::find(aBefore.begin(), aBefore.end(), aComponent) == aBefore.end();
        });
        if (added == owned.end())
            return;
        delete *added;
    }
}

} // namespace

// Finds where the template begins and in which form, trying three places in order: the configured
// offset, the beginning, and the place named by the first four bytes. The configured offset comes
// first so that an explicit setting wins when the beginning would match as well. The result starts
// at the template itself, with everything before it cut off.
QByteArray TppTemplate::DetectedTemplate(const QByteArray& aBytes)
{
    int64_t offset = GetOffset();
    if (TemplateStartAt(aBytes, offset) == tsNone) {
        if (TemplateStartAt(aBytes, 0) != tsNone) {
            offset = 0;
        } else if (aBytes.size() >= 4) {
            // The data may open with a little-endian length of its own header. Bytes 10 00 00 00
            // (hex) give 16, and if a template starts at byte 16 that becomes the offset. Zero,
            // negative numbers, and numbers past the end are rejected, the last by
            // TemplateStartAt.
            int32_t number = 0;
            std::memcpy(&number, aBytes.constData(), sizeof number);
            number = qFromLittleEndian(number);
            if (number > 0 && TemplateStartAt(aBytes, number) != tsNone)
                offset = number;
        }
    }
    // Looked up again because the offset may have moved since the first test. If none of the
    // places matched, it still holds the configured one and the load ends with the exception.
    const TTemplateStart start = TemplateStartAt(aBytes, offset);
    if (start == tsNone)
        throw EInvalidTemplateError(ppLoadStr(49));
    // Offset and format are stored for the rest of this load. UTF-16 counts as ftASCII too, since
    // it is handed on as UTF-8 and the later steps then deal with 8-bit text alone.
    SetOffset(static_cast<int32_t>(offset));
    SetFormat(start == tsBinary ? ftBinary : ftASCII);
    const QByteArray found = aBytes.mid(static_cast<qsizetype>(offset));
    return start == tsUtf16Text ? Utf16ToUtf8(found) : found;
}

// ---- Loading

void TppTemplate::LoadFromStream(TStream& aStream)
{
    // An answer of "all" in the error dialog holds for one load, so it is forgotten before the
    // next begins.
    FInternalIgnoreAll = false;
    if (!BeforeLoad())
        return;
    FModifiedNames.clear();
    try {
        // Inside the try block, so that an exception from the handler or from detection also runs
        // EndLoad and brings back what BeforeLoad put aside.
        DoOnLoadStart(aStream);
        // Works on a copy of the bytes from the current position onwards; offsets are counted from
        // there, not from the beginning of the caller's stream. The hooks that follow may change
        // the copy without touching the source.
        TBytesStream copy(DetectedTemplate(RemainingBytes(aStream)));
        PrepareStream(copy);
        QByteArray binary = StreamBytes(copy);
        if (GetFormat() == ftASCII) {
            // Text gets a second hook of its own and is then turned into binary, so there is one
            // reading path for both forms.
            TBytesStream text(binary);
            PrepareTextStream(text);
            binary = ObjectTextToBinary(StreamBytes(text));
            // The text form holds one component; the list of components
            // the reader expects ends with a null byte.
            binary.append('\0');
        }
        ReadTemplate(binary);
    } catch (...) {
        // The old state is restored before the exception goes on to the caller.
        EndLoad(false);
        throw;
    }
    // Outside the try block on purpose: were it inside, an exception from a load-end handler would
    // run EndLoad a second time.
    EndLoad(true);
}

// Reads the list of components under the root and reports each one through ComponentRead. Either
// the whole list is read or, on an exception, what was made is freed again.
void TppTemplate::ReadTemplate(const QByteArray& aBinary)
{
    TBytesStream stream(aBinary);
    TReader reader(stream);
    reader.OnSetName = [this](TReader* aReader, TComponent* aComponent, QString& aName) {
        ReaderSetName(aReader, aComponent, aName);
    };
    reader.OnFindMethod = [this](TReader* aReader, const QString& aMethodName, const TMethodInfo*& aAddress,
                                 bool& aError) { ReaderFindMethod(aReader, aMethodName, aAddress, aError); };
    reader.OnReferenceName = [this](TReader* aReader, QString& aName) { ReaderReferenceName(aReader, aName); };
    // A template outlives the form it was designed on: handlers the loading
    // form lacks keep their names, so saving again loses none, and do nothing.
    reader.SetPlaceholderMethods(true);
    // LoadError can open a modal dialog, so it is attached only at design time or on the main
    // thread. A load on another thread at run time has no error handler, and the switches that
    // ignore errors, tested inside LoadError, have no effect there.
    const bool designing = FRoot && FRoot->GetComponentState().Contains(csDesigning);
    if (designing || TThread::IsMainThread())
        reader.OnError = [this](TReader* aReader, const QString& aMessage, bool& aHandled) {
            LoadError(aReader, aMessage, aHandled);
        };
    // A list that fails part-way leaves no component it read behind.
    const std::vector<TComponent*> before = OwnedComponents(FRoot);
    std::vector<TComponent*> read;
    try {
        reader.ReadComponents(FRoot, nullptr, [&](TComponent* aComponent) {
            read.push_back(aComponent);
            ComponentRead(aComponent);
        });
    } catch (...) {
        // First the components that were handed over, then whatever else the read left with the
        // owner. The second step asks the owner again, so it does not meet components that the
        // first has already deleted.
        for (TComponent* component : read)
            delete component;
        FreeComponentsOwnedSince(FRoot, before);
        throw;
    }
}

// Runs once after every load that got past BeforeLoad, successful or not. The names and the
// current component are dropped first, since they may point to components that no longer exist.
// The load-end handlers come last and therefore see the settings already restored; they receive
// the owner, not the template.
void TppTemplate::EndLoad(bool aSuccess)
{
    FModifiedNames.clear();
    FCurrentComponent = nullptr;
    AfterLoad(aSuccess);
    if (OnLoadEnd)
        OnLoadEnd(GetOwner());
    if (FBroadcastReportExplorerEvents && reOnLoadEnd)
        reOnLoadEnd(GetOwner());
}

// Decides whether reading goes on after an error. The ignoring switches come first and accept it
// silently. With the dialog suppressed, or no dialog class to be found, aHandled stays as the
// reader passed it. Otherwise the user decides: every answer but cancel goes on, and "all" also
// silences the following errors of this load.
void TppTemplate::LoadError(TReader*, const QString& aMessage, bool& aHandled)
{
    if (FIgnoreErrors || FInternalIgnoreAll) {
        aHandled = true;
        return;
    }
    if (FSuppressErrorDialog)
        return;
    const TClass dialogClass = FindFormClass(TppCustomTemplateErrorDialog::ClassInfo());
    std::unique_ptr<TComponent> form(dialogClass ? CreateComponent(dialogClass, nullptr) : nullptr);
    auto* dialog = dynamic_cast<TppCustomTemplateErrorDialog*>(form.get());
    if (!dialog)
        return;
    dialog->SetLanguageIndex(FLanguageIndex);
    dialog->SetErrorMessage(aMessage + QLatin1Char('\n') + ppLoadStr(50));
    const TModalResult result = dialog->ShowModal();
    aHandled = result != mrCancel;
    if (result == mrAll)
        FInternalIgnoreAll = true;
}

// ---------------------------------------------------------------------------
// Dialogs

void TppTemplate::DialogCreated(TObject* aDialog)
{
    // Called once the dialog has been filled and before it is shown, so a handler can override the
    // values set here.
    if (OnCreateDialog)
        OnCreateDialog(this, aDialog);
    if (FBroadcastReportExplorerEvents && reOnCreateDialog)
        reOnCreateDialog(this, aDialog);
}

bool TppTemplate::ShowOpenDialog()
{
    return GetSaveTo() == stFile ? ShowFileOpenDialog() : ShowDBOpenDialog();
}

bool TppTemplate::ShowSaveDialog()
{
    return GetSaveTo() == stFile ? ShowFileSaveDialog() : ShowDBSaveDialog();
}

// Shared by opening and saving. The dialog starts in the folder of the current file when there is
// one; the handlers run on every call, so again for each repeated round of the save dialog.
bool TppTemplate::ExecuteFileDialog(TOpenDialog& aDialog)
{
    aDialog.SetDefaultExt(FFileExtension);
    aDialog.SetFilter(FFileFilter);
    aDialog.SetFileName(GetFileName());
    if (!GetFileName().isEmpty())
        aDialog.SetInitialDir(ExtractFileDir(GetFileName()));
    DialogCreated(&aDialog);
    return aDialog.Execute();
}

bool TppTemplate::ShowFileOpenDialog()
{
    TOpenDialog dialog(nullptr);
    dialog.SetOptions({ofHideReadOnly, ofFileMustExist});
    if (!ExecuteFileDialog(dialog))
        return false;
    SetFileName(dialog.GetFileName());
    return true;
}

bool TppTemplate::ShowFileSaveDialog()
{
    // The loop stores each choice as the file name, because GetReadOnly tests the template's own
    // name. A read-only choice brings a warning and the dialog again, starting from that choice.
    // Only cancelling restores the name from before the first round.
    const QString previous = GetFileName();
    TSaveDialog dialog(nullptr);
    dialog.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist});
    while (ExecuteFileDialog(dialog)) {
        SetFileName(dialog.GetFileName());
        if (!GetReadOnly())
            return true;
        MessageDlg(ppLoadStr(51), mtWarning, {mbOK}, 0);
    }
    SetFileName(previous);
    return false;
}

// The settings are copied into the dialog and come back only when it closes with OK, so cancelling
// changes nothing. A form that is not a template dialog counts as a cancel.
bool TppTemplate::ShowDBDialog(TppDialogType aDialogType)
{
    std::unique_ptr<TForm> form(ppCreateRegisteredForm(TppCustomTemplateDialog::ClassInfo(), Application(),
                                                       "TppTemplate.ShowDBDialog"));
    auto* dialog = dynamic_cast<TppCustomTemplateDialog*>(form.get());
    if (!dialog)
        return false;
    TppTemplateDBSettings* settings = GetDatabaseSettings();
    dialog->SetLanguageIndex(FLanguageIndex);
    dialog->SetDialogType(aDialogType);
    dialog->SetDataPipeline(settings->GetDataPipeline());
    dialog->SetNameField(settings->GetNameField());
    dialog->SetTemplateName(settings->GetName());
    dialog->SetFolderId(settings->GetFolderId());
    DialogCreated(dialog);
    if (dialog->ShowModal() != mrOk)
        return false;
    settings->SetName(dialog->GetTemplateName());
    settings->SetFolderId(dialog->GetFolderId());
    return true;
}

bool TppTemplate::ShowDBOpenDialog()
{
    return ShowDBDialog(ppdtOpen);
}

bool TppTemplate::ShowDBSaveDialog()
{
    return ShowDBDialog(ppdtSave);
}

void TppTemplate::Load()
{
    if (GetSaveTo() == stFile)
        LoadFromFile();
    else
        LoadFromDatabase();
}

bool TppTemplate::LocateFile() const
{
    return FileExists(GetFileName());
}

namespace {

// The hourglass while a template is read or written; the cursor found is
// put back afterwards, also when the work fails, so a caller's own busy
// cursor survives.
class TBusyCursor {
public:
    // A null FScreen doubles as the switch: when no busy cursor is wanted, constructor and
    // destructor both leave the cursor alone.
    explicit TBusyCursor(bool aShow) : FScreen(aShow ? Screen() : nullptr)
    {
        if (!FScreen)
            return;
        FFound = FScreen->GetCursor();
        FScreen->SetCursor(crHourGlass);
    }
    ~TBusyCursor()
    {
        if (FScreen)
            FScreen->SetCursor(FFound);
    }
    // A copy would restore the cursor a second time, and too early, so copying is ruled out.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TScreen* FScreen;
    TCursor FFound = crDefault;
};

} // namespace

void TppTemplate::LoadFromFile()
{
    // Tested before the cursor changes or anything is loaded, so a missing file leaves the report
    // untouched and no load events fire.
    if (!LocateFile())
        throw ETemplateLoadError(ppLoadStr(46) + QLatin1Char(' ') + GetFileName());
    const TBusyCursor busy(GetShowBusyCursor());
    TMemoryStream stream;
    // The whole file is in memory before reading starts, so handlers that run during the load do
    // not find it held open by this stream.
    stream.LoadFromFile(GetFileName());
    LoadFromStream(stream);
}

// ---- Saving

QByteArray TppTemplate::WrittenTemplate()
{
    // The writer has a scope of its own that ends before the bytes are taken, so anything it
    // flushes on destruction is already in the stream.
    TBytesStream binary;
    {
        TWriter writer(binary);
        // References are written relative to the same root that ReadTemplate reads under. Without
        // a root the owner serves as its own.
        writer.SetRoot(FRoot ? FRoot : GetOwner());
        writer.WriteSignature();
        writer.WriteComponent(GetOwner());
        // Ends the component list that the reader expects. The text form has no such mark, which
        // is why LoadFromStream appends a null byte after converting text.
        writer.WriteListEnd();
    }
    const QByteArray bytes = binary.GetBytes();
    return GetFormat() == ftASCII ? ObjectBinaryToText(bytes) : bytes;
}

void TppTemplate::WriteTemplate(TStream& aStream)
{
    // The bytes are complete before the stream is moved or written, so a component that fails to
    // write leaves the stream as it was.
    const QByteArray bytes = WrittenTemplate();
    // Skips forward from the current position: with an offset of 16 and a stream at 0 the template
    // begins at byte 16. What stands in the skipped bytes is not set here.
    if (GetOffset() > 0)
        aStream.Seek(GetOffset(), soCurrent);
    aStream.WriteBuffer(bytes.constData(), bytes.size());
}

// Once BeforeSave has agreed, AfterSave runs exactly once, with false when writing or one of the
// handlers throws. A refusal by BeforeSave returns quietly, without events.
void TppTemplate::SaveToStream(TStream& aStream)
{
    if (!BeforeSave())
        return;
    try {
        if (OnSaveStart)
            OnSaveStart(GetOwner());
        WriteTemplate(aStream);
        DoOnSaveEnd(aStream);
    } catch (...) {
        AfterSave(false);
        throw;
    }
    AfterSave(true);
}

void TppTemplate::Save()
{
    if (GetSaveTo() == stFile)
        SaveToFile();
    else
        SaveToDatabase();
}

void TppTemplate::SaveToFile()
{
    if (!BeforeSave())
        return;
    try {
        if (OnSaveStart)
            OnSaveStart(GetOwner());
        const TBusyCursor busy(GetShowBusyCursor());
        // The template is built in memory, not in the file, so the save-end handlers can work on
        // the bytes first; what they leave in the stream is what goes to disk.
        TBytesStream bytes;
        WriteTemplate(bytes);
        if (bytes.GetSize() > 0) {
            DoOnSaveEnd(bytes);
            // Tested after the handlers and just before writing, so the name and file state in
            // force at that moment count.
            if (GetReadOnly())
                throw ETemplateSaveError(ppLoadStr(51));
            // Through a temporary file beside the target: a failed save
            // leaves the previous template whole.
            WriteFileAtomically(GetFileName(), bytes.GetBytes());
        }
    } catch (...) {
        AfterSave(false);
        throw;
    }
    AfterSave(true);
}

// ---- Database

bool TppTemplate::CheckDatabaseSettings()
{
    // The base test comes first because the next statement uses the pipeline without asking
    // whether there is one. Missing settings return false, whereas a template field of an
    // unsuitable type throws.
    if (!inherited::CheckDatabaseSettings())
        return false;
    const TppDataType dataType =
        GetDatabaseSettings()->GetDataPipeline()->GetFieldDataType(GetDatabaseSettings()->GetTemplateField());
    if (dataType != dtString && dataType != dtBLOB && dataType != dtMemo)
        throw ETemplateSaveError(ppLoadStr(53));
    return true;
}

// Leaves both flags alone when there is no handler. aAnswered is what lets LocateRecord tell "not
// found" from "nobody was asked".
void TppTemplate::FireLocate(const TppLocateEvent& aHandler, bool& aFound, bool& aAnswered)
{
    if (!aHandler)
        return;
    aFound = aHandler(this, GetDatabaseSettings()->GetName());
    aAnswered = true;
}

// A handler's answer replaces the search in the pipeline altogether. With both handlers set, the
// later one decides: true from OnLocateRecord followed by false from reOnLocateRecord gives false.
// Only when neither answers is the name field searched, without regard to case.
bool TppTemplate::LocateRecord()
{
    bool found = false;
    bool answered = false;
    FireLocate(OnLocateRecord, found, answered);
    if (FBroadcastReportExplorerEvents)
        FireLocate(reOnLocateRecord, found, answered);
    if (answered)
        return found;
    TppDataPipeline* pipeline = GetDatabaseSettings()->GetDataPipeline();
    return pipeline && pipeline->Locate(GetDatabaseSettings()->GetNameField(),
                                        Variant(GetDatabaseSettings()->GetName()),
                                        TppLocateOptions{pploCaseInsensitive});
}

namespace {

bool IsTextField(TppDataType aDataType)
{
    return aDataType == dtString || aDataType == dtMemo;
}

} // namespace

// A text field holds the template's text; its content is never taken for a
// file name. Any other field holds the bytes.
QByteArray TppTemplate::FetchDatabaseTemplate()
{
    // Expects CheckDatabaseSettings to have passed and the pipeline to stand on the record, as the
    // pipeline is used without a test.
    TppDataPipeline* pipeline = GetDatabaseSettings()->GetDataPipeline();
    const QString field = GetDatabaseSettings()->GetTemplateField();
    try {
        // Text becomes UTF-8, so that the detection in LoadFromStream finds its 8-bit "object" at
        // the start.
        if (IsTextField(pipeline->GetFieldDataType(field)))
            return pipeline->GetFieldAsString(field).toUtf8();
        TMemoryStream stream;
        pipeline->GetFieldAsStream(field, stream);
        return StreamBytes(stream);
    } catch (const Exception&) {
        // Whatever went wrong while the field was read, the caller gets the one load error it can
        // expect from here.
        throw ETemplateLoadError(ppLoadStr(47));
    }
}

void TppTemplate::LoadFromDatabase()
{
    TppDataPipeline* pipeline = GetDatabaseSettings()->GetDataPipeline();
    const QString notFound = ppLoadStr(45) + QLatin1Char(' ') + GetDatabaseSettings()->GetName();
    if (!pipeline)
        throw ETemplateLoadError(notFound);
    // Opened before the checks, because they ask the pipeline for the type of a field and then
    // search its records.
    if (!pipeline->GetActive())
        pipeline->Open();
    if (!CheckDatabaseSettings() || !LocateRecord())
        throw ETemplateLoadError(notFound);
    const TBusyCursor busy(GetShowBusyCursor());
    // From here the load is the same as from any stream, with its own detection, events and
    // restoring. An error found above leaves the report untouched.
    TBytesStream stream(FetchDatabaseTemplate());
    LoadFromStream(stream);
}

// Writes the template into its record, editing an existing one or inserting a new one. The caller
// has made sure that there is a pipeline and that the field type fits.
void TppTemplate::StoreDatabaseTemplate(const QByteArray& aTemplate)
{
    TppTemplateDBSettings* settings = GetDatabaseSettings();
    TppDataPipeline* pipeline = settings->GetDataPipeline();
    if (!pipeline->GetActive())
        pipeline->Open();
    try {
        if (LocateRecord()) {
            pipeline->Edit();
        } else {
            pipeline->Insert();
            // A new record gets the name, so that the next search finds it; an existing one was
            // found by that name and keeps its field as it is.
            pipeline->SetFieldValue(settings->GetNameField(), Variant(settings->GetName()));
        }
        TBytesStream bytes(aTemplate);
        DoOnSaveEnd(bytes);
        const QString field = settings->GetTemplateField();
        if (IsTextField(pipeline->GetFieldDataType(field))) {
            // A text field receives text whatever Format says, so a binary template is converted
            // for it. The loading side detects the form by itself and reads it back.
            const QByteArray text = GetFormat() == ftASCII ? aTemplate : ObjectBinaryToText(aTemplate);
            pipeline->SetFieldValue(field, Variant(QString::fromUtf8(text)));
        } else {
            // The handlers may have moved the position; without the rewind the field would receive
            // only what lies behind it.
            bytes.SetPosition(0);
            pipeline->SetFieldFromStream(field, bytes);
        }
        pipeline->Post();
    } catch (...) {
        // Takes back the pending edit or insert, so the pipeline is not left in the middle of a
        // change when the exception leaves.
        pipeline->Cancel();
        throw;
    }
}

void TppTemplate::SaveToDatabase()
{
    // The order matters: BeforeSave marks the report as being saved and only AfterSave takes that
    // mark away, so it must not run when the settings already rule the save out.
    if (!CheckDatabaseSettings() || !BeforeSave())
        return;
    try {
        if (OnSaveStart)
            OnSaveStart(GetOwner());
        const TBusyCursor busy(GetShowBusyCursor());
        const QByteArray bytes = WrittenTemplate();
        if (!bytes.isEmpty())
            StoreDatabaseTemplate(bytes);
    } catch (...) {
        AfterSave(false);
        throw;
    }
    AfterSave(true);
}

// ---------------------------------------------------------------------------
// Report template

VELMIRA_CLASS_INFO(TppReportTemplate, table) {}

// The base class took the root from any owner; here it counts only when the owner is a report.
// With another owner FReport stays null and BeforeLoad refuses every load.
TppReportTemplate::TppReportTemplate(TComponent* aOwner)
    : TppTemplate(aOwner), FReport(dynamic_cast<TppCustomReport*>(aOwner))
{
    SetRoot(FReport ? FReport->GetOwner() : nullptr);
    SetFileExtension(QStringLiteral("rtm"));
    SetFileFilter(QStringLiteral("Report file (*.rtm)|*.rtm"));
}

TppReportTemplate::~TppReportTemplate() = default;

void TppReportTemplate::SendDesignMessage(int32_t aMessage)
{
    if (FReport)
        FReport->SendDesignMessage(aMessage, ppDesignMessageWParam, FReport);
}

// Prepares the report for being replaced and refuses when there is no report or it is printing.
// The spare report created here holds the old content until AfterLoad knows how the load ended.
bool TppReportTemplate::BeforeLoad()
{
    if (!FReport || !inherited::BeforeLoad())
        return false;
    // Set after the inherited call has recorded the empty root, so AfterLoad puts the empty root
    // back and this substitute serves a single load. A report without an owner is its own root.
    if (!GetRoot())
        SetRoot(FReport->GetOwner() ? FReport->GetOwner() : FReport);
    if (FReport->GetEngine() && FReport->GetEngine()->GetPrinting())
        return false;
    // Of the same class as the report, so that a descendant's content fits, and without an owner,
    // so that it does not show up among the components of the form.
    FSaveReport.reset(dynamic_cast<TppCustomReport*>(CreateComponent(FReport->ClassType(), nullptr)));
    if (!FSaveReport)
        return false;
    // The loading state goes on before the content moves, and on the report itself before the
    // design message is sent, so that both happen under the mark.
    FSaveReport->DSInclude(TppDesignStates{pppcTemplateLoading});
    FSaveReport->Transfer(FReport);
    FReport->DSInclude(TppDesignStates{pppcTemplateLoading});
    SendDesignMessage(ppDesignMessageTemplateLoadStart);
    return true;
}

void TppReportTemplate::ComponentRead(TComponent* aComponent)
{
    // Other components in the list are passed over; only a report can replace the current one. The
    // pointer is a note for AfterLoad, which deletes the report after success.
    auto* report = dynamic_cast<TppCustomReport*>(aComponent);
    if (!report)
        return;
    FNewReport = report;
    FNewReport->DSInclude(TppDesignStates{pppcTemplateLoading});
    // The handler must sit on the template of the report being read, since a conversion asks that
    // template's OnConvert and not this one's.
    FNewReport->GetTemplate()->OnConvert = OnConvert;
    if (FSaveReport)
        FNewReport->TakeLoadTemplateHandler(FSaveReport.get());
}

void TppReportTemplate::ReaderSetName(TReader* aReader, TComponent* aComponent, QString& aName)
{
    inherited::ReaderSetName(aReader, aComponent, aName);
    TComponent* owner = FReport->GetOwner();
    // A new name is needed only for a component that belongs directly to the form being read into,
    // and only when its name is taken there. In every other case the name from the template stays.
    if (!owner || aComponent->GetOwner() != owner || aReader->GetRoot() != owner || !owner->FindComponent(aName))
        return;
    // Recorded under the old name, before aName changes, in upper case so that a reference spelled
    // in another case still finds it.
    ModifiedNames().insert(aName.toUpper(), aComponent);
    // The report's proposal is kept if the form has it free. Otherwise numbers are tried from 1:
    // with a base of "Label" and Label1 and Label2 taken, the loop ends at Label3.
    aName = FReport->GetValidName(aComponent);
    // The report numbers names among components of the same class; the form
    // may hold another kind of component under that name.
    for (int32_t number = 1; owner->FindComponent(aName); ++number)
        aName = ppComponentNameBase(aComponent) + QString::number(number);
}

void TppReportTemplate::ReaderReferenceName(TReader*, QString& aName)
{
    // References in the template still use the old names. The map leads to the renamed component,
    // whose present name replaces the reference; otherwise it would lead to the older component
    // that kept the name. Names not in the map pass unchanged.
    if (TComponent* renamed = ModifiedNames().value(aName.toUpper()))
        aName = renamed->GetName();
}

void TppReportTemplate::AfterLoad(bool aSuccess)
{
    // Success needs a report as well: a stream that was read without error but held none takes the
    // second branch, and the old content returns from the spare report.
    if (aSuccess && FNewReport) {
        FReport->Transfer(FNewReport);
        // A report that is not its own main report lies inside another, so its pipeline references
        // are resolved after the move.
        if (FReport->GetMainReport() != FReport)
            FReport->ResolvePipelineReferences();
    } else if (FSaveReport) {
        FReport->Transfer(FSaveReport.get());
    }
    // The report read has given its content away; on failure the reading
    // itself frees what it made.
    if (aSuccess)
        delete FNewReport;
    // After a failure ReadTemplate has already deleted the report this points to, so the pointer
    // is only cleared. The spare report is empty or no longer needed by now and goes in both
    // cases.
    FNewReport = nullptr;
    FSaveReport.reset();
    FReport->DSExclude(TppDesignStates{pppcTemplateLoading});
    SendDesignMessage(ppDesignMessageTemplateLoadEnd);
    // After the transfer, so the settings and handlers from before the load prevail. Setting the
    // file name again also sends the name-change message, even for the same name.
    inherited::AfterLoad(aSuccess);
    FReport->Reset();
    // Last, so that a mark set by any step above does not make a freshly loaded report look
    // edited.
    FReport->SetModified(false);
}

// Never refuses a save. The state set here lasts until AfterSave, which each saving method calls
// on success and failure alike.
bool TppReportTemplate::BeforeSave()
{
    FReport->DSInclude(TppDesignStates{pppcTemplateSaving});
    SendDesignMessage(ppDesignMessageTemplateSaveStart);
    return true;
}

void TppReportTemplate::AfterSave(bool aSuccess)
{
    // After a failed save the report keeps its modified mark, so the changes still count as
    // unsaved; the saving state ends either way.
    if (aSuccess)
        FReport->SetModified(false);
    FReport->DSExclude(TppDesignStates{pppcTemplateSaving});
}

void TppReportTemplate::TemplateNameChanged()
{
    SendDesignMessage(ppDesignMessageNameChange);
}

void TppReportTemplate::DataPipelineChanged(TppDataPipeline* aPipeline)
{
    // Still the old pipeline, because the settings call this before they store the new one. If it
    // is also the report's own data pipeline, the report goes on needing its notices and stays
    // attached.
    TppDataPipeline* old = GetDatabaseSettings()->GetDataPipeline();
    if (old && old != FReport->GetDataPipeline())
        old->RemoveNotify(FReport);
    if (aPipeline)
        aPipeline->AddNotify(FReport);
}

void TppReportTemplate::New()
{
    SendDesignMessage(ppDesignMessageTemplateNewStart);
    FReport->NewNotify();
    // The pipeline is fetched before the bands are freed, as the detail band that knows it goes
    // with them. The new detail band then gets it, so a new layout stays connected to the same
    // data.
    auto* detail = dynamic_cast<TppDetailBand*>(FReport->GetBand(btDetail));
    TppDataPipeline* pipeline = detail ? detail->GetDataPipeline() : nullptr;
    FReport->BeginUpdate();
    try {
        FReport->FreeBandsAndGroups();
        FReport->CreateDefaultBands();
        if (auto* band = dynamic_cast<TppDetailBand*>(FReport->GetBand(btDetail)))
            band->SetDataPipeline(pipeline);
        // Clears the file name or the database name, depending on SaveTo, so the new report no
        // longer carries the name of the previous template.
        SetDescription(QString());
    } catch (...) {
        FReport->EndUpdate();
        throw;
    }
    // The update ends before the handlers of New run, so they find the finished default layout.
    FReport->EndUpdate();
    inherited::New();
    SendDesignMessage(ppDesignMessageTemplateNewEnd);
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

TClass PipelineClass()
{
    return TppDataPipeline::ClassInfo();
}

const std::vector<TAdapterName<TppTemplateDBSettings>>& DBSettingsNames()
{
    using T = TppTemplateDBSettings;
    // Built at first use and kept for the whole run; the adapters refer to this one table.
    // FolderID appears here but not among the published properties, so it is AddNames that puts it
    // into a property list.
    static const std::vector<TAdapterName<T>> names = {
        {"DataPipeline", daClass, nullptr, &PipelineClass, [](T& t) { return TraValue(t.GetDataPipeline()); },
         [](T& t, const TraValue& v) { t.SetDataPipeline(dynamic_cast<TppDataPipeline*>(v.AsObject())); }},
        {"FolderID", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetFolderId()); },
         [](T& t, const TraValue& v) { t.SetFolderId(static_cast<int32_t>(v.AsOrdinal())); }},
        {"Name", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetName()); },
         [](T& t, const TraValue& v) { t.SetName(v.AsString()); }},
        {"NameField", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetNameField()); },
         [](T& t, const TraValue& v) { t.SetNameField(v.AsString()); }},
        {"TemplateField", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetTemplateField()); },
         [](T& t, const TraValue& v) { t.SetTemplateField(v.AsString()); }},
    };
    return names;
}

const std::vector<TAdapterName<TppCustomTemplate>>& CustomTemplateNames()
{
    using T = TppCustomTemplate;
    // An entry with an empty last member has no setter: the settings object, the description and
    // the owner can be read by name but not replaced.
    static const std::vector<TAdapterName<T>> names = {
        {"DatabaseSettings", daClass, nullptr, &TppTemplateDBSettings::ClassInfo,
         [](T& t) { return TraValue(t.GetDatabaseSettings()); }, {}},
        {"Description", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetDescription()); }, {}},
        {"FileName", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetFileName()); },
         [](T& t, const TraValue& v) { t.SetFileName(v.AsString()); }},
        {"Format", daEnum, "TppFormatType", nullptr, [](T& t) { return TraValue(t.GetFormat()); },
         [](T& t, const TraValue& v) { t.SetFormat(static_cast<TppFormatType>(v.AsOrdinal())); }},
        {"Offset", daInteger, nullptr, nullptr, [](T& t) { return TraValue(t.GetOffset()); },
         [](T& t, const TraValue& v) { t.SetOffset(static_cast<int32_t>(v.AsOrdinal())); }},
        {"Owner", daClass, nullptr, &TComponent::ClassInfo, [](T& t) { return TraValue(t.GetOwner()); }, {}},
        {"SaveTo", daEnum, "TppSaveToType", nullptr, [](T& t) { return TraValue(t.GetSaveTo()); },
         [](T& t, const TraValue& v) { t.SetSaveTo(static_cast<TppSaveToType>(v.AsOrdinal())); }},
    };
    return names;
}

const std::vector<TAdapterName<TppTemplate>>& TemplateNames()
{
    using T = TppTemplate;
    static const std::vector<TAdapterName<T>> names = {
        {"FileExtension", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetFileExtension()); },
         [](T& t, const TraValue& v) { t.SetFileExtension(v.AsString()); }},
        {"FileFilter", daString, nullptr, nullptr, [](T& t) { return TraValue(t.GetFileFilter()); },
         [](T& t, const TraValue& v) { t.SetFileFilter(v.AsString()); }},
        {"Root", daClass, nullptr, &TComponent::ClassInfo, [](T& t) { return TraValue(t.GetRoot()); }, {}},
        {"ReadOnly", daBoolean, nullptr, nullptr, [](T& t) { return TraValue(t.GetReadOnly()); }, {}},
    };
    return names;
}

const std::vector<TAdapterName<TppReportTemplate>>& ReportTemplateNames()
{
    using T = TppReportTemplate;
    static const std::vector<TAdapterName<T>> names = {
        {"Report", daClass, nullptr, &TComponent::ClassInfo,
         [](T& t) { return TraValue(static_cast<TObject*>(t.GetReport())); }, {}},
    };
    return names;
}

// Pairs a name with a member function that takes nothing and returns nothing. A call through the
// pointer still reaches an override, so New on a report template runs the report's version.
struct TTemplateMethod {
    const char* Name;
    void (TppTemplate::*Method)();
};
// This table is the single source for listing, describing and calling the methods; one added here
// shows up in all three without further changes.
const TTemplateMethod TemplateMethods[] = {
    {"LoadFromDatabase", &TppTemplate::LoadFromDatabase}, {"LoadFromFile", &TppTemplate::LoadFromFile},
    {"New", &TppTemplate::New}, {"SaveToDatabase", &TppTemplate::SaveToDatabase},
    {"SaveToFile", &TppTemplate::SaveToFile},
};

const TTemplateMethod* FindTemplateMethod(const QString& aName)
{
    for (const TTemplateMethod& method : TemplateMethods)
        if (ppSameText(aName, QLatin1String(method.Name)))
            return &method;
    return nullptr;
}

// The names of the table that the class does not publish already.
template <class C> void AddNames(const std::vector<TAdapterName<C>>& aNames, TraPropList& aPropList)
{
    // Names already listed are skipped, so a property that is both published and in the table
    // appears once. This needs the inherited list to be filled first, as the callers do.
    for (const TAdapterName<C>& name : aNames)
        if (aPropList.IndexOf(QLatin1String(name.Name)) < 0)
            aPropList.AddProp(QLatin1String(name.Name));
}

} // namespace

VELMIRA_CLASS_INFO(TraTppTemplateDBSettingsRTTI, table) {}

TraTppTemplateDBSettingsRTTI::TraTppTemplateDBSettingsRTTI() : TraNamedRTTI(DBSettingsNames()) {}

void TraTppTemplateDBSettingsRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    AddNames(DBSettingsNames(), aPropList);
}

TClass TraTppTemplateDBSettingsRTTI::RefClass() const
{
    return TppTemplateDBSettings::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppCustomTemplateRTTI, table) {}

TraTppCustomTemplateRTTI::TraTppCustomTemplateRTTI() : TraNamedRTTI(CustomTemplateNames()) {}

void TraTppCustomTemplateRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    AddNames(CustomTemplateNames(), aPropList);
}

TClass TraTppCustomTemplateRTTI::RefClass() const
{
    return TppCustomTemplate::ClassInfo();
}

VELMIRA_CLASS_INFO(TraTppTemplateRTTI, table) {}

TraTppTemplateRTTI::TraTppTemplateRTTI() : TraNamedRTTI(TemplateNames()) {}

void TraTppTemplateRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    AddNames(TemplateNames(), aPropList);
    // Methods are added without a check for duplicates, unlike the properties above.
    for (const TTemplateMethod& method : TemplateMethods)
        aPropList.AddMethod(QLatin1String(method.Name));
}

TClass TraTppTemplateRTTI::RefClass() const
{
    return TppTemplate::ClassInfo();
}

bool TraTppTemplateRTTI::GetPropRec(TClass aClass, const QString& aPropName, TraPropRec& aPropRec) const
{
    // Methods are looked up before properties. The record takes the spelling of the table, not the
    // one the caller used.
    if (const TTemplateMethod* method = FindTemplateMethod(aPropName)) {
        aPropRec = MethodToRec(QLatin1String(method->Name), false);
        return true;
    }
    return TraNamedRTTI::GetPropRec(aClass, aPropName, aPropRec);
}

bool TraTppTemplateRTTI::CallMethod(TObject* aObject, const QString& aMethodName, bool aGet,
                                    TraParamList* aParams) const
{
    // An object that is no template or a name outside the table goes on to the inherited adapter.
    // The parameters are not used, since none of the methods takes any, and an exception from a
    // load or save passes through to the caller.
    auto* templ = dynamic_cast<TppTemplate*>(aObject);
    const TTemplateMethod* method = FindTemplateMethod(aMethodName);
    if (!templ || !method)
        return inherited::CallMethod(aObject, aMethodName, aGet, aParams);
    (templ->*method->Method)();
    return true;
}

VELMIRA_CLASS_INFO(TraTppReportTemplateRTTI, table) {}

TraTppReportTemplateRTTI::TraTppReportTemplateRTTI() : TraNamedRTTI(ReportTemplateNames()) {}

void TraTppReportTemplateRTTI::GetPropList(TClass aClass, TraPropList& aPropList) const
{
    inherited::GetPropList(aClass, aPropList);
    AddNames(ReportTemplateNames(), aPropList);
}

TClass TraTppReportTemplateRTTI::RefClass() const
{
    return TppReportTemplate::ClassInfo();
}

void RegisterTemplateClasses()
{
    // A local static is initialised once, even with several threads calling, so repeated calls
    // register nothing twice. Only the settings and the report template are registered as classes;
    // the two template bases get adapters alone, and each base adapter comes before the one
    // derived from it.
    static const bool registered = [] {
        RegisterClasses({TppTemplateDBSettings::ClassInfo(), TppReportTemplate::ClassInfo()});
        RegisterRTTIClass(RTTIClass<TraTppTemplateDBSettingsRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppCustomTemplateRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppTemplateRTTI>());
        RegisterRTTIClass(RTTIClass<TraTppReportTemplateRTTI>());
        return true;
    }();
    (void)registered;
}
