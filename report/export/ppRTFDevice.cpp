/*
 * Writes report pages as one RTF document. Starting a job writes the opening of the RTF group;
 * each page is then sorted into rows and graphics, laid out, rendered into a page buffer and
 * appended to a body kept in memory or in a temporary file. The font and color tables have to
 * stand before the body, yet they are shared by the renderers until the last page is done, so the
 * body waits and the end of the job writes the tables, then the body, then the closing brace. A
 * cancelled job drops the body instead.
 */
#include "report/export/ppRTFDevice.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/export/ppRTFObject.h"
#include "report/export/ppRTFRenderer.h"
#include "report/foundation/ppDrwCmd.h"
#include "report/foundation/ppFileDeviceUtils.h"
#include "report/foundation/ppOutputSettings.h"
#include "report/foundation/ppPage.h"
#include "report/foundation/ppPrinterSetup.h"
#include "report/foundation/ppResourceManager.h"
#include "report/foundation/ppRichTxDrwCmd.h"

#include <cstdlib>
#include <mutex>

VELMIRA_CLASS_INFO(TppRTFFontTable, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppRTFDevice, table)
{
    table.Property("RTFSettings", &TppRTFDevice::GetRTFSettings, &TppRTFDevice::SetRTFSettings);
}
VELMIRA_CLASS_INFO(TppDocDevice, table) { Q_UNUSED(table); }
VELMIRA_CLASS_INFO(TppDocFormDevice, table) { Q_UNUSED(table); }

namespace {

// Texts leave the writer as Windows-1252, the code page named in the header.
constexpr int32_t ppRTFCodePage = 1252;

const QString CRLF = QStringLiteral("\r\n");

void WriteAnsi(TStream& aStream, const QString& aText)
{
    const QByteArray bytes = TppFileDeviceUtils::AnsiBytes(aText);
    if (!bytes.isEmpty())
        aStream.WriteBuffer(bytes.constData(), bytes.size());
}

// An inch is 25400 microns and 1440 twips.
int32_t Twips(int32_t aMicrons) { return TppFileDeviceUtils::MicronsToTwips(aMicrons); }

// A negative line spacing is an exact one.
QString RowSpacing(const TppRTFRowSpacing& aSpacing)
{
    // LineHeight is passed as a positive number and the minus is added here: a height of 240 with
    // 60 after it gives "\sl-240\sa60". Without space after, the second word is left out.
    QString spacing = QStringLiteral("\\sl-") + QString::number(aSpacing.LineHeight);
    if (aSpacing.SpaceAfter > 0)
        spacing += QStringLiteral("\\sa") + QString::number(aSpacing.SpaceAfter);
    return spacing;
}

} // namespace

// ---------------------------------------------------------------------------
// TppRTFFontTable

int32_t TppRTFFontTable::Find(const TFont& aFont) const
{
    // Only name and charset make a font entry; size, style and color do not, so one entry serves a
    // font in all its sizes. A font not in the table gives -1.
    for (int32_t i = 0; i < GetCount(); ++i) {
        const TFont& font = *GetItemForIndex(i);
        if (font.GetName() == aFont.GetName() && font.GetCharset() == aFont.GetCharset())
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// TppRTFDocument

TppRTFDocument::TppRTFDocument()
    : FColorTable(std::make_unique<TppColorTable>()), FFontTable(std::make_unique<TppRTFFontTable>()),
      FRTFPage(std::make_unique<TppRTFPage>()), FRTFRendererManager(std::make_unique<TppRTFRendererManager>())
{
}

TppRTFDocument::~TppRTFDocument() { FreeDocStream(); }

void TppRTFDocument::FreeDocStream()
{
    // The stream goes first, so the file is closed when it is removed. Calling this again does
    // nothing, which lets the destructor follow a Reset.
    FDocStream.reset();
    if (FTempFileHold)
        FTempFileHold->Remove();
    FTempFileName.clear();
    FTempFileHold.reset();
}

// Entry 0 of the font table is the default font, as the header's "\deff0" and each row's "\f0"
// refer to it. Set the settings before the first page, so that no other font takes that place. The
// settings are not owned and must outlive their use here; null is not accepted.
void TppRTFDocument::SetRTFSettings(TppRTFSettings* aSettings)
{
    FRTFSettings = aSettings;
    if (FFontTable->GetCount() == 0)
        FFontTable->Add(*aSettings->GetDefaultFont());
    else
        FFontTable->GetItemForIndex(0)->Assign(aSettings->GetDefaultFont());
}

void TppRTFDocument::CreateDocStream()
{
    // Without settings the body stays in memory.
    if (FRTFSettings && FRTFSettings->GetCacheToFile()) {
        // A prefix of its own: other programs' "tmp" files in the folder are
        // no leftovers of ours to sweep.
        FTempFileHold = std::make_unique<THeldTempFile>(GetTempPath(), QStringLiteral("rtf"));
        FTempFileName = FTempFileHold->FileName();
        // The hold is stored before the file is opened, so FreeDocStream can still remove the file
        // if Open raises.
        FDocStream = FTempFileHold->Open();
    } else {
        FDocStream = std::make_unique<TMemoryStream>();
    }
}

// Forgets the laid-out page only; the body written so far and the tables stay.
void TppRTFDocument::Clear() { FRTFPage->Clear(); }

void TppRTFDocument::Reset()
{
    Clear();
    FreeDocStream();
    // The body is gone, so the next page must not start with a section break.
    FFirstPage = true;
}

void TppRTFDocument::SaveToStream(TStream& aOutputStream)
{
    // A job without pages has no stream, and nothing is written. A count of 0 asks CopyFrom for
    // the whole source from its start, whatever its position.
    if (FDocStream && FDocStream->GetSize() > 0)
        aOutputStream.CopyFrom(*FDocStream, 0);
}

// Goes to the page buffer, not to the body; WritePage moves the finished page over.
void TppRTFDocument::WriteText(const QString& aText) { WriteAnsi(FPageStream, aText); }

// Collects the page's draw commands, lays them out, and only then writes. The body's stream is
// made with the first page, so a job without pages creates no temporary file.
void TppRTFDocument::WritePage(TppPage* aPage)
{
    Clear();
    FReportPage = aPage;
    FRTFPage->SetReportPage(aPage);
    FRTFPage->SetRTFSettings(FRTFSettings);
    if (!FDocStream)
        CreateDocStream();
    const bool merge = FRTFSettings && FRTFSettings->GetMergeRichText();
    for (int32_t i = 0; i < aPage->GetDrawCommandCount(); ++i) {
        TppDrawCommand* command = aPage->GetDrawCommandForIndex(i);
        if (dynamic_cast<TppOutlineDrawCommand*>(command))
            continue;
        // Rich text joins the rows as RTF of its own only when merging is asked for; otherwise it
        // is added like any other command.
        if (auto* richText = dynamic_cast<TppDrawRichText*>(command); richText && merge)
            FRTFPage->AddRTFDrawCommandToRow(richText);
        else
            FRTFPage->AddDrawCommandToRow(command);
    }
    // The layout has to be complete before any text is written: WriteTabStops reads the tab
    // positions and WritePageContent the row spacings that result from it.
    FRTFPage->Sort();
    FRTFPage->AdjustRowPositions();
    FRTFPage->AdjustTabPositions();
    FRTFPage->AllocateTopSpace();
    FRTFPage->AllocateRowSpace();
    // A break separates two pages: none before the first, one before the second and each later
    // page, provided the body holds something to separate from.
    if (FFirstPage)
        FFirstPage = false;
    else if (FDocStream->GetSize() > 0)
        WriteSectionBreak();
    WritePageContent();
    // A page's many small pieces reach the body in one write: a body cached
    // in a file would otherwise take a system call for each.
    FDocStream->WriteBuffer(FPageStream.Memory(), FPageStream.GetSize());
    // The buffer is reused; left filled, it would write this page again with the next.
    FPageStream.SetSize(0);
}

void TppRTFDocument::WriteSectionBreak() { WriteText(QStringLiteral("\\sect") + CRLF); }

// Each page is a section with its own size and margins. "\sectd" returns to the defaults first, so
// a landscape page does not pass its orientation on to a portrait page after it.
void TppRTFDocument::WriteSectionHeader()
{
    const TppPageDef& page = *FReportPage->GetPageDef();
    QString header = QStringLiteral("\\sectd") + CRLF;
    header += QStringLiteral("\\pgwsxn") + QString::number(Twips(page.GetmmWidth()));
    header += QStringLiteral("\\pghsxn") + QString::number(Twips(page.GetmmHeight()));
    header += QStringLiteral("\\marglsxn") + QString::number(Twips(page.GetmmMarginLeft()));
    header += QStringLiteral("\\margtsxn") + QString::number(Twips(page.GetmmMarginTop()));
    header += QStringLiteral("\\margrsxn") + QString::number(Twips(page.GetmmMarginRight()));
    header += QStringLiteral("\\margbsxn") + QString::number(Twips(page.GetmmMarginBottom()));
    header += QStringLiteral("\\notvatxbx");
    if (FReportPage->GetPrinterSetup()->GetOrientation() == poLandscape)
        header += QStringLiteral("\\lndscpsxn");
    WriteText(header);
}

void TppRTFDocument::Render(TppRTFObject& aObject, int32_t aID)
{
    // A command for which the manager has no renderer is left out of the document without an
    // error.
    TppRTFRenderer* renderer = FRTFRendererManager->GetRendererForDrawCommand(aObject.GetDrawCommand());
    if (!renderer)
        return;
    // All inputs are set anew before each call, so no object is rendered with what an earlier one
    // left behind. The renderer writes to the page buffer, in sequence with WriteText.
    renderer->SetRTFObject(&aObject);
    renderer->SetFontTable(FFontTable.get());
    renderer->SetColorTable(FColorTable.get());
    renderer->SetDocStream(&FPageStream);
    renderer->SetRTFSettings(FRTFSettings);
    renderer->SetID(aID);
    renderer->RenderToRTF();
}

void TppRTFDocument::WriteGraphicObjects()
{
    TppRTFObjectCollection& graphics = *FRTFPage->GetGraphicObjects();
    // The id is the object's index among the page's graphics, so it starts at 0 again on each
    // page; objects in rows get -1 instead.
    for (int32_t i = 0; i < graphics.GetCount(); ++i)
        Render(*graphics.GetObjects(i), i);
}

void TppRTFDocument::WritePageContent()
{
    WriteSectionHeader();
    // The page's shapes need a paragraph of their section to anchor to;
    // without one a word processor hangs them on the next section's.
    if (FRTFPage->GetCount() == 0) {
        WriteGraphicObjects();
        WriteText(QStringLiteral("\\pard\\par"));
        return;
    }
    // One entry for each row, read below by the row's index.
    const std::vector<TppRTFRowSpacing> spacings = FRTFPage->RowSpacings();
    for (int32_t i = 0; i < FRTFPage->GetCount(); ++i) {
        TppRTFRow& row = *FRTFPage->GetRows(i);
        // "\pard" clears the paragraph settings, so tab stops and spacing of the row above do not
        // carry over. A row without objects still writes its paragraph and so keeps its height.
        WriteText(QStringLiteral("\\pard\\f0\\fs") + QString::number(TppRTFRenderer::HalfPoints(*row.GetFont())) +
                  RowSpacing(spacings[static_cast<size_t>(i)]) + CRLF);
        // The shapes belong to the first row: written before its paragraph
        // starts, a reader gives a picture a line of its own, which pushes
        // every row down.
        if (i == 0)
            WriteGraphicObjects();
        if (row.GetCount() > 0)
            WriteTabStops(row);
        for (int32_t k = 0; k < row.GetCount(); ++k)
            Render(*row.GetObjects(k), -1);
        WriteText(QStringLiteral("\\par"));
    }
}

// One stop for each object, in the order the objects are written. A left text at tab position 720
// and a right-aligned one ending at 9000 give "\tx720\tqr\tx9000"; "\tqr" applies to the stop that
// follows it.
void TppRTFDocument::WriteTabStops(TppRTFRow& aRow)
{
    QString stops;
    for (int32_t i = 0; i < aRow.GetCount(); ++i) {
        const TppRTFObject& object = *aRow.GetObjects(i);
        // A right-aligned text ends at a right tab: measured widths differ a
        // little between programs, and a text that ends at the margin would
        // otherwise wrap in a reader that finds it a twip wider.
        const auto* text = dynamic_cast<const TppDrawText*>(object.GetDrawCommand());
        // All three conditions are needed: an object that is not rendered as a text object keeps a
        // left stop even if its command is right-aligned.
        if (text && text->GetAlignment() == taRightJustify && dynamic_cast<const TppRTFTextObject*>(&object))
            stops += QStringLiteral("\\tqr\\tx") + QString::number(object.GetRight());
        else
            stops += QStringLiteral("\\tx") + QString::number(object.TabPosition);
    }
    WriteText(stops + CRLF);
}

void TppRTFDocument::GenerateFontTable(TStream& aOutputStream)
{
    QString table = QStringLiteral("{\\fonttbl") + CRLF;
    // The index is the number that "\f" uses in the text, so entries must not be moved or removed
    // once a page is rendered.
    for (int32_t i = 0; i < FFontTable->GetCount(); ++i) {
        const TFont& font = *FFontTable->GetItemForIndex(i);
        table += QStringLiteral("{\\f") + QString::number(i) + QStringLiteral("\\fcharset") +
                 QString::number(font.GetCharset()) + u' ' + TppRTFRenderer::EscapeText(font.GetName(), false) +
                 u'}' + CRLF;
    }
    WriteAnsi(aOutputStream, table + u'}' + CRLF);
}

void TppRTFDocument::GenerateColorTable(TStream& aOutputStream)
{
    // The lone ";" is entry 0, the reader's automatic color, so the first color of the table is
    // number 1 in the text.
    QString table = QStringLiteral("{\\colortbl;") + CRLF;
    for (int32_t i = 0; i < FColorTable->GetCount(); ++i) {
        // Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
        const int32_t rgb = TppRTFRenderer::RGBValue(FColorTable->GetItemForIndex(i));
        table += QStringLiteral("\\red") + QString::number(rgb & 0xFF) + QStringLiteral("\\green") +
                 QString::number((rgb >> 8) & 0xFF) + QStringLiteral("\\blue") + QString::number((rgb >> 16) & 0xFF) +
                 u';';
    }
    WriteAnsi(aOutputStream, table + u'}' + CRLF);
}

// ---------------------------------------------------------------------------
// TppRTFDevice

TppRTFDevice::TppRTFDevice(TComponent* aOwner)
    : TppFileDevice(aOwner), FRTFSettings(std::make_unique<TppRTFSettings>()),
      FRTFDocument(std::make_unique<TppRTFDocument>())
{
}

TppRTFDevice::~TppRTFDevice() = default;

QString TppRTFDevice::DeviceDescription(int32_t) const { return QStringLiteral("RTF ") + ppLoadStr(1074); }

// Copies the values into the device's own object, so the pointer a running document holds stays
// valid.
void TppRTFDevice::SetRTFSettings(TppRTFSettings* aValue) { FRTFSettings->Assign(aValue); }

bool TppRTFDevice::GetOpenFile() const { return TppFileDevice::GetOpenFile() || FRTFSettings->GetOpenRTFFile(); }

void TppRTFDevice::StartJob()
{
    if (!GetStartPrintJob())
        return;
    TppFileDevice::StartJob();
    // A new document: the tables of an earlier job are not this one's.
    FRTFDocument = std::make_unique<TppRTFDocument>();
    // Also puts the default font in entry 0 of the new font table, as "\deff0" below expects.
    FRTFDocument->SetRTFSettings(FRTFSettings.get());
    // The brace opened here stays open through the job and is closed in EndJob.
    if (TStream* output = GetOutputStream())
        WriteAnsi(*output, QStringLiteral("{\\rtf1\\ansi\\ansicpg") + QString::number(ppRTFCodePage) +
                               QStringLiteral("\\deff0"));
}

void TppRTFDevice::SavePageToFile(TppPage* aPage) { FRTFDocument->WritePage(aPage); }

void TppRTFDevice::EndJob()
{
    if (!GetEndPrintJob())
        return;
    // The tables are complete only now, with the last page rendered, and a reader needs them
    // before the text that uses their numbers. Hence tables, document defaults, body and closing
    // brace, in this order.
    if (TStream* output = GetOutputStream()) {
        FRTFDocument->GenerateFontTable(*output);
        FRTFDocument->GenerateColorTable(*output);
        WriteAnsi(*output, QStringLiteral("\\viewkind1\\lnbrkrule\\truncex\\pard\\f0\\fs") +
                               QString::number(TppRTFRenderer::HalfPoints(*FRTFSettings->GetDefaultFont())) + CRLF);
        FRTFDocument->SaveToStream(*output);
        WriteAnsi(*output, QStringLiteral("}"));
    }
    // Frees the body and removes its temporary file, whether or not there was an output stream.
    FRTFDocument->Reset();
    TppFileDevice::EndJob();
}

// Writes no tables, body or closing brace. The constructor already made a document, so this also
// works before the first StartJob.
void TppRTFDevice::CancelJob()
{
    TppFileDevice::CancelJob();
    FRTFDocument->Reset();
}

QString TppDocDevice::DeviceDescription(int32_t) const { return QStringLiteral("Word(doc) ") + ppLoadStr(1074); }

QString TppDocFormDevice::DeviceDescription(int32_t) const
{
    return QStringLiteral("Word(doc) ") + ppLoadStr(2005) + u' ' + ppLoadStr(1074);
}

void TppDocFormDevice::StartJob()
{
    // Set before the base class starts the job, so the first page is already rendered with text
    // boxes. It changes the device's own settings and stays on after the job.
    if (GetStartPrintJob())
        GetRTFSettings()->SetUseTextBoxes(true);
    TppDocDevice::StartJob();
}

// May be called repeatedly and from several threads; the registration runs once. The renderers
// come first because a document without them would skip its objects.
void RegisterRTFDevices()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterRTFRenderers();
        ppRegisterDeviceClass<TppRTFDevice>();
        ppRegisterDeviceClass<TppDocDevice>();
        ppRegisterDeviceClass<TppDocFormDevice>();
    });
}
