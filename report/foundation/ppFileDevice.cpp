/*
 * Turns the pages of a print job into bytes on a stream or in files, with a new file for each
 * group that asks for one. The stream device opens its stream when the job starts, encodes text
 * into it and lets go of it at the end; the file device supplies a replacement file as that
 * stream. A job runs through StartJob, ReceivePage per page, then EndJob or CancelJob. EndJob
 * commits the file before it mails or opens it, while cancelling discards it. The last methods
 * gather a page's texts into keyed lists.
 */
#include "report/foundation/ppFileDevice.h"

#include "platform/core/PointerProp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppFileUtils.h"
#include "report/foundation/ppForms.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppEmailSettings.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppSMTPCustom.h"
#include "report/foundation/ppPrintr.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppUnits.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"
#include "report/foundation/myDrawCheckBox.h"
#include "report/foundation/ppRichTxDrwCmd.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>

// ---------------------------------------------------------------------------
// TppStreamDevice

VELMIRA_CLASS_INFO(TppStreamDevice, table)
{
    table.Property("OutputStream", &TppStreamDevice::GetOutputStream, &TppStreamDevice::SetOutputStream)
        .TypeName("TStream");
}

TppStreamDevice::TppStreamDevice(TComponent* aOwner) : TppDevice(aOwner) {}

TppStreamDevice::~TppStreamDevice() = default;

// A stream set before the job is used as it is; only without one is a stream created.
// CreateOutputStream may return null, and the job then runs while Write drops its bytes.
void TppStreamDevice::StartJob()
{
    TppDevice::StartJob();
    if (!FOutputStream)
        FOutputStream = CreateOutputStream();
}

void TppStreamDevice::EndJob()
{
    CloseOutputStream();
    TppDevice::EndJob();
}

void TppStreamDevice::CancelJob()
{
    CloseOutputStream();
    TppDevice::CancelJob();
}

// Runs FreeOutputStream under a guard. If that method sets another stream, SetOutputStream comes
// back here, and the flag makes the inner call return at once.
void TppStreamDevice::CloseOutputStream()
{
    if (FFreeing)
        return;
    FFreeing = true;
    // Lowers the flag even when FreeOutputStream throws. Left raised, it would turn every later
    // close into a no-op.
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FFreeing};
    FreeOutputStream();
}

// A new stream closes the present one first. Null only drops the pointer, which is what
// FreeOutputStream needs when it detaches its file.
void TppStreamDevice::SetOutputStream(TStream* aValue)
{
    if (aValue)
        CloseOutputStream();
    FOutputStream = aValue;
}

// Empty writes and writes without a stream are dropped silently. An empty write also leaves before
// the preamble, so an empty stream stays empty.
void TppStreamDevice::Write(const void* aBuffer, int64_t aCount)
{
    if (aCount == 0 || !FOutputStream)
        return;
    // The size shows whether these are the first bytes, so a stream that already has content gets
    // no mark in its middle.
    if (FEncoding != TppTextEncoding::teUTF16 && FOutputStream->GetSize() == 0)
        WritePreamble();
    // A short write raises the stream's own text: the file and the
    // system's reason for a file.
    FOutputStream->WriteBuffer(aBuffer, aCount);
}

void TppStreamDevice::WriteText(const QString& aText)
{
    if (aText.isEmpty())
        return;
    QByteArray bytes;
    switch (FEncoding) {
    case TppTextEncoding::teUTF16:
        // QString holds UTF-16 units of two bytes each, so "abc" gives 6 bytes, in the byte order
        // of the machine.
        bytes = QByteArray(reinterpret_cast<const char*>(aText.utf16()), aText.size() * 2);
        break;
    case TppTextEncoding::teAnsi:
        bytes = TppFileDeviceUtils::AnsiBytes(aText);
        break;
    case TppTextEncoding::teUTF8:
        bytes = aText.toUtf8();
        break;
    }
    Write(bytes.constData(), bytes.size());
}

// Writes straight to the stream: going through Write would lead back here while the size is still
// 0.
void TppStreamDevice::WritePreamble()
{
    // Windows-1252 has no byte-order mark.
    if (!FIncludeBOM || FEncoding != TppTextEncoding::teUTF8 || !FOutputStream || FOutputStream->GetSize() != 0)
        return;
    static const char bom[] = "\xEF\xBB\xBF";
    // Three bytes, without the closing zero of the array.
    FOutputStream->WriteBuffer(bom, 3);
}

// ---------------------------------------------------------------------------
// TppFileDevice

IppTextSaveHook::~IppTextSaveHook() = default;

VELMIRA_CLASS_INFO(TppFileDevice, table)
{
    using D = TppFileDevice;
    table.Property("AllowEmail", &D::GetAllowEmail, &D::SetAllowEmail).Default(true);
    table.Property("AllowNewFile", &D::GetAllowNewFile, &D::SetAllowNewFile).Default(true);
    table.Property("EndPrintJob", &D::GetEndPrintJob, &D::SetEndPrintJob).Default(true);
    table.Property("FileName", &D::GetFileName, &D::SetFileName);
    table.Property("OpenFile", &D::GetOpenFile, &D::SetOpenFile).Default(false);
    table.Property("StartPrintJob", &D::GetStartPrintJob, &D::SetStartPrintJob).Default(true);
    // FileStream and SMTP have no setter, so the table offers them for reading only.
    table.Property("FileStream", &D::GetFileStream).TypeName("TFileReplacement");
    table.Property("SMTP", &D::GetSMTP);
}

// The mail service may be null. Files are still written then, and SendFileByEmail raises an error
// only when a mail is due.
TppFileDevice::TppFileDevice(TComponent* aOwner)
    : TppStreamDevice(aOwner), FFirstEmailSettings(std::make_unique<TppEmailSettings>()),
      FCurrentEmailSettings(std::make_unique<TppEmailSettings>()), FSMTP(TppSMTPPlugIn::CreateInstance())
{
}

// A file that was never committed is dropped together with the device, and so are the staged ones.
TppFileDevice::~TppFileDevice()
{
    DiscardFile();
}

QString TppFileDevice::DeviceDescription(int32_t) const
{
    return {};
}

void TppFileDevice::SetFileName(const QString& aValue)
{
    if (!GetBusy())
        FFileName = TppFilePathVariables::ResolveFilePath(aValue);
    FOriginalFileName = FFileName;
    FOpenFileName = FFileName;
}

TStream* TppFileDevice::CreateOutputStream()
{
    return CreateFileStream();
}

// Uses FFileName as it is at this moment, so StartNewFile must set the name before it starts the
// job. The device owns the returned stream. With FAutoOpen off there is none.
TFileReplacement* TppFileDevice::CreateFileStream()
{
    if (!FAutoOpen)
        return nullptr;
    // The file layer's refusal names the file and the system's reason.
    try {
        FFileStream = std::make_unique<TFileReplacement>(FFileName);
    } catch (const Exception& error) {
        // Only the type of the error changes; its text is passed on as it is.
        throw EPrintError(error.Message());
    }
    return FFileStream.get();
}

// Acts on the device's own file only; a stream set from outside is left alone. When no file is
// open, an already finished one stays untouched.
void TppFileDevice::FreeOutputStream()
{
    if (!FFileStream)
        return;
    // The base class must forget the pointer here, as it would dangle once the finished file is
    // committed or dropped.
    if (GetOutputStream() == FFileStream.get())
        SetOutputStream(nullptr);
    // The written file waits for the end of the job, which puts it in place
    // or throws it away.
    FFinishedFile = std::move(FFileStream);
}

// Returns true when the file took the first group's name, which tells EndJob to mail with that
// group's settings. For example, with the original name out.pdf and the first group's name
// out_A.pdf, the file is committed as out_A.pdf.
bool TppFileDevice::CommitFile()
{
    // Taken out of the member first, so a commit that throws leaves no finished file behind on the
    // device.
    std::unique_ptr<TFileReplacement> finished = std::move(FFinishedFile);
    const bool renamed = finished && FRenameFileOnEndJob && FOriginalFileName != FFirstFileName;
    // The first group's pages went into the file opened at the start: it
    // takes the first group's name instead of the original one.
    if (renamed)
        FRenameFileOnEndJob = false;
    const QString fileName = renamed ? FFirstFileName : QString();
    // The finished file replaces the target once it is on disk, last of the
    // files it names, which go in with it or not at all; when that fails
    // every target keeps its old bytes and the failure is the job's.
    if (finished && !FStagedFiles.IsEmpty())
        FStagedFiles.Adopt(std::move(finished), fileName);
    FStagedFiles.Commit();
    // Without staged files the finished file is still held here and is committed on its own.
    if (finished)
        renamed ? finished->CommitAs(fileName) : finished->Commit();
    return renamed;
}

// Does nothing unless mailing is allowed, the page asked for it and there is a recipient. EndJob
// calls this after the commit, so an error raised here leaves the file in place.
void TppFileDevice::SendFileByEmail(TppEmailSettings& aSettings, const QString& aFileName)
{
    if (!FAllowEmail || !FEmailFile || aSettings.GetRecipients()->GetCount() == 0)
        return;
    if (!FSMTP)
        throw EEmailError(QStringLiteral("Nenhum serviço de envio de e-mail está registrado."));
    TppEmailMessage message;
    // The settings go into the message before the signature and the file are added, as a later
    // assignment could overwrite them.
    message.AssignSettingsToMessage(&aSettings);
    message.AddSignatureToBody();
    message.GetAttachments()->Add(aFileName);
    FSMTP->SetHost(aSettings.GetHostAddress());
    FSMTP->SetUserID(aSettings.GetUserName());
    FSMTP->SetPassword(aSettings.GetPassword());
    // A server on a port of its own is reached there, as the e-mailer does.
    FSMTP->SetPort(aSettings.GetPort());
    FSMTP->SetPreviewEmail(false);
    if (!FSMTP->SendMail(&message)) {
        // The user chose not to send: nothing went, nothing is wrong.
        if (FSMTP->GetEmailError() == QStringLiteral("User Abort"))
            return;
        throw EEmailError(FSMTP->GetEmailError());
    }
    // Reached only after a successful send, so an aborted or failed mail keeps its file.
    if (aSettings.GetDeleteFile())
        QFile::remove(aFileName);
}

// The order matters: FreeOutputStream moves a file that is still open into FFinishedFile, and the
// reset then drops it uncommitted. The other way round, the open file would be left waiting there.
void TppFileDevice::DiscardFile()
{
    FStagedFiles.Discard();
    FreeOutputStream();
    FFinishedFile.reset();
}

// With StartPrintJob off nothing is opened, and the names and settings of the running job stay in
// force.
void TppFileDevice::StartJob()
{
    if (!FStartPrintJob)
        return;
    TppStreamDevice::StartJob();
    FCurrentFileName = FFileName;
    // Settings that live elsewhere, such as a page's, are copied now because the page may be gone
    // when EndJob mails the file. The comparison keeps the copy from being assigned to itself.
    if (FEmailSettings && FEmailSettings != FCurrentEmailSettings.get()) {
        FCurrentEmailSettings->Assign(FEmailSettings);
        FEmailSettings = FCurrentEmailSettings.get();
    }
    UpdateStatus(nullptr);
}

namespace {

// The desktop's opener is started from the main thread, where the program's
// windows are. A library worker that generates in the main thread's place
// hands the file over and goes on without waiting: the main thread may be
// waiting for that very worker, and runs the call when it turns to its
// queue again.
void OpenFinishedFile(const QString& aFileName)
{
    TThread::Queue(nullptr, [aFileName] { TppFileDeviceUtils::ShellExec(aFileName); });
}

} // namespace

// Closes the file, then discards it or commits it. CommitFile stands first in its condition, so it
// runs whether or not there are mail settings. Opening the result is considered only when no mail
// settings are in force. With EndPrintJob off the file stays open for further pages.
void TppFileDevice::EndJob()
{
    if (!FEndPrintJob)
        return;
    FreeOutputStream();
    if (FDiscardFileOnEndJob) {
        // Holds for one file only: StartNewFile raises it for the pages ahead of the first group,
        // and the next file must be kept.
        FDiscardFileOnEndJob = false;
        DiscardFile();
    } else if (CommitFile() && FEmailSettings)
        SendFileByEmail(*FFirstEmailSettings, FFirstFileName);
    else if (FEmailSettings)
        SendFileByEmail(*FCurrentEmailSettings, FCurrentFileName);
    else if (GetOpenFile() && QFileInfo::exists(FOpenFileName) && ppInMainThread())
        OpenFinishedFile(FOpenFileName);
    // The base class closes once more, which finds no open file, and then ends the job itself.
    TppStreamDevice::EndJob();
}

void TppFileDevice::CancelJob()
{
    if (!FEndPrintJob)
        return;
    // A run that did not start the job ends it in the normal way, so the content of the file is
    // committed rather than thrown away.
    if (!FStartPrintJob) {
        EndJob();
        return;
    }
    DiscardFile();
    TppStreamDevice::CancelJob();
}

void TppFileDevice::ReceivePage(TppPage* aPage)
{
    if (GetCancelled())
        return;
    // The base class takes the page first; the tests for a requested page and a message page are
    // made after it.
    TppStreamDevice::ReceivePage(aPage);
    if (!GetIsRequestedPage())
        return;
    UpdateStatus(aPage);
    // A message page only updates the dialog and never reaches the file.
    if (GetIsMessagePage())
        return;
    // The files are switched before the page is saved, so this page becomes the first one in the
    // new file.
    if (aPage->GetNewJob() && FAllowNewFile)
        StartNewFile(aPage);
    SavePageToFile(aPage);
}

// Null stands for the start of the job. The page count is part of the text only when all pages of
// a two-pass report are requested; otherwise the page number stands alone.
void TppFileDevice::UpdateStatus(TppPage* aPage)
{
    TppCustomCancelDialog* dialog = GetCancelDialog();
    QString text;
    if (!aPage)
        text = ppLoadStr(2);
    else if (GetIsMessagePage() && GetPublisher() && !GetPublisher()->GetReportCompleted())
        text = dialog ? dialog->GetPrintProgress() : QString();
    else if (GetPageRequest()->GetPageSetting() != psAll || aPage->GetPassSetting() != psTwoPass)
        text = ppFmtLoadStr(27, {aPage->GetAbsolutePageNo(), aPage->GetDocumentName(), FFileName});
    else
        text = ppFmtLoadStr(28, {aPage->GetAbsolutePageNo(), aPage->GetAbsolutePageCount(),
                                 aPage->GetDocumentName(), FFileName});
    // An unchanged text ends here, so messages are not processed again for a page that alters
    // nothing on the dialog.
    if (!dialog || text == dialog->GetPrintProgress())
        return;
    dialog->SetPrintProgress(text);
    // Lets the dialog repaint during a long job; other threads must not run the window messages.
    if (TThread::IsMainThread() && Application())
        Application()->ProcessMessages();
}

void TppFileDevice::StartNewFile(TppPage* aPage)
{
    // Always built from the original name, so suffixes do not pile up: report.pdf becomes
    // report_A.pdf and then report_B.pdf.
    FFileName = AddFileSuffix(FOriginalFileName, aPage->GetFileSuffix());
    // The page's settings are read here only: the page goes when it was
    // written, the device keeps copies. The file that ends is mailed as its
    // own group asked, not as the next one does.
    if (aPage->GetAbsolutePageNo() != 1 && !FFirstFileName.isEmpty()) {
        // EndJob comes first because it still needs the mail flag and settings of the group that
        // ends. StartJob comes last because it opens the new name and copies the new settings.
        EndJob();
        FEmailFile = aPage->GetEmailFile();
        FEmailSettings = aPage->GetEmailSettings();
        StartJob();
    } else {
        if (aPage->GetAbsolutePageNo() != 1 && FFirstSpawn) {
            // The pages before the first group (a title page) belong to no
            // group's file: their unnamed file is thrown away, and neither a
            // group's pages nor a file of the original name is touched.
            FDiscardFileOnEndJob = true;
            EndJob();
            StartJob();
        }
        // When the first group begins on page 1, its file is already open under the original name.
        // The name kept here and the rename flag let CommitFile give it the group's name.
        FEmailFile = aPage->GetEmailFile();
        FFirstFileName = FFileName;
        FCurrentFileName = FFileName;
        FFirstEmailSettings->Assign(aPage->GetEmailSettings());
        FEmailSettings = FFirstEmailSettings.get();
        FRenameFileOnEndJob = true;
    }
    // From here on a new group can no longer cause earlier pages to be discarded.
    FFirstSpawn = false;
}

// Writes nothing at this level; ReceivePage calls it for each page that belongs in the file.
void TppFileDevice::SavePageToFile(TppPage*) {}

// The suffix goes before the first dot of the name, not the last: "out/a.b.pdf" with "X" gives
// "out/a_X.b.pdf".
QString TppFileDevice::AddFileSuffix(const QString& aFileName, const QString& aSuffix) const
{
    if (aSuffix.isEmpty())
        return aFileName;
    QString suffix = aSuffix;
    // Control characters, path separators and other characters that Windows forbids in names
    // become "_", so "A/1" turns into "A_1" and does not name a folder.
    for (QChar& c : suffix)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    // Both kinds of slash count. With neither, the result is -1, the folder is empty and the whole
    // string is the name.
    const qsizetype slash = std::max(aFileName.lastIndexOf(u'/'), aFileName.lastIndexOf(u'\\'));
    const QString folder = aFileName.left(slash + 1);
    QString name = aFileName.mid(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    QString separator = QStringLiteral("_");
    if (base == QStringLiteral("_")) {
        // "_" asks for the suffix alone as the name; the folder stays.
        separator.clear();
        // The old extension goes as well: "_.pdf" with "Smith" becomes "Smith" plus the default
        // extension.
        name.clear();
    }
    // When the name has no dot, a suffix with one brings its own ending, so "report" with "A.txt"
    // gives "report_A.txt". Otherwise the default extension is added.
    if (name.contains(u'.'))
        name.insert(name.indexOf(u'.'), separator + suffix);
    else if (suffix.contains(u'.'))
        name += separator + suffix;
    else
        name += separator + suffix + u'.' + DefaultExt();
    // Possible when the name was cleared and the suffix is only dots; it would then mean a folder.
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QStringLiteral("_");
    return folder + name;
}

TppTextCommands::TppTextCommands() : List(std::make_unique<TStringList>()) {}

TppTextCommands::~TppTextCommands() = default;

// Gives the caller a text of its own for a check box or rich text. Null means no replacement,
// which includes commands that already are plain texts.
std::unique_ptr<TppDrawCommand> TppFileDevice::CompatibleText(TppDrawCommand* aCommand)
{
    if (auto* checkBox = dynamic_cast<TmyDrawCheckBox*>(aCommand))
        return checkBox->CreateCompatibleDrawText(nullptr);
    if (auto* richText = dynamic_cast<TppDrawRichText*>(aCommand))
        return std::unique_ptr<TppDrawCommand>(richText->CreateCompatibleDrawText(nullptr));
    return nullptr;
}

// Texts marked for saving win; without any, the texts of the chosen bands are returned, and null
// when there are none of either. The list points at the page's own commands and must not outlive
// the page; only replacements belong to the result.
std::unique_ptr<TppTextCommands> TppFileDevice::GetTextCommands(TppPage* aPage, bool aSingleHeader,
                                                                bool aSingleFooter) const
{
    const bool firstPage = aPage->GetAbsolutePageNo() == 1;
    const bool lastPage = aPage->GetLastPage();
    TppBandTypes bands = FDefaultBands;
    // A single header is taken on page 1 even if the default bands lack it, and left out on other
    // pages. The footer follows the same rule on the last page.
    if (aSingleHeader)
        firstPage ? bands.Include(btHeader) : bands.Exclude(btHeader);
    if (aSingleFooter)
        lastPage ? bands.Include(btFooter) : bands.Exclude(btFooter);
    auto saved = std::make_unique<TppTextCommands>();
    auto byBand = std::make_unique<TppTextCommands>();
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* command = aPage->GetDrawCommandForIndex(i);
        std::unique_ptr<TppDrawCommand> replacement = CompatibleText(command);
        if (!replacement && !dynamic_cast<TppDrawText*>(command))
            continue;
        TppDrawCommand* text = replacement ? replacement.get() : command;
        const TppBandType band = command->GetBandType();
        TppTextCommands* target = nullptr;
        // Both marks are needed. Once one text is saved, band texts are no longer collected, since
        // they would not be returned. A band text also needs a ReportSaveNo divisible by 1000:
        // 2000 passes, 2001 does not.
        if (command->GetBandSave() && command->GetComponentSave()) {
            if (!(aSingleHeader && band == btHeader && !firstPage) && !(aSingleFooter && band == btFooter && !lastPage))
                target = saved.get();
        } else if (saved->List->GetCount() == 0 && bands.Contains(band) && command->GetReportSaveNo() % 1000 == 0) {
            target = byBand.get();
        }
        if (!target)
            continue;
        // The list keeps a bare pointer, so a replacement must move into the same result; one that
        // was not chosen is freed at the end of the pass.
        target->List->AddObject(command->Order(), text);
        if (replacement)
            target->Owned.push_back(std::move(replacement));
    }
    if (saved->List->GetCount() > 0)
        return saved;
    if (byBand->List->GetCount() > 0)
        return byBand;
    return nullptr;
}

namespace {

// Pads both numbers to eight places, so plain character order runs from top to bottom and then
// left to right while the values are not negative and fit the width.
QString PositionKey(const TppDrawCommand& aCommand)
{
    return QStringLiteral("%1%2").arg(aCommand.GetTop(), 8).arg(aCommand.GetLeft(), 8);
}

// One text per wrapped line of aText, stacked from its top.
void AddWrappedLines(const TppDrawText& aText, TppPrinter* aPrinter, TppTextCommands& aCommands)
{
    // The height of "0" in the text's own font serves for every line, so the lines are evenly
    // spaced.
    const TppMeasuringCanvas measuring(aPrinter, aText.GetFont());
    const int32_t height = ppToMMThousandths(static_cast<float>(measuring.Canvas().TextHeight(QStringLiteral("0"))),
                                             measuring.Units(), pprtVertical, measuring.Printer());
    int32_t top = aText.GetTop();
    const TStrings& lines = *aText.GetWrappedText();
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        auto line = std::make_unique<TppDrawText>(nullptr);
        line->SetText(QString(lines.GetStrings(i)).remove(TppTextMarkups::EOP()));
        line->SetFont(aText.GetFont());
        line->SetColor(aText.GetColor());
        line->SetLeft(aText.GetLeft());
        line->SetWidth(aText.GetWidth());
        line->SetTextAlignment(aText.GetTextAlignment());
        line->SetBandType(aText.GetBandType());
        line->SetDataType(aText.GetDataType());
        line->SetWordWrap(true);
        line->SetTop(top);
        line->SetHeight(height);
        // The extra unit keeps lines from touching: from top 1000 with height 4000 they start at
        // 1000, 5001 and 9002.
        top += height + 1;
        aCommands.List->AddObject(PositionKey(*line), line.get());
        aCommands.Owned.push_back(std::move(line));
    }
}

}  // namespace

// Takes every text of the page, whatever its band or save marks. As in GetTextCommands, unwrapped
// texts remain the page's own, and null means the page has none.
std::unique_ptr<TppTextCommands> TppFileDevice::GetTextCommandsByPosition(TppPage* aPage, TppPrinter* aPrinter) const
{
    auto commands = std::make_unique<TppTextCommands>();
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* command = aPage->GetDrawCommandForIndex(i);
        std::unique_ptr<TppDrawCommand> replacement = CompatibleText(command);
        auto* text = dynamic_cast<TppDrawText*>(replacement ? replacement.get() : command);
        if (!text)
            continue;
        // The wrapped lines are copied into new texts, so a replacement need not be kept after
        // this.
        if (text->GetWrappedText()->GetCount() > 0) {
            AddWrappedLines(*text, aPrinter, *commands);
            continue;
        }
        commands->List->AddObject(PositionKey(*text), text);
        if (replacement)
            commands->Owned.push_back(std::move(replacement));
    }
    if (commands->List->GetCount() == 0)
        return nullptr;
    return commands;
}

void ppRegisterFileDeviceClasses()
{
    // Repeated or simultaneous calls register the two classes just once.
    static std::once_flag once;
    std::call_once(once, [] { RegisterClasses({TppStreamDevice::ClassInfo(), TppFileDevice::ClassInfo()}); });
}
