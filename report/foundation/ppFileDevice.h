#pragma once
// The base of every export device. A stream device owns the life of one
// output stream per job and writes bytes and text into it; a file device adds
// the output file: its name (with path variables), the progress text, one
// file per group when the report asks for it, and opening the finished file.
//
// A file is never written in place: the job writes a temporary file beside
// the target and renames it over the target only when the job ends well, so
// a cancelled or failed export leaves an existing file as it was and never a
// half-written one under the real name.

#include "platform/core/TypInfo.h"
#include "report/foundation/ppDevice.h"
#include "report/foundation/ppFileDeviceUtils.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TFileReplacement;
class TppDrawCommand;
class TppDrawText;
class TppPrinter;
class TppEmailSettings;
class TppSMTPCustom;
class TStream;
class TStringList;
struct TppTextCommands;

// How WriteText turns text into bytes: UTF-16 code units as they stand,
// Windows-1252 (characters it lacks become "?") or UTF-8.
VELMIRA_ENUM(TppTextEncoding, uint8_t, teUTF16, teAnsi, teUTF8)

class TppStreamDevice : public TppDevice {
    VELMIRA_CLASS(TppStreamDevice, TppDevice)

public:
    explicit TppStreamDevice(TComponent* aOwner);
    ~TppStreamDevice() override;

    // Opens the device's own stream unless the caller gave one.
    void StartJob() override;
    void EndJob() override;
    void CancelJob() override;

    // A stream the caller assigns stays the caller's: the device writes to it
    // and leaves it open and alive.
    TStream* GetOutputStream() const { return FOutputStream; }
    virtual void SetOutputStream(TStream* aValue);
    // Nothing for no bytes or no stream; the preamble first into an empty
    // stream; EWriteError on a short write.
    virtual void Write(const void* aBuffer, int64_t aCount);
    virtual void WriteText(const QString& aText);
    // The byte-order mark of the encoding, only into an empty stream.
    virtual void WritePreamble();

    TppTextEncoding GetEncoding() const { return FEncoding; }
    void SetEncoding(TppTextEncoding aValue) { FEncoding = aValue; }
    bool GetIncludeBOM() const { return FIncludeBOM; }
    void SetIncludeBOM(bool aValue) { FIncludeBOM = aValue; }

protected:
    // The stream of a job that was given none; none when the device declines.
    virtual TStream* CreateOutputStream() = 0;
    // Releases what CreateOutputStream made.
    virtual void FreeOutputStream() = 0;
    void CloseOutputStream();

private:
    TStream* FOutputStream = nullptr;
    TppTextEncoding FEncoding = TppTextEncoding::teAnsi;
    bool FIncludeBOM = false;
    bool FFreeing = false;
};

class TppFileDevice : public TppStreamDevice {
    VELMIRA_CLASS(TppFileDevice, TppStreamDevice)

public:
    explicit TppFileDevice(TComponent* aOwner);
    // A job still running is dropped: its temporary file goes, the target
    // stays as it was.
    ~TppFileDevice() override;

    // Only when StartPrintJob.
    void StartJob() override;
    // Only when EndPrintJob: the file is closed and renamed into place, then
    // opened with the desktop when asked.
    void EndJob() override;
    // Only when EndPrintJob: a job this device started loses its file (an
    // existing file of that name stays as it was); one it only ends is ended.
    void CancelJob() override;
    // Writes every requested page that is no message page, starting the
    // file of a new group first.
    void ReceivePage(TppPage* aPage) override;

    // The extension without the dot, the save dialog's filter and the text of
    // the print dialog's file-type list.
    virtual QString DefaultExt() const { return {}; }
    virtual QString DefaultExtFilter() const { return {}; }
    virtual QString DeviceDescription(int32_t aLanguageIndex) const;

    // The name with the suffix of a group: Report.pdf with North gives
    // Report_North.pdf. The suffix is report data: characters that would
    // leave the folder or are not allowed in a file name become "_".
    QString AddFileSuffix(const QString& aFileName, const QString& aSuffix) const;

    const QString& GetFileName() const { return FFileName; }
    // Path variables resolved, unless busy; the original and the open name
    // always follow the current name.
    virtual void SetFileName(const QString& aValue);
    virtual bool GetOpenFile() const { return FOpenFile; }
    void SetOpenFile(bool aValue) { FOpenFile = aValue; }
    virtual void SetAutoOpen(bool aValue) { FAutoOpen = aValue; }
    bool GetAllowNewFile() const { return FAllowNewFile; }
    void SetAllowNewFile(bool aValue) { FAllowNewFile = aValue; }
    bool GetEndPrintJob() const { return FEndPrintJob; }
    void SetEndPrintJob(bool aValue) { FEndPrintJob = aValue; }
    bool GetStartPrintJob() const { return FStartPrintJob; }
    void SetStartPrintJob(bool aValue) { FStartPrintJob = aValue; }
    const QString& GetCurrentFileName() const { return FCurrentFileName; }
    const QString& GetFirstFileName() const { return FFirstFileName; }
    const QString& GetOriginalFileName() const { return FOriginalFileName; }
    const QString& GetOpenFileName() const { return FOpenFileName; }
    bool GetRenameFileOnEndJob() const { return FRenameFileOnEndJob; }
    bool GetFirstSpawn() const { return FFirstSpawn; }
    TFileReplacement* GetFileStream() const { return FFileStream.get(); }
    // Finished files of e-mail groups go by mail when allowed.
    bool GetAllowEmail() const { return FAllowEmail; }
    void SetAllowEmail(bool aValue) { FAllowEmail = aValue; }
    bool GetEmailFile() const { return FEmailFile; }
    // The sender of the group files; none when no sender class is registered.
    TppSMTPCustom* GetSMTP() const { return FSMTP.get(); }
    // The bands a data export writes when no component is marked for saving.
    const TppBandTypes& GetDefaultBands() const { return FDefaultBands; }
    void SetDefaultBands(const TppBandTypes& aValue) { FDefaultBands = aValue; }

    // The page's texts for a data export: those of bands and components
    // marked for saving, else those of the default bands in the main
    // report; with aSingleHeader the page header only on the first page,
    // with aSingleFooter the page footer only on the last. None when the
    // page has none.
    std::unique_ptr<TppTextCommands> GetTextCommands(TppPage* aPage, bool aSingleHeader, bool aSingleFooter) const;
    // Every text of the page keyed by its top, then its left; a wrapped text
    // gives one text per line, each a "0" high in its font on the printer
    // and one unit below the line before. None when the page has no text.
    std::unique_ptr<TppTextCommands> GetTextCommandsByPosition(TppPage* aPage, TppPrinter* aPrinter) const;

    // The files of a device that writes more than its output file: they
    // replace their targets with the output file, or go with it.
    TppStagedFiles& GetStagedFiles() { return FStagedFiles; }

protected:
    TStream* CreateOutputStream() override;
    void FreeOutputStream() override;
    // The output file, under a temporary name beside FileName; EPrintError
    // when it cannot be made. None when the device opens no file itself.
    virtual TFileReplacement* CreateFileStream();
    // The progress text for the page (none: the job starts) in the cancel
    // dialog.
    virtual void UpdateStatus(TppPage* aPage);
    virtual void StartNewFile(TppPage* aPage);
    virtual void SavePageToFile(TppPage* aPage);
    // For devices that write a file of their own per page.
    void SetCurrentFileName(const QString& aValue) { FCurrentFileName = aValue; }
    void SetFirstFileName(const QString& aValue) { FFirstFileName = aValue; }
    void SetOpenFileName(const QString& aValue) { FOpenFileName = aValue; }

private:
    // The plain text that stands for a check box or a rich text; none for
    // any other command.
    static std::unique_ptr<TppDrawCommand> CompatibleText(TppDrawCommand* aCommand);
    // Renames the finished temporary file into place; true when it took the
    // first group's name.
    bool CommitFile();
    // Mails the finished file when the group asks for it. A failed send
    // raises EEmailError with the sender's text (a user's abort raises
    // nothing); the file is deleted only after it went.
    void SendFileByEmail(TppEmailSettings& aSettings, const QString& aFileName);
    void DiscardFile();

    bool FAllowEmail = true;
    bool FEmailFile = false;
    // The settings of the file being written (one of the two copies below),
    // none until a page starts a group file.
    TppEmailSettings* FEmailSettings = nullptr;
    std::unique_ptr<TppEmailSettings> FFirstEmailSettings;
    std::unique_ptr<TppEmailSettings> FCurrentEmailSettings;
    std::unique_ptr<TppSMTPCustom> FSMTP;
    bool FAllowNewFile = true;
    bool FAutoOpen = true;
    TppBandTypes FDefaultBands{btDetail};
    bool FEndPrintJob = true;
    QString FCurrentFileName;
    QString FFileName;
    QString FFirstFileName;
    QString FOriginalFileName;
    QString FOpenFileName;
    std::unique_ptr<TFileReplacement> FFileStream;
    // The file of the job once its stream is closed, until the job's end
    // puts it in place or throws it away.
    std::unique_ptr<TFileReplacement> FFinishedFile;
    TppStagedFiles FStagedFiles;
    bool FOpenFile = false;
    bool FStartPrintJob = true;
    bool FRenameFileOnEndJob = false;
    bool FFirstSpawn = true;
    // The open file holds only pages before the first group: it ends unnamed.
    bool FDiscardFileOnEndJob = false;
};

// The text commands of a page chosen for a data export, keyed by their
// Order; the plain texts standing for check boxes and rich texts belong to
// it.
struct TppTextCommands {
    TppTextCommands();
    ~TppTextCommands();
    std::unique_ptr<TStringList> List;
    std::vector<std::unique_ptr<TppDrawCommand>> Owned;
};

// A device that hands each field's text to a save hook before writing it
// (the delimited text device); the producer hooks its SaveText in there.
class IppTextSaveHook {
public:
    virtual ~IppTextSaveHook();
    virtual void SetOnSave(TppTextDeviceSaveEvent aValue) = 0;
};

// Registers both classes for streaming; safe to call again.
void ppRegisterFileDeviceClasses();
