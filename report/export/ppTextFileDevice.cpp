/*
 * Writes each page's chosen texts as lines of fields, for delimited, fixed-length or custom files.
 * A page's texts are sorted by key, grouped by report, band and row number, turned into field
 * text, offered to OnSave and joined with the delimiter. The flags and counters set along the way
 * are what an OnSave handler reads to learn where it stands, so they must be up to date before
 * each call. The line number runs on from page to page and is reset at the start and end of a job.
 */
#include "report/export/ppTextFileDevice.h"

#include "platform/rtl/StringList.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPlainText.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppUtils.h"

#include <mutex>

VELMIRA_CLASS_INFO(TppTextFileDevice, table)
{
    using D = TppTextFileDevice;
    table.Property("FieldDelimiter", &D::GetFieldDelimiter, &D::SetFieldDelimiter);
    // This default has to agree with the encoding the constructor sets, as those below for
    // quoting, headers, footers and file type agree with the field initialisers in the header.
    table.Property("Encoding", &D::GetEncoding, &D::SetEncoding).Default(teUTF8);
    table.Property("IncludeBOM", &D::GetIncludeBOM, &D::SetIncludeBOM).Default(false);
    table.Property("IncludeSingleFooter", &D::GetIncludeSingleFooter, &D::SetIncludeSingleFooter).Default(false);
    table.Property("IncludeSingleHeader", &D::GetIncludeSingleHeader, &D::SetIncludeSingleHeader).Default(false);
    table.Property("QuoteAll", &D::GetQuoteAll, &D::SetQuoteAll).Default(false);
    table.Property("QuoteChar", &D::GetQuoteChar, &D::SetQuoteChar);
    table.Property("RetainLineBreaks", &D::GetRetainLineBreaks, &D::SetRetainLineBreaks).Default(false);
    table.Property("TextFileType", &D::GetTextFileType, &D::SetTextFileType).Default(ftComma);
}

TppTextFileDevice::TppTextFileDevice(TComponent* aOwner) : TppFileDevice(aOwner)
{
    SetEncoding(TppTextEncoding::teUTF8);
}

TppTextFileDevice::~TppTextFileDevice() = default;

QString TppTextFileDevice::DeviceDescription(int32_t) const { return ppLoadStr(37); }

void TppTextFileDevice::StartJob()
{
    if (!GetStartPrintJob())
        return;
    TppFileDevice::StartJob();
    ResetLineState();
}

void TppTextFileDevice::EndJob()
{
    if (!GetEndPrintJob())
        return;
    ResetLineState();
    TppFileDevice::EndJob();
}

void TppTextFileDevice::ResetLineState()
{
    FEndingLine = FEndingPage = FFirstLine = FLastLine = FStartingLine = FStartingPage = false;
    FLineItemNo = FLineNo = 0;
}

QString TppTextFileDevice::GetFieldDelimiter() const
{
    switch (FTextFileType) {
    case ftComma:
        return QStringLiteral(",");
    case ftTab:
        return QStringLiteral("\t");
    case ftSemicolon:
        return QStringLiteral(";");
    case ftSpace:
        return QStringLiteral(" ");
    case ftCustDelimiter:
        // The stored delimiter counts for this type alone; the others have a fixed separator,
        // whatever was set before.
        return FFieldDelimiter;
    case ftFixedLength:
    case ftCustom:
        break;
    }
    return {};
}

void TppTextFileDevice::SetFieldDelimiter(const QString& aValue)
{
    FFieldDelimiter = aValue;
    if (aValue == QStringLiteral(","))
        FTextFileType = ftComma;
    else if (aValue == QStringLiteral("\t"))
        FTextFileType = ftTab;
    else if (aValue == QStringLiteral(";"))
        FTextFileType = ftSemicolon;
    else if (aValue == QStringLiteral(" "))
        FTextFileType = ftSpace;
    else
        FTextFileType = ftCustDelimiter;
}

void TppTextFileDevice::SetTextFileType(TppFileType aValue)
{
    if (!GetBusy())
        FTextFileType = aValue;
}

bool TppTextFileDevice::NeedsQuotes(const QString& aText, const QString& aDelimiter) const
{
    // A quote, CR or LF inside an unquoted field would end or split it for
    // every reader of the file, so those are quoted too.
    return FQuoteAll || (!aDelimiter.isEmpty() && aText.contains(aDelimiter)) || aText.contains(u' ') ||
           aText.contains(u'\r') || aText.contains(u'\n') || (!FQuoteChar.isEmpty() && aText.contains(FQuoteChar));
}

QString TppTextFileDevice::FieldText(const TppDrawText& aText, const QString& aDelimiter) const
{
    const TStrings* wrapped = aText.GetWrappedText();
    QString text;
    // Wrapped lines are joined with nothing between them, so breaks made by wrapping do not reach
    // the field. With RetainLineBreaks the whole text is taken instead, and its line breaks then
    // lead to quoting in delimited files.
    if (aText.GetWordWrap() && !FRetainLineBreaks && wrapped->GetCount() > 0)
        for (int32_t i = 0; i < wrapped->GetCount(); ++i)
            text += wrapped->GetStrings(i);
    else
        text = aText.GetText();
    if (wrapped->GetCount() > 0)
        text.remove(TppTextMarkups::EOP());
    // Columns are told apart by position here, so the field is brought to its save length and
    // leaves before any quoting, which would shift the columns after it.
    if (FTextFileType == ftFixedLength)
        return ppAlignToLength(text, aText.GetSaveLength(), aText.GetTextAlignment());
    if (FTextFileType == ftCustom || !NeedsQuotes(text, aDelimiter))
        return text;
    // Quotes inside the text are doubled before the outer pair goes on, so a reader can tell them
    // from the closing one: say "hi" becomes "say ""hi""".
    text.replace(FQuoteChar, FQuoteChar + FQuoteChar);
    return FQuoteChar + text + FQuoteChar;
}

void TppTextFileDevice::SavePageToFile(TppPage* aPage)
{
    const std::unique_ptr<TppTextCommands> commands =
        GetTextCommands(aPage, FIncludeSingleHeader, FIncludeSingleFooter);
    if (!commands)
        return;
    TStringList& list = *commands->List;
    // The keys are fixed-width numbers: plain code-unit order is their order.
    list.CustomSort([](const TStringList& aList, int aIndex1, int aIndex2) {
        return QString::compare(aList.GetStrings(aIndex1), aList.GetStrings(aIndex2));
    });
    const auto command = [&list](int32_t aIndex) { return static_cast<TppDrawText*>(list.GetObjects(aIndex)); };
    const int32_t count = list.GetCount();
    const QString delimiter = GetFieldDelimiter();
    const bool lastPage = aPage->GetLastPage();
    // After sorting, the last command belongs to the page's last band. On the last page, FLastLine
    // is true for each line of that band, which may be several when its rows differ.
    const int32_t lastBand = command(count - 1)->GetBandSaveNo();
    FStartingPage = true;
    FEndingPage = false;
    FFirstLine = aPage->GetAbsolutePageNo() == 1;
    const auto sameLine = [](const TppDrawText* a, const TppDrawText* b) {
        return a->GetReportSaveNo() == b->GetReportSaveNo() && a->GetBandSaveNo() == b->GetBandSaveNo() &&
               a->GetRowSaveNo() == b->GetRowSaveNo();
    };
    // Each round takes the run of neighbouring commands that share a line and writes it. This
    // relies on the sort having put them side by side. A command matches itself, so a round
    // consumes at least one and the loop ends.
    for (int32_t first = 0; first < count;) {
        FLineItemNo = 0;
        FStartingLine = true;
        FEndingLine = false;
        FLastLine = lastPage && command(first)->GetBandSaveNo() == lastBand;
        QString line;
        int32_t i = first;
        for (; i < count && sameLine(command(first), command(i)); ++i) {
            TppDrawText* text = command(i);
            // The ending flags are set before OnSave and the starting flags cleared after it, so
            // the handler sees both for the field in hand. A field alone on its line is first and
            // last at once.
            if (i == count - 1)
                FEndingLine = FEndingPage = true;
            else if (command(i + 1)->GetBandSaveNo() != text->GetBandSaveNo())
                FEndingLine = true;
            QString field = FieldText(*text, delimiter);
            // The handler gets the field with its quotes already on, and what it returns is not
            // quoted again. The delimiter is added afterwards, so the handler never sees it.
            // FLineItemNo is still 0 for the first field.
            if (OnSave)
                OnSave(this, text->GetComponent(), field);
            FStartingPage = false;
            if (FStartingLine)
                FStartingLine = false;
            else
                field.prepend(delimiter);
            line += field;
            ++FLineItemNo;
        }
        // A line whose single field is empty writes nothing, not even a line break, yet still
        // counts in FLineNo. Two empty fields in a comma file give "," and are written.
        if (!line.isEmpty()) {
            WriteText(line);
            // The break is left out after the final line of the last page, so the file does not
            // end in an empty line; earlier pages do end with one, which keeps the next page's
            // first line apart. Custom files get no breaks from here.
            if (!(FEndingPage && lastPage) && FTextFileType != ftCustom)
                WriteText(TppTextMarkups::CRLF());
        }
        FFirstLine = false;
        ++FLineNo;
        first = i;
    }
}

void RegisterTextFileDevices()
{
    static std::once_flag once;
    // Repeated calls, even from several threads, register the device class a single time.
    std::call_once(once, [] { ppRegisterDeviceClass<TppTextFileDevice>(); });
}
