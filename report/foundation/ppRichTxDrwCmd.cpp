/*
 * Holds a piece of RTF as a draw command and renders it for several uses. AsMetaFile is the
 * centre: it loads the stream into a rich edit control, works out the border and margin, and
 * records the result in a metafile. GetLines and GetGraphics convert that metafile back into draw
 * commands and share them out, texts to one and the rest to the other, each keeping its result for
 * later calls. CreateCompatibleDrawText builds on GetLines to make one plain wrapped text.
 * Registration of the class runs once and is undone at exit.
 */
#include "report/foundation/ppRichTxDrwCmd.h"

#include "platform/core/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "report/foundation/ppAttributes.h"
#include "report/foundation/ppDeviceCanvas.h"
#include "report/foundation/ppMetaGraphics.h"
#include "report/foundation/ppRTFEngine.h"
#include "report/foundation/ppUnits.h"

#include <QtEndian>

#include <cmath>

namespace {

// Pieces placed in thousandths of a millimetre each round their left edge
// and width apart, so boxes that abut in the metafile may land one unit
// apart or over each other.
constexpr int32_t kRoundingSlack = 1;

// The lines of RTF data as a string list reads them: CR LF, LF or CR ends one.
QStringList DataLines(const QByteArray& aData)
{
    // Latin-1 turns each byte into one character, so nothing is lost for the comparison in
    // EqualTo. The pair CR LF must be replaced first, or it would become two line ends.
    QString text = QString::fromLatin1(aData);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

uint32_t Le32(const QByteArray& aData, qsizetype aOffset)
{
    return qFromLittleEndian<uint32_t>(aData.constData() + aOffset);
}

// A text record with no characters that fills its rectangle.
bool IsEmptyOpaqueText(const QByteArray& aData, qsizetype aAt, uint32_t aType, uint32_t aSize)
{
    // The size test comes first because the character count at 44 and the options at 52 lie inside
    // the first 56 bytes; a shorter record is not read any further.
    return (aType == EMR_EXTTEXTOUTA || aType == EMR_EXTTEXTOUTW) && aSize >= 56 && Le32(aData, aAt + 44) == 0 &&
           (Le32(aData, aAt + 52) & ETO_OPAQUE) != 0;
}

} // namespace

// ---------------------------------------------------------------------------
// TppDrawRichText

VELMIRA_CLASS_INFO(TppDrawRichText, table)
{
    using T = TppDrawRichText;
    table.Property("Color", &T::GetColor, &T::SetColor).TypeName("TColor");
    table.Property("EndCharPos", &T::GetEndCharPos, &T::SetEndCharPos).Default(-1);
    table.Property("ExportRTFAsBitmap", &T::GetExportRTFAsBitmap, &T::SetExportRTFAsBitmap).Default(false);
    table.Property("Font", &T::GetFont, &T::SetFont);
    table.Property("LeftMargin", &T::GetLeftMargin, &T::SetLeftMargin).Default(794);
    table.Property("RemoveEmptyLines", &T::GetRemoveEmptyLines, &T::SetRemoveEmptyLines).Default(false);
    table.Property("StartCharPos", &T::GetStartCharPos, &T::SetStartCharPos).Default(-1);
    table.Property("Transparent", &T::GetTransparent, &T::SetTransparent).Default(false);
}

TppDrawRichText::TppDrawRichText(TComponent* aOwner)
    : TppDrawCommand(aOwner), FFont(std::make_unique<TppFont>()), FRichTextStream(std::make_unique<TMemoryStream>())
{
    SetDataType(dtBLOB);
}

TppDrawRichText::~TppDrawRichText() = default;

QByteArray TppDrawRichText::RichTextData() const
{
    return QByteArray(static_cast<const char*>(FRichTextStream->Memory()), qsizetype(FRichTextStream->GetSize()));
}

void TppDrawRichText::Assign(TPersistent* aSource)
{
    inherited::Assign(aSource);
    auto* source = dynamic_cast<TppDrawRichText*>(aSource);
    if (!source) {
        return;
    }
    FColor = source->FColor;
    FFont->Assign(source->FFont.get());
    FStartCharPos = source->FStartCharPos;
    FEndCharPos = source->FEndCharPos;
    FTransparent = source->FTransparent;
    FLeftMargin = source->FLeftMargin;
    FRemoveEmptyLines = source->FRemoveEmptyLines;
    FExportRTFAsBitmap = source->FExportRTFAsBitmap;
    FRichTextStream->Clear();
    const QByteArray data = source->RichTextData();
    FRichTextStream->WriteBuffer(data.constData(), data.size());
}

void TppDrawRichText::DefineProperties(TFiler* aFiler)
{
    inherited::DefineProperties(aFiler);
    // The last argument keeps an empty text out of the stream.
    aFiler->DefineBinaryProperty(
        QStringLiteral("RTFStream"), [this](TStream& aStream) { ReadRTFStream(aStream); },
        [this](TStream& aStream) { WriteRTFStream(aStream); }, FRichTextStream->GetSize() > 0);
}

void TppDrawRichText::ReadRTFStream(TStream& aStream)
{
    const uint32_t count = aStream.ReadUInt32();
    // Tested before the buffer is allocated, so a wrong count such as 500 with 120 bytes left
    // raises an error instead of reserving memory for it.
    if (count > uint64_t(aStream.GetSize() - aStream.GetPosition())) {
        throw EReadError(QStringLiteral("O texto formatado anuncia %1 bytes, mas guarda menos.").arg(count));
    }
    QByteArray data(qsizetype(count), '\0');
    aStream.ReadBuffer(data.data(), data.size());
    FRichTextStream->Seek(0, soEnd);
    FRichTextStream->WriteBuffer(data.constData(), data.size());
}

void TppDrawRichText::WriteRTFStream(TStream& aStream)
{
    const QByteArray data = RichTextData();
    aStream.WriteUInt32(uint32_t(data.size()));
    aStream.WriteBuffer(data.constData(), data.size());
}

std::unique_ptr<TMetafile> TppDrawRichText::AsMetaFile()
{
    const std::unique_ptr<TppRichEdit> richEdit(ppCreateRichEdit(nullptr));
    const TppReferenceDevice reference(GetPage());
    const int32_t ppiX = reference.PixelsPerInch(LOGPIXELSX);
    const int32_t ppiY = reference.PixelsPerInch(LOGPIXELSY);
    if (FRichTextStream->GetSize() > 0) {
        richEdit->SetMaxLength(int32_t(std::min<int64_t>(FRichTextStream->GetSize(), INT32_MAX)));
        TBytesStream data(RichTextData());
        richEdit->GetLines()->LoadFromStream(data);
    }
    if (FRemoveEmptyLines) {
        ppRemoveRichEditEmptyLines(richEdit.get());
        richEdit->SetSelStart(FStartCharPos);
        richEdit->SetSelLength(FEndCharPos - FStartCharPos);
        FEndCharPos = FStartCharPos + richEdit->GetSelLength();
    }
    const float weight = GetBorder()->GetWeight();
    // Half the border line in device pixels, the weight being in points: at 600 pixels per inch a
    // weight of 1 gives 8 pixels, halved to 4.
    const int32_t bx = ppRoundToInt32(ppiX * weight / 72.0L) / 2;
    const int32_t by = ppRoundToInt32(ppiY * weight / 72.0L) / 2;
    int32_t w = int32_t(ppFromMMThousandthsPPI(GetWidth(), utPrinterPixels, ppiX));
    int32_t h = int32_t(ppFromMMThousandthsPPI(GetHeight(), utPrinterPixels, ppiY));
    // Taken before the border widens the picture. With all four sides drawn, w = 1000 and bx = 4,
    // the picture grows to 1008 and the rectangle runs from 4 to 1004, keeping its own width.
    TRect rect{0, 0, w, h};
    if (GetBorder()->GetVisible()) {
        const TppBorderPositions& positions = GetBorder()->GetBorderPositions();
        if (positions.Contains(bpTop)) {
            h += by;
            rect.Top += by;
        }
        if (positions.Contains(bpLeft)) {
            w += bx;
            rect.Left += bx;
        }
        if (positions.Contains(bpRight)) {
            w += bx;
            rect.Right += bx;
        }
        if (positions.Contains(bpBottom)) {
            h += by;
            rect.Bottom += by;
        }
    }
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetSize(std::max(w, 0), std::max(h, 0));
    {
        // The inner block ends the canvas before the validator reads the metafile, since a
        // metafile recording is complete only when its canvas is closed.
        TppMetaFileCanvas canvas(metafile.get(), reference.Canvas());
        if (!FTransparent && FColor != clNone) {
            // GetLines reads the background back from this fill: it looks for a shape at the front
            // of the converted commands, so the fill has to be drawn first.
            canvas.GetBrush()->SetColor(FColor);
            canvas.FillRect(rect);
        } else {
            canvas.GetBrush()->SetStyle(bsClear);
        }
        if (FLeftMargin > 0) {
            rect.Left += int32_t(ppFromMMThousandthsPPI(FLeftMargin, utPrinterPixels, ppiX));
        }
        // EndCharPos is the last character shown while the engine's range
        // ends before its end; taken as it is, the document's last character
        // was lost (our documents carry no closing paragraph mark to lose instead).
        const int32_t rangeEnd = FEndCharPos < 0 ? FEndCharPos : FEndCharPos + 1;
        // Positions 0 to 9 become the range 0 to 10, ten characters; a negative end is passed on
        // unchanged.
        TppRTFEngine::DrawRichText(richEdit.get(), &canvas, &reference.Canvas(), rect,
                                   TCharRange{FStartCharPos, rangeEnd});
    }
    TppRichTextMetaFileValidator::Execute(*metafile, reference.Canvas());
    return metafile;
}

bool TppDrawRichText::EqualTo(TppDrawCommand* aDrawCommand)
{
    auto* other = dynamic_cast<TppDrawRichText*>(aDrawCommand);
    if (!other || !inherited::EqualTo(aDrawCommand)) {
        return false;
    }
    // Equal sizes are required before the lines are compared, so CR and LF may stand for each
    // other, but a text with CR LF does not equal the same one with LF.
    return FColor == other->FColor && FEndCharPos == other->FEndCharPos && FStartCharPos == other->FStartCharPos &&
           FTransparent == other->FTransparent && FRichTextStream->GetSize() == other->FRichTextStream->GetSize() &&
           DataLines(RichTextData()) == DataLines(other->RichTextData());
}

std::vector<std::unique_ptr<TppDrawCommand>> TppDrawRichText::ConvertedMetaFile()
{
    std::vector<std::unique_ptr<TppDrawCommand>> commands;
    const std::unique_ptr<TMetafile> metafile = AsMetaFile();
    TppMetaFileToDrawCommandConverter::Convert(metafile.get(), commands);
    return commands;
}

void TppDrawRichText::MoveToPage(TppDrawCommand& aCommand) const
{
    // Adds an offset and so must run once for each command: an item at 500 in a frame at 2000 ends
    // at 2500, a second call would put it at 4500.
    aCommand.SetLeft(aCommand.GetLeft() + GetLeft());
    aCommand.SetTop(aCommand.GetTop() + GetTop());
}

TppDrawRichTextLines* TppDrawRichText::GetLines()
{
    if (FLines) {
        return FLines.get();
    }
    FLines = std::make_unique<TppDrawRichTextLines>();
    std::vector<std::unique_ptr<TppDrawCommand>> commands = ConvertedMetaFile();
    TColor color = clNone;
    bool transparent = true;
    if (!commands.empty()) {
        if (auto* shape = dynamic_cast<TppDrawShape*>(commands.front().get())) {
            color = shape->GetBrush()->GetColor();
            transparent = shape->GetBrush()->GetStyle() == bsClear;
        }
    }
    TppDrawRichTextLine* line = nullptr;
    const TFont* previousFont = nullptr;
    bool previousEndedWithSpace = false;
    int32_t previousRight = -1;
    int32_t lineBottom = -1;
    for (std::unique_ptr<TppDrawCommand>& command : commands) {
        auto* text = dynamic_cast<TppDrawText*>(command.get());
        if (!text) {
            continue; // freed with the list
        }
        command.release();
        MoveToPage(*text);
        text->SetTransparent(transparent);
        text->SetColor(color);
        // A piece opens a new line when it starts at or below the bottom of the piece that opened
        // the current one: after a piece at 1000 with height 400, one at 1050 joins the line and
        // one at 1400 starts the next. Within a line, a change of font across a gap gets a space:
        // with the last right edge at 3000, a piece at 3002 gets one and a piece at 3001 does not.
        if (text->GetTop() >= lineBottom) {
            line = FLines->Add();
            line->SetLeft(GetLeft());
            line->SetWidth(GetWidth());
            line->SetTop(text->GetTop());
            line->SetHeight(text->GetHeight());
            lineBottom = text->GetTop() + text->GetHeight();
        } else if (!previousEndedWithSpace && previousFont && !TppFont::Compare(*previousFont, *text->GetFont()) &&
                   !text->GetText().isEmpty() && !text->GetText().startsWith(u' ') &&
                   text->GetLeft() > previousRight + kRoundingSlack) {
            // Pieces of another font that stood apart were words apart.
            text->SetText(u' ' + text->GetText());
        }
        line->GetItems()->Add(text);
        // Read after the text may have gained its space. The font pointer leads into the piece
        // itself, so pieces must not be removed while this loop runs; that is why joining waits
        // for the loop below.
        previousEndedWithSpace = text->GetText().endsWith(u' ');
        previousFont = text->GetFont();
        previousRight = text->GetLeft() + text->GetWidth();
        line->SetHeight(std::max(line->GetHeight(), text->GetHeight()));
    }
    for (int32_t i = 0; i < FLines->GetCount(); ++i) {
        JoinPieces(*FLines->GetItems(i));
    }
    return FLines.get();
}

// Neighbours in one font that touch become one piece.
void TppDrawRichText::JoinPieces(TppDrawRichTextLine& aLine)
{
    TppDrawTextCollection& items = *aLine.GetItems();
    // The index stays put after a merge, so a whole run folds into its first piece. Pieces at 0
    // with width 500, at 500 with width 300 and at 801 with width 199 become one of width 999, the
    // one-unit gap lying within the slack.
    for (int32_t i = 0; i + 1 < items.GetCount();) {
        TppDrawText* first = items.GetItems(i);
        TppDrawText* second = items.GetItems(i + 1);
        if (std::abs(first->GetLeft() + first->GetWidth() - second->GetLeft()) <= kRoundingSlack &&
            TppFont::Compare(*first->GetFont(), *second->GetFont())) {
            first->SetText(first->GetText() + second->GetText());
            first->SetWidth(first->GetWidth() + second->GetWidth());
            items.Remove(second);
        } else {
            ++i;
        }
    }
}

TppDrawCommandCollection* TppDrawRichText::GetGraphics()
{
    if (FGraphics) {
        return FGraphics.get();
    }
    FGraphics = std::make_unique<TppDrawCommandOwnedCollection>();
    // Renders and converts again, independently of GetLines. Text pieces are freed with the
    // temporary list, which lives until the loop ends.
    for (std::unique_ptr<TppDrawCommand>& command : ConvertedMetaFile()) {
        if (!dynamic_cast<TppDrawText*>(command.get())) {
            MoveToPage(*command);
            FGraphics->Add(command.release());
        }
    }
    return FGraphics.get();
}

// The caller gets the object by raw pointer; the smart pointer only frees it if a step below
// throws.
TppDrawText* TppDrawRichText::CreateCompatibleDrawText(TComponent* aOwner)
{
    auto text = std::make_unique<TppDrawText>(aOwner);
    text->Assign(this);
    text->SetFont(FFont.get());
    text->SetWordWrap(true);
    text->SetDataType(dtString);
    text->SetTransparent(FTransparent);
    text->SetColor(FColor);
    // One font height; an empty line of the text stands for each one
    // between two lines. A font of height 0 has the engine's default size.
    const int32_t pixels =
        FFont->GetHeight() != 0 ? std::abs(FFont->GetHeight()) : FFont->Instance()->TextMetric().tmHeight;
    // At least 1, because the gaps below are divided by it.
    const int32_t step =
        std::max(ppToMMThousandthsPPI(float(pixels), utScreenPixels, FFont->GetPixelsPerInch()), 1);
    int32_t y = GetTop();
    TppDrawRichTextLines& lines = *GetLines();
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        TppDrawRichTextLine& line = *lines.GetItems(i);
        // Vertical gaps become empty lines: with a step of 423, the last bottom at 1000 and the
        // next top at 1900, the gap of 900 gives 2. A gap smaller than one step, or a negative one
        // where lines overlap, gives none.
        const int32_t gap = line.GetTop() - y;
        for (int32_t empty = gap >= step ? gap / step : 0; empty > 0; --empty) {
            text->GetWrappedText()->Add(QString());
        }
        QString joined;
        for (int32_t k = 0; k < line.GetItems()->GetCount(); ++k) {
            joined += line.GetItems()->GetItems(k)->GetText();
        }
        text->GetWrappedText()->Add(joined);
        y = line.GetTop() + line.GetHeight();
    }
    return text.release();
}

// ---------------------------------------------------------------------------
// TppDrawRichTextLine, TppDrawRichTextLines

VELMIRA_CLASS_INFO(TppDrawRichTextLine, table) {}

TppDrawRichTextLine::TppDrawRichTextLine(TComponent* aOwner)
    : TppDrawCommand(aOwner), FItems(std::make_unique<TppDrawTextOwnedCollection>())
{
}

TppDrawRichTextLine::~TppDrawRichTextLine() = default;

VELMIRA_CLASS_INFO(TppDrawRichTextLines, table) {}

TppDrawRichTextLine* TppDrawRichTextLines::Add()
{
    auto* line = new TppDrawRichTextLine(nullptr);
    FInnerList.Add(line);
    return line;
}

TppDrawRichTextLine* TppDrawRichTextLines::GetItems(int32_t aIndex) const
{
    return static_cast<TppDrawRichTextLine*>(FInnerList.GetItem(aIndex));
}

// ---------------------------------------------------------------------------
// TppRichTextMetaFileValidator

void TppRichTextMetaFileValidator::Execute(TMetafile& aMetaFile, TCanvas&)
{
    // Rebuilds the picture without its empty filling text records. The copy replaces the original
    // only after the whole walk, so an early return leaves the metafile untouched.
    const QByteArray data = aMetaFile.GetData();
    if (data.size() < 88 || Le32(data, 0) != EMR_HEADER) {
        return;
    }
    QByteArray kept;
    uint32_t records = 0;
    for (qsizetype at = 0; at + 8 <= data.size();) {
        const uint32_t type = Le32(data, at);
        const uint32_t size = Le32(data, at + 4);
        // A size of 0 would keep the walk on the same record for ever, and one beyond the
        // remaining data would read past its end.
        if (size < 8 || size % 4 != 0 || size > uint64_t(data.size() - at)) {
            return; // not records we wrote: leave the picture as it is
        }
        if (!IsEmptyOpaqueText(data, at, type, size)) {
            kept.append(data.constData() + at, size);
            ++records;
        }
        at += size;
        if (type == EMR_EOF) {
            break;
        }
    }
    // The header at the start of the copy states the file's length at 48 and its record count at
    // 52. Both must match what is left: without one 76-byte record, 1000 bytes become 924 and the
    // count falls by one.
    qToLittleEndian<uint32_t>(uint32_t(kept.size()), kept.data() + 48);
    qToLittleEndian<uint32_t>(records, kept.data() + 52);
    TBytesStream stream(kept);
    aMetaFile.LoadFromStream(stream);
}

// ---------------------------------------------------------------------------
// Registration

namespace {

struct TppRichTxDrwCmdUnit {
    TppRichTxDrwCmdUnit()
    {
        ppRegisterDrawCommandClasses();
        RegisterClass(TppDrawRichText::ClassInfo());
    }
    ~TppRichTxDrwCmdUnit()
    {
        UnRegisterClass(TppDrawRichText::ClassInfo());
    }
    // A copy would unregister the class a second time when destroyed.
    TppRichTxDrwCmdUnit(const TppRichTxDrwCmdUnit&) = delete;
    TppRichTxDrwCmdUnit& operator=(const TppRichTxDrwCmdUnit&) = delete;
};

} // namespace

void ppRegisterDrawRichTextClasses()
{
    // The first call registers; later calls find the object already built. The class is
    // unregistered when static objects are destroyed at exit.
    static const TppRichTxDrwCmdUnit unit;
}
